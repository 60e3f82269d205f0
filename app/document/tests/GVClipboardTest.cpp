/*
 * Checks both directions of the clipboard: which types and pixels a copy writes, and where a paste
 * puts what it finds. The copy tests write to uniquely named private pasteboards, while the paste
 * tests start from content placed by a real copy or by hand, with the types declared before their
 * data is set. A paste that creates a layer returns it. One that goes into a mask, the quick mask
 * or a colour fill returns null even on success, so those tests look at layer counts, pixels or
 * the selection instead.
 */
#include "ClipboardTestSupport.h"

#include "document/GVImageHelpers.h"
#include "io/ImageProperties.h"
#include "layers/GVMaskLayer.h"
#include "layers/GVSelectionMask.h"

#include <QMimeData>
#include <gtest/gtest.h>

namespace {

const QString tiffType = QStringLiteral("public.tiff");
const QString pngType = QStringLiteral("public.png");
const QString sessionType = QStringLiteral("com.kestrelloom.orvia.sessionid");

// Decodes the data instead of comparing bytes, so the tests can ask for sizes and pixels. Callers
// assert on the result first, which also catches a type that holds no usable image.
cg::ImageRef imageOnPasteboard(const ns::Pasteboard &pasteboard, const QString &type) {
    return GVCreateImageFromData(pasteboard.dataForType(type));
}

} // namespace

// ---- Copy ----

TEST(GVClipboardCopy, OneSelectedLayerCopiesItselfOntoTheGivenPrivatePasteboard) {
    ClipboardDocument d;
    auto sky = d.addSolid(QStringLiteral("Sky"), QRectF(10, 10, 40, 30), Qt::blue);
    d->selectLayer(sky);
    ns::Pasteboard &general = clearedGeneralPasteboard();
    general.declareTypes({QStringLiteral("public.utf8-plain-text")});
    // This text is a marker: if the copy touched the general pasteboard as well as priv, its type
    // list would no longer be the text type alone.
    general.setString(QStringLiteral("keep"), QStringLiteral("public.utf8-plain-text"));
    auto priv = ns::Pasteboard::pasteboardWithUniqueName();
    GVPasteboardHelper::pasteboardHelperForDocument(d.document)->copyToPasteboard(*priv);
    EXPECT_TRUE(priv->types().contains(pngType));
    EXPECT_EQ(priv->stringForType(sessionType), sky->sessionId());
    EXPECT_EQ(general.types(), QStringList{QStringLiteral("public.utf8-plain-text")});
}

TEST(GVClipboardCopy, AGroupWritesTIFFAndItsIdentifierOnlyWithoutASelection) {
    ClipboardDocument d;
    auto group = GVGroupLayer::layerWithSize(QSizeF(), d.document);
    group->setLayerName(QStringLiteral("Trees"));
    d->baseGroup()->addLayer(group);
    d.addSolid(QStringLiteral("leaf"), QRectF(0, 0, 20, 20), Qt::green);
    d->selectLayer(group);
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    GVPasteboardHelper::pasteboardHelperForDocument(d.document)->copyToPasteboard(*pasteboard);
    EXPECT_EQ(pasteboard->types(), (QStringList{tiffType, sessionType}));
    EXPECT_EQ(pasteboard->stringForType(sessionType), group->sessionId());
    // With a selection the copy stands for a region and no longer for the group, so the identifier
    // must go; a paste would otherwise bring back the whole group.
    d.select(QRectF(0, 0, 10, 10));
    GVPasteboardHelper::pasteboardHelperForDocument(d.document)->copyToPasteboard(*pasteboard);
    // The same pasteboard is used again, so this also shows that the second copy replaced the
    // earlier types.
    EXPECT_EQ(pasteboard->types(), QStringList{tiffType});
    cg::ImageRef image = imageOnPasteboard(*pasteboard, tiffType);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 10u);
}

