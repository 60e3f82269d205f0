/*
 * Places one shared overlay picture as a new top layer in each target document and saves it. The
 * overlay is checked and decoded once, before the loop, so a bad overlay changes no target.
 */
#include "intents/GVOverlayImage.h"

#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVGeometry.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

GVIntentResult GVOverlayImage::perform() {
    // The limited angle is written back to the field, so 400 reads as 360 afterwards even when the
    // run fails below.
    inputAngle = std::clamp(inputAngle, -360.0, 360.0);
    if (!inputOverlayImage || inputOverlayImage->isEmpty())
        return GVIntentResult::failure(QStringLiteral("Could not find overlay image URL."));
    const QString overlayPath = *inputOverlayImage;
    const cg::ImageRef overlay = GVCreateImageFromFileURL(QUrl::fromLocalFile(overlayPath));
    if (!overlay) return GVIntentResult::failure(QStringLiteral("Could not read overlay image."));
    const double w = double(overlay->width()), h = double(overlay->height());
    const QString name = QFileInfo(overlayPath).fileName();

    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        const QRectF canvas = document.canvasBounds();
        const QPointF origin = GVAnchoredOrigin(inputPosition, canvas.width(), canvas.height(), w, h,
                                                double(inputX), double(inputY));
        // Inserting at index `layers().size()` puts the layer above the existing ones.
        const auto base = document.baseGroup();
        const auto layer = base ? base->insertCGImage(overlay, base->layers().size(), name) : nullptr;
        if (layer) {
            layer->setDrawDelta(origin);
            layer->setOpacity(float(inputOpacity / 100.0));
            // The turn is about the overlay's own centre, after it is placed. The sign flips
            // because layers count counter-clockwise.
            if (std::abs(inputAngle) > 1e-6)
                layer->rotate(-inputAngle, GVMidPointInRect(QRectF(origin, QSizeF(w, h))), {});
        }
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
