/*
 * Checks what copying a layer puts on the general pasteboard, how layers merge, and how groups
 * pass transforms on to their children. Copy tests fill an area, run the copy action, and then
 * read the pasteboard's types, strings and decoded PNG. Merge and group tests compare pixels and
 * frames, count undo steps, or look for the beep or alert that marks a refusal. The pasteboard,
 * preferences and alert responder are shared by the whole process, so preferences and the
 * responder are reset after use.
 */
#include "BitmapEditingTestSupport.h"
#include "foundation/KLAlert.h"
#include "layers/GVMaskLayer.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"

#include <QImage>

using namespace accumulator_test;

namespace {

// Decodes the pasteboard afresh on each call, so it reflects the latest copy. Missing or
// unreadable data gives a null image, whose size is 0 by 0, and the size checks then fail.
QImage copiedPNG() {
    return QImage::fromData(ns::Pasteboard::generalPasteboard().dataForType("public.png"), "PNG");
}

} // namespace

TEST(GVBitmapLayerCopy, ALayerCopyCarriesItsPixelsAndWhereTheyCameFrom) {
    EditingFixture f(QSizeF(30, 20));
    f.fill(QRectF(0, 0, 30, 20), 1, 0, 0);
    f.layer->copyAction();
    ns::Pasteboard &pb = ns::Pasteboard::generalPasteboard();
    const QStringList types = pb.types();
    for (const char *type : {"public.png", "public.tiff", "GVBitmapLayerCopyFramePasteboardType",
                             "com.kestrelloom.orvia.sessionid", "GVDocumentSessionIdPasteboardType"})
        EXPECT_TRUE(types.contains(type)) << type;
    // The frame travels as a string and is parsed back here, so writer and parser have to agree on
    // the format.
    EXPECT_EQ(GVBitmapLayerRectFromString(pb.stringForType(GVBitmapLayerCopyFramePasteboardType)),
              f.layer->frame());
    EXPECT_EQ(pb.stringForType(GVLayerSessionIdPasteboardTypeUTI), f.layer->sessionId());
    EXPECT_EQ(pb.stringForType(GVDocumentSessionIdPasteboardType), "document-session");
    EXPECT_EQ(copiedPNG().size(), QSize(30, 20));
    EXPECT_FALSE(pb.dataForType("public.tiff").isEmpty());
}

TEST(GVBitmapLayerCopy, ASelectionCopyLeavesTheLayerOutAndRecordsTheSelection) {
    EditingFixture f(QSizeF(30, 20));
    f.fill(QRectF(0, 0, 30, 20), 1, 0, 0);
    f.layer->setOpacity(0.5f);
    f.select(QRectF(2, 3, 8, 6));
    f.layer->copyAction();
    ns::Pasteboard &pb = ns::Pasteboard::generalPasteboard();
    // A copy of part of a layer must not carry the layer's session id, unlike the whole-layer copy
    // above.
    EXPECT_FALSE(pb.types().contains(GVLayerSessionIdPasteboardTypeUTI));
    EXPECT_EQ(GVBitmapLayerRectFromString(pb.stringForType(GVBitmapLayerCopyFramePasteboardType)),
              QRectF(2, 3, 8, 6));
    const QImage image = copiedPNG();
    ASSERT_EQ(image.size(), QSize(8, 6));
    // The layer's opacity goes into the copied pixels: 0.5 times 255 is 127.5, so alpha comes out
    // near 128.
    EXPECT_NEAR(image.pixelColor(4, 3).alpha(), 128, 2);
}

TEST(GVBitmapLayerCopy, AnEmptyAreaIsCopiedWithANotice) {
    EditingFixture f(QSizeF(30, 20));
    f.layer->copyAction();
    ASSERT_FALSE(f.canvas().notices.empty());
    // The notice informs without refusing: the copy still goes ahead and supplies its image types.
    EXPECT_EQ(f.canvas().notices.back(), "No opaque pixels copied");
    EXPECT_EQ(f.canvas().kinds.back(), 3);
    EXPECT_TRUE(ns::Pasteboard::generalPasteboard().types().contains("public.tiff"));
}

TEST(GVBitmapLayerCopy, TheCropBoxAndTheTrimPreferenceShapeTheCopy) {
    EditingFixture f(QSizeF(30, 20));
    f.fill(QRectF(5, 5, 4, 4), 0, 0, 1);
    f.select(QRectF(0, 0, 2, 2));
    // The crop box takes precedence over the 2 by 2 selection, so the copy measures 12 by 10.
    f.canvas().crop = QRectF(4, 4, 12, 10);
    f.layer->copyAction();
    EXPECT_EQ(copiedPNG().size(), QSize(12, 10));
    // The blue square starts at (5, 5), which is (1, 1) inside the crop at (4, 4). Layer rows
    // count from the bottom and QImage rows from the top, so row 1 of 10 becomes row 8.
    EXPECT_EQ(copiedPNG().pixelColor(1, 10 - 1 - 1).blue(), 255);

    // With neither crop box nor selection, the trim preference alone decides the size: the 4 by 4
    // blue square instead of the 30 by 20 layer.
    f.canvas().crop = QRectF();
    f.deselect();
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("trimToOpaquePixelsOnCopy"));
    f.layer->copyAction();
    // Removed before the check, so that copies in later tests are not trimmed.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("trimToOpaquePixelsOnCopy"));
    EXPECT_EQ(copiedPNG().size(), QSize(4, 4));
}

