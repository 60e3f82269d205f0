// The brush designer: the nine slot brushes at a first launch and after a relaunch, the shown brush
// following the tool, the coalesced saving, the window's controls and the brush image.

#include "brushes/GVBrushDesignerController.h"
#include "brushes/GVBrushDesignerWindow.h"
#include "brushes/GVBrushesRegistration.h"
#include "document/GVMiscDocument.h"
#include "ns/PopUpButton.h"
#include "ns/UserDefaults.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Starts each test from unset brush preferences, which the designer treats as a first launch.
class GVBrushDesignerTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override {
        // The reset must come before clear(): it saves the brushes, and clearing first would leave
        // those saved values for the next test.
        GVBrushDesignerController::resetSharedBrushDesignerForTesting();
        clear();
    }
    static void clear() {
        // The keys are taken from the designer's own slot table, so a slot added there is cleared
        // here as well.
        for (const auto &slot : GVBrushDesignerController::toolSlots())
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QLatin1String(slot.preferenceKey));
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("selectedToolTag"));
    }
};

} // namespace

TEST_F(GVBrushDesignerTest, AFirstLaunchGivesTheToolBrushesTheirOwnSettings) {
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    // Dodge and burn share one set of starting values, which differ from the paint brush's
    // softness of 25 checked below.
    for (auto brush : {designer->dodgeBrush(), designer->burnBrush()}) {
        EXPECT_EQ(brush->softness(), 100);
        EXPECT_EQ(brush->opacity(), 25);
    }
    EXPECT_EQ(designer->smudgeBrush()->softness(), 100);
    EXPECT_EQ(designer->smudgeBrush()->spacing(), 10);
    EXPECT_EQ(designer->smudgeBrush()->opacity(), 100);
    EXPECT_EQ(designer->eraseBrush()->compositeMode(), 23);
    EXPECT_EQ(designer->eraseBrush()->brushToolTag(), 15);
    EXPECT_EQ(designer->paintBrush()->softness(), 25);
    // Compares the objects, not their settings: the shown brush is the paint brush itself, so
    // edits to one are edits to the other.
    EXPECT_EQ(designer->brush(), designer->paintBrush());
}

TEST_F(GVBrushDesignerTest, ARelaunchRestoresEachBrushFromItsOwnKey) {
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->paintBrush()->setBrushSize(77);
    designer->eraseBrush()->setBrushSize(12);
    // Stands in for quitting and starting again. The old designer pointer is stale after this,
    // hence the new call to sharedBrushDesigner().
    GVBrushDesignerController::resetSharedBrushDesignerForTesting(); // saves, as at quit
    designer = GVBrushDesignerController::sharedBrushDesigner();
    EXPECT_EQ(designer->paintBrush()->brushSize(), 77);
    EXPECT_EQ(designer->eraseBrush()->brushSize(), 12);
    // The clone brush was never changed, so its 40 shows that neither 77 nor 12 was written to or
    // read from the wrong slot.
    EXPECT_EQ(designer->cloneBrush()->brushSize(), 40);
}

TEST_F(GVBrushDesignerTest, ChangesAreSavedTwoSecondsAfterTheLastOne) {
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->paintBrush()->setBrushSize(33);
    const QString key = QStringLiteral("lastBrushPaint");
    // Read straight after the setter, before the event loop has run, so the delayed save cannot
    // have happened yet.
    EXPECT_TRUE(ns::UserDefaults::standardUserDefaults().dictionaryForKey(key).isEmpty());
    // qWaitFor() keeps processing events, which lets the save timer fire. The limit of 5000 ms
    // leaves a margin over the two-second delay, and the wait ends as soon as the value appears.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return ns::UserDefaults::standardUserDefaults().dictionaryForKey(key).value("brushSize") == 33.0;
        },
        5000));
}

// Starts on dodge rather than paint, so that a wrong fall back to the paint brush would show up in
// the loop below.
TEST_F(GVBrushDesignerTest, TheShownBrushFollowsThePaintingToolsOnly) {
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->switchBrushToToolTag(28);
    EXPECT_EQ(designer->brush(), designer->dodgeBrush());
    EXPECT_EQ(designer->windowTitle(), "Brush Designer (Dodge)");
    // These tools have no brush to show, so the designer keeps the last one, in its title as well
    // as in brush().
    for (int tag : {17, 10, 21}) {
        designer->switchBrushToToolTag(tag);
        EXPECT_EQ(designer->brush(), designer->dodgeBrush()) << tag;
        EXPECT_EQ(designer->windowTitle(), "Brush Designer (Dodge)") << tag;
    }
    designer->switchBrushToToolTag(26);
    EXPECT_EQ(designer->windowTitle(), "Brush Designer (Paint)");
}

TEST_F(GVBrushDesignerTest, TheEraseBrushDisablesTheBlendAndLayerOpacity) {
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    // The designer creates its window when shown; no document is needed for that.
    designer->showForDocument(nullptr);
    GVBrushDesignerWindow *window = designer->window();
    ASSERT_TRUE(window);
    // Checked while the paint brush is shown, so the later disabled state is known to come from
    // the switch to tag 15.
    EXPECT_TRUE(window->compositeModeButton()->isEnabled());
    designer->switchBrushToToolTag(15);
    EXPECT_FALSE(window->compositeModeButton()->isEnabled());
    EXPECT_FALSE(window->layerCompositeOpacityField()->isEnabled());
    EXPECT_EQ(window->windowTitle(), "Brush Designer (Erase)");
    // The size field edits the shown brush.
    window->brushSizeField()->setValue(55);
    EXPECT_EQ(designer->eraseBrush()->brushSize(), 55);
    // The test disposes of the window itself, before TearDown() resets the designer.
    delete window;
}

