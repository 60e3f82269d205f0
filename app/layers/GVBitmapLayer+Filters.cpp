// Operations that rewrite a whole bitmap layer, or its selected part, from a computed image: filters
// by name, inversion, baking the mask, the opacity or the filter chain into the pixels, and the
// colour-profile preview and its commit. Failures are logged and leave the layer unchanged.

#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIRect.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVImageConversions.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVBitmapLayerEditing.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"

#include <QApplication>
#include <cmath>

namespace {

using bitmap_editing::DocumentContextScope;

// Travels in the same map as the target colour space and chooses between converting the pixel
// values and only changing their profile tag.
const QString shouldMatchColorProfileKey = QStringLiteral("kestrelloom.shouldMatchColorProfile");

} // namespace

// Has two routes. Unclipped, the image replaces the layer's picture through setCIImage; clipped,
// it is composited over the committed pixels within the selection, or over the whole bounds when
// nothing is selected.
void GVBitmapLayer::applyCIImageFromFilter(const ci::CIImagePtr &image, bool shouldClipToSelection) {
    if (!image) {
        GVLog(QStringLiteral("applyCIImageFromFilter: CIImage is null, bailing."));
        return;
    }
    if (!shouldClipToSelection) {
        setCIImage(image);
        return;
    }
    placeFloatImageAndDestroyCache(true);
    commitDelta();
    willUseUndoAccumulator();
    QRectF r = bounds();
    ci::CIImagePtr result = image;
    if (hasCanvasSelection()) {
        r = translatedCanvasSelectionRectForLayer().intersected(bounds());
        // The image fades out with the selection, so pixels outside it receive nothing and soft
        // edges receive a part.
        result = result->imageByApplyingFilter(
            QStringLiteral("CIBlendWithMask"),
            {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(ci::CIImage::emptyImage())},
             {ci::kCIInputMaskImageKey, QVariant::fromValue(translatedSelectionMaskForLayer())}});
    }
    r = GVIntegralRect(r);
    // By now the float image has been placed and the move committed; only the filter's image is
    // left out.
    if (r.isEmpty()) return;
    drawableAccumulator()->compositeOverImage(result, r);
    commitFrameOfDrawableAccumulator(r);
}

// Rewrites the whole layer and takes no notice of a selection; callCIFilterWithName is the route
// that does.
bool GVBitmapLayer::applyCIFilterNamed(const QString &name, const QVariantMap &parameters) {
    if (name.isEmpty()) {
        GVLog(QStringLiteral("applyCIFilterNamed is missing a filter name"));
        return false;
    }
    ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
    if (!filter) {
        GVLog(QStringLiteral("Could not find filter named '%1'").arg(name));
        return false;
    }
    // Defaults go in first so that the caller's parameters override them.
    filter->setDefaults();
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        filter->setValue(it.value(), it.key());
    // Set after the parameters, so the layer's picture wins over an input image passed by the
    // caller. Generators have no such key and are left alone.
    if (filter->inputKeys().contains(ci::kCIInputImageKey))
        filter->setValue(QVariant::fromValue(CIImage()), ci::kCIInputImageKey);
    ci::CIImagePtr output = filter->outputImage();
    if (!output) {
        GVLog(QStringLiteral("Could not generate image from '%1'").arg(name));
        return false;
    }
    // Generators and some tiling filters have no edges, and a buffer needs finite bounds. The crop
    // keeps whatever covers the layer or the canvas.
    if (ci::CIRectIsInfinite(output->extent()))
        output = output->imageByCroppingToRect(unionWithCanvasFrame());
    if (!GVIsValidExtentForCIImage(output->extent())) return false;
    setCIImage(output);
    return true;
}