TEST(GVBitmapLayerCopy, MergingBlendsABitmapLayerInAsOneStep) {
    EditingFixture f(QSizeF(10, 10), QSizeF(20, 20));
    f.fill(QRectF(0, 0, 10, 10), 1, 1, 0);
    auto upper = GVBitmapLayer::layerWithSize(QSizeF(10, 10), f.document);
    f.document->base->addLayer(upper);
    paint(*upper, upper->bounds(), 0, 1, 1);
    upper->commitFrameOfDrawableAccumulator(upper->bounds());
    // The upper layer now covers 5 to 15 in both directions. Point (7, 7) lies in the overlap and
    // is blended, while (2, 2) lies under the lower layer alone and stays yellow.
    upper->setDrawDelta(QPointF(5, 5));
    upper->setCompositingMode(int(cg::BlendMode::Multiply));
    EXPECT_EQ(stepsOf(f.undo(), [&] { EXPECT_TRUE(f.layer->pasteLayerOnTop(upper)); }), 1);
    // The lower layer grew to the canvas; yellow times cyan is green.
    EXPECT_EQ(f.layer->frame(), QRectF(0, 0, 20, 20));
    EXPECT_TRUE(near(canvasPixel(*f.layer, 7, 7), kGreen));
    EXPECT_TRUE(near(canvasPixel(*f.layer, 2, 2), Pixel{1, 1, 0, 1}));
}

TEST(GVBitmapLayerCopy, MergingAGroupBeepsAndChangesNothing) {
    EditingFixture f(QSizeF(10, 10), QSizeF(20, 20));
    f.fill(QRectF(0, 0, 10, 10), 1, 0, 0);
    auto group = f.document->base->addGroupLayer();
    QCoreApplication::processEvents();
    // Adding the group may leave undo steps, so the history is emptied before the refused merge.
    f.undo().removeAllActions();
    EXPECT_FALSE(f.layer->pasteLayerOnTop(group));
    EXPECT_EQ(f.canvas().beeps, 1);
    EXPECT_TRUE(near(committedPixel(*f.layer, 5, 5), kRed));
}

TEST(GVBitmapLayerScripting, ScriptMovesAndBufferChecks) {
    EditingFixture f(QSizeF(10, 10));
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->setDrawDeltaX(3, -2); }), 1);
    EXPECT_EQ(f.layer->drawDelta(), QPointF(3, -2));
    // The fill also commits, so the live and committed buffers agree straight afterwards.
    f.layer->testFillRect(QRectF(1, 1, 4, 4), QColor(0, 0, 255));
    EXPECT_TRUE(near(committedPixel(*f.layer, 2, 2), kBlue));
    EXPECT_TRUE(f.layer->testAccVsUndoImages());
    // Painted without a commit, so the live buffer runs ahead of the committed copy and the
    // comparison has to fail.
    paint(*f.layer, QRectF(0, 0, 2, 2), 1, 0, 0);
    EXPECT_FALSE(f.layer->testAccVsUndoImages());
}

TEST(GVGroupTransforms, ScalingTheBaseGroupScalesEveryChildAndMask) {
    EditingFixture f(QSizeF(20, 20), QSizeF(20, 20));
    f.fill(QRectF(0, 0, 20, 20), 1, 0, 0);
    auto mask = GVMaskLayer::layerWithSize(QSizeF(20, 20), f.document);
    f.layer->setMask(mask);
    // White differs from the green image supplied below, so a mask that wrongly took that image
    // would be noticed.
    paint(*mask, mask->bounds(), 1, 1, 1);
    mask->commitFrameOfDrawableAccumulator(mask->bounds());
    auto group = f.document->base->addGroupLayer();
    auto inner = GVBitmapLayer::layerWithSize(QSizeF(8, 8), f.document);
    group->addLayer(inner);
    // The job's image for every layer is green; masks must not take it.
    f.document->superResolution = solidImage(QRectF(0, 0, 10, 10), 0, 1, 0);
    f.document->base->scaleXBy(0.5, 0.5, QSizeF(10, 10), 5);
    EXPECT_EQ(f.layer->size(), QSizeF(10, 10));
    EXPECT_TRUE(near(committedPixel(*f.layer, 5, 5), kGreen));
    EXPECT_EQ(mask->size(), QSizeF(10, 10));
    EXPECT_TRUE(near(committedPixel(*mask, 5, 5), Pixel{1, 1, 1, 1}));
    // This layer sits in a nested group, so its change from 8 to 4 shows that scaling reaches
    // below the first level.
    EXPECT_EQ(inner->size(), QSizeF(4, 4));
}

TEST(GVGroupTransforms, ALockedGroupRefusesFlipsWithItsAlert) {
    EditingFixture f(QSizeF(20, 20), QSizeF(20, 20));
    auto group = f.document->base->addGroupLayer();
    auto child = GVBitmapLayer::layerWithSize(QSizeF(20, 20), f.document);
    group->addLayer(child);
    paint(*child, QRectF(0, 0, 5, 20), 1, 0, 0);
    child->commitFrameOfDrawableAccumulator(child->bounds());
    group->setLocked(true);
    QStringList titles;
    // Answers the alert without a user and notes its title, so the test cannot stall on a dialog.
    KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        titles << request.messageText;
        return KLAlert::Response{KLAlert::FirstButtonReturn, false};
    });
    group->flipCanvasHorizontal();
    // The responder captures the local title list by reference, so it is cleared before that list
    // goes out of scope.
    KLAlert::setAutomaticResponder({});
    EXPECT_EQ(titles, QStringList{"Group Locked"});
    // The red strip covers x 0 to 5. Red at x = 2 means no flip took place; once unlocked, the
    // flip moves the strip to 15 to 20, where x = 17 lies.
    EXPECT_TRUE(near(committedPixel(*child, 2, 2), kRed));
    group->setLocked(false);
    group->flipCanvasHorizontal();
    EXPECT_TRUE(near(committedPixel(*child, 17, 2), kRed));
}
