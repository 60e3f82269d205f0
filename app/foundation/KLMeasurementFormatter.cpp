/*
 * Converts pixel lengths to a display unit and back, and drives text fields whose stored value
 * stays in pixels. Typed text is stripped of marks, evaluated as arithmetic, converted by the
 * active formatter, then wrapped or clamped to the field's bounds. Display runs the other way:
 * pixels become unit text with a mark, and the mark gets its own colour run. The text being typed
 * is remembered between these calls: validation stores it, editing reads it back, and building the
 * display text clears it.
 */
#include "foundation/KLMeasurementFormatter.h"

#include "foundation/KLFormatterEvaluation.h"

#include <cmath>
#include <limits>

namespace {

// A function-local static is built on first use, so a provider can be installed even while other
// statics are still being initialised. It starts empty, which currentMeasurementFormatter() tests
// for.
KLMeasurementFormatter::CurrentProvider &currentProvider() {
    static KLMeasurementFormatter::CurrentProvider provider;
    return provider;
}

// nearbyint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
qint64 roundHalfEven(double v) {
    return ns::saturatingInteger(std::nearbyint(v));
}

} // namespace

// Sets the format only. dpi_ stays 0 until setDpi(), and the inch, centimetre and millimetre
// conversions divide by it, so set it before converting.
std::shared_ptr<KLMeasurementFormatter> KLMeasurementFormatter::formatterWithFormat(quint64 code) {
    auto formatter = std::make_shared<KLMeasurementFormatter>();
    formatter->setMeasurementFormat(code);
    return formatter;
}

std::shared_ptr<KLMeasurementFormatter> KLMeasurementFormatter::currentMeasurementFormatter() {
    if (const auto &provider = currentProvider()) {
        // A provider may answer null, for instance with no document; the 72 dpi pixel formatter
        // below then takes over.
        if (auto formatter = provider()) return formatter;
    }
    auto formatter = formatterWithFormat(Pixels);
    formatter->setDpi(72);
    return formatter;
}

void KLMeasurementFormatter::setCurrentMeasurementFormatterProvider(CurrentProvider provider) {
    currentProvider() = std::move(provider);
}

double KLMeasurementFormatter::pixelsToMeasurement(qint64 pixels) const {
    return fractionalPixelsToMeasurement(double(pixels));
}

// At 72 dpi, 300 pixels give 4.1667 inches, 10.583 centimetres or 105.83 millimetres. Pixels,
// plain numbers and unknown codes pass through unchanged. Keep the cases in step with
// fractionalMeasurementToPixels(), its inverse.
double KLMeasurementFormatter::fractionalPixelsToMeasurement(double pixels) const {
    switch (format_) {
    case Inches:
        return pixels / dpi_;
    case Centimetres:
        return pixels / (dpi_ / 2.54);
    case Millimetres:
        return pixels / dpi_ * 25.4;
    default:
        return pixels;
    }
}

double KLMeasurementFormatter::fractionalMeasurementToPixels(double measurement) const {
    switch (format_) {
    case Inches:
        return measurement * dpi_;
    case Centimetres:
        return measurement * dpi_ / 2.54;
    case Millimetres:
        return measurement * dpi_ / 25.4;
    default:
        return measurement;
    }
}

qint64 KLMeasurementFormatter::measurementToPixels(double measurement) const {
    return roundHalfEven(fractionalMeasurementToPixels(measurement));
}

QString KLMeasurementFormatter::markForFormat(quint64 code) {
    switch (code) {
    case Pixels:
        return QStringLiteral(" px");
    case Inches:
        return QStringLiteral("\"");
    case Centimetres:
        return QStringLiteral(" cm");
    case Millimetres:
        return QStringLiteral(" mm");
    default:
        return {};
    }
}

// Whole pixels print as integers, physical units with up to three decimals: 300 pixels at 72 dpi
// in inches give "4.167" plus the mark. An unknown code prints visibly odd text, 5 giving
// "5.000000?".
QString KLMeasurementFormatter::pixelsToFormattedString(qint64 pixels) const {
    switch (format_) {
    case Pixels:
        return QString::number(pixels) + markForFormat(Pixels);
    case Inches:
    case Centimetres:
    case Millimetres:
        return stringByTrimmingForKLMeasurement(QString::asprintf("%.3f", pixelsToMeasurement(pixels))) +
               markForFormat(format_);
    case PlainNumber:
        return QString::number(pixels);
    default:
        return QString::asprintf("%f?", double(pixels));
    }
}

