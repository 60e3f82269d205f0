// The bezier shape's state: its committed and transaction paths, the path accessors, the platform
// outline, bounds, hit tests, the anchor selection and the property-list form with its legacy keys.

#include "graphics/GVBezierShape.h"

#include "bezier/KLNSBezierPathAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDocumentInterface.h"
#include "ns/KeyedArchive.h"
#include "ns/PropertyList.h"

#include <cmath>

namespace {

// Differences up to this count as none: in line width, in the distance an anchor moves along an
// axis, and in the extent of a loaded path.
constexpr double kTolerance = 1e-6;
// Key of the path's dictionary form, the one written on saving. "Path" below is read, but not
// written here.
const QString kKLPath = QStringLiteral("KLPath");
const QString kPath = QStringLiteral("Path");
const QString kHasBezierCorners = QStringLiteral("HasBezierCorners");

// A number other than 1 or 2 gives the mitered join, and capFor falls back to the butt cap in the
// same way, so an unexpected stored style still draws.
cg::LineJoin joinFor(int style) {
    return style == 1 ? cg::LineJoin::Round : style == 2 ? cg::LineJoin::Bevel : cg::LineJoin::Miter;
}

cg::LineCap capFor(int style) {
    return style == 1 ? cg::LineCap::Round : style == 2 ? cg::LineCap::Square : cg::LineCap::Butt;
}

// The bounds of a path, the zero rectangle for no path or one without points.
QRectF pathBounds(const KLBezierPathRef &path) {
    if (!path || path->elementCount() == 0) return QRectF();
    const QRectF b = path->bounds();
    // A single NaN or infinite coordinate can spoil the whole box, so it is treated like a path
    // without points.
    if (!std::isfinite(b.x()) || !std::isfinite(b.y()) || !std::isfinite(b.width()) ||
        !std::isfinite(b.height()))
        return QRectF();
    return b;
}

// Property lists may hold a flag as a boolean, a number or text. "YES", "true" and " 1 " count as
// true, "0" and "off" as false; a missing value has none of these types and is false.
bool isTrue(const QVariant &value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString: {
        const QString t = value.toString().trimmed();
        return !t.isEmpty() && (t.at(0) == u'Y' || t.at(0) == u'y' || t.at(0) == u'T' || t.at(0) == u't' ||
                                t.toDouble() != 0);
    }
    default:
        return false;
    }
}

// The platform path held by a legacy "Path" value: the old non-keyed archive of one path (the class
// this program once wrote for it, "GVBezierPath", read as the platform path). None for anything else
// or a path without elements.
std::optional<cg::Path> legacyPath(const QVariant &value) {
    if (value.metaType().id() != QMetaType::QByteArray) return std::nullopt;
    const QByteArray data = value.toByteArray();
    if (!ns::TypedStream::isTypedStream(data)) return std::nullopt;
    ns::ArchiveReadLimits limits;
    limits.admitPaths = true;
    const QVariant decoded = ns::TypedStream::unarchivedRootObject(data, limits);
    // An archive may decode to some other object, which is refused rather than converted.
    if (decoded.metaType() != QMetaType::fromType<ns::ArchivedPath>()) return std::nullopt;
    cg::Path path;
    for (const ns::ArchivedPath::Element &e : decoded.value<ns::ArchivedPath>().elements) {
        switch (e.kind) {
        case ns::ArchivedPath::Kind::Move:
            path.moveTo(e.points.at(0));
            break;
        case ns::ArchivedPath::Kind::Line:
            path.lineTo(e.points.at(0));
            break;
        case ns::ArchivedPath::Kind::Curve:
            // The points are taken in the order first control point, second control point, end
            // point.
            path.curveTo(e.points.at(0), e.points.at(1), e.points.at(2));
            break;
        case ns::ArchivedPath::Kind::Close:
            path.closePath();
            break;
        }
    }
    // An empty path counts as no path, so that loading fails instead of giving the shape nothing
    // to draw.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

} // namespace

GVBezierShape::GVBezierShape() {
    // With this type bezierPath() adds no pending segment to the outline.
    nextSegment_.type = KLBezierNotFound;
}