TEST(GVClipboardCopy, TwoSelectedBitmapLayersWriteOneMergedTIFFOnly) {
    ClipboardDocument d;
    auto a = d.addSolid(QStringLiteral("a"), QRectF(0, 0, 50, 50), Qt::red);
    auto b = d.addSolid(QStringLiteral("b"), QRectF(100, 50, 50, 50), Qt::blue);
    d->selectLayers({a, b});
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    GVPasteboardHelper::pasteboardHelperForDocument(d.document)->copyToPasteboard(*pasteboard);
    EXPECT_EQ(pasteboard->types(), QStringList{tiffType});
    cg::ImageRef image = imageOnPasteboard(*pasteboard, tiffType);
    ASSERT_TRUE(image);
    // The merged image covers the whole 200-wide canvas, not the 150 × 100 area that the two
    // layers span together.
    EXPECT_EQ(image->width(), 200u);
    EXPECT_EQ(alphaOf(image, 10, 10), 255);
    EXPECT_EQ(alphaOf(image, 120, 70), 255);
    // x = 120 lies in the columns of b, but y = 10 is outside its rows 50 to 100, so the pixel
    // belongs to neither layer.
    EXPECT_EQ(alphaOf(image, 120, 10), 0);
}

TEST(GVClipboardCopy, CopyMergedWithASelectionIsTheSelectionsSizeAndClearOutsideIt) {
    ClipboardDocument d;
    d.addSolid(QStringLiteral("all"), QRectF(0, 0, 200, 100), Qt::red);
    // An L-shaped selection inside the 60 × 40 bounds at (20, 30).
    d.select(QRectF(20, 30, 60, 20));
    d.canvas->selectionMaskLayer()->placeBezierPath(cg::Path::bezierPathWithRect(QRectF(20, 30, 20, 40)), 1);
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    ASSERT_TRUE(
        GVPasteboardHelper::pasteboardHelperForDocument(d.document)->copyMergedToPasteboard(*pasteboard));
    EXPECT_EQ(pasteboard->types(), (QStringList{pngType, tiffType}));
    cg::ImageRef image = imageOnPasteboard(*pasteboard, pngType);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 60u);
    EXPECT_EQ(image->height(), 40u);
    // Image coordinates start at the corner of the bounds, (20, 30). So (5, 5) is (25, 35) on the
    // canvas, inside the L, and (50, 30) is (70, 60), beyond the wide part, which ends at y = 50,
    // and the tall part, which ends at x = 40.
    EXPECT_EQ(alphaOf(image, 5, 5), 255);
    EXPECT_EQ(alphaOf(image, 50, 30), 0);
}

TEST(GVClipboardCopy, CopyMergedWithOnlyACropFrameIsTheCropFrame) {
    ClipboardDocument d;
    d.addSolid(QStringLiteral("all"), QRectF(0, 0, 200, 100), Qt::red);
    // No selection is made, so the crop frame alone decides the size of the result.
    d.canvas->crop = QRectF(10, 20, 30, 40);
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    ASSERT_TRUE(
        GVPasteboardHelper::pasteboardHelperForDocument(d.document)->copyMergedToPasteboard(*pasteboard));
    cg::ImageRef image = imageOnPasteboard(*pasteboard, tiffType);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 30u);
    EXPECT_EQ(image->height(), 40u);
}

// ---- Paste placement ----

