/*
 * Exercises the new image window from the proposed size to the finished document, including its
 * presets file, the clipboard and the menu commands. Tests set preferences, screens or clipboard
 * first, open the window, pick units and presets through the popups, and then look at the
 * controller's values or call makeNewDocument(). The values live in the chosen unit, and
 * getNewDocumentWidth turns them into the pixels a document gets. Much of the state is global,
 * such as defaults, factories, open controllers and the presets file, so the fixture clears it
 * both before and after each test.
 */
#include "DialogTestSupport.h"

#include "dialogs/GVNewDocumentController.h"
#include "document/GVDocumentController.h"
#include "document/GVNewDocumentSize.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLFolders.h"
#include "ns/Menu.h"
#include "ns/PropertyList.h"
#include "ns/Responder.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVMainMenu.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <cmath>

namespace {

constexpr quint32 Option = 0x0800;

// The defaults cleared before and after each test. A key that the window starts to store has to be
// added here, or its value would leak into later tests.
const char *const touchedKeys[] = {"lastNewDocumentSize",
                                   "rulerUnitsTag",
                                   "lastDPIUnitTag",
                                   "lastResolution",
                                   "lastDocumentBackgroundColorTag",
                                   "directSize",
                                   "lastDocumentName",
                                   "rememberLastNewDocumentBPC",
                                   "lastNewDocumentBPC"};

// The hooks installed by the constructor replace canvas and screens, so a window can open without
// the real ones. The screen callback captures this and returns the current list, which lets a test
// replace screens before open(). The default screen is 1440 × 900 at scale 2.
struct NewImageFixture {
    Modifiers modifiers;
    AlertRecorder alerts;
    std::vector<GVScreenInfo> screens{{QRectF(0, 0, 1440, 900), 2, true}};
    NewImageFixture() {
        resetWindowTestState();
        GVRegisterWindowClasses();
        GVWindowController::setCanvasFactory([](GVWindowController *, QWidget *parent) {
            return GVWindowCanvas{new QWidget(parent), std::make_shared<FakeCanvas>(), {}, {}};
        });
        GVInstallDialogs();
        GVSetScreensForTesting([this] { return screens; });
        clearKeys();
        QGuiApplication::clipboard()->clear();
        QFile::remove(presetsPath());
    }
    ~NewImageFixture() {
        // Windows are closed before the documents go, and the hooks they might use are removed
        // after both.
        GVNewDocumentController::closeAll();
        GVNewDocumentController::setDocumentMakerForTesting(nullptr);
        // The loop runs over its own copy of the list, since removeDocument changes the
        // controller's list during the iteration.
        auto documents = GVDocumentController::gvshared().documents();
        for (const auto &document : documents) {
            GVDocumentController::gvshared().removeDocument(document.get());
            document->close();
        }
        // Widgets released with deleteLater are destroyed now, while the factories and the screen
        // callback still exist. The callback must then be cleared, because it refers to this
        // fixture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVSetScreensForTesting(nullptr);
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        clearStoredPaletteSettings();
        clearKeys();
        QGuiApplication::clipboard()->clear();
        // The wildcard also catches the ".unreadable" copy that a damaged presets file leaves
        // beside the original.
        QDir folder(QFileInfo(presetsPath()).absolutePath());
        for (const QString &name : folder.entryList({QStringLiteral("New Image Presets.plist*")}))
            folder.remove(name);
    }
    static void clearKeys() {
        for (const char *key : touchedKeys)
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(key);
    }
    static QString presetsPath() {
        return QDir(KLApplicationSupportFolder()).filePath(QStringLiteral("New Image Presets.plist"));
    }
    GVNewDocumentController *open() { return GVNewDocumentController::openNewDocumentWindow(); }
};

// Selecting the row is not enough; the activated signal is emitted by hand to stand for the user's
// choice. A failed ASSERT leaves this helper but not the calling test, which then goes on with the
// old values.
void choosePreset(GVNewDocumentController *c, const QString &title) {
    ns::MenuItem *item = c->presetButton()->itemWithTitle(title);
    ASSERT_NE(item, nullptr) << title.toStdString();
    c->presetButton()->selectItem(item);
    emit c->presetButton()->activated(item);
}

void chooseUnit(ns::PopUpButton *popup, qint64 tag) {
    ASSERT_TRUE(popup->selectItemWithTag(tag));
    emit popup->activated(popup->selectedItem());
}

// The controller reports both sides through pointers, and a null pointer skips the side that is
// not wanted. The result is in pixels whatever unit the window shows.
qint64 pixelWidth(GVNewDocumentController *c) {
    qint64 w = 0;
    c->getNewDocumentWidth(&w, nullptr);
    return w;
}

qint64 pixelHeight(GVNewDocumentController *c) {
    qint64 h = 0;
    c->getNewDocumentWidth(nullptr, &h);
    return h;
}

// Goes through the sheet as a user would. If the name is taken, confirming raises an alert, so its
// answer must be queued before the call. The sheet can remain open afterwards, as it does for a
// built-in name.
void savePreset(GVNewDocumentController *c, const QString &name) {
    c->savePresetAction();
    ASSERT_TRUE(c->presetSheet()->isVisible());
    c->presetNameField()->setText(name);
    c->confirmPresetSheet();
}

} // namespace