GVGraphicPtr GVBezierShape::copy() const {
    auto c = std::make_shared<GVBezierShape>();
    copyBaseInto(*c);
    // What setKLPath does on a fresh shape, without copying the path: the copy has no document, layer
    // or selected anchors, so nothing is registered, notified or cleared. Outside a transaction the
    // copy shares the committed path until one of the two changes it (copy on write); during a drag
    // the copy (the drawing pass's snapshot) shows the path being changed, which keeps changing, so
    // that one is copied.
    if (const KLBezierPathRef source = klPathNoCopy()) {
        // Sharing needs equal line widths: otherwise the width would have to be written into the
        // path both shapes hold.
        if (source == bezierPath_ && source->lineWidth() == c->storedStrokeWidth()) {
            c->bezierPath_ = source;
            // Both shapes are marked, since either may be the first to write. The one that does
            // makes a copy through ownCommittedPath and leaves the shared path to the other.
            committedPathShared_.store(true, std::memory_order_relaxed);
            c->committedPathShared_.store(true, std::memory_order_relaxed);
        } else {
            c->bezierPath_ = source->copy();
            c->bezierPath_->setLineWidth(c->storedStrokeWidth());
        }
        const QRectF box = pathBounds(c->bezierPath_);
        if (c->committedBounds() != box) {
            c->setCommittedBoundsDirectly(box);
            c->resetRotatedBoundsCache();
        }
    }
    c->setAngle(angle());
    return c;
}

QString GVBezierShape::displayNameForContextMenu() const {
    return KLLocalizedString("Bézier Path");
}

// ---- Paths ----

KLBezierPathRef GVBezierShape::klPath() const {
    // Returns a path of the caller's own that can be changed freely, and an empty one instead of
    // null. The line width comes from the working value during a transaction and from the stored
    // value otherwise; when it is replaced, the caches go too.
    const KLBezierPathRef source = directBezierPath_ ? directBezierPath_ : bezierPath_;
    if (!source) return KLBezierPath::bezierPath();
    KLBezierPathRef result = source->copy();
    if (inChangeTransaction_) {
        result->setLineWidth(directStrokeWidth_);
        result->clearCache();
    } else if (std::fabs(result->lineWidth() - storedStrokeWidth()) > kTolerance) {
        result->setLineWidth(storedStrokeWidth());
        result->clearCache();
    }
    return result;
}

// Hands out the shape's own object for reading; writing to it would bypass the undo step and the
// copy on write. The working path counts here during a transaction, whereas klPath() and bounds()
// use it whenever it exists.
KLBezierPathRef GVBezierShape::klPathNoCopy() const {
    if (inChangeTransaction_ && directBezierPath_) return directBezierPath_;
    return bezierPath_;
}

// Setting the path the shape already holds does nothing and leaves no undo step.
void GVBezierShape::setKLPath(const KLBezierPathRef &path) {
    if (path && path == bezierPath_) return;
    setKLPathIgnoringIdentity(path);
}

// The form used by the undo step. It stores without comparing, null included, and through
// storeCommittedPath registers the opposite step, which makes redo work.
void GVBezierShape::setKLPathIgnoringIdentity(const KLBezierPathRef &path) {
    storeCommittedPath(path, false);
}

// Tells whether a path can become the committed one without a copy. holders is the number of
// references the caller can account for; a higher count means someone else could still change the
// path later. takeCopiedForm comes last, so it runs after the other conditions have held.
bool GVBezierShape::readyToTakeOver(const KLBezierPathRef &path, long holders) const {
    return path && path != bezierPath_ && path.use_count() == holders &&
           path->lineWidth() == storedStrokeWidth() && path->takeCopiedForm();
}

// For a path the caller has just made and gives up. It may become the committed path itself, so
// the caller must not change it afterwards.
void GVBezierShape::commitOwnedPath(const KLBezierPathRef &path) {
    if (path && path == bezierPath_) return;
    // Held by the caller's one reference and the argument's.
    storeCommittedPath(path, readyToTakeOver(path, 1));
}

