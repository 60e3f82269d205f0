// The distribution functions (anchored and gap) and the two input-less processors that run the gap
// distribution. The layer's Distribute commands call the same class functions on the selection.

#include "graphics/GVShapeDistributeProcessor.h"

#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessorRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

// Serves twice: as the tolerance within which two sort keys count as equal, and as the size below
// which a shape counts as having no extent.
constexpr double zeroSize = 1e-6;

// A graphic's place in its list with its extent along the axis, read from its bounds once, and its
// sort key.
struct Placed {
    // `low` and `size` are the lesser edge and the length along the chosen axis only. `index`
    // leads from the sorted order back to the caller's list, which is itself never sorted.
    double low = 0, size = 0, key = 0;
    size_t index = 0;
};

// The graphics sorted by a key (the low edge, centre or high edge along the axis), ascending; keys
// within 1e-6 count as equal (and keep their order). Each graphic's bounds are read once, here.
// `read(i)` is the i-th graphic, for reading.
template <class Read> std::vector<Placed> sortedBy(size_t count, Read &&read, int axis, int anchor) {
    std::vector<Placed> placed;
    placed.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const QRectF b = read(i).bounds();
        Placed entry;
        entry.low = axis == 0 ? b.x() : b.y();
        entry.size = axis == 0 ? b.width() : b.height();
        // With a low edge of 10 and a size of 40 the key is 10 for anchor 0, 30 for anchor 1 and
        // 50 for anchor 2.
        entry.key = entry.low + (anchor == 1 ? entry.size / 2 : anchor == 2 ? entry.size : 0);
        entry.index = i;
        placed.push_back(entry);
    }
    // The sort has to be stable, because shapes with equal keys are told apart by nothing but
    // their incoming order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed &a, const Placed &b) { return a.key < b.key - zeroSize; });
    return placed;
}

// Each move is a transaction of its own, so a graphic is committed before the next one is touched.
void moveAlong(GVGraphic &graphic, int axis, double delta) {
    graphic.beginChangeTransaction();
    graphic.moveBy(axis == 0 ? QPointF(delta, 0) : QPointF(0, delta));
    graphic.commitChangeTransaction();
}

// The two distributions over `count` graphics read through `read(i)` and moved through
// `move(i, delta)` (the delta along the axis), so that a list and a working set share them.
template <class Read, class Move>
void distributeAnchored(size_t count, Read &&read, Move &&move, bool snap, int axis, int anchor) {
    // Both ends stay where they are, so with fewer than three graphics there is none between them
    // to move. The return also keeps `front`, `back` and the division by count − 1 away from an
    // empty or single list.
    if (count < 3) return;
    const std::vector<Placed> sorted = sortedBy(count, read, axis, anchor);
    const double first = sorted.front().key;
    // Keys 0, 10 and 100 give a step of 50, so the middle graphic moves by 50 − 10 = 40.
    const double step = (sorted.back().key - first) / double(count - 1);
    // The loop leaves out the first and last places, which fix the step. The keys were read before
    // the first move, so no move influences a later one.
    for (size_t j = 1; j + 1 < count; ++j) {
        // The target is counted from the first key and not from the previous graphic, so rounding
        // one move does not shift those after it.
        double delta = first + double(j) * step - sorted[j].key;
        // The move is rounded, not the resulting place: a key at 0.3 that should move by 39.6
        // moves by 40 and lands on 40.3, keeping its fraction.
        if (snap) delta = std::nearbyint(delta);
        move(sorted[j].index, delta);
    }
}

