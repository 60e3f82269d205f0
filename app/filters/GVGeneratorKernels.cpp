// The kernels of the generator filters: concentric circles, the pattern grid, the canvas's pixel
// grid, the sunburst, a constant colour, one antialiased circle and the colour picker's hue ring,
// hue-saturation disc and saturation-brightness box. None reads an image; each
// colours a pixel from its centre (x + 0.5, y + 0.5) and its arguments, colours given as
// unpremultiplied r, g, b, a and written premultiplied.

#include "filters/GVKernelLibrary.h"
#include "foundation/KLColorAdditions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Args = GVKernel::Arguments;
using Class = GVKernel::Class;

double arg(const Args &a, size_t i, double fallback = 0) {
    return i < a.size() ? a[i] : fallback;
}

// A kernel of no image: f(x + 0.5, y + 0.5, args, out) per pixel.
template <typename F> GVKernelRef generator(const char *name, Class kernelClass, F f) {
    return std::make_shared<GVKernel>(
        QString::fromLatin1(name), kernelClass,
        GVKernel::PixelFunction([f](const float *const *, float *out, int n, int x, int y, const Args &args) {
            for (int i = 0; i < n; ++i, out += 4)
                f(x + i + 0.5, y + 0.5, args, out);
        }));
}

// The colour at argument `at` (r, g, b, a) premultiplied and scaled by the coverage.
void writeColor(const Args &a, size_t at, double coverage, float *out) {
    const double alpha = std::clamp(arg(a, at + 3, 1), 0.0, 1.0) * std::clamp(coverage, 0.0, 1.0);
    out[0] = float(arg(a, at) * alpha);
    out[1] = float(arg(a, at + 1) * alpha);
    out[2] = float(arg(a, at + 2) * alpha);
    out[3] = float(alpha);
}

// Coverage of a pixel by a band `width` wide centred on a line `distance` away, with a one-pixel
// antialiased edge.
double bandCoverage(double distance, double width) {
    return std::clamp(width / 2 - distance + 0.5, 0.0, 1.0);
}

// Distance from v to the nearest multiple of `period` (period > 0).
double distanceToMultiple(double v, double period) {
    const double m = v - std::floor(v / period) * period;
    return std::min(m, period - m);
}

bool usable(double v) {
    return std::isfinite(v) && v > 0;
}

// The hue of the direction (dx, dy) as a fraction of a turn, counter-clockwise from +x (y up),
// quantised to `segments` equal steps when that is positive.
double hueOfDirection(double dx, double dy, double segments) {
    double hue = std::atan2(dy, dx) / (2 * std::numbers::pi);
    if (hue < 0) hue += 1;
    if (usable(segments) && segments >= 1) {
        const double n = std::floor(segments);
        hue = std::floor(hue * n) / n;
    }
    return hue - std::floor(hue);
}

// An opaque hue-saturation-brightness colour premultiplied by the coverage.
void writeHSB(double hue, double saturation, double brightness, double coverage, float *out) {
    double rgb[3];
    klHSBToRGB(hue, std::clamp(saturation, 0.0, 1.0), std::clamp(brightness, 0.0, 1.0), rgb);
    const double a = std::clamp(coverage, 0.0, 1.0);
    out[0] = float(rgb[0] * a);
    out[1] = float(rgb[1] * a);
    out[2] = float(rgb[2] * a);
    out[3] = float(a);
}

} // namespace

