// The brush preset library: what the list holds and how it is named, upgrades, saving, choosing and
// deleting presets, the menus; and the paint palette bound to the paint brush.

#include "brushes/GVBrushDesignerController.h"
#include "brushes/GVBrushDesignerWindow.h"
#include "brushes/GVBrushPaletteViewController.h"
#include "brushes/GVBrushesRegistration.h"
#include "document/GVDocument.h"
#include "foundation/KLValueTransformers.h"
#include "layers/GVBitmapLayer.h"
#include "ns/Menu.h"
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"
#include "tools/GVCloneSource.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Points the designer at two temporary folders, one for shipped and one for user presets, so that
// tests write and delete files without touching real presets.
class GVBrushPresetLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear();
        ASSERT_TRUE(shipped.isValid() && user.isValid());
        // Set before a test calls loadBrushes(), which reads the presets from these folders.
        GVBrushDesignerController::setPresetFoldersForTesting(shipped.path(), user.path());
    }
    void TearDown() override {
        // The designer goes first, while the temporary folders are still set; then the override is
        // lifted, and clear() removes what the reset saved.
        GVBrushDesignerController::resetSharedBrushDesignerForTesting();
        GVBrushDesignerController::setPresetFoldersForTesting({}, {});
        clear();
    }
    static void clear() {
        for (const auto &slot : GVBrushDesignerController::toolSlots())
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QLatin1String(slot.preferenceKey));
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("selectedToolTag"));
    }
    // An ASSERT in a helper ends the helper and not the test, so after a failed write the test
    // runs on with the file absent.
    static void write(const QString &path, const QVariantMap &dictionary) {
        ASSERT_TRUE(
            ns::PropertyList::writePropertyList(dictionary, path, ns::PropertyList::Format::XML, nullptr));
    }
    // Content that is not a dictionary comes back as an empty map, so a check on a value fails
    // instead of crashing.
    static QVariantMap read(const QString &path) {
        return ns::PropertyList::propertyListWithContentsOfFile(path, nullptr, nullptr).toMap();
    }
    // Keeps the order of brushInfo(), which several tests compare directly.
    static QStringList names(GVBrushDesignerController *designer) {
        QStringList list;
        for (const QVariantMap &entry : designer->brushInfo())
            list.append(entry.value("brushName").toString());
        return list;
    }
    // Each test has its own fixture object and so its own folders, which are deleted when that
    // object is destroyed, after TearDown().
    QTemporaryDir shipped, user;
};

} // namespace

TEST_F(GVBrushPresetLibraryTest, TheListHoldsShippedPresetsThenTheGeneratedRoundBrushes) {
    write(shipped.filePath("Hard.ovbrush"), {{"brushName", "Hard"}, {"brushSize", 12.6}, {"version", "3"}});
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->loadBrushes();
    const QStringList list = names(designer);
    // One shipped preset plus 48 generated round brushes; the user folder is empty and adds
    // nothing.
    ASSERT_EQ(list.size(), 1 + 48);
    // The size in a listed name is cut, not rounded: 12.6 is shown as 12 px.
    EXPECT_EQ(list[0], "Hard, 12 px");
    EXPECT_EQ(list[1], "Basic Round, 1 px");
    EXPECT_EQ(list.last(), "Basic Round, 5000 px");
    EXPECT_FALSE(list.contains("Basic Round, 450 px"));
    // One sample size from each range of settings. Both values fall as the size grows, from
    // softness 20 and spacing 60 at 2 px to 1 and 10 at 25 px.
    const struct {
        const char *name;
        double softness, spacing;
    } sizes[] = {{"Basic Round, 2 px", 20, 60},
                 {"Basic Round, 6 px", 20, 40},
                 {"Basic Round, 20 px", 15, 30},
                 {"Basic Round, 25 px", 1, 10}};
    for (const auto &c : sizes) {
        GVBrushStatePtr brush = designer->brushWithName(c.name);
        ASSERT_TRUE(brush) << c.name;
        EXPECT_EQ(brush->softness(), c.softness) << c.name;
        EXPECT_EQ(brush->spacing(), c.spacing) << c.name;
    }
    // From 15 the sizes run 15, 20, 25 and so on, so 21 is not made, and a lookup by an unknown
    // name gives null instead of the nearest size.
    EXPECT_FALSE(designer->brushWithName("Basic Round, 21 px")) << "sizes step by 5 from 15 to 95";
    EXPECT_TRUE(designer->categories().contains("Basic Round"));
}

