/*
 * Wraps LittleCMS profiles in shared colour space objects that are built from a name, from ICC
 * bytes or from another space. The named path picks primaries and a curve, has LittleCMS build the
 * profile in memory and hands the handle to make(), which derives the model, description, saved
 * bytes and sampled colorimetry. Comparisons then work on those stored results instead of the
 * handle, with the extended-range flag kept apart from the profile itself. The end of the code
 * searches the system's profile folders and builds one linear RGB profile tag by tag. The entry
 * points that build or open profiles from outside data install the log handler first, so that
 * LittleCMS errors reach the log.
 */
#include "cg/ColorSpace.h"
#include "cg/ICCProfiles.h"

#include "ns/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <lcms2.h>
#include <mutex>
#include <vector>

namespace cg {

namespace {

// Codes 1 to 3 in this domain come from createWithICCData: data too short, not parsable, colour
// model not supported.
const QString kErrorDomain = QStringLiteral("CGColorSpaceErrorDomain");

// The handler is global to LittleCMS's default context, so it is set once per process however many
// spaces are made. The lambda captures nothing, which is what lets it convert to the C callback.
void installLogHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number code, const char *text) {
            ns::log(QStringLiteral("Colour management: %1 (%2)").arg(QString::fromUtf8(text)).arg(code));
        });
    });
}

// cmsWriteTag stores its own duplicate of the text, so each cmsMLU is freed straight after
// writing. The language and country match those readDescription asks for.
void setDescription(cmsHPROFILE profile, const char *text) {
    cmsMLU *mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    cmsMLU *copyright = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely");
    cmsWriteTag(profile, cmsSigCopyrightTag, copyright);
    cmsMLUfree(copyright);
}

// The last two fields say identity matrix, meaning plain RGB, and full range. createWithICCData
// reads the transfer number back from this tag to recognise a PQ profile.
void setVideoSignal(cmsHPROFILE profile, int primaries, int transfer) {
    cmsVideoSignalType signal{static_cast<cmsUInt8Number>(primaries), static_cast<cmsUInt8Number>(transfer),
                              0, 1};
    cmsWriteTag(profile, cmsSigcicpTag, &signal);
}

enum class Curve { SRGB, Linear, Gamma18, Gamma22, Gamma563, PQ };

// The caller owns the returned curve and must free it once a profile has taken its copy.
cmsToneCurve *buildCurve(Curve curve) {
    switch (curve) {
    case Curve::SRGB: {
        // IEC 61966-2.1: Y = ((X + 0.055) / 1.055)^2.4 above 0.04045, X / 12.92 below.
        const cmsFloat64Number p[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        // LittleCMS's type 4 takes the exponent, slope, offset, linear slope and threshold in this
        // order. The two pieces meet at the threshold: 0.04045 / 12.92 and ((0.04045 + 0.055) /
        // 1.055)^2.4 both give about 0.00313.
        return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case Curve::Linear:
        return cmsBuildGamma(nullptr, 1.0);
    case Curve::Gamma18:
        return cmsBuildGamma(nullptr, 1.8);
    case Curve::Gamma22:
        return cmsBuildGamma(nullptr, 2.2);
    case Curve::Gamma563:
        // 563 / 256, the exponent of the 1998 wide-gamut RGB standard.
        return cmsBuildGamma(nullptr, 563.0 / 256.0);
    case Curve::PQ: {
        // SMPTE ST 2084 EOTF, 1.0 = 10000 cd/m².
        constexpr int n = 4096;
        // PQ fits none of the parametric forms used above, so it is tabulated at evenly spaced
        // inputs; n - 1 as the divisor below makes the last entry fall exactly on input 1.
        std::vector<cmsFloat32Number> table(n);
        const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096,
                     c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
        for (int i = 0; i < n; ++i) {
            const double e = std::pow(double(i) / (n - 1), 1.0 / m2);
            // At i = 0, e is 0 and the max() keeps the base from going negative, which would make
            // pow() return NaN; the entry is 0. At the last entry e is 1, and 1 - c1 and c2 - c3
            // are both 0.1640625, so the quotient and the entry are exactly 1.
            table[i] = float(std::pow(std::max(e - c1, 0.0) / (c2 - c3 * e), 1.0 / m1));
        }
        return cmsBuildTabulatedToneCurveFloat(nullptr, n, table.data());
    }
    }
    return nullptr;
}

// CIE xy chromaticities of red, green and blue. The white point is not part of it, because
// buildRGB uses one white for all the sets below.
struct Primaries {
    double rx, ry, gx, gy, bx, by;
};
constexpr Primaries kRec709{0.640, 0.330, 0.300, 0.600, 0.150, 0.060};
constexpr Primaries kP3{0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
constexpr Primaries kRec2020{0.708, 0.292, 0.170, 0.797, 0.131, 0.046};
constexpr Primaries kAdobeRGB1998{0.640, 0.330, 0.210, 0.710, 0.150, 0.060};
// The phosphors of the classic generic RGB monitor space.
constexpr Primaries kGenericPhosphors{0.630, 0.340, 0.295, 0.605, 0.155, 0.077};

// Returns a profile the caller must close, or null when LittleCMS cannot make one. One curve
// serves the three channels; the profile keeps its own copy, so the curve is freed here whether or
// not the creation worked.
cmsHPROFILE buildRGB(const Primaries &p, Curve curve, const char *description) {
    // This is the D65 white. LittleCMS adapts the colorants to the D50 white of the profile
    // connection space, so the stored colorants differ from a plain xy to XYZ conversion of the
    // primaries.
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{p.rx, p.ry, 1.0}, {p.gx, p.gy, 1.0}, {p.bx, p.by, 1.0}};
    cmsToneCurve *c = buildCurve(curve);
    cmsToneCurve *curves[3] = {c, c, c};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(c);
    if (profile) setDescription(profile, description);
    return profile;
}

// The white is D50, the connection space's own, so grey needs no adaptation. cmsD50_xyY() points
// at a constant inside LittleCMS and is not freed.
cmsHPROFILE buildGray(Curve curve, const char *description) {
    cmsToneCurve *c = buildCurve(curve);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), c);
    cmsFreeToneCurve(c);
    if (profile) setDescription(profile, description);
    return profile;
}

