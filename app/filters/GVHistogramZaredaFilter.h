#pragma once

#include "filters/GVFilterFrame.h"

// "Histogram": View a histogram of an image. Leaves its input as it is; placed in a filter chain it
// makes the filter palette show the histogram of the image at that point, optionally counted at full
// size ("inputHighFidelity", hidden from the generic editor).
class GVHistogramZaredaFilter : public GVImageFilter {
public:
    GVHistogramZaredaFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVHistogramZaredaFilter> filterWithName(const QString &name = {});
    // The registration dictionary: display name, description, categories and the two inputs.
    static QVariantMap registrationAttributes();
    // The input image object itself.
    ci::CIImagePtr outputImage() const override;
};
