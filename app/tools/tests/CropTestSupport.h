#pragma once

#include "FillTestSupport.h"

#include "GVStartup.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVEvent.h"
#include "foundation/KLEventAdditions.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "tools/GVCanvasAccessoryBase.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QDir>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

// A real document window with one bitmap layer, for driving the accessories as a user does: presses
// and keys go to the canvas widget. The picture is a left-to-right red ramp over a bottom-to-top
// green ramp, so every pixel tells where it came from.
struct AccessoryWindow {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    std::shared_ptr<GVWindowController> controller;
    QWidget *window = nullptr;
    GVCanvas *canvas = nullptr;
    GVToolPaletteController *palette = nullptr;

    static QColor colorAt(int x, int y, QSize size) {
        return QColor(x * 255 / std::max(size.width() - 1, 1), y * 255 / std::max(size.height() - 1, 1), 90);
    }

    // The keys held are the test's, not what the offscreen platform remembers of earlier key clicks.
    KLEventAdditions::StateProvider previousState;

    explicit AccessoryWindow(QSize size) {
        previousState = KLEventAdditions::setStateProvider([] {
            KLEventAdditions::InputState state;
            state.applicationActive = true;
            return state;
        });
        ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
        GVRegisterAtStartup();
        GVRegisterWindowClasses();
        GVToolsRegister();
        const Pixels pixels =
            Pixels::make(size.width(), size.height(), [size](int x, int y) { return colorAt(x, y, size); });
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(size));
        layer = GVBitmapLayer::layerWithImage(pixels.image(), QPointF(), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        controller->showWindow();
        window = controller->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        canvas = window->findChild<GVCanvas *>();
        palette = controller->paletteController();
        spin();
        // The undo steps so far (the set-up) are not the test's.
        if (auto *undo = document->undoManager()) undo->removeAllActions();
    }

    ~AccessoryWindow() {
        KLEventAdditions::setStateProvider(previousState);
        GVCanvasAccessoryBase::alertRunner() = nullptr;
        controller.reset();
        document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        for (const char *key : {"selectedToolTag", "lastCropBounds", "cropConstrainToCanvas"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }

    static void spin(int turns = 20) {
        for (int turn = 0; turn < turns; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QPoint widgetPoint(QPointF canvasPoint) const {
        return canvas->widgetPointFromViewPoint(canvas->translateCanvasPointToView(canvasPoint)).toPoint();
    }

    // Presses at a canvas point, drags through the points (canvas pixels) from inside the tool's loop
    // and releases at the last; with no points it is a click.
    void pressAndDrag(QPointF from, std::vector<QPointF> through, Qt::KeyboardModifiers modifiers = {}) {
        const QPoint at = widgetPoint(from);
        std::vector<QPoint> points;
        for (QPointF p : through)
            points.push_back(widgetPoint(p));
        const QPoint end = points.empty() ? at : points.back();
        QTimer::singleShot(20, canvas, [this, points] {
            for (QPoint p : points)
                QTest::mouseMove(canvas, p);
        });
        QTimer::singleShot(150, canvas, [this, end, modifiers] {
            QTest::mouseRelease(canvas, Qt::LeftButton, modifiers, end);
        });
        QTest::mousePress(canvas, Qt::LeftButton, modifiers, at);
        spin(5);
    }

    // Runs the block with these keys held (KLEventAdditions bits).
    static void holding(quint32 modifiers, const std::function<void()> &block) {
        auto previous = KLEventAdditions::setStateProvider([modifiers] {
            KLEventAdditions::InputState state;
            state.applicationActive = true;
            state.modifiers = modifiers;
            return state;
        });
        block();
        KLEventAdditions::setStateProvider(previous);
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(canvas, key, modifiers);
        spin(3);
    }
    void key(char character, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(canvas, character, modifiers);
        spin(3);
    }

    // The pixel of the layer at a canvas point (the committed pixels).
    std::vector<uint8_t> pixel(QPointF at) const {
        return renderPixels(layer->translatedCIImageFromUndoContext(), QRectF(at, QSizeF(1, 1))).bytes;
    }
};
