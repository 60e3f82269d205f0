// A real document window (the real canvas, the real palettes and the main menu) on the offscreen
// platform: its layout, its zoom keys and zoom field, and the undo steps of the layers area.
#include "WindowTestSupport.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasBorderRuler.h"
#include "foundation/GVActionLabel.h"
#include "foundation/GVTheme.h"
#include "ns/Application.h"
#include "ns/Menu.h"
#include "ns/Responder.h"
#include "ns/Window.h"
#include "shell/GVMainMenu.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVLayersListController.h"
#include "window/GVLayersListOutlineView.h"
#include "window/GVWindowChrome.h"

#include <QApplication>
#include <QMainWindow>
#include <QNativeGestureEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct RealWindow {
    Modifiers noModifiers;
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVWindowController> controller;
    std::shared_ptr<GVBitmapLayer> sky;
    ns::ScreenOverride screen{QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080), 1};

    // `beforeShowing` runs on the window made for the document, before it shows.
    explicit RealWindow(QSizeF size = QSizeF(1600, 1200),
                        const std::function<void(QWidget *)> &beforeShowing = {}) {
        resetWindowTestState();
        ns::setScreenOverrideForTesting([this] { return screen; });
        GVLayersListCellViewController::registerWithLayers();
        GVRegisterWindowClasses();
        GVMainMenu::build();
        document = GVDocument::create();
        document->setCanvasSize(size);
        sky = GVBitmapLayer::layerWithSize(size, document);
        sky->setLayerName(QStringLiteral("Sky"));
        document->baseGroup()->addLayer(sky);
        document->selectLayer(sky);
        document->undoManager()->removeAllActions();
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        if (beforeShowing) beforeShowing(controller->window());
        controller->showWindow();
        ns::setKeyWindowOverride(controller->window());
        spinFor(50);
    }
    ~RealWindow() {
        ns::setKeyWindowOverride(nullptr);
        ns::Menu *main = ns::Menu::mainMenu();
        ns::Menu::setMainMenu(nullptr);
        delete main;
        closeTestDocumentWindow(controller, document);
        ns::setScreenOverrideForTesting(nullptr);
    }
    GVCanvas *canvas() const { return GVRealCanvas(controller->canvas()); }
    QWidget *window() const { return controller->window(); }
    GVToolPaletteController *palette() const { return controller->paletteController(); }
    // A widget's rectangle in the window's coordinates.
    QRect inWindow(const QWidget *widget) const {
        return QRect(widget->mapTo(window(), QPoint(0, 0)), widget->size());
    }
    QPushButton *layerButton(const QString &toolTip) const {
        for (QPushButton *button : window()->findChildren<QPushButton *>())
            if (button->toolTip().startsWith(toolTip)) return button;
        return nullptr;
    }
    // Waits for the zoom animations to end.
    void settle() {
        spinUntil([this] { return !canvas()->inSmoothScale(); }, 2000);
        spinFor(30);
    }
};

} // namespace

// The canvas takes all the height between the toolbar and the bottom bar and all the width between the
// tool column and the inspector, at every window size.
TEST(GVDocumentWindow, TheCanvasFillsTheSpaceBetweenThePalettesAtEverySize) {
    RealWindow w;
    ASSERT_TRUE(w.canvas());
    for (const QSize size : {QSize(1920, 1050), QSize(1200, 800), QSize(1000, 1000), QSize(1700, 700)}) {
        w.window()->resize(size);
        spinFor(30);
        const QRect scroll = w.inWindow(w.controller->canvasScrollView());
        const QRect bar = w.inWindow(w.controller->bottomHoldingView());
        const QRect tools = w.inWindow(w.palette()->toolButtonsContainerView());
        const QRect inspector = w.inWindow(w.palette()->backgroundContainerView());
        const QWidget *central = static_cast<QMainWindow *>(w.window())->centralWidget();
        const QRect content = w.inWindow(central);
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        EXPECT_EQ(scroll.top(), content.top()) << at << ": nothing above the canvas";
        EXPECT_EQ(scroll.bottom() + 1, bar.top()) << at << ": the bottom bar right under the canvas";
        EXPECT_EQ(bar.bottom(), content.bottom()) << at << ": the bottom bar at the window's bottom edge";
        EXPECT_EQ(tools.height(), content.height()) << at << ": the tool column as tall as the window";
        EXPECT_EQ(inspector.height(), content.height()) << at;
        EXPECT_LE(tools.right(), scroll.left()) << at;
        EXPECT_LE(scroll.right(), inspector.left()) << at;
        EXPECT_LE(inspector.left() - scroll.right(), 3) << at << ": only the split's divider between";
    }
}

