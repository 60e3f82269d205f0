/*
 * Supplies the brushing widget base with its dab images: stamp and dab requests both end in
 * dabAtPoint, which shares one flattened square between dabs unless the radius is variable.
 */
#pragma once

#include "brushes/KLBrushingWidget.h"

// Hard pixel squares of side floor(2r) at whole-pixel origins, in the brush colour (the pencil).
class KLPixelBrushWidget : public KLBrushingWidget {
public:
    static std::shared_ptr<KLPixelBrushWidget> create() {
        return std::shared_ptr<KLPixelBrushWidget>(new KLPixelBrushWidget());
    }
    const char *className() const override { return "KLPixelBrushWidget"; }
    ci::CIImagePtr bitmapStampAtPoint(QPointF point, double radius, double angle) override;
    ci::CIImagePtr dabAtPoint(QPointF point, double radius) override;
    bool variableRadius() const { return variableRadius_; }
    void setVariableRadius(bool on) { variableRadius_ = on; }
    ci::CIFormat flattenFormat() const { return flattenFormat_; }
    void setFlattenFormat(ci::CIFormat format) { flattenFormat_ = format; }
    double lastRadius() const { return lastRadius_; }

protected:
    KLPixelBrushWidget() = default;

private:
    // Set it before the first dab: once colorImage_ exists, dabAtPoint uses it whatever this flag
    // says.
    bool variableRadius_ = false;
    ci::CIFormat flattenFormat_ = ci::CIFormat::RGBA8;
    // Kept with its corner at the origin, so translating by a square's origin places it.
    ci::CIImagePtr colorImage_;
    double lastRadius_ = 0;
};
