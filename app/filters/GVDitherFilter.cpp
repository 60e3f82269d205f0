/*
 * Renders the input image to an RGBA8 buffer, reduces each colour channel to two levels and wraps
 * the buffer as a new image at the old position. outputImage settles colour space and extent
 * first, then runs GVDitherPlane once per channel on unpremultiplied samples. Ordered dithering
 * reads a threshold matrix built once per process, while error diffusion carries its state from
 * row to row. Inputs that cannot be rendered come back undithered, and only a complete result
 * enters the instance's cache.
 */
#include "filters/GVDitherFilter.h"

#include "ci/CIContext.h"
#include "ci/CIRect.h"
#include "filters/GVFilterDrawingContext.h"
#include "foundation/GVColorSpace.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <new>

namespace {

const QString kStyle = QStringLiteral("inputDitherStyle");
const QString kOneBit = QStringLiteral("inputOneBit");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

// The constructor calls this twice, for the attributes and for the key list, so both come from one
// description.
std::vector<GVImageFilter::Input> filterInputs() {
    const QVariantList options{
        QVariantList{QStringLiteral("Atkinson"), 4}, QVariantList{QStringLiteral("Floyd Steinberg"), 3},
        QVariantList{QStringLiteral("Gaussian Blue"), 0}, QVariantList{tr("Ordered Reproducible"), 2}};
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(kStyle, ci::kCIAttributeTypeInteger, tr("Style"), 4, {}, {}, {}, {},
                                       {{GVMenuOptionsAndValues, options}}),
            GVImageFilter::numberInput(kOneBit, ci::kCIAttributeTypeBoolean, tr("One bit"), false, {}, {}, {},
                                       {})};
}

constexpr int kMatrixSide = 64;
constexpr int kMatrixSize = kMatrixSide * kMatrixSide;

// Void and cluster on a 64 × 64 torus with a Gaussian energy of sigma 1.5; the initial pattern comes
// from a fixed linear congruential sequence, so the matrix is the same every time.
std::array<uint16_t, kMatrixSize> makeBlueNoise() {
    std::vector<float> gauss(kMatrixSize);
    for (int dy = 0; dy < kMatrixSide; ++dy)
        for (int dx = 0; dx < kMatrixSide; ++dx) {
            // Distances wrap round the torus: an offset of 63 counts as 1. Without this the tiled
            // matrix would show seams.
            const int x = std::min(dx, kMatrixSide - dx), y = std::min(dy, kMatrixSide - dy);
            gauss[size_t(dy * kMatrixSide + dx)] = std::exp(-float(x * x + y * y) / (2 * 1.5f * 1.5f));
        }
    std::vector<uint8_t> bits(kMatrixSize, 0);
    std::vector<float> energy(kMatrixSize, 0);
    // Sets or clears a cell and adds or subtracts its Gaussian everywhere, so energy stays the sum
    // over the set cells. Bits and energy must change only together.
    const auto toggle = [&](int i, int sign) {
        bits[size_t(i)] = sign > 0;
        const int ix = i % kMatrixSide, iy = i / kMatrixSide;
        for (int y = 0; y < kMatrixSide; ++y) {
            const int dy = (y - iy + kMatrixSide) % kMatrixSide;
            for (int x = 0; x < kMatrixSide; ++x)
                energy[size_t(y * kMatrixSide + x)] +=
                    float(sign) * gauss[size_t(dy * kMatrixSide + (x - ix + kMatrixSide) % kMatrixSide)];
        }
    };
    // Finds the cell with the given bit that has the highest or lowest energy. Ties go to the
    // lowest index, which keeps the result repeatable. It gives -1 if no cell has the bit, but the
    // loops below leave at least one candidate for each call.
    const auto extreme = [&](uint8_t bit, bool highest) {
        int best = -1;
        for (int i = 0; i < kMatrixSize; ++i)
            if (bits[size_t(i)] == bit && (best < 0 || (highest ? energy[size_t(i)] > energy[size_t(best)]
                                                                : energy[size_t(i)] < energy[size_t(best)])))
                best = i;
        return best;
    };
    // Initial pattern: a tenth of the cells.
    uint32_t lcg = 12345;
    int ones = 0;
    while (ones < kMatrixSize / 10) {
        lcg = lcg * 1664525u + 1013904223u;
        // The low eight bits are dropped because they repeat with short periods in a generator
        // modulo a power of two. A cell hit twice is not counted, so exactly 409 cells end up set.
        const int i = int((lcg >> 8) % kMatrixSize);
        if (!bits[size_t(i)]) {
            toggle(i, 1);
            ++ones;
        }
    }
    // Spread it: move the tightest cluster's point into the largest void until they coincide.
    for (int guard = 0; guard < kMatrixSize; ++guard) {
        const int cluster = extreme(1, true);
        toggle(cluster, -1);
        const int voidCell = extreme(0, false);
        toggle(voidCell, 1);
        // The point went back to where it was taken from, so further rounds would change nothing.
        // The loop limit ends the search even if this never happens.
        if (voidCell == cluster) break;
    }
    // Both ranking passes must start from this same pattern, and the first one empties it.
    const std::vector<uint8_t> initialBits = bits;
    const std::vector<float> initialEnergy = energy;
    std::array<uint16_t, kMatrixSize> rank{};
    // Ranks below the initial count: remove clusters one by one.
    for (int r = ones - 1; r >= 0; --r) {
        // The tightest cell leaves first and takes the highest rank, 408; the last one left takes
        // 0. Low ranks thus stay well spread.
        const int cluster = extreme(1, true);
        toggle(cluster, -1);
        rank[size_t(cluster)] = uint16_t(r);
    }
    bits = initialBits;
    energy = initialEnergy;
    // Ranks from the initial count up: fill the largest voids one by one.
    for (int r = ones; r < kMatrixSize; ++r) {
        const int voidCell = extreme(0, false);
        toggle(voidCell, 1);
        rank[size_t(voidCell)] = uint16_t(r);
    }
    return rank;
}