QString KLMeasurementFormatter::fractionalPixelsToFormattedString(double pixels) const {
    switch (format_) {
    case Pixels:
        return stringByTrimmingForKLMeasurement(QString::asprintf("%.3f", pixels)) + markForFormat(Pixels);
    case Inches:
    case Centimetres:
    case Millimetres:
        return stringByTrimmingForKLMeasurement(
                   QString::asprintf("%.3f", fractionalPixelsToMeasurement(pixels))) +
               markForFormat(format_);
    case PlainNumber:
        return stringByTrimmingForKLMeasurement(QString::asprintf("%.3f", pixels));
    default:
        return QString::asprintf("%f?", pixels);
    }
}

QString stringByTrimmingForKLMeasurement(const QString &input) {
    QString text = input;
    // Without the test for a point, "100" would shrink to "1". With one, the loop stops at the
    // point at the latest: "2.000" becomes "2." here and "2" below.
    if (text.contains('.') && text.endsWith('0')) {
        while (text.endsWith('0'))
            text.chop(1);
    }
    while (text.endsWith('.'))
        text.chop(1);
    return text;
}

// A typed mark is dropped, not interpreted: "5 cm" in a field set to inches yields 5, which the
// caller then converts as inches.
double KLMeasurementFieldFormatterEvaluate(const QString &input) {
    if (input.isEmpty()) return 0;
    QString text = input;
    text.remove(QChar(0x00B0));
    text.remove('%');
    text.remove('"');
    text.remove('\'');
    text.remove(QStringLiteral("cm"));
    text.remove(QStringLiteral("mm"));
    return KLPixelFormatterEvaluate(text);
}

KLMeasurementFieldFormatter::KLMeasurementFieldFormatter() {
    setUsesSignificantDigits(true);
    setMinimumSignificantDigits(1);
    setMaximumSignificantDigits(3);
    setNumberStyle(NumberStyle::Decimal);
    // The widest integer bounds, so clamping in getObjectValue() has limits to work with before an
    // owner sets narrower ones.
    setMinimum(QVariant(std::numeric_limits<qint64>::min()));
    setMaximum(QVariant(std::numeric_limits<qint64>::max()));
}

// Returns a shared pointer copied under the lock, so the caller's formatter stays alive if another
// is set meanwhile. The mutex is not recursive: never call these accessors while holding it.
std::shared_ptr<KLMeasurementFormatter> KLMeasurementFieldFormatter::measurementFormatter() const {
    std::lock_guard lock(mutex_);
    return measurementFormatter_;
}

void KLMeasurementFieldFormatter::setMeasurementFormatter(std::shared_ptr<KLMeasurementFormatter> formatter) {
    std::lock_guard lock(mutex_);
    measurementFormatter_ = std::move(formatter);
}

QString KLMeasurementFieldFormatter::lastEditingString() const {
    std::lock_guard lock(mutex_);
    return lastEditingString_;
}

// Const because the const overrides for validation and display must update the remembered text;
// hence the mutable members.
void KLMeasurementFieldFormatter::setLastEditingString(const QString &text) const {
    std::lock_guard lock(mutex_);
    lastEditingString_ = text;
}

std::shared_ptr<KLMeasurementFormatter> KLMeasurementFieldFormatter::activeFormatter() const {
    if (auto formatter = measurementFormatter()) return formatter;
    return KLMeasurementFormatter::currentMeasurementFormatter();
}

QColor KLMeasurementFieldFormatter::markColor() {
    return QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
}

ns::AttributedDisplayString
KLMeasurementFieldFormatter::attributedStringForObjectValue(const QVariant &value,
                                                            const ns::TextAttributes &defaults) const {
    const auto active = activeFormatter();
    // The integer types are read again directly below, since a double holds integers exactly only
    // up to 2^53.
    qint64 i = ns::saturatingInteger(value.toDouble());
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) i = value.toLongLong();
    // Affects only whole-pixel display: with a minimum of 0, a value of -3 shows as 0. The
    // fractional branch formats the value as given.
    if (hasMinimum()) i = std::max(i, minimumInteger());
    QString text = usesFractionalPixels ? active->fractionalPixelsToFormattedString(value.toDouble())
                                        : active->pixelsToFormattedString(i);
    bool appended = false;
    if (shouldShowDegreeSymbol) text += QChar(0x00B0), appended = true;
    if (shouldShowPercentSymbol) text += '%', appended = true;
    // Counts the characters to tint. An inch mark or an appended symbol is one; "px", "cm" and
    // "mm" are two, their leading space staying with the number. "300 px" thus splits into runs
    // (0, 4) and (4, 2).
    const int markLength =
        (active->measurementFormat() == KLMeasurementFormatter::Inches || appended) ? 1 : 2;
    // Null means nothing is being typed, so the next editing text is built from the value again.
    setLastEditingString(QString());

    ns::AttributedDisplayString result;
    result.string = text;
    if (active->measurementFormat() != KLMeasurementFormatter::PlainNumber) {
        const int length = std::min<int>(markLength, text.size());
        // The number gets a run only when a valid default colour was passed;
        // stringForObjectValue() passes none and uses just the string.
        if (defaults.foregroundColor.isValid() && text.size() > length)
            result.colorRuns.push_back({0, int(text.size()) - length, defaults.foregroundColor});
        result.colorRuns.push_back({int(text.size()) - length, length, markColor()});
    }
    return result;
}

