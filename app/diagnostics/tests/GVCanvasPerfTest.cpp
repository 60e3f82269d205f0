// The stroke harness on the real canvas of a document window: a replay paints its stroke into the
// document through the canvas's synthetic event queue, and the alert shows its time only after the
// canvas has handled the whole stroke; the recorder keeps only drags, relative to the canvas size.

#include "diagnostics/GVCanvasPerf.h"
#include "brushes/tests/BrushesWindowTestSupport.h"
#include "canvas/GVEvent.h"
#include "foundation/KLAlert.h"
#include "ns/Event.h"
#include "ns/UndoManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using Pixel = std::array<int, 4>;
using brushes_test::pixelAt;

// The painting tests' document window with the Paint tool in black, and the alerts answered and
// recorded together with the state of the toolkit's input merging when each was shown.
struct CanvasFixture : brushes_test::Fixture {
    std::vector<KLAlert::Request> alerts;
    // Starts as true so that a later check for false can pass only if the responder really ran and
    // saw the attribute off.
    bool coalescingWhenAlertShown = true;
    KLAlert::Responder previous;

    CanvasFixture() {
        palette->setSelectedToolTag(26);
        // The brush designer is shared by the whole process, so the opacity is set for each
        // fixture. At 100 the stroke can cover the white layer with the pure black the replay test
        // expects.
        GVBrushDesignerController::sharedBrushDesigner()->paintBrush()->setLayerBlendOpacity(100);
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            alerts.push_back(request);
            // Read at this moment because the replay switches the attribute back on once the alert
            // is answered, so the test could not see the state afterwards.
            coalescingWhenAlertShown = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
            return KLAlert::Response{};
        });
    }
    // The responder captures `this`, so it must be taken out before the fixture is gone.
    ~CanvasFixture() { KLAlert::setAutomaticResponder(previous); }
    static void spin(int turns) {
        // The 10 is a ceiling in milliseconds, not a wait: a turn with no events pending returns
        // at once.
        for (int turn = 0; turn < turns; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Turns the event loop until the alert came (or ten seconds passed, for a loaded machine).
    void waitForAlert() {
        QElapsedTimer timer;
        timer.start();
        // A timeout ends the loop without a failure of its own, so the caller has to check that an
        // alert came.
        while (alerts.empty() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST(GVCanvasPerf, AReplayPaintsItsStrokeAndShowsTheTimeOnlyAfterTheCanvasHandledIt) {
    CanvasFixture f;
    ASSERT_TRUE(f.canvas);
    // The layer must start out white here, or the black found after the replay would prove
    // nothing.
    ASSERT_EQ(pixelAt(*f.layer, {100, 150}), (Pixel{255, 255, 255, 255}));
    std::vector<ci::CIVector> screen;
    // Gives 21 points, from x 50 to x 150 in steps of 5 at y 150, each with full pressure. They
    // are converted because the replay takes screen positions.
    for (int x = 50; x <= 150; x += 5) {
        const QPointF at = GVCanvasPerf::screenPointForCanvasPoint(f.canvas, QPointF(x, 150));
        screen.push_back(ci::CIVector::vectorWithX(at.x(), at.y(), 1.0));
    }
    // Switched on first, so that both the switching off and the later restoring to true can be
    // observed.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true);
    GVCanvasPerf::sendScreenLocations(screen, f.canvas);
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents))
        << "switched off at once";
    EXPECT_EQ(pixelAt(*f.layer, {100, 150}), (Pixel{255, 255, 255, 255}))
        << "nothing happens before the loop turns";
    f.waitForAlert();
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(f.alerts.front().messageText, QStringLiteral("Done"));
    EXPECT_TRUE(f.alerts.front().informativeText.contains(QRegularExpression("^Took \\d+\\.\\d{6} seconds$")))
        << f.alerts.front().informativeText.toStdString();
    EXPECT_FALSE(f.coalescingWhenAlertShown) << "coalescing stays off until the alert is dismissed";
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
    EXPECT_GT(GVCanvasPerf::lastReplaySeconds(), 0);
    // Gives work that is still queued after the alert a chance to finish before the undo name and
    // the pixels are read.
    f.spin(5);
    EXPECT_EQ(f.document->undoManager()->undoActionName(), QStringLiteral("Brushing"));
    // Both ends and the middle are probed, so a stroke that lost its first or last events would
    // show.
    for (double x : {50.0, 100.0, 150.0})
        EXPECT_EQ(pixelAt(*f.layer, {x, 150}), (Pixel{0, 0, 0, 255}))
            << "the stroke reached the layer at " << x;
    // This point lies 100 units from the stroke in y, so it shows that the paint stayed local.
    EXPECT_EQ(pixelAt(*f.layer, {100, 250}), (Pixel{255, 255, 255, 255}));
}

TEST(GVCanvasPerf, AStoredStrokeBecomesScreenPointsOfTheCanvasSize) {
    CanvasFixture f;
    ASSERT_TRUE(f.canvas);
    const auto &brush = GVCanvasPerf::brush1Stroke();
    // The second argument is the extent the stroke was stored in: a coordinate of 500 is divided
    // by 1000 and becomes 200 on the 400 wide canvas, or 150 on the 300 high one.
    const auto screen = GVCanvasPerf::screenLocationsForStroke(brush, 1000, f.canvas);
    ASSERT_EQ(screen.size(), brush.size());
    // Converting back to canvas coordinates keeps the check independent of where the window lies
    // on the screen.
    const QPointF first =
        GVCanvasPerf::canvasPointForScreenPoint(f.canvas, QPointF(screen[0].X(), screen[0].Y()));
    EXPECT_NEAR(first.x(), brush[0].X() / 1000 * 400, 1e-6);
    EXPECT_NEAR(first.y(), brush[0].Y() / 1000 * 300, 1e-6);
    EXPECT_EQ(screen[0].Z(), brush[0].Z());
    const auto &gradient = GVCanvasPerf::gradient1Stroke();
    // The gradient is stored in fractions of the canvas already, so its extent is 1 and 0.5
    // becomes 200 across.
    const auto gradientScreen = GVCanvasPerf::screenLocationsForStroke(gradient, 1, f.canvas);
    const QPointF last = GVCanvasPerf::canvasPointForScreenPoint(
        f.canvas, QPointF(gradientScreen.back().X(), gradientScreen.back().Y()));
    EXPECT_NEAR(last.x(), gradient.back().X() * 400, 1e-6);
    EXPECT_NEAR(last.y(), gradient.back().Y() * 300, 1e-6);
}

TEST(GVCanvasPerf, TheStoredStrokesHaveTheirRowsRangesAndSteps) {
    struct Case {
        const char *name;
        const std::vector<ci::CIVector> &stroke;
        size_t rows;
        double xLow, xHigh, yLow, yHigh, step, maxGap;
    } cases[] = {
        {"brush 1", GVCanvasPerf::brush1Stroke(), 810, -146.015625, 896.011719, 124.003906, 920.003906,
         1.0 / 256, 90},
        {"brush 2", GVCanvasPerf::brush2Stroke(), 1243, -93, 1002, 1, 1024, 1, 90},
        {"gradient 1", GVCanvasPerf::gradient1Stroke(), 1361, 0.296, 0.684, 0.408, 0.62, 0.002, 0.06},
    };
    for (const Case &c : cases) {
        // A wrong row count ends the whole test, including the cases after this one, as ASSERT
        // returns from the function.
        ASSERT_EQ(c.stroke.size(), c.rows) << c.name;
        // The bounds start inside out, so the first point replaces all four.
        double xl = 1e9, xh = -1e9, yl = 1e9, yh = -1e9, gap = 0;
        for (size_t i = 0; i < c.stroke.size(); ++i) {
            const ci::CIVector &p = c.stroke[i];
            xl = std::min(xl, p.X()), xh = std::max(xh, p.X()), yl = std::min(yl, p.Y()),
            yh = std::max(yh, p.Y());
            // A coordinate on the grid divides by the step to a whole number: -146.015625 with a
            // step of 1/256 gives -37380. Only x is held to the grid.
            EXPECT_NEAR(p.X() / c.step, std::round(p.X() / c.step), 1e-6) << c.name << " row " << i;
            // The first row has no predecessor, so the distances start with the second.
            if (i) gap = std::max(gap, std::hypot(p.X() - c.stroke[i - 1].X(), p.Y() - c.stroke[i - 1].Y()));
        }
        EXPECT_NEAR(xl, c.xLow, 1e-5) << c.name;
        EXPECT_NEAR(xh, c.xHigh, 1e-5) << c.name;
        EXPECT_NEAR(yl, c.yLow, 1e-5) << c.name;
        EXPECT_NEAR(yh, c.yHigh, 1e-5) << c.name;
        EXPECT_LT(gap, c.maxGap) << c.name << ": the stroke is continuous";
    }
    // The brush stroke's pressure: steps of 1/255 from 27/255 to 213/255, rising at first.
    const auto &brush = GVCanvasPerf::brush1Stroke();
    EXPECT_NEAR(brush.front().Z(), 27.0 / 255, 1e-9);
    // Covers the first twenty steps only, and equal neighbours pass, so the pressure may pause but
    // not drop there.
    for (size_t i = 1; i < 21; ++i)
        EXPECT_GE(brush[i].Z(), brush[i - 1].Z()) << i;
    for (const ci::CIVector &p : brush) {
        EXPECT_NEAR(p.Z() * 255, std::round(p.Z() * 255), 1e-9);
        EXPECT_GE(p.Z(), 27.0 / 255 - 1e-9);
        EXPECT_LE(p.Z(), 213.0 / 255 + 1e-9);
    }
    for (const ci::CIVector &p : GVCanvasPerf::brush2Stroke())
        EXPECT_EQ(p.Z(), 1.0);
}

TEST(GVCanvasPerf, TheRecorderKeepsOnlyDragsRelativeToTheCanvasSize) {
    CanvasFixture f;
    ASSERT_TRUE(f.canvas);
    auto press = GVEvent::eventWithLocationInCanvas(QPointF(10, 10));
    press->setGVType(ns::Event::LeftMouseDown);
    auto recorder = GVCanvasPerf::startRecordingWithEvent(press, f.canvas);
    EXPECT_EQ(recorder->canvasSize(), QSizeF(400, 300));
    EXPECT_TRUE(recorder->eventsText().isEmpty()) << "the press is never recorded";
    const auto event = [](ns::Event::Type type, QPointF at, float pressure) {
        auto e = GVEvent::eventWithLocationInCanvas(at);
        e->setGVType(type);
        e->setGvPressure(pressure);
        return e;
    };
    // Of these five events the three drags must survive, in order, as fractions of 400 by 300:
    // (400, 300) becomes 1 and 1, and (100, 150) becomes 0.25 and 0.5.
    recorder->addEvent(event(ns::Event::LeftMouseDragged, QPointF(400, 300), 1));
    recorder->addEvent(event(ns::Event::MouseMoved, QPointF(5, 5), 1));
    recorder->addEvent(event(ns::Event::LeftMouseDragged, QPointF(0, 0), 0.5f));
    recorder->addEvent(event(ns::Event::LeftMouseDragged, QPointF(100, 150), 1));
    // The release repeats the last drag's position, so recording it would show as a fourth line
    // equal to the third.
    recorder->addEvent(event(ns::Event::LeftMouseUp, QPointF(100, 150), 1));
    EXPECT_EQ(
        recorder->eventsText(),
        QStringLiteral("[locations addObject:[CIVector vectorWithX:1.000000 Y:1.000000 Z:1.000000]];\n"
                       "[locations addObject:[CIVector vectorWithX:0.000000 Y:0.000000 Z:0.500000]];\n"
                       "[locations addObject:[CIVector vectorWithX:0.250000 Y:0.500000 Z:1.000000]];\n"));
    EXPECT_EQ(recorder->events().size(), 3u) << "printing leaves the list as it is";
}

TEST(GVCanvasPerf, AnEmptyScreenListReplaysNothing) {
    CanvasFixture f;
    ASSERT_TRUE(f.canvas);
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true);
    GVCanvasPerf::sendScreenLocations({}, f.canvas);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
    // An alert queued by mistake would need the loop to turn before it appeared, so the test turns
    // it before looking.
    CanvasFixture::spin(40);
    EXPECT_TRUE(f.alerts.empty());
}

} // namespace
