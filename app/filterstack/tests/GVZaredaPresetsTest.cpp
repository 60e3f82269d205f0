// The filter palette's layer-style presets, its preset-name sheet, the style-file export and the cog
// menu, over the private application-support folder of the test run.

#include "ZaredaPaletteTestSupport.h"

#include "document/GVDocumentController.h"
#include "document/GVMiscDocument.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLFolders.h"
#include "ns/Menu.h"
#include "ns/Pasteboard.h"
#include "ns/PropertyList.h"
#include "ns/Sheet.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QSet>
#include <QTemporaryDir>

using namespace filterstacktest;
using namespace zaredatest;

namespace {

// Lists the names in chain order. Entries that are not a GVZaredaFilter are passed over, so the
// list can be shorter than the chain; the tests that care about length ask the chain itself for
// its size.
QStringList names(const GVLayerFilterChain &chain) {
    QStringList out;
    for (const auto &entry : chain)
        if (auto *filter = dynamic_cast<GVZaredaFilter *>(entry.get())) out << filter->name();
    return out;
}

// Runs the palette tests without a person at the keyboard: the responder records the message text
// of an alert in questions and presses the button held in answer. Questions pile up during a test,
// so a test that wants to look at one step alone clears the list first.
struct ZaredaPresetsTest : ZaredaPaletteTest {
    QStringList questions;
    // Read at the moment an alert is raised, because the responder captures the fixture and not
    // the value. A test sets it before the call that asks.
    int answer = KLAlert::FirstButtonReturn;
    KLAlert::Responder previous;

    void SetUp() override {
        ZaredaPaletteTest::SetUp();
        // Removed before the test as well as after it, so presets left by a run that was cut short
        // cannot show up as duplicates here.
        QFile::remove(GVZaredaViewController::layerStylePresetPath());
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            questions << request.messageText;
            return KLAlert::Response{answer, false};
        });
    }
    void TearDown() override {
        KLAlert::setAutomaticResponder(previous);
        // The key state is shared beyond the fixture. Without this, a Shift or Option set by hold
        // would still be down in the next test.
        KLEventAdditions::setStateProvider({});
        // QFile::remove deletes files and not folders, so a test that puts a folder at this path
        // has to clear it away itself.
        QFile::remove(GVZaredaViewController::layerStylePresetPath());
        ZaredaPaletteTest::TearDown();
    }
    // The bits stay down until the next call or TearDown; there is no separate release.
    void hold(quint32 bits) {
        KLEventAdditions::setStateProvider([bits] { return KLEventAdditions::InputState{bits, 0, true}; });
    }
    // Saves the working layer's chain under the typed name through the sheet.
    void saveAs(const QString &typed) {
        // The order matters: the action opens the sheet, the name goes into its field, and tag 1
        // confirms. When the save is refused the sheet stays open, and the caller either confirms
        // again or closes it with tag 0.
        palette->saveFilterPresetAction();
        palette->saveNameTextField()->setText(typed);
        palette->closeSaveSheetWithTag(1);
    }
    // Writes a preset without the sheet, so no alert is raised even for a name already in use. The
    // whole dictionary is read, changed and stored again, which keeps the other presets. A failed
    // ASSERT leaves this helper but not the calling test, and the menu is then not refilled.
    void storePreset(const QString &name, const QStringList &filters) {
        GVLayerFilterChain chain;
        for (const QString &f : filters)
            chain.push_back(GVZaredaFilter::imageFilterWithName(f));
        QVariantMap presets = GVZaredaViewController::mutableLayerStylePresets();
        presets.insert(name, GVZaredaFilter::filterParameterListFromFilterChain(chain));
        ASSERT_TRUE(palette->storeLayerStylePresets(presets));
        palette->loadPresetsMenu();
    }
    // Tests that send the action use the result at once, so the preset has to be in the menu by
    // then; storePreset sees to that by reloading it.
    ns::MenuItem *presetItem(const QString &name) { return palette->presetsMenu()->itemWithTitle(name); }
};