// Gives the transforms a fresh working copy to write. The caller has to make sure that a committed
// path exists, since it is dereferenced here.
void GVBezierShape::resetTransactionPathToCommitted() {
    // The working path answers the bounds from here on (outside a transaction too).
    forgetDrawingBounds();
    // The old working object is reused when nobody else holds it, which spares a new one at each
    // step of a drag. If it is the committed path, or a further reference exists, writing into it
    // would change what the other holder sees, so a new object takes its place.
    if (!directBezierPath_ || directBezierPath_ == bezierPath_ ||
        directBezierPath_.get() == sharedTransactionPath_ || directBezierPath_.use_count() != 1)
        directBezierPath_ = KLBezierPath::bezierPath();
    sharedTransactionPath_ = nullptr;
    directBezierPath_->assignCopyOf(*bezierPath_, false);
}

// Has to run before the working path is written in place. sharedTransactionPath_ marks a working
// path that is still the committed object; the first call replaces it by a copy and clears the
// mark, so further calls copy nothing.
void GVBezierShape::ownTransactionPath() {
    if (directBezierPath_ && directBezierPath_.get() == sharedTransactionPath_)
        directBezierPath_ = directBezierPath_->copy();
    sharedTransactionPath_ = nullptr;
}

// The counterpart for a committed path shared with a copy of the shape. The exchange reads and
// clears the mark in one step. The other shape keeps the old object, so its picture does not
// change.
void GVBezierShape::ownCommittedPath() {
    if (!bezierPath_ || !committedPathShared_.exchange(false, std::memory_order_relaxed)) return;
    bezierPath_ = bezierPath_->copy();
}

// The one place where a new path becomes the committed one: it registers the undo step, replaces
// the path, updates the line width and the box, and checks the anchor selection. adopt must be
// true only when readyToTakeOver has agreed.
void GVBezierShape::storeCommittedPath(const KLBezierPathRef &path, bool adopt) {
    const KLBezierPathRef old = bezierPath_;
    // The step keeps the old path alive, and undoing stores a copy of it, so later edits of the
    // shape cannot reach the path held by the step. A shape without a path records null and
    // returns to having none.
    registerUndo([old](GVGraphic &g) { static_cast<GVBezierShape &>(g).setKLPathIgnoringIdentity(old); });
    // Reported here while the old path is still in place, and again below with the new one.
    didChange();
    const uint64_t oldCount = old ? old->elementCount() : 0;
    if (adopt) {
        // Already what a copy would be: the same segments, attributes and caches, no length samples.
        bezierPath_ = path;
    } else {
        bezierPath_ = path ? path->copy() : nullptr;
    }
    // A path of the shape's own either way.
    committedPathShared_.store(false, std::memory_order_relaxed);
    if (bezierPath_) bezierPath_->setLineWidth(storedStrokeWidth());
    // Calls the base class by name: the shape's own setBounds would take the box as a request to
    // scale the path and could end up here again.
    GVGraphic::setBounds(pathBounds(bezierPath_));
    didChange();
    const uint64_t newCount = bezierPath_ ? bezierPath_->elementCount() : 0;
    // Selected anchors are kept as indices, which lose their meaning when the number of elements
    // changes. A moved or scaled path has the same count and keeps its selection.
    if (newCount != oldCount) clearSelectedAnchors();
}

void GVBezierShape::setBezierPath(const cg::Path &path) {
    setKLPath(KLBezierPath::KLBezierPathWithPath(path));
}

// A transaction that never wrote its path still has the committed object as working path; nothing
// is stored then and no undo step appears.
void GVBezierShape::commitDirectPath() {
    if (!directBezierPath_) return;
    const KLBezierPathRef direct = directBezierPath_;
    // Held here and as the transaction path only: the committed path takes it over instead of a copy
    // (the transaction path is dropped right after).
    if (direct != bezierPath_) storeCommittedPath(direct, readyToTakeOver(direct, 2));
    directBezierPath_.reset();
    sharedTransactionPath_ = nullptr;
}

double GVBezierShape::miterExpansion() const {
    // Goes through klPath() so that a stroke width being changed in a transaction is already taken
    // into account.
    return klPath()->miterExpansion();
}

bool GVBezierShape::shouldHideLastSegment() const {
    // Holding the command key alone hides the pending segment during extension, whatever the
    // stored flag says.
    if (extending_ && KLEventAdditions::onlyCommandKeyDown()) return true;
    return hideLastExtendingSegment_;
}