// A plain CMYK printing space built from the naive relation between CMYK and sRGB with full grey
// component replacement: enough for documents and tests that need a CMYK space without a vendor
// profile.
struct SamplerCargo {
    // Borrowed by the samplers through their void pointer; buildCMYK creates it and deletes it
    // after the tables are filled.
    cmsHTRANSFORM transform;
};

// Called once for each grid node of the CMYK to Lab table. Full cyan alone becomes RGB (0, 65535,
// 65535), and full K gives black whatever the other inks are. The result must be nonzero, as zero
// tells LittleCMS to stop sampling.
cmsInt32Number sampleCMYKToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo) {
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    const cmsUInt16Number rgb[3] = {cmsUInt16Number(std::lround((1 - c) * (1 - k) * 65535)),
                                    cmsUInt16Number(std::lround((1 - m) * (1 - k) * 65535)),
                                    cmsUInt16Number(std::lround((1 - y) * (1 - k) * 65535))};
    cmsDoTransform(static_cast<SamplerCargo *>(cargo)->transform, rgb, out, 1);
    return 1;
}

// The opposite direction: Lab goes to sRGB first, then the grey part shared by the three channels
// moves into K. RGB (0.5, 0.25, 0.25) gives K = 0.5, C = 0 and M = Y = (1 - 0.25 - 0.5) / 0.5 =
// 0.5.
cmsInt32Number sampleLabToCMYK(const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo) {
    cmsUInt16Number rgb[3];
    cmsDoTransform(static_cast<SamplerCargo *>(cargo)->transform, in, rgb, 1);
    const double r = rgb[0] / 65535.0, g = rgb[1] / 65535.0, b = rgb[2] / 65535.0;
    const double k = 1 - std::max({r, g, b});
    double c = 0, m = 0, y = 0;
    // Pure black has k = 1 and would divide by zero; the three colour inks stay 0 there and K
    // alone carries the colour.
    if (k < 1) {
        c = (1 - r - k) / (1 - k);
        m = (1 - g - k) / (1 - k);
        y = (1 - b - k) / (1 - k);
    }
    const double v[4] = {c, m, y, k};
    // Rounding in the subtractions above can leave a value a hair below 0, which would wrap round
    // to a huge number in the unsigned cast if it were not clamped.
    for (int i = 0; i < 4; ++i)
        out[i] = cmsUInt16Number(std::lround(std::clamp(v[i], 0.0, 1.0) * 65535));
    return 1;
}