TEST_F(ZaredaPresetsTest, SavingTrimsTheNameWritesTheFileAndAsksOnADuplicate) {
    add(QStringLiteral("CIGaussianBlur"));
    saveAs(QStringLiteral("  Glow \n"));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(GVZaredaViewController::layerStylePresetPath(),
              QDir(KLApplicationSupportFolder()).filePath(QStringLiteral("LayerStyles.plist")));
    const QVariantMap stored =
        ns::PropertyList::propertyListWithContentsOfFile(GVZaredaViewController::layerStylePresetPath())
            .toMap();
    // Comparing the whole key list checks two things: the spaces and the line break are gone from
    // the name, and nothing else was written.
    ASSERT_EQ(stored.keys(), QStringList{QStringLiteral("Glow")});
    EXPECT_EQ(stored.value(QStringLiteral("Glow")).toList().size(), 1);
    EXPECT_TRUE(presetItem(QStringLiteral("Glow")));
    EXPECT_FALSE(ns::attachedSheet(palette->view()->window()));

    // The trimmed name is taken: "Cancel" keeps the sheet and the stored preset.
    add(QStringLiteral("CIColorInvert"));
    // Set before saveAs, because the alert is raised and answered inside that call.
    answer = KLAlert::SecondButtonReturn;
    saveAs(QStringLiteral("Glow"));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Duplicate Name")});
    // The layer now has two filters, so a count of 1 shows that the first preset was left as it
    // was.
    EXPECT_EQ(
        GVZaredaViewController::mutableLayerStylePresets().value(QStringLiteral("Glow")).toList().size(), 1);
    EXPECT_TRUE(ns::attachedSheet(palette->view()->window()));
    // "Replace" stores the two-filter chain.
    answer = KLAlert::FirstButtonReturn;
    // The sheet is still open with the name in its field, so confirming again is enough; saveAs
    // would run the opening action a second time.
    palette->closeSaveSheetWithTag(1);
    EXPECT_EQ(
        GVZaredaViewController::mutableLayerStylePresets().value(QStringLiteral("Glow")).toList().size(), 2);
    // An empty name asks for one and saves nothing.
    questions.clear();
    saveAs(QStringLiteral("   "));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Please Enter a Name")});
    // The blank name is trimmed to nothing and refused, so no entry with an empty key joins the
    // stored one.
    EXPECT_EQ(GVZaredaViewController::orderedLayerStylePresetNames(), QStringList{QStringLiteral("Glow")});
    palette->closeSaveSheetWithTag(0);
    EXPECT_FALSE(ns::attachedSheet(palette->view()->window()));
}

TEST_F(ZaredaPresetsTest, NamesDifferingInCaseAreTwoPresetsListedTogether) {
    storePreset(QStringLiteral("glow"), {QStringLiteral("CIColorInvert")});
    storePreset(QStringLiteral("Blur"), {QStringLiteral("CIGaussianBlur")});
    storePreset(QStringLiteral("Glow"), {QStringLiteral("CIGaussianBlur")});
    const QStringList listed = GVZaredaViewController::orderedLayerStylePresetNames();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0], QStringLiteral("Blur"));
    // The order of two names that differ in case alone is left open, hence the sets. Blur has to
    // come first although it was stored between the two.
    EXPECT_EQ(QSet<QString>({listed[1], listed[2]}),
              QSet<QString>({QStringLiteral("Glow"), QStringLiteral("glow")}));
    EXPECT_EQ(palette->presetsMenu()->numberOfItems(), 3);
    EXPECT_TRUE(GVZaredaViewController::containsPresetWithName(QStringLiteral("glow")));
    // This lookup is exact: GLOW matches neither Glow nor glow.
    EXPECT_FALSE(GVZaredaViewController::containsPresetWithName(QStringLiteral("GLOW")));
    // The lookup that ignores case answers with the stored spelling, so BLUR gives Blur. Blur is
    // used because it has a single spelling in the file; glow would have two candidates.
    EXPECT_EQ(GVZaredaViewController::correctPresetFromNameCaseInsensitiveName(QStringLiteral("BLUR")),
              QStringLiteral("Blur"));
    EXPECT_TRUE(
        GVZaredaViewController::correctPresetFromNameCaseInsensitiveName(QStringLiteral("Halo")).isEmpty());
}

