/*
 * Reads CSS colour text into colours. klColorFromCSSString tidies the text, looks at how it begins
 * and hands it to one reader; the function readers cut out the text between the brackets, split it
 * and turn the pieces into numbers through klCSSNumber. Keywords go through the table to the
 * hexadecimal reader, and HSL values through the hue helpers to RGB. A reader that cannot make
 * sense of the shape of its text returns an invalid colour, while an unreadable number inside a
 * well-shaped text counts as 0.
 */
#include "foundation/KLColorCSS.h"

#include "ns/Log.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale.h>

// The 147 colour keywords of CSS colour level 3, both grey spellings, as sRGB hex.
const QHash<QString, QString> &klCSSColorKeywordTable() {
    // Built once, on the first call, and handed out by reference. Keys are lower case, so a caller
    // has to lower-case its text before a lookup. Some values occur twice, as with "aqua" and
    // "cyan", so a search by value has no single answer.
    static const QHash<QString, QString> table = {
        {"aliceblue", "#f0f8ff"},
        {"antiquewhite", "#faebd7"},
        {"aqua", "#00ffff"},
        {"aquamarine", "#7fffd4"},
        {"azure", "#f0ffff"},
        {"beige", "#f5f5dc"},
        {"bisque", "#ffe4c4"},
        {"black", "#000000"},
        {"blanchedalmond", "#ffebcd"},
        {"blue", "#0000ff"},
        {"blueviolet", "#8a2be2"},
        {"brown", "#a52a2a"},
        {"burlywood", "#deb887"},
        {"cadetblue", "#5f9ea0"},
        {"chartreuse", "#7fff00"},
        {"chocolate", "#d2691e"},
        {"coral", "#ff7f50"},
        {"cornflowerblue", "#6495ed"},
        {"cornsilk", "#fff8dc"},
        {"crimson", "#dc143c"},
        {"cyan", "#00ffff"},
        {"darkblue", "#00008b"},
        {"darkcyan", "#008b8b"},
        {"darkgoldenrod", "#b8860b"},
        {"darkgray", "#a9a9a9"},
        {"darkgreen", "#006400"},
        {"darkgrey", "#a9a9a9"},
        {"darkkhaki", "#bdb76b"},
        {"darkmagenta", "#8b008b"},
        {"darkolivegreen", "#556b2f"},
        {"darkorange", "#ff8c00"},
        {"darkorchid", "#9932cc"},
        {"darkred", "#8b0000"},
        {"darksalmon", "#e9967a"},
        {"darkseagreen", "#8fbc8f"},
        {"darkslateblue", "#483d8b"},
        {"darkslategray", "#2f4f4f"},
        {"darkslategrey", "#2f4f4f"},
        {"darkturquoise", "#00ced1"},
        {"darkviolet", "#9400d3"},
        {"deeppink", "#ff1493"},
        {"deepskyblue", "#00bfff"},
        {"dimgray", "#696969"},
        {"dimgrey", "#696969"},
        {"dodgerblue", "#1e90ff"},
        {"firebrick", "#b22222"},
        {"floralwhite", "#fffaf0"},
        {"forestgreen", "#228b22"},
        {"fuchsia", "#ff00ff"},
        {"gainsboro", "#dcdcdc"},
        {"ghostwhite", "#f8f8ff"},
        {"gold", "#ffd700"},
        {"goldenrod", "#daa520"},
        {"gray", "#808080"},
        {"grey", "#808080"},
        {"green", "#008000"},
        {"greenyellow", "#adff2f"},
        {"honeydew", "#f0fff0"},
        {"hotpink", "#ff69b4"},
        {"indianred", "#cd5c5c"},
        {"indigo", "#4b0082"},
        {"ivory", "#fffff0"},
        {"khaki", "#f0e68c"},
        {"lavender", "#e6e6fa"},
        {"lavenderblush", "#fff0f5"},
        {"lawngreen", "#7cfc00"},
        {"lemonchiffon", "#fffacd"},
        {"lightblue", "#add8e6"},
        {"lightcoral", "#f08080"},
        {"lightcyan", "#e0ffff"},
        {"lightgoldenrodyellow", "#fafad2"},
        {"lightgray", "#d3d3d3"},
        {"lightgreen", "#90ee90"},
        {"lightgrey", "#d3d3d3"},
        {"lightpink", "#ffb6c1"},
        {"lightsalmon", "#ffa07a"},
        {"lightseagreen", "#20b2aa"},
        {"lightskyblue", "#87cefa"},
        {"lightslategray", "#778899"},
        {"lightslategrey", "#778899"},
        {"lightsteelblue", "#b0c4de"},
        {"lightyellow", "#ffffe0"},
        {"lime", "#00ff00"},
        {"limegreen", "#32cd32"},
        {"linen", "#faf0e6"},
        {"magenta", "#ff00ff"},
        {"maroon", "#800000"},
        {"mediumaquamarine", "#66cdaa"},
        {"mediumblue", "#0000cd"},
        {"mediumorchid", "#ba55d3"},
        {"mediumpurple", "#9370db"},
        {"mediumseagreen", "#3cb371"},
        {"mediumslateblue", "#7b68ee"},
        {"mediumspringgreen", "#00fa9a"},
        {"mediumturquoise", "#48d1cc"},
        {"mediumvioletred", "#c71585"},
        {"midnightblue", "#191970"},
        {"mintcream", "#f5fffa"},
        {"mistyrose", "#ffe4e1"},
        {"moccasin", "#ffe4b5"},
        {"navajowhite", "#ffdead"},
        {"navy", "#000080"},
        {"oldlace", "#fdf5e6"},
        {"olive", "#808000"},
        {"olivedrab", "#6b8e23"},
        {"orange", "#ffa500"},
        {"orangered", "#ff4500"},
        {"orchid", "#da70d6"},
        {"palegoldenrod", "#eee8aa"},
        {"palegreen", "#98fb98"},
        {"paleturquoise", "#afeeee"},
        {"palevioletred", "#db7093"},
        {"papayawhip", "#ffefd5"},
        {"peachpuff", "#ffdab9"},
        {"peru", "#cd853f"},
        {"pink", "#ffc0cb"},
        {"plum", "#dda0dd"},
        {"powderblue", "#b0e0e6"},
        {"purple", "#800080"},
        {"red", "#ff0000"},
        {"rosybrown", "#bc8f8f"},
        {"royalblue", "#4169e1"},
        {"saddlebrown", "#8b4513"},
        {"salmon", "#fa8072"},
        {"sandybrown", "#f4a460"},
        {"seagreen", "#2e8b57"},
        {"seashell", "#fff5ee"},
        {"sienna", "#a0522d"},
        {"silver", "#c0c0c0"},
        {"skyblue", "#87ceeb"},
        {"slateblue", "#6a5acd"},
        {"slategray", "#708090"},
        {"slategrey", "#708090"},
        {"snow", "#fffafa"},
        {"springgreen", "#00ff7f"},
        {"steelblue", "#4682b4"},
        {"tan", "#d2b48c"},
        {"teal", "#008080"},
        {"thistle", "#d8bfd8"},
        {"tomato", "#ff6347"},
        {"turquoise", "#40e0d0"},
        {"violet", "#ee82ee"},
        {"wheat", "#f5deb3"},
        {"white", "#ffffff"},
        {"whitesmoke", "#f5f5f5"},
        {"yellow", "#ffff00"},
        {"yellowgreen", "#9acd32"},
    };
    return table;
}

