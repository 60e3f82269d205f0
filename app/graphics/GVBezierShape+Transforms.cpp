// What the bezier shape does where other graphics change their box: it changes its path. Transaction
// transforms write the transaction path from a fresh copy of the committed path (the caller commits);
// immediate operations set a new committed path, one undo step each; the whole-path reworkings run a
// transaction of their own. Also the export as drawing code.

#include "graphics/GVBezierShape.h"

#include "filters/GVGradientConfig.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVTracour.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDocumentInterface.h"
#include "ns/UndoManager.h"

#include <atomic>
#include <cmath>

namespace {

// Extents at or below this count as none in setBounds, and a scale factor this close to 1 counts
// as no change in scaleFromCenter.
constexpr double kTolerance = 1e-6;

// One counter for the whole process, made on first use. It numbers the variables in the exported
// code, so that two shapes written into the same text get different names, such as path1 and
// path2.
std::atomic<int> &codeCounter() {
    static std::atomic<int> counter{0};
    return counter;
}

QPointF midPoint(QPointF a, QPointF b) {
    return (a + b) / 2;
}

// Keeps a NaN or infinite quotient out of a matrix or a stored width, where it would spread to the
// values computed from it.
double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

} // namespace

// Reads the committed path even while a working path exists, unlike bounds(). The transforms below
// measure from it, so their result does not depend on how far a running drag has already come.
QRectF GVBezierShape::pathBoundsOfCommitted() const {
    if (!bezierPath_ || bezierPath_->elementCount() == 0) return QRectF();
    const QRectF b = bezierPath_->bounds();
    return std::isfinite(b.x()) && std::isfinite(b.y()) ? b : QRectF();
}
// ---- Transaction transforms ----

void GVBezierShape::moveBy(QPointF offset, bool shouldIgnoreSnapPref) {
    // With anchors selected the move applies to them alone. That route writes the committed path
    // at once and registers its own undo step, instead of leaving the work to a later commit.
    if (!selectedAnchors_.empty()) {
        moveSelectedElementsByDelta(offset);
        return;
    }
    if (!bezierPath_) return;
    didChange();
    // Snapping goes by the first anchor, not by the box. With that anchor at x 10.3 and an offset
    // of 2.5 the target 12.8 is floored to 12, so the offset becomes 1.7 and the whole path moves
    // by that.
    if (!shouldIgnoreSnapPref && snapToPixels() && bezierPath_->anchorCount() > 0) {
        const QPointF first = bezierPath_->locationForAnchorAtIndex(0);
        const QSizeF floored = GVFloorSize(QSizeF(first.x() + offset.x(), first.y() + offset.y()));
        offset = QPointF(floored.width() - first.x(), floored.height() - first.y());
    }
    // Starting over from the committed path makes the offset a total, not an increment: calls with
    // 5 and then 8 in one drag leave the path 8 from where it was, not 13.
    resetTransactionPathToCommitted();
    directBezierPath_->translatePointsByPoint(offset);
    directBezierPath_->clearCache();
}

void GVBezierShape::moveCenterToPoint(QPointF point) {
    if (!bezierPath_) return;
    didChange();
    changeInTransaction([&] {
        const QRectF committed = pathBoundsOfCommitted();
        // The centre is turned into a box corner, and snapping floors that corner. A path 5 wide
        // centred on x 10 would start at 7.5; snapped it starts at 7, so its centre lands on 9.5.
        QPointF origin(point.x() - committed.width() / 2, point.y() - committed.height() / 2);
        if (snapToPixels()) origin = QPointF(std::floor(origin.x()), std::floor(origin.y()));
        resetTransactionPathToCommitted();
        directBezierPath_->translatePointsByPoint(origin - committed.topLeft());
        directBezierPath_->clearCache();
    });
}

void GVBezierShape::scaleCommittedPathFromItsCorner(double sx, double sy) {
    if (!bezierPath_) return;
    didChange();
    changeInTransaction([&] {
        const QRectF b = pathBoundsOfCommitted();
        // QTransform applies the call written last first: the corner goes to the origin, the path
        // is scaled, then it is moved back. With the corner at x 10 and sx 2, a point at 30
        // becomes 20, then 40, then 50, while the corner itself stays at 10.
        QTransform t;
        t.translate(b.x(), b.y());
        t.scale(sx, sy);
        t.translate(-b.x(), -b.y());
        resetTransactionPathToCommitted();
        directBezierPath_->transformUsingAffineTransform(t);
        directBezierPath_->clearCache();
    });
}

