/*
 * Turns sizes into "{w, h}" text and back, with one reader that takes whatever numbers it finds
 * and one that rejects any other form.
 */
#include "foundation/GVSizeStrings.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

QString cNumber(double value) {
    // The bound keeps the cast within qint64; larger values and infinity take the general form
    // below.
    if (value == std::floor(value) && std::abs(value) < 1e15) return QString::number(qint64(value));
    return QString::number(value, 'g', 12);
}

} // namespace

QString GVSizeString(QSizeF size) {
    return QStringLiteral("{%1, %2}").arg(cNumber(size.width()), cNumber(size.height()));
}

QSizeF GVSizeFromString(const QString &text) {
    // The exponent part lets a large number written as 1e+20 read back as one number, not two.
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    double values[2] = {0, 0};
    int n = 0;
    for (auto it = number.globalMatch(text); it.hasNext() && n < 2;)
        values[n++] = it.next().captured().toDouble();
    return QSizeF(values[0], values[1]);
}

bool GVReadSizeString(const QString &text, QSizeF *size) {
    const QString inner = text.trimmed();
    if (!inner.startsWith(QLatin1Char('{')) || !inner.endsWith(QLatin1Char('}'))) return false;
    const QStringList parts = inner.mid(1, inner.size() - 2).split(QLatin1Char(','));
    if (parts.size() != 2) return false;
    bool okWidth = false, okHeight = false;
    const double width = parts[0].trimmed().toDouble(&okWidth);
    const double height = parts[1].trimmed().toDouble(&okHeight);
    // Both numbers must parse before *size is written, so a failed read leaves it untouched.
    if (!okWidth || !okHeight) return false;
    if (size) *size = QSizeF(width, height);
    return true;
}