// With the mark shown, this goes through the attributed version and so also clears the remembered
// typing.
QString KLMeasurementFieldFormatter::stringForObjectValue(const QVariant &value) const {
    if (!showsMarkInText) return ns::NumberFormatter::stringForObjectValue(value);
    return attributedStringForObjectValue(value, {}).string;
}

QString KLMeasurementFieldFormatter::editingStringForObjectValue(const QVariant &value) const {
    const QString last = lastEditingString();
    // Tests for null, not empty, so a non-null empty string left by deleting everything is kept
    // rather than replaced by the value.
    if (!last.isNull()) return last;
    const auto active = activeFormatter();
    const quint64 code = active->measurementFormat();
    if (code != KLMeasurementFormatter::Pixels && code != KLMeasurementFormatter::PlainNumber)
        return stringByTrimmingForKLMeasurement(
            QString::asprintf("%.3f", active->fractionalPixelsToMeasurement(value.toDouble())));
    if (usesFractionalPixels)
        return stringByTrimmingForKLMeasurement(QString::asprintf("%.3f", value.toDouble()));
    return QString::number(value.typeId() == QMetaType::LongLong ? value.toLongLong()
                                                                 : ns::saturatingInteger(value.toDouble()));
}

bool KLMeasurementFieldFormatter::isPartialStringValid(const QString &partialString, QString *,
                                                       QString *) const {
    // Accepts every partial text, so unfinished arithmetic such as "12+" can be typed; evaluation
    // waits for getObjectValue().
    setLastEditingString(partialString);
    return true;
}

bool KLMeasurementFieldFormatter::getObjectValue(QVariant *value, const QString &string, QString *) const {
    const auto active = activeFormatter();
    const double m = KLMeasurementFieldFormatterEvaluate(string);
    // Without fractional pixels the rounding happens before the range is applied: 1.52 inches at
    // 72 dpi is 109.44 and becomes 109.
    double p = usesFractionalPixels ? active->fractionalMeasurementToPixels(m)
                                    : double(active->measurementToPixels(m));
    // Only a degree field starting at 0 wraps; one from -180 to 180 clamps, turning 190 into 180.
    if (shouldShowDegreeSymbol && minimumInteger() == 0) {
        const double lo = minimumDouble();
        const double range = maximumDouble() - lo;
        if (range > 0) {
            // fmod keeps the sign of its first operand, so negatives need the added range. For 0
            // to 360, 370 gives 10, -90 gives -90 and then 270, and 360 itself gives 0.
            double r = std::fmod(p - lo, range);
            if (r < 0) r += range;
            p = lo + r;
        }
    } else {
        p = std::clamp(p, double(minimumInteger()), double(maximumInteger()));
    }
    // A null pointer is allowed: the text is still evaluated, but no result is stored.
    if (value)
        *value = usesFractionalPixels ? QVariant(p) : QVariant(ns::saturatingInteger(std::nearbyint(p)));
    return true;
}

// Built afresh because the mutex cannot be copied. Bounds and showsMarkInText also return to their
// defaults, so callers set them again. The measurement formatter is duplicated, so later dpi or
// unit changes don't cross over; without one, the copy follows the current formatter too.
std::shared_ptr<KLMeasurementFieldFormatter> KLMeasurementFieldFormatter::copy() const {
    auto result = std::make_shared<KLMeasurementFieldFormatter>();
    result->usesFractionalPixels = usesFractionalPixels;
    if (const auto formatter = measurementFormatter())
        result->setMeasurementFormatter(std::make_shared<KLMeasurementFormatter>(*formatter));
    return result;
}
