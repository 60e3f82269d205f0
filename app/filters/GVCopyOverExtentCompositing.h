#pragma once

#include "filters/GVFilterFrame.h"

// The source inside its own extent, the background elsewhere.
class GVCopyOverExtentCompositing : public GVImageFilter {
public:
    GVCopyOverExtentCompositing();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVCopyOverExtentCompositing> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