double klCSSNumber(const QString &text) {
    // A private locale keeps the point as the decimal sign: under a German locale plain strtod
    // would stop "0.5" at the point and give 0. It is created once and kept for the life of the
    // process.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    // The bytes need a name of their own, so that the buffer lives until the number has been read.
    const QByteArray bytes = text.toUtf8();
    return strtod_l(bytes.constData(), nullptr, c);
}

namespace {

double cssNumber(const QString &text) {
    return klCSSNumber(text);
}

// A colour component as a fraction: a percentage ("40%") out of 100, a plain number out of `full` (255
// for the red, green and blue of rgb(), 1 for alpha), as the CSS colour syntax reads them.
double cssFraction(const QString &part, double full) {
    // With `full` 255, "128" gives 128 / 255, about 0.502, while "40%" gives 0.4 whatever `full`
    // is. Nothing is clamped here, so "300" gives about 1.18.
    const QString trimmed = part.trimmed();
    if (trimmed.endsWith(u'%')) return cssNumber(trimmed.chopped(1)) / 100;
    return cssNumber(trimmed) / full;
}

// The body between the first "(" and the last ")"; false when either is missing.
bool functionBody(const QString &text, QString *body) {
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.lastIndexOf(u')');
    // The order is checked as well, because ")(" holds both brackets but no body. "rgb(1, 2, 3)"
    // has them at 3 and 11 and gives the seven characters "1, 2, 3".
    if (open < 0 || close < 0 || close < open) return false;
    *body = text.mid(open + 1, close - open - 1);
    return true;
}

int hexPair(const QString &pair) {
    // Scanned as a hexadecimal integer from its start: leading digits only; none counts as 0.
    int value = 0;
    bool any = false;
    for (QChar c : pair) {
        const int d = c.isDigit()                ? c.digitValue()
                      : (c >= u'a' && c <= u'f') ? c.unicode() - 'a' + 10
                      : (c >= u'A' && c <= u'F') ? c.unicode() - 'A' + 10
                                                 : -1;
        // The first character that is not a digit ends the scan: "1g" gives 1 and "g1" gives 0.
        // The callers pass two characters, which keeps the result within 0...255.
        if (d < 0) break;
        value = value * 16 + d;
        any = true;
    }
    return any ? value : 0;
}

} // namespace

