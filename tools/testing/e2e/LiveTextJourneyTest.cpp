// Copying text out of a picture: a picture of "HELLO" above "WORLD" (the recogniser tests' committed
// picture) opened, the Live Text tool chosen with T pressed four times (Text, Circle Text, Path Text,
// Live Text), the canvas dims except for the two lines found, a click on WORLD and a Shift-click on
// HELLO put "HELLO\nWORLD" on the clipboard, and Escape ends live text with the picture as it was.
#include "Journey.h"

#include <QFile>
#include <QImage>
#include <QThread>

namespace {

class LiveTextJourney : public Journey {
protected:
    static bool white(QRgb c) { return qRed(c) >= 245 && qGreen(c) >= 245 && qBlue(c) >= 245; }
    static bool dark(QRgb c) { return qGray(c) < 90; }

    // The picture on the screen (360 × 240 at 100 %): the runs of white about as wide as it, and the
    // rectangle they cover.
    static QRect pictureOn(const QImage &screen, const QRect &window) {
        QRect found;
        for (int y = window.top(); y <= window.bottom(); ++y) {
            int run = 0;
            for (int x = window.left(); x <= window.right() + 1; ++x) {
                if (x <= window.right() && white(screen.pixel(x, y))) {
                    ++run;
                    continue;
                }
                // A run about as wide as the picture (the tool bar's white spans the window).
                if (run >= 320 && run <= 420) found |= QRect(x - run, y, run, 1);
                run = 0;
            }
        }
        return found;
    }
    // The bands of rows holding dark (text) pixels inside the picture, top first.
    static QList<QRect> textLines(const QImage &screen, const QRect &picture) {
        QList<QRect> lines;
        QRect current;
        for (int y = picture.top(); y <= picture.bottom(); ++y) {
            QRect row;
            for (int x = picture.left(); x <= picture.right(); ++x)
                if (dark(screen.pixel(x, y))) row |= QRect(x, y, 1, 1);
            if (!row.isEmpty()) {
                current |= row;
            } else if (!current.isEmpty()) {
                lines << current;
                current = QRect();
            }
        }
        if (!current.isEmpty()) lines << current;
        return lines;
    }
    // The share of white pixels in a rectangle of the screen (the holes live text cuts around its lines
    // keep the picture's white; the dimmed picture has none).
    static double whiteShare(const QImage &screen, const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += white(screen.pixel(x, y)) ? 1 : 0;
        return double(n) / std::max(1, r.width() * r.height());
    }
    // How bright the picture's empty corner is (white, or dimmed by live text).
    static int cornerGrey(const QImage &screen, const QRect &picture) {
        return qGray(screen.pixel(picture.left() + 6, picture.top() + 6));
    }
};

TEST_F(LiveTextJourney, PickedLinesOfAPictureGoToTheClipboardTopLineFirst) {
    const QString picture = session().filePath(QStringLiteral("hello-world.png"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVIA_E2E_TEXT_PICTURE), picture));
    const QString title = QStringLiteral("^hello-world\\.png");
    const X11Display::Window window = launchAndWaitForWindow({picture}, title);
    ASSERT_NE(window.id, 0u);
    QRect place;
    QList<QRect> lines;
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            const QImage screen = session().grabSettledScreen();
            if (screen.isNull()) return false;
            place = pictureOn(screen, session().windowTitled(title).geometry);
            if (place.width() < 300 || place.height() < 200) return false;
            lines = textLines(screen, place);
            return lines.size() == 2;
        },
        20000))
        << "the picture with its two lines did not show: "
        << session().screenshot(QStringLiteral("not-opened")).toStdString();
    session().screenshot(QStringLiteral("opened"));
    const QRect hello = lines[0], world = lines[1];

    // A click beside the picture gives the canvas the keys; T four times reaches Live Text.
    session().click(QPoint(place.right() + 30, place.center().y()));
    for (int i = 0; i < 4; ++i) {
        session().key(QStringLiteral("t"));
        QThread::msleep(150);
    }
    // The recognition runs behind a sheet; then the canvas dims, except for the lines found.
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            const QImage screen = session().grabSettledScreen();
            if (screen.isNull() || cornerGrey(screen, place) > 230) return false;
            return whiteShare(screen, hello) > 0.3 && whiteShare(screen, world) > 0.3;
        },
        60000))
        << "live text did not dim the picture around its lines: "
        << session().screenshot(QStringLiteral("not-dimmed")).toStdString();
    session().screenshot(QStringLiteral("live-text"));

    session().click(world.center());
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return session().clipboardText() == QStringLiteral("WORLD"); }, 10000))
        << "a click on WORLD copied \"" << session().clipboardText().toStdString()
        << "\": " << session().screenshot(QStringLiteral("world-not-copied")).toStdString();
    session().holdKey(QStringLiteral("shift"), true);
    session().click(hello.center());
    session().holdKey(QStringLiteral("shift"), false);
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return session().clipboardText() == QStringLiteral("HELLO\nWORLD"); }, 10000))
        << "Shift-click on HELLO left \"" << session().clipboardText().toStdString()
        << "\" on the clipboard: " << session().screenshot(QStringLiteral("not-both")).toStdString();
    session().screenshot(QStringLiteral("both-picked"));

    // Escape ends live text: the picture shows undimmed, unchanged.
    session().key(QStringLiteral("Escape"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            const QImage screen = session().grabSettledScreen();
            return !screen.isNull() && cornerGrey(screen, place) >= 245 &&
                   textLines(screen, place).size() == 2;
        },
        10000))
        << "Escape did not end live text: "
        << session().screenshot(QStringLiteral("still-dimmed")).toStdString();
    session().screenshot(QStringLiteral("ended"));
    EXPECT_EQ(session().clipboardText(), QStringLiteral("HELLO\nWORLD")) << "the clipboard keeps the copy";
}

} // namespace
