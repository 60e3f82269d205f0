/*
 * Drives a window controller with its document, canvas and palettes through GoogleTest cases that
 * cover opening and sizing, key handling, zoom, the size label, gradients, colour picking and new
 * layers. Every case but the one on the real canvas builds a WindowFixture, which fakes the screen
 * and the canvas, opens a document window with one selected layer and closes it again at scope
 * end. Cases then act on the controller, or send Qt events to widgets, and read the result from
 * the fake canvas, the layer, the palette or the labels. Preferences, the shared services and the
 * canvas factory are process-wide state, so anything that affects opening must be set before the
 * fixture is constructed.
 */
#include "WindowTestSupport.h"

#include "color/GVColorPickerController.h"
#include "filters/GVGradientConfig.h"
#include "foundation/KLColorAdditions.h"
#include "ns/ColorPanel.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"
#include "ns/Window.h"
#include "window/GVDrawWindow.h"
#include "window/GVToolTags.h"
#include "window/GVWindowController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// One bit per key, so a test joins them with | and passes the mask to Modifiers.
constexpr quint32 Command = 0x0100, Shift = 0x0200, Option = 0x0800;

// A canvas whose fit follows the window's content rectangle as the sizing left it.
class SizingCanvas : public FakeCanvas {
public:
    // Not owned. Setting it to null makes scaleToFitSize answer the plain fit value, which the
    // zoom step test uses to choose the fit itself.
    GVWindowController *controller = nullptr;
    std::shared_ptr<GVDocument> document;
    int centred = 0;
    double hiDPIScale() const override { return ns::backingScaleFactor(nullptr); }
    // The smaller of the two ratios wins, so the whole canvas fits. With a content height of 1375
    // and a canvas of 4000 × 3000, the height gives (1375 - 34) / 3000 = 0.447, while a width of
    // at most 2560 gives at most 0.55. An empty content rectangle or canvas size falls back to
    // fit, which also avoids dividing by zero.
    double scaleToFitSize() const override {
        if (!controller || !document) return fit;
        const QRectF content = controller->lastContentRectForSizing();
        const QSizeF size = document->canvasSize();
        if (content.isEmpty() || size.isEmpty()) return fit;
        return std::min((content.width() - 360) / size.width(), (content.height() - 34) / size.height());
    }
    void centerImageInScrollView() override { ++centred; }
};

// Opens a real controller on a new document, with a SizingCanvas in place of the canvas and a fake
// screen. Tests must assert or assume that controller is set, since the cast in the constructor
// may yield null and palette() dereferences it unchecked.
struct WindowFixture {
    Modifiers noModifiers; // no key held unless a test says so
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVLayer> layer;
    // Borrowed from the shared pointer handed to the controller; it is null until the canvas
    // factory has run and must not be used once the window has let go of its canvas.
    SizingCanvas *canvas = nullptr;
    std::shared_ptr<GVWindowController> controller;
    // The override reads this member on each call, so a test can assign a new screen after the
    // window is open and have the next sizing pass see it. The visible frame starts 25 below the
    // top of the frame and is 1440 - 25 = 1415 high.
    ns::ScreenOverride screen{QRectF(0, 0, 2560, 1440), QRectF(0, 25, 2560, 1415), 1};

