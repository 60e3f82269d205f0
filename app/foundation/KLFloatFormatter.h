#pragma once

#include "ns/Formatter.h"

// The formatter of decimal fields: a chosen number of decimals, trimmed zeros, a placeholder for
// zero and degree, percent or custom suffixes; accepts arithmetic and refuses an expression that is
// still being typed ("3*", "-"). Main thread (it asks which field has the keyboard focus).
class KLFloatFormatter : public ns::NumberFormatter {
public:
    qint64 numberOfDecimalPlaces = 2;
    // When not 0: values below one are printed with exactly this many decimals, untrimmed.
    qint64 numberOfDecimalPlacesBelowOne = 0;
    bool shouldTrimZeros = true;
    bool shouldShowDegreeSymbol = false;
    bool shouldShowPercentSymbol = false;
    // The percent symbol is left out while the field showing the value has the keyboard focus.
    bool shouldHideSymbolWhileFocused = false;
    // Shown instead of zero when not null.
    QString zeroValuePlaceholder;
    // Appended to every value when not null.
    QString suffix;

    QString stringForObjectValue(const QVariant &value) const override;
    // Refuses "-", an empty text and an unfinished expression (no reason given); otherwise evaluates,
    // clamps to the bounds and gives a double.
    bool getObjectValue(QVariant *value, const QString &string, QString *errorDescription) const override;

    // With shouldTrimZeros: drops the zeros after the decimal point, and the point when nothing
    // follows it ("1.500" → "1.5", "2.000" → "2"); texts without a point keep their zeros.
    QString trimZero(const QString &text) const;

    // True when the control that has the keyboard focus uses this formatter.
    bool isFocused() const;
};

class GVFloatFormatter : public KLFloatFormatter {};
