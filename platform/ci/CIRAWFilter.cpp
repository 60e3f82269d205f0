/*
 * Develops a camera RAW file into a bitmap through LibRaw. A first opening reads only the size,
 * camera and as-shot light of the file, from which the starting adjustments are filled in. Asking
 * for an image runs decode(), which opens the file again and keeps its 16-bit linear RGB samples,
 * and then develop(), which applies the adjustments to those samples row by row. The kept samples
 * are reused until draft mode or one of the two noise reduction settings changes, so other
 * adjustments cost only the second step. Two range tables decide which property names exist, their
 * limits and their starting values.
 */
#include "ci/CIRAWFilter.h"

#include "cg/BitmapFormat.h"
#include "cg/ColorSpace.h"
#include "ci/CIWhiteBalance.h"
#include "ns/Dispatch.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <libraw/libraw.h>

namespace ci {

namespace {

// The one error for both a failed opening and a failed decode; its message carries the file name
// without the folder.
ns::Error unreadable(const QString &path) {
    return ns::Error(QStringLiteral("NSCocoaErrorDomain"), 259,
                     QStringLiteral("The file “%1” could not be opened.").arg(QFileInfo(path).fileName()));
}

// Sets the parameters that stay the same for every decode, apart from the half-size switch of
// draft mode. decode() adds the two noise parameters afterwards, and all of them must be in place
// before dcraw_process() runs.
void setUp(LibRaw &raw, bool draft) {
    libraw_output_params_t &params = raw.imgdata.params;
    params.output_bps = 16;
    // Linear output in sRGB primaries, no automatic brightening, the camera's own white balance.
    params.gamm[0] = 1;
    params.gamm[1] = 1;
    params.no_auto_bright = 1;
    params.output_color = 1;
    params.use_camera_wb = 1;
    params.user_qual = 3;
    params.half_size = draft ? 1 : 0;
}

// The ranges of the older input keys (minimum, maximum, slider minimum, slider maximum, default).
struct KeyRange {
    const QString *key;
    const char *property;
    CIRAWAttribute attribute;
};

// Built on the first call and shared from then on, so callers that need other values must change a
// copy. The row order matters only for lookup, as each property and each key appears once.
const std::vector<KeyRange> &keyRanges() {
    static const std::vector<KeyRange> ranges = {
        {&kCIInputEVKey, "exposure", {-5, 5, -5, 5, 0, QStringLiteral("The exposure adjustment in EV.")}},
        {&kCIInputBiasKey,
         "shadowBias",
         {0, 0.1, 0, 0.1, 0, QStringLiteral("A black offset: values below it become black.")}},
        {&kCIInputBoostKey,
         "boostAmount",
         {0, 1, 0, 1, 0,
          QStringLiteral("How much of the tone curve is applied (0 keeps the values linear).")}},
        {&kCIInputBoostShadowAmountKey,
         "boostShadowAmount",
         {0, 2, 0, 2, 1, QStringLiteral("How much the tone curve lifts the shadows.")}},
        {&kCIInputLuminanceNoiseReductionAmountKey,
         "luminanceNoiseReductionAmount",
         {0, 1, 0, 1, 0, QStringLiteral("The amount of luminance noise reduction.")}},
        {&kCIInputColorNoiseReductionAmountKey,
         "colorNoiseReductionAmount",
         {0, 1, 0, 1, 0, QStringLiteral("The amount of colour noise reduction.")}},
        {&kCIInputNeutralTemperatureKey,
         "neutralTemperature",
         {2000, 15000, 2000, 15000, 6500, QStringLiteral("The colour temperature of the light, in kelvin.")}},
        {&kCIInputNeutralTintKey,
         "neutralTint",
         {-150, 150, -150, 150, 0,
          QStringLiteral("The tint of the light: negative to green, positive to magenta.")}},
        {&kCIInputBaselineExposureKey,
         "baselineExposure",
         {-5, 5, -5, 5, 0, QStringLiteral("The camera's baseline exposure in EV.")}},
        {&kCIInputNoiseReductionSharpnessAmountKey,
         "sharpnessAmount",
         {0, 1, 0, 1, 0, QStringLiteral("The amount of sharpening of the luminance.")}},
    };
    return ranges;
}

// The ranges of the adjustments without an older key.
struct PlainRange {
    const char *property;
    double minimum, maximum, defaultValue;
};
// The switches are stored as numbers too: 0 is off and 1 is on, so gamut mapping starts switched
// on.
constexpr PlainRange kPlainRanges[] = {
    {"contrastAmount", 0, 1, 0},
    {"detailAmount", 0, 3, 0},
    {"localToneMapAmount", 0, 1, 0},
    {"moireReductionAmount", 0, 1, 0},
    {"extendedDynamicRangeAmount", 0, 2, 0},
    {"lensCorrectionEnabled", 0, 1, 0},
    {"gamutMappingEnabled", 0, 1, 1},
};

// Looks a property up in both tables. False means the name is unknown, and the three outputs are
// then left as they were.
bool rangeOf(const QString &property, double &minimum, double &maximum, double &defaultValue) {
    for (const KeyRange &range : keyRanges())
        if (property == QLatin1String(range.property)) {
            minimum = range.attribute.minimum;
            maximum = range.attribute.maximum;
            defaultValue = range.attribute.defaultValue;
            return true;
        }
    for (const PlainRange &range : kPlainRanges)
        if (property == QLatin1String(range.property)) {
            minimum = range.minimum;
            maximum = range.maximum;
            defaultValue = range.defaultValue;
            return true;
        }
    return false;
}

// The white point of a linear sRGB colour.
QPointF whitePointOfRGB(double r, double g, double b) {
    // Linear sRGB to XYZ, then to x and y by dividing by the sum. For r = g = b = 1 this gives X
    // 0.9505, Y 1 and Z 1.0888, so x = 0.3127 and y = 0.3290, the D65 white of sRGB.
    const double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double Z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double sum = X + Y + Z;
    // Black has no chromaticity; the null point avoids a division by zero.
    return sum > 0 ? QPointF(X / sum, Y / sum) : QPointF();
}

double smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    // 0, 0.5 and 1 stay where they are, values between are pushed away from the middle: 0.25
    // becomes 0.156 and 0.75 becomes 0.844.
    return x * x * (3 - 2 * x);
}

// Our tone curve in linear light: a gain of two with a soft shoulder (extended Reinhard, white at 4),
// its shadows lifted by a power below one as the shadow amount rises.
double boosted(double v, double shadowAmount) {
    const double lifted = v * 2;
    // White (v = 1) is lifted to 2 and comes out as 2 · 1.125 / 3 = 0.75; the curve reaches 1 only
    // at v = 2, which leaves room for highlights.
    double curve = lifted * (1 + lifted / 16) / (1 + lifted);
    // The power is limited to values between 0 and 1: a negative base would give NaN, and above 1
    // the same power would darken instead of lift. With an amount of 1 the exponent is 0.8, so v =
    // 0.18 goes from 0.271 to about 0.35.
    if (shadowAmount > 0 && curve > 0 && curve < 1) curve = std::pow(curve, 1 / (1 + 0.25 * shadowAmount));
    return curve;
}

} // namespace

