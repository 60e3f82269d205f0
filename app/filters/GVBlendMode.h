#pragma once

#include "ci/CIBlendKernel.h"
#include "ci/CIFilter.h"

#include <QHash>
#include <QString>
#include <cstdint>

// The one table of blend modes: each number with its scripting name, display name, CSS keyword, PSD
// key and compositing filter. -1 is pass-through (groups), 0 … 27 the drawing blend modes, 501 and
// 504 … 512 the system's own modes.
//
// Modes 21, 26 and 27 have two scripting names each; the first one ("destinationOver", "plusDarker",
// "plusLighter") is the stored and shown name, the other ("destintionOver", "linearBurn",
// "linearDodge") is accepted when reading.

// The shared name-to-number table (42 names), built once.
const QHash<QString, int> &GVBlendModeLookupTable();
// The number stored under exactly that name; 0 for an unknown or empty name.
int GVBlendModeForString(const QString &name);
// The canonical scripting name of the number, or "unknown".
QString GVStringForBlendMode(int mode);
// The number for a name typed by a user or a script: spaces removed and case ignored; 0 when none.
int GVBlendModeForScriptingString(const QString &text);
// The display name made from the scripting name ("colorDodge" → "Color Dodge"; unknown → "Unknown").
QString GVLocalizedNameForBlendMode(int mode);
// The CSS mix-blend-mode keyword for 0 … 15; "normal" (after a log line) for every other number.
QString GVCSSStringForBlendMode(int mode);

// A PSD key: four characters as a 32-bit number, the first character in the most significant byte.
using GVPSDKey = uint32_t;
constexpr GVPSDKey GVPSDKeyFromChars(const char (&c)[5]) {
    return (GVPSDKey(uint8_t(c[0])) << 24) | (GVPSDKey(uint8_t(c[1])) << 16) |
           (GVPSDKey(uint8_t(c[2])) << 8) | GVPSDKey(uint8_t(c[3]));
}
// The PSD key of every mode the format has a key for ("pass" for pass-through, "fsub" for subtract,
// "lddg" for linear dodge, ...), "norm" for every other number.
GVPSDKey GVPSBlendModeForCGBlendMode(int mode);
// The number of a PSD key, the inverse of the above ("pass" gives -1); every other key gives 0.
int GVCGBlendModeForPSBlendMode(GVPSDKey key);
// Whether the key names a mode of the table ("norm" and "pass" included).
bool GVPSBlendModeIsKnown(GVPSDKey key);

// A new compositing filter for the number. The caller sets "inputImage" to what goes on top and
// "inputBackgroundImage" to what lies below, and reads "outputImage". Numbers without a filter of
// their own (0, -1 and unknown numbers) give source-over; 16, 18 and 19 give the Porter-Duff clear,
// source-in and source-out compositing.
ci::CIFilterPtr GVCIFilterForCGBlendMode(int mode);

// The per-pixel arithmetic of the number's compositing filter as a row function over premultiplied
// RGBA floats (source, destination, out, pixel count), the same function the filter runs. Empty for
// numbers whose filter is plain source-over (0, -1, 502, 503 and unknown numbers) and for a filter
// without such a function.
ci::CIBlendKernel::Function GVBlendRowFunctionForCGBlendMode(int mode);
