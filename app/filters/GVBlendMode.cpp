/*
 * Translates blend mode numbers to and from names, CSS keywords and PSD keys, and turns them into
 * something that composites. Everything reads one constant table, so a mode is added or changed in
 * its row. A mode drawn by an own filter must also appear in the factory table, and its row
 * function may need a branch or an entry in the set of pixel kernels. Unknown input mostly falls
 * back to mode 0, normal, so a result of 0 alone does not prove that the input was recognised.
 */
#include "filters/GVBlendMode.h"

#include "filters/GVClearBlendMode.h"
#include "filters/GVCopyBlendMode.h"
#include "filters/GVCopyOpaqueOnlyBlendMode.h"
#include "filters/GVDarkerColorBlendMode.h"
#include "filters/GVDestinationAtopFilter.h"
#include "filters/GVDestinationInBlendMode.h"
#include "filters/GVDestinationOutFilter.h"
#include "filters/GVDestinationOverBlendMode.h"
#include "filters/GVFilterFrame.h"
#include "filters/GVHardMixBlendMode.h"
#include "filters/GVLighterColorBlendMode.h"
#include "filters/GVLinearLightBlendMode.h"
#include "filters/GVMaskBlendMode.h"
#include "filters/GVPorterDuffXORBlendMode.h"
#include "filters/GVSourceAtopBlendMode.h"
#include "filters/GVVividLightBlendMode.h"
#include "ns/Log.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <functional>

namespace {

// One mode in each vocabulary. A null name marks an unused row: if the array is declared longer
// than its list, the spare rows are zero-filled and would carry mode 0, so the loops test the name
// first.
struct Row {
    int mode;
    const char *name;
    const char *alias; // a second name accepted when reading
    const char *css;   // CSS keyword, or null
    const char *psd;   // PSD key of the mode, both ways, or null for "norm"
    // The implementation is found by this name, both for the filter and for the row function.
    const char *filter;
};

// Filter names beginning with "GV" are own filters; the others are the engine's filters.
constexpr std::array<Row, 39> kRows{{
    {-1, "passThrough", nullptr, nullptr, "pass", "CISourceOverCompositing"},
    {0, "normal", nullptr, "normal", "norm", "CISourceOverCompositing"},
    {1, "multiply", nullptr, "multiply", "mul ", "CIMultiplyBlendMode"},
    {2, "screen", nullptr, "screen", "scrn", "CIScreenBlendMode"},
    {3, "overlay", nullptr, "overlay", "over", "CIOverlayBlendMode"},
    {4, "darken", nullptr, "darken", "dark", "CIDarkenBlendMode"},
    {5, "lighten", nullptr, "lighten", "lite", "CILightenBlendMode"},
    {6, "colorDodge", nullptr, "color-dodge", "div ", "CIColorDodgeBlendMode"},
    {7, "colorBurn", nullptr, "color-burn", "idiv", "CIColorBurnBlendMode"},
    {8, "softLight", nullptr, "soft-light", "sLit", "CISoftLightBlendMode"},
    {9, "hardLight", nullptr, "hard-light", "hLit", "CIHardLightBlendMode"},
    {10, "difference", nullptr, "difference", "diff", "CIDifferenceBlendMode"},
    {11, "exclusion", nullptr, "exclusion", "smud", "CIExclusionBlendMode"},
    {12, "hue", nullptr, "hue", "hue ", "CIHueBlendMode"},
    {13, "saturation", nullptr, "saturation", "sat ", "CISaturationBlendMode"},
    {14, "color", nullptr, "color", "colr", "CIColorBlendMode"},
    {15, "luminosity", nullptr, "luminosity", "lum ", "CILuminosityBlendMode"},
    {16, "clear", nullptr, nullptr, nullptr, "GVClearBlendMode"},
    {17, "copy", nullptr, nullptr, nullptr, "GVCopyBlendMode"},
    {18, "sourceIn", nullptr, nullptr, nullptr, "CISourceInCompositing"},
    {19, "sourceOut", nullptr, nullptr, nullptr, "CISourceOutCompositing"},
    {20, "sourceAtop", nullptr, nullptr, nullptr, "GVSourceAtopBlendMode"},
    {21, "destinationOver", "destintionOver", nullptr, nullptr, "GVDestinationOverBlendMode"},
    {22, "destinationIn", nullptr, nullptr, nullptr, "GVDestinationInBlendMode"},
    {23, "destinationOut", nullptr, nullptr, nullptr, "GVDestinationOutFilter"},
    {24, "destinationAtop", nullptr, nullptr, nullptr, "GVDestinationAtopFilter"},
    {25, "xor", nullptr, nullptr, nullptr, "GVPorterDuffXORBlendMode"},
    {26, "plusDarker", "linearBurn", nullptr, "lbrn", "CILinearBurnBlendMode"},
    {27, "plusLighter", "linearDodge", nullptr, "lddg", "CILinearDodgeBlendMode"},
    {501, "divide", nullptr, nullptr, "fdiv", "CIDivideBlendMode"},
    {504, "lighterColor", nullptr, nullptr, "lgCl", "GVLighterColorBlendMode"},
    {505, "darkerColor", nullptr, nullptr, "dkCl", "GVDarkerColorBlendMode"},
    {506, "subtract", nullptr, nullptr, "fsub", "CISubtractBlendMode"},
    {507, "hardmix", nullptr, nullptr, "hMix", "GVHardMixBlendMode"},
    {508, "mask", nullptr, nullptr, nullptr, "GVMaskBlendMode"},
    {509, "pinLight", nullptr, nullptr, "pLit", "CIPinLightBlendMode"},
    {510, "vividLight", nullptr, nullptr, "vLit", "GVVividLightBlendMode"},
    {511, "linearLight", nullptr, nullptr, "lLit", "GVLinearLightBlendMode"},
    {512, "copyOpaqueOnly", nullptr, nullptr, nullptr, "GVCopyOpaqueOnlyBlendMode"},
}};

// Linear search by number, needed because the numbers start at -1 and have gaps. The pointer is
// into the constant table, so it stays valid; a number such as 502, which has no row, gives null.
const Row *rowFor(int mode) {
    for (const Row &row : kRows)
        if (row.name && row.mode == mode) return &row;
    return nullptr;
}

} // namespace

