// Translate, rotate, scale, flip, arrange by size and reverse order: their input tables, runs and
// archives. Runs write to a shape only through the working set's `writable` (the run's own copy) and
// touch nothing else; the two order processors move handles only.

#include "graphics/GVShapeGeometryProcessors.h"

#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "ns/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using namespace ci;

const QString offsetKey = QStringLiteral("inputOffset");
const QString cumulativeKey = QStringLiteral("inputCumulative");
const QString angleKey = QStringLiteral("inputRotateAngle");
const QString scaleKey = QStringLiteral("inputScaleAmount");
const QString flipVerticalKey = QStringLiteral("inputFlipVertical");
const QString flipHorizontalKey = QStringLiteral("inputFlipHorizontal");
const QString flipAxisKey = QStringLiteral("inputFlipAxis");
const QString bigFirstKey = QStringLiteral("inputBigFirst");

using Type = GVShapeProcessor::InputType;

QVariantMap booleanInput(const char *label, bool defaultValue) {
    return {{kCIAttributeDisplayName, KLLocalizedString(label)},
            {kCIAttributeClass, QStringLiteral("BOOL")},
            {kCIAttributeType, kCIAttributeTypeBoolean},
            {kCIAttributeDefault, defaultValue}};
}

QVariantMap withInputs(QVariantMap attributes,
                       std::initializer_list<std::pair<QString, QVariantMap>> inputs) {
    for (const auto &[key, entry] : inputs)
        attributes.insert(key, entry);
    return attributes;
}

// Copies an archived entry into an input; an absent entry clears it.
void loadEntry(GVShapeProcessor &processor, const QVariantMap &dictionary, const QString &key) {
    processor.setValueForKey(dictionary.value(key), key);
}

// The number of an input, or the fallback when it has none.
QVariant numberOr(const GVShapeProcessor &processor, const QString &key, const QVariant &fallback) {
    const QVariant value = processor.valueForKey(key);
    return value.isValid() ? value : fallback;
}

void writeIfSet(const GVShapeProcessor &processor, QVariantMap &dictionary, const QString &key) {
    const QVariant value = processor.valueForKey(key);
    if (value.isValid()) dictionary.insert(key, value);
}

// Kinds whose rotation lives in their points rather than in their angle.
bool bakesRotationIntoPoints(const GVGraphic &graphic) {
    const QString name = graphic.className();
    return name == QStringLiteral("BezierShape") || name == QStringLiteral("ArrowShape") ||
           name == QStringLiteral("BezierText");
}

} // namespace

// ---- Translate ----------------------------------------------------------------------------------------

GVShapeTranslateProcessor::GVShapeTranslateProcessor() {
    setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)), offsetKey);
}

QString GVShapeTranslateProcessor::localizedName() const {
    return KLLocalizedString("Translate Location");
}

QString GVShapeTranslateProcessor::processorDescription() const {
    return KLLocalizedString("Move the location of shapes on the canvas.");
}

std::vector<GVShapeProcessor::InputSlot> GVShapeTranslateProcessor::inputSlots() const {
    return {{offsetKey, Type::Vector}, {cumulativeKey, Type::Boolean}};
}

QVariantMap GVShapeTranslateProcessor::attributes() const {
    return withInputs(filterLevelAttributes(localizedName(), processorDescription()),
                      {{offsetKey,
                        {{kCIAttributeDisplayName, KLLocalizedString("Offset")},
                         {kCIAttributeClass, QStringLiteral("CIVector")},
                         {kCIAttributeType, kCIAttributeTypePosition}}},
                       {cumulativeKey, booleanInput("Cumulative", false)}});
}

GVShapeWorkingSet GVShapeTranslateProcessor::processShapes(GVShapeWorkingSet shapes,
                                                           const GVShapeProcessContext &) {
    const QPointF offset = pointForKey(offsetKey);
    const bool cumulative = boolForKey(cumulativeKey);
    QPointF running(0, 0);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const QPointF move = cumulative ? running : offset;
        running += offset;
        // A shape that stays where it is is neither moved nor copied.
        if (move == QPointF(0, 0)) continue;
        GVGraphic &graphic = shapes.writable(i);
        graphic.beginChangeTransaction();
        graphic.moveBy(move, true);
        graphic.commitChangeTransaction();
    }
    return shapes;
}