std::vector<GVKernelRef> GVGeneratorKernels() {
    std::vector<GVKernelRef> k;
    // Arguments: centre x, y, distance, width, colour. Rings at every multiple of the distance.
    k.push_back(
        generator("GVCirclesFilterKernel", Class::General, [](double x, double y, const Args &a, float *o) {
            const double distance = arg(a, 2), d = std::hypot(x - arg(a, 0), y - arg(a, 1));
            const double cover =
                usable(distance) ? bandCoverage(distanceToMultiple(d, distance), arg(a, 3)) : 0.0;
            writeColor(a, 4, cover, o);
        }));
    // Arguments: centre x, y, distance, width, colour. Lines through the centre both ways.
    k.push_back(
        generator("GVGridGeneratorKernel", Class::General, [](double x, double y, const Args &a, float *o) {
            const double distance = arg(a, 2), width = arg(a, 3);
            double cover = 0;
            if (usable(distance))
                cover = std::max(bandCoverage(distanceToMultiple(x - arg(a, 0), distance), width),
                                 bandCoverage(distanceToMultiple(y - arg(a, 1), distance), width));
            writeColor(a, 4, cover, o);
        }));
    // Arguments: centre x, y, distance, colour. One-pixel lines: a pixel column (row) is on the grid
    // when a multiple of the distance, counted from the centre, falls inside it.
    k.push_back(generator("GVCanvasGridGeneratorKernel", Class::General,
                          [](double x, double y, const Args &a, float *o) {
                              double distance = arg(a, 2);
                              if (!usable(distance)) distance = 1;
                              const auto onLine = [distance](double centre, double pixelStart) {
                                  const double k = std::ceil((pixelStart - centre) / distance - 1e-9);
                                  return centre + k * distance < pixelStart + 1 - 1e-9;
                              };
                              const bool on = onLine(arg(a, 0), x - 0.5) || onLine(arg(a, 1), y - 0.5);
                              writeColor(a, 3, on ? 1.0 : 0.0, o);
                          }));
    // Arguments: centre x, y, count, colour 0, colour 1. `count` rays of equal angle alternating
    // between the colours, the first starting along the positive x axis.
    k.push_back(
        generator("GVSunburstFilterKernel", Class::General, [](double x, double y, const Args &a, float *o) {
            const double count = arg(a, 2);
            double angle = std::atan2(y - arg(a, 1), x - arg(a, 0));
            if (angle < 0) angle += 2 * std::numbers::pi;
            bool second = false;
            if (usable(count)) {
                const double ray = std::floor(angle / (2 * std::numbers::pi / count));
                second = std::fmod(ray, 2.0) != 0;
            }
            writeColor(a, second ? 7 : 3, 1.0, o);
        }));
    // Arguments: colour.
    k.push_back(generator("GVCIConstantColorGenerator", Class::Color,
                          [](double, double, const Args &a, float *o) { writeColor(a, 0, 1.0, o); }));
    // Arguments: centre x, y, radius, colour, antialias (non-zero: a one-pixel soft rim).
    k.push_back(generator("KLCircleKernel", Class::General, [](double x, double y, const Args &a, float *o) {
        const double radius = arg(a, 2), d = std::hypot(x - arg(a, 0), y - arg(a, 1));
        double cover = 0;
        if (std::isfinite(radius) && radius > 0)
            cover = arg(a, 7) != 0 ? std::clamp(radius - d + 0.5, 0.0, 1.0) : (d <= radius ? 1.0 : 0.0);
        writeColor(a, 3, cover, o);
    }));
    // Arguments: radius, centre x, y, segments. Every hue at full saturation and brightness by the
    // angle about the centre, out to the radius with a one-pixel soft rim.
    k.push_back(
        generator("GVColorWheelKernel", Class::General, [](double x, double y, const Args &a, float *o) {
            const double radius = arg(a, 0), dx = x - arg(a, 1), dy = y - arg(a, 2);
            const double cover =
                usable(radius) ? std::clamp(radius - std::hypot(dx, dy) + 0.5, 0.0, 1.0) : 0.0;
            writeHSB(hueOfDirection(dx, dy, arg(a, 3)), 1, 1, cover, o);
        }));
    // Arguments: radius, centre x, y, value, segments. Hue by angle, saturation from 0 at the centre
    // to 1 at the radius, brightness the value everywhere.
    k.push_back(
        generator("GVColorWheelKernelHSV", Class::General, [](double x, double y, const Args &a, float *o) {
            const double radius = arg(a, 0), dx = x - arg(a, 1), dy = y - arg(a, 2);
            const double d = std::hypot(dx, dy);
            const double cover = usable(radius) ? std::clamp(radius - d + 0.5, 0.0, 1.0) : 0.0;
            const double saturation = usable(radius) ? d / radius : 0.0;
            writeHSB(hueOfDirection(dx, dy, arg(a, 4)), saturation, arg(a, 3, 1), cover, o);
        }));
    // Arguments: width, height, hue colour r, g, b, a, hue angle. A box from the origin of one hue:
    // saturation i / width across pixel columns i, brightness j / height up pixel rows j. The hue is the
    // colour's when it has one (not grey), else the angle. The hue is the same for every pixel, so its
    // sector and fraction are found once per run of pixels; each pixel then takes the same products as
    // klHSBToRGB (the same values to the bit), without the per-pixel hue work.
    k.push_back(std::make_shared<GVKernel>(
        QStringLiteral("GVColorBoxFilterKernel"), Class::General,
        GVKernel::PixelFunction([](const float *const *, float *out, int n, int x, int y, const Args &a) {
            const double w = arg(a, 0), h = arg(a, 1), cy = y + 0.5;
            if (!usable(w) || !usable(h) || cy < 0 || cy >= h) {
                std::fill(out, out + 4 * size_t(std::max(n, 0)), 0.0f);
                return;
            }
            double hue = 0, chroma = 0, brightness = 0;
            klRGBToHSB(arg(a, 2), arg(a, 3), arg(a, 4), &hue, &chroma, &brightness);
            if (!(chroma > 0 && brightness > 0)) hue = arg(a, 6);
            const double h6 = (hue - std::floor(hue)) * 6, f = h6 - std::floor(h6);
            const int sector = int(std::floor(h6)) % 6;
            const double v = std::clamp(std::floor(cy) / h, 0.0, 1.0);
            for (int i = 0; i < n; ++i, out += 4) {
                const double cx = x + i + 0.5;
                if (cx < 0 || cx >= w) {
                    std::fill(out, out + 4, 0.0f);
                    continue;
                }
                const double sat = std::clamp(std::floor(cx) / w, 0.0, 1.0);
                const double p = v * (1 - sat), q = v * (1 - sat * f), t = v * (1 - sat * (1 - f));
                double r = v, g = p, b = q;
                switch (sector) {
                case 0:
                    r = v, g = t, b = p;
                    break;
                case 1:
                    r = q, g = v, b = p;
                    break;
                case 2:
                    r = p, g = v, b = t;
                    break;
                case 3:
                    r = p, g = q, b = v;
                    break;
                case 4:
                    r = t, g = p, b = v;
                    break;
                default:
                    break;
                }
                out[0] = float(r), out[1] = float(g), out[2] = float(b), out[3] = 1.0f;
            }
        })));
    return k;
}
