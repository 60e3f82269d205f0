// The brush-outline cursors of the painting tools: a ring (or the square eraser's square) of the
// brush's size on screen, white at 70 % over a soft black shadow, drawn into an 8-bit premultiplied
// bitmap. The last cursor is cached by its key, since cursor rectangles are rebuilt often; a request
// that asks for the drawing context always draws anew (the clone tools draw into it).
#include "window/GVBrushCursor.h"
#include "window/GVToolPaletteController.h"

#include "cg/BitmapContext.h"
#include "foundation/GVNamedResources.h"
#include "foundation/KLDrawContext.h"
#include "foundation/NSCursorAdditions.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {

// One set of values shared by all callers: the screen measurement and divider that limit the
// outline's size, and a cache of one cursor. The key covers only the request's arguments, so a
// change of measurement or divider has to drop the cached cursor as well.
struct BrushCursorState {
    bool measured = false;
    double largestSide = 0;
    double divider = 1.0;
    QString lastKey;
    GVBrushCursorPtr lastCursor;
};

BrushCursorState &state() {
    static BrushCursorState s;
    return s;
}

// Takes the longest width or height among the screens on the first call and keeps it, so screens
// attached later don't count until the measurement is reset. With no screens the side is 0, which
// leads to the tiny cursor.
void measureOnce() {
    auto &s = state();
    if (s.measured) return;
    s.measured = true;
    double largest = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect frame = screen->geometry();
        largest = std::max({largest, double(frame.width()), double(frame.height())});
    }
    s.largestSide = largest;
    s.divider = std::max(1.0, s.divider);
}

// A separable box blur of the alpha channel, run three times (close to a Gaussian of the radius).
QImage blurredAlpha(const QImage &source, int radius) {
    const int w = source.width(), h = source.height();
    std::vector<float> a(size_t(w) * h), tmp(a.size());
    for (int y = 0; y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < w; ++x)
            a[size_t(y) * w + x] = qAlpha(row[x]) / 255.0f;
    }
    // The radius is halved for each box, at least 1, because the passes add up: radius 2 gives a
    // box 3 pixels wide, and three passes spread the alpha by up to 3 pixels.
    const int r = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int k = -r; k <= r; ++k) {
                    const int xx = x + k;
                    // Samples outside the image count as transparent while the divisor stays the
                    // full box width, so the shadow fades towards the border.
                    if (xx >= 0 && xx < w) sum += a[size_t(y) * w + xx];
                }
                tmp[size_t(y) * w + x] = sum / float(2 * r + 1);
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int k = -r; k <= r; ++k) {
                    const int yy = y + k;
                    if (yy >= 0 && yy < h) sum += tmp[size_t(yy) * w + x];
                }
                a[size_t(y) * w + x] = sum / float(2 * r + 1);
            }
    }
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        // Black has zero colour channels, so any alpha makes a valid premultiplied pixel.
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(a[size_t(y) * w + x] * 255)), 0, 255));
    }
    return shadow;
}

// The tiny brush cursor for brushes too small to outline.
GVBrushCursorPtr tinyBrushCursor() {
    static GVBrushCursorPtr cursor = [] {
        const ns::CursorPtr tiny = gv_tinyBrushCursor();
        const QPixmap image = tiny->image();
        return std::make_shared<const GVBrushCursor>(
            image, QPointF(8, 8), QSizeF(image.deviceIndependentSize()), QStringLiteral("cursor-tiny-brush"));
    }();
    return cursor;
}

} // namespace

// A side of 0 or less clears the measured flag, so the next use measures the screens again. The
// divider is held at 1 or more, so it can only shrink an outline.
void GVBrushCursorSetMeasurements(double largestScreenSide, double accessibilityDivider) {
    auto &s = state();
    s.measured = largestScreenSide > 0;
    s.largestSide = largestScreenSide;
    s.divider = std::max(1.0, accessibilityDivider);
    s.lastKey.clear();
    s.lastCursor.reset();
}

double GVBrushCursorLargestScreenSide() {
    measureOnce();
    return state().largestSide;
}

double GVBrushCursorAccessibilityDivider() {
    return state().divider;
}

GVBrushCursorPtr GVToolPaletteController::cursorWithBrushSize(double size, double scale, double retinaScale,
                                                              bool crossOut, bool square) {
    return cursorWithBrushSize(size, scale, retinaScale, crossOut, square, true, nullptr);
}