TEST(GVClipboardPaste, ACopiedRegionReturnsToItsPlaceInTheSameDocumentAndIsCentredInAnother) {
    ClipboardDocument source;
    auto layer = source.addSolid(QStringLiteral("dot"), QRectF(0, 0, 200, 100), Qt::red);
    source->selectLayer(layer);
    source.select(QRectF(150, 70, 40, 20));
    ns::Pasteboard &general = clearedGeneralPasteboard();
    layer->copyToPasteboard(general);
    // Removed so that the place of the paste can't be taken from the live selection and has to
    // come from the copy.
    source.canvas->clearSelection();
    auto back = std::dynamic_pointer_cast<GVBitmapLayer>(source->pasteReturningLayer(general));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->drawDelta(), QPointF(150, 70));

    ClipboardDocument other(QSizeF(100, 100));
    other.addSolid(QStringLiteral("base"), QRectF(0, 0, 100, 100), Qt::white);
    // The copied region is 40 × 20. Centred here it would reach x = 110 on a canvas 100 wide, so
    // it has to be moved back by 10.
    other.canvas->visibleMiddle = QPointF(90, 10);
    auto pasted = std::dynamic_pointer_cast<GVBitmapLayer>(other->pasteReturningLayer(general));
    ASSERT_TRUE(pasted);
    // Centred on (90, 10) is (70, 0); kept inside the canvas: (60, 0).
    EXPECT_EQ(pasted->drawDelta(), QPointF(60, 0));
}

TEST(GVClipboardPaste, ImagesOfTheCanvasSizeLandAtTheOriginAndLargerOnesAlignTheirFarEdges) {
    struct Case {
        QSize size;
        QPointF expected;
    };
    // A larger image is aligned at its right and bottom edges: 200 − 260 = −60 and 100 − 130 =
    // −30. Its excess sticks out at the left and top, and it isn't scaled down.
    for (const Case &c : {Case{QSize(200, 100), QPointF(0, 0)}, Case{QSize(260, 130), QPointF(-60, -30)}}) {
        ClipboardDocument d;
        d.addSolid(QStringLiteral("base"), QRectF(0, 0, 200, 100), Qt::white);
        ns::Pasteboard &general = clearedGeneralPasteboard();
        general.declareTypes({tiffType});
        general.setData(GVImageDataFromImageRefWithType(solidImage(c.size, Qt::red), tiffType, {}), tiffType);
        auto pasted = std::dynamic_pointer_cast<GVBitmapLayer>(d->pasteReturningLayer(general));
        ASSERT_TRUE(pasted);
        EXPECT_EQ(pasted->drawDelta(), c.expected) << c.size.width();
        EXPECT_EQ(pasted->bounds().size(), QSizeF(c.size));
    }
}

TEST(GVClipboardPaste, ACopiedGroupPastesAsACopyAndAfterItsDocumentClosedAsItsPicture) {
    ns::Pasteboard &general = clearedGeneralPasteboard();
    ClipboardDocument target;
    target.addSolid(QStringLiteral("base"), QRectF(0, 0, 200, 100), Qt::white);
    {
        // The group can be pasted as a group only while this document exists, so the first paste
        // happens inside the scope and the second after it.
        ClipboardDocument source;
        auto group = GVGroupLayer::layerWithSize(QSizeF(), source.document);
        group->setLayerName(QStringLiteral("Trees"));
        source->baseGroup()->addLayer(group);
        group->addLayer(GVBitmapLayer::layerWithImage(solidImage(QSize(20, 20), Qt::green), QPointF(5, 5),
                                                      source.document));
        ASSERT_TRUE(group->copyToPasteboard(general));
        auto copy = target->pasteReturningLayer(general);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->isGroup());
        EXPECT_EQ(copy->layerName(), QStringLiteral("Copy of Trees"));
    }
    // The identifier on the pasteboard no longer leads to a layer, so the picture written beside
    // it is used, and the group's structure is lost.
    auto flat = target->pasteReturningLayer(general);
    ASSERT_TRUE(flat);
    EXPECT_TRUE(flat->isBitmap());
}

