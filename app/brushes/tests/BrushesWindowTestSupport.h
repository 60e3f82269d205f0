/*
 * Opens a GVDocument in a shown window and drives its canvas with synthesized mouse events, so
 * that a test can paint and then read the pixels back. Fixture sets up the document, layer and
 * window in its constructor and undoes the process-wide registrations in its destructor. A test
 * then passes canvas points, for instance from line(), to drag(), which converts them with
 * widgetPoint() and returns after the press has been handled. pixelAt() reads the result from the
 * layer, not from the screen.
 */
#pragma once

// The real document window for painting tests: a 400 × 300 white bitmap layer, the program's
// registrations with the tools and brushes, and presses and drags sent to the canvas widget.

#include "GVStartup.h"
#include "brushes/GVBrushDesignerController.h"
#include "brushes/GVBrushesRegistration.h"
#include "canvas/GVCanvas.h"
#include "ci/CIContext.h"
#include "document/GVDocument.h"
#include "foundation/GVCoreImageHelpers.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <array>
#include <vector>

namespace brushes_test {

// The layer's committed pixel at a canvas point (y up): premultiplied RGBA bytes.
inline std::array<int, 4> pixelAt(GVBitmapLayer &layer, QPointF point) {
    uint8_t bytes[4] = {};
    // The target is a single pixel, so the row stride is 4 bytes; the 1 × 1 rectangle starts at
    // the point itself rather than being centred on it.
    GVSharedCIContext()->render(layer.translatedCIImageFromUndoContext(), bytes, 4,
                                QRectF(point, QSizeF(1, 1)), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Goes from canvas to view and from view to widget coordinates. toPoint() rounds to whole pixels,
// so a fractional canvas point may be hit up to half a pixel away on each axis.
inline QPoint widgetPoint(GVCanvas *canvas, QPointF canvasPoint) {
    return canvas->widgetPointFromViewPoint(canvas->translateCanvasPointToView(canvasPoint)).toPoint();
}

// Presses at the first point, drags through the others from inside the stroke's tracking loop and
// releases at the last.
inline void drag(GVCanvas *canvas, const std::vector<QPointF> &points) {
    // points must hold at least one entry, because front() and back() are undefined on an empty
    // vector. A single point gives a press and a release without a move.
    const QPoint start = widgetPoint(canvas, points.front());
    // The timer is armed before the press because the press may stay inside the tracking loop
    // until the release; moves sent after mousePress() would then come too late. The points are
    // captured by value, so the lambda does not depend on the caller's vector.
    QTimer::singleShot(20, canvas, [canvas, points] {
        for (size_t i = 1; i < points.size(); ++i) {
            QTest::mouseMove(canvas, widgetPoint(canvas, points[i]), 2);
        }
        // The release waits for another turn of the event loop, 30 ms after the last move was
        // sent. Its own copy of the points is needed because the outer lambda has ended by then.
        QTimer::singleShot(30, canvas, [canvas, points] {
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, widgetPoint(canvas, points.back()));
        });
    });
    QTest::mousePress(canvas, Qt::LeftButton, {}, start);
    QCoreApplication::processEvents();
}

// Gives steps + 1 evenly spaced points with both ends included: from x = 0 to x = 10 in 5 steps
// the x values are 0, 2, 4, 6, 8 and 10. steps must be at least 1, as 0 would divide zero by zero.
inline std::vector<QPointF> line(QPointF from, QPointF to, int steps) {
    std::vector<QPointF> points;
    for (int i = 0; i <= steps; ++i)
        points.push_back(from + (to - from) * (double(i) / steps));
    return points;
}

// The shared pointers keep the document, layer and controller alive; the raw pointers are borrowed
// from the controller's window and must not be used once the controller is gone.
struct Fixture {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    std::shared_ptr<GVWindowController> controller;
    QWidget *window = nullptr;
    GVCanvas *canvas = nullptr;
    GVToolPaletteController *palette = nullptr;

    Fixture() {
        // Defaults and registrations come first, so that they are in place when the document, its
        // window and the palette are made below.
        ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
        GVRegisterAtStartup();
        GVRegisterWindowClasses();
        GVToolsRegister();
        GVBrushesRegister();
        QImage white(400, 300, QImage::Format_RGBA8888_Premultiplied);
        white.fill(Qt::white);
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(400, 300));
        layer = GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(white, cg::ColorSpace::sRGB()),
                                              QPointF(), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        document->makeWindowControllers();
        // The cast gives null if the document's window controller is of another type, and the next
        // line would then dereference it.
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        controller->showWindow();
        window = controller->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        canvas = window->findChild<GVCanvas *>();
        palette = controller->paletteController();
        // Lets the work queued by showing the window run before a test begins: 20 turns of at most
        // about 10 ms each.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Black paint with a hard 20-pixel brush on the white layer gives strokes whose pixels are
        // easy to predict.
        palette->setFillColor(cg::Color::rgb(0, 0, 0));
        auto brush = GVBrushDesignerController::sharedBrushDesigner()->paintBrush();
        brush->setBrushSize(20);
        brush->setSoftness(0);
        GVBrushDesignerController::sharedBrushDesigner()->eraseBrush()->setBrushSize(20);
    }
    ~Fixture() {
        controller.reset();
        document->close();
        // Objects given to deleteLater() are destroyed when this event is delivered; sending it
        // here clears them before the factories and services go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The factories, services, defaults and shared designer outlive this object, so they are
        // reset to keep one test's state out of the next.
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        for (const char *key : {"selectedToolTag", "strokeColor6", "fillColor6", "velocityBrush"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
        GVBrushDesignerController::resetSharedBrushDesignerForTesting();
    }
};

} // namespace brushes_test
