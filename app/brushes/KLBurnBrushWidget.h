#pragma once

#include "brushes/KLBrushingWidget.h"

// Darkens one tone range under the dabs: the layer before the stroke, burnt, shows through the mask.
class KLBurnBrushWidget : public KLBrushingWidget {
public:
    static std::shared_ptr<KLBurnBrushWidget> create() {
        return std::shared_ptr<KLBurnBrushWidget>(new KLBurnBrushWidget());
    }
    const char *className() const override { return "KLBurnBrushWidget"; }
    ci::CIImagePtr bitmapStampAtPoint(QPointF point, double radius, double angle) override;

protected:
    KLBurnBrushWidget() = default;

private:
    ci::CIFilterPtr burnFilter_;
    ci::CIImagePtr burnedImage_;
};
