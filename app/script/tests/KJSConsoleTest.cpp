// The script console: typed lines, slash commands, history recall, entry types, captured output and
// the log lines that reach it.

#include "KJSTestSupport.h"

#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "ns/NotificationCenter.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"
#include "script/KJSColoredView.h"
#include "script/KJSConsoleController.h"
#include "script/KJSConsoleInputField.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Entry = std::pair<unsigned, QString>;

// Gives each test a console of its own, attached to the runtime of the base fixture. The tests
// compare its entries as pairs of type and text, where type 0 is an entered line, 1 output, 2 an
// error and 3 a notice.
class KJSConsoleTest : public KJSTest {
protected:
    void SetUp() override {
        // The base fixture goes first because the console is attached to its `runtime` below.
        KJSTest::SetUp();
        console = std::make_unique<KJSConsoleController>();
        console->window();
        console->setupHandlersForRuntime(runtime);
    }
    void TearDown() override {
        // The console goes before the base fixture is torn down, the reverse of the order in
        // `SetUp`. A test may already have reset it; a second reset does nothing.
        console.reset();
        KJSTest::TearDown();
    }

    // Flattens the entries into plain pairs so that a test can compare the whole list at once; a
    // missing, extra or misplaced entry then fails the comparison.
    std::vector<Entry> entries() const {
        std::vector<Entry> list;
        for (const auto &entry : console->entryViewControllers())
            list.emplace_back(entry->messageType(), entry->messageString());
        return list;
    }
    // Enters a line through key events, so the field's own key handling is tested as well. The
    // field is cleared first because a refused line stays in it and would otherwise be joined to
    // the new one.
    void type(const QString &line) {
        KJSConsoleInputField *field = console->consoleInputField();
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, line);
        QTest::keyClick(field, Qt::Key_Return);
    }
    QString fieldText() const { return console->consoleInputField()->text(); }

    std::unique_ptr<KJSConsoleController> console;
};

class RecordingDelegate : public KJSConsoleDelegate {
public:
    void consoleControllerDidWriteToConsole(KJSConsoleController *, const QString &text) override {
        written << text;
    }
    QStringList written;
};

