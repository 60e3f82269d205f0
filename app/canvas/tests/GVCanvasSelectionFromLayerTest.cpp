#include "InteractionTestSupport.h"

#include "bezier/KLBezierPath.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"

#include <gtest/gtest.h>

namespace {

// Counts the calls and selects nothing, so a test can tell a select-all passed to the layer from
// one done by the canvas.
class SelectAllLayer : public GVBitmapLayer {
public:
    int selectAlls = 0;
    void selectAll() override { ++selectAlls; }
};

// Keeps the frame of each requested crop and returns a real accessory object, as the canvas
// expects one back.
class CropMaker : public RecordingOperations {
public:
    std::vector<QRectF> crops;
    std::shared_ptr<GVCanvasAccessory> makeCropAccessory(GVCanvas *, const QRectF &frame) override {
        crops.push_back(frame);
        return std::make_shared<RecordingAccessory>();
    }
};

// Inserts the new layers it is asked for.
class LayerWindow : public RoadWindow {
public:
    std::vector<int> indexes;
    std::shared_ptr<GVLayer> addNewLayerAtIndex(int index, const std::shared_ptr<GVGroupLayer> &group,
                                                const ci::CIImagePtr &image) override {
        indexes.push_back(index);
        auto layer = GVBitmapLayer::layerWithSize(doc->canvasSize(), doc);
        layer->setCIImage(image);
        // The layer goes in at exactly the requested index, so the order of the base group shows
        // whether the canvas asked for the right place.
        group->addLayer(layer, size_t(index));
        return layer;
    }
};

// Adds a layer on top of the base group that is blue inside the rectangle and transparent
// elsewhere. Pixels are tested at their centres: for x from 10 to 20, pixel 10 (10.5) is in and
// pixel 20 (20.5) is out, which gives exactly ten columns. An empty rectangle contains no point
// and leaves the layer fully transparent.
std::shared_ptr<GVBitmapLayer> layerWithOpaqueRect(RoadCanvas &w, QRectF opaque) {
    auto layer = GVBitmapLayer::layerWithSize(w.document->canvasSize(), w.document);
    w.document->baseGroup()->addLayer(layer);
    fillLayer(layer, w.document->canvasSize(), [opaque](int x, int y) {
        return opaque.contains(QPointF(x + 0.5, y + 0.5)) ? QColor(0, 0, 255) : QColor(0, 0, 0, 0);
    });
    return layer;
}

} // namespace

TEST(CanvasSelectionFromLayer, ALayersVisiblePixelsBecomeTheSelection) {
    RoadCanvas w;
    int posted = 0;
    ns::ScopedObserver observer(
        ns::NotificationCenter::defaultCenter(),
        ns::NotificationCenter::defaultCenter().addObserverForName(
            GVCanvasSelectionDidChangeNotification, nullptr, [&](const ns::Notification &) { ++posted; }));
    auto layer = layerWithOpaqueRect(w, QRectF(10, 5, 10, 10));
    w.canvas->makeSelectionMaskFromLayer(layer);
    EXPECT_TRUE(w.canvas->hasSelection());
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(10, 5, 10, 10));
    EXPECT_TRUE(w.canvas->shouldRestrictToSelection());

    auto empty = layerWithOpaqueRect(w, QRectF());
    // Reset here so that the count below belongs to the empty layer and not to the first
    // selection.
    posted = 0;
    w.canvas->makeSelectionMaskFromLayer(empty);
    EXPECT_FALSE(w.canvas->hasSelection());
    EXPECT_GE(posted, 1) << "the change is posted even when nothing is selected";
}

TEST(CanvasSelectionFromLayer, SelectAllGoesToTheCropToolTheOneLayerOrTheCanvas) {
    RoadCanvas w;
    auto crops = std::make_shared<CropMaker>();
    w.canvas->setToolOperations(crops);
    auto a = std::make_shared<SelectAllLayer>();
    // This layer is made without layerWithSize(), so it needs its size set by hand.
    a->setSize(w.document->canvasSize());
    w.document->baseGroup()->addLayer(a);
    auto b = layerWithOpaqueRect(w, QRectF(0, 0, 5, 5));

    // With this tool, select all asks for a crop accessory over the whole 40 × 30 canvas and does
    // not reach a layer.
    w.road.toolTag = 23;
    w.canvas->selectAll();
    ASSERT_EQ(crops->crops.size(), 1u);
    EXPECT_EQ(crops->crops[0], QRectF(0, 0, 40, 30));
    // Takes the crop accessory away before the next tool is tried.
    w.canvas->setAccessoryWidget(nullptr);

    w.road.toolTag = 16;
    w.document->selectLayer(a);
    w.canvas->selectAll();
    EXPECT_EQ(a->selectAlls, 1);
    EXPECT_FALSE(w.canvas->hasSelection());

    // With two layers selected there is no single layer to pass the command to. The count stays at
    // 1 and the canvas selects its full bounds itself.
    w.document->selectLayers({a, b});
    w.canvas->selectAll();
    EXPECT_EQ(a->selectAlls, 1);
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(0, 0, 40, 30));
}