void GVBezierShape::setWidth(double width) {
    const double current = pathBoundsOfCommitted().width();
    // Equal to width / current: from 20 to 30 it gives 10 / 20 + 1 = 1.5. A path without width
    // cannot be stretched and keeps the factor 1.
    const double factor = current > 0 ? (width - current) / current + 1 : 1.0;
    scaleCommittedPathFromItsCorner(finiteOr(factor, 1), 1);
}

void GVBezierShape::setHeight(double height) {
    const double current = pathBoundsOfCommitted().height();
    // A horizontal line has height 0 and gets the factor 1, which leaves it as it is and avoids a
    // division by zero.
    const double factor = current > 0 ? (height - current) / current + 1 : 1.0;
    scaleCommittedPathFromItsCorner(1, finiteOr(factor, 1));
}

// Maps the path from its committed box to the new one. Within a transaction the result goes to the
// working path; outside one it becomes a new committed path with an undo step.
void GVBezierShape::setBounds(const QRectF &rect) {
    const auto doc = document();
    const ns::UndoManager *undo = doc ? doc->undoManager() : nullptr;
    const bool replaying = undo && (undo->isUndoing() || undo->isRedoing());
    const KLBezierPathRef current = klPathNoCopy();
    // In these cases the base class stores the box and the path stays untouched. An undo or redo
    // brings the path back through a step of its own, so scaling it here as well would change it
    // twice. The comparison uses the working box during a transaction and the committed box
    // otherwise.
    if (!current || current->elementCount() == 0 || replaying || isLoadingPropList() ||
        rect == (inChangeTransaction_ ? bounds() : pathBoundsOfCommitted())) {
        GVGraphic::setBounds(rect);
        return;
    }
    // A box with a NaN or infinite part is ignored, and both path and stored box stay as they
    // were.
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width()) ||
        !std::isfinite(rect.height()))
        return;
    const QRectF source = pathBoundsOfCommitted();
    // A negative width or height is turned round, so dragging an edge past the opposite one does
    // not mirror the path: x 50 with width -20 becomes x 30 with width 20.
    const QRectF target = rect.normalized();
    // An axis the path has no extent on cannot be scaled: the path only moves along it.
    const double sx = source.width() > kTolerance ? target.width() / source.width() : 1.0;
    const double sy = source.height() > kTolerance ? target.height() / source.height() : 1.0;
    // Read from the last call up: the source corner goes to the origin, the path is scaled, then
    // moved to the target corner. From x 10, width 20 to x 100, width 40, sx is 2 and a point at
    // 15 becomes 5, then 10, then 110.
    QTransform t;
    t.translate(target.x(), target.y());
    t.scale(sx, sy);
    t.translate(-source.x(), -source.y());
    if (inChangeTransaction_) {
        didChange();
        resetTransactionPathToCommitted();
        directBezierPath_->transformUsingAffineTransform(t);
        directBezierPath_->clearCache();
        // Stores the box the path really got, which can differ from the one asked for: a
        // horizontal line keeps the height 0 whatever height was requested.
        GVGraphic::setBounds(bounds());
        return;
    }
    // Outside a transaction an immediate operation, not a transaction of its own: a commit that stores
    // its box through here must keep the other working values of its transaction.
    KLBezierPathRef mapped = bezierPath_->copyWithoutCaches();
    mapped->transformUsingAffineTransform(t);
    mapped->clearCache();
    commitOwnedPath(mapped);
}

