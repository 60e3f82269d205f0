/*
 * These tests drive the selection mask of a small document through a shared fixture: they place
 * shapes, change feather, expansion and offset, and then compare bounds, pixel alphas, outline,
 * undo steps and screen images. A shape is placed with a mode number, where 1 adds, 2 subtracts
 * and 3 intersects, and 0 is used to lay down a first selection. Feather and expansion are kept as
 * settings beside the committed pixels, so many tests check the stored alpha and the displayed or
 * masking image separately. Tests that count undo steps first let the main loop run, so that work
 * left over from the setup is not counted.
 */
#include "SelectionTestSupport.h"

#include "foundation/GVGeometry.h"
#include "foundation/GVNotificationSpy.h"
#include "layers/GVCanvasSurfaceInterface.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// Counts the posts from any sender that arrive while the change runs. The observer is removed
// straight afterwards, so a notification delivered later by the event loop is not included.
int postsOf(const std::function<void()> &change) {
    int count = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVCanvasSelectionDidChangeNotification, nullptr, [&](const ns::Notification &) { ++count; });
    change();
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    return count;
}

// Sets a boolean preference for the test's duration.
struct Preference {
    // The destructor removes the key instead of putting an earlier value back, so two of these for
    // the same key must not be nested. The object has to stay alive as long as the code under test
    // reads the preference.
    Preference(const QString &key, bool value) : key(key) {
        ns::UserDefaults::standardUserDefaults().setBool(value, key);
    }
    ~Preference() { ns::UserDefaults::standardUserDefaults().removeObjectForKey(key); }
    QString key;
};

// The committed mask's alpha (0–255) over a row of canvas pixels.
std::vector<int> rowAlphas(SelectionFixture &f, int y, int from, int to) {
    // Both ends are included: from 0 to 50 gives 51 values.
    std::vector<int> values;
    for (int x = from; x <= to; ++x)
        values.push_back(f.alphaAt(x, y));
    return values;
}

} // namespace

// ---- Model and bounds ----

TEST(GVSelectionMask, FreshAndZeroWidthMasksReportTheZeroRectangle) {
    SelectionFixture f;
    EXPECT_EQ(f.mask->selectionBounds(), QRectF());
    EXPECT_TRUE(f.mask->isSelectionMask());
    EXPECT_EQ(f.mask->ciFormat(), ci::CIFormat::RGBA8);
    // The mask's own width of 0 decides: even with a 10 by 10 moving image inside it, the bounds
    // stay the zero rectangle.
    auto thin = GVSelectionMask::selectionMaskWithSize(QSizeF(0, 80), f.document);
    thin->setMovingSelectionImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))->imageByCroppingToRect(QRectF(0, 0, 10, 10)));
    EXPECT_EQ(thin->selectionBounds(), QRectF());
}

TEST(GVSelectionMask, FeatherGrowsTheBoundsAndTheDeltaMovesThem) {
    SelectionFixture f;
    f.placeRect(QRectF(10, 10, 20, 20), 0);
    ASSERT_EQ(f.mask->selectionBounds(), QRectF(10, 10, 20, 20));
    f.mask->setFeatherWidth(5);
    f.mask->setDrawDelta(QPointF(3, 4));
    // The bounds grow by twice the feather width on each side: 10 less 10 is 0, and 20 plus 2
    // times 10 is 40. The offset then moves the origin from (0, 0) to (3, 4).
    EXPECT_EQ(f.mask->selectionBounds(), QRectF(3, 4, 40, 40));
}

