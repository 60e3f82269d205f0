#include "InteractionTestSupport.h"

#include "canvas/GVCanvasToolCursors.h"
#include "document/GVCanvasGuide.h"
#include "foundation/NSCursorAdditions.h"
#include "layers/GVSelectionMask.h"

#include <gtest/gtest.h>

namespace {

using Block = GVLayerCanvasServices::CursorRectBlock;

// A shape layer holding graphics: a text area when `text`, under the point when inside `area`.
class FakeGraphic : public GVGraphicBase {
public:
    explicit FakeGraphic(QRectF bounds) : bounds_(bounds) {}
    QRectF unrotatedBounds() const override { return bounds_; }

private:
    QRectF bounds_;
};

class TextShapeLayer : public GVLayer {
public:
    int presses = 0, endings = 0;
    bool editorOpen = false;
    bool editing = false;
    size_t graphics = 1;
    QRectF area = QRectF(0, 0, 10, 10);
    std::shared_ptr<FakeGraphic> graphic = std::make_shared<FakeGraphic>(QRectF(0, 0, 10, 10));
    int layerType() const override { return ShapeLayerType; }
    bool canUseTool(int tag) override { return tag == 20 || tag == 16; }
    void mouseDown(const ns::Event &, GVLayerCanvasServices &) override { ++presses; }
    bool editingGraphicIsTextAreaWithEditor() override { return editorOpen; }
    bool hasEditingGraphic() override { return editing || editorOpen; }
    void endEditing() override {
        ++endings;
        editorOpen = editing = false;
    }
    size_t graphicCount() override { return graphics; }
    bool holdsOnlyATextArea() override { return graphics == 1; }
    std::shared_ptr<GVGraphicBase> graphicUnderPoint(QPointF p) override {
        return area.contains(p) ? graphic : nullptr;
    }
};

GVEventPtr moved(RoadCanvas &w, QPointF at, quint64 flags = 0) {
    return w.press(at, flags, ns::Event::MouseMoved);
}

// An accessory that adds one region of its own.
class RegionAccessory : public RecordingAccessory {
public:
    void resetCursorRectsInCanvas(GVCanvas *canvas) override {
        canvas->addCanvasCursorRect(QRectF(0, 0, 5, 5), nullptr, {});
    }
};

// The right triangle of the canvas corner: (0, 0), (20, 0), (0, 20).
QPainterPath cornerTriangle() {
    QPainterPath triangle;
    triangle.moveTo(0, 0);
    triangle.lineTo(20, 0);
    triangle.lineTo(0, 20);
    triangle.closeSubpath();
    return triangle;
}

} // namespace

TEST(GVCanvasCursorRegions, EnterAndExitBlocksPairUpAndTheFirstRegionGivesTheCursor) {
    RoadCanvas w;
    w.addRecordingLayer();
    w.canvas->resetCursorRects();
    QStringList log;
    const QPainterPath triangle = cornerTriangle();
    // Added the way layers add theirs.
    GVLayerCanvasServices &services = *w.canvas;
    services.addCanvasCursorRegion(
        triangle, gv_moveCursor(), {}, [&](GVLayerCanvasServices &, const QVariantMap &) { log << "enter"; },
        [&](GVLayerCanvasServices &, const QVariantMap &) { log << "exit"; });
    w.canvas->setCurrentCursorForEvent(moved(w, {2, 2}));
    w.canvas->setCurrentCursorForEvent(moved(w, {3, 3}));
    EXPECT_EQ(w.canvas->cursor().hotSpot(), gv_moveCursor()->qcursor().hotSpot());
    EXPECT_EQ(w.canvas->cursor().pixmap().size(), gv_moveCursor()->qcursor().pixmap().size());
    // Inside the triangle's bounds but outside the triangle.
    w.canvas->setCurrentCursorForEvent(moved(w, {18, 18}));
    w.canvas->setCurrentCursorForEvent(moved(w, {19, 18}));
    EXPECT_EQ(log.join(","), "enter,exit");
}

TEST(GVCanvasCursorRegions, PathsAndOwnHitTestsDecideWhichClickBlockRuns) {
    RoadCanvas w;
    auto layer = w.addRecordingLayer();
    w.road.toolTag = 26;
    w.canvas->resetCursorRects();
    QStringList log;
    const QPainterPath triangle = cornerTriangle();
    // A triangle, then a region whose own hit test takes only x from 30 on.
    auto addRegions = [&] {
        w.canvas->resetCursorRects();
        w.canvas->addCanvasCursorPath(
            triangle, nullptr, [&](GVLayerCanvasServices &, const QVariantMap &) { log << "triangle"; });
        auto &own = w.canvas->addViewCursorRect(
            QRectF(), nullptr, [&](GVLayerCanvasServices &, const QVariantMap &) { log << "own"; });
        own.containsPointBlock = [](GVLayerCanvasServices &, const QVariantMap &, QPointF p) {
            return p.x() >= 30;
        };
    };
    addRegions();
    w.canvas->mouseDown(w.press({2, 2}));
    // Outside the triangle, inside its bounds: the press reaches the layer.
    addRegions();
    w.canvas->mouseDown(w.press({18, 18}));
    addRegions();
    w.canvas->mouseDown(w.press({35, 5}));
    EXPECT_EQ(log.join(","), "triangle,own");
    EXPECT_EQ(layer->presses, 1);
}