CIRAWFilter::~CIRAWFilter() = default;

// Only the file's description is read here, not its pixels. This LibRaw object is dropped at the
// end and decode() opens the path again, so the file has to stay in place for as long as images
// are wanted.
std::shared_ptr<CIRAWFilter> CIRAWFilter::filterWithImageURL(const QString &path, ns::Error *error) {
    auto raw = std::make_unique<LibRaw>();
    if (raw->open_file(QFile::encodeName(path).constData()) != LIBRAW_SUCCESS ||
        raw->imgdata.sizes.width == 0) {
        if (error) *error = unreadable(path);
        return nullptr;
    }
    std::shared_ptr<CIRAWFilter> filter(new CIRAWFilter);
    filter->path_ = path;
    const libraw_image_sizes_t &sizes = raw->imgdata.sizes;
    // LibRaw's flips 5 and 6 are quarter turns, which swap width and height.
    const bool turned = sizes.flip == 5 || sizes.flip == 6;
    filter->nativeSize_ = turned ? QSize(sizes.height, sizes.width) : QSize(sizes.width, sizes.height);
    filter->make_ = QString::fromUtf8(raw->imgdata.idata.make);
    filter->model_ = QString::fromUtf8(raw->imgdata.idata.model);
    const unsigned maximum = raw->imgdata.color.maximum;
    // The number of bits that holds the largest sample: a maximum of 16383 gives log2(16384) = 14.
    // Without a maximum 16 is taken.
    filter->bitsPerSample_ = maximum > 0 ? std::max(1, int(std::ceil(std::log2(double(maximum) + 1)))) : 16;
    filter->baselineExposure_ = raw->imgdata.color.dng_levels.baseline_exposure;
    if (!std::isfinite(filter->baselineExposure_)) filter->baselineExposure_ = 0;
    // The as-shot light: the camera's reading of a neutral (the inverse of its white-balance
    // multipliers), scaled by the daylight multipliers of its colour matrix, in linear sRGB.
    const libraw_colordata_t &color = raw->imgdata.color;
    double light[3] = {0, 0, 0};
    bool known = true;
    // All three channels need positive multipliers, as each is divided by or scales the estimate
    // below.
    for (int c = 0; c < 3; ++c)
        known = known && color.cam_mul[c] > 0 && color.pre_mul[c] > 0;
    if (known) {
        double camera[3];
        for (int c = 0; c < 3; ++c)
            camera[c] = color.pre_mul[c] / color.cam_mul[c];
        // Only the first three columns of the camera matrix are used, so a fourth camera colour
        // plays no part in the estimate.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                light[r] += color.rgb_cam[r][c] * camera[c];
    }
    // Its temperature and tint, on the same isotherms as the temperature-and-tint filter's.
    double kelvin = 6500, tint = 0;
    // Each test guards the next, so the conversion sees only a light with three positive
    // components. If anything fails, temperature and tint go back to the defaults together, since
    // one of them alone would describe a different light.
    if (!(known && light[0] > 0 && light[1] > 0 && light[2] > 0 &&
          CITemperatureAndTintForWhitePoint(whitePointOfRGB(light[0], light[1], light[2]), &kelvin, &tint) &&
          std::isfinite(kelvin) && std::isfinite(tint))) {
        kelvin = 6500;
        tint = 0;
    }
    // The limits are those of the range table. The as-shot values can therefore be set again
    // through setValueForKey() without being altered, and develop() then skips the white balance.
    filter->asShotTemperature_ = std::clamp(kelvin, 2000.0, 15000.0);
    filter->asShotTint_ = std::clamp(tint, -150.0, 150.0);
    for (const KeyRange &range : keyRanges())
        filter->adjustments_.insert(QLatin1String(range.property), range.attribute.defaultValue);
    for (const PlainRange &range : kPlainRanges)
        filter->adjustments_.insert(QLatin1String(range.property), range.defaultValue);
    // These must follow the loops above, which have just stored the table's general 6500 and 0
    // under the same names.
    filter->adjustments_.insert(QStringLiteral("neutralTemperature"), filter->asShotTemperature_);
    filter->adjustments_.insert(QStringLiteral("neutralTint"), filter->asShotTint_);
    return filter;
}

