/*
 * Drives the program from outside, as a person at an X11 screen would: keys and clicks go in, and
 * window titles, screen pixels, the clipboard and written files are read back. SetUp builds the
 * session that the steps share, and TearDown collects evidence from it before destroying it. Since
 * the program answers in its own time, steps poll through E2ESession::waitUntil, mostly looking up
 * the window and grabbing the screen afresh. Some steps record a test failure themselves; others
 * just hand back false, an empty value or a failed AssertionResult, which the journey must check.
 */
#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cmath>

// The program the journeys start draws its interface in the machine's own fonts.
extern const bool orviaTestKeepsMachineFonts = true;

// A failed assertion here makes googletest skip the test body but still call TearDown, with
// session_ already set, so the evidence is collected for a failed setup too.
void Journey::SetUp() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    session_ =
        std::make_unique<E2ESession>(QStringLiteral("%1.%2").arg(info->test_suite_name(), info->name()));
    ASSERT_TRUE(session_->setupError().isEmpty()) << session_->setupError().toStdString();
}

void Journey::TearDown() {
    // Null when building the session threw in SetUp; there is nothing to report on or close then.
    if (!session_) return;
    if (HasFailure()) {
        // Screenshot, window list and output all come from the live session, so they have to be
        // gathered before the reset below.
        const QString shot = session_->screenshot(QStringLiteral("at-failure"));
        QString titles;
        for (const X11Display::Window &window : session_->windows())
            titles += QStringLiteral("  \"%1\" %2,%3 %4×%5%6\n")
                          .arg(window.title)
                          .arg(window.geometry.x())
                          .arg(window.geometry.y())
                          .arg(window.geometry.width())
                          .arg(window.geometry.height())
                          .arg(window.isDialog ? QStringLiteral(" (dialog)") : QString());
        const QString output = session_->output();
        // A further failure on a test that has already failed, used to carry the evidence into its
        // report. The output is cut by characters, not lines: the last 3000, so the first line may
        // be partial.
        ADD_FAILURE() << "screen at the failure: " << shot.toStdString() << "\nwindows:\n"
                      << titles.toStdString() << "program output (last lines):\n"
                      << output.right(3000).toStdString();
    }
    session_.reset();
}

// A failed write is recorded but does not stop the journey: the path is returned either way, and a
// later step may then fail on the missing file.
QString Journey::writeCameraJpeg(const QString &name, QSize size, int quarters) {
    const QString path = session_->filePath(name);
    QImageWriter writer(path, "jpeg");
    writer.setQuality(92);
    // The last argument follows `quarters` (2 gives 1236), so the same name, size and quarters ask
    // for the same photo again.
    const QImage photo = e2e::makeCameraPhoto(size, e2e::photoQuarters(quarters), 1234u + unsigned(quarters));
    if (!writer.write(photo)) ADD_FAILURE() << "could not write " << path.toStdString();
    return path;
}

// Both ways of failing record a failure and end in a window with id 0, so callers test the id
// before using the geometry.
X11Display::Window Journey::launchAndWaitForWindow(const QStringList &files, const QString &titlePattern) {
    if (!session_->launch(files)) {
        ADD_FAILURE() << "the program did not start";
        return {};
    }
    X11Display::Window window = session_->waitForWindow(titlePattern);
    if (window.id == 0)
        ADD_FAILURE() << "no window titled like \"" << titlePattern.toStdString() << "\" showed";
    return window;
}

::testing::AssertionResult Journey::waitForPhoto(const QString &titlePattern, int quarters,
                                                 double expectedRatio, double minimumFraction,
                                                 const QString &shotName, int timeoutMs) {
    return waitForPlacedPhoto(titlePattern, quarters, expectedRatio, minimumFraction, Placement::Anywhere,
                              shotName, timeoutMs);
}

::testing::AssertionResult Journey::waitForCentredPhoto(const QString &titlePattern, int quarters,
                                                        double expectedRatio, double minimumFraction,
                                                        bool fitted, const QString &shotName, int timeoutMs) {
    // Fitted includes the centring test; Centred leaves out the one on the size of the margins.
    return waitForPlacedPhoto(titlePattern, quarters, expectedRatio, minimumFraction,
                              fitted ? Placement::Fitted : Placement::Centred, shotName, timeoutMs);
}

