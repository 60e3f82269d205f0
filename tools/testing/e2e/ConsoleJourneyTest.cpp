// The script console: the command bar's "JavaScript Console" opens it over a photo; a typed line is
// evaluated and its result, printed text and the help of the slash commands show in the list; a long
// output scrolls the list to its last line. In the dark appearance the console draws its output in
// the dark appearance's violet on a dark list.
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

TEST_F(ConsoleJourney, InTheDarkAppearanceTheConsoleDrawsLightTextOnADarkList) {
    writePreferences({QStringLiteral("mojaveAppearance=\"darkAqua\"")});
    const QString photo = writeCameraJpeg(QStringLiteral("quay.jpg"), QSize(1600, 1200), 2);
    ASSERT_TRUE(launchWithPhoto(photo, 2, 4.0 / 3.0, 0.1));

    session().key(QStringLiteral("ctrl+k"));
    const X11Display::Window bar = session().waitForActiveWindow(QStringLiteral("^Command Bar$"), 8000);
    ASSERT_NE(bar.id, 0u) << "Ctrl+K showed no command bar: " << session().screenshot("no-bar").toStdString();
    session().type(QStringLiteral("javascript console"));
    E2ESession::waitUntil([] { return false; }, 600);
    session().key(QStringLiteral("Return"));
    const X11Display::Window console =
        session().waitForActiveWindow(QStringLiteral("^JavaScript Console$"), 8000);
    ASSERT_NE(console.id, 0u) << "no console: " << session().screenshot("no-console").toStdString();
    for (int i = 0; i < 6; ++i) {
        session().type(QStringLiteral("print('a line printed in the dark appearance')"));
        session().key(QStringLiteral("Return"));
    }

    // Output text in the dark appearance's violet (0.584, 0.506, 0.969) on the list's dark ground.
    const QColor violet = QColor::fromRgbF(0.584f, 0.506f, 0.969f);
    int violetPixels = 0, darkPixels = 0, whitePixels = 0, area = 0;
    const bool drawn = E2ESession::waitUntil(
        [&] {
            const QImage shot = session().grabSettledScreen().copy(console.geometry);
            area = shot.width() * shot.height();
            violetPixels = e2e::countColor(shot, violet, 40);
            darkPixels = e2e::countColor(shot, QColor(40, 40, 40), 45);
            whitePixels = e2e::countColor(shot, QColor(255, 255, 255), 20);
            return violetPixels > 200 && darkPixels > area / 2;
        },
        15000);
    session().screenshot(QStringLiteral("dark-console"));
    EXPECT_TRUE(drawn) << violetPixels << " violet pixels, " << darkPixels << " dark, " << whitePixels
                       << " white of " << area;
    EXPECT_LT(whitePixels, area / 20) << "the list is not drawn on white";
    EXPECT_TRUE(mentions(alertText(), QStringLiteral("dark appearance"))) << alertText().toStdString();
}

} // namespace