// A window opened for a picture larger than the screen fits the screen's available area.
TEST(GVDocumentWindow, ANewWindowFitsTheAvailableArea) {
    RealWindow w(QSizeF(5640, 3172));
    const QRect frame = w.window()->frameGeometry();
    const QRectF available = w.screen.visibleFrame;
    EXPECT_GE(frame.top(), available.top());
    EXPECT_GE(frame.left(), available.left());
    EXPECT_LE(frame.bottom(), available.bottom());
    EXPECT_LE(frame.right(), available.right());
}

// Calls a function on the first resize of a shown window.
class FirstResizeWatcher : public QObject {
public:
    FirstResizeWatcher(QWidget *window, std::function<void()> resized)
        : QObject(window), resized_(std::move(resized)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize && static_cast<QWidget *>(watched)->isVisible() && resized_)
            std::exchange(resized_, nullptr)();
        return false;
    }

private:
    std::function<void()> resized_;
};

// The window manager answers a new window's requests in its own time: the configure of the first
// mapping may come after the size the window asked for once it was framed. Once the window has settled
// at the size it got, its picture is fitted to that view and in the middle of it.
TEST(GVDocumentWindow, ANewWindowFitsItsPictureToTheViewItEndsWith) {
    QSize resizedTo;
    RealWindow w(QSizeF(1600, 1200), [&](QWidget *window) {
        // The window's own resize once framed, then the late answer of the window manager.
        new FirstResizeWatcher(window, [&resizedTo, window] {
            resizedTo = window->size();
            QTimer::singleShot(0, window, [window] { window->resize(900, 700); });
        });
    });
    ASSERT_TRUE(spinUntil(
        [&] {
            return !w.window()->findChild<QObject *>(QStringLiteral("frameFitter"),
                                                     Qt::FindDirectChildrenOnly);
        },
        8000));
    spinFor(30);
    ASSERT_TRUE(resizedTo.isValid());
    ASSERT_NE(resizedTo, QSize(900, 700));
    ASSERT_EQ(w.window()->size(), QSize(900, 700));
    GVCanvas *canvas = w.canvas();
    EXPECT_NEAR(canvas->scale(), std::min(canvas->scaleToFitSize(), 1.0), 1e-6);
    const QPointF middle = canvas->canvasLocationInCenterOfScrollView();
    EXPECT_NEAR(middle.x(), 800, 2);
    EXPECT_NEAR(middle.y(), 600, 2);
}

// Maximised, restored or resized by its edge, a window fits its picture again to the view it got, in
// the middle, as long as the zoom it opened with is kept; a zoom the person chose stays.
TEST(GVDocumentWindow, AResizedWindowFitsItsPictureAgainUntilTheZoomIsChanged) {
    RealWindow w(QSizeF(2560, 1920));
    ASSERT_TRUE(spinUntil(
        [&] {
            return !w.window()->findChild<QObject *>(QStringLiteral("frameFitter"),
                                                     Qt::FindDirectChildrenOnly);
        },
        8000));
    GVCanvas *canvas = w.canvas();
    for (const QSize size : {QSize(1900, 1040), QSize(900, 600), QSize(1300, 1000)}) {
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        w.window()->resize(size);
        spinFor(400);
        EXPECT_NEAR(canvas->scale(), std::min(canvas->scaleToFitSize(), 1.0), 1e-6) << at;
        const QPointF middle = canvas->canvasLocationInCenterOfScrollView();
        // Within two points of the view.
        EXPECT_NEAR(middle.x(), 1280, 2 / canvas->scale()) << at;
        EXPECT_NEAR(middle.y(), 960, 2 / canvas->scale()) << at;
    }
    w.controller->zoomIn(nullptr);
    w.settle();
    const double chosen = canvas->scale();
    w.window()->resize(1800, 1000);
    spinFor(400);
    EXPECT_DOUBLE_EQ(canvas->scale(), chosen);
}

