#pragma once

#include "brushes/KLBrushingWidget.h"

// Sharpens under the dabs: the layer before the stroke, unsharp-masked by the preference "blurBrushRadius".
class KLSharpenBrushWidget : public KLBrushingWidget {
public:
    static std::shared_ptr<KLSharpenBrushWidget> create() {
        return std::shared_ptr<KLSharpenBrushWidget>(new KLSharpenBrushWidget());
    }
    const char *className() const override { return "KLSharpenBrushWidget"; }
    ci::CIImagePtr bitmapStampAtPoint(QPointF point, double radius, double angle) override;

protected:
    KLSharpenBrushWidget() = default;

private:
    ci::CIImagePtr filteredImage_;
};