QString CIRAWFilter::decoderVersion() {
    return QString::fromLatin1(LibRaw::version());
}

// The size is that of the full-quality picture, whatever draft mode or scale factor is set.
QVariantMap CIRAWFilter::properties() const {
    QVariantMap tiff;
    tiff.insert(QStringLiteral("Make"), make_);
    tiff.insert(QStringLiteral("Model"), model_);
    QVariantMap properties;
    properties.insert(QStringLiteral("{TIFF}"), tiff);
    properties.insert(QStringLiteral("Depth"), bitsPerSample_);
    properties.insert(QStringLiteral("PixelWidth"), nativeSize_.width());
    properties.insert(QStringLiteral("PixelHeight"), nativeSize_.height());
    return properties;
}

// Nothing is decoded here; the next image request sees that the kept samples were made in the
// other mode and decodes again.
void CIRAWFilter::setDraftModeEnabled(bool draft) {
    draftMode_ = draft;
}

// Each name has to match one in the range tables, or setValueForKey() would refuse it. The
// extended dynamic range amount can be set and read but is not part of this list.
QStringList CIRAWFilter::settingsPropertyNames() {
    return {QStringLiteral("shadowBias"),
            QStringLiteral("boostAmount"),
            QStringLiteral("boostShadowAmount"),
            QStringLiteral("colorNoiseReductionAmount"),
            QStringLiteral("sharpnessAmount"),
            QStringLiteral("exposure"),
            QStringLiteral("neutralTemperature"),
            QStringLiteral("neutralTint"),
            QStringLiteral("luminanceNoiseReductionAmount"),
            QStringLiteral("baselineExposure"),
            QStringLiteral("contrastAmount"),
            QStringLiteral("detailAmount"),
            QStringLiteral("localToneMapAmount"),
            QStringLiteral("moireReductionAmount"),
            QStringLiteral("lensCorrectionEnabled"),
            QStringLiteral("gamutMappingEnabled")};
}