template <class Read, class Move>
void distributeBetween(size_t count, Read &&read, Move &&move, bool snap, int axis) {
    // Two shapes have a single gap, which is already equal to itself, and an empty list has no
    // ends to read.
    if (count < 3) return;
    // The order comes from the centres even though the spacing below works with edges, so a wide
    // shape and a narrow one are ordered by their middles.
    const std::vector<Placed> sorted = sortedBy(count, read, axis, 1);
    // A shape without extent along the axis (a line across it) takes its stroke's width.
    auto extent = [&read](const Placed &entry) {
        return std::abs(entry.size) <= zeroSize ? read(entry.index).strokeWidth() : entry.size;
    };
    const double start = sorted.front().low;
    // The far end uses `extent` too, so a last shape without size still takes up its stroke's
    // width there.
    const double end = sorted.back().low + extent(sorted.back());
    double total = 0;
    for (const Placed &entry : sorted)
        total += extent(entry);
    // Lows 0, 20 and 90 with sizes 10, 20 and 10 span 100 and fill 40, so each of the two gaps is
    // 30 and the middle shape goes to 0 + 10 + 30 = 40. When the shapes fill more than the span
    // the gap is negative and they overlap by equal amounts.
    const double gap = (end - start - total) / double(count - 1);
    double position = start;
    // The first shape gets a move of 0, as `position` starts at its low edge. The last one is left
    // out, as its high edge is what the gaps were computed from.
    for (size_t j = 0; j + 1 < count; ++j) {
        double delta = position - sorted[j].low;
        if (snap) delta = std::nearbyint(delta);
        move(sorted[j].index, delta);
        // The unrounded position is carried on, so whole-pixel rounding of one shape does not add
        // up over the following ones.
        position += gap + extent(sorted[j]);
    }
}

// The gap distribution of a processing run: a shape that stays where it is keeps its shared handle.
GVShapeWorkingSet distributeWorkingSet(GVShapeWorkingSet shapes, int axis) {
    // One shape that asks for snapping turns it on for the whole run, and the search stops at the
    // first such shape.
    bool snap = false;
    for (size_t i = 0; i < shapes.size() && !snap; ++i)
        snap = shapes[i].snapToPixels();
    distributeBetween(
        shapes.size(), [&shapes](size_t i) -> const GVGraphic & { return shapes[i]; },
        [&shapes, axis](size_t i, double delta) {
            // `writable` is asked for only when there is a real move. The first shape in sorted
            // order has a move of exactly 0 and therefore stays shared.
            if (delta != 0) moveAlong(shapes.writable(i), axis, delta);
        },
        snap, axis);
    // Only the list of places was sorted, so the shapes go back in the order in which they came.
    return shapes;
}

} // namespace

// Snapping is decided from the graphics themselves; the layer argument is not read.
void GVDistributeAnchored(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *, int axis,
                          int anchor) {
    distributeAnchored(
        graphics.size(), [&graphics](size_t i) -> const GVGraphic & { return *graphics[i]; },
        [&graphics, axis](size_t i, double delta) { moveAlong(*graphics[i], axis, delta); },
        GVShapeLayer::graphicsShouldSnap(graphics), axis, anchor);
}

// Unlike the working set's version, this one also opens a transaction for a graphic whose move is
// 0.
void GVDistributeBetween(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *, int axis) {
    distributeBetween(
        graphics.size(), [&graphics](size_t i) -> const GVGraphic & { return *graphics[i]; },
        [&graphics, axis](size_t i, double delta) { moveAlong(*graphics[i], axis, delta); },
        GVShapeLayer::graphicsShouldSnap(graphics), axis);
}

// ---- Horizontal ---------------------------------------------------------------------------------------

QString GVShapeHorizontileDistributeProcessor::localizedName() const {
    return KLLocalizedString("Horizontal Distribute");
}

QString GVShapeHorizontileDistributeProcessor::processorDescription() const {
    return KLLocalizedString("Arrange shapes evenly among each other.");
}

QVariantMap GVShapeHorizontileDistributeProcessor::attributes() const {
    // There are no inputs to add, so the common filter attributes are the whole table.
    return filterLevelAttributes(localizedName(), processorDescription());
}