TEST(CanvasSelectionFromLayer, TheSubjectIsSelectedAndCopiedAboveItsLayerInOneStep) {
    RoadCanvas w;
    LayerWindow window;
    window.doc = w.document;
    w.canvas->setWindowInterface(&window);
    auto below = layerWithOpaqueRect(w, QRectF(0, 0, 40, 30));
    auto source = layerWithOpaqueRect(w, QRectF(0, 0, 40, 30));
    source->setLayerName("Photo");
    layerWithOpaqueRect(w, QRectF(0, 0, 1, 1));

    // Without the model the commands end at once.
    GVCanvas::subjectMaskHook() = nullptr;
    w.canvas->makeSubjectSelectionFromLayer(source);
    EXPECT_FALSE(w.canvas->hasSelection());

    QStringList titles;
    GVCanvas::subjectMaskHook() = [&](const std::shared_ptr<GVBitmapLayer> &, const QString &title,
                                      std::function<void(const ci::CIImagePtr &, bool)> handler) {
        titles << title;
        // White over opaque black: alpha is 1 across the whole image, so the brightness has to
        // decide what is selected. Were alpha used, the bounds would be the full 40 × 30.
        const auto white =
            ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))->imageByCroppingToRect(QRectF(5, 5, 10, 10));
        handler(white->imageByCompositingOverImage(ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1))
                                                       ->imageByCroppingToRect(QRectF(0, 0, 40, 30))),
                false);
        return true;
    };
    w.canvas->makeSubjectSelectionFromLayer(source);
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(5, 5, 10, 10));

    w.document->undoManager()->removeAllActions();
    w.canvas->makeNewLayerFromSubjectOnLayer(source);
    // The source sits at index 1 between the two other layers, so directly above it is index 2,
    // and the layer that was there moves up to 3.
    ASSERT_EQ(window.indexes, std::vector<int>{2});
    const auto &layers = w.document->baseGroup()->layers();
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[2]->layerName(), "Photo (Subject)");
    EXPECT_EQ(layers[1], source);
    // Each of the two commands asked the hook for a mask once; the call made without a hook added
    // nothing.
    EXPECT_EQ(titles.size(), 2);
    // The hook captures the local titles list and has to go before that list does.
    GVCanvas::subjectMaskHook() = nullptr;
    // The window was declared after the canvas fixture and is destroyed before it, so the canvas
    // must stop pointing to it here.
    w.canvas->setWindowInterface(&w.road);
    (void)below;
}

namespace {
// Gives the canvas a fake shape layer when it asks for a new one, and puts it in the base group as
// a real window would.
class ShapeWindow : public RoadWindow {
public:
    std::shared_ptr<GVLayer> addNewShapeLayer() override {
        auto layer = std::make_shared<FakeShapeLayer>();
        doc->baseGroup()->addLayer(layer);
        return layer;
    }
};
} // namespace

TEST(CanvasSelectionFromLayer, SelectionsBecomeShapeGraphics) {
    RoadCanvas w;
    ShapeWindow window;
    window.doc = w.document;
    w.canvas->setWindowInterface(&window);
    std::vector<std::pair<std::shared_ptr<GVLayer>, QRectF>> added;
    GVCanvas::addBezierPathHook() = [&](const std::shared_ptr<GVLayer> &layer, const cg::Path &path) {
        added.push_back({layer, path.bounds()});
    };
    // A pixel selection is traced into a new shape layer.
    w.addRecordingLayer();
    // The square in 40 × 30 has sides of 30 and starts at x = (40 − 30) / 2 = 5, which is the
    // rectangle expected from the trace.
    w.canvas->constrainSelection(10);
    // Removes the vector path and leaves the pixels, so the conversion has to trace the mask.
    w.canvas->selectionMaskLayer()->clearSelectionPath();
    w.canvas->convertSelectionToShape();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(added[0].first->isShape());
    EXPECT_EQ(added[0].second, QRectF(5, 0, 30, 30));

    // A vector selection's two separate parts go to the current shape layer as two graphics.
    added.clear();
    auto shapes = window.addNewShapeLayer();
    // The current layer is now a shape layer, so the graphics go into it and no new layer is
    // requested.
    w.document->selectLayer(shapes);
    cg::Path two = cg::Path::bezierPathWithRect(QRectF(0, 0, 5, 5));
    two.appendBezierPathWithRect(QRectF(10, 10, 5, 5));
    w.canvas->selectionMaskLayer()->setSelectionPathBuildup(KLBezierPath::KLBezierPathWithPath(two));
    w.canvas->convertSelectionToShape();
    // The rectangles do not touch, so the hook is called once for each instead of once for the
    // combined path.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].first, shapes);
    GVCanvas::addBezierPathHook() = nullptr;
    w.canvas->setWindowInterface(&w.road);
}