void diffuse(std::vector<uint8_t> &plane, int width, int height, bool atkinson) {
    // Three rows of error (current and the two below), two cells of margin each side.
    const int stride = width + 4;
    std::vector<float> err(size_t(stride) * 3, 0.0f);
    // The row index wraps modulo 3, so row y + 3 reuses the slot of row y. The offset of 2 keeps x
    // - 1 and x + 2 inside the stride at both edges; error that lands in the margins is lost.
    const auto at = [&](int row, int x) -> float & { return err[size_t((row % 3) * stride + x + 2)]; };
    for (int y = 0; y < height; ++y) {
        std::fill(err.begin() + ptrdiff_t(((y + 2) % 3) * stride),
                  err.begin() + ptrdiff_t(((y + 2) % 3 + 1) * stride), 0.0f);
        uint8_t *row = plane.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const float v = float(row[x]) + at(y, x);
            const uint8_t level = v >= 127.5f ? 255 : 0;
            const float e = v - float(level);
            row[x] = level;
            if (atkinson) {
                // Six neighbours get an eighth each and a quarter of the error is dropped. A value
                // of 100 becomes 0 with error 100, so each neighbour gets 12.5 and 75 is passed on
                // in all.
                const float q = e / 8;
                at(y, x + 1) += q;
                at(y, x + 2) += q;
                at(y + 1, x - 1) += q;
                at(y + 1, x) += q;
                at(y + 1, x + 1) += q;
                at(y + 2, x) += q;
            } else {
                // The weights 7, 3, 5 and 1 add up to 16, so the whole error is passed on, except
                // at the picture's edges.
                at(y, x + 1) += e * 7 / 16;
                at(y + 1, x - 1) += e * 3 / 16;
                at(y + 1, x) += e * 5 / 16;
                at(y + 1, x + 1) += e * 1 / 16;
            }
        }
        std::fill(err.begin() + ptrdiff_t((y % 3) * stride), err.begin() + ptrdiff_t((y % 3 + 1) * stride),
                  0.0f);
    }
}

} // namespace

const std::array<uint16_t, 64 * 64> &GVDitherBlueNoiseMatrix() {
    // Built on the first call; the language makes this initialisation run once even with several
    // threads, and the reference stays valid afterwards.
    static const std::array<uint16_t, kMatrixSize> matrix = makeBlueNoise();
    return matrix;
}

// The plane must hold at least width × height samples. Any method other than 2, 3 and 4 takes the
// plain threshold at 128.
void GVDitherPlane(std::vector<uint8_t> &plane, int width, int height, int method) {
    switch (method) {
    case 2: {
        const auto &m = GVDitherBlueNoiseMatrix();
        // The test below is kept in integers. A sample of 128 gives 1048576, which beats rank 2055
        // (1048305) but not rank 2056 (1048815), so 2056 of 4096 cells turn on. Sample 0 never
        // passes and 255 always does.
        for (int y = 0; y < height; ++y) {
            uint8_t *row = plane.data() + size_t(y) * size_t(width);
            const uint16_t *mrow = m.data() + (y % kMatrixSide) * kMatrixSide;
            for (int x = 0; x < width; ++x)
                // Threshold (rank + ½) / 4096 of the full scale.
                row[x] =
                    uint32_t(row[x]) * 2 * kMatrixSize > (2u * mrow[x % kMatrixSide] + 1) * 255u ? 255 : 0;
        }
        break;
    }
    case 3:
    case 4:
        diffuse(plane, width, height, method == 4);
        break;
    default:
        for (uint8_t &v : plane)
            v = v >= 128 ? 255 : 0;
    }
}

