#pragma once

#include "CanvasTestSupport.h"

#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasToolOperations.h"
#include "layers/GVLayerCanvasServices.h"

#include <QStringList>

// The window side with what the mouse and key roads ask, recording what the canvas tells it.
class RoadWindow : public RecordingWindow {
public:
    int mode = 0;
    QColor fill = QColor(10, 20, 30);
    std::vector<QColor> activeColors;
    std::vector<std::shared_ptr<GVLayer>> selectedLayers;
    // What addNewLayer hands out. It stays null until a test sets it, which plays a window that
    // could not make a layer.
    std::shared_ptr<GVLayer> newLayer;
    // Set by RoadCanvas. While it is null, selections and new layers are recorded but reach no
    // document.
    std::shared_ptr<GVDocument> doc;
    QStringList log;

    // A fixed list of tags; a tool with any other tag counts as not being a bitmap tool, whatever
    // the selected layer is.
    bool selectedToolTagIsBitmapTool() const override {
        return toolTag == 12 || toolTag == 14 || toolTag == 15 || toolTag == 17 || toolTag == 26 ||
               toolTag == 27;
    }
    QColor fillColor() const override { return fill; }
    void setActiveColor(const QColor &color) override { activeColors.push_back(color); }
    int selectionMode() const override { return mode; }
    // Records before forwarding, and keeps repeats: selecting the same layer twice gives two
    // entries.
    void selectLayer(const std::shared_ptr<GVLayer> &layer) override {
        selectedLayers.push_back(layer);
        if (doc) doc->selectLayer(layer);
    }
    // The request is logged even when there is no layer to give. The same object is returned on
    // each call, so a test that expects two new layers has to replace newLayer in between.
    std::shared_ptr<GVLayer> addNewLayer() override {
        log << "addNewLayer";
        if (doc && newLayer) doc->baseGroup()->addLayer(newLayer);
        return newLayer;
    }
    std::shared_ptr<GVLayer> newShapeLayer;
    std::shared_ptr<GVLayer> addNewShapeLayer() override {
        log << "addNewShapeLayer";
        if (doc && newShapeLayer) doc->baseGroup()->addLayer(newShapeLayer);
        return newShapeLayer;
    }
    // Claims the key by answering true, whereas performKeyEquivalent below answers false. A test
    // can therefore follow both a key that the window takes and one that it leaves to others.
    bool keyDownInCanvas(const std::shared_ptr<GVEvent> &event, GVCanvas *) override {
        log << "window key " + event->characters();
        return true;
    }
    bool performKeyEquivalent(const std::shared_ptr<GVEvent> &event) override {
        log << "key equivalent " + event->charactersIgnoringModifiers();
        return false;
    }
};

// The tools' canvas operations, recording which one the road started.
class RecordingOperations : public GVCanvasToolOperations {
public:
    QStringList log;
    double size = 5;
    // Hand scrolling and ruler placement log the same "action" form; the name of the action is
    // what tells them apart.
    void beginHandScrollWithAction(const GVActionPtr &a) override {
        log << QString("action %1").arg(a->actionName());
    }
    void beginRulerPlacementOrModificationWithAction(const GVActionPtr &a) override {
        log << QString("action %1").arg(a->actionName());
    }
    void beginMakingBoxSelectionWithEvent(GVCanvas *, const GVEventPtr &, bool oval) override {
        log << (oval ? "oval selection" : "box selection");
    }
    void beginMovingMarqueWithMouse(GVCanvas *, const GVEventPtr &) override { log << "move marque"; }
    void beginMovingSelectedPixelsWithMouse(GVCanvas *, const GVEventPtr &) override { log << "move pixels"; }
    void transformSelection(GVCanvas *) override { log << "transform"; }
    void startDragWithLayer(GVCanvas *, const std::shared_ptr<GVLayer> &, const GVEventPtr &) override {
        log << "drag out";
    }
    void commitPolySelection(GVCanvas *) override { log << "commit poly"; }
    void clearPolySelection(GVCanvas *) override { log << "clear poly"; }
    double brushSize() const override { return size; }
    // Stores the size as given, with no limits and no log entry, so a test sees the exact value
    // that the canvas asked for.
    void setBrushSize(double s) override { size = s; }
    // Defined further down, because it creates a RecordingAccessory and needs that class to be
    // complete.
    std::shared_ptr<GVCanvasAccessory> makeCloneAccessory(GVCanvas *) override;
};

