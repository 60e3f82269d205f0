#include "ns/RulerView.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(RulerView, MarksAndLabelsFollowTheUnitParameters) {
    ns::RulerView::registerUnit("TestPixels", "px", 1, {5, 2}, {0.5, 0.2});
    ns::RulerView ruler(ns::RulerView::Horizontal);
    ruler.resize(300, 16);
    ruler.setMeasurementUnits("TestPixels");
    const auto marks = ruler.marksBetween(0, 300);
    ASSERT_FALSE(marks.empty());
    std::vector<double> labels;
    double previous = -1e9;
    for (const auto &mark : marks) {
        EXPECT_GE(mark.position - previous, 5 - 1e-9) << "marks never closer than 5 points";
        previous = mark.position;
        if (mark.level == 0) labels.push_back(mark.position);
    }
    // One unit is one point: labels every 50 points (1 × 5 × 2 × 5 ≥ 40), marks every 5.
    ASSERT_GE(labels.size(), 2u);
    EXPECT_NEAR(labels[1] - labels[0], 50, 1e-4);
    EXPECT_EQ(marks.front().label, "0");
    // The origin offset moves the zero; the reading follows.
    ruler.setOriginOffset(20);
    EXPECT_DOUBLE_EQ(ruler.valueAtClientCoordinate(20), 0);
    EXPECT_DOUBLE_EQ(ruler.valueAtClientCoordinate(70), 50);
    // An unknown unit is refused.
    ruler.setMeasurementUnits("NoSuchUnit");
    EXPECT_EQ(ruler.measurementUnits(), "TestPixels");
}