// Fills two lookup tables by running the samplers over each grid node, which makes this much the
// costliest of the named profiles to build. The caller owns the result.
cmsHPROFILE buildCMYK(const char *description) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // Both helper transforms use the version 4 Lab encoding, the one that the tables of a version
    // 4 profile hold. Changing one without the other would shift the colours.
    SamplerCargo toLab{cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC,
                                          cmsFLAGS_NOCACHE)};
    SamplerCargo fromLab{cmsCreateTransform(lab, TYPE_Lab_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                                            cmsFLAGS_NOCACHE)};
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    // The version decides which table type LittleCMS writes for the AToB and BToA tags, so it has
    // to be set to 4 or later before the tags are written.
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);

    // The v4 LUT tags need curves around the table: identity ones here.
    cmsPipeline *aToB = cmsPipelineAlloc(nullptr, 4, 3);
    // Nine nodes for each of four inks make 9^4 = 6 561 entries of three values. The null table
    // starts out empty and the sampler on the next line fills it.
    cmsStage *clutA = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(clutA, sampleCMYKToLab, &toLab, 0);
    // Inserting a stage gives it to the pipeline, so the stages are not freed one by one;
    // cmsPipelineFree takes them along.
    cmsPipelineInsertStage(aToB, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(aToB, cmsAT_END, clutA);
    cmsPipelineInsertStage(aToB, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipeline *bToA = cmsPipelineAlloc(nullptr, 3, 4);
    // With three inputs instead of four a finer grid is affordable: 33^3 = 35 937 nodes of four
    // values.
    cmsStage *clutB = cmsStageAllocCLut16bit(nullptr, 33, 3, 4, nullptr);
    cmsStageSampleCLut16bit(clutB, sampleLabToCMYK, &fromLab, 0);
    cmsPipelineInsertStage(bToA, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(bToA, cmsAT_END, clutB);
    cmsPipelineInsertStage(bToA, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    // The tags keep duplicates of the pipelines, which is why both pipelines can be freed while
    // the profile lives on.
    cmsWriteTag(profile, cmsSigAToB0Tag, aToB);
    cmsWriteTag(profile, cmsSigBToA0Tag, bToA);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(aToB);
    cmsPipelineFree(bToA);
    setDescription(profile, description);

    // The tables hold finished numbers by now, so the transforms and the two helper profiles are
    // no longer needed.
    cmsDeleteTransform(toLab.transform);
    cmsDeleteTransform(fromLab.transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return profile;
}

// What buildNamed hands to createWithName. A null profile means the name is not known. The fields
// are filled by position, and those left out stay false.
struct NamedSpace {
    cmsHPROFILE profile = nullptr;
    bool extended = false;
    bool linear = false;
    bool pq = false;
};

// Several names share one recipe. An extended name gets the same profile as its plain twin and
// differs only in the flag, since the range is a property of the space and not of the ICC data.
NamedSpace buildNamed(const QString &name) {
    namespace N = ColorSpaceName;
    if (name == N::SRGB || name == N::ExtendedSRGB || name == N::DeviceRGB)
        return {buildRGB(kRec709, Curve::SRGB, "sRGB IEC61966-2.1"), name == N::ExtendedSRGB};
    if (name == N::LinearSRGB || name == N::ExtendedLinearSRGB)
        return {buildRGB(kRec709, Curve::Linear, "sRGB Linear"), name == N::ExtendedLinearSRGB, true};
    if (name == N::DisplayP3 || name == N::ExtendedDisplayP3)
        return {buildRGB(kP3, Curve::SRGB, "Display P3"), name == N::ExtendedDisplayP3};
    if (name == N::LinearDisplayP3 || name == N::ExtendedLinearDisplayP3)
        return {buildRGB(kP3, Curve::Linear, "Display P3 Linear"), name == N::ExtendedLinearDisplayP3, true};
    if (name == N::DisplayP3_PQ || name == N::ITUR_2100_PQ) {
        const bool p3 = name == N::DisplayP3_PQ;
        cmsHPROFILE profile =
            buildRGB(p3 ? kP3 : kRec2020, Curve::PQ, p3 ? "Display P3 PQ" : "Rec. ITU-R BT.2100 PQ");
        // These are the standard video code points: primaries 12 for P3 with a D65 white, 9 for
        // BT.2020, and transfer 16 for PQ.
        setVideoSignal(profile, p3 ? 12 : 9, 16);
        return {profile, false, false, true};
    }
    if (name == N::AdobeRGB1998) return {buildRGB(kAdobeRGB1998, Curve::Gamma563, "Adobe RGB (1998)")};
    if (name == N::GenericRGB) return {buildRGB(kGenericPhosphors, Curve::Gamma18, "Generic RGB Profile")};
    if (name == N::GenericRGBLinear || name == N::ExtendedGenericRGBLinear)
        return {buildRGB(kGenericPhosphors, Curve::Linear, "Generic RGB Linear Profile"),
                name == N::ExtendedGenericRGBLinear, true};
    if (name == N::GenericGray || name == N::GenericGrayGamma2_2 || name == N::DeviceGray)
        return {buildGray(Curve::Gamma22, "Generic Gray Gamma 2.2 Profile")};
    // The extended grey space is linear, so its plain twin is LinearGray and not GenericGray; the
    // name tables in createExtended and createNonExtended pair them the same way.
    if (name == N::LinearGray || name == N::ExtendedGray)
        return {buildGray(Curve::Linear, "Linear Gray"), name == N::ExtendedGray, true};
    // ColorConverter computes these two names by formula and does not go through the table; the
    // table is what travels in the saved ICC bytes.
    if (name == N::GenericCMYK || name == N::DeviceCMYK) return {buildCMYK("Generic CMYK Profile")};
    if (name == N::GenericLab) return {cmsCreateLab4Profile(nullptr)};
    return {};
}

// The first call with a null buffer only measures, the second writes. Failure of either gives an
// empty array.
QByteArray saveProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) return {};
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    if (!cmsSaveProfileToMem(profile, data.data(), &size)) return {};
    data.truncate(qsizetype(size));
    return data;
}

// LittleCMS counts in bytes here, not characters, and the size of wchar_t depends on the platform,
// hence the division. The extra zero element guarantees a terminated string.
QString readDescription(cmsHPROFILE profile) {
    const cmsUInt32Number bytes = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (bytes < sizeof(wchar_t)) return {};
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", text.data(), bytes);
    return QString::fromWCharArray(text.data()).trimmed();
}

// The curve belongs to the profile and must not be freed. A missing tag counts as not linear, so a
// profile with only tables is never reported as linear.
bool curveIsLinear(cmsHPROFILE profile, cmsTagSignature tag) {
    auto *curve = static_cast<cmsToneCurve *>(cmsReadTag(profile, tag));
    return curve && cmsIsToneCurveLinear(curve);
}

// The profile bytes without the fields that change between two savings of one profile: the
// creation date (bytes 24..35) and the profile identifier (bytes 84..99).
QByteArray comparableProfile(const QByteArray &icc) {
    QByteArray copy = icc;
    // Anything shorter than the 128-byte ICC header has no such fields and is compared as it is.
    if (copy.size() >= 128) {
        std::fill(copy.begin() + 24, copy.begin() + 36, '\0');
        std::fill(copy.begin() + 84, copy.begin() + 100, '\0');
    }
    return copy;
}

// The profiles built here carry one fixed creation date (2001-01-01 00:00:00) in place of the time
// they were built, so that a named space always embeds the same profile bytes, whenever the image is
// written. Left alone when the header holds a profile identifier (a checksum the date is part of).
void setFixedCreationDate(QByteArray &icc) {
    if (icc.size() < 128 || std::any_of(icc.begin() + 84, icc.begin() + 100, [](char c) { return c != 0; }))
        return;
    // ICC numbers are big-endian, high byte first: 2001 is 0x07D1 and is stored as 07 D1 at bytes
    // 24 and 25. Six numbers of two bytes fill bytes 24 to 35.
    const quint16 date[6] = {2001, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        icc[24 + 2 * i] = char(date[i] >> 8);
        icc[25 + 2 * i] = char(date[i] & 0xff);
    }
}

} // namespace

// The space owns its handle alone, which is why the functions that derive one space from another
// open a new handle from the bytes.
ColorSpace::~ColorSpace() {
    if (profile_) cmsCloseProfile(profile_);
}

namespace {

// The numbers that alone decide what a matrix and curve profile does to a colour: its colorants and
// white point, then its tone curves sampled at 1 024 points. Profiles with look-up tables give nothing:
// their tables decide instead.
std::vector<double> readColorimetry(cmsHPROFILE profile) {
    // Matrix profiles connect through XYZ; one that connects through Lab relies on tables.
    if (cmsGetPCS(profile) != cmsSigXYZData) return {};
    for (cmsTagSignature table :
         {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag,
          cmsSigDToB0Tag, cmsSigDToB1Tag, cmsSigDToB2Tag, cmsSigBToD0Tag, cmsSigBToD1Tag, cmsSigBToD2Tag})
        if (cmsIsTag(profile, table)) return {};
    std::vector<cmsTagSignature> points, curves;
    // Held as a plain number so that a signature outside the enumeration can still be compared; it
    // ends in the empty result below.
    const cmsUInt32Number model = cmsUInt32Number(cmsGetColorSpace(profile));
    if (model == cmsSigRgbData) {
        points = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag,
                  cmsSigMediaWhitePointTag};
        curves = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    } else if (model == cmsSigGrayData) {
        points = {cmsSigMediaWhitePointTag};
        curves = {cmsSigGrayTRCTag};
    } else {
        return {};
    }
    // RGB gives 4 × 3 + 3 × 1 024 = 3 084 values and grey 3 + 1 024 = 1 027, so the length alone
    // tells the two models apart in hasSameColorimetry. A missing tag empties the whole result,
    // never just a part of it.
    std::vector<double> out;
    for (cmsTagSignature tag : points) {
        const auto *xyz = static_cast<const cmsCIEXYZ *>(cmsReadTag(profile, tag));
        if (!xyz) return {};
        out.insert(out.end(), {xyz->X, xyz->Y, xyz->Z});
    }
    for (cmsTagSignature tag : curves) {
        const auto *curve = static_cast<const cmsToneCurve *>(cmsReadTag(profile, tag));
        if (!curve) return {};
        for (int i = 0; i < 1024; ++i)
            out.push_back(double(cmsEvalToneCurveFloat(curve, float(i) / 1023.0f)));
    }
    return out;
}

} // namespace

