/*
 * Checks the extra window that shows a second view of a document: its title, place and zoom on
 * opening, its delayed redraws, its mouse handling and its closing. The fixture builds a document
 * with a real window controller but a fake canvas and a fixed screen, and the tests open views on
 * that document. Changes reach a view through the layer or through notifications that a test posts
 * by hand. Redraws come later from the event loop, so tests spin it and compare counts.
 */
#include "window/GVNewViewWindowController.h"
#include "window/tests/WindowTestSupport.h"

#include "foundation/GVOpenObjects.h"
#include "ns/Window.h"
#include "window/GVWindowController.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds a document with its window and one layer. The fixed screen keeps window positions the same
// on whatever machine runs the test.
struct ViewFixture {
    Modifiers noModifiers;
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVLayer> layer;
    FakeCanvas *canvas = nullptr;
    std::shared_ptr<GVWindowController> controller;
    ns::ScreenOverride screen{QRectF(0, 0, 2560, 1440), QRectF(0, 25, 2560, 1415), 1};

    ViewFixture() {
        resetWindowTestState();
        // The callback reads a member of this fixture, so the destructor has to remove it before
        // that member is gone.
        ns::setScreenOverrideForTesting([this] { return screen; });
        GVRegisterWindowClasses();
        document = GVDocument::create();
        // Set before makeWindowControllers(), so that the window gets the fake canvas. The shared
        // pointer goes to the window, and the fixture keeps a plain one that is good only as long
        // as the window holds the canvas.
        GVWindowController::setCanvasFactory([this](GVWindowController *, QWidget *parent) {
            auto made = std::make_shared<FakeCanvas>();
            made->currentScale = 2;
            canvas = made.get();
            return GVWindowCanvas{new QWidget(parent), made, {}, {}};
        });
        document->setCanvasSize(QSizeF(120, 80));
        layer = GVBitmapLayer::layerWithSize(QSizeF(120, 80), document);
        document->baseGroup()->addLayer(layer);
        document->makeWindowControllers();
        // The cast gives null if the document made another kind of controller; the first test
        // asserts on that before it goes on.
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
    }
    ~ViewFixture() {
        // The window closes while the screen override is still in force, and the override is taken
        // away after that.
        closeTestDocumentWindow(controller, document);
        ns::setScreenOverrideForTesting(nullptr);
    }
};

GVNewViewWindowController *openView(ViewFixture &f) {
    return GVNewViewWindowController::openNewCanvasViewForDocument(f.document);
}

TEST(GVNewViewWindowController, OpensBesideTheDocumentWindowAtItsZoom) {
    ViewFixture f;
    ASSERT_TRUE(f.controller && f.canvas);
    f.canvas->currentScale = 2;
    auto *view = openView(f);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->window()->windowTitle(), QStringLiteral("New View: ") + f.document->displayName());
    // The new window has the size of the document window and lies 20 pixels to its right, so it
    // does not hide it completely.
    EXPECT_EQ(view->window()->geometry(), f.controller->window()->geometry().translated(20, 0));
    EXPECT_DOUBLE_EQ(view->imageView()->scale(), 2);
    // The slider position p and the scale are tied by scale = (p + 1)^8. A scale of 2 gives about
    // 0.0905, and a scale of 1 gives 0.
    EXPECT_NEAR(view->scaleSlider()->doubleValue(), std::pow(2.0, 1.0 / 8) - 1, 1e-9);
    EXPECT_EQ(GVOpenObjectCount(static_cast<QObject *>(view)), 1);
    view->close();
}

TEST(GVNewViewWindowController, SavingUnderANameRetitlesTheView) {
    ViewFixture f;
    auto *view = openView(f);
    // Nothing is saved here, so the notification is posted by hand after the path is set. The
    // title then shows the file's name without its folder.
    f.document->setFilePath(QStringLiteral("/tmp/Flowers.orvia"));
    ns::NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("GVDocumentProbablySavedNotification"), f.document.get());
    EXPECT_EQ(view->window()->windowTitle(), QStringLiteral("New View: Flowers.orvia"));
    view->close();
}

TEST(GVNewViewWindowController, TheNewViewCommandOfTheWindowOpensOne) {
    ViewFixture f;
    // The command does not hand back the view it opens, so the test searches the visible top-level
    // windows for its title.
    const int before = int(QApplication::topLevelWidgets().size());
    f.controller->openNewViewAction();
    bool found = false;
    // The list is a copy, so closing a window inside the loop does not change what is being walked
    // through.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == QStringLiteral("New View: Untitled")) {
            found = true;
            top->close();
        }
    EXPECT_TRUE(found);
    EXPECT_GT(int(QApplication::topLevelWidgets().size()), before - 1);
}