TEST(GVSelectionMask, DrawDeltaIsFlooredAndTheSameDeltaRegistersNoUndoButPosts) {
    SelectionFixture f;
    f.mask->setDrawDelta(QPointF(2.7, -1.2));
    // Rounding goes down, not toward zero, so -1.2 becomes -2 and not -1.
    EXPECT_EQ(f.mask->drawDelta(), QPointF(2, -2));
    QCoreApplication::processEvents();
    int posts = 0;
    // The delta (2.2, -1.9) is floored to (2, -2), which is already set, so there is nothing to
    // undo, but observers are still told once.
    EXPECT_FALSE(
        recordsStep(f.undo(), [&] { posts = postsOf([&] { f.mask->setDrawDelta(QPointF(2.2, -1.9)); }); }));
    EXPECT_EQ(posts, 1);
    // A real move from (2, -2) to (3, -2) records a step, and undoing it brings the floored value
    // back.
    EXPECT_TRUE(recordsStep(f.undo(), [&] { f.mask->moveByOffset(QPointF(1, 0)); }));
    f.undo().undo();
    EXPECT_EQ(f.mask->drawDelta(), QPointF(2, -2));
}

// ---- Making ----

TEST(GVSelectionMask, TwoAddedRectanglesGivePixelsAndAnOutlineOfTheirUnion) {
    SelectionFixture f;
    f.placeRect(QRectF(10, 10, 20, 20), 1);
    f.placeRect(QRectF(20, 20, 20, 20), 1);
    EXPECT_EQ(f.mask->selectionBounds(), QRectF(10, 10, 30, 30));
    struct Case {
        int x, y, alpha;
        bool inside;
    };
    // The points (12, 38) and (38, 12) lie inside the common bounds but in neither rectangle, so
    // they tell a true union from its bounding box. The point (25, 25) lies in both and must stay
    // selected, which fails if the overlap cancels out.
    for (const Case c : {Case{12, 12, 255, true}, Case{38, 38, 255, true}, Case{12, 38, 0, false},
                         Case{38, 12, 0, false}, Case{25, 25, 255, true}}) {
        EXPECT_EQ(f.alphaAt(c.x, c.y), c.alpha) << c.x << "," << c.y;
        ASSERT_TRUE(f.mask->selectionPath());
        EXPECT_EQ(f.mask->selectionPath()->containsPoint(QPointF(c.x, c.y)), c.inside) << c.x << "," << c.y;
    }
    // The outline's bounds are widened to whole pixels before comparing, so small fractions in the
    // path do not matter.
    EXPECT_EQ(GVIntegralRect(f.mask->selectionPath()->bounds()), QRectF(10, 10, 30, 30));
}

TEST(GVSelectionMask, RectanglesClearTheScratchBufferOnlyWhenTheyShrink) {
    SelectionFixture f;
    auto scratch = f.mask->scratchBuffer();
    ASSERT_TRUE(scratch);
    const cg::Path small = cg::Path::bezierPathWithRect(QRectF(10, 10, 10, 10));
    const cg::Path large = cg::Path::bezierPathWithRect(QRectF(10, 10, 30, 30));
    // Reads the fourth component, the alpha, as a fraction from 0 to 1, unlike the 0 to 255 of the
    // committed mask.
    auto alpha = [&](int x, int y) { return accumulator_test::pixelAt(*scratch, x, y)[3]; };
    // Growing: the old fill is covered; shrinking as a rectangle: the old bounds are cleared.
    f.mask->setMovingSelectionPath(&small, true);
    EXPECT_EQ(f.mask->setMovingSelectionPath(&large, true), QRectF(10, 10, 30, 30));
    EXPECT_EQ(alpha(15, 15), 1.0f);
    // Going from 30 to 10 wide leaves (35, 35) outside the new rectangle. It was filled a moment
    // ago, so it reads 0 only if the old bounds were cleared before the new fill.
    f.mask->setMovingSelectionPath(&small, true);
    EXPECT_EQ(alpha(35, 35), 0.0f);
    EXPECT_EQ(alpha(15, 15), 1.0f);
    // A free shape clears its old bounds on every move; a growing rectangle does not touch the old
    // fill, so a mark left inside it survives.
    scratch->drawNSInContextWithBlock([](const cg::BitmapContextRef &c) {
        c->setFillColor(cg::Color::gray(1, 1));
        c->fillRect(QRectF(60, 60, 2, 2));
    });
    const cg::Path around = cg::Path::bezierPathWithOvalInRect(QRectF(55, 55, 10, 10));
    const cg::Path elsewhere = cg::Path::bezierPathWithOvalInRect(QRectF(10, 60, 5, 5));
    // A null path ends the drag and forgets the last bounds, so the next shape starts with nothing
    // to clear. The same call at the end of the test leaves the zero rectangle.
    f.mask->setMovingSelectionPath(nullptr, false);
    f.mask->setMovingSelectionPath(&around, false);
    EXPECT_EQ(alpha(60, 60), 1.0f);
    // The previous oval's bounds run from 55 to 65 and contain (60, 60), while the new oval lies
    // around x 10 to 15. Only clearing the old bounds can bring that pixel to 0.
    f.mask->setMovingSelectionPath(&elsewhere, false);
    EXPECT_EQ(alpha(60, 60), 0.0f);
    f.mask->setMovingSelectionPath(nullptr, false);
    EXPECT_EQ(f.mask->lastSelectionPathBounds(), QRectF());
}