const QHash<QString, int> &GVBlendModeLookupTable() {
    // Built on the first call, which the language makes thread-safe, and only read after that, so
    // callers may keep the reference.
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        for (const Row &row : kRows) {
            if (!row.name) continue;
            t.insert(QString::fromLatin1(row.name), row.mode);
            // Both spellings lead to one number: "plusDarker" and "linearBurn" each give 26.
            if (row.alias) t.insert(QString::fromLatin1(row.alias), row.mode);
        }
        return t;
    }();
    return table;
}

// The match is exact, including case: "colorDodge" gives 6 but "colordodge" gives 0. Text typed by
// people belongs in GVBlendModeForScriptingString.
int GVBlendModeForString(const QString &name) {
    return GVBlendModeLookupTable().value(name, 0);
}

// Aliases are not returned, so a name may change on a round trip: "linearDodge" reads as 27, and
// 27 is written as "plusLighter".
QString GVStringForBlendMode(int mode) {
    const Row *row = rowFor(mode);
    return row ? QString::fromLatin1(row->name) : QStringLiteral("unknown");
}

int GVBlendModeForScriptingString(const QString &text) {
    if (text.isEmpty()) return 0;
    QString wanted = text;
    // Only the space character is removed. "Color Dodge" becomes "colordodge" and matches mode 6,
    // while "color-dodge" keeps its hyphen, matches no row and gives 0.
    wanted.remove(QLatin1Char(' '));
    wanted = wanted.toLower();
    // Table order decides between names, so that the answer does not depend on hashing.
    for (const Row &row : kRows) {
        if (!row.name) continue;
        if (QString::fromLatin1(row.name).toLower() == wanted) return row.mode;
        if (row.alias && QString::fromLatin1(row.alias).toLower() == wanted) return row.mode;
    }
    return 0;
}

