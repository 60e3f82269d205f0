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
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

using namespace ci;

// The keys name inputs, attribute entries and archive entries at once, so they have to stay as
// they are for saved chains to load. Translate, rotate and scale share the cumulative key, each
// with its own meaning for the first shape.
const QString offsetKey = QStringLiteral("inputOffset");
const QString cumulativeKey = QStringLiteral("inputCumulative");
const QString angleKey = QStringLiteral("inputRotateAngle");
const QString scaleKey = QStringLiteral("inputScaleAmount");
const QString flipVerticalKey = QStringLiteral("inputFlipVertical");
const QString flipHorizontalKey = QStringLiteral("inputFlipHorizontal");
const QString flipAxisKey = QStringLiteral("inputFlipAxis");
const QString bigFirstKey = QStringLiteral("inputBigFirst");

using Type = GVShapeProcessor::InputType;

// Builds the attribute entry of an on/off input. The label is localized here, so callers pass the
// plain English text.
QVariantMap booleanInput(const char *label, bool defaultValue) {
    return {{kCIAttributeDisplayName, KLLocalizedString(label)},
            {kCIAttributeClass, QStringLiteral("BOOL")},
            {kCIAttributeType, kCIAttributeTypeBoolean},
            {kCIAttributeDefault, defaultValue}};
}

// Takes the common attributes by value, adds the given entries and returns the result. An entry
// whose key is already there replaces the old one.
QVariantMap withInputs(QVariantMap attributes,
                       std::initializer_list<std::pair<QString, QVariantMap>> inputs) {
    for (const auto &[key, entry] : inputs)
        attributes.insert(key, entry);
    return attributes;
}

// Copies an archived entry into an input; an absent entry clears it.
void loadEntry(GVShapeProcessor &processor, const QVariantMap &dictionary, const QString &key) {
    // A key missing from the map gives an invalid QVariant, and handing that on is what clears the
    // input.
    processor.setValueForKey(dictionary.value(key), key);
}

// The number of an input, or the fallback when it has none.
QVariant numberOr(const GVShapeProcessor &processor, const QString &key, const QVariant &fallback) {
    // Tests whether the input is set, not its value, so a stored 0 or false is returned as it is
    // and not replaced by the fallback.
    const QVariant value = processor.valueForKey(key);
    return value.isValid() ? value : fallback;
}

// Leaves an unset input out of the archive, so that `loadEntry` finds nothing and it is unset
// again after a round trip.
void writeIfSet(const GVShapeProcessor &processor, QVariantMap &dictionary, const QString &key) {
    const QVariant value = processor.valueForKey(key);
    if (value.isValid()) dictionary.insert(key, value);
}

// Kinds whose rotation lives in their points rather than in their angle.
bool bakesRotationIntoPoints(const GVGraphic &graphic) {
    // The class name decides, compared as a whole string. A kind that answers any other name is
    // turned through `setAngle` in the rotate run.
    const QString name = graphic.className();
    return name == QStringLiteral("BezierShape") || name == QStringLiteral("ArrowShape") ||
           name == QStringLiteral("BezierText");
}