// The angle counts from the committed path, since the working path is reset before it is turned.
// The gradient has to be turned with it, or the colours would keep their old direction.
void GVBezierShape::rotateAroundPoint(QPointF centre, double angle) {
    if (!bezierPath_) return;
    didChange();
    changeInTransaction([&] {
        resetTransactionPathToCommitted();
        directBezierPath_->rotateAroundPoint(centre, angle);
        directBezierPath_->clearCache();
        if (const auto gradient = committedGradientConfig()) {
            const QRectF committed = pathBoundsOfCommitted();
            auto rotated = gradient->copy();
            // The gradient's points are relative to the corner of the box, so the centre is made
            // relative too. Turning the path also moves that corner, and the shift makes up for
            // it: from (10, 10) to (5, 8) the points move by (5, 2). bounds() must therefore be
            // read after the path has been turned.
            rotated->rotateAroundPoint(centre - committed.topLeft(), angle);
            rotated->translateStartEndEndPointsByPoint(committed.topLeft() - bounds().topLeft());
            directGradientConfig_ = rotated;
        }
        didChange();
    });
    if (const auto doc = document()) doc->setUndoActionName(KLLocalizedString("Rotate"));
}

void GVBezierShape::rotateToAngle(double angle) {
    rotateAroundPoint(GVMidPointInRect(pathBoundsOfCommitted()), angle);
}

// Writes the working path, stroke width, shadow and gradient from their stored values, without
// opening or committing a transaction. Repeating the call with a new matrix replaces the earlier
// result instead of adding to it.
void GVBezierShape::applyTransform(const QTransform &transform, const QVariantMap &info) {
    if (!bezierPath_) return;
    const QRectF committed = pathBoundsOfCommitted();
    resetTransactionPathToCommitted();
    directBezierPath_->transformUsingAffineTransform(transform);
    directBezierPath_->clearCache();
    const QRectF transformed = bounds();
    // The factors come from the change of the box: a width going from 20 to 30 gives 1.5, and an
    // axis without extent gives 1. A caller that knows the real factors passes them as xScale and
    // yScale, since a rotation also changes the box.
    double sx = committed.width() > 0 ? transformed.width() / committed.width() : 1.0;
    double sy = committed.height() > 0 ? transformed.height() / committed.height() : 1.0;
    if (info.contains(QStringLiteral("xScale"))) sx = info.value(QStringLiteral("xScale")).toDouble();
    if (info.contains(QStringLiteral("yScale"))) sy = info.value(QStringLiteral("yScale")).toDouble();
    sx = finiteOr(sx, 1);
    sy = finiteOr(sy, 1);
    // The stroke has one width for both axes and takes the greater factor: factors 2 and 0.5 turn
    // a stroke of 3 into 6. The shadow offset scales by axis, while the blur follows the
    // horizontal factor.
    directStrokeWidth_ = std::fabs(std::max(sx, sy) * storedStrokeWidth());
    const QSizeF offset = storedShadowOffset();
    directShadowOffset_ = QSizeF(offset.width() * sx, offset.height() * sy);
    directShadowBlurRadius_ = std::fabs(sx * storedShadowBlurRadius());
    if (const auto gradient = committedGradientConfig()) {
        // The copy leaves the committed gradient intact, so that the next call starts from it
        // again.
        auto copy = gradient->copy();
        copy->applyTransform(transform, committed, info);
        directGradientConfig_ = copy;
    }
}

void GVBezierShape::applySVGTransform(const QTransform &transform) {
    if (!bezierPath_) return;
    resetTransactionPathToCommitted();
    directBezierPath_->transformUsingAffineTransform(transform);
    directBezierPath_->clearCache();
    // The root of the determinant is the mean scale of both axes: factors 2 and 8 give 16, so the
    // stroke grows by 4. A pure rotation has determinant 1 and keeps the width; the absolute value
    // allows for mirroring.
    directStrokeWidth_ = std::fabs(storedStrokeWidth() * std::sqrt(std::fabs(transform.determinant())));
}

// ---- Immediate operations ----

void GVBezierShape::scaleXBy(double sx, double sy) {
    if (!bezierPath_) return;
    KLBezierPathRef scaled = bezierPath_->copyWithoutCaches();
    // Scales about the origin of the coordinates, so the path moves as well as grows: with factor
    // 2 a point at x 10 lands on 20. scaleFromCenter puts the path back afterwards.
    scaled->transformUsingAffineTransform(QTransform::fromScale(sx, sy));
    scaled->clearCache();
    commitOwnedPath(scaled);
    // Comes after the path, because commitOwnedPath gives the new path the old stored width.
    // Stroke and gradient follow sx alone.
    setStrokeWidth(storedStrokeWidth() * sx);
    if (const auto gradient = committedGradientConfig()) {
        auto copy = gradient->copy();
        copy->setStartPoint(copy->startPoint() * sx);
        copy->setEndPoint(copy->endPoint() * sx);
        copy->setRadius(copy->radius() * sx);
        setGradientConfig(copy);
    }
}