TEST(GVNewViewWindowController, ABurstOfLayerChangesCausesOneRedraw) {
    ViewFixture f;
    auto *view = openView(f);
    // The first draw has to be over before the changes start, or it would be mixed up with the one
    // they cause.
    ASSERT_TRUE(spinUntil([&] { return view->redrawCount() == 1; }, 1000));
    for (int i = 0; i < 10; ++i)
        f.layer->didChange();
    // Right after ten changes the count is still 1, so none of them draws at once.
    EXPECT_EQ(view->redrawCount(), 1);
    // The coalesced redraw comes later; a loaded machine may take longer than its delay.
    EXPECT_TRUE(spinUntil([&] { return view->redrawCount() >= 2; }, 5000));
    // Waits a little longer, so that a second late redraw would be caught; the ten changes must
    // add exactly one.
    spinFor(100);
    EXPECT_EQ(view->redrawCount(), 2);
    view->close();
}

TEST(GVNewViewWindowController, ACanvasResizeUpdatesTheFrameAtOnceAndThePictureLater) {
    ViewFixture f;
    auto *view = openView(f);
    // Lets the redraws caused by opening finish, so that the count taken next is a steady starting
    // point.
    spinFor(150);
    const int before = view->redrawCount();
    f.document->setCanvasSize(QSizeF(300, 200));
    ns::NotificationCenter::defaultCenter().postNotificationName(GVDocumentDidChangeSizeNotification,
                                                                 f.document.get());
    // The new bounds are in place as soon as the notification returns, while the picture still
    // waits for the event loop.
    EXPECT_EQ(view->imageView()->canvasBoundsPX().size(), QSizeF(300, 200));
    EXPECT_EQ(view->redrawCount(), before);
    EXPECT_TRUE(spinUntil([&] { return view->redrawCount() > before; }, 5000));
    view->close();
}

TEST(GVNewViewWindowController, ADoubleClickRevealsTheDocumentWindowAndASingleClickDoesNot) {
    ViewFixture f;
    auto *view = openView(f);
    // With the window hidden first, its becoming visible can be put down to the click.
    f.controller->window()->hide();
    QMouseEvent single(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    // The handler is called directly. The two events differ just in their type, so that is what
    // decides whether the window is shown.
    view->CICanvasMouseDown(view->imageView(), &single);
    EXPECT_FALSE(f.controller->window()->isVisible());
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    view->CICanvasMouseDown(view->imageView(), &twice);
    EXPECT_TRUE(f.controller->window()->isVisible());
    view->close();
}

TEST(GVNewViewWindowController, ClosingTheDocumentClosesItsViewsAndNoViewKeepsItAlive) {
    ViewFixture f;
    // These pointers turn null when a controller is deleted, so the checks below accept both a
    // deleted view and one whose window is merely hidden.
    QPointer<GVNewViewWindowController> first = openView(f);
    QPointer<GVNewViewWindowController> second = openView(f);
    ASSERT_TRUE(first && second);
    std::weak_ptr<GVDocument> weak = f.document;
    // The fixture's own references have to go, or the weak pointer could not expire whatever the
    // views did.
    f.controller.reset();
    f.document->close();
    f.document.reset();
    // Deferred deletions normally wait for the event loop, so they are carried out here
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!first || !first->window()->isVisible());
    EXPECT_TRUE(!second || !second->window()->isVisible());
    // Work still queued may hold the document for a moment, so the loop runs briefly and deletions
    // are handled again before the final check.
    spinFor(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(weak.expired());
}

TEST(GVNewViewWindowController, TheStandardFrameKeepsTheTopAndTheMinimumAndGrowsWithRulers) {
    ViewFixture f;
    auto *view = openView(f);
    QWidget *window = view->window();
    window->setGeometry(100, 100, 800, 600);
    QApplication::processEvents();
    const QRect frame = view->windowWillUseStandardFrame(window->geometry());
    EXPECT_EQ(frame.top(), 100);
    EXPECT_GE(frame.width(), window->minimumWidth());
    EXPECT_GE(frame.height(), window->minimumHeight());
    view->canvasScrollView()->setRulersVisible(true);
    const QRect withRulers = view->windowWillUseStandardFrame(window->geometry());
    // Visible rulers add 16 in each direction, and the minimum size is applied after that. A frame
    // of 800 by 600 would grow to 816 by 616.
    EXPECT_EQ(withRulers.size(), (frame.size() + QSize(16, 16)).expandedTo(window->minimumSize()));
    view->close();
}

} // namespace
