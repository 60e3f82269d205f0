#include "ci/CITranslatedSampling.h"

#include <cmath>
#include <vector>

namespace ci {

namespace {

// The two taps of one axis at a sample coordinate, as CISampleLinearFrom finds them: the first index,
// the two weights, and whether each tap is read (inside the buffer, with a weight other than 0).
struct Taps {
    int first = 0;
    float weight[2] = {0, 0};
    bool read[2] = {false, false};
};

Taps tapsAt(double coordinate, int begin, int end) {
    const double u = coordinate - 0.5;
    const double fu = std::floor(u);
    Taps t;
    t.first = int(fu);
    const float a = float(u - fu);
    t.weight[0] = 1 - a;
    t.weight[1] = a;
    for (int k = 0; k < 2; ++k)
        t.read[k] = t.first + k >= begin && t.first + k < end && t.weight[k] != 0;
    return t;
}

} // namespace

bool CISampleTranslatedLinear(const CIBuffer &in, const QTransform &inverse, CIBuffer &out) {
    if (inverse.m11() != 1 || inverse.m22() != 1 || inverse.m12() != 0 || inverse.m21() != 0 ||
        inverse.m13() != 0 || inverse.m23() != 0 || inverse.m33() != 1 || in.isEmpty() || out.isEmpty())
        return false;
    const int x0 = in.x(), x1 = in.x() + in.width(), y0 = in.y(), y1 = in.y() + in.height();
    // The point of output pixel (x, y) is (m11 (x + ½) + m21 (y + ½) + dx, …): with m21 = 0 and m11 = 1
    // that is (x + ½) + 0 + dx, whatever the row, and likewise for the rows.
    const int n = out.width();
    std::vector<Taps> columns(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double cx = out.x() + i + 0.5;
        columns[size_t(i)] = tapsAt(inverse.m11() * cx + 0.0 + inverse.dx(), x0, x1);
    }
    for (int y = out.y(); y < out.y() + out.height(); ++y) {
        const double cy = y + 0.5;
        const Taps row = tapsAt(0.0 + inverse.m22() * cy + inverse.dy(), y0, y1);
        float *dst = out.row(y);
        if (!row.read[0] && !row.read[1]) {
            for (int i = 0; i < n * 4; ++i)
                dst[i] = 0;
            continue;
        }
        const float *line[2] = {row.read[0] ? in.row(row.first) : nullptr,
                                row.read[1] ? in.row(row.first + 1) : nullptr};
        for (int i = 0; i < n; ++i, dst += 4) {
            const Taps &c = columns[size_t(i)];
            if (row.read[0] && row.read[1] && c.read[0] && c.read[1]) {
                // All four taps, in the order below.
                const float *p = line[0] + size_t(c.first - x0) * 4, *q = line[1] + size_t(c.first - x0) * 4;
                const float w00 = c.weight[0] * row.weight[0], w10 = c.weight[1] * row.weight[0];
                const float w01 = c.weight[0] * row.weight[1], w11 = c.weight[1] * row.weight[1];
                for (int k = 0; k < 4; ++k)
                    dst[k] = 0.0f + p[k] * w00 + p[4 + k] * w10 + q[k] * w01 + q[4 + k] * w11;
                continue;
            }
            float acc[4] = {0, 0, 0, 0};
            for (int dj = 0; dj < 2; ++dj) {
                if (!row.read[dj]) continue;
                for (int di = 0; di < 2; ++di) {
                    if (!c.read[di]) continue;
                    const float *p = line[dj] + size_t(c.first + di - x0) * 4;
                    const float w = c.weight[di] * row.weight[dj];
                    acc[0] += p[0] * w;
                    acc[1] += p[1] * w;
                    acc[2] += p[2] * w;
                    acc[3] += p[3] * w;
                }
            }
            dst[0] = acc[0];
            dst[1] = acc[1];
            dst[2] = acc[2];
            dst[3] = acc[3];
        }
    }
    return true;
}

} // namespace ci
