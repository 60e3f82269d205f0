#pragma once

#include "cg/Color.h"

#include <QPointer>
#include <QWidget>

class GVDuoColorWell;
class GVMiniDuoColorSwap;

extern const QString GVColorWellFocusStateKey; // "colorWellFocusState"

// What the duo colour well and the mini swap control tell their owner (the tool palette).
class GVDuoColorWellDelegate {
public:
    virtual ~GVDuoColorWellDelegate() = default;
    // A click on a swatch: the well has made it active; the owner opens the picker for it.
    virtual void colorWellWantsPicker(GVDuoColorWell *well, int activeWell, const cg::Color &color) = 0;
    // The mini swap control was clicked inside its swap circle.
    virtual void colorWellWantsSwap() = 0;
};

// The two current colours as two overlapping swatches: the stroke (front) swatch at the top left in
// front, the fill (back) swatch at the bottom right behind it. The focus state says which is active:
// 1 the stroke well, 0 the fill well; setActiveColorWell stores it in "colorWellFocusState". The well
// holds the colours; its owner keeps no second copy. Main thread.
class GVDuoColorWell : public QWidget {
    Q_OBJECT
public:
    enum Well { FillWell = 0, StrokeWell = 1 };

    explicit GVDuoColorWell(QWidget *parent = nullptr);

    GVDuoColorWellDelegate *delegate() const { return delegate_; }
    void setDelegate(GVDuoColorWellDelegate *delegate) { delegate_ = delegate; }
    void setMiniSwap(GVMiniDuoColorSwap *swap) { miniSwap_ = swap; }

    cg::Color strokeColor() const { return strokeColor_; }
    void setStrokeColor(const cg::Color &color);
    cg::Color fillColor() const { return fillColor_; }
    void setFillColor(const cg::Color &color);

    // Directly, without storing or redrawing (the tool palette's per-tool focus change).
    int wellFocusState() const { return wellFocusState_; }
    void setWellFocusState(int state) { wellFocusState_ = state ? StrokeWell : FillWell; }
    // Sets the focus state, stores it in "colorWellFocusState" and redraws.
    void setActiveColorWell(int well);
    // The other well becomes the active one.
    void swapActiveColorWell();
    cg::Color activeColor() const { return wellFocusState_ == StrokeWell ? strokeColor_ : fillColor_; }
    void setActiveColor(const cg::Color &color);

    // The stroke swatch is drawn only while it matters (the vector tools); this forces it on.
    bool showsStroke() const { return showsStroke_; }
    void setShowsStroke(bool flag);
    void forceShowingOfStroke() { setShowsStroke(true); }

    // The swatch rectangles in widget coordinates.
    QRectF strokeSwatchRect() const;
    QRectF fillSwatchRect() const;

    // Which well a point lies in: the stroke swatch wins where they overlap; -1 for none.
    int wellAtPoint(QPointF point) const;

    void jettison() { delegate_ = nullptr; }

    QSize sizeHint() const override { return {54, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    GVDuoColorWellDelegate *delegate_ = nullptr;
    QPointer<GVMiniDuoColorSwap> miniSwap_;
    cg::Color strokeColor_;
    cg::Color fillColor_;
    int wellFocusState_ = StrokeWell;
    bool showsStroke_ = true;
};

// The small swap control next to the duo well: two tiny swatches; a release within the stroke
// radius of its centre asks the owner to swap the colours. Main thread.
class GVMiniDuoColorSwap : public QWidget {
    Q_OBJECT
public:
    explicit GVMiniDuoColorSwap(QWidget *parent = nullptr);

    void setColorWell(GVDuoColorWell *well) { well_ = well; }
    GVDuoColorWellDelegate *delegate() const { return delegate_; }
    void setDelegate(GVDuoColorWellDelegate *delegate) { delegate_ = delegate; }
    // The radius around the centre within which a release swaps.
    double strokeRadius() const { return qMin(width(), height()) / 2.0; }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<GVDuoColorWell> well_;
    GVDuoColorWellDelegate *delegate_ = nullptr;
};
