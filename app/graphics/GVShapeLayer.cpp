#include "graphics/GVShapeLayer.h"

#include "ci/CIImage.h"
#include "document/GVDocument.h"
#include "document/GVShapeGraphicsPasteboard.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "graphics/GVQuickProcessRun.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVLayerFactories.h"
#include "layers/GVLayerInsertionServices.h"
#include "ns/Dispatch.h"
#include "ns/UndoManager.h"

#include <QUuid>
#include <algorithm>
#include <exception>

GVShapeLayer::GVShapeLayer()
    : drawRectQueue_(std::make_unique<ns::SerialQueue>(
          QStringLiteral("com.kestrelloom.Orvia.GVShapeLayerDrawRectQueue-%1")
              .arg(QUuid::createUuid().toString(QUuid::Id128)))) {
    setUti(GVShapeLayerUTI);
    observeSelections();
}

GVShapeLayer::~GVShapeLayer() {
    ns::NotificationCenter::defaultCenter().removeObserver(selectionObserver_);
    ns::NotificationCenter::defaultCenter().removeObserver(toolObserver_);
    for (const auto &graphic : graphics_)
        if (graphic->layer() == this) graphic->setLayer(nullptr);
    if (creatingGraphic_ && creatingGraphic_->layer() == this) creatingGraphic_->setLayer(nullptr);
}

std::shared_ptr<GVShapeLayer>
GVShapeLayer::layerWithSize(QSizeF size, const std::shared_ptr<GVDocumentInterface> &document) {
    auto layer = std::make_shared<GVShapeLayer>();
    layer->setSize(size);
    layer->setDocument(document);
    return layer;
}

void GVShapeLayer::setDocument(const std::shared_ptr<GVDocumentInterface> &document) {
    GVLayer::setDocument(document);
    for (const auto &graphic : graphics_)
        attach(graphic);
    if (!document) dropDrawContext();
}

void GVShapeLayer::documentIsClosing() {
    // A quick-process run still open gives the undo manager back in working order.
    if (quickProcessRun_) {
        quickProcessRun_->end();
        quickProcessRun_.reset();
    }
    endEditing();
    dropDrawContext();
    GVLayer::documentIsClosing();
    // The graphics let go of the closing layer and document (a graphic kept elsewhere, on an undo
    // step or a pasteboard, no longer points at them).
    for (const auto &graphic : graphics_) {
        if (graphic->layer() == this) graphic->setLayer(nullptr);
        graphic->setDocument(nullptr);
    }
}

void GVShapeLayer::attach(const GVGraphicPtr &graphic) {
    graphic->setDocument(document());
    graphic->setLayer(this);
}

void GVShapeLayer::beep() const {
    if (auto *doc = dynamic_cast<GVDocument *>(document().get())) doc->beep();
}

void GVShapeLayer::dropDrawContext() {
    drawContext_.reset();
    trimBoundsCache_ = QRectF(0, 0, -1, 0);
}

// ---- The graphics list ------------------------------------------------------------------------------

std::ptrdiff_t GVShapeLayer::indexOfGraphic(const GVGraphic *graphic) const {
    for (size_t i = 0; i < graphics_.size(); ++i)
        if (graphics_[i].get() == graphic) return std::ptrdiff_t(i);
    return -1;
}

void GVShapeLayer::insertWithoutUndo(const GVGraphicPtr &graphic, size_t index) {
    graphics_.insert(graphics_.begin() + std::ptrdiff_t(std::min(index, graphics_.size())), graphic);
    sharedGraphics_.reset();
    attach(graphic);
}

void GVShapeLayer::removeWithoutUndo(size_t index) {
    graphics_.erase(graphics_.begin() + std::ptrdiff_t(index));
    sharedGraphics_.reset();
}

void GVShapeLayer::insertGraphic(const GVGraphicPtr &graphic, size_t index) {
    if (!graphic) return;
    index = std::min(index, graphics_.size());
    registerUndo([index](GVLayer &layer) { static_cast<GVShapeLayer &>(layer).removeGraphicAtIndex(index); });
    insertWithoutUndo(graphic, index);
    invalidateGraphic(*graphic);
    setThumbnail(nullptr);
    didChange();
}