// Takes over the handle: the new space closes it, and callers must not. The derived fields are
// computed once here because later comparisons read them often. Callers that know better bytes or
// a better name replace icc_ or name_ afterwards.
ColorSpaceRef ColorSpace::make(void *profile, QString name, bool extended, bool linear, bool pq) {
    if (!profile) return nullptr;
    auto space = std::shared_ptr<ColorSpace>(new ColorSpace);
    space->profile_ = profile;
    space->name_ = std::move(name);
    space->extended_ = extended;
    space->linear_ = linear;
    space->pq_ = pq;
    // A signature outside the four known models ends in default instead of failing;
    // createWithICCData turns such profiles away before it gets here.
    switch (cmsUInt32Number(cmsGetColorSpace(profile))) {
    case cmsSigGrayData:
        space->model_ = ColorSpaceModel::Monochrome;
        break;
    case cmsSigRgbData:
        space->model_ = ColorSpaceModel::RGB;
        break;
    case cmsSigCmykData:
        space->model_ = ColorSpaceModel::CMYK;
        break;
    case cmsSigLabData:
        space->model_ = ColorSpaceModel::Lab;
        break;
    default:
        space->model_ = ColorSpaceModel::Unknown;
        break;
    }
    space->description_ = readDescription(profile);
    space->icc_ = saveProfile(profile);
    space->colorimetry_ = readColorimetry(profile);
    return space;
}

