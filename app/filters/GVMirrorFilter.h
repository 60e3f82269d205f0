#pragma once

#include "filters/GVFilterFrame.h"

// "Mirror": Reflects your image in the X and Y directions.
class GVMirrorFilter : public GVImageFilter {
public:
    GVMirrorFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVMirrorFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    // Kept for saved filters; it has no effect.
    QVariant inputInvert() const { return invert_; }
    void setInputInvert(const QVariant &value) { invert_ = value; }

private:
    QVariant invert_;
};
