#pragma once

#include "brushes/KLBrushingWidget.h"

// Lightens one tone range under the dabs: the layer before the stroke, dodged, shows through the mask.
class KLDodgeBrushWidget : public KLBrushingWidget {
public:
    static std::shared_ptr<KLDodgeBrushWidget> create() {
        return std::shared_ptr<KLDodgeBrushWidget>(new KLDodgeBrushWidget());
    }
    const char *className() const override { return "KLDodgeBrushWidget"; }
    ci::CIImagePtr bitmapStampAtPoint(QPointF point, double radius, double angle) override;

protected:
    KLDodgeBrushWidget() = default;

private:
    ci::CIImagePtr filteredImage_;
};