TEST(GVClipboardPaste, TheCurrentLayerDecidesWhereThePasteLands) {
    ClipboardDocument d;
    auto bottom = d.addSolid(QStringLiteral("bottom"), QRectF(0, 0, 200, 100), Qt::white);
    auto group = GVGroupLayer::layerWithSize(QSizeF(), d.document);
    d->baseGroup()->addLayer(group);
    group->addLayer(GVBitmapLayer::layerWithImage(solidImage(QSize(5, 5), Qt::red), QPointF(), d.document));
    d.addSolid(QStringLiteral("top"), QRectF(0, 0, 10, 10), Qt::blue);
    ns::Pasteboard &general = clearedGeneralPasteboard();
    general.declareTypes({tiffType});
    general.setData(GVImageDataFromImageRefWithType(solidImage(QSize(8, 8), Qt::red), tiffType, {}),
                    tiffType);

    d->selectLayer(group);
    auto inGroup = d->pasteReturningLayer(general);
    ASSERT_TRUE(inGroup);
    EXPECT_EQ(inGroup->parentGroup(), group);
    // The back of the list is the top of the group.
    EXPECT_EQ(group->layers().back(), inGroup);

    d->selectLayer(bottom);
    auto above = d->pasteReturningLayer(general);
    ASSERT_TRUE(above);
    EXPECT_EQ(above->parentGroup(), d->baseGroup());
    // bottom has index 0, so the paste takes index 1, directly above it and below the group that
    // was there before.
    EXPECT_EQ(above->indexInGroup(), 1u);
}

TEST(GVClipboardPaste, WithAMaskSelectedAnImageGoesIntoTheMaskButALayerCopyLandsNextToTheHost) {
    ClipboardDocument d;
    auto host = d.addSolid(QStringLiteral("host"), QRectF(0, 0, 200, 100), Qt::white);
    host->addMask();
    host->setMaskIsSelected(true);
    d->selectLayers({host->mask()});
    const size_t count = d->baseGroup()->layers().size();
    ns::Pasteboard &general = clearedGeneralPasteboard();
    general.declareTypes({tiffType});
    general.setData(GVImageDataFromImageRefWithType(solidImage(QSize(200, 100), Qt::black), tiffType, {}),
                    tiffType);
    // Null means here that no layer was made: the image went into the mask's pixels, and the layer
    // count stays the same.
    EXPECT_EQ(d->pasteReturningLayer(general), nullptr);
    EXPECT_EQ(d->baseGroup()->layers().size(), count);
    // The static cast isn't checked at run time and relies on the mask being a bitmap layer.
    auto mask = std::static_pointer_cast<GVBitmapLayer>(host->mask());
    EXPECT_EQ(committedPixel(*mask, 100, 50)[0], 0.0);

    auto other = d.addSolid(QStringLiteral("other"), QRectF(0, 0, 20, 20), Qt::red);
    // Selected again in case adding a layer moved the selection away from the mask.
    d->selectLayers({host->mask()});
    // The identifier goes on alone, with no image, so the result can only be a copy of the layer
    // itself.
    general.declareTypes({sessionType});
    general.setString(other->sessionId(), sessionType);
    auto copy = d->pasteReturningLayer(general);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->layerName(), QStringLiteral("Copy of other"));
    // A whole layer can't go into a mask, so it is placed right above the layer that owns the
    // mask.
    EXPECT_EQ(copy->indexInGroup(), host->indexInGroup() + 1);
}

TEST(GVClipboardPaste, AColourFillsTheBitmapLayersSelection) {
    ClipboardDocument d;
    auto layer = d.addSolid(QStringLiteral("white"), QRectF(0, 0, 200, 100), Qt::white);
    d->selectLayer(layer);
    d.select(QRectF(10, 10, 20, 20));
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    QMimeData data;
    data.setColorData(QColor(Qt::red));
    pasteboard->setMimeData(&data);
    EXPECT_EQ(d->pasteReturningLayer(*pasteboard), nullptr);
    // Channel 1 is green, which is 1 in white and 0 in red. Red itself would be 1 in both colours
    // and couldn't tell filled pixels from untouched ones. (15, 15) is inside the selection and
    // (50, 50) outside.
    EXPECT_NEAR(committedPixel(*layer, 15, 15)[1], 0.0, 0.01);
    EXPECT_NEAR(committedPixel(*layer, 50, 50)[1], 1.0, 0.01);
}

