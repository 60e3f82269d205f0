/*
 * Runs the scratch area of the brush designer: a press records a stroke into a front buffer, and
 * painting blends that buffer over the earlier strokes in a background buffer and over a
 * checkerboard. The next press merges the front into the background before a new stroke starts.
 * The recorded stroke can be replayed with another brush state on a second thread, which draws
 * into the same front buffer while painting repeats the last finished frame. Buffer pointers and
 * the pending dirty rectangle each have a mutex, and the replay thread is joined before buffers
 * are replaced or dropped. Buffers use backing pixels with the origin at the lower left, so points
 * are scaled and flipped on the way in and out.
 */
#include "brushes/GVBrushToolPreviewView.h"

#include "brushes/GVBrushDesignerController.h"
#include "brushes/GVBrushDesignerWindow.h"
#include "brushes/KLABR.h"
#include "brushes/KLVelocityBrushWorker.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVTheme.h"
#include "ns/Dispatch.h"
#include "ns/EventTracker.h"
#include "ns/Log.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QUrl>
#include <QWindow>
#include <cmath>

namespace {

// Either this composite mode of the brush or the tool tag below puts the view in erase mode; see
// isEraseMode().
constexpr int kEraseMode = 23;
constexpr int kEraserTool = 15;

// Unlike a plain united(), an empty rectangle that still has a position, such as one of zero width
// at (50, 50), does not stretch the result.
QRectF unite(const QRectF &a, const QRectF &b) {
    if (b.isEmpty()) return a;
    if (a.isEmpty()) return b;
    return a.united(b);
}

// The colour image has no bounds of its own, so callers crop it to the extent of the buffer they
// fill.
ci::CIImagePtr blackImage() {
    return ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1));
}

} // namespace

