#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// Converts dates to and from text in one fixed format (Qt's date-format pattern letters), in a fixed
// time zone and locale. A connection with a date formatter stores and reads dates as such text.
class KLDateFormatter {
public:
    KLDateFormatter(QString format, QTimeZone timeZone, QLocale locale)
        : format_(std::move(format)), timeZone_(std::move(timeZone)), locale_(std::move(locale)) {}

    const QString &dateFormat() const { return format_; }
    const QTimeZone &timeZone() const { return timeZone_; }
    const QLocale &locale() const { return locale_; }

    // The date in the formatter's time zone, as text; an empty string for an invalid date.
    QString stringFromDate(const QDateTime &date) const;
    // The date the text names in the formatter's time zone; an invalid date when it does not parse.
    QDateTime dateFromString(const QString &text) const;

private:
    QString format_;
    QTimeZone timeZone_;
    QLocale locale_;
};