::testing::AssertionResult Journey::waitForPlacedPhoto(const QString &titlePattern, int quarters,
                                                       double expectedRatio, double minimumFraction,
                                                       Placement placement, const QString &shotName,
                                                       int timeoutMs) {
    // A fitted picture leaves 8 points of the view's width and 2 of its height, less its border.
    constexpr int unevenBy = 3, fittedWithin = 12;
    // Holds the reason of the latest poll that got far enough to give one. A poll that finds no
    // window or gets no screen leaves it as it was, so this first text survives if no window ever
    // came.
    QString why = QStringLiteral("no window titled like \"%1\"").arg(titlePattern);
    const bool shown = E2ESession::waitUntil(
        [&] {
            // Looked up again at each poll, because the window may appear late, move or change
            // size while the photo is being drawn.
            const X11Display::Window window = session_->windowTitled(titlePattern);
            if (window.id == 0) return false;
            const QImage screen = session_->grabSettledScreen();
            if (screen.isNull()) return false;
            const e2e::PhotoOnScreen photo =
                e2e::findPhoto(screen, window.geometry, e2e::photoQuarters(quarters));
            if (!photo.shows(expectedRatio, minimumFraction, &why)) return false;
            if (placement == Placement::Anywhere) return true;
            const e2e::MarginsInView margins = e2e::marginsInView(screen, photo.bounds);
            // The measurements are written down before they are judged; the branches below put the
            // broken rule in front of them.
            why = margins.describe() + QStringLiteral(" (") + photo.describe() + QStringLiteral(")");
            // A difference of exactly 3 still passes: margins of 40 and 43 count as even, 40 and
            // 44 do not.
            if (std::abs(margins.left - margins.right) > unevenBy ||
                std::abs(margins.top - margins.bottom) > unevenBy) {
                why.prepend(QStringLiteral("it is not in the middle of its view: "));
                return false;
            }
            // A fitted photo touches its view along one axis, whichever that is, so the smaller
            // sum counts. Margins of 4+4 across and 150+150 down give min(8, 300) = 8 and pass;
            // 50+50 and 40+40 give 80 and fail.
            if (placement == Placement::Fitted &&
                std::min(margins.left + margins.right, margins.top + margins.bottom) > fittedWithin) {
                why.prepend(QStringLiteral("it is not fitted to its view: "));
                return false;
            }
            return true;
        },
        timeoutMs);
    // Taken on success as well, and after the wait has ended, so it can show a slightly later
    // moment than the last poll judged.
    const QString shot = session_->screenshot(shotName);
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the photo did not show in \"" << titlePattern.toStdString()
           << "\" as it should: " << why.toStdString() << "; screen: " << shot.toStdString();
}

::testing::AssertionResult Journey::fitsScreen(const QString &titlePattern) {
    // Looks once without waiting, so the window should already be in its place when this is
    // called. The geometry excludes the title bar, which is why lying inside the screen is not
    // enough: a window with its top at 0 is contained, yet fails.
    const X11Display::Window window = session_->windowTitled(titlePattern);
    if (window.id == 0) return ::testing::AssertionFailure() << "no window " << titlePattern.toStdString();
    const QRect screen(QPoint(0, 0), session_->display().screenSize());
    // The title bar takes about 20 pixels above the client area.
    if (screen.contains(window.geometry) && window.geometry.top() >= 10) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "a new window fits the screen's available area, its title bar on it; \""
           << window.title.toStdString() << "\" is at " << window.geometry.x() << "," << window.geometry.y()
           << " " << window.geometry.width() << "×" << window.geometry.height() << " on a screen of "
           << screen.width() << "×" << screen.height();
}

// Both sides must reach the minimum. No failure is recorded on a timeout, so the caller has to
// check for an empty rectangle.
QRect Journey::waitForSolidRect(const QString &titlePattern, QColor color, QSize minimumSize, int timeoutMs) {
    QRect found;
    E2ESession::waitUntil(
        [&] {
            const X11Display::Window window = session_->windowTitled(titlePattern);
            if (window.id == 0) return false;
            const QImage screen = session_->grabSettledScreen();
            if (screen.isNull()) return false;
            const QImage image = screen.copy(window.geometry);
            const QRect rect = e2e::largestRectOfColor(image, color);
            if (rect.width() < minimumSize.width() || rect.height() < minimumSize.height()) return false;
            // The search ran on a cut-out of the window, so its offset is added back: a rectangle
            // at 10,20 in a window at 100,50 becomes 110,70 on the screen.
            found = rect.translated(window.geometry.topLeft());
            return true;
        },
        timeoutMs);
    return found;
}

