// A script paints: in the JavaScript console a person types one line that asks the plotter brush tool
// for a stroke across the photo (a synthetic press, drags and release queued in the canvas); the
// console answers the script's result, the stroke shows on the photo, and one Undo takes it away.
// With the diagnostic widget the stroke's path is left on a new shape layer, which the saved file
// holds.
#include "Journey.h"
#include "OrviaFile.h"

namespace {

// Drives the running app from outside with typed keys and judges it by screen pixels or by the
// saved file. Both tests open a camera photo, bring up the JavaScript console through the command
// bar, and type a script that queues drags and a release before it calls the brush tool's
// mouseDown. The first measures where the photo lies before the console opens, then counts dark
// pixels along one row before the stroke, after it and after Undo. The second passes a different
// widget and checks the layers of the saved document instead.
class PlotterBrushJourney : public Journey {
protected:
    // Takes a fresh grab on each call, so the place is only good while the window and its zoom
    // stay put. The result is in screen coordinates, and callers check it for an empty rectangle
    // before using it.
    QRect photoPlace(const QString &title, int quarters) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(quarters)).bounds;
    }
    // Opens the JavaScript console through the command bar.
    bool openConsole() {
        session().key(QStringLiteral("ctrl+k"));
        if (session().waitForActiveWindow(QStringLiteral("^Command Bar$"), 8000).id == 0) return false;
        session().type(QStringLiteral("javascript console"));
        // The condition is never true, so this is a plain pause of 600 ms: it gives the command
        // bar time to take in the typed words before Return picks an entry.
        E2ESession::waitUntil([] { return false; }, 600);
        session().key(QStringLiteral("Return"));
        return session().waitForActiveWindow(QStringLiteral("^JavaScript Console$"), 8000).id != 0;
    }
    // Counts along one screen row with both ends included, so 150 to 650 looks at 501 pixels. All
    // three channels must be below 40, which keeps strong photo colours such as a pure blue from
    // counting as dark. The row and both ends must lie inside the grabbed picture.
    static int darkPixels(const QImage &screen, int y, int fromX, int toX) {
        int dark = 0;
        for (int x = fromX; x <= toX; ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (c.red() < 40 && c.green() < 40 && c.blue() < 40) ++dark;
        }
        return dark;
    }
};

TEST_F(PlotterBrushJourney, AConsoleScriptPaintsAStrokeWithThePlotterToolAndUndoTakesItAway) {
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1600, 1200), 1);
    const QString title = QStringLiteral("^harbour\\.jpg");
    ASSERT_NE(launchAndWaitForWindow({photo}, title).id, 0u);
    ::testing::AssertionResult shown = waitForPhoto(title, 1, 4.0 / 3.0, 0.1, QStringLiteral("opened"));
    // A failed first look is not fatal: one zoom step out may bring the whole photo into view, and
    // only the second result is asserted.
    if (!shown) {
        session().key(QStringLiteral("ctrl+minus"));
        shown = waitForPhoto(title, 1, 4.0 / 3.0, 0.1, QStringLiteral("opened-zoomed-out"));
    }
    ASSERT_TRUE(shown);
    // Kept for later, because the console takes the keyboard and the document must be activated
    // again before Undo.
    const X11Display::Window document = session().windowTitled(title);
    const QRect place = photoPlace(title, 1);
    ASSERT_FALSE(place.isEmpty());
    // The stroke's row on screen: image row 600 of 1200 (y up), from x 250 to 1350 of 1600.
    const int y = place.top() + place.height() / 2;
    // The sampled span stays inside the stroke, which runs from x 200 to 1350, so its ends do not
    // affect the count. On a photo shown 800 pixels wide, the span starts 150 and ends 650 pixels
    // from the left edge.
    const int fromX = place.left() + place.width() * 300 / 1600,
              toX = place.left() + place.width() * 1300 / 1600;
    ASSERT_LT(darkPixels(session().grabScreen(), y, fromX, toX), (toX - fromX) / 10)
        << "dark before the script";

    ASSERT_TRUE(openConsole()) << session().screenshot("no-console").toStdString();

    // Short lines, one evaluation each (the console keeps the variables), as a person types them.
    const QStringList lines{
        QStringLiteral("var c = GVCanvas.frontCanvas(); var b = GVBrushState.brushForToolTag_(26)"),
        QStringLiteral("b.setBrushSize_(40); b.setSoftness_(0)"),
        QStringLiteral(
            "for (var x = 250; x <= 1350; x += 50) c.queEventOfType_atPoint_(6, CGPointMake(x, 600))"),
        QStringLiteral("c.queEventOfType_atPoint_(2, CGPointMake(1350, 600))"),
        QStringLiteral("var e = GVEvent.eventWithLocationInCanvas_(CGPointMake(200, 600)); e.setGVType_(1)"),
        QStringLiteral("var w = KLBrushingWidget.new()"),
        QStringLiteral("w.setColor_(NSColor.colorWithCalibratedRed_green_blue_alpha_(0, 0, 0, 1))"),
        QStringLiteral("var t = KLOrviaBrushTool.new()"),
        QStringLiteral("t.mouseDown_onCanvas_toLayer_withBrushState_brusher_shouldErase_("),
        QStringLiteral(
            "e, c, c.currentLayer(), b, w, false); 'plotted ' + t.previousPlotter().elementCount()"),
    };
    // A line ending in an open bracket gets no Return, so the next one continues it and the two
    // are evaluated as a single call.
    for (const QString &line : lines) {
        session().type(line);
        if (!line.endsWith(QLatin1Char('('))) session().key(QStringLiteral("Return"));
    }
    // The drags from 250 to 1350 in steps of 50 are 23, and with the press that makes 24; the
    // release repeats the last drag's point. The number appears only in the answer, never in the
    // typed line, so an echo of the script cannot satisfy this.
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return mentions(alertText(), QStringLiteral("plotted 24")); }, 15000))
        << "the console showed: " << alertText().toStdString() << " "
        << session().screenshot("console").toStdString();
    session().screenshot(QStringLiteral("console"));

    // Without this Ctrl+Z would go to the console, which still has the keyboard.
    ASSERT_TRUE(session().activate(document));
    // For a span of 500 pixels more than 450 must be dark, against fewer than 50 before the
    // script; the wide gap leaves room for the photo's own dark pixels and for scaling.
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return darkPixels(session().grabScreen(), y, fromX, toX) > (toX - fromX) * 9 / 10; }, 10000))
        << "no stroke on the photo: " << session().screenshot("no-stroke").toStdString();
    session().screenshot(QStringLiteral("painted"));
    // Above and below the 40 px stroke the photo is as it was.
    EXPECT_LT(darkPixels(session().grabScreen(), place.top() + place.height() / 4, fromX, toX),
              (toX - fromX) / 10);

    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] { return darkPixels(session().grabScreen(), y, fromX, toX) < (toX - fromX) / 10; }, 10000))
        << "Undo left the stroke: " << session().screenshot("not-undone").toStdString();
    session().screenshot(QStringLiteral("undone"));
}

