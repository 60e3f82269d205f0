// The quick-process panel: a rectangle drawn on a photo, Return opens the panel over the canvas; a
// duplicate count of 3 and an X offset typed into its fields show two more rectangles beside the
// first at once; Apply (Alt+A) keeps them as the layer's own graphics, and one Undo takes the whole
// run back. Return again, an offset typed, the copy shows; Escape puts the layer back as it was, and
// the person's own step (drawing the rectangle) is still the one Undo takes away.
#include "Journey.h"

#include <QThread>

namespace {

class QuickProcessJourney : public Journey {
protected:
    QRect photoPlace(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    }
    static bool black(QColor c) { return c.red() + c.green() + c.blue() <= 60; }
    bool blackAt(QPoint p) { return black(session().grabScreen().pixelColor(p)); }

    // Types a number into the focused field of the panel and leaves it with Tab (which previews).
    void typeAndTab(const QString &number) {
        session().key(QStringLiteral("ctrl+a"));
        session().type(number);
        session().key(QStringLiteral("Tab"));
    }
};

TEST_F(QuickProcessJourney, ReturnOpensThePanelThatDuplicatesAppliesAsOneStepAndCancelsBack) {
    const QString photo = writeCameraJpeg(QStringLiteral("field.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^field\\.jpg");
    const QRect place = photoPlace(title);
    ASSERT_FALSE(place.isEmpty());
    auto at = [&](double fx, double fy) {
        return QPoint(place.left() + int(place.width() * fx), place.top() + int(place.height() * fy));
    };
    // A rectangle of 0.1 of the width; copies 400 pixels (a quarter of the width) apart.
    const QPoint first = at(0.2, 0.4), second = at(0.45, 0.4), third = at(0.7, 0.4);

    session().click(place.center());
    session().key(QStringLiteral("d"));
    session().key(QStringLiteral("r"));
    session().drag(at(0.15, 0.3), at(0.25, 0.5));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return blackAt(first); }, 10000))
        << "no rectangle: " << session().screenshot(QStringLiteral("no-rectangle")).toStdString();
    EXPECT_FALSE(blackAt(second));

    // Return over the drawn rectangle opens the panel, its duplicate field ready for typing.
    session().key(QStringLiteral("Return"));
    // Typed numbers go to the panel once it has the keyboard, not as soon as it shows.
    const X11Display::Window panel = session().waitForActiveWindow(QStringLiteral("^Quick Process$"), 10000);
    ASSERT_NE(panel.id, 0u) << "Return opened no panel: "
                            << session().screenshot(QStringLiteral("no-panel")).toStdString();
    session().screenshot(QStringLiteral("panel"));
    typeAndTab(QStringLiteral("3"));
    typeAndTab(QStringLiteral("400"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return blackAt(second) && blackAt(third); }, 10000))
        << "the preview shows no copies: "
        << session().screenshot(QStringLiteral("no-preview")).toStdString();
    EXPECT_TRUE(blackAt(first));
    session().screenshot(QStringLiteral("preview"));

    // Apply: the panel goes and the copies stay; one Undo takes the whole run back.
    session().key(QStringLiteral("alt+a"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Quick Process$"), 10000))
        << session().screenshot(QStringLiteral("panel-stays")).toStdString();
    QThread::msleep(300);
    EXPECT_TRUE(blackAt(second) && blackAt(third))
        << "the applied copies went: " << session().screenshot(QStringLiteral("not-applied")).toStdString();
    session().screenshot(QStringLiteral("applied"));
    session().key(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !blackAt(second) && !blackAt(third); }, 10000))
        << "Undo left copies: " << session().screenshot(QStringLiteral("not-undone")).toStdString();
    EXPECT_TRUE(blackAt(first)) << "Undo took more than the run";
    session().screenshot(QStringLiteral("undone"));

    // Again: a preview, then Escape puts everything back, and leaves the drawing as the last step.
    session().key(QStringLiteral("Return"));
    ASSERT_NE(session().waitForActiveWindow(QStringLiteral("^Quick Process$"), 10000).id, 0u)
        << session().screenshot(QStringLiteral("no-second-panel")).toStdString();
    typeAndTab(QStringLiteral("2"));
    typeAndTab(QStringLiteral("400"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return blackAt(second); }, 10000))
        << session().screenshot(QStringLiteral("no-second-preview")).toStdString();
    session().key(QStringLiteral("Escape"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Quick Process$"), 10000))
        << session().screenshot(QStringLiteral("escape-kept-panel")).toStdString();
    ASSERT_TRUE(E2ESession::waitUntil([&] { return !blackAt(second); }, 10000))
        << "Escape kept the copy: " << session().screenshot(QStringLiteral("not-cancelled")).toStdString();
    EXPECT_TRUE(blackAt(first));
    session().screenshot(QStringLiteral("cancelled"));
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil([&] { return !blackAt(first); }, 10000))
        << "Undo after the cancel did not take the drawing away: "
        << session().screenshot(QStringLiteral("drawing-kept")).toStdString();
    EXPECT_TRUE(session().isRunning());
}

} // namespace
