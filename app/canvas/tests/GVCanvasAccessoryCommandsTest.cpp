/*
 * Runs the canvas commands that start accessories (transform, resize a selection, stroke) and
 * checks which maker each one calls, with which layers or frame, and what the user is told.
 * CommandCanvas puts recording makers into the canvas and gathers its notifications. A test then
 * adds and selects layers, calls a command and compares the makers' record, the messages and the
 * canvas's current accessory. The makers hand back recording accessories, so a test can also see
 * how a running one is ended.
 */
#include "InteractionTestSupport.h"

#include "foundation/GVLog.h"
#include "layers/GVGroupLayer.h"
#include "ns/Menu.h"

#include <gtest/gtest.h>

namespace {

// A transform accessory that records how it ends.
class RecordingTransform : public RecordingAccessory {
public:
    // The three transform makers below return this kind, while the stroke maker returns a plain
    // RecordingAccessory, which leaves the flag as the base sets it.
    bool isTransformAccessory() const override { return true; }
};

// The accessory makers, recording what they were asked for.
class RecordingMakers : public RecordingOperations {
public:
    QStringList made;
    // Holds the primary layer first and then the others, in the order the canvas passed them.
    std::vector<std::shared_ptr<GVBitmapLayer>> transformed;
    QRectF perspectiveFrame;
    std::shared_ptr<GVCanvasAccessory>
    makeScaleAndRotateAccessory(GVCanvas *, const TransformedLayer &primary,
                                const std::vector<TransformedLayer> &others) override {
        made << "scale and rotate";
        // Assigning starts the list afresh, so it describes the latest call alone, whereas `made`
        // keeps growing until a test clears it.
        transformed = {primary.layer};
        for (const auto &other : others)
            transformed.push_back(other.layer);
        return std::make_shared<RecordingTransform>();
    }
    std::shared_ptr<GVCanvasAccessory>
    makePerspectiveTransformAccessory(GVCanvas *, const QRectF &frame, const ci::CIImagePtr &,
                                      const std::shared_ptr<GVBitmapLayer> &) override {
        made << "perspective";
        perspectiveFrame = frame;
        return std::make_shared<RecordingTransform>();
    }
    std::shared_ptr<GVCanvasAccessory>
    makeSelectionScaleAndRotateAccessory(GVCanvas *, const std::shared_ptr<GVSelectionMask> &,
                                         const ci::CIImagePtr &) override {
        made << "selection";
        return std::make_shared<RecordingTransform>();
    }
    std::shared_ptr<GVCanvasAccessory> makeStrokeSelectionAccessory(GVCanvas *,
                                                                    const std::shared_ptr<GVBitmapLayer> &,
                                                                    const cg::Path &) override {
        made << "stroke";
        return std::make_shared<RecordingAccessory>();
    }
};

struct CommandCanvas : RoadCanvas {
    CommandCanvas() {
        makers = std::make_shared<RecordingMakers>();
        canvas->setToolOperations(makers);
        // The presenter is static and so shared by every canvas. The lambda holds `this`, which is
        // why the destructor has to take it off again before `messages` goes away.
        GVCanvas::setNotificationPresenter([this](GVCanvas *, const QString &text, int kind) {
            // Kind and text share one string, so a test can match both at once: kind 2 with
            // "Transforming layer" is stored as "2:Transforming layer".
            messages << QString("%1:%2").arg(kind).arg(text);
        });
    }
    ~CommandCanvas() { GVCanvas::setNotificationPresenter(nullptr); }
    // Adds a canvas-sized layer to the base group without selecting it. With `filled` false no
    // pixels are written, and the tests use such a layer as the empty one.
    std::shared_ptr<GVBitmapLayer> addBitmap(bool filled, QRectF opaque = QRectF(0, 0, 40, 30)) {
        auto layer = GVBitmapLayer::layerWithSize(document->canvasSize(), document);
        document->baseGroup()->addLayer(layer);
        if (filled)
            fillLayer(layer, document->canvasSize(), [opaque](int x, int y) {
                // The pixel's centre is tested because QRectF::contains counts the edges as
                // inside. For QRectF(10, 5, 10, 10) the centres 10.5 to 19.5 pass, which fills
                // exactly columns 10 to 19; testing x itself would let column 20 in as well.
                return opaque.contains(QPointF(x + 0.5, y + 0.5)) ? QColor(200, 10, 10) : QColor(0, 0, 0, 0);
            });
        return layer;
    }
    std::shared_ptr<RecordingMakers> makers;
    QStringList messages;
};

} // namespace