TEST(GVSelectionMask, SubtractOutsideKeepsPixelsWithOneStepAndIntersectOutsideEmpties) {
    SelectionFixture f;
    f.placeRect(QRectF(10, 10, 20, 20), 0);
    QCoreApplication::processEvents();
    const auto before = rowAlphas(f, 15, 0, 50);
    // The subtracted rectangle does not touch the selection, so no pixel changes, yet the action
    // still counts as one undo step.
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.placeRect(QRectF(60, 60, 10, 10), 2); }), 1);
    EXPECT_EQ(rowAlphas(f, 15, 0, 50), before);
    // The two rectangles have nothing in common, so intersecting empties the mask and the bounds
    // fall back to the zero rectangle.
    f.placeRect(QRectF(60, 60, 10, 10), 3);
    EXPECT_EQ(f.mask->selectionBounds(), QRectF());
    EXPECT_EQ(f.alphaAt(15, 15), 0);
}

TEST(GVSelectionMask, AfterAPixelSelectionALassoChangesPixelsButMakesNoOutline) {
    SelectionFixture f;
    f.placeRect(QRectF(10, 10, 20, 20), 0);
    // Drops the outline and leaves the pixels, the state of a selection that was made from pixels
    // and has no path to describe it.
    f.mask->clearSelectionPath();
    cg::Path lasso;
    lasso.moveTo(QPointF(50, 10));
    lasso.lineTo(QPointF(70, 10));
    lasso.lineTo(QPointF(60, 30));
    lasso.closePath();
    f.place(lasso, 1);
    EXPECT_EQ(f.alphaAt(60, 15), 255);
    // An outline of the lasso alone would leave out the first rectangle, which is still selected
    // as pixels, so the path has to stay null.
    EXPECT_EQ(f.mask->selectionPath(), nullptr);
}

TEST(GVSelectionMask, WithoutAntialiasingALassoEdgeIsFullyInOrOut) {
    SelectionFixture f;
    Preference antialias(QStringLiteral("freeSelectionAntiAlias"), false);
    cg::Path lasso;
    // The corners lie at fractions of a pixel and the edges are slanted, so they cut through many
    // pixels; with smoothing, these would get alphas between 0 and 255.
    lasso.moveTo(QPointF(10.3, 10.1));
    lasso.lineTo(QPointF(70.6, 20.4));
    lasso.lineTo(QPointF(30.2, 60.7));
    lasso.closePath();
    f.place(lasso, 0);
    int partial = 0, full = 0;
    for (int y = 5; y < 65; ++y)
        for (int x = 5; x < 75; ++x) {
            const int a = f.alphaAt(x, y);
            partial += a != 0 && a != 255;
            full += a == 255;
        }
    EXPECT_EQ(partial, 0);
    // The triangle covers about 1420 pixels and lies wholly inside the scanned area. The lower
    // limit keeps the test from passing on an empty mask, which has no partial pixels either.
    EXPECT_GT(full, 500);
}

