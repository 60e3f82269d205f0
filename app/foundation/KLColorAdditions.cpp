/*
 * Converts colours between hexadecimal text, CSS text, packed pixels, filter colours and hue-based
 * components, and derives inverted, random and appearance-dependent colours. Text and pixels are
 * split into components of 0 to 1 and given a colour space; the way out usually converts to a
 * known RGB space first, then checks for four components and falls back to a fixed result. The
 * choice of space is part of each function's result, since equal numbers in device, generic and
 * sRGB spaces are different colours.
 */
#include "foundation/KLColorAdditions.h"

#include "foundation/KLColorCSS.h"
#include "ns/Application.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

// A pair of hexadecimal digits as the C library's base-16 conversion reads it: digits up to the
// first other character, 0 when there are none. Divided by 255 in single precision.
double hexComponent(const QString &pair) {
    const QByteArray bytes = pair.toLatin1();
    // Parsing stops at the first bad digit, so "1g" counts as 1 and "g1" as 0; malformed digits do
    // not make the callers fail. The single-precision quotient is widened afterwards, so it can
    // differ slightly from a division in double.
    return double(float(std::strtol(bytes.constData(), nullptr, 16)) / 255.0f);
}

// Expands the short form digit by digit: "f80" becomes "ff8800".
QString doubledDigits(const QString &hex) {
    QString out;
    for (QChar c : hex)
        out += QString(2, c);
    return out;
}

QString removeHash(const QString &text) {
    // Removes one leading hash at most; a second one would stay and count towards the length
    // checks.
    return text.startsWith(u'#') ? text.mid(1) : text;
}

// Two lower-case hexadecimal digits of a byte.
QString hexByte(long long value) {
    // Padding does not shorten, so the value must already lie in 0 to 255; the callers pass it
    // through componentByte first.
    return QString::number(value, 16).rightJustified(2, u'0');
}

// A component as the byte two hexadecimal digits can hold: beyond 0…1 (extended-range colours, or
// values read from a damaged file) it is clamped, and a value that is not a number counts as 0.
long long componentByte(double component, bool rounded) {
    // Written as a negated comparison because every comparison with NaN is false, which sends NaN
    // here as well as zero and negatives.
    if (!(component > 0)) return 0;
    if (component >= 1) return 255;
    // For 0.5 the product is 127.5: truncation gives 127, while nearbyint in the default rounding
    // mode gives 128.
    return (long long)(rounded ? std::nearbyint(component * 255) : component * 255);
}

uint32_t byteOf(double component) {
    // Truncates, so 0.5 gives 127. The mask keeps one byte, so that a component cannot spill into
    // its neighbours when the callers shift and combine them.
    return uint32_t(int64_t(component * 255)) & 0xff;
}

// The picker's names: the CSS keywords without thirteen of the single-word spellings, four two-word
// keys instead, and the program's own colour.
const QHash<QString, QString> &pickerNameTable() {
    // Built once on first use; initialisation of a local static is thread-safe, and the table is
    // not changed afterwards.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const QHash<QString, QString> &css = klCSSColorKeywordTable();
        // Drops the first character of the keyword table's values, so that these entries are bare
        // digits like the ones inserted below.
        for (auto it = css.constBegin(); it != css.constEnd(); ++it)
            t.insert(it.key(), it.value().mid(1));
        for (const char *absent :
             {"cyan", "darkblue", "darkgrey", "darkslategrey", "dimgrey", "greenyellow", "grey", "lightgrey",
              "lightslategrey", "magenta", "orangered", "slategrey", "yellowgreen"})
            t.remove(QLatin1String(absent));
        t.insert(QStringLiteral("dark blue"), QStringLiteral("00008b"));
        t.insert(QStringLiteral("green yellow"), QStringLiteral("adff2f"));
        t.insert(QStringLiteral("orange red"), QStringLiteral("ff4500"));
        t.insert(QStringLiteral("yellow green"), QStringLiteral("9acd32"));
        t.insert(QStringLiteral("orvia"), QStringLiteral("425368"));
        return t;
    }();
    return table;
}

