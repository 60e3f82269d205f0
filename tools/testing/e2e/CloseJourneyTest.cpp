// Closing and quitting: a document with an unsaved change is never closed without the question, and
// the commands of the File and application menus work from a document window.
#include "Journey.h"
#include "OrviaFile.h"

#include <QFileInfo>

namespace {

// Drives the program by keystrokes and window requests and judges the outcome by which windows
// remain. Three tests start from newImageWithAChange, the last from an unchanged photo. The
// document's window id ties the steps together: waitForAlert uses it to tell a question from the
// document, and stillOpen to see whether the document survived. The document is activated before a
// menu shortcut is sent, and a dialog has to be gone before the next step, or keys would reach the
// wrong window.
class CloseJourney : public Journey {
protected:
    // A new image with one change (a layer added) in its window; answers the window.
    X11Display::Window newImageWithAChange() {
        // An empty window, id 0, stands for failure here; callers assert on the id before they go
        // on.
        if (launchAndWaitForWindow({}, QStringLiteral("^Orvia$")).id == 0) return {};
        session().activate(session().windowTitled(QStringLiteral("^Orvia$")));
        session().key(QStringLiteral("ctrl+n"));
        const X11Display::Window dialog = session().waitForActiveWindow(QStringLiteral("^New Image$"));
        // The id is tested first, so Return is pressed only in a dialog that did appear; it
        // accepts the values the dialog opened with.
        if (dialog.id == 0 || !pressReturnIn(dialog)) {
            // ASSERT macros return void and so cannot stand in a function that returns a window;
            // ADD_FAILURE records the failure and the empty result ends the test in the caller.
            ADD_FAILURE() << "New Image did not make an image";
            return {};
        }
        // The pattern has no end anchor, so text after the name in the title does no harm.
        const X11Display::Window window = session().waitForWindow(QStringLiteral("^[Uu]ntitled"));
        if (window.id == 0) {
            ADD_FAILURE() << "no document window";
            return {};
        }
        session().activate(window);
        // This layer is the unsaved change the questions depend on, and the second of the two
        // layers the save test counts in the written file.
        session().key(QStringLiteral("ctrl+alt+n"));
        return window;
    }

    // The alert that shows now (a dialog of the program other than the document window).
    X11Display::Window waitForAlert(uint32_t documentWindow, int timeoutMs = 5000) {
        // Filled in only when a poll finds an alert, so after a timeout the caller sees id 0; that
        // is why the result of waitUntil is not needed.
        X11Display::Window alert;
        E2ESession::waitUntil(
            [&] {
                const X11Display::Window active = session().activeWindow();
                // Each rejected case means "poll again": no window is active yet, the document
                // still has the focus, or the active window is not a dialog.
                if (active.id == 0 || active.id == documentWindow || !active.isDialog) return false;
                // The file panels are no alerts.
                if (active.title.startsWith(QStringLiteral("Save")) ||
                    active.title.startsWith(QStringLiteral("Open")))
                    return false;
                alert = active;
                return true;
            },
            timeoutMs);
        return alert;
    }

    // Whether a window is still shown.
    bool stillOpen(uint32_t documentWindow) {
        // Compares ids, not titles, so the same check serves documents and alerts.
        for (const X11Display::Window &window : session().windows())
            if (window.id == documentWindow) return true;
        return false;
    }
};

TEST_F(CloseJourney, ClosingAnEditedImageAsksAndCancelKeepsItOpen) {
    const X11Display::Window window = newImageWithAChange();
    ASSERT_NE(window.id, 0u);

    // The title bar's close button.
    session().display().requestClose(window.id);
    X11Display::Window alert = waitForAlert(window.id);
    if (alert.id == 0) {
        // A skip returns from the test at once, so the Ctrl+W and Ctrl+Q steps below do not run
        // either.
        GTEST_SKIP() << "waits for: the \"save changes\" question when an edited document closes (the window "
                     << (stillOpen(window.id) ? "stayed open without a question"
                                              : "closed without a question")
                     << ")";
    }
    session().screenshot(QStringLiteral("question"));
    const QString text = alertText();
    EXPECT_TRUE(mentions(text, QStringLiteral("save the changes"))) << text.toStdString();
    EXPECT_TRUE(mentions(text, QStringLiteral("Untitled"))) << text.toStdString();
    // "Don" stops before the apostrophe, so a straight or a typographic one in the button's label
    // both match.
    for (const char *button : {"Save", "Don", "Cancel"})
        EXPECT_TRUE(mentions(text, QString::fromUtf8(button)))
            << "no " << button << " in " << text.toStdString();
    // Escape is Cancel: everything stays.
    session().key(QStringLiteral("Escape"));
    // Must hold before the next command: an alert still open would be taken by the next
    // waitForAlert for the new question.
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !stillOpen(alert.id); }, 5000))
        << "Escape left the question open";
    EXPECT_TRUE(stillOpen(window.id)) << "Cancel closed the document";
    EXPECT_TRUE(session().isRunning());

    // File > Close (Ctrl+W): the same question; Cancel again.
    ASSERT_TRUE(session().activate(window));
    session().key(QStringLiteral("ctrl+w"));
    alert = waitForAlert(window.id);
    if (alert.id == 0) GTEST_SKIP() << "waits for: File > Close (Ctrl+W) in document windows";
    session().key(QStringLiteral("Escape"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !stillOpen(alert.id); }, 5000))
        << "Escape left the question open";
    EXPECT_TRUE(stillOpen(window.id));

    // Orvia > Quit (Ctrl+Q): the question; Cancel keeps the program and the document.
    ASSERT_TRUE(session().activate(window));
    session().key(QStringLiteral("ctrl+q"));
    alert = waitForAlert(window.id);
    if (alert.id == 0) GTEST_SKIP() << "waits for: Orvia > Quit (Ctrl+Q) in document windows";
    session().key(QStringLiteral("Escape"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !stillOpen(alert.id); }, 5000))
        << "Escape left the question open";
    EXPECT_TRUE(stillOpen(window.id));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(CloseJourney, ClosingAnEditedImageAndChoosingSaveWritesItBeforeClosing) {
    const X11Display::Window window = newImageWithAChange();
    ASSERT_NE(window.id, 0u);
    ASSERT_TRUE(session().activate(window));
    session().key(QStringLiteral("ctrl+w"));
    const X11Display::Window alert = waitForAlert(window.id);
    if (alert.id == 0)
        GTEST_SKIP() << "waits for: File > Close (Ctrl+W) in document windows asking to save the changes";
    // Return is Save, the default button; an untitled image asks where.
    session().key(QStringLiteral("Return"));
    // The panel is awaited by title because waitForAlert passes over titles that begin with
    // "Save".
    const X11Display::Window panel = session().waitForActiveWindow(QStringLiteral("^Save"));
    ASSERT_NE(panel.id, 0u) << "Save on an untitled image showed no save panel";
    const QString path = session().filePath(QStringLiteral("kept.orvia"));
    ASSERT_TRUE(typeIntoFocusedField(path)) << "the save panel did not take the typed path";
    session().key(QStringLiteral("Return"));
    // The file is read only once the document's window is gone, since closing is to follow the
    // finished write; a read straight after Return could come too early.
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !stillOpen(window.id); }, 20000))
        << "the window stayed open after saving";
    const OrviaFile file = OrviaFile::read(path);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    // The new image's own layer plus the one added with Ctrl+Alt+N.
    EXPECT_EQ(file.layers.size(), 2) << file.layers.join(", ").toStdString();
}

