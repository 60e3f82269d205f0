#include "ci/CIRect.h"
#include "foundation/GVGeometry.h"
#include "layers/GVBitmapLayer.h"

#include "filters/GVBlendMode.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "ns/UserDefaults.h"

#include <QTransform>
#include <cmath>

namespace {

bool isNearZero(QPointF p) {
    return std::abs(p.x()) <= 1e-6 && std::abs(p.y()) <= 1e-6;
}

ci::CIImagePtr translated(const ci::CIImagePtr &image, QPointF delta) {
    return image ? image->imageByTranslating(delta.x(), delta.y()) : nullptr;
}

ci::CIImagePtr withOpacity(const ci::CIImagePtr &image, double opacity) {
    if (!image || opacity >= 1.0) return image;
    return image->imageByApplyingFilter(
        QStringLiteral("CIColorMatrix"),
        {{QStringLiteral("inputAVector"), QVariant::fromValue(ci::CIVector::vectorWithX(0, 0, 0, opacity))}});
}

// The image filter that blends in a drawing blend mode (the numbering of the graphics layer's modes).
QString blendFilterName(int mode) {
    static const char *names[] = {
        "CISourceOverCompositing", "CIMultiplyBlendMode",   "CIScreenBlendMode",     "CIOverlayBlendMode",
        "CIDarkenBlendMode",       "CILightenBlendMode",    "CIColorDodgeBlendMode", "CIColorBurnBlendMode",
        "CISoftLightBlendMode",    "CIHardLightBlendMode",  "CIDifferenceBlendMode", "CIExclusionBlendMode",
        "CIHueBlendMode",          "CISaturationBlendMode", "CIColorBlendMode",      "CILuminosityBlendMode"};
    if (mode < 0 || mode >= int(std::size(names))) return QStringLiteral("CISourceOverCompositing");
    return QString::fromLatin1(names[mode]);
}

ci::CIImagePtr blendOnto(const ci::CIImagePtr &image, const ci::CIImagePtr &background, int mode) {
    if (!background) return image;
    return image->imageByApplyingFilter(blendFilterName(mode),
                                        {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(background)}});
}

ci::CIImagePtr scaled(const ci::CIImagePtr &image, double scale) {
    return image->imageByApplyingTransform(QTransform::fromScale(scale, scale));
}

} // namespace

ci::CIImagePtr GVBitmapLayer::CIImageFromAccumulator(const GVImageAccumulator::Ptr &accumulator) {
    const QPointF delta = drawDelta();
    ci::CIImagePtr image = accumulator ? accumulator->image() : nullptr;
    if (!image) image = pixelBackedCIImage();
    if (!image) return emptyBaseImage();
    return isNearZero(delta) ? image : translated(image, delta);
}

ci::CIImagePtr GVBitmapLayer::CIImage() {
    return CIImageFromAccumulator(undoAccumulator_ ? undoAccumulator_ : acc_);
}

ci::CIImagePtr GVBitmapLayer::realtimeCIImage() {
    return CIImageFromAccumulator(acc_);
}

ci::CIImagePtr GVBitmapLayer::untrimmedCIImage() {
    GVImageAccumulator::Ptr source = undoAccumulator_ ? undoAccumulator_ : acc_;
    ci::CIImagePtr image = source ? source->image() : nullptr;
    if (!image) image = pixelBackedCIImage();
    if (!image) return emptyBaseImage();
    return translated(image, drawDelta());
}

ci::CIImagePtr GVBitmapLayer::nontranslatedCIImage() {
    GVImageAccumulator::Ptr source = undoAccumulator_ ? undoAccumulator_ : acc_;
    ci::CIImagePtr image = source ? source->image() : nullptr;
    if (!image) image = pixelBackedCIImage();
    return image ? image : emptyBaseImage();
}

ci::CIImagePtr GVBitmapLayer::CIImageWithFullCopy() {
    willUseAccumulator();
    if (!acc_) return nullptr;
    cg::ImageRef copy = acc_->CGImageFullCopyFromRect(acc_->extent());
    return copy ? translated(ci::CIImage::imageWithCGImage(copy, CIImageOptions()), drawDelta()) : nullptr;
}

ci::CIImagePtr GVBitmapLayer::CIImageWithNoFaults() {
    willUseAccumulator();
    if (!acc_) return nullptr;
    if (acc_->useSurface()) return translated(acc_->image(), drawDelta());
    cg::ImageRef copy = acc_->CGImageFullCopyFromRect(acc_->extent());
    return copy ? translated(ci::CIImage::imageWithCGImage(copy, CIImageOptions()), drawDelta()) : nullptr;
}

ci::CIImagePtr GVBitmapLayer::CIImageWithSelectionCutOut() {
    const ci::CIImagePtr selection = services().canvasSelectionMaskImage();
    if (!selection) return nullptr;
    const ci::CIImagePtr inverse = selection->imageByApplyingFilter(QStringLiteral("CIColorInvert"));
    return CIImage()->imageByApplyingFilter(
        QStringLiteral("CIBlendWithMask"),
        {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(ci::CIImage::emptyImage())},
         {ci::kCIInputMaskImageKey, QVariant::fromValue(inverse)}});
}

ci::CIImagePtr GVBitmapLayer::CIImageAtScale(double scale) {
    ci::CIImagePtr image = CIImage();
    return std::abs(scale - 1) > 1e-6 ? scaled(image, scale) : image;
}

