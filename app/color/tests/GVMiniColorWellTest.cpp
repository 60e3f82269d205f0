/*
 * Drives a colour well with synthetic mouse events and mime data, and counts what it reports. A
 * press ends either as a click sent to the delegate or as a colour drag, which a replaced drag
 * starter records. Colours dropped on the well are tested by a direct call.
 */
#include "color/GVMiniColorWell.h"
#include "color/GVColorDrag.h"

#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Recorder : GVMiniColorWellDelegate {
    int clicks = 0, changes = 0;
    void miniColorWellDidClick(GVMiniColorWell *, QMouseEvent *) override { ++clicks; }
    void miniColorWellDidChangeColor(GVMiniColorWell *) override { ++changes; }
};

// The starter is global and captures this object, so the destructor must clear it before the
// object is gone.
struct Drags {
    std::vector<cg::Color> started;
    Drags() {
        GVSetColorDragStarter([this](const cg::Color &c, QWidget *) { started.push_back(c); });
    }
    ~Drags() { GVSetColorDragStarter({}); }
};

// A move has no causing button, but reports the left one as held.
void moveTo(QWidget *w, QPointF p) {
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

} // namespace

TEST(GVMiniColorWell, APressDraggedAwayDragsTheColourAndSendsNoClick) {
    GVMiniColorWell well;
    Recorder recorder;
    Drags drags;
    well.setDelegate(&recorder);
    well.setColor(cg::Color::rgb(1, 0, 0));
    well.show();
    QTest::mousePress(&well, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    moveTo(&well, QPointF(8 + 0.7 * well.width(), 8));
    QTest::mouseRelease(&well, Qt::LeftButton, Qt::NoModifier, QPoint(8 + 11, 8));
    // The drag has begun by now and uses up the press; the click after it shows that the next
    // press starts afresh.
    EXPECT_EQ(drags.started.size(), 1u);
    EXPECT_EQ(recorder.clicks, 0);
    QTest::mouseClick(&well, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    EXPECT_EQ(recorder.clicks, 1);
    // A press farther than the radius and two from the centre sends no click.
    QTest::mouseClick(&well, Qt::LeftButton, Qt::NoModifier, QPoint(16, 8));
    EXPECT_EQ(recorder.clicks, 1);
}

TEST(GVMiniColorWell, ADroppedColourBecomesItsColour) {
    GVMiniColorWell well;
    Recorder recorder;
    well.setDelegate(&recorder);
    QMimeData data;
    data.setColorData(QColor(0, 0, 255));
    EXPECT_TRUE(well.performDragOperation(&data));
    QMimeData text;
    text.setText(QStringLiteral("blue"));
    EXPECT_FALSE(well.performDragOperation(&text));
    EXPECT_EQ(well.color(), cg::Color::rgb(0, 0, 1));
    // The refused text, though it names a colour, reported no change.
    EXPECT_EQ(recorder.changes, 1);
}