    // The order matters: state is reset first, then the screen override and canvas factory are
    // installed, and only then does makeWindowControllers build the window that needs both. The
    // layer is added and selected before that, so the controller starts with a selection. The
    // window is already shown and sized when the constructor returns.
    explicit WindowFixture(QSizeF size = QSizeF(200, 100), std::function<void(GVDocument &)> prepare = {}) {
        resetWindowTestState();
        ns::setScreenOverrideForTesting([this] { return screen; });
        GVRegisterWindowClasses();
        document = GVDocument::create();
        // Called while the window is being built. It records the fake in the fixture and links it
        // to its controller and document, without which the fit could not follow the window.
        GVWindowController::setCanvasFactory([this](GVWindowController *c, QWidget *parent) {
            auto made = std::make_shared<SizingCanvas>();
            made->controller = c;
            made->document = document;
            canvas = made.get();
            return GVWindowCanvas{new QWidget(parent), made, {}, {}};
        });
        document->setCanvasSize(size);
        // Runs after the canvas size is set but before the layer and the window exist, so settings
        // such as the bit depth are in place when both are made.
        if (prepare) prepare(*document);
        layer = GVBitmapLayer::layerWithSize(size, document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        if (controller) controller->showWindow();
    }
    // The window is closed while the fake screen is still installed. The override has to be
    // removed afterwards because its lambda captures this fixture.
    ~WindowFixture() {
        closeTestDocumentWindow(controller, document);
        ns::setScreenOverrideForTesting(nullptr);
    }
    GVToolPaletteController *palette() const { return controller->paletteController(); }
};

TEST(GVWindowOpening, ASmallCanvasOpensAtOneHundredPercent) {
    WindowFixture w;
    ASSERT_TRUE(w.controller);
    EXPECT_TRUE(w.controller->window()->isVisible());
    EXPECT_EQ(w.canvas->scale(), 1);
    EXPECT_EQ(w.controller->window()->windowHandle()->title(), w.document->displayName());
}

// The expected height of 1375 lies within the visible height of 1415, and the canvas is too large
// for it at full scale, so the fit must come out below 1. The window asks for its standard frame
// exactly once.
TEST(GVWindowOpening, ALargeCanvasIsSizedToTheVisibleFrameAndFitted) {
    WindowFixture w(QSizeF(4000, 3000));
    EXPECT_EQ(w.controller->lastContentRectForSizing().height(), 1375);
    EXPECT_LE(w.controller->lastContentRectForSizing().width(), 2560);
    EXPECT_LT(w.canvas->scale(), 1);
    EXPECT_EQ(w.controller->standardFrameRequests(), 1);
}

// The fixture opens at backing scale 1; the screen is then swapped for one of scale 2 and the
// sizing is run again. The 1000 × 800 pixel canvas must then count as 1000 / 2 = 500 by 800 / 2 =
// 400 points.
TEST(GVWindowOpening, ABackingScaleOfTwoAsksForPointsNotPixels) {
    resetWindowTestState();
    ns::ScreenOverride retina{QRectF(0, 0, 2560, 1440), QRectF(0, 25, 2560, 1415), 2};
    WindowFixture w(QSizeF(1000, 800));
    w.screen = retina;
    w.controller->setUpGraphicViewAndWindowSize();
    EXPECT_EQ(w.controller->lastCanvasPointSizeForSizing(), QSizeF(500, 400));
}

TEST(GVWindowOpening, MaxWindowOnOpenTakesTheScreenFrameWithoutZoom) {
    resetWindowTestState();
    // Set before the fixture, because the constructor already opens and sizes the window. The
    // result is the full screen frame of 1440 height, not the visible frame of 1415, and no
    // standard frame is requested.
    ScopedPreference max("maxWindowOnOpen", true);
    WindowFixture w(QSizeF(4000, 3000));
    EXPECT_EQ(w.controller->lastContentRectForSizing(), QRectF(0, 0, 2560, 1440));
    EXPECT_EQ(w.controller->standardFrameRequests(), 0);
}

// The inner scope ends the preference and its window before the second part starts. There the
// scale is set to 0.3, which differs both from 1 and from the fit of about 0.447, so a repeated
// showWindow that sized or fitted again would be noticed.
TEST(GVWindowOpening, ZoomToOneHundredOnOpenAndShowingAgainKeepsTheZoom) {
    {
        resetWindowTestState();
        ScopedPreference full("zoomTo100OnOpen", true);
        WindowFixture w(QSizeF(4000, 3000));
        EXPECT_EQ(w.canvas->scale(), 1);
    }
    WindowFixture w(QSizeF(4000, 3000));
    w.canvas->setScale(0.3);
    w.controller->showWindow();
    EXPECT_EQ(w.canvas->scale(), 0.3);
}

TEST(GVWindowOpening, DepthLimitFollowsTheBitDepth) {
    for (auto [mode, depth] : {std::pair{0, 520}, {1, 528}, {2, 544}}) {
        // The init capture is needed because a structured binding cannot be captured by name
        // before C++20. The mode reaches the document through prepare, ahead of the window's
        // creation.
        WindowFixture w(QSizeF(20, 10), [mode = mode](GVDocument &d) { d.setBitDepthMode(mode); });
        w.controller->updateDepthLimit();
        EXPECT_EQ(ns::depthLimit(w.controller->window()), depth) << mode;
    }
}

// The veto needs two things at once: a stored pre-full-screen frame and the controller's own
// window. Another window is still constrained while the frame is stored, and storing an empty
// rectangle ends the veto for the controller's window too.
TEST(GVWindowBehaviour, FrameConstraintVetoOnlyForItsOwnWindowDuringFullScreen) {
    WindowFixture w;
    QWidget other;
    w.controller->setPreFullScreenWindowFrame(QRectF(0, 0, 800, 600));
    EXPECT_TRUE(w.controller->windowShouldConstrainFrameRect(&other, QRectF(0, 0, 10, 10)));
    EXPECT_FALSE(w.controller->windowShouldConstrainFrameRect(w.controller->window(), QRectF(0, 0, 10, 10)));
    w.controller->setPreFullScreenWindowFrame(QRectF());
    EXPECT_TRUE(w.controller->windowShouldConstrainFrameRect(w.controller->window(), QRectF(0, 0, 10, 10)));
}

TEST(GVWindowBehaviour, DisallowedTabbingStaysDisallowed) {
    WindowFixture w;
    ScopedPreference tabs("windowTabsBehavior", qint64(2));
    // Lets the event loop run, so that deferred work has its chance to change the mode before it
    // is read.
    spinFor(200);
    EXPECT_EQ(ns::tabbingMode(w.controller->window()), 2);
}

// A widget inside the window that counts the key presses that reach it.
class KeyProbe : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    // The base class is not called, because QWidget would ignore the event and Qt would then offer
    // it to the parent widgets. Here the press stays accepted and ends at the probe.
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

// The same press is sent twice. While the canvas does not answer to commandEnter: the event
// travels on to the probe; once it does, the window takes the key first, the probe's count stays
// at 1 and the canvas performs the action. The single entry in performed also shows that the first
// press triggered nothing.
TEST(GVWindowBehaviour, CommandReturnGoesToItsTargetAndIsDispatchedWithoutOne) {
    WindowFixture w;
    Modifiers modifiers;
    auto *probe = new KeyProbe(w.controller->window());
    modifiers.set(Command);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(probe, &press);
    EXPECT_EQ(probe->presses, 1);
    w.canvas->responds.insert("commandEnter:");
    QApplication::sendEvent(probe, &press);
    EXPECT_EQ(probe->presses, 1);
    EXPECT_EQ(w.canvas->performed, std::vector<QString>{"commandEnter:"});
}

TEST(GVWindowBehaviour, CommandShiftSOpensSaveAsUnlessOptionIsHeld) {
    WindowFixture w;
    Modifiers modifiers;
    int saves = 0;
    // Adds 1 only if the document handed over is the fixture's own, so a save for the wrong
    // document would leave the count at 0.
    GVWindowServices::shared().saveDocumentAs = [&](GVDocument *d) { saves += d == w.document.get(); };
    auto *probe = new KeyProbe(w.controller->window());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "S");
    modifiers.set(Command | Shift);
    QApplication::sendEvent(probe, &press);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(probe->presses, 0);
    // The Qt event is unchanged and still carries Control and Shift only. The held mask alone
    // makes the difference, and with Option in it the press passes through to the probe.
    modifiers.set(Command | Shift | Option);
    QApplication::sendEvent(probe, &press);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(probe->presses, 1);
}

