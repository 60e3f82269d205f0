/*
 * Checks how layers are aligned and distributed by comparing the frames or moves that result with
 * numbers worked out by hand. AlignFixture puts one FrameLayer per given rectangle into a
 * document, selects them all and ends the event, after which a test calls an alignment command on
 * the document. The command reads opaqueFrame() and answers through moveByOffset(), where the
 * layer records the offset for firstMoves() and shifts the frame that xs() reads. The last test
 * uses real bitmap layers instead.
 */
#include "GeometryTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A layer with a given opaque frame that moves by whole offsets, registering each move for undo.
class FrameLayer : public GVLayer {
public:
    explicit FrameLayer(const QRectF &frame) : frame_(frame) {}
    QRectF opaqueFrame() override { return frame_; }
    void moveByOffset(QPointF offset) override {
        // The undo action calls moveByOffset again with the opposite offset, which registers the
        // reverse in turn, so redo works too. Moves made by undo are therefore also appended to
        // moves.
        registerUndo([offset](GVLayer &self) { self.moveByOffset(-offset); });
        frame_.translate(offset);
        moves.push_back(offset);
    }
    std::vector<QPointF> moves;

private:
    QRectF frame_;
};

struct AlignFixture {
    explicit AlignFixture(const std::vector<QRectF> &frames, double width = 100, double height = 100)
        : d(width, height) {
        std::vector<std::shared_ptr<GVLayer>> selected;
        for (const QRectF &frame : frames) {
            auto layer = std::make_shared<FrameLayer>(frame);
            d->baseGroup()->addLayer(layer);
            // The fixture keeps the FrameLayer type here because selectLayers takes the base type,
            // which has no moves member.
            layers.push_back(layer);
            selected.push_back(layer);
        }
        d->selectLayers(selected);
        // Ending the event keeps the setup apart from the command under test, so one undo later
        // reverts the command alone.
        d.endEvent();
    }
    std::vector<double> xs() const {
        std::vector<double> result;
        for (const auto &layer : layers)
            result.push_back(layer->opaqueFrame().x());
        return result;
    }
    std::vector<QPointF> firstMoves() const {
        std::vector<QPointF> result;
        // A layer that was never moved counts as moved by (0, 0), so the expected lists need not
        // tell "not called" from "called with zero".
        for (const auto &layer : layers)
            result.push_back(layer->moves.empty() ? QPointF(0, 0) : layer->moves.front());
        return result;
    }
    GeometryDocument d;
    std::vector<std::shared_ptr<FrameLayer>> layers;
};

} // namespace

TEST(GVDocumentAlign, EdgesMoveByTruncatedWholePixels) {
    struct Case {
        const char *name;
        std::vector<QRectF> frames;
        std::function<void(GVDocument &)> align;
        std::vector<QPointF> moves;
    };
    // Offsets are whole and cut toward zero. Left edges 10.7 and 30.2 give -20: the target is 10,
    // and 10 - 30.2 = -20.2. A right edge of 90.5 going to 100 moves 9, not 10. Right edges -40
    // and -10 both end at 0, not at the larger -10. Y points up, so a top edge at 30 rises 70 on a
    // canvas 100 high. The empty frame does not pull the vertical centre down, yet it is itself
    // moved there, by 15.
    const std::vector<Case> cases = {
        {"left edges to each other",
         {QRectF(10.7, 0, 5, 5), QRectF(30.2, 0, 5, 5)},
         [](GVDocument &d) { d.alignLayerLeftEdges(); },
         {QPointF(0, 0), QPointF(-20, 0)}},
        {"right edges to 100",
         {QRectF(80, 0, 10.5, 5)},
         [](GVDocument &d) { d.alignLayerRightEdgesX(100); },
         {QPointF(9, 0)}},
        {"right edges to each other at negative x",
         {QRectF(-50, 0, 10, 5), QRectF(-30, 0, 20, 5)},
         [](GVDocument &d) { d.alignLayerRightEdges(); },
         {QPointF(40, 0), QPointF(10, 0)}},
        {"top edges to the canvas",
         {QRectF(0, 10, 5, 20)},
         [](GVDocument &d) { d.alignLayerTopEdgesToCanvas(); },
         {QPointF(0, 70)}},
        {"bottom edges to each other",
         {QRectF(0, 10, 5, 5), QRectF(0, 40, 5, 5)},
         [](GVDocument &d) { d.alignLayerBottomEdges(); },
         {QPointF(0, 0), QPointF(0, -30)}},
        {"horizontal centres",
         {QRectF(0, 0, 10, 10), QRectF(20, 0, 11, 10)},
         [](GVDocument &d) { d.alignLayerHorizontalCenters(); },
         {QPointF(10, 0), QPointF(-10, 0)}},
        {"vertical centres skip empty frames",
         {QRectF(0, 0, 10, 10), QRectF(0, 0, 0, 0), QRectF(0, 20, 10, 11)},
         [](GVDocument &d) { d.alignLayerVerticalCenters(); },
         {QPointF(0, 10), QPointF(0, 15), QPointF(0, -10)}},
    };
    for (const Case &c : cases) {
        AlignFixture f(c.frames);
        c.align(*f.d.document.document);
        EXPECT_EQ(f.firstMoves(), c.moves) << c.name;
    }
}

