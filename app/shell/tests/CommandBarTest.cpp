// The command bar's model: registration, the two search modes, running entries (blocks and script
// functions) and the entry table used from several threads at once; and its window on the offscreen
// platform.
#include "ns/Animation.h"
#include "ns/Log.h"
#include "ns/Menu.h"
#include "ns/Responder.h"
#include "ns/UserDefaults.h"
#include "script/KJSRegistration.h"
#include "script/KJSRuntime.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVMainMenu.h"
#include "shell/KLABController.h"
#include "shell/KLABTableView.h"
#include "shell/KLABTextView.h"
#include "shell/tests/KLABTestSupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A delegate that records what it is asked and answers as told.
struct RecordingDelegate : KLABControllerDelegate {
    // While this is empty, the delegate answers nullopt and leaves the decision on an entry to the
    // controller.
    std::function<std::optional<bool>(const KLABActionEntryPtr &, const QString &)> allow;
    QStringList extraTitles;
    QStringList unknownTexts;
    bool handleUnknown = false;
    std::optional<bool> shouldAppendEntry(KLABController &, const KLABActionEntryPtr &entry,
                                          const QString &term) override {
        return allow ? allow(entry, term) : std::nullopt;
    }
    QList<KLABActionEntryPtr> actionEntriesForSearchTerm(KLABController &, const QString &) override {
        QList<KLABActionEntryPtr> entries;
        // The entries are built afresh on each call and never registered, so they can reach a
        // result list only by way of the delegate.
        for (const QString &title : extraTitles)
            entries << std::make_shared<KLABActionEntry>(QString(), title);
        return entries;
    }
    bool handleActionForUnknownTerm(KLABController &, const QString &text) override {
        // Recorded before answering, so a text is noted even when handleUnknown is false and the
        // bar stays open.
        unknownTexts << text;
        return handleUnknown;
    }
};

class CommandBar : public ::testing::Test {
protected:
    // The controller is shared by the whole process. Entries, delegates and the search mode carry
    // over from one test to the next unless SetUp and TearDown clear them.
    KLABController *bar = KLABController::sharedController();
    RecordingDelegate delegate;
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();

    void SetUp() override {
        bar->removeAllEntriesFromIndex();
        bar->setSearchTermDelegate(&delegate);
        bar->setUnknownEntryDelegate(&delegate);
        setFuzzy(true);
    }
    void TearDown() override {
        // There may be no window yet, as tests of the model alone don't open the bar.
        if (bar->window()) bar->window()->hide();
        // The controller was given the address of a member of this fixture, so it has to let go
        // before the fixture is destroyed.
        bar->setSearchTermDelegate(nullptr);
        bar->setUnknownEntryDelegate(nullptr);
        bar->removeAllEntriesFromIndex();
        // Removing the key, rather than storing false, brings back the default search mode.
        defaults.removeObjectForKey("fuzzyAB");
    }
    void setFuzzy(bool fuzzy) { defaults.setBool(fuzzy, "fuzzyAB"); }
    KLABActionEntryPtr add(const QString &title) { return bar->addActionName(title); }
};

TEST_F(CommandBar, FullTextStarListsEveryEntryInRegistrationOrderThenTheDelegatesEntries) {
    setFuzzy(false);
    for (const char *title : {"Zoom In", "Blur", "Add Layer"})
        add(title);
    delegate.extraTitles = {"Docs: Layers"};
    // No allow check for "*".
    delegate.allow = [](const KLABActionEntryPtr &, const QString &) { return false; };
    EXPECT_EQ(titlesOf(bar->actionsForTerm("*")),
              (QStringList{"Zoom In", "Blur", "Add Layer", "Docs: Layers"}));
    // In fuzzy mode "*" is an ordinary character.
    setFuzzy(true);
    // The refusing block is cleared first, so the missing entries below are down to the search
    // itself: no registered title contains a star.
    delegate.allow = {};
    EXPECT_EQ(titlesOf(bar->actionsForTerm("*")), QStringList{"Docs: Layers"});
}