// The zoom field and slider of the bottom bar follow every scale change, whoever makes it.
TEST(GVDocumentWindow, TheZoomFieldFollowsEveryZoomChange) {
    RealWindow w;
    GVCanvas *canvas = w.canvas();
    ASSERT_TRUE(canvas);
    auto shows = [&] { return w.controller->scaleLabel()->stringValue(); };
    w.controller->zoomToFit(nullptr);
    w.settle();
    EXPECT_EQ(shows(), canvas->scaleFactor());
    EXPECT_LT(canvas->scale(), 1);
    canvas->setScale(0.37);
    EXPECT_EQ(shows(), QStringLiteral("37%"));
    EXPECT_NEAR(w.controller->scaleSlider()->doubleValue(), 0.37 - 1, 0.02);
    w.controller->zoomIn(nullptr);
    w.settle();
    EXPECT_EQ(shows(), canvas->scaleFactor());
    w.controller->scaleToTag(2);
    w.settle();
    EXPECT_EQ(shows(), QStringLiteral("200%"));
    EXPECT_NEAR(w.controller->scaleSlider()->doubleValue(), std::pow(2.0, 1.0 / 8) - 1, 0.02);
}

// An animation whose last tick stops a rounding error short of 100 % (which reads 99 %) ends exactly on
// it: the window's percentage follows that last step too (here every tick is such a step).
TEST(GVDocumentWindow, TheZoomFieldFollowsAStepTooSmallToMoveThePicture) {
    RealWindow w(QSizeF(200, 150));
    GVCanvas *canvas = w.canvas();
    ASSERT_TRUE(canvas);
    canvas->setScale(0.5);
    canvas->setScale(0.9999995);
    w.settle();
    EXPECT_EQ(w.controller->scaleLabel()->stringValue(), QStringLiteral("99%"));
    canvas->smoothScale(1);
    w.settle();
    EXPECT_EQ(canvas->scaleFactor(), QStringLiteral("100%"));
    EXPECT_EQ(w.controller->scaleLabel()->stringValue(), QStringLiteral("100%"));
}

// The zoom keys as a US keyboard sends them: "+" is Shift and the "=" key, and plain Ctrl+= zooms in too.
TEST(GVDocumentWindow, ZoomKeysOfAUSKeyboardZoom) {
    RealWindow w(QSizeF(200, 150)); // fits at more than 100 %: the steps do not stop at the fit
    GVCanvas *canvas = w.canvas();
    ASSERT_TRUE(canvas);
    QWidget *target = w.controller->canvasScrollView();
    canvas->setScale(0.5);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double expected;
    } presses[] = {
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 0.75},
        {Qt::Key_Equal, Qt::ControlModifier, 1},
        {Qt::Key_Minus, Qt::ControlModifier, 0.75},
        {Qt::Key_0, Qt::ControlModifier, 1},
    };
    for (const auto &press : presses) {
        if (press.key == Qt::Key_0) canvas->setScale(0.3);
        QTest::keyClick(target, press.key, press.modifiers);
        w.settle();
        EXPECT_NEAR(canvas->scale(), press.expected, 1e-6) << "key " << press.key;
        // The field takes the last step's value once the animation's last frame has been shown.
        spinUntil([&] { return w.controller->scaleLabel()->stringValue() == canvas->scaleFactor(); }, 2000);
        EXPECT_EQ(w.controller->scaleLabel()->stringValue(), canvas->scaleFactor());
    }
    // Command-0 is no opacity key.
    EXPECT_FLOAT_EQ(w.sky->opacity(), 1.0f);
    w.sky->setOpacity(0.5f);
    canvas->setScale(0.3);
    QTest::keyClick(target, Qt::Key_0, Qt::ControlModifier);
    w.settle();
    EXPECT_FLOAT_EQ(w.sky->opacity(), 0.5f);
    EXPECT_NEAR(canvas->scale(), 1, 1e-6);
}

