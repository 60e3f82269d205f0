/*
 * Checks a layer of vector shapes from list edits through drawing to storage, with a fixture
 * holding a document and its layer and, for storage, a temporary database file. Edits go through
 * the layer or straight to a graphic, and CIImage() then brings the layer's buffer up to date, so
 * tests that look at the buffer or at the pending region call it first. Pixels are read as bytes
 * with the rows flipped, because the canvas has y going up while scan lines start at the top.
 * Storage tests compare the stored rows as well as the layers read back from them.
 */
#include "graphics/GVShapeLayer.h"
#include "CairoReference.h"
#include "GraphicsTestSupport.h"
#include "ShapeLayerTestSupport.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "filters/GVGradientConfig.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVStarShape.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "ns/Error.h"
#include "ns/PropertyList.h"

#include <QDir>
#include <QUuid>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A native file with the two tables the layer rows live in.
struct NativeFile {
    // The checks here are EXPECT_ because gtest's ASSERT_ macros return from the function, which a
    // constructor does not allow. A failure to open or to create a table is therefore recorded and
    // the test runs on.
    NativeFile() {
        // The random id in the name gives each instance its own file, so tests running at the same
        // time do not share rows.
        path = QDir::temp().filePath(
            QStringLiteral("shapes-%1.orvia").arg(QUuid::createUuid().toString(QUuid::Id128)));
        database = KLDatabase::databaseWithPath(path);
        EXPECT_TRUE(database->open());
        // The id column carries no uniqueness constraint, so these tables do not themselves stop a
        // second row with the same id.
        EXPECT_TRUE(
            database->executeUpdate(QStringLiteral("create table layers (id text, parent_id text, sequence "
                                                   "integer, uti text, name text, data blob)")));
        EXPECT_TRUE(database->executeUpdate(
            QStringLiteral("create table layer_attributes (id text, name text, value blob)")));
    }
    // The database is closed before its file is removed, since some platforms refuse to delete a
    // file that is still open.
    ~NativeFile() {
        database->close();
        QFile::remove(path);
    }
    // Returns the raw blob of the first row with this id. A failed query and a missing row both
    // give an empty array, so a caller that needs a real row must check that the result is not
    // empty.
    QByteArray data(const QString &id) {
        auto rows = database->executeQuery(QStringLiteral("select data from layers where id = ?"), id);
        QByteArray value = rows && rows->next() ? rows->dataForColumnIndex(0) : QByteArray();
        // The value has already been taken out, so the result set can be closed here and no read
        // stays open into the test's next write.
        if (rows) rows->close();
        return value;
    }
    QString path;
    std::shared_ptr<KLDatabase> database;
};

// The first layer of a document read back from the file through the layer tree.
std::shared_ptr<GVLayer> reopenFirstLayer(NativeFile &file, const std::shared_ptr<FakeDocument> &document) {
    // A failed read is recorded with its error text but does not stop the helper. It returns null
    // when the document has no layers, so callers assert on the pointer after casting it.
    ns::Error error;
    EXPECT_TRUE(document->base->readFromDatabase(*file.database, &error))
        << error.description().toStdString();
    return document->base->layers().empty() ? nullptr : document->base->layers().front();
}

} // namespace

TEST(GVShapeLayer, MovingFromOneToThreeOfFiveLandsAtTwoAndUndoesBack) {
    ShapeLayerFixture f;
    std::vector<GVGraphicPtr> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(rectangleAt(QRectF(i * 10, 0, 8, 8), cg::Color::rgb(1, 0, 0)));
    f.layer->setGraphicsIgnoringUndo(five);
    auto &undo = *f.document->undoManager();
    // The target index counts positions in the list before the graphic is taken out. With 0 1 2 3
    // 4, moving item 1 to 3 leaves 0 2 3 4 and puts it back in front of item 3, giving 0 2 1 3 4,
    // so it ends at index 2.
    EXPECT_TRUE(recordsStep(undo, [&] { f.layer->moveGraphic(five[1], 3); }));
    EXPECT_EQ(f.layer->indexOfGraphic(five[1].get()), 2);
    undo.undo();
    EXPECT_EQ(f.layer->indexOfGraphic(five[1].get()), 1);
    // Comparing the whole list shows that the undo restored the neighbours' order too, not just
    // the moved graphic's index.
    EXPECT_EQ(f.layer->graphics(), five);
}