TEST_F(CommandBar, FullTextLikeFindsInitialsAndSquishedTitlesAndNearAddsTheRestOnce) {
    setFuzzy(false);
    add("Gaussian Blur");
    add("Sharpen");
    add("Box Blur");
    add("Digital Bokeh");
    // "GB" builds LIKE "%G%B%": a g and later a b, in either case.
    EXPECT_EQ(titlesOf(bar->actionsForTerm("GB")), (QStringList{"Gaussian Blur", "Digital Bokeh"}));
    // "xb" across a blank through the squished title.
    EXPECT_EQ(titlesOf(bar->actionsForTerm("xb")), QStringList{"Box Blur"});
    // "lb": no LIKE match for "Digital Bokeh" (P2 is "lb%"); NEAR finds the letters within ten tokens in
    // any order.
    const QStringList near = titlesOf(bar->actionsForTerm("lb"));
    EXPECT_TRUE(near.contains("Digital Bokeh")) << near.join(", ").toStdString();
    EXPECT_EQ(near.count("Gaussian Blur"), 1);
    // An entry found by LIKE and again by NEAR is listed once, at its LIKE position.
    const QStringList blur = titlesOf(bar->actionsForTerm("blur"));
    EXPECT_EQ(blur.count("Gaussian Blur"), 1);
    EXPECT_EQ(blur.count("Box Blur"), 1);
    // The size of 2 also rules out "Sharpen" and "Digital Bokeh", which lack the letters of
    // "blur".
    EXPECT_EQ(blur.size(), 2);
}

TEST_F(CommandBar, FullTextTermsWithQuerySyntaxSearchForThemselves) {
    setFuzzy(false);
    add("Undo it's done");
    add("Say a\"b");
    add("Open (x) file");
    add("NEAR and far");
    add("Unrelated");
    std::vector<QString> logged;
    // The sink collects log lines so that a query error, which might otherwise just look like an
    // empty result, fails the test. It refers to a local and is removed before the lines are
    // checked.
    ns::setLogSink([&](const QString &line) { logged.push_back(line); });
    // Quotes, parentheses and NEAR have a meaning in full-text queries. Each term here has to
    // reach the index as plain text, or the query would fail or match something else.
    EXPECT_TRUE(titlesOf(bar->actionsForTerm("it's")).contains("Undo it's done"));
    EXPECT_TRUE(titlesOf(bar->actionsForTerm("a\"b")).contains("Say a\"b"));
    EXPECT_TRUE(titlesOf(bar->actionsForTerm("(x")).contains("Open (x) file"));
    EXPECT_TRUE(titlesOf(bar->actionsForTerm("NEAR")).contains("NEAR and far"));
    // A title would need two opening parentheses to match, and "Open (x) file" has one.
    EXPECT_TRUE(titlesOf(bar->actionsForTerm("((")).isEmpty());
    ns::setLogSink({});
    for (const QString &line : logged)
        EXPECT_FALSE(line.contains("error", Qt::CaseInsensitive)) << line.toStdString();
}

TEST_F(CommandBar, FuzzyModeOrdersByScoreAndListsEqualTitlesTwice) {
    add("Gaussian Blur");
    add("Glow Blend");
    add("Sharpen");
    add("gb");
    add("gb");
    const QList<KLABActionEntryPtr> found = bar->actionsForTerm("gb");
    // Glow Blend 100 - 8 + 15 + 30 = 137, Gaussian Blur 100 - 11 + 15 + 30 = 134, gb 130.
    EXPECT_EQ(titlesOf(found), (QStringList{"Glow Blend", "Gaussian Blur", "gb", "gb"}));
    for (int i = 1; i < found.size(); ++i)
        EXPECT_GE(found[i - 1]->lastScore(), found[i]->lastScore());
    // Different ids show that these are two registrations with one title, not one entry listed
    // twice.
    EXPECT_NE(found[2]->uuid(), found[3]->uuid());
    // Letters must come in the order typed, and no title has a g after a b.
    EXPECT_TRUE(bar->actionsForTerm("bg").isEmpty());
    EXPECT_TRUE(bar->actionsForTerm("").isEmpty());
    EXPECT_TRUE(bar->hasActionWithName("gb"));
    // Lookup by name compares case, unlike the searches.
    EXPECT_FALSE(bar->hasActionWithName("GB"));
    ASSERT_TRUE(bar->actionForTermTitleEqualTo("gb"));
    EXPECT_EQ(bar->actionForTermTitleEqualTo("gb")->title(), "gb");
    // The delegate refuses entries and adds its own after them.
    delegate.allow = [](const KLABActionEntryPtr &entry, const QString &) {
        return entry->title() != "Sharpen";
    };
    delegate.extraTitles = {"Docs: Sharpening"};
    EXPECT_EQ(titlesOf(bar->actionsForTerm("shrp")), QStringList{"Docs: Sharpening"});
}