TEST(GVNewDocumentController, ProposedSizes) {
    NewImageFixture f;
    // Nothing is stored yet, so the main screen's 1440 × 900 is proposed, without the scale factor
    // of 2.
    EXPECT_EQ(GVBestSizeForNewDocument(), QSizeF(1440, 900));
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("{20000, 500}"), QStringLiteral("lastNewDocumentSize"));
    // A stored side of 20000 is not reused; the whole pair is replaced by 1600 × 1200. A zero side
    // is treated differently below: it is raised to 1 and the 300 beside it is kept.
    EXPECT_EQ(GVBestSizeForNewDocument(), QSizeF(1600, 1200));
    defaults.setObject(QStringLiteral("{0, 300}"), QStringLiteral("lastNewDocumentSize"));
    EXPECT_EQ(GVBestSizeForNewDocument(), QSizeF(1, 300));
    auto *c = f.open();
    EXPECT_EQ(c->width(), 1);
    EXPECT_EQ(c->height(), 300);
    EXPECT_TRUE(c->documentName().startsWith("untitled "));
    EXPECT_TRUE(ns::floatsWhileApplicationActive(c->window()));
}

TEST(GVNewDocumentController, AClipboardImageIsProposedInTheChosenUnits) {
    NewImageFixture f;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setInteger(1, QStringLiteral("lastDPIUnitTag"));
    defaults.setInteger(1, QStringLiteral("rulerUnitsTag"));
    defaults.setObject(100.0, QStringLiteral("lastResolution"));
    QImage image(800, 600, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    auto *c = f.open();
    EXPECT_TRUE(c->hasImageOnPasteboard());
    // The stored preferences ask for inches at 100 per centimetre, which is 254 per inch, so 800
    // px are shown as about 3.15. The document must still come out at exactly 800 × 600.
    EXPECT_NEAR(c->width(), 800 / (100 * 2.54), 1e-9);
    EXPECT_NEAR(c->height(), 600 / (100 * 2.54), 1e-9);
    auto document = c->makeNewDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->canvasSize(), QSizeF(800, 600));
}