TEST_F(GVBrushPresetLibraryTest, NamesAreMadeUniqueAndFallBackToTheFileName) {
    write(shipped.filePath("Soft.ovbrush"), {{"brushName", "Soft"}, {"brushSize", 12.0}, {"version", "3"}});
    // 12.9 is cut to 12, so this name collides with the shipped "Soft, 12 px" although the sizes
    // differ.
    write(user.filePath("Another.ovbrush"), {{"brushName", "Soft"}, {"brushSize", 12.9}, {"version", "3"}});
    write(user.filePath("Nameless.ovbrush"), {{"brushSize", 3.0}, {"version", "3"}});
    write(user.filePath("Sizeless.ovbrush"), {{"brushName", "Any"}, {"version", "3"}});
    // A file that cannot be parsed is left out of the list and does not stop the other files from
    // loading.
    QFile junk(user.filePath("Broken.ovbrush"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a property list");
    junk.close();
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->loadBrushes();
    // The first four entries are the presets read from files; the generated round brushes follow
    // and are cut off here.
    const QStringList list = names(designer).mid(0, 4);
    // Shipped files come before user files, and the user files follow by file name: Another,
    // Nameless, Sizeless. The first to claim a name keeps it, the next gets "(copy 1)", and a
    // preset without a size gets no size suffix.
    EXPECT_EQ(list, QStringList({"Soft, 12 px", "Soft, 12 px (copy 1)", "Nameless, 3 px", "Any"}));
    // The unsuffixed name must still lead to the shipped file, not to the user's copy.
    EXPECT_EQ(designer->brushWithName("Soft, 12 px")->settingsPath(), shipped.filePath("Soft.ovbrush"));
}

TEST_F(GVBrushPresetLibraryTest, OldUserFilesAreRewrittenAndShippedOnesUpgradedInMemoryOnly) {
    // The same version 2 content goes into both folders, so any difference afterwards comes from
    // the folder alone.
    const QVariantMap old{{"brushName", "Old"}, {"brushSize", 20.0}, {"version", "2"}};
    write(shipped.filePath("Old.ovbrush"), old);
    write(user.filePath("Mine.ovbrush"), old);
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->loadBrushes();
    // Read back from disk rather than from the designer, since the test is about which file was
    // rewritten.
    const QVariantMap rewritten = read(user.filePath("Mine.ovbrush"));
    EXPECT_EQ(rewritten.value("version").toString(), "3");
    EXPECT_TRUE(rewritten.contains("widePreview"));
    const QVariantMap untouched = read(shipped.filePath("Old.ovbrush"));
    EXPECT_EQ(untouched.value("version").toString(), "2");
    EXPECT_FALSE(untouched.contains("widePreview"));
    // Both list with a freshly drawn preview.
    EXPECT_TRUE(designer->brushInfo()[0].contains("widePreview"));
    EXPECT_TRUE(designer->brushInfo()[1].contains("widePreview"));
}

namespace {

// qInstallMessageHandler() takes a plain function pointer, which cannot capture anything, so the
// lines are collected in a static list.
QStringList &loggedLines() {
    static QStringList lines;
    return lines;
}

// Replaces the installed handler and does not pass messages on, so what is logged while it is
// active is not printed.
void recordLine(QtMsgType, const QMessageLogContext &, const QString &message) {
    loggedLines().append(message);
}

} // namespace

// The presets that come with the program are stored in the current version with their wide previews:
// listing them, as every launch does, upgrades nothing and logs no upgrade.
TEST_F(GVBrushPresetLibraryTest, TheShippedPresetsAreCurrentAndListWithoutAnUpgrade) {
    // Lifts the override for the shipped folder, so the program's own presets are read, while the
    // user folder stays the empty temporary one.
    GVBrushDesignerController::setPresetFoldersForTesting({}, user.path());
    const QDir folder(GVBrushDesignerController::defaultBrushesFolder());
    const QStringList files = folder.entryList({QStringLiteral("*.ovbrush")}, QDir::Files);
    // With no files the loop below would check nothing and the test would pass without having
    // proved anything.
    ASSERT_FALSE(files.isEmpty()) << folder.path().toStdString();
    for (const QString &file : files) {
        const QVariantMap preset = read(folder.filePath(file));
        EXPECT_GE(preset.value("version").toInt(), 3) << file.toStdString();
        // The preview has to decode to an image; a key that is present but holds unreadable data
        // fails here.
        EXPECT_FALSE(QImage::fromData(preset.value("widePreview").toByteArray()).isNull())
            << file.toStdString();
    }
    // The list is static and lives as long as the process, so lines from an earlier recording are
    // dropped first.
    loggedLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordLine);
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->loadBrushes();
    // The former handler is put back before the checks, so messages logged from here on take their
    // usual way again.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(loggedLines().filter(QStringLiteral("Updating brush")).isEmpty())
        << loggedLines().join('\n').toStdString();
    int listed = 0;
    for (const QVariantMap &entry : designer->brushInfo())
        if (entry.value("path").toString().startsWith(folder.absolutePath())) {
            ++listed;
            EXPECT_TRUE(entry.contains("widePreview")) << entry.value("brushName").toString().toStdString();
        }
    // Equal counts mean that no shipped file was skipped by the loader.
    EXPECT_EQ(listed, files.size());
}

TEST_F(GVBrushPresetLibraryTest, SavingNamesFilesSafelyAndFilesUnderTheListedCategory) {
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->loadBrushes();
    // The slash and the colon become underscores, which gives a_b_c. The typed "basic round"
    // matches the listed category regardless of case and is stored with the listed spelling.
    ASSERT_TRUE(designer->saveShownBrushAsPreset("a/b:c", "basic round"));
    // The same name again leads to a new file with the suffix -2; the first file is not
    // overwritten.
    ASSERT_TRUE(designer->saveShownBrushAsPreset("a/b:c", ""));
    EXPECT_TRUE(QFile::exists(user.filePath("a_b_c.ovbrush")));
    EXPECT_TRUE(QFile::exists(user.filePath("a_b_c-2.ovbrush")));
    const QVariantMap saved = read(user.filePath("a_b_c.ovbrush"));
    EXPECT_EQ(saved.value("category").toString(), "Basic Round");
    EXPECT_EQ(saved.value("version").toString(), "3");
    EXPECT_TRUE(saved.contains("widePreview"));
    // Spaces and newlines do not count as a name, so the save is refused, and the next check finds
    // just the two earlier files.
    EXPECT_FALSE(designer->saveShownBrushAsPreset("  \n", "x")) << "an empty name saves nothing";
    EXPECT_EQ(QDir(user.path()).entryList(QDir::Files).size(), 2);
    // Completion extends what was typed and keeps its case, so the answer is "basic round" and not
    // "Basic Round"; text that matches no category comes back unchanged.
    EXPECT_EQ(designer->completedCategory("basic r"), "basic round");
    EXPECT_EQ(designer->completedCategory("zz"), "zz");
}

TEST_F(GVBrushPresetLibraryTest, AFailedWriteAnswersNoPathAndKeepsTheSheetOpen) {
    // This folder does not exist inside the temporary one, and writing a preset does not create
    // it.
    GVBrushDesignerController::setPresetFoldersForTesting(shipped.path(), user.filePath("missing"));
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->loadBrushes();
    // An empty path is how writeBrushToPresetFolder() reports that nothing was written.
    EXPECT_TRUE(designer->writeBrushToPresetFolder(designer->brush()).isEmpty());
    // A folder that exists but takes no new files, whoever runs the test.
    GVBrushDesignerController::setPresetFoldersForTesting(shipped.path(), "/proc");
    EXPECT_TRUE(designer->writeBrushToPresetFolder(designer->brush()).isEmpty());
    designer->showForDocument(nullptr);
    GVBrushDesignerWindow *window = designer->window();
    // Opens the save sheet, which still uses the /proc folder set above, so the attempt to save
    // below has to fail.
    window->saveDocument();
    window->saveNameField()->setText("Kept");
    // Action 1 tries to save and answers false when the write fails, leaving the sheet up for
    // another try. Action 0 closes it without saving.
    EXPECT_FALSE(window->closeSaveSheetAction(1));
    EXPECT_TRUE(window->saveSheet()->isVisible());
    EXPECT_TRUE(window->closeSaveSheetAction(0));
    delete window;
}

TEST_F(GVBrushPresetLibraryTest, SavingWithCtrlHeldShowsTheNewFileInTheFileManager) {
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->loadBrushes();
    // A reference to a hook shared by the whole process, so assigning to it changes what the
    // designer calls.
    auto &reveal = GVBrushDesignerController::revealInFileManager();
    // The former hook is kept to be restored at the end, because the replacement refers to the
    // local list and must not outlive it.
    const auto saved = reveal;
    QStringList shown;
    reveal = [&](const QString &path) { shown << path; };
    designer->showForDocument(nullptr);
    GVBrushDesignerWindow *window = designer->window();
    window->saveDocument();
    window->saveNameField()->setText("Plain");
    EXPECT_TRUE(window->closeSaveSheetAction(1, Qt::NoModifier));
    // The preset was saved, but without Ctrl the hook is not called; the second round differs in
    // the modifier and the name alone.
    EXPECT_TRUE(shown.isEmpty());
    window->saveDocument();
    window->saveNameField()->setText("Shown");
    EXPECT_TRUE(window->closeSaveSheetAction(1, Qt::ControlModifier));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front(), user.filePath("Shown.ovbrush"));
    EXPECT_TRUE(QFile::exists(shown.front()));
    reveal = saved;
}