// A two-finger double tap on the canvas zooms in one step, and with Shift alone out one step, keeping
// the point under the fingers where it was.
TEST(GVDocumentWindow, ASmartZoomGestureStepsTheZoomInAndWithShiftOut) {
    RealWindow w(QSizeF(200, 150)); // fits at more than 100 %: the steps do not stop at the fit
    GVCanvas *canvas = w.canvas();
    ASSERT_TRUE(canvas);
    canvas->setScale(0.5);
    w.settle();
    const struct {
        Qt::KeyboardModifiers modifiers;
        double expected;
    } taps[] = {{Qt::NoModifier, 0.75}, {Qt::NoModifier, 1}, {Qt::ShiftModifier, 0.75}};
    for (const auto &tap : taps) {
        const QPointF at(canvas->width() / 2.0, canvas->height() / 2.0);
        QNativeGestureEvent gesture(Qt::SmartZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                    at, at, canvas->mapToGlobal(at), 0, QPointF());
        gesture.setModifiers(tap.modifiers);
        QApplication::sendEvent(canvas, &gesture);
        w.settle();
        EXPECT_NEAR(canvas->scale(), tap.expected, 1e-6) << "with modifiers " << int(tap.modifiers);
    }
}

// View > Show Rulers shows the canvas's rulers and is then titled Hide Rulers, which hides them; Ctrl+R,
// which no other item of the main menu takes, does the same wherever the keyboard is in the window.
TEST(GVDocumentWindow, TheViewMenuShowsAndHidesTheRulers) {
    RealWindow w(QSizeF(600, 400));
    GVCanvas *canvas = w.canvas();
    ASSERT_TRUE(canvas);
    ns::Menu *view = GVMainMenu::submenuWithTitle(QStringLiteral("View"));
    ASSERT_TRUE(view);
    ns::MenuItem *rulers = view->itemWithAction(QStringLiteral("toggleRuler:"));
    ASSERT_TRUE(rulers) << "no View menu item shows the rulers";
    EXPECT_EQ(rulers->keySequence(), QKeySequence(QStringLiteral("Ctrl+R")));
    for (ns::MenuItem *item : ns::Menu::mainMenu()->allItems())
        if (item != rulers && !item->keySequence().isEmpty())
            EXPECT_NE(item->keySequence(), rulers->keySequence()) << item->title().toStdString();
    auto validatedTitle = [&] {
        view->updateItems();
        EXPECT_TRUE(rulers->isEnabled());
        return rulers->title();
    };
    ASSERT_FALSE(canvas->rulersVisible());
    EXPECT_EQ(validatedTitle(), QStringLiteral("Show Rulers"));
    EXPECT_TRUE(rulers->sendAction());
    spinFor(30);
    EXPECT_TRUE(canvas->rulersVisible());
    ASSERT_TRUE(canvas->verticalRuler());
    EXPECT_TRUE(canvas->verticalRuler()->isVisible());
    EXPECT_EQ(validatedTitle(), QStringLiteral("Hide Rulers"));
    EXPECT_TRUE(rulers->sendAction());
    spinFor(30);
    EXPECT_FALSE(canvas->rulersVisible());
    EXPECT_EQ(validatedTitle(), QStringLiteral("Show Rulers"));
    // The shortcut, with the keyboard on the canvas and on the layers list.
    for (QWidget *target : {static_cast<QWidget *>(w.controller->canvasScrollView()),
                            static_cast<QWidget *>(w.window()->findChild<GVLayersListOutlineView *>())}) {
        ASSERT_TRUE(target);
        const bool before = canvas->rulersVisible();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_R, Qt::ControlModifier);
        spinFor(30);
        EXPECT_NE(canvas->rulersVisible(), before) << target->metaObject()->className();
    }
}