TEST(GVDocumentAlign, DistributionSpacesCentresEvenly) {
    {
        // Centres 0, 10, 15, 60.
        AlignFixture f(
            {QRectF(-5, 0, 10, 5), QRectF(5, 0, 10, 5), QRectF(10, 0, 10, 5), QRectF(55, 0, 10, 5)});
        // The outer centres 0 and 60 stay and the inner ones are spaced by 60 / 3 = 20, giving
        // centres 0, 20, 40, 60. Every frame is 10 wide, so x is the centre less 5.
        f.d->alignLayerHorizontalDistributeCenter();
        EXPECT_EQ(f.xs(), (std::vector<double>{-5, 15, 35, 55}));
        EXPECT_TRUE(f.d.canvas->notices.isEmpty());
        f.d.endEvent();
        f.d.undo().undo();
        EXPECT_EQ(f.xs(), (std::vector<double>{-5, 5, 10, 55})) << "one undo puts all back";
    }
    {
        // Centres 0, 7, 10, listed out of order.
        AlignFixture f({QRectF(5, 0, 10, 5), QRectF(-5, 0, 10, 5), QRectF(2, 0, 10, 5)});
        // Order comes from position, not from the selection: the layer with centre 7 is the middle
        // one and goes to 5, so its x becomes 0.
        f.d->alignLayerHorizontalDistributeCenter();
        EXPECT_EQ(f.xs(), (std::vector<double>{5, -5, 0}));
    }
    {
        // A single layer is centred on the canvas instead. Width 101 has its centre at 50.5, the
        // layer's is at 5, and the move of 45.5 is cut to 45, which puts the centre at 50.
        AlignFixture f({QRectF(0, 0, 10, 4)}, 101, 80);
        f.d->alignLayerHorizontalDistributeCenter();
        EXPECT_EQ(f.layers.front()->opaqueFrame().center().x(), 50);
        EXPECT_EQ(f.d.canvas->notices,
                  QStringList{QStringLiteral("Less than three layers selected, using canvas bounds")});
        EXPECT_EQ(f.d.canvas->kinds, std::vector<int>{2});
        f.d->alignLayerVerticalDistributeCenter();
        EXPECT_EQ(f.layers.front()->opaqueFrame().center().y(), 40);
    }
}

TEST(GVDocumentAlign, ADeclinedUnlockMovesNoLayer) {
    AlignFixture f({QRectF(10, 0, 5, 5), QRectF(30, 0, 5, 5), QRectF(50, 0, 5, 5)});
    // One locked layer is enough to hold back the whole command: the unlocked layers would
    // otherwise go to x 0 with it.
    f.layers.back()->setLocked(true);
    f.d->alignLayerLeftEdgesToCanvas();
    f.d->alignLayerHorizontalDistributeCenter();
    EXPECT_EQ(f.xs(), (std::vector<double>{10, 30, 50}));
}

TEST(GVDocumentAlign, BitmapLayersAlignByTheirContent) {
    GeometryDocument d;
    auto a = d.addSolid("a", QRectF(10, 10, 10, 10), ci::CIColor(1, 0, 0, 1));
    auto b = d.addSolid("b", QRectF(40, 60, 10, 10), ci::CIColor(1, 0, 0, 1));
    d->selectLayers({a, b});
    d->alignLayerTopEdgesToCanvas();
    // The top edge lands on the canvas height of 100, so a layer 10 high gets y 90 whatever its
    // height on the canvas was before.
    EXPECT_EQ(a->opaqueFrame(), QRectF(10, 90, 10, 10));
    EXPECT_EQ(b->opaqueFrame(), QRectF(40, 90, 10, 10));
}
