/*
 * Holds a rectangle that can be moved, resized, mirrored and turned, and applies the result to
 * images. The frame is stored upright and the angle is applied about its centre when knobs,
 * outlines or images are made. Frame changes end in setTransformedFrame, which refuses unusable
 * values, registers the inverse for undo and tells the delegate before and after. A drag works on
 * directTransformedFrame_ between beginChangeTransaction and commitChangeTransaction, so it ends
 * as a single frame change. Images take a filtered road for high quality and a single merged
 * transform for the preview.
 */
#include "tools/GVCanvasTransformingBox.h"

#include "canvas/GVCanvas.h"
#include "ci/CIRect.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/NSCursorAdditions.h"
#include "ns/UndoManager.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {
bool isUsable(const QRectF &frame) {
    // A NaN size already fails the comparisons, but an infinite one passes them and a bad origin
    // is not compared at all, hence the finite checks.
    return frame.width() > 0 && frame.height() > 0 && std::isfinite(frame.x()) && std::isfinite(frame.y()) &&
           std::isfinite(frame.width()) && std::isfinite(frame.height());
}
QPointF floored(QPointF p) {
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}
// The point turned counter-clockwise by the degrees about the centre.
QPointF turned(QPointF p, QPointF centre, double degrees) {
    const double r = degrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    const QPointF d = p - centre;
    // For example (3, 1) turned by 90 degrees about (1, 1) has the offset (2, 0), which becomes
    // (0, 2), and lands on (1, 3).
    return centre + QPointF(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
}
QTransform turning(QPointF centre, double degrees) {
    // QTransform applies the last call first, so a point is moved to the origin, turned and moved
    // back. The direction is the same as in turned().
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    t.translate(-centre.x(), -centre.y());
    return t;
}
QPointF centreOf(const QRectF &r) {
    return QPointF(r.x() + r.width() / 2, r.y() + r.height() / 2);
}
// Knobs are numbered row by row from the top left: 1 2 3 along the top, 4 and 5 at the sides, 6 7
// 8 along the bottom. A corner answers true to two of these tests and so changes both axes.
bool isTop(int knob) {
    return knob == 1 || knob == 2 || knob == 3;
}
bool isBottom(int knob) {
    return knob == 6 || knob == 7 || knob == 8;
}
bool isLeft(int knob) {
    return knob == 1 || knob == 4 || knob == 6;
}
bool isRight(int knob) {
    return knob == 3 || knob == 5 || knob == 8;
}
// Makes a new cursor at each call; it is the static variable in each caller that keeps it to one.
ns::CursorPtr cached(Qt::CursorShape shape) {
    return std::make_shared<const ns::Cursor>(QCursor(shape));
}
// A reference side shorter than this switches the aspect rule off for that step, since the rule
// divides by it.
constexpr double kAspectEpsilon = 1.1920928955078125e-7;
} // namespace

ns::CursorPtr GVCanvasTransformingBox::resizeRightCursor() {
    static const ns::CursorPtr cursor = cached(Qt::SizeHorCursor);
    return cursor;
}
ns::CursorPtr GVCanvasTransformingBox::resizeLeftCursor() {
    static const ns::CursorPtr cursor = cached(Qt::SizeHorCursor);
    return cursor;
}
ns::CursorPtr GVCanvasTransformingBox::resizeUpCursor() {
    static const ns::CursorPtr cursor = cached(Qt::SizeVerCursor);
    return cursor;
}
ns::CursorPtr GVCanvasTransformingBox::resizeDownCursor() {
    static const ns::CursorPtr cursor = cached(Qt::SizeVerCursor);
    return cursor;
}
ns::CursorPtr GVCanvasTransformingBox::openHandCursor() {
    static const ns::CursorPtr cursor = cached(Qt::OpenHandCursor);
    return cursor;
}

std::shared_ptr<GVCanvasTransformingBox>
GVCanvasTransformingBox::transformingBoxWithFrame(const QRectF &frame) {
    std::shared_ptr<GVCanvasTransformingBox> box(new GVCanvasTransformingBox);
    // Both frames start equal, so the scale starts at 1; the original frame then stays the size
    // that scaleWidth and scaleHeight divide by.
    box->originalFrame_ = frame;
    box->transformedFrame_ = frame;
    return box;
}

GVCanvasTransformingBox::~GVCanvasTransformingBox() {
    // The steps are filed under this address, so they must go before another object can be created
    // at it.
    if (undoManager_) undoManager_->removeAllActionsWithTarget(static_cast<const void *>(this));
}

void GVCanvasTransformingBox::setUndoManager(const std::shared_ptr<ns::UndoManager> &manager) {
    if (manager == undoManager_) return;
    // Steps left in the old manager would still change the box but register their inverses with
    // the new one, splitting the history.
    if (undoManager_) undoManager_->removeAllActionsWithTarget(static_cast<const void *>(this));
    undoManager_ = manager;
}