TEST(GVCanvasCursorRegions, WithAnAccessoryOnlyTheArrowAreasAndItsRegionsExist) {
    RoadCanvas w;
    w.addRecordingLayer();
    w.road.toolTag = 17;
    w.document->setShowGuides(true);
    w.document->addGuide(GVCanvasGuide::guideAtLocation(10, true));
    ScopedPreference layout(QStringLiteral("canvasLayout"), 1);
    w.canvas->resetCursorRects();
    const size_t without = w.canvas->cursorRegions().size();
    EXPECT_GE(without, 2u); // the top strip and the pencil's outline
    w.canvas->setAccessoryWidget(std::make_shared<RegionAccessory>());
    w.canvas->resetCursorRects();
    const auto &regions = w.canvas->cursorRegions();
    ASSERT_EQ(regions.size(), 2u);
    // The top strip of the newer layout comes first, 52 points high, with the arrow.
    EXPECT_EQ(regions[0].cursor->qcursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(regions[1].rect, QRectF(0, 0, 5, 5));
    w.canvas->setAccessoryWidget(nullptr);
}

TEST(GVCanvasCursorRegions, TheMoveCursorOverASelectionCarriesTheCutBubble) {
    RoadCanvas w;
    w.addRecordingLayer();
    w.road.toolTag = 10;
    w.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(0, 0, 20, 20)), 0, false);
    w.canvas->mouseMoved(moved(w, {5, 5}));
    ASSERT_TRUE(w.canvas->mouseIsInSelection());
    GVToolCursor c = w.canvas->toolCursorForModifiers(0);
    EXPECT_EQ(c.kind, GVToolCursor::Named);
    EXPECT_EQ(c.bubbleText, "Ctrl-Click to cut & move selection");
    const QSize plain = gv_moveCursor()->qcursor().pixmap().size();
    EXPECT_GT(c.cursor()->qcursor().pixmap().height(), plain.height());
    {
        ScopedPreference hide(QStringLiteral("hideCursorTooltips"), true);
        EXPECT_EQ(c.cursor()->qcursor().pixmap().size(), plain);
    }
    // Shift, Option or another palette mode keep the selection cursor.
    EXPECT_EQ(w.canvas->toolCursorForModifiers(ns::Event::ShiftKeyMask).image, "mselectcursor-add");
    w.road.mode = 1;
    EXPECT_TRUE(w.canvas->toolCursorForModifiers(0).bubbleText.isEmpty());
}

TEST(GVCanvasCursorRegions, TextToolEndsEditingEditsLoneTextsAndMakesTextLayers) {
    RoadCanvas w;
    auto text = std::make_shared<TextShapeLayer>();
    text->setDocument(w.document);
    w.document->baseGroup()->addLayer(text);
    w.document->selectLayer(text);
    w.road.toolTag = 20;
    // An open editor: the press only ends the editing.
    text->editorOpen = true;
    w.canvas->mouseDown(w.press({5, 5}));
    EXPECT_EQ(text->endings, 1);
    EXPECT_EQ(text->presses, 0);
    // A layer holding just a text area is selected and gets the press.
    w.canvas->mouseDown(w.press({5, 5}));
    EXPECT_EQ(text->presses, 1);
    ASSERT_FALSE(w.road.selectedLayers.empty());
    EXPECT_EQ(w.road.selectedLayers.back(), text);
    // With "newTextLayers" a press beside the texts makes a layer named "Text" for the new one.
    text->graphics = 2;
    ScopedPreference newLayers(QStringLiteral("newTextLayers"), true);
    auto fresh = std::make_shared<TextShapeLayer>();
    fresh->graphics = 0;
    fresh->setDocument(w.document);
    w.road.newShapeLayer = fresh;
    w.canvas->mouseDown(w.press({30, 20}));
    EXPECT_TRUE(w.road.log.contains("addNewShapeLayer"));
    EXPECT_EQ(fresh->layerName(), "Text");
    EXPECT_EQ(fresh->presses, 1);
    EXPECT_EQ(text->presses, 1);
}

TEST(GVCanvasCursorRegions, TheMoveToolHighlightsTheGraphicUnderThePointer) {
    RoadCanvas w;
    auto shape = std::make_shared<TextShapeLayer>();
    shape->setDocument(w.document);
    w.document->baseGroup()->addLayer(shape);
    w.document->selectLayer(shape);
    w.road.toolTag = 16;
    w.canvas->mouseMoved(moved(w, {5, 5}));
    EXPECT_EQ(w.canvas->highlightGraphic(), shape->graphic);
    EXPECT_EQ(w.canvas->highlightGraphicLayer(), shape);
    // Away from the graphic, the highlight goes.
    w.canvas->mouseMoved(moved(w, {30, 20}));
    EXPECT_FALSE(w.canvas->highlightGraphic());
    // Another tool clears it.
    w.canvas->mouseMoved(moved(w, {5, 5}));
    w.road.toolTag = 26;
    w.canvas->mouseMoved(moved(w, {5, 5}));
    EXPECT_FALSE(w.canvas->highlightGraphic());
}