TEST_F(CommandBar, ARenamedEntryIsFoundByItsOldTitleInFullTextAndItsNewOneInFuzzyMode) {
    KLABActionEntryPtr entry = add("Center");
    // Renaming changes the entry but not the text stored in the full-text index at registration.
    // Full-text search therefore matches the old title and returns the entry with its new one,
    // while fuzzy search reads the current title.
    entry->setTitle("Center (Layers)");
    setFuzzy(false);
    EXPECT_EQ(titlesOf(bar->actionsForTerm("Center")), QStringList{"Center (Layers)"});
    EXPECT_TRUE(bar->actionsForTerm("Layers").isEmpty());
    setFuzzy(true);
    EXPECT_EQ(titlesOf(bar->actionsForTerm("layers")), QStringList{"Center (Layers)"});
}

TEST_F(CommandBar, AScriptNamesACommandByItsTitleWithThreeDotsForTheEllipsisOrByASearch) {
    KLABActionEntryPtr size = add(QStringLiteral("Image Size\u2026"));
    KLABActionEntryPtr flip = add("Flip Vertical");
    EXPECT_EQ(bar->entryForCommandName(QStringLiteral("Image Size\u2026")), size);
    EXPECT_EQ(bar->entryForCommandName("Image Size..."), size);
    // No title equals "flip v", so the name falls back to a search, whereas "zzz" finds nothing
    // there either and gives null.
    EXPECT_EQ(bar->entryForCommandName("flip v"), flip);
    EXPECT_EQ(bar->entryForCommandName("zzz"), nullptr);
}

TEST_F(CommandBar, BlocksGetTheResponderAndAFalseValidationStopsTheAction) {
    QObject responder;
    QObject *seenByValidation = nullptr;
    QObject *seenByAction = nullptr;
    // Captured by reference, so the same entry can be refused first and allowed later without
    // registering it again.
    bool valid = false;
    KLABActionEntryPtr entry = bar->addAction(
        "Fake Compare", [&](QObject *r) { seenByAction = r; },
        [&](QObject *r) {
            seenByValidation = r;
            return valid;
        });
    bar->invokeyEntry(entry, &responder);
    EXPECT_EQ(seenByValidation, &responder);
    // Validation has run but the action hasn't: a false answer stops the run between the two.
    EXPECT_EQ(seenByAction, nullptr);
    valid = true;
    bar->invokeyEntry(entry, &responder);
    EXPECT_EQ(seenByAction, &responder);
}

TEST_F(CommandBar, AnEntryWithAnActionAndAURLRunsBothInThatOrder) {
    // The action and the URL hook append to one list, so the comparison checks their order as well
    // as that both ran.
    QStringList order;
    auto saved = GVAppDelegate::commandHooks().openURL;
    GVAppDelegate::commandHooks().openURL = [&](const QUrl &url) { order << url.toString(); };
    KLABActionEntryPtr entry = bar->addAction("Open Site", [&](QObject *) { order << "action"; });
    entry->setOpenURL(QUrl("https://example.invalid/page"));
    bar->invokeyEntry(entry, nullptr);
    // The hook refers to the local list, so the saved one goes back before the test ends.
    GVAppDelegate::commandHooks().openURL = saved;
    EXPECT_EQ(order, (QStringList{"action", "https://example.invalid/page"}));
}

