#include "database/KLDateFormatter.h"

QString KLDateFormatter::stringFromDate(const QDateTime &date) const {
    if (!date.isValid()) return QString("");
    return locale_.toString(date.toTimeZone(timeZone_), format_);
}

QDateTime KLDateFormatter::dateFromString(const QString &text) const {
    QDateTime date = locale_.toDateTime(text, format_);
    if (!date.isValid()) return {};
    // The text carries no zone of its own: it is read in the formatter's zone.
    date.setTimeZone(timeZone_);
    return date;
}
