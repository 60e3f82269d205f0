/*
 * Exercises the ways in which dropped, copied or duplicated content becomes layers or whole
 * documents. Content reaches the code under test through a pasteboard, either a uniquely named one
 * for drops or the general one for new documents, or directly from a document's selected layers.
 * Documents that a command creates are handed to Registered, which takes them out of the shared
 * document controller and closes them on scope exit. Some source documents live in an inner scope,
 * because a copied layer can be found again by its session identifier only while its document is
 * open.
 */
#include "ClipboardTestSupport.h"

#include "document/GVImageHelpers.h"
#include "document/GVWindowControllerInterface.h"
#include "io/ImageProperties.h"
#include "layers/GVLayerInsertionServices.h"
#include "layers/tests/QuietCanvasTestSupport.h"

#include <QBuffer>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString tiffType = QStringLiteral("public.tiff");
const QString pngType = QStringLiteral("public.png");
const QString pdfType = QStringLiteral("com.adobe.pdf");
const QString sessionType = QStringLiteral("com.kestrelloom.orvia.sessionid");
const QString textType = QStringLiteral("public.utf8-plain-text");

// A drop of files as a file manager sends it.
std::shared_ptr<ns::Pasteboard> filesPasteboard(const QStringList &paths) {
    // A unique name keeps each drop apart from the general pasteboard, which other tests fill and
    // clear.
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    pasteboard->setMimeData(&data);
    return pasteboard;
}

// Closes and forgets documents the commands registered.
struct Registered {
    // Null entries are skipped, so a test can store a result first and assert on it afterwards. A
    // failing ASSERT returns from the test at once, and this destructor still cleans up what was
    // stored by then.
    ~Registered() {
        for (const auto &document : documents)
            if (document) {
                GVDocumentController::gvshared().removeDocument(document.get());
                document->close();
            }
    }
    std::vector<std::shared_ptr<GVDocument>> documents;
};

// Plays a window whose layers list was clicked in a single row. With row set, row 0 counts as
// clicked and any index yields that layer; with row null the clicked row is -1, so nothing was
// clicked.
class ClickedRowController : public GVWindowControllerInterface {
public:
    int layersListClickedRow() const override { return row ? 0 : -1; }
    std::shared_ptr<GVLayer> layersListItemAtRow(int) const override { return row; }
    std::shared_ptr<GVLayer> row;
};

// Keeps the order of the list, which runs from bottom to top: a copy placed above its source comes
// right after it here.
QStringList names(const std::vector<std::shared_ptr<GVLayer>> &layers) {
    QStringList result;
    for (const auto &layer : layers)
        result << layer->layerName();
    return result;
}

} // namespace

// ---- Drops ----

TEST(GVClipboardDrop, ANativeFileInsertsCopiesOfItsTopLevelLayersInOrderWithNewIdentifiers) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("parts.orvia"));
    QStringList sourceIds;
    {
        // The source goes out of scope before the drop, so the layers have to come from the saved
        // file.
        ClipboardDocument source;
        for (const char *name : {"one", "two", "three"})
            sourceIds << source.addSolid(QString::fromLatin1(name), QRectF(0, 0, 10, 10), Qt::red)->layerId();
        ASSERT_TRUE(source->saveToFile(file, QStringLiteral("com.kestrelloom.orvia"),
                                       ns::Document::SaveOperationType::SaveAs));
    }
    ClipboardDocument target;
    target.addSolid(QStringLiteral("base"), QRectF(0, 0, 200, 100), Qt::white);
    // Index 1 lies just above base at index 0. The three layers take indexes 1, 2 and 3, so their
    // order in the file is kept.
    auto last =
        target->baseGroup()->insertImageFromPasteboard(*filesPasteboard({file}), 1, QPointF(5, 5), false);
    ASSERT_TRUE(last);
    EXPECT_EQ(names(target->layers()), (QStringList{"base", "one", "two", "three"}));
    for (const auto &layer : target->layers())
        EXPECT_FALSE(sourceIds.contains(layer->layerId()));
}

