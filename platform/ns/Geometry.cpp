/*
 * Writes points and rectangles as text in braces and reads them back. Writing goes through
 * number(), so finite coordinates survive the round trip. Reading collects numbers in order of
 * appearance and ignores the braces, so only the order x, y, width, height matters.
 */
#include "ns/Geometry.h"

#include <QRegularExpression>
#include <cmath>

namespace ns {

namespace {
// The shortest text that reads back as the same double ("0", "12", "450.9").
QString number(double value) {
    if (value == 0) return QStringLiteral("0");
    // The 'g' format below would switch to an exponent for larger whole values, such as
    // 1.234567e+06 for 1234567.
    if (value == std::trunc(value) && std::abs(value) < 1e15) return QString::number(qint64(value));
    for (int digits = 6; digits < 17; ++digits) {
        const QString text = QString::number(value, 'g', digits);
        if (text.toDouble() == value) return text;
    }
    // 17 significant digits are enough to identify any finite double.
    return QString::number(value, 'g', 17);
}
} // namespace

QString stringFromRect(const QRectF &rect) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

namespace {
// The first `count` numbers of the text; answers how many were found.
int readNumbers(const QString &text, double *values, int count) {
    static const QRegularExpression numbers(
        QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    int found = 0;
    for (auto it = numbers.globalMatch(text); it.hasNext() && found < count;) {
        bool ok = false;
        const double v = it.next().captured(0).toDouble(&ok);
        // An overflowing number such as 1e999 becomes 0 but keeps its slot, so later values do not
        // shift.
        values[found++] = ok ? v : 0;
    }
    return found;
}
} // namespace

QRectF rectFromString(const QString &text) {
    // Numbers the text lacks stay 0: "{{1, 2}}" gives an empty rectangle at (1, 2).
    double values[4] = {0, 0, 0, 0};
    readNumbers(text, values, 4);
    return QRectF(values[0], values[1], values[2], values[3]);
}

QString stringFromPoint(const QPointF &point) {
    return QStringLiteral("{%1, %2}").arg(number(point.x()), number(point.y()));
}

QPointF pointFromString(const QString &text, bool *ok) {
    double values[2] = {0, 0};
    const int found = readNumbers(text, values, 2);
    if (ok) *ok = found == 2;
    return QPointF(values[0], values[1]);
}

} // namespace ns