void GVCanvasTransformingBox::registerUndo(std::function<void(GVCanvasTransformingBox &)> inverse) {
    // Without a manager the setters still work; they just leave nothing to undo.
    if (!undoManager_) return;
    std::weak_ptr<GVCanvasTransformingBox> weak = weak_from_this();
    // The raw pointer only serves as the key for removal; the box itself is reached through the
    // weak pointer, so a step does not keep it alive.
    undoManager_->registerUndoWithTarget(static_cast<const void *>(this), [weak, inverse] {
        if (auto box = weak.lock()) inverse(*box);
    });
}

void GVCanvasTransformingBox::setTransformedFrame(const QRectF &frame) {
    if (!isUsable(frame)) return;
    // An unchanged frame makes neither an undo step nor a delegate call, which lets a drag that
    // moved nothing end without a trace.
    if (frame == transformedFrame_) return;
    const QRectF old = transformedFrame_;
    // The inverse runs through the same setter, so undoing registers the step for redo and tells
    // the delegate as well.
    registerUndo([old](GVCanvasTransformingBox &box) { box.setTransformedFrame(old); });
    // The delegate still finds the old frame here and the new one in the call after the
    // assignment.
    if (delegate_) delegate_->transformingBoxWillChange(*this);
    transformedFrame_ = frame;
    if (delegate_) delegate_->transformingBoxDidChange(*this);
}

void GVCanvasTransformingBox::setAngle(double angle) {
    // The same threshold decides elsewhere whether the box counts as turned. The angle is stored
    // as given, without wrapping: 370 stays 370.
    if (std::abs(angle - angle_) <= 1e-6) return;
    const double old = angle_;
    registerUndo([old](GVCanvasTransformingBox &box) { box.setAngle(old); });
    angle_ = angle;
    if (delegate_) delegate_->transformingBoxDidChange(*this);
}

void GVCanvasTransformingBox::setFlippedHorizontally(bool flag) {
    if (flag == flippedHorizontally_) return;
    registerUndo(
        [old = flippedHorizontally_](GVCanvasTransformingBox &box) { box.setFlippedHorizontally(old); });
    flippedHorizontally_ = flag;
    if (delegate_) delegate_->transformingBoxDidChange(*this);
}

void GVCanvasTransformingBox::setFlippedVertically(bool flag) {
    if (flag == flippedVertically_) return;
    registerUndo([old = flippedVertically_](GVCanvasTransformingBox &box) { box.setFlippedVertically(old); });
    flippedVertically_ = flag;
    if (delegate_) delegate_->transformingBoxDidChange(*this);
}

void GVCanvasTransformingBox::setKeepAspectRatio(bool flag) {
    if (flag == keepAspectRatio_) return;
    keepAspectRatio_ = flag;
    // The proportions are taken at the moment the setting changes, and setWidth and setHeight work
    // from them, so their rounding or later free changes do not wear the ratio away.
    keepAspectRatioFrame_ = transformedFrame();
}

// ---- Knobs, cursors, outline ----

QPointF GVCanvasTransformingBox::handleLocation(int knob) const {
    // y points up, so the top knobs sit at y + h. A number outside 1 to 8 gives the centre.
    const QRectF f = transformedFrame();
    const double x = f.x(), y = f.y(), w = f.width(), h = f.height();
    QPointF p;
    switch (knob) {
    case 1:
        p = {x, y + h};
        break;
    case 2:
        p = {x + w / 2, y + h};
        break;
    case 3:
        p = {x + w, y + h};
        break;
    case 4:
        p = {x, y + h / 2};
        break;
    case 5:
        p = {x + w, y + h / 2};
        break;
    case 6:
        p = {x, y};
        break;
    case 7:
        p = {x + w / 2, y};
        break;
    case 8:
        p = {x + w, y};
        break;
    default:
        p = centreOf(f);
        break;
    }
    // The centre comes from the stored frame, which a drag leaves alone until it commits, so the
    // pivot does not wander while the live frame changes. The angle is negated: a positive one
    // turns the box clockwise on screen.
    if (std::abs(angle_) > 1e-6) p = turned(p, centreOf(transformedFrame_), -angle_);
    return p;
}

void GVCanvasTransformingBox::enumerateHandleLocations(
    const std::function<void(int knob, QPointF location)> &callback) const {
    if (!callback) return;
    // The order runs clockwise round the outline from the top left, not by number.
    for (int knob : {1, 2, 3, 5, 8, 7, 6, 4})
        callback(knob, handleLocation(knob));
}