TEST(GVClipboardDrop, FilesDroppedOnTheLayersListAreCentredAndOnlyProfiledImagesKeepTheirSize) {
    QTemporaryDir folder;
    const QString profiled = folder.filePath(QStringLiteral("profiled.png"));
    const QString plain = folder.filePath(QStringLiteral("plain.png"));
    // Both files hold 20 × 10 pixels and differ in their colour profile: this one is tagged with
    // Display P3, while the QImage below is saved with no colour space set.
    ASSERT_TRUE(GVWriteCGImageToFileWithUTI(
        cg::Image::createCopyWithColorSpace(solidImage(QSize(20, 10), Qt::red), cg::ColorSpace::displayP3()),
        profiled, pngType));
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(plain));

    ClipboardDocument d;
    d.addSolid(QStringLiteral("base"), QRectF(0, 0, 200, 100), Qt::white);
    // The point (-1, -1) is off the canvas and stands for a drop on the layers list, which has no
    // canvas position to offer.
    d->baseGroup()->insertImageFromPasteboard(*filesPasteboard({profiled, plain}), 1, QPointF(-1, -1), false);
    auto withProfile =
        std::dynamic_pointer_cast<GVBitmapLayer>(d->firstLayerNamed(QStringLiteral("profiled")));
    auto without = std::dynamic_pointer_cast<GVBitmapLayer>(d->firstLayerNamed(QStringLiteral("plain")));
    ASSERT_TRUE(withProfile && without);
    // Centred at its own size on the 200 × 100 canvas: (200 − 20) / 2 = 90 and (100 − 10) / 2 =
    // 45.
    EXPECT_EQ(withProfile->drawDelta(), QPointF(90, 45));
    EXPECT_EQ(withProfile->bounds().size(), QSizeF(20, 10));
    // Without a profile the 20 × 10 image is stretched to the full canvas. Both have a 2:1 shape,
    // so this says nothing about images of other proportions.
    EXPECT_EQ(without->frame(), QRectF(0, 0, 200, 100));
    // Channel 2 is blue. The canvas centre must be covered by the enlarged image.
    EXPECT_NEAR(committedPixel(*without, 100, 50)[2], 1.0, 0.01);
}

TEST(GVClipboardDrop, ADraggedLayersGrabOffsetIsSubtractedFromTheDropPoint) {
    ClipboardDocument source;
    auto layer = source.addSolid(QStringLiteral("tile"), QRectF(0, 0, 40, 40), Qt::red);
    ClipboardDocument target;
    target.addSolid(QStringLiteral("base"), QRectF(0, 0, 200, 100), Qt::white);
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    // The session identifier names the layer to copy, and the delta is the point inside the layer
    // where the drag took hold of it, written as a point string.
    pasteboard->declareTypes(
        {sessionType, QStringLiteral("com.kestrelloom.orvia.bitmaplayer.dragcanvasdelta")});
    pasteboard->setString(layer->sessionId(), sessionType);
    pasteboard->setString(QStringLiteral("{30, 20}"),
                          QStringLiteral("com.kestrelloom.orvia.bitmaplayer.dragcanvasdelta"));
    auto copy = std::dynamic_pointer_cast<GVBitmapLayer>(
        target->baseGroup()->insertImageFromPasteboard(*pasteboard, 1, QPointF(100, 60), true));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->layerName(), QStringLiteral("Copy of tile"));
    // (100, 60) − (30, 20) = (70, 40), which keeps the grabbed spot of the layer under the drop
    // point.
    EXPECT_EQ(copy->opaqueFrame().topLeft(), QPointF(70, 40));
}

// ---- New from clipboard ----

