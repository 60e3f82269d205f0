// The filter palette on a photo: a filter from the Filter menu shows the palette; its + button opens
// the add-filter browser, where typing "expo" finds Exposure Adjust and Return adds it at the top of
// the list; a value typed into its row darkens the canvas; Edit > Undo takes the last value back;
// the document is saved as an Orvia file, closed and opened again with the filters still drawn.
#include "Journey.h"
#include "OrviaFile.h"

#include <QRegularExpression>
#include <QThread>
#include <cmath>

namespace {

constexpr double photoRatio = 4.0 / 3.0;

// Places in the document window, from its top-right corner (the palette column sits at the right
// edge): the palette's + button and the number field of the first row's first input.
const QPoint firstFieldFromTopRight(-45, 186);
// A point inside the add-filter browser's category list.

class FilterPaletteJourney : public Journey {
protected:
    QRect photoPlace(const QString &title, int quarters) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(quarters)).bounds;
    }
    static QRect topLeftSample(const QRect &place) {
        const QPoint centre(place.x() + place.width() / 4, place.y() + place.height() / 4);
        return QRect(centre - QPoint(10, 10), QSize(20, 20));
    }
    // Types the text into the number field at the point (select all first) and presses Return.
    void typeIntoField(QPoint field, const QString &text) {
        session().click(field);
        session().key(QStringLiteral("ctrl+a"));
        session().type(text);
        session().key(QStringLiteral("Return"));
    }
};

TEST_F(FilterPaletteJourney, BrowserFilterChangedUndoneSaved) {
    const QString name = QStringLiteral("harbour.jpg");
    const QString photo = writeCameraJpeg(name, QSize(1600, 1200), 5);
    ASSERT_TRUE(launchWithPhoto(photo, 5, photoRatio, 0.1));
    const QString title = QStringLiteral("^") + QRegularExpression::escape(name);
    const QRect place = photoPlace(title, 5);
    ASSERT_FALSE(place.isEmpty());
    const QRect sample = topLeftSample(place);
    const QColor original = settledColour(sample);

    // A first filter from the Filter menu shows the filter palette with its row.
    chooseColorInvert();
    QColor inverted;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return !near(c, original, 40); }, &inverted))
        << "Color Invert did not show: " << session().screenshot(QStringLiteral("no-invert")).toStdString();
    inverted = settledColour(sample);

    // The + button opens the browser; "expo" finds Exposure Adjust, Down selects it, Return adds it.
    const X11Display::Window window = session().windowTitled(title);
    ASSERT_NE(window.id, 0u);
    const QPoint topRight = window.geometry.topRight();
    session().click(topRight + filterAddButtonFromTopRight);
    // The browser's white category list shows left of the palette, over the canvas.
    const QRect list(topRight + filterBrowserListFromTopRight - QPoint(10, 10), QSize(20, 20));
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return near(e2e::dominantColor(session().grabScreen(), list), Qt::white, 6); }, 10000))
        << "no add-filter browser: " << session().screenshot(QStringLiteral("no-browser")).toStdString();
    session().screenshot(QStringLiteral("browser"));
    session().type(QStringLiteral("expo"));
    session().key(QStringLiteral("Down"));
    settledColour(sample);
    session().screenshot(QStringLiteral("found"));
    session().key(QStringLiteral("Return"));
    settledColour(sample);
    session().screenshot(QStringLiteral("added"));
    // Exposure 0 changes nothing yet.
    EXPECT_TRUE(near(settledColour(sample), inverted, 30))
        << settledColour(sample).name().toStdString() << " vs " << inverted.name().toStdString();

    // −100 % (one stop down) darkens the inverted, pale canvas, −200 % more; Edit > Undo goes back to
    // one stop.
    const QPoint field = topRight + firstFieldFromTopRight;
    typeIntoField(field, QStringLiteral("-100"));
    QColor oneStop;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return brightness(c) < brightness(inverted) - 60; }, &oneStop))
        << "the typed exposure did not darken the canvas: " << oneStop.name().toStdString() << " "
        << session().screenshot(QStringLiteral("no-exposure")).toStdString();
    oneStop = settledColour(sample);
    session().screenshot(QStringLiteral("one-stop"));
    typeIntoField(field, QStringLiteral("-200"));
    QColor twoStops;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return brightness(c) < brightness(oneStop) - 40; }, &twoStops))
        << session().screenshot(QStringLiteral("no-second-value")).toStdString();
    undoThroughTheEditMenu();
    QColor undone;
    ASSERT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return near(c, oneStop); }, &undone))
        << "Undo did not bring back one stop: " << undone.name().toStdString() << " "
        << session().screenshot(QStringLiteral("undone")).toStdString();
    session().screenshot(QStringLiteral("undone"));

    // Saved as an Orvia document: the stored composite is the filtered picture.
    const QString saved = session().filePath(QStringLiteral("harbour.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    ASSERT_FALSE(file.composite.isNull());
    const QColor stored = file.composite.pixelColor(file.composite.width() / 4, file.composite.height() / 4);
    EXPECT_TRUE(near(stored, oneStop, 30))
        << stored.name().toStdString() << " vs " << oneStop.name().toStdString();

    // Closed and opened again: both filters are still drawn.
    session().display().requestClose(session().windowTitled(QStringLiteral("harbour")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("harbour")))
        << "the saved document's window stayed open";
    ASSERT_TRUE(openFromFileManager({saved}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^harbour\\.orvia")).id, 0u);
    QColor reopened;
    EXPECT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return near(c, oneStop, 16); }, &reopened))
        << "the reopened document does not show both filters: " << reopened.name().toStdString() << " "
        << session().screenshot(QStringLiteral("reopened")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
}

} // namespace
