#pragma once

#include "filters/GVFilterFrame.h"

#include <mutex>

// "Bevel": Adds a configurable bevel to your image. The image's shape becomes a height field
// ("inputSize" sets how far in from the edge it rises), shaded by a lit sphere ("inputScale" sets how
// steep the slopes look), and laid under the image with overlay blending, twice with
// "inputHardOverlay".
class GVCIBevelFilter : public GVImageFilter {
public:
    GVCIBevelFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVCIBevelFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    // The input dictionaries, display name and category of the registration.
    QVariantMap customAttributes() const override;

    // The shading image: a lit grey sphere whose centre is mid grey (a flat surface), lighter towards
    // the top left; made once per process.
    static ci::CIImagePtr shadingImage();

private:
    mutable std::mutex mutex_;
    mutable ci::CIFilterPtr colorControls_;
    mutable ci::CIFilterPtr overlay_;
};
