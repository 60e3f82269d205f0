#pragma once

#include "ns/Menu.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

class GVPaletteCanvas;
class GVToolPaletteButtonsView;
class GVToolPaletteButtonsViewGroup;
class GVToolPaletteController;
class KLSimpleBlockAnimation;
namespace ns {
class Menu;
}

// One tool button of the buttons view. It is never a widget of its own: the view keeps it as an
// object with a frame, draws it and hit-tests it. Frames are in the view's coordinates, Qt's
// orientation (y down). Main thread.
class GVToolPaletteButtonsViewButton {
public:
    virtual ~GVToolPaletteButtonsViewButton() = default;

    QString title;
    qint64 toolTag = 0;
    QString imageName;
    QString customImageFolderPath;
    QImage currentColorCompositeImage;
    QRectF frame;
    bool selected = false;
    // Drawing state set from the canvas; NO until first set.
    bool enabled = false;
    bool isIntermediate = false;
    double highlightT = 0;
    bool isAnimatingToolIn = false;
    bool isAnimatingToolOut = false;
    double animatingToolT = 0;
    GVToolPaletteButtonsView *parentView = nullptr;
    GVToolPaletteButtonsViewGroup *parentButton = nullptr;

    const QString &toolTip() const { return toolTip_; }
    void setToolTip(const QString &tip) { toolTip_ = tip; }
    // A plain button shows itself; a group its active member.
    virtual GVToolPaletteButtonsViewButton *activeButton() { return this; }
    virtual bool isGroup() const { return false; }

    void setIntermediate(bool flag);
    void setHighlightT(double t);
    void animateSelectedIn();
    void animateSelectedOut();
    void startAnimation();
    // The square of half-size 15 t centred on the point.
    static QRectF selectionBounceFrameWithT(double t, QPointF at);
    // The opacity the image is drawn with: 1 enabled in the key window, 0.6 disabled there, 0.5 in
    // any other window.
    double imageOpacity() const;

private:
    QString toolTip_;
    std::shared_ptr<KLSimpleBlockAnimation> animation_;
};

// A group of tool buttons shown in one place: its active member.
class GVToolPaletteButtonsViewGroup : public GVToolPaletteButtonsViewButton {
public:
    std::vector<GVToolPaletteButtonsViewButton *> children;
    GVToolPaletteButtonsViewButton *active = nullptr;
    GVToolPaletteButtonsViewButton *activeButton() override { return active ? active : this; }
    bool isGroup() const override { return true; }
};

// The grid of tool buttons at the top of the tool palette: 26 places in two columns (odd entries on
// the left, row 1 at the top), drawn by the view itself. A press picks a tool, a press held half a
// second on a group (or a double click, or a secondary click) opens the group's menu; every choice
// goes through the tool switcher. Main thread.
class GVToolPaletteButtonsView : public QWidget {
    Q_OBJECT
public:
    explicit GVToolPaletteButtonsView(QWidget *parent = nullptr);
    ~GVToolPaletteButtonsView() override;

    GVToolPaletteController *paletteController() const { return paletteController_; }
    void setPaletteController(GVToolPaletteController *controller) { paletteController_ = controller; }

    void loadButtons();
    GVToolPaletteButtonsViewButton *addButtonWithTitle(const QString &title, qint64 tag,
                                                       const QString &toolTip, const QString &imageName,
                                                       GVToolPaletteButtonsViewGroup *parent);
    void layoutButtons();
    bool hasLayedOut() const { return hasLayedOut_; }
    const std::vector<GVToolPaletteButtonsViewButton *> &buttons() const { return buttons_; }
    const std::vector<GVToolPaletteButtonsViewButton *> &unpackedButtons() const { return unpackedButtons_; }

    void selectButtonWithTag(qint64 tag);
    GVToolPaletteButtonsViewButton *buttonWithTag(qint64 tag) const;
    // Point in the view's coordinates (Qt's orientation).
    GVToolPaletteButtonsViewButton *buttonUnderPoint(QPointF point) const;
    GVToolPaletteButtonsViewButton *currentlySelectedButton() const;
    void updateEnabledButtonsFromCanvas(GVPaletteCanvas *canvas);
    void updateToolTips() {}
    // The group menu of the button under the point; null for a plain button or none.
    ns::Menu *menuForPoint(QPointF point);
    Q_INVOKABLE void selectButtonAction(QObject *sender);
    void selectButtonActionWithTag(qint64 tag);
    void fillColorDidChange();
    void jettison();
    // The group menu shown last (tests).
    ns::Menu *lastShownMenu() const { return lastShownMenu_; }

    // The "paletteStyle" folder of custom images, when the preference names one that is safe (no
    // separators or parent references) and exists; empty otherwise.
    static QString customImageFolder();

    QSize sizeHint() const override { return {76, 13 * 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void mouseDown(QPointF point, int clickCount);
    void endTracking(bool withMouseUp, int clickCount);
    void popUpMenuAt(QPointF point);
    QImage imageForButton(const GVToolPaletteButtonsViewButton &button) const;
    void placeButtons();

    QPointer<GVToolPaletteController> paletteController_;
    std::vector<GVToolPaletteButtonsViewButton *> buttons_;
    std::vector<GVToolPaletteButtonsViewButton *> unpackedButtons_;
    std::vector<std::unique_ptr<GVToolPaletteButtonsViewButton>> owned_;
    bool hasLayedOut_ = false;
    // Tracking of a press.
    bool tracking_ = false;
    GVToolPaletteButtonsViewButton *trackedButton_ = nullptr;
    QPointF lastPoint_;
    QTimer longPressTimer_;
    GVToolPaletteButtonsViewButton *hovered_ = nullptr;
    QPointer<ns::Menu> lastShownMenu_;
    bool pendingDoubleClick_ = false;
};