ns::CursorPtr GVCanvasTransformingBox::cursorForKnob(int knob, QPointF location, const QRectF &frame) {
    double a = KLGetAngleBetweenPoints(centreOf(frame), location);
    // Brings the angle into 0 up to 360: -30 becomes 330. A NaN is left alone, fails every
    // comparison below and ends at the open hand.
    if (std::isfinite(a)) a = std::fmod(std::fmod(a, 360.0) + 360.0, 360.0);
    // The cursor follows where the knob is seen from the centre, not its number, so it stays right
    // on a turned or mirrored box. The quarters overlap by a hair and the first match wins, so no
    // angle falls between two of them.
    if (knob == 2 || knob == 4 || knob == 5 || knob == 7) {
        if (a < 45.01 || a > 314.99) return resizeRightCursor();
        if (a > 44.99 && a < 135.01) return resizeUpCursor();
        if (a > 134.99 && a < 225.01) return resizeLeftCursor();
        if (a > 224.99 && a < 315.01) return resizeDownCursor();
        return openHandCursor();
    }
    // Corner knobs go by quadrant, tested from the highest down: 300 gives south-east, 200
    // south-west, and exactly 90 already north-west because the limits sit 0.01 lower.
    if (a > 269.99) return gv_resizeSECursor();
    if (a > 179.99) return gv_resizeSWCursor();
    if (a > 89.99) return gv_resizeNWCursor();
    if (a >= 0) return gv_resizeNECursor();
    return openHandCursor();
}

QPainterPath GVCanvasTransformingBox::bezierPath() const {
    QPainterPath path;
    // Rounded before the turn, so an unturned outline lies on whole pixels.
    path.addRect(GVIntegralRect(transformedFrame()));
    if (std::abs(angle_) > 1e-6) path = turning(centreOf(transformedFrame_), -angle_).map(path);
    return path;
}

QPainterPath GVCanvasTransformingBox::bezierPathForSurfaceDrawing(double canvasScale) const {
    const QRectF f = transformedFrame();
    // One surface pixel is taken off after scaling, so a line drawn along the far sides falls
    // inside the frame: 100 wide at scale 2 gives 199.
    QRectF scaled(f.x() * canvasScale, f.y() * canvasScale, f.width() * canvasScale - 1,
                  f.height() * canvasScale - 1);
    QPainterPath path;
    path.addRect(GVIntegralRect(scaled));
    // The pivot is the scaled centre of the stored frame, without the pixel taken off above, to
    // match the centre the image turns about.
    if (std::abs(angle_) > 1e-6) path = turning(centreOf(transformedFrame_) * canvasScale, -angle_).map(path);
    return path;
}

QRectF GVCanvasTransformingBox::transformedFrameWithRotation() const {
    const QRectF f = transformedFrame();
    if (std::abs(angle_) <= 1e-6) return f;
    // The result is the upright rectangle around the turned one: 400 x 200 at 90 degrees gives 200
    // x 400 about the same centre.
    return turning(centreOf(transformedFrame_), -angle_).mapRect(f);
}

// ---- Scale and size ----

double GVCanvasTransformingBox::scaleWidth() const {
    return transformedFrame().width() / originalFrame_.width();
}

double GVCanvasTransformingBox::scaleHeight() const {
    return transformedFrame().height() / originalFrame_.height();
}

double GVCanvasTransformingBox::scale() const {
    // With the ratio kept the smaller factor wins, so the picture fits inside the frame; otherwise
    // the larger one does. A 100 x 100 original in a 300 x 100 frame gives 1 or 3. The lower bound
    // keeps the scale from reaching zero.
    const double s =
        keepAspectRatio_ ? std::min(scaleWidth(), scaleHeight()) : std::max(scaleWidth(), scaleHeight());
    return std::max(s, 0.001);
}

bool GVCanvasTransformingBox::hasKeptAspectRatio() const {
    // The tolerance forgives sides rounded to whole pixels: 300 x 150 shrunk to 201 x 100 has
    // factors 0.67 and 0.667 and still counts as kept.
    return std::abs(scaleWidth() - scaleHeight()) <= 0.01;
}

void GVCanvasTransformingBox::setScale(double s) {
    s = std::max(s, 0.001);
    // Measured from the original size, so repeated calls do not multiply. QRectF's top left is the
    // corner with the smallest y, here the bottom left on screen, and that corner stays in place.
    setTransformedFrame(QRectF(transformedFrame_.topLeft(), originalFrame_.size() * s));
}

void GVCanvasTransformingBox::setScaleAndResizeFromMiddle(double s) {
    s = std::max(s, 0.001);
    const QSizeF size = originalFrame_.size() * s;
    // Half the growth is rounded, so an origin on whole pixels stays there: a width of 101 scaled
    // by 1.5 becomes 151.5, and the origin moves by 25 instead of 25.25.
    const double dx = double(qint64(std::nearbyint((size.width() - transformedFrame_.width()) / 2)));
    const double dy = double(qint64(std::nearbyint((size.height() - transformedFrame_.height()) / 2)));
    setTransformedFrame(QRectF(transformedFrame_.topLeft() - QPointF(dx, dy), size));
}