void GVShapeLayer::removeGraphicAtIndex(size_t index) {
    if (index >= graphics_.size()) return;
    const GVGraphicPtr graphic = graphics_[index];
    removeWithoutUndo(index);
    // Invalidated while it still knows the layer, which deselects it now that it left the list.
    invalidateGraphic(*graphic);
    graphic->setLayer(nullptr);
    registerUndo([graphic, index](GVLayer &layer) {
        static_cast<GVShapeLayer &>(layer).insertGraphic(graphic, index);
    });
    setThumbnail(nullptr);
    didChange();
}

void GVShapeLayer::removeGraphic(const GVGraphicPtr &graphic) {
    const std::ptrdiff_t index = indexOfGraphic(graphic.get());
    if (index >= 0) removeGraphicAtIndex(size_t(index));
}

void GVShapeLayer::removeGraphics(const std::vector<GVGraphicPtr> &graphics) {
    for (const auto &graphic : graphics)
        removeGraphic(graphic);
}

void GVShapeLayer::moveGraphic(const GVGraphicPtr &graphic, size_t a) {
    const std::ptrdiff_t found = indexOfGraphic(graphic.get());
    if (found < 0) return;
    const size_t b = size_t(found);
    if (a == b) return;
    const size_t undoIndex = a < b ? b + 1 : b;
    registerUndo([graphic, undoIndex](GVLayer &layer) {
        static_cast<GVShapeLayer &>(layer).moveGraphic(graphic, undoIndex);
    });
    removeWithoutUndo(b);
    insertWithoutUndo(graphic, b < a ? a - 1 : a);
    invalidateGraphic(*graphic);
}

void GVShapeLayer::insertGraphics(const std::vector<GVGraphicPtr> &graphics) {
    // Each graphic is added on top as insertGraphic adds it (one undo step each), and the layer tells
    // its change once: a change per graphic measured the whole layer every time (quadratic for an
    // import of thousands).
    bool inserted = false;
    for (const auto &graphic : graphics) {
        if (!graphic) continue;
        const size_t index = graphics_.size();
        registerUndo(
            [index](GVLayer &layer) { static_cast<GVShapeLayer &>(layer).removeGraphicAtIndex(index); });
        insertWithoutUndo(graphic, index);
        invalidateGraphic(*graphic);
        inserted = true;
    }
    if (!inserted) return;
    setThumbnail(nullptr);
    didChange();
}

void GVShapeLayer::replaceGraphic(const GVGraphicPtr &oldGraphic, const GVGraphicPtr &newGraphic) {
    const auto found = std::find_if(graphics_.begin(), graphics_.end(), [&](const GVGraphicPtr &graphic) {
        return graphic == oldGraphic || (graphic && oldGraphic && graphic.get() == oldGraphic.get());
    });
    if (found == graphics_.end() || !newGraphic) {
        beep();
        return;
    }
    const size_t index = size_t(found - graphics_.begin());
    deselectGraphic(oldGraphic.get());
    removeGraphicAtIndex(index);
    insertGraphic(newGraphic, index);
    selectGraphic(newGraphic);
}

void GVShapeLayer::setGraphicsIgnoringUndo(const std::vector<GVGraphicPtr> &graphics) {
    for (const auto &graphic : graphics_)
        if (graphic->layer() == this) graphic->setLayer(nullptr);
    graphics_ = graphics;
    sharedGraphics_.reset();
    for (const auto &graphic : graphics_)
        attach(graphic);
    selectedGraphics_.erase(
        std::remove_if(selectedGraphics_.begin(), selectedGraphics_.end(),
                       [this](const GVGraphicPtr &g) { return indexOfGraphic(g.get()) < 0; }),
        selectedGraphics_.end());
    didChange();
}

std::vector<GVGraphicPtr> GVShapeLayer::graphicsWithClassName(const QString &className) const {
    std::vector<GVGraphicPtr> found;
    for (const auto &graphic : graphics_)
        if (graphic->className() == className) found.push_back(graphic);
    return found;
}

// ---- Invalidation -----------------------------------------------------------------------------------

