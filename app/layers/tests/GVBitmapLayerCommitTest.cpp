/*
 * Checks that a bitmap layer's live pixels, committed copy, undo history and change announcements
 * stay in step. The usual path is to paint into the drawable buffer, commit a rectangle, and
 * compare the committed pixels before and after undo. Later tests cover growing to the canvas,
 * replacing the image, creating and moving layers, and lending the drawing context to a plug-in.
 * Where set-up leaves undo steps behind, tests run pending events and empty the history before the
 * change they measure.
 */
#include "GVBitmapLayerTestSupport.h"
#include "io/ImageTypes.h"
#include "layers/GVDrawingContext.h"
#include "ns/UserDefaults.h"

#include <QThread>
#include <atomic>
#include <thread>

using namespace accumulator_test;

namespace {

// Counts change announcements of one layer.
struct ChangeCounter {
    // The observer's closure captures this, so the destructor has to remove it before the counter
    // goes away. Passing the layer as the sender leaves out announcements from other layers.
    explicit ChangeCounter(const GVLayer *layer) {
        token = ns::NotificationCenter::defaultCenter().addObserverForName(
            GVLayerChangeNotification, layer, [this](const ns::Notification &) { ++count; });
    }
    ~ChangeCounter() { ns::NotificationCenter::defaultCenter().removeObserver(token); }
    ns::ObserverToken token;
    int count = 0;
};

// Sets a preference for the scope of a test.
struct PreferenceScope {
    PreferenceScope(const QString &key, const QVariant &value) : key(key) {
        ns::UserDefaults::standardUserDefaults().setObject(value, key);
    }
    // Removes the key instead of restoring an earlier value, so a nested scope on the same key
    // would end the outer one too.
    ~PreferenceScope() { ns::UserDefaults::standardUserDefaults().removeObjectForKey(key); }
    QString key;
};

} // namespace

TEST(GVBitmapLayerCommit, FractionalRectangleIsRoundedOutForTheUndoSnapshot) {
    BitmapFixture f;
    paint(*f.layer, QRectF(10, 5, 1, 3), 1, 0, 0);
    // Drops frames recorded during set-up, so the size check below counts those of the commit
    // alone.
    f.document->snapshotFrames.clear();
    ASSERT_TRUE(recordsStep(f.undo(),
                            [&] { f.layer->commitFrameOfDrawableAccumulator(QRectF(10.2, 5.0, 0.4, 3.0)); }));
    ASSERT_EQ(f.document->snapshotFrames.size(), 1u);
    // The x range 10.2 to 10.6 grows outwards to 10 and 11, giving a width of 1. The y range 5 to
    // 8 is already whole.
    EXPECT_EQ(f.document->snapshotFrames[0], QRectF(10, 5, 1, 3));
    EXPECT_TRUE(near(committedPixel(*f.layer, 10, 5), kRed));
}

TEST(GVBitmapLayerCommit, EmptyOrOutsideRectanglesRecordAndAnnounceNothing) {
    BitmapFixture f;
    ChangeCounter changes(f.layer.get());
    // One rectangle has no width, one lies past the far corner, and one ends at x = -10, left of
    // the layer.
    for (const QRectF &rect : {QRectF(5, 5, 0, 10), QRectF(100, 100, 10, 10), QRectF(-20, 0, 10, 10)}) {
        EXPECT_FALSE(recordsStep(f.undo(), [&] { f.layer->commitFrameOfDrawableAccumulator(rect); }))
            << rect.x();
    }
    EXPECT_EQ(changes.count, 0);
}

// The pair holds the mode and the surfaces flag that are handed to BitmapFixture.
class GVBitmapLayerDepthTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(GVBitmapLayerDepthTest, DrawCommitUndoRedoUndoAlternatesExactly) {
    const auto [mode, surfaces] = GetParam();
    BitmapFixture f(QSizeF(20, 16), QSizeF(100, 80), mode, surfaces);
    // The blue ground is committed and its undo step cleared, so undoing the red paint has a known
    // state to return to and is the sole step in the history.
    paint(*f.layer, QRectF(0, 0, 20, 16), 0, 0, 1);
    f.layer->commitFrameOfDrawableAccumulator(QRectF(0, 0, 20, 16));
    QCoreApplication::processEvents();
    f.undo().removeAllActions();