ci::CIImagePtr GVBitmapLayer::extraImageForThumbnailAtScale(double scale) {
    if (!floatImage_) return nullptr;
    ci::CIImagePtr floating = floatImage_->CIImage();
    if (!floating) return nullptr;
    floating = floating->imageByTranslating(floatImageFrame_.x() - floating->extent().x(),
                                            floatImageFrame_.y() - floating->extent().y());
    return scaled(floating, scale);
}

ci::CIImagePtr GVBitmapLayer::CIImageForScreenByBlendingOntoImage(const ci::CIImagePtr &background,
                                                                  double scale) {
    if (auto context = GVDrawingContext::currentContext(); context && context->drawingMode() != 0)
        return background;

    ci::CIImagePtr image;
    if (previewCIImage_)
        image = previewCIImage_;
    else if (acc_)
        image = translated(acc_->image(), drawDelta());
    if (!image) image = CIImage();

    if (floatImage_)
        if (ci::CIImagePtr floating = floatImage_->CIImage())
            image = floating
                        ->imageByTranslating(floatImageFrame_.x() - floating->extent().x(),
                                             floatImageFrame_.y() - floating->extent().y())
                        ->imageByCompositingOverImage(image);

    image = applyScratchPadBlendings(image);

    if (std::abs(scale - 1) > 1e-6) {
        const QRectF extent = image->extent();
        image = scaled(image, scale);
        if (std::abs(image->extent().width() - extent.width() * scale) > 1e-6 &&
            !ci::CIRectIsInfinite(extent))
            image = image->imageByCroppingToRect(
                QRectF(image->extent().topLeft(),
                       QSizeF(std::floor(extent.width() * scale), std::floor(extent.height() * scale))));
    }
    if (PreviewBlock block = previewBlock()) image = block(image, scale);
    image = withOpacity(image, opacity());
    return blendOnto(image, background, compositingMode());
}

ci::CIImagePtr GVBitmapLayer::imageForFusedFlattening() {
    if (floatImage_ || maskIsEnabled() || zaredaPreviewFilter() ||
        (showStyleChain() && !styleChain().empty()))
        return nullptr;
    // The mode must blend here as the blend-mode table says.
    const ci::CIFilterPtr filter = GVCIFilterForCGBlendMode(compositingMode());
    if (!filter || filter->name() != blendFilterName(compositingMode())) return nullptr;
    return CIImageAtScale(1);
}

ci::CIImagePtr GVBitmapLayer::CIImageByBlendingOntoImage(const ci::CIImagePtr &background, double scale) {
    ci::CIImagePtr image = CIImageAtScale(scale);
    if (floatImage_)
        if (ci::CIImagePtr floating = floatImage_->CIImage()) {
            floating = floating->imageByTranslating(floatImageFrame_.x() - floating->extent().x(),
                                                    floatImageFrame_.y() - floating->extent().y());
            if (std::abs(scale - 1) > 1e-6) floating = scaled(floating, scale);
            image = floating->imageByCompositingOverImage(image);
        }
    image = withOpacity(image, opacity());
    return blendOnto(image, background, compositingMode());
}

// ---- Preview -----------------------------------------------------------------------------------------

void GVBitmapLayer::setPreviewCIImage(const ci::CIImagePtr &image) {
    QRectF dirty = image ? image->extent() : frame();
    if (previewCIImage_) {
        if (ci::CIRectIsInfinite(previewCIImage_->extent()))
            dirty = frame();
        else
            dirty = GVUnionRect(previewCIImage_->extent(), dirty);
    }
    setPreviewCIImageCanvasDirtyRect(image, dirty);
}

void GVBitmapLayer::setPreviewCIImage(const ci::CIImagePtr &image, const QRectF &layerDirtyRect) {
    setPreviewCIImageCanvasDirtyRect(image, translateLayerRectToCanvasRect(layerDirtyRect));
}

void GVBitmapLayer::setPreviewCIImageCanvasDirtyRect(const ci::CIImagePtr &image,
                                                     const QRectF &canvasDirtyRect) {
    ci::CIImagePtr preview = image;
    QRectF dirty = canvasDirtyRect;
    if (preview && ci::CIRectIsInfinite(preview->extent())) {
        dirty = canvasBounds();
        preview = preview->imageByCroppingToRect(dirty);
    }
    previewCIImage_ = preview;
    setCanvasNeedsDisplayInRect(dirty);
}

GVBitmapLayer::PreviewBlock GVBitmapLayer::previewBlock() const {
    std::lock_guard<std::mutex> guard(propertyMutex_);
    return previewBlock_;
}

void GVBitmapLayer::setPreviewBlock(PreviewBlock block) {
    std::lock_guard<std::mutex> guard(propertyMutex_);
    previewBlock_ = std::move(block);
}

ci::CIImagePtr GVBitmapLayer::pixelBackedCIImage() const {
    std::lock_guard<std::mutex> guard(propertyMutex_);
    return pixelBackedCIImage_;
}

void GVBitmapLayer::setPixelBackedCIImage(const ci::CIImagePtr &image) {
    std::lock_guard<std::mutex> guard(propertyMutex_);
    pixelBackedCIImage_ = image;
}

cg::ImageRef GVBitmapLayer::newCGImageRefWithOptions(const QVariantMap &) {
    // The filter chain and the mask are applied by the layer base's rendering once it offers one;
    // until then the layer's own pixels answer.
    willUseUndoAccumulator();
    willUseAccumulator();
    return acc_ ? acc_->CGImage() : nullptr;
}
