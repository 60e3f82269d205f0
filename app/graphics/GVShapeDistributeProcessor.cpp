// The distribution functions (anchored and gap) and the two input-less processors that run the gap
// distribution. The layer's Distribute commands call the same class functions on the selection.

#include "graphics/GVShapeDistributeProcessor.h"

#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessorRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double zeroSize = 1e-6;

// A graphic with its extent along the axis, read from its bounds once, and its sort key.
struct Placed {
    double low = 0, size = 0, key = 0;
    GVGraphic *graphic = nullptr;
};

// The graphics sorted by a key (the low edge, centre or high edge along the axis), ascending; keys
// within 1e-6 count as equal (and keep their order). Each graphic's bounds are read once, here.
std::vector<Placed> sortedBy(const std::vector<GVGraphicPtr> &graphics, int axis, int anchor) {
    std::vector<Placed> placed;
    placed.reserve(graphics.size());
    for (const GVGraphicPtr &graphic : graphics) {
        const QRectF b = graphic->bounds();
        Placed entry;
        entry.low = axis == 0 ? b.x() : b.y();
        entry.size = axis == 0 ? b.width() : b.height();
        entry.key = entry.low + (anchor == 1 ? entry.size / 2 : anchor == 2 ? entry.size : 0);
        entry.graphic = graphic.get();
        placed.push_back(entry);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed &a, const Placed &b) { return a.key < b.key - zeroSize; });
    return placed;
}

void moveAlong(GVGraphic &graphic, int axis, double delta) {
    graphic.beginChangeTransaction();
    graphic.moveBy(axis == 0 ? QPointF(delta, 0) : QPointF(0, delta));
    graphic.commitChangeTransaction();
}

} // namespace

void GVDistributeAnchored(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *, int axis,
                          int anchor) {
    if (graphics.size() < 3) return;
    const std::vector<Placed> sorted = sortedBy(graphics, axis, anchor);
    const size_t n = sorted.size();
    const double first = sorted.front().key;
    const double step = (sorted.back().key - first) / double(n - 1);
    const bool snap = GVShapeLayer::graphicsShouldSnap(graphics);
    for (size_t j = 1; j + 1 < n; ++j) {
        double delta = first + double(j) * step - sorted[j].key;
        if (snap) delta = std::nearbyint(delta);
        moveAlong(*sorted[j].graphic, axis, delta);
    }
}

void GVDistributeBetween(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *, int axis) {
    if (graphics.size() < 3) return;
    const std::vector<Placed> sorted = sortedBy(graphics, axis, 1);
    const size_t n = sorted.size();
    // A shape without extent along the axis (a line across it) takes its stroke's width.
    auto extent = [](const Placed &entry) {
        return std::abs(entry.size) <= zeroSize ? entry.graphic->strokeWidth() : entry.size;
    };
    const double start = sorted.front().low;
    const double end = sorted.back().low + extent(sorted.back());
    double total = 0;
    for (const Placed &entry : sorted)
        total += extent(entry);
    const double gap = (end - start - total) / double(n - 1);
    const bool snap = GVShapeLayer::graphicsShouldSnap(graphics);
    double position = start;
    for (size_t j = 0; j + 1 < n; ++j) {
        double delta = position - sorted[j].low;
        if (snap) delta = std::nearbyint(delta);
        moveAlong(*sorted[j].graphic, axis, delta);
        position += gap + extent(sorted[j]);
    }
}

// ---- Horizontal ---------------------------------------------------------------------------------------

QString GVShapeHorizontileDistributeProcessor::localizedName() const {
    return KLLocalizedString("Horizontal Distribute");
}

QString GVShapeHorizontileDistributeProcessor::processorDescription() const {
    return KLLocalizedString("Arrange shapes evenly among each other.");
}

QVariantMap GVShapeHorizontileDistributeProcessor::attributes() const {
    return filterLevelAttributes(localizedName(), processorDescription());
}

std::vector<GVGraphicPtr>
GVShapeHorizontileDistributeProcessor::processShapes(std::vector<GVGraphicPtr> shapes,
                                                     const GVShapeProcessContext &) {
    if (shapes.size() > 2) sortGraphics(shapes, nullptr);
    return shapes;
}

void GVShapeHorizontileDistributeProcessor::sortGraphicsByLeftEdges(const std::vector<GVGraphicPtr> &graphics,
                                                                    const GVShapeLayer *layer) {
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

std::vector<GVGraphicPtr> GVShapeVerticalDistributeProcessor::processShapes(std::vector<GVGraphicPtr> shapes,
                                                                            const GVShapeProcessContext &) {
    if (shapes.size() > 2) sortGraphics(shapes, nullptr);
    return shapes;
}

void GVShapeVerticalDistributeProcessor::sortGraphicsByBottomEdges(const std::vector<GVGraphicPtr> &graphics,
                                                                   const GVShapeLayer *layer) {
    GVDistributeAnchored(graphics, layer, 1, 0);
}

void GVShapeVerticalDistributeProcessor::sortGraphicsByCenter(const std::vector<GVGraphicPtr> &graphics,
                                                              const GVShapeLayer *layer) {
    GVDistributeAnchored(graphics, layer, 1, 1);
}

void GVShapeVerticalDistributeProcessor::sortGraphicsByTopEdges(const std::vector<GVGraphicPtr> &graphics,
                                                                const GVShapeLayer *layer) {
    GVDistributeAnchored(graphics, layer, 1, 2);
}

void GVShapeVerticalDistributeProcessor::sortGraphics(const std::vector<GVGraphicPtr> &graphics,
                                                      const GVShapeLayer *layer) {
    GVDistributeBetween(graphics, layer, 1);
}

void GVRegisterDistributeShapeProcessors() {
    auto &registry = GVShapeProcessorRegistry::shared();
    registry.registerProcessor(QStringLiteral("GVShapeHorizontileDistributeProcessor"),
                               [] { return std::make_shared<GVShapeHorizontileDistributeProcessor>(); });
    registry.registerProcessor(QStringLiteral("GVShapeVerticalDistributeProcessor"),
                               [] { return std::make_shared<GVShapeVerticalDistributeProcessor>(); });
}
