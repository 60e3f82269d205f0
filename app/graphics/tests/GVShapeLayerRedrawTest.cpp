// The layer's passes ask every graphic for its drawing bounds, which the graphics keep between changes:
// every change that moves or reshapes a graphic (geometry, stroke width and style, shadow, arrow heads,
// transforms, anchors, a shared path owned again, undo) leaves the kept bounds equal to the bounds
// measured afresh, and the layer image brought up to date after it equals the image drawn again whole.

#include "ShapeLayerTestSupport.h"
#include "ci/CIVector.h"
#include "graphics/GVArrowShape.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "graphics/GVStarShape.h"
#include "layers/GVImageAccumulator.h"
#include "ns/UndoManager.h"

#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 240, kHeight = 180;

// A rectangle that can store its box without telling anyone, as no setter may, and one whose drawing
// reaches further than its box by an amount it changes without notice.
class SneakyRectangle : public GVRectangle {
public:
    void storeBoundsWithoutNotice(const QRectF &rect) { setCommittedBoundsDirectly(rect); }
};
class GrowingRectangle : public GVRectangle {
public:
    QRectF drawingBounds() const override { return GVRectangle::drawingBounds().adjusted(0, 0, grow, 0); }
    double grow = 0;
};

// One graphic of each kind that keeps its bounds, stroked, with neighbours under and over it so that a
// redraw of a small area has to draw several graphics.
struct RedrawScene {
    ShapeLayerFixture f;
    std::shared_ptr<SneakyRectangle> rectangle = std::make_shared<SneakyRectangle>();
    std::shared_ptr<GVCircle> oval = std::make_shared<GVCircle>();
    std::shared_ptr<GVStarShape> star = std::make_shared<GVStarShape>();
    std::shared_ptr<GVPolygonShape> polygon = std::make_shared<GVPolygonShape>();
    std::shared_ptr<GVBezierShape> bezier = std::make_shared<GVBezierShape>();
    std::shared_ptr<GVArrowShape> arrow = std::make_shared<GVArrowShape>();

    RedrawScene() {
        f.document->size = QSizeF(kWidth, kHeight);
        f.layer->canvasDidResize();
        rectangle->setBounds(QRectF(20, 20, 50, 30));
        oval->setBounds(QRectF(90, 20, 40, 50));
        star->setRadius(24);
        star->setInnerRadius(8);
        star->setPointCount(5);
        star->setLocation(QPointF(170, 45));
        polygon->setRadius(20);
        polygon->setSideCount(6);
        polygon->setLocation(QPointF(40, 110));
        QPainterPath path(QPointF(90, 100));
        path.cubicTo(QPointF(120, 80), QPointF(150, 150), QPointF(110, 150));
        path.lineTo(QPointF(95, 130));
        bezier->setBezierPath(cg::Path::fromQPainterPath(path));
        arrow->setStartPoint(QPointF(160, 100));
        arrow->setEndPoint(QPointF(210, 150));
        arrow->setHasEndArrow(true);
        std::vector<GVGraphicPtr> graphics = {rectangle, oval, star, polygon, bezier, arrow};
        for (size_t i = 0; i < graphics.size(); ++i) {
            graphics[i]->setFillColor(cg::Color::rgb(0.2 + 0.1 * double(i), 0.6, 0.9 - 0.1 * double(i), 0.8));
            graphics[i]->setStrokeColor(cg::Color::rgb(0.1, 0.1, 0.3));
            graphics[i]->setDrawsStroke(true);
            graphics[i]->setStrokeWidth(3);
        }
        // Neighbours behind and in front of the six (index 0 is the front-most).
        std::vector<GVGraphicPtr> all;
        for (int i = 0; i < 4; ++i)
            all.push_back(
                rectangleAt(QRectF(15 + 55 * i, 35 + 20 * i, 60, 25), cg::Color::rgb(0.9, 0.3, 0.2, 0.5)));
        all.insert(all.end(), graphics.begin(), graphics.end());
        for (int i = 0; i < 4; ++i)
            all.push_back(rectangleAt(QRectF(5 + 60 * i, 90, 45, 70), cg::Color::rgb(0.3, 0.8, 0.3)));
        f.layer->setGraphicsIgnoringUndo(all);
        f.layer->CIImage();
        // Every graphic's bounds are kept from here on.
        for (const GVGraphicPtr &graphic : f.layer->graphics())
            graphic->keptDrawingBounds();
        f.document->undoManager()->removeAllActions();
    }