TEST(GVNewDocumentController, BuiltInPresetsAndScreenRows) {
    NewImageFixture f;
    // The list has to be in place before open(), as the preset rows are checked right after it.
    // Pixel sizes are points times scale: 1440 × 2 = 2880 for the first screen, 1920 × 1 for the
    // second.
    f.screens = {{QRectF(0, 0, 1440, 900), 2, true}, {QRectF(1440, 0, 1920, 1080), 1, false}};
    auto *c = f.open();
    EXPECT_NE(c->presetButton()->itemWithTitle("2880 × 1800, Display Resolution (Main Display)"), nullptr);
    EXPECT_NE(c->presetButton()->itemWithTitle("1920 × 1080, Display Resolution (Display 2)"), nullptr);
    EXPECT_EQ(c->presetButton()->itemAtIndex(0)->title(), "Choose a Preset");
    EXPECT_EQ(c->presetButton()->lastItem()->title(), "Save Preset…");

    choosePreset(c, "A4");
    EXPECT_EQ(c->unitPopup()->selectedTag(), 2);
    EXPECT_EQ(c->resolutionUnitPopup()->selectedTag(), 0);
    EXPECT_EQ(c->width(), 21);
    EXPECT_EQ(c->height(), 29.7);
    EXPECT_EQ(c->resolution(), 300);
    // 21 / 2.54 × 300 is 2480.3 and 29.7 gives 3507.9, rounded to 2480 × 3508. Their product is
    // the pixel count in the text.
    EXPECT_EQ(c->mpField()->text(), "2480 × 3508 px, 8,699,840 pixels");
    choosePreset(c, "A6");
    EXPECT_EQ(c->width(), 10.5);
    EXPECT_EQ(c->height(), 14.8);
    EXPECT_EQ(pixelWidth(c), 1240);
    EXPECT_EQ(pixelHeight(c), 1748);
    choosePreset(c, "U.S. Legal");
    EXPECT_EQ(c->unitPopup()->selectedTag(), 1);
    EXPECT_EQ(c->width(), 8.5);
    EXPECT_EQ(c->height(), 14);
    EXPECT_EQ(c->resolution(), 288);
    // This preset switches the unit to inches and the resolution to 288, so 8.5 × 288 = 2448 and
    // 14 × 288 = 4032.
    EXPECT_EQ(pixelWidth(c), 2448);
    EXPECT_EQ(pixelHeight(c), 4032);
}

TEST(GVNewDocumentController, ConversionsAndResolutionUnits) {
    NewImageFixture f;
    auto *c = f.open();
    // The controller runs its own conversion checks and reports a mismatch as an alert, which is
    // why the recorded messages are searched.
    c->fsdebug();
    for (const auto &seen : f.alerts.seen)
        EXPECT_NE(seen.message, "Conversion failure");

    // Pixels must be selected first, since setWidth and setHeight take numbers in the current
    // unit.
    chooseUnit(c->unitPopup(), 0);
    c->setResolution(300);
    c->setWidth(3508);
    c->setHeight(4961);
    chooseUnit(c->unitPopup(), 2);
    EXPECT_NEAR(c->width(), 29.70, 0.01);
    EXPECT_NEAR(c->height(), 42.00, 0.01);
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey("rulerUnitsTag"), 2);
    // 300 per inch becomes 300 / 2.54 = 118.11 per centimetre. It is the same density in another
    // unit, so the pixels may not move.
    chooseUnit(c->resolutionUnitPopup(), 1);
    EXPECT_NEAR(c->resolution(), 118.11, 0.005);
    EXPECT_EQ(pixelWidth(c), 3508);
    EXPECT_EQ(pixelHeight(c), 4961);
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey("lastDPIUnitTag"), 1);

    // A resolution of zero is refused: the units still convert.
    c->setResolution(0);
    EXPECT_NEAR(c->resolution(), 118.11, 0.005);
    chooseUnit(c->unitPopup(), 1);
    EXPECT_TRUE(std::isfinite(c->width()));
}