namespace {

// Runs the filter on the layer's canvas-space picture and, when there is a selection, mixes the
// output into the committed pixels through the mask. With deleteFirst the selected pixels are
// cleared before the mix. Failures beep and return false before any pixels are replaced.
bool callFilter(GVBitmapLayer &layer, const QString &name, const QVariantMap &values, bool deleteFirst) {
    ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
    if (!filter) {
        GVLog(QStringLiteral("The CIFilter '%1' can not be created.").arg(name));
        QApplication::beep();
        return false;
    }
    if (!deleteFirst) layer.willUseUndoAccumulator();
    filter->setDefaults();
    // Only keys the filter declares are passed on, so unknown names in the values are ignored,
    // unlike in applyCIFilterNamed.
    for (const QString &key : filter->inputKeys()) {
        if (key == ci::kCIInputImageKey) filter->setValue(QVariant::fromValue(layer.CIImage()), key);
        // Comes after the layer's picture is set, so here an input image given by the caller takes
        // its place.
        if (values.contains(key)) filter->setValue(values.value(key), key);
    }
    ci::CIImagePtr output = filter->outputImage();
    if (!output) {
        GVLog(QStringLiteral("The CIFilter '%1' can not create an output image.").arg(name));
        QApplication::beep();
        return false;
    }
    ci::CIImagePtr result = output;
    if (layer.bitmapDocument() && layer.bitmapDocument()->canvasSelectionMaskImage()) {
        // Clearing first means translucent output doesn't show the old pixels beneath it;
        // otherwise the output is laid over them. It also commits a pending move, which is why
        // extent and delta are read only afterwards.
        if (deleteFirst) layer.deleteAction(nullptr, false);
        const QRectF extent = layer.drawableAccumulator()->extent();
        const QPointF delta = layer.drawDelta();
        // The selection and the committed pixels in canvas coordinates, where the output lies.
        ci::CIImagePtr mask = layer.bitmapDocument()->canvasSelectionMaskImage();
        ci::CIImagePtr committed = layer.CIImageFromUndoContextWithFrame(extent);
        // Moves the pixels from the layer's space to the canvas's. With an extent at (0, 0) and a
        // delta of (15, -5), they land at (15, -5), lined up with the mask.
        committed = committed->imageByTranslating(extent.x() + delta.x(), extent.y() + delta.y());
        ci::CIImagePtr selected = output->imageByApplyingFilter(
            QStringLiteral("CIBlendWithMask"),
            {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(layer.emptyBaseImage())},
             {ci::kCIInputMaskImageKey, QVariant::fromValue(mask)}});
        // The crop keeps the layer at its present frame, even if the filter's output spreads
        // further.
        result = selected->imageByCompositingOverImage(committed)->imageByCroppingToRect(layer.frame());
    }
    layer.setCIImage(result);
    return true;
}

} // namespace

bool GVBitmapLayer::callCIFilterWithName(const QString &name, const QVariantMap &keysAndValues) {
    return callFilter(*this, name, keysAndValues, false);
}

// Differs from callCIFilterWithName in clearing the selected pixels first, which matters only
// while there is a selection.
bool GVBitmapLayer::testCallCIFilterWithName(const QString &name, const QVariantMap &keysAndValues) {
    return callFilter(*this, name, keysAndValues, true);
}

// Works in the layer's own coordinates, so no offset is involved. Inversion turns each colour
// component c into 1 - c and leaves alpha as it was.
void GVBitmapLayer::invertImage() {
    willUseUndoAccumulator();
    GVImageAccumulator::Ptr main = drawableAccumulator();
    QRectF r = main->extent();
    ci::CIImagePtr inverted = nontranslatedCIImage()
                                  ->imageByApplyingFilter(QStringLiteral("CIColorInvert"))
                                  ->imageByCroppingToRect(r);
    if (hasCanvasSelection()) {
        r = GVIntegralRect(translatedCanvasSelectionRectForLayer().intersected(r));
        if (r.isEmpty()) return;
        // The mask makes soft edges mix both pictures: an opaque pixel of 0.2 that is a quarter
        // selected becomes 0.75 × 0.2 + 0.25 × 0.8 = 0.35.
        main->setMask(translatedSelectionMaskForLayer());
        main->drawOverImage(inverted, r);
    } else {
        // The whole picture is replaced here, since drawing over translucent pixels would mix them
        // with their own inverse.
        main->setImage(inverted, r);
    }
    commitFrameOfDrawableAccumulator(r);
    // A mask left on the buffer would limit later drawing too. The early return above happens
    // before the mask is set, so it has nothing to undo.
    main->clearMask();
}

