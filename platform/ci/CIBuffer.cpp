#include "ci/CIBuffer.h"

#include <algorithm>
#include <cstring>

namespace ci {

CIBuffer::CIBuffer(const QRect &rect, bool zeroed) {
    reset(rect, zeroed);
}

void CIBuffer::reset(const QRect &rect, bool zeroed) {
    rect_ = rect.isEmpty() ? QRect(rect.topLeft(), QSize(0, 0)) : rect;
    size_t needed = size_t(rect_.width()) * size_t(rect_.height()) * 4;
    if (needed > capacity_) {
        data_.reset(new float[needed]);
        capacity_ = needed;
    }
    if (zeroed && needed) std::memset(data_.get(), 0, needed * sizeof(float));
}

void CIBuffer::fill(float r, float g, float b, float a) {
    const size_t n = size_t(width()) * size_t(height());
    float *p = data_.get();
    for (size_t i = 0; i < n; ++i, p += 4) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
}

void CIBuffer::clearOutside(const QRect &keep) {
    if (isEmpty()) return;
    QRect k = keep.intersected(rect_);
    for (int y = rect_.y(); y <= rect_.bottom(); ++y) {
        float *r = row(y);
        if (k.isEmpty() || y < k.y() || y > k.bottom()) {
            std::memset(r, 0, stride() * sizeof(float));
            continue;
        }
        std::memset(r, 0, size_t(k.x() - rect_.x()) * 4 * sizeof(float));
        std::memset(r + size_t(k.right() + 1 - rect_.x()) * 4, 0,
                    size_t(rect_.right() - k.right()) * 4 * sizeof(float));
    }
}

void CIBuffer::copyFrom(const CIBuffer &source) {
    QRect r = rect_.intersected(source.rect());
    if (r.isEmpty()) return;
    for (int y = r.y(); y <= r.bottom(); ++y)
        std::memcpy(pixel(r.x(), y), source.pixel(r.x(), y), size_t(r.width()) * 4 * sizeof(float));
}

} // namespace ci
