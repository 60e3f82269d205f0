/*
 * Turns the text of a size field into a number and a number back into text, remembering the last
 * text so that a typed expression can stay on screen. getObjectValue() stores the text before
 * evaluating it, and stringForObjectValue() later chooses between that text and the number. The
 * lock covers one read or write of the text at a time, so formatting works on its own copy.
 */
#include "foundation/KLSizeFormatter.h"

#include "foundation/KLFormatterEvaluation.h"

#include <cmath>

QString KLSizeFormatter::lastString() const {
    std::lock_guard lock(mutex_);
    return lastString_;
}

void KLSizeFormatter::setLastString(const QString &text) const {
    std::lock_guard lock(mutex_);
    lastString_ = text;
}

QString KLSizeFormatter::stringForObjectValue(const QVariant &value) const {
    float v = 0;
    if (ns::isNumber(value))
        v = value.toFloat();
    else if (value.typeId() == QMetaType::QString)
        v = KLLeadingNumber(value.toString());
    else
        return {};
    if (hasMinimum() && v < float(minimumDouble())) v = float(minimumDouble());
    const QString last = lastString();
    if (allowsFloats()) {
        if (!last.isNull() && (std::fabs(KLLeadingNumber(last) - v) <= std::ldexp(1.0f, -23) ||
                               KLPixelFormatterHasExpression(last)))
            return last;
        // 2.99995 lies 0.00005 below 3 and gives "3"; 3.00005 is measured against 4 and gives
        // "3.00".
        if (std::ceil(double(v)) - double(v) < 0.0001) return QString::asprintf("%.0f", double(v));
        return QString::asprintf("%.2f", double(v));
    }
    if (!last.isNull() && KLPixelFormatterHasExpression(last)) return last;
    return QString::number(ns::saturatingInteger(v));
}

bool KLSizeFormatter::getObjectValue(QVariant *value, const QString &string, QString *) const {
    setLastString(string);
    float v = float(KLPixelFormatterEvaluate(string));
    if (hasMinimum() && v < float(minimumDouble())) v = float(minimumDouble());
    if (hasMaximum() && v > float(maximumDouble())) v = float(maximumDouble());
    if (value) *value = allowsFloats() ? QVariant(v) : QVariant(ns::saturatingInteger(v));
    return true;
}
