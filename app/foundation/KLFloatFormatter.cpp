/*
 * Turns a number into the text of a decimal field and typed text back into a number. For display
 * the value is raised to the minimum, printed and trimmed, and then the placeholder, symbols and
 * suffix are applied in that order. For input the expression helpers decide whether the text is
 * still being typed and evaluate it, and the result is clamped to the bounds that are set.
 */
#include "foundation/KLFloatFormatter.h"

#include "foundation/KLFormatterEvaluation.h"

#include <QApplication>
#include <QWidget>
#include <cmath>

QString KLFloatFormatter::trimZero(const QString &input) const {
    if (!shouldTrimZeros) return input;
    QString text = input;
    // The loop ends at the decimal point, so "10.00" becomes "10." here and "10" below, while
    // "100" has no point and keeps its zeros.
    if (text.endsWith('0')) {
        while (text.contains('.') && !text.isEmpty()) {
            text.chop(1);
            if (!text.endsWith('0')) break;
        }
    }
    if (text.endsWith('.')) text.chop(1);
    if (text.isEmpty()) text = QStringLiteral("0");
    return text;
}

bool KLFloatFormatter::isFocused() const {
    const QWidget *focus = QApplication::focusWidget();
    // A field editor's own widget is the control itself in this toolkit; the field may also sit
    // inside a compound control (a spin box) that holds the formatter.
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        if (ns::formatter(w).get() == this) return true;
        if (w->isWindow()) break;
    }
    return false;
}

QString KLFloatFormatter::stringForObjectValue(const QVariant &value) const {
    const QString description = ns::describeValue(value);
    if (KLExpressionCanEvaluate(description) || description.isEmpty() || description == QLatin1String("-"))
        return description;
    float v = value.typeId() == QMetaType::QString ? KLLeadingNumber(description) : value.toFloat();
    if (hasMinimum() && v < float(minimumDouble())) v = float(minimumDouble());

    QString text;
    // The fraction above the next lower whole number, or 1 when v is whole: 2.25 gives 2.25 - 3 +
    // 1 = 0.25, and 2 gives 2 - 2 + 1 = 1. A tiny fraction is dropped, so 2.0005 prints as "2".
    const double f = double(v) - std::ceil(double(v)) + 1;
    if (f < 0.001 || f > 0.999999999) {
        text = trimZero(QString::asprintf("%.0f", std::floor(double(v))));
    } else {
        const int places =
            numberOfDecimalPlaces >= 0 && numberOfDecimalPlaces <= 5 ? int(numberOfDecimalPlaces) : 2;
        text = trimZero(QString::asprintf("%.*f", places, double(v)));
    }
    if (v < 1 && numberOfDecimalPlacesBelowOne != 0) {
        // Bounded so that a wild setting cannot ask printf for an absurd precision.
        const int places = int(std::clamp<qint64>(numberOfDecimalPlacesBelowOne, 0, 20));
        text = QString::asprintf("%.*f", places, double(v));
    }
    const bool focused = isFocused();
    // The tolerance 2^-23 is about 0.00000012; the symbols and the suffix still follow the
    // placeholder.
    if (!zeroValuePlaceholder.isNull() && std::fabs(v) <= std::ldexp(1.0f, -23)) text = zeroValuePlaceholder;
    if (shouldShowDegreeSymbol) text += QChar(0x00B0);
    if (shouldShowPercentSymbol && !(focused && shouldHideSymbolWhileFocused)) text += '%';
    if (!suffix.isNull()) text += suffix;
    return text;
}

bool KLFloatFormatter::getObjectValue(QVariant *value, const QString &string, QString *) const {
    if (string == QLatin1String("-") || string.isEmpty()) return false;
    // "3*" holds an operator but also ends in one, so it is refused here and *value is left
    // untouched.
    if (KLExpressionCanEvaluate(string) && !KLExpressionShouldEvaluate(string)) return false;
    float v = float(KLFormatterEvaluate(string));
    if (hasMinimum() && v < float(minimumDouble())) v = float(minimumDouble());
    if (hasMaximum() && v > float(maximumDouble())) v = float(maximumDouble());
    if (value) *value = QVariant(double(v));
    return true;
}
