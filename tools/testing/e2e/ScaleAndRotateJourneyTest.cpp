// Scaling and turning a photo: Layer > Scale and Rotate (Ctrl+T) puts the box and its knobs around
// the photo, the bottom-right knob dragged inwards makes it smaller, a drag beside the box turns it by
// about 30° with one angle bubble following the pointer, Return applies; Undo brings the whole photo
// back, Redo the turned one; saved, closed and opened again the photo stays turned.
#include "Journey.h"
#include "OrviaFile.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QStringList>
#include <cmath>
#include <vector>

namespace {

class ScaleAndRotateJourney : public Journey {
protected:
    static constexpr int kQuarters = 6;
    const e2e::Quarters quarters = e2e::photoQuarters(kQuarters);

    int shownPixels(const QString &title) { return shownPhotoPixels(title, quarters); }
    QRect photoPlace(const QString &title) { return photoPlaceIn(title, quarters); }
    // The point turned about the centre by the degrees, clockwise on the screen (y down).
    static QPoint turned(QPointF p, QPointF centre, double degrees) {
        const double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
        const QPointF d = p - centre;
        return (centre + QPointF(d.x() * c - d.y() * s, d.x() * s + d.y() * c)).toPoint();
    }
    static bool near(QColor a, QColor b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }
    // The angle bubbles shown in the area: without a compositing manager the bubble's window shows as
    // a black box around its light rounded label, so each bubble is a patch of black pixels about the
    // bubble's size (the frame's dashes and the photo hold no patch that large).
    static QList<QRect> bubblesIn(const QImage &screen, const QRect &area) {
        const QRect clipped = area & screen.rect();
        const int w = clipped.width(), h = clipped.height();
        std::vector<char> seen(size_t(std::max(0, w * h)), 0);
        auto black = [&](int x, int y) {
            const QRgb p = screen.pixel(clipped.x() + x, clipped.y() + y);
            return qRed(p) < 8 && qGreen(p) < 8 && qBlue(p) < 8;
        };
        QList<QRect> bubbles;
        std::vector<QPoint> stack;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (seen[size_t(y * w + x)] || !black(x, y)) continue;
                QRect box(x, y, 1, 1);
                int count = 0;
                stack.assign(1, QPoint(x, y));
                seen[size_t(y * w + x)] = 1;
                while (!stack.empty()) {
                    const QPoint p = stack.back();
                    stack.pop_back();
                    ++count;
                    box |= QRect(p, QSize(1, 1));
                    for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                        const QPoint q = p + d;
                        if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h) continue;
                        if (seen[size_t(q.y() * w + q.x())] || !black(q.x(), q.y())) continue;
                        seen[size_t(q.y() * w + q.x())] = 1;
                        stack.push_back(q);
                    }
                }
                if (box.width() >= 40 && box.height() >= 25 && count >= 300)
                    bubbles << box.translated(clipped.topLeft());
            }
        return bubbles;
    }
    static QString describe(const QList<QRect> &boxes) {
        QStringList list;
        for (const QRect &b : boxes)
            list << QStringLiteral("%1×%2 at %3,%4").arg(b.width()).arg(b.height()).arg(b.x()).arg(b.y());
        return list.join(QStringLiteral(", "));
    }
    bool isQuarterColour(QColor c) {
        for (const QColor &q : quarters)
            if (near(c, q, 60)) return true;
        return false;
    }
};

