/*
 * Drives a live document window from gtest cases. The fixture registers defaults, window classes
 * and tools, builds a document with one selected bitmap layer, and keeps the window, canvas and
 * palette it finds for the test body. The free functions turn canvas points into widget pixels and
 * play a gesture through timers set before the press, so a press that blocks in its own event loop
 * still receives its moves and release. Tear-down lets go of the controller before closing the
 * document, then clears process-wide state.
 */
#pragma once

// The real document window for the shape tools' end-to-end tests: a 400 × 300 white document shown
// in its window at scale 1 with snapping off, and presses, moves and releases sent to the canvas
// widget at canvas points. When ORVIA_TOOLS_GRAB_DIR names a folder, grab() saves the window there.

#include "FillTestSupport.h"

#include "GVStartup.h"
#include "canvas/GVCanvas.h"
#include "graphics/GVShapeLayer.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QDir>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>

inline QPoint widgetPoint(GVCanvas *canvas, QPointF canvasPoint) {
    return canvas->widgetPointFromViewPoint(canvas->translateCanvasPointToView(canvasPoint)).toPoint();
}

inline void grab(QWidget *window, const QString &name) {
    const QString folder = qEnvironmentVariable("ORVIA_TOOLS_GRAB_DIR");
    if (folder.isEmpty() || !window) return;
    window->grab().save(QDir(folder).filePath(name));
}

// Presses at the first point with the keys held, moves through the others from inside the layer's
// loop and releases at the last; `whileDragging` names the grab taken before the release.
inline void trace(GVCanvas *canvas, const std::vector<QPointF> &points, Qt::KeyboardModifiers modifiers = {},
                  const QString &whileDragging = {}) {
    std::vector<QPoint> at;
    for (QPointF point : points)
        at.push_back(widgetPoint(canvas, point));
    // Both timers are set before the press below, which may not return until the release arrives.
    // The lambdas hold copies of the points, and the canvas as context drops them if it is
    // destroyed first.
    QTimer::singleShot(20, canvas, [=] {
        for (size_t i = 1; i < at.size(); ++i) {
            // Goes to each point by way of the midpoint: from (0, 0) to (100, 40) the moves land
            // on (50, 20) and (100, 40). A single point sends no move, so the trace is a plain
            // click.
            QTest::mouseEvent(QTest::MouseMove, canvas, Qt::NoButton, modifiers, (at[i - 1] + at[i]) / 2);
            QTest::mouseEvent(QTest::MouseMove, canvas, Qt::NoButton, modifiers, at[i]);
        }
    });
    QTimer::singleShot(250, canvas, [=] {
        if (!whileDragging.isEmpty()) grab(canvas->window(), whileDragging);
        QTest::mouseRelease(canvas, Qt::LeftButton, modifiers, at.back());
    });
    // At least one point is required, since front() and back() are undefined on an empty vector.
    QTest::mousePress(canvas, Qt::LeftButton, modifiers, at.front());
    QCoreApplication::processEvents();
    // Outlasts the double-click interval, so the press of a following trace is not taken as a
    // second click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
}

// For example centre (200, 150), 90 degrees and radius 50 give (200, 200), up to rounding.
inline QPointF pointAtAngle(QPointF centre, double degrees, double radius) {
    const double r = degrees * M_PI / 180;
    return centre + QPointF(std::cos(r), std::sin(r)) * radius;
}

class ShapeWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
        GVRegisterAtStartup();
        GVRegisterWindowClasses();
        GVToolsRegister();
        const Pixels white = Pixels::make(400, 300, [](int, int) { return QColor(255, 255, 255); });
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(400, 300));
        auto background = GVBitmapLayer::layerWithImage(white.image(), QPointF(), document);
        document->baseGroup()->addLayer(background);
        document->selectLayer(background);
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        // A failed assertion here skips the test body but still runs TearDown, so the members set
        // further down may be null there.
        ASSERT_TRUE(controller);
        controller->showWindow();
        window = controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        canvas = window->findChild<GVCanvas *>();
        ASSERT_TRUE(canvas);
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        palette = controller->paletteController();
        ASSERT_TRUE(palette);
        palette->setFillColor(cg::Color::rgb(0, 0.5, 1));
        // The call flips the setting, so it is made only while snapping is still on.
        if (!document->shouldDisableSnapping()) document->toggleDisableSnapping();
        canvas->setScale(1);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void TearDown() override {
        controller.reset();
        if (document) document->close();
        // Delivers pending deleteLater() requests now, before the factories and services are
        // cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        for (const char *key : {"selectedToolTag", "strokeColor6", "fillColor6"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }
    std::shared_ptr<GVShapeLayer> shapeLayer() const {
        return std::dynamic_pointer_cast<GVShapeLayer>(document->currentLayer());
    }
    void undo() {
        // Lets work still queued by the last gesture finish before the undo; the second pass lets
        // its effects arrive before the test looks.
        QCoreApplication::processEvents();
        document->undoManager()->undo();
        QCoreApplication::processEvents();
    }
    void redo() {
        QCoreApplication::processEvents();
        document->undoManager()->redo();
        QCoreApplication::processEvents();
    }
    QString undoName() {
        QCoreApplication::processEvents();
        return document->undoManager()->undoActionName();
    }

    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVWindowController> controller;
    QWidget *window = nullptr;
    GVCanvas *canvas = nullptr;
    GVToolPaletteController *palette = nullptr;
};