std::optional<cg::Path> GVBezierShape::bezierPath() const {
    const KLBezierPathRef path = klPath();
    cg::Path result = path->nspath();
    // The pending segment is part of the outline while the pen extends the path. It needs a
    // current point to start from, so an empty path gets none.
    if (!shouldHideLastSegment() && extending_ &&
        (nextSegment_.type == KLBezierLineTo || nextSegment_.type == KLBezierCurveTo) && !result.isEmpty()) {
        if (nextSegment_.type == KLBezierCurveTo)
            result.curveTo(nextSegment_.cp1, nextSegment_.cp2, nextSegment_.endPoint);
        else
            result.lineTo(nextSegment_.endPoint);
    }
    // Rounding follows the pending segment, so the corner where that segment joins is rounded as
    // well. It produces another path, which is why width, join and cap are set after it.
    if (cornerRadius() > 0 && hasCornerRadius())
        result = bezierPathByRoundingCornersToRadius(result, cornerRadius());
    result.setLineWidth(strokeWidth());
    result.setLineJoin(joinFor(lineJoinStyle()));
    result.setLineCap(capFor(lineCapStyle()));
    return result;
}

// ---- Change transactions ----

void GVBezierShape::beginChangeTransaction() {
    // A begin inside an open transaction must not replace the working path, or the changes made so
    // far would be lost.
    if (!inChangeTransaction_) {
        // The committed path itself, copied when first written (ownTransactionPath).
        directBezierPath_ = bezierPath_;
        sharedTransactionPath_ = bezierPath_.get();
    }
    GVGraphic::beginChangeTransaction();
}

void GVBezierShape::rollbackTransaction() {
    // Dropping the working path is enough to cancel a transform, because the transforms wrote to
    // that path and left the committed one alone.
    if (inChangeTransaction_) {
        directBezierPath_.reset();
        sharedTransactionPath_ = nullptr;
    }
    GVGraphic::rollbackTransaction();
}

void GVBezierShape::commitChangeTransaction() {
    // While commits are disabled the transaction stays open and keeps its working path.
    if (isDisablingCommitTransactions()) return;
    if (inChangeTransaction_) commitDirectPath();
    GVGraphic::commitChangeTransaction();
}

void GVBezierShape::setStrokeWidth(double width) {
    // Paths get no negative, NaN or infinite width: -2 becomes 0.
    const double w = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    // Comparing first avoids copying a shared path when the width does not change. The width is
    // written in place, so both paths must be the shape's own before that.
    if (bezierPath_ && bezierPath_->lineWidth() != w) {
        ownCommittedPath();
        bezierPath_->setLineWidth(w);
    }
    if (directBezierPath_ && directBezierPath_->lineWidth() != w) {
        ownTransactionPath();
        directBezierPath_->setLineWidth(w);
    }
    GVGraphic::setStrokeWidth(width);
}

// ---- Bounds ----

QRectF GVBezierShape::bounds() const {
    // The working path wins even without an open transaction. applyTransform relies on this when
    // it reads the new box right after writing the path.
    return pathBounds(directBezierPath_ ? directBezierPath_ : bezierPath_);
}

// ---- Hit testing and queries ----

bool GVBezierShape::pointInGraphic(QPointF point) const {
    if (!bezierPath_) return QRectF().adjusted(-3, 0, 3, 0).contains(point);
    KLBezierPathRef path = bezierPath_;
    if (path->lineWidth() != storedStrokeWidth()) {
        // A shared path is not changed in place: the test measures a copy of its own.
        if (committedPathShared_.load(std::memory_order_relaxed)) path = path->copy();
        path->setLineWidth(storedStrokeWidth());
    }
    const QRectF b = pathBounds(path);
    // With at least 1 in both directions the outline itself decides.
    if (b.width() >= 1 && b.height() >= 1) return path->containsPoint(point, true);
    // A thinner path would be hard to hit, so its box is widened by 3 on both sides: a vertical
    // line at x 10 is hit from 7 to 13 along its height. If both extents are below 1, the width is
    // the one widened.
    const QRectF hit = b.width() < 1 ? b.adjusted(-3, 0, 3, 0) : b.adjusted(0, -3, 0, 3);
    return hit.contains(point);
}