// Hue, saturation and brightness (the hexcone model) of red, green and blue, and back.
void rgbToHsb(double r, double g, double b, double *hue, double *saturation, double *brightness) {
    // A grey has a delta of 0 and ends with hue 0 and saturation 0. Black also has a max of 0,
    // which the saturation test keeps out of the division.
    const double max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    *brightness = max;
    *saturation = max > 0 ? delta / max : 0;
    // Hue is counted in turns, not degrees. For (1, 0, 0.5) the red branch gives -0.5 / 6, about
    // -0.083, and subtracting the floor at the end wraps it to about 0.917.
    double h = 0;
    if (delta > 0) {
        if (max == r)
            h = (g - b) / delta / 6;
        else if (max == g)
            h = ((b - r) / delta + 2) / 6;
        else
            h = ((r - g) / delta + 4) / 6;
    }
    *hue = h - std::floor(h);
}

void hsbToRgb(double hue, double saturation, double brightness, double out[3]) {
    // Any finite hue is accepted, as whole turns are dropped first. The integer part of h6 selects
    // one of six sectors and f is the position inside it.
    const double h6 = (hue - std::floor(hue)) * 6, f = h6 - std::floor(h6);
    const double v = brightness, p = v * (1 - saturation), q = v * (1 - saturation * f),
                 t = v * (1 - saturation * (1 - f));
    // One row per sector, in the order red, green, blue. Hue 0.5 with full saturation and
    // brightness gives h6 = 3, f = 0, p = 0 and q = 1, so row 3 yields (0, 1, 1).
    const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // The remainder matters for a tiny negative hue: subtracting its floor can round to exactly 1,
    // making h6 equal to 6, which must wrap to row 0 rather than read past the table.
    const int sector = int(std::floor(h6)) % 6;
    std::copy(table[sector], table[sector] + 3, out);
}

void invertHue(double rgb[3]) {
    double h, s, v;
    rgbToHsb(rgb[0], rgb[1], rgb[2], &h, &s, &v);
    // Half a turn leads to the opposite hue while saturation and brightness stay: (1, 0, 0)
    // becomes (0, 1, 1). Greys come back unchanged, because with saturation 0 the rows of the
    // table hold the brightness throughout.
    h += 0.5;
    if (h > 1) h -= 1;
    hsbToRgb(h, s, v, rgb);
}

// An invalid colour is not converted but replaced by a default one; most callers then test the
// component count and return their fallback.
cg::Color rgbOf(const cg::Color &color, const cg::ColorSpaceRef &space) {
    return color.isValid() ? color.convertedTo(space) : cg::Color();
}

} // namespace

// ---- Hexadecimal text ----

cg::Color colorWithHex(const QString &text) {
    const QString hex = removeHash(text).toLower();
    // Only the six-digit form is taken here; the three-digit short form gives a default colour,
    // unlike in klColorWithHex and webColor.
    if (hex.size() != 6) return {};
    return cg::Color::rgb(hexComponent(hex.mid(0, 2)), hexComponent(hex.mid(2, 2)),
                          hexComponent(hex.mid(4, 2)), 1, cg::ColorSpace::deviceRGB());
}

cg::Color klColorWithHex(const QString &text, const cg::ColorSpaceRef &profile) {
    QString hex = removeHash(text);
    if (hex.size() == 3) hex = doubledDigits(hex);
    // Runs after the short form has been doubled, so "fff" passes while four or five digits do
    // not. Alpha is read only from a full eight digits; with seven, the last one is ignored and
    // the colour is opaque.
    if (hex.size() < 6 || hex.size() > 8) return {};
    const double a = hex.size() == 8 ? hexComponent(hex.mid(6, 2)) : 1.0;
    const double r = hexComponent(hex.mid(0, 2)), g = hexComponent(hex.mid(2, 2)),
                 b = hexComponent(hex.mid(4, 2));
    // The digits are taken as components of the profile itself; nothing is converted. Without a
    // profile they are device RGB.
    if (profile) return klColorWithColorSpace(profile, r, g, b, a);
    return cg::Color::rgb(r, g, b, a, cg::ColorSpace::deviceRGB());
}

