// Opening an SVG drawing with Alt held: the drawing becomes a bitmap document of its own size, and
// pictures it names outside its data (a file in a sibling folder) are not loaded.
#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

class SVGJourney : public Journey {};

TEST_F(SVGJourney, AltOpeningAnSVGMakesABitmapDocumentOfItsSize) {
    QDir(session().filePath(QString())).mkpath(QStringLiteral("pictures"));
    QImage green(64, 64, QImage::Format_RGB32);
    green.fill(QColor(0, 200, 0));
    ASSERT_TRUE(green.save(session().filePath(QStringLiteral("pictures/green.png"))));
    QDir(session().filePath(QString())).mkpath(QStringLiteral("drawings"));
    const QString drawing = session().filePath(QStringLiteral("drawings/halves.svg"));
    QFile file(drawing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Red on the left, blue on the right; the picture would cover the middle if it were loaded.
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "width=\"320\" height=\"200\">"
               "<rect width=\"160\" height=\"200\" fill=\"#d02020\"/>"
               "<rect x=\"160\" width=\"160\" height=\"200\" fill=\"#2040d0\"/>"
               "<image x=\"128\" y=\"68\" width=\"64\" height=\"64\" xlink:href=\"../pictures/green.png\"/>"
               "</svg>");
    file.close();

    ASSERT_NE(launchAndWaitForWindow({}, QStringLiteral("^Orvia$")).id, 0u);
    session().holdKey(QStringLiteral("alt"), true);
    const bool handed = openFromFileManager({drawing});
    const X11Display::Window window = session().waitForWindow(QStringLiteral("^Untitled"));
    session().holdKey(QStringLiteral("alt"), false);
    ASSERT_TRUE(handed);
    ASSERT_NE(window.id, 0u) << "no bitmap document window after the Alt-open";
    session().screenshot(QStringLiteral("rasterised-svg"));

    // At 100 % the canvas shows both halves whole, side by side, and nothing of the outside picture.
    const QRect red =
        waitForSolidRect(QStringLiteral("^Untitled"), QColor(0xd0, 0x20, 0x20), QSize(150, 190));
    const QRect blue =
        waitForSolidRect(QStringLiteral("^Untitled"), QColor(0x20, 0x40, 0xd0), QSize(150, 190));
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    EXPECT_NEAR(red.width(), 160, 2);
    EXPECT_NEAR(red.height(), 200, 2);
    EXPECT_NEAR(blue.width(), 160, 2);
    EXPECT_NEAR(blue.left() - red.left(), 160, 2);
    const QImage screen = session().grabScreen();
    int greenPixels = 0;
    for (int y = red.top(); y <= red.bottom(); ++y)
        for (int x = red.left(); x <= blue.right(); ++x)
            if (QColor(screen.pixel(x, y)) == QColor(0, 200, 0)) ++greenPixels;
    EXPECT_EQ(greenPixels, 0);
}

} // namespace
