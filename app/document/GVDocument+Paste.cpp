// Paste: the document decides from the pasteboard's types which one kind of paste happens and where
// the result lands; the receiving group makes the layers. In quick mask every paste goes into the
// selection. Kinds whose readers belong to subsystems not built yet (SVG, text) are logged as not
// supported and paste nothing.

#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "document/GVNativeFormat.h"
#include "document/GVPasteTextReader.h"
#include "document/GVPasteboardHelper.h"
#include "document/GVShapeGraphicsPasteboard.h"
#include "foundation/GVLog.h"
#include "foundation/KLFileUtilities.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVLayerFactories.h"
#include "layers/GVMaskLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/Pasteboard.h"

#include <QApplication>
#include <QColor>
#include <QMimeData>
#include <cmath>

namespace {

// Each of these strings has to equal the type name that the copying side puts on the pasteboard. A
// changed spelling raises no error: the type simply stops matching in pasteReturningLayer.
const QString layerStyleListTag = QStringLiteral("orvia.layerStylesList");
const QString layerProcessListTag = QStringLiteral("orvia.layerProcessList");
const QString fileURLType = QStringLiteral("public.file-url");
const QString tiffType = QStringLiteral("public.tiff");
const QString pngType = QStringLiteral("public.png");
const QString illustratorSVGType = QStringLiteral("com.adobe.illustrator.svg");
const QString svgType = QStringLiteral("public.svg-image");
const QString pdfType = QStringLiteral("com.adobe.pdf");
const QString colorType = QStringLiteral("com.apple.cocoa.pasteboard.color");
const QString rtfType = QStringLiteral("public.rtf");
const QString stringType = QStringLiteral("public.utf8-plain-text");
const QString icnsType = QStringLiteral("com.apple.icns");

GVLayerCanvasServices *canvasServicesOf(const GVDocument &document) {
    // The cast answers null both when the document has no canvas and when its canvas does not
    // offer these services, so callers test the pointer before use.
    return dynamic_cast<GVLayerCanvasServices *>(document.canvas().get());
}

// Inserts the pasteboard next to the layer: on top inside a group, else right above it in its group.
std::shared_ptr<GVLayer> insertNextTo(const std::shared_ptr<GVLayer> &layer, GVDocument &document,
                                      const ns::Pasteboard &pasteboard) {
    // An index equal to the group's layer count means on top. With no layer to stand next to, the
    // picture therefore lands on top of the base group.
    if (!layer)
        return document.baseGroup()->insertImageFromPasteboard(
            pasteboard, document.baseGroup()->layers().size(), std::nullopt, false);
    if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(layer))
        return group->insertImageFromPasteboard(pasteboard, group->layers().size(), std::nullopt, false);
    // A layer without a parent group falls back to the base group, so the insertion has a receiver
    // in every case.
    auto parent = layer->parentGroup();
    if (!parent) parent = document.baseGroup();
    return parent->insertImageFromPasteboard(pasteboard, layer->indexInGroup() + 1, std::nullopt, false);
}

// Shape graphics go into the current shape layer; over any other layer into a new shape layer above
// it, which is answered.
std::shared_ptr<GVLayer> pasteShapeGraphics(GVDocument &document, const ns::Pasteboard &pasteboard) {
    const GVShapeGraphicsPasteboard &operations = GVInstalledShapeGraphicsPasteboard();
    const GVLayerFactory factory = GVLayerFactoryForType(GVShapeLayerUTI);
    // Both the paste operation and the layer factory are needed, and they are tested before
    // anything changes, so an unsupported paste leaves the document as it was.
    if (!operations.paste || !factory) {
        GVLog(QStringLiteral("Pasting shape graphics is not supported yet"));
        return nullptr;
    }
    auto current = document.currentLayer();
    // Pasting into an existing shape layer answers null although the paste took place, because
    // there is no new layer for the caller to select.
    if (current && current->isShape()) {
        operations.paste(*current, pasteboard);
        return nullptr;
    }
    auto layer = factory(document.canvasSize(), document.sharedDocument());
    if (!layer) return nullptr;
    // The parent is chosen in three steps: the current layer's own group, then the current layer
    // itself if it is a group, then the base group if neither gave one.
    auto parent = current ? current->parentGroup() : nullptr;
    if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(current)) parent = group;
    if (!parent) parent = document.baseGroup();
    // The comparison tells the two placements apart. If the current layer is a sibling at index 2,
    // the new layer gets index 3. If the current layer is the receiving group and holds 4 layers,
    // the new one gets index 4, on top inside it.
    const size_t index =
        current && parent.get() != current.get() ? current->indexInGroup() + 1 : parent->layers().size();
    // The layer joins the group before the shapes are pasted into it. If the group refuses it,
    // nothing is pasted and the new layer is dropped.
    if (!parent->addLayer(layer, index)) return nullptr;
    operations.paste(*layer, pasteboard);
    return layer;
}

} // namespace