    // The layer buffer's bytes.
    std::vector<uint8_t> bufferBytes() {
        const cg::ImageRef image =
            f.layer->drawContext()->CGImageFullCopyFromRect(QRectF(0, 0, kWidth, kHeight));
        std::vector<uint8_t> bytes;
        const size_t rowBytes = image->width() * image->bitsPerPixel() / 8;
        for (size_t row = 0; row < image->height(); ++row)
            bytes.insert(bytes.end(), image->constScanLine(row), image->constScanLine(row) + rowBytes);
        return bytes;
    }

    // The layer image brought up to date (only the changed areas drawn again), beside the same layer
    // drawn again whole: the largest difference of a byte.
    int largestDifferenceFromAWholeRedraw() {
        f.layer->CIImage();
        const std::vector<uint8_t> updated = bufferBytes();
        f.layer->appendToClearCacheRect(QRectF(0, 0, kWidth, kHeight));
        f.layer->CIImage();
        const std::vector<uint8_t> whole = bufferBytes();
        int largest = 0;
        for (size_t i = 0; i < updated.size() && i < whole.size(); ++i)
            largest = std::max(largest, std::abs(int(updated[i]) - int(whole[i])));
        return largest;
    }
};

// Every graphic of the layer answers kept bounds equal to its bounds measured afresh.
void expectKeptBoundsMeasured(GVShapeLayer &layer, const std::string &step) {
    for (const GVGraphicPtr &graphic : layer.graphics())
        EXPECT_EQ(graphic->keptDrawingBounds(), graphic->drawingBounds())
            << step << ": " << graphic->description().toStdString();
}

struct Change {
    const char *name;
    std::function<GVGraphicPtr(RedrawScene &)> apply; // answers the graphic it changed
};

GVGraphicPtr inTransaction(const GVGraphicPtr &graphic, const std::function<void(GVGraphic &)> &change) {
    graphic->beginChangeTransaction();
    change(*graphic);
    graphic->commitChangeTransaction();
    return graphic;
}