// Runs the event loop until the condition holds, for at most about three seconds. The condition is
// tested before any waiting, so one that already holds returns at once; a timeout gives false,
// which leaves the caller to report it and tidy up.
bool waitFor(const std::function<bool()> &condition) {
    QDeadlineTimer deadline(3000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

TEST_F(KJSConsoleTest, TypedLineShowsTheLineAndItsResult) {
    type(QStringLiteral("1+1"));
    EXPECT_EQ(entries(), (std::vector<Entry>{{0, "1+1"}, {1, "2"}}));
    EXPECT_EQ(console->entryViewControllers()[0]->marker(), QStringLiteral("➥"));
    EXPECT_EQ(console->entryViewControllers()[1]->marker(), QStringLiteral("❤"));
    EXPECT_EQ(fieldText(), QString());
    // Undefined and null results show nothing beyond the entered line.
    console->clearConsole();
    // A `var` statement evaluates to undefined, so this line and the next cover the two empty
    // results.
    type(QStringLiteral("var a = 3"));
    type(QStringLiteral("null"));
    EXPECT_EQ(entries(), (std::vector<Entry>{{0, "var a = 3"}, {0, "null"}}));
}

TEST_F(KJSConsoleTest, ScriptErrorsArriveAsErrorEntries) {
    type(QStringLiteral("nosuchname.x"));
    // An assertion and not an expectation, since the lines below index the second entry.
    ASSERT_EQ(entries().size(), 2u);
    EXPECT_EQ(entries()[1].first, 2u);
    EXPECT_TRUE(entries()[1].second.contains(QStringLiteral("nosuchname")))
        << entries()[1].second.toStdString();
}

TEST_F(KJSConsoleTest, WithoutARuntimeTheLineStaysInTheField) {
    console->setupHandlersForRuntime(nullptr);
    // Removes whatever the change of runtime may have written, so the comparison below sees just
    // the answer to the typed line.
    console->clearConsole();
    type(QStringLiteral("1+1"));
    // The error is the sole entry: a line that could not be run is not shown as entered either.
    EXPECT_EQ(entries(), (std::vector<Entry>{{2, "Missing runtime."}}));
    EXPECT_EQ(fieldText(), QStringLiteral("1+1"));
    // A released runtime leaves the console without one as well.
    console->clearConsole();
    console->setupHandlersForRuntime(runtime);
    // The fixture's pointer is dropped while the console is still attached. The console must not
    // keep the runtime alive, or the line would be evaluated and show 2.
    runtime.reset();
    type(QStringLiteral("2"));
    EXPECT_EQ(entries(), (std::vector<Entry>{{2, "Missing runtime."}}));
}

TEST_F(KJSConsoleTest, PrintedTextIsOutputAndTellsTheDelegate) {
    auto delegate = std::make_shared<RecordingDelegate>();
    console->setConsoleDelegate(delegate);
    type(QStringLiteral("print('hello')"));
    EXPECT_EQ(entries(), (std::vector<Entry>{{0, "print('hello')"}, {1, "hello"}}));
    // The delegate gets the printed text but not the entered line, although both are entries of
    // the console.
    EXPECT_EQ(delegate->written, QStringList{QStringLiteral("hello")});
    // Notices and errors are not output.
    console->appendToConsole(QStringLiteral("n"), KJSConsoleEntryViewController::Notice);
    EXPECT_EQ(delegate->written.size(), 1);
}

// The command is split into words, so of "two words" the value stored is "two" and the rest is
// dropped. Slash commands answer with notices and, unlike scripts, leave no entry for the typed
// line.
TEST_F(KJSConsoleTest, DefaultsWriteStoresTheFirstWordAndReadShowsIt) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    type(QStringLiteral("/defaults write k two words"));
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("k")), QVariant(QStringLiteral("two")));
    type(QStringLiteral("/defaults read k"));
    EXPECT_EQ(entries(), (std::vector<Entry>{{3, "'k' is now set to 'two'"}, {3, "k = 'two'"}}));
    EXPECT_EQ(fieldText(), QString());
    // The defaults are shared by the whole process, so the key is removed here. The check at the
    // end of the test relies on this: it shows that none of the faulty commands stored `k`.
    defaults.removeObjectForKey(QStringLiteral("k"));

    // The counts include the command word: "/defaults write" has two words and misses the minimum
    // of 3, while "/defaults write k" has three, passes that check and fails the one for writing.
    // A null message marks the one case that succeeds, with a notice instead of an error.
    struct Case {
        const char *line;
        const char *message;
    } cases[] = {
        {"/defaults write", "Wrong number of entries for defaults action (I'll need at least 3)."},
        {"/defaults write k", "Wrong number of entries for defaults write (I'll need at least 4)."},
        {"/defaults erase k", "Unknown defaults command: 'erase'. Use only 'write' or 'read'"},
        {"/defaults read nosuchkey", nullptr},
    };
    for (const Case &c : cases) {
        console->clearConsole();
        type(QString::fromUtf8(c.line));
        if (c.message)
            EXPECT_EQ(entries(), (std::vector<Entry>{{2, QString::fromUtf8(c.message)}})) << c.line;
        else
            EXPECT_EQ(entries(), (std::vector<Entry>{{3, "nosuchkey = '(null)'"}})) << c.line;
    }
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("k")).isValid());
}

// The two commands treat extra words differently: "/reload now" still reloads, while "/clear now"
// is refused and must leave the console as it was. The field is emptied even after an unknown
// command, in contrast to a line typed without a runtime.
TEST_F(KJSConsoleTest, ReloadWithMoreTextPostsAndClearWithMoreTextIsUnknown) {
    int posted = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        KJSConsoleControllerIsRequestingInterpreterReloadNotification, nullptr,
        [&](const ns::Notification &) { ++posted; });
    type(QStringLiteral("/reload now"));
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(entries().empty());
    type(QStringLiteral("/clear now"));
    EXPECT_EQ(entries(), (std::vector<Entry>{{2, "Unknown command: “/clear now”"}}));
    EXPECT_EQ(fieldText(), QString());
    type(QStringLiteral("/clear"));
    EXPECT_TRUE(entries().empty());
    // The block refers to the local counter, so it has to be removed before the test returns.
    ns::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(KJSConsoleTest, HelpListsTheCommands) {
    type(QStringLiteral("/help"));
    // Stops the test if the count is wrong, as the entries are indexed below.
    ASSERT_EQ(entries().size(), 5u);
    for (const Entry &entry : entries())
        EXPECT_EQ(entry.first, 3u);
    EXPECT_EQ(entries()[0].second, QStringLiteral("Enter '/clear' to clear the console."));
    EXPECT_TRUE(entries()[2].second.startsWith(QStringLiteral("Enter '/reload' ask ")));
}

