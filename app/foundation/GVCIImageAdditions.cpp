/*
 * Composes Core Image operations: blending, masking, opacity, rotation, scaling, cropping and
 * flipping. The functions take the image they work on as `self`, treat a null one mostly as the
 * empty image, and return a new image. Several first ask for one of the system's own filters
 * through ownFilter and, when that yields nothing, build the result from standard filters or a
 * small kernel. The transparent image from klClearImage is the usual ground for padding. The
 * blend-filter provider is the state shared between calls that callers can change, and it has its
 * own mutex.
 */
#include "foundation/GVCIImageAdditions.h"

#include "ci/CIBlendKernel.h"
#include "ci/CIColorKernel.h"
#include "ci/CIImageAccumulator.h"
#include "ci/CIRect.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLogAt.h"
#include "foundation/KLGeometry.h"

#include <cmath>
#include <mutex>

using ci::CIImagePtr;

namespace {

CIImagePtr orEmpty(const CIImagePtr &image) {
    return image ? image : ci::CIImage::emptyImage();
}

// The output of a filter of the system's own (registered by the filter subsystem), or nullptr when
// no filter of that name is registered.
CIImagePtr ownFilter(const QString &name, const QVariantMap &inputs) {
    auto filter = ci::CIFilter::filterWithName(name, inputs);
    return filter ? filter->outputImage() : nullptr;
}

CIImagePtr builtin(const QString &name, const QVariantMap &inputs) {
    auto filter = ci::CIFilter::filterWithName(name, inputs);
    return filter ? filter->outputImage() : nullptr;
}

// Puts the empty image in place of null, so a filter input always holds an image object.
QVariant v(const CIImagePtr &image) {
    return QVariant::fromValue(orEmpty(image));
}

std::mutex &providerMutex() {
    static std::mutex m;
    return m;
}
GVBlendFilterProvider &provider() {
    static GVBlendFilterProvider p;
    return p;
}

} // namespace

void GVSetCIFilterForCGBlendModeProvider(GVBlendFilterProvider p) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(p);
}

ci::CIFilterPtr GVCIFilterForCGBlendModeOrDefault(int mode) {
    {
        // The lock is held while the provider runs. std::mutex is not recursive, so a provider
        // must not call this function or the setter itself.
        std::lock_guard lock(providerMutex());
        if (provider()) {
            // A provider may decline a mode by answering null; the standard table below then
            // decides.
            if (auto f = provider()(mode)) return f;
        }
    }
    // The drawing blend modes in the platform's numbering.
    static const char *const names[] = {
        "CISourceOverCompositing", "CIMultiplyBlendMode",   "CIScreenBlendMode",     "CIOverlayBlendMode",
        "CIDarkenBlendMode",       "CILightenBlendMode",    "CIColorDodgeBlendMode", "CIColorBurnBlendMode",
        "CISoftLightBlendMode",    "CIHardLightBlendMode",  "CIDifferenceBlendMode", "CIExclusionBlendMode",
        "CIHueBlendMode",          "CISaturationBlendMode", "CIColorBlendMode",      "CILuminosityBlendMode",
    };
    // The mode is the index into the table: 1 gives multiply. Numbers outside 0 to 15 fall back to
    // source-over.
    const char *name = mode >= 0 && mode < int(std::size(names)) ? names[mode] : names[0];
    return ci::CIFilter::filterWithName(QString::fromLatin1(name));
}

CIImagePtr klClearImage() {
    // Built once and shared. The generator has no bounds of its own, so users crop whatever they
    // lay over it.
    static const CIImagePtr clear =
        builtin(QStringLiteral("CIConstantColorGenerator"),
                {{ci::kCIInputColorKey, QVariant::fromValue(ci::CIColor(0, 0, 0, 0))}});
    return clear;
}

CIImagePtr imageWithCGImage(const cg::ImageRef &image, const QRectF &extent, const QVariantMap &options) {
    CIImagePtr img = ci::CIImage::imageWithCGImage(image, options);
    if (!img) return nullptr;
    // Only the origin of the extent is used: the image is moved there, not scaled to the extent's
    // width and height.
    return img->imageByTranslating(extent.x(), extent.y());
}

CIImagePtr imageWithCGBitmapContext(const cg::BitmapContextRef &context, const QVariantMap &options) {
    return ci::CIImage::imageWithCGBitmapContext(context, options);
}

CIImagePtr imageWithCGBitmapContextRaw(const cg::BitmapContextRef &context, const QVariantMap &) {
    // The options are accepted but not passed on.
    return ci::CIImage::imageWithCGBitmapContext(context);
}

