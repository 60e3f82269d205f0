// The duplicating processor: its inputs, its run over the chain's working set and its archive.

#include "graphics/GVShapeDuplicatorProcessor.h"

#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "ns/Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// These strings name the inputs, their attribute entries and their archive entries alike, so
// changing one would leave values in existing archives unread.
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
    // The count is held as a number and the offset as a vector; the offset becomes text only in
    // the archive.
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
    // As y grows upward, the default offset of (10, −10) sets each round of copies to the right of
    // and below the one before.
    attributes.insert(offsetKey, QVariantMap{{ci::kCIAttributeDisplayName, KLLocalizedString("Offset")},
                                             {ci::kCIAttributeClass, QStringLiteral("CIVector")},
                                             {ci::kCIAttributeType, ci::kCIAttributeTypePosition},
                                             {ci::kCIAttributeDefault,
                                              QVariant::fromValue(ci::CIVector::vectorWithX(10, -10))}});
    return attributes;
}

GVShapeWorkingSet GVShapeDuplicatorProcessor::processShapes(GVShapeWorkingSet shapes,
                                                            const GVShapeProcessContext &) {
    // The incoming shapes stay as they come (shared ones shared); the duplicates are the run's own.
    GVShapeWorkingSet result = shapes;
    // An unset offset is told apart from a zero one: without it the copies are neither moved nor
    // put through a transaction.
    const bool hasOffset = valueForKey(offsetKey).isValid();
    const QPointF offset = pointForKey(offsetKey);
    // Starts at one whole offset, because round 1 already makes copies and round 0 is the incoming
    // shapes themselves.
    QPointF running = offset;
    // The count is read again after every round, as an editor may change it meanwhile.
    for (qint64 round = 1; round < std::llround(numberForKey(countKey)); ++round) {
        // Copies are taken from the incoming set, never from earlier copies, and are appended to
        // `result`, so this loop's length stays fixed. With a count of 3 and an offset of (10, 0),
        // round 1 moves by 10 and round 2 by 20.
        for (size_t i = 0; i < shapes.size(); ++i) {
            GVGraphicPtr copy = shapes[i].copy();
            // A shape that gives no copy is passed over, so the result may hold fewer than count ×
            // shapes.
            if (!copy) continue;
            if (hasOffset) {
                copy->beginChangeTransaction();
                copy->moveBy(running, true);
                copy->commitChangeTransaction();
            }
            result.append(std::move(copy));
        }
        // Adding up the offset gives round r its r × offset.
        running += offset;
    }
    // Shapes A and B with a count of 3 stand as A B A1 B1 A2 B2 before this and leave as B2 A2 B1
    // A1 B A.
    result.reverse();
    return result;
}

QVariantMap GVShapeDuplicatorProcessor::propertyListRepresentation() const {
    QVariantMap dictionary = GVShapeProcessor::propertyListRepresentation();
    const QVariant count = valueForKey(countKey);
    // An unset count is archived as 1, which adds no copies, and not as the 10 that the attributes
    // give as default.
    dictionary.insert(countKey, count.isValid() ? count : QVariant(1));
    if (valueForKey(offsetKey).isValid())
        dictionary.insert(offsetKey, ns::stringFromPoint(pointForKey(offsetKey)));
    return dictionary;
}

bool GVShapeDuplicatorProcessor::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVShapeProcessor::loadPropertyListRepresentation(dictionary);
    // The count is taken as archived, without a fallback.
    setValueForKey(dictionary.value(countKey), countKey);
    // A missing point text reads as (0, 0): the copies then sit on the incoming shapes.
    const QPointF offset = ns::pointFromString(dictionary.value(offsetKey).toString());
    // The offset is set even if the archive had none, so after loading `processShapes` takes its
    // moving branch, with a move of zero.
    setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithPoint(offset)), offsetKey);
    return true;
}

void GVRegisterDuplicatorShapeProcessor() {
    // The name matches what `className` returns.
    GVShapeProcessorRegistry::shared().registerProcessor(QStringLiteral("GVShapeDuplicatorProcessor"), [] {
        return std::make_shared<GVShapeDuplicatorProcessor>();
    });
}