TEST(GVWindowBehaviour, UndoAndRedoAreDisabledWhileTheCanvasHoldsUndoBack) {
    WindowFixture w;
    auto *window = w.controller->drawWindow();
    EXPECT_TRUE(window->validateMenuItem("undo:"));
    // While this flag is set both undo: and redo: must be refused, but unrelated actions such as
    // copy: stay enabled.
    w.canvas->undoHeld = true;
    EXPECT_FALSE(window->validateMenuItem("undo:"));
    EXPECT_FALSE(window->validateMenuItem("redo:"));
    EXPECT_TRUE(window->validateMenuItem("copy:"));
    // In the responder chain the window then takes Undo itself and disables it.
    ns::MenuItem undo("Undo", "undo:");
    EXPECT_TRUE(window->respondsToAction("undo:"));
    EXPECT_FALSE(window->validateMenuItem(&undo));
    w.canvas->undoHeld = false;
    EXPECT_TRUE(window->validateMenuItem(&undo));
}

TEST(GVWindowBehaviour, TheColourPanelsActionReachesThePaletteThroughTheController) {
    WindowFixture w;
    GVRegisterWindowClasses();
    ns::ColorPanel *panel = ns::ColorPanel::sharedColorPanel();
    panel->setColor(QColor(255, 0, 0));
    // Well 0 is the fill, so the panel's red lands in the fill colour. The later swap must carry
    // that same red over to the stroke.
    w.palette()->setActiveColorWell(0);
    EXPECT_TRUE(w.controller->respondsToAction("changeColor:"));
    w.controller->performAction("changeColor:", panel);
    EXPECT_EQ(w.palette()->fillColor().toQColor().rgb(), QColor(255, 0, 0).rgb());
    EXPECT_TRUE(w.controller->respondsToAction("swapColors:"));
    w.controller->performAction("swapColors:", nullptr);
    EXPECT_EQ(w.palette()->strokeColor().toQColor().rgb(), QColor(255, 0, 0).rgb());
}