CIImagePtr klImageByUnionWithExtent(const CIImagePtr &self, const QRectF &rect) {
    // Laying the image over the clear ground gives the added area transparent pixels. An image at
    // (0, 0, 10, 10) with the rectangle (5, 5, 10, 10) ends up with the extent (0, 0, 15, 15).
    return imageByApplyingImageSourceOver(klClearImage(), self)
        ->imageByCroppingToRect(GVUnionRect(rect, orEmpty(self)->extent()));
}

CIImagePtr imageByReassigningExtent(const CIImagePtr &self, const QRectF &rect) {
    // Version 26: the system's re-extent filter when registered; the same result built here otherwise.
    if (CIImagePtr out = ownFilter(
            QStringLiteral("GVReExtentFilter"),
            {{ci::kCIInputImageKey, v(self)},
             {QStringLiteral("newExtent"), QVariant::fromValue(ci::CIVector::vectorWithRect(rect))}}))
        return out;
    // Crops to the rectangle alone, so unlike klImageByUnionWithExtent it cuts off what lies
    // outside as well as padding what is missing.
    return imageByApplyingImageSourceOver(klClearImage(), self)->imageByCroppingToRect(rect);
}

CIImagePtr imageByApplyingBlendWithCGBlendMode(const CIImagePtr &self, int mode, const CIImagePtr &image) {
    auto filter = GVCIFilterForCGBlendModeOrDefault(mode);
    if (!filter) return nullptr;
    // The argument is the foreground and `self` the background; swapping them changes the result
    // of modes that are not symmetric, such as source-over.
    filter->setValue(v(image), ci::kCIInputImageKey);
    filter->setValue(v(self), ci::kCIInputBackgroundImageKey);
    return filter->outputImage();
}

CIImagePtr imageByApplyingImageSourceOver(const CIImagePtr &self, const CIImagePtr &image) {
    return builtin(QStringLiteral("CISourceOverCompositing"),
                   {{ci::kCIInputImageKey, v(image)}, {ci::kCIInputBackgroundImageKey, v(self)}});
}

// Keeps the argument only where `self` is transparent; `self` itself contributes no colour.
CIImagePtr imageByApplyingImageSourceOut(const CIImagePtr &self, const CIImagePtr &image) {
    return builtin(QStringLiteral("CISourceOutCompositing"),
                   {{ci::kCIInputImageKey, v(image)}, {ci::kCIInputBackgroundImageKey, v(self)}});
}

// Shows the argument only where `self` has coverage, so the result keeps the alpha of `self`.
CIImagePtr imageByApplyingImageSourceAtop(const CIImagePtr &self, const CIImagePtr &image) {
    return builtin(QStringLiteral("CISourceAtopCompositing"),
                   {{ci::kCIInputImageKey, v(image)}, {ci::kCIInputBackgroundImageKey, v(self)}});
}

CIImagePtr imageByApplyingDestinationIn(const CIImagePtr &self, const CIImagePtr &image) {
    if (CIImagePtr out =
            ownFilter(QStringLiteral("GVDestinationInBlendMode"),
                      {{ci::kCIInputImageKey, v(image)}, {ci::kCIInputBackgroundImageKey, v(self)}}))
        return out;
    // The argument acts as a stencil: `self` keeps its colours and is scaled by the argument's
    // alpha.
    return ci::CIBlendKernel::destinationIn()->applyWithForeground(orEmpty(image), orEmpty(self));
}

CIImagePtr imageByApplyingImageAtopWhiteWithExtent(const CIImagePtr &self, const QRectF &rect) {
    CIImagePtr white = ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1));
    // The white ground is unbounded, so the crop is what gives the result a finite extent.
    return imageByApplyingImageSourceOver(white, self)->imageByCroppingToRect(rect);
}

CIImagePtr imageByBlendingOnImage(const CIImagePtr &self, const CIImagePtr &image, const CIImagePtr &mask) {
    // Masks the argument against an empty background first, then lays the outcome over `self`,
    // which therefore shows where the mask is black.
    CIImagePtr masked =
        builtin(QStringLiteral("CIBlendWithMask"), {{ci::kCIInputImageKey, v(image)},
                                                    {ci::kCIInputBackgroundImageKey, v(nullptr)},
                                                    {ci::kCIInputMaskImageKey, v(mask)}});
    return imageByApplyingImageSourceOver(self, masked);
}

CIImagePtr imageByApplyingMask(const CIImagePtr &self, const CIImagePtr &mask) {
    if (CIImagePtr out = ownFilter(QStringLiteral("GVMaskFilter"),
                                   {{ci::kCIInputImageKey, v(self)}, {ci::kCIInputMaskImageKey, v(mask)}}))
        return out;
    return builtin(QStringLiteral("CIBlendWithMask"), {{ci::kCIInputImageKey, v(self)},
                                                       {ci::kCIInputBackgroundImageKey, v(nullptr)},
                                                       {ci::kCIInputMaskImageKey, v(mask)}});
}