void GVDocument::paste() {
    // Some branches of pasteReturningLayer select their result themselves, but pasted pictures and
    // new shape layers are only returned. The selection here covers those. Null means there is no
    // new layer, not that the paste failed.
    if (auto layer = pasteReturningLayer(ns::Pasteboard::generalPasteboard())) selectLayer(layer);
}

void GVDocument::pasteAsPlainText() {
    std::unique_ptr<QMimeData> plain =
        GVPasteboardByRemovingRichText(ns::Pasteboard::generalPasteboard().mimeData());
    if (!plain) return;
    // The stripped copy goes onto a pasteboard of its own, so the general one keeps its rich text
    // for the next ordinary paste. The data object is declared before this handle and is therefore
    // destroyed after it. The pasteboard must be released at the end, so a new early return below
    // has to release it too.
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    pasteboard->setMimeData(plain.get());
    if (auto layer = pasteReturningLayer(*pasteboard)) selectLayer(layer);
    pasteboard->releaseGlobally();
}

std::shared_ptr<GVLayer> GVDocument::pasteReturningLayer() {
    // The flag is static, so the beep and the notice come once per run of the program, not once
    // per document. Later calls go straight to the general pasteboard.
    static bool told = false;
    if (!told) {
        told = true;
        QApplication::beep();
        GVLog(QStringLiteral(
            "pasteReturningLayer: is not a public API. Neither is "
            "pasteReturningLayer:usingPasteboard:, but you should use that one instead because "
            "this implementation will be going away."));
    }
    return pasteReturningLayer(ns::Pasteboard::generalPasteboard());
}

