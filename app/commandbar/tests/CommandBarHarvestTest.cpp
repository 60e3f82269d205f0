// The menu harvest, the help entries and the prefix commands of the command bar.
#include "commandbar/GVABLoader.h"
#include "database/KLDatabase.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "ns/Menu.h"
#include "ns/Pasteboard.h"
#include "ns/Responder.h"
#include "ns/UserDefaults.h"
#include "shell/GVHelpController.h"
#include "shell/GVMainMenu.h"
#include "shell/KLABController.h"
#include "shell/tests/KLABTestSupport.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A document that answers one action and counts what it receives.
class FakeDocument : public ns::Responder {
public:
    // Starts null, so no real action name matches until a test assigns one. Setting it later is
    // how a test makes a receiver appear for an entry that already exists.
    QString answers;
    QStringList performed;
    // The answer to validation of whatever item is asked about. It lets a test grey a command
    // while the document still responds to its action.
    bool valid = true;
    bool respondsToAction(const QString &action) const override { return action == answers; }
    bool performAction(const QString &action, QObject *) override {
        performed << action;
        return true;
    }
    bool validateMenuItem(ns::MenuItem *) override { return valid; }
};

// The bar, the preferences and the loader's memory of harvested items are shared by the whole
// process. SetUp and TearDown therefore both clear them, so a test neither sees entries of an
// earlier one nor leaves its own behind. Derived fixtures call SetUp here first and TearDown last.
class Harvest : public ::testing::Test {
protected:
    KLABController *bar = KLABController::sharedController();
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    void SetUp() override {
        // The loader skips what it has already harvested in this process. Emptying the bar alone
        // would leave an item with a repeated title and action without an entry in the next test.
        GVABLoader::resetHarvestedItemsForTesting();
        bar->removeAllEntriesFromIndex();
        bar->setSearchTermDelegate(nullptr);
        bar->setUnknownEntryDelegate(nullptr);
        defaults.setBool(true, "fuzzyAB");
    }
    void TearDown() override {
        bar->removeAllEntriesFromIndex();
        bar->setSearchTermDelegate(nullptr);
        bar->setUnknownEntryDelegate(nullptr);
        defaults.removeObjectForKey("fuzzyAB");
        GVABLoader::resetHarvestedItemsForTesting();
    }
    // Adds an item with an explicit modifier mask. Command is the default and shows as Ctrl, so
    // the key "d" reads "Ctrl+D"; with no key the mask alone gives no shortcut.
    static ns::MenuItem *item(ns::Menu &menu, const QString &title, const QString &action,
                              const QString &key = {}, quint64 mask = ns::MenuItem::CommandKeyMask) {
        ns::MenuItem *made = menu.addItemWithTitle(title, action, key);
        made->setKeyEquivalentModifierMask(mask);
        return made;
    }
};