TEST_F(CommandBar, ScriptEntriesAreValidatedAndRunWithTheResponderOrWithNoArguments) {
    KJSRegisterScriptClasses();
    // The script below names KLABController, so the class has to be registered before that script
    // is evaluated.
    KLABController::registerScriptClasses();
    KJSRuntime::Ptr runtime = KJSRuntime::create();
    ASSERT_TRUE(runtime);
    // The handlers look at arguments.length, which tells a call without arguments from a call with
    // a null argument. allow is a script global, so a later evaluateScript can flip the validation
    // result.
    ASSERT_TRUE(runtime->evaluateScript(QStringLiteral(R"(
        var calls = [];
        var allow = false;
        var bar = KLABController.sharedController();
        var entry = bar.addActionWithName_usingHandler("Script Command", function (r) {
            calls.push(arguments.length ? "action " + r.className() : "action none");
        });
        entry.setValidateHandler(function (r) {
            calls.push(arguments.length ? "validate " + r.className() : "validate none");
            return allow;
        });
        entry.setShortcutText("Ctrl+9");
        "ok";
    )")));
    KLABActionEntryPtr entry = bar->actionForTermTitleEqualTo("Script Command");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->shortcutText(), "Ctrl+9");
    ASSERT_TRUE(entry->kjsActionFunction());
    // The entry keeps the script function for later runs, so at least one protection must be held
    // on it.
    EXPECT_GE(entry->kjsActionFunction()->protectCount(), 1);
    QLabel responder;
    // The first run is refused and records validation alone. After allow is set, the second
    // records validation and action for the label. The third has no responder, so both handlers
    // are called without arguments: five records in all.
    bar->invokeyEntry(entry, &responder);
    runtime->evaluateScript("allow = true");
    bar->invokeyEntry(entry, &responder);
    bar->invokeyEntry(entry, nullptr);
    auto calls = runtime->evaluateScript("calls.join('|')");
    ASSERT_TRUE(calls);
    QString text;
    // Script values are read on the runtime's own queue. The call has finished when it returns,
    // since text is compared straight afterwards.
    runtime->dispatchOnQueue([&] { text = calls->toObject().value().toString(); });
    EXPECT_EQ(text, "validate QLabel|validate QLabel|action QLabel|validate none|action none");
    // Scripts find and run entries too.
    auto found = runtime->evaluateScript("bar.actionForTermTitleEqualTo('Script Command').title() + ' ' + "
                                         "bar.hasActionWithName('Script Command')");
    ASSERT_TRUE(found);
    runtime->dispatchOnQueue([&] { text = found->toObject().value().toString(); });
    EXPECT_EQ(text, "Script Command true");
    // The local pointer and the index both let go of the entry while the runtime still exists, so
    // the script functions it holds are released before shutdown.
    entry.reset();
    bar->removeAllEntriesFromIndex();
    runtime->shutdown();
}

TEST_F(CommandBar, RegistrationsSearchesAndResetsFromSeveralThreadsAtOnce) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                bar->addActionName(QStringLiteral("Thread %1 Entry %2").arg(t).arg(i));
                // Thread 0 empties the table at i = 49, 99, 149 and 199, four times in the midst
                // of the other threads' registrations. How many entries survive depends on timing.
                if (t == 0 && i % 50 == 49) bar->removeAllEntriesFromIndex();
            }
        });
    // Both search modes are called directly instead of switching the preference, so they run
    // against the same changing table in one loop.
    std::thread searcher([&] {
        while (!stop) {
            bar->actionsForTermFuzzy("te");
            bar->actionsForTermFullText("TE");
            bar->actionForTermTitleEqualTo("Thread 1 Entry 3");
        }
    });
    for (std::thread &writer : writers)
        writer.join();
    // Set after the writers are joined, so searches go on for as long as anything is being
    // registered. The flag is atomic because two threads use it.
    stop = true;
    searcher.join();
    // What is left is consistent: every entry in the table is found by the full-text index too.
    setFuzzy(false);
    const QList<KLABActionEntryPtr> all = bar->actionsForTerm("*");
    // The number left over can't be predicted, so the star listing is compared with the table and
    // not with a fixed count.
    EXPECT_EQ(all.size(), bar->allEntries().size());
}

// ---- The window ----

