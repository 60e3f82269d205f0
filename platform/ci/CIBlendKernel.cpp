#include "ci/CIBlendKernel.h"

#include "ci/CIRect.h"
#include "ci/CIRenderPass.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace ci {

namespace {

using KernelPtr = std::shared_ptr<const CIBlendKernel>;

// The pixels of a premultiplied row that are not opaque: false when every alpha is 1, else the first
// and the last such pixel.
bool translucentSpan(const float *row, int n, int *first, int *last) {
    const auto opaque = [row](int i) { return row[4 * i + 3] == 1.0f; };
    // Four pixels a step, with one branch for the four.
    int i = 0;
    while (i + 4 <= n && (opaque(i) & opaque(i + 1) & opaque(i + 2) & opaque(i + 3)))
        i += 4;
    while (i < n && opaque(i))
        ++i;
    if (i == n) return false;
    int j = n - 1;
    while (j - 3 > i && (opaque(j) & opaque(j - 1) & opaque(j - 2) & opaque(j - 3)))
        j -= 4;
    while (opaque(j))
        --j;
    *first = i;
    *last = j;
    return true;
}

// The smallest rectangle holding every pixel of `r` in the buffer that is not opaque (empty when all
// are).
QRect translucentBounds(const CIBuffer &buffer, const QRect &r) {
    int left = INT_MAX, right = INT_MIN, bottom = INT_MAX, top = INT_MIN;
    for (int y = r.y(); y <= r.bottom(); ++y) {
        int first = 0, last = 0;
        if (!translucentSpan(buffer.pixel(r.x(), y), r.width(), &first, &last)) continue;
        left = std::min(left, r.x() + first);
        right = std::max(right, r.x() + last);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    return left > right ? QRect() : QRect(left, bottom, right - left + 1, top - bottom + 1);
}

class BlendNode final : public CIImage {
public:
    BlendNode(KernelPtr kernel, bool sourceOver, const QRectF &extent, CIImagePtr fg, CIImagePtr bg)
        : CIImage(extent), kernel_(std::move(kernel)), over_(sourceOver), fg_(std::move(fg)),
          bg_(std::move(bg)) {}
    std::vector<CIImagePtr> inputs() const override { return {fg_, bg_}; }
    const char *kind() const override { return "blend"; }
    bool writesWholeRegion() const override { return true; }
    bool inputRegions(const QRect &region, std::vector<QRect> *regions) const override {
        const QRect r = region.intersected(CIRectIntegral(extent()));
        regions->assign(2, r.isEmpty() ? QRect() : r);
        if (!r.isEmpty()) (*regions)[0] = foregroundArea(r);
        // Source over reads its background only under translucent foreground pixels, which are known
        // once the foreground has rendered (see Reader): nothing is counted for it, so that a node
        // both read is rendered over what the foreground asks rather than over the background's reach
        // as well, which an opaque foreground never needs.
        if (over_) (*regions)[1] = QRect();
        return true;
    }

    // Each output pixel of a blend reads its two inputs at that pixel alone: the nearest pixel of the
    // blend is the blend of the inputs' nearest pixels. Where a sample falls outside both inputs, the
    // shrunk form blends two transparent pixels, which the kernel must answer with transparent.
    CIImagePtr shrunkNearestFromInputs(const QTransform &transform) const override {
        const float zero[4] = {0, 0, 0, 0};
        float blended[4] = {1, 1, 1, 1};
        kernel_->function()(zero, zero, blended, 1);
        if (blended[0] != 0 || blended[1] != 0 || blended[2] != 0 || blended[3] != 0) return nullptr;
        return kernel_->applyWithForeground(fg_->imageByApplyingTransformNearest(transform),
                                            bg_->imageByApplyingTransformNearest(transform));
    }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        QRect r = out.rect().intersected(CIRectIntegral(extent()));
        if (r.isEmpty()) return;
        const QRect a = foregroundArea(r);
        if (over_ && a == r) {
            // The rows of the reader, which reads the background only under translucent pixels.
            Reader rows(*this, r, pass);
            for (int y = r.y(); y <= r.bottom(); ++y)
                std::memcpy(out.pixel(r.x(), y), rows.row(y), size_t(r.width()) * 4 * sizeof(float));
            return;
        }
        auto d = pass.rows(bg_, r);
        std::unique_ptr<CIRowReader> s;
        if (!a.isEmpty()) s = pass.rows(fg_, a);
        const auto &f = kernel_->function();
        const size_t lead = a.isEmpty() ? 0 : size_t(a.x() - r.x()) * 4;
        for (int y = r.y(); y <= r.bottom(); ++y) {
            const float *background = d->row(y);
            float *o = out.pixel(r.x(), y);
            const bool blended = !a.isEmpty() && y >= a.y() && y <= a.bottom();
            // Source over a transparent pixel gives the background's value exactly (s + d (1 - 0)).
            if (!blended || a != r) std::memcpy(o, background, size_t(r.width()) * 4 * sizeof(float));
            if (blended) f(s->row(y), background + lead, o + lead, a.width());
        }
    }

    std::unique_ptr<CIRowReader> rowReader(const QRect &region, CIRenderPass &pass) const override {
        return std::make_unique<Reader>(*this, region, pass);
    }

private:
    // The part of `r` the foreground is rendered and blended over: for source over only where the
    // foreground has pixels (the overlay's few drawn pixels, a picture smaller than the backdrop
    // under it); elsewhere the result is the background. All of `r` for the other kernels.
    QRect foregroundArea(const QRect &r) const {
        if (!over_) return r;
        const QRectF e = fg_->extent();
        if (CIRectIsInfinite(e)) return r;
        if (CIRectIsEmpty(e)) return QRect();
        return r.intersected(CIRectIntegral(e));
    }
    // Rows of a region, transparent outside the extent. Source over an opaque pixel is that pixel
    // (s + d (1 − 1) for a finite background), so there the background is neither read nor computed.
    // In bands of rows, it is asked only for the rectangle around the band's translucent foreground
    // pixels (when the foreground's rows come from a buffer, which shows them at once; else for the
    // band's whole rows), and only once a row needs it: along a picture's edges, a strip of it.
    class Reader final : public CIRowReader {
    public:
        Reader(const BlendNode &node, const QRect &region, CIRenderPass &pass)
            : node_(node), pass_(pass), function_(node.kernel_->function()),
              inside_(region.intersected(CIRectIntegral(node.extent()))),
              offset_(inside_.isEmpty() ? 0 : size_t(inside_.x() - region.x()) * 4),
              whole_(inside_ == region), row_(std::make_unique<float[]>(size_t(region.width()) * 4)) {
            if (inside_.isEmpty()) return;
            s_ = pass.rows(node.fg_, inside_);
            if (!node.over_) {
                d_ = pass.rows(node.bg_, inside_);
                return;
            }
            bands_.resize(size_t((inside_.height() + kBand - 1) / kBand));
        }
        bool lastRowOpaque() const override { return opaque_; }
        const float *row(int y) override {
            opaque_ = false;
            if (y < inside_.y() || y > inside_.bottom()) {
                if (dirty_) std::memset(row_.get() + offset_, 0, size_t(inside_.width()) * 4 * sizeof(float));
                dirty_ = false;
                return row_.get();
            }
            const float *s = s_->row(y);
            float *o = row_.get() + offset_;
            if (!node_.over_) {
                function_(s, d_->row(y), o, inside_.width());
                dirty_ = true;
                return row_.get();
            }
            const int index = (y - inside_.y()) / kBand;
            Band &band = bands_[size_t(index)];
            if (!band.known) {
                // Looked at when the band is first read, while its rows are about to be read anyway.
                const int y0 = inside_.y() + index * kBand;
                const QRect rows(inside_.x(), y0, inside_.width(),
                                 std::min(kBand, inside_.bottom() + 1 - y0));
                const CIBuffer *b = s_->buffer();
                band.translucent = b ? translucentBounds(*b, rows) : rows;
                band.known = true;
            }
            const QRect &t = band.translucent;
            int first = 0, last = 0;
            const int lead = t.x() - inside_.x();
            const bool translucent = !s_->lastRowOpaque() && y >= t.y() && y <= t.bottom() &&
                                     translucentSpan(s + 4 * lead, t.width(), &first, &last);
            // The foreground's row over the whole region, opaque: the answer, known to be opaque.
            opaque_ = !translucent && whole_;
            if (opaque_) return s;
            dirty_ = true;
            std::memcpy(o, s, size_t(inside_.width()) * 4 * sizeof(float));
            if (!translucent) return row_.get();
            if (!band.background) band.background = pass_.rows(node_.bg_, t);
            const size_t at = size_t(lead + first) * 4;
            function_(s + at, band.background->row(y) + size_t(first) * 4, o + at, last - first + 1);
            return row_.get();
        }

    private:
        static constexpr int kBand = 32;
        struct Band {
            bool known = false;
            QRect translucent;
            std::unique_ptr<CIRowReader> background;
        };
        const BlendNode &node_;
        CIRenderPass &pass_;
        const CIBlendKernel::Function &function_;
        QRect inside_;
        size_t offset_;
        bool whole_;
        std::unique_ptr<float[]> row_;
        std::unique_ptr<CIRowReader> s_, d_;
        std::vector<Band> bands_;
        bool dirty_ = false;
        bool opaque_ = false;
    };

    KernelPtr kernel_;
    bool over_;
    CIImagePtr fg_, bg_;
};

KernelPtr make(const char *name, CIBlendKernel::Function f,
               CIBlendKernel::ExtentRule rule = CIBlendKernel::ExtentRule::Union) {
    return std::make_shared<CIBlendKernel>(QString::fromLatin1(name), std::move(f), rule);
}

// A blend mode B(cb, cs) of unpremultiplied colour, composited the standard way on premultiplied
// values: co = cs (1 − ab) + cb (1 − as) + as ab B(cb / ab, cs / as); ao = as + ab − as ab.
//
// Over an opaque backdrop (ab = 1, the common case of a document with a background) the terms with
// 1 − ab vanish and cb is the backdrop's own value, and an opaque source likewise needs no division:
// those pixels skip the divisions and the vanishing terms. The values are those of the whole formula
// (for finite samples a vanishing term adds a zero, which changes at most the sign of a zero).
// The reciprocal of an alpha, 0 for none: neighbouring pixels mostly share their alpha (a faded
// layer, a soft edge's plateau), so the last one's is kept and the division is made only when the alpha
// changes. The same value as dividing every time.
struct Reciprocal {
    float alpha = 1, inverse = 1;
    float operator()(float a) {
        if (a != alpha) {
            alpha = a;
            inverse = a > 0 ? 1.0f / a : 0.0f;
        }
        return inverse;
    }
};

template <typename B> CIBlendKernel::Function separable(B blend) {
    return [blend](const float *s, const float *d, float *o, int n) {
        Reciprocal source, backdrop;
        for (int i = 0; i < n; ++i, s += 4, d += 4, o += 4) {
            const float as = s[3], ab = d[3];
            if (ab == 1 && as == 1) {
                o[0] = blend(d[0], s[0]);
                o[1] = blend(d[1], s[1]);
                o[2] = blend(d[2], s[2]);
                o[3] = 1;
                continue;
            }
            if (ab == 1) {
                const float is = source(as), rest = 1 - as;
                for (int c = 0; c < 3; ++c)
                    o[c] = d[c] * rest + as * blend(d[c], s[c] * is);
                o[3] = as + ab - as * ab;
                continue;
            }
            if (as == 1) {
                const float ib = backdrop(ab), rest = 1 - ab;
                for (int c = 0; c < 3; ++c)
                    o[c] = s[c] * rest + ab * blend(d[c] * ib, s[c]);
                o[3] = as + ab - as * ab;
                continue;
            }
            const float is = source(as), ib = backdrop(ab);
            const float both = as * ab;
            for (int c = 0; c < 3; ++c) {
                const float cs = s[c] * is, cb = d[c] * ib;
                o[c] = s[c] * (1 - ab) + d[c] * (1 - as) + both * blend(cb, cs);
            }
            o[3] = as + ab - both;
        }
    };
}

// The same composite for modes whose B is plain arithmetic, written once for any operand type: the
// channels of a pixel are computed together as the lanes of one vector, each lane with the same
// operations in the same order as above (the alpha lane is computed alike and then replaced).
using Float4 = float __attribute__((vector_size(16)));

inline Float4 splat(float v) {
    return Float4{v, v, v, v};
}

template <typename B> CIBlendKernel::Function separableArithmetic(B blend) {
    return [blend](const float *s, const float *d, float *o, int n) {
        Reciprocal source, backdrop;
        for (int i = 0; i < n; ++i, s += 4, d += 4, o += 4) {
            Float4 S, D, O;
            std::memcpy(&S, s, sizeof S);
            std::memcpy(&D, d, sizeof D);
            const float as = s[3], ab = d[3];
            if (ab == 1 && as == 1) {
                O = blend(D, S);
            } else if (ab == 1) {
                const float is = source(as);
                O = D * splat(1 - as) + splat(as) * blend(D, S * splat(is));
            } else if (as == 1) {
                const float ib = backdrop(ab);
                O = S * splat(1 - ab) + splat(ab) * blend(D * splat(ib), S);
            } else {
                const float is = source(as), ib = backdrop(ab);
                O = S * splat(1 - ab) + D * splat(1 - as) +
                    splat(as * ab) * blend(D * splat(ib), S * splat(is));
            }
            O[3] = as + ab - as * ab;
            std::memcpy(o, &O, sizeof O);
        }
    };
}

// Non-separable modes: B takes and answers whole colours.
struct RGB {
    float r, g, b;
};
inline float lum(RGB c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}
inline RGB clipColor(RGB c) {
    const float l = lum(c);
    const float n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
    if (n < 0) {
        const float k = l - n;
        if (k != 0) c = {l + (c.r - l) * l / k, l + (c.g - l) * l / k, l + (c.b - l) * l / k};
    }
    if (x > 1) {
        const float k = x - l;
        if (k != 0)
            c = {l + (c.r - l) * (1 - l) / k, l + (c.g - l) * (1 - l) / k, l + (c.b - l) * (1 - l) / k};
    }
    return c;
}
inline RGB setLum(RGB c, float l) {
    const float d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}
inline float sat(RGB c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}
inline RGB setSat(RGB c, float s) {
    float *v[3] = {&c.r, &c.g, &c.b};
    std::sort(v, v + 3, [](float *a, float *b) { return *a < *b; });
    float &mn = *v[0], &mid = *v[1], &mx = *v[2];
    if (mx > mn) {
        mid = (mid - mn) * s / (mx - mn);
        mx = s;
    } else {
        mid = mx = 0;
    }
    mn = 0;
    return c;
}

template <typename B> CIBlendKernel::Function nonSeparable(B blend) {
    return [blend](const float *s, const float *d, float *o, int n) {
        Reciprocal source, backdrop;
        for (int i = 0; i < n; ++i, s += 4, d += 4, o += 4) {
            const float as = s[3], ab = d[3];
            const float is = source(as), ib = backdrop(ab);
            const RGB cs{s[0] * is, s[1] * is, s[2] * is}, cb{d[0] * ib, d[1] * ib, d[2] * ib};
            const RGB m = blend(cb, cs);
            const float both = as * ab;
            const float mv[3] = {m.r, m.g, m.b};
            for (int c = 0; c < 3; ++c)
                o[c] = s[c] * (1 - ab) + d[c] * (1 - as) + both * mv[c];
            o[3] = as + ab - both;
        }
    };
}

// A Porter-Duff operator: o = s Fa + d Fb with the factors from the two alphas.
template <typename F> CIBlendKernel::Function porterDuff(F factors) {
    return [factors](const float *s, const float *d, float *o, int n) {
        for (int i = 0; i < n; ++i, s += 4, d += 4, o += 4) {
            float fa, fb;
            factors(s[3], d[3], fa, fb);
            for (int c = 0; c < 4; ++c)
                o[c] = s[c] * fa + d[c] * fb;
        }
    };
}

template <typename T> T screenF(T cb, T cs) {
    return cb + cs - cb * cs;
}
float hardLightF(float cb, float cs) {
    return cs <= 0.5f ? cb * 2 * cs : screenF(cb, 2 * cs - 1);
}

} // namespace

