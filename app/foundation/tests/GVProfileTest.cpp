// Colour profiles: the desktop's profile folders, which profiles documents may take, the preference's
// path forms, equality and the built-in linear profile.
#include "foundation/GVProfile.h"

#include "ns/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

// QFile does not create missing folders when it opens a file, so the parent path is made first.
// The file closes when the function returns, so the data is on disk before the caller lists
// profiles. A failed open ends only this helper, and the calling test runs on with the failure
// recorded.
void writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Bytes 12 to 15 of an ICC header hold the profile's device class. Overwriting four bytes with
// four keeps the length and all later offsets, so only the class changes. The signature must have
// at least four characters.
QByteArray withClass(QByteArray icc, const char *signature) {
    icc.replace(12, 4, QByteArray(signature, 4));
    return icc;
}

// The desktop's profile folders pointed at a temporary folder for the test's life.
class ProfileFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The old values have to be read before the two lines below replace them, as TearDown puts
        // them back for the tests that follow in the same process.
        savedHome_ = qgetenv("XDG_DATA_HOME");
        savedDirs_ = qgetenv("XDG_DATA_DIRS");
        // User and system folders are kept apart so that a test can place files in either one and
        // check that both are searched.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path() + "/home"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir_.path() + "/system"));
    }
    void TearDown() override {
        // A variable that was unset before comes back as an empty one, which the XDG base
        // directory rules treat the same as unset.
        qputenv("XDG_DATA_HOME", savedHome_);
        qputenv("XDG_DATA_DIRS", savedDirs_);
    }
    // Of a list, the profiles in the temporary folder (the machine's own folders may hold others).
    GVProfile::List ours(const GVProfile::List &all) const {
        // Filtering on the path prefix also drops profiles that have no path, and it keeps the
        // order of the list. Without it the counts in the tests would depend on what is installed
        // on the machine.
        GVProfile::List list;
        for (const auto &p : all)
            if (p->path().startsWith(dir_.path())) list.push_back(p);
        return list;
    }
    QTemporaryDir dir_;
    QByteArray savedHome_, savedDirs_;
};

} // namespace

TEST_F(ProfileFolders, OnlyDisplayAndOutputRGBProfilesAreOfferedForDocuments) {
    // Of the five files written here, this is the single one that documents may take: a valid
    // display profile in RGB. Each of the others breaks one condition.
    const QString display = dir_.path() + "/home/icc/display.icc";
    writeFile(display, cg::ColorSpace::displayP3()->iccData());
    // The grey profile is valid and so counts in the full list, but its colour space keeps it out
    // of the document list.
    writeFile(dir_.path() + "/system/color/icc/grey.icc", cg::ColorSpace::genericGrayGamma22()->iccData());
    // The data is RGB but the class is that of a scanner, so colour space alone must not qualify a
    // profile. The extra vendor folder also shows that subfolders are searched, otherwise the
    // count below would be 2.
    writeFile(dir_.path() + "/system/color/icc/vendor/scanner.icc",
              withClass(cg::ColorSpace::sRGB()->iccData(), "scnr"));
    writeFile(dir_.path() + "/home/icc/damaged.icc", QByteArray(300, 'x'));
    QByteArray truncated = cg::ColorSpace::sRGB()->iccData();
    // The first 200 bytes keep the whole 128-byte ICC header with its class and colour space,
    // while the tag data is cut off. Reading the header fields alone would not reject this file.
    truncated.truncate(200);
    writeFile(dir_.path() + "/home/icc/truncated.icc", truncated);

    const GVProfile::List all = ours(GVProfile::arrayOfAllProfiles());
    EXPECT_EQ(all.size(), 3u) << "the damaged and truncated files are skipped";
    const GVProfile::List documents = ours(GVProfile::documentProfiles());
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]->path(), display);
    EXPECT_EQ(documents[0]->name(), "Display P3");
    EXPECT_EQ(documents[0]->classType(), GVProfile::kDisplayClass);
    // The space read from the file need not be the same object as the built-in one, so a match of
    // the profile data is accepted as well.
    EXPECT_TRUE(cg::ColorSpace::equal(documents[0]->colorspace(), cg::ColorSpace::displayP3()) ||
                documents[0]->colorspace()->hasSameProfile(*cg::ColorSpace::displayP3()));
    // The scanner file is RGB too, yet one profile is expected, so this listing also filters by
    // class and not just by the space asked for.
    const GVProfile::List rgb = ours(GVProfile::arrayOfAllProfilesWithSpace(GVProfile::kRGBSpace));
    ASSERT_EQ(rgb.size(), 1u);
    EXPECT_EQ(rgb[0]->path(), display);
}

