// Copying a bitmap layer's visible pixels to a pasteboard, with where they came from so that a paste
// in the same document puts them back in place, and merging another layer down into this one. A
// picture that cannot be encoded as PNG leaves the PNG type out (logged); the other types still go.

#include "foundation/GVBitmapContext.h"
#include "foundation/GVImageConversions.h"
#include "foundation/GVLog.h"
#include "foundation/GVPixelScan.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"

#include <QApplication>

const QString GVBitmapLayerCopyFramePasteboardType = QStringLiteral("GVBitmapLayerCopyFramePasteboardType");
// Names the copied layer itself, and is put on the pasteboard just for copies made without a
// selection.
const QString GVLayerSessionIdPasteboardTypeUTI = QStringLiteral("com.kestrelloom.orvia.sessionid");
const QString GVDocumentSessionIdPasteboardType = QStringLiteral("GVDocumentSessionIdPasteboardType");

namespace {

using bitmap_editing::DocumentContextScope;

const QString pngType = QStringLiteral("public.png");
const QString tiffType = QStringLiteral("public.tiff");

} // namespace

void GVBitmapLayer::copyAction() {
    copyToPasteboard(ns::Pasteboard::generalPasteboard());
}

// Builds one image, applies opacity and trimming to it, encodes it and then fills the pasteboard.
// When no image can be made it beeps and returns false before the pasteboard is cleared, so the
// earlier contents survive.
bool GVBitmapLayer::copyToPasteboard(ns::Pasteboard &pasteboard) {
    GVLayerCanvasServices *canvas = canvasServices();
    const QVariantMap visible{{GVLayerShouldApplyLayerFiltersKey, true}, {GVLayerShouldApplyMaskKey, true}};
    const bool selection = hasCanvasSelection();
    cg::ImageRef image;
    {
        DocumentContextScope scope(document());
        // A crop frame goes first and decides the copied area even if there is a selection. After
        // it comes the selection, whose path a moved layer takes too, and last the whole layer.
        const QRectF crop = canvas ? canvas->cropAccessoryFrame() : QRectF();
        if (!crop.isNull()) {
            cg::ImageRef layerImage = newCGImageRefWithOptions(visible);
            if (layerImage) {
                // The rendered picture starts at the draw delta without filters and mask, at the canvas
                // origin with them.
                const bool rendered = double(layerImage->width()) == canvasSize().width() &&
                                      double(layerImage->height()) == canvasSize().height() &&
                                      (mask() || !styleChain().empty());
                // With a draw delta of (30, 10) and a crop at (20, 0), a plain layer image lands
                // at (10, 10) in the buffer. One rendered over the whole canvas starts at the
                // canvas origin and lands at (-20, 0).
                const QPointF origin = rendered ? QPointF(0, 0) : drawDelta();
                ci::CIImagePtr picture =
                    ci::CIImage::imageWithCGImage(layerImage, CIImageOptions())
                        ->imageByTranslating(origin.x() - crop.x(), origin.y() - crop.y());
                // The buffer has the size of the crop, so parts of the crop that the layer does
                // not reach stay transparent in the copy.
                GVImageAccumulator::Ptr buffer =
                    emptyAccumulatorWithExtent(QRectF(QPointF(0, 0), crop.size()), false);
                if (buffer) {
                    buffer->setImage(picture->imageByCroppingToRect(buffer->extent()));
                    image = buffer->CGImage();
                }
            }
        } else if (selection || drawDelta() != QPointF(0, 0)) {
            image = newImageRefFromSelectionWithOptions(visible);
        } else {
            image = newCGImageRefWithOptions(visible);
        }
        // This just tells the user; the transparent image is still copied.
        if (image && !GVCGImageHasAtLeastOneNotFullyTransparentPixel(image) && canvas)
            canvas->showNotificationWithString(KLLocalizedString("No opaque pixels copied"), 3);
    }
    if (!image) {
        GVLog(QStringLiteral("No image could be created in GVBitmapLayer copy:"));
        QApplication::beep();
        return false;
    }
    // The options above ask for filters and mask but not for opacity, so it is applied here by
    // drawing the image once more at that alpha. At 0.5 a fully opaque pixel is copied half
    // transparent.
    if (opacity() < 1) {
        cg::BitmapContextRef faded =
            newContextOfSize(QSizeF(double(image->width()), double(image->height())));
        if (faded) {
            faded->setAlpha(opacity());
            GVCGContextCopyImage(faded, image);
            image = faded->createImage();
        }
    }
    // When trimming yields no image, the untrimmed one is kept.
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("trimToOpaquePixelsOnCopy")))
        if (cg::ImageRef trimmed = GVCreateCGImageByTrimmingToOpaqueBounds(image)) image = trimmed;

    const QVariantMap metadata = services().exifPropertiesForSaving();
    const QByteArray png = KLImageDataFromImageRefWithType(image, pngType, metadata);
    const QByteArray tiff = KLImageDataFromImageRefWithType(image, tiffType, metadata);
    if (png.isEmpty())
        GVLog(QStringLiteral("Could not copy data from %1 / %2").arg(QStringLiteral("image"), description()));

    QStringList types;
    if (!png.isEmpty()) types << pngType;
    types << tiffType << GVBitmapLayerCopyFramePasteboardType;
    // A selection holds part of a layer, so it must not carry the layer's identifier. The same
    // condition guards the write below, which keeps the declared types and the written ones in
    // step.
    if (!selection) types << GVLayerSessionIdPasteboardTypeUTI;
    types << GVDocumentSessionIdPasteboardType;
    // Encoding is finished by now, so the old contents are cleared as late as possible. Types are
    // declared before their data is set.
    pasteboard.clearContents();
    pasteboard.declareTypes(types);
    if (!selection) pasteboard.setString(sessionId(), GVLayerSessionIdPasteboardTypeUTI);
    if (!tiff.isEmpty()) pasteboard.setData(tiff, tiffType);
    if (!png.isEmpty()) pasteboard.setData(png, pngType);
    // Both rectangles are in canvas coordinates: the selection's bounds, or the draw delta with
    // the layer's size. A paste can read from this where the pixels belong.
    const QRectF from = selection ? services().canvasSelectionBounds() : frame();
    pasteboard.setString(GVBitmapLayerRectString(from), GVBitmapLayerCopyFramePasteboardType);
    pasteboard.setString(services().documentSessionUUID(), GVDocumentSessionIdPasteboardType);
    return true;
}

