#pragma once

#include <QRect>
#include <cstddef>
#include <memory>

namespace ci {

// A rectangle of working pixels: four floats per pixel (red, green, blue, alpha), premultiplied,
// in the working colour space. Coordinates are y-up: row 0 of the memory is the bottom row of the
// rectangle (rect.y()). Buffers are what nodes of an image recipe render into and read from.
class CIBuffer {
public:
    CIBuffer() = default;
    explicit CIBuffer(const QRect &rect, bool zeroed = true);
    ~CIBuffer();
    CIBuffer(CIBuffer &&) noexcept = default;
    CIBuffer &operator=(CIBuffer &&) noexcept = default;
    CIBuffer(const CIBuffer &) = delete;
    CIBuffer &operator=(const CIBuffer &) = delete;

    // Makes the buffer cover `rect`, reusing its memory when large enough; optionally zeroed.
    void reset(const QRect &rect, bool zeroed = true);

    const QRect &rect() const { return rect_; }
    int x() const { return rect_.x(); }
    int y() const { return rect_.y(); }
    int width() const { return rect_.width(); }
    int height() const { return rect_.height(); }
    bool isEmpty() const { return rect_.isEmpty(); }
    // Floats per row (4 × width).
    size_t stride() const { return size_t(rect_.width()) * 4; }

    float *data() { return data_.get(); }
    const float *data() const { return data_.get(); }
    // The row of absolute y coordinate `y`.
    float *row(int y) { return data_.get() + size_t(y - rect_.y()) * stride(); }
    const float *row(int y) const { return data_.get() + size_t(y - rect_.y()) * stride(); }
    // The pixel at absolute coordinates.
    float *pixel(int x, int y) { return row(y) + size_t(x - rect_.x()) * 4; }
    const float *pixel(int x, int y) const { return row(y) + size_t(x - rect_.x()) * 4; }

    void fill(float r, float g, float b, float a);
    // Sets every pixel outside `keep` to transparent.
    void clearOutside(const QRect &keep);
    // Copies the overlapping part of `source` into this buffer.
    void copyFrom(const CIBuffer &source);

private:
    QRect rect_;
    size_t capacity_ = 0;
    std::unique_ptr<float[]> data_;
};

} // namespace ci
