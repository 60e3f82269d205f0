/*
 * Checks the stack of drawing contexts that each thread keeps for itself. A push copies the top
 * entry, or starts from defaults when there is none, and a pop makes the entry below current
 * again. The tests run on one thread and share its stack, so every push needs its pop or the next
 * test inherits the entry. The last test reads the current entry the way filters do, through an
 * installed service.
 */
#include "layers/GVDrawingContext.h"

#include "LayerTestSupport.h"
#include "ci/CIColor.h"
#include "ci/CIImage.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(GVDrawingContextTest, EmptyStackHasNoContextAndPushGivesTheDefaults) {
    // An entry left behind would be copied by the push below and hide the defaults, so the test
    // stops here if there is one.
    ASSERT_TRUE(GVDrawingContext::currentThreadStack().empty());
    EXPECT_EQ(GVDrawingContext::currentContext(), nullptr);
    auto context = GVDrawingContext::push();
    EXPECT_EQ(GVDrawingContext::currentContext(), context);
    EXPECT_DOUBLE_EQ(context->currentCompositingScale(), 1.0);
    EXPECT_FALSE(context->ignoreUndo());
    EXPECT_FALSE(context->drawingInCanvas());
    EXPECT_FALSE(context->ignoreDrawHandlers());
    EXPECT_EQ(context->drawingMode(), 0);
    EXPECT_EQ(context->CIFormat(), 0);
    EXPECT_EQ(context->currentDocument(), nullptr);
    EXPECT_EQ(context->currentCompositingLayer(), nullptr);
    EXPECT_EQ(context->currentZaredaInputImage(), nullptr);
    EXPECT_EQ(context->canvasDrawRect(), QRectF());
    GVDrawingContext::pop();
    EXPECT_EQ(GVDrawingContext::currentContext(), nullptr);
    // Popping an empty stack throws; an unbalanced pop is not ignored.
    EXPECT_THROW(GVDrawingContext::pop(), std::logic_error);
}

TEST(GVDrawingContextTest, PushCopiesTheTopEntryAndPopRestoresIt) {
    auto outer = GVDrawingContext::push();
    outer->setIgnoreUndo(true);
    outer->setDrawingMode(2);
    outer->setCanvasDrawRect(QRectF(1, 2, 3, 4));
    auto inner = GVDrawingContext::push();
    // The copy is a separate object, so the changes made to it below do not reach the outer entry.
    EXPECT_NE(inner, outer);
    EXPECT_TRUE(inner->ignoreUndo());
    EXPECT_EQ(inner->drawingMode(), 2);
    EXPECT_EQ(inner->canvasDrawRect(), QRectF(1, 2, 3, 4));
    inner->setIgnoreUndo(false);
    inner->setDrawingInThumbnail(true);
    GVDrawingContext::pop();
    // The pop brings back the same outer object, with its values as they were before the inner
    // push.
    EXPECT_EQ(GVDrawingContext::currentContext(), outer);
    EXPECT_TRUE(outer->ignoreUndo());
    EXPECT_FALSE(outer->drawingInThumbnail());
    GVDrawingContext::pop();
}

TEST(GVDrawingContextTest, ThreadsSeeOnlyTheirOwnEntries) {
    auto mine = GVDrawingContext::push();
    mine->setForceSmartLayerExport(true);
    // It starts out non-null, so the null found later must have been written by the thread.
    std::shared_ptr<GVDrawingContext> seenFromThread = mine;
    bool pushedThereWasFresh = false;
    std::thread other([&] {
        seenFromThread = GVDrawingContext::currentContext();
        auto theirs = GVDrawingContext::push();
        // The flag set on the first thread's entry is not copied, because this push finds its own
        // thread's stack empty.
        pushedThereWasFresh = !theirs->forceSmartLayerExport();
        GVDrawingContext::pop();
    });
    // The thread writes to locals captured by reference, so they may be read only after the join.
    other.join();
    EXPECT_EQ(seenFromThread, nullptr);
    EXPECT_TRUE(pushedThereWasFresh);
    EXPECT_EQ(GVDrawingContext::currentContext(), mine);
    GVDrawingContext::pop();
}

TEST(GVDrawingContextTest, ObjectFieldsAreWeak) {
    auto context = GVDrawingContext::push();
    {
        auto document = FakeDocument::make();
        auto layer = std::make_shared<GVLayer>();
        auto image = ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1));
        context->setCurrentDocument(document);
        context->setCurrentCompositingLayer(layer);
        context->setCurrentZaredaInputImage(image);
        // The copied entry carries the weak references too, and they resolve while their owners
        // live.
        auto copy = GVDrawingContext::push();
        EXPECT_EQ(copy->currentDocument(), document);
        EXPECT_EQ(copy->currentCompositingLayer(), layer);
        EXPECT_EQ(copy->currentZaredaInputImage(), image);
        GVDrawingContext::pop();
        document->close();
    }
    // The owners went out of scope, so the getters answer null and not a dangling object.
    EXPECT_EQ(context->currentDocument(), nullptr);
    EXPECT_EQ(context->currentCompositingLayer(), nullptr);
    EXPECT_EQ(context->currentZaredaInputImage(), nullptr);
    GVDrawingContext::pop();
}

} // namespace

#include "GVBitmapLayerTestSupport.h"
#include "filters/GVFilterDrawingContext.h"
#include "layers/GVFilterDrawingContextProvider.h"

TEST(GVDrawingContextTest, FiltersReadTheDocumentAndSnapshotOfTheCurrentContext) {
    GVInstallFilterDrawingContextService();
    // Without a context the service reports that there is none, and the format falls back to
    // RGBA8.
    EXPECT_FALSE(GVFilterDrawingContextService::current().hasDrawingContext);
    EXPECT_EQ(GVFilterDrawingContextService::documentFormat(), ci::CIFormat::RGBA8);

    const auto document = BitmapTestDocument::make(QSizeF(10, 10), 1);
    const ci::CIImagePtr snapshot = ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1));
    auto context = GVDrawingContext::push();
    context->setCurrentDocument(document);
    context->setCurrentZaredaSnapshotImage(snapshot);
    const GVFilterDrawingContextState state = GVFilterDrawingContextService::current();
    EXPECT_TRUE(state.hasDrawingContext);
    EXPECT_TRUE(state.hasDocument);
    EXPECT_EQ(state.filterChainSnapshot, snapshot);
    // The answer changes from RGBA8 to RGBAh, which shows that the format now comes from the
    // context's document.
    EXPECT_EQ(GVFilterDrawingContextService::documentFormat(), ci::CIFormat::RGBAh);
    EXPECT_TRUE(
        cg::ColorSpace::equal(GVFilterDrawingContextService::documentColorSpace(), cg::ColorSpace::sRGB()));
    GVDrawingContext::pop();
    // The installed service outlives the test, so an empty one replaces it to keep later tests
    // from reading through it.
    GVFilterDrawingContextService::install({});
    document->close();
}