TEST_F(Harvest, TheTestMenuGivesOneEntryPerCommandAndLeavesOutWhatItShould) {
    ns::Menu top;
    auto *sub = new ns::Menu("Layer");
    top.addItemWithTitle("Layer")->setSubmenu(sub);
    item(*sub, "Duplicate", "duplicateLayer:", "d");
    item(top, "Duplicate", "duplicateLayer:", "d"); // same title and action elsewhere: one entry
    item(top, "Duplicate", "duplicateImage:");      // another action: its own entry
    // An item with a picture and no title has nothing to be searched by, and the expected list
    // below has no entry for it.
    ns::MenuItem *pictured = item(top, "", "showPicture:");
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    pictured->setImage(QIcon(pixmap));
    item(top, "Quit Orvia", "terminate:", "q");
    item(top, "Command Bar", "openAwesomeBarAction:", "k");
    top.addItem(ns::MenuItem::separatorItem());
    // This item and the next are renamed by the harvest: "Center" becomes "Center (Layers)" and
    // "All" becomes "Select All", since the bare menu titles say too little outside their
    // submenus.
    item(top, "Center", "alignLayerCenter:");
    item(top, "All", "constrainSelection:");
    item(top, "Everything", "everything:", "k",
         ns::MenuItem::ControlKeyMask | ns::MenuItem::OptionKeyMask | ns::MenuItem::ShiftKeyMask |
             ns::MenuItem::CommandKeyMask);
    item(top, "Modifiers Only", "modifiersOnly:", "", ns::MenuItem::ShiftKeyMask);
    // The mask holds Command only and the key is a capital C, yet the entry is expected to show
    // Ctrl+Shift+C.
    item(top, "Colors", "showColorPaletteForActiveWell:", "C");
    GVABLoader::addItemsFromMenu(&top);

    QStringList titles;
    for (const KLABActionEntryPtr &entry : bar->allEntries())
        titles << entry->title();
    // The list fixes the order as well as the content. The submenu's parent "Layer", the untitled
    // picture, the quit and command bar items and the separator have no entry, and the three
    // "Duplicate" items leave two.
    EXPECT_EQ(titles, (QStringList{"Duplicate", "Duplicate", "Center (Layers)", "Select All", "Everything",
                                   "Modifiers Only", "Colors"}));
    // A second harvest in the same process registers nothing again.
    GVABLoader::addItemsFromMenu(&top);
    EXPECT_EQ(bar->allEntries().size(), titles.size());

    // The lookup result is dereferenced unchecked, so this may be called only with a title that
    // the list above has shown to exist.
    auto shortcut = [&](const QString &title) {
        return bar->actionForTermTitleEqualTo(title)->shortcutText();
    };
    ns::MenuItem *everything = top.itemWithTitle("Everything");
    EXPECT_EQ(shortcut("Everything"), everything->keySequence().toString(QKeySequence::NativeText));
    // Spells out the mapping of the four modifiers: Control is Qt's META, Option is ALT, Shift is
    // SHIFT and Command is CTRL. The check before it compares with the item's own sequence and
    // would miss a mapping that is wrong in both places.
    EXPECT_EQ(shortcut("Everything"), QKeySequence(Qt::META | Qt::ALT | Qt::SHIFT | Qt::CTRL | Qt::Key_K)
                                          .toString(QKeySequence::NativeText));
    EXPECT_EQ(shortcut("Modifiers Only"), "");
    EXPECT_EQ(shortcut("Colors"), "Ctrl+Shift+C");
    // Two entries bear this title and only the duplicateLayer: one has a key, so the text also
    // shows which of them the lookup returns.
    EXPECT_EQ(bar->actionForTermTitleEqualTo("Duplicate")->shortcutText(), "Ctrl+D");

    // The renamed item is still found by its menu title in full-text mode.
    defaults.setBool(false, "fuzzyAB");
    EXPECT_TRUE(titlesOf(bar->actionsForTerm("Center")).contains("Center (Layers)"));
}

// The item has no target, so its receiver is searched for from the widget passed in, each time the
// entry is validated or invoked. The same entry changes from greyed to enabled and back as the
// document's answers change.
TEST_F(Harvest, AFirstResponderCommandIsGreyedWithoutAReceiverAndRunsOnTheDocument) {
    ns::Menu top;
    item(top, "Flip Vertical", "flipCanvasVerticalAction:");
    GVABLoader::addItemsFromMenu(&top);
    KLABActionEntryPtr entry = bar->actionForTermTitleEqualTo("Flip Vertical");
    ASSERT_TRUE(entry);

    QWidget window;
    auto *canvas = new QPlainTextEdit(&window);
    auto document = std::make_shared<FakeDocument>();
    // Ties the document to the window, which is how a search that starts at the canvas inside it
    // can reach the document.
    ns::setWindowDocument(&window, document);
    EXPECT_FALSE(KLABController::validateEntry(entry, canvas)) << "nobody answers yet";
    EXPECT_FALSE(KLABController::validateEntry(entry, nullptr));
    document->answers = "flipCanvasVerticalAction:";
    EXPECT_TRUE(KLABController::validateEntry(entry, canvas));
    EXPECT_EQ(GVABLoader::objectRespondingTo("flipCanvasVerticalAction:", canvas).responder, document.get());
    bar->invokeyEntry(entry, canvas);
    EXPECT_EQ(document->performed, QStringList{"flipCanvasVerticalAction:"});
    // The document's own validation decides.
    document->valid = false;
    EXPECT_FALSE(KLABController::validateEntry(entry, canvas));
    // Invoking a greyed entry must do nothing: the count below stays at the one action performed
    // while the document was valid.
    bar->invokeyEntry(entry, canvas);
    EXPECT_EQ(document->performed.size(), 1);
}