// Dragging the opacity slider is one undo step named "Opacity Change"; undoing it puts the layer and the
// slider back.
TEST(GVDocumentWindow, AnOpacityDragIsOneUndoStepAndTheSliderFollowsUndo) {
    RealWindow w;
    QSlider *slider = w.palette()->opacitySlider();
    ASSERT_TRUE(slider);
    ASSERT_EQ(slider->value(), 100);
    ns::UndoManager *undo = w.document->undoManager();
    spinFor(30);
    slider->setSliderDown(true);
    emit slider->sliderPressed();
    for (int value : {90, 75, 60, 42}) {
        slider->setValue(value);
        spinFor(5); // each move is an event of its own
    }
    slider->setSliderDown(false);
    emit slider->sliderReleased();
    spinFor(30);
    EXPECT_FLOAT_EQ(w.sky->opacity(), 0.42f);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Opacity Change"));
    undo->undo();
    spinFor(30);
    EXPECT_FLOAT_EQ(w.sky->opacity(), 1.0f) << "one step takes the whole drag back";
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(slider->value(), 100) << "the slider follows the undo";
    undo->redo();
    spinFor(30);
    EXPECT_FLOAT_EQ(w.sky->opacity(), 0.42f);
    EXPECT_EQ(slider->value(), 42);
}

// Add Layer Mask from the Layer menu, then Undo and Redo: the current layer's row stays highlighted.
TEST(GVDocumentWindow, TheCurrentLayersRowStaysSelectedWhenAnAddedMaskIsUndoneAndRedone) {
    RealWindow w;
    ns::UndoManager *undo = w.document->undoManager();
    GVLayersListController *list = w.palette()->layersListController();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->selectedLayer(), w.sky);
    ns::Menu *layerMenu = GVMainMenu::submenuWithTitle(QStringLiteral("Layer"));
    ASSERT_TRUE(layerMenu);
    ns::MenuItem *toggle = layerMenu->itemWithAction(QStringLiteral("toggleLayerMaskAction:"));
    ASSERT_TRUE(toggle);
    layerMenu->updateItems();
    EXPECT_TRUE(toggle->sendAction());
    spinFor(30);
    ASSERT_TRUE(w.sky->mask());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Layer Mask"));
    EXPECT_EQ(list->selectedLayer(), w.sky);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        undo->undo();
        spinFor(30);
        EXPECT_FALSE(w.sky->mask());
        EXPECT_EQ(list->selectedLayer(), w.sky) << "after undo";
        EXPECT_EQ(w.document->selectedLayerIDs(), QStringList{w.sky->layerId()});
        undo->redo();
        spinFor(30);
        EXPECT_TRUE(w.sky->mask());
        EXPECT_EQ(list->selectedLayer(), w.sky) << "after redo";
    }
}

