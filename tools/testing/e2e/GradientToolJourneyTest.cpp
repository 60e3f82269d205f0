// A person picks the gradient tool (G): its option palette shows the gradient editor strip and, under
// it, the grid of saved gradients. A click on the rainbow preset makes it the palette's gradient, a
// drag over the photo paints it; the strip's context menu "Add Current Gradient" adds it to the grid
// as a new swatch; Edit > Undo takes the painted gradient back.
#include "Journey.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr double photoRatio = 4.0 / 3.0;

class GradientToolJourney : public Journey {
protected:
    // A pure green pixel: only the rainbow swatch (and a strip showing it) has them in the palette.
    static bool pureGreen(const QColor &c) {
        const int hue = c.hsvHue();
        return hue >= 100 && hue <= 140 && c.hsvSaturation() > 190 && c.value() > 190;
    }
    // The centre of the pure green pixels in the area; none when there are too few.
    static std::optional<QPoint> greenSpot(const QImage &screen, const QRect &area) {
        qint64 sx = 0, sy = 0, n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (pureGreen(screen.pixelColor(x, y))) sx += x, sy += y, ++n;
        if (n < 12) return std::nullopt;
        return QPoint(int(sx / n), int(sy / n));
    }
    // How many of twelve hue sectors the strongly coloured pixels of the row cover.
    static int hueSectors(const QImage &screen, int y, int left, int right) {
        std::array<bool, 12> seen{};
        for (int x = left; x <= right; x += 2) {
            const QColor c = screen.pixelColor(x, y);
            if (c.hsvSaturation() > 150 && c.value() > 120 && c.hsvHue() >= 0)
                seen[size_t(c.hsvHue() / 30)] = true;
        }
        return int(std::count(seen.begin(), seen.end(), true));
    }
};

TEST_F(GradientToolJourney, APresetIsChosenPaintedAddedToTheGridAndUndone) {
    const QString name = QStringLiteral("harbour.jpg");
    const QString photo = writeCameraJpeg(name, QSize(1600, 1200), 5);
    ASSERT_TRUE(launchWithPhoto(photo, 5, photoRatio, 0.1));
    const QString title = QStringLiteral("^") + QRegularExpression::escape(name);
    const X11Display::Window window = session().windowTitled(title);
    ASSERT_NE(window.id, 0u);
    const QRect place = e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(5)).bounds;
    ASSERT_FALSE(place.isEmpty());
    // The option palette's column at the window's right edge, down to below the preset grid.
    const QRect column(window.geometry.right() - 300, window.geometry.top() + 40, 295, 320);

    // G picks the gradient tool; its palette shows the grid of presets, the rainbow among them.
    session().moveMouse(place.center());
    session().key(QStringLiteral("g"));
    std::optional<QPoint> rainbow;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            rainbow = greenSpot(session().grabScreen(), column);
            return rainbow.has_value();
        },
        10000))
        << "no preset grid in the gradient palette: "
        << session().screenshot(QStringLiteral("no-presets")).toStdString();
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("gradient-palette"));
    // The strip above the grid still shows the default black-to-white gradient: no green in it.
    const QRect strip(column.left(), column.top(), column.width(), rainbow->y() - 30 - column.top());
    EXPECT_FALSE(greenSpot(session().grabScreen(), strip)) << "the strip already shows colours";
    // The rainbow is the fifth preset and the radial one the sixth: the seventh place is empty.
    const QRect seventh(rainbow->x() + 2 * 35 - 8, rainbow->y() - 8, 16, 16);
    EXPECT_FALSE(greenSpot(session().grabScreen(), seventh.adjusted(-4, -4, 4, 4)));

    // A click on the rainbow preset: the strip shows it.
    session().click(*rainbow);
    std::optional<QPoint> stripGreen;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            stripGreen = greenSpot(session().grabScreen(), strip);
            return stripGreen.has_value();
        },
        8000))
        << "the strip did not take the preset: "
        << session().screenshot(QStringLiteral("no-strip-change")).toStdString();
    session().screenshot(QStringLiteral("preset-chosen"));

    // Dragged across the photo, the tool paints the rainbow: every hue along the drag's line.
    const int y = place.center().y();
    const QImage before = session().grabSettledScreen();
    const int photoHues = hueSectors(before, y, place.left() + 4, place.right() - 4);
    session().drag(QPoint(place.left() + 20, y), QPoint(place.right() - 20, y), 16);
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return hueSectors(session().grabScreen(), y, place.left() + 4, place.right() - 4) >= 6; },
        10000))
        << "the photo does not show the rainbow (" << photoHues
        << " hues before): " << session().screenshot(QStringLiteral("not-painted")).toStdString();
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("painted"));

    // The strip's context menu adds the gradient to the grid: a seventh swatch, the rainbow again.
    ASSERT_TRUE(openContextMenuAt(*stripGreen))
        << "no context menu on the strip: " << session().screenshot(QStringLiteral("no-menu")).toStdString();
    session().screenshot(QStringLiteral("strip-menu"));
    session().click(QPoint(stripGreen->x() + 60, stripGreen->y() + 12));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return greenSpot(session().grabScreen(), seventh.adjusted(-4, -4, 4, 4)).has_value(); }, 8000))
        << "no new swatch in the grid: " << session().screenshot(QStringLiteral("not-added")).toStdString();
    session().screenshot(QStringLiteral("preset-added"));

    // Edit > Undo takes the painted gradient back: the photo's few hues again.
    undoThroughTheEditMenu();
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            return hueSectors(session().grabScreen(), y, place.left() + 4, place.right() - 4) <= photoHues;
        },
        10000))
        << "Undo did not take the gradient back: "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
    session().screenshot(QStringLiteral("undone"));
}

} // namespace
