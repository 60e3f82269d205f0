#pragma once

#include "cg/Color.h"
#include "color/GVGradientPresetGridView.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVAwesomeView.h"
#include "ns/NotificationCenter.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class GVColorPickerController;
class GVGradientPreview;
class QMenu;

// What the gradient editor view asks of its owner (the gradient tool's option palette, the filter
// palette's multi-stop gradient row). Only the first two must be answered.
class GVGradientPreviewDelegate {
public:
    virtual ~GVGradientPreviewDelegate() = default;
    // Called with a copy of the model after every edit.
    virtual void gradientPreviewDidChangeWithGradientConfig(const GVGradientConfigPtr &config) = 0;
    // Asked whenever a new model is set: whether colour changes go to the focused stop.
    virtual bool gradientPreviewShouldContinueFocusingColorChanges(GVGradientPreview *view) = 0;
    // The tool palette's colours: the front (stroke), back (fill) and fill colour of a new stop.
    virtual cg::Color gradientPreviewFrontColor() const { return cg::Color::gray(0, 1); }
    virtual cg::Color gradientPreviewBackColor() const { return cg::Color::gray(1, 1); }
    virtual cg::Color gradientPreviewFillColor() const { return gradientPreviewBackColor(); }
    // The colour space of the current document (colour matching); none: the default space.
    virtual cg::ColorSpaceRef gradientPreviewDocumentColorSpace() const { return nullptr; }
    // Opens the program's colour picker for the view starting from the colour (well code 3) and
    // answers it; the view sets its colour-change action. A view without a delegate opens its own.
    virtual GVColorPickerController *gradientPreviewShowColorPicker(GVGradientPreview *, const cg::Color &,
                                                                    QMouseEvent *) {
        return nullptr;
    }
    // Makes the view the focused colour receiver of the tool palette and shows the shared colour
    // panel with the colour; the panel's colours then reach the view's changeColor.
    virtual void gradientPreviewShowColorPanel(GVGradientPreview *, const cg::Color &) {}
    // Stops the view being the focused colour receiver when it is one.
    virtual void gradientPreviewResignColorReceiver(GVGradientPreview *) {}
};

// The gradient editor view: a preview strip of one gradient model with a handle per colour stop
// under it. Dragging a handle moves its stop (Alt drags a copy), dragging it off the view deletes
// it (only with three stops or more), a press under the strip adds a stop in the fill colour and
// drags it, a click on a handle edits its colour in the picker (Ctrl alone, or the preference
// "useSystemColorPicker", the shared panel), dropped colours add stops, a dropped gradient replaces
// the model and the strip can be dragged out as a gradient. Every edit goes to the delegate; the view
// keeps no undo. Widget coordinates (y down): the strip is the top 40 points inset 15 left and 13
// right, the handles sit in the 15 points at the bottom. Main thread.
class GVGradientPreview : public GVAwesomeView {
    Q_OBJECT
public:
    static constexpr int kPreferredHeight = 58;

    explicit GVGradientPreview(QWidget *parent = nullptr);
    ~GVGradientPreview() override;

    GVGradientPreviewDelegate *gradientPreviewDelegate() const { return delegate_; }
    void setGradientPreviewDelegate(GVGradientPreviewDelegate *delegate) { delegate_ = delegate; }

    GVGradientConfigPtr gradientConfig() const { return gradientConfig_; }
    // A different model is stored with its start at (1, 0) and its end at (strip width − 2, 0); the
    // same object again does nothing.
    void setGradientConfig(const GVGradientConfigPtr &config);
    // The type shown: -1 follows the preference "gradientType"; the stored type never changes.
    int forcedGradientType() const { return forcedGradientType_; }
    void setForcedGradientType(int type);
    int computedGradientType() const;
    bool focusOnTakingColor() const { return focusOnTakingColor_; }
    void setFocusOnTakingColor(bool flag) { focusOnTakingColor_ = flag; }
    qint64 focusedGradientIndex() const { return focusedGradientIndex_; }
    // The preset grid that the context menu's "Add Current Gradient" goes to (may be none).
    void setGradientPresetGridView(GVGradientPresetGridView *grid) { gradientPresetGridView_ = grid; }

    // Geometry (widget coordinates).
    QRectF previewFrame() const;
    QRectF boundsForControlAtLocation(double location) const;
    QRectF hitRectForControlAtLocation(double location) const;
    QRectF addStripFrame() const;
    // The location (0 … 1) of the strip under the x; the nearer end beyond the strip.
    double stripLocationForX(double x) const;

    // Clamps to 0 … 1, moves the stop and notifies the delegate.
    void moveColorAtIndex(long index, double location);
    // Replaces the stop's colour and notifies; an index beyond the list does nothing.
    void setColorAtIndex(long index, const cg::Color &color);
    void updateSelectedGraphicsWithGradient();
    // A colour from the picker or the shared panel (a focused colour receiver's entry point).
    Q_INVOKABLE void changeColor(const cg::Color &color);
    void deactivateColorFocus();
    QMenu *contextMenu();

    // The text of the value bubble shown during the last stop drag ("" when hidden).
    QString bubbleText() const { return bubbleText_; }
    // The picker the last click opened (none when closed).
    GVColorPickerController *picker() const;
    // Replaces how the strip is dragged out (tests record it instead of running Qt's drag loop).
    using DragStarter = std::function<void(QMimeData *data, const QImage &image)>;
    static void setDragStarter(DragStarter starter);

    void resetCursorRects() override;
    QSize sizeHint() const override { return {220, kPreferredHeight}; }
    QSize minimumSizeHint() const override { return {60, kPreferredHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The stop drag: from the press on a handle (or the add strip) to the release.
    struct StopDrag {
        long index = -1;
        long countAtStart = 0;
        double handleX = 0; // the handle's centre for the start location, whole points
        double downX = 0;
        cg::Color color;
        bool moved = false;
        bool out = false;
        int clickCount = 1;
    };
    void beginMovingColorAtIndex(long index, QMouseEvent *event);
    void beginColorAddWithEvent(QMouseEvent *event);
    void dragStopTo(QPointF point, QPointF globalPoint);
    void endStopDrag(QMouseEvent *event);
    void openColorEditorForFocusedStop(QMouseEvent *event);
    void beginPreviewDrag();
    void makeDefaultModelIfNeeded();
    void drawControl(QPainter &painter, double location, const cg::Color &color, long index) const;

    GVGradientConfigPtr gradientConfig_;
    GVGradientPreviewDelegate *delegate_ = nullptr;
    QPointer<GVGradientPresetGridView> gradientPresetGridView_;
    QPointer<QMenu> contextMenu_;
    QPointer<GVColorPickerController> picker_;
    bool colorDropingIn_ = false;
    qint64 colorDropDrawPoint_ = 0;
    bool focusOnTakingColor_ = false;
    qint64 focusedGradientIndex_ = -1;
    bool inMouseDown_ = false;
    int forcedGradientType_ = -1;
    std::optional<StopDrag> stopDrag_;
    bool previewPress_ = false;
    QPointF pressPoint_;
    bool cursorPushed_ = false;
    QString bubbleText_;
    std::vector<ns::ScopedObserver> observers_;
    ns::ObserverToken defaultsToken_;
};
