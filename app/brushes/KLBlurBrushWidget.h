#pragma once

#include "brushes/KLBrushingWidget.h"

// Blurs under the dabs: the layer before the stroke, blurred by the preference "blurBrushRadius".
class KLBlurBrushWidget : public KLBrushingWidget {
public:
    static std::shared_ptr<KLBlurBrushWidget> create() {
        return std::shared_ptr<KLBlurBrushWidget>(new KLBlurBrushWidget());
    }
    const char *className() const override { return "KLBlurBrushWidget"; }
    ci::CIImagePtr bitmapStampAtPoint(QPointF point, double radius, double angle) override;

protected:
    KLBlurBrushWidget() = default;

private:
    ci::CIImagePtr blurredImage_;
};
