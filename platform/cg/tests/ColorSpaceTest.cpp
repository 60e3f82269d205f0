/*
 * Checks how colour spaces are made, described, compared and rebuilt. Most tests make a space by
 * name or take a ready one, read its ICC bytes with iccData() and pass them to
 * createWithICCData(), so the first space is the measure for the one read back. Equality,
 * colorimetry and 8-bit likeness to sRGB are tested as three separate questions that can have
 * different answers for the same pair. Profiles built directly with LittleCMS supply spaces that
 * agree with sRGB in their numbers but not in their bytes.
 */
#include "cg/ColorSpace.h"

#include <gtest/gtest.h>
#include <lcms2.h>

using namespace cg;

TEST(ColorSpace, NamedSpacesDescribeThemselves) {
    struct Case {
        QString name;
        ColorSpaceModel model;
        // Colour channels without alpha: 3 for RGB, 1 for grey, 4 for CMYK. A Color in the same
        // space holds one value more.
        size_t components;
        // Compared on the named space only; the space read back from the ICC data is not asked
        // about its range.
        bool extended;
        // Compared only on the space read back, so it shows that a linear curve can be recognised
        // from the profile data without the name.
        bool linear;
    };
    const Case cases[] = {
        {ColorSpaceName::SRGB, ColorSpaceModel::RGB, 3, false, false},
        {ColorSpaceName::LinearSRGB, ColorSpaceModel::RGB, 3, false, true},
        {ColorSpaceName::ExtendedSRGB, ColorSpaceModel::RGB, 3, true, false},
        {ColorSpaceName::ExtendedLinearSRGB, ColorSpaceModel::RGB, 3, true, true},
        {ColorSpaceName::DisplayP3, ColorSpaceModel::RGB, 3, false, false},
        {ColorSpaceName::ExtendedLinearDisplayP3, ColorSpaceModel::RGB, 3, true, true},
        {ColorSpaceName::AdobeRGB1998, ColorSpaceModel::RGB, 3, false, false},
        {ColorSpaceName::GenericRGB, ColorSpaceModel::RGB, 3, false, false},
        {ColorSpaceName::GenericRGBLinear, ColorSpaceModel::RGB, 3, false, true},
        {ColorSpaceName::DeviceGray, ColorSpaceModel::Monochrome, 1, false, false},
        {ColorSpaceName::LinearGray, ColorSpaceModel::Monochrome, 1, false, true},
        {ColorSpaceName::GenericCMYK, ColorSpaceModel::CMYK, 4, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const ColorSpaceRef space = ColorSpace::createWithName(c.name);
        // A fatal check, because the lines below dereference the space. It ends the whole test, so
        // later rows are not reached after a failure.
        ASSERT_TRUE(space);
        EXPECT_EQ(space->name(), c.name);
        EXPECT_EQ(space->model(), c.model);
        EXPECT_EQ(space->numberOfComponents(), c.components);
        EXPECT_EQ(space->isExtended(), c.extended);
        EXPECT_TRUE(space->supportsOutput());
        EXPECT_FALSE(space->isPQBased());
        EXPECT_FALSE(space->iccData().isEmpty());
        EXPECT_FALSE(space->localizedName().isEmpty());
        // The profile data makes the same space again.
        const ColorSpaceRef again = ColorSpace::createWithICCData(space->iccData());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->model(), c.model);
        EXPECT_EQ(again->isLinear(), c.linear);
    }
    // An unknown name gives null, not some default space, so callers have to check the result.
    EXPECT_FALSE(ColorSpace::createWithName("kCGColorSpaceNoSuchThing"));
}

TEST(ColorSpace, ANamedSpaceAlwaysEmbedsTheSameProfileBytes) {
    for (const QString &name : {ColorSpaceName::SRGB, ColorSpaceName::DisplayP3, ColorSpaceName::GenericCMYK,
                                ColorSpaceName::GenericGray}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray icc = ColorSpace::createWithName(name)->iccData();
        // The ICC header takes 128 bytes, so anything shorter cannot be a profile. The date field
        // starts at offset 24 and holds six big-endian 16-bit numbers: year, month, day, hour,
        // minute and second.
        ASSERT_GE(icc.size(), 128);
        // The header's creation date is a fixed one, not the time the profile was made.
        EXPECT_EQ(icc.mid(24, 12), QByteArray::fromHex("07d100010001000000000000")) << "2001-01-01 00:00:00";
        // The second space is made afresh by name. A creation time taken from the clock could
        // differ between the two calls and break this comparison.
        EXPECT_EQ(ColorSpace::createWithName(name)->iccData(), icc);
        EXPECT_TRUE(ColorSpace::createWithICCData(icc)) << "the profile still reads";
    }
}