void GVCanvasTransformingBox::setWidth(double width) {
    QRectF f = transformedFrame();
    double height = f.height();
    // With a saved frame of 200 x 100, a width of 300 gives the height 150. A saved width of zero
    // would divide by zero, so the height is then left as it is.
    if (keepAspectRatio_ && keepAspectRatioFrame_.width() != 0)
        height = width / keepAspectRatioFrame_.width() * keepAspectRatioFrame_.height();
    QPointF origin = f.topLeft();
    // Moving the origin back by half the growth keeps the centre in place; otherwise the box grows
    // away from its origin. A width of zero or less is turned down by setTransformedFrame.
    if (changeOriginOnSizeChange_)
        origin = transformedFrame_.topLeft() - QPointF((width - f.width()) / 2, (height - f.height()) / 2);
    setTransformedFrame(QRectF(origin, QSizeF(width, height)));
}

void GVCanvasTransformingBox::setHeight(double height) {
    QRectF f = transformedFrame();
    double width = f.width();
    // As in setWidth with the axes exchanged: a saved 200 x 100 frame and a height of 50 give the
    // width 100.
    if (keepAspectRatio_ && keepAspectRatioFrame_.height() != 0)
        width = height / keepAspectRatioFrame_.height() * keepAspectRatioFrame_.width();
    QPointF origin = f.topLeft();
    if (changeOriginOnSizeChange_)
        origin = transformedFrame_.topLeft() - QPointF((width - f.width()) / 2, (height - f.height()) / 2);
    setTransformedFrame(QRectF(origin, QSizeF(width, height)));
}

ci::CIImagePtr GVCanvasTransformingBox::transformImage(const ci::CIImagePtr &source, bool highQuality) const {
    if (!source) return source;
    ci::CIImagePtr image = source;
    // Repeating the edge pixels outward keeps the border from blending with transparency when the
    // image is resampled. It is left out for mirrored images, since a clamped image has no finite
    // extent to mirror within.
    if (shouldClamp_ && !flippedHorizontally_ && !flippedVertically_)
        image = image->imageByClampingToExtent();
    // The picture is brought to the origin first, so that scaling does not shift it and the final
    // move can go straight to the frame's corner.
    if (originalFrame_.topLeft() != QPointF())
        image = image->imageByTranslating(-originalFrame_.x(), -originalFrame_.y());
    if (flippedHorizontally_) image = imageByFlippingHorizontal(image);
    if (flippedVertically_) image = imageByFlippingVertical(image);
    const bool uniform = keepAspectRatio_;
    // The preview starts again from the source, not from the image prepared above, because
    // previewSource recognises a picture by its pointer.
    if (!highQuality) return previewImage(source, uniform);
    // The filter gets one scale for both axes, so it is used only when the two factors agree or
    // the ratio is to be kept; any other stretch takes the plain transform below.
    if (highQuality && (hasKeptAspectRatio() || keepAspectRatio_)) {
        image = image->imageByApplyingFilter(
            QStringLiteral("CILanczosScaleTransform"),
            {{QStringLiteral("inputScale"), scale()}, {QStringLiteral("inputAspectRatio"), 1.0}});
    } else {
        QTransform t;
        t.scale(uniform ? scale() : scaleWidth(), uniform ? scale() : scaleHeight());
        image = image->imageByApplyingTransform(t);
    }
    const QRectF f = transformedFrame();
    // The crop cuts off the repeated edge pixels and has to come before the turn, as the frame is
    // upright.
    image = image->imageByTranslating(f.x(), f.y())->imageByCroppingToRect(f);
    if (std::abs(angle_) > 1e-6)
        image = imageByRotatingAroundPoint(image, centreOf(transformedFrame_), -angle_);
    return image;
}