TEST(GVClipboardNewDocument, CopiesOfLayersMakeADocumentLikeTheirSourceUntilItCloses) {
    ns::Pasteboard &general = clearedGeneralPasteboard();
    Registered made;
    {
        // While this scope lasts, the pasteboard's identifier still leads to the open source, so
        // the new document can take over its canvas size, resolution and metadata.
        ClipboardDocument source(QSizeF(120, 90));
        source->setDpi(QSizeF(150, 150));
        source->setExifDictionary(
            {{QStringLiteral("{TIFF}"), QVariantMap{{QStringLiteral("Artist"), QStringLiteral("Ana")}}}});
        auto layer = source.addSolid(QStringLiteral("Sky"), QRectF(10, 10, 30, 20), Qt::blue);
        source->selectLayer(layer);
        layer->copyToPasteboard(general);
        auto document = GVPasteboardHelper::makeNewDocumentFromClipboard();
        made.documents.push_back(document);
        ASSERT_TRUE(document);
        // The layer measures only 30 × 20, so a canvas of 120 × 90 shows that the size came from
        // the source document.
        EXPECT_EQ(document->canvasSize(), QSizeF(120, 90));
        EXPECT_EQ(document->dpi(), QSizeF(150, 150));
        EXPECT_EQ(document->exifDictionary(), source->exifDictionary());
        EXPECT_EQ(names(document->layers()), QStringList{"Copy of Sky"});
    }
    // The pasteboard is unchanged but the source is gone, so the picture of the layer is what
    // remains, and the new canvas shrinks to its 30 × 20 pixels.
    auto fromImage = GVPasteboardHelper::makeNewDocumentFromClipboard();
    made.documents.push_back(fromImage);
    ASSERT_TRUE(fromImage);
    EXPECT_EQ(fromImage->canvasSize(), QSizeF(30, 20));
}

TEST(GVClipboardNewDocument, TheResolutionComesFromTheTIFFOrThePDFPreference) {
    Registered made;
    ns::Pasteboard &general = clearedGeneralPasteboard();
    general.declareTypes({tiffType});
    // The resolution travels inside the TIFF as image properties, one for each axis.
    general.setData(
        GVImageDataFromImageRefWithType(solidImage(QSize(10, 10), Qt::red), tiffType,
                                        {{io::kPropertyDPIWidth, 144}, {io::kPropertyDPIHeight, 144}}),
        tiffType);
    auto at144 = GVPasteboardHelper::makeNewDocumentFromClipboard();
    made.documents.push_back(at144);
    ASSERT_TRUE(at144);
    EXPECT_EQ(at144->dpi(), QSizeF(144, 144));

    general.declareTypes({tiffType});
    general.setData(GVImageDataFromImageRefWithType(solidImage(QSize(10, 10), Qt::red), tiffType, {}),
                    tiffType);
    auto plain = GVPasteboardHelper::makeNewDocumentFromClipboard();
    made.documents.push_back(plain);
    ASSERT_TRUE(plain);
    // With no resolution given in the TIFF, the document falls back to 72 dpi.
    EXPECT_EQ(plain->dpi(), QSizeF(72, 72));
    EXPECT_EQ(plain->layers().front()->layerName(), QStringLiteral("Image from Clipboard"));

    // A PDF page of 144 × 72 points.
    QByteArray pdf;
    {
        // The PDF is finished when the painter ends. Locals are destroyed in reverse order,
        // painter, writer, then buffer, so the bytes are complete only after this block and must
        // not be read inside it.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(144, 72), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 20, 20), Qt::red);
    }
    ASSERT_FALSE(pdf.isEmpty());
    ScopedPreference resolution(QStringLiteral("newDocPDFClipboardResolution"), 0.5);
    general.declareTypes({pdfType});
    general.setData(pdf, pdfType);
    auto low = GVPasteboardHelper::makeNewDocumentFromClipboard();
    made.documents.push_back(low);
    ASSERT_TRUE(low);
    // A preference of 0.5 ends up as 1 dpi. At 72 points to the inch the page is 2 × 1 inches,
    // which gives a canvas of 2 × 1 pixels.
    EXPECT_EQ(low->dpi(), QSizeF(1, 1));
    EXPECT_EQ(low->canvasSize(), QSizeF(2, 1));
}