class CommandBarWindow : public CommandBar {
protected:
    QWidget documentWindow;
    // A child of documentWindow, which owns and deletes it.
    QPlainTextEdit *focus = nullptr;
    void SetUp() override {
        CommandBar::SetUp();
        // In manual mode animations move only when a test advances the clock, which keeps window
        // heights free of real time. The setting is process-wide, so TearDown switches it back.
        ns::AnimationClock::setManual(true);
        documentWindow.setGeometry(100, 80, 1200, 800);
        focus = new QPlainTextEdit(&documentWindow);
        focus->setObjectName("canvas");
        documentWindow.show();
        focus->setFocus();
        // Position and focus can be relied on once the window system has shown the window; if that
        // fails, the test stops here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&documentWindow));
    }
    void TearDown() override {
        ns::AnimationClock::setManual(false);
        CommandBar::TearDown();
    }
    void open() { bar->openWithResponder(focus, &documentWindow, false); }
    // Keys are sent one by one to the search field, so the bar goes through its usual update for
    // each character.
    void type(const QString &text) { QTest::keyClicks(bar->searchTextView(), text); }
    void key(Qt::Key k) { QTest::keyClick(bar->searchTextView(), k); }
    int selected() const { return bar->tableView()->selectedRow(); }
};

TEST_F(CommandBarWindow, OpensHighUpAndCentredOverTheWindowAndGrowsAndShrinksWithItsTopFixed) {
    add("Add Layer");
    open();
    QWidget *window = bar->window();
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_EQ(window->height(), KLABController::shrunkHeight);
    const QRect reference = documentWindow.frameGeometry();
    const int w = window->width(), h = window->height();
    // floor matters when the free width is odd: 901 pixels give an offset of 450.
    EXPECT_EQ(window->x(), int(std::floor((reference.width() - w) / 2.0)) + reference.x());
    // The gap below the bar is the free height over 1.2 (a sixth of it stays above).
    const int lowerGap = int(std::floor((reference.height() - h) / 1.2));
    EXPECT_EQ(window->y() + h, reference.y() + reference.height() - lowerGap);
    const int top = window->y();
    // Blanks alone count as an empty term, so the bar neither searches nor grows.
    type("   ");
    EXPECT_EQ(window->height(), KLABController::shrunkHeight);
    EXPECT_TRUE(bar->currentResults().isEmpty());
    // The field now holds three blanks and an l. That the layer command is found shows the blanks
    // are dropped before searching.
    type("l");
    EXPECT_EQ(window->height(), KLABController::expandedHeight);
    // Growth must go downwards. Keeping the old y while the height changes is what stops the bar
    // from jumping.
    EXPECT_EQ(window->y(), top);
    EXPECT_EQ(bar->textLabel()->text(), "Add Layer");
    // Emptied again: shrunk, the top where it was.
    bar->searchTextView()->clear();
    EXPECT_EQ(window->height(), KLABController::shrunkHeight);
    EXPECT_EQ(window->y(), top);
    // An animated growth ends at the full height.
    bar->growToFit(true);
    ns::AnimationClock::advance(1.0);
    EXPECT_EQ(window->height(), KLABController::expandedHeight);
}

TEST_F(CommandBarWindow, ArrowsMoveTheSelectionWithinTheList) {
    for (const char *title : {"Layer One", "Layer Two", "Layer Three"})
        add(title);
    open();
    type("layer");
    ASSERT_EQ(bar->currentResults().size(), 3);
    EXPECT_EQ(selected(), 0);
    key(Qt::Key_Up);
    EXPECT_EQ(selected(), 0) << "Up on the first row changes nothing";
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), 2);
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), 2) << "Down on the last row changes nothing";
    key(Qt::Key_Up);
    EXPECT_EQ(selected(), 1);
    // Compared through the result list, because the order of the rows follows the scores and not
    // the registrations.
    EXPECT_EQ(bar->textLabel()->text(), bar->currentResults()[1]->title());
    // Clears the selection to reach the state of -1, which typing a term with results doesn't
    // leave behind.
    bar->tableView()->clearSelection();
    EXPECT_EQ(selected(), -1);
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), 0) << "Down from no selection selects the first row";
}

