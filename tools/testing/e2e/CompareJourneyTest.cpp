// Comparing two images: with two photos open, Window > Compare Two Front Windows opens the comparison
// window in the difference mode, which marks exactly the changed patch; "s" shows the split line with
// its handle, which the person drags; "o" puts the photos side by side; the window closes and the
// program goes on.
#include "Journey.h"

#include <QImageWriter>
#include <QPainter>
#include <QThread>

namespace {

class CompareJourney : public Journey {
protected:
    static constexpr QSize kPhoto{800, 600};
    static inline const QRect kPatch{300, 200, 60, 40};
    static inline const QString kTitle = QStringLiteral("^Image Comparison$");

    // The same photo twice as PNG files, the second with a patch painted over.
    void writePhotos() {
        const QImage photo = e2e::makeCameraPhoto(kPhoto, e2e::photoQuarters(0), 1234u);
        ASSERT_TRUE(photo.save(session().filePath(QStringLiteral("before.png")), "PNG"));
        QImage changed = photo;
        QPainter painter(&changed);
        painter.fillRect(kPatch, QColor(250, 250, 250));
        painter.end();
        ASSERT_TRUE(changed.save(session().filePath(QStringLiteral("after.png")), "PNG"));
    }
    // The screen once the mode's message has faded (it shows for about 0.7 s).
    QImage screenAfterMessage() {
        QThread::msleep(1500);
        return session().grabScreen();
    }
    // The columns of the area where a black column stands left of a white one over at least
    // `minimumRun` rows.
    static QList<int> splitLines(const QImage &screen, const QRect &area, int minimumRun) {
        QList<int> found;
        for (int x = area.left() + 1; x <= area.right(); ++x) {
            int run = 0, best = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                const bool line = screen.pixelColor(x - 1, y) == QColor(Qt::black) &&
                                  screen.pixelColor(x, y) == QColor(Qt::white);
                run = line ? run + 1 : 0;
                best = std::max(best, run);
            }
            if (best >= minimumRun) found << x;
        }
        return found;
    }
};

TEST_F(CompareJourney, CompareTwoFrontWindowsMarksTheChangeAndSplitsThePhotos) {
    writePhotos();
    ASSERT_NE(launchAndWaitForWindow({session().filePath(QStringLiteral("before.png"))},
                                     QStringLiteral("^before\\.png"))
                  .id,
              0u);
    ASSERT_TRUE(openFromFileManager({session().filePath(QStringLiteral("after.png"))}));
    const X11Display::Window after = session().waitForWindow(QStringLiteral("^after\\.png"));
    ASSERT_NE(after.id, 0u);
    ASSERT_TRUE(session().activate(after));
    session().grabSettledScreen();

    // Window > Compare Two Front Windows: Alt opens the menu bar, Right ten times reaches Window (past
    // Filter and Process), Down opens it, Up goes round to its last item (Render Farm) and once more
    // to the command.
    session().key(QStringLiteral("alt"));
    for (int i = 0; i < 10; ++i)
        session().key(QStringLiteral("Right"));
    session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Up"));
    session().key(QStringLiteral("Up"));
    session().screenshot(QStringLiteral("window-menu"));
    session().key(QStringLiteral("Return"));
    const X11Display::Window window = session().waitForActiveWindow(kTitle, 10000);
    ASSERT_NE(window.id, 0u) << "the comparison window did not open";
    session().screenshot(QStringLiteral("difference"));

    // The difference marks the patch alone: against A alone, only a patch-sized area of one colour
    // changed in the view (the toolbar's segment changes too, and the buttons below stay).
    const QRect view = window.geometry.adjusted(0, 60, 0, -50);
    session().key(QStringLiteral("a"));
    const QImage alone = screenAfterMessage();
    session().key(QStringLiteral("d"));
    const QImage marked = screenAfterMessage();
    session().screenshot(QStringLiteral("difference-marked"));
    QRect changed;
    QColor colour;
    bool oneColour = true;
    for (int y = view.top(); y <= view.bottom(); ++y)
        for (int x = view.left(); x <= view.right(); ++x) {
            const QColor now = marked.pixelColor(x, y);
            if (now == alone.pixelColor(x, y)) continue;
            if (!changed.isValid()) colour = now;
            oneColour = oneColour && now == colour;
            changed = changed.united(QRect(x, y, 1, 1));
        }
    EXPECT_EQ(changed.size(), kPatch.size())
        << "the marked area is " << changed.width() << "×" << changed.height();
    EXPECT_TRUE(oneColour) << "the marked area is not one colour";
    EXPECT_GT(colour.hsvSaturation(), 200) << "the mark is not the highlight colour";

    // Split: a black-and-white line over the view, in the middle of the photo.
    session().key(QStringLiteral("s"));
    const QImage split = screenAfterMessage();
    session().screenshot(QStringLiteral("split"));
    const QList<int> lines = splitLines(split, view, 200);
    ASSERT_EQ(lines.size(), 1) << "no single split line";
    const int line = lines.front();

    // A drag moves the line along with the pointer.
    const int middle = window.geometry.center().y();
    session().drag(QPoint(line, middle), QPoint(line + 150, middle + 20));
    const QImage dragged = screenAfterMessage();
    session().screenshot(QStringLiteral("split-dragged"));
    const QList<int> moved = splitLines(dragged, view, 200);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_NEAR(moved.front(), line + 150, 2);

    // Side by side: both photos, the window's view scrolled to show what fits.
    session().key(QStringLiteral("o"));
    screenAfterMessage();
    session().screenshot(QStringLiteral("both"));
    EXPECT_TRUE(splitLines(session().grabScreen(), view, 200).isEmpty());

    session().display().requestClose(window.id);
    EXPECT_TRUE(waitForWindowGone(window));
    EXPECT_TRUE(session().isRunning());
    EXPECT_NE(session().windowTitled(QStringLiteral("^after\\.png")).id, 0u);
}

} // namespace
