// The intents that open images, add filters and presets to the current layer and change the colour
// profile.

#include "IntentTestSupport.h"
#include "foundation/GVProfile.h"
#include "intents/GVCallFilterPreset.h"
#include "intents/GVCallGenericFilter.h"
#include "intents/GVChangeColorProfile.h"
#include "intents/GVOpenImage.h"
#include "layers/GVLayer.h"
#include "ns/UndoManager.h"
#include "shell/GVShellInfo.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// a.png is reached twice, through the folder and by its own name, but only one document is opened
// for it; with sub/b.png that makes 2. Opening must neither mark the document as edited nor touch
// the file.
TEST_F(IntentTest, OpenImageOpensEveryImageOfAFolderAndChangesNothing) {
    const QString a = writePNG(QStringLiteral("a.png"), QSize(10, 10), Qt::red);
    QDir().mkpath(path(QStringLiteral("sub")));
    const QString b = writePNG(QStringLiteral("sub/b.png"), QSize(10, 10), Qt::blue);
    const QDateTime before = modified(a);
    GVOpenImage intent;
    intent.inputImages = {folder.path(), a};
    EXPECT_EQ(intent.perform().files, intent.inputImages) << "the given list, not the opened documents";
    EXPECT_TRUE(openDocument(a));
    EXPECT_TRUE(openDocument(b));
    EXPECT_EQ(openCount(), 2u) << "a file already open is not opened again";
    EXPECT_FALSE(openDocument(a)->isDocumentEdited());
    EXPECT_EQ(modified(a), before);
}

// Filters add up: two runs with the same name leave two entries in the layer's style chain.
// Without a filter the intent returns the files and opens none of them.
TEST_F(IntentTest, CallFilterAddsTheFilterToTheCurrentLayerEachTime) {
    const QString file = writePNG(QStringLiteral("a.png"), QSize(10, 10), Qt::red);
    GVCallGenericFilter intent;
    intent.inputImages = {file};
    EXPECT_EQ(intent.perform().files, QStringList{file});
    EXPECT_EQ(openCount(), 0u) << "no filter: nothing opened";
    intent.inputFilter = QStringLiteral("CIGaussianBlur");
    ASSERT_TRUE(intent.perform().succeeded());
    ASSERT_TRUE(intent.perform().succeeded());
    // The layer is kept across the next run, which works on the same open document, so the chain
    // can be compared before and after the unknown filter.
    const auto layer = openDocument(file)->currentLayer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->styleChain().size(), 2u);
    intent.inputFilter = QStringLiteral("NoSuchFilterAtAll");
    EXPECT_TRUE(intent.perform().succeeded()) << "the layer logs an unknown name; no error";
    EXPECT_EQ(layer->styleChain().size(), 2u);
}

// No preset at all is not an error and just returns the files. A name that no saved preset has is
// an error that repeats the name. The open count at the end covers both runs.
TEST_F(IntentTest, ApplyFilterPresetNeedsASavedPresetOfTheName) {
    const QString file = writePNG(QStringLiteral("a.png"), QSize(10, 10), Qt::red);
    GVCallFilterPreset intent;
    intent.inputImages = {file};
    EXPECT_EQ(intent.perform().files, QStringList{file});
    intent.inputFilterPresetSCType = QStringLiteral("Deleted Meanwhile");
    const GVIntentResult result = intent.perform();
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error->localizedText(),
              QStringLiteral("Error: Could not find the filter preset Deleted Meanwhile."));
    EXPECT_EQ(openCount(), 0u);
}

// Gives the tests a profile file they can name by path. The blank in its name makes sure that such
// paths work.
class ProfileTest : public IntentTest {
protected:
    // The shipped test profile, copied under a name with a blank.
    QString profilePath() {
        const QString copy = path(QStringLiteral("odd profile.icc"));
        // The tests ask for the path more than once. QFile::copy does not overwrite and returns
        // false when the target exists, so a second copy would fail the check.
        if (!QFile::exists(copy))
            EXPECT_TRUE(QFile::copy(
                QDir(GVResourcesFolder()).filePath(QStringLiteral("profiles/testWonkyProfile.icc")), copy));
        return copy;
    }
};