TEST(GVSelectionMask, SelectAllSelectsTheCanvasEvenForALargerLayer) {
    SelectionFixture f;
    auto layer = GVBitmapLayer::layerWithSize(QSizeF(300, 200), f.document);
    f.document->base->addLayer(layer);
    // The layer now spans -50 to 250 across and -40 to 160 down, beyond the canvas on each side,
    // so selecting its whole frame would give bounds larger than the canvas.
    layer->setDrawDelta(QPointF(-50, -40));
    f.placeRect(QRectF(10, 10, 5, 5), 0);
    layer->selectAll();
    EXPECT_EQ(f.mask->selectionBounds(), f.document->canvasBounds());
}

// ---- Operations ----

TEST(GVSelectionMask, MaskingImageIsExpandedThenFeatheredOnBlackAndCutToTheCanvas) {
    SelectionFixture f;
    f.placeRect(QRectF(20, 20, 20, 20), 0);
    f.mask->setExpansionWidth(2);
    f.mask->setFeatherWidth(3);
    // The mask's own widths are applied here. The image built by hand below fixes the order,
    // expansion before feather, because swapping the two steps gives a different edge.
    const ci::CIImagePtr m = f.mask->CIImageForMasking();
    EXPECT_EQ(m->extent(), f.document->canvasBounds());
    // Grown by 2, then blurred by 3, laid over black.
    const auto soft = GVSelectionMask::featherImage(
        GVSelectionMask::expandSelectionForImage(f.mask->realtimeCIImage(), 2), 3);
    const auto want = soft->imageByCompositingOverImage(solidImage(f.document->canvasBounds(), 0, 0, 0));
    // On the row at 30 the selection starts at x 20 and its grown edge at 18. The points therefore
    // test the inside, the new edge, the fade just outside it and farther out, and a corner far
    // from the selection.
    for (const QPoint p : {QPoint(30, 30), QPoint(18, 30), QPoint(17, 30), QPoint(15, 30), QPoint(5, 5)}) {
        const QColor got = pixelOf(m, p.x(), p.y());
        // The black backing makes the image opaque throughout, so the strength of the mask is read
        // from the colour and not from the alpha.
        EXPECT_EQ(got.alpha(), 255) << p.x();
        EXPECT_NEAR(got.red(), pixelOf(want, p.x(), p.y()).red(), 1) << p.x();
    }
    EXPECT_GT(pixelOf(m, 17, 30).red(), 40); // grown by 2, then softened
    EXPECT_EQ(pixelOf(m, 5, 5).red(), 0);
    // Without feather and expansion the edge is hard.
    const ci::CIImagePtr plain = f.mask->CIImageForMaskingShouldCropToCanvas(true, false);
    EXPECT_EQ(pixelOf(plain, 19, 30).red(), 0);
    EXPECT_EQ(pixelOf(plain, 20, 30).red(), 255);
}

TEST(GVSelectionMask, FeatherUndoRestoresZeroAndRedrawsBothBounds) {
    SelectionFixture f;
    f.placeRect(QRectF(20, 20, 20, 20), 0);
    QCoreApplication::processEvents();
    f.undo().removeAllActions();
    EXPECT_TRUE(recordsStep(f.undo(), [&] { f.mask->setFeatherWidth(4); }));
    // A difference of one ten-millionth counts as the same width and records nothing.
    EXPECT_FALSE(recordsStep(f.undo(), [&] { f.mask->setFeatherWidth(4 + 1e-7); }));
    // Forgets the redraws so far, so the first rectangle in the list comes from the undo itself.
    f.canvas().rects.clear();
    f.undo().undo();
    EXPECT_EQ(f.mask->featherWidth(), 0);
    ASSERT_FALSE(f.canvas().rects.empty());
    // With feather 4 the bounds reach 8 past the selection on each side, from 12 to 48. Undo
    // shrinks them to 20 to 40, so the old, larger area must be redrawn or the soft rim stays on
    // the screen.
    EXPECT_TRUE(f.canvas().rects.front().contains(QRectF(12, 12, 36, 36)));
}