const std::vector<Change> &changes() {
    static const std::vector<Change> table = {
        {"rectangle moved by the layer's nudge",
         [](RedrawScene &s) {
             s.f.layer->moveGraphicsByPoint({s.rectangle}, QPointF(30, 12));
             return s.rectangle;
         }},
        {"rectangle given new bounds",
         [](RedrawScene &s) {
             s.rectangle->setBounds(QRectF(60, 120, 80, 40));
             return s.rectangle;
         }},
        {"rectangle's stroke widened",
         [](RedrawScene &s) {
             s.rectangle->setStrokeWidth(14);
             return s.rectangle;
         }},
        {"rectangle's stroke drawn outside",
         [](RedrawScene &s) {
             s.rectangle->setStrokeWidth(9);
             s.rectangle->setStrokeAlignStyle(2);
             return s.rectangle;
         }},
        {"rectangle's stroke turned off",
         [](RedrawScene &s) {
             s.rectangle->setStrokeWidth(12);
             s.rectangle->setDrawsStroke(false);
             return s.rectangle;
         }},
        {"rectangle given a shadow",
         [](RedrawScene &s) {
             s.rectangle->setHasShadow(true);
             s.rectangle->setShadowOffset(QSizeF(-12, 9));
             s.rectangle->setShadowBlurRadius(6);
             return s.rectangle;
         }},
        {"rectangle turned",
         [](RedrawScene &s) {
             s.rectangle->setAngle(35);
             return s.rectangle;
         }},
        {"oval resized in a transaction",
         [](RedrawScene &s) {
             return inTransaction(s.oval, [](GVGraphic &g) { g.setBounds(QRectF(100, 10, 90, 30)); });
         }},
        {"oval scaled",
         [](RedrawScene &s) {
             s.oval->scaleXBy(1.5, 1.5);
             return s.oval;
         }},
        {"star's outer radius grown",
         [](RedrawScene &s) {
             s.star->setRadius(40);
             return s.star;
         }},
        {"star's inner radius shrunk (longer miters)",
         [](RedrawScene &s) {
             s.star->setInnerRadius(3);
             return s.star;
         }},
        {"star's points fewer",
         [](RedrawScene &s) {
             s.star->setStrokeWidth(6);
             s.f.layer->CIImage();
             s.star->setPointCount(3);
             return s.star;
         }},
        {"star's joins rounded",
         [](RedrawScene &s) {
             s.star->setStrokeWidth(6);
             s.f.layer->CIImage();
             s.star->setLineJoinStyle(1);
             return s.star;
         }},
        {"star moved to a new location",
         [](RedrawScene &s) {
             s.star->setLocation(QPointF(120, 130));
             return s.star;
         }},
        {"polygon's sides more and radius larger",
         [](RedrawScene &s) {
             s.polygon->setSideCount(9);
             s.polygon->setRadius(32);
             return s.polygon;
         }},
        {"polygon turned in a transaction",
         [](RedrawScene &s) { return inTransaction(s.polygon, [](GVGraphic &g) { g.rotateToAngle(20); }); }},
        {"bezier shape given a new path",
         [](RedrawScene &s) {
             QPainterPath path(QPointF(30, 150));
             path.cubicTo(QPointF(60, 170), QPointF(90, 120), QPointF(200, 160));
             s.bezier->setBezierPath(cg::Path::fromQPainterPath(path));
             return s.bezier;
         }},
        {"bezier shape moved by the layer's nudge",
         [](RedrawScene &s) {
             s.f.layer->moveGraphicsByPoint({s.bezier}, QPointF(-25, 18));
             return s.bezier;
         }},
        {"bezier shape's stroke widened",
         [](RedrawScene &s) {
             s.bezier->setStrokeWidth(16);
             return s.bezier;
         }},
        {"bezier shape's joins changed",
         [](RedrawScene &s) {
             s.bezier->setStrokeWidth(10);
             s.f.layer->CIImage();
             s.bezier->setLineJoinStyle(2);
             return s.bezier;
         }},
        {"bezier shape's anchor dragged",
         [](RedrawScene &s) {
             s.bezier->selectAnchorAtIndex(1);
             s.bezier->moveSelectedAnchorsBy(QPointF(60, -40), 0);
             s.bezier->clearSelectedAnchors();
             return s.bezier;
         }},
        {"bezier shape flipped and scaled",
         [](RedrawScene &s) {
             s.bezier->flipHorizontally();
             s.bezier->scaleXBy(1.4, 1.4);
             return s.bezier;
         }},
        {"bezier shape turned in a transaction",
         [](RedrawScene &s) {
             return inTransaction(s.bezier, [](GVGraphic &g) { g.rotateAroundPoint(QPointF(110, 120), 50); });
         }},
        {"bezier shape's centre moved, width and height set without a transaction",
         [](RedrawScene &s) {
             s.bezier->moveCenterToPoint(QPointF(150, 90));
             s.bezier->setWidth(60);
             s.bezier->setHeight(50);
             return s.bezier;
         }},
        {"bezier shape turned without a transaction",
         [](RedrawScene &s) {
             s.bezier->rotateAroundPoint(QPointF(110, 120), -35);
             return s.bezier;
         }},
        {"bezier shape whose shared path is owned again by a stroke change",
         [](RedrawScene &s) {
             // A copy (as a pass or a processor takes) shares the committed path until one of the
             // two changes it.
             const GVGraphicPtr copy = s.bezier->copy();
             s.bezier->setStrokeWidth(12);
             EXPECT_EQ(copy->strokeWidth(), 3);
             EXPECT_EQ(copy->drawingBounds(), copy->keptDrawingBounds());
             return s.bezier;
         }},
        {"bezier shape whose copy is moved and widened",
         [](RedrawScene &s) {
             const QRectF before = s.bezier->drawingBounds();
             const GVGraphicPtr copy = s.bezier->copy();
             inTransaction(copy, [](GVGraphic &g) { g.moveBy(QPointF(40, 0), true); });
             copy->setStrokeWidth(20);
             EXPECT_EQ(s.bezier->drawingBounds(), before);
             s.bezier->setShadowOffset(QSizeF(3, 3));
             s.bezier->setHasShadow(true);
             return s.bezier;
         }},
        {"arrow's end point set",
         [](RedrawScene &s) {
             s.arrow->setEndPoint(QPointF(140, 170));
             return s.arrow;
         }},
        {"arrow's start point set",
         [](RedrawScene &s) {
             s.arrow->setStartPoint(QPointF(230, 60));
             return s.arrow;
         }},
        {"arrow's heads changed",
         [](RedrawScene &s) {
             s.arrow->setHasStartArrow(true);
             s.arrow->setPointLength(30);
             return s.arrow;
         }},
        {"arrow's head taken away",
         [](RedrawScene &s) {
             s.arrow->setPointLength(40);
             s.f.layer->CIImage();
             s.arrow->setHasEndArrow(false);
             return s.arrow;
         }},
        {"arrow made bendable and bent",
         [](RedrawScene &s) {
             s.arrow->setArrowShapeStyle(1);
             s.f.layer->CIImage();
             s.arrow->setBendPoint(QPointF(150, 160));
             return s.arrow;
         }},
        {"arrow's stroke dashed and widened",
         [](RedrawScene &s) {
             s.arrow->setStrokeWidth(9);
             s.f.layer->CIImage();
             s.arrow->setStrokeStyle(1);
             return s.arrow;
         }},
        {"arrow turned and resized without a transaction",
         [](RedrawScene &s) {
             s.arrow->rotateAroundPoint(QPointF(150, 100), 60);
             s.arrow->setWidth(70);
             s.arrow->setHeight(25);
             return s.arrow;
         }},
        {"arrow moved by the layer's nudge",
         [](RedrawScene &s) {
             s.f.layer->moveGraphicsByPoint({s.arrow}, QPointF(-40, -30));
             return s.arrow;
         }},
        {"rectangle hidden and shown again elsewhere",
         [](RedrawScene &s) {
             s.rectangle->setHidden(true);
             s.f.layer->didChangeInRect(QRectF(0, 0, kWidth, kHeight));
             EXPECT_LE(s.largestDifferenceFromAWholeRedraw(), 2);
             s.rectangle->setBounds(QRectF(120, 110, 50, 40));
             s.rectangle->setHidden(false);
             return s.rectangle;
         }},
        {"star taken out, changed and put back at its place",
         [](RedrawScene &s) {
             const std::vector<GVGraphicPtr> &list = s.f.layer->graphics();
             const size_t index = size_t(std::find(list.begin(), list.end(), s.star) - list.begin());
             s.f.layer->removeGraphic(s.star);
             s.star->setLocation(QPointF(60, 140));
             s.f.layer->insertGraphic(s.star, index);
             return s.star;
         }},
        {"polygon moved in the list and then changed",
         [](RedrawScene &s) {
             s.f.layer->moveGraphic(s.polygon, 0);
             s.f.layer->CIImage();
             s.polygon->setLocation(QPointF(200, 120));
             s.f.layer->moveGraphic(s.polygon, 7);
             s.polygon->setRadius(30);
             return s.polygon;
         }},
        {"arrow turned",
         [](RedrawScene &s) {
             return inTransaction(s.arrow, [](GVGraphic &g) { g.rotateAroundPoint(QPointF(185, 125), 70); });
         }},
    };
    return table;
}

} // namespace