ColorSpaceRef ColorSpace::createWithName(const QString &name) {
    installLogHandler();
    const NamedSpace named = buildNamed(name);
    if (!named.profile) return nullptr;
    auto space = make(named.profile, name, named.extended, named.linear, named.pq);
    // Only the saved bytes get the fixed date, not the open handle. Casting const away is allowed
    // because make() created the object non-const, and nobody else holds it yet.
    if (space) setFixedCreationDate(const_cast<ColorSpace *>(space.get())->icc_);
    return space;
}

ColorSpaceRef ColorSpace::createWithICCData(const QByteArray &icc, ns::Error *error) {
    installLogHandler();
    // 128 bytes is the length of the fixed ICC header.
    if (icc.size() < 128) {
        ns::fail(error,
                 ns::Error(kErrorDomain, 1, QStringLiteral("The data is too short to be an ICC profile.")));
        return nullptr;
    }
    // LittleCMS reads from its own copy of the block, so the caller's array need not outlive the
    // handle.
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!profile) {
        ns::fail(error, ns::Error(kErrorDomain, 2, QStringLiteral("The data is not a valid ICC profile.")));
        return nullptr;
    }
    // Kept as a plain number: a profile may carry a value that is none of the enumeration's.
    const cmsUInt32Number sig = cmsUInt32Number(cmsGetColorSpace(profile));
    // The handle has not been passed to make() yet, so this exit has to close it itself.
    if (sig != cmsSigGrayData && sig != cmsSigRgbData && sig != cmsSigCmykData && sig != cmsSigLabData) {
        cmsCloseProfile(profile);
        ns::fail(error,
                 ns::Error(kErrorDomain, 3, QStringLiteral("The profile's colour model is not supported.")));
        return nullptr;
    }
    bool pq = false;
    // Transfer number 16 is PQ. A profile without the tag gives null and stays an ordinary space.
    if (auto *signal = static_cast<cmsVideoSignalType *>(cmsReadTag(profile, cmsSigcicpTag)))
        pq = signal->TransferCharacteristics == 16;
    bool linear = false;
    if (sig == cmsSigRgbData)
        linear = curveIsLinear(profile, cmsSigRedTRCTag) && curveIsLinear(profile, cmsSigGreenTRCTag) &&
                 curveIsLinear(profile, cmsSigBlueTRCTag);
    else if (sig == cmsSigGrayData)
        linear = curveIsLinear(profile, cmsSigGrayTRCTag);
    // The name stays empty, so equality with other spaces rests on the profile bytes. The range is
    // never extended here; createExtended adds that.
    auto space = make(profile, {}, false, linear, pq);
    // Keep the caller's bytes: they are what gets embedded in files again.
    if (space) const_cast<ColorSpace *>(space.get())->icc_ = icc;
    return space;
}

// A null or already extended space comes back unchanged. Otherwise the result has its own handle
// but the same bytes, so hasSameProfile holds between the two while equals does not.
ColorSpaceRef ColorSpace::createExtended(const ColorSpaceRef &space) {
    if (!space || space->extended_) return space;
    cmsHPROFILE profile = cmsOpenProfileFromMem(space->icc_.constData(), cmsUInt32Number(space->icc_.size()));
    auto result = make(profile, {}, true, space->linear_, space->pq_);
    if (!result) return nullptr;
    auto *mutableResult = const_cast<ColorSpace *>(result.get());
    namespace N = ColorSpaceName;
    static const QHash<QString, QString> extendedNames{{N::SRGB, N::ExtendedSRGB},
                                                       {N::LinearSRGB, N::ExtendedLinearSRGB},
                                                       {N::DisplayP3, N::ExtendedDisplayP3},
                                                       {N::LinearDisplayP3, N::ExtendedLinearDisplayP3},
                                                       {N::GenericRGBLinear, N::ExtendedGenericRGBLinear},
                                                       {N::LinearGray, N::ExtendedGray}};
    // Spaces without a pair in the table, such as a profile read from a file, get an empty name.
    // Keeping the plain name would make equals and createNonExtended mistake the result for its
    // source.
    mutableResult->name_ = extendedNames.value(space->name_);
    mutableResult->icc_ = space->icc_;
    return result;
}

