// A person inverts a photo, then adds False Color from the filter palette's add-filter browser: the
// filter's two colour rows show their wells and the photo takes the filter's colours; the swap button on
// the second row exchanges them, one Edit > Undo takes the swap back and a second one the filter.

#include "Journey.h"
#include "OrviaFile.h"

#include <QRegularExpression>
#include <QThread>
#include <cmath>

namespace {

constexpr double photoRatio = 4.0 / 3.0;
// The swap button on the second colour row of the first filter.
const QPoint swapButtonFromTopRight(-99, 212);

class FilterColourRowsJourney : public Journey {};

TEST_F(FilterColourRowsJourney, FalseColorAddedShowsItsColourRowsAndIsUndone) {
    const QString name = QStringLiteral("quay.jpg");
    const QString photo = writeCameraJpeg(name, QSize(1600, 1200), 5);
    ASSERT_TRUE(launchWithPhoto(photo, 5, photoRatio, 0.1));
    const QString title = QStringLiteral("^") + QRegularExpression::escape(name);
    const X11Display::Window window = session().windowTitled(title);
    ASSERT_NE(window.id, 0u);
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(5)).bounds;
    ASSERT_FALSE(place.isEmpty());
    const QPoint centre(place.x() + place.width() / 4, place.y() + place.height() / 4);
    const QRect sample(centre - QPoint(10, 10), QSize(20, 20));
    const QColor photoColour = settledColour(sample);

    // Filter > Color Effect > Color Invert puts the filter palette up; False Color is added to it.
    chooseColorInvert();
    QColor original;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            original = e2e::dominantColor(session().grabScreen(), sample);
            return !near(original, photoColour, 40);
        },
        10000))
        << "Color Invert did not show: " << session().screenshot(QStringLiteral("no-invert")).toStdString();
    original = settledColour(sample);

    const QPoint topRight = window.geometry.topRight();
    session().click(topRight + filterAddButtonFromTopRight);
    const QRect list(topRight + filterBrowserListFromTopRight - QPoint(10, 10), QSize(20, 20));
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return near(e2e::dominantColor(session().grabScreen(), list), Qt::white, 6); }, 10000))
        << "no add-filter browser: " << session().screenshot(QStringLiteral("no-browser")).toStdString();
    session().type(QStringLiteral("false"));
    session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Return"));
    QColor coloured;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            coloured = e2e::dominantColor(session().grabScreen(), sample);
            return !near(coloured, original, 30);
        },
        10000))
        << "False Color did not show: "
        << session().screenshot(QStringLiteral("no-false-color")).toStdString();
    coloured = settledColour(sample);
    session().screenshot(QStringLiteral("colour-rows"));

    // The swap exchanges the two colours: the photo's tones turn round.
    session().click(topRight + swapButtonFromTopRight);
    QColor swapped;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            swapped = e2e::dominantColor(session().grabScreen(), sample);
            return !near(swapped, coloured, 30);
        },
        10000))
        << "the swap did not show: " << session().screenshot(QStringLiteral("no-swap")).toStdString();
    settledColour(sample);
    session().screenshot(QStringLiteral("swapped"));

    // One Undo takes the whole swap back, a second one the filter.
    undoThroughTheEditMenu();
    QColor unswapped;
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            unswapped = e2e::dominantColor(session().grabScreen(), sample);
            return near(unswapped, coloured, 12);
        },
        10000))
        << unswapped.name().toStdString() << " vs " << coloured.name().toStdString() << " "
        << session().screenshot(QStringLiteral("swap-not-undone")).toStdString();
    settledColour(sample);
    undoThroughTheEditMenu();
    QColor back;
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            back = e2e::dominantColor(session().grabScreen(), sample);
            return near(back, original, 12);
        },
        10000))
        << back.name().toStdString() << " vs " << original.name().toStdString() << " "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
}

} // namespace