void GVShapeLayer::appendToClearCacheRect(const QRectF &changed) {
    // Under a chain any change may move processed shapes anywhere: the whole canvas is redrawn.
    const QRectF rect = !processingChain_.empty() && document() ? document()->canvasBounds() : changed;
    // The frame holds the canvas, so a change on the canvas needs no frame: measuring every graphic
    // for each changed one made a change of all graphics (a flip, an import) quadratic.
    const bool onCanvas = document() && GVIntersectsRect(rect, document()->canvasBounds());
    if (!onCanvas && !GVIntersectsRect(rect, frame())) return;
    clearCacheRect_ = needsToClearCache_ ? GVUnionRect(clearCacheRect_, rect) : rect;
    needsToClearCache_ = true;
    trimBoundsCache_ = QRectF(0, 0, -1, 0);
}

void GVShapeLayer::didChangeInRect(const QRectF &canvasRect) {
    if (shouldHaltCanvasUpdates()) return;
    appendToClearCacheRect(canvasRect);
    GVLayer::didChangeInRect(canvasRect);
}

void GVShapeLayer::didChange() {
    if (shouldHaltCanvasUpdates()) return;
    appendToClearCacheRect(frame());
    GVLayer::didChange();
}

void GVShapeLayer::setCanvasNeedsDisplayInRect(const QRectF &canvasRect) {
    appendToClearCacheRect(canvasRect);
    GVLayer::setCanvasNeedsDisplayInRect(canvasRect);
}

void GVShapeLayer::invalidateGraphic(const GVGraphic &graphic) {
    // An undo or redo moves graphics without the loops that keep the selection box up to date.
    if (const ns::UndoManager *undo = undoManager(); undo && (undo->isUndoing() || undo->isRedoing()))
        selectionRectStale_ = true;
    if (suppressChangeNotifications_ || shouldHaltCanvasUpdates()) return;
    const QRectF bounds = graphic.drawingBounds();
    if (bounds.isNull() && (std::isinf(bounds.x()) || std::isnan(bounds.x()))) {
        GVLog(QStringLiteral("Shape returning invalid bounds: %1 (%2, %3, %4, %5)")
                  .arg(graphic.description())
                  .arg(bounds.x())
                  .arg(bounds.y())
                  .arg(bounds.width())
                  .arg(bounds.height()));
        return;
    }
    if (!std::isfinite(bounds.x()) || !std::isfinite(bounds.y()) || !std::isfinite(bounds.width()) ||
        !std::isfinite(bounds.height())) {
        GVLog(QStringLiteral("Shape returning invalid bounds: %1").arg(graphic.description()));
        return;
    }
    didChangeInRect(bounds);
    invalidateGraphicSurface(graphic);
    setThumbnail(nullptr);
    GVLayer::setDirty(true);
}

void GVShapeLayer::graphicForgotDrawingBounds(const GVGraphic &graphic, bool joined) {
    // A graphic joining may find the entry of one that left at its address: the table starts again.
    if (joined) keptBoundsStale_ = true;
    const uint32_t slot = graphic.layerSlot();
    if (slot < keptBounds_.size() && keptBounds_[slot].graphic == &graphic) keptBounds_[slot].good = false;
}

const GVShapeLayer::KeptBoundsEntry &GVShapeLayer::keptBoundsAt(size_t index) {
    if (keptBoundsStale_ || keptBounds_.size() != graphics_.size()) {
        if (keptBoundsStale_) keptBounds_.assign(graphics_.size(), KeptBoundsEntry());
        keptBounds_.resize(graphics_.size());
        keptBoundsStale_ = false;
    }
    KeptBoundsEntry &entry = keptBounds_[index];
    const GVGraphic *graphic = graphics_[index].get();
    if (entry.graphic == graphic && entry.good) return entry;
    if (!graphic) {
        entry = KeptBoundsEntry();
        return entry;
    }
    // The graphic stands only here: an entry of it at its former place goes.
    const uint32_t former = graphic->layerSlot();
    if (former != index && former < keptBounds_.size() && keptBounds_[former].graphic == graphic)
        keptBounds_[former] = KeptBoundsEntry();
    entry.graphic = graphic;
    entry.bounds = graphic->keptDrawingBounds();
    entry.hidden = graphic->hidden();
    // Good while the graphic keeps them and tells this layer when they go.
    entry.good = graphic->drawingBoundsAreKept() && graphic->layer() == this;
    graphic->setLayerSlot(uint32_t(index));
    return entry;
}