QString Journey::alertText() {
    // Read off the screen as a person reads it: the alert's window, enlarged, through tesseract (a
    // package tools/install-deps.sh installs for the program itself). Copying the text with the copy
    // key does not work while the main menu's key equivalents take the key first.
    const X11Display::Window alert = session_->activeWindow();
    // The alert is picked once, before the polling, so every attempt reads the same area of the
    // screen.
    if (alert.id == 0) return {};
    // Beside the journey's files rather than among them; each attempt overwrites it.
    const QString path = QDir(session_->filesDir()).filePath(QStringLiteral("../alert-text.png"));
    QString text;
    // Once the alert is drawn (the screen settled), and again while nothing was read.
    E2ESession::waitUntil(
        [&] {
            const QImage screen = session_->grabSettledScreen();
            if (screen.isNull()) return false;
            const QImage shot = screen.copy(alert.geometry);
            shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_Grayscale8)
                .save(path);
            QProcess ocr;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // One thread: quicker than many when the other journeys keep the machine busy.
            environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
            ocr.setProcessEnvironment(environment);
            ocr.start(QStringLiteral("tesseract"), {path, QStringLiteral("-")});
            // Also false when tesseract could not be started. The output is empty then, which
            // counts as nothing read and leads to another attempt. The second wait lets a killed
            // process end before its QProcess is destroyed.
            if (!ocr.waitForFinished(60000)) {
                ocr.kill();
                ocr.waitForFinished(2000);
            }
            // Line breaks and runs of spaces become single spaces, and output of nothing but white
            // space becomes empty, which asks for another attempt.
            text = QString::fromUtf8(ocr.readAllStandardOutput()).simplified();
            return !text.isEmpty();
        },
        30000);
    return text;
}

// Recognised text breaks lines and spaces words unpredictably, so both sides lose their white
// space first: "Save\nchanges" has "save changes" as "savechanges". Word boundaries are lost too,
// so "now here" is found in "nowhere"; choose words long enough to be distinctive.
bool Journey::mentions(const QString &text, const QString &words) {
    auto squeeze = [](QString value) {
        value.remove(QRegularExpression(QStringLiteral("\\s")));
        return value.toLower();
    };
    return squeeze(text).contains(squeeze(words));
}

void Journey::writePreferences(const QStringList &lines) {
    const QString dir = QDir(session_->homeDir()).filePath(QStringLiteral(".config/Orvia"));
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath(QStringLiteral("com.kestrelloom.Orvia.ini")));
    // WriteOnly empties an existing file, so a second call replaces the earlier preferences
    // instead of adding to them; pass all lines at once.
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "could not write the preferences";
        return;
    }
    file.write("; Orvia preferences\n[Defaults]\n");
    for (const QString &line : lines)
        file.write(line.toUtf8() + '\n');
}

bool Journey::saveAs(const QString &path) {
    session_->key(QStringLiteral("ctrl+shift+s"));
    // A shorter wait than the second one need be, since a missing panel leads to another press and
    // not yet to a failure.
    X11Display::Window panel = session_->waitForActiveWindow(QStringLiteral("^Save As"), 8000);
    // On a loaded machine the shortcut now and then reaches the window without its modifiers (a
    // tool key then); a person presses it again.
    if (panel.id == 0) {
        session_->key(QStringLiteral("ctrl+shift+s"));
        panel = session_->waitForActiveWindow(QStringLiteral("^Save As"));
    }
    if (panel.id == 0) {
        ADD_FAILURE() << "Ctrl+Shift+S showed no Save As panel";
        return false;
    }
    // The typed path replaces the proposed name.
    if (!typeIntoFocusedField(path)) {
        ADD_FAILURE() << "the Save As panel's name field did not take the path";
        return false;
    }
    session_->key(QStringLiteral("Return"));
    // The panel must be gone before the file is looked for, so a panel that refuses the path is
    // reported as such and not as a missing file.
    if (!session_->waitForNoWindow(QStringLiteral("^Save As"))) {
        ADD_FAILURE() << "the Save As panel stayed open";
        return false;
    }
    // Written whole: the file reads as an image (an .orvia file holds one as its composite).
    const bool written = E2ESession::waitUntil(
        [&] {
            // The size rules out a file that was created but not yet filled. For a path ending in
            // .orvia that is enough; others must also be recognised by QImageReader. A file
            // already at the path would pass as well, so use a new one.
            return QFileInfo(path).size() > 0 && (path.endsWith(".orvia") || QImageReader(path).canRead());
        },
        20000);
    if (!written) ADD_FAILURE() << path.toStdString() << " was not written";
    return written;
}