TEST_F(PlotterBrushJourney, TheDiagnosticWidgetLeavesTheStrokesPathOnANewShapeLayer) {
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1600, 1200), 1);
    const QString title = QStringLiteral("^harbour\\.jpg");
    ASSERT_NE(launchAndWaitForWindow({photo}, title).id, 0u);
    const X11Display::Window document = session().windowTitled(title);
    ASSERT_TRUE(openConsole()) << session().screenshot("no-console").toStdString();

    // The path slopes here: y is 400 + x / 4, so it goes from 475 at x 300 to 725 at x 1300, where
    // the release falls too.
    const QStringList lines{
        QStringLiteral("var c = GVCanvas.frontCanvas(); var b = GVBrushState.brushForToolTag_(26)"),
        QStringLiteral("b.setBrushSize_(20); b.setSoftness_(0)"),
        QStringLiteral("for (var x = 300; x <= 1300; x += 50) c.queEventOfType_atPoint_(6, CGPointMake(x, "
                       "400 + x / 4))"),
        QStringLiteral("c.queEventOfType_atPoint_(2, CGPointMake(1300, 725))"),
        QStringLiteral("var e = GVEvent.eventWithLocationInCanvas_(CGPointMake(250, 460)); e.setGVType_(1)"),
        QStringLiteral("var t = KLOrviaBrushTool.new()"),
        QStringLiteral("t.mouseDown_onCanvas_toLayer_withBrushState_brusher_shouldErase_("),
        QStringLiteral("e, c, c.currentLayer(), b, KLDebugBrushWidget.new(), false); 'traced'"),
    };
    for (const QString &line : lines) {
        session().type(line);
        if (!line.endsWith(QLatin1Char('('))) session().key(QStringLiteral("Return"));
    }
    ASSERT_TRUE(E2ESession::waitUntil([&] { return mentions(alertText(), QStringLiteral("traced")); }, 15000))
        << "the console showed: " << alertText().toStdString() << " "
        << session().screenshot("console").toStdString();

    ASSERT_TRUE(session().activate(document));
    session().grabSettledScreen();
    session().screenshot(QStringLiteral("traced"));
    // Saved, the document holds the photo and, above it, the shape layer with the path.
    const QString saved = session().filePath(QStringLiteral("traced.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    // Fatal on a mismatch, since the checks below take the last entry as the new layer.
    ASSERT_EQ(file.layers.size(), 2) << file.layers.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(file.layers.last().contains(QStringLiteral("Shape"), Qt::CaseInsensitive))
        << file.layers.join(QStringLiteral(", ")).toStdString();
    // Each entry is cut at its first " (" to leave the layer's name, which is what the data is
    // looked up by.
    EXPECT_FALSE(
        OrviaFile::layerData(saved, file.layers.last().section(QStringLiteral(" ("), 0, 0)).isEmpty())
        << "the shape layer holds no graphic";
}

} // namespace