TEST(CanvasAccessoryCommands, SelectedLayersTransformTogetherWithoutTheEmptyOne) {
    CommandCanvas w;
    auto a = w.addBitmap(true), empty = w.addBitmap(false), b = w.addBitmap(true);
    w.document->selectLayers({a, empty, b});
    w.document->selectLayer(a);
    w.document->selectLayers({a, empty, b});
    // The cast gives the null a type and so picks the overload that takes a sender object, as
    // opposed to the one with two numbers called further down.
    w.canvas->transformSelection(static_cast<QObject *>(nullptr));
    EXPECT_EQ(w.makers->made.join(","), "scale and rotate");
    ASSERT_EQ(w.makers->transformed.size(), 2u);
    EXPECT_TRUE(std::find(w.makers->transformed.begin(), w.makers->transformed.end(), empty) ==
                w.makers->transformed.end());
    EXPECT_TRUE(w.messages.contains("2:Transforming layers"));
    const auto selected = w.document->selectedLayers();
    // The empty layer leaves the document's own selection too, not just the list given to the
    // maker: three were selected and two remain.
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_TRUE(std::find(selected.begin(), selected.end(), empty) == selected.end());
    ASSERT_TRUE(w.canvas->currentAccessory());

    // Choosing it again applies the running transform and starts nothing, whatever the kind.
    auto running = std::dynamic_pointer_cast<RecordingAccessory>(w.canvas->currentAccessory());
    w.makers->made.clear();
    w.canvas->multiLayerTransformSelection(2, 0, nullptr);
    w.canvas->transformSelection(1, 0, nullptr);
    // One commit for each of the two commands. The second can reach the same accessory because the
    // recorder stays current after its first commit.
    EXPECT_EQ(running->log.count("commit"), 2);
    EXPECT_TRUE(w.makers->made.isEmpty());
}

TEST(CanvasAccessoryCommands, ALockedLayerInASelectedGroupStopsEverything) {
    CommandCanvas w;
    auto group = GVGroupLayer::layerWithSize(w.document->canvasSize(), w.document);
    w.document->baseGroup()->addLayer(group);
    auto inner = GVBitmapLayer::layerWithSize(w.document->canvasSize(), w.document);
    // The lock sits on the layer inside, while only the group gets selected, so the command must
    // look into the group to find it.
    group->addLayer(inner);
    fillLayer(inner, w.document->canvasSize(), [](int, int) { return QColor(1, 2, 3); });
    inner->setLocked(true);
    w.document->selectLayers({group});
    w.canvas->transformSelection(static_cast<QObject *>(nullptr));
    EXPECT_TRUE(w.makers->made.isEmpty());
    ASSERT_FALSE(w.messages.isEmpty());
    // Only the kind is compared, so the wording can change freely. Kind 4 marks the refusal here,
    // where a started transform is announced with kind 2.
    EXPECT_TRUE(w.messages.last().startsWith("4:")) << w.messages.join("|").toStdString();
    EXPECT_FALSE(w.canvas->currentAccessory());
}

TEST(CanvasAccessoryCommands, TheCurrentLayerAloneTakesTheSingleLayerRoad) {
    CommandCanvas w;
    auto layer = w.addBitmap(true, QRectF(10, 5, 10, 10));
    w.document->selectLayer(layer);
    w.canvas->transformSelection(static_cast<QObject *>(nullptr));
    EXPECT_EQ(w.makers->made.join(","), "scale and rotate");
    EXPECT_TRUE(w.messages.contains("2:Transforming layer"));
    // QStringList::contains compares whole entries, so the plural message could not have satisfied
    // the check above, and the singular one does not trip this one.
    EXPECT_FALSE(w.messages.contains("2:Transforming layers"));

    // A perspective transform without a selection starts from the opaque frame.
    w.canvas->setAccessoryWidget(nullptr);
    w.makers->made.clear();
    ns::MenuItem perspective("Perspective Transform");
    // The sender's tag chooses the kind of transform: 1 leads to the perspective maker, while the
    // null sender above led to scale and rotate.
    perspective.setTag(1);
    w.canvas->transformSelection(&perspective);
    EXPECT_EQ(w.makers->made.join(","), "perspective");
    EXPECT_EQ(w.makers->perspectiveFrame, QRectF(10, 5, 10, 10));
}

TEST(CanvasAccessoryCommands, SelectionHandlesStrokingAndEndingTheAccessory) {
    CommandCanvas w;
    w.addBitmap(true);
    w.canvas->beginResizingSelectionWithHandle(3, GVEventPtr());
    EXPECT_TRUE(w.makers->made.isEmpty()) << "no selection";

    // Stroking a shape layer's selection only logs.
    auto shape = std::make_shared<FakeShapeLayer>();
    w.document->baseGroup()->addLayer(shape);
    w.document->selectLayer(shape);
    // Gives the canvas a selection, so that the kind of layer is what stands in the way of
    // stroking.
    w.canvas->constrainSelection(10);
    QString logged;
    // The handler is global and writes to a local string, so the previous one is put back right
    // after the call.
    auto previous = GVSetLogConsoleHandler([&](const QString &message, bool) { logged = message; });
    w.canvas->strokeSelection();
    GVSetLogConsoleHandler(previous);
    EXPECT_EQ(logged, "I can only stroke bitmap layers");
    EXPECT_TRUE(w.makers->made.isEmpty());

    // Starts out false so that a true afterwards proves the call wrote it. No accessory was made
    // in this test, so nothing holds the action up.
    bool goOn = false;
    EXPECT_TRUE(w.canvas->endCurrentAccessoryWidgetForAction("save:", &goOn));
    EXPECT_TRUE(goOn);
}
