#pragma once

#include "canvas/GVEvent.h"
#include "ci/CIVector.h"
#include "filterstack/GVZaredaAttributeViewController.h"
#include "filterstack/GVZaredaFilter.h"
#include "ns/NotificationCenter.h"

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class GVCanvas;
class GVZaredaViewController;
class QCheckBox;
class QToolButton;
namespace ns {
class PopUpButton;
}

// The root view of one filter's row: the tools-window background with rounded top corners. Presses
// on the background stop here.
class GVZaredaFilterView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Called once per press when the pointer has moved far enough to start dragging the row.
    std::function<void()> dragGesture;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint pressPosition_;
    bool pressed_ = false;
};

// The grip at the side of a row: eight 1-point lines in light and shadow colours.
class GVZaredaReorderDragWidget : public QWidget {
    Q_OBJECT
public:
    explicit GVZaredaReorderDragWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The editor of one entry of the working layer's filter chain; its view is the entry's row in the
// filter palette: the header (enable switch, name, reset, delete), one row per input chosen from
// the input's attribute dictionary, and the blend-mode row of blendable entries. Every change goes
// through the working layer's undoable setters; the editor registers no undo itself. Main thread.
class GVZaredaFilterViewController : public QObject, public GVZaredaFilterViewControllerInterface {
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 30;

    // A new editor for the entry with its rows built; the entry's editor link points at it. The
    // class is chosen by the class of the entry's image filter (the registered editor classes, in
    // the order they were registered, else this one).
    static std::shared_ptr<GVZaredaFilterViewController>
    filterViewControllerWithFilter(const std::shared_ptr<GVZaredaFilter> &filter,
                                   GVZaredaViewController *palette);
    // The editor classes that replace the generic rows: a test of the image filter's class and the
    // maker of the editor (start-up and tests; registering a test again replaces its maker).
    using EditorMaker = std::function<std::shared_ptr<GVZaredaFilterViewController>(
        const std::shared_ptr<GVZaredaFilter> &filter, GVZaredaViewController *palette)>;
    using EditorTest = bool (*)(const ci::CIFilter &filter);
    static void registerEditorClass(EditorTest test, EditorMaker maker);
    ~GVZaredaFilterViewController() override;

    const std::shared_ptr<GVZaredaFilter> &filter() const { return filter_; }
    GVZaredaViewController *zaredaViewController() const { return zaredaViewController_; }
    GVZaredaFilterView *view() const { return view_; }
    const std::vector<std::unique_ptr<GVZaredaAttributeViewController>> &attributeControllers() const {
        return attributeControllers_;
    }
    GVZaredaAttributeViewController *controllerForKey(const QString &key) const;
    double currentHeight() const { return currentHeight_; }
    qint64 chainIdx() const { return chainIdx_; }
    void setIndexInChain(qint64 index);

    QLabel *nameLabel() const { return nameLabel_; }
    QToolButton *enableButton() const { return enableButton_; }
    QToolButton *deleteButton() const { return deleteButton_; }
    QToolButton *resetButton() const { return resetButton_; }
    ns::PopUpButton *blendPopupButton() const { return blendPopupButton_; }
    QCheckBox *overlayCheckbox() const { return overlayCheckbox_; }
    QWidget *sepView() const { return sepView_; }

    // The editor class an input gets, by its attribute dictionary; none when it gets no row.
    static std::unique_ptr<GVZaredaAttributeViewController> controllerForInput(const QVariantMap &attributes,
                                                                               const QString &key);
    void addControllerForInputKey(const QString &key);
    virtual void cleanup();
    void updateBlendModeAndOverlaySettings();
    void updateEnabledButton();

    void toggleEnabledAction();
    void removeFilterAction();
    virtual void resetFilter();
    void blendModeDidChangeAction();
    void toggleOverlayAction();
    void setControlsEnabled(bool enabled, QWidget *view);
    void setViewEnabled(bool enabled, bool exceptEnableToggle);

