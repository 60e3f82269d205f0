#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <array>

// Test pictures the journeys open, and what the journeys look for on the screen.
namespace e2e {

// The four colours of a test photo's quarters: top left, top right, bottom left, bottom right.
using Quarters = std::array<QColor, 4>;

// The quarters of the photo of a given number: a different order of four hues far from any grey of the
// interface for each of 24 numbers, so that a window showing another file's picture is told apart.
Quarters photoQuarters(int number);

// A camera-like photo: four quarters of saturated hues, each with a soft light gradient and grain, so
// that it is no flat test card yet each quarter keeps its hue at every zoom.
QImage makeCameraPhoto(QSize size, const Quarters &quarters, unsigned seed);

// Where a test photo shows in a part of the screen.
struct PhotoOnScreen {
    std::array<int, 4> counts{};
    std::array<QPointF, 4> centres{};
    QRect bounds;
    int area = 0;

    // Whether all four quarters show, in their places, over at least `minimumFraction` of the area.
    bool shows(double expectedRatio, double minimumFraction, QString *why) const;
    // Shows; Cut: all four quarters in their places but not in the picture's proportions (part of it
    // hidden or drawn out of place); Missing: anything else.
    enum class Verdict { Shows, Cut, Missing };
    Verdict verdict(double expectedRatio, double minimumFraction, QString *why) const;
    QString describe() const;
};
PhotoOnScreen findPhoto(const QImage &screen, const QRect &area, const Quarters &quarters);

// The background of a view beside a picture shown in it: how far it reaches from each edge of the
// picture (past the picture's dark border line) along the picture's middle row and column. The
// background's colour is the one just left of the picture. A picture in the middle of its view has
// equal margins left and right and above and below; a fitted one nearly none along one axis.
struct MarginsInView {
    int left = 0, right = 0, top = 0, bottom = 0;
    QColor background;
    QString describe() const;
};
MarginsInView marginsInView(const QImage &screen, const QRect &picture);

// The largest axis-aligned rectangle of one colour (each channel within `tolerance`) in the image.
QRect largestRectOfColor(const QImage &image, QColor color, int tolerance = 6);

// How many pixels of the image have this colour (each channel within `tolerance`).
int countColor(const QImage &image, QColor color, int tolerance = 6);

// The most frequent colour in a rectangle of the image.
QColor dominantColor(const QImage &image, const QRect &rect);

// How many pixels of the rectangle (clipped to the image) are dark: the sum of their red, green and
// blue below 200, as black text anti-aliased over the test photo's colours is.
int darkPixels(const QImage &image, const QRect &area);

} // namespace e2e