TEST(GVShapeLayer, ListEditsUndoAndIgnoreWhatIsNotThere) {
    ShapeLayerFixture f;
    auto a = rectangleAt(QRectF(0, 0, 10, 10), cg::Color::rgb(1, 0, 0));
    auto b = rectangleAt(QRectF(20, 0, 10, 10), cg::Color::rgb(0, 1, 0));
    auto &undo = *f.document->undoManager();
    EXPECT_TRUE(recordsStep(undo, [&] { f.layer->insertGraphic(a, 0); }));
    // Inserting at 0 again pushes a to index 1, so the list is b, a and the first graphic is b.
    EXPECT_TRUE(recordsStep(undo, [&] { f.layer->insertGraphic(b, 0); }));
    EXPECT_EQ(f.layer->firstGraphic(), b);
    EXPECT_EQ(a->layer(), f.layer.get());
    f.layer->removeGraphicAtIndex(7); // beyond the list: nothing
    EXPECT_EQ(f.layer->graphicCount(), 2u);
    f.layer->replaceGraphic(rectangleAt(QRectF(), cg::Color::rgb(0, 0, 1)), a); // unknown: only beeps
    EXPECT_EQ(f.layer->graphicCount(), 2u);
    EXPECT_TRUE(recordsStep(undo, [&] { f.layer->removeGraphic(b); }));
    EXPECT_EQ(f.layer->graphics(), std::vector<GVGraphicPtr>{a});
    // Undo must put b back at the index it was removed from. Appending it would give a, b and fail
    // the next check.
    undo.undo();
    EXPECT_EQ(f.layer->graphics(), (std::vector<GVGraphicPtr>{b, a}));
}

TEST(GVShapeLayer, BoundsOfNoGraphicsAndTheEmptyLayerImage) {
    ShapeLayerFixture f;
    // With no graphics the bounds are a 2 by 2 square around the origin rather than an empty rect.
    EXPECT_EQ(GVShapeLayer::drawingBoundsForGraphics({}), QRectF(-1, -1, 2, 2));
    const auto image = f.layer->CIImage();
    ASSERT_TRUE(image);
    // Cropped to (-2, -2, 4, 4): what of that lies on the buffer over the canvas.
    EXPECT_EQ(image->extent(), QRectF(-2, -2, 4, 4).intersected(QRectF(0, 0, 120, 90)));
    // The image still has an extent of (0, 0, 2, 2) after the intersection above, so the pixels
    // are checked separately to show that nothing is painted.
    const RGBAImage pixels = drawingOf(*f.layer, 120, 90);
    EXPECT_TRUE(std::all_of(pixels.pixels.begin(), pixels.pixels.end(), [](uint8_t v) { return v == 0; }));
}