TEST(ColorSpace, TheLocalizedNameIsTheProfilesDescriptionNeverTheInternalName) {
    // The shown text does not identify a space: sRGB, extended sRGB and device RGB share one
    // description, so code that must tell them apart needs name().
    const std::pair<QString, QString> cases[] = {
        {ColorSpaceName::SRGB, "sRGB IEC61966-2.1"},
        {ColorSpaceName::ExtendedSRGB, "sRGB IEC61966-2.1"},
        {ColorSpaceName::DisplayP3, "Display P3"},
        {ColorSpaceName::LinearDisplayP3, "Display P3 Linear"},
        {ColorSpaceName::ITUR_2100_PQ, "Rec. ITU-R BT.2100 PQ"},
        {ColorSpaceName::AdobeRGB1998, "Adobe RGB (1998)"},
        {ColorSpaceName::GenericRGB, "Generic RGB Profile"},
        {ColorSpaceName::GenericRGBLinear, "Generic RGB Linear Profile"},
        {ColorSpaceName::DeviceRGB, "sRGB IEC61966-2.1"},
        {ColorSpaceName::GenericGray, "Generic Gray Gamma 2.2 Profile"},
        {ColorSpaceName::LinearGray, "Linear Gray"},
        {ColorSpaceName::GenericCMYK, "Generic CMYK Profile"},
    };
    for (const auto &[name, shown] : cases) {
        SCOPED_TRACE(name.toStdString());
        const ColorSpaceRef space = ColorSpace::createWithName(name);
        ASSERT_TRUE(space);
        EXPECT_EQ(space->localizedName(), shown);
        EXPECT_EQ(space->name(), name) << "the identifier stays what is stored and compared";
        // A space read back from its profile data is known by the same text.
        const ColorSpaceRef again = ColorSpace::createWithICCData(space->iccData());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->localizedName(), shown);
    }
}

TEST(ColorSpace, ValueEquality) {
    const ColorSpaceRef a = ColorSpace::createWithName(ColorSpaceName::SRGB);
    const ColorSpaceRef b = ColorSpace::createWithName(ColorSpaceName::SRGB);
    // The two refs compare unequal although both stand for sRGB, so comparing refs does not answer
    // whether the spaces are the same; equal() does.
    EXPECT_NE(a, b);
    EXPECT_TRUE(ColorSpace::equal(a, b));
    EXPECT_TRUE(ColorSpace::equal(a, ColorSpace::sRGB()));
    EXPECT_FALSE(ColorSpace::equal(a, ColorSpace::displayP3()));
    // The extended range counts for equality, unlike for hasSameColorimetry(), which accepts this
    // difference.
    EXPECT_FALSE(ColorSpace::equal(a, ColorSpace::extendedSRGB()));
    EXPECT_FALSE(ColorSpace::equal(a, nullptr));
    // Null equals nothing, not even another null, so a caller that wants two absent spaces to
    // match must test for that itself.
    EXPECT_FALSE(ColorSpace::equal(nullptr, nullptr));
    // A space read back from its own profile equals the named one.
    EXPECT_TRUE(ColorSpace::equal(ColorSpace::createWithICCData(ColorSpace::displayP3()->iccData()),
                                  ColorSpace::displayP3()));
    // Adding and removing the extended range lead to the named counterparts, and each step undoes
    // the other for sRGB.
    EXPECT_TRUE(ColorSpace::equal(ColorSpace::createExtended(a), ColorSpace::extendedSRGB()));
    EXPECT_TRUE(ColorSpace::equal(ColorSpace::createNonExtended(ColorSpace::extendedSRGB()), a));
}

TEST(ColorSpace, PQTransferIsRecognised) {
    const ColorSpaceRef pq = ColorSpace::createWithName(ColorSpaceName::ITUR_2100_PQ);
    ASSERT_TRUE(pq);
    EXPECT_TRUE(pq->isPQBased());
    // Only the bytes are passed on here, so the PQ curve has to be found from the profile itself
    // and not from the name.
    const ColorSpaceRef fromData = ColorSpace::createWithICCData(pq->iccData());
    ASSERT_TRUE(fromData);
    EXPECT_TRUE(fromData->isPQBased());
}

TEST(ColorSpace, BadProfileDataIsRefused) {
    ns::Error error;
    // The error argument is optional, as other tests leave it out. When given, it is filled on
    // refusal, with the domain checked next.
    EXPECT_FALSE(ColorSpace::createWithICCData(QByteArray("not a profile"), &error));
    EXPECT_EQ(error.domain(), "CGColorSpaceErrorDomain");
    // At 400 bytes this is longer than an ICC header, so it cannot be refused merely for being too
    // short.
    QByteArray garbage(400, 'x');
    EXPECT_FALSE(ColorSpace::createWithICCData(garbage, &error));
}