CIImagePtr imageByInvertingColors(const CIImagePtr &self) {
    return builtin(QStringLiteral("CIColorInvert"), {{ci::kCIInputImageKey, v(self)}});
}

CIImagePtr imageWithOpacity(const CIImagePtr &self, double opacity) {
    // The tolerance is 2^-23, the spacing of single-precision numbers just above 1. Opacity this
    // close to 1 needs no filter, and `self` comes back as given, even when null.
    if (std::fabs(1.0 - opacity) <= std::ldexp(1.0, -23)) return self;
    const float o = float(opacity);
    if (CIImagePtr out = ownFilter(QStringLiteral("GVAlphaFilter"),
                                   {{ci::kCIInputImageKey, v(self)}, {QStringLiteral("inputOpacity"), o}}))
        return out;
    // Scales all four components, since premultiplied colour must shrink together with alpha:
    // (0.5, 0.25, 0, 1) at opacity 0.5 becomes (0.25, 0.125, 0, 0.5). The opacity is captured by
    // value, so the kernel does not depend on this call's locals.
    ci::CIColorKernel kernel(QStringLiteral("opacity"),
                             [o](const float *const *in, float *out, int n, int, int) {
                                 for (int i = 0; i < n * 4; ++i)
                                     out[i] = in[0][i] * o;
                             });
    return kernel.applyWithExtent(orEmpty(self)->extent(), {orEmpty(self)});
}

CIImagePtr imageByFlatteningWithFormat(const CIImagePtr &self, ci::CIFormat format) {
    const QRectF e = orEmpty(self)->extent();
    // The size tests are written as negations so that NaN fails them too. An infinite or sub-pixel
    // extent has no buffer to render into, so the caller gets `self` back unflattened.
    if (std::isinf(e.x()) || std::isinf(e.y()) || ci::CIRectIsInfinite(e) || !(e.width() >= 1) ||
        !(e.height() >= 1)) {
        GV_LOG_HERE(QStringLiteral("Invalid extent for flattening: %1").arg(ci::CIRectDescription(e)));
        return self;
    }
    auto accumulator = ci::CIImageAccumulator::imageAccumulatorWithExtent(e, format);
    if (!accumulator) {
        GV_LOG_HERE(QStringLiteral("Invalid extent for flattening: %1").arg(ci::CIRectDescription(e)));
        return self;
    }
    // Setting the image on the accumulator and taking it back replaces the chain of filters by the
    // accumulator's own image in the requested format.
    accumulator->setImage(self);
    return accumulator->image();
}

CIImagePtr imageWithPassThrough(const CIImagePtr &self) {
    if (CIImagePtr out = ownFilter(QStringLiteral("GVPassThroughFilter"), {{ci::kCIInputImageKey, v(self)}}))
        return out;
    return self;
}

QTransform transformRotatingAroundPoint(const QPointF &point, double degrees) {
    // QTransform products apply the left factor first: move the point to the origin, rotate, move
    // back. The way back uses coordinates rounded up, so a point at (10.5, 4) ends at (11, 4), and
    // even a rotation by 0 degrees shifts the image by half a pixel there.
    return QTransform::fromTranslate(-point.x(), -point.y()) * QTransform().rotate(degrees) *
           QTransform::fromTranslate(std::ceil(float(point.x())), std::ceil(float(point.y())));
}

CIImagePtr imageByRotatingAroundPoint(const CIImagePtr &self, const QPointF &point, double degrees) {
    return orEmpty(self)->imageByApplyingTransform(transformRotatingAroundPoint(point, degrees));
}

CIImagePtr imageByRotatingAroundCenterWithAngle(const CIImagePtr &self, double degrees) {
    const QRectF e = orEmpty(self)->extent();
    return imageByRotatingAroundPoint(self, e.center(), degrees);
}

CIImagePtr imageByFlatRotate(const CIImagePtr &self, double degrees) {
    CIImagePtr rotated =
        builtin(QStringLiteral("CIAffineTransform"),
                {{ci::kCIInputImageKey, v(self)},
                 {ci::kCIInputTransformKey, QVariant::fromValue(QTransform().rotate(degrees))}});
    // Rotation about the origin can push the image to negative coordinates: 40 × 30 at the origin
    // turned by 90 degrees covers x from -30 to 0. The second transform moves the new extent's
    // corner back to (0, 0).
    const QRectF e = rotated->extent();
    return builtin(
        QStringLiteral("CIAffineTransform"),
        {{ci::kCIInputImageKey, v(rotated)},
         {ci::kCIInputTransformKey, QVariant::fromValue(QTransform::fromTranslate(-e.x(), -e.y()))}});
}