void GVShapeLayer::invalidateGraphicSurface(const GVGraphic &graphic) {
    if (indexOfGraphic(&graphic) < 0) deselectGraphic(&graphic);
    GVLayer::setDirty(true);
    // Its outline, knobs and rotation handle on the overlay follow (the selection animation grows them).
    if (GVLayerCanvasServices *services = canvasServices())
        services->setSurfaceNeedsDisplayInCanvasRect(
            GVExpandRect(graphic.rotatedBounds(), selectionSurfaceMargin()));
}

double GVShapeLayer::selectionSurfaceMargin() const {
    const GVLayerCanvasServices *services = canvasServices();
    return 8 + (services ? 50 * services->retinaScale() / std::max(canvasZoom(), 1e-6) : 0);
}

// ---- Bounds of sets of graphics ---------------------------------------------------------------------

namespace {

template <class F> QRectF unionOf(const std::vector<GVGraphicPtr> &graphics, F &&boundsOf) {
    if (graphics.empty()) return QRectF();
    QRectF result = boundsOf(*graphics.front());
    for (size_t i = 1; i < graphics.size(); ++i)
        result = GVUnionRect(result, boundsOf(*graphics[i]));
    return result;
}

} // namespace

QRectF GVShapeLayer::boundsForGraphics(const std::vector<GVGraphicPtr> &graphics) {
    return unionOf(graphics, [](const GVGraphic &g) { return g.bounds(); });
}

QRectF GVShapeLayer::rotatedBoundsForGraphics(const std::vector<GVGraphicPtr> &graphics) {
    return unionOf(graphics, [](const GVGraphic &g) { return g.rotatedBounds(); });
}

QRectF GVShapeLayer::drawingBoundsForGraphics(const std::vector<GVGraphicPtr> &graphics) {
    const QRectF bounds = unionOf(graphics, [](const GVGraphic &g) { return g.keptDrawingBounds(); });
    return GVExpandRect(GVIntegralRect(bounds), 1);
}

QRectF GVShapeLayer::unionWithCanvasFrame() {
    QRectF result = drawingBoundsForGraphics(graphics_);
    if (!styleChain().empty()) result = GVUnionRect(result, frameWithLayerStyles());
    if (document()) result = GVUnionRect(result, document()->canvasBounds());
    return result;
}

// ---- The layer image --------------------------------------------------------------------------------

// What one rasterising pass draws: copies of the visible graphics that meet the region, back to front,
// taken on the calling thread so that the pass shares nothing the main thread edits.
struct GVShapeLayer::DrawPass {
    QRectF region;
    std::vector<GVGraphicPtr> copies;
    std::vector<QRectF> failed;
};

namespace {

QRectF atLeastHundredth(QRectF rect) {
    rect.setWidth(std::max(rect.width(), 0.01));
    rect.setHeight(std::max(rect.height(), 0.01));
    return rect;
}

// The rows of one band of the layer buffer's parallel drawing (as the accumulator numbers them).
constexpr double bandHeight = 100;
// Regions up to this many pixels are drawn on one thread.
constexpr double oneThreadArea = 512 * 512;

// Draws the copies into the context; answers the areas of those whose drawing failed.
void drawCopies(const std::vector<GVGraphicPtr> &copies, cg::Context &context, std::vector<QRectF> &failed) {
    for (const auto &graphic : copies) {
        context.saveGState();
        try {
            graphic->drawInCanvas(context);
        } catch (const std::exception &exception) {
            GVLog(QStringLiteral("A shape could not be drawn: %1").arg(QString::fromUtf8(exception.what())));
            failed.push_back(graphic->drawingBounds());
        } catch (...) {
            GVLog(QStringLiteral("A shape could not be drawn."));
            failed.push_back(graphic->drawingBounds());
        }
        context.restoreGState();
    }
}

} // namespace

