/*
 * Turns arithmetic typed into a field into a bounded whole number, and a stored value back into
 * text.
 */
#include "foundation/KLPixelFormatter.h"

#include "foundation/KLFormatterEvaluation.h"

#include <algorithm>

QString KLPixelFormatter::stringForObjectValue(const QVariant &value) const {
    qint64 v = value.typeId() == QMetaType::QString ? ns::saturatingInteger(KLLeadingNumber(value.toString()))
                                                    : ns::saturatingInteger(value.toDouble());
    if (hasMinimum()) v = std::max(v, minimumInteger());
    return QString::number(v);
}

bool KLPixelFormatter::getObjectValue(QVariant *value, const QString &string, QString *) const {
    qint64 v = ns::saturatingInteger(KLPixelFormatterEvaluate(string));
    if (hasMaximum()) v = std::min(v, maximumInteger());
    // The minimum is applied last, so it wins when the bounds cross: minimum 5 with maximum 3
    // gives 5.
    if (hasMinimum()) v = std::max(v, minimumInteger());
    if (value) *value = QVariant(v);
    return true;
}