TEST_F(KJSConsoleTest, UpInTheEmptyFieldRecallsTheLastEnteredLine) {
    type(QStringLiteral("1"));
    type(QStringLiteral("2+3"));
    KJSConsoleInputField *field = console->consoleInputField();
    // Recall works from an empty field, so this precondition has to hold before the key is
    // pressed.
    ASSERT_EQ(fieldText(), QString());
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(fieldText(), QStringLiteral("2+3"));
    // Position 3 is the end of "2+3", where typing can go on.
    EXPECT_EQ(field->cursorPosition(), 3);
    // In a field with text, Up keeps its ordinary meaning (the cursor moves to the start).
    QTest::keyClick(field, Qt::Key_Up);
    // A second recall would have put the older line, "1", into the field.
    EXPECT_EQ(fieldText(), QStringLiteral("2+3"));
}

TEST_F(KJSConsoleTest, AnErrorEntryBringsTheHiddenWindowToTheFront) {
    // The window has to start hidden, or the visibility checks below would prove nothing.
    ASSERT_FALSE(console->window()->isVisible());
    console->appendToConsole(QStringLiteral("notice"), KJSConsoleEntryViewController::Notice);
    console->appendToConsole(QStringLiteral("out"), KJSConsoleEntryViewController::Output);
    EXPECT_FALSE(console->window()->isVisible());
    console->appendToConsole(QStringLiteral("bad"), KJSConsoleEntryViewController::Error);
    EXPECT_TRUE(console->window()->isVisible());
}

TEST_F(KJSConsoleTest, TheListShowsItsLastEntryWhenShownAndAsEntriesArrive) {
    QListView *list = console->outputTableView();
    // Pending events run first, because the list may still have layout to do. The maximum must be
    // above zero: in a list without any scroll range value and maximum are both 0, which would
    // pass as being at the end.
    const auto atEnd = [list] {
        QCoreApplication::processEvents();
        const QScrollBar *bar = list->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    };
    // Filled while hidden: shown, it ends at the last entry.
    for (int i = 0; i < 200; ++i)
        console->appendToConsole(QStringLiteral("line %1").arg(i), KJSConsoleEntryViewController::Notice);
    console->popOutWindow();
    EXPECT_TRUE(waitFor(atEnd));
    // Scrolled away by the person, then more output: back at the end.
    list->verticalScrollBar()->setValue(0);
    for (int i = 0; i < 20; ++i)
        console->appendToConsole(QStringLiteral("more %1").arg(i), KJSConsoleEntryViewController::Notice);
    EXPECT_TRUE(waitFor(atEnd));
    // The 200 entries added while hidden and the 20 added while shown.
    EXPECT_EQ(console->outputTableView()->model()->rowCount(), 220);
    // Closed, filled and shown again: the list has every entry and ends at the last one.
    console->window()->hide();
    for (int i = 0; i < 30; ++i)
        console->appendToConsole(QStringLiteral("later %1").arg(i), KJSConsoleEntryViewController::Notice);
    console->popOutWindow();
    EXPECT_TRUE(waitFor(atEnd));
    EXPECT_EQ(list->model()->rowCount(), 250);
    // With 30 more entries there are 250 rows, so the last has index 249 and holds "later 29".
    const QModelIndex last = list->model()->index(249, 0);
    EXPECT_EQ(last.data().toString(), QStringLiteral("later 29"));
    // The scroll bar's position alone could rest on stale geometry, so this checks that the last
    // row really lies in the visible area.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(last)));
}