// The first digit sets tenths. Another digit that follows soon adds hundredths to the opacity
// already there: 5 then 3 gives 0.53, and 1, 2, 3 give 0.1, 0.12 and 0.12 + 0.03 = 0.15. After a
// wait of 1.5 the 3 counts as a first digit again and gives 0.3. Zero means full opacity, even
// straight after a 5.
TEST(GVWindowKeys, DigitsSetTheOpacityOfTheSelectedLayers) {
    WindowFixture w;
    TestClock clock;
    struct Step {
        char16_t key;
        // Time the test clock moves forward before the key is pressed, not after it.
        double wait;
        float expected;
    };
    const std::vector<std::vector<Step>> cases = {
        {{u'5', 0, 0.5f}},
        {{u'5', 0, 0.5f}, {u'3', 0.5, 0.53f}},
        {{u'5', 0, 0.5f}, {u'3', 1.5, 0.3f}},
        {{u'1', 0, 0.1f}, {u'2', 0.3, 0.12f}, {u'3', 0.3, 0.15f}},
        {{u'0', 0, 1.0f}},
        {{u'5', 0, 0.5f}, {u'0', 0.3, 1.0f}},
    };
    for (const auto &steps : cases) {
        // Separates the cases, so the last digit of one is not taken as the start of a pair with
        // the first digit of the next.
        clock.advance(5);
        w.layer->setOpacity(1);
        for (const Step &step : steps) {
            clock.advance(step.wait);
            EXPECT_TRUE(w.controller->keyDownInCanvas(step.key));
            EXPECT_NEAR(w.layer->opacity(), step.expected, 1e-5) << char(step.key);
        }
    }
}

TEST(GVWindowKeys, BrushToolsSetTheBrushOpacityAndShiftDigitsAreLeftToTheCanvas) {
    WindowFixture w;
    TestClock clock;
    Modifiers modifiers;
    FakeBrush brush;
    GVWindowServices::shared().sharedBrush = [&] { return &brush; };
    // With this tool selected the digit goes to the shared brush and the layer keeps its opacity.
    // The brush counts in percent, so 7 gives 70, whereas layers run from 0 to 1.
    w.palette()->setSelectedToolTag(17);
    clock.advance(5);
    EXPECT_TRUE(w.controller->keyDownInCanvas(u'7'));
    EXPECT_EQ(brush.opacity, 70);
    EXPECT_EQ(w.layer->opacity(), 1);
    modifiers.set(Shift);
    // False tells the caller that the key was not consumed and is still the canvas's to handle.
    EXPECT_FALSE(w.controller->keyDownInCanvas(u'5'));
}

TEST(GVWindowKeys, AGroupAndItsChildChangeTheGroupOnlyAndLockedLayersKeepTheirs) {
    WindowFixture w;
    TestClock clock;
    auto group = GVGroupLayer::layerWithSize(QSizeF(200, 100), w.document);
    w.document->baseGroup()->addLayer(group);
    auto child = GVBitmapLayer::layerWithSize(QSizeF(200, 100), w.document);
    std::static_pointer_cast<GVGroupLayer>(group)->addLayer(child);
    // Both are selected, yet the digit may change only the group; the child has to stay at 1.
    w.document->selectLayers({group, child});
    clock.advance(5);
    w.controller->keyDownInCanvas(u'4');
    EXPECT_NEAR(group->opacity(), 0.4, 1e-6);
    EXPECT_EQ(child->opacity(), 1);
    group->setLocked(true);
    // Makes the 8 a first digit. The opacity still has to stay at 0.4, since the group is now
    // locked.
    clock.advance(5);
    w.controller->keyDownInCanvas(u'8');
    EXPECT_NEAR(group->opacity(), 0.4, 1e-6);
}

