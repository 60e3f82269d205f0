/*
 * Hooks SVG reading and writing into the document and layer code by handing over callbacks. Data
 * meant for an existing document takes one path, whether pasted or read from a file: it is parsed,
 * converted for that document's canvas and given a name. The paste reader then inserts and selects
 * the layer itself, while the file reader returns it for its caller to place. A null layer means
 * that nothing was made or added.
 */
#include "svglayers/GVSVGLayersRegister.h"

#include "document/GVDocument.h"
#include "document/GVMiscDocument.h"
#include "document/GVPasteTextReader.h"
#include "foundation/GVLog.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerInsertionServices.h"
#include "svg/GVSVGParser.h"
#include "svglayers/GVSVGLayerConversion.h"
#include "svglayers/GVSVGReaderOptionsController.h"
#include "svglayers/GVSVGWriter.h"

#include <QFileInfo>

namespace {

// The shape layer of SVG data for an existing document's canvas, named; none when the data is no SVG.
std::shared_ptr<GVShapeLayer> layerOfSVGData(GVDocument &document, const QByteArray &data,
                                             const QString &path, const QString &name) {
    ns::Error error;
    GVSVGDocumentRef tree = GVSVGParser::parseData(data, &error);
    if (!tree) {
        GVLog(QStringLiteral("Could not read the SVG data: %1").arg(error.description()));
        return nullptr;
    }
    // Pasted data comes with an empty path, so the tree's URL stays as the parser left it.
    if (!path.isEmpty()) tree->svgURL = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    auto layers = GVSVGLayerConversion(tree).makeLayersForDocument(document);
    if (layers.empty()) return nullptr;
    layers.front()->setLayerName(name);
    return layers.front();
}

std::shared_ptr<GVLayer> pasteSVG(GVDocument &document, const QByteArray &data) {
    auto layer = layerOfSVGData(document, data, QString(), document.displayName());
    if (!layer) return nullptr;
    std::shared_ptr<GVGroupLayer> group = document.baseGroup();
    if (!group) return nullptr;
    // Without a current layer in a group, the new layer goes to the end of the base group.
    // Otherwise it goes right after the current layer in that layer's own group, so a current
    // layer at index 2 gives index 3.
    size_t index = group->layers().size();
    if (auto current = document.currentLayer()) {
        if (auto parent = current->parentGroup()) {
            group = parent;
            index = current->indexInGroup() + 1;
        }
    }
    if (!group->addAndSelectLayer(layer, index)) return nullptr;
    return layer;
}

} // namespace

void GVSVGLayersRegister() {
    auto &services = GVMiscDocument::services();
    services.showSVGOptions = [](const QByteArray &data, const QString &path, ns::Error *error) {
        return GVSVGReaderOptionsController::showSVGOptionsWithData(data, path, error);
    };
    services.makeDocumentFromSVGData = [](const QByteArray &data, const QString &path, double scale,
                                          double resolution, const QColor &background, ns::Error *error) {
        return GVSVGReaderOptionsController::makeDocumentFromSVGData(data, path, scale, resolution,
                                                                     background, error);
    };
    GVSetPasteSVGReader(pasteSVG);
    GVSetSVGFileLayerReader([](GVDocumentInterface &document, const QByteArray &data,
                               const QString &path) -> std::shared_ptr<GVLayer> {
        // Any other kind of document gets no layer, because the conversion needs a GVDocument. The
        // layer's name drops only the last suffix: "a.b.svg" gives "a.b".
        auto *image = dynamic_cast<GVDocument *>(&document);
        if (!image) return nullptr;
        return layerOfSVGData(*image, data, path, QFileInfo(path).completeBaseName());
    });
    GVDocument::setSVGWriter(
        [](GVDocument &document) { return GVSVGWriter(document.sharedDocument()).SVGData(); });
    GVShapeLayer::setSVGWriter([](const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer &layer) {
        auto document = std::dynamic_pointer_cast<GVDocument>(layer.document());
        return GVSVGWriter(document).SVGRepresentationGraphics(graphics, layer);
    });
}
