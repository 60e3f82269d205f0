#pragma once

#include "canvas/GVCanvasAccessory.h"
#include "document/GVDocument.h"
#include "filterstack/GVZaredaFilter.h"
#include "filterstack/GVZaredaWindowController.h"
#include "foundation/KLEventAdditions.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Clock.h"
#include "ns/Menu.h"
#include "ns/NotificationCenter.h"
#include "ns/Responder.h"
#include "ns/UserDefaults.h"
#include "ns/tests/UserDefaultsTestSupport.h"
#include "shell/GVDefaults.h"
#include "shell/GVMainMenu.h"
#include "window/GVFilterCommands.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVToolPaletteController.h"
#include "window/GVToolSwitcherController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <vector>

// Turns the event loop until `done` answers true or the time is up.
inline bool spinUntil(const std::function<bool()> &done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

inline void spinFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The live modifier keys the switcher and the window read (Command is Ctrl, Option Alt, Control Meta).
struct Modifiers {
    using E = KLEventAdditions;
    E::StateProvider previous;
    quint32 bits = 0;
    Modifiers() {
        previous = E::setStateProvider([this] { return E::InputState{bits, 0, true}; });
    }
    ~Modifiers() { E::setStateProvider(std::move(previous)); }
    void set(quint32 b) { bits = b; }
};

// The platform clock fixed at a time the test advances.
// Each clock starts well after the previous one, so that no time recorded by an earlier test reads as
// recent.
struct TestClock {
    inline static double start = 800000000;
    double now = (start += 10000);
    TestClock() { ns::setAbsoluteTimeForTesting(now); }
    ~TestClock() { ns::setAbsoluteTimeForTesting(std::nullopt); }
    void advance(double seconds) {
        now += seconds;
        ns::setAbsoluteTimeForTesting(now);
    }
};

class FakeAccessory : public GVCanvasAccessory {
public:
    qint64 tag = 23;
    bool mustFinish = true;
    QString name = QStringLiteral("Crop");
    std::vector<qint64> changes;
    bool crop = false;
    int swaps = 0;
    QWidget *view = nullptr;
    qint64 toolTag() const override { return tag; }
    bool needsToFinish() const override { return mustFinish; }
    QString localizedName() const override { return name; }
    void toolDidChange(qint64 t) override { changes.push_back(t); }
    QWidget *paletteView() const override { return view; }
    bool toolPaletteShouldEnableTool(QObject *, qint64 t) const override { return t == tag; }
    bool isCropAccessory() const override { return crop; }
    void swapAspectRatio() override { ++swaps; }
};

class FakeCanvas : public GVPaletteCanvas {
public:
    GVCanvasAccessory *accessoryObject = nullptr;
    std::vector<std::pair<QString, int>> messages;
    double currentScale = 1;
    double fit = 1;
    bool selection = false;
    QRectF selectionRect;
    int clears = 0;
    bool undoHeld = false;
    std::vector<QString> performed;
    QSet<QString> responds;
    GVCanvasAccessory *accessory() const override { return accessoryObject; }
    void clearAccessory() override { accessoryObject = nullptr; }
    void showNotificationWithString(const QString &text, int kind) override {
        messages.emplace_back(text, kind);
    }
    bool hasSelection() const override { return selection; }
    QRectF selectionBounds() const override { return selectionRect; }
    void clearSelection() override {
        ++clears;
        selection = false;
    }
    double scale() const override { return currentScale; }
    void setScale(double s) override { currentScale = s; }
    double scaleToFitSize() const override { return fit; }
    bool temporarilyDisableUndo() const override { return undoHeld; }
    bool tryToPerform(const QString &action) override {
        if (!responds.contains(action)) return false;
        performed.push_back(action);
        return true;
    }
    bool respondsToAction(const QString &action) const override { return responds.contains(action); }
    QString lastMessage() const { return messages.empty() ? QString() : messages.back().first; }
};

class FakeHost : public GVPaletteWindowHost {
public:
    std::shared_ptr<GVDocument> document;
    FakeCanvas *canvas = nullptr;
    int fullScreenToggles = 0;
    bool key = true;
    std::shared_ptr<GVDocument> hostDocument() const override { return document; }
    GVPaletteCanvas *hostCanvas() const override { return canvas; }
    void gvtoggleFullScreen() override { ++fullScreenToggles; }
    bool windowIsKey() const override { return key; }
};

class FakeBrush : public GVBrushSettingsInterface {
public:
    double size = 10;
    double opacity = 100;
    double brushSize() const override { return size; }
    void setBrushSize(double s) override { size = s; }
    double layerBlendOpacity() const override { return opacity; }
    void setLayerBlendOpacity(double p) override { opacity = p; }
};

// Registers the defaults of the program, once per process. The test binary does so before its first
// test (WindowTestEnvironment.cpp), so that every test sees them whichever tests ran before it.
inline void registerProgramDefaults() {
    static bool registered = false;
    if (!registered) {
        ns::UserDefaults::standardUserDefaults().registerDefaults(GVRegisteredDefaultsTable());
        registered = true;
    }
}

// Clears the window's hooks for each test.
inline void resetWindowTestState() {
    registerProgramDefaults();
    GVWindowServices::shared().reset();
    GVWindowServices::shared().beep = [] {};
}

// What a palette stored when it went does not carry into the next test.
inline void clearStoredPaletteSettings() {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    for (const char *key : {"selectedToolTag", "strokeColor6", "fillColor6", "colorWellFocusState",
                            "lastGraphicSettings", "defaultStrokeWidth"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
}

// Ends a document window a test made: the controller let go, the document closed and its deferred
// deletions run, the window and canvas factories and the window hooks cleared, and what the palettes
// stored removed.
inline void closeTestDocumentWindow(std::shared_ptr<GVWindowController> &controller,
                                    const std::shared_ptr<GVDocument> &document) {
    controller.reset();
    if (document) document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GVSetWindowControllerFactory(nullptr);
    GVWindowController::setCanvasFactory(nullptr);
    GVWindowServices::shared().reset();
    clearStoredPaletteSettings();
}

// A document of the size with one bitmap layer, its palette controller woken and placed in a fake
// window over a fake canvas.
struct PaletteFixture {
    Modifiers noModifiers; // no key held unless a test says so
    FakeCanvas canvas;
    FakeHost host;
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVLayer> layer;
    GVToolPaletteController *palette = nullptr;

    explicit PaletteFixture(QSizeF size = QSizeF(200, 100)) {
        resetWindowTestState();
        document = GVDocument::create();
        document->setCanvasSize(size);
        document->makeWindowControllers();
        layer = GVBitmapLayer::layerWithSize(size, document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        palette = GVToolPaletteController::paletteControllerForDocument(document);
        palette->window();
        host.document = document;
        host.canvas = &canvas;
        palette->wasPlacedInCanvasWindowWithController(&host);
    }
    ~PaletteFixture() {
        palette->jettison();
        delete palette;
        document->close();
        GVWindowServices::shared().reset();
        clearStoredPaletteSettings();
    }
    GVToolSwitcherController *switcher() const { return palette->toolSwitcherController(); }
    bool key(char16_t c, bool load = true) {
        return switcher()->selectToolWithCharacter(c, document.get(), load);
    }
    qint64 tag() const { return palette->selectedToolTag(); }
};

// The main menu over a document window (fake canvas) that is the key window of the chain; it goes with
// the test.
struct MenuWindow {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVWindowController> controller;
    std::shared_ptr<FakeCanvas> canvas = std::make_shared<FakeCanvas>();
    std::shared_ptr<GVBitmapLayer> sky;

    MenuWindow() {
        resetWindowTestState();
        GVZaredaFilter::installLayerCoders();
        GVZaredaWindowController::installLastAppliedFilterChainHooks();
        GVZaredaWindowController::resetForTesting();
        GVFilterCommands::clearLastFilterSettings();
        GVLayersListCellViewController::registerWithLayers();
        GVRegisterWindowClasses();
        GVWindowController::setCanvasFactory([this](GVWindowController *, QWidget *parent) {
            return GVWindowCanvas{new QWidget(parent), canvas, {}, {}};
        });
        GVMainMenu::build();
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(40, 30));
        sky = GVBitmapLayer::layerWithSize(QSizeF(40, 30), document);
        sky->setLayerName(QStringLiteral("Sky"));
        document->baseGroup()->addLayer(sky);
        document->selectLayer(sky);
        document->makeWindowControllers();
        controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
        ns::setKeyWindowOverride(controller->window());
    }
    ~MenuWindow() {
        ns::setKeyWindowOverride(nullptr);
        // The main menu goes with the test: its key equivalents must not answer later tests' keys.
        ns::Menu *main = ns::Menu::mainMenu();
        ns::Menu::setMainMenu(nullptr);
        delete main;
        closeTestDocumentWindow(controller, document);
    }
    // The item of the menu with the action (and tag), validated as the menu would before it opens.
    ns::MenuItem *item(const QString &menu, const char *action, qint64 tag = 0) {
        ns::Menu *m = GVMainMenu::submenuWithTitle(menu);
        if (!m) return nullptr;
        m->updateItems();
        for (ns::MenuItem *each : m->items())
            if (each->actionName() == QLatin1String(action) && (tag == 0 || each->tag() == tag)) return each;
        return nullptr;
    }
};
