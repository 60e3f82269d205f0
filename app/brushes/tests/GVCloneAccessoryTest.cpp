// The clone tool's accessory on the real document window: defining the source by a first click or
// Alt-click, dragging its marker (Shift to 45°), painting a cloning stroke off the marker, and what it
// draws on the overlay (the marker's ring and the brush preview).

#include "BrushesWindowTestSupport.h"

#include "canvas/GVCanvasSurface.h"
#include "graphics/GVShapeLayer.h"
#include "ns/UndoManager.h"
#include "tools/GVCloneAccessory.h"
#include "tools/GVCloneSource.h"

#include <gtest/gtest.h>

using namespace brushes_test;

namespace {

// The window with the clone tool chosen on a layer whose left half is red.
struct CloneFixture : Fixture {
    CloneFixture() {
        GVCloneSource::sharedCloneSource().reset();
        QImage half(400, 300, QImage::Format_RGBA8888_Premultiplied);
        half.fill(Qt::white);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 200; ++x)
                half.setPixelColor(x, y, Qt::red);
        layer->setCIImage(
            ci::CIImage::imageWithCGImage(cg::Image::createFromQImage(half, cg::ColorSpace::sRGB())));
        layer->commitCIImageToBackingContext();
        document->undoManager()->removeAllActions();
        GVBrushDesignerController::sharedBrushDesigner()->cloneBrush()->setBrushSize(20);
        GVBrushDesignerController::sharedBrushDesigner()->cloneBrush()->setSoftness(0);
        palette->setSelectedToolTag(30);
        // The preview shows in the main window only.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        QCoreApplication::processEvents();
    }
    ~CloneFixture() {
        palette->setSelectedToolTag(26);
        GVCloneSource::sharedCloneSource().reset();
        ns::UserDefaults::standardUserDefaults().removeObjectForKey("hideCloneSourceWidget");
    }
    std::shared_ptr<GVCloneAccessory> accessory() const {
        return std::dynamic_pointer_cast<GVCloneAccessory>(canvas->currentAccessory());
    }
    // A press and a release at the point; the release comes from inside whatever loop tracks the press.
    void click(QPointF point, Qt::KeyboardModifiers modifiers = {}) {
        const QPoint at = widgetPoint(canvas, point);
        QTimer::singleShot(20, canvas, [this, at, modifiers] {
            QTest::mouseRelease(canvas, Qt::LeftButton, modifiers, at);
        });
        QTest::mousePress(canvas, Qt::LeftButton, modifiers, at);
        QTest::qWait(60);
    }
    // The overlay the accessory draws, as an image with its first row at the top.
    QImage overlay() {
        auto surface = GVCanvasSurface::surfaceWithSize(
            QSizeF(400 * canvas->scale() + 40, 300 * canvas->scale() + 40), cg::ColorSpace::sRGB());
        surface->CGContext();
        accessory()->drawRect(QRectF(0, 0, 400, 300), *surface, canvas);
        return surface->CGImage()->toQImage(QImage::Format_ARGB32);
    }
    // The overlay's pixel at a canvas point (y up).
    QColor overlayAt(const QImage &image, QPointF canvasPoint) {
        const QPointF p = canvasPoint * canvas->scale();
        return image.pixelColor(int(p.x()), image.height() - 1 - int(p.y()));
    }
};

} // namespace

TEST(GVCloneAccessory, ChoosingTheCloneToolInstallsItWithoutAnUndoStep) {
    CloneFixture f;
    ASSERT_TRUE(f.canvas);
    auto accessory = f.accessory();
    ASSERT_TRUE(accessory) << "the clone tool has its accessory";
    EXPECT_TRUE(accessory->isCloneAccessory());
    EXPECT_EQ(accessory->localizedName(), "Clone");
    EXPECT_FALSE(f.document->undoManager()->canUndo());
    EXPECT_FALSE(accessory->needsToFinish());
    EXPECT_EQ(accessory->askToCancelOrCommitOperationWithSender(nullptr), 2u);
    // Without a source the marker waits at the middle of the canvas; the size is the clone brush's.
    EXPECT_EQ(GVCloneSource::sharedCloneSource().sourceLocation(), QPointF(200, 150));
    EXPECT_DOUBLE_EQ(accessory->brushSize(), 20);
    GVBrushDesignerController::sharedBrushDesigner()->cloneBrush()->setBrushSize(31);
    EXPECT_DOUBLE_EQ(accessory->brushSize(), 31);
    EXPECT_EQ(accessory->canvasHudRect(), QRectF(173, 123, 54, 54));
    // Another tool takes it away.
    f.palette->setSelectedToolTag(26);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.accessory());
}