QVariantMap GVShapeTranslateProcessor::propertyListRepresentation() const {
    QVariantMap dictionary = GVShapeProcessor::propertyListRepresentation();
    dictionary.insert(offsetKey, ns::stringFromPoint(pointForKey(offsetKey)));
    writeIfSet(*this, dictionary, cumulativeKey);
    return dictionary;
}

bool GVShapeTranslateProcessor::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVShapeProcessor::loadPropertyListRepresentation(dictionary);
    const QPointF offset = ns::pointFromString(dictionary.value(offsetKey).toString());
    setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithPoint(offset)), offsetKey);
    loadEntry(*this, dictionary, cumulativeKey);
    return true;
}

// ---- Rotate -------------------------------------------------------------------------------------------

QString GVShapeAttributeProcessor::localizedName() const {
    return KLLocalizedString("Rotate");
}

QString GVShapeAttributeProcessor::processorDescription() const {
    return KLLocalizedString("Change various attributes on shapes.");
}

std::vector<GVShapeProcessor::InputSlot> GVShapeAttributeProcessor::inputSlots() const {
    return {{angleKey, Type::Number}, {cumulativeKey, Type::Boolean}};
}

QVariantMap GVShapeAttributeProcessor::attributes() const {
    return withInputs(filterLevelAttributes(localizedName(), processorDescription()),
                      {{angleKey,
                        {{kCIAttributeDisplayName, KLLocalizedString("Angle")},
                         {kCIAttributeClass, QStringLiteral("NSNumber")},
                         {kCIAttributeType, kCIAttributeTypeScalar},
                         {kCIAttributeDefault, 0},
                         {kCIAttributeMin, 0},
                         {kCIAttributeMax, 360},
                         {kCIAttributeSliderMax, 360},
                         {GVDisplayAsAngleKey, true},
                         {GVShouldRoundInputKey, false},
                         {GVShouldFloorSliderKey, false}}},
                       {cumulativeKey, booleanInput("Cumulative", true)}});
}

GVShapeWorkingSet GVShapeAttributeProcessor::processShapes(GVShapeWorkingSet shapes,
                                                           const GVShapeProcessContext &) {
    // The angle is a single-precision input widened to double, as the editors hold it.
    auto readAngle = [this] { return double(float(numberForKey(angleKey))); };
    const bool cumulative = boolForKey(cumulativeKey);
    double running = readAngle();
    for (size_t i = 0; i < shapes.size(); ++i) {
        GVGraphic *graphic = &shapes.writable(i);
        graphic->beginChangeTransaction();
        const double target = KLClampAngle(graphic->angle() + running);
        if (cumulative) running = KLClampAngle(running + readAngle());
        if (bakesRotationIntoPoints(*graphic)) {
            // The turn starts from the committed values. A bezier shape's transaction that changed
            // nothing commits nothing (its path and values stay as they are), so it turns in the one
            // already open; the other kinds commit theirs first, as their commits may settle more
            // (a text's layout).
            if (graphic->className() != QStringLiteral("BezierShape")) {
                graphic->commitChangeTransaction();
                graphic->beginChangeTransaction();
            }
            graphic->rotateToAngle(target);
        } else {
            graphic->setAngle(target);
        }
        graphic->commitChangeTransaction();
    }
    return shapes;
}

QVariantMap GVShapeAttributeProcessor::propertyListRepresentation() const {
    QVariantMap dictionary = GVShapeProcessor::propertyListRepresentation();
    writeIfSet(*this, dictionary, angleKey);
    writeIfSet(*this, dictionary, cumulativeKey);
    return dictionary;
}

bool GVShapeAttributeProcessor::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVShapeProcessor::loadPropertyListRepresentation(dictionary);
    loadEntry(*this, dictionary, angleKey);
    if (dictionary.contains(cumulativeKey)) loadEntry(*this, dictionary, cumulativeKey);
    return true;
}

// ---- Scale --------------------------------------------------------------------------------------------

QString GVShapeScaleProcessor::localizedName() const {
    return KLLocalizedString("Scale Shapes");
}

QString GVShapeScaleProcessor::processorDescription() const {
    return KLLocalizedString("Scales your shapes.");
}

std::vector<GVShapeProcessor::InputSlot> GVShapeScaleProcessor::inputSlots() const {
    return {{scaleKey, Type::Number}, {cumulativeKey, Type::Boolean}};
}

