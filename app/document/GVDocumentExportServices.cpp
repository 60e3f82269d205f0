/*
 * Gives the layers' file export its encoder, its image writer and its native-file writer as
 * callbacks, so layer code can use them without calling the document code directly. The first two
 * pass their arguments straight on; the third builds a temporary document, writes it and closes
 * it.
 */
#include "document/GVDocumentExportServices.h"

#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVLog.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerFileServices.h"

namespace {

// A native document of one layer holding the image, with the size, resolution, depth and colour space
// of the document the layer came from.
bool writeOneLayerNativeFile(const cg::ImageRef &image, const QString &path, GVDocumentInterface *source) {
    if (!image) return false;
    auto document = GVDocument::create();
    // Null when there is no source or it is not a GVDocument. The image's own size and colour
    // space then serve, and depth and resolution stay as a new document has them.
    auto *from = dynamic_cast<GVDocument *>(source);
    document->setColorSpace(from && from->colorSpace() ? from->colorSpace() : image->colorSpace());
    if (from) {
        document->setBitDepthMode(from->bitDepthMode());
        document->setDpi(from->dpi());
    }
    document->setCanvasSize(from ? from->canvasSize()
                                 : QSizeF(double(image->width()), double(image->height())));
    auto layer = GVBitmapLayer::layerWithImage(image, QPointF(0, 0), document);
    layer->setLayerName(QStringLiteral("Layer"));
    document->baseGroup()->addLayer(layer);
    document->removeAllUndoActions();
    ns::Error error;
    // The result is kept so that the temporary document is closed after a failed write as well.
    const bool ok = document->gvwriteOrviaFileToURL(path, ns::Document::SaveOperationType::SaveTo, &error);
    if (!ok) GVLog(QStringLiteral("Could not write %1: %2").arg(path, error.description()));
    document->close();
    return ok;
}

} // namespace

void GVInstallDocumentExportServices() {
    GVLayerFileServices services;
    services.encodeImage = [](const cg::ImageRef &image, const QString &type, const QVariantMap &properties) {
        return GVImageDataFromImageRefWithType(image, type, properties);
    };
    services.writeImage = [](const cg::ImageRef &image, const QString &path, const QString &type,
                             const QVariantMap &properties) {
        return GVWriteCGImageToFileWithUTIAndOptions(image, path, type, properties);
    };
    services.writeNativeFile = writeOneLayerNativeFile;
    // The struct is moved away here, so every entry must be filled in before this call.
    GVInstallLayerFileServices(std::move(services));
}