// With a target set, no responder is searched for: the entry is invoked with a null widget and the
// action still arrives.
TEST_F(Harvest, ATargetedItemSendsItsActionToItsTarget) {
    ns::Menu top;
    QWidget target;
    ns::MenuItem *hide = item(top, "Hide It", "hide:");
    hide->setTarget(&target); // an excluded action: no entry
    ns::MenuItem *close = item(top, "Close It", "close:");
    close->setTarget(&target);
    // The target has to be visible first, otherwise the final check would pass without the action
    // having run.
    target.show();
    GVABLoader::addItemsFromMenu(&top);
    EXPECT_FALSE(bar->hasActionWithName("Hide It"));
    KLABActionEntryPtr entry = bar->actionForTermTitleEqualTo("Close It");
    ASSERT_TRUE(entry);
    // The entry carries no validation block at all, and that absence counts as valid.
    EXPECT_FALSE(entry->validateBlock()) << "always valid";
    bar->invokeyEntry(entry, nullptr);
    EXPECT_FALSE(target.isVisible());
}

// Checks rules over the whole menu instead of a fixed list, so commands can be added without
// touching the test: no title and action pair occurs twice, no excluded action slips in, and the
// shortcut text agrees with the menu item.
TEST_F(Harvest, TheRealMainMenuIsHarvestedWithItsShortcuts) {
    GVMainMenu::build();
    GVABLoader::installStandardABHelpers();
    EXPECT_EQ(bar->searchTermDelegate(), &GVABLoader::shared());
    const QList<KLABActionEntryPtr> entries = bar->allEntries();
    EXPECT_GT(entries.size(), 100);
    EXPECT_FALSE(bar->hasActionWithName("Command Bar"));
    QSet<QString> keys;
    for (const KLABActionEntryPtr &entry : entries) {
        // A harvested entry keeps its menu item as a QObject pointer in the represented object.
        // The cast gives null for an entry from elsewhere, and the assertion then stops before the
        // pointer is used.
        auto *menuItem = qobject_cast<ns::MenuItem *>(entry->representedObject().value<QObject *>());
        ASSERT_TRUE(menuItem) << entry->title().toStdString();
        const QString key = menuItem->title() + "-" + menuItem->actionName();
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys.insert(key);
        EXPECT_FALSE(GVABLoader::menuSelectorIsExcluded(menuItem->actionName()));
        // The color palette item is left out of the general rule because its shortcut text is
        // checked by its literal value after the loop.
        if (menuItem->actionName() != "showColorPaletteForActiveWell:") {
            EXPECT_EQ(entry->shortcutText(), menuItem->keyEquivalent().isEmpty()
                                                 ? QString()
                                                 : menuItem->keySequence().toString(QKeySequence::NativeText))
                << entry->title().toStdString();
        }
    }
    EXPECT_TRUE(bar->hasActionWithName("Flip Vertical"));
    // The comparison window's command comes with the Window menu.
    EXPECT_TRUE(bar->hasActionWithName("Compare Two Front Windows"));
    EXPECT_EQ(bar->actionForTermTitleEqualTo("New Layer")->shortcutText(), "Ctrl+Alt+N");
    EXPECT_EQ(bar->actionForTermTitleEqualTo("Colors")->shortcutText(), "Ctrl+Shift+C");
    // A fragment of a word is enough to find a command: "lay" has to bring up "New Layer".
    const QStringList layer = titlesOf(bar->actionsForTerm("lay"));
    EXPECT_TRUE(layer.contains("New Layer")) << layer.join(", ").toStdString();
}

// ---- Help entries ----