void GVShapeLayer::drawRect(const QRectF &rect, cg::Context &context) {
    DrawPass pass;
    pass.region = rect;
    const QRectF region = atLeastHundredth(rect);
    auto take = [&](const GVGraphicPtr &graphic, const QRectF &bounds, bool hidden) {
        if (!graphic || hidden) return;
        if (!GVIntersectsRect(atLeastHundredth(bounds), region)) return;
        GVGraphicPtr copy = graphic->copy();
        if (!copy) return;
        copy->setDocument(graphic->document());
        copy->setHidden(false);
        pass.copies.push_back(copy);
    };
    const DrawnGraphics drawn = drawnGraphics();
    drawn.forEach(*this, take);

    drawRectQueue_->sync([&pass, &context] {
        context.saveGState();
        context.setBlendMode(cg::BlendMode::Normal);
        context.clipToRect(pass.region);
        drawCopies(pass.copies, context, pass.failed);
        context.restoreGState();
    });

    if (!pass.failed.empty()) {
        beep();
        // The failed areas stay pending, so that the next pass tries them again.
        for (const QRectF &area : pass.failed)
            appendToClearCacheRect(area.intersected(pass.region));
    }
}

QRectF GVShapeLayer::drawRegionInBands(const QRectF &region, const DrawnGraphics &drawn) {
    // Every band of the buffer meeting the region gets copies of its own of the graphics meeting it,
    // taken here on the calling thread with their outlines built, so that the bands drawn at once on
    // the shared pool share no graphic, no path cache and nothing the main thread edits.
    const QRectF extent = drawContext_->extent();
    const QRectF clipped = atLeastHundredth(region).intersected(extent);
    // A small region (the redraw after a graphic moved) is drawn on one thread from one copy of each
    // graphic, band after band as the pool draws them (the same pixels): on a thread of its own each
    // band waits for one more thread to be woken, and needs copies of its own.
    const bool oneThread = clipped.width() * clipped.height() <= oneThreadArea;
    // A region of a few bands (the step of a drag, a changed graphic) is drawn in one piece: each
    // graphic meeting it is filled and stroked once instead of once for every band it meets.
    if (!clipped.isEmpty() &&
        std::floor(clipped.bottom() / bandHeight) - std::floor(clipped.top() / bandHeight) < 3)
        return drawRegionInOnePiece(clipped, region, drawn);
    const size_t bandCount = size_t(std::ceil(extent.height() / bandHeight));
    std::vector<std::vector<GVGraphicPtr>> bands(bandCount);
    QRectF drawnBounds;
    bool first = true;
    drawn.forEach(*this, [&](const GVGraphicPtr &graphic, const QRectF &bounds, bool hidden) {
        if (!graphic) return;
        drawnBounds = first ? bounds : GVUnionRect(drawnBounds, bounds);
        first = false;
        if (hidden) return;
        const QRectF area = atLeastHundredth(bounds).intersected(clipped);
        if (area.isEmpty()) return;
        const size_t first = size_t(std::max(0.0, std::floor((area.top() - extent.top()) / bandHeight)));
        const size_t last = std::min(
            bandCount - 1, size_t(std::max(0.0, std::floor((area.bottom() - extent.top()) / bandHeight))));
        GVGraphicPtr shared;
        for (size_t band = first; band <= last && band < bandCount; ++band) {
            GVGraphicPtr copy = shared;
            if (!copy) {
                copy = graphic->copy();
                if (!copy) break;
                copy->setDocument(graphic->document());
                copy->setHidden(false);
                copy->bezierPath();
                if (oneThread) shared = copy;
            }
            bands[band].push_back(std::move(copy));
        }
    });
    std::vector<std::vector<QRectF>> failed(bandCount);
    const auto drawBand = [&](const cg::BitmapContextRef &context, const QRectF &band) {
        const size_t index = size_t(band.top() / bandHeight);
        if (index >= bandCount || bands[index].empty() || !GVIntersectsRect(band, clipped)) return;
        context->saveGState();
        context->setBlendMode(cg::BlendMode::Normal);
        context->clipToRect(clipped);
        drawCopies(bands[index], *context, failed[index]);
        context->restoreGState();
    };
    drawRectQueue_->sync([&] {
        if (!oneThread) {
            drawContext_->drawCGParallelInContextWithBlock(drawBand, clipped);
            return;
        }
        // The bands the parallel drawing gives the region (a row more on each side).
        const double top = std::max(0.0, std::floor((clipped.top() - 1) / bandHeight));
        const double bottom =
            std::min(double(bandCount) - 1, std::floor((clipped.bottom() + 1) / bandHeight));
        drawContext_->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
            ns::dispatchSyncForPainting([&] {
                for (double i = top; i <= bottom; ++i) {
                    const QRectF band(0, i * bandHeight, extent.width(), bandHeight);
                    context->saveGState();
                    context->clipToRect(band);
                    drawBand(context, band);
                    context->restoreGState();
                }
            });
        });
    });
    bool anyFailed = false;
    for (const auto &areas : failed)
        for (const QRectF &area : areas) {
            appendToClearCacheRect(area.intersected(region));
            anyFailed = true;
        }
    if (anyFailed) beep();
    return drawnBounds;
}

