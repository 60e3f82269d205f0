#pragma once

// What the shape layer tests share: a document holding one shape layer, graphics made in one line, the
// layer drawn into a bitmap, a canvas answering the layer's canvas services, and a small text graphic
// standing in for the text graphics.

#include "CairoReference.h"
#include "GraphicsTestSupport.h"
#include "foundation/KLEventAdditions.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVStarShape.h"
#include "layers/GVLayerCanvasServices.h"

#include <QString>
#include <memory>
#include <vector>

struct ShapeLayerFixture {
    std::shared_ptr<FakeDocument> document = FakeDocument::make(QSizeF(120, 90));
    std::shared_ptr<GVShapeLayer> layer = GVShapeLayer::layerWithSize(QSizeF(120, 90), document);
    explicit ShapeLayerFixture(bool holdsLayer = true) {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        if (holdsLayer) document->base->addLayer(layer);
    }
    ~ShapeLayerFixture() { document->close(); }
};

// The live modifier keys the layer's commands and previews read (KLEventAdditions), held for the
// fixture's life: set `bits` to the keys held.
struct HeldKeys {
    using E = KLEventAdditions;
    E::StateProvider previous;
    quint32 bits = 0;
    HeldKeys() {
        previous = E::setStateProvider([this] { return E::InputState{bits, 0, true}; });
    }
    ~HeldKeys() { E::setStateProvider(std::move(previous)); }
};

inline GVGraphicPtr rectangleAt(const QRectF &bounds, const cg::Color &fill) {
    auto rectangle = std::make_shared<GVRectangle>();
    rectangle->setBounds(bounds);
    rectangle->setFillColor(fill);
    return rectangle;
}

inline GVGraphicPtr starAt(QPointF centre, double radius) {
    auto star = std::make_shared<GVStarShape>();
    star->setRadius(radius);
    star->setInnerRadius(radius / 2);
    star->setPointCount(5);
    star->setLocation(centre);
    star->setFillColor(cg::Color::rgb(0.1, 0.3, 0.9));
    return star;
}

inline RGBAImage drawingOf(GVShapeLayer &layer, int width, int height) {
    auto context = makeTestContext(width, height);
    layer.drawRect(QRectF(0, 0, width, height), *context);
    return imageOfContext(*context);
}

// A canvas that answers the layer's canvas services and records what is asked of it.
class ServicesCanvas : public RecordingCanvas, public GVLayerCanvasServices {
public:
    void showNotificationWithString(const QString &text, int kind) override {
        notices.push_back({text, kind});
    }
    int selectedToolTag() const override { return tool; }
    void updateRulers() override { ++rulerUpdates; }
    void updateCursors() override { ++cursorUpdates; }
    void setSurfaceNeedsDisplayInCanvasRect(const QRectF &rect) override { surfaceRects.push_back(rect); }
    bool hideSelection() const override { return hidden; }
    void drawHandleOfType(cg::Context &, QPointF point, bool highlight, int type, double, double,
                          double) const override {
        handles.push_back(point);
        handleHighlights.push_back(highlight);
        handleTypes.push_back(type);
    }
    std::vector<std::pair<QString, int>> notices;
    int tool = 16;
    int rulerUpdates = 0, cursorUpdates = 0;
    bool hidden = false;
    mutable std::vector<QPointF> handles;
    mutable std::vector<bool> handleHighlights;
    mutable std::vector<int> handleTypes;
};

// A boxed graphic that answers as a text area: its text, editing and drawing are recorded.
class TestTextGraphic : public GVBoxedShape {
public:
    GVGraphicPtr copy() const override {
        auto made = std::make_shared<TestTextGraphic>();
        copyBaseInto(*made);
        made->text = text;
        return made;
    }
    QString className() const override { return QStringLiteral("TestText"); }
    bool isTextArea() const override { return true; }
    bool isEditable() const override { return true; }
    QString textString() const override { return text; }
    void endEditingInView(GVLayerCanvasServices *) override { ++editingEnded; }
    void drawInCanvas(cg::Context &context) override {
        ++draws;
        GVBoxedShape::drawInCanvas(context);
    }
    QString text;
    int editingEnded = 0;
    int draws = 0;
};
