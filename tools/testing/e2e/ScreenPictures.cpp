/*
 * Paints synthetic photos made of four coloured quarters and measures screen grabs, so that a
 * journey can tell whether such a photo is visible, whole and upright. The quarters chosen for a
 * photo go both into the painter and into the finder, which matches pixels by colour and records
 * counts, centres and bounds in screen coordinates. The verdict then works from those records
 * alone and does not look at the pixels again. The remaining helpers measure plain colour areas,
 * the margins around a picture and dark pixels, each from the image it is handed.
 */
#include "ScreenPictures.h"

#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <vector>

namespace e2e {

namespace {

// Any two of these differ by more than 96 in at least one channel, so no pixel can lie within 48
// of two of them. A new hue has to keep that distance, or findPhoto credits pixels to whichever
// quarter it tests first.
const QColor hues[4] = {QColor(205, 45, 40), QColor(45, 175, 70), QColor(45, 75, 205), QColor(215, 195, 50)};

bool near(QRgb pixel, const QColor &color, int tolerance) {
    return std::abs(qRed(pixel) - color.red()) <= tolerance &&
           std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

} // namespace

// The number picks one of the 24 orders of four hues by stepping through the permutations: 0 keeps
// the listed order, 1 gives 0, 1, 3, 2 and so swaps the bottom two, and 24 is the same as 0.
// Photos whose numbers differ within 0 to 23 can thus be told apart on the screen.
Quarters photoQuarters(int number) {
    std::array<int, 4> order{0, 1, 2, 3};
    for (int i = 0; i < number % 24; ++i)
        std::next_permutation(order.begin(), order.end());
    return {hues[order[0]], hues[order[1]], hues[order[2]], hues[order[3]]};
}

// The same size, quarters and seed give the same pixels, because the grain is drawn once per pixel
// in row order. Light stays between 0.89 and 1.05, so the strongest shift is that of a 215
// channel: 191 after shading and 184 after grain, 31 off its hue and still inside findPhoto's
// tolerance of 48.
QImage makeCameraPhoto(QSize size, const Quarters &quarters, unsigned seed) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const bool bottom = y >= h / 2;
        for (int x = 0; x < w; ++x) {
            // Quarters are indexed 0 top left, 1 top right, 2 bottom left, 3 bottom right; the
            // position checks in verdict rely on this order.
            const QColor &base = quarters[(bottom ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
            // Light falls from the top left; a slow ripple stands for the scene's own shapes.
            const double light = 0.92 + 0.1 * (1.0 - double(x + y) / (w + h)) +
                                 0.03 * std::sin(x * 0.013) * std::cos(y * 0.017);
            // One value from -7 to 7 is shared by the three channels, so grain changes the
            // brightness and hardly the hue.
            const int grain = int(random.bounded(15)) - 7;
            auto channel = [&](int value) { return std::clamp(int(value * light) + grain, 0, 255); };
            line[x] = qRgb(channel(base.red()), channel(base.green()), channel(base.blue()));
        }
    }
    return image;
}

// Works in two passes: the first classifies pixels and tallies them per row and column to find the
// picture's band, the second counts and averages only inside that band. Rows are read directly as
// QRgb, so the screen must have 32 bits per pixel.
PhotoOnScreen findPhoto(const QImage &screen, const QRect &area, const Quarters &quarters) {
    PhotoOnScreen found;
    const QRect rect = area & screen.rect();
    // The area is taken after clipping to the screen, so the fractions in verdict refer to visible
    // pixels only.
    found.area = rect.width() * rect.height();
    if (rect.isEmpty()) return found;
    // Which quarter each pixel's colour belongs to (-1: none).
    std::vector<signed char> kind(size_t(rect.width()) * size_t(rect.height()), -1);
    std::vector<int> columns(size_t(rect.width()), 0), rows(size_t(rect.height()), 0);
    for (int y = 0; y < rect.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(rect.top() + y)) + rect.left();
        for (int x = 0; x < rect.width(); ++x)
            for (int q = 0; q < 4; ++q)
                if (near(line[x], quarters[q], 48)) {
                    kind[size_t(y) * size_t(rect.width()) + size_t(x)] = char(q);
                    ++columns[size_t(x)];
                    ++rows[size_t(y)];
                    break;
                }
    }
    // The picture is the band of rows and columns full of its colours; small copies of it elsewhere
    // in the window (a layer's thumbnail, the navigator) are left out.
    auto band = [](const std::vector<int> &counts, int &first, int &last) {
        // A line belongs to the band when it holds at least three tenths of the fullest line's
        // count. With a peak of 600 the limit is 180, so columns crossing only a 60 pixel high
        // thumbnail drop out. Gaps between the first and last such line are kept, and a peak below
        // 8 counts as no picture.
        const int peak = *std::max_element(counts.begin(), counts.end());
        first = -1;
        last = -1;
        if (peak < 8) return;
        for (int i = 0; i < int(counts.size()); ++i)
            if (counts[size_t(i)] >= peak * 3 / 10) {
                if (first < 0) first = i;
                last = i;
            }
    };
    int left, right, top, bottom;
    band(columns, left, right);
    band(rows, top, bottom);
    if (left < 0 || top < 0) return found;
    found.bounds = QRect(QPoint(left, top), QPoint(right, bottom)).translated(rect.topLeft());
    std::array<double, 4> sumX{}, sumY{};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (const int q = kind[size_t(y) * size_t(rect.width()) + size_t(x)]; q >= 0) {
                ++found.counts[size_t(q)];
                sumX[size_t(q)] += x + rect.left();
                sumY[size_t(q)] += y + rect.top();
            }
    // A quarter without pixels keeps its initial centre, which also avoids dividing by zero.
    for (int q = 0; q < 4; ++q)
        if (found.counts[q] > 0)
            found.centres[q] = QPointF(sumX[q] / found.counts[q], sumY[q] / found.counts[q]);
    return found;
}

bool PhotoOnScreen::shows(double expectedRatio, double minimumFraction, QString *why) const {
    return verdict(expectedRatio, minimumFraction, why) == Verdict::Shows;
}

// The checks run from coarse to fine, and Cut is reached only when all quarters are present, large
// enough and in place but the proportions are off. The reason is written only on failure; on Shows
// the caller's string stays as it was.
PhotoOnScreen::Verdict PhotoOnScreen::verdict(double expectedRatio, double minimumFraction,
                                              QString *why) const {
    auto fail = [&](const QString &reason, Verdict verdict = Verdict::Missing) {
        if (why) *why = reason + QStringLiteral(" (") + describe() + QStringLiteral(")");
        return verdict;
    };
    int total = 0;
    // For an area of 100000 pixels and a fraction of 0.1, each quarter needs 1000 pixels while all
    // four together need 10000, so one weak quarter is tolerated if the others make up for it.
    for (int q = 0; q < 4; ++q) {
        // Each quarter is a quarter of the picture: grain and edges leave most of it recognisable.
        if (counts[q] < area * minimumFraction / 4 * 0.4)
            return fail(QStringLiteral("quarter %1 of the photo is missing or too small").arg(q));
        total += counts[q];
    }
    if (total < area * minimumFraction)
        return fail(QStringLiteral("the photo covers too little of the window"));
    // Top left is left of top right and above bottom left, and so on: the picture is neither flipped
    // nor turned.
    if (!(centres[0].x() < centres[1].x() && centres[2].x() < centres[3].x() &&
          centres[0].y() < centres[2].y() && centres[1].y() < centres[3].y()))
        return fail(QStringLiteral("the photo's quarters are out of place"));
    // The ratio may be off by 8 percent: for an expected 4:3, about 1.23 to 1.44 passes.
    const double ratio = double(bounds.width()) / std::max(1, bounds.height());
    if (std::abs(ratio / expectedRatio - 1.0) > 0.08)
        return fail(
            QStringLiteral("the photo shows with ratio %1 instead of %2").arg(ratio).arg(expectedRatio),
            Verdict::Cut);
    return Verdict::Shows;
}

QString PhotoOnScreen::describe() const {
    QString text = QStringLiteral("quarters");
    for (int q = 0; q < 4; ++q)
        text += QStringLiteral(" %1 px at (%2, %3)")
                    .arg(counts[q])
                    .arg(int(centres[q].x()))
                    .arg(int(centres[q].y()));
    return text + QStringLiteral("; bounds %1,%2 %3×%4 of an area of %5 px")
                      .arg(bounds.x())
                      .arg(bounds.y())
                      .arg(bounds.width())
                      .arg(bounds.height())
                      .arg(area);
}

// Each row extends a histogram of how many matching pixels end there in every column, and the
// largest rectangle under it is found with a stack. The result is empty when no pixel matches.
QRect largestRectOfColor(const QImage &image, QColor color, int tolerance) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width(), h = rgb.height();
    std::vector<int> heights(size_t(w) + 1, 0);
    QRect best;
    std::vector<int> stack;
    for (int y = 0; y < h; ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            heights[size_t(x)] = near(pixels[x], color, tolerance) ? heights[size_t(x)] + 1 : 0;
        // The largest rectangle under the histogram of this row.
        stack.clear();
        // The extra step at x = w has height 0 and flushes every column still on the stack. With
        // heights 2, 3, 3 it pops column 2, finds column 0 below it and so gets start 1, width 2,
        // height 3.
        for (int x = 0; x <= w; ++x) {
            const int height = x < w ? heights[size_t(x)] : 0;
            while (!stack.empty() && heights[size_t(stack.back())] >= height) {
                const int top = heights[size_t(stack.back())];
                stack.pop_back();
                const int start = stack.empty() ? 0 : stack.back() + 1;
                const int width = x - start;
                if (qint64(width) * top > qint64(best.width()) * best.height())
                    best = QRect(start, y - top + 1, width, top);
            }
            stack.push_back(x);
        }
    }
    return best;
}