TEST_F(GVBrushPresetLibraryTest, AltChoosingDeletesOnlyConfirmedUserPresets) {
    write(shipped.filePath("Shipped.ovbrush"), {{"brushName", "Shipped"}, {"version", "3"}});
    write(user.filePath("Mine.ovbrush"), {{"brushName", "Mine"}, {"version", "3"}});
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->loadBrushes();
    QStringList alerts;
    // Starts as a refusal. The hook captures it by reference, so changing it later changes the
    // answer to the next question.
    bool answer = false;
    // Takes the place of the confirmation dialog and records the titles, so the test needs no user
    // and can tell which question was asked.
    designer->confirmHook = [&](const QString &title, const QString &) {
        alerts.append(title);
        return answer;
    };
    std::unique_ptr<ns::Menu> menu(designer->brushMenuForSelector("paintBrush"));
    // Looks an item up by its full title and gives null when there is none. These presets have no
    // size, so their titles carry no ", N px".
    auto item = [&](const QString &title) {
        for (ns::MenuItem *i : menu->allItems())
            if (i->title() == title) return i;
        return static_cast<ns::MenuItem *>(nullptr);
    };
    designer->brushWasSelected(item("Shipped"), Qt::AltModifier);
    // Exactly one alert: the designer reports that the preset cannot be removed and does not go on
    // to ask for confirmation.
    EXPECT_EQ(alerts, QStringList({"Unable to remove built in brushes"}));
    EXPECT_TRUE(QFile::exists(shipped.filePath("Shipped.ovbrush")));
    designer->brushWasSelected(item("Mine"), Qt::AltModifier);
    EXPECT_TRUE(QFile::exists(user.filePath("Mine.ovbrush"))) << "Cancel keeps it";
    answer = true;
    designer->brushWasSelected(item("Mine"), Qt::AltModifier);
    EXPECT_FALSE(QFile::exists(user.filePath("Mine.ovbrush")));
    // The preset must vanish from the list as well as from disk, without another loadBrushes() by
    // the caller.
    EXPECT_FALSE(names(designer).contains("Mine"));
}

