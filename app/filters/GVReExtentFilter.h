#pragma once

#include "filters/GVFilterFrame.h"

#include <mutex>

// Gives "inputImage" a new extent ("newExtent"): the pixels are the input's.
class GVReExtentFilter : public GVImageFilter {
public:
    GVReExtentFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVReExtentFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    QRectF newExtent() const;
    void setNewExtent(const QRectF &extent);
    // A new re-extent filter with the rectangle and the image; its output.
    static ci::CIImagePtr reExtent(const QRectF &extent, const ci::CIImagePtr &image);

private:
    mutable std::mutex extentMutex_;
    QRectF newExtent_;
};