TEST_F(GVBrushDesignerTest, APictureBecomesABrushImageCroppedToItsContent) {
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    QImage picture(50, 40, QImage::Format_RGBA8888);
    picture.fill(Qt::white);
    // Draws a black block over x 5 to 29 and y 10 to 19 on white. Cropping the white border leaves
    // 30 − 5 = 25 by 20 − 10 = 10 pixels, the size expected below.
    for (int y = 10; y < 20; ++y)
        for (int x = 5; x < 30; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(designer->loadCGImageForBrush(cg::Image::createFromQImage(picture)));
    ASSERT_TRUE(designer->brush()->originalBrushImage());
    EXPECT_EQ(designer->brush()->originalBrushImage()->width(), 25u);
    EXPECT_EQ(designer->brush()->originalBrushImage()->height(), 10u);
    // A file that does not decode keeps the image and says so.
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    // Held across the failed load so that the check can tell the kept image from a replacement.
    const cg::ImageRef kept = designer->brush()->originalBrushImage();
    QString status;
    EXPECT_FALSE(designer->loadImageForBrushWithImageAtPath(path, &status));
    EXPECT_EQ(designer->brush()->originalBrushImage(), kept);
    EXPECT_EQ(status, "Could not read an image from " + path);
}

// The text leaves out the previews, so it is compared with the dictionary made without them. Equal
// counts also rule out a trailing newline, since split() would then return one more, empty, line.
TEST_F(GVBrushDesignerTest, CopyBrushSettingsListsOneLinePerKey) {
    const QString text = GVBrushDesignerController::sharedBrushDesigner()->brushSettingsText();
    const QStringList lines = text.split('\n');
    EXPECT_TRUE(lines.contains("brushSize: 40"));
    EXPECT_TRUE(lines.contains("colorize: YES"));
    EXPECT_TRUE(lines.contains("version: 3"));
    EXPECT_EQ(lines.size(), GVBrushDesignerController::sharedBrushDesigner()
                                ->brush()
                                ->dictionaryRepShouldIncludePreviews(false)
                                .size());
}

TEST_F(GVBrushDesignerTest, APresetFileOpenedFromOutsideReachesTheDesigner) {
    // Registration fills in the GVMiscDocument hooks. The test goes through those hooks as an
    // opened file does, not through the designer's own methods.
    GVBrushesRegister();
    QTemporaryDir dir;
    const QString path = dir.filePath("Broad.ovbrush");
    auto preset = GVBrushState::brush();
    preset->setBrushName("Broad");
    preset->setBrushSize(120);
    ASSERT_TRUE(preset->writeToPath(path));
    GVMiscDocument::Services &misc = GVMiscDocument::services();
    ASSERT_TRUE(misc.loadBrushAtPath && misc.showBrushDesignerSelectingBrush && misc.userBrushesFolder);
    EXPECT_TRUE(misc.userBrushesFolder().endsWith("/Brushes"));
    misc.loadBrushAtPath(path);
    // Selects by the stored name "Broad", without the ", 120 px" that the preset list adds to it.
    misc.showBrushDesignerSelectingBrush("Broad");
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    EXPECT_EQ(designer->brush()->brushSize(), 120);
    // Loading a preset copies its settings into the shown brush, but the tool tag stays that of
    // the slot, 26 for paint.
    EXPECT_EQ(designer->brush()->brushToolTag(), 26) << "the shown brush keeps its tool";
    ASSERT_TRUE(designer->window());
    delete designer->window();
}

TEST_F(GVBrushDesignerTest, ExportingProposesTheNameOrTheUsersBrushAndWritesALoadableFile) {
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    // Works on a copy, so renaming and resizing it here does not alter the tool's paint brush.
    auto brush = designer->paintBrush()->copy();
    // Without a name the proposed file name falls back to the user's full name; with one, the
    // brush name is used as it stands.
    brush->setBrushName(QString());
    const QString fullName = GVBrushDesignerController::userFullName();
    EXPECT_FALSE(fullName.isEmpty());
    EXPECT_EQ(GVBrushDesignerController::exportFileNameForBrush(brush),
              fullName + QStringLiteral("'s Brush.ovbrush"));
    brush->setBrushName(QStringLiteral("Soft Chalk"));
    EXPECT_EQ(GVBrushDesignerController::exportFileNameForBrush(brush), QStringLiteral("Soft Chalk.ovbrush"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Soft Chalk.ovbrush"));
    brush->setBrushSize(33);
    ASSERT_TRUE(designer->exportBrushToPath(brush, path));
    // Counted before loading, because loading the file adds one entry at the end of the list,
    // which is why back() is examined.
    const int listed = int(designer->brushInfo().size());
    EXPECT_TRUE(designer->loadBrushAtPath(path)) << "the exported file reads as a preset";
    EXPECT_EQ(designer->brushInfo().size(), listed + 1);
    EXPECT_EQ(designer->brushInfo().back().value(QStringLiteral("brushName")).toString(),
              QStringLiteral("Soft Chalk, 33 px"));
    // A place that cannot be written: false with a reason, nothing written.
    QString reason;
    // The folders in this path do not exist, and the export does not create them; it fails and
    // fills in the reason.
    EXPECT_FALSE(designer->exportBrushToPath(brush, dir.filePath(QStringLiteral("missing/folder/x.ovbrush")),
                                             &reason));
    EXPECT_FALSE(reason.isEmpty());
}
