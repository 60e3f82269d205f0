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

// The main menu over a document window (fake canvas) that is the key window of the chain.
struct MenuWindow {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVWindowController> controller;
    std::shared_ptr<FakeCanvas> canvas = std::make_shared<FakeCanvas>();
    std::shared_ptr<GVBitmapLayer> sky;

    MenuWindow() {
        resetWindowTestState();
        GVZaredaFilter::installLayerCoders();
        GVZaredaWindowController::installLastAppliedFilterChainHooks();
        GVZaredaWindowController::resetForTesting();
        GVFilterCommands::clearLastFilterSettings();
        GVLayersListCellViewController::registerWithLayers();
        GVRegisterWindowClasses();
        GVWindowController::setCanvasFactory([this](GVWindowController *, QWidget *parent) {
            return GVWindowCanvas{new QWidget(parent), canvas, {}, {}};
        });
        GVMainMenu::build();
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(40, 30));
        sky = GVBitmapLayer::layerWithSize(QSizeF(40, 30), document);
        sky->setLayerName(QStringLiteral("Sky"));
        document->baseGroup()->addLayer(sky);
        document->selectLayer(sky);
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        ns::setKeyWindowOverride(controller->window());
    }
    ~MenuWindow() {
        ns::setKeyWindowOverride(nullptr);
        // The main menu goes with the test: its key equivalents must not answer later tests' keys.
        ns::Menu *main = ns::Menu::mainMenu();
        ns::Menu::setMainMenu(nullptr);
        delete main;
        closeTestDocumentWindow(controller, document);
    }
    // The item of the menu with the action (and tag), validated as the menu would before it opens.
    ns::MenuItem *item(const QString &menu, const char *action, qint64 tag = 0) {
        ns::Menu *m = GVMainMenu::submenuWithTitle(menu);
        if (!m) return nullptr;
        m->updateItems();
        for (ns::MenuItem *each : m->items())
            if (each->actionName() == QLatin1String(action) && (tag == 0 || each->tag() == tag)) return each;
        return nullptr;
    }
};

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
    ns::setKeyWindowOverride(nullptr);
    EXPECT_FALSE(w.item("Layer", "addNewLayer:")->isEnabled());
    EXPECT_FALSE(w.item("Filter", "callLastFilter:")->isEnabled());
    EXPECT_FALSE(w.item("View", "scaleToActualSize:")->isEnabled());
}

TEST(GVWindowMenus, TheFilterMenuAddsALayerFilterAndLastFilterNamesIt) {
    MenuWindow w;
    ns::Menu *filter = GVMainMenu::submenuWithTitle("Filter");
    ns::MenuItem *invert = nullptr;
    for (ns::MenuItem *item : filter->allItems())
        if (item->representedObject().toString() == QLatin1String("CIColorInvert")) invert = item;
    ASSERT_NE(invert, nullptr) << "the registered filters are offered by category";
    EXPECT_EQ(invert->actionName(), QStringLiteral("zaredaFilterSelected:"));
    EXPECT_TRUE(ns::validateItem(invert));
    EXPECT_TRUE(invert->sendAction());
    ASSERT_EQ(w.sky->styleChain().size(), 1u);
    EXPECT_TRUE(w.sky->showStyleChain());

    ns::MenuItem *last = w.item("Filter", "callLastFilter:");
    EXPECT_TRUE(last->isEnabled());
    EXPECT_EQ(last->title(), ci::CIFilter::localizedNameForFilterName(QStringLiteral("CIColorInvert")));
}

TEST(GVWindowMenus, EachFilterIsOfferedOnceInEachFilterCategory) {
    GVRegisterFilters(); // the program's own filters, next to the platform's
    MenuWindow w;
    ns::Menu *filter = GVMainMenu::submenuWithTitle("Filter");
    int categories = 0;
    for (ns::MenuItem *holder : filter->items()) {
        if (!holder->submenu()) continue;
        ++categories;
        QStringList titles, names;
        for (ns::MenuItem *item : holder->submenu()->items()) {
            EXPECT_FALSE(titles.contains(item->title()))
                << holder->title().toStdString() << ": " << item->title().toStdString()
                << " is offered twice";
            titles << item->title();
            names << item->representedObject().toString();
        }
        // The program's Gaussian blur is the one the Blur submenu offers.
        if (holder->title() == QLatin1String("Blur")) {
            EXPECT_TRUE(names.contains(QStringLiteral("GVGaussianBlurClampFilter")));
            EXPECT_TRUE(titles.contains(QStringLiteral("Gaussian Blur…")));
        }
    }
    EXPECT_GE(categories, 5);
}

