#pragma once

#include "filters/GVFilterFrame.h"

// The image made fully opaque.
class GVAlphaOneFilter : public GVImageFilter {
public:
    GVAlphaOneFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVAlphaOneFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
