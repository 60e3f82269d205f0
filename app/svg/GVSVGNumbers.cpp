/*
 * Finds and converts decimal numbers in byte text. GVSVGDecimalLength measures a number,
 * GVSVGDecimalValue converts just those bytes, and the scanner chains the two while pos_ moves
 * forward.
 */
#include "svg/GVSVGNumbers.h"

#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

size_t GVSVGDecimalLength(const char *bytes, size_t pos, size_t length) {
    size_t i = pos;
    if (i < length && (bytes[i] == '+' || bytes[i] == '-')) ++i;
    size_t digits = 0;
    // Digits on both sides of the point count together, so '.5' and '5.' are numbers while '.' and
    // '-' give 0.
    while (i < length && isDigit(bytes[i]))
        ++i, ++digits;
    if (i < length && bytes[i] == '.') {
        ++i;
        while (i < length && isDigit(bytes[i]))
            ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < length && (bytes[i] == 'e' || bytes[i] == 'E')) {
        // The exponent counts only when a digit follows: '2e3' has length 3, but '2em' has length
        // 1.
        size_t j = i + 1;
        if (j < length && (bytes[j] == '+' || bytes[j] == '-')) ++j;
        if (j < length && isDigit(bytes[j])) {
            while (j < length && isDigit(bytes[j]))
                ++j;
            i = j;
        }
    }
    return i - pos;
}

double GVSVGDecimalValue(const char *bytes, size_t count) {
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    char small[64];
    std::string large;
    const char *text;
    // strtod_l needs a terminating zero, which the slice lacks; up to 63 bytes fit the stack
    // buffer with it.
    if (count < sizeof small) {
        std::memcpy(small, bytes, count);
        small[count] = 0;
        text = small;
    } else {
        large.assign(bytes, count);
        text = large.c_str();
    }
    return strtod_l(text, nullptr, cLocale);
}

void GVSVGNumberScanner::skipSeparators() {
    // strchr also finds the terminating zero of separators_, so a zero byte must be ruled out
    // first.
    while (pos_ < size_t(bytes_.size()) && bytes_[pos_] != 0 && std::strchr(separators_, bytes_[pos_]))
        ++pos_;
}

bool GVSVGNumberScanner::atEnd() {
    skipSeparators();
    return pos_ >= size_t(bytes_.size());
}

bool GVSVGNumberScanner::scanDouble(double *value) {
    const size_t before = pos_;
    skipSeparators();
    const size_t count = GVSVGDecimalLength(bytes_.constData(), pos_, size_t(bytes_.size()));
    if (count == 0) {
        // The skipped separators are given back too.
        pos_ = before;
        return false;
    }
    *value = GVSVGDecimalValue(bytes_.constData() + pos_, count);
    pos_ += count;
    return true;
}

bool GVSVGNumberScanner::scanFloat(float *value) {
    double v;
    if (!scanDouble(&v)) return false;
    *value = float(v);
    return true;
}