void GVBezierShape::scaleFromCenter(double factor) {
    if (std::fabs(1 - factor) <= kTolerance || !bezierPath_) return;
    // Zero or a negative factor would collapse the path into a point or mirror it, so it is raised
    // to a tiny positive one.
    factor = std::max(factor, 1e-6);
    // Must be read before scaling, which moves the path. A box from 10 to 30 has its centre at 20;
    // doubled it runs from 20 to 60, and moving the centre back to 20 gives 0 to 40.
    const QPointF centre = bounds().center();
    scaleXBy(factor, factor);
    moveCenterToPoint(centre);
}

void GVBezierShape::flipHorizontally() {
    if (!bezierPath_) return;
    const QRectF b = bounds();
    KLBezierPathRef flipped = bezierPath_->copyWithoutCaches();
    // Mirrors about the middle of the box: with x 10 and width 20 a point goes to 40 - x, so 10
    // and 30 change places and the box stays where it is.
    flipped->transformUsingAffineTransform(QTransform(-1, 0, 0, 1, 2 * b.x() + b.width(), 0));
    flipped->clearCache();
    commitOwnedPath(flipped);
}

void GVBezierShape::flipVertically() {
    if (!bezierPath_) return;
    const QRectF b = bounds();
    KLBezierPathRef flipped = bezierPath_->copyWithoutCaches();
    // The same on the other axis: with y 5 and height 10 a point goes to 20 - y.
    flipped->transformUsingAffineTransform(QTransform(1, 0, 0, -1, 0, 2 * b.y() + b.height()));
    flipped->clearCache();
    commitOwnedPath(flipped);
}

void GVBezierShape::closePath() {
    if (!bezierPath_ || isClosed()) return;
    KLBezierPathRef closed = bezierPath_->copyWithoutCaches();
    if (closed->elementCount() <= 1) return;
    closed->closePathWithStitch();
    setKLPath(closed);
}

void GVBezierShape::openPath() {
    if (!bezierPath_ || !isClosed()) return;
    KLBezierPathRef open = bezierPath_->copyWithoutCaches();
    // isClosed() has just established that the last segment is the close, so removing it takes no
    // drawn line or curve away.
    open->removeLastSegment();
    open->clearCache();
    setKLPath(open);
}

// Runs an edit that writes the path in place. A new transaction starts with the committed path
// itself as working path, so ownTransactionPath has to copy it before the edit; otherwise the
// commit would find no difference and the undo step would have lost the old form.
void GVBezierShape::reworkInTransaction(const std::function<void(KLBezierPath &)> &edit) {
    if (!bezierPath_) return;
    beginChangeTransaction();
    ownTransactionPath();
    if (directBezierPath_) {
        edit(*directBezierPath_);
        directBezierPath_->clearCache();
    }
    commitChangeTransaction();
}

void GVBezierShape::simplify() {
    if (!bezierPath_) return;
    const auto doc = document();
    const QRectF canvas = doc ? doc->canvasBounds() : QRectF();
    beginChangeTransaction();
    if (directBezierPath_) {
        KLBezierPathRef simplified = directBezierPath_->paperSimplifyInBounds(canvas);
        // The simplified path replaces the working path and is not written into it, so no copy is
        // needed first. With no result, or an empty one, the working path stays as it was.
        if (simplified && simplified->elementCount() > 0) directBezierPath_ = simplified;
    }
    commitChangeTransaction();
}

void GVBezierShape::smoothWithBias(double bias) {
    reworkInTransaction([bias](KLBezierPath &p) { p.smoothWithBias(bias); });
}

void GVBezierShape::resetAnchors() {
    reworkInTransaction([](KLBezierPath &p) { p.convertAllCurveSegmentsToLineTo(); });
}

