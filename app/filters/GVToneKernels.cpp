// The kernels of the tone filters: levels, the histogram picture, colour replacement and the three
// colour-only kernels. Like every kernel of the library they see the engine's working-space values
// (linear light), so that a document renders alike wherever it was made.

#include "filters/GVKernelLibrary.h"
#include "filters/GVLevelsRow.h"

#include <algorithm>
#include <cmath>

namespace {

using Args = GVKernel::Arguments;
using Class = GVKernel::Class;

GVKernelRef pixelKernel(const char *name, Class c, GVKernel::PixelFunction f) {
    return std::make_shared<GVKernel>(QString::fromLatin1(name), c, std::move(f));
}

// Levels (arguments in black, in white, gamma position, out black, out white): the standard
// input-range / output-range map on each unpremultiplied channel, v = clamp((c − inBlack) /
// (inWhite − inBlack), 0, 1), then outBlack + v × (outWhite − outBlack). The gamma position is
// applied after the kernel by a power filter; it is not used here. Equal in points make a threshold.
void levels(const float *const *in, float *out, int n, int, int, const Args &a) {
    const float inBlack = float(a.at(0)), inWhite = float(a.at(1));
    const float outBlack = float(a.at(3)), outWhite = float(a.at(4));
    const float range = inWhite - inBlack;
    const bool threshold = !(std::fabs(range) > 1e-7f);
    const float scale = threshold ? 0.0f : 1.0f / range;
    const float span = outWhite - outBlack;
    GVLevelsRow(in[0], out, n, inBlack, scale, threshold, outBlack, span);
}

// The histogram picture (samplers: the 256 × 1 histogram row and the 1 × 1 maximum; argument: the
// output height). One bar per bin across the output width; each channel's bar is the bin's count over
// the largest red, green or blue maximum times the height, clipped at the top. A maximum below 1e-5
// counts as 1, so an empty histogram lies flat. A pixel takes full value in every channel whose bar
// covers its centre, and is opaque when any does.
void histogramPicture(const std::vector<ci::CISampler> &s, const Args &a, ci::CIBuffer &out) {
    const double height = a.at(0);
    const double width = a.at(1);
    float maximum[4];
    s[1].pixel(0, 0, maximum);
    float m = std::max({maximum[0], maximum[1], maximum[2]});
    if (!(m >= 1e-5f)) m = 1;
    const float scale = float(height) / m;
    const QRect r = out.rect();
    std::vector<float> bars(size_t(r.width()) * 3);
    for (int x = 0; x < r.width(); ++x) {
        const int bin = std::clamp(int(std::floor((r.x() + x + 0.5) / width * 256.0)), 0, 255);
        float count[4];
        s[0].pixel(bin, 0, count);
        for (int c = 0; c < 3; ++c) {
            const float h = count[c] * scale;
            bars[size_t(x) * 3 + size_t(c)] = std::isfinite(h) ? std::min(h, float(height)) : 0.0f;
        }
    }
    for (int y = r.y(); y <= r.bottom(); ++y) {
        float *o = out.row(y);
        const float centre = float(y) + 0.5f;
        for (int x = 0; x < r.width(); ++x, o += 4) {
            float any = 0;
            for (int c = 0; c < 3; ++c) {
                o[c] = centre < bars[size_t(x) * 3 + size_t(c)] ? 1.0f : 0.0f;
                any = std::max(any, o[c]);
            }
            o[3] = any;
        }
    }
}

// Colour replacement (images: the picture, the colour to find and the colour to put as constant
// images, so that both colours are in the working space; argument: the tolerance on a 0 to 255
// scale). A pixel whose unpremultiplied channels lie within the tolerance of the first colour
// (Euclidean distance, times 255) becomes the second colour. With alpha the distance includes alpha and
// the second colour replaces the pixel whole; without, alpha is left out of the distance and the pixel
// keeps its alpha.
GVKernel::PixelFunction replaceColor(bool withAlpha) {
    return [withAlpha](const float *const *in, float *out, int n, int, int, const Args &a) {
        const float tolerance = float(a.at(0)) / 255.0f;
        const float limit = std::isfinite(tolerance) ? tolerance * tolerance : 0.0f;
        const float *p = in[0], *find = in[1], *put = in[2];
        for (int i = 0; i < n; ++i, p += 4, find += 4, put += 4, out += 4) {
            const float pa = p[3], fa = find[3], qa = put[3];
            const float pi = pa > 0 ? 1.0f / pa : 0.0f, fi = fa > 0 ? 1.0f / fa : 0.0f;
            float d2 = 0;
            for (int c = 0; c < 3; ++c) {
                const float d = p[c] * pi - find[c] * fi;
                d2 += d * d;
            }
            if (withAlpha) d2 += (pa - fa) * (pa - fa);
            if (!(d2 <= limit)) {
                std::copy(p, p + 4, out);
                continue;
            }
            if (withAlpha) {
                std::copy(put, put + 4, out);
            } else {
                const float qi = qa > 0 ? 1.0f / qa : 0.0f;
                for (int c = 0; c < 3; ++c)
                    out[c] = put[c] * qi * pa;
                out[3] = pa;
            }
        }
    };
}

// Colour only: keeps one channel and sets the other two to 0; alpha stays.
GVKernel::PixelFunction colorOnly(int channel) {
    return [channel](const float *const *in, float *out, int n, int, int, const Args &) {
        const float *p = in[0];
        for (int i = 0; i < n; ++i, p += 4, out += 4) {
            for (int c = 0; c < 3; ++c)
                out[c] = c == channel ? p[c] : 0.0f;
            out[3] = p[3];
        }
    };
}

} // namespace

std::vector<GVKernelRef> GVToneKernels() {
    return {
        pixelKernel("GVLevels9", Class::General, levels),
        std::make_shared<GVKernel>(QStringLiteral("GVSimpleHistogramFilter"), Class::General,
                                   GVKernel::SamplerFunction(histogramPicture)),
        pixelKernel("GVReplaceColorFilterFilter", Class::General, replaceColor(true)),
        pixelKernel("GVReplaceColorFilterFilterNoAlpha", Class::General, replaceColor(false)),
        pixelKernel("GVColorOnlyFilterKernelRed", Class::General, colorOnly(0)),
        pixelKernel("GVColorOnlyFilterKernelGreen", Class::General, colorOnly(1)),
        pixelKernel("GVColorOnlyFilterKernelBlue", Class::General, colorOnly(2)),
    };
}
