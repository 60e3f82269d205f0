#pragma once

#include "brushes/KLBrushingWidget.h"

// Paints the clone source through the mask, at whole-pixel positions. offsetOriginalImage is the source
// already moved by the clone offset; without it nothing is stamped.
class KLCloningBrushWidget : public KLBrushingWidget {
public:
    static std::shared_ptr<KLCloningBrushWidget> create() {
        return std::shared_ptr<KLCloningBrushWidget>(new KLCloningBrushWidget());
    }
    const char *className() const override { return "KLCloningBrushWidget"; }
    ci::CIImagePtr offsetOriginalImage() const;
    void setOffsetOriginalImage(const ci::CIImagePtr &image);
    ci::CIImagePtr bitmapStampAtPoint(QPointF point, double radius, double angle) override;

protected:
    KLCloningBrushWidget() = default;

private:
    ci::CIImagePtr offsetOriginalImage_;
};
