// The duplicating processor: its inputs, its run over the chain's copies and its archive.

#include "graphics/GVShapeDuplicatorProcessor.h"

#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "ns/Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

const QString countKey = QStringLiteral("inputCount");
const QString offsetKey = QStringLiteral("inputOffset");

} // namespace

QString GVShapeDuplicatorProcessor::localizedName() const {
    return KLLocalizedString("Duplicate Shapes");
}

QString GVShapeDuplicatorProcessor::processorDescription() const {
    return KLLocalizedString("Duplicate the processed shapes by an amount.");
}

std::vector<GVShapeProcessor::InputSlot> GVShapeDuplicatorProcessor::inputSlots() const {
    return {{countKey, InputType::Number}, {offsetKey, InputType::Vector}};
}

QVariantMap GVShapeDuplicatorProcessor::attributes() const {
    QVariantMap attributes = filterLevelAttributes(localizedName(), processorDescription());
    attributes.insert(countKey, QVariantMap{{ci::kCIAttributeDisplayName, KLLocalizedString("Count")},
                                            {ci::kCIAttributeClass, QStringLiteral("NSNumber")},
                                            {ci::kCIAttributeType, ci::kCIAttributeTypeScalar},
                                            {ci::kCIAttributeDefault, 10},
                                            {ci::kCIAttributeMin, 1},
                                            {ci::kCIAttributeMax, 1000},
                                            {ci::kCIAttributeSliderMax, 100},
                                            {GVIsPlainDisplayKey, true}});
    attributes.insert(offsetKey, QVariantMap{{ci::kCIAttributeDisplayName, KLLocalizedString("Offset")},
                                             {ci::kCIAttributeClass, QStringLiteral("CIVector")},
                                             {ci::kCIAttributeType, ci::kCIAttributeTypePosition},
                                             {ci::kCIAttributeDefault,
                                              QVariant::fromValue(ci::CIVector::vectorWithX(10, -10))}});
    return attributes;
}

std::vector<GVGraphicPtr> GVShapeDuplicatorProcessor::processShapes(std::vector<GVGraphicPtr> shapes,
                                                                    const GVShapeProcessContext &) {
    std::vector<GVGraphicPtr> result = shapes;
    const bool hasOffset = valueForKey(offsetKey).isValid();
    const QPointF offset = pointForKey(offsetKey);
    QPointF running = offset;
    // The count is read again after every round, as an editor may change it meanwhile.
    for (qint64 round = 1; round < std::llround(numberForKey(countKey)); ++round) {
        for (const GVGraphicPtr &shape : shapes) {
            GVGraphicPtr copy = shape->copy();
            if (!copy) continue;
            if (hasOffset) {
                copy->beginChangeTransaction();
                copy->moveBy(running, true);
                copy->commitChangeTransaction();
            }
            result.push_back(std::move(copy));
        }
        running += offset;
    }
    std::reverse(result.begin(), result.end());
    return result;
}

QVariantMap GVShapeDuplicatorProcessor::propertyListRepresentation() const {
    QVariantMap dictionary = GVShapeProcessor::propertyListRepresentation();
    const QVariant count = valueForKey(countKey);
    dictionary.insert(countKey, count.isValid() ? count : QVariant(1));
    if (valueForKey(offsetKey).isValid())
        dictionary.insert(offsetKey, ns::stringFromPoint(pointForKey(offsetKey)));
    return dictionary;
}

bool GVShapeDuplicatorProcessor::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVShapeProcessor::loadPropertyListRepresentation(dictionary);
    setValueForKey(dictionary.value(countKey), countKey);
    // A missing point text reads as (0, 0): the copies then sit on the incoming shapes.
    const QPointF offset = ns::pointFromString(dictionary.value(offsetKey).toString());
    setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithPoint(offset)), offsetKey);
    return true;
}

void GVRegisterDuplicatorShapeProcessor() {
    GVShapeProcessorRegistry::shared().registerProcessor(QStringLiteral("GVShapeDuplicatorProcessor"), [] {
        return std::make_shared<GVShapeDuplicatorProcessor>();
    });
}