KernelPtr CIBlendKernel::kernelWithFunction(QString name, Function function, ExtentRule rule) {
    if (!function) return nullptr;
    return std::make_shared<CIBlendKernel>(std::move(name), std::move(function), rule);
}

CIImagePtr CIBlendKernel::applyWithForeground(const CIImagePtr &foreground,
                                              const CIImagePtr &background) const {
    CIImagePtr fg = foreground ? foreground : CIImage::emptyImage();
    CIImagePtr bg = background ? background : CIImage::emptyImage();
    QRectF e;
    switch (rule_) {
    case ExtentRule::Union:
        e = CIRectUnion(fg->extent(), bg->extent());
        break;
    case ExtentRule::Intersection:
        e = CIRectIntersection(fg->extent(), bg->extent());
        break;
    case ExtentRule::Source:
        e = fg->extent();
        break;
    case ExtentRule::Destination:
        e = bg->extent();
        break;
    }
    if (CIRectIsEmpty(e)) return CIImage::emptyImage();
    return std::make_shared<BlendNode>(std::make_shared<CIBlendKernel>(name_, function_, rule_),
                                       this == sourceOver().get(), e, fg, bg);
}

KernelPtr CIBlendKernel::sourceOver() {
    static const KernelPtr k = make("sourceOver", [](const float *s, const float *d, float *o, int n) {
        // A pixel per vector register: s + d (1 − as).
        using Float4 = float __attribute__((vector_size(16)));
        for (int i = 0; i < n * 4; i += 4) {
            Float4 a, b;
            std::memcpy(&a, s + i, sizeof a);
            std::memcpy(&b, d + i, sizeof b);
            const Float4 r = a + b * (1 - a[3]);
            std::memcpy(o + i, &r, sizeof r);
        }
    });
    return k;
}