// The places of `keys` in ascending order of their keys, equal keys in their incoming order: the
// order a stable sort of (key, place) pairs gives, made without one. The keys become unsigned
// integers in the same order (the bits of a double, the sign folded in); those are spread over about
// as many buckets as there are keys by the bits in which they differ, the buckets counted and filled
// in incoming order, and each bucket sorted on its own (a few keys each for the sizes shapes have,
// sorted by insertion; a bucket that gets many is stable-sorted). None of the keys may be NaN.
std::vector<uint32_t> stableOrderByKeys(const std::vector<double> &keys) {
    // The result lists places, not destinations: `order[i]` is the incoming place of the key that
    // belongs at position i. Keys 5, 2 and 9 give 1, 0, 2.
    const size_t count = keys.size();
    std::vector<uint32_t> order(count);
    // Nothing to sort; from here on there are at least two keys, which the bucket arithmetic below
    // relies on.
    if (count < 2) {
        if (count == 1) order[0] = 0;
        return order;
    }
    // Equal keys are equal integers: −0 counts as 0.
    auto ordered = [](double key) {
        const auto bits = std::bit_cast<uint64_t>(key == 0 ? 0.0 : key);
        // For positive doubles the bits grow with the value, and setting the top bit puts them
        // above all negatives. For negative ones the bits grow with the magnitude, so inverting
        // them turns the order round and clears the top bit. Thus −2, −1, 0 and 1 start with the
        // hex digits 3FFF, 400F, 8000 and BFF0.
        return bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
    };
    struct Keyed {
        uint64_t key;
        // Places are 32 bits wide, so the list must have fewer than 2^32 entries.
        uint32_t place;
    };
    std::vector<Keyed> keyed(count);
    // Both start at the opposite extreme, so the first key replaces them.
    uint64_t low = UINT64_MAX, high = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t key = ordered(keys[i]);
        keyed[i] = {key, uint32_t(i)};
        low = std::min(low, key);
        high = std::max(high, key);
    }
    const uint64_t span = high - low;
    // All keys are equal, so the incoming order is already the answer.
    if (span == 0) {
        for (size_t i = 0; i < count; ++i)
            order[i] = uint32_t(i);
        return order;
    }
    // The next power of two at or above the count: five keys get eight buckets. It is at least 2
    // here.
    const size_t buckets = std::bit_ceil(count);
    int shift = 0;
    // Finds the smallest shift that brings the whole span below the number of buckets. With a span
    // of 100 and 8 buckets, 100 >> 3 is 12 and 100 >> 4 is 6, so the shift is 4. With two or more
    // buckets it ends at 63 at the latest, which keeps the shift valid for 64 bits.
    while ((span >> shift) >= buckets)
        ++shift;
    // A greater key never gets a lower bucket, which is what lets the buckets be sorted one by
    // one. The largest result is span >> shift, so the index stays within `ends`.
    auto bucketOf = [low, shift](uint64_t key) { return size_t((key - low) >> shift); };
    // Counted, each bucket's start, then filled: afterwards ends[b] is where bucket b ends.
    std::vector<uint32_t> ends(buckets, 0);
    uint32_t fullest = 0;
    // In this pass `ends` holds plain counts, and the fullest bucket is noted along the way.
    for (const Keyed &entry : keyed)
        fullest = std::max(fullest, ++ends[bucketOf(entry.key)]);
    uint32_t start = 0;
    // Turns the counts into starting places: counts 2, 0, 3 become 0, 2, 2, and `start` finishes
    // at 5.
    for (uint32_t &end : ends)
        start += std::exchange(end, start);
    std::vector<Keyed> spread(count);
    // Each start moves up by one for every entry placed, so the starts 0, 2, 2 finish as the ends
    // 2, 2, 5. Going through the keys in incoming order keeps equal keys in that order within
    // their bucket.
    for (const Keyed &entry : keyed)
        spread[ends[bucketOf(entry.key)]++] = entry;
    const auto before = [](const Keyed &a, const Keyed &b) { return a.key < b.key; };
    // Above this many keys a bucket is left to the library sort, since the work of insertion grows
    // with the square of the bucket's size.
    constexpr uint32_t fewKeys = 16;
    if (fullest > fewKeys) {
        for (size_t b = 0; b < buckets; ++b) {
            // A bucket begins where the one before it ends, and the first one at 0.
            const uint32_t first = b == 0 ? 0 : ends[b - 1];
            // Buckets sorted here are already in order when the insertion pass reaches them, so it
            // moves nothing in them. The sort has to be stable, or equal keys would lose their
            // incoming order.
            if (ends[b] - first > fewKeys)
                std::stable_sort(spread.begin() + first, spread.begin() + ends[b], before);
        }
    }
    // One insertion pass over all buckets: every key of an earlier bucket is smaller, so a key moves
    // only within its bucket (at most a few places) and past greater keys only, which keeps equal keys
    // in their order.
    for (size_t i = 1; i < count; ++i) {
        // Kept aside because the shifting below overwrites its slot.
        const Keyed entry = spread[i];
        size_t hole = i;
        // The comparison is strict, so the entry stops behind an equal key and does not pass it.
        for (; hole > 0 && entry.key < spread[hole - 1].key; --hole)
            spread[hole] = spread[hole - 1];
        spread[hole] = entry;
    }
    for (size_t i = 0; i < count; ++i)
        order[i] = spread[i].place;
    return order;
}