// A bitmap layer that counts the presses and keys it receives.
class RecordingBitmapLayer : public GVBitmapLayer {
public:
    int presses = 0;
    QStringList actions;
    // Does not call the base class, so a press is counted and leaves the pixels as they were.
    void mouseDown(const ns::Event &, GVLayerCanvasServices &) override { ++presses; }
    // Accepts every action except "paste:", which gives tests one action that the layer turns down
    // and that must go elsewhere.
    bool respondsToCanvasAction(const QString &action) override { return action != "paste:"; }
    void performCanvasAction(const QString &action) override { actions << action; }
};

// A layer that answers as a shape layer with no graphics and refuses every bitmap tool.
class FakeShapeLayer : public GVLayer {
public:
    int presses = 0;
    int layerType() const override { return ShapeLayerType; }
    // Tags 1, 2 and 16 are allowed; the rest are refused, including all the tags that RoadWindow
    // calls bitmap tools.
    bool canUseTool(int tag) override { return tag == 1 || tag == 2 || tag == 16; }
    void mouseDown(const ns::Event &, GVLayerCanvasServices &) override { ++presses; }
};

// An accessory that records its hooks.
class RecordingAccessory : public GVCanvasAccessory {
public:
    // Set to false to play an accessory that lets a press pass by.
    bool accepts = true;
    QStringList log;
    // Also decides isCloneAccessory: any name other than "Clone" turns this into an ordinary
    // accessory.
    QString name = "Clone";
    bool acceptsMouseDownInCanvas(GVCanvas *) override { return accepts; }
    void mouseDown(const GVEventPtr &, GVCanvas *) override { log << "mouseDown"; }
    void wasPutInCanvas(GVCanvas *) override { log << "wasPut"; }
    void cancelOperation(GVCanvas *) override { log << "cancel"; }
    void commitOperation(GVCanvas *) override { log << "commit"; }
    // Logs the key but answers false, so the key is seen here without being claimed.
    bool keyDown(const GVEventPtr &, GVCanvas *) override {
        log << "key";
        return false;
    }
    bool usesUndo() const override { return true; }
    QString localizedName() const override { return name; }
    bool isCloneAccessory() const override { return name == "Clone"; }
};

// Inline because a header may be included by several test sources, and a plain definition would
// then clash at link time. Each call makes a new accessory, which counts as a clone accessory
// through its default name.
inline std::shared_ptr<GVCanvasAccessory> RecordingOperations::makeCloneAccessory(GVCanvas *) {
    log << "make clone";
    return std::make_shared<RecordingAccessory>();
}

// A canvas window whose window side and tool operations record.
struct RoadCanvas : CanvasWindow {
    explicit RoadCanvas(QSizeF size = QSizeF(40, 30)) : CanvasWindow(size, QSize(400, 300), false) {
        // The canvas gets its window side before the document, so whatever it reports while taking
        // the document already goes to the recorder. Both scales are fixed at 1, which keeps
        // results independent of the screen.
        canvas->setWindowInterface(&road);
        road.doc = document;
        canvas->setDocument(document);
        canvas->setRetinaScale(1);
        canvas->setScale(1);
        operations = std::make_shared<RecordingOperations>();
        canvas->setToolOperations(operations);
    }
    // The road window goes before the base's window: the canvas reports to the base's at its end.
    ~RoadCanvas() {
        if (canvas) canvas->setWindowInterface(&window);
    }
    std::shared_ptr<RecordingBitmapLayer> addRecordingLayer() {
        auto layer = std::make_shared<RecordingBitmapLayer>();
        // The layer has its size and document before it joins the group, and its pixels before it
        // is selected. The fill differs from RoadWindow's default colour, so painted pixels stand
        // out from untouched ones.
        layer->setSize(document->canvasSize());
        layer->setDocument(document);
        document->baseGroup()->addLayer(layer);
        fillLayer(layer, document->canvasSize(), [](int, int) { return QColor(200, 100, 50); });
        document->selectLayer(layer);
        return layer;
    }
    // A synthetic press at a canvas point with modifier flags.
    GVEventPtr press(QPointF at, quint64 flags = 0, int type = ns::Event::LeftMouseDown) {
        // Each modifier comes from its own bit, so flags of 0 clear all four. Passing another type
        // makes the same helper serve for drags and releases.
        auto event = GVEvent::eventWithLocationInCanvas(at);
        event->setGVType(quint64(type));
        event->setOptionKeyDown(flags & ns::Event::OptionKeyMask);
        event->setShiftKeyDown(flags & ns::Event::ShiftKeyMask);
        event->setControlKeyDown(flags & ns::Event::ControlKeyMask);
        event->setCommandKeyDown(flags & ns::Event::CommandKeyMask);
        return event;
    }
    // The canvas holds the address of this member, so a RoadCanvas must not be copied or moved.
    RoadWindow road;
    // Shared with the canvas, so a test can read the log of the very object that the canvas calls.
    std::shared_ptr<RecordingOperations> operations;
};