TEST(GVClipboardNewDocument, PlainTextMakesNothingAndAnAddressIsFetchedOnlyWhenTheUserAgrees) {
    ns::Pasteboard &general = clearedGeneralPasteboard();
    general.declareTypes({textType});
    general.setString(QStringLiteral("abc"), textType);
    EXPECT_EQ(GVPasteboardHelper::makeNewDocumentFromClipboard(), nullptr);

    QList<QUrl> asked;
    int delivered = 0;
    // Stands in for the question to the user: it records the address and answers no, so no
    // download may follow.
    GVPasteboardHelper::setURLFetchConfirmation([&](const QUrl &url) {
        asked << url;
        return false;
    });
    GVPasteboardHelper::setURLDocumentHandler([&](const std::shared_ptr<GVDocument> &) { ++delivered; });
    general.declareTypes({textType});
    general.setString(QStringLiteral("https://example.invalid/picture.png"), textType);
    // The call returns null for an address too, because a fetched document would arrive later
    // through the handler. The null alone therefore doesn't tell a refusal from a pending fetch,
    // and the two records have to be checked.
    EXPECT_EQ(GVPasteboardHelper::makeNewDocumentFromClipboard(), nullptr);
    // Gives a queued delivery the chance to run, without which a count of zero would prove little.
    QCoreApplication::processEvents();
    // Both hooks are static and the lambdas capture locals by reference, so they are cleared
    // before those locals go away.
    GVPasteboardHelper::setURLFetchConfirmation({});
    GVPasteboardHelper::setURLDocumentHandler({});
    EXPECT_EQ(asked, QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/picture.png"))});
    EXPECT_EQ(delivered, 0);
}

// ---- Duplicate and new from selection ----

TEST(GVClipboardDuplicate, CopiesGoRightAboveTheirSourcesAndAreSelected) {
    ClipboardDocument d;
    auto sky = d.addSolid(QStringLiteral("Sky"), QRectF(0, 0, 10, 10), Qt::blue);
    auto sea = d.addSolid(QStringLiteral("Sea"), QRectF(0, 0, 10, 10), Qt::green);
    d->selectLayer(sky);
    auto copy = d->duplicateLayer();
    ASSERT_TRUE(copy);
    EXPECT_EQ(names(d->layers()), (QStringList{"Sky", "Copy of Sky", "Sea"}));
    EXPECT_EQ(d->selectedLayers(), std::vector<std::shared_ptr<GVLayer>>{copy});
    // The first copy is now the selection, so the second call duplicates that copy rather than
    // Sky, and the name prefix stacks up.
    auto again = d->duplicateLayer();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->layerName(), QStringLiteral("Copy of Copy of Sky"));

    ClipboardDocument three;
    auto a = three.addSolid(QStringLiteral("a"), QRectF(0, 0, 10, 10), Qt::red);
    auto b = three.addSolid(QStringLiteral("b"), QRectF(0, 0, 10, 10), Qt::red);
    auto c = three.addSolid(QStringLiteral("c"), QRectF(0, 0, 10, 10), Qt::red);
    three->selectLayers({a, b, c});
    // Duplicating several layers at once returns null although it succeeds. A caller can't take
    // null for failure here and has to look at the layers or the selection for the copies.
    EXPECT_EQ(three->duplicateLayer(), nullptr);
    EXPECT_EQ(names(three->layers()), (QStringList{"a", "Copy of a", "b", "Copy of b", "c", "Copy of c"}));
    QStringList selected = names(three->selectedLayers());
    // Sorted so that the check doesn't depend on the order in which the selection lists its
    // layers.
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"Copy of a", "Copy of b", "Copy of c"}));
}

TEST(GVClipboardDuplicate, TheContextMenusRowIsDuplicatedInsteadOfTheCurrentLayer) {
    ClipboardDocument d;
    auto clicked = d.addSolid(QStringLiteral("clicked"), QRectF(0, 0, 10, 10), Qt::blue);
    auto current = d.addSolid(QStringLiteral("current"), QRectF(0, 0, 10, 10), Qt::green);
    d->selectLayer(current);
    auto controller = std::make_shared<ClickedRowController>();
    // From here the controller reports row 0 as clicked, and that layer takes precedence over the
    // selected one.
    controller->row = clicked;
    d->setWindowController(controller);
    auto copy = d->duplicateLayer();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->layerName(), QStringLiteral("Copy of clicked"));
    d->setWindowController(nullptr);
}

