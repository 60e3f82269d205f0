/*
 * Gives an image a bevelled look by lighting a relief derived from the image itself. A greyed copy
 * serves as a mask, the mask and its blur become a height field, and the heights are shaded with a
 * small generated picture of light. The original is then overlaid on that shading once, or twice
 * for the hard variant. The shading picture is shared by all instances, while each instance keeps
 * two helper filters behind its mutex.
 */
#include "filters/GVCIBevelFilter.h"

#include <QCoreApplication>
#include <cmath>

namespace {

GVKernelStatic kHeightField(QStringLiteral("GVHeightFieldFromMaskKernel"), GVKernel::Class::Color);
GVKernelStatic kShadedMaterial(QStringLiteral("GVShadedMaterialKernel"), GVKernel::Class::General);

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(QStringLiteral("inputSize"), ci::kCIAttributeTypeScalar, tr("Amount"),
                                       1.0, {}, {}, 0.0, 4.0),
            GVImageFilter::numberInput(QStringLiteral("inputScale"), ci::kCIAttributeTypeScalar, tr("Scale"),
                                       40.0, {}, {}, 0.0, 100.0),
            GVImageFilter::numberInput(QStringLiteral("inputHardOverlay"), ci::kCIAttributeTypeBoolean,
                                       tr("Hard Overlay"), true, {}, {}, {}, {})};
}

// The constructor asks for the description and customAttributes leaves it out; the inputs are the
// same in both.
QVariantMap filterAttributes(bool withDescription) {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVCIBevelFilter"), tr("Bevel"), {ci::kCICategoryStylize},
        withDescription ? tr("Adds a configurable bevel to your image.") : QString(), filterInputs());
}

// A height field of the mask: 0 at its edge rising to 1 `radius` inside.
ci::CIImagePtr heightField(const ci::CIImagePtr &mask, double radius) {
    const GVKernelRef kernel = kHeightField.fetch();
    if (!kernel || !mask) return nullptr;
    // The height comes from comparing the mask with its blurred copy, so the radius decides how
    // far inside the edge the slope reaches. Negative sizes are raised to 0 before they reach the
    // blur.
    const ci::CIImagePtr blurred = mask->imageByApplyingFilter(
        QStringLiteral("CIGaussianBlur"), {{ci::kCIInputRadiusKey, std::max(radius, 0.0)}});
    if (!blurred) return nullptr;
    // The mask's extent is used, which cuts off whatever the blur spreads beyond it.
    return kernel->applyWithExtent(mask->extent(), {mask, blurred});
}

// Looks up the light for each height pixel in the shading picture. A null height is accepted and
// gives null, so the caller can pass on the result of heightField unchecked.
ci::CIImagePtr shadedMaterial(const ci::CIImagePtr &height, double scale) {
    const GVKernelRef kernel = kShadedMaterial.fetch();
    const ci::CIImagePtr shading = GVCIBevelFilter::shadingImage();
    if (!kernel || !height || !shading) return nullptr;
    return kernel->applyWithExtent(height->extent(), {height, shading}, {scale},
                                   [shading](int index, const QRectF &r) {
                                       // The height field is read with a margin of one pixel for
                                       // the neighbours: a 10 by 10 request needs 12 by 12. The
                                       // shading picture can be read at any place, so all of it is
                                       // requested.
                                       return index == 0 ? r.adjusted(-1, -1, 1, 1) : shading->extent();
                                   });
}

} // namespace

GVCIBevelFilter::GVCIBevelFilter()
    : GVImageFilter(filterAttributes(true), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVCIBevelFilter> GVCIBevelFilter::filterWithName(const QString &) {
    return std::make_shared<GVCIBevelFilter>();
}

QVariantMap GVCIBevelFilter::customAttributes() const {
    return filterAttributes(false);
}

// Built once and then shared: a square of 64 by 64 pixels whose brightness stands for the light on
// a surface facing that way.
ci::CIImagePtr GVCIBevelFilter::shadingImage() {
    static const ci::CIImagePtr image = [] {
        const int n = 64;
        // Four floats of 4 bytes make 16 bytes a pixel, 65536 bytes in all.
        QByteArray bytes(n * n * 16, 0);
        auto *p = reinterpret_cast<float *>(bytes.data());
        for (int row = 0; row < n; ++row) {
            for (int x = 0; x < n; ++x, p += 4) {
                // Rows run from the top; the light comes from the upper left.
                const double u = (x + 0.5) / n * 2 - 1, v = 1 - (row + 0.5) / n * 2;
                // Both u and v run from about -1 to 1. At the top left they are -0.984 and 0.984,
                // which gives about 1.196, clamped to 1; the bottom right is clamped to 0, and the
                // top right gives 0.5.
                const float lit = float(std::clamp(0.5 + 0.5 * (-0.7071 * u + 0.7071 * v), 0.0, 1.0));
                p[0] = p[1] = p[2] = lit;
                p[3] = 1;
            }
        }
        return ci::CIImage::imageWithData(bytes, size_t(n) * 16, n, n, ci::CIFormat::RGBAf, true, nullptr);
    }();
    return image;
}

ci::CIImagePtr GVCIBevelFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    // The helper filters are reconfigured on every call, so the lock must cover everything from
    // setting their inputs to reading their outputs.
    std::lock_guard guard(mutex_);
    if (!colorControls_) {
        colorControls_ = ci::CIFilter::filterWithName(QStringLiteral("CIColorControls"));
        overlay_ = ci::CIFilter::filterWithName(QStringLiteral("CIOverlayBlendMode"));
        if (!colorControls_ || !overlay_) {
            // colorControls_ alone signals that both helpers exist. Resetting it when either is
            // missing makes the next call try again instead of using a null overlay_.
            colorControls_.reset();
            return nullptr;
        }
        // Saturation 0 removes the colour, leaving a grey mask. These three settings stay fixed,
        // so later calls change only the image.
        colorControls_->setValue(0.0, ci::kCIInputSaturationKey);
        colorControls_->setValue(1.0, ci::kCIInputBrightnessKey);
        colorControls_->setValue(0.25, ci::kCIInputContrastKey);
    }
    colorControls_->setValue(GVImageValue(image), ci::kCIInputImageKey);
    const ci::CIImagePtr mask = colorControls_->outputImage();
    const ci::CIImagePtr shaded = shadedMaterial(heightField(mask, number(QStringLiteral("inputSize"), 1)),
                                                 number(ci::kCIInputScaleKey, 40));
    // One check covers a failure in either the height field or the shading.
    if (!shaded) return nullptr;
    overlay_->setValue(GVImageValue(image), ci::kCIInputImageKey);
    overlay_->setValue(GVImageValue(shaded), ci::kCIInputBackgroundImageKey);
    const ci::CIImagePtr once = overlay_->outputImage();
    // An unset switch reads as 0 and gives the single pass.
    if (number(QStringLiteral("inputHardOverlay"), 0) == 0 || !once) return once;
    // The second pass puts the same image over the first result, which strengthens the contrast.
    // For opaque values, an image of 0.8 over a shading of 0.75 gives 0.9, and a second pass gives
    // 0.96.
    overlay_->setValue(GVImageValue(once), ci::kCIInputBackgroundImageKey);
    return overlay_->outputImage();
}
