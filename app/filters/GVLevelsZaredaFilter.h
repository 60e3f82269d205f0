#pragma once

#include "filters/GVFilterFrame.h"

// "Levels": Adjust the levels of an image. Five numbers on a 0 to 1 scale: the input black and white
// points, a gamma position (0.5 neutral) and the output black and white points.
class GVLevelsZaredaFilter : public GVImageFilter {
public:
    GVLevelsZaredaFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVLevelsZaredaFilter> filterWithName(const QString &name = {});

    // The class's registration: filter name, display name, description and categories only.
    static QVariantMap registrationAttributes();
    // The full dictionary (the inputs with display names and slider ranges); the instance's
    // `attributes` and `customAttributes` answer it too.
    static QVariantMap customAttributs();
    QVariantMap customAttributes() const override { return customAttributs(); }
    bool shouldScaleWithCanvas() const override { return false; }

    // The power the gamma step uses for a gamma position: 1 / e^(5g − 2.5), g read in single precision,
    // so 0.5 gives exactly 1.
    static double powerForGamma(double gamma);

    ci::CIImagePtr outputImage() const override;
};