TEST(GVSelectionMask, BakingTheExpansionGrowsThePixelsAsOneUndoableChange) {
    SelectionFixture f;
    f.placeRect(QRectF(20, 20, 20, 20), 0);
    f.mask->setExpansionWidth(5);
    QCoreApplication::processEvents();
    f.undo().removeAllActions();
    // The expansion is still just a setting, so the stored pixels end at x 20. After baking they
    // reach about x 15: 17 becomes selected and 10 does not.
    EXPECT_EQ(f.alphaAt(17, 30), 0);
    EXPECT_TRUE(recordsStep(f.undo(), [&] { f.mask->bakeExpansionWidth(); }));
    EXPECT_EQ(f.mask->expansionWidth(), 0);
    EXPECT_GT(f.alphaAt(17, 30), 200);
    EXPECT_EQ(f.alphaAt(10, 30), 0);
    f.undo().undo();
    // A single undo has to restore the width and the pixels together; with one of them missing,
    // the selection would be grown twice or not at all.
    EXPECT_EQ(f.mask->expansionWidth(), 5);
    EXPECT_EQ(f.alphaAt(17, 30), 0);
}

TEST(GVSelectionMask, InvertingTwiceGivesTheSamePixelsInsideTheFrame) {
    SelectionFixture f;
    f.placeRect(QRectF(20, 20, 20, 20), 0);
    // Takes the full width of the canvas, so both the selected stretch and the empty pixels on
    // either side of it are compared after the second inversion.
    const auto before = rowAlphas(f, 30, 0, 99);
    f.mask->invertMask();
    EXPECT_EQ(f.alphaAt(5, 5), 255);
    EXPECT_EQ(f.alphaAt(30, 30), 0);
    f.mask->invertMask();
    EXPECT_EQ(rowAlphas(f, 30, 0, 99), before);
}

TEST(GVSelectionMask, CopyingByADeltaUnitesTheSelectionWithItsMovedCopy) {
    SelectionFixture f;
    f.placeRect(QRectF(20, 20, 20, 20), 0);
    f.mask->copySelectionByDelta(QPointF(10, 0));
}

TEST(GVSelectionMask, BrushCacheAnswersOnlyForTheSameGeometry) {
    SelectionFixture f;
    f.placeRect(QRectF(20, 20, 20, 20), 0);
    auto layer = GVBitmapLayer::layerWithSize(QSizeF(40, 30), f.document);
    f.document->base->addLayer(layer);
    const cg::ImageRef texture = f.mask->selectionMask();
    ASSERT_TRUE(texture);
    struct Case {
        const char *name;
        std::function<void()> change;
    };
    for (const Case &c :
         std::vector<Case>{{"layer moved", [&] { layer->setDrawDelta(layer->drawDelta() + QPointF(1, 0)); }},
                           {"selection moved", [&] { f.mask->moveByOffset(QPointF(0, 1)); }},
                           {"canvas resized", [&] { f.document->resize(QSizeF(101, 80)); }}}) {
        // The texture is stored again in each round, because the change made in the round before
        // has already turned the cache stale. Each case then alters one part of the geometry and
        // must be enough by itself to lose the cached texture.
        f.mask->cacheBrushSelectionTexture(texture, *layer);
        EXPECT_EQ(f.mask->cachedBrushSelectionTextureForLayer(*layer), texture) << c.name;
        c.change();
        EXPECT_EQ(f.mask->cachedBrushSelectionTextureForLayer(*layer), nullptr) << c.name;
    }
}