TEST_F(ZaredaPresetsTest, APresetGoesAboveTheChainOrReplacesItWithShift) {
    storePreset(QStringLiteral("PQ"), {QStringLiteral("CIColorInvert"), QStringLiteral("CIGaussianBlur")});
    storePreset(QStringLiteral("Empty"), {});
    add(QStringLiteral("CIColorControls"));
    add(QStringLiteral("CIExposureAdjust"));
    // Taken from the layer and not written out, so the checks below hold whatever order the two
    // added filters end up in.
    const QStringList ab = names(layer->styleChain());
    const int steps = undo()->undoCount();
    presetItem(QStringLiteral("PQ"))->sendAction();
    endEvent();
    // The preset's two filters keep their own order and go in front of the two that were there,
    // which makes the four rows checked below.
    EXPECT_EQ(names(layer->styleChain()),
              QStringList({QStringLiteral("CIColorInvert"), QStringLiteral("CIGaussianBlur")}) + ab);
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    EXPECT_EQ(palette->filterControllers().size(), 4u);
    undo()->undo();
    // Both inserted filters leave with a single undo, as the one added step promises.
    EXPECT_EQ(names(layer->styleChain()), ab);

    hold(KLEventAdditions::ShiftKeyBit);
    presetItem(QStringLiteral("PQ"))->sendAction();
    endEvent();
    EXPECT_EQ(names(layer->styleChain()),
              QStringList({QStringLiteral("CIColorInvert"), QStringLiteral("CIGaussianBlur")}));
    // An empty preset with Shift empties the chain and shows it.
    layer->setShowStyleChain(false);
    // The chain was hidden just before, so the flag can be true afterwards only if choosing the
    // preset switched it on.
    presetItem(QStringLiteral("Empty"))->sendAction();
    endEvent();
    EXPECT_TRUE(layer->styleChain().empty());
    EXPECT_TRUE(layer->showStyleChain());
    // Alt with another key applies rather than deletes.
    hold(KLEventAdditions::ShiftKeyBit | KLEventAdditions::OptionKeyBit);
    // The chain is empty at this point, so the two filters counted below come from the preset, and
    // the empty question list shows that no deletion was offered.
    presetItem(QStringLiteral("PQ"))->sendAction();
    endEvent();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(layer->styleChain().size(), 2u);
}

TEST_F(ZaredaPresetsTest, AltChoosingAsksToDeleteThePreset) {
    storePreset(QStringLiteral("Glow"), {QStringLiteral("CIColorInvert")});
    // Caps Lock does not count as another key here: Option with the lock on still means delete,
    // unlike Option with Shift.
    hold(KLEventAdditions::OptionKeyBit | KLEventAdditions::CapsLockKeyBit);
    answer = KLAlert::SecondButtonReturn;
    presetItem(QStringLiteral("Glow"))->sendAction();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Delete Layer Style?")});
    EXPECT_TRUE(GVZaredaViewController::containsPresetWithName(QStringLiteral("Glow")));
    answer = KLAlert::FirstButtonReturn;
    presetItem(QStringLiteral("Glow"))->sendAction();
    EXPECT_FALSE(GVZaredaViewController::containsPresetWithName(QStringLiteral("Glow")));
    // Neither the refused nor the confirmed deletion applied the preset to the layer.
    EXPECT_TRUE(layer->styleChain().empty());
    EXPECT_EQ(palette->presetsMenu()->numberOfItems(), 0);
    // Deleting the last preset leaves an empty dictionary in the file.
    EXPECT_TRUE(QFile::exists(GVZaredaViewController::layerStylePresetPath()));
}

TEST_F(ZaredaPresetsTest, AnExportedStyleRenamedAndOpenedReplacesThePresetOfItsNewName) {
    // The stored preset has one filter and the exported chain will have two, so the size tells
    // later which of them is in the file.
    storePreset(QStringLiteral("Glow"), {QStringLiteral("CIColorInvert")});
    add(QStringLiteral("CIGaussianBlur"));
    add(QStringLiteral("CIColorControls"));
    QTemporaryDir folder;
    GVDocument::SavePanelRequest asked;
    // Stands in for the save panel: it keeps the request for the check below and returns the
    // chosen path. It refers to local variables, so it is taken out again straight after the
    // export.
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &request) {
        asked = request;
        return folder.filePath(QStringLiteral("Halo.ovstyle"));
    });
    palette->exportFiltersAction();
    GVDocument::setSavePanelRunner({});
    EXPECT_EQ(asked.proposedName, QStringLiteral("Untilted.ovstyle"));
    const QVariantMap style =
        ns::PropertyList::propertyListWithContentsOfFile(folder.filePath(QStringLiteral("Halo.ovstyle")))
            .toMap();
    // The name inside the file follows the chosen file name and not the proposed one.
    EXPECT_EQ(style.value(QStringLiteral("name")).toString(), QStringLiteral("Halo"));
    EXPECT_EQ(style.value(QStringLiteral("chain")).toList().size(), 2);

    // The name inside the file still says Halo after this; only the file name says Glow. The
    // question about an existing style can therefore come only from the file name.
    ASSERT_TRUE(QFile::rename(folder.filePath(QStringLiteral("Halo.ovstyle")),
                              folder.filePath(QStringLiteral("Glow.ovstyle"))));
    ns::Error error;
    std::shared_ptr<GVDocument> made;
    ASSERT_TRUE(GVDocumentController::gvshared().openDocumentWithContentsOfURL(
        folder.filePath(QStringLiteral("Glow.ovstyle")), &made, &error))
        << error.description().toStdString();
    // Opening succeeds and still yields no document, because a style file goes into the presets.
    EXPECT_FALSE(made);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Replace Existing Style?")});
    EXPECT_EQ(
        GVZaredaViewController::mutableLayerStylePresets().value(QStringLiteral("Glow")).toList().size(), 2);
    // The import's announcement refills the palette's menu.
    EXPECT_EQ(palette->presetsMenu()->numberOfItems(), 1);
}

