// Gradient drawing in float. QPainter's gradients interpolate 8-bit sRGB colours, which would change
// both the precision and the colour space of interpolation; here a table of the gradient is made in
// its own space, converted once into the context's space, and each pixel of the clip's bounding box
// reads the table at its gradient position. The pixels go onto the context as one float image in
// device space, so that clip, alpha and blend mode apply as to any image.

#include "cg/Gradient.h"

#include "cg/ColorConverter.h"

#include <QThread>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace cg {

namespace {

// Entries of the table between location 0 and 1 (the step between two entries is far below what
// an 8-bit or half-float pixel shows).
constexpr int kTableSize = 4096;

} // namespace

GradientRef Gradient::create(const ColorSpaceRef &space, const std::vector<Color> &colors,
                             const std::vector<double> &locations) {
    if (!space || colors.empty() || colors.size() != locations.size()) return nullptr;
    if (space->model() != ColorSpaceModel::RGB && space->model() != ColorSpaceModel::Monochrome)
        return nullptr;
    std::shared_ptr<Gradient> g(new Gradient);
    g->space_ = space;
    std::vector<size_t> order(colors.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return locations[a] < locations[b]; });
    const size_t n = space->numberOfComponents();
    for (size_t i : order) {
        const Color c =
            colors[i].isValid() ? colors[i].convertedTo(space) : Color(space, std::vector<double>(n + 1, 0));
        std::vector<float> stop(n + 1, 0.0f);
        for (size_t k = 0; k <= n && k < c.components().size(); ++k)
            stop[k] = float(c.components()[k]);
        stop[n] = float(c.alpha());
        g->stops_.push_back(std::move(stop));
        g->locations_.push_back(std::isfinite(locations[i]) ? locations[i] : 0.0);
    }
    return g;
}

size_t Gradient::numberOfComponents() const {
    return space_->numberOfComponents();
}

void Gradient::colorAt(double t, float *out) const {
    const size_t count = numberOfComponents() + 1;
    const size_t last = locations_.size() - 1;
    if (!(t > locations_[0])) {
        std::copy(stops_[0].begin(), stops_[0].end(), out);
        return;
    }
    if (t >= locations_[last]) {
        std::copy(stops_[last].begin(), stops_[last].end(), out);
        return;
    }
    size_t i = 0;
    while (i + 1 < last && t >= locations_[i + 1])
        ++i;
    const double span = locations_[i + 1] - locations_[i];
    const float f = span > 0 ? float((t - locations_[i]) / span) : 1.0f;
    for (size_t k = 0; k < count; ++k)
        out[k] = stops_[i][k] + (stops_[i + 1][k] - stops_[i][k]) * f;
}

