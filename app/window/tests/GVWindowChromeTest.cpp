/*
 * Runs real document windows over a fake canvas and checks their layout, toolbar, full-screen
 * phases, zoom frame, closing and palettes, both inside the window and floating. ChromeWindow
 * builds a document with one selected layer and then its window; tests change preferences, call
 * the controller or send events, and read the result from the controller, its chrome or its
 * palette. Preferences, main-window provider, floating palette and system panels are shared by the
 * whole process, so they are set through scoped guards or put back by hand. Effects that are
 * animated or queued are waited for by running the event loop.
 */
#include "WindowTestSupport.h"

#include "document/GVNativeFormat.h"
#include "foundation/GVLog.h"
#include "foundation/KLXAttributes.h"
#include "ns/ColorPanel.h"
#include "ns/FontPanel.h"
#include "ns/Toolbar.h"
#include "ns/Window.h"
#include "window/GVDrawWindow.h"
#include "window/GVInspectorWindow.h"
#include "window/GVPaletteWindows.h"
#include "window/GVToolTags.h"
#include "window/GVToolsWindow.h"
#include "window/GVToolsWindowBackground.h"
#include "window/GVWindowChrome.h"
#include "window/GVWindowController.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr quint32 Option = 0x0800;

// The scroll view made below is a plain QWidget with nothing to centre, so centring is left empty.
class ChromeCanvas : public FakeCanvas {
public:
    void centerImageInScrollView() override {}
};

// A document window over a fake canvas, as the program makes it.
struct ChromeWindow {
    Modifiers noModifiers;
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVLayer> layer;
    // Not owning: the factory hands the canvas to the window as a shared_ptr and keeps this
    // pointer for the tests, so it must not be used after the window has let the canvas go.
    ChromeCanvas *canvas = nullptr;
    std::shared_ptr<GVWindowController> controller;

    explicit ChromeWindow(QSizeF size = QSizeF(200, 100), const QString &path = {}) {
        resetWindowTestState();
        GVRegisterWindowClasses();
        document = GVDocument::create();
        if (!path.isEmpty()) document->setFilePath(path);
        // The factory is one setting for all windows and captures this. Each ChromeWindow installs
        // its own before makeWindowControllers, which needs it to build the window; with two
        // windows in a test, each canvas pointer is then filled by its own window.
        GVWindowController::setCanvasFactory([this](GVWindowController *, QWidget *parent) {
            auto made = std::make_shared<ChromeCanvas>();
            canvas = made.get();
            GVWindowCanvas result;
            result.scrollView = new QWidget(parent);
            result.canvas = made;
            return result;
        });
        document->setCanvasSize(size);
        layer = GVBitmapLayer::layerWithSize(size, document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
    }
    ~ChromeWindow() { closeTestDocumentWindow(controller, document); }
    GVWindowChrome &chrome() const { return controller->chrome(); }
    QSplitter *splitter() const { return controller->splitViewController()->splitView(); }
};

const QString Flex = ns::Toolbar::FlexibleSpaceItemIdentifier;

// Bits count from 0: for 0b10110, bit 2 gives 0b101 & 1 = 1 and bit 3 gives 0b10 & 1 = 0.
bool hasBit(quint64 mask, int bit) {
    return (mask >> bit) & 1;
}

} // namespace

// ---- Layouts and toolbar ----

TEST(GVWindowLayout, AFreshSetupIsTheClassicLayoutWithTheFullToolbar) {
    ChromeWindow w;
    auto *split = w.controller->splitViewController();
    ASSERT_EQ(split->splitViewItems().size(), 3u);
    auto *tools = split->splitViewItems()[0];
    auto *inspector = split->splitViewItems()[2];
    // Equal minimum and maximum fix the tool column at 80, while the inspector can be dragged
    // between 300 and 600.
    EXPECT_EQ(tools->minimumThickness(), 80);
    EXPECT_EQ(tools->maximumThickness(), 80);
    EXPECT_EQ(inspector->minimumThickness(), 300);
    EXPECT_EQ(inspector->maximumThickness(), 600);
    EXPECT_EQ(split->splitViewItems()[1]->holdingPriority(), 50);
    EXPECT_EQ(w.controller->bottomHoldingView()->height(), 32);
    EXPECT_FALSE(w.controller->bottomHoldingView()->isHidden());
    // The classic layout is the combination with no bit set; a later test reads a return to 0 as a
    // return to this layout.
    EXPECT_EQ(w.controller->lastPrefMask(), 0u);
    EXPECT_EQ(w.controller->toolbarStyle(), 1);
    ASSERT_TRUE(w.controller->windowToolbar());
    EXPECT_EQ(w.controller->windowToolbar()->identifier(), "GVWindowControllerToolbar");
    EXPECT_EQ(w.controller->toolbarDefaultItemIdentifiers(),
              (QStringList{"Tools", Flex, "InspectorsTrack", Flex, "Inspectors", Flex}));
    EXPECT_TRUE(w.controller->windowToolbar()->itemWithIdentifier("InspectorsTrack"));
    EXPECT_TRUE(w.controller->windowToolbar()->itemWithIdentifier("Tools")->isNavigational());
    for (const char *id : {"Tools", "Inspectors", "InspectorToggle", "InspectorsTrack"})
        EXPECT_FALSE(w.controller->toolbarItem(id)->isBordered()) << id;
    EXPECT_EQ(w.controller->toolbarItem("InspectorToggle")->actionName(), "toggleToolInspector:");
    EXPECT_EQ(w.controller->toolbarItem("InspectorsTrack")->tag(), 1);
    EXPECT_TRUE(w.controller->toolbarSelectableItemIdentifiers().isEmpty());
}

