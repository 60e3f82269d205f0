/*
 * Fills a rectangle with opaque random pixels, grey or coloured, that come out the same for the
 * same inputs. outputImage settles the rectangle and seed, looks in the shared image cache, and
 * otherwise generates the bitmap row by row and stores it. Each row gets its own number stream,
 * seeded from the filter's seed and the row index by GVRandomNoiseSeedWords. Changing that mixing
 * or the order of the draws changes the picture for existing seeds.
 */
#include "filters/GVRandomNoise.h"

#include "filters/GVFilterImageCache.h"
#include "filters/GVNoiseBitmap.h"
#include "foundation/KLRandomNumberStream.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <cmath>

namespace {

const QString kRectangle = QStringLiteral("inputRectangle");
const QString kGrayscale = QStringLiteral("inputGrayscale");
const QString kSeed = QStringLiteral("inputSeed");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    GVImageFilter::Input rectangle =
        GVImageFilter::vectorInput(kRectangle, ci::kCIAttributeTypeRectangle, tr("Rectangle"),
                                   ci::CIVector::vectorWithX(0, 0, 100, 100));
    rectangle.second.insert(ci::kCIAttributeName, kRectangle);
    GVImageFilter::Input seed =
        GVImageFilter::numberInput(kSeed, ci::kCIAttributeTypeScalar, tr("Seed"), 0, {}, {}, 0, 255);
    seed.second.insert(ci::kCIAttributeName, kSeed);
    return {rectangle,
            GVImageFilter::numberInput(kGrayscale, ci::kCIAttributeTypeBoolean, tr("Grayscale"), true, {}, {},
                                       {}, {}),
            seed};
}

} // namespace

// Mixes seed and row into three 16-bit words, with k = 6 · (row + 1). Seed 100 gives 136, 600 and
// 16 in row 0 (k = 6), and 244, 1200 and 8 in row 1 (k = 12). Larger results keep their low 16
// bits: seed 20000 in row 0 has the product 120000, stored as 54464.
std::array<uint16_t, 3> GVRandomNoiseSeedWords(int64_t seed, uint64_t row) {
    // Unsigned arithmetic wraps where the signed products would overflow; the low 16 bits are the same.
    const int64_t k = int64_t(6 * (row + 1));
    const uint64_t s = uint64_t(seed);
    // The division stays signed and truncates towards zero, so seed -1 gives 0 here; an unsigned
    // division would give a different word.
    return {uint16_t(s + uint64_t(k) * uint64_t(k)), uint16_t(s * uint64_t(k)), uint16_t(seed / k)};
}

GVRandomNoise::GVRandomNoise()
    : GVImageFilter(classAttributes(QStringLiteral("GVRandomNoise"), tr("Random Noise"),
                                    {ci::kCICategoryGenerator}, {}, filterInputs()),
                    keysOf(filterInputs())) {}

std::shared_ptr<GVRandomNoise> GVRandomNoise::filterWithName(const QString &) {
    return std::make_shared<GVRandomNoise>();
}

QVariantMap GVRandomNoise::customAttributes() const {
    return {{ci::kCIAttributeFilterDisplayName, QStringLiteral("GVRandomNoise")},
            {ci::kCIAttributeFilterCategories, QStringList{ci::kCICategoryGenerator}}};
}

ci::CIImagePtr GVRandomNoise::outputImage() const {
    const QRectF r = GVNoiseBitmap::effectiveRectangle(vectorValue(kRectangle), zaredaRenderBounds());
    const uint64_t W = GVNoiseBitmap::pixelWidth(r), H = GVNoiseBitmap::pixelHeight(r);
    const bool grayscale = number(kGrayscale, 0) != 0;
    const double seedValue = number(kSeed, 0);
    // Fractions are dropped, so 3.9 and 3 draw the same noise. NaN, infinities and magnitudes from
    // 9e18 up become 0, because casting a value outside the 64-bit range is undefined.
    const int64_t seed = std::isfinite(seedValue) && std::fabs(seedValue) < 9e18 ? int64_t(seedValue) : 0;
    // The origin is part of the key: the cached image sits where it was made.
    const QString key = QStringLiteral("GVRandomNoise-%1-%2-%3-%4-%5-%6")
                            .arg(grayscale ? 1 : 0)
                            .arg(W)
                            .arg(H)
                            .arg(seed)
                            .arg(r.x(), 0, 'g', 17)
                            .arg(r.y(), 0, 'g', 17);
    // The lookup can come before the size checks because the empty images returned below are never
    // stored.
    if (ci::CIImagePtr cached = GVFilterImageCache::objectForKey(key)) return cached;
    if (W == 0 || H == 0) {
        ns::log(QStringLiteral("GVRandomNoise: infinte extent given to random noise, returning empty image"));
        return ci::CIImage::emptyImage();
    }
    if (!GVNoiseBitmap::withinLimits(W, H)) {
        ns::log(QStringLiteral("GVRandomNoise: unable to make context of size %1 × %2").arg(W).arg(H));
        return ci::CIImage::emptyImage();
    }
    const ci::CIImagePtr image = GVNoiseBitmap::makeImage(W, H, r.topLeft(), [&](size_t row, uint8_t *px) {
        // A fresh stream per row makes its pixels independent of the other rows and of the order
        // in which they are filled.
        KLRandomNumberStream stream;
        const std::array<uint16_t, 3> words = GVRandomNoiseSeedWords(seed, row);
        stream.setSeed(words[0]);
        stream.setSeed1(words[1]);
        stream.setSeed2(words[2]);
        for (uint64_t i = 0; i < W; ++i, px += 4) {
            // Grey takes one draw per pixel and colour takes three, in the order red, green, blue.
            // The two modes thus share the first red value of a row, but not the later ones in
            // step.
            px[0] = uint8_t(stream.nextRandomIntegerBetween(0, 255));
            if (grayscale) {
                px[1] = px[2] = px[0];
            } else {
                px[1] = uint8_t(stream.nextRandomIntegerBetween(0, 255));
                px[2] = uint8_t(stream.nextRandomIntegerBetween(0, 255));
            }
            px[3] = 255;
        }
    });
    if (!image) {
        ns::log(QStringLiteral("GVRandomNoise: unable to make context of size %1 × %2").arg(W).arg(H));
        return ci::CIImage::emptyImage();
    }
    // Stored with its size in bytes, four per pixel: 100 × 100 counts as 40000.
    GVFilterImageCache::setObject(image, key, size_t(W * H * 4));
    return image;
}

void GVRegisterRandomNoise() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVRandomNoise"),
                                     [] { return std::make_shared<GVRandomNoise>(); });
}