bool GVBezierShape::intersectsWithRect(const QRectF &rect) const {
    if (!bezierPath_) return false;
    // The test samples the path's length, which writes it: a shared path is tested on a copy.
    if (committedPathShared_.load(std::memory_order_relaxed))
        return bezierPath_->copy()->intersectsWithRect(rect);
    return bezierPath_->intersectsWithRect(rect);
}

// Returns 9 for a point less than 4 away from an anchor on both axes, otherwise 0, so 3.9 hits and
// 4 misses. The result does not tell which anchor it was, and the other two arguments have no
// effect.
int GVBezierShape::knobUnderPoint(QPointF point, const QRectF &, double) const {
    if (!bezierPath_) return 0;
    const uint64_t count = bezierPath_->anchorCount();
    for (uint64_t i = 0; i < count; ++i) {
        const QPointF a = bezierPath_->locationForAnchorAtIndex(i);
        if (std::fabs(a.x() - point.x()) < 4 && std::fabs(a.y() - point.y()) < 4) return 9;
    }
    return 0;
}

bool GVBezierShape::isClosed() const {
    const KLBezierPathRef path = klPathNoCopy();
    // The last segment decides: a path whose first run is closed and whose last run is open counts
    // as open.
    return path && path->elementCount() > 0 && path->lastSegment().type == KLBezierClose;
}

uint64_t GVBezierShape::countOfAnchors() const {
    return bezierPath_ ? bezierPath_->anchorCount() : 0;
}

int64_t GVBezierShape::countOfSegmentGaps() const {
    // A path of three runs has three move-to segments and two gaps. The cast comes before the
    // subtraction, so that a count of 0 gives -1 and does not wrap round to a huge number.
    return bezierPath_ ? int64_t(bezierPath_->countOfMoveToSegments()) - 1 : 0;
}

QPointF GVBezierShape::pointOfElementAtIndex(uint64_t index) const {
    return bezierPath_ ? bezierPath_->pointOfElementAtIndex(index) : QPointF();
}

uint64_t GVBezierShape::elementTypeForPartcode(uint64_t index) const {
    return bezierPath_ ? bezierPath_->elementAtIndex(index) : KLBezierNotFound;
}

// ---- Anchor selection ----

void GVBezierShape::selectAnchorAtIndex(int64_t index) {
    // Keeps the list free of duplicates, so that deselecting removes an index with a single erase.
    if (anchorAtIndexIsSelected(index)) return;
    registerUndo([index](GVGraphic &g) { static_cast<GVBezierShape &>(g).deselectAnchorAtIndex(index); });
    selectedAnchors_.push_back(index);
    didChange();
    if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Select Anchor"));
}

void GVBezierShape::deselectAnchorAtIndex(int64_t index) {
    const auto it = std::find(selectedAnchors_.begin(), selectedAnchors_.end(), index);
    if (it == selectedAnchors_.end()) return;
    // Selecting and deselecting register each other as the opposite step, which makes undo and
    // redo work. An index that is not selected leaves no step.
    registerUndo([index](GVGraphic &g) { static_cast<GVBezierShape &>(g).selectAnchorAtIndex(index); });
    selectedAnchors_.erase(it);
    didChange();
}

void GVBezierShape::clearSelectedAnchors() {
    if (selectedAnchors_.empty()) return;
    const std::vector<int64_t> old = selectedAnchors_;
    // The step holds a copy of the list, as the member is emptied below. Undoing selects the
    // anchors one at a time, and those calls register the steps for redo.
    registerUndo([old](GVGraphic &g) {
        auto &shape = static_cast<GVBezierShape &>(g);
        for (int64_t index : old)
            shape.selectAnchorAtIndex(index);
    });
    selectedAnchors_.clear();
    didChange();
}

bool GVBezierShape::anchorAtIndexIsSelected(int64_t index) const {
    return std::find(selectedAnchors_.begin(), selectedAnchors_.end(), index) != selectedAnchors_.end();
}

