/*
 * Shows two images as one canvas picture chosen by the draw mode. Every change of mode passes
 * through setImageDrawMode, which asks the delegate, stores the mode, starts or stops the
 * highlight timer and requests a redraw. currentImage then builds the picture for the stored mode,
 * and imageWillBlitToScreen adds the split line after zooming. Mouse drags move the split position
 * that both of them read, while timer ticks redraw just the visible part of the image so that the
 * highlight moves.
 */
#include "dialogs/KLImageDiffView.h"

#include "ci/CIVector.h"
#include "filters/KLDifferenceAnimatedHighlightFilter.h"
#include "filters/KLDifferenceMaskFilter.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Menu.h"
#include "ns/SegmentedControl.h"
#include "ns/Toolbar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace {

// 1/60 s, as whole milliseconds.
constexpr int kAnimationIntervalMs = 16;

// In Core Image a plain colour image is unbounded; the crop gives it the extent that compositing
// needs.
ci::CIImagePtr solidRect(const ci::CIColor &colour, const QRectF &rect) {
    return ci::CIImage::imageWithColor(colour)->imageByCroppingToRect(rect);
}

// Spaces wider than sRGB: the P3, 2020, Adobe and ProMedia families and extended-range spaces.
bool isWideGamutRGB(const cg::ColorSpaceRef &space) {
    if (!space || space->model() != cg::ColorSpaceModel::RGB) return false;
    if (space->isExtended()) return true;
    // Both names are searched, ignoring case, so a space counts as wide when either its identifier
    // or its display name holds one of the words.
    const QString name = space->name() + QLatin1Char(' ') + space->localizedName();
    for (const char *family : {"P3", "2020", "Adobe", "ProPhoto", "ROMM", "ACES", "Wide"})
        if (name.contains(QLatin1String(family), Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace

QRectF KLImageDiffUnionOfExtents(const ci::CIImagePtr &a, const ci::CIImagePtr &b) {
    // QRectF::united would skip an empty rectangle; the origin counts here.
    const QRectF ea = a ? a->extent() : QRectF(), eb = b ? b->extent() : QRectF();
    // With y up, QRectF's top() is the lower edge and bottom() the upper one. With A at (10, 10)
    // sized 100 by 50 and B missing, the result runs from (0, 0) to (110, 60).
    const double left = std::min(ea.left(), eb.left()), right = std::max(ea.right(), eb.right());
    const double bottom = std::min(ea.top(), eb.top()), top = std::max(ea.bottom(), eb.bottom());
    return QRectF(left, bottom, right - left, top - bottom);
}

KLImageDiffView::KLImageDiffView(KLScrollView *scrollView) : KLCICanvas(scrollView) {
    animationTimer_.setTimerType(Qt::PreciseTimer);
    animationTimer_.setInterval(kAnimationIntervalMs);
    // The connection ends with the view: a tick never reaches a view that is gone.
    connect(&animationTimer_, &QTimer::timeout, this, &KLImageDiffView::redrawViewForAnimation);
}

KLImageDiffView::~KLImageDiffView() = default;

void KLImageDiffView::setImageDiffDelegate(KLImageDiffViewDelegate *delegate) {
    // The pointer is kept twice, here for the mode questions and in the base class for the
    // canvas's own. The view does not own it, so it must stay valid for as long as it is set.
    diffDelegate_ = delegate;
    setDelegate(delegate);
}

// ---- images ----

void KLImageDiffView::setImageA(const ci::CIImagePtr &image) {
    imageA_ = image;
    setNeedsDisplay();
}

void KLImageDiffView::setImageB(const ci::CIImagePtr &image) {
    imageB_ = image;
    setNeedsDisplay();
}

void KLImageDiffView::compareImageA(const ci::CIImagePtr &a, const ci::CIImagePtr &b,
                                    bool shouldResetCanvas) {
    // The images are stored before the reset because the mode change and the centring below work
    // from them.
    imageA_ = a;
    imageB_ = b;
    if (shouldResetCanvas || !hasCompared_) {
        hasCompared_ = true;
        // Rounded down: a width of 101 puts the split at 50. hasSetSplitViewLocation_ is left
        // alone, so the first switch to split mode still replaces this value with half of the
        // union's width.
        splitViewXLocation_ = a ? qint64(std::floor(a->extent().width() / 2)) : 0;
        setHasOverscroll(true);
        setScale(1);
        setImageDrawMode(KLImageDiffDrawModeDifference);
        centerImage();
    }
    setNeedsDisplay();
}

// ---- mode ----

void KLImageDiffView::setImageDrawMode(int mode) {
    // Choosing the current mode again is silent: no delegate call, no timer restart and no
    // message.
    if (mode == imageDrawMode_) return;
    // The refusal comes before any state changes, so a refused switch leaves mode, timer and split
    // as they were.
    if (diffDelegate_ && !diffDelegate_->imageDiffViewShouldChangeDrawModeTo(this, mode)) return;
    if (diffDelegate_) diffDelegate_->imageDiffViewWillChangeDrawModeTo(this, mode);
    const int old = imageDrawMode_;
    imageDrawMode_ = mode;
    if (mode == KLImageDiffDrawModeDifference || mode == KLImageDiffDrawModeOutOfGamut)
        startDiffAnimation();
    else
        stopDiffAnimation();
    // Done once, so a line the user has dragged keeps its place when split mode is left and
    // entered again. With A 100 and B 300 wide, both at the origin, the line starts at 150. Halves
    // round to the even number: a width of 101 gives 50.
    if (mode == KLImageDiffDrawModeSplit && !hasSetSplitViewLocation_) {
        hasSetSplitViewLocation_ = true;
        splitViewXLocation_ = qint64(std::nearbyint(KLImageDiffUnionOfExtents(imageA_, imageB_).width() / 2));
    }
    // Side by side doubles the content's width; leaving it halves it again.
    if (mode == KLImageDiffDrawModeBoth || old == KLImageDiffDrawModeBoth) updateFrame();
    if (diffDelegate_) diffDelegate_->imageDiffViewDidChangeDrawModeTo(this, imageDrawMode_);
    setNeedsDisplay();
    // The cursor depends on the mode, so this has to follow the store above.
    resetCursorRects();
    postCanvasNotificationForImageModeChange();
}

void KLImageDiffView::setImageDrawModeAction(QObject *sender) {
    // A null sender, or a plain object without a "tag" property, leaves 0, which selects image A.
    qint64 tag = 0;
    if (auto *segmented = qobject_cast<ns::SegmentedControl *>(sender))
        tag = segmented->selectedTag();
    else if (auto *item = qobject_cast<ns::MenuItem *>(sender))
        tag = item->tag();
    else if (auto *toolbarItem = qobject_cast<ns::ToolbarItem *>(sender))
        tag = toolbarItem->tag();
    else if (auto *control = dynamic_cast<ns::TargetAction *>(sender))
        tag = control->tag();
    else if (sender)
        tag = sender->property("tag").toLongLong();
    setImageDrawMode(int(tag));
}

void KLImageDiffView::toggleDrawMode(QObject *) {
    setImageDrawMode(imageDrawMode_ == KLImageDiffDrawModeImageA ? KLImageDiffDrawModeImageB
                                                                 : KLImageDiffDrawModeImageA);
}

QString KLImageDiffView::messageForDrawMode(int mode) {
    switch (mode) {
    case KLImageDiffDrawModeImageA:
        return KLLocalizedString("Image A");
    case KLImageDiffDrawModeImageB:
        return KLLocalizedString("Image B");
    case KLImageDiffDrawModeDifference:
        return KLLocalizedString("Difference");
    case KLImageDiffDrawModeSplit:
        return KLLocalizedString("Split");
    case KLImageDiffDrawModeBoth:
        return KLLocalizedString("Both");
    case KLImageDiffDrawModeOutOfGamut:
        return KLLocalizedString("Out of Gamut");
    default:
        // The null string for an unknown mode makes the caller show no message.
        return {};
    }
}

void KLImageDiffView::postCanvasNotificationForImageModeChange() {
    QString message = diffDelegate_
                          ? diffDelegate_->imageDiffViewNotificationNameForDrawMode(this, imageDrawMode_)
                          : QString();
    // Null and empty differ here: null falls back to the mode's own text, while an empty but
    // non-null string from the delegate suppresses the message.
    if (message.isNull()) message = messageForDrawMode(imageDrawMode_);
    if (!message.isEmpty()) showNotificationWithString(message);
}

// ---- pictures ----

ci::CIImagePtr KLImageDiffView::diffImage() const {
    // Works in three steps: a mask of the differences between A and B, an animated highlight made
    // from that mask, and the highlight laid over A. If either filter yields nothing, A is
    // returned unmarked.
    if (!imageA_) return nullptr;
    KLDifferenceMaskFilter mask;
    mask.setValue(QVariant::fromValue(imageA_), ci::kCIInputImageKey);
    mask.setValue(QVariant::fromValue(imageB_), QStringLiteral("inputCompareImage"));
    mask.setValue(differenceTolerance_, QStringLiteral("inputTolerance"));
    const ci::CIImagePtr maskImage = mask.outputImage();
    if (!maskImage) return imageA_;
    KLDifferenceAnimatedHighlightFilter highlight;
    highlight.setValue(QVariant::fromValue(maskImage), ci::kCIInputImageKey);
    const ci::CIImagePtr marked = highlight.outputImage();
    return marked ? marked->imageByCompositingOverImage(imageA_) : imageA_;
}

ci::CIImagePtr KLImageDiffView::outOfGammutImageProcessed() const {
    if (!imageA_) return nullptr;
    // Without a mask there is nothing to mark: A shows as it is.
    if (!outOfGamutImage_) return imageA_;
    // The new alpha is the sum of red, green and blue: any lit channel marks the pixel.
    const ci::CIImagePtr alpha = outOfGamutImage_->imageByApplyingFilter(
        QStringLiteral("CIColorMatrix"),
        {{QStringLiteral("inputAVector"), QVariant::fromValue(ci::CIVector::vectorWithX(1, 1, 1, 0))}});
    if (!alpha) return imageA_;
    KLDifferenceAnimatedHighlightFilter highlight;
    highlight.setValue(QVariant::fromValue(alpha), ci::kCIInputImageKey);
    const ci::CIImagePtr marked = highlight.outputImage();
    return marked ? marked->imageByCompositingOverImage(imageA_) : imageA_;
}

ci::CIImagePtr KLImageDiffView::currentImage() const {
    // Without A every mode, even B alone, shows an empty picture of 100 by 100, so the canvas
    // still has an extent to work with.
    if (!imageA_) return ci::CIImage::emptyImage()->imageByCroppingToRect(QRectF(0, 0, 100, 100));
    switch (imageDrawMode_) {
    case KLImageDiffDrawModeImageA:
        return imageA_;
    case KLImageDiffDrawModeImageB:
        return imageB_;
    case KLImageDiffDrawModeDifference:
        return diffImage();
    case KLImageDiffDrawModeSplit: {
        const QRectF ea = imageA_->extent();
        // The split is an x position in canvas pixels, shared by both images. With two images 200
        // wide at the origin and a split at 50, A supplies 0 to 50 and B supplies 50 to 200.
        const double split = double(splitViewXLocation_);
        const ci::CIImagePtr left =
            imageA_->imageByCroppingToRect(QRectF(ea.left(), ea.top(), split - ea.left(), ea.height()));
        if (!imageB_) return left;
        const QRectF eb = imageB_->extent();
        const ci::CIImagePtr right =
            imageB_->imageByCroppingToRect(QRectF(split, eb.top(), eb.right() - split, eb.height()));
        return left->imageByCompositingOverImage(right);
    }
    case KLImageDiffDrawModeBoth: {
        if (!imageB_) return imageA_;
        // B moves by A's width, so with both at the origin and A 200 wide, B begins at x = 200.
        const ci::CIImagePtr moved = imageB_->imageByTranslating(imageA_->extent().width(), 0);
        return imageA_->imageByCompositingOverImage(moved);
    }
    case KLImageDiffDrawModeOutOfGamut:
        return outOfGammutImageProcessed();
    default:
        return nullptr;
    }
}

cg::ColorSpaceRef KLImageDiffView::currentColorProfile() const {
    cg::ColorSpaceRef space;
    const cg::ColorSpaceRef spaceA = imageA_ ? imageA_->colorSpace() : nullptr;
    const cg::ColorSpaceRef spaceB = imageB_ ? imageB_->colorSpace() : nullptr;
    switch (imageDrawMode_) {
    case KLImageDiffDrawModeImageB:
        space = spaceB;
        break;
    case KLImageDiffDrawModeSplit:
        // Split mode shows both images through one profile, so B's is used when it is wide and A's
        // otherwise. Difference, both and out of gamut take A's.
        space = isWideGamutRGB(spaceB) ? spaceB : spaceA;
        break;
    default:
        space = spaceA;
    }
    // An image that is missing or has no colour space leaves the choice to the base canvas.
    return space ? space : KLCICanvas::currentColorProfile();
}

ci::CIImagePtr KLImageDiffView::imageWillBlitToScreen(const ci::CIImagePtr &image) {
    // The line is added after the base class has prepared the picture, in screen pixels, so it
    // stays equally thin at any zoom.
    ci::CIImagePtr picture = KLCICanvas::imageWillBlitToScreen(image);
    if (imageDrawMode_ != KLImageDiffDrawModeSplit || !picture || !scrollView()) return picture;
    // The screen image's space: canvas pixels times the zoom, placed in the frame by the centring
    // offset less the scroll origin.
    const double s = backingScale();
    const QRectF visible = scrollView()->documentVisibleRect();
    const QPointF offset = centerImageOffsetInPx();
    const double visibleBottom = visible.y() * s - offset.y(), visibleHeight = visible.height() * s;
    // A split at 100 with zoom 2 gives x = 200: the black column covers 199 to 200 and the white
    // one 200 to 201, so the line shows on light and dark pictures alike.
    const double x = std::nearbyint(double(splitViewXLocation_) * scale());
    // One extra pixel at each end carries the line past the visible edges.
    const double lineBottom = visibleBottom - 1, lineHeight = visibleHeight + 2;
    picture = solidRect(ci::CIColor(0, 0, 0, 1), QRectF(x - 1, lineBottom, 1, lineHeight))
                  ->imageByCompositingOverImage(picture);
    picture = solidRect(ci::CIColor(1, 1, 1, 1), QRectF(x, lineBottom, 1, lineHeight))
                  ->imageByCompositingOverImage(picture);
    // The handle, centred on the line and on the middle of the visible height.
    const double w = std::round(6 * s), h = std::round(30 * s);
    const QRectF handle(x - std::round(w / 2), std::round(visibleBottom + visibleHeight / 2 - h / 2), w, h);
    picture = solidRect(ci::CIColor(0, 0, 0, 1), handle)->imageByCompositingOverImage(picture);
    // The one-pixel inset leaves the black rectangle showing as a border.
    picture = solidRect(ci::CIColor(1, 1, 1, 1), handle.adjusted(1, 1, -1, -1))
                  ->imageByCompositingOverImage(picture);
    return picture;
}

// ---- input ----

bool KLImageDiffView::interpretKeyDownEvent(QKeyEvent *event) {
    // The base canvas has first claim on a key; the mode keys get what it leaves.
    if (KLCICanvas::interpretKeyDownEvent(event)) return true;
    QString characters;
    // Letters come from the key code rather than the text, so Shift, Caps Lock or Control does not
    // change which mode is chosen.
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        characters = QChar(u'a' + (event->key() - Qt::Key_A));
    else if (event->key() == Qt::Key_Space)
        characters = QStringLiteral(" ");
    else
        characters = event->text().toLower();
    if (characters.size() != 1) return false;
    switch (characters.at(0).unicode()) {
    case u'a':
        setImageDrawMode(KLImageDiffDrawModeImageA);
        return true;
    case u'b':
        setImageDrawMode(KLImageDiffDrawModeImageB);
        return true;
    case u'd':
        setImageDrawMode(KLImageDiffDrawModeDifference);
        return true;
    case u's':
        setImageDrawMode(KLImageDiffDrawModeSplit);
        return true;
    case u'o':
        setImageDrawMode(KLImageDiffDrawModeBoth);
        return true;
    case u'g':
        setImageDrawMode(KLImageDiffDrawModeOutOfGamut);
        return true;
    case u' ':
        // A held space is consumed but toggles once, otherwise the picture would flip back and
        // forth at the key repeat rate.
        if (event->isAutoRepeat()) return true;
        toggleDrawMode();
        return true;
    default:
        return false;
    }
}

void KLImageDiffView::resetCursorRects() {
    KLCICanvas::resetCursorRects();
    // While the space is the held character, the cursor set by the base class stays.
    if (imageDrawMode_ == KLImageDiffDrawModeSplit && currentCharDown() != u' ') setCursor(Qt::SizeHorCursor);
}

bool KLImageDiffView::mouseDownInCanvasShouldBeginScrolling(QMouseEvent *event) {
    // In split mode a drag belongs to the line, so the canvas must not take it for scrolling.
    if (imageDrawMode_ == KLImageDiffDrawModeSplit) return false;
    // currentImage is null in mode B without a B image, and then there is nothing to scroll.
    return currentImage() && KLCICanvas::mouseDownInCanvasShouldBeginScrolling(event);
}

bool KLImageDiffView::mouseDownInCanvas(QMouseEvent *event) {
    // Taking the focus lets the mode keys work after a click in the picture.
    setFocus(Qt::MouseFocusReason);
    // Checked before the base class and the split, so the second press of a double click toggles
    // the mode and starts no drag.
    if (event->type() == QEvent::MouseButtonDblClick) {
        toggleDrawMode();
        return true;
    }
    if (KLCICanvas::mouseDownInCanvas(event)) return true;
    if (event->button() == Qt::LeftButton) beginMovingSplitWithEvent(event);
    return true;
}

void KLImageDiffView::beginMovingSplitWithEvent(QMouseEvent *event) {
    movingSplit_ = true;
    // The line jumps to the press at once, so a plain click places it without any drag.
    moveSplitToWidgetPoint(event->position());
}

void KLImageDiffView::moveSplitToWidgetPoint(const QPointF &widgetPoint) {
    splitViewXLocation_ = qint64(canvasLocationFromWidgetPointRounded(widgetPoint).x());
    setNeedsDisplay();
}

void KLImageDiffView::autoscrollForWidgetPoint(const QPointF &p) {
    // The delta is the distance past the edge, so scrolling speeds up the farther out the pointer
    // is: in a view 400 wide, x = 410 gives 10 and x = -5 gives -5.
    const double dx = p.x() < 0 ? p.x() : (p.x() > width() ? p.x() - width() : 0);
    // The sign flips because widget y grows downwards and view y upwards: 15 below the bottom edge
    // gives -15.
    const double dy = p.y() < 0 ? -p.y() : (p.y() > height() ? -(p.y() - height()) : 0);
    if (dx != 0 || dy != 0) scrollViewByDelta(QPointF(dx, dy));
}

void KLImageDiffView::mouseMoveEvent(QMouseEvent *event) {
    if (!movingSplit_) return KLCICanvas::mouseMoveEvent(event);
    // A move without the left button means the release went elsewhere; the drag ends and the line
    // stays where it was.
    if (!(event->buttons() & Qt::LeftButton)) {
        movingSplit_ = false;
        return;
    }
    // Scrolling comes first so that the pointer is converted with the new scroll position and the
    // line stays under it.
    autoscrollForWidgetPoint(event->position());
    moveSplitToWidgetPoint(event->position());
}

void KLImageDiffView::mouseReleaseEvent(QMouseEvent *event) {
    // Releasing another button during a drag goes to the base class and does not end the drag.
    if (movingSplit_ && event->button() == Qt::LeftButton) {
        movingSplit_ = false;
        return;
    }
    KLCICanvas::mouseReleaseEvent(event);
}

// ---- animation ----

void KLImageDiffView::startDiffAnimation() {
    // Stopping first makes a repeated start harmless: the one timer begins a fresh interval.
    stopDiffAnimation();
    animationTimer_.start();
}

void KLImageDiffView::stopDiffAnimation() {
    animationTimer_.stop();
}

void KLImageDiffView::redrawViewForAnimation() {
    const QRectF bounds = canvasBoundsPX();
    // Written as a negation so that a NaN width also stops the timer. It then stays stopped until
    // startDiffAnimation runs again.
    if (!(bounds.width() > 0)) {
        stopDiffAnimation();
        return;
    }
    if (!scrollView()) return setNeedsDisplay();
    // Only the image's area: its rectangle in view points (y up), then in this widget's coordinates.
    const QRectF view = translateCanvasRectToView(bounds);
    const QRectF visible = scrollView()->documentVisibleRect();
    // Flips y within the visible height: with 300 visible from y = 0, an image at y = 50 and 100
    // high starts 150 below the widget's top.
    const QRectF widgetRect(view.x() - visible.x(),
                            visible.height() - (view.y() - visible.y()) - view.height(), view.width(),
                            view.height());
    // An image scrolled wholly out of sight gives an empty rectangle and no redraw, though the
    // timer keeps running.
    const QRectF dirty = widgetRect.intersected(QRectF(rect()));
    if (!dirty.isEmpty()) metalView()->setNeedsDisplayInRect(dirty);
}
