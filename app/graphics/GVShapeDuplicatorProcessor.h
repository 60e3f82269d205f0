#pragma once

#include "graphics/GVShapeProcessor.h"

// "Duplicate Shapes": the incoming shapes followed by "inputCount" − 1 rounds of copies, round r moved
// by r × "inputOffset" (copies sit on the shapes when the offset is unset), the whole result handed on
// in reverse order: the last copy's last shape first, the first incoming shape last. A count below 2
// adds no copies. The archive keeps the offset as the "{x, y}" point text.
class GVShapeDuplicatorProcessor : public GVShapeProcessor {
public:
    QString className() const override { return QStringLiteral("GVShapeDuplicatorProcessor"); }
    QString localizedName() const override;
    QString processorDescription() const override;
    std::vector<InputSlot> inputSlots() const override;
    QVariantMap attributes() const override;
    GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &context) override;
    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary) override;
};

void GVRegisterDuplicatorShapeProcessor();