TEST_F(KJSConsoleTest, CopyPutsOneLinePerEntryOnTheClipboard) {
    type(QStringLiteral("1+1"));
    console->appendToConsole(QStringLiteral("two\nlines"), KJSConsoleEntryViewController::Notice);
    type(QStringLiteral("/copy"));
    // Each entry becomes its marker, a space, its text and a line break; a break inside the text
    // is kept, so the last entry takes two lines. The "Copied to clipboard!" notice is missing
    // here because it is added after the text was gathered.
    EXPECT_EQ(ns::Pasteboard::generalPasteboard().stringForType(QStringLiteral("public.utf8-plain-text")),
              QStringLiteral("➥ 1+1\n❤ 2\nℹ two\nlines\n"));
    EXPECT_EQ(entries().back(), (Entry{3, "Copied to clipboard!"}));
}

// An empty object is logged and adds no entry, which is why three calls leave two rows and two
// output lines. The number 4 shows that an object is written in its text form.
TEST_F(KJSConsoleTest, EntriesShowInTheListAndAppendingWritesToStandardOutput) {
    output.clear();
    console->appendToConsole(QStringLiteral("x"));
    console->appendObjectToConsole(ns::Id::number(4));
    console->appendObjectToConsole({});
    EXPECT_EQ(output, (QStringList{QStringLiteral("x"), QStringLiteral("4")}));
    EXPECT_TRUE(logged.contains(QStringLiteral("Missing string for appendToConsole:")));
    EXPECT_EQ(console->outputTableView()->model()->rowCount(), 2);
}

TEST_F(KJSConsoleTest, EchoedEntriesReachStandardOutputInOrderByTheEndOfTheLoopPass) {
    // Standard output into a file of the test's own for a moment, without the tests' sink.
    const KJSStandardOutputSink sink = KJSSetStandardOutputSink({});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stdout.txt"));
    // Text still buffered from earlier belongs to the old standard output; without this flush it
    // would end up in the file.
    std::fflush(stdout);
    // A duplicate keeps the original standard output open while its descriptor points at the file,
    // so that it can be put back later.
    const int saved = dup(STDOUT_FILENO);
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDOUT_FILENO);
    ::close(file);
    for (const char *line : {"first", "second", "third"})
        console->appendToConsole(QString::fromLatin1(line));
    QCoreApplication::processEvents();
    QFile written(path);
    const bool opened = written.open(QIODevice::ReadOnly);
    // Read before the test flushes anything itself. Text still sitting in the buffer would be
    // missing here, so the console has to have flushed it by the end of the loop pass.
    const QByteArray contents = written.readAll();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    ::close(saved);
    KJSSetStandardOutputSink(sink);
    // Asserted after standard output and the sink are back, because a failed assertion leaves the
    // test at once and would skip restoring them.
    ASSERT_TRUE(opened);
    EXPECT_EQ(contents, QByteArray("first\nsecond\nthird\n"));
}

TEST_F(KJSConsoleTest, EntryTypesHeightsAndColours) {
    KJSConsoleEntryViewController entry(0, QStringLiteral("a"));
    EXPECT_FALSE(entry.view()->findChild<QFrame *>()->isHidden());
    EXPECT_EQ(entry.ioIndicator()->text(), QStringLiteral("➥"));
    entry.setMessageType(2);
    EXPECT_TRUE(entry.topLine()->isHidden());
    EXPECT_EQ(entry.textColor(), QColor(Qt::red));
    // The types run from 0 to 3, so 4 is the first value refused; the console's own append refuses
    // unknown types with the same exception.
    EXPECT_THROW(entry.setMessageType(4), KJSNativeException);
    EXPECT_THROW(console->appendToConsole(QStringLiteral("x"), 7), KJSNativeException);
    EXPECT_EQ(KJSConsoleEntryViewController::textColorForType(1), QColor::fromRgbF(0.086f, 0.016f, 0.769f));

    KJSConsoleEntryViewController empty(1, QString());
    EXPECT_EQ(empty.calculatedHeight(), 2);
    KJSConsoleEntryViewController one(1, QStringLiteral("x")), two(1, QStringLiteral("x\ny"));
    EXPECT_GT(one.calculatedHeight(), 6);
    EXPECT_GT(two.calculatedHeight(), one.calculatedHeight());
    EXPECT_EQ(one.textHeight(), one.calculatedHeight());
}

