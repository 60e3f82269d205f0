#pragma once

#include "filters/GVFilterFrame.h"

// Blend mode 25: Porter-Duff exclusive or.
class GVPorterDuffXORBlendMode : public GVImageFilter {
public:
    GVPorterDuffXORBlendMode();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVPorterDuffXORBlendMode> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