void GVBitmapLayer::commitLayerMaskAction() {
    // Called on a mask, the command is passed to the bitmap layer that the mask belongs to. A host
    // of another kind leaves everything as it is.
    if (isMask()) {
        if (auto host = std::dynamic_pointer_cast<GVBitmapLayer>(hostLayer()); host && host->isBitmap())
            host->commitLayerMaskAction();
        return;
    }
    if (!mask()) return;
    {
        DocumentContextScope scope(document());
        willUseUndoAccumulator();
        // The masked picture is stored before the mask is removed, because maskImage needs the
        // mask; keeping it afterwards would apply it twice.
        setCIImage(maskImage(CIImage(), 1));
        setMask(nullptr);
    }
    setActionName(KLLocalizedString("Apply Layer Mask"));
}

void GVBitmapLayer::commitLayerOpacity() {
    // Within a millionth of 1 (the stored single-precision value of 0.999999 lies a little further).
    if (std::fabs(double(opacity()) - 1.0) <= 0.000001 + 1e-7) return;
    willUseUndoAccumulator();
    GVImageAccumulator::Ptr main = drawableAccumulator();
    // The opacity moves into the pixels' alpha: alpha 0.8 at opacity 0.5 is stored as 0.4. The
    // property returns to 1 only afterwards, since this line still reads it, and the layer looks
    // the same.
    main->setImage(imageWithOpacity(main->image(), opacity()));
    commitFrameOfDrawableAccumulator(main->extent());
    setOpacity(1.0f);
}

// Renders the filter chain into the pixels, then empties the chain. An empty chain returns at
// once, without touching a float image or naming an action.
void GVBitmapLayer::commitLayerStyleAction() {
    if (styleChain().empty()) return;
    // Stays null without a document or base group, and the filters then run with no backdrop.
    ci::CIImagePtr background;
    if (document())
        if (auto base = document()->baseGroup())
            background = base->CIImageByBlendingOntoImage(emptyBaseImage(), this, 1);
    {
        DocumentContextScope scope(document());
        placeFloatImageAndDestroyCache(true);
        ci::CIImagePtr image = CIImageWithLayerStylesAppliedFromCIImage(CIImage(), background, 1);
        // Leaves before the chain is cleared, so the filters survive when no picture can be made.
        if (!image) return;
        // A layer inside the canvas keeps its filters' output within the canvas; one reaching beyond
        // keeps the whole extent.
        const QRectF canvas = canvasBounds();
        // A blur reaching 20 pixels past the canvas edge would otherwise enlarge a layer that had
        // fitted inside it.
        if (GVContainsRect(canvas, frame()) || canvas == frame())
            image = image->imageByCroppingToRect(canvas);
        setCIImage(image);
        setActionName(KLLocalizedString("Flatten Layer Filters"));
        // The chain goes only after its result is stored; left in place, it would filter the
        // flattened pixels again.
        setStyleChain({});
        setShouldApplyStyleChainToSelectionWithUndo(false);
    }
}

void GVBitmapLayer::commitStyleChainToSelection() {
    if (!shouldApplyStyleChainToSelection()) return;
    // Remembered first, because the flattening below empties the chain.
    GVLayer::setLastAppliedFilterChain(styleChain());
    commitLayerStyleAction();
    // Repeated here because commitLayerStyleAction returns early on an empty chain and would leave
    // the setting on.
    setShouldApplyStyleChainToSelectionWithUndo(false);
}

// True tells the caller to go on. The question is put only when a selection, a filter chain and
// the setting that ties the two together are all present.
bool GVBitmapLayer::flattenSelectionFiltersAfterAsking() {
    if (hasCanvasSelection() && !styleChain().empty() && shouldApplyStyleChainToSelection())
        return flattenFiltersAfterAsking();
    return true;
}

bool GVBitmapLayer::flattenFiltersAfterAsking() {
    const int answer =
        GVRunAlertPanel(KLLocalizedString("Flatten Layer Filters?"),
                        KLLocalizedString("In order to transform the selection, you must first "
                                          "flatten your filters."),
                        KLLocalizedString("Flatten"), KLLocalizedString("Cancel"));
    // Cancel, or any answer but the first button, leaves the filters alone and tells the caller to
    // stop.
    if (answer != 1) return false;
    commitLayerStyleAction();
    return true;
}