TEST_F(CommandBarWindow, ReturnRunsTheSelectionForTheFocusWidgetAndClosesTheBar) {
    QObject *ranFor = nullptr;
    KLABActionEntryPtr entry = bar->addAction("Flip Vertical", [&](QObject *r) { ranFor = r; });
    entry->setShortcutText("Ctrl+Alt+V");
    entry->setPreviewText("Flips the canvas");
    open();
    type("flip v");
    EXPECT_EQ(bar->previewLabel()->text(), "Flips the canvas");
    // Column 0 holds the title and column 1 the shortcut text.
    const QModelIndex shortcut = bar->tableView()->model()->index(0, 1);
    EXPECT_EQ(shortcut.data().toString(), "Ctrl+Alt+V");
    key(Qt::Key_Return);
    // The action gets the widget handed over on opening, not the search field that has the
    // keyboard focus while typing.
    EXPECT_EQ(ranFor, focus);
    EXPECT_FALSE(bar->window()->isVisible());
}

TEST_F(CommandBarWindow, RevealingRunsTheActionAndShowsTheFileInsteadOfOpeningIt) {
    QStringList order;
    auto savedOpen = GVAppDelegate::commandHooks().openURL;
    GVAppDelegate::commandHooks().openURL = [&](const QUrl &url) { order << "open " + url.fileName(); };
    // Both hooks and the action write to one list, which then shows for each way of running what
    // came after the action.
    KLABController::hooks().revealInFileManager = [&](const QUrl &url) {
        order << "reveal " + url.fileName();
    };
    KLABActionEntryPtr entry = bar->addAction("Preset File", [&](QObject *) { order << "action"; });
    entry->setOpenURL(QUrl::fromLocalFile("/tmp/preset.orvia"));
    open();
    type("preset file");
    bar->revealSelectedItemInFinder();
    // Nothing is typed this time: the bar comes back with the previous term and its results, so
    // the same entry is selected again.
    open();
    bar->okAction();
    // These hooks capture the local list, so neither may stay in place after the test.
    KLABController::hooks().revealInFileManager = {};
    GVAppDelegate::commandHooks().openURL = savedOpen;
    EXPECT_EQ(order, (QStringList{"action", "reveal preset.orvia", "action", "open preset.orvia"}));
}

TEST_F(CommandBarWindow, AnEntryThatDoesNotValidateIsGreyedAndReturnRunsNothing) {
    bool ran = false;
    // The second command validates and has a title that matches the same term, which gives an
    // enabled row to compare with.
    bar->addAction(
        "Greyed Command", [&](QObject *) { ran = true; }, [](QObject *) { return false; });
    bar->addAction("Greyed Command Too", [&](QObject *) {});
    open();
    type("greyed command");
    ASSERT_EQ(bar->currentResults().size(), 2);
    // The row is looked up instead of assumed, since the score decides the order. With two rows, 1
    // - greyedRow is the other one.
    const int greyedRow = bar->currentResults()[0]->title() == "Greyed Command" ? 0 : 1;
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(bar->tableView()->textColorForRow(greyedRow),
              palette.color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(bar->tableView()->textColorForRow(1 - greyedRow),
              palette.color(QPalette::Active, QPalette::Text));
    bar->tableView()->selectRow(greyedRow);
    // Selected, the row keeps its grey text over the highlight.
    const QImage shot = bar->tableView()->viewport()->grab().toImage();
    const QRect rowRect = bar->tableView()->visualRect(bar->tableView()->model()->index(greyedRow, 0));
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor greyText = palette.color(QPalette::Disabled, QPalette::Text);
    int greyPixels = 0, highlightedTextPixels = 0;
    const QColor highlightedText = palette.color(QPalette::Active, QPalette::HighlightedText);
    for (int y = rowRect.top(); y <= rowRect.bottom(); ++y)
        for (int x = rowRect.left(); x < std::min(rowRect.right(), rowRect.left() + 200); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // A pixel within 20 of the highlight in both red and blue is taken as background. What
            // remains is mostly text, including its smoothed edges.
            if (std::abs(c.red() - highlight.red()) < 20 && std::abs(c.blue() - highlight.blue()) < 20)
                continue;
            // Lightness is compared with some slack because smoothing blends text with its
            // background. Smoothed edges can land in this band as well, so more than 10 pixels are
            // required, while the stricter band for highlighted text must stay empty.
            if (std::abs(c.lightness() - greyText.lightness()) < 25) ++greyPixels;
            if (std::abs(c.lightness() - highlightedText.lightness()) < 10) ++highlightedTextPixels;
        }
    EXPECT_GT(greyPixels, 10) << "grey text in the selected row";
    EXPECT_EQ(highlightedTextPixels, 0) << "not the highlighted text colour";
    key(Qt::Key_Return);
    EXPECT_FALSE(ran);
    // Return closes the bar even though the refused action didn't run.
    EXPECT_FALSE(bar->window()->isVisible());
}

TEST_F(CommandBarWindow, WithNoResultsReturnHandsTheUntrimmedTextToTheUnknownTermHandler) {
    open();
    // The blanks at both ends are the point: the handler gets the text as typed, while the label
    // shows it trimmed.
    type("  dia x ");
    key(Qt::Key_Return);
    EXPECT_EQ(delegate.unknownTexts, QStringList{"  dia x "});
    EXPECT_TRUE(bar->window()->isVisible()) << "not handled: the bar stays";
    EXPECT_EQ(bar->textLabel()->text(), "dia x");
    delegate.handleUnknown = true;
    // The keypad's Enter has to work like Return. The handler now says it dealt with the text, and
    // that answer closes the bar.
    key(Qt::Key_Enter);
    EXPECT_FALSE(bar->window()->isVisible());
}

TEST_F(CommandBarWindow, EscapeAndActivatingAnotherWindowClose) {
    add("Something");
    open();
    // The bar has to be active first: otherwise the later switch to the document window would take
    // no activation away from it, and nothing would close it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar->window()));
    key(Qt::Key_Escape);
    EXPECT_FALSE(bar->window()->isVisible());
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar->window()));
    documentWindow.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&documentWindow))
        << "active: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
    // Closing on deactivation may arrive some time after the other window is active, so it is
    // polled for up to 3 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->window()->isVisible(); }, 3000));
}