bool GVBitmapLayer::pasteLayerOnTop(const std::shared_ptr<GVLayer> &other) {
    // The layer is first grown to cover the canvas, because pasteOnLayer drops whatever falls
    // outside its pixels.
    commitDelta();
    if (other && (other->isBitmap() || other->isShape())) {
        pasteOnLayer(other);
        return true;
    }
    if (GVLayerCanvasServices *canvas = canvasServices())
        canvas->beep();
    else
        QApplication::beep();
    return false;
}

// Blends the other layer over this one and commits the result as a single change to the whole
// buffer.
void GVBitmapLayer::pasteOnLayer(const std::shared_ptr<GVLayer> &other) {
    if (!other) return;
    willUseUndoAccumulator();
    // This layer's opacity goes into its pixels before the merge; left as a layer setting, it
    // would also fade the pixels that come from the other layer.
    commitLayerOpacity();
    GVImageAccumulator::Ptr main = drawableAccumulator();
    const QPointF delta = drawDelta();
    ci::CIImagePtr merged;
    {
        DocumentContextScope scope(document());
        // The blend takes place in canvas coordinates, so this layer's image is moved out by its
        // delta and the result moved back. With a delta of (30, -10), the layer's pixel (0, 0) is
        // blended at (30, -10) and returns to (0, 0).
        ci::CIImagePtr below = main->image()->imageByTranslating(delta.x(), delta.y());
        merged = other->CIImageByBlendingOntoImage(below, 1);
        if (merged) merged = merged->imageByTranslating(-delta.x(), -delta.y());
    }
    // Without a blended image nothing is committed, and the buffer keeps its pixels.
    if (!merged) return;
    // What lies outside this layer's pixels is dropped.
    merged = merged->imageByCroppingToRect(main->extent());
    commitFrameOfDrawableAccumulator(main->extent(), merged);
}
