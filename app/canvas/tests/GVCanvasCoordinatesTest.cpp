#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

TEST(GVCanvasCoordinates, ClickOnRetinaLandsOnWholeBackingPixelsAndTabletDragKeepsFraction) {
    CanvasWindow w;
    w.canvas->setRetinaScale(2);
    w.canvas->setScale(1, true);
    const QPointF gutter = w.canvas->canvasGutterMarginInPts();
    const QPointF view = gutter + QPointF(10.3, 4.6);
    GVCanvas::LocatedEvent click;
    click.kind = GVCanvas::LocatedEvent::MouseDown;
    click.widgetLocation = w.canvas->widgetPointFromViewPoint(view);
    const QPointF canvasPoint = w.canvas->canvasLocationFromEvent(&click);
    EXPECT_NEAR(canvasPoint.x(), 20, 1e-9);
    EXPECT_NEAR(canvasPoint.y(), 9, 1e-9);
    GVCanvas::LocatedEvent drag = click;
    drag.kind = GVCanvas::LocatedEvent::MouseDragged;
    drag.tabletPoint = true;
    const QPointF tabletPoint = w.canvas->canvasLocationFromEvent(&drag);
    EXPECT_NEAR(tabletPoint.x(), 20.6, 1e-6);
    EXPECT_NEAR(tabletPoint.y(), 9.2, 1e-6);
}
