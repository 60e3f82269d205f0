#include "ns/WindowController.h"
#include "ns/ColorSampler.h"
#include "ns/Document.h"
#include "ns/SplitViewController.h"
#include "ns/ViewController.h"
#include "ns/Window.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The title as the window system shows it: Qt's "[*]" resolved to the modified mark or to nothing.
QString shownTitle(QWidget *window) {
    return window->windowHandle() ? window->windowHandle()->title() : QString();
}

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
    EXPECT_EQ(shownTitle(controller.window()), document.displayName());
    controller.close();
    EXPECT_EQ(document.closes, 0);
    controller.setShouldCloseDocument(true);
    controller.showWindow();
    controller.close();
    EXPECT_EQ(document.closes, 1);
}

// A document whose content is a number written to its file; each change is an undo step.
class NumberDocument : public ns::Document {
public:
    int value = 0;
    bool readFromFile(const QString &path, const QString &, ns::Error *error) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return Document::readFromFile(path, {}, error);
        value = file.readAll().toInt();
        return true;
    }
    bool writeToFile(const QString &path, const QString &, SaveOperationType operation, const QString &,
                     ns::Error *error) override {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return Document::writeToFile(path, {}, operation, {}, error);
        file.write(QByteArray::number(value));
        return true;
    }
    void setValue(int newValue) {
        const int old = value;
        undoManager()->registerUndoWithTarget(this, [this, old] { setValue(old); });
        value = newValue;
    }
    // One change closed into an undo step.
    void change(int newValue) {
        undoManager()->beginUndoGrouping();
        setValue(newValue);
        undoManager()->endUndoGrouping();
    }
};

// Every way the document's edited state changes reaches the window: it is modified exactly while
// the document is edited, and the document tells each change of that state once.
TEST(NSWindowController, TheWindowIsModifiedWhileTheDocumentIsEdited) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("counter.txt"), renamed = folder.filePath("renamed.txt");
    NumberDocument document;
    ns::UndoManager *undo = document.undoManager();
    undo->setGroupsByEvent(false);
    ASSERT_TRUE(document.saveToFile(path, "public.plain-text", ns::Document::SaveOperationType::SaveAs));
    int told = 0;
    ns::ScopedObserver observer(ns::NotificationCenter::defaultCenter(),
                                ns::NotificationCenter::defaultCenter().addObserverForName(
                                    ns::Document::EditedStateDidChangeNotification, &document,
                                    [&](const ns::Notification &) { ++told; }));
    ns::WindowController controller;
    controller.setDocument(&document);
    controller.showWindow();
    QWidget *window = controller.window();

    const auto expectShown = [&](bool edited, const QString &name, const char *step) {
        EXPECT_EQ(document.isDocumentEdited(), edited) << step;
        EXPECT_EQ(window->isWindowModified(), edited) << step;
        EXPECT_EQ(shownTitle(window), edited ? name + "*" : name) << step;
    };
    expectShown(false, "counter.txt", "opened");

    undo->beginUndoGrouping();
    document.setValue(1);
    expectShown(true, "counter.txt", "a change in a group still open");
    undo->endUndoGrouping();
    expectShown(true, "counter.txt", "the change closed into a step");
    document.change(2);
    EXPECT_EQ(told, 1) << "a second change leaves the state as it was";
    undo->undo();
    expectShown(true, "counter.txt", "undone once of two");
    undo->undo();
    expectShown(false, "counter.txt", "undone to the saved state");
    undo->redo();
    expectShown(true, "counter.txt", "redone");
    ASSERT_TRUE(document.saveDocument());
    expectShown(false, "counter.txt", "saved");
    undo->undo();
    expectShown(true, "counter.txt", "undone past the save");
    undo->redo();
    expectShown(false, "counter.txt", "redone to the save");

    document.change(3);
    ASSERT_TRUE(document.autosave());
    expectShown(true, "counter.txt", "autosaved: still changed since the last save");
    ASSERT_TRUE(document.saveToFile(renamed, "public.plain-text", ns::Document::SaveOperationType::SaveAs));
    expectShown(false, "renamed.txt", "saved as");
    document.change(4);
    ASSERT_TRUE(document.saveToFile(path, "public.plain-text", ns::Document::SaveOperationType::SaveTo));
    expectShown(true, "renamed.txt", "a copy saved: the document still has its changes");
    ASSERT_TRUE(document.revertToContentsOfFile(renamed, "public.plain-text"));
    expectShown(false, "renamed.txt", "reverted");
    EXPECT_EQ(document.value, 3);

    undo->beginUndoGrouping();
    document.setValue(5);
    expectShown(true, "renamed.txt", "a change in a group still open");
    undo->discardUndoGrouping();
    expectShown(false, "renamed.txt", "the open change discarded");
    EXPECT_EQ(told, 12);

    // A window without the document shows no mark; a panel about the document shows none either.
    document.change(6);
    controller.setDocument(nullptr);
    EXPECT_FALSE(window->isWindowModified());
    struct Panel : ns::WindowController {
        bool showsDocumentEditedState() const override { return false; }
        QString windowTitleForDocumentDisplayName(const QString &name) override { return "About " + name; }
    } panel;
    panel.setDocument(&document);
    panel.showWindow();
    EXPECT_FALSE(panel.window()->isWindowModified());
    EXPECT_EQ(shownTitle(panel.window()), "About renamed.txt");
}

// The title shows the name as written: a "*" or "[*]" in it is text, not the modified mark.
TEST(NSWindowController, ANameWithMarksInItShowsAsWritten) {
    NumberDocument document;
    document.undoManager()->setGroupsByEvent(false);
    ns::WindowController controller;
    controller.setDocument(&document);
    controller.showWindow();
    QWidget *window = controller.window();
    for (const QString name : {"plain.png", "star*.png", "*", "odd[*].png", "[*]", "two[*][*]", "[*]end[*]",
                               "[*", "*]", "[[*]]"}) {
        document.setDisplayName(name);
        EXPECT_EQ(shownTitle(window), name) << name.toStdString();
        document.change(1);
        EXPECT_EQ(shownTitle(window), name + "*") << name.toStdString() << " edited";
        document.undoManager()->undo();
    }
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