// Moves the selected anchors in the committed path directly, with an undo step of its own, even
// during a transaction.
void GVBezierShape::moveSelectedElementsByDelta(QPointF delta) {
    if (!bezierPath_) return;
    // Both paths are written in place below. After these two calls the committed path is no longer
    // shared with a copy of the shape, and a working path that was the committed object has become
    // separate.
    ownCommittedPath();
    ownTransactionPath();
    registerUndo(
        [delta](GVGraphic &g) { static_cast<GVBezierShape &>(g).moveSelectedElementsByDelta(-delta); });
    // A stroke of odd width is sharp when its centre line runs through the middle of a pixel, so
    // its anchors snap to halves: width 1 gives 0.5, width 2 gives 0. The width is rounded first,
    // so 2.6 counts as 3.
    const double half = std::lround(storedStrokeWidth()) % 2 == 1 ? 0.5 : 0.0;
    for (int64_t index : selectedAnchors_) {
        // The anchor's own element: after a closed run the element numbering runs one ahead.
        if (index < 0 || uint64_t(index) >= bezierPath_->anchorCount()) continue;
        QPointF points[3];
        const uint64_t type =
            bezierPath_->elementAtIndex(bezierPath_->segmentIndexForAnchorAtIndex(uint64_t(index)), points);
        if (type == KLBezierNotFound) continue;
        // A curve's anchor is its end point, the third of its points; the first two are control
        // points.
        const QPointF reference = type == KLBezierCurveTo ? points[2] : points[0];
        if (snapToPixels()) {
            // Snaps where the anchor arrives, not the distance: from 10.2 with delta 3 and half
            // 0.5 the target is 13.5, so the delta becomes 3.3. An axis without movement is left
            // alone, so that a vertical move does not shift the anchor sideways.
            if (std::fabs(delta.x()) > kTolerance)
                delta.setX(std::floor(reference.x() + delta.x()) + half - reference.x());
            if (std::fabs(delta.y()) > kTolerance)
                delta.setY(std::floor(reference.y() + delta.y()) + half - reference.y());
        }
        bezierPath_->offsetPointAtIndex(index, delta, true);
        // An open transaction's path moves in step, so that its commit keeps the move.
        if (directBezierPath_ && directBezierPath_ != bezierPath_)
            directBezierPath_->offsetPointAtIndex(index, delta, true);
    }
    bezierPath_->clearCache();
    if (directBezierPath_) directBezierPath_->clearCache();
    // Outside a transaction the stored box is updated at once, through the base class so that the
    // path is not scaled to fit it.
    if (!inChangeTransaction_) GVGraphic::setBounds(pathBounds(bezierPath_));
    didChange();
}

void GVBezierShape::resetFocusedPoints() {
    // The focused index is reset without an undo step; clearing the selected anchors registers one
    // if there were any.
    focusedElementIdx_ = GVBezierNoAnchor;
    clearSelectedAnchors();
}

void GVBezierShape::wasDeselected() {
    resetFocusedPoints();
    GVGraphic::wasDeselected();
}

// ---- Pen extension ----

void GVBezierShape::setNextSegmentValues(QPointF start, QPointF end, QPointF cp1, QPointF cp2) {
    // Replaces the four points and leaves the segment's type alone; the type decides whether
    // bezierPath() draws the segment as a line, as a curve or not at all.
    const KLBezierSegment old = nextSegment_;
    registerUndo([old](GVGraphic &g) {
        static_cast<GVBezierShape &>(g).setNextSegmentValues(old.startPoint, old.endPoint, old.cp1, old.cp2);
    });
    nextSegment_.startPoint = start;
    nextSegment_.endPoint = end;
    nextSegment_.cp1 = cp1;
    nextSegment_.cp2 = cp2;
    didChange();
}

void GVBezierShape::setHighlightLocation(QPointF location, uint64_t segmentIndex, uint8_t type) {
    highlightLocation_ = location;
    highlightSegmentIndex_ = segmentIndex;
    highlightType_ = type;
    // The highlight is not part of the shape's saved or undoable state, so a redraw is requested
    // without an undo step or didChange().
    if (layer()) layer()->invalidateGraphic(*this);
}

// ---- Archive ----

