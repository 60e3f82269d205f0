#pragma once

#include "graphics/GVGraphic.h"

// The style carrier of a shape layer's processor chain: fill, stroke, shadow and the other style
// settings that generated shapes take. It is never drawn and never among the layer's graphics; it
// answers the polygon's graphic type (9), so that the shape palette offers it a closed shape's controls.
class GVProcessorPrototypeShape : public GVGraphic {
public:
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("ProcessorPrototypeShape"); }
    int graphicType() const override { return 9; }
};
