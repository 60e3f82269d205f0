/*
 * Keeps pixels that are drawn into repeatedly, copy-on-write: image() passes on the shared buffer,
 * and setImage() and clear() call ensureUnique() before writing, so snapshots already given out
 * keep their contents. setImage() renders into a separate buffer, copies it over the dirty region
 * and then rounds that region to the storage format.
 */
#include "ci/CIImageAccumulator.h"

#include "ci/CIContext.h"
#include "ci/CIPixelIO.h"
#include "ci/CIRect.h"

#include <cmath>
#include <vector>

namespace ci {

namespace {
// Equals 268,435,456 pixels; an extent of 16384 × 16384 is exactly this many and still passes.
constexpr qint64 kMaximumAccumulatorPixels = qint64(1) << 28;
}

CIImageAccumulatorPtr CIImageAccumulator::imageAccumulatorWithExtent(const QRectF &extent, CIFormat format) {
    if (CIRectIsEmpty(extent) || CIRectIsInfinite(extent)) return nullptr;
    const QRect r = CIRectIntegral(extent);
    // Widening the width before multiplying keeps the product from overflowing int.
    if (r.isEmpty() || qint64(r.width()) * r.height() > kMaximumAccumulatorPixels) return nullptr;
    return std::make_shared<CIImageAccumulator>(r, format);
}

CIImageAccumulator::CIImageAccumulator(const QRect &extent, CIFormat format)
    : extent_(extent), format_(format), buffer_(std::make_shared<CIBuffer>(extent)) {}

CIImagePtr CIImageAccumulator::image() const {
    return CIImage::imageWithWorkingBuffer(buffer_);
}

void CIImageAccumulator::ensureUnique() {
    if (buffer_.use_count() > 1) {
        auto copy = std::make_shared<CIBuffer>(buffer_->rect(), false);
        copy->copyFrom(*buffer_);
        buffer_ = copy;
    }
}

void CIImageAccumulator::quantise(const QRect &r) {
    if (format_ == CIFormat::RGBAf) return;
    // Stored precision: values go through the format and back.
    const size_t bpp = CIFormatBytesPerPixel(format_);
    // Each row goes through this scratch and back in place, leaving only values the format can
    // hold.
    std::vector<uint8_t> tmp(size_t(r.width()) * bpp);
    for (int y = r.y(); y <= r.bottom(); ++y) {
        float *row = buffer_->pixel(r.x(), y);
        CIStorePixels(row, format_, tmp.data(), r.width());
        CILoadPixels(tmp.data(), format_, row, r.width());
    }
}

void CIImageAccumulator::setImage(const CIImagePtr &image) {
    setImage(image, extent_);
}

void CIImageAccumulator::setImage(const CIImagePtr &image, const QRectF &dirtyRect) {
    const QRect r = CIRectIntegral(CIRectIntersection(dirtyRect, extent_));
    if (r.isEmpty()) return;
    ensureUnique();
    CIBuffer part(r);
    // Working values in, working values out: no colour matching on either side.
    static const CIContextPtr context = CIContext::context();
    // With a null image, part keeps its initial contents and still replaces the region.
    if (image) context->renderToBuffer(image, part);
    buffer_->copyFrom(part);
    quantise(r);
}

void CIImageAccumulator::clear() {
    ensureUnique();
    buffer_->fill(0, 0, 0, 0);
}

} // namespace ci