cg::Color webColor(const QString &text) {
    QString hex = removeHash(text.toLower());
    if (hex.size() == 3) hex = doubledDigits(hex);
    if (hex.size() != 6) return {};
    // Same digits as colorWithHex, but labelled generic RGB, so the two results are not
    // interchangeable.
    return cg::Color::rgb(hexComponent(hex.mid(0, 2)), hexComponent(hex.mid(2, 2)),
                          hexComponent(hex.mid(4, 2)), 1, cg::ColorSpace::genericRGB());
}

QString hexValue(const cg::Color &color) {
    // The components must be in sRGB before they are written, so a colour given in another space
    // may yield digits other than those it was made from.
    const cg::Color c = rgbOf(color, cg::ColorSpace::sRGB());
    if (c.numberOfComponents() < 4) return QStringLiteral("000000");
    QString out;
    for (int i = 0; i < 3; ++i)
        out += hexByte(componentByte(c.components()[i], false));
    return out;
}

QString hexValueUsingProfile(const cg::Color &color, const cg::ColorSpaceRef &profile, bool withAlpha) {
    const cg::ColorSpaceRef target = profile ? profile : cg::ColorSpace::sRGB();
    cg::Color c = color;
    // A colour already in the target space skips the conversion, so its components are written as
    // they are.
    if (c.isValid() && !cg::ColorSpace::equal(c.colorSpace(), target)) c = c.convertedTo(target);
    if (c.numberOfComponents() < 4) return withAlpha ? QStringLiteral("00000000") : QStringLiteral("000000");
    QString out;
    for (int i = 0; i < 3; ++i)
        out += hexByte(componentByte(c.components()[i], true));
    if (withAlpha) out += hexByte(componentByte(c.alpha(), true));
    return out;
}

QString hexColorForCSSName(const QString &name) {
    const QString key = name.toLower();
    // These two names give a new colour on each call, so the result must not be cached by name.
    if (key == u"random" || key == u"rand") return hexValue(randomColor());
    static const QStringList sandwich = {"e4002b", "ff6900", "f6be00", "97d700",
                                         "00ab84", "00a3e0", "5461c8", "c724b1"};
    static const QStringList apple = {"5ebd3e", "ffb900", "f78200", "e23838", "973999", "009cdf"};
    const QStringList *list = key == u"sandwich" ? &sandwich : key == u"apple" ? &apple : nullptr;
    // The remainder keeps the index within the list. Repeated calls with the same palette name can
    // therefore return different entries.
    if (list) return list->at(int(QRandomGenerator::system()->generate() % uint32_t(list->size())));
    // An unknown name gives an empty string, which callers can tell apart from a real black,
    // "000000".
    return pickerNameTable().value(key);
}

cg::Color automatorLightBlueColor() {
    return colorWithHex(QStringLiteral("3875D7"));
}

// ---- CSS text ----

QString CSSRGBAString(const cg::Color &color) {
    const cg::Color c = rgbOf(color, cg::ColorSpace::sRGB());
    if (c.numberOfComponents() < 4) return QStringLiteral("rgba(0, 0, 0, 0.000000)");
    const auto &k = c.components();
    // Colour components are rounded to whole numbers and alpha is printed with six decimals:
    // opaque sRGB red gives "rgba(255, 0, 0, 1.000000)".
    return QString::asprintf("rgba(%ld, %ld, %ld, %f)", std::lround(k[0] * 255), std::lround(k[1] * 255),
                             std::lround(k[2] * 255), k[3]);
}