TEST(GVShapeLayer, OnlyTheChangedRegionIsPendingAndCropMovesGraphics) {
    ShapeLayerFixture f;
    auto a = rectangleAt(QRectF(10, 10, 10, 10), cg::Color::rgb(1, 0, 0));
    f.layer->setGraphicsIgnoringUndo({a});
    // Making the image uses up the region left pending by setting the graphics. Without this pass
    // the check after the move could not tell the edit's region from the initial one.
    f.layer->CIImage();
    EXPECT_FALSE(f.layer->needsToClearCache());
    a->setBounds(QRectF(30, 10, 10, 10));
    ASSERT_TRUE(f.layer->needsToClearCache());
    const QRectF pending = f.layer->clearCacheRect();
    EXPECT_TRUE(pending.contains(QRectF(30, 10, 10, 10)));
    // The old and new places together span x 10 to 40, which is 30 wide. The limit of 60 leaves
    // room for margins around them but is still half the canvas width of 120, so a full redraw
    // would fail.
    EXPECT_LT(pending.width(), 60);

    f.layer->cropToRect(QRectF(0, 0, 50, 50));
    EXPECT_EQ(a->bounds(), QRectF(30, 10, 10, 10));
    // Cropping shifts graphics by the negated origin of the rect: (30 - 10, 10 - 20) gives (20,
    // -10). The graphic is neither clipped nor dropped when it ends up partly outside, and the
    // crop above with origin (0, 0) moved nothing.
    f.layer->cropToRect(QRectF(10, 20, 50, 50));
    EXPECT_EQ(a->bounds(), QRectF(20, -10, 10, 10));
}

TEST(GVShapeLayer, ZeroHeightGraphicAcrossTheRegionIsDrawn) {
    ShapeLayerFixture f;
    auto line = std::make_shared<GVRectangle>();
    // QRectF::intersects returns false for a rect of zero height, so a plain overlap test of these
    // bounds against the drawn region would skip the line although its stroke of width 4 has area.
    line->setBounds(QRectF(0, 40, 120, 0));
    line->setDrawsFill(false);
    line->setDrawsStroke(true);
    line->setStrokeWidth(4);
    line->setStrokeColor(cg::Color::rgb(0, 0, 0));
    f.layer->setGraphicsIgnoringUndo({line});
    const RGBAImage pixels = drawingOf(*f.layer, 120, 90);
    const size_t row = size_t(90 - 1 - 40) * 120 * 4; // the context's first scan line is the top
    EXPECT_GT(pixels.pixels[row + 60 * 4 + 3], 0);
}

TEST(GVShapeLayer, SavesAndReopensThroughTheLayerTreeAndDrawsTheSame) {
    NativeFile file;
    QString id;
    RGBAImage before;
    {
        // The first fixture lives only in this block, so the layer compared later has to come from
        // the file. The id, the pixels and the database outlive it for that purpose.
        ShapeLayerFixture f;
        f.layer->setLayerName(QStringLiteral("Shapes"));
        f.layer->setGraphicsIgnoringUndo(
            {starAt(QPointF(60, 45), 30), rectangleAt(QRectF(5, 5, 70, 40), cg::Color::rgb(0.9, 0.2, 0.1))});
        f.layer->setDirty(true);
        before = drawingOf(*f.layer, 120, 90);
        ns::Error error;
        ASSERT_TRUE(f.document->base->writeToDatabase(*file.database, &error))
            << error.description().toStdString();
        id = f.layer->layerId();
    }
    const QVariantMap stored = ns::PropertyList::propertyListWithData(file.data(id)).toMap();
    QStringList classes;
    for (const QVariant &entry : stored.value(GVGraphicsListKey).toList())
        classes << entry.toMap().value(QStringLiteral("Class")).toString();
    // The stored list keeps the order of the graphics, star first, which matters because that
    // order decides which shape covers the other.
    EXPECT_EQ(classes, (QStringList{QStringLiteral("StarShape"), QStringLiteral("Rectangle")}));

    ShapeLayerFixture g(false);
    auto reopened = std::dynamic_pointer_cast<GVShapeLayer>(reopenFirstLayer(file, g.document));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->layerName(), QStringLiteral("Shapes"));
    ASSERT_EQ(reopened->graphicCount(), 2u);
    // Writing the reopened layer out again must give the same list that was stored, so a value
    // lost or altered while reading shows up here even if it does not change the picture.
    EXPECT_EQ(reopened->propertyListRepresentation().value(GVGraphicsListKey),
              stored.value(GVGraphicsListKey));
    const RGBAImage after = drawingOf(*reopened, 120, 90);
    EXPECT_EQ(after.pixels, before.pixels);
}

