/*
 * Checks the view helpers on real widgets: frame arithmetic, hierarchy searches, visible area, key
 * state, scale, copying and control adjustment. Frames pass through ns::frame and ns::setFrame,
 * which measure y upwards from the parent's bottom edge unless the parent is flipped, while
 * QWidget::geometry measures it downwards. A parent therefore needs its final size before a
 * child's frame is set, and the tests keep to that order.
 */
#include "foundation/KLNSViewAdditions.h"
#include "foundation/GVNSViewAdditions.h"
#include "ns/View.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <gtest/gtest.h>

namespace {

// A parent of 200 × 100 with one child at the given frame (y up).
struct Parent {
    // Declared before child because members are built in this order and child takes &parent. The
    // parent widget owns the child and deletes it.
    QWidget parent;
    QWidget *child;
    explicit Parent(const QRectF &frame) : child(new QWidget(&parent)) {
        // The size must come before setFrame, which needs the parent's height to turn an upward y
        // into a Qt position.
        parent.resize(200, 100);
        ns::setFrame(child, frame);
    }
};

} // namespace

TEST(KLNSViewAdditions, FrameConventionIsYUpUnlessFlipped) {
    Parent p(QRectF(10, 20, 30, 40));
    EXPECT_EQ(p.child->geometry(), QRect(10, 100 - 20 - 40, 30, 40));
    EXPECT_EQ(ns::frame(p.child), QRectF(10, 20, 30, 40));
    ns::setFlipped(&p.parent, true);
    // Flipping the parent does not move the child. Its Qt top of 100 - 20 - 40 = 40 is now
    // reported directly as y.
    EXPECT_EQ(ns::frame(p.child), QRectF(10, 40, 30, 40));
}

TEST(KLNSViewAdditions, FrameArithmeticKeepsTheNamedEdge) {
    // Each expected frame shows which edge stays put. Growing left from x 10, width 100 to width
    // 150 keeps the right edge at 110, so x becomes -40. Growing the bottom from y 10, height 20
    // to height 30 keeps the top at 30, so y becomes 0. Centring a 20 × 10 child in 200 × 100
    // gives x = (200 - 20) / 2 = 90 and y = (100 - 10) / 2 = 45.
    struct Case {
        const char *name;
        QRectF start;
        std::function<void(QWidget *)> op;
        QRectF expected;
    } cases[] = {
        {"setWidthGrowingLeft",
         {10, 0, 100, 20},
         [](QWidget *v) { klSetWidthGrowingLeft(v, 150); },
         {-40, 0, 150, 20}},
        {"setHeightGrowingBottom",
         {0, 10, 50, 20},
         [](QWidget *v) { klSetHeightGrowingBottom(v, 30); },
         {0, 0, 50, 30}},
        {"setWidthGrowingRight",
         {10, 0, 100, 20},
         [](QWidget *v) { klSetWidthGrowingRight(v, 150); },
         {10, 0, 150, 20}},
        {"growWidthLeft", {10, 0, 100, 20}, [](QWidget *v) { klGrowWidthLeft(v, 5); }, {5, 0, 105, 20}},
        {"growHeightTop", {0, 10, 50, 20}, [](QWidget *v) { klGrowHeightTop(v, 5); }, {0, 10, 50, 25}},
        {"offsetBy",
         {1, 2, 3, 4},
         [](QWidget *v) {
             klOffsetBy(v, {10, 20});
         },
         {11, 22, 3, 4}},
        {"setFrameY", {1, 2, 3, 4}, [](QWidget *v) { klSetFrameY(v, 50); }, {1, 50, 3, 4}},
        {"centerInParent", {0, 0, 20, 10}, [](QWidget *v) { klCenterInParentView(v); }, {90, 45, 20, 10}},
    };
    for (const Case &c : cases) {
        // A new parent and child for every case, so that no operation starts from the frame left
        // by the one before.
        Parent p(c.start);
        c.op(p.child);
        EXPECT_EQ(ns::frame(p.child), c.expected) << c.name;
    }
}

TEST(KLNSViewAdditions, MoveSiblingsBelowLeavesTheReceiverAndThoseAbove) {
    Parent p(QRectF(0, 50, 10, 10));
    auto *above = new QWidget(&p.parent);
    auto *level = new QWidget(&p.parent);
    auto *below = new QWidget(&p.parent);
    ns::setFrame(above, {0, 70, 10, 10});
    // Shares y 50 with the receiver, to show that a sibling at the same height does not count as
    // below and stays where it is.
    ns::setFrame(level, {20, 50, 10, 10});
    ns::setFrame(below, {0, 10, 10, 10});
    klMoveSiblingsBelowBy(p.child, {0, -5});
    EXPECT_EQ(ns::frame(p.child).y(), 50);
    EXPECT_EQ(ns::frame(above).y(), 70);
    EXPECT_EQ(ns::frame(level).y(), 50);
    EXPECT_EQ(ns::frame(below).y(), 5);
}

TEST(KLNSViewAdditions, HierarchySearches) {
    QSplitter split;
    auto *pane = new QWidget;
    split.addWidget(pane);
    auto *field = new QLineEdit(pane);
    // A null class matches nothing, rather than matching the nearest parent.
    EXPECT_EQ(firstParentViewOfClass(field, nullptr), nullptr);
    EXPECT_EQ(firstParentViewOfClass<QSplitter>(field), &split);
    EXPECT_EQ(firstParentViewOfClass<QComboBox>(field), nullptr);
    // The downward search tests the view it starts from as well, so a line edit finds itself.
    EXPECT_EQ(klFirstSubViewOfClass<QLineEdit>(field), field);
    EXPECT_EQ(klFirstSubViewOfClass<QLineEdit>(&split), field);
}