GVBrushCursorPtr
GVToolPaletteController::cursorWithBrushSize(double size, double scale, double retinaScale, bool crossOut,
                                             bool square, bool fill,
                                             std::shared_ptr<KLDrawContext> *getDrawContext) {
    // Returns before the measurement and the cache, so it neither uses nor replaces the last
    // cursor.
    if (crossOut) {
        const QPixmap image = GVImageNamed(QStringLiteral("crossout_icon"));
        return std::make_shared<const GVBrushCursor>(
            image, QPointF(12, 12), QSizeF(image.deviceIndependentSize()), QStringLiteral("crossout_icon"));
    }
    measureOnce();
    auto &s = state();
    // The outline's side in device pixels, capped at about two thirds of the longest screen side.
    // Size 20 at scale 2 on a 1440-point screen with retina scale 2 gives min(40, 1919.8) = 40
    // with a divider of 1.
    const double d = std::floor(std::min(size * scale, s.largestSide * 0.6666 * retinaScale)) / s.divider;
    // NaN fails both comparisons, so it needs its own test before the conversions to int below.
    if ((d < 5 && retinaScale > 1) || d < 3 || std::isnan(d)) return tinyBrushCursor();

    const QString key =
        QString::asprintf("%f-%f-%f-%d-%d-%d", size, scale, retinaScale, 0, int(square), int(fill));
    if (!getDrawContext && key == s.lastKey && s.lastCursor) return s.lastCursor;
    s.lastKey = key;

    // Leaves 3 pixels on each side of the outline for the stroke and shadow.
    int t = int(6 + d);
    QPointF offset(0, 0);
    if (retinaScale > 1) {
        // An even side gives a whole number of points at retina scale 2: d = 41 makes 47, cut to
        // 46, or 23 points.
        t -= t % 2;
        offset = QPointF(0, -2);
    }
    auto drawContext = KLDrawContext::drawContextWithSize(QSizeF(t, t), 1.0);
    if (!drawContext) return tinyBrushCursor();

    const float r = float(d) / 2.0f;
    // Half a pixel for an odd side, which puts the ring's centre on the hot spot. With d = 7, r is
    // 3.5 and t is 13; the centre (6, 7) flips to (6, 6), and the hot spot is 3 + 3.5 - 0.5 = 6.
    const float w = (long long)(d) % 2 == 1 ? 0.5f : 0.0f;
    const float margin = 3.0f;
    QPainterPath outline;
    if (square) {
        const QRectF inner(2, 3, d, d);
        outline.addRect(inner.adjusted(-0.5, -0.5, 0.5, 0.5));
        // The square starts at x = 2, not at the 3-pixel margin, hence the step left.
        offset += QPointF(-1, 1);
    } else {
        const QPointF centre(r + margin - w, r + margin + w);
        // The extra half pixel keeps the one-pixel stroke outside the brush's edge: for d = 8 it
        // covers radii 4 to 5.
        outline.addEllipse(centre, r + 0.5, r + 0.5);
    }

    // QPainter is y-down: draw through a flip so that the path's y-up coordinates land as drawn.
    const cg::BitmapContextRef &bitmap = drawContext->context();
    // Wraps the context's own memory, so the painting lands in the context, which must outlive
    // this image.
    QImage target(bitmap->data(), t, t, int(bitmap->bytesPerRow()), QImage::Format_ARGB32_Premultiplied);
    const QTransform flip(1, 0, 0, -1, 0, t);
    {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(flip);
        if (fill) painter.fillPath(outline, QColor::fromRgbF(0, 0, 0, 0.08f));
        // The shadow: the outline's coverage blurred by 2, in black, under the stroke.
        QImage strokeMask(t, t, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, and leftovers would blur into the shadow.
        strokeMask.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the mask is read.
            QPainter mask(&strokeMask);
            mask.setRenderHint(QPainter::Antialiasing);
            mask.setTransform(flip);
            mask.strokePath(outline, QPen(Qt::black, 1));
        }
        // The mask was already drawn through the flip; drawing it with the flip still set would
        // mirror it back.
        painter.resetTransform();
        painter.drawImage(0, 0, blurredAlpha(strokeMask, 2));
        painter.setTransform(flip);
        painter.strokePath(outline, QPen(QColor::fromRgbF(1, 1, 1, 0.7f), 1));
    }

    QImage picture = drawContext->NSImage();
    picture.setDevicePixelRatio(retinaScale);
    const float hot = 3.0f + r - w;
    // Bitmap pixels become points, matching the picture's device pixel ratio. For a round brush
    // with d = 40 at retina scale 2, hot is 23 and the offset (0, -2), giving (11.5, 10.5) in a
    // 23-point cursor.
    const QPointF hotSpot((offset.x() + hot) / retinaScale, (offset.y() + hot) / retinaScale);
    auto cursor = std::make_shared<const GVBrushCursor>(QPixmap::fromImage(picture), hotSpot,
                                                        QSizeF(t / retinaScale, t / retinaScale),
                                                        QString::asprintf("%f", double(r)));
    if (getDrawContext) *getDrawContext = drawContext;
    // Stored even when the context was asked for, so a later plain request with the same key gets
    // this cursor.
    s.lastCursor = cursor;
    return cursor;
}