GVBrushToolPreviewView::GVBrushToolPreviewView(GVBrushDesignerController *designer, QWidget *parent)
    : QWidget(parent), designer_(designer),
      queue_(std::make_shared<ns::SerialQueue>(QStringLiteral("com.kestrelloom.Orvia.BrushPreviewQueue"))) {
    setObjectName(QStringLiteral("brushScratchArea"));
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(200, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setToolTip(QStringLiteral("Draw here to try the brush; Ctrl-click empties the area"));
    lastDrawDown_ = GVMaxPoint();
    // Buffer sizes and coordinate conversions use this stored scale, not the live one, so they
    // agree with each other until backingScaleMayHaveChanged() takes over a new value.
    scale_ = devicePixelRatioF();
}

// A std::thread that is still joinable when destroyed ends the program, and the replay uses this
// object's buffers and worker, so it has to finish first.
GVBrushToolPreviewView::~GVBrushToolPreviewView() {
    joinReplay();
}

// Blocks the caller until the replay thread has ended; without a thread it does nothing, so it may
// be called repeatedly. It does not clear replayRunning_, which a queued call does later on the
// main thread.
void GVBrushToolPreviewView::joinReplay() {
    if (replay_.joinable()) replay_.join();
}

double GVBrushToolPreviewView::backingScale() const {
    return scale_;
}

bool GVBrushToolPreviewView::isEraseMode() const {
    const GVBrushStatePtr brush = designer_ ? designer_->brush() : nullptr;
    return (brush && brush->compositeMode() == kEraseMode) ||
           (designer_ && designer_->selectedToolTag() == kEraserTool);
}

// ---- buffers ----

QRectF GVBrushToolPreviewView::bounds() const {
    // In backing pixels, rounded and never below 1 x 1: a width of 201 points at scale 1.5 gives
    // 301.5, so 302 pixels.
    return QRectF(0, 0, std::max(1.0, std::round(width() * scale_)),
                  std::max(1.0, std::round(height() * scale_)));
}

// Takes its size from the current width, height and scale_, so a new scale must be stored before
// this is called.
GVImageAccumulator::Ptr GVBrushToolPreviewView::newImageAccumulator() const {
    return GVImageAccumulator::initWithExtent(bounds(), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
}

// The lock covers only the copying of the pointer; drawing into the buffer happens outside it.
GVImageAccumulator::Ptr GVBrushToolPreviewView::drawableAccumulator() {
    std::lock_guard lock(buffersMutex_);
    return front_;
}

// Makes the buffers on first use and after deleteStrokes() or a scale change dropped them.
// clearCanvas() takes the same mutex through drawableAccumulator(), so it is called only after the
// locked block has ended.
void GVBrushToolPreviewView::ensureBuffers() {
    bool madeFront = false;
    {
        std::lock_guard lock(buffersMutex_);
        if (!front_) {
            front_ = newImageAccumulator();
            madeFront = true;
        }
        if (!background_) background_ = newImageAccumulator();
    }
    // A front made for the other mode (the eraser chosen or left since) starts again as this mode's.
    if (madeFront || (frontIsErase_ != isEraseMode() && !isReplaying())) clearCanvas();
}

void GVBrushToolPreviewView::clearCanvas() {
    const GVImageAccumulator::Ptr front = drawableAccumulator();
    if (!front) return;
    const QRectF extent = front->extent();
    // Remembers which mode this content belongs to, so that ensureBuffers() can notice a later
    // switch to or from erasing.
    frontIsErase_ = isEraseMode();
    if (frontIsErase_)
        front->setImage(blackImage()->imageByCroppingToRect(extent), extent);
    else
        front->clearRect(extent);
    // Widgets may only be updated on their own thread, so a call from another one queues the
    // repaint.
    if (QThread::currentThread() == thread())
        update();
    else
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
}

// Applies the brush's layer opacity, a percentage: 50 gives a factor of 0.5, while 100 gives 1 and
// returns the front untouched. A factor less than about 1e-12 below 1 counts as opaque too, unless
// drawWithScrachPad_ is set.
ci::CIImagePtr GVBrushToolPreviewView::frontForDisplay(const ci::CIImagePtr &front) const {
    const GVBrushStatePtr brush = designer_ ? designer_->brush() : nullptr;
    if (!front || !brush) return front;
    const double o = brush->layerBlendOpacity() / 100;
    if (o < 0.999999999999 || (o < 1 && drawWithScrachPad_.load())) return imageWithOpacity(front, o);
    return front;
}

// Uses the same opacity and blend mode as composedImage(), so merging leaves the visible picture
// as it was. From then on the stroke is fixed in the background, and later brush changes affect
// only the front. Must run before clearCanvas(), or the finished stroke is lost.
void GVBrushToolPreviewView::renderFrontToBackground() {
    GVImageAccumulator::Ptr front, background;
    {
        std::lock_guard lock(buffersMutex_);
        front = front_;
        background = background_;
    }
    if (!front || !background) return;
    // In erase mode the front is the whole picture (black with the strokes taken out of it); it is
    // made black again for the next stroke, so there is nothing to keep.
    if (isEraseMode()) return;
    const GVBrushStatePtr brush = designer_->brush();
    const ci::CIImagePtr top = frontForDisplay(front->image());
    const ci::CIImagePtr under = background->image();
    if (!top || !under) return;
    const ci::CIImagePtr merged =
        imageByApplyingBlendWithCGBlendMode(under, brush ? brush->compositeMode() : 0, top);
    if (merged) background->setImage(merged->imageByCroppingToRect(background->extent()));
}

void GVBrushToolPreviewView::resizeBuffers() {
    // The replay draws into the front buffer, so it must end before that buffer is swapped for
    // another.
    joinReplay();
    const bool erase = isEraseMode();
    std::lock_guard lock(buffersMutex_);
    for (GVImageAccumulator::Ptr *buffer : {&front_, &background_}) {
        // A buffer that does not exist yet is left to ensureBuffers(), which makes it in the right
        // size.
        if (!*buffer) continue;
        const ci::CIImagePtr old = (*buffer)->image();
        const QRectF oldExtent = (*buffer)->extent();
        GVImageAccumulator::Ptr made = newImageAccumulator();
        if (!made) continue;
        if (buffer == &front_) {
            frontIsErase_ = erase;
            // Uncovered strips show black in erase mode, not the checkerboard.
            if (erase) made->setImage(blackImage()->imageByCroppingToRect(made->extent()));
        }
        // Pixels keep their distance from the lower left corner and are not rescaled. Going from
        // 400 x 240 to 300 x 300 copies 300 x 240: the right 100 columns are cut off and the top
        // 60 rows keep what the new buffer held.
        if (old) made->setImage(old->imageByCroppingToRect(oldExtent), oldExtent.intersected(made->extent()));
        *buffer = made;
    }
}

ci::CIImagePtr GVBrushToolPreviewView::backgroundImage() {
    if (!checker_) {
        checker_ = ci::CIFilter::filterWithName(QStringLiteral("CICheckerboardGenerator"));
        if (!checker_) return ci::CIImage::emptyImage();
        GVAssignCanvasCheckerboardColorsToFitler(checker_);
        checker_->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)), ci::kCIInputCenterKey);
    }
    // Set on each call because the filter is cached while the scale can change; squares stay 10
    // points wide, which is 20 pixels at scale 2.
    checker_->setValue(10 * scale_, ci::kCIInputWidthKey);
    return checker_->outputImage();
}

