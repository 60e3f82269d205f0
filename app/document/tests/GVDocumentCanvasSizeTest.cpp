/*
 * Checks the commands that change the canvas size, whether by resizing, cropping, trimming or
 * expanding, and what happens to layers, guides and rulers along with it. Layer positions are
 * measured with y pointing up from the lower left corner, so growing at the left or bottom shifts
 * the content, while growing at the right or top does not. The tests place layers or guides at
 * known positions, run a command and compare sizes and positions with sums done by hand.
 * AlertRecorder stands in for the user where a command may show an alert.
 */
#include "GeometryTestSupport.h"

#include "document/GVCanvasGuide.h"
#include "foundation/KLAlert.h"

#include <gtest/gtest.h>

namespace {

const ci::CIColor kRed(1, 0, 0, 1);
const ci::CIColor kWhite(1, 1, 1, 1);

// Records the alerts shown while alive; restores the script flag at the end of a test.
struct AlertRecorder {
    AlertRecorder() {
        // The lambda keeps a pointer to this recorder, so the recorder must stay where it is until
        // its destructor has put the old responder back.
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            messages.append(request.messageText);
            return KLAlert::Response{};
        });
    }
    ~AlertRecorder() {
        KLAlert::setAutomaticResponder(std::move(previous));
        // Doing this in the destructor resets the flag even when a failed ASSERT leaves the test
        // early, so later tests do not run in script mode.
        GVDocument::setInScriptCommand(false);
    }
    QStringList messages;
    KLAlert::Responder previous;
};

} // namespace

TEST(GVDocumentCanvasSize, LayersShiftWithTheAnchor) {
    struct Case {
        QSizeF size;
        int anchor;
        QPointF shift;
    };
    // Anchors 10 and 0 split the change in half and cut toward zero: growing by 3 and 1 shifts by
    // 1 and 0, and shrinking by 3 shifts by -1. Anchor 3 passes on the whole growth in both
    // directions, 8 that in x and 1 that in y. The out-of-range values -1 and 11 resize the canvas
    // but shift nothing.
    const std::vector<Case> cases = {
        {{103, 101}, 10, {1, 0}}, {{97, 97}, 0, {-1, -1}},  {{100, 150}, 1, {0, 50}},
        {{100, 150}, 6, {0, 0}},  {{110, 110}, 8, {10, 0}}, {{110, 110}, 3, {10, 10}},
        {{110, 110}, 9, {0, 0}},  {{110, 110}, -1, {0, 0}}, {{110, 110}, 11, {0, 0}},
    };
    for (const Case &c : cases) {
        GeometryDocument d;
        auto layer = d.addSolid("layer", QRectF(10, 10, 20, 20), kRed);
        d.endEvent();
        d->setCanvasSize(c.size, c.anchor);
        EXPECT_EQ(d->canvasSize(), c.size) << c.anchor;
        // topLeft() is simply the frame's x and y, which with y pointing up is the lower left
        // corner.
        EXPECT_EQ(layer->frame().topLeft(), QPointF(10, 10) + c.shift) << "anchor " << c.anchor;
        d.endEvent();
        EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Canvas Resize"));
        d.undo().undo();
        EXPECT_EQ(d->canvasSize(), QSizeF(100, 100)) << c.anchor;
        // Undo brings back both the size and the layer positions. If restoring the size shifted
        // the layers a second time, a shift of 10 would leave the layer at 0 instead of 10.
        EXPECT_EQ(layer->frame().topLeft(), QPointF(10, 10)) << "undo shifts once, anchor " << c.anchor;
        d.undo().redo();
        EXPECT_EQ(layer->frame().topLeft(), QPointF(10, 10) + c.shift) << "redo, anchor " << c.anchor;
    }
}

