/*
 * Declares a brushing widget whose dabs come from a red-eye corrected image held in
 * filteredImage_. The constructor is protected, so callers get a shared instance from create().
 */
#pragma once

#include "brushes/KLBrushingWidget.h"

// Removes red under the dabs by the preference "redEyeBrushIntensity".
class KLRedEyeBrushWidget : public KLBrushingWidget {
public:
    static std::shared_ptr<KLRedEyeBrushWidget> create() {
        return std::shared_ptr<KLRedEyeBrushWidget>(new KLRedEyeBrushWidget());
    }
    const char *className() const override { return "KLRedEyeBrushWidget"; }
    ci::CIImagePtr bitmapStampAtPoint(QPointF point, double radius, double angle) override;

protected:
    KLRedEyeBrushWidget() = default;

private:
    ci::CIImagePtr filteredImage_;
};
