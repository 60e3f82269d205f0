/*
 * Checks what the canvas puts into its context menu for a click, and two neighbours of that menu:
 * the backdrop presets and the undo notification texts. menuForEvent edits the menu it is given
 * and returns it, or returns null for no menu. The tests therefore call it repeatedly on one menu
 * to see that its own items are renewed and not piled up.
 */
#include "CanvasTestSupport.h"
#include "document/GVCanvasGuide.h"
#include "ns/Menu.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {
// Lists at most the first `count` entries, fewer if the menu is shorter, with separators as "-" so
// that their places can be compared too.
QStringList titles(ns::Menu *menu, int count) {
    QStringList list;
    for (int i = 0; i < count && i < menu->numberOfItems(); ++i) {
        ns::MenuItem *item = menu->itemAtIndex(i);
        list << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    }
    return list;
}
} // namespace

TEST(CanvasContextMenu, ControlOptionGivesNoMenuAndTheGuideItemIsNeverDoubled) {
    CanvasWindow w(QSizeF(200, 600));
    ns::Menu menu;
    // Control and Option arrive as Qt's Meta and Alt modifiers.
    EXPECT_EQ(w.canvas->menuForEvent(&menu, {5, 5}, Qt::MetaModifier | Qt::AltModifier), nullptr);

    menu.addItemWithTitle("Add Guide", "addGuideAction:");
    menu.addItemWithTitle("New Guide…", "addGuideAction2:");
    w.document->addGuideAtLocation(50, false);
    // The click at y 51 is one off the guide at 50 and still counts as on it. The second round
    // meets the item added by the first, so adding without checking would give two.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(w.canvas->menuForEvent(&menu, {20, 51}, {}), &menu);
    int deletes = 0;
    for (ns::MenuItem *item : menu.items())
        deletes += item->title() == "Delete Guide";
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(menu.indexOfItemWithTitle("Delete Guide"), menu.indexOfItemWithAction("addGuideAction:") + 1);
    ASSERT_TRUE(menu.itemWithTitle("Layers"));
    ASSERT_TRUE(menu.itemWithTitle("Canvas Backdrop Color"));
    EXPECT_EQ(menu.itemWithTitle("Canvas Backdrop Color")->submenu()->numberOfItems(), 7);

    // 10 pixels below the top, measured from the top.
    ScopedPreference flipped("flippedYAxisPenPosition", true);
    w.canvas->menuForEvent(&menu, {20, 590}, {});
    // The canvas is 600 high and the click is at y 590, so from the top it is 600 - 590 = 10.
    EXPECT_EQ(menu.itemWithTitle("New Guide…")->representedObject().toString(), "{20, 10}");
}

TEST(CanvasContextMenu, SelectionAndFlipItemsLeadTheMenu) {
    CanvasWindow w(QSizeF(100, 50));
    ns::Menu menu;
    menu.addItemWithTitle("Something", "something:");
    w.canvas->constrainSelection(10);
    w.canvas->menuForEvent(&menu, {1, 1}, {});
    EXPECT_EQ(titles(&menu, 3), (QStringList{"Clear Selection", "Inverse Selection", "-"}));
    QObject accessory;
    // Stands in for a running scale and rotate accessory; the object it returns becomes the target
    // of the flip items.
    GVCanvas::scaleAndRotateAccessoryHook() = [&](GVCanvas *) { return &accessory; };
    w.canvas->menuForEvent(&menu, {1, 1}, {});
    GVCanvas::scaleAndRotateAccessoryHook() = {};
    // The same menu is used a third time, so this also shows that the selection items were not
    // added twice.
    EXPECT_EQ(titles(&menu, 6), (QStringList{"Flip Horizontally", "Flip Vertically", "-", "Clear Selection",
                                             "Inverse Selection", "-"}));
    EXPECT_EQ(menu.itemWithAction("flipVertically:")->target(), &accessory);
}

TEST(CanvasContextMenu, BackdropPresets) {
    CanvasWindow w;
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    w.canvas->changeBackgroundColorToPresetAction(0.25);
    EXPECT_TRUE(defaults.objectForKey("canvasBackdropColor").isValid());
    // Reads the stored colour back, so the check below covers saving and loading; the tolerance of
    // 0.02 leaves room for rounding on the way.
    w.canvas->updateBackdropColorFromPrefs();
    ASSERT_TRUE(w.canvas->bgColor());
    EXPECT_NEAR(w.canvas->bgColor()->redF(), 0.25, 0.02);
    // An invalid QVariant means no preset and removes the stored colour.
    w.canvas->changeBackgroundColorToPresetAction(QVariant());
    EXPECT_FALSE(defaults.objectForKey("canvasBackdropColor").isValid());
}

TEST(CanvasContextMenu, UndoNotificationTexts) {
    EXPECT_EQ(GVCanvas::undoNotificationText(true, {}, 1), "Undo");
    EXPECT_EQ(GVCanvas::undoNotificationText(true, "Brush", 7), "Undo Brush");
    EXPECT_EQ(GVCanvas::undoNotificationText(false, "A", 3), "Redo A");
    // A seeded source: one time in ten a playful line leads.
    GVCanvas::undoNotificationRandomSource() = [] { return 0u; };
    const QString playful = GVCanvas::undoNotificationText(true, "Brush", 20);
    EXPECT_TRUE(playful.endsWith("\n(Undo Brush)")) << playful.toStdString();
    // This rests on the counter still being at 0: a playful text made earlier in the same process
    // would bring up a different line.
    EXPECT_EQ(playful.section('\n', 0, 0), "Yea, it was better the first time.")
        << "the counter starts at 0 and advances first";
    {
        // The source still returns 0 here; the preference holds until the end of this block.
        ScopedPreference quiet("disableUndoWhimsy", true);
        EXPECT_EQ(GVCanvas::undoNotificationText(true, "Brush", 0), "Undo Brush");
    }
    // The source is shared by the process, so real random numbers are put back for whoever comes
    // next.
    GVCanvas::undoNotificationRandomSource() = [] { return QRandomGenerator::global()->generate(); };
}