#define CI_PD(fn, rule, expr)                                                                                \
    KernelPtr CIBlendKernel::fn() {                                                                          \
        static const KernelPtr k =                                                                           \
            make(#fn, porterDuff([](float as, float ab, float &fa, float &fb) { expr; }), ExtentRule::rule); \
        return k;                                                                                            \
    }

CI_PD(sourceIn, Intersection, fa = ab; fb = 0)
CI_PD(sourceOut, Source, fa = 1 - ab; fb = 0)
CI_PD(sourceAtop, Destination, fa = ab; fb = 1 - as)
CI_PD(destinationOver, Union, fa = 1 - ab; fb = 1)
CI_PD(destinationIn, Intersection, fa = 0; fb = as)
CI_PD(destinationOut, Destination, fa = 0; fb = 1 - as)
CI_PD(destinationAtop, Source, fa = 1 - ab; fb = as)
CI_PD(exclusiveOr, Union, fa = 1 - ab; fb = 1 - as)
CI_PD(clear, Union, (void)as; (void)ab; fa = 0; fb = 0)
#undef CI_PD

#define CI_COMPONENT(fn, expr)                                                                               \
    KernelPtr CIBlendKernel::fn() {                                                                          \
        static const KernelPtr k = make(#fn, [](const float *s, const float *d, float *o, int n) {           \
            for (int i = 0; i < n * 4; ++i) {                                                                \
                const float a = s[i], b = d[i];                                                              \
                o[i] = (expr);                                                                               \
            }                                                                                                \
        });                                                                                                  \
        return k;                                                                                            \
    }

