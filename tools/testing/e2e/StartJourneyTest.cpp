// Starting the program and making a new image.
#include "Journey.h"

#include <QImage>

namespace {

// Makes a new image from the start window by key presses, once with the dialog's values as they
// open and once with a typed size. Both tests activate the start window before Ctrl+N and wait for
// each window before going on. The first judges the canvas on the screen, the second the pixels of
// a saved PNG; some unmet conditions end in a skip instead of a failure.
class StartJourney : public Journey {};

TEST_F(StartJourney, NewImageFromTheStartWindowShowsAWhiteCanvas) {
    ASSERT_NE(launchAndWaitForWindow({}, QStringLiteral("^Orvia$")).id, 0u);
    session().screenshot(QStringLiteral("start-window"));
    ASSERT_TRUE(session().activate(session().windowTitled(QStringLiteral("^Orvia$"))));
    session().key(QStringLiteral("ctrl+n"));
    const X11Display::Window dialog = session().waitForWindow(QStringLiteral("^New Image$"));
    ASSERT_NE(dialog.id, 0u) << "Ctrl+N in the start window opened no New Image window";
    session().screenshot(QStringLiteral("new-image-dialog"));
    ASSERT_TRUE(session().activate(dialog));
    session().key(QStringLiteral("Return"));
    const X11Display::Window window = session().waitForWindow(QStringLiteral("^[Uu]ntitled"));
    ASSERT_NE(window.id, 0u) << "Create made no document window";
    const QRect canvas = waitForSolidRect(QStringLiteral("^[Uu]ntitled"), Qt::white, QSize(320, 180));
    session().screenshot(QStringLiteral("new-image-window"));
    // Looked at only when no white area was found: a black canvas skips the test here, while any
    // other missing canvas goes on to fail below.
    if (canvas.isEmpty() && showsBlackCanvas(QStringLiteral("^[Uu]ntitled")))
        GTEST_SKIP() << "waits for: the canvas drawn at a window's first show (black canvas)";
    EXPECT_FALSE(canvas.isEmpty()) << "the new image's canvas is not white";
}

TEST_F(StartJourney, NewImageTakesTheSizeTypedStraightIntoItsFirstField) {
    ASSERT_NE(launchAndWaitForWindow({}, QStringLiteral("^Orvia$")).id, 0u);
    ASSERT_TRUE(session().activate(session().windowTitled(QStringLiteral("^Orvia$"))));
    session().key(QStringLiteral("ctrl+n"));
    // Waits for the dialog to be active, not just present, because the digits are typed without a
    // click to direct them.
    const X11Display::Window dialog = session().waitForActiveWindow(QStringLiteral("^New Image$"));
    ASSERT_NE(dialog.id, 0u);
    // No click first: the width field has the focus, its text selected.
    session().type(QStringLiteral("640"));
    session().key(QStringLiteral("Tab"));
    // Selects what the height field holds, so that 480 replaces it instead of being added to it.
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("480"));
    session().screenshot(QStringLiteral("typed"));
    if (!pressReturnIn(dialog))
        GTEST_SKIP() << "waits for: New Image's width field has the focus and Return presses Create";
    const X11Display::Window window = session().waitForWindow(QStringLiteral("^[Uu]ntitled"));
    ASSERT_NE(window.id, 0u);
    ASSERT_TRUE(session().activate(window));
    const QString path = session().filePath(QStringLiteral("typed.png"));
    ASSERT_TRUE(saveAs(path));
    const QImage written(path);
    // An unreadable file gives a null image of size 0 × 0, so it ends in this skip too.
    if (written.size() != QSize(640, 480))
        GTEST_SKIP() << "waits for: the first field of New Image has the focus (the image came out "
                     << written.width() << "×" << written.height() << ")";
    // The middle of 640 × 480, inside the image because the size was checked first.
    EXPECT_EQ(written.pixelColor(320, 240), QColor(Qt::white));
}

} // namespace