    const QRectF changed(4, 3, 6, 5);
    paint(*f.layer, changed, 1, 0, 0);
    ASSERT_TRUE(recordsStep(f.undo(), [&] { f.layer->commitFrameOfDrawableAccumulator(changed, "Paint"); }));
    EXPECT_EQ(f.document->lastActionName, QString("Paint"));

    auto expectState = [&](const Pixel &inside, const char *when) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                // The pixel centre is tested because QRectF::contains accepts points on the edge.
                // The change spans x 4 to 10, so corner x = 10 would wrongly count as inside,
                // while centre 10.5 does not.
                const bool in = changed.contains(QPointF(x + 0.5, y + 0.5));
                const Pixel want = in ? inside : kBlue;
                // The tolerance is zero, so a value that drifts slightly on its way through a
                // snapshot fails. A failed ASSERT leaves just this lambda; the states that follow
                // are still checked.
                ASSERT_TRUE(near(committedPixel(*f.layer, x, y), want, 0.0f))
                    << when << " committed " << x << "," << y;
                ASSERT_TRUE(near(livePixel(*f.layer, x, y), want, 0.0f)) << when << " live " << x << "," << y;
            }
    };
    expectState(kRed, "after commit");
    f.undo().undo();
    expectState(kBlue, "after undo");
    f.undo().redo();
    expectState(kRed, "after redo");
    // The second undo depends on what the redo stored, so it shows that redo registers a working
    // inverse.
    f.undo().undo();
    expectState(kBlue, "after second undo");
}

// Three modes with two surface settings give six runs.
INSTANTIATE_TEST_SUITE_P(Depths, GVBitmapLayerDepthTest,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(false, true)));

TEST(GVBitmapLayerCommit, SkipUndoStillRefreshesTheCommittedCopy) {
    BitmapFixture f;
    PreferenceScope skip(QStringLiteral("skipUndo"), true);
    ChangeCounter changes(f.layer.get());
    paint(*f.layer, QRectF(0, 0, 5, 5), 0, 1, 0);
    EXPECT_FALSE(
        recordsStep(f.undo(), [&] { f.layer->commitFrameOfDrawableAccumulator(QRectF(0, 0, 5, 5)); }));
    // The change is still announced once, although no undo step was recorded.
    EXPECT_EQ(changes.count, 1);
    // No stroke is lost: saving and the public picture read the committed copy.
    EXPECT_TRUE(near(committedPixel(*f.layer, 2, 2), kGreen));
}

TEST(GVBitmapLayerCommit, IgnoreUndoContextRefreshesWithoutAStep) {
    BitmapFixture f;
    // Pushed before the commit and popped right after it, so that the ignore setting does not
    // reach later tests on the context stack.
    GVDrawingContext::push()->setIgnoreUndo(true);
    paint(*f.layer, QRectF(0, 0, 5, 5), 0, 1, 0);
    // The result is kept in a variable so the context can be popped before anything is checked.
    const bool recorded =
        recordsStep(f.undo(), [&] { f.layer->commitFrameOfDrawableAccumulator(QRectF(0, 0, 5, 5)); });
    GVDrawingContext::pop();
    EXPECT_FALSE(recorded);
    EXPECT_TRUE(near(committedPixel(*f.layer, 2, 2), kGreen));
}

