#pragma once

#include "ci/CIBuffer.h"

#include <QRectF>

namespace ci {

// Read access to an input image's pixels inside a kernel: the working pixels of the region the
// kernel's region-of-interest function asked for, transparent beyond it. Points are in pixel space,
// pixel centres at +0.5.
class CISampler {
public:
    enum class Filter { Linear, Nearest };
    CISampler(const CIBuffer &buffer, const QRectF &extent, Filter filter = Filter::Linear)
        : buffer_(&buffer), extent_(extent), filter_(filter) {}

    // The input image's extent.
    const QRectF &extent() const { return extent_; }
    // The pixels at hand.
    const CIBuffer &buffer() const { return *buffer_; }
    Filter filter() const { return filter_; }
    // The (premultiplied) value at a point by the sampler's filter.
    void sample(double x, double y, float out[4]) const;
    // The pixel (x, y), transparent outside the region at hand.
    void pixel(int x, int y, float out[4]) const;

private:
    const CIBuffer *buffer_;
    QRectF extent_;
    Filter filter_;
};

} // namespace ci