TEST(GVShapeLayer, EmptyLayerWritesAnEmptyListAndProcessingVisible) {
    NativeFile file;
    ShapeLayerFixture f;
    f.layer->setDirty(true);
    f.layer->writeToDatabase(*file.database);
    const QVariantMap stored = ns::PropertyList::propertyListWithData(file.data(f.layer->layerId())).toMap();
    // The key has to be present: toList() on a missing value also gives an empty list, so the next
    // check alone would not tell the two apart.
    ASSERT_TRUE(stored.contains(GVGraphicsListKey));
    EXPECT_TRUE(stored.value(GVGraphicsListKey).toList().isEmpty());
    // A layer without processors stores no process list at all, while the visible flag is written
    // and is true.
    EXPECT_FALSE(f.layer->attributeExists(GVLayerProcessListTag, *file.database));
    EXPECT_TRUE(f.layer->boolForAttribute(GVLayerProcessVisibleTag, *file.database));
}

TEST(GVShapeLayer, UnreadableRowOpensLockedAndIsWrittenBackUnchanged) {
    NativeFile file;
    // The 22 bytes are 0x01, the 19 characters of text, 0xff and the literal's terminating zero.
    // The length is passed explicitly so that the zero belongs to the data and has to survive the
    // round trip as well.
    const QByteArray garbage("\x01not a property list\xff", 22);
    ASSERT_TRUE(file.database->executeUpdate(
        QStringLiteral("insert into layers (id, sequence, uti, name, data) values ('L1', 0, ?, 'Broken', ?)"),
        GVShapeLayerUTI, garbage));
    // The layer under test comes from the inserted row, so just the fixture's document is used
    // here.
    ShapeLayerFixture f(false);
    auto layer = std::dynamic_pointer_cast<GVShapeLayer>(reopenFirstLayer(file, f.document));
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->locked());
    EXPECT_EQ(layer->graphicCount(), 0u);
    EXPECT_EQ(layer->layerName(), QStringLiteral("Broken"));
    // Marked dirty so that an unchanged row cannot be put down to a skipped save. The layer shows
    // no graphics, and writing its visible state would replace the original bytes with an empty
    // list.
    layer->setDirty(true);
    ns::Error error;
    ASSERT_TRUE(f.document->base->writeToDatabase(*file.database, &error));
    EXPECT_EQ(file.data(QStringLiteral("L1")), garbage);
}

namespace {
// A rectangle whose dictionary holds a value no property list can carry.
class UnsavableRectangle : public GVRectangle {
public:
    // Extends the ordinary dictionary instead of replacing it, so the extra point is the one entry
    // that makes serialising fail.
    QVariantMap propertyListRepresentation() const override {
        QVariantMap dictionary = GVRectangle::propertyListRepresentation();
        dictionary.insert(QStringLiteral("point"), QPointF(1, 2));
        return dictionary;
    }
};
} // namespace

TEST(GVShapeLayer, ASaveThatCannotSerialiseFailsNamingTheLayerAndKeepsTheOldRow) {
    NativeFile file;
    ShapeLayerFixture f;
    f.layer->setLayerName(QStringLiteral("Logo"));
    f.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(0, 0, 5, 5), cg::Color::rgb(1, 0, 0))});
    f.layer->setDirty(true);
    ns::Error error;
    // A first successful save is needed so that there is an old row for the failing save to leave
    // alone.
    ASSERT_TRUE(f.document->base->writeToDatabase(*file.database, &error));
    const QByteArray saved = file.data(f.layer->layerId());
    ASSERT_FALSE(saved.isEmpty());

    f.layer->insertGraphic(std::make_shared<UnsavableRectangle>(), 0);
    f.layer->setDirty(true);
    file.database->resetFirstFailure();
    EXPECT_FALSE(f.document->base->writeToDatabase(*file.database, &error));
    EXPECT_TRUE(error.description().contains(QStringLiteral("Logo"))) << error.description().toStdString();
    EXPECT_EQ(file.data(f.layer->layerId()), saved);
    // The layer stays dirty after the failure, so its edits still count as unsaved and a later
    // save can try again.
    EXPECT_TRUE(f.layer->dirty());
}