TEST_F(ProfileTest, AssignKeepsThePixelValuesAndTagsThemWithTheProfile) {
    const QString file = writePNG(QStringLiteral("a.png"), QSize(10, 10), QColor(200, 100, 50));
    GVChangeColorProfile intent;
    intent.inputImages = {file};
    intent.inputColorProfileType = profilePath();
    // No matching type means assigning. It has to be cleared here, since an intent left as it was
    // made converts the pixels, as the next test shows.
    intent.inputMatchColorsType = std::nullopt;
    ASSERT_TRUE(intent.perform().succeeded());
    const auto document = openDocument(file);
    ASSERT_TRUE(document);
    const auto profile = GVProfile::profileWithPath(profilePath());
    ASSERT_TRUE(profile);
    // The expected profile is loaded again from its path, so the two colour spaces are compared by
    // content and not as the same object.
    EXPECT_TRUE(cg::ColorSpace::equal(document->colorSpace(), profile->colorspace()));
    // QImage gives the stored numbers without converting them by the profile. They must be the
    // ones written at the start: assigning changes what the numbers mean, not the numbers.
    EXPECT_EQ(QImage(file).pixelColor(3, 3), QColor(200, 100, 50));
    EXPECT_EQ(document->undoManager()->undoActionName(),
              QStringLiteral("Change color space to ") +
                  (profile->name().isEmpty() ? QStringLiteral("unknown") : profile->name()));
}

// One intent goes through three stages: no profile is an error, a path that cannot be read is a
// quiet success, and a good profile converts. The open count after the second stage shows that
// neither of the first two opened the file.
TEST_F(ProfileTest, MatchConvertsThePixelsAndNoProfileFails) {
    const QString file = writePNG(QStringLiteral("a.png"), QSize(10, 10), QColor(200, 100, 50));
    GVChangeColorProfile intent;
    intent.inputImages = {file};
    GVIntentResult result = intent.perform();
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(result.error->localizedText(), QStringLiteral("Error: Could not find the color profile id."));
    intent.inputColorProfileType = path(QStringLiteral("gone.icc"));
    EXPECT_EQ(intent.perform().files, QStringList{file}) << "a profile that does not read: nothing, no error";
    EXPECT_EQ(openCount(), 0u);

    intent.inputColorProfileType = profilePath();
    // The matching type was never set, so this run uses the intent's default, which converts. The
    // colour space ends up the same as after assigning, and only the pixel values tell the two
    // apart.
    ASSERT_TRUE(intent.perform().succeeded());
    const auto document = openDocument(file);
    ASSERT_TRUE(document);
    EXPECT_TRUE(cg::ColorSpace::equal(document->colorSpace(),
                                      GVProfile::profileWithPath(profilePath())->colorspace()));
    EXPECT_NE(QImage(file).pixelColor(3, 3), QColor(200, 100, 50)) << "the values converted into the profile";
}

// Raw texts must match in full, so the short form "assign" finds nothing.
TEST(GVChangeColorProfile, TheMatchingValuesAreTheirRawTexts) {
    using M = GVChangeColorProfileMatchOrNotTypeAppEnum;
    EXPECT_EQ(GVChangeColorProfile::matchTypes().fromRawValue(QStringLiteral("assignToPixels")),
              M::assignToPixels);
    EXPECT_FALSE(GVChangeColorProfile::matchTypes().fromRawValue(QStringLiteral("assign")));
    // The list depends on the machine and may be empty, in which case the loop checks nothing. Any
    // profile offered needs both an id and a text to show.
    for (const auto &entity : GVChangeColorProfile::suggestedProfiles()) {
        EXPECT_FALSE(entity.id.isEmpty());
        EXPECT_FALSE(entity.displayString.isEmpty());
    }
}

} // namespace