// As above when a key may be NaN, which orders with nothing: the stable sort itself, so that such
// keys land where they always did.
std::vector<uint32_t> stableOrderWithUnorderedKeys(const std::vector<double> &keys) {
    std::vector<std::pair<double, uint32_t>> keyed;
    keyed.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keyed.emplace_back(keys[i], uint32_t(i));
    // Only the keys are compared; the places are carried along to build the result.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<uint32_t> order;
    order.reserve(keyed.size());
    // The result has the same meaning as above: the incoming place for each new position.
    for (const auto &entry : keyed)
        order.push_back(entry.second);
    return order;
}

} // namespace

// ---- Translate ----------------------------------------------------------------------------------------

GVShapeTranslateProcessor::GVShapeTranslateProcessor() {
    // The offset starts as an explicit zero vector, as its attribute entry below names no default.
    // The cumulative input is left unset.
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
    // The offset entry carries no default; the constructor gives the input its first value.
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
    // Without cumulative every shape moves by the offset. With it, shape i moves by i × offset: an
    // offset of (10, 0) moves three shapes by 0, 10 and 20.
    for (size_t i = 0; i < shapes.size(); ++i) {
        const QPointF move = cumulative ? running : offset;
        // This has to come before the skip below. The first cumulative move is zero, so advancing
        // after the `continue` would leave the running offset at zero for all shapes.
        running += offset;
        // A shape that stays where it is is neither moved nor copied.
        if (move == QPointF(0, 0)) continue;
        // Asked for only after the skip, as this is what gives the run its own copy of the shape.
        GVGraphic &graphic = shapes.writable(i);
        graphic.beginChangeTransaction();
        graphic.moveBy(move, true);
        graphic.commitChangeTransaction();
    }
    return shapes;
}

QVariantMap GVShapeTranslateProcessor::propertyListRepresentation() const {
    QVariantMap dictionary = GVShapeProcessor::propertyListRepresentation();
    // The offset is written whether or not it is set, as point text; the cumulative flag is
    // written only when it is set.
    dictionary.insert(offsetKey, ns::stringFromPoint(pointForKey(offsetKey)));
    writeIfSet(*this, dictionary, cumulativeKey);
    return dictionary;
}

bool GVShapeTranslateProcessor::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVShapeProcessor::loadPropertyListRepresentation(dictionary);
    const QPointF offset = ns::pointFromString(dictionary.value(offsetKey).toString());
    // The input holds a vector and the archive text, so the point is wrapped again on the way in.
    setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithPoint(offset)), offsetKey);
    loadEntry(*this, dictionary, cumulativeKey);
    return true;
}

// ---- Rotate -------------------------------------------------------------------------------------------

QString GVShapeAttributeProcessor::localizedName() const {
    // Of a shape's attributes, this processor changes the angle only.
    return KLLocalizedString("Rotate");
}

QString GVShapeAttributeProcessor::processorDescription() const {
    return KLLocalizedString("Change various attributes on shapes.");
}

std::vector<GVShapeProcessor::InputSlot> GVShapeAttributeProcessor::inputSlots() const {
    return {{angleKey, Type::Number}, {cumulativeKey, Type::Boolean}};
}

