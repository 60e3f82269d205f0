// The plotter brush tool and the direct circle brush, driven by scripts through the bridge on the
// real canvas of a document window: the script queues a synthetic press, drags and release in the
// canvas's queue and calls the tool, as a script in the console does.

#include "brushes/KLOrviaBrushTool.h"
#include "GVStartup.h"
#include "brushes/GVBrushDesignerController.h"
#include "brushes/GVBrushesRegistration.h"
#include "brushes/KLDebugBrushWidget.h"
#include "canvas/GVCanvas.h"
#include "ci/CIContext.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/GVCoreImageHelpers.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVMaskLayer.h"
#include "ns/Log.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "script/KJSRegistration.h"
#include "script/KJSRuntime.h"
#include "script/KJSValue.h"
#include "shell/GVDefaults.h"
#include "tools/GVCloneSource.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QCoreApplication>
#include <QImage>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <array>

namespace {

using Pixel = std::array<int, 4>;

// Renders the one pixel whose top-left corner is the given point into four RGBA bytes in sRGB, so
// {100, 50} covers x 100 to 101 and y 50 to 51. The 4 after the buffer is its row length in bytes,
// enough for one pixel.
Pixel pixelAt(GVBitmapLayer &layer, QPointF point) {
    uint8_t bytes[4] = {};
    GVSharedCIContext()->render(layer.translatedCIImageFromUndoContext(), bytes, 4,
                                QRectF(point, QSizeF(1, 1)), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// One script runtime for the whole test program, never destroyed: the engine's timers run in the
// event loops these tests turn, and the engine's own teardown of such a runtime trips the undefined
// behaviour checker inside the (uninstrumented) engine library.
KJSRuntime::Ptr sharedRuntime() {
    // The static holds a pointer that is not deleted, so no destructor runs at exit; each caller
    // gets a copy of the shared handle inside it.
    static auto *held = new KJSRuntime::Ptr(KJSRuntime::create());
    return *held;
}

// The tests compare with these two exactly, which works because the brush is hard-edged and,
// unless a test says otherwise, fully opaque, and the points probed lie well inside or outside the
// painted area.
const Pixel white{255, 255, 255, 255};
const Pixel black{0, 0, 0, 255};

// A shown document window with one selected white bitmap layer of 400 by 300, a black hard brush
// of size 20 and a runtime with the stroke helpers loaded. The window, canvas and palette are
// plain pointers obtained through the controller, so they must not be used once it is gone.
struct Fixture {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    std::shared_ptr<GVWindowController> controller;
    QWidget *window = nullptr;
    GVCanvas *canvas = nullptr;
    GVToolPaletteController *palette = nullptr;
    KJSRuntime::Ptr runtime;
    QString lastError;

    Fixture() {
        ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
        GVRegisterAtStartup();
        GVRegisterWindowClasses();
        GVToolsRegister();
        GVBrushesRegister();
        KJSRegisterScriptClasses();
        QImage fill(400, 300, QImage::Format_RGBA8888_Premultiplied);
        fill.fill(Qt::white);
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(400, 300));
        layer = GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(fill, cg::ColorSpace::sRGB()),
                                              QPointF(), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        controller->showWindow();
        window = controller->window();
        // EXPECT is used in this constructor because the fatal ASSERT macros return from the
        // enclosing function, which a constructor does not allow. Set-up therefore goes on after a
        // failure, and a test that needs the canvas has to check it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        // findChild searches the whole widget tree below the window and gives null when there is
        // no canvas in it.
        canvas = window->findChild<GVCanvas *>();
        palette = controller->paletteController();
        // Lets the events that showing the window has posted be handled before the palette and
        // brush are set; each turn lasts at most about 10 ms.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        palette->setFillColor(cg::Color::rgb(0, 0, 0));
        // Tag 26 is also what the script helper stroke() falls back to, so the selected tool and
        // the brush used by scripts agree.
        palette->setSelectedToolTag(26);
        auto brush = GVBrushDesignerController::sharedBrushDesigner()->paintBrush();
        brush->setBrushSize(20);
        brush->setSoftness(0);
        brush->setLayerBlendOpacity(100);
        // The runtime and its globals outlive a test, so the helper script is evaluated again for
        // each fixture and binds canvas and tool to the new window. It declares them with var and
        // function, which may be repeated; let or const would throw the second time.
        runtime = sharedRuntime();
        // The handler captures this fixture while the runtime lives on, which is why the
        // destructor has to take it away first.
        runtime->setExceptionHandler([this](const KJSRuntime::Ptr &, const KJSNativeException &exception) {
            lastError = exception.reason();
        });
        // The script's helpers: a stroke through points, with Shift and a widget optional.
        EXPECT_TRUE(runtime->evaluateScript(QStringLiteral(R"(
            var canvas = GVCanvas.frontCanvas();
            var tool = KLOrviaBrushTool.new();
            function press(x, y, shift) {
                var e = GVEvent.eventWithLocationInCanvas_(CGPointMake(x, y));
                e.setGVType_(1);
                if (shift) e.setShiftKeyDown_(true);
                return e;
            }
            function queue(points, shift) {
                for (var i = 0; i < points.length; i++) {
                    var d = canvas.queEventOfType_atPoint_(6, CGPointMake(points[i][0], points[i][1]));
                    if (shift) d.setShiftKeyDown_(true);
                }
                var last = points.length ? points[points.length - 1] : [0, 0];
                canvas.queEventOfType_atPoint_(2, CGPointMake(last[0], last[1]));
            }
            function stroke(points, options) {
                options = options || {};
                var first = points[0];
                queue(points.slice(1), options.shift);
                // The brush is set right before the stroke (the tool works on a copy of it):
                // test processes running side by side share the preferences it is kept in.
                var brush = GVBrushState.brushForToolTag_(options.tag || 26);
                brush.setBrushSize_(options.size || 20);
                brush.setSoftness_(0);
                brush.setLayerBlendOpacity_(options.opacity || 100);
                tool.mouseDown_onCanvas_toLayer_withBrushState_brusher_shouldErase_(
                    press(first[0], first[1], options.shift), canvas, canvas.currentLayer(), brush,
                    options.widget || null, !!options.erase);
                return "stroked";
            }
            "ready";
        )")));
    }
    // The order matters: the script handler goes first because it points into this object, then
    // the controller is released, then the document closes. What follows clears state shared by
    // the whole program, so that the next fixture starts afresh.
    ~Fixture() {
        runtime->setExceptionHandler({});
        runtime.reset();
        controller.reset();
        document->close();
        // Objects given to deleteLater are destroyed here and now, while the state they may use is
        // still in place, instead of in some later test's event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        // Removing the stored values brings the registered defaults back, also for a test that
        // left early through an ASSERT after setting one of them.
        for (const char *key : {"selectedToolTag", "strokeColor6", "fillColor6", "brushSampleHZ"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
        GVBrushDesignerController::resetSharedBrushDesignerForTesting();
        GVCloneSource::sharedCloneSource().reset();
    }

    // Returns true when the script gave a value and no exception was reported, including
    // exceptions raised while the event loop is turned afterwards. The value itself is not looked
    // at: a script that ends in false still counts as run, so tests that need a result evaluate a
    // second expression and read its text.
    bool run(const QString &script) {
        lastError.clear();
        KJSValuePtr value = runtime->evaluateScript(script);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return value != nullptr && lastError.isEmpty();
    }
    // Tests compare this with a count taken after set-up, so that steps recorded while the
    // document was built do not matter.
    int undoCount() { return document->undoManager()->undoCount(); }
};

} // namespace

// The stroke runs along y 50 with a radius of 10, so it covers about y 40 to 60 and begins near x
// 40. The probes at (100, 70) and (30, 50) are each 20 away from it and must stay white.
TEST(KLOrviaBrushTool, AScriptedStrokePaintsAndIsOneUndoStep) {
    Fixture f;
    ASSERT_TRUE(f.canvas);
    const int before = f.undoCount();
    ASSERT_TRUE(f.run("stroke([[50, 50], [80, 50], [110, 50], [150, 50]])")) << f.lastError.toStdString();
    EXPECT_EQ(pixelAt(*f.layer, {100, 50}), black);
    EXPECT_EQ(pixelAt(*f.layer, {150, 50}), black) << "the stroke reaches its last sample";
    EXPECT_EQ(pixelAt(*f.layer, {100, 70}), white);
    EXPECT_EQ(pixelAt(*f.layer, {30, 50}), white);
    EXPECT_EQ(f.undoCount(), before + 1);
    EXPECT_EQ(f.canvas->lastDrawDownPoint(), QPointF(150, 50));
    // One undo has to take away the whole stroke, although it was made from several drag samples.
    f.document->undoManager()->undo();
    EXPECT_EQ(pixelAt(*f.layer, {100, 50}), white);
}

// With a single point the helper queues no drag at all, just a release, which it then places at
// (0, 0). The dab has a radius of 10: (205, 155) is about 7 to 8 from its centre and black, (215,
// 150) is 15 away and white.
TEST(KLOrviaBrushTool, AClickWithoutMovementPaintsTheFirstDabAndCommits) {
    Fixture f;
    const int before = f.undoCount();
    ASSERT_TRUE(f.run("stroke([[200, 150]])")) << f.lastError.toStdString();
    EXPECT_EQ(pixelAt(*f.layer, {200, 150}), black);
    EXPECT_EQ(pixelAt(*f.layer, {205, 155}), black);
    EXPECT_EQ(pixelAt(*f.layer, {215, 150}), white);
    EXPECT_EQ(f.undoCount(), before + 1);
}

TEST(KLOrviaBrushTool, AShiftClickDrawsAStraightLineFromTheLastStrokeEnd) {
    Fixture f;
    // On a fresh canvas Shift-click starts a stroke of its own: one dab.
    ASSERT_TRUE(f.run("stroke([[300, 250]], {shift: true})")) << f.lastError.toStdString();
    EXPECT_EQ(pixelAt(*f.layer, {300, 250}), black);
    // Takes the first dab away, so that the last check at (300, 250) finds black only if something
    // paints there again.
    f.document->undoManager()->undo();
    // This stroke without Shift ends at (60, 50). The Shift-click at (60, 200) must then be joined
    // to that point by a vertical line, which is probed at four heights; (90, 120) is 30 to its
    // side.
    ASSERT_TRUE(f.run("stroke([[50, 50], [60, 50]])"));
    ASSERT_TRUE(f.run("stroke([[60, 200]], {shift: true})"));
    for (double y : {70.0, 100.0, 150.0, 190.0})
        EXPECT_EQ(pixelAt(*f.layer, {60, y}), black) << "y " << y;
    EXPECT_EQ(pixelAt(*f.layer, {90, 120}), white);
    EXPECT_EQ(pixelAt(*f.layer, {300, 250}), white);
}

// The first drag goes 5 across and 3 up, so the horizontal direction wins and y stays at 200 for
// the rest of the stroke. The later samples climb to y 160, yet the paint at x 120 must be at 200;
// (80, 180) lies 20 above the held line.
TEST(KLOrviaBrushTool, AShiftDragThatStartsMostlySidewaysStaysHorizontal) {
    Fixture f;
    ASSERT_TRUE(f.run("stroke([[50, 200], [55, 197], [80, 180], [120, 160]], {shift: true})"))
        << f.lastError.toStdString();
    EXPECT_EQ(pixelAt(*f.layer, {120, 200}), black);
    EXPECT_EQ(pixelAt(*f.layer, {120, 160}), white);
    EXPECT_EQ(pixelAt(*f.layer, {80, 180}), white);
}

// The path goes out along y 100 and back along y 110 with a radius of 10, so the bands cover y 90
// to 110 and 100 to 120. The point at y 92 is in the first band alone and the one at y 105 in
// both; they must come out equal.
TEST(KLOrviaBrushTool, AHalfOpacityStrokeDoesNotDarkenWhereItCrossesItself) {
    Fixture f;
    ASSERT_TRUE(f.run("stroke([[50, 100], [150, 100], [150, 110], [50, 110], [50, 100]], {opacity: 50})"))
        << f.lastError.toStdString();
    const Pixel once = pixelAt(*f.layer, {100, 92});
    const Pixel twice = pixelAt(*f.layer, {100, 105});
    // Black at 50 % over white gives 255 × 0.5 = 127.5, and the tolerance of 3 allows for rounding
    // on the way.
    EXPECT_NEAR(once[0], 128, 3);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(once[c], twice[c]) << "channel " << c;
    EXPECT_EQ(pixelAt(*f.layer, {100, 130}), white);
    // Once the stroke has ended the layer must no longer be drawing through its scratch pad.
    EXPECT_FALSE(f.layer->drawWithScrachPad());
}

// Needs no window: the interval is one over the rate, 1/480 s before the test stores a preference
// and 1/120 s with 120 stored.
TEST(KLOrviaBrushTool, TheSampleRatePreferenceSetsTheTimeOutAndIsLogged) {
    QStringList lines;
    // The sink writes into the local list by reference, so the previous sink has to be put back
    // before this function returns.
    ns::LogSink previous = ns::setLogSink([&lines](const QString &line) { lines << line; });
    EXPECT_DOUBLE_EQ(KLOrviaBrushTool::sampleInterval(true), 1.0 / 480);
    ns::UserDefaults::standardUserDefaults().setInteger(120, QStringLiteral("brushSampleHZ"));
    EXPECT_DOUBLE_EQ(KLOrviaBrushTool::sampleInterval(true), 1.0 / 120);
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("brushSampleHZ"));
    ns::setLogSink(previous);
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("Using brush sample hz of 120")))
        << lines.join('\n').toStdString();
}

// Uses a new tool rather than the script's shared one, so there is no stroke to repeat. The
// finished handler must be called all the same, since a caller waiting for it would otherwise wait
// for ever, and neither the layer nor the undo stack may change.
TEST(KLOrviaBrushTool, AReplayBeforeAnyStrokeChangesNothing) {
    Fixture f;
    const int before = f.undoCount();
    ASSERT_TRUE(f.run("var called = false; KLOrviaBrushTool.new().replayWithBrushState_finishedHandler("
                      "GVBrushState.brushForToolTag_(26), function () { called = true; }); called"));
    KJSValuePtr called = f.runtime->evaluateScript("String(called)");
    QString text;
    // The script value is read inside a block given to the runtime's queue. The text is used on
    // the next line, so the test relies on the block having finished by then.
    f.runtime->dispatchOnQueue([&] { text = called->toObject().value().toString(); });
    EXPECT_EQ(text, "true");
    EXPECT_EQ(f.undoCount(), before);
    EXPECT_EQ(pixelAt(*f.layer, {200, 150}), white);
}

// The replay goes through the same tool object that painted the stroke, because that is where the
// path to repeat comes from. The half-opaque brush is a copy, so its settings do not reach the
// brush it was taken from.
TEST(KLOrviaBrushTool, AReplayAtHalfOpacityChangesOnlyTheStrokeAndUndoesInOneStep) {
    Fixture f;
    ASSERT_TRUE(f.run("stroke([[50, 100], [150, 100]])"));
    // Counted after the black stroke, so the expected single step belongs to the replay.
    const int before = f.undoCount();
    f.palette->setFillColor(cg::Color::rgb(1, 1, 1));
    ASSERT_TRUE(
        f.run("var done = false; var half = GVBrushState.brushForToolTag_(26).copy(); "
              "half.setLayerBlendOpacity_(50); half.setBrushSize_(20); "
              "tool.replayWithBrushState_finishedHandler(half, function () { done = true; }); 'replaying'"))
        << f.lastError.toStdString();
    QString text;
    // The replay may still be running when the script returns, so the loop polls the script's flag
    // for up to 500 turns and stops as soon as the handler has set it.
    for (int turn = 0; turn < 500 && text != "true"; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        KJSValuePtr done = f.runtime->evaluateScript("String(done)");
        f.runtime->dispatchOnQueue([&] { text = done->toObject().value().toString(); });
    }
    ASSERT_EQ(text, "true");
    // White at 50 % over the black stroke: mid grey; the white layer around it stays as it was.
    EXPECT_NEAR(pixelAt(*f.layer, {100, 100})[0], 128, 3);
    EXPECT_EQ(pixelAt(*f.layer, {100, 140}), white);
    EXPECT_EQ(pixelAt(*f.layer, {300, 250}), white);
    EXPECT_EQ(f.undoCount(), before + 1);
    f.document->undoManager()->undo();
    // One undo leads back to the black stroke, not to the white layer before it: the replay is a
    // step of its own.
    EXPECT_EQ(pixelAt(*f.layer, {100, 100}), black);
}

// Pairing the press (220, 120) with the source point (30, 30) gives an offset of (190, 90), so the
// pixel at (222, 120) takes its colour from (32, 30). With a radius of 5 the stroke reads about x
// 25 to 39 and y 25 to 35, all inside the red patch.
TEST(KLOrviaBrushTool, ACloneWidgetPaintsTheSourceAtTheCloneOffset) {
    Fixture f;
    // A red patch at (20…40, 20…40) is the source; the stroke at (220, 120) paints it there.
    f.layer->drawableAccumulator()->setImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(QRectF(20, 20, 20, 20)),
        QRectF(20, 20, 20, 20));
    // Commits the patch to the layer before the stroke starts, so the red is layer content that
    // can be cloned.
    f.layer->commitFrameOfDrawableAccumulator(QRectF(20, 20, 20, 20));
    GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    // The clone source is shared by the whole program; the fixture's destructor resets it, so it
    // does not keep pointing at this layer.
    clone.setSourceLayer(f.layer);
    clone.setSourceLocation(QPointF(30, 30));
    clone.setHasSourceLocation(true);
    ASSERT_TRUE(
        f.run("stroke([[220, 120], [224, 120]], {tag: 30, size: 10, widget: KLCloningBrushWidget.new()})"))
        << f.lastError.toStdString();
    EXPECT_EQ(pixelAt(*f.layer, {222, 120}), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*f.layer, {222, 140}), white);
}