QImage GVBrushToolPreviewView::composedImage() {
    ensureBuffers();
    // While the replay draws into the front the last frame stays.
    if (updatingVelocityPreview_.load() && !lastImage_.isNull()) return lastImage_;
    GVImageAccumulator::Ptr front, background;
    {
        std::lock_guard lock(buffersMutex_);
        front = front_;
        background = background_;
    }
    const QRectF extent = bounds();
    QImage frame(int(extent.width()), int(extent.height()), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    // Without both buffers the plain white frame is returned, and it is not kept as lastImage_.
    if (!front || !background) return frame;
    ci::CIImagePtr top = front->image();
    ci::CIImagePtr picture;
    // Erasing shows the front alone: where strokes have taken the black out, the checkerboard
    // appears. Earlier strokes in the background stay hidden meanwhile.
    if (isEraseMode()) {
        picture = top;
    } else {
        const GVBrushStatePtr brush = designer_->brush();
        top = frontForDisplay(top);
        picture = top && background->image()
                      ? imageByApplyingBlendWithCGBlendMode(background->image(),
                                                            brush ? brush->compositeMode() : 0, top)
                      : top;
    }
    if (!picture) return frame;
    // The checkerboard has no edges, so the result is cropped to the frame before it is rendered.
    picture = picture->imageByCompositingOverImage(backgroundImage())->imageByCroppingToRect(extent);
    // BGRA8 is the byte order of QImage's 32-bit ARGB format on little-endian machines, so the
    // renderer can write straight into the frame's memory.
    ci::CIContext::context()->render(picture, frame.bits(), frame.bytesPerLine(), extent, ci::CIFormat::BGRA8,
                                     cg::ColorSpace::sRGB());
    frame.setDevicePixelRatio(scale_);
    // Kept for paints that arrive during a replay, when the front is only partly drawn.
    lastImage_ = frame;
    return frame;
}

void GVBrushToolPreviewView::paintEvent(QPaintEvent *) {
    // Checked before each paint as well as on screen changes, so the frame is composed at the
    // scale it will be shown at.
    backingScaleMayHaveChanged();
    const QImage frame = composedImage();
    QPainter p(this);
    // The source rectangle is in image pixels and the target in widget points; at scale 2 a 400
    // pixel wide frame fills 200 points.
    p.drawImage(QRectF(rect()), frame, QRectF(frame.rect()));
}

void GVBrushToolPreviewView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    resizeBuffers();
}

void GVBrushToolPreviewView::backingScaleMayHaveChanged() {
    const double s = devicePixelRatioF();
    // During a replay the change is put off; the repaint requested when the replay ends comes back
    // here and picks it up.
    if (s == scale_ || isReplaying()) return;
    // A new backing scale clears the current stroke from view; the earlier strokes and the recorded
    // stroke stay.
    joinReplay();
    scale_ = s;
    {
        std::lock_guard lock(buffersMutex_);
        // With the front gone, resizeBuffers() carries over only the background, and the next
        // ensureBuffers() makes a cleared front at the new scale.
        front_.reset();
    }
    resizeBuffers();
    update();
}

bool GVBrushToolPreviewView::event(QEvent *event) {
    if (event->type() == QEvent::ScreenChangeInternal) {
        backingScaleMayHaveChanged();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        checker_.reset(); // the new appearance's checkerboard colours
        update();
    }
    return QWidget::event(event);
}

// ---- strokes ----

void GVBrushToolPreviewView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    ensureBuffers();
    if (event->modifiers() & Qt::ControlModifier) {
        deleteStrokes();
        return;
    }
    // A replay is drawing into the front: this click starts nothing.
    if (isReplaying()) return;
    // The order matters: the last stroke goes into the background first, then the front is emptied
    // for the new one.
    renderFrontToBackground();
    clearCanvas();
    auto worker = std::make_unique<KLVelocityBrushWorker>();
    worker->strokeColor = strokeColor_;
    worker->recordBrushingStrokes = true;
    const ns::Event down = ns::Event::fromQt(event, this);
    // The previous worker and its recording go; this one records the new stroke.
    worker_ = std::move(worker);
    ns::UnmergedPointerMotions unmerged;
    worker_->beginVelocityDrawingWithEvent(down, designer_->brush(), *this);
    commitNeedsDisplayInCanvas();
    update();
}