cg::Color klColorFromCSSString(const QString &input) {
    if (input.isEmpty()) return {};
    QString text = input.trimmed();
    // One trailing semicolon is accepted, so a value copied out of a style sheet reads as well;
    // "red ;" becomes "red" after the second trimming.
    if (text.endsWith(u';')) {
        text.chop(1);
        // White space (not line breaks) trimmed again.
        qsizetype b = 0, e = text.size();
        while (b < e && (text[b] == u' ' || text[b] == u'\t'))
            ++b;
        while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
            --e;
        text = text.mid(b, e - b);
    }
    // Function names are matched without case, as CSS and SVG files write them either way.
    const auto starts = [&text](QStringView prefix) { return text.startsWith(prefix, Qt::CaseInsensitive); };
    if (text.startsWith(u'#')) return klparseHexColor(text);
    // The bracket is part of each prefix. Without it the keywords "gray" and "grey" would be taken
    // for functions and never reach the table, which is the last resort for text that matches
    // nothing above.
    if (starts(u"rgb(") || starts(u"rgba(")) return klparseRGBColor(text);
    if (starts(u"hsl(") || starts(u"hsla(")) return klparseHSLColor(text);
    if (starts(u"gray(") || starts(u"grey(")) return klparseGrayFunction(text);
    if (starts(u"color(")) return klparseColorFunction(text);
    return klparseNamedColor(text);
}

cg::Color klparseHexColor(const QString &text) {
    // The first character is dropped unseen, so the text has to begin with "#" or another single
    // character to skip.
    QString hex = text.mid(1);
    // The short form doubles each digit: "f80" becomes "ff8800". It has to happen before the
    // length test, which knows just the long forms.
    if (hex.size() == 3) hex = QString(hex[0]) + hex[0] + hex[1] + hex[1] + hex[2] + hex[2];
    if (hex.size() != 6 && hex.size() != 8) return {};
    const double r = hexPair(hex.mid(0, 2)) / 255.0, g = hexPair(hex.mid(2, 2)) / 255.0,
                 b = hexPair(hex.mid(4, 2)) / 255.0;
    // Six digits mean an opaque colour; with eight, a last pair of "80" gives 128 / 255, about
    // 0.502.
    const double a = hex.size() == 8 ? hexPair(hex.mid(6, 2)) / 255.0 : 1.0;
    return cg::Color::rgb(r, g, b, a, cg::ColorSpace::sRGB());
}

cg::Color klparseRGBColor(const QString &text) {
    QString body;
    if (!functionBody(text, &body)) return {};
    const QStringList parts = body.split(u',');
    // The number of parts decides whether there is an alpha, not the name, so "rgb(" with four
    // parts and "rgba(" with three are both read.
    if (parts.size() != 3 && parts.size() != 4) return {};
    const double a = parts.size() == 4 ? cssFraction(parts[3], 1) : 1.0;
    return cg::Color::rgb(cssFraction(parts[0], 255), cssFraction(parts[1], 255), cssFraction(parts[2], 255),
                          a, cg::ColorSpace::sRGB());
}