// The steps of transformImage's plain road as one transform of the source, the crop to the frame moved
// before it (into the source's space): the canvas's zoom folds into that transform, so a frame reads
// the source once, at screen resolution, instead of each step rendering the whole image first. Only the
// edges differ a little (the crop comes before the sampling).
ci::CIImagePtr GVCanvasTransformingBox::previewImage(const ci::CIImagePtr &source, bool uniform) const {
    const bool clamp = shouldClamp_ && !flippedHorizontally_ && !flippedVertically_;
    // Products are applied from left to right, so each factor added below works on the picture as
    // already placed.
    QTransform placed = QTransform::fromTranslate(-originalFrame_.x(), -originalFrame_.y());
    // The mirror needs the extent where the picture lies after the move; the vertical one measures
    // it again after a horizontal flip.
    const QRectF moved = ci::CIRectApplyTransform(source->extent(), placed);
    if (flippedHorizontally_) placed *= transformFlippingHorizontal(moved);
    if (flippedVertically_)
        placed *= transformFlippingVertical(ci::CIRectApplyTransform(source->extent(), placed));
    const QRectF f = transformedFrame();
    placed *= QTransform::fromScale(uniform ? scale() : scaleWidth(), uniform ? scale() : scaleHeight()) *
              QTransform::fromTranslate(f.x(), f.y());
    // A transform that flattens the picture cannot be reversed to find the crop, so nothing is
    // shown.
    if (!placed.isInvertible()) return ci::CIImage::emptyImage();
    // The frame seen from the source: for an original of (0, 0, 100, 100) shown at (10, 20, 200,
    // 200) this is again (0, 0, 100, 100).
    const QRectF kept = ci::CIRectApplyTransform(f, placed.inverted());
    ci::CIImagePtr image = previewSource(source);
    // Rounding leaves the kept rectangle a hair off the extent it matches.
    constexpr double e = 1e-6;
    // Clamping is needed only when the frame reaches beyond the picture; shrinking the rectangle
    // by the tolerance stops rounding alone from causing it.
    if (clamp && !source->extent().contains(kept.adjusted(e, e, -e, -e)))
        image = image->imageByClampingToExtent();
    // The crop is skipped when the image already lies within the kept rectangle.
    if (!kept.adjusted(-e, -e, e, e).contains(image->extent())) image = image->imageByCroppingToRect(kept);
    QTransform t = placed;
    // The turn joins only now: the kept rectangle above belongs to the upright frame and would be
    // wrong with the turn included.
    if (std::abs(angle_) > 1e-6) t *= transformRotatingAroundPoint(centreOf(transformedFrame_), -angle_);
    return image->imageByApplyingMergingTransform(t);
}

ci::CIImagePtr GVCanvasTransformingBox::previewSource(const ci::CIImagePtr &source) const {
    // Sources seen once are only remembered: a picture made again for every frame (never seen twice)
    // is sampled directly, as building copies of it each frame would cost more than they save.
    std::erase_if(previewSources_, [](const PreviewSource &p) { return p.seen.expired(); });
    // Sources are compared by identity, through weak pointers, so being remembered does not by
    // itself keep a source alive.
    const auto it = std::find_if(previewSources_.begin(), previewSources_.end(),
                                 [&](const PreviewSource &p) { return p.seen.lock() == source; });
    if (it == previewSources_.end()) {
        constexpr size_t kept = 8;
        // At most eight entries are kept; the last one is the longest unused, since every hit and
        // every new source goes to the front.
        if (previewSources_.size() >= kept) previewSources_.pop_back();
        previewSources_.insert(previewSources_.begin(), PreviewSource{source, nullptr});
        return source;
    }
    // The second request for the same source builds the copies, and later ones reuse them.
    if (!it->copies) it->copies = source->imageKeepingReducedCopies();
    // The latest first.
    std::rotate(previewSources_.begin(), it, it + 1);
    // The entry found is now at the front, while the iterator may point at another one.
    return previewSources_.front().copies;
}

void GVCanvasTransformingBox::beginChangeTransaction() {
    // Starting from the stored frame means that a drag without a step commits an equal frame,
    // which setTransformedFrame ignores.
    directTransformedFrame_ = transformedFrame_;
    inChangeTransaction_ = true;
}

void GVCanvasTransformingBox::commitChangeTransaction() {
    if (!inChangeTransaction_) return;
    // Cleared before the frame is set, so the delegate is called with the transaction already
    // over.
    inChangeTransaction_ = false;
    setTransformedFrame(directTransformedFrame_);
}

QRectF GVCanvasTransformingBox::constrainFrame(const QRectF &frame, bool isEdge) const {
    // A limit narrower or lower than one pixel counts as no limit.
    if (constrainToFrame_.width() < 1 || constrainToFrame_.height() < 1) return frame;
    if (isEdge) {
        // Each side outside the limit is pulled in to it; the frame shrinks.
        const QRectF &c = constrainToFrame_;
        // With the limit (0, 0, 100, 100) the frame (-10, 20, 50, 30) becomes (0, 20, 40, 30): the
        // side inside the limit does not move. A frame wholly outside can end with a negative
        // size, which trackResizeKnob raises to one pixel.
        double x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
        if (x < c.x()) {
            w -= c.x() - x;
            x = c.x();
        }
        if (y < c.y()) {
            h -= c.y() - y;
            y = c.y();
        }
        if (x + w > c.x() + c.width()) w -= x + w - (c.x() + c.width());
        if (y + h > c.y() + c.height()) h -= y + h - (c.y() + c.height());
        return QRectF(x, y, w, h);
    }
    QRectF f = frame;
    // The frame is moved back inside; a frame larger than the limit keeps its size at the limit's origin.
    if (f.right() > constrainToFrame_.right()) f.moveRight(constrainToFrame_.right());
    if (f.top() > constrainToFrame_.bottom() - f.height()) f.moveTop(constrainToFrame_.bottom() - f.height());
    // These two checks come last, so the limit's origin wins for a frame that is too large: 120
    // wide at x = 10 in a limit of 0 to 100 goes first to -20 and then to 0.
    if (f.left() < constrainToFrame_.left()) f.moveLeft(constrainToFrame_.left());
    if (f.top() < constrainToFrame_.top()) f.moveTop(constrainToFrame_.top());
    return f;
}