bool GVBrushToolPreviewView::hasRecordedStroke() const {
    return worker_ && !worker_->recordedBrushingStrokes.empty();
}

void GVBrushToolPreviewView::deleteStrokes() {
    // The replay uses the worker and the front buffer released below, so it has to be over before
    // they go.
    joinReplay();
    {
        std::lock_guard lock(buffersMutex_);
        front_.reset();
        background_.reset();
    }
    if (worker_) worker_->deleteRecordedStrokes();
    worker_.reset();
    // Otherwise composedImage() could return a frame that still shows the deleted strokes while a
    // replay is being prepared.
    lastImage_ = QImage();
    update();
}

void GVBrushToolPreviewView::undo() {
    if (designer_ && designer_->window())
        designer_->window()->showBottomTextBriefly(QStringLiteral("(No undo support here, sorry!)"), 2000);
}

void GVBrushToolPreviewView::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Example: in a window 600 high, the event point (30, 500) is (30, 100) measured from the top. For
// an area 200 high placed at (20, 40), that is (10, 60) locally, (10, 140) from its bottom, and
// (20, 280) in pixels at scale 2.
QPointF GVBrushToolPreviewView::canvasLocationFromEvent(const ns::Event &event) const {
    // The event's point is in its window's content (y up); the area's pixels are backing pixels with
    // the origin at its lower left.
    const QWidget *top = window();
    const QPointF loc = event.locationInWindow();
    const QPointF inWindow(loc.x(), (top ? top->height() : 0) - loc.y());
    const QPointF local = top ? mapFrom(top, inWindow) : inWindow;
    return QPointF(local.x(), height() - local.y()) * scale_;
}

// Waits in slices of 17 ms and tries again after each timeout, so it returns only with an event.
// canvasPoint may be null when the caller has no use for the position.
std::optional<ns::Event> GVBrushToolPreviewView::nextEventMatchingMask(quint64 mask, QPointF *canvasPoint) {
    for (;;) {
        auto next = ns::EventTracker::shared().nextEventMatchingMask(window(), mask, QDeadlineTimer(17));
        if (!next) continue;
        if (canvasPoint) *canvasPoint = canvasLocationFromEvent(*next);
        return next;
    }
}

QPointF GVBrushToolPreviewView::lastDrawDownPoint() const {
    return lastDrawDown_;
}

void GVBrushToolPreviewView::setLastDrawDownPoint(QPointF point) {
    lastDrawDown_ = point;
}

// Only collects the area; nothing is repainted until commitNeedsDisplayInCanvas() turns the union
// into a widget update.
void GVBrushToolPreviewView::appendToNeedsDisplayLayerRect(const QRectF &rect) {
    if (rect.isEmpty()) return;
    // The replay adds from its own thread while the main thread commits: one lock for both.
    std::lock_guard lock(pendingMutex_);
    pending_ = unite(pending_, GVIntegralRect(rect));
}

