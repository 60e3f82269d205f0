/*
 * Key presses are built by key() and given straight to the canvas, and each test checks who acted
 * on them: the canvas, the tool operations, the window, the layers or the main menu. Small window
 * and operations subclasses decide what is taken and count what arrives. Tests that replace the
 * canvas's window or the main menu put the earlier one back before their own goes out of scope.
 */
#include "InteractionTestSupport.h"
#include "ns/Menu.h"

#include <gtest/gtest.h>

namespace {

// The string plain is the character without modifiers and defaults to ch. Only a null string is
// replaced; an empty one is passed on as it is.
GVEventPtr key(const QString &ch, quint16 code, quint64 flags = 0, const QString &plain = QString()) {
    return std::make_shared<GVEvent>(ns::Event::keyEvent(ns::Event::KeyDown, {}, flags, 0, nullptr, ch,
                                                         plain.isNull() ? ch : plain, false, code));
}

class PolyOperations : public RecordingOperations {
public:
    // Lets a test leave the polygon selection without changing the operations object.
    bool poly = true;
    bool inPolySelection(const GVCanvas *) const override { return poly; }
};

} // namespace

TEST(GVCanvasKeys, OptionFunctionKeysZoomByStepsOfTheScale) {
    RoadCanvas w;
    const quint64 optionFn = ns::Event::OptionKeyMask | ns::Event::FunctionKeyMask;
    struct Case {
        double from;
        quint16 code;
        double to;
    };
    // From 1 a step is 0.5 either way. From 0.95 zooming in stops at 1 instead of passing it.
    for (const Case &c : {Case{0.95, 106, 1.0}, Case{1, 106, 1.5}, Case{1, 113, 0.5}}) {
        w.canvas->setScale(c.from);
        w.canvas->keyDown(key(QString(QChar(0xF713)), c.code, optionFn));
        EXPECT_DOUBLE_EQ(w.canvas->scale(), c.to) << c.from << " " << c.code;
    }
}

TEST(GVCanvasKeys, GraveAccentErasesWithTheBrushUntilReleased) {
    RoadCanvas w;
    w.addRecordingLayer();
    w.canvas->keyDown(key("`", 50));
    EXPECT_TRUE(GVCanvas::shouldEraseWithBrush());
    // The state is static and outlives this canvas, so the release also leaves it clear for other
    // tests.
    w.canvas->keyUp(key("`", 50));
    EXPECT_FALSE(GVCanvas::shouldEraseWithBrush());
}

TEST(GVCanvasKeys, QuickMaskOnlyWhenNoToolTakesQ) {
    struct SwitcherWindow : RoadWindow {
        bool takesQ = false;
        // True means that a tool took the key, and the canvas must then leave it alone.
        bool toolSwitcherKeyDown(const std::shared_ptr<GVEvent> &e) override {
            return takesQ && e->characters() == "q";
        }
    };
    RoadCanvas w;
    SwitcherWindow window;
    window.doc = w.document;
    w.canvas->setWindowInterface(&window);
    w.canvas->keyDown(key("q", 12));
    EXPECT_TRUE(w.canvas->inQuickMask());
    window.takesQ = true;
    w.canvas->keyDown(key("q", 12));
    // Still on: had the second q reached the quick mask, it would have switched it off again.
    EXPECT_TRUE(w.canvas->inQuickMask());
    w.canvas->setWindowInterface(&w.road);
}

TEST(GVCanvasKeys, DeleteKeysAndMasks) {
    RoadCanvas w;
    auto layer = w.addRecordingLayer();
    auto mask = GVBitmapLayer::layerWithSize(w.document->canvasSize(), w.document);
    layer->setMask(mask);
    w.document->selectLayer(mask);
    struct Counting : RoadWindow {
        int removals = 0;
        void removeSelectedLayers() override { ++removals; }
    } window;
    window.doc = w.document;
    w.canvas->setWindowInterface(&window);
    // The mask step applies only if selecting the mask made it the current target. In both cases
    // the next Delete is meant for the layer.
    if (w.document->currentLayerOrMask() == mask) {
        w.canvas->keyDown(key(QString(QChar(0x7f)), 51, ns::Event::CommandKeyMask));
        EXPECT_FALSE(layer->mask()) << "only the mask went";
        EXPECT_EQ(window.removals, 0);
    }
    // With the mask gone, the same key now asks the window to remove the selected layers.
    w.canvas->keyDown(key(QString(QChar(0x7f)), 51, ns::Event::CommandKeyMask));
    EXPECT_EQ(window.removals, 1);
    w.canvas->setWindowInterface(&w.road);
}