void GVCanvasTransformingBox::trackFrameMove(QPointF downPoint, bool shiftHeld,
                                             const GVFrameMoveEventSource &nextEvent,
                                             const std::function<bool(const GVFrameMoveEvent &)> &callback) {
    beginChangeTransaction();
    // The press and each later point are floored alike, so the frame moves by whole pixels.
    const QPointF p0 = floored(downPoint);
    const QRectF f0 = transformedFrame();
    bool axisLock = shiftHeld;
    while (nextEvent) {
        const std::optional<GVFrameMoveEvent> event = nextEvent();
        if (!event || event->type == GVFrameMoveEvent::Up) break;
        axisLock = event->shiftHeld;
        // A modifier change moves nothing by itself; the next drag event brings its own Shift
        // state.
        if (event->type == GVFrameMoveEvent::FlagsChanged) continue;
        const QPointF p = floored(event->canvasPoint);
        // Always offset from the starting frame, so snapping and limits in one step leave no trace
        // in the next.
        QRectF f = f0.translated(p - p0);
        if (snapRect)
            if (const std::optional<QRectF> snapped = snapRect(f)) f = *snapped;
        // The lock comes after the snap, so a snap cannot pull the frame off the locked axis. The
        // longer travel wins: (5, 8) restores x and moves only in y, and a tie moves only in x.
        if (axisLock) {
            if (std::abs(p.y() - p0.y()) > std::abs(p.x() - p0.x()))
                f.moveLeft(f0.x());
            else
                f.moveTop(f0.y());
        }
        // The limit has the last word over both snap and lock.
        directTransformedFrame_ = constrainFrame(f, false);
        if (callback && !callback(*event)) break;
    }
    // Stopping through the callback also ends here, so the last position is kept, not taken back.
    commitChangeTransaction();
}

// ---- The knob drag ----

QPointF GVCanvasTransformingBox::turnedBack(QPointF point) const {
    // Undoes the turn that handleLocation applies, about the same centre, so the knob drag can
    // reckon with an upright frame.
    if (std::abs(angle_) <= 1e-6) return point;
    return turned(point, centreOf(transformedFrame_), angle_);
}

QRectF GVCanvasTransformingBox::aspectRule(const QRectF &d, const QRectF &t, int knob) const {
    // Here d is the live frame and t the reference whose proportions count. The limit is applied
    // before the factors are taken, so they start from a size that is allowed.
    QRectF c = constrainFrame(d, true);
    const double sx = c.width() / t.width(), sy = c.height() / t.height();
    // For the top and bottom knobs the height leads and the width follows, centred on the
    // reference: 200 x 100 pulled up to 150 has the factor 1.5 and becomes 300 wide at x = -50.
    if (knob == 2 || knob == 7) {
        c.setWidth(sy * t.width());
        c.moveLeft(t.x() + (t.width() - c.width()) / 2);
        const QRectF c2 = constrainFrame(c, true);
        // The width that followed may itself break the limit; then the width that fits leads and
        // the height is worked out from it.
        if (c2 != c) {
            c.setWidth(c2.width());
            c.setHeight(c2.width() / t.width() * t.height());
            c.moveLeft(c2.x());
            if (knob == 7) {
                c.moveTop(c.y() + d.height() - c.height());
                if (d.y() < 0) c.moveTop(c.y() + d.y());
            }
        }
        return c;
    }
    // The side knobs do the same with the axes exchanged: the width leads and the height is
    // centred on the reference.
    if (knob == 4 || knob == 5) {
        c.setHeight(sx * t.height());
        c.moveTop(t.y() + (t.height() - c.height()) / 2);
        const QRectF c2 = constrainFrame(c, true);
        if (c2 != c) {
            c.setHeight(c2.height());
            c.setWidth(c2.height() / t.height() * t.width());
            c.moveTop(c2.y());
            if (knob == 4) {
                c.moveLeft(c.x() + d.width() - c.width());
                if (d.x() < 0) c.moveLeft(c.x() + d.x());
            }
        }
        return c;
    }
    auto apply = [&](double s) {
        c.setWidth(s * t.width());
        c.setHeight(s * t.height());
        // The corner opposite the knob stays put: the left knobs keep the right edge and the
        // bottom knobs keep the top edge.
        if (knob == 1 || knob == 6) c.moveLeft(t.x() + t.width() - c.width());
        if (knob == 6 || knob == 8) c.moveTop(t.y() + t.height() - c.height());
    };
    // The larger factor leads: 200 x 100 pulled to 300 x 110 has 1.5 and 1.1 and becomes 300 x
    // 150. If that breaks the limit, the smaller of the factors that fit is applied instead.
    apply(std::max(sx, sy));
    const QRectF c2 = constrainFrame(c, true);
    if (c2 != c) apply(std::min(c2.width() / t.width(), c2.height() / t.height()));
    return c;
}