CIImagePtr imageByCentering(const CIImagePtr &self) {
    const QRectF e = orEmpty(self)->extent();
    const double x = e.x(), y = e.y(), w = e.width(), h = e.height();
    // A square image needs no padding and is only moved to the origin, or returned as it is when
    // already there.
    if (std::fabs(w - h) <= 1e-6) {
        if (std::fabs(x) <= 1e-6 && std::fabs(y) <= 1e-6) return self;
        return orEmpty(self)->imageByTranslating(-x, -y);
    }
    CIImagePtr moved = orEmpty(self)->imageByTranslating(-x, -y);
    const double m = std::max(w, h);
    // Centres the shorter side within a square of the longer one: a 40 × 30 image moves up by (40
    // - 30) / 2 = 5 and then gets the extent (0, 0, 40, 40).
    moved = w > h ? moved->imageByTranslating(0, (m - h) * 0.5) : moved->imageByTranslating((m - w) * 0.5, 0);
    return imageByReassigningExtent(moved, QRectF(0, 0, m, m));
}

CIImagePtr imageByTranslating(const CIImagePtr &self, const QPointF &delta) {
    return orEmpty(self)->imageByTranslating(delta.x(), delta.y());
}

CIImagePtr imageByApplyingNNScale(const CIImagePtr &self, double scale) {
    if (CIImagePtr out = ownFilter(QStringLiteral("GVCanvasZoomFilter"),
                                   {{ci::kCIInputImageKey, v(self)}, {ci::kCIInputScaleKey, scale}}))
        return out;
    // Nearest sampling keeps hard pixel edges. The scale is about the coordinate origin, so an
    // image lying elsewhere also moves.
    return orEmpty(self)->imageByApplyingTransformNearest(QTransform::fromScale(scale, scale));
}

CIImagePtr imageByApplyingClampedLancozsScale(const CIImagePtr &self, double scale) {
    const QRectF e = orEmpty(self)->extent();
    CIImagePtr atOrigin = orEmpty(self)->imageByTranslating(-e.x(), -e.y());
    // Clamping repeats the edge pixels outward, so the Lanczos filter does not blend the border
    // with transparency.
    CIImagePtr clamped = klImageByClampingToExtent(atOrigin);
    CIImagePtr scaled =
        builtin(QStringLiteral("CILanczosScaleTransform"),
                {{ci::kCIInputImageKey, v(clamped)}, {ci::kCIInputScaleKey, double(float(scale))}});
    // Clamping removed the bounds, so the crop is computed from the extent before it. The result
    // lies at the origin; the original position is not restored.
    return scaled->imageByCroppingToRect(GVIntegralRect(KLScaleRect(atOrigin->extent(), scale)));
}

CIImagePtr klImageByClampingToExtent(const CIImagePtr &self) {
    // The identity transform leaves the pixels where they are; only the extension of the edges is
    // wanted.
    return builtin(
        QStringLiteral("CIAffineClamp"),
        {{ci::kCIInputImageKey, v(self)}, {ci::kCIInputTransformKey, QVariant::fromValue(QTransform())}});
}

CIImagePtr klImageByCropingToRect(const CIImagePtr &self, const QRectF &rect) {
    return builtin(QStringLiteral("CICrop"), {{ci::kCIInputImageKey, v(self)},
                                              {QStringLiteral("inputRectangle"),
                                               QVariant::fromValue(ci::CIVector::vectorWithRect(rect))}});
}

QTransform transformFlippingHorizontal(const QRectF &extent) {
    // Maps x to width - x and ignores the extent's origin. An image from x = 0 stays in place, but
    // one covering 10 to 50 (width 40) lands on -10 to 30.
    return QTransform::fromScale(-1, 1) * QTransform::fromTranslate(extent.width(), 0);
}

QTransform transformFlippingVertical(const QRectF &extent) {
    // The same for rows: y becomes height - y, so the image keeps its place only when its extent
    // starts at y = 0.
    return QTransform::fromScale(1, -1) * QTransform::fromTranslate(0, extent.height());
}

CIImagePtr imageByFlippingHorizontal(const CIImagePtr &self) {
    return orEmpty(self)->imageByApplyingTransform(transformFlippingHorizontal(orEmpty(self)->extent()));
}

CIImagePtr imageByFlippingVertical(const CIImagePtr &self) {
    return orEmpty(self)->imageByApplyingTransform(transformFlippingVertical(orEmpty(self)->extent()));
}
