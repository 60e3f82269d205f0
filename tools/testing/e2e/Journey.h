#pragma once

#include "E2ESession.h"
#include "ScreenPictures.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The base of every journey: a fresh world (E2ESession) per test, named after the test, and the steps
// journeys share. A failing journey leaves a screenshot of the moment and the program's output.
class Journey : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    E2ESession &session() { return *session_; }

    // Writes a test photo as a JPEG of camera quality into the journey's files; answers its path.
    QString writeCameraJpeg(const QString &name, QSize size = QSize(2560, 1920), int quarters = 0);

    // Opens files as a file manager does: a second copy hands them to the running program, or the
    // program starts with them when it is not running (closing its last window may have ended it).
    bool openFromFileManager(const QStringList &files);

    // Starts the program on these files and waits for the window titled after `titlePattern`.
    X11Display::Window launchAndWaitForWindow(const QStringList &files, const QString &titlePattern);

    // Starts the program on a test photo (written by writeCameraJpeg with `quarters`) and waits until its
    // window, titled after the file, shows it over at least `minimumFraction` of the client area with
    // no input, the window on the screen with its title bar; on failure says how the canvas showed
    // instead. The moment's screenshot is "opened".
    ::testing::AssertionResult launchWithPhoto(const QString &photo, int quarters, double expectedRatio,
                                               double minimumFraction);
    // The title pattern of the window of a file: its name at the start of the title.
    static QString titleOf(const QString &path);

    // Waits until the window in front is a dialog (an alert, a sheet's window) and answers it; an
    // empty window (id 0) when none came.
    X11Display::Window waitForDialog(int timeoutMs = 8000);
    // Waits until the window is no longer shown.
    bool waitForWindowGone(const X11Display::Window &window, int timeoutMs = 5000);

    // Waits until the window shows the test photo (quarters of `quarters`) over at least
    // `minimumFraction` of its client area; on failure answers why (with a screenshot's path).
    ::testing::AssertionResult waitForPhoto(const QString &titlePattern, int quarters, double expectedRatio,
                                            double minimumFraction, const QString &shotName,
                                            int timeoutMs = 10000);

    // Waits until the window shows the test photo whole in the middle of its view (margins of the
    // view's background equal left and right, above and below, within a few pixels) and, when
    // `fitted`, fitted to the view (next to no margin along one axis); on failure answers how it
    // showed instead (with a screenshot's path).
    ::testing::AssertionResult waitForCentredPhoto(const QString &titlePattern, int quarters,
                                                   double expectedRatio, double minimumFraction, bool fitted,
                                                   const QString &shotName, int timeoutMs = 10000);
    // Whether the window, with the title bar the window manager puts above it, lies on the screen.
    ::testing::AssertionResult fitsScreen(const QString &titlePattern);

    // Whether the window shows a black rectangle of at least 200 × 150 (a canvas that was not drawn).
    bool showsBlackCanvas(const QString &titlePattern);

    // When the photo did not show (`shown` failed), says how the canvas showed instead, for the
    // failure's message: black (not drawn), or the photo cut or out of place in its view, at the
    // moment `when` (e.g. "at a window's first show"); otherwise empty.
    QString canvasFault(const ::testing::AssertionResult &shown, const QString &titlePattern, int quarters,
                        double expectedRatio, const QString &when);

    // Waits until the window shows a rectangle of one colour at least `minimumSize` large; answers it
    // in screen coordinates (empty when it never showed).
    QRect waitForSolidRect(const QString &titlePattern, QColor color, QSize minimumSize,
                           int timeoutMs = 20000);

    // Writes the program's preferences file in the journey's home before the program starts, as an
    // earlier session would have left it: one "key=value" line each, in the file's own notation.
    void writePreferences(const QStringList &lines);

    // File > Save As… (Ctrl+Shift+S) in the active document window: types the path into the panel and
    // presses Return; waits until the file is there. Answers false (with a failure) otherwise.
    bool saveAs(const QString &path);

    // Edit > Fill… through the keyboard: Alt opens the menu bar, Right twice reaches Edit, Down opens it,
    // Up goes round to its last item, Fill…, and Return chooses it. Waits for the Fill window.
    X11Display::Window openFillWindow();

    // How many pixels of the window titled so show the photo's quarters (within 40 levels each).
    int shownPhotoPixels(const QString &title, const e2e::Quarters &quarters);
    // Where the photo with these quarters shows in the window titled so, as the screen is now.
    QRect photoPlaceIn(const QString &title, const e2e::Quarters &quarters);

    // Types a text into the text field that has the keyboard, in place of what it holds, and checks it
    // took the whole text, as a person reads the field back: the field's text is selected and copied
    // (Ctrl+A, Ctrl+C) and the clipboard compared. A window that has just shown can drop the first
    // keys while it takes the keyboard; the text is then typed again. False when it never took it.
    bool typeIntoFocusedField(const QString &text);

    // A triple click into the text field at a point of the screen, which gives it the keyboard with its
    // text selected, and a wait until the field shows that (its frame or its selection in the accent
    // blue). A click made while the window is still busy with the last edit (its palette refreshing)
    // can leave the keyboard in the field before; a person then clicks again, and so does this, up to
    // three times. False when the field never took the keyboard.
    bool clickIntoField(QPoint screenPoint);

    // A right click at a point of the screen, and a wait until the context menu it opens shows below
    // and right of the point. A click on one of its items made before the menu shows reaches the view
    // beneath instead. Clicked again when no menu showed (up to three times); false then.
    bool openContextMenuAt(QPoint screenPoint, int timeoutMs = 15000);

    // Presses Return in a dialog and waits until it closes; false when it stays open.
    bool pressReturnIn(const X11Display::Window &dialog, int timeoutMs = 5000);

    // The text of the alert in front, read off the screen.
    QString alertText();
    // Whether the text read off the screen has these words (line breaks, spaces and case aside).
    static bool mentions(const QString &text, const QString &words);

    // ---- The shape palette ----
    // The stroke-width slider button of the shape palette "Text and Shapes": the topmost accent-blue
    // square in the window's right part (the pane of the tool options), its centre on the screen; a
    // null point when none shows. The stroke width field is 36 points to its left.
    QPoint strokeSliderButton(const QRect &window);

    // ---- The filter palette (its column sits at the document window's right edge) ----
    // The palette's + button and a point inside the add-filter browser's category list, from the
    // document window's top-right corner.
    static const QPoint filterAddButtonFromTopRight;
    static const QPoint filterBrowserListFromTopRight;
    // Whether the colours differ by at most the tolerance in every channel.
    static bool near(const QColor &a, const QColor &b, int tolerance = 12);
    static int brightness(const QColor &c) { return c.red() + c.green() + c.blue(); }
    // The sample's colour once it has stopped changing (the whole screen never settles while a text
    // field's cursor blinks), or after five seconds.
    QColor settledColour(const QRect &sample);
    // Waits up to ten seconds until the test accepts the sample's colour; the last colour seen in `seen`.
    bool waitForSample(const QRect &sample, const std::function<bool(const QColor &)> &accept, QColor *seen);
    // Filter > Color Effect > Color Invert… through the keyboard: the filter palette shows with a row.
    void chooseColorInvert();
    // The palette's + button, the search text, Down and Return: the filter found goes to the top of
    // the list. False when the browser did not open.
    bool addThroughTheBrowser(const QPoint &windowTopRight, const QString &search, const QRect &sample);
    // Edit > Undo through the menu bar (a field keeping the keyboard would take Ctrl+Z for its text).
    void undoThroughTheEditMenu();
    // Ctrl+K, the words typed into the command bar and Return: true when the bar opened and went away
    // again. A screenshot named `shot` shows the bar with its choice (none when empty).
    bool runCommand(const QString &words, const QString &shot = {});

private:
    enum class Placement { Anywhere, Centred, Fitted };
    ::testing::AssertionResult waitForPlacedPhoto(const QString &titlePattern, int quarters,
                                                  double expectedRatio, double minimumFraction,
                                                  Placement placement, const QString &shotName,
                                                  int timeoutMs);

    std::unique_ptr<E2ESession> session_;
};
