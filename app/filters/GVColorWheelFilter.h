#pragma once

#include "filters/GVFilterFrame.h"

// The colour picker's hue ring, also offered as a layer filter: every hue at full saturation and
// brightness by its angle about "inputCenter", counter-clockwise from +x (y up), out to
// "inputRadius"; "inputSegmentCount" > 0 divides the circle into that many steps of hue. A missing
// input takes its attribute default before the kernel runs (a missing segment count is 0).
class GVColorWheelFilter : public GVImageFilter {
public:
    GVColorWheelFilter();
    // Radius 400 and no segments (not the attribute defaults 500 and 12).
    void setDefaults() override;
    ci::CIImagePtr outputImage() const override;

    // The three inputs: radius, segment count, centre.
    static std::vector<Input> wheelInputs();
    static QString wheelDescription();

protected:
    GVColorWheelFilter(QVariantMap attributes, QStringList inputKeys);
    // The centre, or the attribute default (250, 250) when it is missing.
    QPointF centerOrDefault() const;
};

// Adds "GVColorWheelFilter" to the filter registry (the launch list).
void GVRegisterColorWheelFilter();
// Adds the disc and box generators, which the picker registers on first use. Idempotent.
void GVRegisterColorPickerGenerators();