GVDitherFilter::GVDitherFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVDitherFilter"), tr("Dither"),
                                    {ci::kCICategoryColorAdjustment}, tr("Apply a dither to your image."),
                                    filterInputs()),
                    keysOf(filterInputs())) {}

std::shared_ptr<GVDitherFilter> GVDitherFilter::filterWithName(const QString &) {
    return std::make_shared<GVDitherFilter>();
}

ci::CIImagePtr GVDitherFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    // Truncated before the cache test, so 3.7 and 3 count as the same style.
    const double style = std::trunc(number(kStyle, 0));
    const double oneBit = number(kOneBit, 0) != 0 ? 1 : 0;
    // The cache holds the image object itself: a freed and reused object cannot match it.
    if (outputCache_ && lastImage_ == image && lastStyle_ == style && lastOneBit_ == oneBit)
        return outputCache_;
    // Cleared before the work starts, so an early return below leaves no old output behind and the
    // next call tries again.
    outputCache_.reset();
    lastImage_.reset();

    const GVFilterDrawingContextState context = GVFilterDrawingContextService::current();
    cg::ColorSpaceRef space = image->colorSpace();
    if (!space)
        space = context.hasDocument && context.documentColorSpace ? context.documentColorSpace
                                                                  : GVCreateDefaultColorSpace();
    // The working buffer holds four bytes per pixel: a grey or CMYK space dithers in sRGB.
    if (!space || space->model() != cg::ColorSpaceModel::RGB) space = cg::ColorSpace::sRGB();

    QRectF E = image->extent();
    if (ci::CIRectIsInfinite(E)) {
        if (!context.hasDocument) {
            ns::log(QStringLiteral("Infinite extent handed to GVDitherFilter"));
            return image;
        }
        E = context.canvasBounds;
    }
    // The negated test also rejects a NaN size. The area limit of 2^28 pixels keeps the buffer
    // within 1 GiB.
    if (!(E.width() >= 1 && E.height() >= 1) || E.width() > 131072 || E.height() > 131072 ||
        E.width() * E.height() > double(1 << 28))
        return image;
    // A fractional size is cut down: a width of 100.5 gives 100 columns.
    const int w = int(E.width()), h = int(E.height());
    const size_t bytesPerRow = size_t(w) * 4, count = size_t(w) * size_t(h);
    std::shared_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytesPerRow * size_t(h)]);
    if (!pixels) return image;
    ++computeCount_;
    // Moving the extent's origin to 0, 0 ties the matrix and the diffusion to the picture, not to
    // its place on the canvas.
    ci::CIContext::context()->render(image->imageByTranslating(-E.x(), -E.y()), pixels.get(),
                                     ptrdiff_t(bytesPerRow), QRectF(0, 0, w, h), ci::CIFormat::RGBA8, space);

    // Planes of unpremultiplied colour; alpha stays aside and is put back unchanged.
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<uint8_t> plane(count);
        for (size_t i = 0; i < count; ++i) {
            // Rounded division by alpha: a channel of 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. The cap at 255 covers a channel above its alpha.
            const uint8_t *p = pixels.get() + i * 4;
            plane[i] = p[3] ? uint8_t(std::min(255, (p[channel] * 255 + p[3] / 2) / p[3])) : 0;
        }
        GVDitherPlane(plane, w, h, int(style));
        for (size_t i = 0; i < count; ++i) {
            uint8_t *p = pixels.get() + i * 4;
            // Full level premultiplied by alpha is alpha itself, so no multiplication is needed.
            p[channel] = plane[i] ? p[3] : 0;
        }
    }
    // The pointer passed on shares ownership of the pixels, so they can outlive this call.
    ci::CIImagePtr result =
        ci::CIImage::imageWithBitmapData(std::shared_ptr<const void>(pixels, pixels.get()), bytesPerRow, w, h,
                                         ci::CIFormat::RGBA8, true, space);
    if (oneBit != 0) {
        ci::CIFilterPtr filter = ci::CIFilter::filterWithName(QStringLiteral("GVOneBitFilter"));
        if (!filter) return nullptr;
        filter->setValue(GVImageValue(result), ci::kCIInputImageKey);
        result = filter->outputImage();
        if (!result) return nullptr;
    }
    result = result->imageByTranslating(E.x(), E.y());
    outputCache_ = result;
    lastImage_ = image;
    lastStyle_ = style;
    lastOneBit_ = oneBit;
    return result;
}

void GVRegisterDitherFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVDitherFilter"),
                                     [] { return std::make_shared<GVDitherFilter>(); });
}
