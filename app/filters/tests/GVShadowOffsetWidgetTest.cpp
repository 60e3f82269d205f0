// The shadow offset control: offsets from its centre (y up) floored, offered to the delegate, and the
// dot moved only when the delegate takes them.
#include "filters/GVShadowOffsetWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Stands in for the control's delegate: it counts the press and release calls, answers offers with
// accept and reports shown as the offset of the selected graphic.
class Owner : public GVShadowOffsetWidgetDelegate {
public:
    int downs = 0, ups = 0;
    bool accept = true;
    std::vector<QPointF> offered;
    std::optional<QSizeF> shown;
    void showdowOffsetWidgetWillMouseDown() override { ++downs; }
    void showdowOffsetWidgetWillMouseUp() override { ++ups; }
    // The point is recorded before the answer is given, so refused offers are counted too.
    bool shadowOffsetWidgetShouldMoveShadowOffsetToPoint(GVShadowOffsetWidget *, QPointF point) override {
        offered.push_back(point);
        return accept;
    }
    std::optional<QSizeF> selectedGraphicShadowOffset() const override { return shown; }
};

// A Qt release event lists the buttons still held after it, hence none, while a press or move
// lists the left one. sendEvent delivers at once, so the checks can follow directly, and the event
// can live on the stack.
void send(QWidget &widget, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A side of 40 puts the centre at (20, 20), from which the expected offsets are worked out.
struct Control {
    GVShadowOffsetWidget widget;
    Owner owner;
    Control() {
        widget.resize(40, 40);
        widget.setDelegate(&owner);
    }
    // A point given in the control's y-up coordinates, as a Qt position.
    QPointF qt(double x, double y) const { return QPointF(x, 40 - y); }
};

} // namespace

TEST(GVShadowOffsetWidget, OffsetsAreFlooredFromTheCentreWithYUp) {
    // From the centre the first point is (3.7, 2.2), floored to (3, 2). The second is (-0.5, 0),
    // where flooring gives -1 but cutting off the fraction would give 0. The third checks that a
    // point below the centre is negative.
    const struct {
        QPointF point;
        QPointF offer;
    } cases[] = {{{23.7, 22.2}, {3, 2}}, {{19.5, 20}, {-1, 0}}, {{20, 10}, {0, -10}}};
    for (const auto &c : cases) {
        Control k;
        send(k.widget, QEvent::MouseButtonPress, k.qt(c.point.x(), c.point.y()));
        send(k.widget, QEvent::MouseButtonRelease, k.qt(c.point.x(), c.point.y()));
        // One offer for a whole click: the press makes it and the release adds none.
        ASSERT_EQ(k.owner.offered.size(), 1u);
        EXPECT_EQ(k.owner.offered.front(), c.offer) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(k.widget.blurOffset(), c.offer);
        EXPECT_EQ(k.owner.downs, 1);
        EXPECT_EQ(k.owner.ups, 1);
    }
}

TEST(GVShadowOffsetWidget, ARefusedOffsetLeavesTheDotAndADragOffersEveryStep) {
    Control k;
    // The starting offset differs from both offered ones, (10, 10) and (-10, -10), so a refused
    // move that took effect anyway would show.
    k.widget.setBlurOffset(QPointF(4, 4));
    k.owner.accept = false;
    send(k.widget, QEvent::MouseButtonPress, k.qt(30, 30));
    send(k.widget, QEvent::MouseMove, k.qt(10, 10));
    send(k.widget, QEvent::MouseButtonRelease, k.qt(10, 10));
    // The press and the move each offer a point; the release at the same place does not.
    EXPECT_EQ(k.owner.offered.size(), 2u);
    EXPECT_EQ(k.widget.blurOffset(), QPointF(4, 4)) << "the locked layer keeps the dot where it was";
}

TEST(GVShadowOffsetWidget, ADisabledControlOffersNothingButStillTellsTheRelease) {
    Control k;
    // QWidget by itself drops mouse events while disabled, so the release counted below shows that
    // the control handles it regardless. Presses still count for nothing.
    k.widget.setEnabled(false);
    send(k.widget, QEvent::MouseButtonPress, k.qt(30, 30));
    send(k.widget, QEvent::MouseButtonRelease, k.qt(30, 30));
    EXPECT_EQ(k.owner.downs, 0);
    EXPECT_TRUE(k.owner.offered.empty());
    EXPECT_EQ(k.owner.ups, 1);
    // The offset is set before enabling, since that is the moment the control reads it from its
    // delegate.
    k.owner.shown = QSizeF(6, -2);
    k.widget.setEnabled(true);
    EXPECT_EQ(k.widget.blurOffset(), QPointF(6, -2)) << "enabling shows the graphic's offset";
}