namespace {

// The gradient's table converted into `target`, premultiplied: kTableSize + 1 RGBA (or grey-alpha
// widened to RGBA) entries for t = 0 … 1.
std::vector<float> premultipliedTable(const Gradient &gradient, const ColorSpaceRef &target,
                                      size_t targetComponents) {
    const size_t n = gradient.numberOfComponents();
    std::vector<float> source(size_t(kTableSize + 1) * (n + 1));
    for (int i = 0; i <= kTableSize; ++i)
        gradient.colorAt(double(i) / kTableSize, source.data() + size_t(i) * (n + 1));
    std::vector<float> converted(size_t(kTableSize + 1) * (targetComponents + 1));
    if (!ColorConverter::convertFloatPixels(gradient.colorSpace(), source.data(), target, converted.data(),
                                            kTableSize + 1)) {
        // No transform between the spaces: the numbers are used as they are.
        for (int i = 0; i <= kTableSize; ++i)
            for (size_t k = 0; k <= targetComponents; ++k)
                converted[size_t(i) * (targetComponents + 1) + k] =
                    source[size_t(i) * (n + 1) + std::min(k == targetComponents ? n : k, n)];
    }
    for (int i = 0; i <= kTableSize; ++i) {
        float *e = converted.data() + size_t(i) * (targetComponents + 1);
        for (size_t k = 0; k < targetComponents; ++k)
            e[k] *= e[targetComponents];
    }
    return converted;
}

// Fills the device pixels of the clip with the colours `position` gives (the gradient position of a
// point of user space, or NaN where nothing is painted).
template <typename Position>
void paint(BitmapContext &context, const Gradient &gradient, unsigned options, Position position) {
    const QTransform ctm = context.getCTM();
    bool invertible = false;
    const QTransform toUser = ctm.inverted(&invertible);
    if (!invertible) return;
    context.saveGState();
    context.concatCTM(toUser); // user space is now y-up device pixels
    const QRect box = context.clipBoundingBox().toAlignedRect().intersected(
        QRect(0, 0, int(context.width()), int(context.height())));
    if (box.isEmpty()) {
        context.restoreGState();
        return;
    }
    ColorSpaceRef target = context.colorSpace();
    if (!target ||
        (target->model() != ColorSpaceModel::RGB && target->model() != ColorSpaceModel::Monochrome))
        target = ColorSpace::extendedSRGB();
    const size_t nc = target->numberOfComponents();
    const std::vector<float> table = premultipliedTable(gradient, target, nc);
    const size_t stride = nc + 1;
    const bool before = options & kGradientDrawsBeforeStartLocation;
    const bool after = options & kGradientDrawsAfterEndLocation;

    const int w = box.width(), h = box.height();
    std::vector<float> pixels(size_t(w) * size_t(h) * stride, 0.0f);
    const auto rows = [&](int from, int to) {
        for (int row = from; row < to; ++row) {
            // Row 0 of the image is the top of the box (largest y).
            const double y = box.y() + h - 1 - row + 0.5;
            float *out = pixels.data() + size_t(row) * size_t(w) * stride;
            for (int x = 0; x < w; ++x, out += stride) {
                const QPointF user = toUser.map(QPointF(box.x() + x + 0.5, y));
                double t = position(user.x(), user.y());
                if (std::isnan(t) || (t < 0 && !before) || (t > 1 && !after)) continue;
                t = std::clamp(t, 0.0, 1.0) * kTableSize;
                const int i = std::min(int(t), kTableSize - 1);
                const float f = float(t - i);
                const float *a = table.data() + size_t(i) * stride, *b = a + stride;
                for (size_t k = 0; k < stride; ++k)
                    out[k] = a[k] + (b[k] - a[k]) * f;
            }
        }
    };
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 16);
    if (size_t(w) * size_t(h) < 65536 || threads == 1) {
        rows(0, h);
    } else {
        std::vector<std::unique_ptr<QThread>> workers;
        const int band = (h + threads - 1) / threads;
        for (int i = 0; i < threads; ++i) {
            const int from = i * band, to = std::min(h, from + band);
            if (from >= to) break;
            workers.emplace_back(QThread::create(rows, from, to));
            workers.back()->start();
        }
        for (auto &worker : workers)
            worker->wait();
    }
    const BitmapFormat format = BitmapFormat::make(
        size_t(w), size_t(h), 32,
        BitmapInfo(AlphaInfo::PremultipliedLast) | kBitmapFloatComponents | kBitmapByteOrder32Host, target);
    const ImageRef image = Image::create(format, pixels.data(), false);
    context.setInterpolationQuality(InterpolationQuality::None);
    if (image) context.drawImage(QRectF(box), image);
    context.restoreGState();
}

} // namespace

void drawLinearGradient(BitmapContext &context, const Gradient &gradient, QPointF start, QPointF end,
                        unsigned options) {
    const double dx = end.x() - start.x(), dy = end.y() - start.y();
    const double len2 = dx * dx + dy * dy;
    if (!(len2 > 0)) {
        // No direction: only the extension after the end can paint, with the last colour.
        if (!(options & kGradientDrawsAfterEndLocation)) return;
        paint(context, gradient, options, [](double, double) { return 2.0; });
        return;
    }
    paint(context, gradient, options,
          [=](double x, double y) { return ((x - start.x()) * dx + (y - start.y()) * dy) / len2; });
}

void drawRadialGradient(BitmapContext &context, const Gradient &gradient, QPointF startCenter,
                        double startRadius, QPointF endCenter, double endRadius, unsigned options) {
    const double cdx = endCenter.x() - startCenter.x(), cdy = endCenter.y() - startCenter.y();
    const double dr = endRadius - startRadius;
    const double a = cdx * cdx + cdy * cdy - dr * dr;
    const bool before = options & kGradientDrawsBeforeStartLocation;
    const bool after = options & kGradientDrawsAfterEndLocation;
    const auto admissible = [=](double s) {
        return startRadius + s * dr >= 0 && (s >= 0 || before) && (s <= 1 || after);
    };
    paint(context, gradient, options, [=](double x, double y) {
        const double px = x - startCenter.x(), py = y - startCenter.y();
        const double b = px * cdx + py * cdy + startRadius * dr;
        const double c = px * px + py * py - startRadius * startRadius;
        if (std::fabs(a) < 1e-12) {
            if (std::fabs(b) < 1e-12) return std::nan("");
            const double s = c / (2 * b);
            return admissible(s) ? s : std::nan("");
        }
        const double disc = b * b - a * c;
        if (disc < 0) return std::nan("");
        const double root = std::sqrt(disc);
        const double s1 = (b + root) / a, s2 = (b - root) / a;
        const double hi = std::max(s1, s2), lo = std::min(s1, s2);
        if (admissible(hi)) return hi;
        if (admissible(lo)) return lo;
        return std::nan("");
    });
}

} // namespace cg
