#pragma once

#include "filters/GVFilterFrame.h"

#include <mutex>

// "Inner Shadow": Generates a shadow on the inside edges of your image.
class GVInnerShadowFilter : public GVImageFilter {
public:
    GVInnerShadowFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVInnerShadowFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    // The Core Image filter name of the blend applied to the shadow (source-over when unset or unknown).
    bool hasBlendFilterName() const override { return true; }
    QString blendFilterName() const override;
    void setBlendFilterName(const QString &name) override;

private:
    mutable std::mutex blendMutex_;
    mutable ci::CIFilterPtr blendFilter_;
    QString blendFilterName_;
};
