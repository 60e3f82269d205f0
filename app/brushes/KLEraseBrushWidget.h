#pragma once

#include "brushes/KLBrushingWidget.h"

// Erases: white dabs into a buffer set to erase (the tool sets it). With the preference "squareEraser" the
// dabs are hard squares.
class KLEraseBrushWidget : public KLBrushingWidget {
public:
    static std::shared_ptr<KLEraseBrushWidget> create() {
        return std::shared_ptr<KLEraseBrushWidget>(new KLEraseBrushWidget());
    }
    const char *className() const override { return "KLEraseBrushWidget"; }
    ci::CIImagePtr bitmapStampAtPoint(QPointF point, double radius, double angle) override;
    bool squareEraser() const { return squareEraser_; }
    void setSquareEraser(bool on) { squareEraser_ = on; }

protected:
    KLEraseBrushWidget();

private:
    bool squareEraser_ = false;
};