cg::Color colorWithCSSString(const QString &text) {
    // Text that does not begin with lower-case "rgb", including text with a leading blank, gives
    // opaque blue rather than an invalid colour.
    if (!text.startsWith(u"rgb")) return cg::Color::rgb(0, 0, 1, 1, cg::ColorSpace::sRGB());
    QString body = text;
    // "rgba" has to go before "rgb"; the other way round an "a" would be left in front of the
    // first number.
    body.remove(QStringLiteral("rgba")).remove(QStringLiteral("rgb")).remove(u'(').remove(u')');
    const QStringList parts = body.split(u',');
    double rgb[3] = {0, 0, 0};
    // With fewer than three parts the colour stays black. Alpha is read only when there are
    // exactly four parts and is 1 otherwise; it is not divided by 255 as the others are.
    if (parts.size() >= 3)
        for (int i = 0; i < 3; ++i)
            rgb[i] = double(float(klCSSNumber(parts[i])) / 255.0f);
    const double a = parts.size() == 4 ? double(float(klCSSNumber(parts[3]))) : 1.0;
    return cg::Color::rgb(rgb[0], rgb[1], rgb[2], a, cg::ColorSpace::genericRGB());
}

// ---- Filter colours ----

ci::CIColor CIColorIsForUI(const cg::Color &color, bool forUI) {
    return klCIColorIsForUI(color, forUI);
}

ci::CIColor CIColor(const cg::Color &color) {
    return CIColorIsForUI(color, false);
}

ci::CIColor klCIColor(const cg::Color &color) {
    return klCIColorIsForUI(color, false);
}

ci::CIColor klCIColorIsForUI(const cg::Color &color, bool forUI) {
    if (!color.isValid()) return ci::CIColor::clearColor();
    const auto &k = color.components();
    // Both tests are needed: a Lab colour also has four components, but they are not red, green
    // and blue. An RGB colour keeps its own space, so forUI affects only colours that need
    // converting.
    if (k.size() == 4 && color.colorSpace()->model() == cg::ColorSpaceModel::RGB)
        return ci::CIColor(k[0], k[1], k[2], k[3], color.colorSpace());
    const cg::Color rgb =
        color.convertedTo(forUI ? cg::ColorSpace::deviceRGB() : cg::ColorSpace::genericRGB());
    if (rgb.numberOfComponents() != 4) return ci::CIColor::clearColor();
    const auto &c = rgb.components();
    return ci::CIColor(c[0], c[1], c[2], c[3]);
}

ci::CIColor klCIColorWithColorSpace(const cg::Color &color, const cg::ColorSpaceRef &space) {
    if (!color.isValid()) return ci::CIColor::clearColor();
    // Only an RGB space can label the four filter components. With another space, none at all, or
    // a conversion that does not yield four components, the colour goes through klCIColor instead.
    if (space && space->model() == cg::ColorSpaceModel::RGB) {
        const cg::Color matched = color.convertedTo(space);
        if (matched.numberOfComponents() == 4) {
            const auto &k = matched.components();
            return ci::CIColor(k[0], k[1], k[2], k[3], space);
        }
    }
    return klCIColor(color);
}

cg::Color NSColor(const ci::CIColor &color) {
    return cg::Color::rgb(color.red(), color.green(), color.blue(), color.alpha(),
                          cg::ColorSpace::genericRGB());
}

uint32_t gvPixel(const ci::CIColor &color) {
    // Alpha is the top byte and red the lowest, so opaque red is 0xff0000ff. intValue uses another
    // order, with red above green and blue.
    return byteOf(color.alpha()) << 24 | byteOf(color.blue()) << 16 | byteOf(color.green()) << 8 |
           byteOf(color.red());
}

// ---- Matching and assigning ----

cg::Color gvColorByMatchingToColorSpace(const cg::Color &color, const cg::ColorSpaceRef &space) {
    if (!color.isValid() || !space) return color;
    // Matching changes the numbers to keep the appearance; the assigning function below keeps the
    // numbers and changes the space they are read in.
    return color.convertedTo(space);
}

cg::Color gvColorByAssigningToColorSpace(const cg::Color &color, const cg::ColorSpaceRef &space) {
    if (!color.isValid() || !space) return color;
    const auto &k = color.components();
    // Two components are grey and alpha; the grey is repeated for red, green and blue.
    if (k.size() == 2) return cg::Color(space, {k[0], k[0], k[0], k[1]});
    // Lab numbers have other ranges and meanings than RGB ones, so relabelling them would be
    // senseless; such colours are converted below.
    if (k.size() == 4 && color.colorSpace()->model() != cg::ColorSpaceModel::Lab)
        return cg::Color(space, {k[0], k[1], k[2], k[3]});
    return gvColorByMatchingToColorSpace(color, space);
}