QVariantMap GVShapeAttributeProcessor::attributes() const {
    // Cumulative defaults to true here, while translate and scale give false.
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
    // Starts at one full angle, so a cumulative run turns the first shape too: 30 degrees turns
    // three shapes by 30, 60 and 90. Translate and scale leave their first shape as it is.
    double running = readAngle();
    for (size_t i = 0; i < shapes.size(); ++i) {
        // Every shape is made writable, even for an angle of 0, so none stays shared after this
        // run.
        GVGraphic *graphic = &shapes.writable(i);
        graphic->beginChangeTransaction();
        // The target is the shape's own angle plus the turn, clamped; both branches below expect
        // this final angle and not the difference.
        const double target = KLClampAngle(graphic->angle() + running);
        // Advanced after the target is taken, so it counts for the next shape. The input is read
        // anew each time, so a change during a cumulative run shows from the next shape on; a run
        // that is not cumulative keeps its first reading.
        if (cumulative) running = KLClampAngle(running + readAngle());
        if (bakesRotationIntoPoints(*graphic)) {
            // The turn starts from the committed values. A bezier shape's transaction that changed
            // nothing commits nothing (its path and values stay as they are), so it turns in the one
            // already open; the other kinds commit theirs first, as their commits may settle more
            // (a text's layout).
            if (graphic->className() != QStringLiteral("BezierShape")) {
                // One transaction is closed and the next opened at once, so that exactly one is
                // open at the commit that ends the loop.
                graphic->commitChangeTransaction();
                graphic->beginChangeTransaction();
            }
            graphic->rotateToAngle(target);
        } else {
            // For the remaining kinds the angle is a stored value, and setting it is all there is
            // to do.
            graphic->setAngle(target);
        }
        graphic->commitChangeTransaction();
    }
    return shapes;
}

QVariantMap GVShapeAttributeProcessor::propertyListRepresentation() const {
    QVariantMap dictionary = GVShapeProcessor::propertyListRepresentation();
    // Unset inputs stay out of the archive.
    writeIfSet(*this, dictionary, angleKey);
    writeIfSet(*this, dictionary, cumulativeKey);
    return dictionary;
}

bool GVShapeAttributeProcessor::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVShapeProcessor::loadPropertyListRepresentation(dictionary);
    loadEntry(*this, dictionary, angleKey);
    // An archive without this entry leaves the flag as the processor has it, whereas a missing
    // angle clears the angle.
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
    // A scale of 1 leaves the size alone and is the default; the editor shows it as a percentage.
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
    // Both inputs are read once, so the whole run uses the same values.
    const double amount = numberForKey(scaleKey);
    const bool cumulative = boolForKey(cumulativeKey);
    for (size_t k = 0; k < shapes.size(); ++k) {
        GVGraphic &graphic = shapes.writable(k);
        graphic.beginChangeTransaction();
        // The cumulative factor grows by equal amounts and not by multiplying: a scale of 1.5
        // gives 1, 1.5 and 2 for the first three shapes, where powers would give 2.25 for the
        // third.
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
    // Both entries are cleared when the archive lacks them.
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
    // The menu list alternates a label with its value: 0 for the shape, 1 for the processed shapes
    // and 2 for the canvas. `processShapes` tests for these same numbers.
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
    // With neither direction chosen the set goes back before any shape is made writable, so all
    // stay shared.
    if (!vertical && !horizontal) return shapes;
    const int axis = int(numberForKey(flipAxisKey));
    QRectF reference;
    if (axis == 1) {
        // The common rectangle is complete before the first shape is mirrored; measured during the
        // run it would shift with each flip. It starts from the first shape's own bounds, so the
        // empty starting rectangle does not enter the union.
        for (size_t i = 0; i < shapes.size(); ++i)
            reference = i == 0 ? shapes[i].bounds() : GVUnionRect(reference, shapes[i].bounds());
    } else if (axis == 2) {
        // The canvas rectangle is the one thing that a run in these processors takes from the
        // context.
        reference = context.canvasBounds;
    }
    for (size_t i = 0; i < shapes.size(); ++i) {
        GVGraphic &graphic = shapes.writable(i);
        // Each shape is mirrored within its own bounds, measured once before either flip, so both
        // directions use the same rectangle.
        if (axis == 0) reference = graphic.bounds();
        if (vertical) GVShapeLayer::mirrorGraphicInBounds(graphic, reference, true);
        if (horizontal) GVShapeLayer::mirrorGraphicInBounds(graphic, reference, false);
    }
    return shapes;
}