TEST(GVWindowKeys, TabTogglesThePalettesOnceAndOptionTabTheToolbarToo) {
    WindowFixture w;
    Modifiers modifiers;
    // keyDownInCanvas receives just a character and cannot see whether the key is repeating. The
    // tracker remembers the Qt event last delivered, which is why each event is first sent to an
    // unrelated widget.
    KLEventAdditions::installCurrentEventTracker();
    QWidget target;
    EXPECT_FALSE(w.controller->toolPickerIsHidden());
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t", false);
    QApplication::sendEvent(&target, &first);
    EXPECT_TRUE(w.controller->keyDownInCanvas(u'\t'));
    EXPECT_TRUE(w.controller->toolPickerIsHidden() && w.controller->toolInspectorIsHidden());
    // The final argument marks an auto-repeat. The key must still be reported as handled but must
    // not toggle, otherwise holding Tab would make the palettes flicker.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t", true);
    QApplication::sendEvent(&target, &repeat);
    EXPECT_TRUE(w.controller->keyDownInCanvas(u'\t'));
    EXPECT_TRUE(w.controller->toolPickerIsHidden());
    QApplication::sendEvent(&target, &first);
    w.controller->keyDownInCanvas(u'\t');
    EXPECT_FALSE(w.controller->toolPickerIsHidden());
    // The last event delivered is still the non-repeating one, so this call toggles: the palettes,
    // visible again by now, are hidden together with the toolbar.
    modifiers.set(Option);
    w.controller->keyDownInCanvas(u'\t');
    EXPECT_TRUE(w.controller->toolbar()->isHidden());
    EXPECT_TRUE(w.controller->toolPickerIsHidden());
}

// Installs no canvas factory, so the controller builds its regular canvas and the keys arrive as
// Qt events instead of direct calls. Without the fixture, the setup and the clean-up have to be
// done here.
TEST(GVWindowKeys, OnTheRealCanvasTabTakesTheKeyRoadAndToolKeysChooseTools) {
    resetWindowTestState();
    Modifiers noModifiers;
    GVRegisterWindowClasses();
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(300, 200));
    auto layer = GVBitmapLayer::layerWithSize(QSizeF(300, 200), document);
    document->baseGroup()->addLayer(layer);
    document->makeWindowControllers();
    auto controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
    ASSERT_TRUE(controller);
    controller->showWindow();
    QWidget *canvasArea = controller->canvasScrollView();
    // QWidget normally uses Tab to move the focus before keyPressEvent gets it, so an unchanged
    // focus shows that the key was taken earlier than that.
    QWidget *focusBefore = QApplication::focusWidget();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(canvasArea, &tab);
    EXPECT_TRUE(controller->toolPickerIsHidden() && controller->toolInspectorIsHidden());
    EXPECT_EQ(QApplication::focusWidget(), focusBefore);
    QKeyEvent brush(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QApplication::sendEvent(canvasArea, &brush);
    EXPECT_EQ(controller->paletteController()->selectedToolTag(), 26);
    // The local reference is dropped before the document closes, so it does not keep the
    // controller alive. Objects released with deleteLater are then destroyed at once, and the
    // factories and stored palette settings are cleared so that later tests do not inherit them.
    controller.reset();
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GVSetWindowControllerFactory(nullptr);
    GVWindowController::setCanvasFactory(nullptr);
    clearStoredPaletteSettings();
}

TEST(GVWindowKeys, EscapeClearsASelectionAndIsOtherwiseLeftToTheCanvas) {
    WindowFixture w;
    w.canvas->selection = true;
    // 27 is the Escape character. It is consumed while there is a selection to clear; the second
    // Escape finds none and returns false.
    EXPECT_TRUE(w.controller->keyDownInCanvas(27));
    EXPECT_EQ(w.canvas->clears, 1);
    EXPECT_FALSE(w.controller->keyDownInCanvas(27));
}

TEST(GVWindowZoom, StepsStopAtTheFitAndStayWithinTheCanvasRange) {
    WindowFixture w;
    // Detaches the computed fit, so the values assigned to fit below take effect.
    w.canvas->controller = nullptr;
    FakeCanvas &c = *w.canvas;
    c.fit = 0.6;
    c.currentScale = 1;
    w.controller->zoomOut();
    EXPECT_EQ(c.scale(), 0.75);
    EXPECT_EQ(c.lastMessage(), "Scale to 75%");
    // A full step down from 0.75 would pass the fit of 0.6, so the zoom stops there and reports it
    // as a fit, not as a percentage.
    w.controller->zoomOut();
    EXPECT_NEAR(c.scale(), 0.6, 1e-6);
    EXPECT_EQ(c.lastMessage(), "Zoom to Fit");
    // Moves the fit out of the way so that the canvas limits can be checked: zooming out at 0.01
    // stays at 0.01, and a step in from 995 is capped at 1000.
    c.fit = 0.001;
    c.currentScale = 30;
    w.controller->zoomIn();
    EXPECT_EQ(c.scale(), 40);
    c.currentScale = 0.01;
    w.controller->zoomOut();
    EXPECT_EQ(c.scale(), 0.01);
    EXPECT_EQ(c.lastMessage(), "Scale to 1%");
    c.currentScale = 995;
    w.controller->zoomIn();
    EXPECT_EQ(c.scale(), 1000);
}

