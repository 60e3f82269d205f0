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

double low(const GVGraphic &graphic, int axis) {
    const QRectF b = graphic.bounds();
    return axis == 0 ? b.x() : b.y();
}

double size(const GVGraphic &graphic, int axis) {
    const QRectF b = graphic.bounds();
    return axis == 0 ? b.width() : b.height();
}

bool sizeCountsAsZero(const GVGraphic &graphic, int axis) {
    return std::abs(size(graphic, axis)) <= zeroSize;
}

double key(const GVGraphic &graphic, int axis, int anchor) {
    const double start = low(graphic, axis);
    if (anchor == 1) return start + size(graphic, axis) / 2;
    if (anchor == 2) return start + size(graphic, axis);
    return start;
}

// The graphics sorted by a key, ascending; keys within 1e-6 count as equal (and keep their order).
std::vector<GVGraphicPtr> sortedBy(const std::vector<GVGraphicPtr> &graphics, int axis, int anchor) {
    std::vector<std::pair<double, GVGraphicPtr>> keyed;
    keyed.reserve(graphics.size());
    for (const GVGraphicPtr &graphic : graphics)
        keyed.emplace_back(key(*graphic, axis, anchor), graphic);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first - zeroSize; });
    std::vector<GVGraphicPtr> sorted;
    sorted.reserve(keyed.size());
    for (auto &entry : keyed)
        sorted.push_back(std::move(entry.second));
    return sorted;
}

void moveAlong(GVGraphic &graphic, int axis, double delta) {
    graphic.beginChangeTransaction();
    graphic.moveBy(axis == 0 ? QPointF(delta, 0) : QPointF(0, delta));
    graphic.commitChangeTransaction();
}

bool shouldSnap(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *) {
    return GVShapeLayer::graphicsShouldSnap(graphics);
}

} // namespace

void GVDistributeAnchored(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *layer, int axis,
                          int anchor) {
    if (graphics.size() < 3) return;
    const std::vector<GVGraphicPtr> sorted = sortedBy(graphics, axis, anchor);
    const size_t n = sorted.size();
    const double first = key(*sorted.front(), axis, anchor);
    const double last = key(*sorted.back(), axis, anchor);
    const double step = (last - first) / double(n - 1);
    const bool snap = shouldSnap(sorted, layer);
    for (size_t j = 1; j + 1 < n; ++j) {
        double delta = first + double(j) * step - key(*sorted[j], axis, anchor);
        if (snap) delta = std::nearbyint(delta);
        moveAlong(*sorted[j], axis, delta);
    }
}

void GVDistributeBetween(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *layer, int axis) {
    if (graphics.size() < 3) return;
    const std::vector<GVGraphicPtr> sorted = sortedBy(graphics, axis, 1);
    const size_t n = sorted.size();
    auto extent = [axis](const GVGraphic &graphic) {
        return sizeCountsAsZero(graphic, axis) ? graphic.strokeWidth() : size(graphic, axis);
    };
    const double start = low(*sorted.front(), axis);
    const double end = low(*sorted.back(), axis) + extent(*sorted.back());
    double total = 0;
    for (const GVGraphicPtr &graphic : sorted)
        total += extent(*graphic);
    const double gap = (end - start - total) / double(n - 1);
    const bool snap = shouldSnap(sorted, layer);
    double position = start;
    for (size_t j = 0; j + 1 < n; ++j) {
        GVGraphic &graphic = *sorted[j];
        const double measured = extent(graphic);
        double delta = position - low(graphic, axis);
        if (snap) delta = std::nearbyint(delta);
        moveAlong(graphic, axis, delta);
        position += gap + measured;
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
