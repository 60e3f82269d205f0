/*
 * Combines the foreground input with the background through the exclusive-or blend kernel, which
 * keeps each image where the other is transparent. Without both inputs there is no output.
 */
#include "filters/GVPorterDuffXORBlendMode.h"
#include "ci/CIBlendKernel.h"

namespace {} // namespace

GVPorterDuffXORBlendMode::GVPorterDuffXORBlendMode()
    : GVImageFilter(QStringLiteral("GVPorterDuffXORBlendMode"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVPorterDuffXORBlendMode> GVPorterDuffXORBlendMode::filterWithName(const QString &) {
    return std::make_shared<GVPorterDuffXORBlendMode>();
}

ci::CIImagePtr GVPorterDuffXORBlendMode::outputImage() const {
    const ci::CIImagePtr background = imageValue(ci::kCIInputBackgroundImageKey),
                         image = imageValue(ci::kCIInputImageKey);
    if (!background || !image) return nullptr;
    // Two opaque pixels cancel to nothing; alphas 0.5 and 1 give 0.5 · 0 + 1 · 0.5 = 0.5.
    const ci::CIImagePtr out = ci::CIBlendKernel::exclusiveOr()->applyWithForeground(image, background);
    return out;
}