// The reverse of createExtended, with the same early return for null and for spaces that are
// already plain.
ColorSpaceRef ColorSpace::createNonExtended(const ColorSpaceRef &space) {
    if (!space || !space->extended_) return space;
    namespace N = ColorSpaceName;
    static const QHash<QString, QString> plainNames{{N::ExtendedSRGB, N::SRGB},
                                                    {N::ExtendedLinearSRGB, N::LinearSRGB},
                                                    {N::ExtendedDisplayP3, N::DisplayP3},
                                                    {N::ExtendedLinearDisplayP3, N::LinearDisplayP3},
                                                    {N::ExtendedGenericRGBLinear, N::GenericRGBLinear},
                                                    {N::ExtendedGray, N::LinearGray}};
    // A known name is rebuilt from its recipe, which yields a new object and not the shared one
    // from the accessors below. Other spaces are reopened from their bytes and keep no name.
    if (plainNames.contains(space->name_)) return createWithName(plainNames.value(space->name_));
    cmsHPROFILE profile = cmsOpenProfileFromMem(space->icc_.constData(), cmsUInt32Number(space->icc_.size()));
    auto result = make(profile, {}, false, space->linear_, space->pq_);
    if (result) const_cast<ColorSpace *>(result.get())->icc_ = space->icc_;
    return result;
}

// The function-local static is built on the first call, safely even with several threads, and the
// same pointer is returned from then on. ColorConverter keys its transform cache on that pointer,
// so going through these accessors lets conversions reuse transforms.
#define CG_SHARED_SPACE(function, spaceName)                                                                 \
    ColorSpaceRef ColorSpace::function() {                                                                   \
        static const ColorSpaceRef shared = createWithName(spaceName);                                       \
        return shared;                                                                                       \
    }
CG_SHARED_SPACE(sRGB, ColorSpaceName::SRGB)
CG_SHARED_SPACE(linearSRGB, ColorSpaceName::LinearSRGB)
CG_SHARED_SPACE(extendedSRGB, ColorSpaceName::ExtendedSRGB)
CG_SHARED_SPACE(extendedLinearSRGB, ColorSpaceName::ExtendedLinearSRGB)
CG_SHARED_SPACE(displayP3, ColorSpaceName::DisplayP3)
CG_SHARED_SPACE(extendedLinearDisplayP3, ColorSpaceName::ExtendedLinearDisplayP3)
CG_SHARED_SPACE(genericRGB, ColorSpaceName::GenericRGB)
CG_SHARED_SPACE(genericRGBLinear, ColorSpaceName::GenericRGBLinear)
CG_SHARED_SPACE(deviceRGB, ColorSpaceName::DeviceRGB)
CG_SHARED_SPACE(deviceGray, ColorSpaceName::DeviceGray)
CG_SHARED_SPACE(genericGrayGamma22, ColorSpaceName::GenericGrayGamma2_2)
CG_SHARED_SPACE(linearGray, ColorSpaceName::LinearGray)
CG_SHARED_SPACE(deviceCMYK, ColorSpaceName::DeviceCMYK)
CG_SHARED_SPACE(genericCMYK, ColorSpaceName::GenericCMYK)
#undef CG_SHARED_SPACE

QString ColorSpace::localizedName() const {
    return description_.isEmpty() ? name_ : description_;
}

// Alpha is not counted; ColorConverter adds one channel for it. An unknown model falls through to
// LittleCMS's own count for the signature.
size_t ColorSpace::numberOfComponents() const {
    switch (model_) {
    case ColorSpaceModel::Monochrome:
        return 1;
    case ColorSpaceModel::CMYK:
        return 4;
    case ColorSpaceModel::RGB:
    case ColorSpaceModel::Lab:
        return 3;
    case ColorSpaceModel::Unknown:
        break;
    }
    return cmsChannelsOf(cmsGetColorSpace(profile_));
}

// Device links, abstract and named colour profiles do not describe a device to convert to. A
// matrix profile can be inverted, so it serves both ways; a table profile needs a table from the
// connection space back to the device. One that has only the forward table, as a scanner profile
// may, gives false.
bool ColorSpace::supportsOutput() const {
    const cmsUInt32Number deviceClass = cmsUInt32Number(cmsGetDeviceClass(profile_));
    if (deviceClass == cmsSigLinkClass || deviceClass == cmsSigAbstractClass ||
        deviceClass == cmsSigNamedColorClass)
        return false;
    if (model_ == ColorSpaceModel::Unknown) return false;
    if (cmsIsMatrixShaper(profile_)) return true;
    return cmsIsIntentSupported(profile_, INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT) ||
           cmsIsIntentSupported(profile_, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_OUTPUT);
}

