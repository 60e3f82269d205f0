// Choosing a colour: a click on the tool palette's fill well opens the program's colour picker beside
// it (the hue ring round the saturation-brightness square, the sliders and the saved swatches); a
// colour typed into its hexadecimal field becomes the fill colour at once, Escape closes it, and the
// paint bucket then fills the photo with that colour. The wheel-style button swaps the square for a
// hue-saturation disc with a value slider. The eyedropper picks a colour off the photo through the
// canvas loupe, and a click on a saved swatch makes its colour the fill colour.
#include "Journey.h"

#include <QImage>

namespace {

class ColourPickerJourney : public Journey {
protected:
    // The tool palette's places in the window's client area: the paint bucket's button and the centre
    // of the fill-and-stroke wells below the tool buttons.
    static constexpr QPoint bucketButton{21, 297};
    static constexpr QPoint fillWell{21, 556};

    // How many pixels of two images of one size differ clearly (every fourth row and column).
    static int changedPixels(const QImage &a, const QImage &b) {
        int n = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); y += 4)
            for (int x = 0; x < std::min(a.width(), b.width()); x += 4) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                        std::abs(p.blue() - q.blue()) >
                    30)
                    ++n;
            }
        return n;
    }

    // How many pixels of the screen rectangle are strongly saturated (the hue ring or disc).
    static int saturatedPixels(const QImage &screen, const QRect &area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2) {
                const QColor c = screen.pixelColor(x, y);
                if (c.hsvSaturation() > 200 && c.value() > 200) ++n;
            }
        return n;
    }

    // The red swatch of the seed row: a pure red pixel with the pure green and blue of the next two
    // swatches 14 pixels apart to its right (the photo's grain holds no pure colours).
    static QPoint redSwatch(const QImage &screen, const QRect &area) {
        const auto is = [&](int x, int y, QRgb rgb) {
            return x >= 0 && x < screen.width() && y >= 0 && y < screen.height() &&
                   (screen.pixel(x, y) & 0xffffff) == (rgb & 0xffffff);
        };
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (is(x, y, qRgb(255, 0, 0)) && is(x + 14, y, qRgb(0, 255, 0)) &&
                    is(x + 28, y, qRgb(0, 0, 255)))
                    return QPoint(x + 3, y + 3);
        return {};
    }

    // Waits until the canvas loupe stands in for the pointer at this point of the screen: a window of
    // the program other than the document window, centred there (it follows the pointer). The
    // eyedropper's button opens the loupe only once the document window has the keyboard, which on a
    // busy machine comes a while after the press; a click before that reaches the canvas's tool.
    bool loupeCentredAt(QPoint point, uint32_t documentWindow) {
        return E2ESession::waitUntil(
            [&] {
                for (const X11Display::Window &shown : session().windows())
                    if (shown.id != documentWindow && shown.geometry.width() >= 100 &&
                        (shown.geometry.center() - point).manhattanLength() <= 4)
                        return true;
                return false;
            },
            15000);
    }

    bool wellIs(QPoint well, const std::function<bool(const QColor &)> &test, QColor *seen) {
        return E2ESession::waitUntil(
            [&] {
                *seen = session().grabScreen().pixelColor(well);
                return test(*seen);
            },
            8000);
    }
};

