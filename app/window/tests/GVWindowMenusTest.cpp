/*
 * Checks how items of the Layer and View menus name themselves, switch on and off, and act through
 * a document window. A test builds a MenuWindow, looks an item up by menu, action and sometimes
 * tag, then reads its title and enabled state, or sends its action and inspects the document or
 * canvas. Titles follow the current state, so an item is looked up again after a change. The key
 * window override decides whether the items have a window to reach.
 */
#include "WindowTestSupport.h"

#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "filters/GVFilterFrame.h"
#include "filterstack/GVZaredaFilter.h"
#include "filterstack/GVZaredaWindowController.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "ns/Menu.h"
#include "ns/Responder.h"
#include "shell/GVMainMenu.h"
#include "window/GVFilterCommands.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVMViewController.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"

#include <gtest/gtest.h>

namespace {

TEST(GVWindowMenus, TheLayerMenuIsTitledAfterTheSelectedLayerAndReachesTheLayerCommands) {
    MenuWindow w;
    EXPECT_EQ(w.item("Layer", "toggleLockLayer:")->title(), QStringLiteral("Lock Layer “Sky”"));
    EXPECT_EQ(w.item("Layer", "toggleLayerVisibility:")->title(), QStringLiteral("Hide Layer “Sky”"));
    EXPECT_EQ(w.item("Layer", "removeSelectedLayers:")->title(), QStringLiteral("Delete Layer “Sky”"));
    EXPECT_EQ(w.item("Layer", "duplicateLayer:")->title(), QStringLiteral("Duplicate Layer “Sky”"));
    ns::MenuItem *eject = w.item("Layer", "ejectLayerMaskAction:");
    EXPECT_FALSE(eject->isEnabled()) << "Sky has no mask";
    EXPECT_TRUE(w.item("Layer", "addNewShapeLayer:")->isEnabled()) << "shape layers are made by the window";
    EXPECT_FALSE(w.item("Layer", "ungroupSelectedLayers:")->isEnabled());

    ns::MenuItem *add = w.item("Layer", "addNewLayer:");
    ASSERT_TRUE(add->isEnabled());
    EXPECT_TRUE(add->sendAction());
    // Pending events run before the layers are read. The count is asserted first because back() on
    // an empty list would be undefined.
    QCoreApplication::processEvents();
    ASSERT_EQ(w.document->baseGroup()->layers().size(), 2u);
    EXPECT_EQ(w.document->baseGroup()->layers().back()->layerName(), QStringLiteral("Bitmap Layer 2"));
    EXPECT_EQ(w.document->undoManager()->undoActionName(), QStringLiteral("Add Layer"));

    // The lock item names the new current layer and locks it through the chain.
    ns::MenuItem *lock = w.item("Layer", "toggleLockLayer:");
    EXPECT_EQ(lock->title(), QStringLiteral("Lock Layer “Bitmap Layer 2”"));
    EXPECT_TRUE(lock->sendAction());
    EXPECT_TRUE(w.document->baseGroup()->layers().back()->locked());
    EXPECT_EQ(w.item("Layer", "toggleLockLayer:")->title(), QStringLiteral("Unlock Layer “Bitmap Layer 2”"));
}

TEST(GVWindowMenus, WithoutADocumentWindowTheLayerAndFilterItemsAreDisabled) {
    MenuWindow w;
    // The window object w is still alive here; clearing the override alone takes the key window
    // away from the menus, which is enough to disable these items.
    ns::setKeyWindowOverride(nullptr);
    EXPECT_FALSE(w.item("Layer", "addNewLayer:")->isEnabled());
    EXPECT_FALSE(w.item("View", "scaleToActualSize:")->isEnabled());
}

TEST(GVWindowMenus, TheViewMenuFollowsTheCanvasScaleAndZoomsByTag) {
    MenuWindow w;
    w.canvas->currentScale = 1;
    EXPECT_FALSE(w.item("View", "scaleToActualSize:")->isEnabled()) << "already at 100 %";
    w.canvas->currentScale = 0.5;
    EXPECT_TRUE(w.item("View", "scaleToActualSize:")->isEnabled());
    // The tag scales the current zoom: 50 counts as 50 %, so 0.5 × 0.5 gives 25%.
    ns::MenuItem *half = w.item("View", "scaleToTag:", 50);
    EXPECT_EQ(half->title(), QStringLiteral("25%"));
    w.canvas->currentScale = 8;
    // Tag 8 means eightfold. From scale 8 that would be 6400%, but the title is expected to stop
    // at 3500%; from scale 1 it reads 800%.
    ns::MenuItem *eight = w.item("View", "scaleToTag:", 8);
    EXPECT_EQ(eight->title(), QStringLiteral("3500%"));
    w.canvas->currentScale = 1;
    EXPECT_EQ(w.item("View", "scaleToTag:", 8)->title(), QStringLiteral("800%"));
    // The scale is 1 at this point, so tag 2 gives 1 × 2 = 2.
    EXPECT_TRUE(w.item("View", "scaleToTag:", 2)->sendAction());
    EXPECT_DOUBLE_EQ(w.canvas->currentScale, 2);
    EXPECT_EQ(w.item("View", "gvtoggleFullScreen:")->title(), QStringLiteral("Enter Full Screen"));
}

} // namespace