// Each change (and its undo, and the redo) keeps every graphic's kept bounds equal to the measured
// ones, and the layer image brought up to date equals the whole redraw: a stale kept rectangle would
// leave the graphic out of its new area, and a change that told the layer only one of its two areas
// would leave a trail.
TEST(GVShapeLayerRedraw, EveryChangeThatMovesOrReshapesAGraphicUpdatesItsKeptBounds) {
    for (const Change &change : changes()) {
        SCOPED_TRACE(change.name);
        RedrawScene s;
        const GVGraphicPtr changed = change.apply(s);
        ASSERT_TRUE(changed);
        expectKeptBoundsMeasured(*s.f.layer, "changed");
        EXPECT_LE(s.largestDifferenceFromAWholeRedraw(), 2);

        ns::UndoManager &undo = *s.f.document->undoManager();
        ASSERT_TRUE(undo.canUndo());
        while (undo.canUndo())
            undo.undo();
        expectKeptBoundsMeasured(*s.f.layer, "undone");
        EXPECT_LE(s.largestDifferenceFromAWholeRedraw(), 2);

        ASSERT_TRUE(undo.canRedo());
        while (undo.canRedo())
            undo.redo();
        expectKeptBoundsMeasured(*s.f.layer, "redone");
        EXPECT_LE(s.largestDifferenceFromAWholeRedraw(), 2);
    }
}

// The comparison above sees a stale area: a graphic moved behind the layer's back (its box stored
// without notice) leaves its old pixels and misses its new ones until the whole layer is drawn again.
TEST(GVShapeLayerRedraw, TheWholeRedrawComparisonSeesAStaleArea) {
    RedrawScene s;
    s.rectangle->storeBoundsWithoutNotice(QRectF(150, 130, 50, 30));
    EXPECT_GT(s.largestDifferenceFromAWholeRedraw(), 32);
}