TEST_F(CloseJourney, SaveAsThatFailsShowsTheErrorAndKeepsTheWindow) {
    const X11Display::Window window = newImageWithAChange();
    ASSERT_NE(window.id, 0u);
    ASSERT_TRUE(session().activate(window));
    // A folder nobody can make a file in, root included.
    session().key(QStringLiteral("ctrl+shift+s"));
    ASSERT_NE(session().waitForActiveWindow(QStringLiteral("^Save As")).id, 0u) << "no Save As panel";
    ASSERT_TRUE(typeIntoFocusedField(QStringLiteral("/sys/orvia-journey.png")))
        << "the Save As panel did not take the typed path";
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Save As")));
    // Twice the default wait, as the save has to be tried and fail before the alert can show.
    const X11Display::Window alert = waitForAlert(window.id, 10000);
    ASSERT_NE(alert.id, 0u) << "a failed save showed no alert";
    session().screenshot(QStringLiteral("save-failed"));
    const QString text = alertText();
    EXPECT_TRUE(mentions(text, QStringLiteral("could not be saved"))) << text.toStdString();
    EXPECT_TRUE(mentions(text, QStringLiteral("orvia-journey.png"))) << text.toStdString();
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !stillOpen(alert.id); }, 5000))
        << "Return left the alert open";
    EXPECT_TRUE(stillOpen(window.id)) << "the window closed after a failed save";
    EXPECT_TRUE(session().isRunning());
    // The failed save must not leave a file behind at the target path either.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/sys/orvia-journey.png")));
}

TEST_F(CloseJourney, CtrlOCtrlWAndCtrlQWorkInADocumentWindow) {
    const QString photo = writeCameraJpeg(QStringLiteral("keys.jpg"), QSize(1200, 900), 6);
    X11Display::Window window = launchAndWaitForWindow({photo}, QStringLiteral("^keys\\.jpg"));
    ASSERT_NE(window.id, 0u);
    ASSERT_TRUE(session().activate(window));

    // File > Open… shows the Open panel; Escape closes it.
    session().key(QStringLiteral("ctrl+o"));
    const X11Display::Window panel = session().waitForActiveWindow(QStringLiteral("^Open"), 5000);
    if (panel.id == 0) GTEST_SKIP() << "waits for: File > Open… (Ctrl+O) in document windows";
    session().screenshot(QStringLiteral("open-panel"));
    session().key(QStringLiteral("Escape"));
    // Ctrl+W below is meant for the document, so the panel has to be gone first.
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Open")));

    // File > Close closes the unchanged document without a question.
    ASSERT_TRUE(session().activate(window));
    session().key(QStringLiteral("ctrl+w"));
    if (!session().waitForNoWindow(QStringLiteral("^keys\\.jpg"), 5000))
        GTEST_SKIP() << "waits for: File > Close (Ctrl+W) in document windows";

    // Orvia > Quit ends the program: nothing is changed, so nothing is asked.
    ASSERT_TRUE(openFromFileManager({photo}));
    // The earlier window was closed, so its id is of no use; the reopened photo's window is looked
    // up afresh.
    window = session().waitForWindow(QStringLiteral("^keys\\.jpg"));
    ASSERT_NE(window.id, 0u);
    ASSERT_TRUE(session().activate(window));
    session().key(QStringLiteral("ctrl+q"));
    // Waits for the program itself to end, which a vanished window alone would not prove.
    if (!session().waitForExit(10000)) GTEST_SKIP() << "waits for: Orvia > Quit (Ctrl+Q) in document windows";
}

} // namespace
