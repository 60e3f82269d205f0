// The window's part of the shape layers: the maker of shape layers for the layer commands ("New Shape
// Layer" makes a real shape layer of the canvas size, "Rasterize Shape Layer" takes the layer's
// graphics drawn afresh), the palette a shape layer reaches through its document, and the window
// services that ask about shape layers.

#include "canvas/GVAction.h"
#include "canvas/GVCanvas.h"
#include "document/GVActionContext.h"
#include "document/GVDocument.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapePaletteInterface.h"
#include "window/GVLayerCommands.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

void GVInstallShapeLayerFactory() {
    GVShapeLayerFactory factory;
    factory.make = [](QSizeF size, const std::shared_ptr<GVDocument> &document) -> std::shared_ptr<GVLayer> {
        return GVShapeLayer::layerWithSize(size, document);
    };
    factory.newImageForGraphics = [](GVLayer &layer, const QRectF &bounds) -> cg::ImageRef {
        auto *shapes = dynamic_cast<GVShapeLayer *>(&layer);
        return shapes ? shapes->newImageRefForGraphics(shapes->graphics(), bounds, true) : nullptr;
    };
    // The processed shapes become the layer's graphics and the chain is emptied (before rasterizing,
    // so that the bitmap shows what the layer showed).
    factory.commitProcess = [](GVLayer &layer) {
        if (auto *shapes = dynamic_cast<GVShapeLayer *>(&layer); shapes && !shapes->processors().empty())
            shapes->commitProcess();
    };
    GVShapeLayerFactory::install(std::move(factory));

    // A shape layer's palette is the tool palette of its document's window.
    GVShapePaletteInterface::installProvider(
        [](const GVDocumentInterface *document) -> GVShapePaletteInterface * {
            auto *gv = dynamic_cast<const GVDocument *>(document);
            auto controller =
                gv ? std::dynamic_pointer_cast<GVWindowController>(gv->windowController()) : nullptr;
            return controller ? controller->paletteController() : nullptr;
        });
    // Selecting graphics during bulk and tracking actions skips the per-graphic side effects.
    GVGraphicSetCurrentActionGeneralTypeProvider([] {
        const auto context = GVActionContext::currentContext();
        const auto action = context ? context->currentAction() : nullptr;
        return action ? action->actionGeneralType() : 0;
    });
    // Colours dropped on the canvas reach the graphic under the pointer on the current shape layer.
    GVCanvas::DropHooks &drops = GVCanvas::dropHooks();
    if (!drops.graphicUnderPoint)
        drops.graphicUnderPoint = [](GVCanvas *canvas, QPointF point) -> std::shared_ptr<void> {
            const auto document = canvas ? canvas->document() : nullptr;
            auto *shapes = document ? dynamic_cast<GVShapeLayer *>(document->currentLayer().get()) : nullptr;
            if (!shapes) return nullptr;
            GVGraphicPtr graphic = shapes->graphicUnderPoint(point, false);
            // The layer goes with the graphic, so that the drop reaches the layer that holds it.
            return graphic ? std::make_shared<std::pair<std::shared_ptr<GVLayer>, GVGraphicPtr>>(
                                 document->currentLayer(), graphic)
                           : nullptr;
        };
    if (!drops.setGraphicColor)
        drops.setGraphicColor = [](const std::shared_ptr<void> &token, const QColor &color, bool stroke) {
            const auto *held =
                static_cast<const std::pair<std::shared_ptr<GVLayer>, GVGraphicPtr> *>(token.get());
            auto *shapes = held ? dynamic_cast<GVShapeLayer *>(held->first.get()) : nullptr;
            if (!shapes || !held->second) return;
            const cg::Color opaque = cg::Color::fromQColor(color).withAlpha(1);
            if (stroke)
                held->second->setStrokeColor(opaque);
            else
                held->second->setFillColor(opaque);
        };
    auto &services = GVWindowServices::shared();
    if (!services.isShapeLayer)
        services.isShapeLayer = [](const GVLayer &layer) {
            return dynamic_cast<const GVShapeLayer *>(&layer) != nullptr;
        };
    if (!services.selectedGraphicsOfLayer)
        services.selectedGraphicsOfLayer = [](const GVLayer &layer) -> GVSelectedGraphics {
            auto *shapes = dynamic_cast<const GVShapeLayer *>(&layer);
            return shapes ? shapes->selectedGraphics() : GVSelectedGraphics{};
        };
    if (!services.endEditingOfLayer)
        services.endEditingOfLayer = [](GVLayer &layer) {
            if (auto *shapes = dynamic_cast<GVShapeLayer *>(&layer)) shapes->endEditing();
        };
}