// Asking for a scale that is already shown can move on to a second one: tag 8 at scale 8 goes to
// 35, and tag 50 at 0.5 goes to 0.25. Tag 2 at scale 2 has no such second stage, and tag 0 leaves
// the scale alone.
TEST(GVWindowZoom, FixedScalesByTag) {
    WindowFixture w;
    FakeCanvas &c = *w.canvas;
    c.currentScale = 8;
    w.controller->scaleToTag(8);
    EXPECT_EQ(c.scale(), 35);
    c.currentScale = 0.5;
    w.controller->scaleToTag(50);
    EXPECT_EQ(c.scale(), 0.25);
    c.currentScale = 2;
    w.controller->scaleToTag(2);
    EXPECT_EQ(c.scale(), 2);
    w.controller->scaleToTag(0);
    EXPECT_EQ(c.scale(), 2);
}

TEST(GVWindowZoom, TheScaleLabelZoomsToActualSizeOnCommandClickAndTakesATypedPercentage) {
    WindowFixture w;
    Modifiers modifiers;
    w.canvas->currentScale = 0.5;
    modifiers.set(Command);
    // With Command held the click jumps to scale 1 and must not start editing. Without it the
    // label becomes editable, and the typed 150 is read as a percentage, 150 / 100 = 1.5, after
    // which editing ends.
    w.controller->beginEditingScaleField(w.controller->scaleLabel());
    EXPECT_EQ(w.canvas->scale(), 1);
    EXPECT_FALSE(w.controller->scaleLabel()->isEditable());
    modifiers.set(0);
    w.controller->beginEditingScaleField(w.controller->scaleLabel());
    EXPECT_TRUE(w.controller->scaleLabel()->isEditable());
    w.controller->scaleLabel()->setText("150");
    w.controller->scaleLabelValueChange(w.controller->scaleLabel());
    EXPECT_NEAR(w.canvas->scale(), 1.5, 1e-9);
    EXPECT_FALSE(w.controller->scaleLabel()->isEditable());
}

// At 72 pixels per inch, 1024 / 72 = 14.22 inches, and 14.222 × 25.4 = 361.24 millimetres. The
// direct update is called because it writes the label immediately.
TEST(GVCanvasSizeLabel, CanvasSizeInEveryRulerUnit) {
    WindowFixture w(QSizeF(1024, 768));
    struct Case {
        qint64 unit;
        const char *text;
    } cases[] = {
        {0, "Canvas: 1024 × 768 px"}, {1, "Canvas: 14.22 × 10.67 in"}, {3, "Canvas: 361.24 × 270.93 mm"}};
    for (const Case &c : cases) {
        ScopedPreference unit("rulerUnitsTag", c.unit);
        w.controller->updateCanvasSizeLabelDirect();
        EXPECT_EQ(w.controller->canvasSizeLabel()->stringValue(), QString::fromUtf8(c.text));
    }
    w.document->setDrawMode(1);
    w.controller->updateCanvasSizeLabelDirect();
    EXPECT_EQ(w.controller->canvasSizeLabel()->stringValue(),
              "Canvas: 1024 × 768 px (Viewing Shape Outlines)");
}

TEST(GVCanvasSizeLabel, SelectionSizeAndPlace) {
    WindowFixture w(QSizeF(1024, 768));
    w.canvas->selection = true;
    w.canvas->selectionRect = QRectF(0, 0, 100, 50);
    w.controller->updateCanvasSizeLabelDirect();
    // A selection that starts at the origin is shown without its position.
    EXPECT_EQ(w.controller->canvasSizeLabel()->stringValue(), "Selection: 100 × 50");
    w.canvas->selectionRect = QRectF(10, 20, 100, 50);
    w.controller->updateCanvasSizeLabelDirect();
    EXPECT_EQ(w.controller->canvasSizeLabel()->stringValue(), "Selection: 10,20 100 × 50");
    w.palette()->setSelectedToolTag(10);
    // The selection reaches from 1000 to 1100 on a canvas 1024 wide, so only the 24 columns inside
    // the canvas count.
    w.canvas->selectionRect = QRectF(1000, 20, 100, 50);
    w.controller->updateCanvasSizeLabelDirect();
    EXPECT_EQ(w.controller->canvasSizeLabel()->stringValue(), "Selection: 1000,20 24 × 50");
    // With the y axis flipped, the position is measured from the bottom edge of the canvas to the
    // bottom of the selection: 768 - 20 - 50 = 698.
    ScopedPreference flipped("flippedYAxisPenPosition", true);
    w.canvas->selectionRect = QRectF(10, 20, 100, 50);
    w.controller->updateCanvasSizeLabelDirect();
    EXPECT_EQ(w.controller->canvasSizeLabel()->stringValue(), "Selection: 10,698 100 × 50");
}