// Splits the scripting name before its capitals and then capitalises each word. "plusDarker"
// becomes "plus Darker", then "Plus Darker"; "hardmix" has no capital inside and stays one word,
// "Hardmix".
QString GVLocalizedNameForBlendMode(int mode) {
    const QString name = GVStringForBlendMode(mode);
    QString spaced;
    for (QChar c : name) {
        // Codes up to 96 cover the capitals (65 to 90) but also digits, so a digit in a name would
        // start a new word too.
        if (c.unicode() <= 96) spaced += QLatin1Char(' ');
        spaced += c;
    }
    // Skipping empty parts guarantees that every word has a first character for the loop below to
    // change.
    QStringList words = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

QString GVCSSStringForBlendMode(int mode) {
    // Holds only the rows that have a keyword, so a mode without one misses here and takes the
    // logged fallback. Pass-through (-1) is such a mode: it logs "Pass Through" and returns
    // "normal".
    static const QHash<int, QString> css = [] {
        QHash<int, QString> t;
        for (const Row &row : kRows)
            if (row.name && row.css) t.insert(row.mode, QString::fromLatin1(row.css));
        return t;
    }();
    const auto it = css.constFind(mode);
    if (it != css.constEnd()) return it.value();
    ns::log(QStringLiteral("No CSS Blend mode for %1, using normal instead")
                .arg(GVLocalizedNameForBlendMode(mode)));
    return QStringLiteral("normal");
}

GVPSDKey GVPSBlendModeForCGBlendMode(int mode) {
    const Row *row = rowFor(mode);
    // An unknown number and a mode without a key both become "norm", so writing such a mode to PSD
    // and reading it back gives 0.
    if (!row || !row->psd) return GVPSDKeyFromChars("norm");
    const char *k = row->psd;
    // Each character goes through uint8_t so that it cannot be sign-extended, and is widened to 32
    // bits before the shift. "mul " packs to 0x6D756C20.
    return (GVPSDKey(uint8_t(k[0])) << 24) | (GVPSDKey(uint8_t(k[1])) << 16) |
           (GVPSDKey(uint8_t(k[2])) << 8) | GVPSDKey(uint8_t(k[3]));
}

int GVCGBlendModeForPSBlendMode(GVPSDKey key) {
    for (const Row &row : kRows) {
        // Rows without a key would encode as "norm", so skipping them keeps the answer for "norm"
        // at 0 whatever the order of the table.
        if (!row.name || !row.psd) continue;
        // Comparing with the packed result of the forward function keeps both directions on the
        // same byte order.
        if (GVPSBlendModeForCGBlendMode(row.mode) == key) return row.mode;
    }
    return 0;
}

bool GVPSBlendModeIsKnown(GVPSDKey key) {
    // "norm" needs its own test because its number, 0, is also the answer for a key that is not
    // found. "pass" gives -1, which is not 0 and so counts as known.
    return key == GVPSDKeyFromChars("norm") || GVCGBlendModeForPSBlendMode(key) != 0;
}

ci::CIFilterPtr GVCIFilterForCGBlendMode(int mode) {
    // The own compositing filters, made directly from this fixed table; every other name is one of
    // the engine's filters.
    static const QHash<QString, std::function<ci::CIFilterPtr()>> own = {
        {QStringLiteral("GVClearBlendMode"), [] { return std::make_shared<GVClearBlendMode>(); }},
        {QStringLiteral("GVCopyBlendMode"), [] { return std::make_shared<GVCopyBlendMode>(); }},
        {QStringLiteral("GVSourceAtopBlendMode"), [] { return std::make_shared<GVSourceAtopBlendMode>(); }},
        {QStringLiteral("GVDestinationOverBlendMode"),
         [] { return std::make_shared<GVDestinationOverBlendMode>(); }},
        {QStringLiteral("GVDestinationInBlendMode"),
         [] { return std::make_shared<GVDestinationInBlendMode>(); }},
        {QStringLiteral("GVDestinationOutFilter"), [] { return std::make_shared<GVDestinationOutFilter>(); }},
        {QStringLiteral("GVDestinationAtopFilter"),
         [] { return std::make_shared<GVDestinationAtopFilter>(); }},
        {QStringLiteral("GVPorterDuffXORBlendMode"),
         [] { return std::make_shared<GVPorterDuffXORBlendMode>(); }},
        {QStringLiteral("GVLighterColorBlendMode"),
         [] { return std::make_shared<GVLighterColorBlendMode>(); }},
        {QStringLiteral("GVDarkerColorBlendMode"), [] { return std::make_shared<GVDarkerColorBlendMode>(); }},
        {QStringLiteral("GVHardMixBlendMode"), [] { return std::make_shared<GVHardMixBlendMode>(); }},
        {QStringLiteral("GVMaskBlendMode"), [] { return std::make_shared<GVMaskBlendMode>(); }},
        {QStringLiteral("GVVividLightBlendMode"), [] { return std::make_shared<GVVividLightBlendMode>(); }},
        {QStringLiteral("GVLinearLightBlendMode"), [] { return std::make_shared<GVLinearLightBlendMode>(); }},
        {QStringLiteral("GVCopyOpaqueOnlyBlendMode"),
         [] { return std::make_shared<GVCopyOpaqueOnlyBlendMode>(); }},
    };
    const Row *row = rowFor(mode);
    // A number without a row is composited as source-over.
    const QString name = QString::fromLatin1(row ? row->filter : "CISourceOverCompositing");
    ci::CIFilterPtr filter;
    // Own filters come straight from their factories and do not depend on having been registered
    // by name. A new own filter that is missing from the table above would be looked up by name
    // instead.
    if (const auto it = own.constFind(name); it != own.constEnd())
        filter = it.value()();
    else
        filter = ci::CIFilter::filterWithName(name);
    // If the chosen filter cannot be made, the layer is still composited, but as plain
    // source-over.
    if (!filter) filter = ci::CIFilter::filterWithName(QStringLiteral("CISourceOverCompositing"));
    return filter;
}

// Tries the sources in turn: a kernel known under the filter's name, the operators used by certain
// own filters, then an own kernel named after the filter. The result may be empty, so callers must
// test it before calling it.
ci::CIBlendKernel::Function GVBlendRowFunctionForCGBlendMode(int mode) {
    const Row *row = rowFor(mode);
    // Normal leaves before any lookup, and the empty result tells the caller that no special
    // arithmetic applies.
    if (!row || mode == 0) return {};
    const QString name = QString::fromLatin1(row->filter);
    if (const auto kernel = ci::CIBlendKernel::kernelForFilterName(name)) return kernel->function();
    // The own filters that compose with the engine's operators rather than a kernel of their own.
    if (name == QLatin1String("GVClearBlendMode")) return ci::CIBlendKernel::clear()->function();
    if (name == QLatin1String("GVDestinationAtopFilter"))
        return ci::CIBlendKernel::destinationAtop()->function();
    if (name == QLatin1String("GVPorterDuffXORBlendMode"))
        return ci::CIBlendKernel::exclusiveOr()->function();
    if (name == QLatin1String("GVMaskBlendMode")) {
        // The destination through the source as a mask (its first component), as the filter's
        // blend-with-mask over an empty image gives.
        return [](const float *s, const float *d, float *o, int n) {
            // One mask value scales all four premultiplied components, which keeps colour and
            // alpha in step. A mask of 0.25 over the destination 0.8, 0.4, 0.2, 0.8 gives 0.2,
            // 0.1, 0.05, 0.2. The output may overwrite the destination but not the source, because
            // s[0] is read again for each component.
            for (int i = 0; i < n; ++i, s += 4, d += 4, o += 4)
                for (int c = 0; c < 4; ++c)
                    o[c] = d[c] * std::clamp(s[0], 0.0f, 1.0f);
        };
    }
    // "GVHardMixBlendMode" thus looks for "GVHardMixBlendModeKernel", so the kernel names must
    // follow this pattern.
    const QString kernelName = name + QStringLiteral("Kernel");
    // The own filters whose kernels read two images pixel by pixel; the others are blend kernels.
    static const QSet<QString> pixelKernels = {
        QStringLiteral("GVCopyBlendMode"),          QStringLiteral("GVCopyOpaqueOnlyBlendMode"),
        QStringLiteral("GVDestinationInBlendMode"), QStringLiteral("GVDestinationOverBlendMode"),
        QStringLiteral("GVLighterColorBlendMode"),  QStringLiteral("GVSourceAtopBlendMode")};
    // The lookup asks for a kernel of a given class, so a new own filter whose kernel reads two
    // images must be added to the set above; otherwise it is requested as a blend kernel.
    const bool pixel = pixelKernels.contains(name);
    const GVKernelRef kernel =
        GVMetalKernelNamedOfClass(kernelName, pixel ? GVKernel::Class::General : GVKernel::Class::Blend);
    if (!kernel) return {};
    // A blend kernel's function already has the required form and is returned as it is.
    if (kernel->blendKernel()) return kernel->blendKernel()->function();
    if (const GVKernel::PixelFunction f = kernel->pixelFunction()) {
        // Pixel kernels of two images take the background first.
        return [f](const float *s, const float *d, float *o, int n) {
            // The row function receives the source first, so the order is swapped here. Without
            // the swap, an asymmetric mode such as source-atop would treat the layer as its
            // background.
            const float *inputs[2] = {d, s};
            f(inputs, o, n, 0, 0, {});
        };
    }
    return {};
}