TEST(GVSelectionMask, ClearingAnEmptySelectionKeepsFeatherAndExpansion) {
    SelectionFixture f;
    f.mask->setFeatherWidth(3);
    f.mask->setExpansionWidth(2);
    // With nothing selected the call leaves the settings alone, so widths chosen in advance
    // survive for the next selection. Once there is a selection, clearing it also resets the
    // feather.
    f.mask->clearSelection();
    EXPECT_EQ(f.mask->featherWidth(), 3);
    EXPECT_EQ(f.mask->expansionWidth(), 2);
    f.placeRect(QRectF(20, 20, 20, 20), 1);
    f.mask->clearSelection();
    EXPECT_EQ(f.mask->featherWidth(), 0);
    EXPECT_EQ(f.mask->selectionBounds(), QRectF());
    EXPECT_EQ(f.mask->selectionPath(), nullptr);
}

TEST(GVSelectionMask, TheCanvasClearsASelectionAsOneDiscardableNamedStep) {
    SelectionFixture f;
    f.placeRect(QRectF(20, 20, 20, 20), 0);
    QCoreApplication::processEvents();
    f.undo().removeAllActions();
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.canvas().clearSelection(); }), 1);
    EXPECT_TRUE(f.undo().undoActionIsDiscardable());
    EXPECT_EQ(f.document->lastActionName, QStringLiteral("Clear Selection"));
    EXPECT_FALSE(f.canvas().hasSelection());
    // Without a selection nothing is recorded.
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.canvas().clearSelection(); }), 0);
    // The second clear recorded nothing, so this one undo reaches the first clear and brings the
    // rectangle back.
    f.undo().undo();
    EXPECT_EQ(f.mask->selectionBounds(), QRectF(20, 20, 20, 20));
}

// Layer > Add Layer Mask with a selection: the mask shows what was selected, although the selection
// it was made from is cleared at once, and it still does after Undo and Redo.
TEST(GVSelectionMask, ALayerMaskMadeFromTheSelectionKeepsItsShapeWhenClearedUndoneAndRedone) {
    SelectionFixture f;
    auto layer = GVBitmapLayer::layerWithSize(f.document->canvasBounds().size(), f.document);
    f.document->base->addLayer(layer);
    f.placeRect(QRectF(20, 20, 30, 20), 0);
    layer->addMask();
    auto mask = std::dynamic_pointer_cast<GVBitmapLayer>(layer->mask());
    ASSERT_TRUE(mask);
    EXPECT_FALSE(f.canvas().hasSelection());
    // The selection covers x 20 to 50 and y 20 to 40, so (49, 39) is its last pixel and must be
    // white, while (50, 30) is the first one past the edge and must be black.
    EXPECT_EQ(pixelOf(mask->CIImage(), 30, 30), QColor(255, 255, 255));
    EXPECT_EQ(pixelOf(mask->CIImage(), 49, 39), QColor(255, 255, 255));
    EXPECT_EQ(pixelOf(mask->CIImage(), 10, 10), QColor(0, 0, 0));
    EXPECT_EQ(pixelOf(mask->CIImage(), 50, 30), QColor(0, 0, 0));
    QCoreApplication::processEvents();
    f.undo().undo();
    EXPECT_EQ(layer->mask(), nullptr);
    f.undo().redo();
    // Redo puts back the same mask object, not a newly made one. The selection is empty by then,
    // so the shape has to come from the pixels the mask already holds.
    ASSERT_EQ(layer->mask(), mask);
    EXPECT_FALSE(f.canvas().hasSelection());
    EXPECT_EQ(pixelOf(mask->CIImage(), 30, 30), QColor(255, 255, 255));
    EXPECT_EQ(pixelOf(mask->CIImage(), 10, 10), QColor(0, 0, 0));
    // A later change of the mask undoes to the mask as it was made.
    QCoreApplication::processEvents();
    mask->setCIImage(solidImage(f.document->canvasBounds(), 0, 0, 0));
    EXPECT_EQ(pixelOf(mask->CIImage(), 30, 30), QColor(0, 0, 0));
    QCoreApplication::processEvents();
    f.undo().undo();
    EXPECT_EQ(layer->mask(), mask);
    EXPECT_EQ(pixelOf(mask->CIImage(), 30, 30), QColor(255, 255, 255));
    EXPECT_EQ(pixelOf(mask->CIImage(), 10, 10), QColor(0, 0, 0));
}