// Here the layer runs the stroke itself instead of the tool, but the drags and the release are
// queued beforehand in the same way. Size 16 gives a radius of 8: (140, 156) is inside the circle
// around (140, 150) and (140, 160), 10 away, is outside.
TEST(KLOrviaBrushTool, TheDirectCircleBrushPaintsBlackCirclesAndCommitsOnce) {
    Fixture f;
    const int before = f.undoCount();
    ASSERT_TRUE(f.run("GVBrushState.brushForToolTag_(27).setBrushSize_(16); queue([[100, 150], [140, 150]]); "
                      "canvas.currentLayer().beginDumbBrushingWithEvent_(press(80, 150)); 'ok'"))
        << f.lastError.toStdString();
    EXPECT_EQ(pixelAt(*f.layer, {100, 150}), black);
    EXPECT_EQ(pixelAt(*f.layer, {140, 156}), black);
    EXPECT_EQ(pixelAt(*f.layer, {140, 160}), white);
    EXPECT_EQ(pixelAt(*f.layer, {80, 150}), white) << "nothing at the click";
    // The point (120, 150) is 20 from both circle centres, so black here would mean that the gap
    // between two samples had been filled in.
    EXPECT_EQ(pixelAt(*f.layer, {120, 150}), white) << "circles only where the drags were";
    EXPECT_EQ(f.undoCount(), before + 1);
}