void GVCanvasTransformingBox::trackResizeKnob(
    int knob, QPointF downPoint, bool shiftHeld, bool optionHeld, const GVTransformKnobEventSource &nextEvent,
    const std::function<bool(const GVTransformKnobEvent &, QPointF)> &callback) {
    beginChangeTransaction();
    // T is the reference frame (it may be mirrored or slid during the drag), D the live frame. Plain
    // numbers: a mirrored reference has a negative width or height.
    struct Frame {
        double x, y, w, h;
    };
    const QRectF t0 = transformedFrame_;
    Frame t{t0.x(), t0.y(), t0.width(), t0.height()};
    Frame d = t;
    // Movement is measured from the knob itself, not from the press, in the upright space of
    // turnedBack.
    const QPointF k = turnedBack(handleLocation(knob));
    bool shift = shiftHeld;
    bool keep = shift || keepAspectRatio_;
    bool fromCentre = optionHeld;
    bool spaceMove = false;
    QPointF previous = turnedBack(downPoint);
    auto rect = [](const Frame &f) { return QRectF(f.x, f.y, f.w, f.h); };
    while (nextEvent) {
        // The source is told whether the box is being slid, so it knows which key event to listen
        // for.
        const std::optional<GVTransformKnobEvent> event = nextEvent(spaceMove);
        if (!event || event->type == GVTransformKnobEvent::Up) break;
        if (event->type == GVTransformKnobEvent::KeyDown || event->type == GVTransformKnobEvent::KeyUp) {
            if (event->isARepeat) continue;
            // Pressing the key of code 49 starts sliding and releasing it ends it; releasing
            // another key meanwhile leaves it on. Repeats are skipped above because a held key
            // changes nothing.
            spaceMove =
                event->type == GVTransformKnobEvent::KeyDown ? event->keyCode == 49 : event->keyCode != 49;
            continue;
        }
        shift = event->shiftHeld;
        if (event->type == GVTransformKnobEvent::FlagsChanged) {
            // Resizing from the centre moved both sides, while the normal way writes only the
            // knob's own side. Without this reset the opposite side would stay where the centred
            // resize had put it.
            if (fromCentre && !event->optionHeld) d = t;
            fromCentre = event->optionHeld;
            keep = shift || keepAspectRatio_;
        }
        const QPointF c = turnedBack(event->canvasPoint);
        if (spaceMove) {
            const QPointF delta = c - previous;
            // Both frames slide by the step since the last event, keeping the reference level with
            // the live frame. An edge knob slides along its own axis only: knob 2 changes y alone.
            if (isTop(knob) || isBottom(knob)) {
                t.y += delta.y();
                d.y += delta.y();
            }
            if (isLeft(knob) || isRight(knob)) {
                t.x += delta.x();
                d.x += delta.x();
            }
        } else {
            QPointF delta = c - k;
            // From the centre both sides move, so the size changes by twice the pointer's way: 100
            // wide with the right knob pulled by 10 becomes 120, and the recentring below puts x
            // at -10.
            if (fromCentre) delta *= 2;
            if (isTop(knob)) d.h = t.h + delta.y();
            // y is the bottom edge, so a bottom knob changes y and height by opposite amounts and
            // the top edge stays; a top knob needs the height alone.
            if (isBottom(knob)) {
                d.h = t.h - delta.y();
                d.y = t.y + delta.y();
            }
            if (isLeft(knob)) {
                d.w = t.w - delta.x();
                d.x = t.x + delta.x();
            }
            if (isRight(knob)) d.w = t.w + delta.x();
            if (keep && std::abs(t.w) >= kAspectEpsilon && std::abs(t.h) >= kAspectEpsilon) {
                const QRectF ruled = aspectRule(rect(d), rect(t), knob);
                d = {ruled.x(), ruled.y(), ruled.width(), ruled.height()};
            }
            if (fromCentre) {
                d.x = t.x + t.w / 2 - d.w / 2;
                d.y = t.y + t.h / 2 - d.h / 2;
            }
            // The pointer has crossed the opposite side. With the reference at x 0, width 100 and
            // the right knob pulled 130 left, d.w is -30: the reference becomes x 100, width -100,
            // the live frame x -30, width 30, and the knob changes sides. The next event at the
            // same point then gives the same frame through the left-knob branch.
            if (d.w < 0) {
                t.x += t.w;
                t.w = -t.w;
                d.x += d.w;
                d.w = -d.w;
                flippedHorizontally_ = !flippedHorizontally_;
                knob = GVFlipKnob(knob, true);
            }
            if (d.h < 0) {
                if (!shift) {
                    t.y += t.h;
                    t.h = -t.h;
                }
                d.y += d.h;
                d.h = -d.h;
                flippedVertically_ = !flippedVertically_;
                knob = GVFlipKnob(knob, false);
            }
        }
        // Rounding comes first, then the limit, then the minimum of one pixel, which therefore
        // holds even where the limit leaves no room.
        QRectF live = constrainFrame(GVIntegralRect(rect(d)), true);
        live.setWidth(std::max(live.width(), 1.0));
        live.setHeight(std::max(live.height(), 1.0));
        // The live frame takes over the rounded values, while the reference keeps its own, so
        // rounding does not add up over the drag.
        d = {live.x(), live.y(), live.width(), live.height()};
        directTransformedFrame_ = live;
        previous = c;
        // The callback gets the point turned back into the upright frame, not the event's canvas
        // point.
        if (callback && !callback(*event, c)) break;
    }
    // During the drag the box was turned about the reference's centre, but once committed it turns
    // about its own. The frame is moved so that its centre stays where it was shown: at 90
    // degrees, (0, 0, 100, 100) widened to 200 has its centre (100, 50) shown at (50, 0) and is
    // stored as (-50, -50, 200, 100).
    if (std::abs(angle_) > 1e-6) {
        const QPointF centre = centreOf(directTransformedFrame_);
        const QPointF shown = turned(centre, QPointF(t.x + t.w / 2, t.y + t.h / 2), -angle_);
        directTransformedFrame_.translate(shown - centre);
    }
    commitChangeTransaction();
}

