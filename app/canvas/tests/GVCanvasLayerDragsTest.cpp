/*
 * Drags layers through a real canvas and checks where they end up. Each test queues the drag and
 * release events first and delivers the press last, because the call that handles the press works
 * through the queue before it returns. The results can therefore be read on the next line.
 */
#include "InteractionTestSupport.h"

#include "document/GVCanvasGuide.h"
#include "layers/GVGroupLayer.h"

#include <gtest/gtest.h>

namespace {

void queue(GVCanvas &canvas, ns::Event::Type type, QPointF at) {
    canvas.queEventOfType(type)->setCanvasLocation(at);
}

} // namespace

TEST(GVCanvasLayerDrags, ABitmapLayerDragSnapsToAGuideOnTheRealCanvas) {
    ScopedPreference reach("guideSnapTolerance", 4);
    RoadCanvas w(QSizeF(200, 80));
    auto layer = GVBitmapLayer::layerWithSize(QSizeF(10, 10), w.document);
    w.document->baseGroup()->addLayer(layer);
    fillLayer(layer, QSizeF(10, 10), [](int, int) { return QColor(255, 0, 0); });
    w.document->selectLayer(layer);
    w.document->addGuide(GVCanvasGuide::guideAtLocation(60, true));
    w.document->setSnapsToGuides(true);
    QCoreApplication::processEvents();
    // Clears the undo steps left by the setup, so that the drag's own "Move" is what gets named
    // and undone below.
    w.document->undoManager()->removeAllActions();

    // The pixels' right edge would land at 57, within reach of the guide at 60 (their left edge and
    // centre are not).
    queue(*w.canvas, ns::Event::LeftMouseDragged, QPointF(20, 2));
    // The pointer travels 49.5 - 2 = 47.5, and the snap supplies the rest: a delta of 50 puts the
    // right edge at 50 + 10 = 60.
    queue(*w.canvas, ns::Event::LeftMouseDragged, QPointF(49.5, 2));
    queue(*w.canvas, ns::Event::LeftMouseUp, QPointF(49.5, 2));
    int count = 0;
    layer->beginMovingImageWithMouse(w.canvas->systemEventFor(*w.press({2, 2})), *w.canvas, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(layer->drawDelta(), QPointF(50, 0));
    EXPECT_EQ(w.document->undoActionName(), "Move");
    EXPECT_TRUE(w.canvas->lastLayerBubbleText().startsWith("Pos.\t50 px, "));
    EXPECT_EQ(w.road.canvasSizeLabelUpdates, 2);
    QCoreApplication::processEvents();
    w.document->undoManager()->undo();
    EXPECT_EQ(layer->drawDelta(), QPointF(0, 0));
}

TEST(GVCanvasLayerDrags, TheMoveToolDragsASelectedGroupThroughTheCanvas) {
    RoadCanvas w(QSizeF(100, 80));
    w.road.toolTag = 16;
    auto group = GVGroupLayer::layerWithSize(QSizeF(), w.document);
    w.document->baseGroup()->addLayer(group);
    auto child = GVBitmapLayer::layerWithSize(QSizeF(10, 10), w.document);
    group->addLayer(child);
    fillLayer(child, QSizeF(10, 10), [](int, int) { return QColor(0, 0, 255); });
    w.document->selectLayer(group);
    QCoreApplication::processEvents();

    queue(*w.canvas, ns::Event::LeftMouseDragged, QPointF(10, 8));
    // The move is measured from the press at (2, 2), not from the previous drag event: (27 - 2, 14
    // - 2) = (25, 12). It shows on the child, although the group is selected.
    queue(*w.canvas, ns::Event::LeftMouseDragged, QPointF(27, 14));
    queue(*w.canvas, ns::Event::LeftMouseUp, QPointF(27, 14));
    w.canvas->mouseDown(w.press({2, 2}));
    EXPECT_EQ(child->drawDelta(), QPointF(25, 12));
    EXPECT_FALSE(group->inChangeTransaction());
}