// Returns nothing, so a caller can't tell the answers apart: Cancel merely keeps the filters.
void GVBitmapLayer::askToFlattenGeneratorFilters() {
    if (!hasGeneratorInStyleChain()) return;
    const int answer = GVRunAlertPanel(
        KLLocalizedString("Flatten Layer Filters First?"),
        KLLocalizedString(
            "This layer has generator filters in it, would you like to flatten the filters first?"),
        KLLocalizedString("Flatten"), KLLocalizedString("Cancel"));
    if (answer == 1) commitLayerStyleAction();
}

namespace {

// The committed pixels converted (or re-tagged) into the preview's target space; none when the
// changes name no other space. A conversion the preview already made for the same pixels and target
// is taken as it is.
template <typename Preview>
cg::ImageRef convertedForProfileChanges(GVBitmapLayer &layer, const QVariantMap &changes, Preview &preview) {
    if (changes.isEmpty()) return nullptr;
    const cg::ColorSpaceRef target = changes.value(ci::kCIContextOutputColorSpace).value<cg::ColorSpaceRef>();
    // A target equal to the layer's own space needs no conversion and gives the same null as no
    // changes at all.
    if (!target || GVColorSpaceEqualsColorSpace(target, layer.colorSpace())) return nullptr;
    layer.willUseUndoAccumulator();
    cg::ImageRef pixels = layer.readOnlyAccumulator()->CGImage();
    if (!pixels) return nullptr;
    const bool match = changes.value(shouldMatchColorProfileKey).toBool();
    // The source is compared by image reference, not by content, so a new image from the buffer
    // forces a fresh conversion. Switching between matching and tagging does too, even for the
    // same target.
    if (preview.converted && preview.source == pixels && preview.target == target && preview.match == match)
        return preview.converted;
    // Matching recalculates the values so that colours look the same in the target space; tagging
    // keeps the values, so their look may change.
    cg::ImageRef converted = match ? GVCreateCGImageWithMatchToColorSpace(pixels, target)
                                   : GVCreateCGImageWithTaggedColorSpace(pixels, target);
    preview = {pixels, converted, target, match};
    return converted;
}

} // namespace

// Shows the conversion without touching the stored pixels. Changes that ask for no conversion
// remove the preview and the remembered result.
void GVBitmapLayer::setPreviewColorProfileChanges(const QVariantMap &changes) {
    GVLayer::setPreviewColorProfileChanges(changes);
    cg::ImageRef converted = convertedForProfileChanges(*this, changes, profilePreview_);
    if (!converted) {
        profilePreview_ = {};
        setPreviewCIImage(nullptr);
        return;
    }
    const QPointF delta = drawDelta();
    // The converted image starts at (0, 0), so the layer's offset is added to show it where the
    // layer lies.
    setPreviewCIImage(ci::CIImage::imageWithCGImage(converted)->imageByTranslating(delta.x(), delta.y()));
}

void GVBitmapLayer::commitPreviewColorProfileChanges() {
    GVLayer::commitPreviewColorProfileChanges();
    // Normally reuses the conversion made for the preview, so it must run before the remembered
    // one is cleared on the next line.
    cg::ImageRef converted = convertedForProfileChanges(*this, previewColorProfileChanges(), profilePreview_);
    profilePreview_ = {};
    if (!converted) return;
    // The converted image becomes the layer's new content through an undo snapshot that covers all
    // its pixels, starting at the origin.
    changeGVImage(services().undoSnapshot(
        converted, QRectF(0, 0, double(converted->width()), double(converted->height()))));
}

bool GVBitmapLayer::validateMenuItem(const QString &action) {
    // Hidden filters can't be flattened from the menu: the chain must be both filled and shown.
    if (action == QLatin1String("commitLayerStyleAction:")) return !styleChain().empty() && showStyleChain();
    if (action == QLatin1String("commitLayerMaskAction:")) return mask() != nullptr;
    if (action == QLatin1String("repairSelection:") || action == QLatin1String("generativeFillSelection:"))
        return hasCanvasSelection();
    if (action == QLatin1String("cropBitmapLayer:")) {
        const GVLayerCanvasServices *canvas = canvasServices();
        // Cropping needs a rectangle, taken from either the crop tool's frame or a selection.
        return (canvas && !canvas->cropAccessoryFrame().isNull()) || hasCanvasSelection();
    }
    return GVLayer::validateMenuItem(action);
}