// An unregistered method is undefined on an existing object, so calling it is a TypeError, while
// an unregistered class is an unknown name and gives a ReferenceError.
TEST(KLOrviaBrushTool, ScriptsReachOnlyTheRegisteredClassesAndMethods) {
    Fixture f;
    EXPECT_FALSE(f.run("KLOrviaBrushTool.new().eraseEverything()"));
    EXPECT_TRUE(f.lastError.startsWith("TypeError")) << f.lastError.toStdString();
    EXPECT_FALSE(f.run("KLBrushSegment.new()"));
    EXPECT_TRUE(f.lastError.startsWith("ReferenceError")) << f.lastError.toStdString();
    EXPECT_FALSE(f.run("KLPlotterPath.new()"));
    // Checks that the call goes through; the count it returns is not examined, because run()
    // ignores the value.
    EXPECT_TRUE(f.run("KLBrushPlotter.plotterWithSettings_(KLBrushSettings.new()).dabCount()"));
    EXPECT_EQ(pixelAt(*f.layer, {200, 150}), white);
}

// Drives the plotter from a script with no tool and no canvas event. A start point and one line
// make two path elements, and smoothing is switched off for the plain line.
TEST(KLOrviaBrushTool, AScriptDrivesThePlotterAndWidgetItself) {
    Fixture f;
    ASSERT_TRUE(f.run(R"(
        var s = KLBrushSettings.new();
        s.setDabRadius_(3); s.setDabSpacingPercentage_(0.25);
        var p = KLBrushPlotter.plotterWithSettings_(s);
        var w = KLPixelBrushWidget.new();
        w.setBrushSettings_(s);
        p.setBrushingWidget_(w);
        p.setShouldSmooth_(false);
        p.setStartPoint_withPressure_eventTimeStamp_(CGPointMake(0, 0), 1, 0);
        p.lineToPoint_withPressure_eventTimeStamp_(CGPointMake(100, 0), 1, 1);
        p.finish();
        p.dabCount() > 10 && s.dabRadius() == 3 && p.elementCount() == 2;
    )")) << f.lastError.toStdString();
    // The same condition is evaluated again as text because run() would have accepted false as
    // well. This works because p is a script global that outlives the first call.
    KJSValuePtr ok = f.runtime->evaluateScript("String(p.dabCount() > 10 && p.elementCount() == 2)");
    QString text;
    f.runtime->dispatchOnQueue([&] { text = ok->toObject().value().toString(); });
    EXPECT_EQ(text, "true");
}

// The first stroke shows that the difference mode does take effect on an ordinary layer; without
// that, the black result in quick mask would prove nothing.
TEST(KLOrviaBrushTool, InQuickMaskTheBrushPaintsInTheNormalMode) {
    Fixture f;
    // Difference of black over white is white: the stroke leaves the white layer as it was.
    constexpr int kDifferenceMode = 10;
    GVBrushDesignerController::sharedBrushDesigner()->paintBrush()->setCompositeMode(kDifferenceMode);
    ASSERT_TRUE(f.run("stroke([[50, 100], [150, 100]])")) << f.lastError.toStdString();
    EXPECT_EQ(pixelAt(*f.layer, {100, 100}), white);
    f.canvas->toggleQuickMask();
    ASSERT_TRUE(f.canvas->inQuickMask());
    // Quick mask brings its own colours; black paint again.
    f.palette->setFillColor(cg::Color::rgb(0, 0, 0));
    // Set again after the switch, so that black in the result comes from the tool passing over the
    // mode and not from a setting changed on the way.
    GVBrushDesignerController::sharedBrushDesigner()->paintBrush()->setCompositeMode(kDifferenceMode);
    ASSERT_TRUE(f.run("stroke([[50, 200], [150, 200]])")) << f.lastError.toStdString();
    EXPECT_EQ(pixelAt(*f.layer, {100, 200}), black);
    f.canvas->toggleQuickMask();
    // Puts the mode back to 0, since the designer's brush is shared state and not an object of
    // this test.
    GVBrushDesignerController::sharedBrushDesigner()->paintBrush()->setCompositeMode(0);
}

// The two Qt attributes apply to the whole application, so a stroke that changed them for good
// would affect all later input. They are compared with the values read beforehand because Qt's
// defaults are not the same on all platforms.
TEST(KLOrviaBrushTool, MouseEventMergingIsAsBeforeAfterAStroke) {
    Fixture f;
    const bool mouse = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
    const bool tablet = QCoreApplication::testAttribute(Qt::AA_CompressTabletEvents);
    ASSERT_TRUE(f.run("stroke([[50, 100], [150, 100]])"));
    EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents), mouse);
    EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_CompressTabletEvents), tablet);
    // Repeats the check with a sample rate stored; the fixture's destructor removes the
    // preference.
    ns::UserDefaults::standardUserDefaults().setInteger(120, QStringLiteral("brushSampleHZ"));
    ASSERT_TRUE(f.run("stroke([[50, 150], [150, 150]])"));
    EXPECT_EQ(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents), mouse);
    EXPECT_EQ(pixelAt(*f.layer, {100, 150}), black);
}

