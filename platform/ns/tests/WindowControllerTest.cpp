#include "ns/WindowController.h"
#include "ns/ColorSampler.h"
#include "ns/Document.h"
#include "ns/SplitViewController.h"
#include "ns/ViewController.h"
#include "ns/Window.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class ClosingDocument : public ns::Document {
public:
    int closes = 0;
    void close() override {
        ++closes;
        ns::Document::close();
    }
};

class RecordingWindowController : public ns::WindowController {
public:
    std::vector<QString> log;

protected:
    QWidget *loadWindow() override {
        log.push_back("load");
        return new QWidget;
    }
    void awakeFromNib() override { log.push_back("awake"); }
    void windowDidLoad() override { log.push_back(QStringLiteral("didLoad %1").arg(isWindowLoaded())); }
};

TEST(NSWindowController, TheWindowIsMadeOnFirstTouchAndWakesBeforeItReturns) {
    RecordingWindowController controller;
    EXPECT_FALSE(controller.isWindowLoaded());
    QWidget *window = controller.window();
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(controller.log, (std::vector<QString>{"load", "awake", "didLoad 1"}));
}

TEST(NSWindowController, ClosingTheWindowClosesTheDocumentWhenAskedAndTheTitleFollowsItsName) {
    ClosingDocument document;
    document.setFilePath("/tmp/picture.png");
    ns::WindowController controller;
    controller.setDocument(&document);
    controller.showWindow();
    EXPECT_EQ(controller.window()->windowTitle(), document.displayName());
    controller.close();
    EXPECT_EQ(document.closes, 0);
    controller.setShouldCloseDocument(true);
    controller.showWindow();
    controller.close();
    EXPECT_EQ(document.closes, 1);
}

class RecordingViewController : public ns::ViewController {
public:
    int loads = 0, didLoads = 0, appears = 0;

protected:
    void loadView() override {
        ++loads;
        setView(new QLabel("view"));
    }
    void viewDidLoad() override { ++didLoads; }
    void viewDidAppear() override { ++appears; }
};

TEST(NSViewController, TheViewIsMadeOnceOnFirstTouchAndReportsItsAppearance) {
    RecordingViewController controller;
    EXPECT_FALSE(controller.isViewLoaded());
    QWidget *view = controller.view();
    controller.view();
    EXPECT_EQ(controller.loads, 1);
    EXPECT_EQ(controller.didLoads, 1);
    EXPECT_NE(qobject_cast<QLabel *>(view), nullptr);
    view->show();
    EXPECT_EQ(controller.appears, 1);
    view->hide();
}

TEST(NSSplitViewController, ItemsKeepTheirLimitsAndCollapseAtOnce) {
    ns::SplitViewController split;
    split.setVertical(true);
    split.setDividerStyle(ns::SplitViewController::ThinDivider);
    ns::ViewController left, right;
    auto *a = ns::SplitViewItem::splitViewItemWithViewController(&left);
    a->setMinimumThickness(80);
    a->setMaximumThickness(120);
    auto *b = ns::SplitViewItem::splitViewItemWithViewController(&right);
    split.addSplitViewItem(a);
    split.addSplitViewItem(b);
    EXPECT_TRUE(split.isVertical());
    EXPECT_EQ(split.splitView()->orientation(), Qt::Horizontal);
    EXPECT_EQ(split.splitView()->handleWidth(), 1);
    EXPECT_EQ(left.view()->minimumWidth(), 80);
    EXPECT_EQ(left.view()->maximumWidth(), 120);
    EXPECT_EQ(split.splitViewItemForViewController(&right), b);
    split.view()->resize(600, 400);
    split.view()->show();
    a->setCollapsed(true);
    EXPECT_TRUE(a->isCollapsed());
    EXPECT_TRUE(left.view()->isHidden());
    a->animatorSetCollapsed(false);
    EXPECT_FALSE(left.view()->isHidden());
    split.view()->hide();
}

TEST(NSWindowServices, FrameAddsTheMenuBarAndToolbarsAndRecordsDepthAndTabbing) {
    QMainWindow window;
    window.setMenuBar(new QMenuBar);
    window.menuBar()->addMenu("File");
    auto *toolbar = window.addToolBar("tools");
    toolbar->addAction("x");
    const QRectF content(100, 100, 400, 300);
    const QRectF frame = ns::frameRectForContentRect(&window, content);
    EXPECT_GT(frame.height(), content.height() + window.menuBar()->sizeHint().height() - 1);
    EXPECT_EQ(ns::contentRectForFrameRect(&window, frame), content);
    EXPECT_EQ(ns::depthLimit(&window), ns::Depth24BitRGB);
    ns::setDepthLimit(&window, ns::Depth64BitRGB);
    EXPECT_EQ(ns::depthLimit(&window), 528);
    ns::setTabbingMode(&window, 2);
    EXPECT_EQ(ns::tabbingMode(&window), 2);
}

TEST(NSWindowServices, ZoomAsksTheDelegateForTheStandardFrame) {
    ns::setScreenOverrideForTesting([] {
        return ns::ScreenOverride{{0, 0, 1920, 1080}, {0, 30, 1920, 1050}, 1};
    });
    QWidget window;
    QRectF asked;
    ns::setStandardFrameDelegate(&window, [&](QWidget *, QRectF defaultFrame) {
        asked = defaultFrame;
        return QRectF(10, 40, 640, 480);
    });
    ns::zoom(&window);
    EXPECT_EQ(asked, QRectF(0, 30, 1920, 1050));
    EXPECT_EQ(window.size(), QSize(640, 480));
    EXPECT_EQ(ns::screenVisibleFrame(&window), QRectF(0, 30, 1920, 1050));
    ns::setScreenOverrideForTesting(nullptr);
}

TEST(NSColorSampler, ThePortalsColourIsReadAndBadAnswersGiveNone) {
    const auto color = ns::ColorSampler::colorFromPortalResults({{"color", QVariantList{1.0, 0.5, 0.0}}});
    ASSERT_TRUE(color);
    EXPECT_EQ(color->red(), 255);
    EXPECT_EQ(color->green(), 128);
    EXPECT_FALSE(ns::ColorSampler::colorFromPortalResults({}));
    EXPECT_FALSE(ns::ColorSampler::colorFromPortalResults({{"color", QVariantList{2.0, 0.5, 0.0}}}));
    EXPECT_FALSE(ns::ColorSampler::colorFromPortalResults({{"color", QVariantList{0.5}}}));
}

} // namespace