void GVCanvasTransformingBox::trackResizeKnob(
    int knob, const GVEventPtr &event, GVCanvas *canvas,
    const std::function<bool(const GVTransformKnobEvent &, QPointF)> &callback) {
    if (!event || !canvas) return;
    const QPointF down = canvas->canvasLocationFromGVEvent(*event);
    const int options = canvas->eventSnapOption() | 8;
    // Translates canvas events for the drag above, one per call. While the box slides only key
    // releases are asked for, otherwise only key presses.
    auto next = [canvas, options](bool spaceMove) -> std::optional<GVTransformKnobEvent> {
        const quint64 mask = ns::Event::maskForType(ns::Event::LeftMouseUp) |
                             ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                             ns::Event::maskForType(ns::Event::FlagsChanged) |
                             ns::Event::maskForType(spaceMove ? ns::Event::KeyUp : ns::Event::KeyDown);
        QPointF point;
        const GVEventPtr e = canvas->nextEventMatchingMask(mask, &point, options);
        // No event ends the drag just like a release, and the frame reached so far is committed.
        if (!e) return std::nullopt;
        GVTransformKnobEvent out;
        switch (e->type()) {
        case ns::Event::LeftMouseUp:
            out.type = GVTransformKnobEvent::Up;
            break;
        case ns::Event::FlagsChanged:
            out.type = GVTransformKnobEvent::FlagsChanged;
            break;
        case ns::Event::KeyDown:
            out.type = GVTransformKnobEvent::KeyDown;
            break;
        case ns::Event::KeyUp:
            out.type = GVTransformKnobEvent::KeyUp;
            break;
        // With the mask above only the drag is left for this case.
        default:
            out.type = GVTransformKnobEvent::Dragged;
            break;
        }
        out.canvasPoint = point;
        // Shift and Option are taken from the canvas's present modifier state for this event, in
        // the same way as for the press below, so the drag begins and continues under one rule.
        const quint64 flags = canvas->modifierFlagsNow(*e);
        out.shiftHeld = flags & ns::Event::ShiftKeyMask;
        out.optionHeld = flags & ns::Event::OptionKeyMask;
        out.keyCode = e->keyCode();
        out.isARepeat = e->isARepeat();
        return out;
    };
    const quint64 flags = canvas->modifierFlagsNow(*event);
    trackResizeKnob(knob, down, flags & ns::Event::ShiftKeyMask, flags & ns::Event::OptionKeyMask, next,
                    callback);
}