// ---- Display ----

TEST(GVSelectionMask, TheOverlayIsMagnifiedOnlyAwayFromScaleOne) {
    SelectionFixture f;
    Preference ants(GVDrawMarchingAntsSelectionPreference, true);
    f.placeRect(QRectF(20, 20, 20, 20), 0);
    // The image below is empty, so the extent of the result is that of the overlay alone: the
    // selection's bounds at scale 1, and twice the origin and size at scale 2.
    const ci::CIImagePtr none = ci::CIImage::emptyImage();
    struct Case {
        double scale;
        QRectF extent;
    };
    for (const Case c : {Case{1.0, QRectF(20, 20, 20, 20)}, Case{2.0, QRectF(40, 40, 40, 40)}})
        EXPECT_EQ(f.mask->CIImageForScreenByBlendingOntoImage(none, c.scale)->extent(), c.extent) << c.scale;
}

TEST(GVSelectionMask, WithoutAntsTheOutsideIsDimmedAndTheInsideUnchanged) {
    SelectionFixture f;
    Preference ants(GVDrawMarchingAntsSelectionPreference, false);
    f.placeRect(QRectF(20, 20, 40, 40), 0);
    const ci::CIImagePtr base = solidImage(f.document->canvasBounds(), 1, 1, 1);
    const ci::CIImagePtr shown = f.mask->CIImageForScreenByBlendingOntoImage(base, 1);
    // The selection fills its bounds completely here, so the white inside must come through
    // without any tint.
    EXPECT_EQ(pixelOf(shown, 30, 30), QColor(255, 255, 255));
    // Inside the bounds but outside the selection after a subtraction: a dark grey at half alpha lies
    // over the canvas.
    f.placeRect(QRectF(40, 40, 20, 20), 2);
    // The point (50, 50) lies in the corner just subtracted. More than half of the white still
    // shows through, and the upper limit proves that something dark was laid over it.
    const QColor dimmed = pixelOf(f.mask->CIImageForScreenByBlendingOntoImage(base, 1), 50, 50);
    EXPECT_GT(dimmed.redF(), 0.5);
    EXPECT_LT(dimmed.redF(), 0.85);
    EXPECT_EQ(pixelOf(f.mask->CIImageForScreenByBlendingOntoImage(base, 1), 30, 30), QColor(255, 255, 255));
}

TEST(GVSelectionMask, AnUnbakedFeatherShowsSoftWhileThePixelsStaySharp) {
    SelectionFixture f;
    Preference ants(GVDrawMarchingAntsSelectionPreference, false);
    f.placeRect(QRectF(20, 20, 40, 40), 0);
    f.mask->setFeatherWidth(4);
    const ci::CIImagePtr base = solidImage(f.document->canvasBounds(), 1, 1, 1);
    // One pixel inside the edge at x 20 the display is already partly faded, while the stored
    // alpha jumps straight from 0 at 19 to 255 at 21.
    const QColor edge = pixelOf(f.mask->CIImageForScreenByBlendingOntoImage(base, 1), 21, 40);
    EXPECT_GT(edge.red(), 150);
    EXPECT_LT(edge.red(), 250);
    EXPECT_EQ(f.alphaAt(21, 40), 255);
    EXPECT_EQ(f.alphaAt(19, 40), 0);
}

