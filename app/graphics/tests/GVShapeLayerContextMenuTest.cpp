// The shape layer's items in the canvas's context menu: "Edit %@" over a text graphic, kept single over
// repeated openings, and "Select Shape" listing every graphic front to back (empty on an empty layer),
// whose hovered item is outlined on the canvas and whose chosen item selects that graphic alone.

#include "ShapeMouseTestSupport.h"
#include "ns/Menu.h"

#include <gtest/gtest.h>

namespace {

QStringList titles(const ns::Menu &menu) {
    QStringList result;
    for (const ns::MenuItem *item : menu.items())
        result << item->title();
    return result;
}

} // namespace

TEST(GVShapeLayerContextMenu, SelectShapeListsEveryGraphicAndChoosingOneSelectsIt) {
    MouseFixture f;
    const GVGraphicPtr front = rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0));
    const GVGraphicPtr back = std::make_shared<GVCircle>();
    back->setBounds(QRectF(50, 10, 20, 20));
    f.layer->setGraphicsIgnoringUndo({front, back});
    f.layer->selectGraphic(back);

    ns::Menu menu;
    menu.addItemWithTitle(QStringLiteral("Canvas Backdrop Color"));
    f.layer->addToCanvasMenu(&menu, QPointF(100, 80), *f.canvas);
    EXPECT_EQ(titles(menu),
              (QStringList{QStringLiteral("Canvas Backdrop Color"), QStringLiteral("Select Shape")}))
        << "no text under the pointer: no Edit item";
    ns::Menu *shapes = menu.itemWithTitle(QStringLiteral("Select Shape"))->submenu();
    ASSERT_TRUE(shapes);
    EXPECT_EQ(titles(*shapes),
              (QStringList{front->displayNameForContextMenu(), back->displayNameForContextMenu()}));

    // Hovering the first item outlines its graphic; choosing it selects it alone.
    ASSERT_TRUE(shapes->delegate());
    shapes->delegate()->menuWillHighlightItem(shapes, shapes->itemAtIndex(0));
    EXPECT_EQ(f.canvas->highlighted, front);
    shapes->delegate()->menuWillHighlightItem(shapes, nullptr);
    EXPECT_FALSE(f.canvas->highlighted);
    EXPECT_TRUE(shapes->itemAtIndex(0)->sendAction());
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{front});

    // An item whose graphic has gone does nothing.
    f.layer->removeGraphic(front);
    EXPECT_FALSE(shapes->itemAtIndex(0)->sendAction());

    MouseFixture empty;
    ns::Menu other;
    empty.layer->addToCanvasMenu(&other, QPointF(10, 10), *empty.canvas);
    ASSERT_TRUE(other.itemWithTitle(QStringLiteral("Select Shape")));
    EXPECT_EQ(other.itemWithTitle(QStringLiteral("Select Shape"))->submenu()->numberOfItems(), 0);
}

TEST(GVShapeLayerContextMenu, OverATextGraphicOneEditItemLeadsTheMenuAndStartsEditing) {
    MouseFixture f;
    auto text = std::make_shared<TestTextGraphic>();
    text->setBounds(QRectF(10, 10, 60, 30));
    f.layer->setGraphicsIgnoringUndo({text});
    ns::Menu menu;
    menu.addItemWithTitle(QStringLiteral("Canvas Backdrop Color"));
    f.layer->addToCanvasMenu(&menu, QPointF(30, 20), *f.canvas);
    f.layer->addToCanvasMenu(&menu, QPointF(30, 20), *f.canvas);
    const QString edit = QStringLiteral("Edit %1").arg(text->displayNameForContextMenu());
    EXPECT_EQ(titles(menu),
              (QStringList{edit, QStringLiteral("Canvas Backdrop Color"), QStringLiteral("Select Shape")}));
    EXPECT_TRUE(menu.itemAtIndex(0)->sendAction());
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{GVGraphicPtr(text)});
}
