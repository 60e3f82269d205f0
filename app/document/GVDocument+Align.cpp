// Aligning and distributing the selected layers by their opaque frames: edges to a coordinate, to the
// canvas or to each other, centres to the union's centre, and centres spread evenly. Numbers become
// whole pixels by truncation toward zero where the commands say so, so that repeated alignment is
// stable. The layers move themselves, each registering its own undo step.

#include "document/GVDocument.h"

#include "layers/GVGroupLayer.h"
#include "layers/GVMockLayer.h"

#include <algorithm>
#include <cmath>

namespace {

using LayerList = std::vector<std::shared_ptr<GVLayer>>;

// Truncation toward zero to a whole number.
qint64 toWhole(double value) {
    // 2.9 becomes 2 and -2.9 becomes -2, where floor would give -3. The value must fit into
    // qint64, as converting a larger one is undefined.
    return qint64(value);
}

bool nearlyEmpty(const QRectF &rect) {
    constexpr double epsilon = 1.1920928955078125e-07;
    return std::abs(rect.width()) < epsilon || std::abs(rect.height()) < epsilon;
}

} // namespace

// Collects the layers and asks each one about its lock before the caller moves the first, so a
// refusal halfway through the list leaves the positions as they were. nullopt means refused; an
// empty list is a normal result, for which the callers' move loops do nothing.
std::optional<LayerList> GVDocument::layersToAlign() {
    LayerList layers = selectedLayersForHierarchicalInvoking();
    for (const auto &layer : layers)
        if (layer->checkIfLockedAndStopIfUnlockDeclined()) return std::nullopt;
    return layers;
}

// ---- Edges ---------------------------------------------------------------------------------------

void GVDocument::alignLayerLeftEdgesX(qint64 x) {
    const auto layers = layersToAlign();
    if (!layers) return;
    // Only whole pixels are moved, so a fractional position keeps its fraction: a left edge at
    // 10.7 aligned to 0 moves by -10 to 0.7, and a second run moves it by 0.
    for (const auto &layer : *layers)
        layer->moveByOffset(QPointF(double(toWhole(-layer->opaqueFrame().x()) + x), 0));
}

void GVDocument::alignLayerRightEdgesX(qint64 x) {
    const auto layers = layersToAlign();
    if (!layers) return;
    for (const auto &layer : *layers) {
        const QRectF frame = layer->opaqueFrame();
        // Here the full difference, target minus right edge, is truncated: a right edge at 30.4
        // aligned to 50 moves by 19, to 49.4.
        layer->moveByOffset(QPointF(double(toWhole(double(x) - (frame.x() + frame.width()))), 0));
    }
}

void GVDocument::alignLayerTopEdgesY(qint64 y) {
    const auto layers = layersToAlign();
    if (!layers) return;
    for (const auto &layer : *layers) {
        const QRectF frame = layer->opaqueFrame();
        // The y axis points up in the canvas, so the top edge is y plus height.
        layer->moveByOffset(QPointF(0, double(toWhole(double(y) - (frame.y() + frame.height())))));
    }
}

void GVDocument::alignLayerBottomEdgesY(qint64 y) {
    const auto layers = layersToAlign();
    if (!layers) return;
    for (const auto &layer : *layers)
        layer->moveByOffset(QPointF(0, double(toWhole(-layer->opaqueFrame().y()) + y)));
}

void GVDocument::alignLayerLeftEdges() {
    // Starting from the canvas width caps the edge, so a selection lying wholly to the right of
    // the canvas lines up with its right side. The edge is truncated at each step: frames at 12.8
    // and 40 give 12.
    qint64 edge = toWhole(canvasSize_.width());
    for (const auto &layer : selectedLayersForHierarchicalInvoking())
        edge = toWhole(std::min(double(edge), layer->opaqueFrame().x()));
    alignLayerLeftEdgesX(edge);
}

void GVDocument::alignLayerRightEdges() {
    qint64 edge = 0;
    for (const auto &layer : selectedLayersForHierarchicalInvoking()) {
        const QRectF frame = layer->opaqueFrame();
        edge = toWhole(std::max(double(edge), frame.x() + frame.width()));
    }
    alignLayerRightEdgesX(edge);
}

void GVDocument::alignLayerTopEdges() {
    qint64 edge = 0;
    for (const auto &layer : selectedLayersForHierarchicalInvoking()) {
        const QRectF frame = layer->opaqueFrame();
        edge = toWhole(std::max(double(edge), frame.y() + frame.height()));
    }
    alignLayerTopEdgesY(edge);
}

void GVDocument::alignLayerBottomEdges() {
    qint64 edge = toWhole(canvasSize_.height());
    for (const auto &layer : selectedLayersForHierarchicalInvoking())
        edge = toWhole(std::min(double(edge), layer->opaqueFrame().y()));
    alignLayerBottomEdgesY(edge);
}