TEST_F(ProfileFolders, EqualityIsByFileOrByData) {
    const QString path = dir_.path() + "/home/icc/display profile.icc";
    writeFile(path, cg::ColorSpace::displayP3()->iccData());
    const GVProfile::List listed = ours(GVProfile::arrayOfAllProfiles());
    ASSERT_EQ(listed.size(), 1u);
    // The path takes a detour through ".." and writes the space as %20. It has to be decoded and
    // cleaned before it can match the path found by listing the folder.
    const GVProfile::Ref opened =
        GVProfile::profileWithPath(dir_.path() + "/home/icc/../icc/display%20profile.icc");
    ASSERT_TRUE(opened);
    EXPECT_TRUE(listed[0]->isEqual(*opened)) << "two routes to one file";
    // The file holds the very bytes of the built-in Display P3, yet the two are unequal: the same
    // data does not make a profile from a file equal to the built-in one.
    EXPECT_FALSE(listed[0]->isEqual(*GVProfile::profileWithDisplayP3()));
    const GVProfile::Ref spaceOnly = GVProfile::profileWithColorSpaceRef(cg::ColorSpace::displayP3());
    EXPECT_TRUE(spaceOnly->isEqual(*spaceOnly)) << "a profile without a path equals itself";
    EXPECT_TRUE(spaceOnly->isEqual(*GVProfile::profileWithDisplayP3()));
    // Both profiles have an empty path, and two empty paths must not count as the same file. Here
    // the colour data has to decide.
    EXPECT_FALSE(spaceOnly->isEqual(*GVProfile::profileWithColorSpaceRef(cg::ColorSpace::sRGB())));
    EXPECT_TRUE(spaceOnly->path().isEmpty());
    EXPECT_TRUE(spaceOnly->url().isEmpty());
}

TEST_F(ProfileFolders, PreferencePathsDecodeEveryEscape) {
    struct Case {
        const char *path;
        const char *builtIn; // the built-in space expected, or nullptr for a file
    };
    // These macOS locations stand for built-in spaces, so no such file has to exist. Two of the
    // rows name the same sRGB profile with and without the escape, and both must lead to the same
    // space.
    const Case fixed[] = {
        {"/System/Library/ColorSync/Profiles/sRGB%20Profile.icc", "sRGB"},
        {"/System/Library/ColorSync/Profiles/sRGB Profile.icc", "sRGB"},
        {"/System/Library/ColorSync/Profiles/Generic%20RGB%20Profile.icc", "generic"},
        {"/System/Library/ColorSync/Profiles/Generic Gray Gamma 2.2 Profile.icc", "grey"},
        {"/System/Library/ColorSync/Profiles/Generic%20CMYK%20Profile.icc", "cmyk"},
    };
    for (const Case &c : fixed) {
        const GVProfile::Ref profile = GVProfile::profileWithPath(QString::fromUtf8(c.path));
        ASSERT_TRUE(profile) << c.path;
        const QString kind = QString::fromLatin1(c.builtIn);
        // The last branch takes every name not matched before it, so a new row with a misspelt
        // kind would be compared with the CMYK space.
        const cg::ColorSpaceRef expected = kind == "sRGB"      ? cg::ColorSpace::sRGB()
                                           : kind == "generic" ? cg::ColorSpace::genericRGB()
                                           : kind == "grey"    ? cg::ColorSpace::genericGrayGamma22()
                                                               : cg::ColorSpace::genericCMYK();
        EXPECT_TRUE(cg::ColorSpace::equal(profile->colorspace(), expected)) << c.path;
        EXPECT_FALSE(profile->path().contains(u'%')) << "plain paths are kept";
    }
    EXPECT_TRUE(GVProfile::profileWithGenericRGB()->isSuitableForOrviaDocuments());
    EXPECT_FALSE(GVProfile::profileWithGenericCMYK()->isSuitableForOrviaDocuments());

    // The accented letter is one character but two bytes in UTF-8, C3 and A9. The escapes must be
    // gathered as bytes and then read as UTF-8, since decoding each one to a character of its own
    // would name another file.
    const QString accented = dir_.path() + QStringLiteral("/home/icc/caf\u00e9.icc");
    writeFile(accented, cg::ColorSpace::displayP3()->iccData());
    const GVProfile::Ref escaped = GVProfile::profileWithPath(dir_.path() + "/home/icc/caf%C3%A9.icc");
    ASSERT_TRUE(escaped) << "a path with any escape opens its file";
    EXPECT_EQ(escaped->path(), accented);
    // A missing file, a folder and a null string all give a null profile, so callers have to check
    // the result.
    EXPECT_FALSE(GVProfile::profileWithPath(dir_.path() + "/home/icc/missing.icc"));
    EXPECT_FALSE(GVProfile::profileWithPath(dir_.path() + "/home/icc"));
    EXPECT_FALSE(GVProfile::profileWithPath(QString()));

    // The preference names the default profile.
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // The defaults object is shared by the whole process, so the old value is kept and written
    // back at the end.
    const QVariant saved = defaults.objectForKey("DefaultRGBProfilePath");
    defaults.setObject(dir_.path() + "/home/icc/caf%C3%A9.icc", "DefaultRGBProfilePath");
    ASSERT_TRUE(GVProfile::profileDefaultRGB());
    EXPECT_EQ(GVProfile::profileDefaultRGB()->path(), accented);
    // A preference that names a missing file gives null and not a built-in replacement. The change
    // also shows at the next call, so an earlier result is not held on to.
    defaults.setObject(dir_.path() + "/nothing.icc", "DefaultRGBProfilePath");
    EXPECT_FALSE(GVProfile::profileDefaultRGB());
    defaults.setObject(saved, "DefaultRGBProfilePath");
}