// Exposure and baseline exposure live in their own members, which the plain setters also write, so
// they must be read from there and not from the adjustments table.
QVariant CIRAWFilter::valueForKey(const QString &property) const {
    if (property == QLatin1String("exposure")) return exposure_;
    if (property == QLatin1String("baselineExposure")) return baselineExposure_;
    // The switches answer a bool, and any stored number other than 0 counts as on.
    if (property == QLatin1String("lensCorrectionEnabled") ||
        property == QLatin1String("gamutMappingEnabled"))
        return adjustments_.value(property) != 0;
    // Searching, instead of taking a default, tells an unknown name (invalid value) from an
    // adjustment that is 0.
    const auto found = adjustments_.constFind(property);
    return found == adjustments_.constEnd() ? QVariant() : QVariant(found.value());
}

// Stores a value by name after converting and clamping it: 1.7 for the sharpening amount is kept
// as 1 and still answers true. False means an unknown name or no finite number, and then nothing
// changes. The plain setters for exposure and baseline exposure do not go through this clamp.
bool CIRAWFilter::setValueForKey(const QString &property, const QVariant &value) {
    double minimum = 0, maximum = 0, defaultValue = 0;
    if (!rangeOf(property, minimum, maximum, defaultValue)) return false;
    bool ok = false;
    const double number = value.typeId() == QMetaType::Bool ? (value.toBool() ? 1 : 0) : value.toDouble(&ok);
    // NaN has to be refused here because std::clamp would hand it through.
    if (value.typeId() != QMetaType::Bool && (!ok || !std::isfinite(number))) return false;
    const double clamped = std::clamp(number, minimum, maximum);
    if (property == QLatin1String("exposure"))
        exposure_ = clamped;
    else if (property == QLatin1String("baselineExposure"))
        baselineExposure_ = clamped;
    else
        adjustments_.insert(property, clamped);
    return true;
}

std::optional<CIRAWAttribute> CIRAWFilter::attributesForKey(const QString &legacyKey) const {
    for (const KeyRange &range : keyRanges()) {
        if (*range.key != legacyKey) continue;
        // A copy, because the defaults put in below belong to this file while the table is shared
        // by all filters.
        CIRAWAttribute attribute = range.attribute;
        if (legacyKey == kCIInputNeutralTemperatureKey) attribute.defaultValue = asShotTemperature_;
        if (legacyKey == kCIInputNeutralTintKey) attribute.defaultValue = asShotTint_;
        if (legacyKey == kCIInputBaselineExposureKey) attribute.defaultValue = baselineExposure_;
        return attribute;
    }
    return std::nullopt;
}

// The nine values are row by row: develop() takes output channel c from entries 3c to 3c + 2.
std::array<double, 9> CIRAWFilter::whiteBalanceMatrix() const {
    // The decoder balanced the file for its as-shot light; for another light the colours are adapted
    // from that light to the as-shot one (a higher temperature than the as-shot one warms the picture).
    return CIWhiteAdaptationMatrix(CIWhitePointForTemperatureAndTint(neutralTemperature(), neutralTint()),
                                   CIWhitePointForTemperatureAndTint(asShotTemperature_, asShotTint_));
}