    // ---- On-canvas handles (GVZaredaFilterViewController+Handles.cpp) ----
    // A handle of an input of the enabled filter: a point, the end of a radius around the filter's
    // "inputCenter", or a knob (0: the whole rectangle) of a rectangle input. Canvas coordinates.
    struct Handle {
        enum Kind { Point, Radius, RectKnob };
        Kind kind = Point;
        QString key;
        QPointF location;
        int knob = 0;
        QPointF center; // a radius's centre
        double radius = 0;
        QRectF rect; // a rectangle input's rectangle
    };
    // The handles in input order; none while the entry is disabled.
    std::vector<Handle> handles() const;
    // The cursor and hover regions of the handles, and one region over each rectangle.
    void resetCursorRectsInCanvas(GVCanvas *canvas);
    // Draws the handles (and radius circles) into the overlay's current context; true when any.
    bool drawRect(const QRectF &rect, GVCanvas *canvas);
    // The inputs whose distance is a radius drawn as a circle around the filter's centre.
    static bool shouldDrawOvalHudForInputKey(const QString &key, const QString &filterName);
    void drawHUDOvalAtLocation(QPointF point, double radius, GVCanvas *canvas);
    void drawHandleAtLocation(QPointF point, GVCanvas *canvas);
    // The hover bubble of a handle ("pushCursorString" at "canvasLocation").
    void mouseEntered(const QVariantMap &userInfo, GVCanvas *canvas);
    void mouseExited(const QVariantMap &userInfo);
    // The text of the hover bubble while one is shown, else empty (the bubble panel stays hidden in
    // tests).
    static QString hoverBubbleText();
    // Whether a handle drag is writing its steps into the image filter now (its rows wait for the
    // commit at the release).
    static bool isDraggingHandleOfFilter(const ci::CIFilter *filter);
    // The drags, from the press on a handle to the release: intermediate values go straight into the
    // image filter, the release commits the last one through the layer (nothing when unchanged). The
    // rows of the filter refresh once, from the commit at the release, not at every step.
    void beginMovingPosition(const QString &key, const GVEventPtr &event, GVCanvas *canvas,
                             const ci::CIVector &originalVector);
    void beginMovingDistance(const QString &key, const GVEventPtr &event, GVCanvas *canvas);
    void beginMovingRectKnobAttribute(const QString &key, int knob, const GVEventPtr &event,
                                      GVCanvas *canvas);

    // ---- GVZaredaFilterViewControllerInterface ----
    void filterDidChange(GVZaredaFilter &filter) override;

protected:
    GVZaredaFilterViewController(const std::shared_ptr<GVZaredaFilter> &filter,
                                 GVZaredaViewController *palette);
    // Makes an editor of class T, lays it out and links the entry to it.
    template <class T>
    static std::shared_ptr<T> makeEditor(const std::shared_ptr<GVZaredaFilter> &filter,
                                         GVZaredaViewController *palette) {
        if (!filter) return nullptr;
        std::shared_ptr<T> editor(new T(filter, palette));
        editor->layout();
        filter->setZaredaViewController(editor);
        return editor;
    }
    // Builds the row: the frame and header, then the rows (layoutRows), then the height and the
    // header's wiring.
    void layout();
    // The input rows and the blend-mode row; the editors of particular filters put their own view.
    virtual void layoutRows();
    // Adds a row under the ones before it; the row's fixed (or hinted) height adds to the height.
    void placeRow(QWidget *row);
    QWidget *rowsView() const { return rowsView_; }
    // The working layer of the palette; none without a palette.
    std::shared_ptr<GVLayer> workingLayer() const;

private:
    void setUpBlendModeRow();
    // Gives the row of "inputColor1" (or "inputColor2") the swap button with "inputColor0" (or "inputColor").
    void pairSwapButtons();

    std::shared_ptr<GVZaredaFilter> filter_;
    GVZaredaViewController *zaredaViewController_ = nullptr;
    double currentHeight_ = kHeaderHeight;
    qint64 chainIdx_ = 0;
    QPointer<GVZaredaFilterView> view_;
    QPointer<QWidget> rowsView_;
    QPointer<QLabel> nameLabel_;
    QPointer<QToolButton> enableButton_;
    QPointer<QToolButton> deleteButton_;
    QPointer<QToolButton> resetButton_;
    QPointer<QWidget> blendModeView_;
    QPointer<ns::PopUpButton> blendPopupButton_;
    QPointer<QCheckBox> overlayCheckbox_;
    QPointer<QWidget> sepView_;
    std::vector<std::unique_ptr<GVZaredaAttributeViewController>> attributeControllers_;
    ns::ScopedObserver styleObserver_;
};