// Calls the tool directly from C++ so that the mask can be passed as the target. The script helper
// is not used, so the brush has to be set up here.
TEST(KLOrviaBrushTool, OnALayerMaskTheBrushPaintsInTheNormalMode) {
    Fixture f;
    f.layer->addMask();
    auto mask = std::dynamic_pointer_cast<GVMaskLayer>(f.layer->mask());
    ASSERT_TRUE(mask);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(pixelAt(*mask, {100, 100}), white) << "a new mask shows everything";
    // Difference of black over white would leave the white mask as it was.
    constexpr int kDifferenceMode = 10;
    auto brush = GVBrushDesignerController::sharedBrushDesigner()->brushForToolTag(26);
    brush->setBrushSize(20);
    brush->setSoftness(0);
    brush->setLayerBlendOpacity(100);
    brush->setCompositeMode(kDifferenceMode);
    // The drags and the release go into the canvas's queue before the tool is called, whereas the
    // press is made separately and handed over as an argument.
    for (const QPointF at : {QPointF(80, 100), QPointF(120, 100), QPointF(150, 100)})
        f.canvas->queEventOfType(ns::Event::LeftMouseDragged)->setCanvasLocation(at);
    f.canvas->queEventOfType(ns::Event::LeftMouseUp)->setCanvasLocation(QPointF(150, 100));
    auto press = GVEvent::eventWithLocationInCanvas(QPointF(50, 100));
    press->setGVType(ns::Event::LeftMouseDown);
    // Taken after the mask was added, so adding it is not counted as part of the stroke.
    const int before = f.undoCount();
    auto tool = KLOrviaBrushTool::create();
    tool->mouseDown(press, f.canvas, mask, brush, nullptr, false);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(brush->compositeMode(), kDifferenceMode) << "the tool works on a copy of the brush";
    EXPECT_EQ(pixelAt(*mask, {100, 100}), black) << "the mask is painted in the normal mode";
    EXPECT_EQ(pixelAt(*mask, {100, 200}), white);
    EXPECT_EQ(pixelAt(*f.layer, {100, 100}), white) << "the layer itself is untouched";
    EXPECT_EQ(f.undoCount(), before + 1);
    brush->setCompositeMode(0);
}

