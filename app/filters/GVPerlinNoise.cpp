#include "filters/GVPerlinNoise.h"

#include "ci/CIRect.h"
#include "filters/GVNoiseBitmap.h"
#include "ns/Dispatch.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QString kTime = QStringLiteral("inputTime");
const QString kScale = QStringLiteral("inputScale");
const QString kPower = QStringLiteral("inputPower");
const QString kSeed = QStringLiteral("inputSeed");
const QString kColor0 = QStringLiteral("inputColor0");
const QString kColor1 = QStringLiteral("inputColor1");
const QString kRectangle = QStringLiteral("inputRectangle");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::namedInput(GVImageFilter::vectorInput(kRectangle, ci::kCIAttributeTypeRectangle,
                                                                 tr("Rectangle"),
                                                                 ci::CIVector::vectorWithX(0, 0, 100, 100))),
            GVImageFilter::namedInput(GVImageFilter::numberInput(kScale, ci::kCIAttributeTypeScalar,
                                                                 tr("Scale"), 250, {}, {}, 2, 1000)),
            GVImageFilter::namedInput(GVImageFilter::numberInput(kPower, ci::kCIAttributeTypeScalar,
                                                                 tr("Power"), 0.5, {}, {}, 0, 1)),
            GVImageFilter::namedInput(
                GVImageFilter::numberInput(kSeed, ci::kCIAttributeTypeScalar, tr("Seed"), 0, {}, {}, 0, 255)),
            GVImageFilter::namedInput(
                GVImageFilter::colorInput(kColor0, tr("From Color"), ci::CIColor(0, 0, 0, 1), {})),
            GVImageFilter::namedInput(
                GVImageFilter::colorInput(kColor1, tr("To Color"), ci::CIColor(1, 1, 1, 1), {}))};
}

GVImageFilter::Input timeInput() {
    return GVImageFilter::namedInput(
        GVImageFilter::numberInput(kTime, ci::kCIAttributeTypeScalar, tr("Time"), 0, {}, {}, -1, 1));
}

// A colour as four 8-bit channels, each truncated from its 0 … 1 value times 255, premultiplied
// because the bitmap it is stored into is.
std::array<double, 4> pixelOf(const ci::CIColor &c) {
    const auto channel = [](double v) { return std::clamp(std::trunc(v * 255.0), 0.0, 255.0); };
    const double a = channel(c.alpha());
    return {std::trunc(channel(c.red()) * a / 255.0), std::trunc(channel(c.green()) * a / 255.0),
            std::trunc(channel(c.blue()) * a / 255.0), a};
}

std::array<double, 4> componentsOf(const ci::CIColor &c) {
    return {c.red(), c.green(), c.blue(), c.alpha()};
}

double fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

double lerp(double t, double a, double b) {
    return a + t * (b - a);
}

double grad(int hash, double x, double y) {
    const int h = hash & 15;
    const double a = h < 8 ? x : y;
    const double b = h < 4 ? y : x;
    return ((h & 1) ? -a : a) + ((h & 2) ? -b : b);
}

// One octave over a run of pixels within one cell: the four corner gradients (coefficient of x and
// fixed y term each, in the order 00, 10, 01, 11) interpolated with the fades, times the amplitude,
// added to the sums. Built twice, with AVX2 and without, and chosen when the program loads; no fused
// multiply-add either way, so both give the same values.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void addOctaveRun(double *__restrict sum, const double *__restrict xs, const double *__restrict us, size_t n,
                  double v, double amplitude, const double (&g)[8]) {
    const double gx00 = g[0], gy00 = g[1], gx10 = g[2], gy10 = g[3], gx01 = g[4], gy01 = g[5], gx11 = g[6],
                 gy11 = g[7];
    for (size_t i = 0; i < n; ++i) {
        const double x = xs[i], x1 = x - 1, u = us[i];
        const double g00 = gx00 * x + gy00, g10 = gx10 * x1 + gy10;
        const double g01 = gx01 * x + gy01, g11 = gx11 * x1 + gy11;
        sum[i] += lerp(v, lerp(u, g00, g10), lerp(u, g01, g11)) * amplitude;
    }
}