QVariantMap GVShapeScaleProcessor::attributes() const {
    return withInputs(filterLevelAttributes(localizedName(), processorDescription()),
                      {{scaleKey,
                        {{kCIAttributeDisplayName, KLLocalizedString("Scale")},
                         {kCIAttributeClass, QStringLiteral("NSNumber")},
                         {kCIAttributeType, kCIAttributeTypeScalar},
                         {kCIAttributeDefault, 1},
                         {kCIAttributeMin, 0.01},
                         {kCIAttributeMax, 5},
                         {kCIAttributeSliderMax, 5},
                         {GVDisplayAsPercentageKey, true}}},
                       {cumulativeKey, booleanInput("Cumulative", false)}});
}

GVShapeWorkingSet GVShapeScaleProcessor::processShapes(GVShapeWorkingSet shapes,
                                                       const GVShapeProcessContext &) {
    const double amount = numberForKey(scaleKey);
    const bool cumulative = boolForKey(cumulativeKey);
    for (size_t k = 0; k < shapes.size(); ++k) {
        GVGraphic &graphic = shapes.writable(k);
        graphic.beginChangeTransaction();
        graphic.scaleFromCenter(cumulative ? 1 + double(k) * (amount - 1) : amount);
        graphic.commitChangeTransaction();
    }
    return shapes;
}

QVariantMap GVShapeScaleProcessor::propertyListRepresentation() const {
    QVariantMap dictionary = GVShapeProcessor::propertyListRepresentation();
    writeIfSet(*this, dictionary, scaleKey);
    writeIfSet(*this, dictionary, cumulativeKey);
    return dictionary;
}

bool GVShapeScaleProcessor::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVShapeProcessor::loadPropertyListRepresentation(dictionary);
    loadEntry(*this, dictionary, scaleKey);
    loadEntry(*this, dictionary, cumulativeKey);
    return true;
}

// ---- Flip ---------------------------------------------------------------------------------------------

QString GVShapeFlipProcessor::localizedName() const {
    return KLLocalizedString("Flip");
}

QString GVShapeFlipProcessor::processorDescription() const {
    return KLLocalizedString("Flip your shapes vertical or horizontal.");
}

std::vector<GVShapeProcessor::InputSlot> GVShapeFlipProcessor::inputSlots() const {
    return {
        {flipVerticalKey, Type::Boolean}, {flipHorizontalKey, Type::Boolean}, {flipAxisKey, Type::Number}};
}

QVariantMap GVShapeFlipProcessor::attributes() const {
    return withInputs(filterLevelAttributes(localizedName(), processorDescription()),
                      {{flipVerticalKey, booleanInput("Vertical", true)},
                       {flipHorizontalKey, booleanInput("Horizontal", true)},
                       {flipAxisKey,
                        {{kCIAttributeDisplayName, KLLocalizedString("Flip axis")},
                         {kCIAttributeClass, QStringLiteral("NSNumber")},
                         {kCIAttributeType, kCIAttributeTypeInteger},
                         {kCIAttributeDefault, 0},
                         {GVMenuOptionsAndValuesKey,
                          QVariantList{QStringLiteral("Shape"), 0, QStringLiteral("Processed Shapes"), 1,
                                       QStringLiteral("Canvas"), 2}}}}});
}

GVShapeWorkingSet GVShapeFlipProcessor::processShapes(GVShapeWorkingSet shapes,
                                                      const GVShapeProcessContext &context) {
    const bool vertical = boolForKey(flipVerticalKey);
    const bool horizontal = boolForKey(flipHorizontalKey);
    if (!vertical && !horizontal) return shapes;
    const int axis = int(numberForKey(flipAxisKey));
    QRectF reference;
    if (axis == 1) {
        for (size_t i = 0; i < shapes.size(); ++i)
            reference = i == 0 ? shapes[i].bounds() : GVUnionRect(reference, shapes[i].bounds());
    } else if (axis == 2) {
        reference = context.canvasBounds;
    }
    for (size_t i = 0; i < shapes.size(); ++i) {
        GVGraphic &graphic = shapes.writable(i);
        if (axis == 0) reference = graphic.bounds();
        if (vertical) GVShapeLayer::mirrorGraphicInBounds(graphic, reference, true);
        if (horizontal) GVShapeLayer::mirrorGraphicInBounds(graphic, reference, false);
    }
    return shapes;
}

QVariantMap GVShapeFlipProcessor::propertyListRepresentation() const {
    QVariantMap dictionary = GVShapeProcessor::propertyListRepresentation();
    dictionary.insert(flipVerticalKey, numberOr(*this, flipVerticalKey, true));
    dictionary.insert(flipHorizontalKey, numberOr(*this, flipHorizontalKey, true));
    dictionary.insert(flipAxisKey, numberOr(*this, flipAxisKey, 0));
    return dictionary;
}

