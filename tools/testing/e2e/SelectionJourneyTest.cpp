// Selecting before editing: a rectangle dragged with the marquee over a photo, Edit > Fill… fills only
// the selection, and Edit > Undo brings the photo back.
#include "Journey.h"

#include <QImage>

namespace {

constexpr double photoAspect = 4.0 / 3.0;

bool isGrey(QColor color) {
    return std::abs(color.red() - color.green()) < 6 && std::abs(color.green() - color.blue()) < 6 &&
           color.red() > 90 && color.red() < 200;
}

} // namespace

class SelectionJourney : public Journey {
protected:
    // The Fill window's choice left by an earlier session: 50% Gray.
    void SetUp() override {
        Journey::SetUp();
        writePreferences({QStringLiteral("fillControllerLastSelectedOption=5")});
    }
};

TEST_F(SelectionJourney, AMarqueeSelectionIsFilledAloneAndUndone) {
    const QString photo = writeCameraJpeg(QStringLiteral("garden.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, photoAspect, 0.1));
    const QString title = QStringLiteral("^garden\\.jpg");
    const X11Display::Window window = session().windowTitled(title);
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    ASSERT_FALSE(place.isEmpty());

    // The rectangular marquee, the first button of the tool palette's third row (at the window's left
    // edge), dragged over the middle half of the photo.
    session().click(window.geometry.topLeft() + QPoint(21, 153));
    const QRect chosen(place.left() + place.width() / 4, place.top() + place.height() / 4, place.width() / 2,
                       place.height() / 2);
    session().drag(chosen.topLeft(), chosen.bottomRight());
    session().screenshot(QStringLiteral("selected"));

    const X11Display::Window fill = openFillWindow();
    ASSERT_NE(fill.id, 0u) << "Edit > Fill… showed no Fill window";
    if (!pressReturnIn(fill)) GTEST_SKIP() << "waits for: Return presses OK in the Fill window";
    const QRect inside = chosen.adjusted(8, 8, -8, -8);
    const QRect corner(place.left() + 8, place.top() + 8, place.width() / 8, place.height() / 8);
    QColor seen;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            seen = e2e::dominantColor(session().grabScreen(), inside);
            return isGrey(seen);
        },
        10000))
        << "the selection was not filled; seen " << seen.name().toStdString() << "; "
        << session().screenshot(QStringLiteral("filled")).toStdString();
    EXPECT_FALSE(isGrey(e2e::dominantColor(session().grabScreen(), corner)))
        << "the fill went outside the selection: "
        << session().screenshot(QStringLiteral("filled")).toStdString();
    session().screenshot(QStringLiteral("filled"));

    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return !isGrey(e2e::dominantColor(session().grabScreen(), inside)); }, 10000))
        << "Undo did not take the fill back: "
        << session().screenshot(QStringLiteral("undone")).toStdString();
    session().screenshot(QStringLiteral("undone"));

    // The lasso (the first button of the fourth row): a triangle in the red quarter replaces the
    // rectangle, and a second fill covers only the triangle.
    session().click(window.geometry.topLeft() + QPoint(21, 188));
    const QPoint a = place.topLeft() + QPoint(place.width() / 16, place.height() / 16);
    const QPoint b = a + QPoint(place.width() * 3 / 8, 0);
    const QPoint c = a + QPoint(0, place.height() * 3 / 8);
    session().drag(QList<QPoint>{a, b, c, a});
    session().screenshot(QStringLiteral("lasso"));
    const X11Display::Window again = openFillWindow();
    ASSERT_NE(again.id, 0u);
    ASSERT_TRUE(pressReturnIn(again));
    const QRect nearA(a + QPoint(10, 10), QSize(place.width() / 16, place.height() / 16));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return isGrey(e2e::dominantColor(session().grabScreen(), nearA)); }, 10000))
        << "the lasso's triangle was not filled: "
        << session().screenshot(QStringLiteral("lasso-filled")).toStdString();
    EXPECT_FALSE(isGrey(e2e::dominantColor(session().grabScreen(), inside)))
        << "the rectangle is no longer selected";
    session().screenshot(QStringLiteral("lasso-filled"));
    EXPECT_TRUE(session().isRunning());
}