bool ColorSpace::equals(const ColorSpace &other) const {
    if (this == &other) return true;
    if (extended_ != other.extended_) return false;
    // The check for an empty name matters: two unnamed profiles both have an empty name and would
    // otherwise count as equal without a look at their bytes.
    if (!name_.isEmpty() && name_ == other.name_) return true;
    return comparableProfile(icc_) == comparableProfile(other.icc_);
}

// The same test as equals without the range flag: sRGB and extended sRGB differ under equals but
// match here, so pixels between them need at most clamping.
bool ColorSpace::hasSameProfile(const ColorSpace &other) const {
    if (this == &other || (!name_.isEmpty() && name_ == other.name_)) return true;
    return comparableProfile(icc_) == comparableProfile(other.icc_);
}

bool ColorSpace::hasSameColorimetry(const ColorSpace &other) const {
    if (this == &other) return true;
    // An empty list means the numbers do not decide the colour, so two table profiles are not
    // matched here even when both lists are empty. Different lengths mean grey against RGB.
    if (colorimetry_.empty() || colorimetry_.size() != other.colorimetry_.size()) return false;
    // Two savings of one profile differ in the last bit of their fixed-point numbers: within two
    // steps of 2^-16 (a colorant's step) every value is the same, below a level of 16-bit samples.
    constexpr double tolerance = 2.0 / 65536.0;
    for (size_t i = 0; i < colorimetry_.size(); ++i)
        if (std::abs(colorimetry_[i] - other.colorimetry_[i]) > tolerance) return false;
    return true;
}

// Two null references are not equal here, unlike in a comparison of the pointers.
bool ColorSpace::equal(const ColorSpaceRef &a, const ColorSpaceRef &b) {
    if (!a || !b) return false;
    return a->equals(*b);
}

// Tells whether 8-bit pixels of this space can be taken as sRGB with no visible level changed. The
// answer is worked out once per object, since it costs a transform, and call_once lets several
// threads ask at the same time.
bool ColorSpace::matchesSRGBInEightBits() const {
    std::call_once(srgbChecked_, [this] {
        const ColorSpaceRef srgb = sRGB();
        if (this == srgb.get() || equals(*srgb)) {
            matchesSRGB_ = true;
            return;
        }
        // Extended, linear and PQ spaces are ruled out without a measurement, as are models other
        // than RGB.
        if (model_ != ColorSpaceModel::RGB || extended_ || linear_ || pq_ || !profile_ || !srgb->profile_)
            return;
        cmsHTRANSFORM transform = cmsCreateTransform(profile_, TYPE_RGB_16, srgb->profile_, TYPE_RGB_16,
                                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
        if (!transform) return;
        // Each channel alone, then grey, at every 8-bit level.
        std::vector<cmsUInt16Number> in(size_t(4 * 256 * 3), 0), out(in.size(), 0);
        // Multiplying by 257 spreads a byte over 16 bits exactly: 255 becomes 65535 and 128
        // becomes 32896. The first three passes leave the other two channels at 0.
        for (size_t pass = 0; pass < 4; ++pass)
            for (size_t v = 0; v < 256; ++v)
                for (size_t c = 0; c < 3; ++c)
                    if (pass == 3 || pass == c) in[(pass * 256 + v) * 3 + c] = cmsUInt16Number(v * 257);
        cmsDoTransform(transform, in.data(), out.data(), cmsUInt32Number(4 * 256));
        cmsDeleteTransform(transform);
        bool same = true;
        // Both sides are rounded back to the nearest byte level, so small errors pass: 32996 / 257
        // is 128.39 and still counts as 128, while 33025 / 257 is 128.502 and fails as 129.
        for (size_t i = 0; i < in.size() && same; ++i)
            same = std::lround(out[i] / 257.0) == std::lround(in[i] / 257.0);
        matchesSRGB_ = same;
    });
    return matchesSRGB_;
}

QString ColorSpace::debugDescription() const {
    // Indexed by the numeric value of the model, so the order here has to follow the enumeration.
    // A value outside 0 to 3 prints as unknown.
    static const char *models[] = {"Gray", "RGB", "CMYK", "Lab"};
    const int m = static_cast<int>(model_);
    return QStringLiteral("<ColorSpace %1 (%2%3)>")
        .arg(name_.isEmpty() ? localizedName() : name_)
        .arg(m >= 0 && m < 4 ? models[m] : "unknown")
        .arg(extended_ ? ", extended" : "");
}

} // namespace cg

namespace cg {

// Lists where to look and does not check that the folders exist. With neither variable set the
// order is the user's .local/share/icc, the two system share folders, the user's .color/icc, then
// colord's folder. Of a repeated folder the first place in the list is kept.
QStringList installedProfileFolders() {
    const QString home = QDir::homePath();
    QStringList folders;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty()) dataHome = home + QStringLiteral("/.local/share");
    folders << dataHome + QStringLiteral("/icc");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dataDirs.split(u':', Qt::SkipEmptyParts))
        folders << dir + QStringLiteral("/color/icc");
    folders << home + QStringLiteral("/.color/icc") << QStringLiteral("/var/lib/colord/icc");
    folders.removeDuplicates();
    return folders;
}