TEST(GVCanvasSizeLabel, InformationModeShowsResolutionDepthAndLayerFrame) {
    WindowFixture w(QSizeF(1024, 768));
    w.controller->changeCanvasSizeLabel();
    w.controller->updateCanvasSizeLabelDirect();
    EXPECT_EQ(w.controller->canvasSizeLabel()->stringValue(), "72 ppi, 8 bits/channel, Size: 1024 × 768");
    // Once the layer is displaced from the origin, the label gives its frame with the position
    // instead of only its size.
    std::static_pointer_cast<GVBitmapLayer>(w.layer)->setDrawDelta(QPointF(10, 20));
    w.controller->updateCanvasSizeLabelDirect();
    EXPECT_EQ(w.controller->canvasSizeLabel()->stringValue(),
              "72 ppi, 8 bits/channel, Frame: 10,20 1024 × 768");
    // This unit shows the resolution per centimetre: 72 / 2.54 = 28.3, displayed as 28.
    ScopedPreference unit("rulerUnitsTag", qint64(2));
    w.controller->updateCanvasSizeLabelDirect();
    EXPECT_TRUE(w.controller->canvasSizeLabel()->stringValue().startsWith("28 ppc, "));
}

TEST(GVCanvasSizeLabel, ABurstOfLayerNotificationsRefreshesOnce) {
    WindowFixture w;
    // Lets refreshes still pending from the opening finish first, so the count taken next is
    // stable. The 20 notifications that follow must then be merged into one refresh.
    spinFor(50);
    const int before = w.controller->canvasSizeLabelRefreshes();
    for (int i = 0; i < 20; ++i)
        ns::NotificationCenter::defaultCenter().postNotificationName("GVLayerChangeNotification",
                                                                     w.layer.get());
    spinFor(50);
    EXPECT_EQ(w.controller->canvasSizeLabelRefreshes(), before + 1);
}

} // namespace

