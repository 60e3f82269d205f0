#pragma once

#include "filters/GVFilterFrame.h"

// "Reflection": Reflects your image as if it was on a shiny table.
class GVTableReflectFilter : public GVImageFilter {
public:
    GVTableReflectFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVTableReflectFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