QRectF GVShapeLayer::drawRegionInOnePiece(const QRectF &clipped, const QRectF &region,
                                          const DrawnGraphics &drawn) {
    std::vector<GVGraphicPtr> copies;
    QRectF drawnBounds;
    bool first = true;
    drawn.forEach(*this, [&](const GVGraphicPtr &graphic, const QRectF &bounds, bool hidden) {
        if (!graphic) return;
        drawnBounds = first ? bounds : GVUnionRect(drawnBounds, bounds);
        first = false;
        if (hidden || atLeastHundredth(bounds).intersected(clipped).isEmpty()) return;
        GVGraphicPtr copy = graphic->copy();
        if (!copy) return;
        copy->setDocument(graphic->document());
        copy->setHidden(false);
        copies.push_back(std::move(copy));
    });
    std::vector<QRectF> failed;
    if (!copies.empty())
        drawRectQueue_->sync([&] {
            drawContext_->drawCGBandWithBlock(
                [&](const cg::BitmapContextRef &context, const QRectF &) {
                    context->setBlendMode(cg::BlendMode::Normal);
                    context->clipToRect(clipped);
                    drawCopies(copies, *context, failed);
                },
                clipped);
        });
    for (const QRectF &area : failed)
        appendToClearCacheRect(area.intersected(region));
    if (!failed.empty()) beep();
    return drawnBounds;
}

std::shared_ptr<GVImageAccumulator> GVShapeLayer::drawContextWithExtent(const QRectF &extent) {
    const GVGroupLayer::DocumentFacts facts = GVGroupLayer::documentFacts(document());
    auto accumulator = GVImageAccumulator::initWithExtent(extent, facts.format, facts.colorSpace,
                                                          facts.contextOptions, false);
    if (accumulator) accumulator->setName(layerName());
    return accumulator;
}

ci::CIImagePtr GVShapeLayer::CIImage() {
    if (!document()) return emptyBaseImageOfDocument();
    const QRectF canvas = document()->canvasBounds();
    if (needsToClearCache_ || !drawContext_) {
        QRectF region = needsToClearCache_ ? GVIntegralRect(clearCacheRect_) : canvas;
        if (drawContext_ && drawContext_->extent().size() != canvas.size()) drawContext_.reset();
        if (drawContext_) {
            drawContext_->clearRect(region);
        } else {
            drawContext_ = drawContextWithExtent(canvas);
            if (!drawContext_) return emptyBaseImageOfDocument();
            drawContext_->setIgnoreTrimOpts(true);
            region = canvas;
        }
        // Cleared before the pass: a graphic that fails to draw records its area again.
        needsToClearCache_ = false;
        const QRectF drawnBounds = drawRegionInBands(region, drawnGraphics());
        // As drawingBoundsForGraphics(drawn), from the bounds the pass measured.
        trimBoundsCache_ = GVIntegralRect(GVExpandRect(GVExpandRect(GVIntegralRect(drawnBounds), 1), 1));
    }
    if (trimBoundsCache_.width() < 0) {
        std::vector<GVGraphicPtr> drawn = processingChain_.empty() ? graphics_ : processedShapes();
        if (creatingGraphic_) drawn.push_back(creatingGraphic_);
        trimBoundsCache_ = GVIntegralRect(GVExpandRect(drawingBoundsForGraphics(drawn), 1));
    }
    return cropImage(drawContext_->image(), trimBoundsCache_);
}

ci::CIImagePtr GVShapeLayer::CIImageForThumbnail() {
    if (!drawContext_) return CIImage();
    return drawContext_->image();
}

// ---- Layer-level operations -------------------------------------------------------------------------

void GVShapeLayer::setStyleChain(GVLayerFilterChain chain) {
    GVLayer::setStyleChain(std::move(chain));
    didChangeInRect(document() ? document()->canvasBounds() : QRectF());
}