TEST_F(GVBrushPresetLibraryTest, ChoosingAPresetLoadsItIntoTheToolBrushKeepingVelocitySettings) {
    write(user.filePath("Big.ovbrush"), {{"brushName", "Big"}, {"brushSize", 90.0}, {"version", "3"}});
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->loadBrushes();
    GVBrushStatePtr paint = designer->paintBrush();
    // Set to values that the preset file does not contain, to show that loading it leaves them
    // alone.
    paint->setVelocityCausesWidth(true);
    paint->setVelocityThinStrength(33);
    std::unique_ptr<ns::Menu> menu(designer->brushMenuForSelector("paintBrush"));
    ns::MenuItem *big = nullptr;
    // The menu titles include the size suffix, while the brush itself takes the plain name "Big",
    // as checked below.
    for (ns::MenuItem *i : menu->allItems())
        if (i->title() == "Big, 90 px") big = i;
    ASSERT_TRUE(big);
    designer->brushWasSelected(big, Qt::NoModifier);
    // The settings are copied into the existing object. Were it replaced, whoever holds the old
    // pointer would go on editing a brush no longer in use.
    EXPECT_EQ(designer->paintBrush(), paint) << "the palettes keep their brush object";
    EXPECT_EQ(paint->brushSize(), 90);
    EXPECT_EQ(paint->brushName(), "Big");
    EXPECT_TRUE(paint->velocityCausesWidth());
    EXPECT_EQ(paint->velocityThinStrength(), 33);
    EXPECT_EQ(paint->brushToolTag(), 26);
}