// The layers list's context menu runs each command once: its items do not also go down the window's
// responder chain, which ran them a second time (Add Layer Mask added the mask and took it away again
// in one step named Delete Layer Mask; New Layer added two layers).
TEST(GVDocumentWindow, TheLayersListContextMenuRunsEachCommandOnce) {
    RealWindow w;
    ns::UndoManager *undo = w.document->undoManager();
    GVLayersListController *list = w.palette()->layersListController();
    ASSERT_TRUE(list);
    auto item = [&](const char *action) -> ns::MenuItem * {
        for (ns::MenuItem *each : list->layerTableMenu()->items())
            if (each->actionName() == QLatin1String(action)) return each;
        return nullptr;
    };
    ns::MenuItem *mask = item("toggleLayerMaskAction:");
    ASSERT_TRUE(mask);
    ASSERT_TRUE(mask->isEnabled());
    mask->trigger();
    spinFor(30);
    EXPECT_TRUE(w.sky->mask());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Layer Mask"));
    undo->undo();
    spinFor(30);
    EXPECT_FALSE(w.sky->mask());
    EXPECT_EQ(list->selectedLayer(), w.sky);

    ns::MenuItem *add = item("addNewLayer:");
    ASSERT_TRUE(add);
    add->trigger();
    spinFor(30);
    EXPECT_EQ(w.document->baseGroup()->layers().size(), 2u);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Layer"));
}

// Undo and redo of "Add Layer" and of the "−" button of the layers list.
TEST(GVDocumentWindow, AddedAndDeletedLayersComeBackWhole) {
    RealWindow w;
    ns::UndoManager *undo = w.document->undoManager();
    QPushButton *add = w.layerButton(QStringLiteral("Add New Bitmap Layer"));
    QPushButton *remove = w.layerButton(QStringLiteral("Delete Selected Layers"));
    ASSERT_TRUE(add && remove);
    QTest::mouseClick(add, Qt::LeftButton);
    spinFor(30);
    ASSERT_EQ(w.document->baseGroup()->layers().size(), 2u);
    const QString name = w.document->baseGroup()->layers().back()->layerName();
    EXPECT_EQ(name, QStringLiteral("Bitmap Layer 2"));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Layer"));
    undo->undo();
    spinFor(30);
    EXPECT_EQ(w.document->baseGroup()->layers().size(), 1u);
    undo->redo();
    spinFor(30);
    ASSERT_EQ(w.document->baseGroup()->layers().size(), 2u);
    EXPECT_EQ(w.document->baseGroup()->layers().back()->layerName(), name) << "redo keeps the name";

    // The "−" button deletes the selected layer, undoably, twice in a row.
    for (int attempt = 0; attempt < 2; ++attempt) {
        w.document->selectLayer(w.sky);
        spinFor(30);
        QTest::mouseClick(remove, Qt::LeftButton);
        spinFor(30);
        ASSERT_EQ(w.document->baseGroup()->layers().size(), 1u) << "attempt " << attempt;
        EXPECT_TRUE(undo->canUndo()) << "attempt " << attempt;
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Delete Layer"));
        undo->undo();
        spinFor(30);
        ASSERT_EQ(w.document->baseGroup()->layers().size(), 2u) << "attempt " << attempt;
        EXPECT_EQ(w.document->baseGroup()->layers().front(), w.sky) << "attempt " << attempt;
    }
}