void GVBezierShape::pixelAlignAllAnchors() {
    reworkInTransaction([](KLBezierPath &p) { p.nearByIntAllPoints(); });
}

void GVBezierShape::halfPixelAlignAllAnchors() {
    reworkInTransaction([](KLBezierPath &p) { p.nearByIntHalfAllPoints(); });
}

// Doubles the lines and curves by splitting them at their middle, without changing the outline. A
// close is passed on as it is, so the edge it draws gets no anchor.
void GVBezierShape::addAnchors() {
    if (!bezierPath_) return;
    KLBezierPathRef result = KLBezierPath::bezierPath();
    bezierPath_->enumerateSegmentsUsingBlock([&](KLBezierSegment s, uint64_t, bool *) {
        switch (s.type) {
        case KLBezierMoveTo:
            result->moveToPoint(s.endPoint);
            break;
        case KLBezierLineTo:
            result->lineToPoint(midPoint(s.startPoint, s.endPoint));
            result->lineToPoint(s.endPoint);
            break;
        case KLBezierCurveTo: {
            // De Casteljau's halving: averaging the points three times gives both halves. With x
            // values 0, 0, 10, 10 the first averages are 0, 5, 10, the next 2.5 and 7.5, and the
            // split point is 5. curveToPoint takes the end point first, then the two control
            // points.
            const QPointF m01 = midPoint(s.startPoint, s.cp1), m12 = midPoint(s.cp1, s.cp2),
                          m23 = midPoint(s.cp2, s.endPoint);
            const QPointF a = midPoint(m01, m12), b = midPoint(m12, m23), m = midPoint(a, b);
            result->curveToPoint(m, m01, a);
            result->curveToPoint(s.endPoint, b, m23);
            break;
        }
        case KLBezierClose:
            result->closePath();
            break;
        default:
            break;
        }
    });
    result->setLineWidth(storedStrokeWidth());
    // The element count usually grows, and storing the path then clears the anchor selection,
    // whose indices would point at other anchors.
    setKLPath(result);
}

void GVBezierShape::writeCodeToString(QString &out) const {
    // Taken once, so that the lines written below name the same variable.
    const int n = ++codeCounter();
    out += QStringLiteral("\n// bezier path\n");
    out += QString::asprintf("NSBezierPath *path%d = [NSBezierPath bezierPath];\n", n);
    const auto point = [](QPointF p) { return GVTracour::stringForNSMakePoint(p); };
    if (bezierPath_) {
        bezierPath_->enumerateSegmentsUsingBlock([&](KLBezierSegment s, uint64_t, bool *) {
            switch (s.type) {
            case KLBezierMoveTo:
                out += QStringLiteral("[path%1 moveToPoint:%2];\n").arg(n).arg(point(s.endPoint));
                break;
            case KLBezierLineTo:
                out += QStringLiteral("[path%1 lineToPoint:%2];\n").arg(n).arg(point(s.endPoint));
                break;
            case KLBezierCurveTo:
                out += QStringLiteral("[path%1 curveToPoint:%2 controlPoint1:%3 controlPoint2:%4];\n")
                           .arg(n)
                           .arg(point(s.endPoint), point(s.cp1), point(s.cp2));
                break;
            case KLBezierClose:
                out += QString::asprintf("[path%d closePath];\n", n);
                break;
            default:
                break;
            }
        });
    }
    out += QString::asprintf("[path%d setLineWidth:%f];\n", n, storedStrokeWidth());
    // The fill is written before the stroke, as the order of drawing decides what lies on top: the
    // inner half of the stroke has to cover the fill. A gradient takes the place of the plain
    // colour.
    if (drawsFill()) {
        if (const auto gradient = committedGradientConfig()) {
            gradient->writeCodeToString(out, *this, QStringLiteral("path%1").arg(n), false);
        } else {
            out += QStringLiteral("[%1 set];\n").arg(GVTracour::stringFromColor(fillColor().toQColor()));
            out += QString::asprintf("[path%d fill];\n", n);
        }
    }
    if (drawsStroke() && storedStrokeWidth() > 0) {
        out += QStringLiteral("[%1 set];\n").arg(GVTracour::stringFromColor(strokeColor().toQColor()));
        out += QString::asprintf("[path%d stroke];\n", n);
    }
}