cg::Color klColorWithColorSpace(const cg::ColorSpaceRef &space, double red, double green, double blue,
                                double alpha) {
    // Components are stored as given in the space, without conversion; a null space means sRGB.
    return cg::Color(space ? space : cg::ColorSpace::sRGB(), {red, green, blue, alpha});
}

cg::Color klColorWithColorSpaceHueSaturationBrightnessAlpha(const cg::ColorSpaceRef &space, double hue,
                                                            double saturation, double brightness,
                                                            double alpha) {
    double rgb[3];
    hsbToRgb(hue, saturation, brightness, rgb);
    return klColorWithColorSpace(space, rgb[0], rgb[1], rgb[2], alpha);
}

void klRGBToHSB(double red, double green, double blue, double *hue, double *saturation, double *brightness) {
    rgbToHsb(red, green, blue, hue, saturation, brightness);
}

void klHSBToRGB(double hue, double saturation, double brightness, double rgb[3]) {
    hsbToRgb(hue, saturation, brightness, rgb);
}

bool klGetHueSaturationBrightnessAlpha(const cg::Color &color, double *hue, double *saturation,
                                       double *brightness, double *alpha) {
    double h = 0, s = 0, b = 0, a = 0;
    bool ok = false;
    // Reads the components in whatever space the colour has, so the same visible colour can give
    // different values in two spaces.
    const auto &c = color.components();
    if (color.isValid() && c.size() == 4) {
        rgbToHsb(c[0], c[1], c[2], &h, &s, &b);
        a = c[3];
        ok = true;
    } else if (color.isValid() && c.size() == 2) {
        // A grey is passed as three equal components, which yields hue 0, saturation 0 and the
        // grey level as brightness.
        rgbToHsb(c[0], c[0], c[0], &h, &s, &b);
        a = c[1];
        ok = true;
    }
    // Callers may pass null for values they do not want. The others are written even on failure,
    // when they are all 0.
    if (hue) *hue = h;
    if (saturation) *saturation = s;
    if (brightness) *brightness = b;
    if (alpha) *alpha = a;
    return ok;
}

cg::Color klFlattendColor(const cg::Color &color) {
    // The desktop reports no screen profile here: the screen is taken as sRGB.
    const cg::Color screen = rgbOf(color, cg::ColorSpace::sRGB());
    if (!screen.isValid()) return screen;
    return cg::Color(cg::ColorSpace::sRGB(), screen.components());
}

// ---- Pixels and numbers ----

cg::Color colorWithPremultipliedPixel(uint32_t pixel, const cg::ColorSpaceRef &space) {
    // Red is in the lowest byte and alpha in the highest, the same layout as gvPixel produces.
    uint32_t c[3] = {pixel & 0xff, (pixel >> 8) & 0xff, (pixel >> 16) & 0xff};
    const uint32_t a = pixel >> 24;
    // Alpha 0 cannot be divided by, so the components of a fully transparent pixel are left as
    // they are.
    if (a >= 1)
        for (uint32_t &v : c)
            v = (v * 255 + a / 2) / a;
    return klColorWithColorSpace(space, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, a / 255.0);
}

cg::Color colorWithPremultipliedPixel16(uint64_t pixel, const cg::ColorSpaceRef &space) {
    uint64_t c[3] = {pixel & 0xffff, (pixel >> 16) & 0xffff, (pixel >> 32) & 0xffff};
    const uint64_t a = pixel >> 48;
    if (a >= 1)
        for (uint64_t &v : c)
            v = std::min<uint64_t>((v * 65535 + a / 2) / a, 65535);
    return klColorWithColorSpace(space, c[0] / 65535.0, c[1] / 65535.0, c[2] / 65535.0, a / 65535.0);
}

cg::Color colorWithPremultipliedPixelF(const float pixel[4], const cg::ColorSpaceRef &space) {
    return klColorWithColorSpace(space, pixel[0], pixel[1], pixel[2], pixel[3]);
}

