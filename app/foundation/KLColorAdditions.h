#pragma once

#include "cg/Color.h"
#include "ci/CIColor.h"

#include <QString>
#include <cstdint>

// What the system adds to the platform colour: hexadecimal and CSS text, the picker's colour names,
// filter colours, matching and assigning colour spaces, premultiplied pixels and a few fixed colours.
// Stateless apart from constant tables; any thread.

// ---- Hexadecimal text ----
// A device-RGB colour of exactly six hexadecimal digits after an optional "#", alpha 1; none otherwise.
cg::Color colorWithHex(const QString &text);
// A colour of three, six, seven or eight digits after an optional "#" (eight: the last pair is alpha;
// a seventh digit alone is ignored), in the given space or device RGB; none for other lengths.
cg::Color klColorWithHex(const QString &text, const cg::ColorSpaceRef &profile);
// A generic-RGB colour of three or six digits after an optional "#", alpha 1; none otherwise.
cg::Color webColor(const QString &text);
// Six lower-case digits of the colour in sRGB, each component times 255 truncated.
QString hexValue(const cg::Color &color);
// Six (or with alpha eight) lower-case digits of the colour in the space (sRGB when none), each
// component times 255 rounded to nearest, ties to even.
QString hexValueUsingProfile(const cg::Color &color, const cg::ColorSpaceRef &profile,
                             bool withAlpha = false);
// Six digits without "#" for a colour-picker name ("dark blue", "orvia", a CSS keyword), a random
// colour for "random" and "rand", one of a fixed list for "sandwich" and "apple"; a null text for
// a name the picker does not know.
QString hexColorForCSSName(const QString &name);
// The light blue of selections, "3875D7".
cg::Color automatorLightBlueColor();

// ---- CSS text ----
// "rgba(r, g, b, a)" of the colour in sRGB, red, green and blue out of 255 rounded half away from
// zero, alpha with six decimals.
QString CSSRGBAString(const cg::Color &color);
// The older reader of "rgb(r, g, b)" and "rgba(r, g, b, a)" text only (generic RGB); any other text
// gives pure blue.
cg::Color colorWithCSSString(const QString &text);

// ---- Filter colours ----
// The filter colour of a colour: an RGB colour keeps its own space; any other is converted into
// device RGB (for interface drawing) or generic RGB.
ci::CIColor CIColor(const cg::Color &color);
ci::CIColor CIColorIsForUI(const cg::Color &color, bool forUI);
ci::CIColor klCIColor(const cg::Color &color);
ci::CIColor klCIColorIsForUI(const cg::Color &color, bool forUI);
// The filter colour of the colour matched into the space.
ci::CIColor klCIColorWithColorSpace(const cg::Color &color, const cg::ColorSpaceRef &space);
// A generic-RGB colour of the filter colour's four numbers.
cg::Color NSColor(const ci::CIColor &color);
// The 32-bit pixel of the filter colour: alpha, blue, green, red from the high byte down (so red is
// the first byte in memory), each times 255 truncated.
uint32_t gvPixel(const ci::CIColor &color);

// ---- Matching and assigning ----
// The colour converted into the space: the appearance stays, the numbers change.
cg::Color gvColorByMatchingToColorSpace(const cg::Color &color, const cg::ColorSpaceRef &space);
// The same numbers re-tagged with the (RGB) space: grey (w, a) becomes (w, w, w, a); a colour of any
// other component count is matched instead.
cg::Color gvColorByAssigningToColorSpace(const cg::Color &color, const cg::ColorSpaceRef &space);
cg::Color klColorWithColorSpace(const cg::ColorSpaceRef &space, double red, double green, double blue,
                                double alpha);
// A colour from hue, saturation and brightness (each 0...1) in the RGB space.
cg::Color klColorWithColorSpaceHueSaturationBrightnessAlpha(const cg::ColorSpaceRef &space, double hue,
                                                            double saturation, double brightness,
                                                            double alpha);
// Hue, saturation and brightness (hexcone model, each 0...1) of red, green and blue, and back.
void klRGBToHSB(double red, double green, double blue, double *hue, double *saturation, double *brightness);
void klHSBToRGB(double hue, double saturation, double brightness, double rgb[3]);
// Hue, saturation, brightness and alpha of an RGB colour as its numbers stand (a grey colour counts
// as r = g = b); false, all zero, for an invalid colour or one of another model.
bool klGetHueSaturationBrightnessAlpha(const cg::Color &color, double *hue, double *saturation,
                                       double *brightness, double *alpha);
// The colour's numbers in the screen's space, re-tagged as sRGB.
cg::Color klFlattendColor(const cg::Color &color);

// ---- Pixels and numbers ----
// The unpremultiplied colour of a premultiplied 8-bit pixel (red the low byte, alpha the high one).
cg::Color colorWithPremultipliedPixel(uint32_t pixel, const cg::ColorSpaceRef &space);
// The unpremultiplied colour of four premultiplied 16-bit lanes, red the lowest.
cg::Color colorWithPremultipliedPixel16(uint64_t pixel, const cg::ColorSpaceRef &space);
// The four floats as they are (no unpremultiplying).
cg::Color colorWithPremultipliedPixelF(const float pixel[4], const cg::ColorSpaceRef &space);
// 0xAARRGGBB of the colour in sRGB, each times 255 truncated.
uint32_t intValue(const cg::Color &color);

// ---- Other colours ----
// The generic-RGB complement of the colour with the given alpha.
cg::Color invertedColorWithAlpha(const cg::Color &color, double alpha);
// The colour with its hue turned half way round (saturation, brightness and alpha kept).
cg::Color colorWithInvertedHue(const cg::Color &color);
ci::CIColor colorWithInvertedHue(const ci::CIColor &color);
// A device-RGB colour of three uniform numbers from the process's 48-bit generator, alpha 1.
cg::Color randomColor();
// Grey (1 - white) under the dark appearance ("darkAqua"), grey white otherwise, with the alpha.
cg::Color dankColorWithWhite(double white, double alpha);
cg::Color dankColorWithWhite(double white, double alpha, const QString &appearanceName);
// The background of source lists.
cg::Color sourceListColor();
// True when the two colours are equal by value.
bool gvIsEqualToColor(const cg::Color &a, const cg::Color &b);
