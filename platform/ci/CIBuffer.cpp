#include "ci/CIBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace ci {

namespace {

// Freed pixel memory kept per thread for the next buffer: renders allocate and free many
// tile-sized buffers, and fresh memory from the system costs a page fault per page, which
// threads pay one after another.
class BlockPool {
public:
    std::unique_ptr<float[]> take(size_t needed, size_t *capacity) {
        size_t best = blocks_.size();
        for (size_t i = 0; i < blocks_.size(); ++i)
            if (blocks_[i].second >= needed &&
                (best == blocks_.size() || blocks_[i].second < blocks_[best].second))
                best = i;
        if (best == blocks_.size()) return nullptr;
        auto block = std::move(blocks_[best].first);
        *capacity = blocks_[best].second;
        bytes_ -= *capacity * sizeof(float);
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(best));
        return block;
    }
    void give(std::unique_ptr<float[]> block, size_t capacity) {
        const size_t bytes = capacity * sizeof(float);
        if (bytes > kLimit) return;
        while (bytes_ + bytes > kLimit && !blocks_.empty()) {
            bytes_ -= blocks_.front().second * sizeof(float);
            blocks_.erase(blocks_.begin());
        }
        blocks_.emplace_back(std::move(block), capacity);
        bytes_ += bytes;
    }

private:
    static constexpr size_t kLimit = size_t(96) << 20;
    std::vector<std::pair<std::unique_ptr<float[]>, size_t>> blocks_;
    size_t bytes_ = 0;
};

size_t sizeClassFor(size_t floats) {
    if (floats <= 4096) return floats;
    const size_t step = std::bit_floor(floats) / 8;
    return (floats + step - 1) / step * step;
}

BlockPool &pool() {
    thread_local BlockPool p;
    return p;
}

} // namespace

CIBuffer::~CIBuffer() {
    if (data_) pool().give(std::move(data_), capacity_);
}

CIBuffer::CIBuffer(const QRect &rect, bool zeroed) {
    reset(rect, zeroed);
}

void CIBuffer::reset(const QRect &rect, bool zeroed) {
    rect_ = rect.isEmpty() ? QRect(rect.topLeft(), QSize(0, 0)) : rect;
    size_t needed = size_t(rect_.width()) * size_t(rect_.height()) * 4;
    if (needed > capacity_) {
        if (data_) pool().give(std::move(data_), capacity_);
        size_t capacity = 0;
        data_ = pool().take(needed, &capacity);
        if (data_) {
            capacity_ = capacity;
        } else {
            // Rounded up to a size class an eighth of a power of two apart: the tiles of one recipe
            // grow by a few pixels when a slider widens its margins, and the next frame's buffers
            // then still fit the blocks of the last one instead of each being fresh memory.
            capacity_ = sizeClassFor(needed);
            data_.reset(new float[capacity_]);
        }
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