class HelpEntries : public Harvest {
protected:
    // Holds the help index and is deleted with the fixture, which happens after TearDown has taken
    // the path away from the help controller.
    QTemporaryDir folder;
    // Builds a two-page index and points the help controller at it. The base runs first because it
    // clears the search delegate, which is set here as the last step.
    void SetUp() override {
        Harvest::SetUp();
        const QString path = folder.filePath("HelpIndex.db");
        auto db = KLDatabase::databaseWithPath(path);
        ASSERT_TRUE(db->open());
        // The index is an SQLite FTS5 table, so the tests need an SQLite with that module; without
        // it the assertion ends the set-up here.
        ASSERT_TRUE(db->executeUpdate("create virtual table data using fts5(subject, url, body)"));
        // The subject is stored doubly encoded. Undoing the percent code turns "%26amp;" into
        // "&amp;", and undoing the entity gives "&", hence the expected title "Docs: Layers &
        // Masks".
        ASSERT_TRUE(db->executeUpdate("insert into data values (?, ?, ?)", QString("Layers %26amp; Masks"),
                                      QString("layers.html"), QString("working with layers")));
        ASSERT_TRUE(db->executeUpdate("insert into data values (?, ?, ?)", QString("Brushes"),
                                      QString("brushes.html"), QString("painting strokes")));
        db->close();
        GVHelpController::setHelpIndexPath(path);
        // Help entries come into a search through this delegate; with none set, a term would list
        // the bar's own entries only.
        bar->setSearchTermDelegate(&GVABLoader::shared());
    }
    void TearDown() override {
        GVHelpController::setHelpIndexPath({});
        Harvest::TearDown();
    }
};

// The added command shares the word "layers" with one help page, so the plain term shows both
// kinds in their order and the "h " prefix shows the page without the command.
TEST_F(HelpEntries, HelpPagesFollowTheCommandsAndAnHPrefixListsThemAlone) {
    bar->addActionName("New Layers Group");
    EXPECT_EQ(titlesOf(bar->actionsForTerm("layers")),
              (QStringList{"New Layers Group", "Docs: Layers & Masks"}));
    EXPECT_EQ(titlesOf(bar->actionsForTerm("h layers")), QStringList{"Docs: Layers & Masks"});
    EXPECT_TRUE(titlesOf(bar->actionsForTerm("h nothing")).isEmpty());
    // A term that is no valid full-text query gives no help entries and no failure.
    EXPECT_EQ(titlesOf(bar->actionsForTerm("layers\"")), QStringList{});
    // Choosing one opens its page through the help controller.
    const QList<KLABActionEntryPtr> help = bar->actionsForTerm("h layers");
    ASSERT_EQ(help.size(), 1);
    // Help entries hold this string where harvested ones hold a menu item, so code that reads the
    // represented object must allow for both.
    EXPECT_EQ(help[0]->representedObject().toString(), "help");
    EXPECT_TRUE(help[0]->actionBlock());
}

// ---- Prefix commands ----

class PrefixCommands : public Harvest {
protected:
    // Its "user" folder gets a thumbnailer file for the diagnostics to find, while the "none"
    // folder named below is not created.
    QTemporaryDir data;
    QStringList console;
    KLAlert::Responder previousResponder;
    GVLogConsoleHandler previousConsole;
    QStringList alerts;
    // The button that the automatic responder presses. With the buttons "Mail Support/Close/Copy
    // to Clipboard" the third one copies, so no mail program is started.
    int answer = KLAlert::ThirdButtonReturn;
    QByteArray previousDataHome;
    void SetUp() override {
        Harvest::SetUp();
        previousDataHome = qgetenv("XDG_DATA_HOME");
        // This handler and the alert responder capture the fixture, so TearDown has to put the
        // previous ones back before the fixture is destroyed.
        previousConsole = GVSetLogConsoleHandler([this](const QString &text, bool) { console << text; });
        previousResponder = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            alerts << request.messageText + ": " + request.buttonTitles.join("/");
            return KLAlert::Response{answer, false};
        });
        QDir(data.path()).mkpath("user/thumbnailers");
        QFile file(data.filePath("user/thumbnailers/orvia.thumbnailer"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Thumbnailer Entry]\nExec=orvia-thumbnailer %i %o %s\n");
        file.close();
        // Child processes inherit the environment, so a command started by the test looks in the
        // temporary folder. Pointing the second variable at an absent folder keeps the machine's
        // own thumbnailers out of the output.
        qputenv("XDG_DATA_HOME", data.filePath("user").toUtf8());
        qputenv("XDG_DATA_DIRS", data.filePath("none").toUtf8());
    }
    void TearDown() override {
        GVSetLogConsoleHandler(previousConsole);
        KLAlert::setAutomaticResponder(previousResponder);
        qunsetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", previousDataHome);
        Harvest::TearDown();
    }
};