TEST(GVWindowGradient, ThePaletteGradientRunsFromTheStrokeToTheFillColour) {
    WindowFixture w;
    w.palette()->setStrokeColor(cg::Color::rgb(1, 0, 0), false);
    w.palette()->setFillColor(cg::Color::rgb(0, 0, 1), false);
    auto gradient = w.controller->gradientConfig();
    ASSERT_TRUE(gradient);
    // Asserted rather than expected, because front() and back() on an empty list would be
    // undefined. The stroke colour belongs at location 0 and the fill at 1.
    ASSERT_EQ(gradient->colors().size(), 2u);
    EXPECT_EQ(gradient->colors().front().toQColor().rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(gradient->colors().back().toQColor().rgb(), QColor(0, 0, 255).rgb());
    EXPECT_EQ(gradient->locations(), (std::vector<double>{0, 1}));
    EXPECT_EQ(gradient->gradientType(), 0);
    // Each call answers a gradient of its own.
    EXPECT_NE(w.controller->gradientConfig(), gradient);
}

// Opening the picker on a colour must not call the callback; only a later choice does, simulated
// here by unifyWidgetsWithColor. The second command brings its own picker and callback, so yellow
// reaches second while first keeps its single green entry.
TEST(GVWindowCanvasCommands, TheColourPickerFeedsOnlyTheLastCommandThatOpenedIt) {
    WindowFixture w;
    QList<QColor> first, second;
    QWidget *anchor = w.controller->paletteController()->colorWell();
    w.controller->showColorPickerForView(anchor, 2, Qt::red, [&](const QColor &c) { first << c; });
    GVColorPickerController *picker = w.controller->paletteController()->colorPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(first.isEmpty()) << "opening on a colour is not a choice";
    picker->unifyWidgetsWithColor(cg::Color::rgb(0, 1, 0), nullptr);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.front().rgb(), QColor(Qt::green).rgb());
    w.controller->showColorPickerForView(anchor, 2, Qt::blue, [&](const QColor &c) { second << c; });
    GVColorPickerController *next = w.controller->paletteController()->colorPicker();
    ASSERT_NE(next, nullptr);
    // The earlier pointer is only compared here and not dereferenced, since a new opening closes
    // the picker before it.
    EXPECT_NE(next, picker);
    next->unifyWidgetsWithColor(cg::Color::rgb(1, 1, 0), nullptr);
    EXPECT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.front().rgb(), QColor(Qt::yellow).rgb());
    next->popover()->close();
    // Destroys whatever the closing popover left to deleteLater before the fixture takes the
    // window down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(GVWindowCanvasCommands, AClickOnTheFillWellOpensThePickerWhoseColoursBecomeTheFill) {
    WindowFixture w;
    GVToolPaletteController *palette = w.controller->paletteController();
    ASSERT_NE(palette, nullptr);
    GVDuoColorWell *well = palette->colorWell();
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(GVToolPaletteController::paletteControllerForView(well), palette);
    EXPECT_EQ(GVToolPaletteController::paletteControllerForView(nullptr), nullptr);
    palette->setSelectedToolTag(GVToolTag::FloodFill);
    // The click lands at the centre of the double well and has to select the fill, whose focus
    // state is 0; 1 stands for the stroke further down.
    QTest::mouseClick(well, Qt::LeftButton, Qt::NoModifier, QRectF(well->rect()).center().toPoint());
    GVColorPickerController *picker = palette->colorPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->invokedFromDuoWell());
    EXPECT_EQ(well->wellFocusState(), 0);
    picker->unifyWidgetsWithColor(cg::Color::rgb(0, 1, 0), nullptr);
    EXPECT_EQ(hexValueUsingProfile(palette->fillColor(), cg::ColorSpace::sRGB()), QStringLiteral("00ff00"));
    // A second opening closes the first picker.
    palette->showColorPickerForView(well, 1, palette->strokeColor());
    // Disposes of the closed picker before the palette is asked for its current one. The red
    // chosen next must go to the stroke, with the green fill left as it was.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(palette->colorPicker(), nullptr);
    palette->colorPicker()->unifyWidgetsWithColor(cg::Color::rgb(1, 0, 0), nullptr);
    EXPECT_EQ(hexValueUsingProfile(palette->strokeColor(), cg::ColorSpace::sRGB()), QStringLiteral("ff0000"));
    EXPECT_EQ(hexValueUsingProfile(palette->fillColor(), cg::ColorSpace::sRGB()), QStringLiteral("00ff00"));
    palette->colorPicker()->popover()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Opening the picker for a well stores which one has the focus, and that would otherwise carry
    // over into later tests.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(GVColorWellFocusStateKey);
}

// With this preference set, the shared panel takes the place of the picker and no anchor view is
// needed. The panel is one object for all commands, so the second command has to replace the first
// one's callback: yellow must reach second alone.
TEST(GVWindowCanvasCommands, WithTheSystemPickerPreferredTheSharedPanelServes) {
    WindowFixture w;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("useSystemColorPicker"));
    QList<QColor> first, second;
    w.controller->showColorPickerForView(nullptr, 0, Qt::red, [&](const QColor &c) { first << c; });
    ns::ColorPanel *panel = ns::ColorPanel::sharedColorPanel();
    EXPECT_EQ(panel->color().rgb(), QColor(Qt::red).rgb());
    EXPECT_TRUE(first.isEmpty());
    panel->setColor(Qt::green);
    ASSERT_EQ(first.size(), 1);
    w.controller->showColorPickerForView(nullptr, 1, Qt::blue, [&](const QColor &c) { second << c; });
    panel->setColor(Qt::yellow);
    EXPECT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.front().rgb(), QColor(Qt::yellow).rgb());
    panel->close();
    defaults.removeObjectForKey(QStringLiteral("useSystemColorPicker"));
}

TEST(GVWindowCanvasCommands, ANewLayerOfAnImageIsPlacedNamedAndUndoable) {
    WindowFixture w;
    // A plain colour image in Core Image has no bounds, so it is cropped to give the new layer a
    // finite 20 × 10 extent.
    const auto image =
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(QRectF(0, 0, 20, 10));
    // Index 1 places the new layer directly after the fixture's own layer at index 0. One undo
    // must remove it again, and a null image yields no layer.
    auto added = w.controller->addNewLayerAtIndex(1, w.document->baseGroup(), image);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->layerName(), "Bitmap Layer 2");
    ASSERT_EQ(w.document->baseGroup()->layers().size(), 2u);
    EXPECT_EQ(w.document->baseGroup()->layers()[1], added);
    w.document->undoManager()->undo();
    EXPECT_EQ(w.document->baseGroup()->layers().size(), 1u);
    EXPECT_FALSE(w.controller->addNewLayerAtIndex(0, w.document->baseGroup(), nullptr));
}