// Both parts are checked by their pixels: the view is drawn into an image without being shown, and
// the button image is compared by colour relations and not exact values.
TEST_F(KJSConsoleTest, ColoredViewAndWidgetButtonImage) {
    KJSColoredView view;
    view.resize(10, 10);
    view.setBackgroundColor(QColor(10, 200, 30));
    const QImage image = view.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(10, 200, 30));

    const QImage button = KJSConsoleController::widgetButtonImage(QSize(22, 22));
    // The dot in the accent colour left of the chevron, the background at the far right.
    EXPECT_GT(button.pixelColor(6, 10).blue(), button.pixelColor(6, 10).red());
    EXPECT_EQ(button.pixelColor(20, 1), button.pixelColor(20, 20));
}

TEST_F(KJSConsoleTest, SwitchingRuntimesIsANotice) {
    KJSRuntime::Ptr second = KJSRuntime::create();
    console->setupHandlersForRuntime(second);
    ASSERT_EQ(entries().size(), 1u);
    // Replacing one runtime by another is announced, whereas attaching one to a console that had
    // none is not, as the test without a runtime shows. The line printed below proves that the
    // second runtime's output arrives.
    EXPECT_EQ(entries()[0].first, 3u);
    EXPECT_TRUE(entries()[0].second.startsWith(QStringLiteral("Switching to JavaScript runtime ")));
    type(QStringLiteral("print(5)"));
    EXPECT_EQ(entries().back(), (Entry{1, "5"}));
}

TEST_F(KJSConsoleTest, AlertOnExceptionsShowsACriticalAlert) {
    ns::UserDefaults::standardUserDefaults().setBool(true,
                                                     QStringLiteral("KJSConsoleControllerAlertOnExceptions"));
    QStringList messages;
    // Answers the alert in place of a person, since a modal alert would hold up the test, and
    // records its message.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        messages << request.messageText;
        return KLAlert::Response{};
    });
    type(QStringLiteral("throw new Error('boom')"));
    // The responder and the default outlive this test, so both are put back before the result is
    // checked.
    KLAlert::setAutomaticResponder(previous);
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("KJSConsoleControllerAlertOnExceptions"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("KLJS Exception")});
}

TEST_F(KJSConsoleTest, CapturedStandardOutputAppearsAsOutput) {
    console->redirectSTDERRAndSTDOUTToConsole();
    ASSERT_TRUE(console->isCapturingOutput());
    // Emptied so that the last check covers just what is written from here on.
    output.clear();
    // The leading line break ends any unfinished line already in the buffer, so the captured line
    // is exactly "from native code". The flush is needed because the C library holds back text
    // written to a pipe.
    std::printf("\nfrom native code\n");
    std::fflush(stdout);
    // The result is kept and checked after the console is gone, so that a failure message is not
    // printed while standard output still leads into the console.
    const bool arrived = waitFor([&] {
        for (const Entry &entry : entries())
            if (entry == Entry{1, "from native code"}) return true;
        return false;
    });
    // Appending while capturing does not feed the pipe again.
    console->appendToConsole(QStringLiteral("direct"));
    console.reset();
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(output.isEmpty());
}

// This works on the shared console and not on the fixture's, so entries and visibility left by
// others are reset first. Both kinds of log line become entries, but just `GVLogUp` brings the
// window up; events are processed after each call before its effect is checked.
TEST_F(KJSConsoleTest, LogLinesReachTheSharedConsole) {
    KJSInstallConsoleAsLogHandler();
    KJSConsoleController *shared = KJSConsoleController::sharedConsoleController();
    shared->clearConsole();
    shared->window()->hide();
    output.clear();
    GVLog(QStringLiteral("quiet line"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(shared->window()->isVisible());
    GVLogUp(QStringLiteral("loud line"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shared->window()->isVisible());
    // The lines went to the system log already; the console does not echo them.
    EXPECT_TRUE(output.isEmpty());
    // The handler is process-wide, so it is removed before the assertion that could leave the test
    // early.
    GVSetLogConsoleHandler({});
    ASSERT_EQ(shared->entryViewControllers().size(), 2u);
    EXPECT_EQ(shared->entryViewControllers()[0]->messageString(), QStringLiteral("quiet line"));
    EXPECT_EQ(shared->entryViewControllers()[1]->messageString(), QStringLiteral("loud line"));
    shared->window()->hide();
}