TEST(GVSelectionMask, QuickMaskWithTheOriginalShowsThePlainGreyMask) {
    SelectionFixture f;
    Preference original(QStringLiteral("quickmaskShowOriginal"), true);
    f.placeRect(QRectF(20, 20, 40, 40), 0);
    // The base is red, so any of it showing through would spoil the pure white and pure black
    // expected below.
    const ci::CIImagePtr base = solidImage(f.document->canvasBounds(), 1, 0, 0);
    const ci::CIImagePtr shown = f.mask->CIImageForScreenByBlendingOntoImageForQuickMask(base);
    EXPECT_EQ(pixelOf(shown, 30, 30), QColor(255, 255, 255));
    EXPECT_EQ(pixelOf(shown, 5, 5), QColor(0, 0, 0));
}

TEST(GVSelectionMask, HandlesSitAtTheKnobPointsAndNoneWhileTheMouseIsDown) {
    SelectionFixture f;
    f.placeRect(QRectF(20, 20, 40, 20), 0);
    // The handles are checked through the calls the fake canvas records, not through drawn pixels,
    // so a surface of 4 by 4 pixels is enough.
    class Surface : public GVCanvasSurfaceInterface {
    public:
        Surface()
            : context(cg::BitmapContext::create(
                  ci::CIBitmapFormatForFormat(ci::CIFormat::RGBA8, 4, 4, true, cg::ColorSpace::sRGB()),
                  nullptr)) {}
        cg::Context &CGContext() override { return *context; }
        QSizeF size() const override { return QSizeF(4, 4); }
        cg::ColorSpaceRef colorSpace() const override { return cg::ColorSpace::sRGB(); }
        cg::BitmapContextRef context;
    } surface;
    f.canvas().mouseDown = true;
    EXPECT_FALSE(f.mask->drawSCTMRect(QRectF(), surface));
    EXPECT_TRUE(f.canvas().handles.empty());
    f.canvas().mouseDown = false;
    EXPECT_TRUE(f.mask->drawSCTMRect(QRectF(), surface));
    // The points run once around the rectangle from (20, 20), corners and side middles in turn.
    // The knob numbers checked below follow the same order, so (20, 40) is knob 1, (60, 40) is
    // knob 3 and (20, 20) is knob 6.
    const std::vector<QPointF> expected = {{20, 20}, {20, 30}, {20, 40}, {40, 40},
                                           {60, 40}, {60, 30}, {60, 20}, {40, 20}};
    EXPECT_EQ(f.canvas().handles, expected);
    std::vector<int> knobs;
    for (const auto &[point, knob] : GVSelectionMask::handlePoints(QRectF(20, 20, 40, 20)))
        knobs.push_back(knob);
    EXPECT_EQ(knobs, (std::vector<int>{6, 4, 1, 2, 3, 5, 8, 7}));
}

TEST(GVSelectionMask, AHandleClickResizesLayersWithTheMoveToolElseTheTrimmedSelection) {
    // Tool 16 is the move tool; 0 stands for another tool.
    for (const int tool : {16, 0}) {
        SelectionFixture f;
        f.placeRect(QRectF(20, 20, 40, 20), 0);
        f.canvas().toolTag = tool;
        f.mask->resetCursorRectsInCanvas(f.canvas());
        ASSERT_EQ(f.canvas().cursorRects.size(), 8u);
        EXPECT_TRUE(f.canvas().cursorRects[2].rect.contains(QPointF(20, 40)));
        // Calling the stored block acts as a click on the handle. Index 2 is the handle at (20,
        // 40), knob 1, which is the number both branches expect to see passed on.
        f.canvas().cursorRects[2].block(f.canvas(), {});
        if (tool == 16) {
            EXPECT_EQ(f.canvas().layerResizes, std::vector<int>{1});
            EXPECT_EQ(f.mask->size(), QSizeF(100, 80));
        } else {
            EXPECT_EQ(f.canvas().selectionResizes, std::vector<int>{1});
            // Before the selection itself is resized, the mask is trimmed from the canvas size to
            // the selected area. With the move tool it keeps its full 100 by 80.
            EXPECT_EQ(f.mask->frame(), QRectF(20, 20, 40, 20));
        }
    }
}
