#pragma once

#include "filters/GVFilterFrame.h"

// The pencil dab: a disc of "inputColor" with "inputRadius" around "inputCenterPoint", hard or anti-
// aliased.
class GVPencilFilter : public GVImageFilter {
public:
    GVPencilFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVPencilFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
