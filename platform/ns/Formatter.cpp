/*
 * Turns values into field text and typed text back into values, and ties a formatter to a control.
 * The base class falls back on stringForObjectValue for editing and coloured text, so a subclass
 * needs just that and getObjectValue. A control's formatter sits in a child QObject found by its
 * object name, which setFormatter creates and formatter() looks up. NumberFormatter parses text
 * through readNumber in both directions, and checks its bounds in getObjectValue, not when
 * printing.
 */
#include "ns/Formatter.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace ns {

Formatter::~Formatter() = default;

QString Formatter::editingStringForObjectValue(const QVariant &value) const {
    return stringForObjectValue(value);
}

AttributedDisplayString Formatter::attributedStringForObjectValue(const QVariant &value,
                                                                  const TextAttributes &) const {
    return {stringForObjectValue(value), {}};
}

bool Formatter::isPartialStringValid(const QString &, QString *, QString *) const {
    return true;
}

namespace {

// Holds a control's formatter as a child object, so that it lives as long as the control.
class FormatterHolder : public QObject {
public:
    explicit FormatterHolder(QObject *parent) : QObject(parent) { setObjectName(kName); }
    std::shared_ptr<Formatter> formatter;
    static constexpr const char *kName = "ns_formatterHolder";
};

// Only direct children are searched, and the static_cast relies on the name alone, so no other
// child of a control may carry this object name.
FormatterHolder *holder(const QObject *control) {
    if (!control) return nullptr;
    for (QObject *child : control->children())
        if (child->objectName() == QLatin1String(FormatterHolder::kName))
            return static_cast<FormatterHolder *>(child);
    return nullptr;
}

} // namespace

void setFormatter(QObject *control, std::shared_ptr<Formatter> formatter) {
    if (!control) return;
    FormatterHolder *h = holder(control);
    // One holder is reused per control; setting a null formatter leaves it in place, empty, and
    // formatter() then answers null.
    if (!h) h = new FormatterHolder(control);
    h->formatter = std::move(formatter);
}

std::shared_ptr<Formatter> formatter(const QObject *control) {
    const FormatterHolder *h = holder(control);
    return h ? h->formatter : nullptr;
}

qint64 saturatingInteger(double value) {
    if (std::isnan(value)) return 0;
    // This literal rounds to 2^63 as a double, one past the largest qint64, so >= catches every
    // value too large for the cast below.
    if (value >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

bool isNumber(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

QString describeValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Float:
        return QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

namespace {

double boundValue(const QVariant &bound) {
    return bound.isValid() ? bound.toDouble() : 0.0;
}

qint64 boundInteger(const QVariant &bound) {
    if (!bound.isValid()) return 0;
    switch (bound.typeId()) {
    // Fractions are cut toward zero and huge bounds saturate: 2.7 gives 2, 1e30 the largest
    // qint64.
    case QMetaType::Float:
    case QMetaType::Double:
        return saturatingInteger(bound.toDouble());
    default:
        return bound.toLongLong();
    }
}

// A number of the C locale, or nothing.
bool readNumber(const QString &text, double *result) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return false;
    *result = v;
    return true;
}

} // namespace

double NumberFormatter::minimumDouble() const {
    return boundValue(minimum_);
}
double NumberFormatter::maximumDouble() const {
    return boundValue(maximum_);
}
qint64 NumberFormatter::minimumInteger() const {
    return boundInteger(minimum_);
}
qint64 NumberFormatter::maximumInteger() const {
    return boundInteger(maximum_);
}

QString NumberFormatter::stringForObjectValue(const QVariant &value) const {
    double v = 0;
    if (isNumber(value))
        v = value.toDouble();
    else if (value.typeId() != QMetaType::QString || !readNumber(value.toString(), &v))
        return {};
    if (!std::isfinite(v)) return std::isnan(v) ? QStringLiteral("NaN") : (v > 0 ? "+∞" : "-∞");
    // Halves go to the even neighbour under the default rounding mode: 2.5 prints "2", 3.5 prints
    // "4".
    if (numberStyle_ == NumberStyle::None) return QString::number(std::nearbyint(v), 'f', 0);
    if (usesSignificantDigits_) {
        const int digits = std::max(1, maximumSignificantDigits_);
        QString text = QLocale::c().toString(v, 'g', digits);
        // The platform never prints an exponent for decimal style: reprint the rounded value.
        const double rounded = QLocale::c().toDouble(text);
        // Decimals are counted from the rounded value's magnitude: 1234.567 at 6 digits becomes
        // 1234.57, whose floor(log10) is 3, so 6 - 1 - 3 = 2 decimals. Zero is taken as 1 because
        // log10(0) is minus infinity.
        text = QString::number(
            rounded, 'f',
            std::max(0, digits - 1 - int(std::floor(std::log10(std::fabs(rounded == 0 ? 1 : rounded))))));
        // Without a point the trailing zeros belong to the number: 1200 must not become 12.
        if (text.contains('.')) {
            while (text.endsWith('0'))
                text.chop(1);
            if (text.endsWith('.')) text.chop(1);
        }
        if (text == QLatin1String("-0")) text = QStringLiteral("0");
        return text;
    }
    QString text = QString::number(v, 'f', std::max(0, maximumFractionDigits_));
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.')) text.chop(1);
    }
    // A small negative value can round away: -0.0001 at 3 decimals gives "-0.000", trimmed to
    // "-0".
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

bool NumberFormatter::getObjectValue(QVariant *value, const QString &string,
                                     QString *errorDescription) const {
    double v = 0;
    if (!readNumber(string, &v)) {
        if (errorDescription) *errorDescription = QStringLiteral("Invalid number");
        return false;
    }
    // Whole values written with decimals pass: "3.0" is accepted, "3.5" refused.
    if (!allowsFloats_ && v != std::trunc(v)) {
        if (errorDescription) *errorDescription = QStringLiteral("Invalid number");
        return false;
    }
    // An unset bound reads as 0, so without the hasMaximum() test an unset maximum would refuse 5.
    if ((hasMinimum() && v < minimumDouble()) || (hasMaximum() && v > maximumDouble())) {
        if (errorDescription) *errorDescription = QStringLiteral("Value out of bounds");
        return false;
    }
    if (value) *value = allowsFloats_ ? QVariant(v) : QVariant(qint64(v));
    return true;
}

} // namespace ns