GVShapeWorkingSet GVShapeHorizontileDistributeProcessor::processShapes(GVShapeWorkingSet shapes,
                                                                       const GVShapeProcessContext &) {
    // Axis 0 is x. The set is moved in and handed back, so no second set is needed.
    return distributeWorkingSet(std::move(shapes), 0);
}

void GVShapeHorizontileDistributeProcessor::sortGraphicsByLeftEdges(const std::vector<GVGraphicPtr> &graphics,
                                                                    const GVShapeLayer *layer) {
    // The list is only read: what changes is the position of the graphics, not their order in the
    // list. Anchor 0 is the left edge.
    GVDistributeAnchored(graphics, layer, 0, 0);
}

void GVShapeHorizontileDistributeProcessor::sortGraphicsByCenter(const std::vector<GVGraphicPtr> &graphics,
                                                                 const GVShapeLayer *layer) {
    GVDistributeAnchored(graphics, layer, 0, 1);
}

void GVShapeHorizontileDistributeProcessor::sortGraphicsByRightEdges(
    const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *layer) {
    GVDistributeAnchored(graphics, layer, 0, 2);
}

void GVShapeHorizontileDistributeProcessor::sortGraphics(const std::vector<GVGraphicPtr> &graphics,
                                                         const GVShapeLayer *layer) {
    // This is the gap version, which equalises the space between shapes; the three functions above
    // equalise the distance between anchors.
    GVDistributeBetween(graphics, layer, 0);
}

// ---- Vertical -----------------------------------------------------------------------------------------

QString GVShapeVerticalDistributeProcessor::localizedName() const {
    return KLLocalizedString("Vertical Distribute");
}

QString GVShapeVerticalDistributeProcessor::processorDescription() const {
    return KLLocalizedString("Arrange shapes evenly among each other.");
}

QVariantMap GVShapeVerticalDistributeProcessor::attributes() const {
    return filterLevelAttributes(localizedName(), processorDescription());
}

GVShapeWorkingSet GVShapeVerticalDistributeProcessor::processShapes(GVShapeWorkingSet shapes,
                                                                    const GVShapeProcessContext &) {
    // Axis 1 is y; all else is shared with the horizontal processor.
    return distributeWorkingSet(std::move(shapes), 1);
}

void GVShapeVerticalDistributeProcessor::sortGraphicsByBottomEdges(const std::vector<GVGraphicPtr> &graphics,
                                                                   const GVShapeLayer *layer) {
    // As y grows upward, the low edge along y is the bottom one, hence anchor 0.
    GVDistributeAnchored(graphics, layer, 1, 0);
}

void GVShapeVerticalDistributeProcessor::sortGraphicsByCenter(const std::vector<GVGraphicPtr> &graphics,
                                                              const GVShapeLayer *layer) {
    GVDistributeAnchored(graphics, layer, 1, 1);
}

void GVShapeVerticalDistributeProcessor::sortGraphicsByTopEdges(const std::vector<GVGraphicPtr> &graphics,
                                                                const GVShapeLayer *layer) {
    // For the same reason the top edge is the high one, anchor 2.
    GVDistributeAnchored(graphics, layer, 1, 2);
}

void GVShapeVerticalDistributeProcessor::sortGraphics(const std::vector<GVGraphicPtr> &graphics,
                                                      const GVShapeLayer *layer) {
    GVDistributeBetween(graphics, layer, 1);
}

void GVRegisterDistributeShapeProcessors() {
    auto &registry = GVShapeProcessorRegistry::shared();
    // The name is spelled exactly as `className` returns it, odd spelling included; the two have
    // to stay the same.
    registry.registerProcessor(QStringLiteral("GVShapeHorizontileDistributeProcessor"),
                               [] { return std::make_shared<GVShapeHorizontileDistributeProcessor>(); });
    registry.registerProcessor(QStringLiteral("GVShapeVerticalDistributeProcessor"),
                               [] { return std::make_shared<GVShapeVerticalDistributeProcessor>(); });
}
