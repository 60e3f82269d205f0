#pragma once

#include "cg/Color.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class GVDuoColorWell;
class GVMiniDuoColorSwap;
class KLRepeatingTimer;
class KLSimpleBlockAnimation;
class QMimeData;
class QPainter;

extern const QString GVColorWellFocusStateKey; // "colorWellFocusState"
// Posted (no object) at every press of the pair, before it opens anything.
extern const QString GVColorWellsShouldDeactivateNotification;

// What the pair and the mini swap control tell their owner (the tool palette controller).
class GVDuoColorWellDelegate {
public:
    virtual ~GVDuoColorWellDelegate() = default;
    // A press began: the owner forgets its focused colour receiver.
    virtual void colorWellWillTrack(GVDuoColorWell *) {}
    // A single click ended: the owner opens the colour chooser for the focused well (0 fill,
    // 1 stroke, 2 neither) with its colour; the shared colour panel when useSystemPanel is set.
    virtual void colorWellWantsPicker(GVDuoColorWell *well, int activeWell, const cg::Color &color,
                                      bool useSystemPanel) = 0;
    // A colour was dropped on the pair and stored in the well it landed on.
    virtual void colorWellDidReceiveColor(GVDuoColorWell *) {}
    // The mini swap control was clicked inside its swap circle.
    virtual void colorWellWantsSwap() = 0;
};

// The tool palette's pair of round wells: the fill (back) colour as an inner disc of radius 8 inside
// the stroke (front) colour as a ring of radius 16; with the ring hidden (no vector tool) the fill
// covers 15.5. It holds the two colours (the owner keeps no second copy) and the focus: 0 fill,
// 1 stroke, 2 neither; setActiveColorWell stores it in "colorWellFocusState". A press highlights the
// well under the mouse with a pulse (40 ticks a second over a 2-second period) and a release opens
// the chooser; Alt-drag drags a colour out; dropped colours land on the well under the drop. Showing
// or hiding the ring animates for 0.3 s. Widget coordinates about the centre (y down). Main thread.
class GVDuoColorWell : public QWidget {
    Q_OBJECT
public:
    enum Well { FillWell = 0, StrokeWell = 1, NoWell = 2 };
    static constexpr double strokeRadius = 16;

    explicit GVDuoColorWell(QWidget *parent = nullptr);
    ~GVDuoColorWell() override;

    GVDuoColorWellDelegate *delegate() const { return delegate_; }
    void setDelegate(GVDuoColorWellDelegate *delegate) { delegate_ = delegate; }
    void setMiniSwap(GVMiniDuoColorSwap *swap) { miniSwap_ = swap; }
    GVMiniDuoColorSwap *duoColorSwap() const { return miniSwap_; }

    cg::Color strokeColor() const { return strokeColor_; }
    void setStrokeColor(const cg::Color &color);
    cg::Color fillColor() const { return fillColor_; }
    void setFillColor(const cg::Color &color);

    // Directly, without storing (the tool palette's per-tool focus change).
    int wellFocusState() const { return wellFocusState_; }
    void setWellFocusState(int state);
    // Sets the focus, stores it in "colorWellFocusState" and redraws.
    void setActiveColorWell(int well);
    bool fillHasFocus() const { return wellFocusState_ == FillWell; }
    bool strokeHasFocus() const { return wellFocusState_ == StrokeWell; }
    // The stroke well when the fill had focus, else the fill.
    void swapActiveColorWell();
    // The stroke colour with the stroke focused, else the fill colour.
    cg::Color activeColor() const { return wellFocusState_ == StrokeWell ? strokeColor_ : fillColor_; }
    cg::Color color() const { return activeColor(); }
    void setActiveColor(const cg::Color &color);
    // Asks the owner for the chooser of the focused well, without an event.
    void showColorPickerForActiveWell();

    // The stroke ring is shown while a vector tool is selected; changes animate.
    bool shouldDrawStroke() const { return shouldDrawStroke_; }
    void setShouldDrawStroke(bool flag);
    bool showsStroke() const { return shouldDrawStroke_; }
    void setShowsStroke(bool flag) { setShouldDrawStroke(flag); }
    void forceShowingOfStroke();

    int highlightState() const { return highlightState_; }
    double highlightAlphaValue() const { return highlightAlphaValue_; }
    int fillAnimationState() const { return fillAnimationState_; }
    double fillAnimationT() const { return fillAnimationT_; }
    // The fill disc's radius: growing or shrinking while animated, 8 with the ring, 15.5 without.
    double fillRadius() const;
    QPointF midPoint() const { return QRectF(rect()).center(); }
    // The tool tip at a point: "Fill Color" within the fill (or with the ring hidden), else "Stroke Color".
    QString toolTipAtPoint(QPointF point) const;

    void jettison();
    // A dropped colour (Qt's colour drag data) at a point: with the ring shown a drop beyond the fill
    // sets the stroke, any other the fill; then the owner is told. False when the data held no colour.
    bool performDragOperation(const QMimeData *data, QPointF point);

    // The transparency checkerboard of every colour control: 5-point cells inside the circle of
    // radius − 1 about the bounds' centre, over the base colour of the appearance.
    static void drawAlphaClipInRect(QPainter &painter, const QRectF &rect, double radius,
                                    const QRectF &bounds, bool debug);

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;

private:
    double distanceFromCenter(QPointF point) const;
    void stopPulse();

    GVDuoColorWellDelegate *delegate_ = nullptr;
    QPointer<GVMiniDuoColorSwap> miniSwap_;
    cg::Color strokeColor_;
    cg::Color fillColor_;
    int wellFocusState_ = FillWell;
    int highlightState_ = 0;
    double highlightAlphaValue_ = 0;
    bool shouldDrawStroke_ = true;
    int fillAnimationState_ = 0;
    double fillAnimationT_ = 0;
    std::shared_ptr<KLSimpleBlockAnimation> ringAnimation_;
    std::shared_ptr<KLRepeatingTimer> pulse_;
    bool tracking_ = false;
    bool useSystemPanel_ = false;
    int pressClickCount_ = 1;
    double lastDistance_ = 0;
};

// The small pair beside the wells that previews the two colours swapped; a release within 6 points
// of its centre asks the owner to swap them. Main thread.
class GVMiniDuoColorSwap : public QWidget {
    Q_OBJECT
public:
    explicit GVMiniDuoColorSwap(QWidget *parent = nullptr);

    void setColorWell(GVDuoColorWell *well) { well_ = well; }
    GVDuoColorWell *duoColorWell() const { return well_; }
    GVDuoColorWellDelegate *delegate() const { return delegate_; }
    void setDelegate(GVDuoColorWellDelegate *delegate) { delegate_ = delegate; }
    static constexpr double strokeRadius = 6;
    static constexpr double fillRadius = 3;

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<GVDuoColorWell> well_;
    GVDuoColorWellDelegate *delegate_ = nullptr;
};
