#pragma once

#include "canvas/KLCICanvas.h"

#include <QPointer>
#include <QTimer>

class KLImageDiffView;

// The draw modes of the comparison view, with the key that selects each.
enum KLImageDiffDrawMode : int {
    KLImageDiffDrawModeImageA = 0,     // "a": A alone
    KLImageDiffDrawModeImageB = 1,     // "b": B alone
    KLImageDiffDrawModeDifference = 2, // "d": the differing pixels highlighted over A
    KLImageDiffDrawModeSplit = 3,      // "s": A left of the split line, B right of it
    KLImageDiffDrawModeBoth = 4,       // "o": A with B to its right
    KLImageDiffDrawModeOutOfGamut = 5, // "g": the owner's out-of-gamut mask highlighted over A
};

// The union of two images' extents; a missing image counts as the empty rectangle at the origin.
QRectF KLImageDiffUnionOfExtents(const ci::CIImagePtr &a, const ci::CIImagePtr &b);

// What the comparison view asks its owner beyond the canvas's questions; each default lets the view
// do as it would alone.
class KLImageDiffViewDelegate : public KLCICanvasDelegate {
public:
    // False refuses the change of mode.
    virtual bool imageDiffViewShouldChangeDrawModeTo(KLImageDiffView *, int) { return true; }
    // Before the mode is stored (an owner builds its out-of-gamut image here).
    virtual void imageDiffViewWillChangeDrawModeTo(KLImageDiffView *, int) {}
    // After the mode is stored and the split placed.
    virtual void imageDiffViewDidChangeDrawModeTo(KLImageDiffView *, int) {}
    // A text shown in place of the mode's own message; a null string keeps the mode's message.
    virtual QString imageDiffViewNotificationNameForDrawMode(KLImageDiffView *, int) { return {}; }
};

// A canvas that compares two images A and B: either alone, their differences highlighted over A in a
// colour whose hue cycles (redrawn 60 times a second), a split view with a line the user drags, both
// side by side, or the pixels outside a gamut (a mask the owner supplies) highlighted over A. Modes
// change through setImageDrawMode (keys a, b, d, s, o, g and space, a double click, the actions of
// buttons, menu items and segmented controls). Canvas coordinates are image pixels, y up. Main thread.
class KLImageDiffView : public KLCICanvas {
    Q_OBJECT
public:
    explicit KLImageDiffView(KLScrollView *scrollView);
    ~KLImageDiffView() override;

    // Sets the owner, which is also the canvas delegate.
    void setImageDiffDelegate(KLImageDiffViewDelegate *delegate);
    KLImageDiffViewDelegate *imageDiffDelegate() const { return diffDelegate_; }

    // ---- images
    ci::CIImagePtr imageA() const { return imageA_; }
    ci::CIImagePtr imageB() const { return imageB_; }
    void setImageA(const ci::CIImagePtr &image);
    void setImageB(const ci::CIImagePtr &image);
    // Stores both images; with a reset (and always the first time) the split goes to half of A's
    // width, overscroll is allowed, the zoom becomes 1, the mode the difference and the images are
    // centred. Redraws in any case.
    void compareImageA(const ci::CIImagePtr &a, const ci::CIImagePtr &b, bool shouldResetCanvas = true);

    // ---- mode
    int imageDrawMode() const { return imageDrawMode_; }
    void setImageDrawMode(int mode);
    // The mode is the sender's tag (a button, menu item or toolbar item), or for a segmented control
    // the tag of its selected segment.
    Q_INVOKABLE void setImageDrawModeAction(QObject *sender);
    // Mode B from mode A, else mode A.
    Q_INVOKABLE void toggleDrawMode(QObject *sender = nullptr);

    // ---- pictures
    ci::CIImagePtr diffImage() const;
    ci::CIImagePtr outOfGammutImageProcessed() const;
    ci::CIImagePtr currentImage() const override;
    cg::ColorSpaceRef currentColorProfile() const override;
    ci::CIImagePtr imageWillBlitToScreen(const ci::CIImagePtr &image) override;

    // ---- input
    bool interpretKeyDownEvent(QKeyEvent *event) override;
    void resetCursorRects() override;
    bool mouseDownInCanvasShouldBeginScrolling(QMouseEvent *event) override;
    bool mouseDownInCanvas(QMouseEvent *event) override;
    // The split follows the pointer until the left button goes up.
    void beginMovingSplitWithEvent(QMouseEvent *event);
    bool isMovingSplit() const { return movingSplit_; }

    // ---- animation (modes 2 and 5)
    void startDiffAnimation();
    void stopDiffAnimation();
    void redrawViewForAnimation();
    // The running animation timer (the view's one timer), or null while the animation is stopped.
    QTimer *animationTimer() const {
        return animationTimer_.isActive() ? const_cast<QTimer *>(&animationTimer_) : nullptr;
    }
    void postCanvasNotificationForImageModeChange();
    // The mode's message as shown: "Image A", "Image B", "Difference", "Split", "Both", "Out of Gamut".
    static QString messageForDrawMode(int mode);

    // ---- plain accessors (setting them does not redraw)
    ci::CIImagePtr outOfGamutImage() const { return outOfGamutImage_; }
    void setOutOfGamutImage(const ci::CIImagePtr &image) { outOfGamutImage_ = image; }
    qint64 splitViewXLocation() const { return splitViewXLocation_; }
    void setSplitViewXLocation(qint64 x) { splitViewXLocation_ = x; }
    double differenceTolerance() const { return differenceTolerance_; }
    void setDifferenceTolerance(double tolerance) { differenceTolerance_ = tolerance; }
    bool hasSetSplitViewLocation() const { return hasSetSplitViewLocation_; }
    void setHasSetSplitViewLocation(bool set) { hasSetSplitViewLocation_ = set; }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void moveSplitToWidgetPoint(const QPointF &widgetPoint);
    void autoscrollForWidgetPoint(const QPointF &widgetPoint);

    KLImageDiffViewDelegate *diffDelegate_ = nullptr;
    bool hasSetSplitViewLocation_ = false;
    int imageDrawMode_ = KLImageDiffDrawModeImageA;
    ci::CIImagePtr imageA_, imageB_;
    ci::CIImagePtr outOfGamutImage_;
    qint64 splitViewXLocation_ = 0;
    double differenceTolerance_ = 0;
    QTimer animationTimer_;
    bool hasCompared_ = false;
    bool movingSplit_ = false;
};