// The document is entered in the program's document list first, because without an open document
// there the widget makes no shape layer.
TEST(KLOrviaBrushTool, TheDiagnosticWidgetLeavesItsStrokeAsAShapeLayer) {
    Fixture f;
    GVDocumentController::gvshared().addDocument(f.document);
    const size_t layersBefore = f.document->baseGroup()->layers().size();
    ASSERT_TRUE(f.run("stroke([[50, 100], [100, 120], [150, 100]], {widget: KLDebugBrushWidget.new()})"))
        << f.lastError.toStdString();
    std::shared_ptr<GVShapeLayer> shapes;
    // The layer may appear some time after the stroke has returned, so the loop looks through the
    // group after each turn, for up to 200 turns.
    for (int turn = 0; turn < 200 && !shapes; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (const auto &layer : f.document->baseGroup()->layers())
            if (auto shape = std::dynamic_pointer_cast<GVShapeLayer>(layer)) shapes = shape;
    }
    // Done before the ASSERTs below, which return at once on failure and would leave the document
    // in the shared list for later tests.
    GVDocumentController::gvshared().removeDocument(f.document.get());
    ASSERT_TRUE(shapes) << "no shape layer after the stroke";
    EXPECT_EQ(f.document->baseGroup()->layers().size(), layersBefore + 1);
    ASSERT_EQ(shapes->graphics().size(), 1u);
    auto bezier = std::dynamic_pointer_cast<GVBezierShape>(shapes->graphics().front());
    ASSERT_TRUE(bezier);
    EXPECT_FALSE(bezier->drawsFill());
    EXPECT_TRUE(bezier->drawsStroke());
    EXPECT_EQ(bezier->strokeWidth(), 2);
    EXPECT_EQ(bezier->strokeColor().toQColor(), QColor(0, 0, 0));
    // The path runs from the press to the last sample.
    const QRectF bounds = bezier->unrotatedBounds();
    // The tolerance of 2 leaves room for small differences at the ends of the path, which should
    // run from x 50 to x 150.
    EXPECT_NEAR(bounds.left(), 50, 2);
    EXPECT_NEAR(bounds.right(), 150, 2);
    // The circles went into the layer as the stroke went.
    EXPECT_EQ(pixelAt(*f.layer, {50, 100}), black);
}

TEST(KLOrviaBrushTool, TheDiagnosticWidgetMakesNoLayerWithoutADocumentOrAPath) {
    // An empty path is refused whether or not a document is open, so this check needs no
    // condition.
    EXPECT_FALSE(KLDebugBrushWidget::addPathToNewShapeLayer(cg::Path()));
    cg::Path path;
    path.moveTo(QPointF(1, 1));
    path.lineTo(QPointF(20, 5));
    // No document is open in the program's document list.
    if (GVDocumentController::gvshared().documents().empty()) {
        // The list belongs to the whole program, so this part is checked only when it is empty at
        // this moment.
        EXPECT_FALSE(KLDebugBrushWidget::addPathToNewShapeLayer(path));
    }
}