QVariantMap GVShapeFlipProcessor::propertyListRepresentation() const {
    QVariantMap dictionary = GVShapeProcessor::propertyListRepresentation();
    // All three entries are written every time, with an unset input archived as its default from
    // the attributes: both directions on, axis 0.
    dictionary.insert(flipVerticalKey, numberOr(*this, flipVerticalKey, true));
    dictionary.insert(flipHorizontalKey, numberOr(*this, flipHorizontalKey, true));
    dictionary.insert(flipAxisKey, numberOr(*this, flipAxisKey, 0));
    return dictionary;
}

bool GVShapeFlipProcessor::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    GVShapeProcessor::loadPropertyListRepresentation(dictionary);
    // No defaults are filled in here: an entry missing from the archive leaves its input unset.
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
    // The default is smaller shapes first.
    return withInputs(filterLevelAttributes(localizedName(), processorDescription()),
                      {{bigFirstKey, booleanInput("Larger first", false)}});
}

GVShapeWorkingSet GVShapeOrderProcessor::processShapes(GVShapeWorkingSet shapes,
                                                       const GVShapeProcessContext &) {
    const bool bigFirst = boolForKey(bigFirstKey);
    // The size of each shape once (negated for larger first, so that both directions sort
    // ascending); the handles move once, into the new order.
    std::vector<double> sizes(shapes.size());
    bool unordered = false;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const QRectF b = shapes[i].bounds();
        // Size is width plus height, not area: a 100 × 1 line counts 101 and comes out larger than
        // a 40 × 40 square with 80.
        const double size = b.width() + b.height();
        // Negating the key, rather than reversing the result, keeps shapes of equal size in their
        // incoming order. Sizes 5, 9, 5 with larger first give the places 1, 0, 2; the reversed
        // ascending order would give 1, 2, 0.
        sizes[i] = bigFirst ? -size : size;
        // A single NaN sends the whole list to the second sort, because the bucket sort cannot
        // place such a key.
        unordered |= std::isnan(size);
    }
    // Both functions return the incoming place for each new position, which is the form `reorder`
    // is given.
    shapes.reorder(unordered ? stableOrderWithUnorderedKeys(sizes) : stableOrderByKeys(sizes));
    return shapes;
}

QVariantMap GVShapeOrderProcessor::propertyListRepresentation() const {
    QVariantMap dictionary = GVShapeProcessor::propertyListRepresentation();
    // An unset flag is archived as false, the same as its attribute default.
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
    // This processor has no inputs, so nothing is added to the common attributes.
    return filterLevelAttributes(localizedName(), processorDescription());
}

GVShapeWorkingSet GVShapeOrderFlipProcessor::processShapes(GVShapeWorkingSet shapes,
                                                           const GVShapeProcessContext &) {
    // Only the order changes and no shape is made writable, so all of them stay shared. Two of
    // these in a row restore the incoming order.
    shapes.reverse();
    return shapes;
}

void GVRegisterGeometryShapeProcessors() {
    // Each name is paired with a maker that returns a new processor, so no two chains get the same
    // object from it.
    auto &registry = GVShapeProcessorRegistry::shared();
    registry.registerProcessor(QStringLiteral("GVShapeTranslateProcessor"),
                               [] { return std::make_shared<GVShapeTranslateProcessor>(); });
    // This is the rotate processor, registered under its class name and not under the name that
    // the user sees.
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