QVariantMap GVBezierShape::propertyListRepresentation() const {
    QVariantMap d = GVGraphic::propertyListRepresentation();
    // The committed path is the one saved, so the state of an unfinished transaction does not
    // reach the file. A shape without a path leaves the key out.
    if (bezierPath_) d.insert(kKLPath, bezierPath_->propertyListRepresentation());
    d.insert(kHasBezierCorners, hasCornerRadius());
    return d;
}

bool GVBezierShape::loadPropertyListRepresentation(const QVariantMap &d,
                                                   const std::shared_ptr<GVDocumentInterface> &document,
                                                   ns::Error *error) {
    // The base class loads first, since the path below gets its line width from
    // storedStrokeWidth().
    GVGraphic::loadPropertyListRepresentation(d, document, error);
    // A missing value, or one of another type, is passed over, and the legacy key gets its chance
    // below.
    if (d.value(kKLPath).metaType().id() == QMetaType::QVariantMap) {
        if (KLBezierPathRef path = KLBezierPath::KLBezierPathWithDictionary(d.value(kKLPath).toMap())) {
            // Cleaning up comes before setKLPath, which copies the path and computes the stored
            // box from it.
            path->sanitize();
            path->setLineWidth(storedStrokeWidth());
            setKLPath(path);
        }
    }
    // The legacy key is consulted when the newer one gave no path. If it is present but
    // unreadable, loading fails here without filling in the error.
    if (!bezierPath_ && d.contains(kPath)) {
        const std::optional<cg::Path> legacy = legacyPath(d.value(kPath));
        if (!legacy) return false;
        KLBezierPathRef path = KLBezierPath::KLBezierPathWithPath(*legacy);
        if (!path || path->elementCount() == 0) return false;
        path->sanitize();
        path->setLineWidth(storedStrokeWidth());
        setKLPath(path);
    }
    if (d.value(QStringLiteral("Class")).toString() == QLatin1String("Line")) setAngle(0);
    // Cleared first, so that a list without the key, or with a false value, leaves the corners
    // unrounded.
    setHasCornerRadius(false);
    if (isTrue(d.value(kHasBezierCorners))) setHasCornerRadius(true);
    const QRectF b = bounds();
    if (std::fabs(b.width()) <= kTolerance && std::fabs(b.height()) <= kTolerance) {
        GVLog(QStringLiteral("%1:%2 Empty path, removing from layer\n%3 %4")
                  .arg(QLatin1String(__func__))
                  .arg(__LINE__)
                  .arg(description())
                  .arg(QString::fromUtf8(
                      ns::PropertyList::dataWithPropertyList(d, ns::PropertyList::Format::XML, nullptr))));
        if (error)
            *error = ns::Error(QStringLiteral("Orvia"), 2,
                               KLLocalizedString("The bounds for the created path are empty."));
        return false;
    }
    return true;
}

void GVBezierShape::ovv1to2Upgrade(GVGraphicLayer *layer) {
    const auto doc = document();
    if (bezierPath_ && doc) {
        // The path is changed in place below, so one shared with a copy of the shape has to be
        // replaced by a copy first.
        ownCommittedPath();
        const QRectF stored = committedBounds();
        const QRectF flipped = KLFlipRectInRect(stored, doc->canvasBounds());
        // First of two steps that turn the vertical axis round. On a canvas from 0 to 100 a box at
        // y 10 with height 20 belongs at y 70, so the path moves by 60.
        bezierPath_->translatePointsByPoint(QPointF(0, flipped.y() - stored.y()));
        bezierPath_->clearCache();
        setCommittedBoundsDirectly(pathBounds(bezierPath_));
        // Mirrors the path about its own bounds without an undo step: the upgrade is part of loading.
        const QRectF b = pathBounds(bezierPath_);
        // Second step: in the box at 70 with height 20 a point goes to 160 - y. A point once at y
        // 10 was moved to 70 and now lands on 90, which is 100 - 10, its mirrored place on the
        // canvas.
        bezierPath_->transformUsingAffineTransform(QTransform(1, 0, 0, -1, 0, 2 * b.y() + b.height()));
        bezierPath_->clearCache();
    }
    GVGraphic::ovv1to2Upgrade(layer);
    // The stored box follows the path, which is already in its new place.
    setCommittedBoundsDirectly(pathBounds(bezierPath_));
}
