#pragma once

#include "filters/GVFilterFrame.h"

// "Grayscale": Turns a colored image into grayscale with optional red, blue, and green biases. Black and
// white only option available as well.
class GVGrayscaleFilter : public GVImageFilter {
public:
    GVGrayscaleFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVGrayscaleFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    // Search tags of the filter browser.
    static QStringList gvFilterTags() { return {QStringLiteral("BW"), QStringLiteral("Threshold")}; }
};