TEST(GVCloneAccessory, AFirstClickDefinesTheSourceAndPaintsNothing) {
    CloneFixture f;
    ASSERT_TRUE(f.accessory());
    f.click(QPointF(100, 150));
    const GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    EXPECT_TRUE(clone.hasSourceLocation());
    EXPECT_EQ(clone.sourceLayer(), f.layer);
    EXPECT_NEAR(clone.sourceLocation().x(), 100, 1);
    EXPECT_NEAR(clone.sourceLocation().y(), 150, 1);
    EXPECT_EQ(pixelAt(*f.layer, QPointF(300, 150)), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(*f.layer, QPointF(100, 150)), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_FALSE(f.document->undoManager()->canUndo());

    // The marker: a black ring just outside the brush's circle, clear inside but for the crosshair.
    const QImage overlay = f.overlay();
    const double r = 10, ring = r + 5 / f.canvas->scale();
    EXPECT_GT(f.overlayAt(overlay, clone.sourceLocation() + QPointF(ring, 0)).alpha(), 200);
    EXPECT_LT(f.overlayAt(overlay, clone.sourceLocation() + QPointF(r * 0.6, r * 0.6)).alpha(), 20);
    EXPECT_LT(f.overlayAt(overlay, clone.sourceLocation() + QPointF(ring + 30, 0)).alpha(), 20);
}

TEST(GVCloneAccessory, DraggingTheMarkerMovesTheSourceAndShiftKeepsItTo45Degrees) {
    CloneFixture f;
    ASSERT_TRUE(f.accessory());
    f.click(QPointF(100, 150));
    const QPointF start = GVCloneSource::sharedCloneSource().sourceLocation();
    drag(f.canvas, line(start, start + QPointF(40, 10), 8));
    QPointF moved = GVCloneSource::sharedCloneSource().sourceLocation();
    EXPECT_NEAR(moved.x(), start.x() + 40, 1.5);
    EXPECT_NEAR(moved.y(), start.y() + 10, 1.5);
    EXPECT_EQ(pixelAt(*f.layer, moved), (std::array<int, 4>{255, 0, 0, 255})) << "dragging paints nothing";
    EXPECT_FALSE(f.document->undoManager()->canUndo());

    // With Shift the move follows the nearest 45° direction.
    const QPoint from = widgetPoint(f.canvas, moved), to = widgetPoint(f.canvas, moved + QPointF(30, 26));
    QTimer::singleShot(20, f.canvas, [&] {
        QTest::mouseMove(f.canvas, to, 2);
        QTimer::singleShot(30, f.canvas,
                           [&] { QTest::mouseRelease(f.canvas, Qt::LeftButton, Qt::ShiftModifier, to); });
    });
    QTest::mousePress(f.canvas, Qt::LeftButton, Qt::ShiftModifier, from);
    QCoreApplication::processEvents();
    const QPointF snapped = GVCloneSource::sharedCloneSource().sourceLocation() - moved;
    EXPECT_GT(std::abs(snapped.x()), 20);
    EXPECT_NEAR(std::abs(snapped.x()), std::abs(snapped.y()), 1.5);
}

TEST(GVCloneAccessory, APressOffTheMarkerPaintsACloningStrokeAndThePreviewShowsTheSource) {
    CloneFixture f;
    ASSERT_TRUE(f.accessory());
    f.click(QPointF(100, 150));
    // The brush preview under the pointer shows the red source at 65 % before any stroke.
    QTest::mouseMove(f.canvas, widgetPoint(f.canvas, QPointF(300, 100)));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.accessory()->lastMouseMovedLocation(), QPointF(300, 100));
    QImage overlay = f.overlay();
    const QColor preview = f.overlayAt(overlay, QPointF(300, 100));
    EXPECT_NEAR(preview.alpha(), 166, 8);
    EXPECT_GT(preview.red(), 200);
    EXPECT_LT(preview.green(), 60);

    // A stroke off the marker copies the red from the source onto the white half.
    drag(f.canvas, line(QPointF(300, 150), QPointF(340, 150), 10));
    EXPECT_TRUE(f.accessory()->hasDrawnCloneSource());
    // The marker still shows at the source after the stroke.
    const QPointF source = GVCloneSource::sharedCloneSource().sourceLocation();
    EXPECT_GT(f.overlayAt(f.overlay(), source + QPointF(10 + 5 / f.canvas->scale(), 0)).alpha(), 200);
    const auto painted = pixelAt(*f.layer, QPointF(320, 150));
    EXPECT_GT(painted[0], 200);
    EXPECT_LT(painted[1], 80) << "cloned red";
    EXPECT_EQ(pixelAt(*f.layer, QPointF(320, 100)), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_TRUE(f.document->undoManager()->canUndo());
}

TEST(GVCloneAccessory, AltClickOnAnotherLayerMovesTheSourceThereAndAHiddenMarkerNeverDrags) {
    CloneFixture f;
    ASSERT_TRUE(f.accessory());
    f.click(QPointF(100, 150));
    auto other = GVBitmapLayer::layerWithSize(QSizeF(400, 300), f.document);
    f.document->baseGroup()->addLayer(other);
    f.document->selectLayer(other);
    QCoreApplication::processEvents();
    f.click(QPointF(250, 80), Qt::AltModifier);
    const GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    EXPECT_EQ(clone.sourceLayer(), other);
    EXPECT_NEAR(clone.sourceLocation().x(), 250, 1);
    EXPECT_NEAR(clone.sourceLocation().y(), 80, 1);

    // With the marker hidden a press on it paints instead of dragging it.
    f.document->selectLayer(f.layer);
    f.click(QPointF(100, 150), Qt::AltModifier);
    ns::UserDefaults::standardUserDefaults().setBool(true, "hideCloneSourceWidget");
    // The marker is gone from the overlay at once.
    const QPointF source = clone.sourceLocation();
    EXPECT_LT(f.overlayAt(f.overlay(), source + QPointF(10 + 5 / f.canvas->scale(), 0)).alpha(), 20);
    drag(f.canvas, line(source, source + QPointF(0, 30), 6));
    EXPECT_EQ(clone.sourceLocation(), source) << "the marker stayed";
    EXPECT_TRUE(f.accessory()->hasDrawnCloneSource());
}

TEST(GVCloneAccessory, TheBrushCursorIsCrossedOutOverShapeAndGroupLayersOnceASourceIsSet) {
    CloneFixture f;
    ASSERT_TRUE(f.accessory());
    // The region of the rest of the canvas (the last one the accessory adds).
    const auto brushRegion = [&]() -> QString {
        f.canvas->resetCursorRects();
        for (const GVCanvas::CursorRegion &region : f.canvas->cursorRegions())
            if (region.name.startsWith(QStringLiteral("cloneBrush"))) return region.name;
        return {};
    };
    auto shape = GVShapeLayer::layerWithSize(QSizeF(400, 300), f.document);
    auto group = GVGroupLayer::layerWithSize(QSizeF(400, 300), f.document);
    f.document->baseGroup()->addLayer(shape);
    f.document->baseGroup()->addLayer(group);
    // Without a source nothing is crossed out: the first click only defines one.
    f.document->selectLayer(shape);
    EXPECT_EQ(brushRegion(), QStringLiteral("cloneBrush"));
    EXPECT_FALSE(f.accessory()->brushCursorInCanvas(f.canvas).crossOut);

    f.document->selectLayer(f.layer);
    f.click(QPointF(100, 150));
    ASSERT_TRUE(GVCloneSource::sharedCloneSource().hasSourceLocation());
    struct Case {
        std::shared_ptr<GVLayer> layer;
        bool crossed;
    };
    for (const Case &c : {Case{f.layer, false}, Case{shape, true}, Case{group, true}}) {
        f.document->selectLayer(c.layer);
        const GVToolCursor cursor = f.accessory()->brushCursorInCanvas(f.canvas);
        EXPECT_EQ(cursor.kind, GVToolCursor::BrushOutline);
        EXPECT_DOUBLE_EQ(cursor.brushSize, 20);
        EXPECT_DOUBLE_EQ(cursor.scale, f.canvas->scale());
        EXPECT_FALSE(cursor.square);
        EXPECT_EQ(cursor.crossOut, c.crossed) << c.layer->layerName().toStdString();
        EXPECT_EQ(brushRegion(),
                  c.crossed ? QStringLiteral("cloneBrushCrossedOut") : QStringLiteral("cloneBrush"));
        EXPECT_TRUE(cursor.cursor());
    }
    // The crossed-out cursor is drawn differently from the plain one.
    GVToolCursor plain = f.accessory()->brushCursorInCanvas(f.canvas);
    plain.crossOut = false;
    GVToolCursor crossed = plain;
    crossed.crossOut = true;
    EXPECT_NE(plain.cursor()->qcursor().pixmap().toImage(), crossed.cursor()->qcursor().pixmap().toImage());

    // A press on the group paints nothing and defines no source there.
    const QPointF source = GVCloneSource::sharedCloneSource().sourceLocation();
    drag(f.canvas, line(QPointF(300, 100), QPointF(340, 100), 6));
    EXPECT_EQ(GVCloneSource::sharedCloneSource().sourceLocation(), source);
    EXPECT_EQ(pixelAt(*f.layer, QPointF(320, 100)), (std::array<int, 4>{255, 255, 255, 255}));
    // Over the marker on the source layer the open hand still comes first.
    f.document->selectLayer(f.layer);
    f.canvas->resetCursorRects();
    ASSERT_FALSE(f.canvas->cursorRegions().empty());
    bool markerFirst = false;
    for (const GVCanvas::CursorRegion &region : f.canvas->cursorRegions()) {
        if (region.name == QStringLiteral("cloneSourceMarker")) {
            markerFirst = true;
            ASSERT_TRUE(region.cursor);
            EXPECT_EQ(region.cursor->qcursor().shape(), Qt::OpenHandCursor)
                << "the open hand over the marker";
            EXPECT_TRUE(region.hasCursorBlock()) << "a press there drags the marker";
            break;
        }
        if (region.name.startsWith(QStringLiteral("cloneBrush"))) break;
    }
    EXPECT_TRUE(markerFirst);
}

// A short stroke to the right of the point, pressed with the modifiers held.
void stroke(GVCanvas *canvas, QPointF from, Qt::KeyboardModifiers modifiers = {}) {
    const std::vector<QPointF> points = line(from, from + QPointF(8, 0), 4);
    QTimer::singleShot(20, canvas, [canvas, points, modifiers] {
        for (size_t i = 1; i < points.size(); ++i)
            QTest::mouseMove(canvas, widgetPoint(canvas, points[i]), 2);
        QTimer::singleShot(30, canvas, [canvas, points, modifiers] {
            QTest::mouseRelease(canvas, Qt::LeftButton, modifiers, widgetPoint(canvas, points.back()));
        });
    });
    QTest::mousePress(canvas, Qt::LeftButton, modifiers, widgetPoint(canvas, from));
    QTest::qWait(80);
}

TEST(GVCloneAccessory, StrokesOfASeriesKeepTheirOffsetAndShiftStartsANewSeries) {
    CloneFixture f;
    ASSERT_TRUE(f.accessory());
    const GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    // The first click defines the source where the button goes up, not where it went down.
    drag(f.canvas, line(QPointF(90, 140), QPointF(100, 150), 4));
    QTest::qWait(80);
    ASSERT_TRUE(clone.hasSourceLocation());
    EXPECT_NEAR(clone.sourceLocation().x(), 100, 1);
    EXPECT_NEAR(clone.sourceLocation().y(), 150, 1);
    EXPECT_EQ(clone.sourceLocation(),
              QPointF(std::round(clone.sourceLocation().x()), std::round(clone.sourceLocation().y())))
        << "whole pixels";
    EXPECT_EQ(pixelAt(*f.layer, QPointF(300, 100)), (std::array<int, 4>{255, 255, 255, 255}))
        << "nothing painted";
    EXPECT_FALSE(clone.hasDestLocation());
    EXPECT_FALSE(f.document->undoManager()->canUndo());

    // The first stroke fixes the destination at its press and copies the source's red there.
    stroke(f.canvas, QPointF(300, 100));
    ASSERT_TRUE(clone.hasDestLocation());
    const QPointF dest = clone.destLocation();
    EXPECT_NEAR(dest.x(), 300, 1);
    EXPECT_NEAR(dest.y(), 100, 1);
    EXPECT_GT(pixelAt(*f.layer, dest)[0], 200);
    EXPECT_LT(pixelAt(*f.layer, dest)[1], 80) << "the red of the source";

    // A second stroke keeps the destination, so the offset (200, −50) stays: (383, 200) copies
    // (183, 250) of the red half.
    stroke(f.canvas, QPointF(380, 200));
    EXPECT_EQ(clone.destLocation(), dest) << "the series goes on";
    const auto second = pixelAt(*f.layer, QPointF(383, 200));
    EXPECT_GT(second[0], 200);
    EXPECT_LT(second[1], 80);

    // Shift alone at the press starts a new series there, from the same source point.
    stroke(f.canvas, QPointF(250, 60), Qt::ShiftModifier);
    EXPECT_NEAR(clone.destLocation().x(), 250, 1);
    EXPECT_NEAR(clone.destLocation().y(), 60, 1);
    EXPECT_NEAR(clone.sourceLocation().x(), 100, 1) << "the source stays";
}

TEST(GVCloneAccessory, ACloneBrushSizeChangeRedrawsTheMarkerAtOnce) {
    CloneFixture f;
    ASSERT_TRUE(f.accessory());
    f.click(QPointF(100, 150));
    const QPointF source = GVCloneSource::sharedCloneSource().sourceLocation();
    // The area the marker's ring covers at a brush size: the circle, the ring of 10 view pixels.
    const auto markerArea = [&](double size) {
        const double reach = size / 2 + 10 / f.canvas->scale();
        return QRectF(source - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    };
    GVBrushStatePtr clone = GVBrushDesignerController::sharedBrushDesigner()->cloneBrush();
    struct Step {
        double size;
        double coveredSize; // the larger of the ring drawn before and the ring to draw
    } steps[] = {{60, 60}, {20, 60}, {34, 34}};
    for (const Step &step : steps) {
        f.overlay(); // the marker as drawn now
        f.canvas->resetSurfaceDisplay();
        ASSERT_FALSE(f.canvas->surfaceNeedsDisplay());
        // No event is handled between the change and the check: the observation asks for the redraw.
        clone->setBrushSize(step.size);
        ASSERT_TRUE(f.canvas->surfaceNeedsDisplay()) << "size " << step.size;
        EXPECT_TRUE(f.canvas->surfaceUpdateRectInCanvasCoord().contains(markerArea(step.coveredSize)))
            << "size " << step.size << ": the old ring is cleared and the new one drawn";
        const QImage overlay = f.overlay();
        const double ring = step.size / 2 + 5 / f.canvas->scale();
        EXPECT_GT(f.overlayAt(overlay, source + QPointF(ring, 0)).alpha(), 200) << "size " << step.size;
        EXPECT_LT(f.overlayAt(overlay, source + QPointF(step.size / 2 * 0.6, step.size / 2 * 0.6)).alpha(),
                  20)
            << "size " << step.size;
    }
}