// While a change transaction runs the working values change without notice: the bounds are measured,
// and none kept from before outlives it.
TEST(GVShapeLayerRedraw, ATransactionMeasuresItsWorkingBounds) {
    RedrawScene s;
    const QRectF before = s.star->keptDrawingBounds();
    s.star->beginChangeTransaction();
    s.star->moveBy(QPointF(30, 20), true);
    EXPECT_EQ(s.star->keptDrawingBounds(), before.translated(30, 20));
    s.star->rollbackTransaction();
    EXPECT_EQ(s.star->keptDrawingBounds(), before);
}

// A graphic outside a layer, and a kind whose bounds may change without notice (text follows its
// editing), measure their bounds each time.
TEST(GVShapeLayerRedraw, GraphicsOutsideALayerAndKindsThatKeepNothingMeasureEachTime) {
    struct GrowingText : TestTextGraphic {
        QRectF drawingBounds() const override {
            return GVBoxedShape::drawingBounds().adjusted(0, 0, grow, 0);
        }
        double grow = 0;
    };
    RedrawScene s;
    auto text = std::make_shared<GrowingText>();
    text->setBounds(QRectF(30, 60, 40, 20));
    s.f.layer->insertGraphic(text, 0);
    const QRectF first = text->keptDrawingBounds();
    text->grow = 25;
    EXPECT_EQ(text->keptDrawingBounds(), first.adjusted(0, 0, 25, 0));

    auto loose = std::make_shared<GrowingRectangle>();
    loose->setBounds(QRectF(0, 0, 10, 10));
    const QRectF measured = loose->keptDrawingBounds();
    loose->grow = 7;
    EXPECT_EQ(loose->keptDrawingBounds(), measured.adjusted(0, 0, 7, 0));
}

// A processor chain draws copies of the graphics (bezier copies sharing their path): the originals'
// paths and kept bounds stay as they were, and without the chain again the layer draws them as before.
TEST(GVShapeLayerRedraw, AProcessorChainLeavesTheOriginalsAndTheirKeptBounds) {
    RedrawScene s;
    std::vector<QRectF> before;
    for (const GVGraphicPtr &graphic : s.f.layer->graphics())
        before.push_back(graphic->keptDrawingBounds());
    const QRectF pathBounds = s.bezier->klPathNoCopy()->bounds();
    auto make = [](const char *name) {
        return GVShapeProcessorRegistry::shared().make(QString::fromUtf8(name));
    };
    auto translate = make("GVShapeTranslateProcessor");
    auto rotate = make("GVShapeAttributeProcessor");
    auto scale = make("GVShapeScaleProcessor");
    ASSERT_TRUE(translate && rotate && scale);
    translate->setProcessValue(QVariant::fromValue(ci::CIVector::vectorWithX(25, 10)),
                               QStringLiteral("inputOffset"));
    rotate->setProcessValue(30.0, QStringLiteral("inputRotateAngle"));
    scale->setProcessValue(1.5, QStringLiteral("inputScaleAmount"));
    for (const auto &processor : {translate, rotate, scale})
        s.f.layer->addProcessor(processor);
    ASSERT_TRUE(s.f.layer->CIImage());
    ASSERT_FALSE(s.f.layer->processedShapes().empty());
    for (size_t i = 0; i < s.f.layer->graphics().size(); ++i) {
        EXPECT_EQ(s.f.layer->graphics()[i]->keptDrawingBounds(), before[i]) << i;
        EXPECT_EQ(s.f.layer->graphics()[i]->drawingBounds(), before[i]) << i;
    }
    EXPECT_EQ(s.bezier->klPathNoCopy()->bounds(), pathBounds);

    while (!s.f.layer->processors().empty())
        s.f.layer->removeProcessorAtIndex(0);
    s.f.layer->moveGraphicsByPoint({s.bezier}, QPointF(10, 10));
    expectKeptBoundsMeasured(*s.f.layer, "chain removed");
    EXPECT_LE(s.largestDifferenceFromAWholeRedraw(), 2);
}

// A graphic of a layer is measured once and answers the kept rectangle until it changes.
TEST(GVShapeLayerRedraw, ALayersGraphicIsMeasuredOnceUntilItChanges) {
    RedrawScene s;
    auto growing = std::make_shared<GrowingRectangle>();
    growing->setBounds(QRectF(30, 60, 40, 20));
    s.f.layer->insertGraphic(growing, 0);
    const QRectF first = growing->keptDrawingBounds();
    growing->grow = 9;
    EXPECT_EQ(growing->keptDrawingBounds(), first);
    growing->didChange();
    EXPECT_EQ(growing->keptDrawingBounds(), first.adjusted(0, 0, 9, 0));
}
