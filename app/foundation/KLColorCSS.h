#pragma once

#include "cg/Color.h"

#include <QHash>
#include <QString>

// Reading CSS colour text: "#rgb", "#rrggbb", "#rrggbbaa", rgb()/rgba(), hsl()/hsla(), gray()/grey(),
// color(<space> r g b [/ a]) and the 147 CSS colour keywords. Numbers are read in the C locale, whatever
// the desktop's language. Any thread.

// The colour of the text, or an invalid colour (none) when the text is empty or not understood.
cg::Color klColorFromCSSString(const QString &text);

// The single readers, each on the trimmed text as klColorFromCSSString hands it over.
cg::Color klparseHexColor(const QString &text);
cg::Color klparseRGBColor(const QString &text);
cg::Color klparseHSLColor(const QString &text);
cg::Color klparseGrayFunction(const QString &text);
cg::Color klparseColorFunction(const QString &text);
cg::Color klparseNamedColor(const QString &text);

// HSL (each 0...1) to RGB.
void klhslToRgbWithH(double h, double s, double l, double *r, double *g, double *b);
double klhueToRgbWithP(double p, double q, double t);

// The 147 CSS colour keywords (lower case) and their sRGB values as "#rrggbb".
const QHash<QString, QString> &klCSSColorKeywordTable();
// A number as the C library reads it in the C locale: leading white space skipped, the longest
// numeric prefix, 0 when there is none.
double klCSSNumber(const QString &text);
