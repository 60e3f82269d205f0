#pragma once

#include "ci/CIFormat.h"
#include "ci/CIImage.h"

#include <QRectF>
#include <memory>

namespace ci {

class CIImageAccumulator;
using CIImageAccumulatorPtr = std::shared_ptr<CIImageAccumulator>;

// An image that can be drawn into again and again: a buffer of working pixels over a fixed extent
// in a storage format (RGBA8 and RGBAh round every stored value to their precision; RGBAf keeps
// floats). image() answers an immutable snapshot; later changes do not reach it.
class CIImageAccumulator {
public:
    // nullptr for an empty, infinite or oversized extent.
    static CIImageAccumulatorPtr imageAccumulatorWithExtent(const QRectF &extent, CIFormat format);

    const QRectF &extent() const { return extent_; }
    CIFormat format() const { return format_; }
    // The current contents.
    CIImagePtr image() const;
    // Replaces the contents with the image (cropped to the extent; transparent where it has none).
    void setImage(const CIImagePtr &image);
    // Replaces only the pixels of `dirtyRect` with the image's.
    void setImage(const CIImagePtr &image, const QRectF &dirtyRect);
    // Makes every pixel transparent.
    void clear();

    CIImageAccumulator(const QRect &extent, CIFormat format);

private:
    void ensureUnique();
    void quantise(const QRect &r);

    QRectF extent_;
    CIFormat format_;
    std::shared_ptr<CIBuffer> buffer_;
};

} // namespace ci