TEST(KLNSViewAdditions, VisibleRectInSplitViewLeavesOutASidebar) {
    QWidget window;
    window.resize(400, 200);
    auto *split = new QSplitter(&window);
    split->setGeometry(0, 0, 400, 200);
    auto *sidebar = new QWidget;
    auto *content = new QWidget;
    split->addWidget(sidebar);
    split->addWidget(content);
    // Showing the window and running the event loop lets the splitter finish its own layout first.
    // Otherwise that layout could later overwrite the overlapping geometries set by hand below.
    window.show();
    QApplication::processEvents();
    // The content spans the split view under a sidebar that floats over its left 100 points.
    content->setGeometry(0, 0, 400, 200);
    sidebar->setGeometry(0, 0, 100, 200);
    auto *inner = new QWidget(content);
    inner->setGeometry(0, 0, 400, 200);
    // The sidebar covers x 0 to 100 of a 400-wide view, which leaves 300 starting at x 100.
    EXPECT_EQ(visibleRectInSplitView(inner), QRectF(100, 0, 300, 200));
    const QRectF visible = visibleRectInSplitView(content);
    EXPECT_DOUBLE_EQ(visible.x(), 100);
    EXPECT_DOUBLE_EQ(visible.width(), 300);
}

TEST(KLNSViewAdditions, ShouldDrawKeyInActiveAndPaletteWindowsOnly) {
    QWidget unshown;
    // A widget that has not been shown draws as key, so the absence of a visible window does not
    // give the inactive look.
    EXPECT_TRUE(klShouldDrawKey(&unshown));
    QWidget document, background, palette;
    palette.setProperty(GVPaletteWindowProperty, true);
    for (QWidget *w : {&document, &background, &palette})
        w->show();
    // One window is made active. The palette still draws as key because of its property, while the
    // background window has neither reason to.
    QApplication::setActiveWindow(&document);
    EXPECT_TRUE(klShouldDrawKey(&document));
    EXPECT_FALSE(klShouldDrawKey(&background));
    EXPECT_TRUE(klShouldDrawKey(&palette));
}

TEST(KLNSViewAdditions, ScaleWithoutAWindowIsTheMainScreens) {
    KLSetMainScreenBackingScaleFactorForTesting(2);
    QWidget view;
    EXPECT_EQ(klHiDPIScale(&view), 2);
    EXPECT_TRUE(klIsHiDPI(&view));
    // The override outlives this test's widgets, so it is set back to 0 to keep later tests from
    // seeing a scale of 2.
    KLSetMainScreenBackingScaleFactorForTesting(0);
}

TEST(KLNSViewAdditions, CopyTakesTheLookAndNoText) {
    QWidget parent;
    QLineEdit prototype("Width", &parent);
    prototype.setGeometry(5, 6, 70, 20);
    QFont font("Sans", 17);
    font.setBold(true);
    prototype.setFont(font);
    prototype.setAlignment(Qt::AlignRight);
    prototype.setReadOnly(true);
    prototype.setFrame(false);
    QPalette palette = prototype.palette();
    palette.setColor(QPalette::Text, Qt::red);
    prototype.setPalette(palette);
    // klcopy returns a raw pointer that the caller has to delete. The copy is declared last, so it
    // is destroyed before the prototype and the parent.
    std::unique_ptr<QLineEdit> copy(klcopy(&prototype));
    EXPECT_EQ(copy->text(), "");
    EXPECT_EQ(copy->font(), font);
    EXPECT_EQ(copy->alignment(), Qt::AlignRight);
    EXPECT_EQ(copy->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_TRUE(copy->isReadOnly());
    EXPECT_FALSE(copy->hasFrame());
    EXPECT_EQ(copy->geometry(), prototype.geometry());
}

TEST(KLNSViewAdditions, LayoutCompatAdjustsControls) {
    QWidget root;
    root.resize(300, 300);
    auto *popUp = new QComboBox(&root);
    auto *button = new QPushButton(&root);
    auto *flat = new QPushButton(&root);
    flat->setFlat(true);
    auto *box = new QWidget(&root);
    auto *field = new QLineEdit(box);
    // Sized before the loop below, because the field's upward y is converted with the height of
    // the box, 200, and not that of the root.
    box->setGeometry(0, 0, 200, 200);
    for (QWidget *w : std::initializer_list<QWidget *>{popUp, button, flat, field})
        ns::setFrame(w, {50, 50, 100, 20});
    klTransmorgifyLiquidGlassToPreControlsForLayoutCompat(&root);
    // The adjustment depends on the kind of control. The combo box moves 2 left and 1 down and
    // gains 5 in width; the push button gains 6 on both sides, so 100 becomes 112; the flat button
    // is left alone. The line edit moves up by 1 although it sits inside a box, so the walk goes
    // below the root's direct children.
    EXPECT_EQ(ns::frame(popUp), QRectF(48, 49, 105, 20));
    EXPECT_EQ(ns::frame(button), QRectF(44, 50, 112, 20));
    EXPECT_EQ(ns::frame(flat), QRectF(50, 50, 100, 20));
    EXPECT_EQ(ns::frame(field), QRectF(50, 51, 100, 20));
}