X11Display::Window Journey::openFillWindow() {
    // The keys go out blind, so they depend on the order of the menus and on Fill… staying last in
    // Edit. A failure to open is not recorded here; the caller checks the id of the window
    // returned.
    session_->key(QStringLiteral("alt"));
    session_->key(QStringLiteral("Right"));
    session_->key(QStringLiteral("Right"));
    session_->key(QStringLiteral("Down"));
    session_->key(QStringLiteral("Up"));
    session_->key(QStringLiteral("Return"));
    return session_->waitForActiveWindow(QStringLiteral("^Fill$"));
}

// Counts on one grab, without waiting for the screen to settle. The counts per colour are added
// up, so a pixel within tolerance of two quarters counts twice.
int Journey::shownPhotoPixels(const QString &title, const e2e::Quarters &quarters) {
    const X11Display::Window window = session_->windowTitled(title);
    const QImage shot = session_->grabScreen().copy(window.geometry);
    int n = 0;
    for (const QColor &q : quarters)
        n += e2e::countColor(shot, q, 40);
    return n;
}

QRect Journey::photoPlaceIn(const QString &title, const e2e::Quarters &quarters) {
    const X11Display::Window window = session_->windowTitled(title);
    // The search runs on the whole screen, limited by the window's geometry, so the bounds are
    // screen coordinates and can be used for clicks.
    return e2e::findPhoto(session_->grabScreen(), window.geometry, quarters).bounds;
}

// Each attempt starts by selecting everything, so what a failed one left behind is replaced. If
// "12.5" arrives as ".5", the clipboard reads ".5", the comparison runs out after 3 seconds and
// the whole text is typed again. On success the field's text stays selected and the clipboard
// holds it.
bool Journey::typeIntoFocusedField(const QString &text) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        session_->key(QStringLiteral("ctrl+a"));
        session_->type(text);
        session_->key(QStringLiteral("ctrl+a"));
        session_->key(QStringLiteral("ctrl+c"));
        if (E2ESession::waitUntil([&] { return session_->clipboardText() == text; }, 3000)) return true;
    }
    return false;
}

bool Journey::clickIntoField(QPoint at) {
    // The field's middle band, clear of the rows above and below.
    const QRect band(at - QPoint(20, 7), QSize(40, 14));
    // Uses a plain grab, because a blinking text cursor would keep the screen from settling.
    const auto focused = [&] {
        const QImage screen = session_->grabScreen();
        int accent = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                // Strong blue with little red: 0,122,255 counts, while a greyish 110,150,200 fails
                // on the last test, its blue being just 90 above its red.
                if (c.blue() > 180 && c.red() < 120 && c.blue() - c.red() > 100) ++accent;
            }
        // Six pixels are few enough for a thin line to do: one pixel wide and crossing the band
        // from top to bottom, it gives 14.
        return accent >= 6;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        session_->clickButton(at, 1, 3);
        if (E2ESession::waitUntil(focused, 5000)) return true;
    }
    return false;
}

bool Journey::openContextMenuAt(QPoint at, int timeoutMs) {
    // The menu is a popup window with its top left corner at the pointer (a tooltip would show below
    // it, clear of the pointer), drawn once the screen there holds still.
    const QPoint inside = at + QPoint(6, 6);
    // Two tests tell the menu from other popups: it covers the point 6 pixels in, and its corner
    // is within 12 of the pointer, counted across plus down. For a click at 500,300 a corner at
    // 504,305 is 9 away and passes; one at 500,320 is 20 away and does not.
    const auto menuShows = [&] {
        for (const QRect &popup : session_->display().popups())
            if (popup.contains(inside) && (popup.topLeft() - at).manhattanLength() <= 12)
                return !session_->grabSettledScreen().isNull();
        return false;
    };
    // On a busy machine a right click right after a drag on the canvas now and then opens no menu;
    // a person clicks again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        session_->clickButton(at, 3);
        // The attempts share the caller's time: the default 15000 gives each of the three 5000.
        if (E2ESession::waitUntil(menuShows, timeoutMs / 3)) return true;
    }
    return false;
}

bool Journey::pressReturnIn(const X11Display::Window &dialog, int timeoutMs) {
    // Return goes to whatever window has the keyboard, so the dialog is brought forward first; if
    // that fails, no key is sent.
    if (!session_->activate(dialog)) return false;
    session_->key(QStringLiteral("Return"));
    return waitForWindowGone(dialog, timeoutMs);
}