TEST(GVProfile, LinearProfileReadsBackThroughLittleCMS) {
    const GVProfile::Ref linear = GVProfile::profileWithLinearRGB();
    ASSERT_TRUE(linear && linear->colorspace());
    EXPECT_EQ(linear->name(), "Linear RGB Profile");
    EXPECT_TRUE(linear->isSuitableForOrviaDocuments());
    EXPECT_TRUE(linear->colorspace()->isLinear());
    // The profile is read back with a second library from its serialized bytes, so the checks
    // cover the ICC data itself and not just the object's own answers.
    const QByteArray icc = linear->colorspace()->iccData();
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    ASSERT_TRUE(profile);
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetColorSpace(profile), cmsSigRgbData);
    EXPECT_NEAR(cmsGetProfileVersion(profile), 2.2, 1e-6);
    struct Tag {
        cmsTagSignature tag;
        double x, y, z;
    };
    // The three colorants add up to about (0.964, 1.000, 0.825), the D50 white that ICC profiles
    // connect through, and not to the media white in the last row. The two must not be mixed up
    // when these numbers change.
    const Tag tags[] = {{cmsSigRedColorantTag, 0.4542694091796875, 0.2426300048828125, 0.0148162841796875},
                        {cmsSigGreenColorantTag, 0.3533172607421875, 0.674407958984375, 0.090423583984375},
                        {cmsSigBlueColorantTag, 0.1566162109375, 0.0833587646484375, 0.7195281982421875},
                        {cmsSigMediaWhitePointTag, 0.950469970703125, 1.0, 1.0890960693359375}};
    for (const Tag &t : tags) {
        // The tag memory belongs to the profile handle: it must not be freed here and must not be
        // used after cmsCloseProfile.
        const auto *xyz = static_cast<const cmsCIEXYZ *>(cmsReadTag(profile, t.tag));
        ASSERT_TRUE(xyz);
        EXPECT_NEAR(xyz->X, t.x, 1e-4);
        EXPECT_NEAR(xyz->Y, t.y, 1e-4);
        EXPECT_NEAR(xyz->Z, t.z, 1e-4);
    }
    for (cmsTagSignature trc : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
        const auto *curve = static_cast<const cmsToneCurve *>(cmsReadTag(profile, trc));
        ASSERT_TRUE(curve);
        // cmsEstimateGamma gives -1 when the curve strays from a pure power by more than the
        // precision passed in, so a result of 1 also shows that the curve is close to a straight
        // line.
        EXPECT_NEAR(cmsEstimateGamma(curve, 0.01), 1.0, 1e-3);
    }
    cmsCloseProfile(profile);
}