std::shared_ptr<GVLayer> GVDocument::pasteReturningLayer(const ns::Pasteboard &pasteboard) {
    // Quick mask is asked about before the types are read, so there even shapes or text take the
    // selection route, which handles them only if they yield an image. Without canvas services the
    // normal paste follows.
    GVLayerCanvasServices *services = canvasServicesOf(*this);
    if (services && services->inQuickMask()) {
        pasteToSelectionFromPasteboard(pasteboard);
        return nullptr;
    }
    // PNG follows TIFF: programs here often offer a copied picture as PNG only.
    QString type = pasteboard.availableTypeFromArray(
        {GVShapeLayerPasteboardType, GVLayerSessionIdPasteboardType, layerStyleListTag, layerProcessListTag,
         fileURLType, tiffType, pngType, illustratorSVGType, svgType, pdfType, colorType, rtfType, stringType,
         icnsType});
    // Leaving here comes before the shape selections are cleared, so a pasteboard with nothing
    // usable changes nothing.
    if (type.isEmpty()) {
        GVLog(QStringLiteral("No valid type on the pasteboard (%1 available)")
                  .arg(pasteboard.types().join(QStringLiteral(", "))));
        return nullptr;
    }
    // Markup copied from a text editor arrives as plain text. The search covers the whole string,
    // so a prolog ahead of the svg tag does no harm; it is case-sensitive.
    if (type == stringType && pasteboard.stringForType(stringType).contains(QLatin1String("<svg")))
        type = svgType;
    // A pasted colour leaves the selections inside shape layers standing. Every other kind clears
    // them in all shape layers of the document, and does so before pasting, so that what the paste
    // itself may select is not wiped out.
    if (type != colorType)
        for (const auto &layer : baseGroup()->allLayers())
            if (layer->isShape()) layer->clearSelection();

    std::shared_ptr<GVLayer> result;
    if (type == GVShapeLayerPasteboardType) {
        result = pasteShapeGraphics(*this, pasteboard);
    } else if (type == GVLayerSessionIdPasteboardType) {
        // This branch asks for currentLayer and not currentLayerOrMask, so copied layers become
        // layers again even while a mask is being edited.
        result = insertNextTo(currentLayer(), *this, pasteboard);
        if (result) selectLayer(result);
    } else if (type == layerStyleListTag) {
        // Styles alter the selected layers in place. The result stays null, and with nothing
        // selected the loop does nothing.
        for (const auto &layer : selectedLayers())
            layer->readLayerStyleFromPasteboard(pasteboard.mimeData());
    } else if (type == layerProcessListTag) {
        // Processor chains go onto the selected shape layers; other layers have no chain.
        if (const auto &paste = GVInstalledShapeGraphicsPasteboard().pasteProcessors)
            for (const auto &layer : selectedLayers())
                if (layer->isShape()) paste(*layer, pasteboard);
    } else if (type == colorType) {
        // Missing data and data that holds no colour both end as an invalid QColor, which is
        // ignored. A valid one takes effect only if the current layer is a bitmap layer.
        const QMimeData *data = pasteboard.mimeData();
        const QColor color = data ? qvariant_cast<QColor>(data->colorData()) : QColor();
        if (color.isValid())
            if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(currentLayer()))
                bitmap->pasteColor(color);
    } else if (type == rtfType || type == stringType) {
        if (const GVPasteTextReader &reader = GVInstalledPasteTextReader())
            result = reader(*this, pasteboard, type);
        else
            GVLog(QStringLiteral("Pasting text is not supported yet"));
        if (result) selectLayer(result);
    } else if (type == illustratorSVGType || type == svgType) {
        const GVPasteSVGReader &reader = GVInstalledPasteSVGReader();
        if (!reader) {
            GVLog(QStringLiteral("Pasting SVG is not supported yet"));
            return nullptr;
        }
        result = reader(*this, pasteboard.dataForType(type));
        if (result) selectLayer(result);
    } else {
        // File URLs, TIFF, PNG, PDF and icon data end up here. The mask counts as the target in
        // this branch: if it is current, the picture replaces its image and no layer is made. An
        // unreadable picture leaves the mask alone.
        auto layer = currentLayerOrMask();
        if (layer && layer->isMask()) {
            // The image goes into the mask's pixels.
            if (cg::ImageRef image = GVCreateImageFromPasteboard(pasteboard.mimeData()))
                std::static_pointer_cast<GVBitmapLayer>(layer)->setCGImage(image);
        } else {
            result = insertNextTo(layer, *this, pasteboard);
        }
    }
    // The redraw is asked for even when the result is null, since styles, processors, colours and
    // mask images change the picture without making a layer.
    if (auto view = canvas()) view->setNeedsDisplay();
    return result;
}