TEST_F(ScaleAndRotateJourney, AKnobDragAndATurnApplyUndoRedoAndStayInTheSavedFile) {
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1600, 1200), kQuarters);
    const QString title = QStringLiteral("^harbour\\.jpg");
    ASSERT_NE(launchAndWaitForWindow({photo}, title).id, 0u);
    ASSERT_TRUE(waitForCentredPhoto(title, kQuarters, 4.0 / 3.0, 0.1, true, QStringLiteral("opened")));
    const QRect place = photoPlace(title);
    ASSERT_GT(place.width(), 300);
    const int whole = shownPixels(title);

    // A click beside the picture gives the canvas the keys, then the command's shortcut.
    session().click(QPoint(place.right() + 25, place.center().y()));
    session().key(QStringLiteral("ctrl+t"));
    // The box's knobs appear at the photo's corners: a knob drag from the bottom-right corner
    // inwards to two thirds of the photo.
    session().grabSettledScreen();
    const QPoint knob = place.bottomRight() - QPoint(1, 1);
    const QPoint dropped(place.left() + place.width() * 2 / 3, place.top() + place.height() * 2 / 3);
    session().drag(knob, dropped, 16);
    ASSERT_TRUE(E2ESession::waitUntil([&] { return shownPixels(title) < whole * 6 / 10; }, 10000))
        << "the knob drag did not make the photo smaller: "
        << session().screenshot(QStringLiteral("not-scaled")).toStdString();
    session().screenshot(QStringLiteral("scaled"));

    // A drag beside the box, from below its bottom-right corner, clockwise by 30° about its centre.
    const QPointF centre = QRectF(QPointF(place.topLeft()), QPointF(dropped)).center();
    const QPointF start = centre + (QPointF(dropped) - centre) * 1.3;
    QList<QPoint> path;
    for (int step = 0; step <= 10; ++step)
        path << turned(start, centre, 3.0 * step);
    // Mid-drag one angle bubble follows the pointer, none left behind where it was.
    QRect around;
    for (const QPoint &p : path)
        around |= QRect(p, QSize(1, 1));
    around.adjust(-150, -150, 150, 150);
    QList<QRect> bubbles;
    session().drag(path, [&] {
        bubbles = bubblesIn(session().grabScreen(), around);
        session().screenshot(QStringLiteral("turning"));
    });
    EXPECT_EQ(bubbles.size(), 1) << "angle bubbles mid-drag: " << describe(bubbles).toStdString();
    session().grabSettledScreen();
    const QString turnedShot = session().screenshot(QStringLiteral("turned-with-box"));
    // Turned: the top-left corner of the box no longer holds the photo's top-left quarter.
    const QImage screen = session().grabScreen();
    EXPECT_FALSE(near(screen.pixelColor(place.topLeft() + QPoint(4, 4)), quarters[0], 40))
        << "the photo did not turn: " << turnedShot.toStdString();

    session().key(QStringLiteral("Return"));
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("applied"));
    const int applied = shownPixels(title);
    EXPECT_LT(applied, whole * 6 / 10) << "the applied photo is the smaller one";

    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil([&] { return shownPixels(title) > whole * 9 / 10; }, 10000))
        << "Undo did not bring the whole photo back: "
        << session().screenshot(QStringLiteral("not-undone")).toStdString();
    session().screenshot(QStringLiteral("undone"));
    session().key(QStringLiteral("ctrl+shift+z"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return shownPixels(title) < whole * 6 / 10; }, 10000))
        << "Redo did not turn it again: " << session().screenshot(QStringLiteral("not-redone")).toStdString();
    session().screenshot(QStringLiteral("redone"));

    const QString saved = session().filePath(QStringLiteral("harbour.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    EXPECT_EQ(file.imageSize, QSize(1600, 1200)) << "the canvas keeps its size";
    ASSERT_FALSE(file.composite.isNull());
    const QImage &c = file.composite;
    EXPECT_FALSE(isQuarterColour(c.pixelColor(c.width() - 20, c.height() - 20)))
        << "the bottom-right corner is empty after the scale";
    // Two thirds of the photo each way, turned inside the canvas: about 44 % of its area (less what
    // the turn carries past the canvas's edges).
    int photoPixels = 0;
    for (const QColor &q : quarters)
        photoPixels += e2e::countColor(c, q, 40);
    const double share = double(photoPixels) / (double(c.width()) * c.height());
    EXPECT_GT(share, 0.25) << "the turned photo is in the file";
    EXPECT_LT(share, 0.5) << "and it is the smaller one";

    session().display().requestClose(session().windowTitled(QStringLiteral("harbour")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("harbour")));
    ASSERT_TRUE(openFromFileManager({saved}));
    const QString reopened = QStringLiteral("^harbour\\.orvia");
    ASSERT_NE(session().waitForWindow(reopened).id, 0u);
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            const int n = shownPixels(reopened);
            return n > whole / 10 && n < whole * 6 / 10;
        },
        10000))
        << "the reopened document does not show the turned photo: "
        << session().screenshot(QStringLiteral("reopened")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
}

} // namespace