// Compares ids, not titles, so another window with the same title does not keep this waiting.
bool Journey::waitForWindowGone(const X11Display::Window &gone, int timeoutMs) {
    return E2ESession::waitUntil(
        [&] {
            for (const X11Display::Window &window : session_->windows())
                if (window.id == gone.id) return false;
            return true;
        },
        timeoutMs);
}

X11Display::Window Journey::waitForDialog(int timeoutMs) {
    X11Display::Window dialog;
    E2ESession::waitUntil(
        [&] {
            dialog = session_->activeWindow();
            return dialog.id != 0 && dialog.isDialog;
        },
        timeoutMs);
    // After a timeout `dialog` holds the window last seen active, which may be an ordinary one; it
    // is swapped for an empty window so that callers can rely on the id.
    return dialog.isDialog ? dialog : X11Display::Window{};
}

QString Journey::titleOf(const QString &path) {
    // Titles are matched as regular expressions, so the name is escaped: "/tmp/photo.jpg" gives
    // "^photo\.jpg". With no anchor at the end, the title may go on after the name.
    return QLatin1Char('^') + QRegularExpression::escape(QFileInfo(path).fileName());
}

::testing::AssertionResult Journey::launchWithPhoto(const QString &photo, int quarters, double expectedRatio,
                                                    double minimumFraction) {
    const QString title = titleOf(photo);
    if (launchAndWaitForWindow({photo}, title).id == 0)
        return ::testing::AssertionFailure() << "no window for " << photo.toStdString();
    // Waiting for the photo comes before fitsScreen, which looks just once. If the photo does not
    // show, canvasFault examines a new grab and its finding is added to the message.
    const ::testing::AssertionResult shown =
        waitForPhoto(title, quarters, expectedRatio, minimumFraction, QStringLiteral("opened"));
    // A new window fits the screen, its title bar on it.
    if (shown) return fitsScreen(title);
    return ::testing::AssertionFailure()
           << shown.message() << "\n"
           << canvasFault(shown, title, quarters, expectedRatio, QStringLiteral("at a window's first show"))
                  .toStdString();
}

bool Journey::openFromFileManager(const QStringList &files) {
    return session_->launchAgainAndWait(files);
}

bool Journey::showsBlackCanvas(const QString &titlePattern) {
    const X11Display::Window window = session_->windowTitled(titlePattern);
    // False also when there is no such window, so false alone does not prove that the canvas was
    // drawn.
    if (window.id == 0) return false;
    const QRect black = e2e::largestRectOfColor(session_->grabScreen().copy(window.geometry), Qt::black, 4);
    return black.width() >= 200 && black.height() >= 150;
}

QString Journey::canvasFault(const ::testing::AssertionResult &shown, const QString &titlePattern,
                             int quarters, double expectedRatio, const QString &when) {
    if (shown) return {};
    // Black is ruled out first, since there is no photo to judge on an undrawn canvas.
    if (showsBlackCanvas(titlePattern)) return QStringLiteral("the canvas is black %1").arg(when);
    const X11Display::Window window = session_->windowTitled(titlePattern);
    const e2e::PhotoOnScreen photo =
        e2e::findPhoto(session_->grabScreen(), window.geometry, e2e::photoQuarters(quarters));
    QString why;
    // Asks for just 0.02 of the area instead of the caller's minimum, so that a photo showing in
    // small part can still be judged. Verdicts other than Cut give an empty text.
    if (photo.verdict(expectedRatio, 0.02, &why) == e2e::PhotoOnScreen::Verdict::Cut)
        return QStringLiteral("the photo shows cut or out of place in its view %1: %2").arg(when, why);
    return {};
}

// ---- The shape palette ----

QPoint Journey::strokeSliderButton(const QRect &window) {
    // Rows are scanned from the top and each from the left, so the first match is the upper left
    // of the topmost square. The search keeps off the top 60 and bottom 100 pixels and starts two
    // thirds across: at x 800 for a window 1200 wide at 0.
    const QImage screen = session_->grabScreen();
    for (int y = window.top() + 60; y < window.bottom() - 100; ++y)
        for (int x = window.left() + window.width() * 2 / 3; x < window.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (c.red() < 20 && std::abs(c.green() - 122) < 20 && c.blue() > 235) {
                // The square is 16 points wide: its centre lies below and right of its first pixel.
                int right = x;
                while (right + 1 < screen.width() && screen.pixelColor(right + 1, y).blue() > 235 &&
                       screen.pixelColor(right + 1, y).red() < 20)
                    ++right;
                // The run's width stands in for the height, as the button is square: x 900 to 915
                // on row 400 gives 907,407.
                return QPoint((x + right) / 2, y + (right - x) / 2);
            }
        }
    return {};
}

