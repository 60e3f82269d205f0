#include "ci/CIColorTransform.h"

#include <lcms2.h>

#include <QHash>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace ci {

namespace {

constexpr int kEncodeTableSize = 1 << 14;

// Linear → sRGB over [0, 1] by table with linear interpolation (error far below 1e-5).
struct EncodeTable {
    float values[kEncodeTableSize + 2];
    EncodeTable() {
        for (int i = 0; i <= kEncodeTableSize + 1; ++i) {
            double v = std::min(1.0, double(i) / kEncodeTableSize);
            values[i] = float(v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
        }
    }
};
const EncodeTable &encodeTable() {
    static const EncodeTable table;
    return table;
}

float encodeExact(float v) {
    double a = std::fabs(double(v));
    double e = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
    return float(v < 0 ? -e : e);
}

bool sRGBFamily(const cg::ColorSpaceRef &s, CIColorTransform::Curve *curve) {
    const QString &n = s->name();
    if (n == cg::ColorSpaceName::SRGB || n == cg::ColorSpaceName::ExtendedSRGB) {
        *curve = CIColorTransform::Curve::SRGB;
        return true;
    }
    if (n == cg::ColorSpaceName::LinearSRGB || n == cg::ColorSpaceName::ExtendedLinearSRGB) {
        *curve = CIColorTransform::Curve::Linear;
        return true;
    }
    return false;
}

struct PairKey {
    const cg::ColorSpace *a, *b;
    bool operator<(const PairKey &o) const { return a != o.a ? a < o.a : b < o.b; }
};

} // namespace

float CISRGBToLinear(float v) {
    double a = std::fabs(double(v));
    double l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return float(v < 0 ? -l : l);
}

float CILinearToSRGB(float v) {
    if (v >= 0 && v <= 1) {
        const auto &t = encodeTable().values;
        float x = v * kEncodeTableSize;
        int i = int(x);
        float f = x - float(i);
        // Near zero the curve is a straight line: exact there.
        if (v <= 0.0031308f) return v * 12.92f;
        return t[i] + (t[i + 1] - t[i]) * f;
    }
    return encodeExact(v);
}

CIColorTransform::CIColorTransform(Curve from, Curve to) : fast_(true), from_(from), to_(to) {}

CIColorTransform::CIColorTransform(void *lcmsTransform, bool sourceGrey, bool destinationGrey)
    : lcms_(lcmsTransform), sourceGrey_(sourceGrey), destinationGrey_(destinationGrey) {}

CIColorTransform::~CIColorTransform() {
    if (lcms_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(lcms_));
}

std::shared_ptr<const CIColorTransform> CIColorTransform::transform(const cg::ColorSpaceRef &source,
                                                                    const cg::ColorSpaceRef &destination) {
    if (!source || !destination) return nullptr;
    if (source == destination) return nullptr;
    Curve cs, cd;
    if (sRGBFamily(source, &cs) && sRGBFamily(destination, &cd)) {
        if (cs == cd) return nullptr;
        return std::make_shared<CIColorTransform>(cs, cd);
    }
    static std::mutex mutex;
    // Keeps the spaces alive alongside their transform so that the key pointers stay valid.
    static std::map<PairKey,
                    std::tuple<cg::ColorSpaceRef, cg::ColorSpaceRef, std::shared_ptr<CIColorTransform>>>
        cache;
    std::lock_guard lock(mutex);
    auto it = cache.find({source.get(), destination.get()});
    if (it != cache.end()) return std::get<2>(it->second);

    std::shared_ptr<CIColorTransform> result;
    const bool sg = source->model() == cg::ColorSpaceModel::Monochrome;
    const bool dg = destination->model() == cg::ColorSpaceModel::Monochrome;
    const bool sOk = sg || source->model() == cg::ColorSpaceModel::RGB;
    const bool dOk = dg || destination->model() == cg::ColorSpaceModel::RGB;
    if (sOk && dOk && source->lcmsProfile() && destination->lcmsProfile()) {
        cmsHTRANSFORM t = cmsCreateTransform(
            static_cast<cmsHPROFILE>(source->lcmsProfile()), sg ? TYPE_GRAY_FLT : TYPE_RGB_FLT,
            static_cast<cmsHPROFILE>(destination->lcmsProfile()), dg ? TYPE_GRAY_FLT : TYPE_RGB_FLT,
            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
        if (t) result = std::make_shared<CIColorTransform>(t, sg, dg);
    }
    cache[{source.get(), destination.get()}] = {source, destination, result};
    return result;
}

void CIColorTransform::apply(float *rgba, int count) const {
    if (fast_) {
        if (from_ == Curve::SRGB) {
            for (int i = 0; i < count; ++i, rgba += 4)
                for (int c = 0; c < 3; ++c)
                    rgba[c] = CISRGBToLinear(rgba[c]);
        } else {
            for (int i = 0; i < count; ++i, rgba += 4)
                for (int c = 0; c < 3; ++c)
                    rgba[c] = CILinearToSRGB(rgba[c]);
        }
        return;
    }
    if (!lcms_) return;
    // Colour components packed without alpha, converted, and spread back.
    constexpr int kChunk = 256;
    float in[kChunk * 3], out[kChunk * 3];
    for (int start = 0; start < count; start += kChunk) {
        int n = std::min(kChunk, count - start);
        float *p = rgba + size_t(start) * 4;
        for (int i = 0; i < n; ++i) {
            if (sourceGrey_) {
                in[i] = p[i * 4];
            } else {
                in[i * 3] = p[i * 4];
                in[i * 3 + 1] = p[i * 4 + 1];
                in[i * 3 + 2] = p[i * 4 + 2];
            }
        }
        cmsDoTransform(static_cast<cmsHTRANSFORM>(lcms_), in, out, cmsUInt32Number(n));
        for (int i = 0; i < n; ++i) {
            if (destinationGrey_) {
                p[i * 4] = p[i * 4 + 1] = p[i * 4 + 2] = out[i];
            } else {
                p[i * 4] = out[i * 3];
                p[i * 4 + 1] = out[i * 3 + 1];
                p[i * 4 + 2] = out[i * 3 + 2];
            }
        }
    }
}

} // namespace ci
