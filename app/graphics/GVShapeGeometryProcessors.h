#pragma once

#include "graphics/GVShapeProcessor.h"

// The processors that move, turn, size, mirror and restack shapes without adding or removing any.
// Each reads its inputs once at the start of a run (the rotate processor its angle again per shape
// while cumulative) and works only on the shapes it is given and the copies it makes.

// "Translate Location": every shape moved by "inputOffset", or by k × offset for the shape at index k
// when "inputCumulative" is on. Pixel snapping is never applied.
class GVShapeTranslateProcessor : public GVShapeProcessor {
public:
    GVShapeTranslateProcessor();
    QString className() const override { return QStringLiteral("GVShapeTranslateProcessor"); }
    QString localizedName() const override;
    QString processorDescription() const override;
    std::vector<InputSlot> inputSlots() const override;
    QVariantMap attributes() const override;
    GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &context) override;
    // "inputOffset" as the "{x, y}" point text.
    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary) override;
};

// "Rotate": every shape turned by "inputRotateAngle" (degrees), or by (k + 1) × angle for the shape at
// index k while "inputCumulative" is on. Bezier shapes and arrows bake the turn into their points.
class GVShapeAttributeProcessor : public GVShapeProcessor {
public:
    QString className() const override { return QStringLiteral("GVShapeAttributeProcessor"); }
    QString localizedName() const override;
    QString processorDescription() const override;
    std::vector<InputSlot> inputSlots() const override;
    QVariantMap attributes() const override;
    GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &context) override;
    QVariantMap propertyListRepresentation() const override;
    // An archive without "inputCumulative" keeps the current value.
    bool loadPropertyListRepresentation(const QVariantMap &dictionary) override;
};

// "Scale Shapes": copies scaled about their centres by "inputScaleAmount", or by 1 + k × (s − 1) for
// the copy at index k while "inputCumulative" is on (factors at or below 1e-6 become 1e-6).
class GVShapeScaleProcessor : public GVShapeProcessor {
public:
    QString className() const override { return QStringLiteral("GVShapeScaleProcessor"); }
    QString localizedName() const override;
    QString processorDescription() const override;
    std::vector<InputSlot> inputSlots() const override;
    QVariantMap attributes() const override;
    GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &context) override;
    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary) override;
};

// "Flip": copies mirrored vertically and/or horizontally about each shape's own bounds (axis 0), the
// union of the incoming shapes' bounds (1) or the canvas (2). The copies are mirrored geometrically in
// their own change transactions; the layer is neither asked nor marked.
class GVShapeFlipProcessor : public GVShapeProcessor {
public:
    QString className() const override { return QStringLiteral("GVShapeFlipProcessor"); }
    QString localizedName() const override;
    QString processorDescription() const override;
    std::vector<InputSlot> inputSlots() const override;
    QVariantMap attributes() const override;
    GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &context) override;
    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary) override;
};

// "Arrange Shapes by Size": the shapes sorted by width + height of their bounds, ascending, or
// descending with "inputBigFirst"; equal sizes keep their incoming order.
class GVShapeOrderProcessor : public GVShapeProcessor {
public:
    QString className() const override { return QStringLiteral("GVShapeOrderProcessor"); }
    QString localizedName() const override;
    QString processorDescription() const override;
    std::vector<InputSlot> inputSlots() const override;
    QVariantMap attributes() const override;
    GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &context) override;
    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary) override;
};

// "Reverse Order of Shapes": the same shapes in the opposite order. No inputs.
class GVShapeOrderFlipProcessor : public GVShapeProcessor {
public:
    QString className() const override { return QStringLiteral("GVShapeOrderFlipProcessor"); }
    QString localizedName() const override;
    QString processorDescription() const override;
    QVariantMap attributes() const override;
    GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &context) override;
};

void GVRegisterGeometryShapeProcessors();