TEST_F(GVBrushPresetLibraryTest, MenusListCategorySubmenusFirstAlphabetically) {
    write(user.filePath("z.ovbrush"), {{"brushName", "zeta"}, {"version", "3"}});
    write(user.filePath("a.ovbrush"), {{"brushName", "Alpha"}, {"version", "3"}});
    write(user.filePath("i.ovbrush"), {{"brushName", "Pen"}, {"category", "ink"}, {"version", "3"}});
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    designer->loadBrushes();
    std::unique_ptr<ns::Menu> menu(designer->brushMenuForSelector("paintBrush"));
    QStringList top;
    // items() gives the top level alone, so "Pen" is missing from this list and is looked for in
    // its submenu afterwards.
    for (ns::MenuItem *i : menu->items())
        top.append(i->title());
    // "Alpha" would sort before "Basic Round" in one common list, so this order shows that
    // submenus and loose presets are sorted separately.
    EXPECT_EQ(top, QStringList({"Basic Round", "ink", "Alpha", "zeta"}));
    EXPECT_EQ(menu->itemAtIndex(1)->submenu()->itemAtIndex(0)->title(), "Pen");
}

TEST_F(GVBrushPresetLibraryTest, ThePaintPaletteEditsThePaintBrush) {
    // The sliders show the size through a value transformer, so the transformers are registered
    // before the palette is built.
    KLRegisterValueTransformers();
    GVBrushesRegister();
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    std::unique_ptr<GVPaletteViewController> base(
        GVPaletteViewController::paletteViewControllerWithDocument("GVBrushPaletteViewController", nullptr));
    auto *palette = dynamic_cast<GVBrushPaletteViewController *>(base.get());
    ASSERT_TRUE(palette);
    // Asks for the view first, because the fields and sliders used below belong to it.
    palette->view();
    palette->brushSizeTextField()->setValue(30);
    EXPECT_EQ(designer->paintBrush()->brushSize(), 30);
    designer->paintBrush()->setBrushSize(250);
    KLExponentialTransformer transformer;
    // The change was made on the brush, so this checks the way back to the palette. The slider
    // holds the transformed value of 250, not 250 itself.
    EXPECT_EQ(palette->brushSizeSlider()->doubleValue(), transformer.transformedValue(250).toDouble());
    designer->paintBrush()->setVelocityCausesWidth(false);
    EXPECT_FALSE(palette->velocityAmtSlider()->isEnabled());
    EXPECT_FALSE(palette->velocityAmtLabel()->isEnabled());
    palette->velocityWidthCheckbox()->click();
    EXPECT_TRUE(designer->paintBrush()->velocityCausesWidth());
    EXPECT_TRUE(palette->velocityAmtTextField()->isEnabled());
    // Any image will do, and the brush's own mask is at hand. Softness applies to the generated
    // round tip, so its field is disabled while an image is set and enabled again when it is
    // removed.
    designer->paintBrush()->setOriginalBrushImage(designer->paintBrush()->brushMask());
    EXPECT_FALSE(palette->brushSoftnessTextField()->isEnabled());
    designer->paintBrush()->setOriginalBrushImage(nullptr);
    EXPECT_TRUE(palette->brushSoftnessTextField()->isEnabled());
    // Called before the unique_ptr destroys the palette, as the other palette tests do too.
    palette->jettison();
}

#include "brushes/GVBrushToolPaletteViewControllers.h"

namespace {

// Creates the palette registered under the given name and builds its view. Gives null if the name
// leads to no palette or to one of another type; the caller then owns nothing.
template <class Palette> std::unique_ptr<Palette> makePalette(const char *name) {
    GVBrushesRegister();
    KLRegisterValueTransformers();
    GVPaletteViewController *base = GVPaletteViewController::paletteViewControllerWithDocument(name, nullptr);
    auto *palette = dynamic_cast<Palette *>(base);
    // On a type mismatch the object has no other owner, so it is freed here; deleting null is
    // harmless when there was none.
    if (!palette) delete base;
    if (palette) palette->view();
    return std::unique_ptr<Palette>(palette);
}

// Writes the preference and nothing more. A palette that already exists is brought up to date by
// calling updateButtonStatesForSelectedTool() afterwards.
void selectTool(qint64 tag) {
    ns::UserDefaults::standardUserDefaults().setInteger(tag, QStringLiteral("selectedToolTag"));
}

} // namespace