TEST_F(ZaredaPresetsTest, AnUnwritablePresetsFileShowsTheErrorAndKeepsTheSheet) {
    add(QStringLiteral("CIGaussianBlur"));
    // A folder where the file should be: the file cannot be replaced, whoever runs the test.
    const QString path = GVZaredaViewController::layerStylePresetPath();
    // The inner folder keeps the one in the file's place from being empty, so a plain removal of
    // an empty folder would not clear the way either.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/blocked")));
    saveAs(QStringLiteral("Glow"));
    EXPECT_EQ(questions, QStringList{QStringLiteral("The Layer Styles Could Not Be Saved")});
    // The sheet and the typed name survive the failure, so the save can be tried again without
    // typing.
    EXPECT_TRUE(ns::attachedSheet(palette->view()->window()));
    EXPECT_EQ(palette->saveNameTextField()->text(), QStringLiteral("Glow"));
    palette->closeSaveSheetWithTag(0);
    // TearDown could not remove this folder, and it would block the saves of the tests that
    // follow.
    QDir(path).removeRecursively();

    // A style file that cannot be written is reported too.
    questions.clear();
    QTemporaryDir folder;
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &) {
        // The folder named missing is not created, so there is nowhere to write the file.
        return folder.filePath(QStringLiteral("missing/Halo.ovstyle"));
    });
    palette->exportFiltersAction();
    GVDocument::setSavePanelRunner({});
    EXPECT_EQ(questions, QStringList{QStringLiteral("The Layer Style Could Not Be Exported")});
}

TEST_F(ZaredaPresetsTest, TheCogMenuFollowsTheChain) {
    auto item = [&](const char *action) {
        return palette->cogMenu()->itemWithAction(QString::fromLatin1(action));
    };
    // With no filters the title is in the singular and offers to enable, since the new layer's
    // chain is not shown yet. With two filters it turns plural, and it offers to disable because
    // adding one has switched the chain on.
    palette->validateButtons();
    EXPECT_FALSE(item("exportFiltersAction:")->isEnabled());
    EXPECT_EQ(item("disableLayerStyleAction:")->title(), QStringLiteral("Enable Filter"));
    add(QStringLiteral("CIGaussianBlur"));
    add(QStringLiteral("CIColorControls"));
    EXPECT_TRUE(item("exportFiltersAction:")->isEnabled());
    EXPECT_EQ(item("disableLayerStyleAction:")->title(), QStringLiteral("Disable Filters"));
    item("disableLayerStyleAction:")->sendAction();
    EXPECT_FALSE(layer->showStyleChain());
    // The title follows the flag that the action has just turned off; the plural stays because the
    // two filters are still in the chain.
    EXPECT_EQ(item("disableLayerStyleAction:")->title(), QStringLiteral("Enable Filters"));
    // Without a selection the selection blend modes are disabled; the layer's mode is checked.
    ns::MenuItem *mode = item("selectionBlendModeMenuAction:");
    ASSERT_TRUE(mode);
    EXPECT_FALSE(mode->isEnabled());
    // Copying writes the chain's pasteboard form.
    item("copyLayerStyleAction:")->sendAction();
    EXPECT_TRUE(
        ns::Pasteboard::generalPasteboard().mimeData()->hasFormat(QStringLiteral("orvia.layerStylesList")));
}

} // namespace

namespace {

TEST_F(ZaredaPresetsTest, ReturnInTheNameFieldSaves) {
    add(QStringLiteral("CIGaussianBlur"));
    palette->saveFilterPresetAction();
    palette->saveNameTextField()->setText(QStringLiteral("Halo"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key straight to the field and returns when it has been handled, so
    // the checks can follow without running the event loop or giving the window the focus.
    QCoreApplication::sendEvent(palette->saveNameTextField(), &press);
    EXPECT_TRUE(GVZaredaViewController::containsPresetWithName(QStringLiteral("Halo")));
    EXPECT_FALSE(ns::attachedSheet(palette->view()->window()));
}

} // namespace