TEST(GVShapeLayer, ProcessorAttributesAreKeptByteForByte) {
    NativeFile file;
    ShapeLayerFixture f;
    f.layer->setDirty(true);
    f.layer->writeToDatabase(*file.database);
    // The list holds one empty dictionary, which names no processor. The layer therefore has to
    // keep the bytes as they are, since rebuilding them from known processors could not reproduce
    // this text.
    const QByteArray chain("<plist><array><dict/></array></plist>");
    f.layer->setAttribute(GVLayerProcessListTag, chain, *file.database);
    f.layer->setAttribute(GVLayerProcessVisibleTag, qint64(0), *file.database);

    auto again = GVShapeLayer::layerWithSize(QSizeF(120, 90), f.document);
    // Rows are looked up by layer id, so the second layer must take over the first one's id before
    // it reads.
    again->setLayerId(f.layer->layerId());
    again->readFromDatabase(*file.database);
    EXPECT_FALSE(again->enableProcessing());
    // Written back from the second layer, so the checks below cover a full read and write and not
    // just the attributes set by hand.
    again->setDirty(true);
    again->writeToDatabase(*file.database);
    EXPECT_EQ(again->dataForAttribute(GVLayerProcessListTag, *file.database), chain);
    EXPECT_FALSE(again->boolForAttribute(GVLayerProcessVisibleTag, *file.database));
}

namespace {

// A rectangle whose drawing throws while failures remain; its copies (what a pass draws) share the count.
class FailingRectangle : public GVRectangle {
public:
    // The count is held by shared pointer because passes draw copies: a failure used up by a copy
    // must also be gone for the original and for the copies of the next pass.
    explicit FailingRectangle(std::shared_ptr<int> failures) : failures_(std::move(failures)) {}
    // Carries over the bounds and the fill colour, which is what the test sets. Other attributes
    // fall back to their defaults in the copy.
    GVGraphicPtr copy() const override {
        auto copy = std::make_shared<FailingRectangle>(failures_);
        copy->setBounds(bounds());
        copy->setFillColor(fillColor());
        return copy;
    }
    void drawInCanvas(cg::Context &context) override {
        if (*failures_ > 0) {
            // Counted down before the throw, as nothing after the throw runs. Otherwise each later
            // pass would fail too.
            --*failures_;
            throw std::runtime_error("drawing failed");
        }
        GVRectangle::drawInCanvas(context);
    }

private:
    std::shared_ptr<int> failures_;
};

// The alpha of the layer buffer's pixel at a canvas point (y up).
int bufferAlphaAt(GVShapeLayer &layer, int x, int y) {
    const cg::ImageRef image = layer.drawContext()->CGImage();
    return image->constScanLine(image->height() - 1 - size_t(y))[size_t(x) * 4 + 3];
}

} // namespace