namespace {

// A ruler drawn into an image larger than itself, without the clip its window would give it: what it
// draws outside its own bounds is what the screen cuts off.
class UnclippedRuler : public ns::RulerView {
public:
    using ns::RulerView::RulerView;
    QImage drawnWithRoomAround(int room) {
        QImage image(width() + room, height() + room, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawHashMarksAndLabelsInRect(painter, QRectF(rect()));
        return image;
    }
    // The same with the room on every side: the ruler stands `room` pixels in from the image's edges.
    QImage drawnWithRoomOnEverySide(int room) {
        QImage image(width() + 2 * room, height() + 2 * room, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(room, room);
        drawHashMarksAndLabelsInRect(painter, QRectF(rect()));
        return image;
    }
};

} // namespace

// Labels of every length, "0" to "-25000" and "100000", show whole across the 16 points of either ruler,
// at every zoom, even when the view's own font is larger than the ruler can take.
TEST(RulerView, LabelsFitAcrossTheRulersThicknessAtEveryZoom) {
    QFont large;
    large.setPixelSize(14);
    const struct {
        double pointsPerUnit; // the zoom
        double originOffset;  // where 0 lies, moving labels into the negative numbers
    } cases[] = {{1, 0}, {1, 600}, {0.25, 0}, {0.02, 0}, {0.002, 0}, {0.01, 900}, {4, 0}, {64, -6000}};
    for (const auto orientation : {ns::RulerView::Horizontal, ns::RulerView::Vertical})
        for (const auto &c : cases) {
            ns::RulerView::registerUnit("TestZoomedPixels", "px", c.pointsPerUnit, {10}, {0.01f});
            UnclippedRuler ruler(orientation);
            ruler.setFont(large);
            if (orientation == ns::RulerView::Horizontal)
                ruler.resize(1000, int(ruler.ruleThickness()));
            else
                ruler.resize(int(ruler.ruleThickness()), 1000);
            ruler.setMeasurementUnits("TestZoomedPixels");
            ruler.setOriginOffset(c.originOffset);
            size_t longest = 0;
            for (const auto &mark : ruler.marksBetween(0, 1000))
                longest = std::max(longest, size_t(mark.label.size()));
            EXPECT_GE(longest, 3u) << "labels such as 100 are drawn";
            const QImage drawn = ruler.drawnWithRoomAround(40);
            // The marks run up to the edge next to the canvas, and the line's end pixel falls on it.
            int cut = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const bool across =
                        orientation == ns::RulerView::Horizontal ? y > ruler.height() : x > ruler.width();
                    if (across && qAlpha(drawn.pixel(x, y)) > 0) ++cut;
                }
            EXPECT_EQ(cut, 0) << (orientation == ns::RulerView::Horizontal ? "horizontal" : "vertical")
                              << " ruler at " << c.pointsPerUnit << " points per unit, origin at "
                              << c.originOffset << ": labels run past its edge";
        }
}

// Marks finer than the labels show at every zoom where they stay 5 points apart, on the ladder of the
// unit's cycles: the pixel unit at 57 % labels every 100 pixels and marks every 10 (5.7 points).
TEST(RulerView, FinerMarksShowAtEveryZoomWhereTheyFit) {
    const struct {
        const char *unit;
        std::vector<float> stepUp, stepDown;
        double pointsPerUnit;
        double labelStep, finestStep; // in units
    } cases[] = {
        {"pixels at 57 %", {10}, {0.01f}, 0.57, 100, 10},
        {"pixels at 100 %", {10}, {0.01f}, 1, 100, 10},
        {"pixels at 25 %", {10}, {0.01f}, 0.25, 1000, 100},
        {"pixels at 5 %", {10}, {0.01f}, 0.05, 1000, 100},
        {"pixels at 40 %", {10}, {0.01f}, 0.4, 100, 100},
        {"pixels at 400 %", {5}, {0.01f}, 4, 25, 5},
        {"pixels at 800 %", {5}, {0.01f}, 8, 5, 1},
        {"pixels at 6400 %", {5}, {0.01f}, 64, 1, 1},
        {"pixels at 60000 %", {5}, {0.01f}, 600, 1, 0.01},
        {"inches at 100 %", {2}, {0.5f}, 72, 1, 0.125},
        {"centimetres at 100 %", {2}, {0.5f, 0.2f}, 72 / 2.54, 2, 0.5},
        {"centimetres at 400 %", {2}, {0.5f, 0.2f}, 4 * 72 / 2.54, 0.5, 0.05},
    };
    for (const auto &c : cases) {
        ns::RulerView::registerUnit("TestLadder", "u", c.pointsPerUnit, c.stepUp, c.stepDown);
        ns::RulerView ruler(ns::RulerView::Horizontal);
        ruler.resize(1200, 16);
        ruler.setMeasurementUnits("TestLadder");
        const auto marks = ruler.marksBetween(0, 1200);
        ASSERT_GE(marks.size(), 3u) << c.unit;
        std::vector<double> labels;
        double finest = 1e9;
        for (size_t i = 0; i < marks.size(); ++i) {
            if (marks[i].level == 0) labels.push_back(marks[i].position);
            if (i > 0) finest = std::min(finest, marks[i].position - marks[i - 1].position);
        }
        ASSERT_GE(labels.size(), 2u) << c.unit;
        EXPECT_NEAR((labels[1] - labels[0]) / c.pointsPerUnit, c.labelStep, c.labelStep * 1e-4) << c.unit;
        EXPECT_NEAR(finest / c.pointsPerUnit, c.finestStep, c.finestStep * 1e-4) << c.unit;
        EXPECT_GE(finest, 5 - 1e-9) << c.unit;
    }
}

// A label near either end of a ruler shows whole or not at all: "1000" just below the top of the
// vertical ruler, reading upwards, or just before the right end of the horizontal one, is left out
// rather than cut to "100". Labels that fit still show.
TEST(RulerView, LabelsNearTheEndsShowWholeOrNotAtAll) {
    ns::RulerView::registerUnit("TestEndPixels", "px", 1, {10}, {0.01f});
    constexpr int room = 60;
    for (const auto orientation : {ns::RulerView::Horizontal, ns::RulerView::Vertical})
        for (int length = 996; length <= 1060; length += 4) {
            UnclippedRuler ruler(orientation);
            const int thickness = int(ruler.ruleThickness());
            if (orientation == ns::RulerView::Horizontal)
                ruler.resize(length, thickness);
            else
                ruler.resize(thickness, length);
            ruler.setMeasurementUnits("TestEndPixels");
            const QImage drawn = ruler.drawnWithRoomOnEverySide(room);
            int past = 0;
            bool labelsNearTheStart = false;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    if (qAlpha(drawn.pixel(x, y)) == 0) continue;
                    // Along the ruler, from its start: the left edge, or the bottom edge when vertical.
                    const int along = orientation == ns::RulerView::Horizontal ? x - room : room + length - y;
                    // The mark at the very end may take the one pixel line on the edge.
                    if (along < -1 || along > length + 1) ++past;
                    const int across = orientation == ns::RulerView::Horizontal ? y - room : x - room;
                    if (along > 2 && along < 40 && across >= 0 && across < thickness / 2)
                        labelsNearTheStart = true;
                }
            const char *name = orientation == ns::RulerView::Horizontal ? "horizontal" : "vertical";
            EXPECT_EQ(past, 0) << name << " ruler " << length << " long: a label runs past its end";
            EXPECT_TRUE(labelsNearTheStart) << name << " ruler " << length << " long: the label 0 is missing";
        }
}
