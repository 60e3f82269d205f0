#pragma once

#include "filters/GVFilterFrame.h"

#include <QPointF>

// One filled circle of "inputRadius" around "inputCenter" in "inputColor", antialiased when
// "inputAntiAlias" is on; the image is cropped to the circle's integral bounding square grown by one
// pixel for the soft rim. Not in the filter registry.
class KLCircleFilter : public GVImageFilter {
public:
    KLCircleFilter();
    ci::CIImagePtr outputImage() const override;

    // An antialiased circle of the colour.
    static ci::CIImagePtr circleAtPoint(const QPointF &point, double radius, const ci::CIColor &color);
};
