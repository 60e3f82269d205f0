// The kernels of the radial gradient filters. Both colour each point from a one-row ramp by its
// distance from the centre, linearly between ramp entries (sampled at their pixel centres), clamped
// to the first entry inside the first radius and to the last entry beyond the second.

#include "filters/GVKernelLibrary.h"

#include <algorithm>
#include <cmath>

namespace {

// The ramp's row as a plain array (it is the whole region the kernels ask for).
struct Ramp {
    const float *row = nullptr;
    int width = 0;
    // The colour at ramp position u (0 the first entry, width − 1 the last), clamped to the ends.
    void at(double u, float *out) const {
        u = std::clamp(u, 0.0, double(width - 1));
        const int i = std::min(int(u), width - 2 < 0 ? 0 : width - 2);
        const float f = width > 1 ? float(u - i) : 0.0f;
        const float *a = row + size_t(i) * 4, *b = width > 1 ? a + 4 : a;
        for (int c = 0; c < 4; ++c)
            out[c] = a[c] + (b[c] - a[c]) * f;
    }
};

Ramp rampOf(const ci::CISampler &sampler) {
    const ci::CIBuffer &buffer = sampler.buffer();
    const QRect extent = sampler.extent().toAlignedRect().intersected(buffer.rect());
    if (extent.isEmpty()) return {};
    return {buffer.pixel(extent.x(), extent.y()), extent.width()};
}

// Fills `out` with ramp colours at position(distance) for every pixel.
template <typename Position>
void fillRings(const Ramp &ramp, double cx, double cy, ci::CIBuffer &out, Position position) {
    if (!ramp.row) return;
    for (int y = out.y(); y < out.y() + out.height(); ++y) {
        float *o = out.row(y);
        const double dy = y + 0.5 - cy;
        for (int x = out.x(); x < out.x() + out.width(); ++x, o += 4)
            ramp.at(position(std::sqrt((x + 0.5 - cx) * (x + 0.5 - cx) + dy * dy)), o);
    }
}

} // namespace

std::vector<GVKernelRef> GVGradientKernels() {
    return {
        // Arguments: centre x, y, radius 0, radius 1.
        std::make_shared<GVKernel>(
            QStringLiteral("GVRadialMultistopGradient"), GVKernel::Class::General,
            GVKernel::SamplerFunction(
                [](const std::vector<ci::CISampler> &s, const GVKernel::Arguments &args, ci::CIBuffer &out) {
                    if (s.empty() || args.size() < 4) return;
                    const Ramp ramp = rampOf(s[0]);
                    const double r0 = args[2], r1 = args[3], last = ramp.width - 1;
                    fillRings(ramp, args[0], args[1], out, [=](double d) {
                        if (r1 == r0) return d < r0 ? 0.0 : last;
                        return (d - r0) / (r1 - r0) * last;
                    });
                })),
        // Arguments: centre x, y, radius 0, radius 1 − radius 0, last ramp position.
        std::make_shared<GVKernel>(
            QStringLiteral("GVOKlabRadialMultistopGradient"), GVKernel::Class::General,
            GVKernel::SamplerFunction(
                [](const std::vector<ci::CISampler> &s, const GVKernel::Arguments &args, ci::CIBuffer &out) {
                    if (s.empty() || args.size() < 5 || args[3] == 0) return;
                    const Ramp ramp = rampOf(s[0]);
                    const double r0 = args[2], dr = args[3], last = args[4];
                    fillRings(ramp, args[0], args[1], out, [=](double d) { return (d - r0) / dr * last; });
                })),
    };
}