// The return value tells the bar whether the term was taken. "dia" and "dia x" name no known
// diagnostic and are refused, while text after a known name is ignored when the command is chosen.
TEST_F(PrefixCommands, OnlyTheFixedDiagnosticsAreHandled) {
    GVABLoader &loader = GVABLoader::shared();
    EXPECT_FALSE(loader.handleActionForUnknownTerm(*bar, "dia x"));
    EXPECT_FALSE(loader.handleActionForUnknownTerm(*bar, "something else"));
    EXPECT_FALSE(loader.handleActionForUnknownTerm(*bar, "dia"));
    EXPECT_TRUE(GVABLoader::diagnosticCommandForText("dia pqx").has_value()) << "the prefix is enough";
    EXPECT_EQ(GVABLoader::diagnosticCommandForText("dia pq; rm -rf /"),
              GVABLoader::diagnosticCommandForText("dia pq"))
        << "nothing typed reaches the shell";
    // Without the image service installed "nb" is not handled.
    EXPECT_FALSE(loader.handleActionForUnknownTerm(*bar, "nb make it red"));
}

TEST_F(PrefixCommands, DiaTqRunsInTheBackgroundThenFillsTheConsoleAndOffersTheOutput) {
    ns::Pasteboard::generalPasteboard().declareTypes({"public.utf8-plain-text"});
    // A known earlier content, so that the thumbnailer line found on the pasteboard at the end can
    // only come from the copy button.
    ns::Pasteboard::generalPasteboard().setString("before", "public.utf8-plain-text");
    EXPECT_TRUE(GVABLoader::shared().handleActionForUnknownTerm(*bar, "dia tq"));
    EXPECT_TRUE(console.isEmpty()) << "the output comes later";
    // Waiting turns the event loop, through which the finished command reports back. The console
    // is read straight after the alert, so it must be filled before the alert is raised.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 5000));
    EXPECT_EQ(alerts, QStringList{"Email Results: Mail Support/Close/Copy to Clipboard"});
    const QString output = console.join("\n");
    EXPECT_TRUE(output.contains("Exec=orvia-thumbnailer")) << output.toStdString();
    EXPECT_TRUE(output.contains("exit status 0")) << output.toStdString();
    EXPECT_TRUE(ns::Pasteboard::generalPasteboard()
                    .stringForType("public.utf8-plain-text")
                    .contains("Exec=orvia-thumbnailer"));
}

TEST_F(PrefixCommands, TheMainThreadStaysResponsiveWhileACommandRuns) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    std::optional<QString> result;
    // Kept apart from the result because the block may be given no output; waiting for a value
    // would then run into the timeout.
    bool finished = false;
    QElapsedTimer clock;
    clock.start();
    GVRunTaskToConsole("sleep 1; echo slept", false, [&](std::optional<QString> output) {
        result = output;
        finished = true;
    });
    // The command takes at least 1000 ms, so a call that waited for it could not return within
    // 500.
    EXPECT_LT(clock.elapsed(), 500) << "the call does not wait for the command";
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
    // A 20 ms timer fires about 50 times in the one-second sleep. Asking for more than 20 leaves
    // room for a slow machine, while a blocked loop would deliver hardly any.
    EXPECT_GT(ticks, 20) << "the main loop ran while the command slept";
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "slept\n");
    EXPECT_TRUE(alerts.isEmpty());
}

// The body is "Command: dia q", an empty line and "Output: a&b c". An ampersand left as it is
// would end the body field of the link, so it has to appear as %26, as the colon does as %3A and
// the line break as %0A.
TEST_F(PrefixCommands, TheMailLinkEncodesAllButLettersAndDigits) {
    const QUrl mail = GVConsoleOutputMailURL("help@example.invalid", "dia q", "a&b c");
    EXPECT_EQ(
        mail.toString(QUrl::FullyEncoded),
        "mailto:help@example.invalid?subject=Orvia%20Console%20Output&body=Command%3A%20dia%20q%0A%0AOutput%"
        "3A%20a%26b%20c");
}

} // namespace