void GVDocument::pasteInto() {
    // Without a mask image the rectangle stays empty, so a missing selection and one less than a
    // pixel wide or high are turned away by the same test. The rectangle is a copy and stays
    // usable after the selection is cleared at the end.
    const QRectF selection = canvasSelectionMaskImage() ? canvasSelectionBounds() : QRectF();
    if (selection.width() < 1 || selection.height() < 1) {
        GVLog(QStringLiteral("No selection to paste into"));
        return;
    }
    auto current = currentLayer();
    auto parent = current ? current->parentGroup() : nullptr;
    if (!parent) parent = baseGroup();
    // Unlike insertNextTo, a current group is not entered: the picture goes above the group, into
    // the group's own parent.
    const size_t index = current ? current->indexInGroup() + 1 : parent->layers().size();
    auto layer =
        parent->insertImageFromPasteboard(ns::Pasteboard::generalPasteboard(), index, std::nullopt, false);
    if (!layer) return;
    auto selectionMask = canvasSelectionMask();
    // The mask has the size of the canvas, not of the picture, so the selection's coverage fits it
    // without any shift. Only the picture is moved below.
    auto mask = GVMaskLayer::layerWithSize(canvasSize(), sharedDocument());
    layer->setMask(mask);
    layer->setMaskIsLinked(false);
    layer->setMaskIsEnabled(true);
    if (selectionMask) mask->setCIImage(mask->CIImageFromCoverage(selectionMask->CIImageForMasking()));
    if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer)) {
        const QSizeF size = bitmap->bounds().size();
        // The picture is centred on the selection and rounded down to whole pixels, also when it
        // is the larger of the two. With a selection at x 100 and 50 wide, a picture 20 wide
        // starts at 115; one 81 wide gives 84.5 and starts at 84.
        bitmap->setDrawDelta(QPointF(std::floor(selection.x() + (selection.width() - size.width()) * 0.5),
                                     std::floor(selection.y() + (selection.height() - size.height()) * 0.5)));
    }
    // Clearing has to come last, because the layer's mask is filled from the selection mask above.
    if (GVLayerCanvasServices *services = canvasServicesOf(*this)) services->clearSelection();
}

void GVDocument::pasteToSelectionFromPasteboard(const ns::Pasteboard &pasteboard) {
    // The picture is decoded first, so unreadable data leaves the selection untouched. The bitmap
    // layer made below only carries the image to the selection mask, placed at the canvas origin;
    // it is not added to a group.
    cg::ImageRef image = GVCreateImageFromPasteboard(pasteboard.mimeData());
    if (!image) return;
    auto selectionMask = canvasSelectionMask();
    if (!selectionMask) return;
    selectionMask->pasteLayerOnTop(GVBitmapLayer::layerWithImage(image, QPointF(0, 0), sharedDocument()));
}

void GVDocument::copyMerged() {
    GVPasteboardHelper::pasteboardHelperForDocument(sharedDocument())
        ->copyMergedToPasteboard(ns::Pasteboard::generalPasteboard());
}

void GVDocument::copyLayers() {
    GVPasteboardHelper::pasteboardHelperForDocument(sharedDocument())
        ->copyToPasteboard(ns::Pasteboard::generalPasteboard());
}

// ---- The text reader of the folder above ----

static GVPasteTextReader &pasteTextReader() {
    // A static inside a function is built on the first call, so a reader can be installed during
    // start-up whatever the order in which files initialise. Until then the slot is empty, tests
    // false, and the paste is logged as not supported.
    static GVPasteTextReader reader;
    return reader;
}

void GVSetPasteTextReader(GVPasteTextReader reader) {
    pasteTextReader() = std::move(reader);
}

// The reference points at the slot itself, not at a copy, so a later installation shows through
// it. The SVG reader and the shape operations are handed out in the same way.
const GVPasteTextReader &GVInstalledPasteTextReader() {
    return pasteTextReader();
}

static GVPasteSVGReader &pasteSVGReader() {
    static GVPasteSVGReader reader;
    return reader;
}

void GVSetPasteSVGReader(GVPasteSVGReader reader) {
    pasteSVGReader() = std::move(reader);
}

const GVPasteSVGReader &GVInstalledPasteSVGReader() {
    return pasteSVGReader();
}

// ---- The shape graphics' clipboard of the folder above ----

static GVShapeGraphicsPasteboard &shapeGraphicsPasteboard() {
    static GVShapeGraphicsPasteboard operations;
    return operations;
}

// The whole set is replaced at once. A member left empty switches off just its own kind of paste,
// since paste and pasteProcessors are tested separately before use.
void GVSetShapeGraphicsPasteboard(GVShapeGraphicsPasteboard operations) {
    shapeGraphicsPasteboard() = std::move(operations);
}

const GVShapeGraphicsPasteboard &GVInstalledShapeGraphicsPasteboard() {
    return shapeGraphicsPasteboard();
}