TEST(GVDocumentCanvasSize, ASizeThatRoundsToTheCurrentOneOrBelowOnePixelDoesNothing) {
    GeometryDocument d;
    d.endEvent();
    const int steps = d.undo().undoCount();
    // 99.5 rounds to the present width of 100, and 0.4 in the next call rounds to 0, which is no
    // valid width. Neither call may leave an undo step, which would otherwise be one that does
    // nothing.
    d->setCanvasSize(QSizeF(99.5, 100), 10);
    d->setCanvasSize(QSizeF(0.4, 100), 10);
    EXPECT_EQ(d->canvasSize(), QSizeF(100, 100));
    d.endEvent();
    EXPECT_EQ(d.undo().undoCount(), steps);
}

TEST(GVDocumentCanvasSize, GuidesAndRulersFollowTheShift) {
    GeometryDocument d;
    auto vertical = d->addGuideAtLocation(40, true);
    auto horizontal = d->addGuideAtLocation(30, false);
    d->setCanvasSize(QSizeF(120, 140), 10);
    // The canvas grows by 20 and 40 around its centre, so the content shifts by (10, 20). A
    // vertical guide follows in x, 40 + 10, and a horizontal one in y, 30 + 20.
    EXPECT_EQ(vertical->location(), 50);
    EXPECT_EQ(horizontal->location(), 50);
    EXPECT_EQ(d.canvas->rulerOffsets, std::vector<QPointF>{QPointF(10, 20)});
    // With false as the third argument the guides stay put. The centred shrink would otherwise
    // have taken the vertical one back to 40.
    d->setCanvasSize(QSizeF(100, 100), 10, false);
    EXPECT_EQ(vertical->location(), 50);
    EXPECT_GE(d.canvas->resizes, 2);
}