// On another thread it queues itself to the widget's thread, so the drawing code can call it from
// either.
void GVBrushToolPreviewView::commitNeedsDisplayInCanvas() {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { commitNeedsDisplayInCanvas(); }, Qt::QueuedConnection);
        return;
    }
    QRectF area;
    {
        std::lock_guard lock(pendingMutex_);
        // Taken and emptied under one lock, so a rectangle added right afterwards starts a new
        // union and is not lost.
        area = pending_;
        pending_ = QRectF();
    }
    if (area.isEmpty()) return;
    // Backing pixels, y up → widget points.
    const QRectF points(area.x() / scale_, height() - (area.y() + area.height()) / scale_,
                        area.width() / scale_, area.height() / scale_);
    // At scale 2 and a height of 120, the pixel area (20, 40) of size 60 x 80 becomes (10, 60) of
    // size 30 x 40 in points. The extra point on each side covers edges that fall between pixels.
    update(points.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// ---- replay ----

void GVBrushToolPreviewView::updatePreviewWithVelocityBrush(const GVBrushStatePtr &brush,
                                                            const cg::Color &color,
                                                            const std::function<void()> &finished) {
    // Does the work on the calling thread; startReplay() is the variant that moves it to a thread
    // of its own.
    replayInto(brush, color, isEraseMode(), finished);
}

// With no recorded stroke there is nothing to redraw, but finished is still called, so a caller
// waiting for it goes on.
void GVBrushToolPreviewView::replayInto(const GVBrushStatePtr &brush, const cg::Color &color, bool erase,
                                        const std::function<void()> &finished) {
    if (!worker_) {
        commitNeedsDisplayInCanvas();
        if (finished) finished();
        return;
    }
    const cg::Color rgb =
        color.isValid() ? color.convertedTo(cg::ColorSpace::sRGB()) : cg::Color::rgb(0, 0, 0);
    // Set before the front is wiped, so a paint in between shows the last frame and not an empty
    // area.
    updatingVelocityPreview_ = true;
    if (const GVImageAccumulator::Ptr front = drawableAccumulator()) {
        const QRectF extent = front->extent();
        if (erase)
            front->setImage(blackImage()->imageByCroppingToRect(extent), extent);
        else
            front->clearRect(extent);
    }
    worker_->replayVelocityDrawingWithBrushState(brush, rgb, *this, [this, finished] {
        // Cleared before the commit, so the repaint it causes composes a fresh picture instead of
        // returning lastImage_.
        updatingVelocityPreview_ = false;
        {
            // The whole area shows the new stroke.
            std::lock_guard lock(pendingMutex_);
            pending_ = unite(pending_, bounds());
        }
        commitNeedsDisplayInCanvas();
        if (finished) finished();
    });
}

void GVBrushToolPreviewView::startReplay(const GVBrushStatePtr &brush, const cg::Color &color,
                                         std::function<void()> finished) {
    // Assigning to a std::thread that is still joinable ends the program, so an earlier replay is
    // waited for here. This can hold up the caller.
    joinReplay();
    ensureBuffers();
    // The replay gets its own copy of the brush, and erase mode is read here too, so the thread
    // does not have to ask the designer for either.
    const GVBrushStatePtr copy = brush ? brush->copy() : nullptr;
    const bool erase = isEraseMode();
    replayRunning_ = true;
    // The thread is joined before the view goes; its last word reaches the main thread queued.
    replay_ = std::thread([this, copy, color, erase, finished = std::move(finished)] {
        replayInto(copy, color, erase, [this, finished] {
            // The flag, the repaint and the caller's callback are handled on the widget's thread,
            // after the replay's own completion.
            QMetaObject::invokeMethod(
                this,
                [this, finished] {
                    replayRunning_ = false;
                    update();
                    if (finished) finished();
                },
                Qt::QueuedConnection);
        });
    });
}

// ---- dropped brush sets ----

bool GVBrushToolPreviewView::isBrushSetURL(const QUrl &url) {
    // Only the last extension counts and the comparison is case-sensitive: "set.v2.abr" passes,
    // "set.ABR" does not.
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).suffix() == QLatin1String("abr");
}

// Of all the brushes in the set, the last one goes to the designer. True is returned only once it
// has been handed over; the other outcomes leave the current brush in place.
bool GVBrushToolPreviewView::loadDroppedBrushSet(const QString &path) {
    ns::Error error;
    const std::unique_ptr<KLABR> set = KLABR::brushesWithContetsOfURL(path, &error);
    if (!set) {
        ns::log(QStringLiteral("Could not read abr: '%1'").arg(error.localizedDescription()));
        return false;
    }
    if (set->brushes.empty() || !set->brushes.back()) {
        ns::log(
            QStringLiteral("I couldn't find any brushes in %1").arg(QUrl::fromLocalFile(path).toString()));
        return false;
    }
    const GVBrushStatePtr brush = GVBrushState::brushWithPSBrush(*set->brushes.back());
    if (!brush) return false;
    designer_->setBrush(brush);
    return true;
}

void GVBrushToolPreviewView::dragEnterEvent(QDragEnterEvent *event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first of several dragged files decides, here and in the move and drop handlers.
    if (!urls.isEmpty() && isBrushSetURL(urls.front()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GVBrushToolPreviewView::dragMoveEvent(QDragMoveEvent *event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && isBrushSetURL(urls.front()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GVBrushToolPreviewView::dropEvent(QDropEvent *event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // The checks run left to right, so the file is read only if it is a local brush set. A set
    // that fails to load makes the drop count as ignored.
    if (urls.isEmpty() || !isBrushSetURL(urls.front()) || !loadDroppedBrushSet(urls.front().toLocalFile())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}