TEST(GVCanvasKeys, InvisibleLayerKeysAndPolygonSelectionKeys) {
    RoadCanvas w;
    auto layer = w.addRecordingLayer();
    auto operations = std::make_shared<PolyOperations>();
    w.canvas->setToolOperations(operations);
    w.canvas->keyDown(key(QString(QChar(0x0d)), 36));
    w.canvas->keyDown(key(".", 47));
    w.canvas->keyDown(key(QString(QChar(0x1b)), 53));
    // Return commits the polygon, while the full stop and Escape both clear it. The joined log
    // checks the order as well as the calls.
    EXPECT_EQ(operations->log.join(","), "commit poly,clear poly,clear poly");
    // Keys the canvas does not use go to the window with their whole character.
    operations->poly = false;
    w.canvas->keyDown(key(QString(QChar(0x0131)), 34));
    ASSERT_FALSE(w.road.log.isEmpty());
    // The character lies beyond 8 bits: cut to its low byte, 0x0131 would arrive as 0x31, the
    // digit 1.
    EXPECT_EQ(w.road.log.last(), QString("window key ") + QChar(0x0131));
}

TEST(GVCanvasKeys, ForwardingAnswersFromTheTargetLayers) {
    RoadCanvas w;
    auto layer = w.addRecordingLayer();
    EXPECT_FALSE(w.canvas->relaysActionToLayers("paste:"));
    EXPECT_TRUE(w.canvas->relaysActionToLayers("flipHorizontal:"));
    w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(0, 0, 10, 10)), 0, false);
    // The forwarded action below is meant to run with a selection present, so the test stops here
    // if none was made.
    ASSERT_TRUE(w.canvas->hasSelection());
    EXPECT_TRUE(w.canvas->forwardActionToLayers("flipHorizontal:"));
    EXPECT_EQ(layer->actions, QStringList{"flipHorizontal:"});
    // No target answers: a beep and nothing else.
    EXPECT_FALSE(w.canvas->forwardActionToLayers("paste:"));
    // The count is unchanged from the flip, so the refused action never reached the layer.
    EXPECT_EQ(layer->actions.size(), 1);
}

TEST(GVCanvasKeys, CommandEqualsTypedOnTheClosingBracketKeyZoomsInThroughTheMenu) {
    RoadCanvas w;
    w.addRecordingLayer();
    w.road.toolTag = 26;
    // Layouts that type "=" with a modifier on the "]" key never match the item's key equivalent:
    // the canvas performs the Zoom In item itself.
    ns::Menu *previous = ns::Menu::mainMenu();
    auto menu = std::make_unique<ns::Menu>(QStringLiteral("Main"));
    auto view = new ns::Menu(QStringLiteral("View"));
    menu->addItemWithTitle(QStringLiteral("View"))->setSubmenu(view);
    // Without this the menu could disable the item for want of a target that handles zoomIn:, and
    // a disabled action does not trigger.
    view->setAutoenablesItems(false);
    ns::MenuItem *zoomIn = view->addItemWithTitle(QStringLiteral("Zoom In"), QStringLiteral("zoomIn:"), "=");
    int zooms = 0;
    QObject::connect(zoomIn, &QAction::triggered, [&] { ++zooms; });
    ns::Menu::setMainMenu(menu.get());
    // The event types "=" but its character without modifiers is "]", so matching by the latter
    // would miss the item. The canvas has to perform it, and must not also offer "]" to the
    // window.
    w.canvas->keyDown(key(QStringLiteral("="), 30, ns::Event::CommandKeyMask, QStringLiteral("]")));
    EXPECT_EQ(zooms, 1);
    EXPECT_FALSE(w.road.log.contains("key equivalent ]"));
    // On other layouts the key goes the usual way, as a key equivalent of the window.
    w.canvas->keyDown(key(QStringLiteral("="), 24, ns::Event::CommandKeyMask, QStringLiteral("=")));
    EXPECT_EQ(zooms, 1);
    EXPECT_TRUE(w.road.log.contains("key equivalent ="));
    // The main menu is held by plain pointer, so the earlier one returns before menu is destroyed
    // at the end of the test.
    ns::Menu::setMainMenu(previous);
}
