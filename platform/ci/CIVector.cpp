/*
 * Writes a vector as bracketed text and reads such text back, with nine significant digits kept,
 * so 0.1234567891 comes back as 0.123456789.
 */
#include "ci/CIVector.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace ci {

QString CIVector::stringRepresentation() const {
    QStringList parts;
    for (double v : values_)
        parts << QString::number(v, 'g', 9);
    return QStringLiteral("[") + parts.join(QLatin1Char(' ')) + QStringLiteral("]");
}

CIVector CIVector::vectorWithString(const QString &text) {
    QString body = text.trimmed();
    if (body.startsWith(QLatin1Char('['))) body.remove(0, 1);
    if (body.endsWith(QLatin1Char(']'))) body.chop(1);
    // The pattern is compiled once and shared by later calls. A run of separators is a single cut,
    // so "1, ,2" gives two values with no 0 between them.
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList tokens = body.split(separators, Qt::SkipEmptyParts);
    const QLocale c = QLocale::c();
    QVector<double> values;
    values.reserve(tokens.size());
    for (const QString &token : tokens) {
        bool ok = false;
        const double v = c.toDouble(token, &ok);
        values << (ok ? v : 0.0);
    }
    return CIVector(values);
}

} // namespace ci