TEST(GVShapeLayer, AGraphicThatFailsToDrawStaysPendingAndTheOthersAreDrawn) {
    ShapeLayerFixture f;
    // One failure is enough for one pass: the 90 rows of the canvas fit in a single band of 100,
    // so the graphic is drawn once per pass.
    auto failures = std::make_shared<int>(1);
    auto failing = std::make_shared<FailingRectangle>(failures);
    failing->setBounds(QRectF(10, 10, 20, 20));
    failing->setFillColor(cg::Color::rgb(0, 0, 1));
    auto front = rectangleAt(QRectF(60, 10, 20, 20), cg::Color::rgb(0, 1, 0));
    // Drawn back to front: the failing graphic (at the back) first, the other one still after it.
    f.layer->setGraphicsIgnoringUndo({front, failing});
    f.layer->CIImage();
    // Zero failures left proves that the drawing was attempted and threw, so the empty pixel below
    // is not the result of a skipped graphic.
    EXPECT_EQ(*failures, 0);
    EXPECT_GT(bufferAlphaAt(*f.layer, 70, 20), 0);
    EXPECT_EQ(bufferAlphaAt(*f.layer, 20, 20), 0);
    // The exception does not leave CIImage(), and the failed graphic's region remains pending,
    // which is what makes the next pass try it again.
    ASSERT_TRUE(f.layer->needsToClearCache());
    EXPECT_TRUE(f.layer->clearCacheRect().contains(QRectF(10, 10, 20, 20)));

    // No edit happens between the two passes, so the graphic appears now purely because its region
    // was kept.
    f.layer->CIImage();
    EXPECT_FALSE(f.layer->needsToClearCache());
    EXPECT_GT(bufferAlphaAt(*f.layer, 20, 20), 0);
    EXPECT_GT(bufferAlphaAt(*f.layer, 70, 20), 0);
}

TEST(GVShapeLayer, ACanvasSizeChangeRebuildsTheBuffer) {
    ShapeLayerFixture f;
    f.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0))});
    f.layer->CIImage();
    // Holding the pointer keeps the first buffer alive, so a new buffer cannot reuse its address
    // and the identity check below is reliable.
    const auto first = f.layer->drawContext();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->extent(), QRectF(0, 0, 120, 90));
    f.layer->CIImage();
    EXPECT_EQ(f.layer->drawContext(), first); // kept between images

    f.document->size = QSizeF(200, 150);
    // The layer is told about the new size after the document has it, so the next image is built
    // for 200 by 150.
    f.layer->canvasDidResize();
    f.layer->CIImage();
    ASSERT_TRUE(f.layer->drawContext());
    EXPECT_EQ(f.layer->drawContext()->extent(), QRectF(0, 0, 200, 150));
    // The graphic must be drawn into the new buffer at the same canvas point. Its scan line
    // changes from 69 to 150 - 1 - 20 = 129, which the helper works out from the new height.
    EXPECT_GT(bufferAlphaAt(*f.layer, 20, 20), 0);
}

TEST(GVShapeLayer, ThePictureOverTheCanvasHoldsTheGraphics) {
    ShapeLayerFixture f;
    f.layer->setGraphicsIgnoringUndo({rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0))});
    const cg::ImageRef image = f.layer->newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 120u);
    EXPECT_EQ(image->height(), 90u);
    auto alphaAt = [&image](int x, int y) {
        return image->constScanLine(image->height() - 1 - size_t(y))[x * 4 + 3];
    };
    // (20, 20) lies inside the rectangle, which spans 10 to 30 both ways, and its opaque fill
    // gives full alpha. (100, 70) lies well outside it and must stay clear.
    EXPECT_EQ(alphaAt(20, 20), 255);
    EXPECT_EQ(alphaAt(100, 70), 0);
}