TEST_F(ColourPickerJourney, TheFillWellsPickerChoosesTheColourThePaintBucketPours) {
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const QString title = QStringLiteral("^harbour\\.jpg");
    const X11Display::Window window = session().windowTitled(title);
    ASSERT_NE(window.id, 0u);
    const QPoint origin = window.geometry.topLeft();

    // The paint bucket (its fill colour is the fill well's), then the fill well.
    session().click(origin + bucketButton);
    const QRect beside(origin.x() + fillWell.x() + 20, origin.y() + fillWell.y() - 300, 420, 600);
    const QImage closed = session().grabSettledScreen().copy(beside);
    session().click(origin + fillWell);
    // The picker shows beside the wells: a ring of every hue.
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return saturatedPixels(session().grabScreen(), beside) > 2000; }, 10000))
        << "no colour picker beside the fill well: "
        << session().screenshot(QStringLiteral("no-picker")).toStdString();
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("picker"));

    // The hexadecimal field has the keyboard: a colour typed there becomes the fill colour.
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("#e01020"));
    session().key(QStringLiteral("Return"));
    const QColor chosen(0xe0, 0x10, 0x20);
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            const QColor well = session().grabScreen().pixelColor(origin + fillWell);
            return std::abs(well.red() - chosen.red()) < 8 && std::abs(well.green() - chosen.green()) < 8 &&
                   std::abs(well.blue() - chosen.blue()) < 8;
        },
        8000))
        << "the fill well did not take the colour: "
        << session().screenshot(QStringLiteral("typed")).toStdString();
    session().screenshot(QStringLiteral("typed"));

    // The disc style: the square gives way to a hue-saturation disc (saturated pixels fill it).
    const int before = saturatedPixels(session().grabScreen(), beside);
    session().key(QStringLiteral("Tab"));
    session().key(QStringLiteral("Tab"));
    session().key(QStringLiteral("space"));
    E2ESession::waitUntil([&] { return saturatedPixels(session().grabScreen(), beside) > before * 2; }, 5000);
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("disc"));

    // Escape closes the picker; the bucket pours the colour into the photo's quarter under the click.
    session().key(QStringLiteral("Escape"));
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return changedPixels(session().grabScreen().copy(beside), closed) < 100; }, 5000))
        << "the picker stayed open: " << session().screenshot(QStringLiteral("still-open")).toStdString();
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    ASSERT_FALSE(place.isEmpty());
    session().click(place.topLeft() + QPoint(place.width() / 4, place.height() / 4));
    // The bucket's tolerance leaves a few speckles of the photo's grain: most of the quarter counts.
    const QRect quarter(place.topLeft(), place.size() / 2);
    int pouredPixels = 0;
    E2ESession::waitUntil(
        [&] {
            pouredPixels = e2e::countColor(session().grabSettledScreen().copy(quarter), chosen);
            return pouredPixels > quarter.width() * quarter.height() * 8 / 10;
        },
        15000);
    EXPECT_GT(pouredPixels, quarter.width() * quarter.height() * 8 / 10)
        << "the bucket did not pour the chosen colour: "
        << session().screenshot(QStringLiteral("poured")).toStdString();
    session().screenshot(QStringLiteral("poured"));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(ColourPickerJourney, TheEyedropperPicksOffThePhotoAndASwatchChoosesItsColour) {
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1600, 1200), 1);
    ASSERT_TRUE(launchWithPhoto(photo, 1, 4.0 / 3.0, 0.1));
    const X11Display::Window window = session().windowTitled(QStringLiteral("^harbour\\.jpg"));
    ASSERT_NE(window.id, 0u);
    const QPoint origin = window.geometry.topLeft();
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(1)).bounds;
    ASSERT_FALSE(place.isEmpty());

    session().click(origin + fillWell);
    const QRect beside(origin.x() + fillWell.x() + 20, origin.y() + fillWell.y() - 300, 420, 600);
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return saturatedPixels(session().grabScreen(), beside) > 2000; }, 10000))
        << "no colour picker: " << session().screenshot(QStringLiteral("no-picker")).toStdString();
    session().grabSettledScreen();
    // The keyboard is in the hexadecimal field; the eyedropper is the third button after it.
    session().key(QStringLiteral("Tab"));
    session().key(QStringLiteral("Tab"));
    session().key(QStringLiteral("Tab"));
    session().key(QStringLiteral("space"));
    // The loupe follows the pointer over the photo's bottom-right quarter (blue); a click takes the
    // colour under its centre.
    const QPoint blue(place.left() + place.width() * 3 / 4, place.top() + place.height() * 3 / 4);
    session().moveMouse(blue + QPoint(-20, -20));
    session().moveMouse(blue);
    ASSERT_TRUE(loupeCentredAt(blue, window.id))
        << "no loupe at the pointer: " << session().screenshot(QStringLiteral("no-loupe")).toStdString();
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("loupe"));
    session().click(blue);
    QColor well;
    EXPECT_TRUE(wellIs(
        origin + fillWell,
        // The photo's blue (45, 75, 205) with its light and grain, not the pure blue of a swatch.
        [](const QColor &c) {
            return c.blue() > 150 && c.red() > 15 && c.red() < 110 && c.green() > 40 && c.green() < 130;
        },
        &well))
        << "the sampled colour did not reach the fill well: " << well.name().toStdString() << " "
        << session().screenshot(QStringLiteral("sampled")).toStdString();
    session().screenshot(QStringLiteral("sampled"));

    // The picker stayed open (as a window of its own now): a click on its red swatch, the sixth of
    // the seed, makes red the fill colour.
    const QRect around(origin.x() + fillWell.x(), origin.y() + fillWell.y() - 360, 480, 700);
    QPoint swatch;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            swatch = redSwatch(session().grabScreen(), around);
            return !swatch.isNull();
        },
        5000))
        << "the picker closed: " << session().screenshot(QStringLiteral("closed")).toStdString();
    session().click(swatch);
    EXPECT_TRUE(wellIs(
        origin + fillWell,
        // Red; the document window is not the active one now, and its palette shows the well paler.
        [](const QColor &c) {
            return c.red() > 200 && c.green() < 160 && std::abs(c.green() - c.blue()) < 24 &&
                   c.red() - c.green() > 90;
        },
        &well))
        << "the swatch's colour did not reach the fill well: " << well.name().toStdString() << " "
        << session().screenshot(QStringLiteral("swatch")).toStdString();
    session().screenshot(QStringLiteral("swatch"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