// Margins are measured along the lines through the picture's middle, outwards from each side, and
// end at the first pixel that differs from the background. A side touching the image's edge gives
// 0.
MarginsInView marginsInView(const QImage &screen, const QRect &picture) {
    MarginsInView margins;
    const QImage rgb = screen.convertToFormat(QImage::Format_RGB32);
    auto isDark = [](QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; };
    const QPoint middle = picture.center();
    // From just outside the picture's edge in a direction: past up to two pixels of border, the
    // first pixel (answered through `first`) and how many in a row have the background's colour.
    auto run = [&](QPoint from, QPoint step, QColor *first) {
        QPoint p = from;
        for (int i = 0; i < 2 && rgb.rect().contains(p) && isDark(rgb.pixel(p)); ++i)
            p += step;
        if (first && rgb.rect().contains(p)) *first = QColor::fromRgb(rgb.pixel(p));
        int count = 0;
        while (rgb.rect().contains(p) && near(rgb.pixel(p), margins.background, 10)) {
            ++count;
            p += step;
        }
        return count;
    };
    QColor background;
    // This first walk only samples the background colour on the left; its count is dropped, since
    // the colour it would compare with is not set yet. It must come before the four measuring
    // walks.
    run(QPoint(picture.left() - 1, middle.y()), QPoint(-1, 0), &background);
    margins.background = background;
    margins.left = run(QPoint(picture.left() - 1, middle.y()), QPoint(-1, 0), nullptr);
    margins.right = run(QPoint(picture.right() + 1, middle.y()), QPoint(1, 0), nullptr);
    margins.top = run(QPoint(middle.x(), picture.top() - 1), QPoint(0, -1), nullptr);
    margins.bottom = run(QPoint(middle.x(), picture.bottom() + 1), QPoint(0, 1), nullptr);
    return margins;
}

QString MarginsInView::describe() const {
    return QStringLiteral("margins left %1, right %2, top %3, bottom %4 px of the background %5")
        .arg(left)
        .arg(right)
        .arg(top)
        .arg(bottom)
        .arg(background.name());
}

int countColor(const QImage &image, QColor color, int tolerance) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (near(line[x], color, tolerance)) ++count;
    }
    return count;
}

QColor dominantColor(const QImage &image, const QRect &rect) {
    QHash<QRgb, int> histogram;
    const QRect area = rect & image.rect();
    // Setting the alpha byte makes pixels that differ only in alpha fall into one histogram entry.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++histogram[image.pixel(x, y) | 0xff000000u];
    // An area outside the image leaves the histogram empty and gives black. Between equally
    // frequent colours the hash's iteration order decides.
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = histogram.cbegin(); it != histogram.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return QColor::fromRgb(best);
}

// Dark means a channel sum below 200: a grey of 60 counts with 180, a grey of 70 does not with
// 210. The area is clipped to the image, so it may reach past the edges.
int darkPixels(const QImage &image, const QRect &area) {
    int dark = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 200) ++dark;
        }
    return dark;
}

} // namespace e2e