// The sums (-1 … 1) onto 0 … 1, then from the first premultiplied colour towards the second: each
// channel truncated within 0 … 255 (in range, truncation is the integer conversion) and, as the
// pixels are premultiplied, no colour channel above alpha.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void mapToColours(uint8_t *__restrict px, const double *__restrict sums, size_t n, const double (&base)[4],
                  const double (&span)[4]) {
    const double b0 = base[0], b1 = base[1], b2 = base[2], b3 = base[3];
    const double s0 = span[0], s1 = span[1], s2 = span[2], s3 = span[3];
    const auto channel = [](double v) { return int(std::min(std::max(v, 0.0), 255.0)); };
    for (size_t i = 0; i < n; ++i) {
        const double value = double(float((sums[i] + 1) / 2));
        const int a = channel(b3 + s3 * value);
        px[i * 4 + 0] = uint8_t(std::min(channel(b0 + s0 * value), a));
        px[i * 4 + 1] = uint8_t(std::min(channel(b1 + s1 * value), a));
        px[i * 4 + 2] = uint8_t(std::min(channel(b2 + s2 * value), a));
        px[i * 4 + 3] = uint8_t(a);
    }
}

} // namespace

const std::array<int32_t, 512> GVPerlinNoisePermutationTable = [] {
    static constexpr int32_t p[256] = {
        151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
        69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
        94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
        171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
        60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
        1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
        164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
        255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
        119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
        19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
        238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
        181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
        222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
    std::array<int32_t, 512> table{};
    for (int i = 0; i < 512; ++i)
        table[size_t(i)] = p[i & 255];
    return table;
}();

double GVPerlinNoiseF(int X, int Y, int S, double x, double y) {
    const auto &P = GVPerlinNoisePermutationTable;
    X &= 255;
    Y &= 255;
    S &= 255;
    const double u = fade(x), v = fade(y);
    // X + S + 1 stays below 511 and every sum below 512 + 255: indices into the doubled table are
    // taken modulo 512 where they could reach beyond it.
    const int A = P[size_t((X + S) & 511)] + Y, B = P[size_t((X + S + 1) & 511)] + Y;
    const int h00 = P[size_t(P[size_t(A & 511)])], h01 = P[size_t(P[size_t((A + 1) & 511)])];
    const int h10 = P[size_t(P[size_t(B & 511)])], h11 = P[size_t(P[size_t((B + 1) & 511)])];
    return lerp(v, lerp(u, grad(h00, x, y), grad(h10, x - 1, y)),
                lerp(u, grad(h01, x, y - 1), grad(h11, x - 1, y - 1)));
}

GVPerlinNoise::GVPerlinNoise()
    : GVImageFilter(classAttributes(QStringLiteral("GVPerlinNoise"), tr("Render Clouds"),
                                    {ci::kCICategoryGenerator}, {}, filterInputs()),
                    keysOf(filterInputs())) {}

std::shared_ptr<GVPerlinNoise> GVPerlinNoise::filterWithName(const QString &) {
    return std::make_shared<GVPerlinNoise>();
}

QVariantMap GVPerlinNoise::customAttributes() const {
    std::vector<Input> inputs = filterInputs();
    inputs.insert(inputs.begin(), timeInput());
    return classAttributes(QStringLiteral("GVPerlinNoise"), QStringLiteral("GVPerlinNoise"),
                           {ci::kCICategoryGenerator},
                           tr("Generates cloud-like noise (also known as Perlin Noise)."), inputs);
}

void GVPerlinNoise::setValue(const QVariant &value, const QString &key) {
    if (key == kTime)
        inputTime_ = value;
    else
        GVImageFilter::setValue(value, key);
}

QVariant GVPerlinNoise::valueForKey(const QString &key) const {
    return key == kTime ? inputTime_ : GVImageFilter::valueForKey(key);
}

GVPerlinNoise::CacheKey GVPerlinNoise::currentKey() const {
    CacheKey key;
    key.color0 = componentsOf(colorValue(kColor0));
    key.color1 = componentsOf(colorValue(kColor1));
    // The rectangle actually filled: a change of the render bounds alone must render again.
    key.rectangle = GVNoiseBitmap::effectiveRectangle(vectorValue(kRectangle), zaredaRenderBounds());
    key.scale = number(kScale, 0);
    key.power = number(kPower, 0);
    key.seed = number(kSeed, 0);
    return key;
}

ci::CIImagePtr GVPerlinNoise::outputImage() const {
    const CacheKey key = currentKey();
    if (outputCache_ && key == lastKey_) return outputCache_;
    outputCache_.reset();

    const int seed = int(std::trunc(key.seed));
    const float power = float(key.power);
    const long long c0 = (long long)std::trunc(key.scale);
    const std::array<double, 4> from = pixelOf(colorValue(kColor0)), to = pixelOf(colorValue(kColor1));
    const QRectF r = key.rectangle;
    const uint64_t W = GVNoiseBitmap::pixelWidth(r), H = GVNoiseBitmap::pixelHeight(r);

    if (!GVNoiseBitmap::withinLimits(W, H)) {
        ns::log(QStringLiteral("GVPerlinNoise: rectangle %1 × %2 is beyond the largest noise size, returning "
                               "empty image")
                    .arg(W)
                    .arg(H));
        return ci::CIImage::emptyImage();
    }
    // The octaves: cell size halved and amplitude multiplied by the power each time, up to twelve,
    // while the amplitude stays above 0.03 and the cell above one pixel.
    // Per octave, for every column: the offset in the cell and its fade; and the runs of columns that
    // share a cell, with the permutation entries of the cell's two x corners.
    struct Run {
        uint64_t first, end;
        int a, b;
    };
    struct Octave {
        double c, amplitude;
        int seed;
        std::vector<double> x, u;
        std::vector<Run> runs;
    };
    // A scale of 0 or below makes no octave and leaves the sum at 0: the value halfway between the colours.
    std::vector<Octave> octaves;
    if (c0 > 0) {
        double amplitude = 1;
        long long c = c0;
        for (int j = 0;; ++j) {
            octaves.push_back({double(c), amplitude, (seed ^ j) & 255, {}, {}, {}});
            if (j == 11) break;
            amplitude *= power;
            if (!(amplitude > 0.03)) break;
            if (c <= 1) break;
            c /= 2;
        }
    }
    // Everything that depends on the column alone is worked out once for all rows, with the same
    // arithmetic as GVPerlinNoiseF so that the values do not change.
    const auto &P = GVPerlinNoisePermutationTable;
    for (Octave &o : octaves) {
        o.x.resize(size_t(W));
        o.u.resize(size_t(W));
        int lastCell = -1;
        for (uint64_t i = 0; i < W; ++i) {
            const double X = (2.0 * double(i) - double(W)) / o.c + 65536;
            const double tx = std::trunc(X);
            const int cell = int((long long)tx & 255);
            o.x[size_t(i)] = X - tx;
            o.u[size_t(i)] = fade(X - tx);
            if (cell != lastCell || o.runs.empty()) {
                if (!o.runs.empty()) o.runs.back().end = i;
                o.runs.push_back(
                    {i, W, P[size_t((cell + o.seed) & 511)], P[size_t((cell + o.seed + 1) & 511)]});
                lastCell = cell;
            }
        }
    }
    // The gradient of GVPerlinNoiseF's grad as coefficients of x and y for each hash: the same sums.
    static constexpr double kGradX[16] = {1, -1, 1, -1, 2, 0, 0, -2, 1, 1, -1, -1, 1, 1, -1, -1};
    static constexpr double kGradY[16] = {1, 1, -1, -1, 0, 0, 0, 0, 1, -1, 1, -1, 1, -1, 1, -1};
    const ci::CIImagePtr image = GVNoiseBitmap::makeImage(W, H, r.topLeft(), [&](size_t a, uint8_t *px) {
        std::vector<double> sums(size_t(W), 0.0);
        for (const Octave &o : octaves) {
            const double Y = 2.0 * double(a) / o.c + 65536;
            const double ty = std::trunc(Y);
            const int cellY = int((long long)ty & 255);
            const double y = Y - ty, v = fade(y), y1 = y - 1;
            const double amplitude = o.amplitude;
            const double *xs = o.x.data(), *us = o.u.data();
            double *sum = sums.data();
            for (const Run &run : o.runs) {
                // One cell: the corner gradients are fixed, their y terms too.
                const int h00 = P[size_t(P[size_t((run.a + cellY) & 511)])] & 15,
                          h01 = P[size_t(P[size_t((run.a + cellY + 1) & 511)])] & 15,
                          h10 = P[size_t(P[size_t((run.b + cellY) & 511)])] & 15,
                          h11 = P[size_t(P[size_t((run.b + cellY + 1) & 511)])] & 15;
                const double g[8] = {kGradX[h00], kGradY[h00] * y,  kGradX[h10], kGradY[h10] * y,
                                     kGradX[h01], kGradY[h01] * y1, kGradX[h11], kGradY[h11] * y1};
                addOctaveRun(sum + run.first, xs + run.first, us + run.first, size_t(run.end - run.first), v,
                             amplitude, g);
            }
        }
        const double base[4] = {from[0], from[1], from[2], from[3]},
                     span[4] = {to[0] - from[0], to[1] - from[1], to[2] - from[2], to[3] - from[3]};
        mapToColours(px, sums.data(), size_t(W), base, span);
    });

    if (!image) return ci::CIImage::emptyImage()->imageByCroppingToRect(r);
    outputCache_ = image;
    lastKey_ = key;
    lastInputTime_ = inputTime_;
    return image;
}

void GVRegisterPerlinNoise() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVPerlinNoise"),
                                     [] { return std::make_shared<GVPerlinNoise>(); });
}