uint32_t intValue(const cg::Color &color) {
    const cg::Color c = rgbOf(color, cg::ColorSpace::sRGB());
    if (c.numberOfComponents() < 4) return 0;
    const auto &k = c.components();
    // Opaque sRGB red gives 0xffff0000. A colour that cannot be expressed with four components
    // gives 0, the same value as transparent black.
    return byteOf(k[3]) << 24 | byteOf(k[0]) << 16 | byteOf(k[1]) << 8 | byteOf(k[2]);
}

// ---- Other colours ----

cg::Color invertedColorWithAlpha(const cg::Color &color, double alpha) {
    const cg::Color c = rgbOf(color, cg::ColorSpace::genericRGB());
    // Without usable components the result is white, the inverse of black, with the requested
    // alpha. The colour's own alpha is not used in either case.
    if (c.numberOfComponents() < 4) return cg::Color::rgb(1, 1, 1, alpha, cg::ColorSpace::genericRGB());
    const auto &k = c.components();
    return cg::Color::rgb(1 - k[0], 1 - k[1], 1 - k[2], alpha, cg::ColorSpace::genericRGB());
}

cg::Color colorWithInvertedHue(const cg::Color &color) {
    if (!color.isValid()) return color;
    // The hue calculation needs red, green and blue in the first three places, so other models are
    // converted to sRGB first. The result stays in the space that was calculated in, which may
    // then differ from the input's.
    const cg::Color c = color.colorSpace()->model() == cg::ColorSpaceModel::RGB
                            ? color
                            : color.convertedTo(cg::ColorSpace::sRGB());
    const auto &k = c.components();
    double rgb[3] = {k[0], k[1], k[2]};
    invertHue(rgb);
    return cg::Color(c.colorSpace(), {rgb[0], rgb[1], rgb[2], c.alpha()});
}

ci::CIColor colorWithInvertedHue(const ci::CIColor &color) {
    double rgb[3] = {color.red(), color.green(), color.blue()};
    invertHue(rgb);
    return ci::CIColor(rgb[0], rgb[1], rgb[2], color.alpha(), color.colorSpace());
}

cg::Color randomColor() {
    // The process's 48-bit generator, seeded once from the system's secure source.
    static std::mutex mutex;
    static unsigned short state[3] = {0, 0, 0};
    static bool seeded = false;
    double rgb[3];
    {
        // erand48 advances the shared state on each call, so seeding and all three draws stay
        // under the lock. Each draw is at least 0 and below 1.
        std::lock_guard lock(mutex);
        if (!seeded) {
            for (unsigned short &s : state)
                s = uint16_t(QRandomGenerator::system()->generate());
            seeded = true;
        }
        for (double &v : rgb)
            v = erand48(state);
    }
    return cg::Color::rgb(rgb[0], rgb[1], rgb[2], 1, cg::ColorSpace::deviceRGB());
}

cg::Color dankColorWithWhite(double white, double alpha, const QString &appearanceName) {
    const bool dark = appearanceName == u"darkAqua";
    // Dark mode mirrors the grey level, so 0.9 becomes 0.1, and leaves alpha alone. Only this
    // exact name counts as dark; other names, an empty one included, keep the level.
    return cg::Color::gray(dark ? 1 - white : white, alpha);
}

cg::Color dankColorWithWhite(double white, double alpha) {
    const ns::Application *app = ns::Application::sharedApplication();
    // Without an application object the name is empty, which gives the light variant. The
    // appearance is read at the time of the call, so a stored colour does not follow later
    // changes.
    return dankColorWithWhite(white, alpha, app ? app->effectiveAppearance() : QString());
}

cg::Color sourceListColor() {
    return cg::Color::rgb(0.8196078431372549, 0.8431372549019608, 0.8862745098039215, 1,
                          cg::ColorSpace::genericRGB());
}

bool gvIsEqualToColor(const cg::Color &a, const cg::Color &b) {
    // The address test makes an object equal to itself without comparing contents.
    return &a == &b || a == b;
}