namespace {

// The one-pixel divider above the canvas spans the canvas's pane at every width and darkens the
// canvas a little (it was 418 pixels wide whatever the window, and solid black).
TEST(GVDocumentWindow, TheLineAboveTheCanvasSpansItsPaneAndLetsTheCanvasShowThrough) {
    RealWindow w(QSizeF(600, 400));
    KLColorView *line = w.controller->chrome().topBorderForCanvasGG;
    ASSERT_NE(line, nullptr);
    for (int width : {1100, 1500}) {
        w.window()->resize(width, w.window()->height());
        spinUntil([&] { return line->width() == line->parentWidget()->width(); }, 2000);
        EXPECT_EQ(line->width(), line->parentWidget()->width()) << width;
        spinFor(100);
        const QImage shot = w.window()->grab().toImage();
        const QRect area = w.inWindow(w.canvas());
        for (int x = area.left(); x <= area.right(); x += 7) {
            const int grey = qGray(shot.pixel(x, area.top()));
            const int under = qGray(shot.pixel(x, area.top() + 1));
            EXPECT_GT(grey, under / 2) << "black at " << x << " of " << width;
            EXPECT_LT(grey, under) << "no line at " << x << " of " << width;
        }
    }
}

// Switched to the dark appearance while the window is open (the application's palette turns dark, as
// Preferences > Appearance > Dark does), the layers list, the zoom field and the margin around the
// picture turn dark with the window at once, and the zoom field's percentage stays readable.
TEST(GVDocumentWindow, TheLayersListZoomFieldAndCanvasMarginFollowASwitchToTheDarkAppearance) {
    struct Appearance : GVThemeProvider {
        bool dark = false;
        bool isDarkMode() const override { return dark; }
    };
    auto appearance = std::make_shared<Appearance>();
    GVInstallThemeProvider(appearance);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(ns::Application::lightPalette());
    {
        RealWindow w(QSizeF(300, 200)); // shown at actual size, with a margin all round
        GVLayersListOutlineView *list = w.window()->findChild<GVLayersListOutlineView *>();
        ASSERT_TRUE(list);
        GVActionLabel *zoom = w.controller->scaleLabel();
        ASSERT_TRUE(zoom && zoom->parentWidget());
        auto grey = [](QWidget *widget, QPoint at) { return qGray(widget->grab().toImage().pixel(at)); };
        // Below the list's one row, left of the zoom field's text, inside the canvas's margin.
        const QPoint inList(list->viewport()->width() / 2, list->viewport()->height() - 4);
        const QPoint inZoomField(zoom->mapTo(zoom->parentWidget(), QPoint(2, zoom->height() / 2)));
        const QPoint inMargin(12, 12);
        ASSERT_GT(grey(list->viewport(), inList), 160) << "the light appearance's list";
        ASSERT_GT(grey(zoom->parentWidget(), inZoomField), 160);
        ASSERT_GT(grey(w.canvas(), inMargin), 160);

        appearance->dark = true;
        QApplication::setPalette(ns::Application::darkPalette());
        spinFor(50);
        const int window = qGray(w.window()->palette().color(QPalette::Window).rgb());
        ASSERT_LT(window, 100);
        EXPECT_LT(grey(list->viewport(), inList), 100) << "the list stays light; the window is " << window;
        const int field = grey(zoom->parentWidget(), inZoomField);
        EXPECT_LT(field, 100) << "the zoom field stays light; the window is " << window;
        EXPECT_GT(std::abs(qGray(zoom->textColor().rgb()) - field), 100) << "the percentage is hard to read";
        EXPECT_LT(grey(w.canvas(), inMargin), 100) << "the margin around the picture stays light";
    }
    QApplication::setPalette(before);
    GVInstallThemeProvider(nullptr);
}

// Where the canvas pane meets its scroll bars, and with the rulers shown where the rulers meet, the
// corner has the window's colour in the light and in the dark appearance (the scroll view's palette
// was given a fixed dark grey, which filled the scroll bars' corner with a near-black square).
TEST(GVDocumentWindow, TheCornersOfTheCanvasPaneHaveTheWindowsColourInBothAppearances) {
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? ns::Application::darkPalette() : ns::Application::lightPalette());
        RealWindow w(QSizeF(2048, 1024));
        const QRect scroll = w.inWindow(w.controller->canvasScrollView());
        const QColor window = w.window()->palette().color(QPalette::Window);
        for (const bool rulers : {false, true}) {
            if (rulers) w.canvas()->toggleRuler();
            spinFor(50);
            const QImage shot = w.window()->grab().toImage();
            std::vector<std::pair<const char *, QPoint>> corners{
                {"between the scroll bars", scroll.bottomRight() - QPoint(3, 3)}};
            if (rulers) corners.emplace_back("between the rulers", scroll.topLeft() + QPoint(3, 3));
            for (const auto &[name, at] : corners)
                EXPECT_EQ(QColor(shot.pixel(at)).name(), window.name())
                    << name << (dark ? ", dark" : ", light") << (rulers ? ", rulers shown" : "");
        }
    }
    QApplication::setPalette(before);
}

} // namespace