// The amount of 0 to 1 becomes a decoder threshold of 0 to 400, so 0.5 gives 200.
float CIRAWFilter::noiseThreshold() const {
    return float(std::clamp(adjustment("luminanceNoiseReductionAmount"), 0.0, 1.0) * 400.0);
}

// Rounds to whole passes from 0 to 3: 0.1 gives none and 0.5 gives two. Amounts that round to the
// same number of passes share one decode.
int CIRAWFilter::medianPasses() const {
    return int(std::lround(std::clamp(adjustment("colorNoiseReductionAmount"), 0.0, 1.0) * 3.0));
}

// Makes sure the kept samples match the current draft mode and noise settings, decoding only when
// they do not. On failure nothing is kept, so the next call tries again.
bool CIRAWFilter::decode(ns::Error *error) {
    const float threshold = noiseThreshold();
    const int passes = medianPasses();
    if (decoded_ && decodedDraft_ == draftMode_ && decodedThreshold_ == threshold &&
        decodedMedianPasses_ == passes)
        return true;
    // Letting go of the old samples first means that two full pictures are not held at once by
    // this filter.
    decoded_.reset();
    auto raw = std::make_unique<LibRaw>();
    setUp(*raw, draftMode_);
    // Luminance noise through the decoder's wavelet threshold, colour noise through its median passes.
    raw->imgdata.params.threshold = threshold;
    raw->imgdata.params.med_passes = passes;
    // Each step runs only if the one before it succeeded, in the order LibRaw requires: open,
    // unpack, process, then make the image.
    int status = raw->open_file(QFile::encodeName(path_).constData());
    if (status == LIBRAW_SUCCESS) status = raw->unpack();
    if (status == LIBRAW_SUCCESS) status = raw->dcraw_process();
    libraw_processed_image_t *made = status == LIBRAW_SUCCESS ? raw->dcraw_make_mem_image(&status) : nullptr;
    // develop() steps through the buffer as three 16-bit samples per pixel, so any other layout is
    // refused, and the image already made is freed before leaving.
    if (!made || made->type != LIBRAW_IMAGE_BITMAP || made->colors != 3 || made->bits != 16) {
        if (made) LibRaw::dcraw_clear_mem(made);
        if (error) *error = unreadable(path_);
        return false;
    }
    // The decoder's own buffer is kept (no copy of its 16-bit samples).
    decoded_ = std::shared_ptr<const uint16_t>(reinterpret_cast<const uint16_t *>(made->data),
                                               [made](const uint16_t *) { LibRaw::dcraw_clear_mem(made); });
    // The size comes from the decoded image, since draft mode makes it smaller than the native
    // size. These members are set only after success, so they always describe the samples being
    // held.
    decodedSize_ = QSize(made->width, made->height);
    decodedDraft_ = draftMode_;
    decodedThreshold_ = threshold;
    decodedMedianPasses_ = passes;
    return true;
}

cg::ImageRef CIRAWFilter::outputImage(int bitsPerComponent, ns::Error *error) {
    return develop(bitsPerComponent, false, error);
}

cg::ImageRef CIRAWFilter::outputImageInSRGB(int bitsPerComponent, ns::Error *error) {
    return develop(bitsPerComponent, true, error);
}