// The layer image is drawn in bands of 100 rows at once, each band filling on its own thread; the same
// bands drawn one after the other on this thread (where large fills are spread over threads) give the
// same bytes: shapes crossing band edges, strokes of several widths, joins, dashes and a gradient.
TEST(GVShapeLayer, TheBandsDrawnAtOnceEqualTheBandsDrawnOneAfterTheOther) {
    ShapeLayerFixture f;
    f.document->size = QSizeF(400, 450);
    f.layer->canvasDidResize();
    std::vector<GVGraphicPtr> graphics;
    // Every third shape is a star and the rest are ovals. The smallest oval, at i = 1, is 120 + 9
    // = 129 high, so no oval fits in a band of 100 rows. The colours are partly transparent, so a
    // shape painted twice at a band edge would change the bytes.
    for (int i = 0; i < 24; ++i) {
        GVGraphicPtr graphic;
        const double x = 15.3 * i, y = 17.7 * i;
        if (i % 3 == 0) {
            graphic = starAt(QPointF(60 + x, 50 + y), 40 + 3 * i);
        } else {
            auto oval = std::make_shared<GVCircle>();
            oval->setBounds(QRectF(x, y * 0.8, 60 + 4 * i, 120 + 9 * i));
            oval->setFillColor(cg::Color::rgb(0.9, 0.2 + 0.03 * i, 0.1, 0.7));
            graphic = oval;
        }
        graphic->setDrawsStroke(true);
        graphic->setStrokeColor(cg::Color::rgb(0.1, 0.1, 0.4));
        // Widths run from 1 to 7. The different moduli for width, dashes and gradient mix these
        // features across the shapes: i = 17, for example, is an oval with both a dashed stroke
        // and a gradient.
        graphic->setStrokeWidth(1 + i % 7);
        graphic->setLineJoinStyle(i % 3);
        if (i % 4 == 1) graphic->setStrokeStyle(1);
        if (i % 5 == 2) {
            auto gradient = GVGradientConfig::gradientConfig();
            gradient->addColor(cg::Color::rgb(1, 0, 0), 0);
            gradient->addColor(cg::Color::rgb(0, 0, 1, 0.5), 1);
            graphic->setGradientConfig(gradient);
        }
        graphics.push_back(graphic);
    }
    f.layer->setGraphicsIgnoringUndo(graphics);
    ASSERT_TRUE(f.layer->CIImage());
    const auto banded = f.layer->drawContext();
    ASSERT_TRUE(banded);
    const QRectF extent(0, 0, 400, 450);
    ASSERT_EQ(banded->extent(), extent);

    // The second buffer takes its format, colour space and context options from the first. With
    // any of them different, the bytes could differ even for identical drawing.
    auto oneByOne = GVImageAccumulator::initWithExtent(extent, banded->format(), banded->colorSpace(),
                                                       banded->contextOptions(), false);
    ASSERT_TRUE(oneByOne);
    ASSERT_TRUE(oneByOne->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
        // The bands start at 0, 100, 200, 300 and 400. The last one reaches to 500, past the
        // extent, so it covers the remaining 50 rows.
        for (double top = 0; top < extent.height(); top += 100) {
            context->saveGState();
            // A clip can only shrink within a saved state, so without the save and restore the
            // second band would meet the first one's clip and draw nothing. The full extent goes
            // to drawRect, and the clip alone limits each turn to its band.
            context->clipToRect(QRectF(0, top, extent.width(), 100));
            f.layer->drawRect(extent, *context);
            context->restoreGState();
        }
    }));

    const cg::ImageRef a = banded->CGImageFullCopyFromRect(extent);
    const cg::ImageRef b = oneByOne->CGImageFullCopyFromRect(extent);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width(), b->width());
    ASSERT_EQ(a->height(), b->height());
    ASSERT_EQ(a->bitsPerPixel(), b->bitsPerPixel());
    // Counts just the bytes that hold pixels. Rows are fetched one by one through constScanLine,
    // so padding at the end of a row does not enter the comparison.
    const size_t rowBytes = a->width() * a->bitsPerPixel() / 8;
    size_t rowsDiffering = 0, paintedBytes = 0;
    for (size_t row = 0; row < a->height(); ++row) {
        const uint8_t *p = a->constScanLine(row), *q = b->constScanLine(row);
        if (std::memcmp(p, q, rowBytes) != 0) ++rowsDiffering;
        for (size_t i = 0; i < rowBytes; ++i)
            paintedBytes += p[i] != 0;
    }
    EXPECT_EQ(rowsDiffering, 0u);
    // Two blank images would also be equal, so a minimum amount of nonzero bytes shows that the
    // shapes were really drawn.
    EXPECT_GT(paintedBytes, 100000u);
}
