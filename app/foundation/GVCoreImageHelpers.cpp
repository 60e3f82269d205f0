#include "foundation/GVCoreImageHelpers.h"

#include "ci/CIRect.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLogAt.h"
#include "foundation/KLGeometry.h"
#include "ns/UserDefaults.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {
ci::CIContextPtr &sharedContext() {
    static ci::CIContextPtr context;
    return context;
}
} // namespace

bool GVSharedCIContextExists() {
    return sharedContext() != nullptr;
}

ci::CIContextPtr GVSharedCIContext() {
    ci::CIContextPtr &context = sharedContext();
    if (!context) context = ci::CIContext::context(GVCIContextSetupDefaultCPUOptions());
    return context;
}

QVariantMap GVCIContextSetupDefaultCPUOptions() {
    static const QVariantMap options{
        {ci::kCIContextOutputColorSpace, QVariant::fromValue(GVCreateDefaultColorSpace())}};
    return options;
}

void GVSetContextColorSpaceOptionInDictionary(const QString &preferenceKey, const QString &optionKey,
                                              QVariantMap &options) {
    const QVariant preference = ns::UserDefaults::standardUserDefaults().objectForKey(preferenceKey);
    if (!preference.isValid()) return;
    const QString value = preference.toString();
    QVariant entry;
    auto space = [](const QString &name) {
        return QVariant::fromValue(cg::ColorSpace::createWithName(name));
    };
    if (value == QLatin1String("sRGB")) {
        entry = space(cg::ColorSpaceName::SRGB);
    } else if (value == QLatin1String("document")) {
        entry = options.value(optionKey);
    } else if (value == QLatin1String("genericRGBLinear")) {
        entry = space(cg::ColorSpaceName::GenericRGBLinear);
    } else if (value == QLatin1String("genericRGB")) {
        entry = space(cg::ColorSpaceName::GenericRGB);
    } else if (value == QLatin1String("P3")) {
        entry = space(cg::ColorSpaceName::DisplayP3);
    } else if (value == QLatin1String("NSNull")) {
        // The option explicitly off: a null colour space.
        options.insert(optionKey, QVariant::fromValue(cg::ColorSpaceRef()));
        return;
    } else if (ci::CIFormat format; ci::CIFormatFromName(value.toLatin1().constData(), &format) &&
                                    (value == QLatin1String("RGBA8") || value == QLatin1String("RGBAh") ||
                                     value == QLatin1String("RGBAf"))) {
        entry = int(format);
    } else if (value == QLatin1String("YES")) {
        entry = true;
    } else if (value == QLatin1String("NO")) {
        entry = false;
    }
    if (!entry.isValid() || entry.isNull())
        options.remove(optionKey);
    else
        options.insert(optionKey, entry);
}

cg::BitmapContextRef GVCGBitmapDataFloatContextFromCIImageCreate(const ci::CIImagePtr &image) {
    if (!image || ci::CIRectIsEmpty(image->extent()) || ci::CIRectIsInfinite(image->extent())) return nullptr;
    const QRectF extent = image->extent();
    cg::ColorSpaceRef linear = cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericRGBLinear);
    cg::BitmapContextRef context = cg::BitmapContext::create(
        nullptr, size_t(extent.width()), size_t(extent.height()), 32, 0, linear,
        cg::AlphaInfo::PremultipliedLast | (cg::kBitmapByteOrder32Little | cg::kBitmapFloatComponents));
    if (!context) return nullptr;
    context->setBlendMode(cg::BlendMode::Copy);
    auto ci = ci::CIContext::contextWithCGContext(
        context, {{ci::kCIContextWorkingColorSpace, QVariant::fromValue(linear)},
                  {ci::kCIContextOutputColorSpace, QVariant::fromValue(linear)}});
    ci->drawImage(image, extent, extent);
    ci->reclaimResources();
    ci->clearCaches();
    return context;
}

cg::BitmapContextRef GVCGBitmapDataFloatContextHistogramFromCIImageCreate(const ci::CIImagePtr &input,
                                                                          bool highFidelity) {
    if (!input || !(input->extent().width() >= 1) || !(input->extent().height() >= 1)) {
        GV_LOG_HERE(QStringLiteral("Invalid extent for %1")
                        .arg(input ? input->debugDescription() : QStringLiteral("(null)")));
        return nullptr;
    }
    ci::CIImagePtr image = input;
    const double limit = highFidelity ? 1e11 : 512;
    QRectF extent = image->extent();
    if (extent.width() > limit || extent.height() > limit) {
        const double s = std::min(limit / extent.width(), limit / extent.height());
        image = image->imageByClampingToExtent()
                    ->imageByApplyingTransform(QTransform::fromScale(s, s))
                    ->imageByCroppingToRect(KLFloorRect(KLScaleRect(extent, s)));
        extent = image->extent();
    }
    if (ci::CIRectIsInfinite(extent)) return nullptr;
    cg::ColorSpaceRef linear = cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericRGBLinear);
    cg::BitmapContextRef bins = cg::BitmapContext::create(
        nullptr, 256, 1, 32, 0, linear,
        cg::AlphaInfo::PremultipliedLast | (cg::kBitmapByteOrder32Little | cg::kBitmapFloatComponents));
    const size_t w = size_t(extent.width()), h = size_t(extent.height());
    cg::BitmapContextRef pixels =
        cg::BitmapContext::create(nullptr, w, h, 8, 0, GVCreateDefaultColorSpace(),
                                  cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big);
    if (!bins || !pixels) return nullptr;
    const double count = double(static_cast<unsigned long long>(extent.width() * extent.height()));
    auto context =
        ci::CIContext::context({{ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
                                {ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
                                {ci::kCIContextOutputPremultiplied, false}});
    pixels->setBlendMode(cg::BlendMode::Copy);
    context->render(image, pixels->data(), ptrdiff_t(pixels->bytesPerRow()),
                    QRectF(extent.topLeft(), QSizeF(w, h)), ci::CIFormat::RGBA8, nullptr);
    // Whole counts first, shares at the end: adding 1/count to a float bin pixel by pixel stops
    // counting once the bin is large next to the step (a picture of millions of pixels).
    std::vector<uint64_t> counts(256 * 3, 0);
    const uint8_t *base = pixels->constData();
    for (size_t y = 0; y < h; ++y) {
        const uint8_t *p = base + y * pixels->bytesPerRow();
        for (size_t x = 0; x < w; ++x, p += 4) {
            if (p[3] == 0) continue;
            ++counts[size_t(p[0])];
            ++counts[256 + size_t(p[1])];
            ++counts[512 + size_t(p[2])];
        }
    }
    auto *bin = reinterpret_cast<float *>(bins->data());
    for (size_t k = 0; k < 256; ++k)
        for (size_t c = 0; c < 3; ++c)
            bin[k * 4 + c] = float(double(counts[c * 256 + k]) / count);
    return bins;
}

std::array<float, 4> GVCGBitmapDataFloatContextMaxValuesInContextF(const cg::BitmapContextRef &context) {
    std::array<float, 4> max{0, 0, 0, 0};
    if (!context || context->width() < 4 || context->bitsPerComponent() != 32) return max;
    const auto *p = reinterpret_cast<const float *>(context->constData());
    for (size_t x = 0; x + 3 < context->width(); ++x, p += 4)
        for (int c = 0; c < 4; ++c)
            max[size_t(c)] = std::max(max[size_t(c)], p[c]);
    return max;
}