double klhueToRgbWithP(double p, double q, double t) {
    // One step either way is enough, because a hue within 0...1 shifted by a third stays between
    // -1/3 and 4/3.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    // The hue circle seen from one channel: it rises from p to q over the first sixth, stays at q
    // up to one half, falls back by two thirds and rests at p for the remainder.
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

void klhslToRgbWithH(double h, double s, double l, double *r, double *g, double *b) {
    // Without saturation the hue has no effect and all three channels equal the lightness.
    if (s == 0) {
        *r = *g = *b = l;
        return;
    }
    // q is the highest channel and p the lowest, placed evenly about the lightness. For h 1/3, s 1
    // and l 0.5, q is 0.5 + 1 - 0.5 = 1 and p is 0; red is then read at 2/3 and gives 0, green at
    // 1/3 gives 1, blue at 0 gives 0: pure green.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    *r = klhueToRgbWithP(p, q, h + 1.0 / 3);
    *g = klhueToRgbWithP(p, q, h);
    *b = klhueToRgbWithP(p, q, h - 1.0 / 3);
}

cg::Color klparseHSLColor(const QString &text) {
    QString body;
    if (!functionBody(text, &body)) return {};
    QStringList parts = body.split(u',');
    if (parts.size() != 3 && parts.size() != 4) return {};
    for (QString &p : parts)
        p = p.trimmed();
    // The hue is an angle in degrees and wraps round: 390 becomes 30. fmod keeps the sign, so -30
    // stays -30 and needs the added 360 to become 330, which the division turns into about 0.917.
    // A unit such as "deg" ends the number and is ignored.
    double h = std::fmod(cssNumber(parts[0]), 360.0);
    if (h < 0) h += 360;
    h /= 360;
    // The percent sign is optional for saturation and lightness: "50%" and "50" both give 0.5.
    const double s = cssNumber(QString(parts[1]).remove(u'%')) / 100;
    const double l = cssNumber(QString(parts[2]).remove(u'%')) / 100;
    const double a = parts.size() == 4 ? cssFraction(parts[3], 1) : 1.0;
    double r, g, b;
    klhslToRgbWithH(h, s, l, &r, &g, &b);
    return cg::Color::rgb(r, g, b, a, cg::ColorSpace::sRGB());
}

cg::Color klparseGrayFunction(const QString &text) {
    QString body;
    if (!functionBody(text, &body)) return {};
    // Alpha follows a slash here, not a comma: "gray(50% / 0.2)" splits into "50%" and "0.2".
    QStringList parts = body.split(u'/');
    if (parts.size() != 1 && parts.size() != 2) return {};
    // A plain number is already a fraction, not a part of 255, and the result is held within
    // 0...1: "50%" and "0.5" both give 0.5, and "128" gives 1.
    auto value = [](QString part) {
        part = part.trimmed();
        const double v = part.endsWith(u'%') ? cssNumber(part.remove(u'%')) / 100 : cssNumber(part);
        return std::clamp(v, 0.0, 1.0);
    };
    const double level = value(parts[0]);
    const double a = parts.size() == 2 ? value(parts[1]) : 1.0;
    return cg::Color::rgb(level, level, level, a, cg::ColorSpace::sRGB());
}

cg::Color klparseColorFunction(const QString &text) {
    QString body;
    if (!functionBody(text, &body)) return {};
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList pieces = body.split(blanks, Qt::SkipEmptyParts);
    // The four required pieces are the name of the space and its three components.
    if (pieces.size() < 4) {
        ns::log(QStringLiteral("Bad css color: '%1'. Not enough components (need 4).").arg(text));
        return {};
    }
    double a;
    // Alpha may follow a slash standing by itself: "display-p3 1 0 0 / 0.5" has six pieces, with
    // the slash fifth and the alpha sixth. With exactly four pieces the colour is opaque.
    if (pieces.size() >= 6 && pieces[4] == u"/")
        a = cssNumber(pieces[5]);
    else if (pieces.size() == 4)
        a = 1.0;
    else
        a = cssNumber(pieces[4]);
    // The name is compared exactly, and any name other than "display-p3" means sRGB. The
    // components go in as plain fractions, not out of 255.
    const auto space = pieces[0] == u"display-p3" ? cg::ColorSpace::displayP3() : cg::ColorSpace::sRGB();
    return cg::Color::rgb(cssNumber(pieces[1]), cssNumber(pieces[2]), cssNumber(pieces[3]), a, space);
}

cg::Color klparseNamedColor(const QString &text) {
    // Keywords match in any case, since the text is lowered to the form of the table's keys; a
    // text that is not a keyword gives no colour.
    const auto it = klCSSColorKeywordTable().constFind(text.toLower());
    if (it == klCSSColorKeywordTable().constEnd()) return {};
    return klparseHexColor(*it);
}