// ---- The filter palette ----

const QPoint Journey::filterAddButtonFromTopRight(-273, 103);
// Negative x leads left from the corner: with the top right at 1200,50 this point is 800,320. Both
// offsets are fixed distances, so they need adjusting when the palette or the browser changes its
// layout.
const QPoint Journey::filterBrowserListFromTopRight(-400, 270);

// The tolerance is inclusive and alpha is ignored: with 6, a channel of 249 is near white and 248
// is not.
bool Journey::near(const QColor &a, const QColor &b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Settled means that two looks at least 150 ms apart differ by no more than 2 in any channel. Each
// look is compared with the one before, so a very slow fade passes as settled, and a change that
// has not begun by the second look is missed.
QColor Journey::settledColour(const QRect &sample) {
    QColor last = e2e::dominantColor(session().grabScreen(), sample), now = last;
    E2ESession::waitUntil(
        [&] {
            QThread::msleep(150);
            now = e2e::dominantColor(session().grabScreen(), sample);
            const bool same = near(now, last, 2);
            last = now;
            return same;
        },
        5000);
    return now;
}

// `seen` must not be null: it is written before every test, and after a timeout it holds the last
// colour refused, ready for a failure message.
bool Journey::waitForSample(const QRect &sample, const std::function<bool(const QColor &)> &accept,
                            QColor *seen) {
    return E2ESession::waitUntil(
        [&] {
            *seen = e2e::dominantColor(session().grabScreen(), sample);
            return accept(*seen);
        },
        10000);
}

// Alt opens the menu bar, Right eight times reaches Filter, Down opens it on its first enabled item
// (Show Layer Filters; Last Filter is disabled in a fresh session), Down passes Presets to Blur and
// twice more reaches Color Effect, Right opens it on Color Invert…, Return chooses it.
void Journey::chooseColorInvert() {
    session().key(QStringLiteral("alt"));
    for (int i = 0; i < 8; ++i)
        session().key(QStringLiteral("Right"));
    // Of the five Downs one opens the menu, two pass Presets to Blur and two reach Color Effect.
    // Nothing is waited for afterwards, so the caller waits for the palette.
    for (const char *key : {"Down", "Down", "Down", "Down", "Down", "Right", "Return"})
        session().key(QString::fromLatin1(key));
}

bool Journey::addThroughTheBrowser(const QPoint &topRight, const QString &search, const QRect &sample) {
    session().click(topRight + filterAddButtonFromTopRight);
    // A 20 by 20 patch around the list point turning white tells that the browser is open. Typing
    // sooner would send the search text to whatever had the keyboard.
    const QRect list(topRight + filterBrowserListFromTopRight - QPoint(10, 10), QSize(20, 20));
    if (!E2ESession::waitUntil(
            [&] { return near(e2e::dominantColor(session().grabScreen(), list), Qt::white, 6); }, 10000))
        return false;
    session().type(search);
    session().key(QStringLiteral("Down"));
    // The colour itself is dropped here and after Return; the calls serve as waits, up to about
    // five seconds each, for the sample to stop changing. The true below therefore says that the
    // keys were sent, not that a filter was added.
    settledColour(sample);
    session().key(QStringLiteral("Return"));
    settledColour(sample);
    return true;
}

bool Journey::runCommand(const QString &words, const QString &shot) {
    session().key(QStringLiteral("ctrl+k"));
    const X11Display::Window bar = session().waitForActiveWindow(QStringLiteral("^Command Bar$"), 8000);
    // Without the bar the words would be typed into the document window, so nothing is sent.
    if (bar.id == 0) return false;
    session().type(words);
    // A condition that cannot hold makes this a plain 600 ms pause, giving the bar time to follow
    // the words before Return takes its choice.
    E2ESession::waitUntil([] { return false; }, 600);
    if (!shot.isEmpty()) session().screenshot(shot);
    session().key(QStringLiteral("Return"));
    return waitForWindowGone(bar);
}

void Journey::undoThroughTheEditMenu() {
    // The same way to Edit as in openFillWindow. Down opens a menu on its first enabled item, so
    // Undo has to be enabled when this is called. The effect is not waited for.
    session().key(QStringLiteral("alt"));
    for (const char *key : {"Right", "Right", "Down", "Return"})
        session().key(QString::fromLatin1(key));
}