// Fills the output only after the last check has passed, so a false return leaves it untouched.
// The cheap tests on size and signature come before LittleCMS parses anything.
bool readInstalledProfile(const QString &path, InstalledProfile *profile) {
    constexpr qint64 kLargestProfile = 16 * 1024 * 1024;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() < 128 || info.size() > kLargestProfile) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Asking for one byte more than the limit exposes a file that has grown since its size was
    // read: the result is then too long and is refused on the next line.
    const QByteArray data = file.read(kLargestProfile + 1);
    if (data.size() < 128 || data.size() > kLargestProfile || data.mid(36, 4) != "acsp") return false;
    // Reads a big-endian 32-bit number. The cast to uint8_t comes first because a signed char such
    // as 0xD1 would otherwise extend its sign into the higher bytes.
    const auto word = [&data](int at) {
        return uint32_t(uint8_t(data[at])) << 24 | uint32_t(uint8_t(data[at + 1])) << 16 |
               uint32_t(uint8_t(data[at + 2])) << 8 | uint32_t(uint8_t(data[at + 3]));
    };
    // The header's first word is the profile's own length. A file may be longer, and the bytes
    // after that length are not handed to LittleCMS; a length beyond the data means a truncated
    // file.
    const uint32_t declared = word(0);
    if (declared < 128 || declared > uint32_t(data.size())) return false;
    installLogHandler();
    cmsHPROFILE handle = cmsOpenProfileFromMem(data.constData(), declared);
    if (!handle) return false;
    profile->path = info.absoluteFilePath();
    profile->header = data.left(128);
    profile->description = readDescription(handle);
    // The class and colour space are kept as raw four-character signatures from header bytes 12
    // and 16, so values unknown to the ColorSpace models survive as well.
    profile->deviceClass = word(12);
    profile->dataColorSpace = word(16);
    cmsCloseProfile(handle);
    return true;
}

// Folder order comes first and path order within a folder second. The sort is needed because the
// iterator promises no order. The same profile stored in two folders gives two entries, and
// unreadable files are skipped.
std::vector<InstalledProfile> installedProfiles() {
    std::vector<InstalledProfile> profiles;
    for (const QString &folder : installedProfileFolders()) {
        QStringList files;
        QDirIterator it(folder, {"*.icc", "*.icm", "*.ICC", "*.ICM"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        for (const QString &path : files) {
            InstalledProfile profile;
            if (readInstalledProfile(path, &profile)) profiles.push_back(std::move(profile));
        }
    }
    return profiles;
}

QByteArray linearRGBProfileData() {
    installLogHandler();
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    if (!profile) return {};
    cmsSetProfileVersion(profile, 2.2);
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigXYZData);
    cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);
    // These colorants are already adapted to D50: their X values add up to about 0.9642 and their
    // Z values to about 0.8248, the D50 white. The white below is the unadapted D65 one. The
    // numbers are multiples of 1/65536, the step of ICC fixed-point values, so storing them loses
    // nothing.
    const cmsCIEXYZ red{0.4542694091796875, 0.2426300048828125, 0.0148162841796875};
    const cmsCIEXYZ green{0.3533172607421875, 0.674407958984375, 0.090423583984375};
    const cmsCIEXYZ blue{0.1566162109375, 0.0833587646484375, 0.7195281982421875};
    const cmsCIEXYZ white{0.950469970703125, 1.0, 1.0890960693359375};
    cmsWriteTag(profile, cmsSigRedColorantTag, &red);
    cmsWriteTag(profile, cmsSigGreenColorantTag, &green);
    cmsWriteTag(profile, cmsSigBlueColorantTag, &blue);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, &white);
    // Row by row, this matrix takes the D65 white to D50. The first row gives 1.04788 × 0.95047 +
    // 0.02292 - 0.05020 × 1.08910, about 0.9642. It has to agree with the white and colorants
    // above.
    const double adaptation[9] = {1.047882080078125,   0.022918701171875,  -0.050201416015625,
                                  0.029571533203125,   0.9904937744140625, -0.017059326171875,
                                  -0.0092315673828125, 0.01507568359375,   0.75164794921875};
    cmsWriteTag(profile, cmsSigChromaticAdaptationTag, adaptation);
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 1.0);
    cmsWriteTag(profile, cmsSigRedTRCTag, gamma);
    // Green and blue point at red's curve instead of storing copies, so the three channels cannot
    // drift apart.
    cmsLinkTag(profile, cmsSigGreenTRCTag, cmsSigRedTRCTag);
    cmsLinkTag(profile, cmsSigBlueTRCTag, cmsSigRedTRCTag);
    cmsFreeToneCurve(gamma);
    setDescription(profile, "Linear RGB Profile");
    const QByteArray data = saveProfile(profile);
    cmsCloseProfile(profile);
    return data;
}

} // namespace cg