TEST(GVNewDocumentController, TypingASizePairIntoTheWidthSetsBoth) {
    NewImageFixture f;
    auto *c = f.open();
    chooseUnit(c->unitPopup(), 0);
    for (const QString &typed : {QStringLiteral("1920x1080"), QStringLiteral("1920×1080")}) {
        // The height starts at a wrong value, so that 1080 can come from nowhere but the text
        // typed into the width field. Both the letter x and the multiplication sign must work as
        // separators.
        c->setHeight(5);
        c->widthField()->selectAll();
        QTest::keyClicks(c->widthField(), typed);
        EXPECT_EQ(c->height(), 1080) << typed.toStdString();
        EXPECT_EQ(c->width(), 1920);
    }
}

TEST(GVNewDocumentController, UserPresetsKeepTheirResolutionAndReplaceWithoutRegardToCase) {
    NewImageFixture f;
    auto *c = f.open();
    chooseUnit(c->unitPopup(), 2);
    chooseUnit(c->resolutionUnitPopup(), 1);
    c->setResolution(118.11);
    c->setWidth(21);
    c->setHeight(29.7);
    // The pixel size is taken before saving, as the reference for the preset when it is chosen
    // again later.
    const qint64 width = pixelWidth(c), height = pixelHeight(c);
    savePreset(c, QStringLiteral("Poster"));
    EXPECT_FALSE(c->presetSheet()->isVisible());
    QVariantList stored = ns::PropertyList::propertyListWithContentsOfFile(f.presetsPath()).toList();
    ASSERT_EQ(stored.size(), 1);
    // The resolution is stored in the unit it was entered in. Converting it to inches and back
    // could shift the last digits and with them the pixel size.
    EXPECT_DOUBLE_EQ(stored[0].toMap().value("resolution").toDouble(), 118.11);
    // Unit and resolution are moved away first, so the checks after choosePreset cannot pass on
    // leftover values.
    chooseUnit(c->unitPopup(), 0);
    c->setResolution(72);
    choosePreset(c, "Poster");
    EXPECT_EQ(pixelWidth(c), width);
    EXPECT_EQ(pixelHeight(c), height);

    // Another case of the same name asks to replace; one record remains, under the name as typed.
    savePreset(c, QStringLiteral("aardvark"));
    f.alerts.answers = {KLAlert::FirstButtonReturn};
    savePreset(c, QStringLiteral("POSTER"));
    EXPECT_EQ(f.alerts.lastMessage(), "Sorry");
    EXPECT_EQ(f.alerts.lastInformative(),
              "The preset “POSTER” already exists.  Would you like to replace it?");
    QFile file(f.presetsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml"));
    stored = ns::PropertyList::propertyListWithContentsOfFile(f.presetsPath()).toList();
    // Three saves leave two records, because POSTER replaced Poster. It now stands behind
    // aardvark, although Poster was saved first.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].toMap().value("presetName"), "aardvark");
    EXPECT_EQ(stored[1].toMap().value("presetName"), "POSTER");

    // A built-in name is refused and the sheet stays.
    savePreset(c, QStringLiteral("a4"));
    EXPECT_EQ(f.alerts.lastInformative(), "The preset “a4” is an Orvia preset, and can not be replaced.");
    EXPECT_TRUE(c->presetSheet()->isVisible());
    c->closePresetSheet();
    EXPECT_FALSE(c->presetSheet()->isVisible());
}

TEST(GVNewDocumentController, AltChoosingDeletesOnlyUserPresets) {
    NewImageFixture f;
    auto *c = f.open();
    savePreset(c, QStringLiteral("Mine"));
    f.modifiers.set(Option);
    const size_t before = f.alerts.seen.size();
    // With the modifier held, a built-in preset is simply applied: no question appears, and 14.8
    // cm at 300 per inch gives 1748 px. The modifier stays set for the next choice, where it means
    // deletion.
    choosePreset(c, "A5");
    EXPECT_EQ(f.alerts.seen.size(), before);
    EXPECT_EQ(pixelWidth(c), 1748);
    f.alerts.answers = {KLAlert::FirstButtonReturn};
    choosePreset(c, "Mine");
    EXPECT_EQ(f.alerts.lastMessage(), "Delete Preset?");
    EXPECT_EQ(c->presetButton()->itemWithTitle("Mine"), nullptr);
    EXPECT_TRUE(ns::PropertyList::propertyListWithContentsOfFile(f.presetsPath()).toList().isEmpty());
}

TEST(GVNewDocumentController, ADamagedPresetsFileIsMovedAsideBeforeTheFirstSave) {
    NewImageFixture f;
    QFile damaged(f.presetsPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The text breaks off inside a dictionary, so it cannot be parsed as a property list.
    damaged.write("<?xml version=\"1.0\"?><plist><array><dict><key>presetName</key>");
    damaged.close();
    auto *c = f.open();
    // Row 0 is the prompt, and a built-in size follows at once, which shows that no user preset
    // was taken from the broken file.
    EXPECT_EQ(c->presetButton()->itemAtIndex(1)->title(), "800 × 400");
    savePreset(c, QStringLiteral("Fresh"));
    // The old bytes survive under another name, and the new file holds the fresh preset alone.
    // Writing straight over the file would have destroyed what could still be recovered.
    EXPECT_TRUE(QFile::exists(f.presetsPath() + ".unreadable"));
    EXPECT_EQ(ns::PropertyList::propertyListWithContentsOfFile(f.presetsPath()).toList().size(), 1);
}

TEST(GVNewDocumentController, MakesTheDocumentAndClosesTheWindow) {
    NewImageFixture f;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    auto *c = f.open();
    QPointer<QWidget> window = c->window();
    choosePreset(c, "A4");
    c->imageDepthPopup()->selectItemWithTag(16);
    c->backgroundPopup()->selectItemWithTag(2);
    emit c->backgroundPopup()->selectionChanged();
    defaults.setInteger(2, QStringLiteral("lastDocumentBackgroundColorTag"));
    // The A4 preset gives 2480 × 3508 px at 300 per inch, and the selected depth of 16 appears in
    // the document as mode 1.
    auto document = c->makeNewDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->canvasSize(), QSizeF(2480, 3508));
    EXPECT_EQ(document->dpi(), QSizeF(300, 300));
    EXPECT_EQ(document->bitDepthMode(), 1);
    ASSERT_EQ(document->baseGroup()->layers().size(), 1u);
    EXPECT_EQ(document->baseGroup()->layers()[0]->layerName(), "Bitmap Layer 1");
    // Adding the first layer belongs to creation, so it must not be undoable or mark the new
    // document as edited.
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_FALSE(document->isDocumentEdited());
    ASSERT_TRUE(document->windowController());
    // The size is remembered in pixels even though the preset was in centimetres, so it does not
    // depend on a later unit or resolution.
    EXPECT_EQ(defaults.stringForKey("lastNewDocumentSize"), "{2480, 3508}");
    EXPECT_FALSE(defaults.objectForKey("directSize").isValid());
    EXPECT_TRUE(!window || !window->isVisible());
    EXPECT_TRUE(GVNewDocumentController::openControllers().isEmpty());
}

TEST(GVNewDocumentController, RefusalsKeepTheWindow) {
    NewImageFixture f;
    auto *c = f.open();
    chooseUnit(c->unitPopup(), 0);
    c->setWidth(0);
    EXPECT_FALSE(c->makeNewDocument());
    EXPECT_EQ(f.alerts.lastInformative(),
              "Sorry, but you must put in a width or height greater than zero for a new document");
    c->setWidth(8000);
    c->setHeight(8000);
    // 64 million pixels raise a question, and the second button declines it: no document is made
    // and the window stays for another try.
    f.alerts.answers = {KLAlert::SecondButtonReturn};
    EXPECT_FALSE(c->makeNewDocument());
    EXPECT_TRUE(c->window()->isVisible());

    // The maker stands in for a creation that fails, returning null with a filled error. The user
    // must see that error's text, directSize must not be left behind, and no document may be
    // registered. The fixture's destructor removes the maker.
    GVNewDocumentController::setDocumentMakerForTesting([](const QString &, ns::Error *error) {
        *error = ns::Error(QStringLiteral("test"), 1, QStringLiteral("The disk is full."));
        return std::shared_ptr<GVDocument>();
    });
    c->setWidth(100);
    c->setHeight(100);
    EXPECT_FALSE(c->makeNewDocument());
    EXPECT_EQ(f.alerts.lastInformative(), "The disk is full.");
    EXPECT_FALSE(ns::UserDefaults::standardUserDefaults().objectForKey("directSize").isValid());
    EXPECT_TRUE(c->window()->isVisible());
    EXPECT_TRUE(GVDocumentController::gvshared().documents().empty());
}

TEST(GVNewDocumentController, CtrlNReachesTheWindowAndPasteClosesIt) {
    NewImageFixture f;
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    auto *delegate = new GVAppDelegate(defaults);
    GVMainMenu::build();
    {
        // The document window lives in this inner scope because the later part needs it gone. The
        // key window is overridden around each key press, so the shortcut goes to the intended
        // window.
        DocumentWindowFixture w;
        ns::setKeyWindowOverride(w.window());
        QTest::keyClick(w.window(), Qt::Key_N, Qt::ControlModifier);
        ns::setKeyWindowOverride(nullptr);
        auto open = GVNewDocumentController::openControllers();
        ASSERT_EQ(open.size(), 1);
        GVNewDocumentController *c = open.first();
        // An arbitrary width that no proposal would give. When the second Ctrl+N reuses the
        // window, its return to 1440 shows that the values were proposed afresh.
        c->setWidth(7);
        // Again: the same window, its values proposed again.
        ns::setKeyWindowOverride(c->window());
        QTest::keyClick(c->window(), Qt::Key_N, Qt::ControlModifier);
        ns::setKeyWindowOverride(nullptr);
        ASSERT_EQ(GVNewDocumentController::openControllers().size(), 1);
        EXPECT_EQ(GVNewDocumentController::openControllers().first(), c);
        EXPECT_EQ(c->width(), 1440);
        // Ctrl+S in the window is the window's own.
        ns::setKeyWindowOverride(c->window());
        QTest::keyClick(c->widthField(), Qt::Key_S, Qt::ControlModifier);
        ns::setKeyWindowOverride(nullptr);
        EXPECT_TRUE(c->presetSheet()->isVisible());
        c->closePresetSheet();
    }
    GVNewDocumentController::closeAll();
    // Only the start window: the delegate answers New… itself.
    ns::sendActionThroughChain(QStringLiteral("newDocument:"), nullptr, nullptr);
    ASSERT_EQ(GVNewDocumentController::openControllers().size(), 1);

    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // The clipboard is filled after the window has opened, so the 20 × 10 size must be read when
    // the paste runs. The paste then has two effects: one more document, and no new image window
    // left.
    QGuiApplication::clipboard()->setImage(image);
    const size_t before = GVDocumentController::gvshared().documents().size();
    ns::sendActionThroughChain(QStringLiteral("paste:"), delegate, nullptr);
    ASSERT_EQ(GVDocumentController::gvshared().documents().size(), before + 1);
    const auto made = GVDocumentController::gvshared().documents().back();
    EXPECT_EQ(made->canvasSize(), QSizeF(20, 10));
    made->close();
    EXPECT_TRUE(GVNewDocumentController::openControllers().isEmpty());

    // Commands and menu are global and would outlive this test. The hooks are emptied and the main
    // menu is unset before the objects are deleted, so that nothing still points to them.
    GVAppDelegate::commandHooks() = {};
    ns::Menu *main = ns::Menu::mainMenu();
    ns::Menu::setMainMenu(nullptr);
    delete main;
    delete delegate;
}