TEST_F(CommandBarWindow, ReopeningShowsThePreviousTermSelectedWithItsResultsComputedAgain) {
    add("Layer One");
    open();
    type("layer");
    // Closes the bar but leaves its text in place. The second layer command is then added while
    // the bar is closed, so two results on reopening prove a new search and not a kept list.
    bar->cancelOperation();
    add("Layer Two");
    open();
    EXPECT_EQ(bar->searchTextView()->textCursor().selectedText(), "layer");
    EXPECT_EQ(bar->currentResults().size(), 2);
    type("x");
    EXPECT_EQ(bar->searchTextView()->toPlainText(), "x") << "typing replaces the previous term";
}

TEST_F(CommandBarWindow, CtrlKInADocumentWindowOpensTheBarForItsFocusWidget) {
    QTemporaryDir folder;
    // A settings file in a temporary folder keeps the delegate's defaults away from the shared
    // ones.
    ns::UserDefaults prefs(folder.filePath("prefs.ini"));
    GVAppDelegate::setupDefaults(prefs);
    auto *appDelegate = new GVAppDelegate(prefs);
    ns::setApplicationDelegate(appDelegate);
    GVMainMenu::build();
    // Stands in for real window activation, so the menu command takes documentWindow and its focus
    // widget as the target. It is removed once the shortcut has been handled.
    ns::setKeyWindowOverride(&documentWindow);
    QObject *ranFor = nullptr;
    bar->addAction("Zap", [&](QObject *r) { ranFor = r; });
    // The shortcut goes through the main menu, so this covers the menu item and its target as well
    // as the bar.
    EXPECT_TRUE(ns::Menu::mainMenu()->performKeyEquivalent(QKeyCombination(Qt::ControlModifier, Qt::Key_K)));
    ns::setKeyWindowOverride(nullptr);
    ASSERT_TRUE(bar->window() && bar->window()->isVisible());
    EXPECT_EQ(bar->actionResponder(), focus);
    EXPECT_EQ(bar->actionResponderWindow(), &documentWindow);
    // The bar is shared and may still hold the term of an earlier test; selecting everything makes
    // the typing replace it.
    bar->searchTextView()->selectAll();
    type("zap");
    key(Qt::Key_Return);
    EXPECT_EQ(ranFor, focus);
    // The application must stop pointing at the delegate before it is deleted, and the delegate is
    // deleted while the prefs it was built with still exist.
    ns::setApplicationDelegate(nullptr);
    delete appDelegate;
}

} // namespace