void GVShapeLayer::setBitDepthMode(int mode) {
    GVLayer::setBitDepthMode(mode);
    dropDrawContext();
    setNeedsDisplayInCanvas();
}

void GVShapeLayer::setPreviewColorProfileChanges(const QVariantMap &changes) {
    GVLayer::setPreviewColorProfileChanges(changes);
    dropDrawContext();
    didChange();
}

void GVShapeLayer::canvasDidResize() {
    GVLayer::canvasDidResize();
    // The next image finds the buffer's size wrong and rebuilds it.
    appendToClearCacheRect(frame());
}

void GVShapeLayer::cropToRect(const QRectF &canvasRect) {
    GVLayer::cropToRect(canvasRect);
    const QPointF origin = canvasRect.topLeft();
    if (std::abs(origin.x()) <= 1e-6 && std::abs(origin.y()) <= 1e-6) return;
    for (const auto &graphic : graphics_) {
        graphic->beginChangeTransaction();
        graphic->moveBy(-origin, true);
        graphic->commitChangeTransaction();
    }
    for (const GVShapeProcessorPtr &processor : processingChain_)
        processor->moveBy(-origin);
    setNeedsDisplayInCanvas();
}

void GVShapeLayer::cropLayerToRect(const QRectF &rect) {
    GVLayer::cropLayerToRect(rect);
    std::vector<GVGraphicPtr> outside;
    for (const auto &graphic : graphics_)
        if (!graphic->intersectsWithRect(rect)) outside.push_back(graphic);
    removeGraphics(outside);
}

void GVRegisterShapeLayer() {
    // Shape graphics pasted or dropped into a group become a shape layer of their own.
    GVLayerInsertionServices insertion = GVLayerInsertion();
    insertion.shapeGraphicsReader = [](GVDocumentInterface &document,
                                       const ns::Pasteboard &pasteboard) -> std::shared_ptr<GVLayer> {
        auto layer = GVShapeLayer::layerWithSize(document.canvasBounds().size(), document.shared_from_this());
        // Filling the new layer is no step of its own: the group's insertion of it is the step.
        const std::shared_ptr<ns::UndoManager> undo = document.sharedUndoManager();
        if (undo) undo->disableUndoRegistration();
        const bool pasted = layer->pasteGraphicsFromPasteboard(pasteboard);
        if (undo) undo->enableUndoRegistration();
        if (!pasted || layer->graphics().empty()) return nullptr;
        layer->clearSelection();
        return layer;
    };
    GVSetLayerInsertionServices(std::move(insertion));
    GVRegisterLayerFactory(
        GVShapeLayerUTI, [](QSizeF size, const std::shared_ptr<GVDocumentInterface> &document) {
            return std::static_pointer_cast<GVLayer>(GVShapeLayer::layerWithSize(size, document));
        });
    GVSetShapeGraphicsPasteboard({[](GVLayer &layer, ns::Pasteboard &pasteboard) {
                                      auto *shapes = dynamic_cast<GVShapeLayer *>(&layer);
                                      return shapes && shapes->copyGraphicsToPasteboard(pasteboard);
                                  },
                                  [](GVLayer &layer, const ns::Pasteboard &pasteboard) {
                                      auto *shapes = dynamic_cast<GVShapeLayer *>(&layer);
                                      return shapes && shapes->pasteGraphicsFromPasteboard(pasteboard);
                                  },
                                  [](GVLayer &layer, const ns::Pasteboard &pasteboard) {
                                      auto *shapes = dynamic_cast<GVShapeLayer *>(&layer);
                                      return shapes && shapes->pastePDFFilesFromPasteboard(pasteboard);
                                  },
                                  [](GVLayer &layer, GVLayer &other) {
                                      auto *shapes = dynamic_cast<GVShapeLayer *>(&layer);
                                      auto *from = dynamic_cast<GVShapeLayer *>(&other);
                                      return shapes && from && shapes->pasteOnShapeLayer(*from);
                                  },
                                  [](GVLayer &layer, const ns::Pasteboard &pasteboard) {
                                      auto *shapes = dynamic_cast<GVShapeLayer *>(&layer);
                                      return shapes && shapes->readShapeProccessorsFromPasteboard(pasteboard);
                                  }});
}