// ---- Centres -------------------------------------------------------------------------------------

void GVDocument::alignCenters(bool horizontal) {
    const auto layers = layersToAlign();
    if (!layers) return;
    // The default rectangle has no size, so nearlyEmpty is true for it and the first frame with an
    // area replaces it. Uniting with it directly would pull the union towards the origin.
    QRectF united;
    for (const auto &layer : *layers) {
        const QRectF frame = layer->opaqueFrame();
        if (nearlyEmpty(frame)) continue;
        if (nearlyEmpty(united)) {
            united = frame;
            continue;
        }
        const double left = std::min(united.x(), frame.x()), bottom = std::min(united.y(), frame.y());
        const double right = std::max(united.x() + united.width(), frame.x() + frame.width());
        const double top = std::max(united.y() + united.height(), frame.y() + frame.height());
        united = QRectF(left, bottom, right - left, top - bottom);
    }
    // Frames spanning 10 to 30 and 50 to 101 unite to 10 to 101, and floor(91 × 0.5) + 10 gives
    // the target 55.
    const qint64 target = horizontal ? toWhole(std::floor(united.width() * 0.5) + united.x())
                                     : toWhole(std::floor(united.height() * 0.5) + united.y());
    for (const auto &layer : *layers) {
        const QRectF frame = layer->opaqueFrame();
        const double centre = horizontal ? frame.x() + frame.width() * 0.5 : frame.y() + frame.height() * 0.5;
        // The centre is floored like the target so that the delta is whole: with target 55, a
        // centre at 75.5 counts as 75 and moves by -20.
        const double delta = double(target - toWhole(std::floor(centre)));
        layer->moveByOffset(horizontal ? QPointF(delta, 0) : QPointF(0, delta));
    }
}

void GVDocument::alignLayerHorizontalCenters() {
    alignCenters(true);
}

void GVDocument::alignLayerVerticalCenters() {
    alignCenters(false);
}

// ---- Distribution --------------------------------------------------------------------------------

void GVDocument::distributeCenters(bool horizontal) {
    auto selected = layersToAlign();
    if (!selected) return;
    LayerList layers = *selected;
    // With too few layers to have one between two ends, mock layers centred on (0, 0) and on the
    // canvas's far corner serve as the ends. One layer inside a canvas 100 wide then goes to 50;
    // with an empty selection only the two mocks remain and nothing moves.
    if (layers.size() <= 2) {
        showCanvasNotification(QStringLiteral("Less than three layers selected, using canvas bounds"), 2);
        auto low = std::make_shared<GVMockLayer>();
        low->setOpaqueBounds(QRectF(-10, -10, 20, 20));
        auto high = std::make_shared<GVMockLayer>();
        high->setOpaqueBounds(QRectF(canvasSize_.width() - 10, canvasSize_.height() - 10, 20, 20));
        layers.push_back(low);
        layers.push_back(high);
    }
    auto centreOf = [horizontal](const std::shared_ptr<GVLayer> &layer) {
        const QRectF frame = layer->opaqueFrame();
        return horizontal ? frame.x() + frame.width() * 0.5 : frame.y() + frame.height() * 0.5;
    };
    std::vector<std::pair<double, std::shared_ptr<GVLayer>>> sorted;
    for (const auto &layer : layers)
        sorted.emplace_back(centreOf(layer), layer);
    // Centres less than 1e-6 apart count as equal and keep their selection order, so rounding
    // noise does not swap them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a.first < b.first && b.first - a.first >= 1e-6;
    });
    const qint64 start = toWhole(std::floor(sorted.front().first));
    const qint64 end = toWhole(std::floor(sorted.back().first));
    // Dividing whole numbers drops the remainder, which ends up in the last gap: from 10 to 110
    // with four layers the step is 33, the targets are 43 and 76, and the last gap is 34.
    const double step = double((end - start) / qint64(sorted.size() - 1));
    for (size_t i = 1; i + 1 < sorted.size(); ++i) {
        const auto &layer = sorted[i].second;
        const QRectF frame = layer->opaqueFrame();
        const double target = double(i) * step + double(start);
        const double delta = horizontal ? std::floor(target - frame.width() * 0.5 - frame.x())
                                        : std::floor(target - frame.height() * 0.5 - frame.y());
        layer->moveByOffset(horizontal ? QPointF(delta, 0) : QPointF(0, delta));
    }
}

void GVDocument::alignLayerHorizontalDistributeCenter() {
    distributeCenters(true);
}

void GVDocument::alignLayerVerticalDistributeCenter() {
    distributeCenters(false);
}