TEST(GVClipboardDuplicate, NewLayerFromSelectionKeepsThePixelsInPlaceAndCutClearsThem) {
    ClipboardDocument d;
    auto layer = d.addSolid(QStringLiteral("paint"), QRectF(0, 0, 200, 100), Qt::red);
    d->selectLayer(layer);
    // No area is selected yet, so the whole layer is copied.
    d->newLayerFromSelection();
    EXPECT_EQ(names(d->layers()), (QStringList{"paint", "Copy of paint"}));

    // Selected again so that the cut below takes its pixels from paint, whichever layer the
    // previous call left selected.
    d->selectLayer(layer);
    d.select(QRectF(20, 30, 40, 10));
    clearedGeneralPasteboard();
    auto cut = d->newBitmapLayerFromSelectionShouldCut(true);
    ASSERT_TRUE(cut);
    // Only 40 × 10 pixels were cut, yet the new layer covers the whole canvas, which leaves those
    // pixels at their old position.
    EXPECT_EQ(cut->frame(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(cut->indexInGroup(), layer->indexInGroup() + 1);
    // Channel 3 is alpha. The selection spans x 20 to 60 and y 30 to 40, so (25, 35) is inside and
    // (10, 10) outside. The first point must be opaque in the new layer and clear in the old one,
    // the second the other way round.
    EXPECT_NEAR(committedPixel(*cut, 25, 35)[3], 1.0, 0.01);
    EXPECT_NEAR(committedPixel(*cut, 10, 10)[3], 0.0, 0.01);
    EXPECT_NEAR(committedPixel(*layer, 25, 35)[3], 0.0, 0.01);
    EXPECT_NEAR(committedPixel(*layer, 10, 10)[3], 1.0, 0.01);
    // The general pasteboard was cleared right before the cut, so this PNG was put there by it.
    EXPECT_TRUE(ns::Pasteboard::generalPasteboard().types().contains(pngType));

    auto group = GVGroupLayer::layerWithSize(QSizeF(), d.document);
    d->baseGroup()->addLayer(group);
    d->selectLayer(group);
    // Counted after the group itself was added. With a group selected the call must leave the
    // number of layers as it is.
    const size_t count = d->baseGroup()->layers().size();
    d->newLayerFromSelection();
    EXPECT_EQ(d->baseGroup()->layers().size(), count);
}

TEST(GVClipboardDuplicate, DuplicateImageIsAChangedCopyWithGuidesGridAndASaveName) {
    Registered made;
    ClipboardDocument d;
    // No file is written here. The path matters for its base name, Poster, from which the copy's
    // draft name Poster copy is built.
    d->setFilePath(QDir::temp().filePath(QStringLiteral("Poster.orvia")));
    d.addSolid(QStringLiteral("art"), QRectF(0, 0, 200, 100), Qt::red);
    d->addGuideAtLocation(40, true);
    d->setShowsGrid(true);
    d->setGridSpacing(33);
    d->setDpi(QSizeF(300, 300));
    auto copy = d->duplicateImage();
    made.documents.push_back(copy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->defaultDraftName(), QStringLiteral("Poster copy"));
    // The duplicate counts as edited from the start, though nothing in it was changed after it was
    // made.
    EXPECT_TRUE(copy->isDocumentEdited());
    EXPECT_EQ(copy->guideDictionaries(), d->guideDictionaries());
    EXPECT_TRUE(copy->showsGrid());
    EXPECT_EQ(copy->gridSpacing(), 33);
    EXPECT_EQ(copy->dpi(), QSizeF(300, 300));
    ASSERT_EQ(copy->layers().size(), 1u);
    // The layer is copied with an identifier of its own, so the two documents don't share one.
    EXPECT_NE(copy->layers().front()->layerId(), d->layers().front()->layerId());
}

// A canvas that only keeps whether its rulers show.
class RulerCanvas : public QuietCanvas {
public:
    bool shown = false;
    // Counted as well as shown, because a second toggle would undo the first and leave no trace in
    // the flag.
    int toggles = 0;
    bool rulersVisible() const override { return shown; }
    void toggleRuler() override {
        shown = !shown;
        ++toggles;
    }
};

// The window of every opening document gives it a ruler canvas.
class RulerCanvasWindow : public GVWindowControllerInterface {
public:
    std::shared_ptr<RulerCanvas> canvas = std::make_shared<RulerCanvas>();
};

TEST(GVClipboardDuplicate, ADuplicateShowsRulersOnlyWhenTheOriginalDoes) {
    const auto previousFactory = GVCurrentWindowControllerFactory();
    std::vector<std::shared_ptr<RulerCanvasWindow>> windows;
    // Called when a document gets its window, which happens inside duplicateImage. The copy
    // therefore has a ruler canvas by the time that call returns, and the test can inspect it.
    GVSetWindowControllerFactory([&](const std::shared_ptr<GVDocumentInterface> &document) {
        auto window = std::make_shared<RulerCanvasWindow>();
        if (auto gv = std::dynamic_pointer_cast<GVDocument>(document)) gv->setCanvas(window->canvas);
        // Holds the windows until the test ends, however the documents keep theirs.
        windows.push_back(window);
        return window;
    });
    for (const bool rulers : {true, false}) {
        SCOPED_TRACE(rulers ? "rulers shown" : "rulers hidden");
        Registered made;
        ClipboardDocument d;
        auto sourceCanvas = std::make_shared<RulerCanvas>();
        // Set directly rather than through toggleRuler, so the source's toggle count stays at zero
        // and a later change would show.
        sourceCanvas->shown = rulers;
        d->setCanvas(sourceCanvas);
        auto copy = d->duplicateImage();
        made.documents.push_back(copy);
        ASSERT_TRUE(copy);
        auto copyCanvas = std::dynamic_pointer_cast<RulerCanvas>(copy->canvas());
        ASSERT_TRUE(copyCanvas);
        EXPECT_FALSE(copyCanvas->shown); // only after the window has settled
        // The condition never becomes true, so this waits out the whole limit while events are
        // handled and the deferred ruler step can run.
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(copyCanvas->shown, rulers);
        // toggleRuler flips the state instead of setting it, so it must be called exactly once
        // when the original shows its rulers and not at all when it hides them.
        EXPECT_EQ(copyCanvas->toggles, rulers ? 1 : 0);
        EXPECT_TRUE(sourceCanvas->shown == rulers && sourceCanvas->toggles == 0);
    }
    // A copy closed before the step runs is left alone.
    {
        ClipboardDocument d;
        auto sourceCanvas = std::make_shared<RulerCanvas>();
        sourceCanvas->shown = true;
        d->setCanvas(sourceCanvas);
        auto copy = d->duplicateImage();
        ASSERT_TRUE(copy);
        // Keeps its own reference to the canvas, so the counter can still be read after the copy
        // is closed. This copy isn't given to Registered, since closing it before the deferred
        // step is the point of the case.
        auto copyCanvas = std::dynamic_pointer_cast<RulerCanvas>(copy->canvas());
        GVDocumentController::gvshared().removeDocument(copy.get());
        copy->close();
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(copyCanvas->toggles, 0);
    }
    // The installed factory captures the local list of windows by reference, so it is replaced
    // before that list goes away.
    GVSetWindowControllerFactory(previousFactory);
}

TEST(GVClipboardDuplicate, NewImagesFromTheSelectionAndFromSelectedLayers) {
    Registered made;
    ClipboardDocument d;
    d->setDpi(QSizeF(200, 200));
    auto layer = d.addSolid(QStringLiteral("paint"), QRectF(0, 0, 200, 100), Qt::red);
    d->selectLayer(layer);
    d.select(QRectF(10, 10, 30, 25));
    auto fromSelection = d->makeUntitledImageFromSelection();
    made.documents.push_back(fromSelection);
    ASSERT_TRUE(fromSelection);
    // The canvas takes the size of the selection, 30 × 25, while the resolution carries over from
    // the source.
    EXPECT_EQ(fromSelection->canvasSize(), QSizeF(30, 25));
    EXPECT_EQ(fromSelection->dpi(), QSizeF(200, 200));

    auto group = GVGroupLayer::layerWithSize(QSizeF(), d.document);
    group->setLayerName(QStringLiteral("group"));
    d->baseGroup()->addLayer(group);
    auto child = GVBitmapLayer::layerWithImage(solidImage(QSize(5, 5), Qt::red), QPointF(), d.document);
    child->setLayerName(QStringLiteral("child"));
    group->addLayer(child);
    // Both the group and a layer inside it are selected. The group already brings its child along,
    // so the child must not turn up a second time at the top level.
    d->selectLayers({group, child});
    auto fromLayers = d->newImageFromSelectedLayers();
    made.documents.push_back(fromLayers);
    ASSERT_TRUE(fromLayers);
    // Unlike an image made from a selection, one made from layers keeps the source's full canvas
    // size.
    EXPECT_EQ(fromLayers->canvasSize(), d->canvasSize());
    EXPECT_EQ(names(fromLayers->layers()), QStringList{"group"});
}