TEST(GVWindowMenus, TheViewMenuFollowsTheCanvasScaleAndZoomsByTag) {
    MenuWindow w;
    w.canvas->currentScale = 1;
    EXPECT_FALSE(w.item("View", "scaleToActualSize:")->isEnabled()) << "already at 100 %";
    w.canvas->currentScale = 0.5;
    EXPECT_TRUE(w.item("View", "scaleToActualSize:")->isEnabled());
    ns::MenuItem *half = w.item("View", "scaleToTag:", 50);
    EXPECT_EQ(half->title(), QStringLiteral("25%"));
    w.canvas->currentScale = 8;
    ns::MenuItem *eight = w.item("View", "scaleToTag:", 8);
    EXPECT_EQ(eight->title(), QStringLiteral("3500%"));
    w.canvas->currentScale = 1;
    EXPECT_EQ(w.item("View", "scaleToTag:", 8)->title(), QStringLiteral("800%"));
    EXPECT_TRUE(w.item("View", "scaleToTag:", 2)->sendAction());
    EXPECT_DOUBLE_EQ(w.canvas->currentScale, 2);
    EXPECT_EQ(w.item("View", "gvtoggleFullScreen:")->title(), QStringLiteral("Enter Full Screen"));
}

} // namespace

// ---- The Process menu ----------------------------------------------------------------------------------

TEST(GVWindowMenus, TheProcessMenuListsTheProcessorsAndFlattensTheCurrentShapeLayersChain) {
    GVRegisterGraphicClasses();
    GVRegisterShapeLayer();
    GVRegisterShapeProcessors();
    MenuWindow w;
    GVRegisterProcessorPaletteClasses();
    ns::Menu *process = GVMainMenu::submenuNamed(QStringLiteral("processMenu"));
    ASSERT_TRUE(process);
    QStringList classes;
    for (ns::MenuItem *each : process->items())
        if (each->actionName() == QLatin1String("callProcessFilter:"))
            classes << each->representedObject().toString();
    // The registered ones in their groups' order: duplicate; order, reverse; translate, scale; rotate,
    // flip and the two distributions.
    EXPECT_EQ(
        classes,
        (QStringList{QStringLiteral("GVShapeDuplicatorProcessor"), QStringLiteral("GVShapeOrderProcessor"),
                     QStringLiteral("GVShapeOrderFlipProcessor"), QStringLiteral("GVShapeTranslateProcessor"),
                     QStringLiteral("GVShapeScaleProcessor"), QStringLiteral("GVShapeAttributeProcessor"),
                     QStringLiteral("GVShapeFlipProcessor"),
                     QStringLiteral("GVShapeHorizontileDistributeProcessor"),
                     QStringLiteral("GVShapeVerticalDistributeProcessor")}));
    ASSERT_TRUE(w.item("Process", "toggleShapeProcessorPalette:"));
    EXPECT_EQ(w.item("Process", "toggleShapeProcessorPalette:")->title(),
              QStringLiteral("Show Shape Processors"));
    EXPECT_FALSE(w.item("Process", "flattenShapeProcessorAction:")->isEnabled()) << "Sky is a bitmap layer";
    // Show Shape Processors brings the processor palette into the pane; again, the shape palette.
    GVToolPaletteController *palette = w.controller->paletteController();
    ASSERT_TRUE(palette);
    EXPECT_TRUE(w.item("Process", "toggleShapeProcessorPalette:")->sendAction());
    ASSERT_TRUE(palette->shapeProcessorViewControllerIfExists());
    EXPECT_EQ(palette->currentPaletteController(), palette->shapeProcessorViewControllerIfExists());
    EXPECT_TRUE(w.item("Process", "toggleShapeProcessorPalette:")->sendAction());
    EXPECT_NE(palette->currentPaletteController(), palette->shapeProcessorViewControllerIfExists());

    auto shapes = GVShapeLayer::layerWithSize(QSizeF(40, 30), w.document);
    w.document->baseGroup()->addLayer(shapes);
    w.document->selectLayer(shapes);
    auto rectangle = std::make_shared<GVRectangle>();
    rectangle->setBounds(QRectF(2, 2, 10, 10));
    shapes->addInGraphics(rectangle);
    EXPECT_FALSE(w.item("Process", "flattenShapeProcessorAction:")->isEnabled()) << "no processors yet";
    auto translate = GVShapeProcessorRegistry::shared().make(QStringLiteral("GVShapeTranslateProcessor"));
    translate->setValueForKey(QVariant::fromValue(ci::CIVector::vectorWithX(20, 0)),
                              QStringLiteral("inputOffset"));
    shapes->addProcessor(translate);
    QCoreApplication::processEvents(); // the insertion's undo step ends with its event
    ns::MenuItem *flatten = w.item("Process", "flattenShapeProcessorAction:");
    ASSERT_TRUE(flatten->isEnabled());
    EXPECT_TRUE(flatten->sendAction());
    EXPECT_TRUE(shapes->processors().empty());
    ASSERT_EQ(shapes->graphics().size(), 1u);
    EXPECT_DOUBLE_EQ(shapes->graphics().front()->bounds().x(), 22)
        << "the processed shape became the layer's";
    EXPECT_FALSE(w.item("Process", "flattenShapeProcessorAction:")->isEnabled());
    // Undone, the chain and the unprocessed graphic are back.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.document->undoManager()->undoActionName(), QStringLiteral("Flatten Shape Processors"));
    w.document->undoManager()->undo();
    EXPECT_EQ(shapes->processors().size(), 1u);
    ASSERT_EQ(shapes->graphics().size(), 1u);
    EXPECT_DOUBLE_EQ(shapes->graphics().front()->bounds().x(), 2);
}