TEST(GVWindowLayout, HiddenInspectorsToolbarShowsOnlyTheToggle) {
    resetWindowTestState();
    // Set before the window is made, because the toolbar is built along with it.
    ScopedPreference hide("hideInspectorsToolbar", true);
    ChromeWindow w;
    EXPECT_EQ(w.controller->toolbarDefaultItemIdentifiers(), (QStringList{"Tools", Flex, "InspectorToggle"}));
    EXPECT_TRUE(w.controller->windowToolbar()->itemWithIdentifier("InspectorToggle"));
    EXPECT_FALSE(w.controller->windowToolbar()->itemWithIdentifier("InspectorsTrack"));
}

TEST(GVWindowLayout, FloatingInspectorsLeaveOnlyTheCanvasInTheSplit) {
    resetWindowTestState();
    ScopedPreference floating("floatInspectors", true);
    {
        ChromeWindow w;
        // With the palettes in their own windows neither the tool column nor the inspector has a
        // split item, and the toolbar starts with a flexible space where Tools was.
        ASSERT_EQ(w.controller->splitViewController()->splitViewItems().size(), 1u);
        const QStringList ids = w.controller->toolbarDefaultItemIdentifiers();
        ASSERT_FALSE(ids.isEmpty());
        EXPECT_EQ(ids.first(), Flex);
        EXPECT_FALSE(w.controller->toolbarItem("InspectorsTrack"));
        EXPECT_FALSE(w.controller->windowToolbar()->itemWithIdentifier("InspectorsTrack"));
    }
    // The inner block has closed the window by now, so the floating palette is taken down after
    // its user. deleteLater only takes effect in the event loop, so the pending deletions are run
    // by hand to keep them out of the next test.
    GVToolPaletteController::destroyFloatControllerWithPrejudice();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(GVWindowLayout, UpdateUIWithoutAChangeRebuildsOnce) {
    resetWindowTestState();
    ScopedPreference layout("canvasLayout", qint64(2));
    ChromeWindow w;
    const int before = w.controller->layoutRebuilds();
    w.controller->updateUI();
    w.controller->updateUI();
    EXPECT_EQ(w.controller->layoutRebuilds(), before);
    // Changing the preference and calling updateUI must add one rebuild between them, not one
    // each; the two calls above, with nothing changed, add none.
    ns::UserDefaults::standardUserDefaults().setBool(true, "compactToolbar");
    w.controller->updateUI();
    EXPECT_EQ(w.controller->layoutRebuilds(), before + 1);
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("compactToolbar");
}

TEST(GVWindowLayout, LiquidGlassAloneActsAsTheGlassAndOverscrollPreferences) {
    resetWindowTestState();
    ScopedPreference layout("canvasLayout", qint64(1));
    ScopedPreference opaque("opaqueInspectorPalette", false);
    const quint64 plain = GVLayoutCombination(false, false);
    ScopedPreference glass("palettesUseLiquidGlass", true);
    // The same preferences as for plain with only liquid glass added; & ~plain keeps the bits that
    // were gained, here 1, 2 and 4.
    const quint64 liquid = GVLayoutCombination(false, false);
    EXPECT_EQ(liquid & ~plain, quint64(0b10110)); // glass tools, glass inspector, overscroll
    {
        ScopedPreference a("glassToolPalette", true), b("glassInspectorPalette", true),
            c("canvasSplitViewOverscroll", true);
        EXPECT_EQ(GVLayoutCombination(false, false), liquid);
    }
    // The second argument stands for full screen and sets bit 12, the same bit a full-screen
    // window has in lastPrefMask.
    EXPECT_TRUE(hasBit(GVLayoutCombination(false, true), 12));
}

TEST(GVWindowLayout, SwitchingToEdgeToEdgeLogsOnceAndRebuildsEveryWindow) {
    ChromeWindow a, b;
    QStringList lines;
    // The handler is put back before the checks, since it writes to a local list. Two windows are
    // open, so a count of 1 shows that the line is logged per change and not per window.
    auto previous = GVSetLogConsoleHandler([&](const QString &text, bool) { lines << text; });
    ns::UserDefaults::standardUserDefaults().setInteger(1, "canvasLayout");
    GVSetLogConsoleHandler(previous);
    EXPECT_EQ(lines.count("Changed canvasLayout to: 1"), 1);
    for (ChromeWindow *w : {&a, &b}) {
        auto &c = w->chrome();
        ASSERT_TRUE(w->controller->toolsListContainerView());
        EXPECT_TRUE(hasBit(w->controller->lastPrefMask(), 3));
        EXPECT_DOUBLE_EQ(c.panelFrame.x(), 8);
        EXPECT_DOUBLE_EQ(c.panelFrame.y(), 11.5);
        EXPECT_DOUBLE_EQ(c.panelFrame.width(), 76);
        EXPECT_DOUBLE_EQ(c.toolButtonsViewHeight, 544.5);
        EXPECT_DOUBLE_EQ(c.panelCornerRadius, 10);
        EXPECT_TRUE(w->controller->bottomHoldingView()->isHidden());
        // The tools have moved from the split into a container of their own, which leaves the
        // canvas and the inspector.
        EXPECT_EQ(w->controller->splitViewController()->splitViewItems().size(), 2u);
        EXPECT_EQ(w->controller->toolPickerPaletteFrame(), c.panelFrame);
    }
    // Full screen changes the combination: the panel comes down 50 and its buttons view is shorter.
    a.controller->window()->show();
    a.controller->gvtoggleFullScreen();
    ASSERT_TRUE(a.controller->isInFullScreen());
    EXPECT_TRUE(hasBit(a.controller->lastPrefMask(), 12));
    // 11.5 + 50 = 61.5, and the buttons view loses 544.5 - 522 = 22.5. Leaving full screen must
    // undo the offset, not add to it.
    EXPECT_DOUBLE_EQ(a.chrome().panelFrame.y(), 61.5);
    EXPECT_DOUBLE_EQ(a.chrome().toolButtonsViewHeight, 522);
    a.controller->gvtoggleFullScreen();
    EXPECT_DOUBLE_EQ(a.chrome().panelFrame.y(), 11.5);
    // Removing the key is a change too: without an updateUI call the open window returns to mask
    // 0, three split items and no separate tools container.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("canvasLayout");
    EXPECT_EQ(a.controller->lastPrefMask(), 0u);
    EXPECT_EQ(a.controller->splitViewController()->splitViewItems().size(), 3u);
    EXPECT_FALSE(a.controller->toolsListContainerView());
}

TEST(GVWindowLayout, TheOtherNewerLayoutKeepsTheBottomBarAndShadowsTheActivePanel) {
    resetWindowTestState();
    ScopedPreference layout("canvasLayout", qint64(2));
    ChromeWindow w;
    auto &c = w.chrome();
    ASSERT_TRUE(w.controller->toolsListContainerView());
    EXPECT_DOUBLE_EQ(c.panelFrame.x(), 8);
    EXPECT_DOUBLE_EQ(c.panelFrame.y(), 8);
    EXPECT_FALSE(w.controller->bottomHoldingView()->isHidden());
    QWidget *window = w.controller->window();
    window->show();
    QApplication::setActiveWindow(window);
    // The shadow depends on whether the window is active, and activation may arrive through the
    // event loop, so the test waits and then asks for a fresh shadow.
    spinUntil([&] { return window->isActiveWindow(); }, 1000);
    w.controller->forceUpdateToolsViewShadow();
    auto *shadow =
        qobject_cast<QGraphicsDropShadowEffect *>(w.controller->toolsListContainerView()->graphicsEffect());
    ASSERT_TRUE(shadow);
    // QColor keeps its channels as integers, so 0.05 comes back slightly rounded.
    EXPECT_NEAR(shadow->color().alphaF(), 0.05, 0.005);
    EXPECT_EQ(shadow->blurRadius(), 5);
}

// ---- Full screen ----

TEST(GVWindowFullScreen, ThePhasesRunInOrderWithTheFlagsHeldInBetween) {
    ChromeWindow w;
    QWidget *window = w.controller->window();
    window->show();
    QStringList phases;
    std::vector<std::pair<bool, bool>> flags; // entering, constrained
    // Both values are sampled inside each phase, because a check after the toggle would only see
    // the final state.
    w.controller->setFullScreenPhaseSpy([&](const QString &phase) {
        phases << phase;
        flags.emplace_back(w.controller->enteringFullScreen(),
                           w.controller->windowShouldConstrainFrameRect(window, QRectF(0, 0, 10, 10)));
    });
    auto *palette = w.controller->windowPaletteControllerIfExists();
    const int top = palette->toolInspectorContainerView()->contentsMargins().top();
    w.controller->gvtoggleFullScreen();
    EXPECT_EQ(phases, (QStringList{"start-enter", "will-enter", "did-enter"}));
    ASSERT_EQ(flags.size(), 3u);
    // The entering flag is up for start-enter and will-enter and down by did-enter. The frame is
    // left unconstrained through all three and is constrained again only once the window is out of
    // full screen.
    EXPECT_EQ(flags[0], std::make_pair(true, false));
    EXPECT_EQ(flags[1], std::make_pair(true, false));
    EXPECT_EQ(flags[2], std::make_pair(false, false));
    EXPECT_FALSE(w.controller->enteringFullScreen());
    // The inspector's content moves down 8 while in full screen; the check after the exit makes
    // sure that the margin goes back and does not grow with each round.
    EXPECT_EQ(palette->toolInspectorContainerView()->contentsMargins().top(), top + 8);
    // Escape with nothing selected leaves full screen.
    phases.clear();
    EXPECT_TRUE(w.controller->keyDownInCanvas(27));
    EXPECT_EQ(phases, (QStringList{"start-exit", "will-exit", "did-exit"}));
    EXPECT_FALSE(w.controller->isInFullScreen());
    EXPECT_FALSE(w.controller->exitingFullScreen());
    EXPECT_TRUE(w.controller->windowShouldConstrainFrameRect(window, QRectF(0, 0, 10, 10)));
    EXPECT_EQ(palette->toolInspectorContainerView()->contentsMargins().top(), top);
}

TEST(GVWindowFullScreen, TheToolColumnBackdropIsPaintedOnlyInFullScreen) {
    bool full = false;
    GVToolsWindowBackground inWindow;
    // A function and not a stored flag: the background asks when it is queried, so changing full
    // is enough to change the answer.
    inWindow.inFullScreen = [&] { return full; };
    EXPECT_FALSE(inWindow.paintsBackdrop());
    full = true;
    EXPECT_TRUE(inWindow.paintsBackdrop());
    // Without the function the backdrop is painted, unless straight corners are asked for.
    GVToolsWindowBackground floating;
    EXPECT_TRUE(floating.paintsBackdrop());
    floating.setDrawStraightCorners(true);
    EXPECT_FALSE(floating.paintsBackdrop());
}

// ---- Zoom frame ----

TEST(GVWindowZoomFrame, ASmallCanvasAsksForItsSizePlusTheChrome) {
    ChromeWindow w(QSizeF(100, 100));
    w.controller->hideToolPicker();
    w.controller->hideToolInspector();
    w.canvas->setScale(1);
    // Laid out on screen, so that the chrome is what the window's views take around the canvas.
    w.controller->window()->show();
    QCoreApplication::processEvents();
    const QRectF defaultFrame(0, 0, 3000, 2000);
    w.controller->zoomFrame(defaultFrame);
    const QWidget *content = w.controller->window()->findChild<QWidget *>("contentView");
    // Measured and not written down, because the height of the bars depends on the platform's
    // style. At scale 1 the 100 by 100 canvas asks for 100 + 4 across and 100 + 3 plus this chrome
    // down.
    const double chrome = content->height() - w.controller->canvasScrollView()->height();
    EXPECT_EQ(w.controller->lastZoomContentSize(), QSizeF(104, chrome + 103));
    // The minimum size wins over a smaller fit.
    const QRectF frame = w.controller->zoomFrame(defaultFrame);
    EXPECT_GE(frame.width(), ns::minSize(w.controller->window()).width());
    // Alt held, or the preference: the default frame.
    {
        // The inner block releases Alt before the preference is tested, so each check shows one
        // cause alone.
        Modifiers alt;
        alt.set(Option);
        EXPECT_EQ(w.controller->zoomFrame(defaultFrame), defaultFrame);
    }
    ScopedPreference max("maxWindowZoom", true);
    EXPECT_EQ(w.controller->zoomFrame(defaultFrame), defaultFrame);
}

TEST(GVWindowZoomFrame, ZoomInFullScreenLeavesItFirstAndKeepsTheTopEdge) {
    ChromeWindow w(QSizeF(100, 100));
    QWidget *window = w.controller->window();
    window->show();
    w.controller->gvtoggleFullScreen();
    ASSERT_TRUE(w.controller->isInFullScreen());
    const QRectF frame = w.controller->zoomFrame(QRectF(0, 0, 3000, 2000));
    EXPECT_FALSE(w.controller->isInFullScreen());
    // Compared with the frame after the exit, so the result must be worked out from the window's
    // normal place and not from the full-screen one.
    EXPECT_EQ(frame.topLeft(), ns::windowFrame(window).topLeft());
}

// ---- Closing ----

namespace {
// Probes by writing and removing one attribute, since a file system may refuse user attributes;
// the tests then skip instead of failing.
bool userAttributesWork(const QString &path) {
    if (!KLXAttributes::setAttributeString("probe", "com.kestrelloom.Orvia.probe", path)) return false;
    KLXAttributes::removeAttributeForKey("com.kestrelloom.Orvia.probe", path);
    return true;
}
// Gives a null string when the attribute is missing, which the test of quitting with two windows
// uses to prove that nothing was written.
QString lastScaleOf(const QString &path) {
    return stringAttributeForKey(KLXAttributes::attributeKeysAndValuesForPath(path),
                                 "com.kestrelloom.Orvia.lastScale");
}
} // namespace

TEST(GVWindowClosing, TheLastScaleIsWrittenOnlyAfterASaveAndOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.orvia");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    if (!userAttributesWork(path))
        GTEST_SKIP() << "the test file system does not store user extended attributes";
    // A known earlier value, so that an unwanted write shows: the canvas below has scale 3 and
    // would store 3.000000.
    KLXAttributes::setAttributeString("0.500000", "com.kestrelloom.Orvia.lastScale", path);
    {
        // Opened and closed without a save: the value stays.
        ChromeWindow w(QSizeF(200, 100), path);
        w.canvas->setScale(3);
        w.controller->closeWindowChrome();
        EXPECT_EQ(lastScaleOf(path), "0.500000");
    }
    ChromeWindow w(QSizeF(200, 100), path);
    // Sets the flag that a real save would set; without it closing leaves the attribute alone, as
    // the block above shows.
    w.document->setHasHadSuccessfulSave(true);
    w.canvas->setScale(2);
    auto *palette = w.controller->windowPaletteControllerIfExists();
    ASSERT_TRUE(palette);
    // Quitting writes it; the close that follows finds nothing more to do.
    ns::NotificationCenter::defaultCenter().postNotificationName("NSApplicationWillTerminateNotification",
                                                                 nullptr);
    EXPECT_EQ(lastScaleOf(path), "2.000000");
    EXPECT_FALSE(w.controller->windowPaletteControllerIfExists());
    // Quitting has also dropped the palette controller. The 9.000000 stored here is a marker: a
    // second write would replace it with 2.000000.
    KLXAttributes::setAttributeString("9.000000", "com.kestrelloom.Orvia.lastScale", path);
    w.controller->closeWindowChrome();
    EXPECT_EQ(lastScaleOf(path), "9.000000");
    // Nobody turned the attributes off: with "ignoreOrviaXAttrs" nothing is written.
    ChromeWindow ignored(QSizeF(200, 100), path);
    // This window has had its save, so only the preference can be what stops the write.
    ignored.document->setHasHadSuccessfulSave(true);
    ScopedPreference off("ignoreOrviaXAttrs", true);
    ignored.controller->closeWindowChrome();
    EXPECT_EQ(lastScaleOf(path), "9.000000");
}

TEST(GVWindowClosing, QuittingWithTwoWindowsWritesEachOnce) {
    QTemporaryDir dir;
    const QString first = dir.filePath("one.orvia"), second = dir.filePath("two.orvia");
    for (const QString &path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    if (!userAttributesWork(first))
        GTEST_SKIP() << "the test file system does not store user extended attributes";
    ChromeWindow a(QSizeF(200, 100), first), b(QSizeF(200, 100), second);
    a.document->setHasHadSuccessfulSave(true);
    b.document->setHasHadSuccessfulSave(true);
    a.canvas->setScale(1);
    b.canvas->setScale(0.25);
    ns::NotificationCenter::defaultCenter().postNotificationName("NSApplicationWillTerminateNotification",
                                                                 nullptr);
    EXPECT_EQ(lastScaleOf(first), "1.000000");
    EXPECT_EQ(lastScaleOf(second), "0.250000");
    // With the attribute removed, any second write would bring it back. Neither the repeated
    // notification nor the close may do so.
    KLXAttributes::removeAttributeForKey("com.kestrelloom.Orvia.lastScale", first);
    ns::NotificationCenter::defaultCenter().postNotificationName("NSApplicationWillTerminateNotification",
                                                                 nullptr);
    a.controller->window()->close();
    EXPECT_TRUE(lastScaleOf(first).isNull());
}

TEST(GVWindowClosing, AFlatFileGainingALayerBecomesANativeDocument) {
    struct Case {
        const char *name;
        bool preference;
        QString path;
        QString type;
        bool otherDocument;
        bool switches;
    };
    const std::vector<Case> cases = {
        {"png, preference on", true, "/tmp/a/b.png", "public.png", false, true},
        {"preference off", false, "/tmp/a/b.png", "public.png", false, false},
        {"native document", true, "/tmp/a/b.orvia", GVOrviaTypeIdentifier, false, false},
        {"no file", true, QString(), "public.png", false, false},
        {"another document's layer", true, "/tmp/a/b.png", "public.png", true, false},
    };
    for (const Case &c : cases) {
        // Scoped to one turn of the loop, and destroyed after the windows, which are declared
        // later.
        ScopedPreference flat("updateFlatToOrviaFormatWhenAddingLayers", c.preference);
        ChromeWindow w(QSizeF(20, 10), c.path);
        w.document->setFileType(c.type);
        ChromeWindow other;
        auto target = c.otherDocument ? other.document : w.document;
        auto added = GVBitmapLayer::layerWithSize(QSizeF(20, 10), target);
        target->baseGroup()->addLayer(added);
        // From /tmp/a/b.png the document keeps the name b, the folder /tmp/a and the type
        // public.png as proposals for the next save. The path itself is emptied, so the layered
        // document is no longer tied to the flat file.
        if (c.switches) {
            EXPECT_TRUE(w.document->filePath().isEmpty()) << c.name;
            EXPECT_EQ(w.document->fileType(), GVOrviaTypeIdentifier) << c.name;
            EXPECT_EQ(w.document->proposedSaveFileName(), "b") << c.name;
            EXPECT_EQ(w.document->proposedSaveDirectoryURL(), QUrl::fromLocalFile("/tmp/a")) << c.name;
            EXPECT_EQ(w.document->proposedSaveUTI(), "public.png") << c.name;
        } else {
            EXPECT_EQ(w.document->filePath(), c.path) << c.name;
            EXPECT_EQ(w.document->fileType(), c.type) << c.name;
        }
    }
}

// ---- Palette visibility ----

TEST(GVPaletteVisibility, PenPositionTruncatesTowardZeroAndClearsToEmpty) {
    PaletteFixture p;
    // Truncation and not floor: -0.7 gives 0 without a sign, and -3.2 gives -3 where floor would
    // give -4. The large values make sure that no exponent is printed.
    const std::vector<std::pair<QPointF, QString>> cases = {{{12.9, -0.7}, "12,0"},
                                                            {{-3.2, 5.5}, "-3,5"},
                                                            {{0, 0}, "0,0"},
                                                            {{1e6 + 0.5, -1e6 - 0.5}, "1000000,-1000000"}};
    for (const auto &[point, text] : cases) {
        p.palette->setPenPosition(point);
        EXPECT_EQ(p.palette->penXY(), text);
    }
    // Empty text tells that there is no pen position, unlike 0,0, which is a real point.
    p.palette->clearPenPosition();
    EXPECT_EQ(p.palette->penXY(), QString());
}

TEST(GVPaletteVisibility, AnInWindowPaletteNamesTheDocumentWindowForSheets) {
    ChromeWindow w;
    EXPECT_EQ(w.controller->windowPaletteControllerIfExists()->windowForSheet(), w.controller->window());
}

namespace {
// The floating palette for the length of a test.
struct Floating {
    Floating() {
        resetWindowTestState();
        // Clearing the stored frame makes the tools window open at its default place, whatever
        // earlier tests left.
        ns::UserDefaults::standardUserDefaults().removeObjectForKey("NSWindow Frame Tools");
    }
    // A Floating is declared first in its test, so this runs after the document windows are gone.
    // The preference is cleared before the palette is destroyed, and the frame again after it,
    // since the palette's window may have stored one; the queued deletions are run last.
    ~Floating() {
        ns::UserDefaults::standardUserDefaults().removeObjectForKey("floatInspectors");
        GVToolPaletteController::destroyFloatControllerWithPrejudice();
        GVSetMainWindowProviderForTesting(nullptr);
        ns::UserDefaults::standardUserDefaults().removeObjectForKey("NSWindow Frame Tools");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
} // namespace

TEST(GVPaletteVisibility, HidingRemembersThePanelsThatWereUpAndHidingTwiceKeepsThem) {
    Floating f;
    GVSetMainWindowProviderForTesting([] { return nullptr; });
    auto *palette = GVToolPaletteController::floatPaletteController();
    palette->inspectorWindow()->orderFront();
    ns::ColorPanel::sharedColorPanel()->orderFront();
    ns::FontPanel::sharedFontPanel()->orderOut();
    palette->hidePalettes();
    EXPECT_FALSE(ns::ColorPanel::sharedColorPanel()->isVisible());
    EXPECT_TRUE(GVToolPaletteController::colorWasUp());
    EXPECT_FALSE(GVToolPaletteController::textWasUp());
    // At the second call the colour panel is already down. Recording its state afresh would lose
    // the fact that it was up, and showHiddenPalettes would then not bring it back.
    palette->hidePalettes();
    EXPECT_TRUE(GVToolPaletteController::colorWasUp());
    palette->showHiddenPalettes();
    EXPECT_TRUE(ns::ColorPanel::sharedColorPanel()->isVisible());
    EXPECT_FALSE(ns::FontPanel::sharedFontPanel()->isVisible());
    EXPECT_TRUE(palette->inspectorWindow()->isVisible());
    // Working alone: the tools window and the open panels go, and exactly those come back.
    palette->toolsWindow()->orderFront();
    palette->beginInspectorPaletteExclusive();
    // The list holds just what was visible, tools window first; the font panel was down and so is
    // neither saved nor brought back.
    EXPECT_EQ(palette->savedPaletteWindows(),
              (std::vector<QWidget *>{palette->toolsWindow(), ns::ColorPanel::sharedColorPanel()->window()}));
    spinUntil([&] { return !palette->toolsWindow()->isVisible(); }, 2000);
    EXPECT_FALSE(ns::ColorPanel::sharedColorPanel()->isVisible());
    palette->endInspectorPaletteExclusive();
    EXPECT_TRUE(palette->toolsWindow()->isVisible());
    EXPECT_TRUE(ns::ColorPanel::sharedColorPanel()->isVisible());
    EXPECT_FALSE(ns::FontPanel::sharedFontPanel()->isVisible());
    EXPECT_TRUE(palette->savedPaletteWindows().empty());
    ns::ColorPanel::sharedColorPanel()->close();
}

// ---- Floating palettes ----

TEST(GVFloatingPalette, TurningItOnFollowsTheFrontWindowAndTurningItOffHandsTheToolBack) {
    Floating f;
    ChromeWindow a, b;
    QWidget *front = a.controller->window();
    // The provider reads front at each call, so assigning front is all it takes to bring another
    // window forward in this test.
    GVSetMainWindowProviderForTesting([&] { return front; });
    a.controller->window()->show();
    b.controller->window()->show();
    a.controller->windowPaletteControllerIfExists()->setSelectedToolTag(GVToolTag::Gradient);
    ns::UserDefaults::standardUserDefaults().setBool(true, "floatInspectors");
    auto *floating = GVToolPaletteController::floatControllerIfExists();
    ASSERT_TRUE(floating);
    EXPECT_EQ(a.controller->paletteController(), floating);
    ASSERT_TRUE(floating->toolsWindow());
    EXPECT_TRUE(floating->toolsWindow()->isVisible());
    EXPECT_FALSE(floating->toolsWindow()->canBecomeKeyWindow());
    const QRectF visible = ns::screenVisibleFrame(floating->toolsWindow());
    EXPECT_EQ(floating->toolsWindow()->pos(), visible.topLeft().toPoint());
    EXPECT_EQ(floating->selectedToolTag(), GVToolTag::Gradient);
    EXPECT_EQ(floating->currentDocument(), a.document);
    EXPECT_EQ(a.controller->splitViewController()->splitViewItems().size(), 1u);
    // Another window in front: one update, and a second call changes nothing.
    front = b.controller->window();
    // The count rises once for the change from a to b; the second call finds the same window and
    // does no work.
    const int updates = floating->frontWindowUpdates();
    floating->frontWindowChanged();
    floating->frontWindowChanged();
    EXPECT_EQ(floating->frontWindowUpdates(), updates + 1);
    EXPECT_EQ(floating->currentDocument(), b.document);
    // A panel in front of the document window keeps its document.
    QWidget panel;
    front = &panel;
    // The plain widget belongs to no document window, so both the document and the count stay as
    // they were.
    floating->frontWindowChanged();
    EXPECT_EQ(floating->currentDocument(), b.document);
    EXPECT_EQ(floating->frontWindowUpdates(), updates + 1);
    // A click on a tool in the tools window leaves the document window active.
    QApplication::setActiveWindow(b.controller->window());
    spinUntil([&] { return QApplication::activeWindow() == b.controller->window(); }, 1000);
    QWidget *activeBefore = QApplication::activeWindow();
    QTest::mouseClick(floating->toolsWindow()->toolButtons(), Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_EQ(QApplication::activeWindow(), activeBefore);
    EXPECT_TRUE(floating->toolsWindow()->testAttribute(Qt::WA_ShowWithoutActivating));
    // Tab in a document window hides the floating palettes and brings them back.
    floating->inspectorWindow()->orderFront();
    ASSERT_FALSE(floating->palettesAreHidden());
    // The key goes to a while b's document is shown, since the floating palettes serve all
    // windows.
    EXPECT_TRUE(a.controller->keyDownInCanvas(u'\t'));
    EXPECT_TRUE(floating->palettesAreHidden());
    EXPECT_TRUE(a.controller->keyDownInCanvas(u'\t'));
    EXPECT_FALSE(floating->palettesAreHidden());
    // Off: every window takes the floating palette's tool, and the floating palette is gone.
    front = a.controller->window();
    // Chosen again because the click above may have picked another tool.
    floating->setSelectedToolTag(GVToolTag::Gradient);
    ns::UserDefaults::standardUserDefaults().setBool(false, "floatInspectors");
    EXPECT_FALSE(GVToolPaletteController::floatControllerIfExists());
    EXPECT_EQ(a.controller->windowPaletteControllerIfExists()->selectedToolTag(), GVToolTag::Gradient);
    EXPECT_EQ(a.controller->paletteController(), a.controller->windowPaletteControllerIfExists());
    EXPECT_EQ(a.controller->splitViewController()->splitViewItems().size(), 3u);
}

TEST(GVFloatingPalette, WithoutADocumentWindowItShowsNoDocumentAndTheToolsWindowReturnsWhereLeft) {
    Floating f;
    GVSetMainWindowProviderForTesting([] { return nullptr; });
    auto *floating = GVToolPaletteController::floatPaletteController();
    EXPECT_FALSE(floating->currentDocument());
    EXPECT_FALSE(floating->inspectedWindowHost());
    floating->toolsWindow()->move(300, 200);
    GVToolPaletteController::destroyFloatControllerWithPrejudice();
    // The old palette's queued deletions are run before a new one is made, so the position has to
    // come from the stored frame and not from a window that is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *again = GVToolPaletteController::floatPaletteController();
    EXPECT_EQ(again->toolsWindow()->pos(), QPoint(300, 200));
}

TEST(GVFloatingPalette, HidingAPanelTwiceQuicklyEndsHiddenAtFullOpacity) {
    GVInspectorWindow panel;
    panel.orderFront();
    panel.orderOut();
    spinFor(30);
    // The second call arrives while the first may still be hiding the panel. Ending at opacity 1
    // matters because a faded value left behind would make the next showing see-through.
    panel.orderOut();
    spinUntil([&] { return !panel.isVisible(); }, 2000);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.windowOpacity(), 1.0);
    panel.superOrderOut();
    EXPECT_FALSE(panel.isVisible());
}

TEST(GVFloatingPalette, EscapeEndsATextEditAndCommandDeleteRemovesLayersInsteadOfReachingTheList) {
    GVInspectorWindow panel;
    int removals = 0;
    panel.removeSelectedLayers = [&] { ++removals; };
    auto *field = new QLineEdit(panel.contentView());
    panel.contentView()->layout()->addWidget(field);
    // Counts the Delete presses that get as far as the list; the comparison adds 1 or 0, and the
    // base class still handles the key.
    class CountingList : public QListWidget {
    public:
        using QListWidget::QListWidget;
        int keys = 0;

    protected:
        void keyPressEvent(QKeyEvent *event) override {
            keys += event->key() == Qt::Key_Delete;
            QListWidget::keyPressEvent(event);
        }
    };
    auto *list = new CountingList(panel.contentView());
    panel.contentView()->layout()->addWidget(list);
    panel.orderFront();
    QApplication::setActiveWindow(&panel);
    field->setFocus();
    spinUntil([&] { return field->hasFocus(); }, 1000);
    // Without keyboard focus the checks below would prove nothing, as on platforms that do not
    // activate windows.
    if (!field->hasFocus()) GTEST_SKIP() << "no focus on this platform";
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(panel.isVisible());
    list->setFocus();
    // Qt's ControlModifier is the Command key on macOS. With it Delete reaches
    // removeSelectedLayers and not the list; without it the list gets the key and no layer goes.
    QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(list->keys, 0);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(list->keys, 1);
    panel.superOrderOut();
}