TEST(GVClipboardPaste, InQuickMaskEveryPasteGoesIntoTheSelection) {
    ClipboardDocument d;
    d.addSolid(QStringLiteral("base"), QRectF(0, 0, 200, 100), Qt::white);
    auto mask = d.canvas->selectionMaskLayer();
    d.canvas->quickMask = true;
    const size_t count = d->baseGroup()->layers().size();
    ns::Pasteboard &general = clearedGeneralPasteboard();
    general.declareTypes({tiffType});
    general.setData(GVImageDataFromImageRefWithType(solidImage(QSize(200, 100), Qt::white), tiffType, {}),
                    tiffType);
    EXPECT_EQ(d->pasteReturningLayer(general), nullptr);
    EXPECT_EQ(d->baseGroup()->layers().size(), count);
    // The white image covers the whole canvas and so selects all of it; the limit allows one pixel
    // less than the full width of 200.
    EXPECT_GE(mask->selectionBounds().width(), 199);
}

TEST(GVClipboardPaste, PasteIntoCentresOnTheSelectionWithAnUnlinkedMask) {
    ClipboardDocument d;
    auto base = d.addSolid(QStringLiteral("base"), QRectF(0, 0, 200, 100), Qt::white);
    d->selectLayer(base);
    // The odd width and height make the centring come out at half pixels, so the rounding is
    // tested as well.
    d.select(QRectF(20, 10, 51, 41));
    ns::Pasteboard &general = clearedGeneralPasteboard();
    general.declareTypes({tiffType});
    general.setData(GVImageDataFromImageRefWithType(solidImage(QSize(20, 10), Qt::red), tiffType, {}),
                    tiffType);
    d->pasteInto();
    // pasteInto is checked through the layer list: the new layer is expected on top. If nothing
    // had been added, the last entry would be base, which the comparison below rules out.
    auto pasted = std::dynamic_pointer_cast<GVBitmapLayer>(d->baseGroup()->layers().back());
    ASSERT_TRUE(pasted);
    ASSERT_NE(pasted, base);
    // (51 − 20) / 2 = 15.5 and (41 − 10) / 2 = 15.5, rounded down.
    EXPECT_EQ(pasted->drawDelta(), QPointF(35, 25));
    // The selection turns into the mask of the new layer and is gone afterwards. Since the mask
    // isn't linked, the picture can be moved without it.
    ASSERT_TRUE(pasted->mask());
    EXPECT_FALSE(pasted->maskIsLinked());
    EXPECT_TRUE(pasted->maskIsEnabled());
    EXPECT_FALSE(d.canvas->hasSelection());
}

TEST(GVClipboardPaste, PasteAndReplaceTakesTheClipboardsImage) {
    ClipboardDocument d;
    auto layer = d.addSolid(QStringLiteral("old"), QRectF(30, 30, 10, 10), Qt::white);
    ns::Pasteboard &general = clearedGeneralPasteboard();
    general.declareTypes({pngType});
    general.setData(GVImageDataFromImageRefWithType(solidImage(QSize(25, 15), Qt::red), pngType, {}),
                    pngType);
    // Works on the layer it is called on, so nothing needs to be selected first.
    ASSERT_TRUE(layer->pasteAndReplace());
    EXPECT_EQ(layer->bounds().size(), QSizeF(25, 15));
    // The layer takes the size of the new image and doesn't keep its old offset of (30, 30).
    EXPECT_EQ(layer->drawDelta(), QPointF(0, 0));
    EXPECT_NEAR(committedPixel(*layer, 5, 5)[0], 1.0, 0.01);
    clearedGeneralPasteboard();
    // With an empty clipboard there is no image to take, which is reported as false.
    EXPECT_FALSE(layer->pasteAndReplace());
}