TEST(GVBitmapLayerCommit, WholeImageChangeUndoesAndKeepsPosition) {
    BitmapFixture f(QSizeF(8, 8));
    // A position away from the origin, so that a replacement or undo that reset it would show up
    // below.
    f.layer->setDrawDelta(QPointF(3, 4));
    paint(*f.layer, QRectF(0, 0, 8, 8), 1, 0, 0);
    f.layer->commitFrameOfDrawableAccumulator(QRectF(0, 0, 8, 8));
    QCoreApplication::processEvents();
    f.undo().removeAllActions();

    auto blue =
        GVImageAccumulator::initWithExtent(QRectF(0, 0, 8, 8), ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    blue->setImage(solid(0, 0, 1, 1));
    ASSERT_TRUE(recordsStep(f.undo(), [&] {
        // The snapshot's rectangle is in the layer's own coordinates, starting at (0, 0), and so
        // says nothing about the layer's place on the canvas.
        f.layer->changeGVImage(GVBitmapSnapshot::inMemory(blue->CGImage(), QRectF(0, 0, 8, 8)));
    }));
    EXPECT_TRUE(near(committedPixel(*f.layer, 4, 4), kBlue));
    f.undo().undo();
    EXPECT_TRUE(near(committedPixel(*f.layer, 4, 4), kRed));
    EXPECT_EQ(f.layer->drawDelta(), QPointF(3, 4));
    EXPECT_EQ(f.layer->size(), QSizeF(8, 8));
}

TEST(GVBitmapLayerCommit, EightToSixteenBitKeepsTheValues) {
    BitmapFixture f(QSizeF(4, 4));
    // These components are whole 8-bit levels: 51, 102, 153 and 255. The crop is needed because a
    // solid image has no bounds of its own.
    f.layer->drawableAccumulator()->setImage(
        solid(0.2, 0.4, 0.6, 1.0)->imageByCroppingToRect(QRectF(0, 0, 4, 4)));
    f.layer->commitFrameOfDrawableAccumulator(QRectF(0, 0, 4, 4));
    const Pixel before = committedPixel(*f.layer, 1, 1);

    // The order matters: the layer is told while the document still has the old mode, then the
    // document switches, then the layer converts its buffers.
    f.layer->willChangeBitDepthModeTo(1);
    f.document->mode = 1;
    f.layer->setBitDepthMode(1);
    // The conversion leaves no undo buffer behind, yet the committed pixel read below must still
    // have the old value.
    EXPECT_FALSE(f.layer->hasUndoAccumulator());
    EXPECT_EQ(f.layer->drawableAccumulator()->format(), ci::CIFormat::RGBAh);
    // The tolerance is about half an 8-bit step (1/255 is roughly 0.0039), so being off by one
    // level fails.
    EXPECT_TRUE(near(livePixel(*f.layer, 1, 1), before, 0.002f));
    EXPECT_TRUE(near(committedPixel(*f.layer, 1, 1), before, 0.002f));
}

// ---- Extent ------------------------------------------------------------------------------------------

struct DeltaCase {
    QSizeF size;
    QPointF delta;
    // In canvas coordinates, as returned by frame() after the commit.
    QRectF expectedFrame;
};

TEST(GVBitmapLayerExtent, CommitDeltaCoversTheCanvasKeepingPixelsInPlace) {
    // The expected frame is the union of the layer's frame and the 400 by 300 canvas. In the last
    // case x runs from -50 to 400, a width of 450, and y from -20 to 300, a height of 320. The
    // second layer already covers the canvas and keeps its frame.
    const DeltaCase cases[] = {
        {QSizeF(100, 100), QPointF(50, 50), QRectF(0, 0, 400, 300)},
        {QSizeF(600, 300), QPointF(-100, 0), QRectF(-100, 0, 600, 300)},
        {QSizeF(200, 100), QPointF(-50, -20), QRectF(-50, -20, 450, 320)},
    };
    for (const DeltaCase &c : cases) {
        BitmapFixture f(c.size, QSizeF(400, 300));
        f.layer->setDrawDelta(c.delta);
        paint(*f.layer, QRectF(0, 0, 1, 1), 1, 0, 0); // the layer's bottom-left pixel
        f.layer->commitFrameOfDrawableAccumulator(QRectF(0, 0, 1, 1));
        QCoreApplication::processEvents();
        f.undo().removeAllActions();

        // The explicit group gathers whatever commitDelta registers into one step, which the
        // single undo below relies on.
        f.undo().beginUndoGrouping();
        f.layer->commitDelta();
        f.undo().endUndoGrouping();
        EXPECT_EQ(f.layer->frame(), c.expectedFrame);
        // The red pixel stays at the old delta on the canvas, but its place in the layer shifts as
        // the layer grows. For delta (50, 50) it moves from (0, 0) to (50, 50); for (-50, -20) it
        // stays at (0, 0).
        const QPointF red = f.layer->translateCanvasPointToLayerPoint(c.delta);
        EXPECT_TRUE(near(committedPixel(*f.layer, int(red.x()), int(red.y())), kRed)) << c.delta.x();

        // A layer that already covers the canvas has no growth to undo, so this part is left out
        // for it.
        if (c.expectedFrame != QRectF(c.delta, c.size)) {
            f.undo().undo();
            EXPECT_EQ(f.layer->frame(), QRectF(c.delta, c.size));
            EXPECT_TRUE(near(committedPixel(*f.layer, 0, 0), kRed));
            EXPECT_FALSE(f.undo().canUndo());
        }
    }
}

TEST(GVBitmapLayerExtent, CanvasResizeNoLargerThanTheLayerLeavesItAlone) {
    // The layer is larger than the canvas in both directions, so there is nothing to grow.
    BitmapFixture f(QSizeF(120, 90), QSizeF(100, 80));
    f.layer->canvasDidResize();
    EXPECT_EQ(f.layer->frame(), QRectF(0, 0, 120, 90));
}

// ---- Replacing the image -----------------------------------------------------------------------------

TEST(GVBitmapLayerSetImage, FractionalExtentRoundsOutAndMovesTheLayer) {
    BitmapFixture f;
    // The x range 10.5 to 110.5 rounds out to 10 and 111, a width of 101. The y range 20.25 to
    // 70.25 becomes 20 to 71, a height of 51. The rounded origin becomes the draw delta.
    const QRectF extent(10.5, 20.25, 100, 50);
    f.layer->setCIImage(solid(1, 0, 0, 1)->imageByCroppingToRect(extent));
    EXPECT_EQ(f.layer->size(), QSizeF(101, 51));
    EXPECT_EQ(f.layer->drawDelta(), QPointF(10, 20));
    // A single undo brings back both the size and the position.
    f.undo().undo();
    EXPECT_EQ(f.layer->size(), QSizeF(40, 30));
    EXPECT_EQ(f.layer->drawDelta(), QPointF(0, 0));
}

TEST(GVBitmapLayerSetImage, NilAndSubPixelImagesBecomeOneClearPixelAtTheOrigin) {
    for (const ci::CIImagePtr &image :
         {ci::CIImagePtr(), solid(1, 0, 0, 1)->imageByCroppingToRect(QRectF(3, 3, 0.5, 0.5))}) {
        BitmapFixture f;
        // A non-zero start shows that the position is reset too. The small image is red and would
        // round out to a whole pixel at (3, 3), yet it is treated like a nil image and leaves a
        // clear pixel.
        f.layer->setDrawDelta(QPointF(7, 9));
        f.layer->setCIImage(image);
        EXPECT_EQ(f.layer->frame(), QRectF(0, 0, 1, 1));
        EXPECT_TRUE(near(committedPixel(*f.layer, 0, 0), kClear));
    }
}

TEST(GVBitmapLayerSetImage, ImageAtTheOwnExtentKeepsSizeAndMovesToOrigin) {
    BitmapFixture f;
    f.layer->setDrawDelta(QPointF(5, 6));
    // The new image starts at (0, 0), and that origin replaces the old delta of (5, 6) even though
    // the size is unchanged.
    f.layer->setCIImage(solid(0, 1, 0, 1)->imageByCroppingToRect(QRectF(0, 0, 40, 30)));
    EXPECT_EQ(f.layer->frame(), QRectF(0, 0, 40, 30));
    // The pixel in the far corner shows that the new image reaches the whole layer.
    EXPECT_TRUE(near(committedPixel(*f.layer, 39, 29), kGreen));
}

TEST(GVBitmapLayerSetImage, InfiniteImageFillsTheLayerAndCanvasUnion) {
    BitmapFixture f(QSizeF(40, 30), QSizeF(100, 80));
    // The layer now covers x from -10 to 30 and the canvas x from 0 to 100, so the union is 110
    // wide. An unbounded image has no extent to take a size from, so that union sets it.
    f.layer->setDrawDelta(QPointF(-10, 0));
    f.layer->setCIImage(solid(0, 1, 0, 1));
    EXPECT_EQ(f.layer->frame(), QRectF(-10, 0, 110, 80));
}

TEST(GVBitmapLayerSetImage, TrimOutFrameRemovesAHorizontalBand) {
    BitmapFixture f(QSizeF(20, 200), QSizeF(20, 200));
    paint(*f.layer, QRectF(0, 100, 20, 10), 1, 0, 0);
    paint(*f.layer, QRectF(0, 110, 20, 90), 0, 0, 1);
    f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
    // Rows 100 to 109 go and the 90 blue rows above move down by 10. They now fill rows 100 to
    // 189, and the top ten rows are left clear so the height stays 200.
    f.layer->trimOutFrame(QRectF(0, 100, 20, 10));
    EXPECT_EQ(f.layer->size(), QSizeF(20, 200));
    EXPECT_TRUE(near(committedPixel(*f.layer, 5, 100), kBlue));
    EXPECT_TRUE(near(committedPixel(*f.layer, 5, 195), kClear));
}

TEST(GVBitmapLayerSetImage, ReplaceByNameIgnoresOtherNamesSilently) {
    BitmapFixture f;
    f.layer->setLayerName("photo");
    // Starts after the layer is named, so the capture covers just the replacement that is expected
    // to stay silent.
    LogCapture log;
    EXPECT_FALSE(
        recordsStep(f.undo(), [&] { f.layer->replaceImageFrameWithImage(solid(1, 0, 0, 1), "other"); }));
    EXPECT_TRUE(log.lines().isEmpty());
}

// ---- Factories ---------------------------------------------------------------------------------------

TEST(GVBitmapLayerFactories, CIImageOriginMovesIntoTheDrawDelta) {
    auto document = BitmapTestDocument::make();
    // The image's origin is added to the given point: (30, 40) plus (5, 5) gives (35, 45). Inside
    // the buffer the pixels then start at (0, 0).
    auto layer = GVBitmapLayer::layerWithCIImage(
        solid(1, 0, 0, 1)->imageByCroppingToRect(QRectF(30, 40, 10, 10)), QPointF(5, 5), document);
    EXPECT_EQ(layer->frame(), QRectF(35, 45, 10, 10));
    EXPECT_TRUE(near(pixelAt(*layer->drawableAccumulator(), 0, 0), kRed));
    EXPECT_FALSE(document->undoManager()->canUndo());
    // No fixture owns this document, so the test closes it itself.
    document->close();
}

TEST(GVBitmapLayerFactories, NewLayerHasNoBuffersAndNoUndo) {
    auto document = BitmapTestDocument::make();
    auto layer = GVBitmapLayer::layerWithSize(QSizeF(10, 10), document);
    // A layer made from a size alone holds no pixel buffer yet; this is checked before anything
    // asks for one.
    EXPECT_FALSE(layer->hasAccumulator());
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_EQ(layer->uti(), io::kTypeTIFF);
    document->close();
}

// ---- Position ------------------------------------------------------------------------------------------

TEST(GVBitmapLayerPosition, DrawDeltaFloorsAndIgnoresRepeats) {
    BitmapFixture f;
    // Flooring goes towards minus infinity, so -3.2 becomes -4 and not -3.
    ASSERT_TRUE(recordsStep(f.undo(), [&] { f.layer->setDrawDelta(QPointF(10.7, -3.2)); }));
    EXPECT_EQ(f.layer->drawDelta(), QPointF(10, -4));
    EXPECT_EQ(f.layer->xdelta(), 10);
    EXPECT_EQ(f.layer->ydelta(), -4);
    ChangeCounter changes(f.layer.get());
    // These values floor to the same (10, -4), so the call is a repeat and must leave neither an
    // undo step nor an announcement.
    EXPECT_FALSE(recordsStep(f.undo(), [&] { f.layer->setDrawDelta(QPointF(10.2, -3.9)); }));
    EXPECT_EQ(changes.count, 0);
    f.layer->setDrawDeltas("{-3, 2}");
    EXPECT_EQ(f.layer->xdelta(), -3);
}

TEST(GVBitmapLayerPosition, ADragIsOneUndoableMove) {
    BitmapFixture f;
    ASSERT_TRUE(recordsStep(f.undo(), [&] {
        f.layer->beginChangeTransaction();
        // Offsets are measured from where the transaction began and are not added up: the layer
        // ends at x = 12, not 27.
        for (QPointF offset : {QPointF(5, 0), QPointF(10, 0), QPointF(12, 3)})
            f.layer->moveByDirectDelta(offset);
        EXPECT_EQ(f.layer->drawDelta(), QPointF(12, 3));
        // While the transaction is open, frameOrigin still gives the starting place although
        // drawDelta already follows the mouse.
        EXPECT_EQ(f.layer->frameOrigin(), QPointF(0, 0));
        f.layer->commitChangeTransaction();
    }));
    EXPECT_EQ(f.layer->drawDelta(), QPointF(12, 3));
    f.undo().undo();
    EXPECT_EQ(f.layer->drawDelta(), QPointF(0, 0));
}

TEST(GVBitmapLayerPosition, CoordinateConversions) {
    BitmapFixture f;
    // Canvas to layer subtracts the delta, so (15, 20) becomes (5, 10). Layer to canvas adds it,
    // so (1, 2) becomes (11, 12).
    f.layer->setDrawDelta(QPointF(10, 10));
    EXPECT_EQ(f.layer->translateCanvasRectToLayerRect(QRectF(15, 20, 5, 5)), QRectF(5, 10, 5, 5));
    EXPECT_EQ(f.layer->translateLayerPointToCanvasPoint(QPointF(1, 2)), QPointF(11, 12));
    f.layer->setDrawDelta(QPointF(0.5, 0)); // floors to 0
    EXPECT_EQ(f.layer->flooredLayerPointFromCanvasPoint(QPointF(10.7, 3.2)), QPointF(10, 3));
}

// ---- Drawable context ------------------------------------------------------------------------------------

TEST(GVBitmapLayerDrawableContext, CommitGivesBackTheLockAndCommits) {
    BitmapFixture f(QSizeF(16, 16), QSizeF(100, 80), 0, true);
    auto handle = f.layer->drawableContext();
    ASSERT_TRUE(handle.context());
    EXPECT_TRUE(f.layer->drawableContextCheckedOutForPlugin());
    handle.context()->setFillColor({1, 0, 0, 1});
    handle.context()->fillRect(QRectF(0, 0, 4, 4));
    // The rectangle is in layer coordinates. Committing also ends the checkout, so the handle's
    // lock has to be gone afterwards.
    ASSERT_TRUE(recordsStep(f.undo(), [&] { handle.commitFrame(QRectF(0, 0, 4, 4)); }));
    EXPECT_FALSE(f.layer->drawableContextCheckedOutForPlugin());
    EXPECT_EQ(GVGetLockCount(GVWriteLockCountsKey, f.layer->drawableAccumulator().get()), 0);
    EXPECT_TRUE(near(committedPixel(*f.layer, 1, 1), kRed));
}

TEST(GVBitmapLayerDrawableContext, AnAbandonedHandleGivesTheLayerBack) {
    BitmapFixture f(QSizeF(16, 16), QSizeF(100, 80), 0, true);
    {
        // The inner block ends the handle's life, and its destructor has to do the returning.
        auto handle = f.layer->drawableContext();
        ASSERT_TRUE(handle.isCheckedOut());
        handle.context()->setFillColor({0, 1, 0, 1});
        handle.context()->fillRect(QRectF(0, 0, 2, 2));
        // The plug-in's scope ends without a commit.
    }
    EXPECT_FALSE(f.layer->drawableContextCheckedOutForPlugin());
    EXPECT_EQ(GVGetLockCount(GVWriteLockCountsKey, f.layer->drawableAccumulator().get()), 0);
    // Green in the committed copy shows that drawing from an abandoned handle is kept, not
    // dropped.
    EXPECT_TRUE(near(committedPixel(*f.layer, 0, 0), kGreen));

    // Another thread can take the buffer's write lock again.
    std::atomic<bool> locked{false};
    std::thread other([&] {
        auto accumulator = f.layer->drawableAccumulator();
        if (accumulator->lock()) {
            locked = true;
            accumulator->unlock();
        }
    });
    // Joining first ensures that the thread is done before the flag is read and before the fixture
    // it captures by reference is destroyed.
    other.join();
    EXPECT_TRUE(locked);
}

TEST(GVBitmapLayerDrawableContext, CommitOutsideTheLayerReleasesButCommitsNothing) {
    BitmapFixture f(QSizeF(16, 16), QSizeF(100, 80), 0, true);
    auto handle = f.layer->drawableContext();
    // The rectangle misses the 16 by 16 layer entirely, so no step is recorded, but the checkout
    // must end all the same.
    EXPECT_FALSE(recordsStep(f.undo(), [&] { handle.commitFrame(QRectF(100, 100, 4, 4)); }));
    EXPECT_FALSE(f.layer->drawableContextCheckedOutForPlugin());
    EXPECT_EQ(GVGetLockCount(GVWriteLockCountsKey, f.layer->drawableAccumulator().get()), 0);
}

TEST(GVBitmapLayerTesting, ThreadEntryOrPreference) {
    // A leftover preference would make GVIsTesting true by itself and hide what the thread entry
    // does.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("GVIsTesting");
    EXPECT_FALSE(GVIsTesting());
    GVSetIsTestingOnCurrentThread(true);
    EXPECT_TRUE(GVIsTesting());
    // Starts as true, so the check fails unless the other thread really wrote false.
    bool otherThread = true;
    std::thread([&] { otherThread = GVIsTesting(); }).join();
    EXPECT_FALSE(otherThread);
    // The entry belongs to this thread, which later tests may share, so it is switched off again.
    GVSetIsTestingOnCurrentThread(false);
    EXPECT_FALSE(GVIsTesting());
}
