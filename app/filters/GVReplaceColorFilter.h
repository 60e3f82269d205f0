#pragma once

#include "filters/GVFilterFrame.h"

// "Replace Color": Finds a specific color and replaces it with another, within a tolerance on a 0 to
// 255 scale; by default alpha is left out of the comparison.
class GVReplaceColorFilter : public GVImageFilter {
public:
    GVReplaceColorFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVReplaceColorFilter> filterWithName(const QString &name = {});
    // The kernel the current inputs choose ("GVReplaceColorFilterFilterNoAlpha" when alpha is ignored).
    QString kernelName() const;
    ci::CIImagePtr outputImage() const override;
};