CI_COMPONENT(componentAdd, a + b)
CI_COMPONENT(componentMultiply, a *b)
CI_COMPONENT(componentMin, std::min(a, b))
CI_COMPONENT(componentMax, std::max(a, b))
#undef CI_COMPONENT

#define CI_SEPARABLE(fn, expr)                                                                               \
    KernelPtr CIBlendKernel::fn() {                                                                          \
        static const KernelPtr k = make(#fn, separable([](float cb, float cs) -> float { return expr; }));   \
        return k;                                                                                            \
    }

#define CI_SEPARABLE_ARITHMETIC(fn, expr)                                                                    \
    KernelPtr CIBlendKernel::fn() {                                                                          \
        static const KernelPtr k = make(#fn, separableArithmetic([](auto cb, auto cs) { return expr; }));    \
        return k;                                                                                            \
    }

CI_SEPARABLE_ARITHMETIC(multiply, cb *cs)
CI_SEPARABLE_ARITHMETIC(screen, screenF(cb, cs))
#undef CI_SEPARABLE_ARITHMETIC
CI_SEPARABLE(overlay, hardLightF(cs, cb))
CI_SEPARABLE(darken, std::min(cb, cs))
CI_SEPARABLE(lighten, std::max(cb, cs))
CI_SEPARABLE(colorDodge, cb <= 0 ? 0.0f : (cs >= 1 ? 1.0f : std::min(1.0f, cb / (1 - cs))))
CI_SEPARABLE(colorBurn, cb >= 1 ? 1.0f : (cs <= 0 ? 0.0f : 1 - std::min(1.0f, (1 - cb) / cs)))
CI_SEPARABLE(softLight, cs <= 0.5f ? cb - (1 - 2 * cs) * cb * (1 - cb)
                                   : cb + (2 * cs - 1) * ((cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb
                                                                       : std::sqrt(std::max(cb, 0.0f))) -
                                                          cb))
CI_SEPARABLE(hardLight, hardLightF(cb, cs))
CI_SEPARABLE(difference, std::fabs(cb - cs))
CI_SEPARABLE(exclusion, cb + cs - 2 * cb * cs)
CI_SEPARABLE(linearDodge, std::min(1.0f, cb + cs))
CI_SEPARABLE(linearBurn, std::max(0.0f, cb + cs - 1))
CI_SEPARABLE(pinLight, cs <= 0.5f ? std::min(cb, 2 * cs) : std::max(cb, 2 * cs - 1))
CI_SEPARABLE(subtract, std::max(0.0f, cb - cs))
CI_SEPARABLE(divide, cs > 0 ? std::min(1.0f, cb / cs) : (cb > 0 ? 1.0f : 0.0f))
#undef CI_SEPARABLE

KernelPtr CIBlendKernel::hue() {
    static const KernelPtr k =
        make("hue", nonSeparable([](RGB cb, RGB cs) { return setLum(setSat(cs, sat(cb)), lum(cb)); }));
    return k;
}
KernelPtr CIBlendKernel::saturation() {
    static const KernelPtr k =
        make("saturation", nonSeparable([](RGB cb, RGB cs) { return setLum(setSat(cb, sat(cs)), lum(cb)); }));
    return k;
}
KernelPtr CIBlendKernel::color() {
    static const KernelPtr k =
        make("color", nonSeparable([](RGB cb, RGB cs) { return setLum(cs, lum(cb)); }));
    return k;
}
KernelPtr CIBlendKernel::luminosity() {
    static const KernelPtr k =
        make("luminosity", nonSeparable([](RGB cb, RGB cs) { return setLum(cb, lum(cs)); }));
    return k;
}

} // namespace ci

namespace ci {

KernelPtr CIBlendKernel::kernelForFilterName(const QString &filterName) {
    // The one table of the engine's compositing filters and their kernels; the filter registry
    // defines those filters from it.
    static const QHash<QString, KernelPtr (*)()> table = {
        {QStringLiteral("CISourceOverCompositing"), &CIBlendKernel::sourceOver},
        {QStringLiteral("CISourceInCompositing"), &CIBlendKernel::sourceIn},
        {QStringLiteral("CISourceOutCompositing"), &CIBlendKernel::sourceOut},
        {QStringLiteral("CISourceAtopCompositing"), &CIBlendKernel::sourceAtop},
        {QStringLiteral("CIAdditionCompositing"), &CIBlendKernel::componentAdd},
        {QStringLiteral("CIMultiplyCompositing"), &CIBlendKernel::componentMultiply},
        {QStringLiteral("CIMinimumCompositing"), &CIBlendKernel::componentMin},
        {QStringLiteral("CIMaximumCompositing"), &CIBlendKernel::componentMax},
        {QStringLiteral("CIMultiplyBlendMode"), &CIBlendKernel::multiply},
        {QStringLiteral("CIScreenBlendMode"), &CIBlendKernel::screen},
        {QStringLiteral("CIOverlayBlendMode"), &CIBlendKernel::overlay},
        {QStringLiteral("CIDarkenBlendMode"), &CIBlendKernel::darken},
        {QStringLiteral("CILightenBlendMode"), &CIBlendKernel::lighten},
        {QStringLiteral("CIColorDodgeBlendMode"), &CIBlendKernel::colorDodge},
        {QStringLiteral("CIColorBurnBlendMode"), &CIBlendKernel::colorBurn},
        {QStringLiteral("CISoftLightBlendMode"), &CIBlendKernel::softLight},
        {QStringLiteral("CIHardLightBlendMode"), &CIBlendKernel::hardLight},
        {QStringLiteral("CIDifferenceBlendMode"), &CIBlendKernel::difference},
        {QStringLiteral("CIExclusionBlendMode"), &CIBlendKernel::exclusion},
        {QStringLiteral("CIHueBlendMode"), &CIBlendKernel::hue},
        {QStringLiteral("CISaturationBlendMode"), &CIBlendKernel::saturation},
        {QStringLiteral("CIColorBlendMode"), &CIBlendKernel::color},
        {QStringLiteral("CILuminosityBlendMode"), &CIBlendKernel::luminosity},
        {QStringLiteral("CILinearDodgeBlendMode"), &CIBlendKernel::linearDodge},
        {QStringLiteral("CILinearBurnBlendMode"), &CIBlendKernel::linearBurn},
        {QStringLiteral("CIPinLightBlendMode"), &CIBlendKernel::pinLight},
        {QStringLiteral("CISubtractBlendMode"), &CIBlendKernel::subtract},
        {QStringLiteral("CIDivideBlendMode"), &CIBlendKernel::divide},
    };
    const auto found = table.constFind(filterName);
    return found == table.constEnd() ? nullptr : found.value()();
}

} // namespace ci