bool GVShapeFlipProcessor::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVShapeProcessor::loadPropertyListRepresentation(dictionary);
    loadEntry(*this, dictionary, flipVerticalKey);
    loadEntry(*this, dictionary, flipHorizontalKey);
    loadEntry(*this, dictionary, flipAxisKey);
    return true;
}

// ---- Arrange by size ----------------------------------------------------------------------------------

QString GVShapeOrderProcessor::localizedName() const {
    return KLLocalizedString("Arrange Shapes by Size");
}

QString GVShapeOrderProcessor::processorDescription() const {
    return KLLocalizedString("Reorders shapes by size.");
}

std::vector<GVShapeProcessor::InputSlot> GVShapeOrderProcessor::inputSlots() const {
    return {{bigFirstKey, Type::Boolean}};
}

QVariantMap GVShapeOrderProcessor::attributes() const {
    return withInputs(filterLevelAttributes(localizedName(), processorDescription()),
                      {{bigFirstKey, booleanInput("Larger first", false)}});
}

GVShapeWorkingSet GVShapeOrderProcessor::processShapes(GVShapeWorkingSet shapes,
                                                       const GVShapeProcessContext &) {
    const bool bigFirst = boolForKey(bigFirstKey);
    // The size of each shape once, then one stable sort of sizes and places (equal sizes keep their
    // order); the handles move once, into the new order.
    std::vector<std::pair<double, uint32_t>> sized;
    sized.reserve(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        const QRectF b = shapes[i].bounds();
        sized.emplace_back(b.width() + b.height(), uint32_t(i));
    }
    std::stable_sort(sized.begin(), sized.end(), [bigFirst](const auto &a, const auto &b) {
        return bigFirst ? a.first > b.first : a.first < b.first;
    });
    std::vector<uint32_t> order;
    order.reserve(sized.size());
    for (const auto &entry : sized)
        order.push_back(entry.second);
    shapes.reorder(order);
    return shapes;
}

QVariantMap GVShapeOrderProcessor::propertyListRepresentation() const {
    QVariantMap dictionary = GVShapeProcessor::propertyListRepresentation();
    dictionary.insert(bigFirstKey, numberOr(*this, bigFirstKey, false));
    return dictionary;
}

bool GVShapeOrderProcessor::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVShapeProcessor::loadPropertyListRepresentation(dictionary);
    loadEntry(*this, dictionary, bigFirstKey);
    return true;
}

// ---- Reverse order ------------------------------------------------------------------------------------

QString GVShapeOrderFlipProcessor::localizedName() const {
    return KLLocalizedString("Reverse Order of Shapes");
}

QString GVShapeOrderFlipProcessor::processorDescription() const {
    return KLLocalizedString("Reorders shapes by sending front to back and back to front.");
}

QVariantMap GVShapeOrderFlipProcessor::attributes() const {
    return filterLevelAttributes(localizedName(), processorDescription());
}

GVShapeWorkingSet GVShapeOrderFlipProcessor::processShapes(GVShapeWorkingSet shapes,
                                                           const GVShapeProcessContext &) {
    shapes.reverse();
    return shapes;
}

void GVRegisterGeometryShapeProcessors() {
    auto &registry = GVShapeProcessorRegistry::shared();
    registry.registerProcessor(QStringLiteral("GVShapeTranslateProcessor"),
                               [] { return std::make_shared<GVShapeTranslateProcessor>(); });
    registry.registerProcessor(QStringLiteral("GVShapeAttributeProcessor"),
                               [] { return std::make_shared<GVShapeAttributeProcessor>(); });
    registry.registerProcessor(QStringLiteral("GVShapeScaleProcessor"),
                               [] { return std::make_shared<GVShapeScaleProcessor>(); });
    registry.registerProcessor(QStringLiteral("GVShapeFlipProcessor"),
                               [] { return std::make_shared<GVShapeFlipProcessor>(); });
    registry.registerProcessor(QStringLiteral("GVShapeOrderProcessor"),
                               [] { return std::make_shared<GVShapeOrderProcessor>(); });
    registry.registerProcessor(QStringLiteral("GVShapeOrderFlipProcessor"),
                               [] { return std::make_shared<GVShapeOrderFlipProcessor>(); });
}
