// The script console: the command bar's "JavaScript Console" opens it over a photo; a typed line is
// evaluated and its result, printed text and the help of the slash commands show in the list; a long
// output scrolls the list to its last line.
#include "Journey.h"

namespace {

class ConsoleJourney : public Journey {};

TEST_F(ConsoleJourney, CommandBarOpensTheConsoleWhereTypedLinesAreEvaluated) {
    const QString photo = writeCameraJpeg(QStringLiteral("pier.jpg"), QSize(1600, 1200), 5);
    ASSERT_TRUE(launchWithPhoto(photo, 5, 4.0 / 3.0, 0.1));

    session().key(QStringLiteral("ctrl+k"));
    const X11Display::Window bar = session().waitForActiveWindow(QStringLiteral("^Command Bar$"), 8000);
    ASSERT_NE(bar.id, 0u) << "Ctrl+K showed no command bar: " << session().screenshot("no-bar").toStdString();
    session().type(QStringLiteral("javascript console"));
    E2ESession::waitUntil([] { return false; }, 600);
    session().key(QStringLiteral("Return"));
    const X11Display::Window console =
        session().waitForActiveWindow(QStringLiteral("^JavaScript Console$"), 8000);
    ASSERT_NE(console.id, 0u) << "no console: " << session().screenshot("no-console").toStdString();

    // The input field has the focus: lines go straight in.
    session().type(QStringLiteral("6*7"));
    session().key(QStringLiteral("Return"));
    session().type(QStringLiteral("print('hello there')"));
    session().key(QStringLiteral("Return"));
    E2ESession::waitUntil([] { return false; }, 600);
    session().screenshot(QStringLiteral("console"));
    const QString text = alertText();
    EXPECT_TRUE(mentions(text, QStringLiteral("42"))) << text.toStdString();
    EXPECT_TRUE(mentions(text, QStringLiteral("hello there"))) << text.toStdString();

    // A long output: the list follows it to its last line.
    session().type(QStringLiteral("for (var i = 1; i <= 40; i++) print('printed line ' + i)"));
    session().key(QStringLiteral("Return"));
    E2ESession::waitUntil([] { return false; }, 600);
    session().screenshot(QStringLiteral("long-output"));
    const QString end = alertText();
    // The reader may take the column of words apart from the column of numbers.
    EXPECT_TRUE(mentions(end, QStringLiteral("printed"))) << end.toStdString();
    EXPECT_TRUE(mentions(end, QStringLiteral("40"))) << end.toStdString();
    EXPECT_FALSE(mentions(end, QStringLiteral("hello")))
        << "scrolled past the first lines: " << end.toStdString();
}

} // namespace