// Turns the kept samples into the final bitmap. The order is fixed: white balance and gain, black
// offset, tone curve, contrast, optional sharpening, gamut mapping, then encoding.
cg::ImageRef CIRAWFilter::develop(int bitsPerComponent, bool encodeSRGB, ns::Error *error) {
    if (!decode(error)) return nullptr;
    const std::array<double, 9> balance = whiteBalanceMatrix();
    // At the as-shot light the matrix would be the identity, so it is skipped for every pixel.
    const bool balancing = std::abs(neutralTemperature() - asShotTemperature_) > 1e-9 ||
                           std::abs(neutralTint() - asShotTint_) > 1e-9;
    // The two exposures add up in EV before becoming one factor: 1 and 0.5 give 2^1.5, about 2.83.
    const double gain = std::exp2(exposure_ + baselineExposure_);
    const double bias = std::clamp(adjustment("shadowBias"), 0.0, 0.2);
    const double boost = std::clamp(adjustment("boostAmount"), 0.0, 1.0);
    const double shadowAmount = adjustment("boostShadowAmount");
    const double contrast = std::clamp(adjustment("contrastAmount"), 0.0, 1.0);
    const double sharpness = std::clamp(adjustment("sharpnessAmount"), 0.0, 1.0);
    const bool gamutMapping = adjustment("gamutMappingEnabled") != 0;
    // The extended dynamic range: the 32-bit output keeps highlights up to 4^amount times white (two
    // stops per unit of the amount; 0 is the standard range); the integer outputs end at white.
    const double headroom =
        bitsPerComponent == 32 ? std::exp2(2 * std::clamp(adjustment("extendedDynamicRangeAmount"), 0.0, 2.0))
                               : 1.0;
    // The scale factor applies after decoding (nearest sample; the decode itself is full or half).
    const int width = std::max(1, int(std::lround(decodedSize_.width() * scaleFactor_)));
    const int height = std::max(1, int(std::lround(decodedSize_.height() * scaleFactor_)));
    // Any depth other than 8 or 32 is treated as 16.
    const int bits = bitsPerComponent == 8 ? 8 : bitsPerComponent == 32 ? 32 : 16;
    encodeSRGB = encodeSRGB && bits != 32;
    const cg::ColorSpaceRef space = encodeSRGB   ? cg::ColorSpace::sRGB()
                                    : bits == 32 ? cg::ColorSpace::extendedLinearSRGB()
                                                 : cg::ColorSpace::linearSRGB();
    // Folds the scaling of 65535 to 1 and the exposure gain into one multiplication per sample.
    const double toUnit = gain / 65535.0;
    // The source column of each output column, worked out once for all rows. With 5 decoded
    // columns and a factor of 0.5 the output has 3 columns, taken from 0, 2 and 4.
    std::vector<int> sourceColumn(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        sourceColumn[size_t(x)] = std::min(decodedSize_.width() - 1, int(x / scaleFactor_));
    const uint16_t *decoded = decoded_.get();
    const int decodedWidth = decodedSize_.width(), decodedHeight = decodedSize_.height();

    // Linear light of one row after white balance, exposure, black offset, tone curve and contrast.
    auto developRow = [&](int y, float *out) {
        const int sy = std::min(decodedHeight - 1, int(y / scaleFactor_));
        const uint16_t *row = decoded + size_t(sy) * decodedWidth * 3;
        for (int x = 0; x < width; ++x) {
            const uint16_t *in = row + size_t(sourceColumn[size_t(x)]) * 3;
            double rgb[3] = {in[0] * toUnit, in[1] * toUnit, in[2] * toUnit};
            if (balancing) {
                // Copies are needed because the loop overwrites the red value before green and
                // blue have used it.
                const double r = rgb[0], g = rgb[1], b = rgb[2];
                for (int c = 0; c < 3; ++c)
                    rgb[c] = balance[size_t(c * 3)] * r + balance[size_t(c * 3 + 1)] * g +
                             balance[size_t(c * 3 + 2)] * b;
            }
            for (int c = 0; c < 3; ++c) {
                double v = rgb[c];
                // Subtracts the offset and stretches the rest so that 1 stays 1: with 0.1, a value
                // of 0.05 becomes 0 and 0.55 becomes 0.5.
                if (bias > 0) v = std::max(0.0, v - bias) / (1 - bias);
                // Mixes the straight value with the curve, so an amount of 0.5 lands halfway
                // between them.
                if (boost > 0) v = (1 - boost) * v + boost * boosted(v, shadowAmount);
                // Zero and negative values are passed by because a fractional power of a negative
                // number is NaN. Values above 1 are passed by because smoothstep() would flatten
                // them to 1 and lose the highlights. The curve keeps 1 at 1, so there is no jump
                // at that edge.
                if (contrast > 0 && v > 0 && v <= 1) {
                    // An S-curve on the display-encoded value, around mid-grey.
                    const double encoded = std::pow(v, 1 / 2.2);
                    // At full contrast an encoded 0.25 falls to 0.156 while 0.5 stays, then the
                    // power of 2.2 returns to linear light.
                    v = std::pow(encoded + contrast * (smoothstep(encoded) - encoded), 2.2);
                }
                out[x * 3 + c] = float(v);
            }
        }
    };
    // Gamut mapping: colours outside the output range are pulled in softly (negative components
    // toward the pixel's grey, highlights above a knee below the headroom rolled off) instead of being
    // clipped.
    auto mapGamut = [&](float *p) {
        const double knee = 0.8;
        const double low = std::min({p[0], p[1], p[2]});
        // The step t is chosen so that the lowest component lands on 0. For (-0.1, 0.5, 0.2) the
        // grey is 0.351 and t is 0.222, which gives about (0, 0.467, 0.233). If the luminance
        // itself is negative, grey is 0, t is 1 and the pixel turns black.
        if (low < 0) {
            const double grey = std::max(0.0, 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]);
            if (grey > low) {
                const double t = -low / (grey - low);
                for (int c = 0; c < 3; ++c)
                    p[c] = float(p[c] + t * (grey - p[c]));
            }
        }
        // Measured in units of the headroom: at 4 times white the roll-off starts at 3.2.
        const double high = std::max({p[0], p[1], p[2]}) / headroom;
        if (high > knee) {
            // Starts at the knee with a slope of 1, so no edge shows, and levels off at 1: an
            // input of 1 gives 0.8 + 0.2 · tanh(1) = 0.952. All three components are then scaled
            // by the same factor, which keeps their ratios.
            const double squeezed = knee + (1 - knee) * std::tanh((high - knee) / (1 - knee));
            for (int c = 0; c < 3; ++c)
                p[c] = float(p[c] * squeezed / high);
        }
    };

    // Opaque pixels with their alpha written out: the layout of the document's layers, so that taking
    // them into a layer needs no conversion.
    cg::BitmapInfo info = cg::BitmapInfo(cg::AlphaInfo::PremultipliedLast);
    // The samples are written below through 16-bit and float pointers, so the format has to
    // declare the host's byte order.
    if (bits == 16) info |= cg::kBitmapByteOrder16Host;
    if (bits == 32) info |= cg::kBitmapByteOrder32Host | cg::kBitmapFloatComponents;
    const cg::BitmapFormat format =
        cg::BitmapFormat::make(size_t(width), size_t(height), size_t(bits), info, space);
    // The memory starts out unset; encodeRow() must run for every row. Rows are found by the
    // format's own bytes per row, which the code does not assume to equal the pixel bytes.
    cg::PixelStorage pixels(new uint8_t[format.bytesPerRow * size_t(height)]);
    // Integer outputs go through a table of 65 536 linear steps (with the sRGB transfer when asked).
    std::vector<uint16_t> table;
    if (bits != 32) {
        // One entry for each index that encodeRow() can form. For 8-bit sRGB, index 32768 (linear
        // 0.5) encodes to 0.735 and is stored as 188.
        table.resize(65536);
        const double top = bits == 8 ? 255.0 : 65535.0;
        for (size_t i = 0; i < table.size(); ++i) {
            double v = double(i) / 65535.0;
            if (encodeSRGB) v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            table[i] = uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * top));
        }
    }
    // Gamut mapping changes the given row in place, so its linear values must not be needed again
    // afterwards.
    auto encodeRow = [&](int y, float *in) {
        uint8_t *row = pixels.get() + size_t(y) * format.bytesPerRow;
        for (int x = 0; x < width; ++x) {
            float *p = in + size_t(x) * 3;
            if (gamutMapping) mapGamut(p);
            for (int c = 0; c < 3; ++c) {
                if (bits == 32) {
                    // Values below 0 stay (the extended space holds colours outside sRGB).
                    reinterpret_cast<float *>(row)[x * 4 + c] = std::min(p[c], float(headroom));
                    continue;
                }
                // Clamping before rounding keeps the index within 0 to 65535, the ends of the
                // table.
                const int index = int(std::clamp(p[c], 0.0f, 1.0f) * 65535.0f + 0.5f);
                if (bits == 16)
                    reinterpret_cast<uint16_t *>(row)[x * 4 + c] = table[size_t(index)];
                else
                    row[x * 4 + c] = uint8_t(table[size_t(index)]);
            }
            if (bits == 32)
                reinterpret_cast<float *>(row)[x * 4 + 3] = 1;
            else if (bits == 16)
                reinterpret_cast<uint16_t *>(row)[x * 4 + 3] = 65535;
            else
                row[x * 4 + 3] = 255;
        }
    };

    // Rows in bands on every core.
    const int bandRows = 32;
    // Rounds up so that a partial band counts: 100 rows make 4 bands, the last holding rows 96 to
    // 99.
    const size_t bands = size_t((height + bandRows - 1) / bandRows);
    // Without sharpening each row stands alone, so one row buffer per band is enough. Pictures of
    // two pixels or fewer in either direction take this path too and are not sharpened.
    if (sharpness <= 0 || width <= 2 || height <= 2) {
        ns::dispatchApply(bands, [&](size_t band) {
            std::vector<float> row(size_t(width) * 3);
            for (int y = int(band) * bandRows; y < std::min(height, int(band + 1) * bandRows); ++y) {
                developRow(y, row.data());
                encodeRow(y, row.data());
            }
        });
        // The storage is handed over here, so all bands must have finished writing by the time
        // dispatchApply() returns.
        return cg::Image::createWithStorage(format, std::move(pixels));
    }
    // Sharpening needs the neighbours: the whole picture in linear light first, then an unsharp mask of
    // the luminance (3 × 3 binomial blur), the colour scaled with it.
    std::vector<float> linear(size_t(width) * size_t(height) * 3);
    // A separate plane, because the second pass overwrites the colours while neighbouring rows,
    // perhaps in another band, still need the unsharpened luminance.
    std::vector<float> luminance(size_t(width) * size_t(height));
    ns::dispatchApply(bands, [&](size_t band) {
        for (int y = int(band) * bandRows; y < std::min(height, int(band + 1) * bandRows); ++y) {
            float *row = &linear[size_t(y) * width * 3];
            developRow(y, row);
            for (int x = 0; x < width; ++x)
                luminance[size_t(y) * width + x] =
                    0.2126f * row[x * 3] + 0.7152f * row[x * 3 + 1] + 0.0722f * row[x * 3 + 2];
        }
    });
    const float amount = float(sharpness * 1.5);
    // Must start only after the first pass is complete: the blur of row 32 reads row 31, which
    // belongs to the band before.
    ns::dispatchApply(bands, [&](size_t band) {
        for (int y = int(band) * bandRows; y < std::min(height, int(band + 1) * bandRows); ++y) {
            float *row = &linear[size_t(y) * width * 3];
            for (int x = 0; x < width; ++x) {
                float blurred = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Positions outside the picture repeat the nearest edge pixel, so the
                        // weights (4 in the middle, 2 beside, 1 at the corners) add up to 16
                        // everywhere.
                        const int px = std::clamp(x + dx, 0, width - 1),
                                  py = std::clamp(y + dy, 0, height - 1);
                        blurred += luminance[size_t(py) * width + px] *
                                   float((2 - std::abs(dx)) * (2 - std::abs(dy)));
                    }
                blurred /= 16;
                const float l = luminance[size_t(y) * width + x];
                // Avoids dividing by zero; such pixels keep their colour.
                if (l <= 0) continue;
                // With an amount of 0.75, a luminance of 0.5 over a blurred 0.4 gives 0.575 / 0.5
                // = 1.15. The lower limit of 0 stops a strong dark edge from turning the colour
                // negative.
                const float ratio = std::max(0.0f, l + amount * (l - blurred)) / l;
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + c] *= ratio;
            }
            // Encoding comes after sharpening so that gamut mapping also catches the overshoot
            // that sharpening adds.
            encodeRow(y, row);
        }
    });
    return cg::Image::createWithStorage(format, std::move(pixels));
}

} // namespace ci
