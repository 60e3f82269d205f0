#include "plugins/GVPluginUtilities.h"

#include "document/GVDocument.h"
#include "encoder/KLImageEncoder.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"

GVPluginUtilities &GVPluginUtilities::sharedPluginUtilities() {
    static GVPluginUtilities utilities;
    return utilities;
}

bool GVPluginUtilities::crushPNGData(const QByteArray &png, const QString &path) {
    return GVCrushPNGDataToPath(png, path, false);
}

bool GVPluginUtilities::setDocumentImage(GVDocument &document, const QImage &image) {
    if (image.isNull()) return false;
    const cg::ImageRef picture = cg::Image::createFromQImage(image);
    if (!picture) return false;
    document.baseGroup()->removeAllLayers();
    document.setCanvasSize(QSizeF(picture->width(), picture->height()));
    auto layer = GVBitmapLayer::layerWithImage(picture, QPointF(0, 0), document.sharedDocument());
    layer->setLayerName(QStringLiteral("Background"));
    document.baseGroup()->addLayer(layer);
    return true;
}

QImage GVPluginUtilities::documentImage(GVDocument &document) {
    const cg::ImageRef image = document.newCGImage();
    return image ? image->toQImage() : QImage();
}

void GVPluginUtilities::setError(ns::Error *error, const QString &reason) {
    if (error) *error = ns::Error(QStringLiteral("Orvia"), 8, reason);
}
