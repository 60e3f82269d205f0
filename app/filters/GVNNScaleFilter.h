#pragma once

#include "filters/GVFilterFrame.h"

// Nearest-neighbour scaling with separate horizontal and vertical factors ("inputXScale", "inputYScale"):
// each output pixel repeats the source pixel nearest to its position divided by the scales.
class GVNNScaleFilter : public GVImageFilter {
public:
    GVNNScaleFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVNNScaleFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    // A new scale filter with the image and the factor as both scales; its output.
    static ci::CIImagePtr processImage(const ci::CIImagePtr &image, double scale);

protected:
    GVNNScaleFilter(const QString &name);

private:
    GVKernelRef kernel_;
};