TEST(GVDocumentCanvasSize, TheFillColourShowsInTheNewMarginsBeneathTheBottomLayer) {
    GeometryDocument d(10, 10);
    auto bottom = d.addSolid("bottom", QRectF(0, 0, 10, 10), ci::CIColor(1, 0, 0, 0.5));
    const QColor blue(0, 0, 255);
    // Anchor 6 keeps the content at the left, so all 10 new columns form a margin on the right.
    d->setCanvasSize(QSizeF(20, 10), 6, true, {{GVCanvasResizeBottomLayerFillBackgroundColor, blue}});
    const cg::ImageRef pixels = d->newCGImage();
    ASSERT_TRUE(pixels);
    // The old canvas keeps the half-transparent red; the new right margin is blue.
    EXPECT_EQ(pixelAt(pixels, 5, 5), (std::array<int, 4>{128, 0, 0, 128}));
    EXPECT_EQ(pixelAt(pixels, 15, 5), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST(GVDocumentCanvasSize, CropCoversTheRectangleAndMovesGuidesAlongTheirAxis) {
    {
        GeometryDocument d;
        d.addSolid("layer", QRectF(0, 0, 100, 100), kRed);
        d.endEvent();
        // The crop grows outward to whole pixels: 10.2 to 15.3 becomes 10 to 16, and 10.7 to 15.8
        // also becomes 10 to 16, hence 6 by 6.
        d->cropToRect(QRectF(10.2, 10.7, 5.1, 5.1));
        EXPECT_EQ(d->canvasSize(), QSizeF(6, 6));
        d.endEvent();
        EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Crop"));
        d.undo().undo();
        EXPECT_EQ(d->canvasSize(), QSizeF(100, 100));
    }
    {
        GeometryDocument d;
        auto vertical = d->addGuideAtLocation(40, true);
        auto horizontal = d->addGuideAtLocation(40, false);
        // The crop starts at x 10 and y 0, so the vertical guide moves to 40 - 10 = 30 while the
        // horizontal one has nothing to follow.
        d->cropToRect(QRectF(10, 0, 60, 60));
        EXPECT_EQ(vertical->location(), 30);
        EXPECT_EQ(horizontal->location(), 40);
    }
    {
        GeometryDocument d;
        // A rectangle without width is refused with a beep, since it would leave an empty canvas.
        d->cropToRect(QRectF(10, 10, 0, 5));
        EXPECT_EQ(d->canvasSize(), QSizeF(100, 100));
        EXPECT_EQ(d.canvas->beeps, 1);
    }
}

TEST(GVDocumentCanvasSize, AutoCropFrameFallsBackToTheInsetCanvas) {
    GeometryDocument d;
    d.addSolid("layer", QRectF(0, 0, 100, 100), kRed);
    d->placeAutoCropOnCanvas();
    ASSERT_EQ(d.canvas->cropFrames.size(), 1u);
    // The content fills the canvas, so its bounds would offer nothing to crop. The frame is then
    // set in by 16 on each side, leaving 100 - 32 = 68.
    EXPECT_EQ(d.canvas->cropFrames.front(), QRectF(16, 16, 68, 68));
    EXPECT_EQ(d.canvas->notices, QStringList{QStringLiteral("Auto-Crop")});

    GeometryDocument e;
    e.addSolid("layer", QRectF(20, 30, 10, 10), kRed);
    e->placeAutoCropOnCanvas();
    ASSERT_EQ(e.canvas->cropFrames.size(), 1u);
    EXPECT_EQ(e.canvas->cropFrames.front(), QRectF(20, 30, 10, 10));
}

TEST(GVDocumentCanvasSize, TrimOutAFullWidthBandMovesTheContentAboveDown) {
    GeometryDocument d(100, 80);
    auto layer = d.addSolid("upper part", QRectF(0, 50, 100, 30), kRed);
    // The band runs across the full width from y 30 to 50. Taking it out closes the gap
    // vertically: the height falls from 80 to 60 and the layer above drops by 20.
    d.canvas->selection = QRectF(0, 30, 100, 20);
    d->trimOutSelection();
    EXPECT_EQ(d->canvasSize(), QSizeF(100, 60));
    EXPECT_EQ(layer->opaqueFrame(), QRectF(0, 30, 100, 30));
}

TEST(GVDocumentCanvasSize, TrimToEdgesCropsAUniformBorderOrTellsThereIsNothingToTrim) {
    AlertRecorder alerts;
    {
        GeometryDocument d;
        d.addSolid("white", QRectF(0, 0, 100, 100), kWhite);
        d.addSolid("red", QRectF(20, 30, 40, 10), kRed);
        // White reaches every edge and counts as the border, so the canvas shrinks to the red
        // rectangle even though no pixel is transparent.
        d->trimToEdges();
        EXPECT_EQ(d->canvasSize(), QSizeF(40, 10));
        EXPECT_TRUE(alerts.messages.isEmpty());
    }
    for (bool script : {false, true}) {
        GeometryDocument d(40, 30);
        auto noise = d->addNewLayerWithImage(noiseImage(40, 30, 3));
        noise->setOpacity(1);
        d.addSolid("white", QRectF(0, 0, 40, 30), kWhite);
        // This square touches the left and bottom edges and the next one the right and top, so
        // content reaches all four sides and no border can be cut.
        d.addSolid("red", QRectF(0, 0, 10, 10), kRed);
        d.addSolid("red right", QRectF(30, 20, 10, 10), ci::CIColor(0, 1, 0, 1));
        // In a script the outcome is the same but no alert is shown, so that a script is not
        // stopped by one.
        GVDocument::setInScriptCommand(script);
        // The recorder serves both runs, so messages from the run before have to go first.
        alerts.messages.clear();
        d->trimToEdges();
        EXPECT_EQ(d->canvasSize(), QSizeF(40, 30));
        EXPECT_EQ(alerts.messages,
                  script ? QStringList() : QStringList{QStringLiteral("No Transparent Edges")})
            << "script " << script;
    }
}

// A flat photo on white: one opaque layer with a white border (10 px on the left and at the top, 20 px
// on the right, 15 px at the bottom). Trim to Edges keeps what differs from the border colour, not only
// what is opaque, and one undo brings the whole canvas back. A flat image whose edges are not uniform
// has nothing to trim to and says so.
TEST(GVDocumentCanvasSize, TrimToEdgesOfOneOpaqueLayerCutsItsUniformBorder) {
    AlertRecorder alerts;
    {
        GeometryDocument d(100, 80);
        const cg::ImageRef photo =
            seededImage(100, 80, 7, [](uint8_t *rgba, size_t index, std::mt19937 &random) {
                const size_t x = index % 100, y = index / 100;
                const bool inside = x >= 10 && x < 80 && y >= 10 && y < 65;
                for (int c = 0; c < 3; ++c)
                    rgba[c] = inside ? uint8_t(random() % 200) : 255;
                rgba[3] = 255;
            });
        d->addNewLayerWithImage(photo);
        d.endEvent();
        d->trimToEdges();
        EXPECT_TRUE(alerts.messages.isEmpty()) << alerts.messages.join(", ").toStdString();
        EXPECT_EQ(d->canvasSize(), QSizeF(70, 55));
        const cg::ImageRef trimmed = d->newCGImage();
        ASSERT_TRUE(trimmed);
        ASSERT_EQ(trimmed->width(), 70u);
        ASSERT_EQ(trimmed->height(), 55u);
        // Comparing two opposite corners with their places in the photo, (0, 0) with (10, 10) and
        // (69, 54) with (79, 64), shows that the right part was kept and not just the right size.
        EXPECT_EQ(pixelAt(trimmed, 0, 0), pixelAt(photo, 10, 10));
        EXPECT_EQ(pixelAt(trimmed, 69, 54), pixelAt(photo, 79, 64));
        d.endEvent();
        d.undo().undo();
        EXPECT_EQ(d->canvasSize(), QSizeF(100, 80));
        EXPECT_TRUE(samePixels(d->newCGImage(), photo)) << "undo restores the canvas and its pixels";
    }
    {
        GeometryDocument d(40, 30);
        // Random colour right up to the edges leaves no uniform border, and full alpha leaves no
        // transparent one.
        d->addNewLayerWithImage(seededImage(40, 30, 3, [](uint8_t *rgba, size_t, std::mt19937 &random) {
            for (int c = 0; c < 3; ++c)
                rgba[c] = uint8_t(random());
            rgba[3] = 255;
        }));
        alerts.messages.clear();
        d->trimToEdges();
        EXPECT_EQ(d->canvasSize(), QSizeF(40, 30));
        EXPECT_EQ(alerts.messages, QStringList{QStringLiteral("No Transparent Edges")});
    }
}

TEST(GVDocumentCanvasSize, ExpandCanvasToLayersGrowsToHoldTheLayer) {
    GeometryDocument d;
    auto layer = d.addSolid("wide", QRectF(-50, 0, 200, 10), kRed);
    // The layer spans x -50 to 150, so the canvas becomes 200 wide and the content moves right by
    // 50. The height stays 100: the command grows the canvas and does not shrink it to a layer 10
    // high.
    d->expandCanvasToLayers();
    EXPECT_EQ(d->canvasSize(), QSizeF(200, 100));
    EXPECT_EQ(layer->frame().x(), 0);
}

TEST(GVDocumentCanvasSize, ResizeKeepingTheTopMovesLayersWithTheTopEdgeOnly) {
    for (bool keepTop : {true, false}) {
        GeometryDocument d;
        auto layer = d.addSolid("layer", QRectF(10, 80, 10, 20), kRed);
        auto guide = d->addGuideAtLocation(90, false);
        d->resizeDocumentToSize(QSizeF(100, 150), keepTop);
        EXPECT_EQ(d->canvasSize(), QSizeF(100, 150));
        // Keeping the top adds the 50 new rows at the bottom, so the layer rises from 80 to 130
        // and still touches the top edge at 150. Otherwise the rows go on above it and its y stays
        // 80.
        EXPECT_EQ(layer->frame().y(), keepTop ? 130 : 80) << keepTop;
        // Unlike in setCanvasSize with its default arguments, guides do not follow the layers
        // here, even when the top is kept.
        EXPECT_EQ(guide->location(), 90) << "guides stay";
    }
}