TEST_F(GVBrushPresetLibraryTest, InstantAlphaLeavesOnlyItsTwoSwitchesOnAndEraseRestoresThem) {
    // The tool is chosen before the palette is made, so the palette comes up bound to the erase
    // brush.
    selectTool(15);
    auto palette = makePalette<GVErasePaletteViewController>("GVErasePaletteViewController");
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->boundSelector(), "eraseBrush");
    // Tag 32 is the instant alpha tool: the brush controls go off and its two switches come on.
    selectTool(32);
    palette->updateButtonStatesForSelectedTool();
    EXPECT_FALSE(palette->sizeField()->isEnabled());
    EXPECT_FALSE(palette->softnessField()->isEnabled());
    EXPECT_FALSE(palette->pressureCheckbox()->isEnabled());
    EXPECT_TRUE(palette->instantAlphaContiguousButton()->isEnabled());
    EXPECT_TRUE(palette->smoothInstantAlphaButton()->isEnabled());
    // Going back to 15 must undo both changes, so controls from each group are checked again.
    selectTool(15);
    palette->updateButtonStatesForSelectedTool();
    EXPECT_TRUE(palette->sizeField()->isEnabled());
    EXPECT_FALSE(palette->instantAlphaContiguousButton()->isEnabled());
    palette->jettison();
}

TEST_F(GVBrushPresetLibraryTest, TheTouchupPaletteFollowsItsFourTools) {
    selectTool(30);
    auto palette = makePalette<GVTouchupPaletteViewController>("GVTouchupPaletteViewController");
    ASSERT_TRUE(palette);
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    EXPECT_EQ(palette->boundSelector(), "cloneBrush");
    EXPECT_FALSE(palette->hintTextLabel()->isHidden());
    EXPECT_EQ(palette->hintTextLabel()->text(), "Click to define a clone source");
    // A source defined on the canvas (the accessory announces it as a tool change): the longer hint.
    {
        auto document = GVDocument::create();
        document->setCanvasSize(QSizeF(20, 20));
        auto layer = GVBitmapLayer::layerWithSize(QSizeF(20, 20), document);
        GVCloneSource::sharedCloneSource().setSourceLayer(layer);
        // Setting the source does not by itself refresh the hint; the palette rereads it on this
        // notification.
        ns::NotificationCenter::defaultCenter().postNotificationName(
            QStringLiteral("GVToolDidChangeNotification"), document.get());
        EXPECT_TRUE(palette->hintTextLabel()->text().startsWith("Option click to define a new clone source"));
        // The clone source is shared by the whole process, so it is emptied before the document
        // and layer made in this block go out of scope. The second notification brings the short
        // hint back.
        GVCloneSource::sharedCloneSource().reset();
        ns::NotificationCenter::defaultCenter().postNotificationName(
            QStringLiteral("GVToolDidChangeNotification"), nullptr);
        EXPECT_EQ(palette->hintTextLabel()->text(), "Click to define a clone source");
    }
    EXPECT_TRUE(palette->layerOpacityField()->isEnabled());
    // Here the field edits the clone brush; after the switch to tag 27 it is disabled, since the
    // smudge tool does not use it.
    palette->layerOpacityField()->setValue(40);
    EXPECT_EQ(designer->cloneBrush()->layerBlendOpacity(), 40);

    selectTool(27);
    // Rebinds the same controls to another brush, so a field that still edits the clone brush
    // afterwards would be a leftover binding.
    palette->updateButtonStatesForSelectedTool();
    EXPECT_EQ(palette->boundSelector(), "smudgeBrush");
    EXPECT_TRUE(palette->hintTextLabel()->isHidden());
    EXPECT_TRUE(palette->cloneHideSourceWidgetButton()->isHidden());
    EXPECT_FALSE(palette->layerOpacityField()->isEnabled());
    // Both brushes are checked: the new size must arrive at the smudge brush and must not reach
    // the clone brush bound before.
    palette->sizeField()->setValue(250);
    EXPECT_EQ(designer->smudgeBrush()->brushSize(), 250);
    EXPECT_NE(designer->cloneBrush()->brushSize(), 250);
    KLExponentialTransformer transformer;
    EXPECT_EQ(palette->sizeSlider()->doubleValue(), transformer.transformedValue(250).toDouble());
    // The slider's tag follows the selected tool, 27 for smudge.
    EXPECT_EQ(palette->sizeSlider()->tag(), 27);
    palette->softnessField()->setValue(12);
    EXPECT_EQ(designer->smudgeBrush()->softness(), 12);
    palette->jettison();
}
