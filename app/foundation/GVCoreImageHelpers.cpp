/*
 * Keeps one Core Image context that is made on demand, lets a user default override one entry of a
 * context's options, and reads images back as float bitmaps. The histogram reader first shrinks a
 * large picture, then counts 8-bit colour values in parallel bands of rows, either straight from
 * the image's own memory or from a rendered copy, and turns the counts into shares at the end. Its
 * one-row float result has the layout that the maximum finder walks over, so it can be handed on
 * directly. The shared context is created without a lock, so ask for it on one thread.
 */
#include "foundation/GVCoreImageHelpers.h"

#include "ci/CIRect.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLogAt.h"
#include "foundation/KLGeometry.h"
#include "ns/Dispatch.h"
#include "ns/UserDefaults.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace {
// Returned by reference so that GVSharedCIContext can fill the slot, while GVSharedCIContextExists
// can look at it without creating anything.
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
    // A missing preference leaves the options untouched, unlike an unknown text, which removes the
    // entry at the end.
    if (!preference.isValid()) return;
    const QString value = preference.toString();
    QVariant entry;
    auto space = [](const QString &name) {
        return QVariant::fromValue(cg::ColorSpace::createWithName(name));
    };
    if (value == QLatin1String("sRGB")) {
        entry = space(cg::ColorSpaceName::SRGB);
    } else if (value == QLatin1String("document")) {
        // Without an entry this gives an invalid variant, which the last test turns into a
        // removal.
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
        // Leaves early so that the deliberately null colour space does not pass through the null
        // test below, which removes entries.
        return;
    } else if (ci::CIFormat format; ci::CIFormatFromName(value.toLatin1().constData(), &format) &&
                                    (value == QLatin1String("RGBA8") || value == QLatin1String("RGBAh") ||
                                     value == QLatin1String("RGBAf"))) {
        // The lookup in the condition has already filled the format. A name it knows beyond the
        // three listed matches no branch and so removes the entry.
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
    // An empty extent is refused as well as an infinite one, since neither can size a bitmap.
    if (!image || ci::CIRectIsEmpty(image->extent()) || ci::CIRectIsInfinite(image->extent())) return nullptr;
    const QRectF extent = image->extent();
    cg::ColorSpaceRef linear = cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericRGBLinear);
    cg::BitmapContextRef context = cg::BitmapContext::create(
        nullptr, size_t(extent.width()), size_t(extent.height()), 32, 0, linear,
        cg::AlphaInfo::PremultipliedLast | (cg::kBitmapByteOrder32Little | cg::kBitmapFloatComponents));
    if (!context) return nullptr;
    // Copy replaces the destination pixels, alpha included, instead of blending the image over
    // them.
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
    // Written as negated comparisons so that a NaN width or height is refused too.
    if (!input || !(input->extent().width() >= 1) || !(input->extent().height() >= 1)) {
        GV_LOG_HERE(QStringLiteral("Invalid extent for %1")
                        .arg(input ? input->debugDescription() : QStringLiteral("(null)")));
        return nullptr;
    }
    ci::CIImagePtr image = input;
    const double limit = highFidelity ? 1e11 : 512;
    QRectF extent = image->extent();
    if (extent.width() > limit || extent.height() > limit) {
        // The smaller ratio keeps the proportions: 2048 × 1024 with limit 512 gives s = 0.25 and a
        // 512 × 256 copy. Clamping comes before scaling so that the border pixels are resampled
        // against repeats of themselves, not against transparency; the crop then cuts the endless
        // result back to whole pixels.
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
    if (!bins) return nullptr;
    const double count = double(static_cast<unsigned long long>(extent.width() * extent.height()));
    // Whole counts first, shares at the end: adding 1/count to a float bin pixel by pixel stops
    // counting once the bin is large next to the step (a picture of millions of pixels). Bands of
    // rows are counted on all cores, each into its own counts.
    std::vector<uint64_t> counts(256 * 3, 0);
    std::mutex countsLock;
    const auto countRows = [&](size_t rows, const std::function<const uint8_t *(size_t)> &rowAt,
                               bool premultiplied) {
        // About one band for each 262144 pixels, from 1 to 64. A picture of 4000 × 3000 gives 45
        // bands of 67 rows, the last one with 52. Rounding the rows up makes the bands cover the
        // picture; with few, very wide rows, late bands can be empty.
        const size_t bands = std::clamp<size_t>(rows * w / (256 * 1024), 1, 64);
        const size_t rowsPerBand = (rows + bands - 1) / bands;
        ns::dispatchApply(bands, [&](size_t band) {
            // Each band counts into its own arrays, so the pixel loop needs no lock. Red starts at
            // index 0, green at 256 and blue at 512.
            std::array<uint32_t, 256 * 3> local{};
            uint64_t flushed[256 * 3] = {};
            size_t sinceFlush = 0;
            for (size_t y = band * rowsPerBand; y < std::min(rows, (band + 1) * rowsPerBand); ++y) {
                const uint8_t *p = rowAt(y);
                for (size_t x = 0; x < w; ++x, p += 4) {
                    const uint8_t a = p[3];
                    // Opaque or unpremultiplied colours are already the values to count; the alpha
                    // test inside matters for the unpremultiplied case.
                    if (a == 255 || !premultiplied) {
                        if (a == 0) continue;
                        ++local[p[0]];
                        ++local[256 + size_t(p[1])];
                        ++local[512 + size_t(p[2])];
                        continue;
                    }
                    // Must come before the division by alpha below.
                    if (a == 0) continue;
                    // Unpremultiplied as the float render does it, rounded to 8 bits.
                    const float alpha = float(a) * (1.0f / 255.0f), inv = 1.0f / alpha;
                    // With alpha 51 and a stored 20, v is 20/51 and lands in bin 100. The clamp
                    // keeps a colour larger than its alpha from going past 255 and wrapping in the
                    // 8-bit cast.
                    for (size_t c = 0; c < 3; ++c) {
                        const float v = std::clamp(float(p[c]) * (1.0f / 255.0f) * inv, 0.0f, 1.0f);
                        ++local[c * 256 + size_t(uint8_t(v * 255.0f + 0.5f))];
                    }
                }
                // 32-bit counts flushed long before they could overflow.
                if ((sinceFlush += w) > (size_t(1) << 30)) {
                    // A pixel raises a bin by at most one, so no bin exceeds the pixels counted
                    // since the last flush.
                    for (size_t i = 0; i < local.size(); ++i)
                        flushed[i] += local[i];
                    local.fill(0);
                    sinceFlush = 0;
                }
            }
            // Taken once per band, after its rows are done; the sum adds the flushed part and what
            // is still in the 32-bit counts.
            std::lock_guard lock(countsLock);
            for (size_t i = 0; i < local.size(); ++i)
                counts[i] += flushed[i] + local[i];
        });
    };
    // An 8-bit bitmap (perhaps cropped or moved by whole pixels) is counted where it lies; anything
    // else is rendered into 8-bit unpremultiplied pixels first.
    ci::CIImage::BitmapView view;
    // The comparison with the extent below fails for fractional extents (a width of 10.5 becomes
    // 10 here), and those take the rendering path.
    const QRect rect(QPoint(int(extent.x()), int(extent.y())), QSize(int(w), int(h)));
    if (QRectF(rect) == extent && image->bitmapView(&view) && view.memory &&
        view.format == ci::CIFormat::RGBA8 && view.valid.contains(rect)) {
        countRows(
            h,
            [&](size_t row) {
                // Image rows count upwards while memory starts with the top row: in a view 100
                // high with origin 0, y = 0 is memory row 99. The column is offset by 4 bytes a
                // pixel.
                const int y = rect.y() + int(row);
                return view.memory + size_t(view.height - 1 - (y - view.origin.y())) * view.bytesPerRow +
                       size_t(rect.x() - view.origin.x()) * 4;
            },
            view.premultiplied);
    } else {
        cg::BitmapContextRef pixels =
            cg::BitmapContext::create(nullptr, w, h, 8, 0, GVCreateDefaultColorSpace(),
                                      cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big);
        if (!pixels) return nullptr;
        // Null colour spaces switch colour conversion off, so stored values are counted as in the
        // direct path. The output is unpremultiplied, hence the false given to countRows.
        auto context = ci::CIContext::context(
            {{ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
             {ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
             {ci::kCIContextOutputPremultiplied, false}});
        pixels->setBlendMode(cg::BlendMode::Copy);
        context->render(image, pixels->data(), ptrdiff_t(pixels->bytesPerRow()),
                        QRectF(extent.topLeft(), QSizeF(w, h)), ci::CIFormat::RGBA8, nullptr);
        const uint8_t *base = pixels->constData();
        countRows(
            h, [&](size_t row) { return base + row * pixels->bytesPerRow(); }, false);
    }
    // Goes from one block per channel to interleaved RGBA: 25 of 100 pixels with green 10 sit in
    // counts[266] and become 0.25 in bin[41]. The alpha floats are not written.
    auto *bin = reinterpret_cast<float *>(bins->data());
    for (size_t k = 0; k < 256; ++k)
        for (size_t c = 0; c < 3; ++c)
            bin[k * 4 + c] = float(double(counts[c * 256 + k]) / count);
    return bins;
}

// Starting from zero, negative values never show in the result, and NaN is passed over because it
// fails the comparison. For a 256-bin histogram the loop ends at bin 252, so the last three bins
// have no influence. The samples must be floats, four per pixel; the check covers just their size.
std::array<float, 4> GVCGBitmapDataFloatContextMaxValuesInContextF(const cg::BitmapContextRef &context) {
    std::array<float, 4> max{0, 0, 0, 0};
    if (!context || context->width() < 4 || context->bitsPerComponent() != 32) return max;
    const auto *p = reinterpret_cast<const float *>(context->constData());
    for (size_t x = 0; x + 3 < context->width(); ++x, p += 4)
        for (int c = 0; c < 4; ++c)
            max[size_t(c)] = std::max(max[size_t(c)], p[c]);
    return max;
}