namespace {

// A profile made by the colour library itself, with its own description and curve encoding: its sRGB
// for gamma 0, else that gamma on the sRGB primaries and white.
QByteArray libraryProfile(double gamma) {
    cmsHPROFILE profile = nullptr;
    if (gamma == 0) {
        profile = cmsCreate_sRGBProfile();
    } else {
        cmsCIExyY white;
        // Turns a colour temperature of 6504 K into the chromaticity of the white point, close to
        // the D65 white that sRGB uses.
        cmsWhitePointFromTemp(&white, 6504);
        // Each primary is x, y and a luminance of 1, in the order red, green, blue.
        const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
        cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
        // All three channels point to one curve. The profile stores its own copy, so the curve is
        // freed once, after the profile is made.
        cmsToneCurve *curves[3] = {curve, curve, curve};
        profile = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(curve);
    }
    cmsUInt32Number size = 0;
    // With no buffer, the first call only reports the size needed. The second call fills an array
    // of exactly that size, and the profile must stay open until then.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

} // namespace

TEST(ColorSpace, TwoSavingsOfOneMatrixProfileHaveTheSameColorimetry) {
    const ColorSpaceRef library = ColorSpace::createWithICCData(libraryProfile(0));
    ASSERT_TRUE(library);
    // Another description and other bytes, the same numbers.
    EXPECT_FALSE(ColorSpace::equal(library, ColorSpace::sRGB()));
    EXPECT_TRUE(library->hasSameColorimetry(*ColorSpace::sRGB()));
    // Asked from both sides, since the answer must not depend on which space is the receiver.
    EXPECT_TRUE(ColorSpace::sRGB()->hasSameColorimetry(*library));
    EXPECT_TRUE(library->hasSameColorimetry(*ColorSpace::extendedSRGB())) << "the range is not colorimetry";
    // The rows differ from the library's sRGB in one respect or another: linear sRGB and gamma 2.2
    // only in the curve, Display P3 in the primaries, grey and CMYK in the colour model. Sharing
    // the primaries is therefore not enough for a match.
    const struct {
        const char *what;
        ColorSpaceRef space;
    } others[] = {{"linear sRGB", ColorSpace::linearSRGB()},
                  {"Display P3", ColorSpace::displayP3()},
                  {"gamma 2.2 on the sRGB primaries", ColorSpace::createWithICCData(libraryProfile(2.2))},
                  {"grey", ColorSpace::genericGrayGamma22()},
                  {"CMYK", ColorSpace::genericCMYK()}};
    for (const auto &other : others) {
        ASSERT_TRUE(other.space) << other.what;
        EXPECT_FALSE(library->hasSameColorimetry(*other.space)) << other.what;
        EXPECT_FALSE(other.space->hasSameColorimetry(*library)) << other.what;
    }
    // The comparison also works for a space with a single channel: grey failed to match sRGB
    // above, but it matches itself.
    EXPECT_TRUE(ColorSpace::genericGrayGamma22()->hasSameColorimetry(*ColorSpace::genericGrayGamma22()));
}

TEST(ColorSpace, OtherBuildsOfSRGBShowEightBitPixelsAsSRGBDoesOtherSpacesDoNot) {
    const ColorSpaceRef other = ColorSpace::createWithICCData(libraryProfile(0));
    ASSERT_TRUE(other);
    EXPECT_FALSE(ColorSpace::equal(other, ColorSpace::sRGB())) << "not the same bytes";
    // This question lies between the other two. LittleCMS's sRGB matches although equal() says no,
    // so different bytes are allowed; extended sRGB does not match although its colorimetry is the
    // same, so the range counts here.
    const struct {
        const char *what;
        ColorSpaceRef space;
        bool matches;
    } cases[] = {
        {"sRGB", ColorSpace::sRGB(), true},
        {"sRGB read back from its profile", ColorSpace::createWithICCData(ColorSpace::sRGB()->iccData()),
         true},
        {"LittleCMS's sRGB", other, true},
        {"extended sRGB", ColorSpace::extendedSRGB(), false},
        {"linear sRGB", ColorSpace::linearSRGB(), false},
        {"Display P3", ColorSpace::displayP3(), false},
        {"generic RGB", ColorSpace::genericRGB(), false},
        {"Adobe RGB", ColorSpace::createWithName(ColorSpaceName::AdobeRGB1998), false},
        {"generic grey", ColorSpace::genericGrayGamma22(), false},
        {"generic CMYK", ColorSpace::genericCMYK(), false},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(c.space) << c.what;
        EXPECT_EQ(c.space->matchesSRGBInEightBits(), c.matches) << c.what;
        // Answered once and kept.
        EXPECT_EQ(c.space->matchesSRGBInEightBits(), c.matches) << c.what;
    }
}
