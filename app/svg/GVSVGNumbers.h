#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

// Locale-independent decimal number reading for the SVG reader. Only plain decimal forms are numbers
// (sign, digits, point, exponent): hexadecimal, "inf" and "nan" are not, so that no attribute can put
// an infinity or a NaN into the tree.

// The length of the decimal number at bytes[pos...], 0 when none starts there.
size_t GVSVGDecimalLength(const char *bytes, size_t pos, size_t length);
// The value of `count` bytes that GVSVGDecimalLength accepted (C locale).
double GVSVGDecimalValue(const char *bytes, size_t count);

// Reads numbers one after another from a text, skipping the given separator characters before each,
// as 32-bit floats or doubles. A failed read consumes nothing.
class GVSVGNumberScanner {
public:
    explicit GVSVGNumberScanner(const QString &text, const char *separators = ", \t")
        : bytes_(text.toUtf8()), separators_(separators) {}
    bool scanFloat(float *value);
    bool scanDouble(double *value);
    bool atEnd();

private:
    void skipSeparators();
    QByteArray bytes_;
    const char *separators_;
    size_t pos_ = 0;
};
