/*
 * Builds documents with shape layers, saves them to temporary files and reads them back, and
 * carries graphics between documents over the general pasteboard. The fixture registers the
 * graphic classes and the shape layer before each test, and keeps the documents it hands out so
 * that they are closed at the end. The saving, version and paste tests start from the same saved
 * pair, a star in front of a rectangle. Two of them also open the saved file as a database, to
 * read the stored layer or to change the version number, and close that connection before they go
 * on.
 */
#include "GraphicsTestSupport.h"
#include "ImageDifference.h"
#include "database/KLDatabase.h"
#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVStarShape.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Error.h"
#include "ns/Pasteboard.h"
#include "ns/UndoManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ShapeDocumentTest : ::testing::Test {
    QTemporaryDir folder;
    std::vector<std::shared_ptr<GVDocument>> documents;

    void SetUp() override {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
    }
    // The documents are closed here, while the temporary folder that holds their files still
    // exists; the folder is removed when the fixture is destroyed.
    void TearDown() override {
        for (const auto &document : documents)
            document->close();
    }
    QString path(const QString &name) const { return folder.filePath(name); }

    std::shared_ptr<GVDocument> newDocument(QSizeF size) {
        auto document = GVDocument::create();
        document->setCanvasSize(size);
        document->makeWindowControllers();
        documents.push_back(document);
        return document;
    }
    std::shared_ptr<GVDocument> open(const QString &file) {
        auto document = GVDocument::create();
        ns::Error error;
        // A file that cannot be read records a test failure and returns null, so callers have to
        // check the result before using it. The failed document is closed on the spot because it
        // never joins the list that TearDown works through.
        if (!document->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error)) {
            ADD_FAILURE() << "could not open: " << error.description().toStdString();
            document->close();
            return nullptr;
        }
        document->makeWindowControllers();
        documents.push_back(document);
        return document;
    }
    // A document holding one shape layer with a star in front of a rectangle, saved.
    std::shared_ptr<GVDocument> savedShapes(const QString &file) {
        auto document = newDocument(QSizeF(80, 60));
        auto layer = GVShapeLayer::layerWithSize(document->canvasSize(), document->sharedDocument());
        layer->setLayerName(QStringLiteral("Shapes"));
        auto rectangle = std::make_shared<GVRectangle>();
        rectangle->setBounds(QRectF(4, 6, 50, 30));
        rectangle->setFillColor(cg::Color::rgb(0.9, 0.2, 0.1));
        auto star = std::make_shared<GVStarShape>();
        star->setRadius(20);
        star->setInnerRadius(10);
        star->setPointCount(5);
        star->setLocation(QPointF(50, 35));
        star->setFillColor(cg::Color::rgb(0.1, 0.3, 0.9, 0.8));
        // The first graphic in the list is the front one, so the star is index 0 and the rectangle
        // is index 1. The other tests rely on that order when they pick the rectangle.
        layer->setGraphicsIgnoringUndo({star, rectangle});
        document->baseGroup()->addLayer(layer);
        document->removeAllUndoActions();
        // This has to be an EXPECT, because a failing ASSERT returns without a value and will not
        // compile in a function that returns a document.
        EXPECT_TRUE(
            document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
        return document;
    }
};

// Whether any pixel of the image is not fully transparent.
bool drawsSomething(const cg::ImageRef &image) {
    // The image is tested in the loop condition, so a null image draws nothing and gives false.
    // The offset 3 picks the fourth byte of a pixel as its alpha: with 32 bits per pixel, x = 2
    // reads byte 11.
    for (size_t y = 0; image && y < image->height(); ++y)
        for (size_t x = 0; x < image->width(); ++x)
            if (image->constScanLine(y)[x * image->bitsPerPixel() / 8 + 3] != 0) return true;
    return false;
}

} // namespace

TEST_F(ShapeDocumentTest, ADocumentWithAShapeLayerSavesReopensAndDrawsTheSame) {
    const QString file = path(QStringLiteral("shapes.orvia"));
    auto document = savedShapes(file);
    const cg::ImageRef before = document->newCGImage();
    ASSERT_TRUE(drawsSomething(before));
    // (50, 40) lies inside the star (centre (50, 35)) and above the rectangle (6 to 36): blue.
    const uint8_t *centre =
        before->constScanLine(before->height() - 1 - 40) + 50 * before->bitsPerPixel() / 8;
    // Image rows count from the top while the canvas counts y from the bottom, so y 40 on a canvas
    // 60 high is row 60 - 1 - 40 = 19. Byte 2 is compared with byte 0 as blue against red.
    EXPECT_GT(centre[2], centre[0]) << "the star in front draws over the rectangle";

    auto reopened = open(file);
    ASSERT_TRUE(reopened);
    const auto &layers = reopened->baseGroup()->layers();
    ASSERT_EQ(layers.size(), 1u);
    auto layer = std::dynamic_pointer_cast<GVShapeLayer>(layers.front());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->layerName(), QStringLiteral("Shapes"));
    ASSERT_EQ(layer->graphicCount(), 2u);
    EXPECT_EQ(layer->graphics()[0]->className(), QStringLiteral("StarShape"));
    EXPECT_EQ(layer->graphics()[1]->className(), QStringLiteral("Rectangle"));
    // No tolerance is allowed: the reopened document must give the same pixels, so nothing that
    // affects drawing may be lost or rounded in the file.
    EXPECT_EQ(maximumDifference(reopened->newCGImage(), before), 0);
    EXPECT_FALSE(reopened->isDocumentEdited());

    // Saving again in place rewrites the same row.
    auto rowData = [&file] {
        // The file is read over a separate database connection, which is closed again before the
        // document saves. The count has to be 1, since a second row would mean that saving added a
        // layer instead of updating it.
        auto db = KLDatabase::databaseWithPath(file);
        EXPECT_TRUE(db->open());
        const QByteArray data =
            db->dataForQuery(QStringLiteral("select data from layers where uti = ?"), GVShapeLayerUTI);
        const int rows =
            db->intForQuery(QStringLiteral("select count(*) from layers where uti = ?"), GVShapeLayerUTI);
        EXPECT_EQ(rows, 1);
        db->close();
        return data;
    };
    const QByteArray first = rowData();
    // Both the layer and the document are marked as changed, so that the save has something to
    // write although the content is the same. The stored bytes must then match the first ones
    // exactly.
    document->baseGroup()->layers().front()->setDirty(true);
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    ASSERT_TRUE(document->saveDocument());
    EXPECT_EQ(rowData(), first);
}

TEST_F(ShapeDocumentTest, OlderFileVersionsUpgradeTheGraphics) {
    const QString file = path(QStringLiteral("versions.orvia"));
    savedShapes(file);
    // The rectangle's bottom at 6 and height 30 on a 60-high canvas: flipped it starts at 24.
    for (const auto &[version, expectedY] : {std::pair{2, 24.0}, std::pair{3, 6.0}, std::pair{4, 6.0}}) {
        {
            // Just the version number in the file is changed; the stored graphics stay as they
            // were saved. Any difference in y therefore comes from the upgrade on loading: version
            // 2 flips the rectangle to 60 - 6 - 30 = 24, versions 3 and 4 leave it at 6.
            auto db = KLDatabase::databaseWithPath(file);
            ASSERT_TRUE(db->open());
            ASSERT_TRUE(
                db->executeUpdate(QStringLiteral("update image_attributes set value = ? where name = ?"),
                                  qint64(version), GVImageFileVersionTag));
            db->close();
        }
        auto reopened = open(file);
        ASSERT_TRUE(reopened);
        auto layer = std::dynamic_pointer_cast<GVShapeLayer>(reopened->baseGroup()->layers().front());
        ASSERT_TRUE(layer);
        ASSERT_EQ(layer->graphicCount(), 2u);
        EXPECT_DOUBLE_EQ(layer->graphics()[1]->bounds().y(), expectedY) << "version " << version;
    }
}

TEST_F(ShapeDocumentTest, AnUnknownGraphicClassIsSkippedAndTheRestLoads) {
    auto document = newDocument(QSizeF(40, 30));
    auto layer = GVShapeLayer::layerWithSize(document->canvasSize(), document->sharedDocument());
    // Starting from the layer's own property list keeps the other entries valid, so the unknown
    // class is the one thing out of the ordinary. It stands first in the list, which shows that
    // loading carries on after it.
    QVariantMap dictionary = layer->propertyListRepresentation();
    auto rectangle = std::make_shared<GVRectangle>();
    rectangle->setBounds(QRectF(1, 2, 3, 4));
    dictionary.insert(GVGraphicsListKey,
                      QVariantList{QVariantMap{{QStringLiteral("Class"), QStringLiteral("NoSuchShape")}},
                                   rectangle->propertyListRepresentation()});
    EXPECT_TRUE(layer->loadPropertyListRepresentation(dictionary));
    ASSERT_EQ(layer->graphicCount(), 1u);
    EXPECT_EQ(layer->graphics()[0]->bounds(), QRectF(1, 2, 3, 4));
    // Loading must also point the graphic back at its layer, not merely add it to the list.
    EXPECT_EQ(layer->graphics()[0]->layer(), layer.get());
}

// Edit > Copy and Paste through the documents: graphics copied in one document paste into the
// current shape layer of another, on top of their source in the same document, and into a new shape
// layer above a pixel layer.
TEST_F(ShapeDocumentTest, CopiedGraphicsPasteIntoShapeLayersOfEitherDocument) {
    auto source = savedShapes(path(QStringLiteral("source.orvia")));
    auto sourceLayer = std::dynamic_pointer_cast<GVShapeLayer>(source->baseGroup()->layers().back());
    ASSERT_TRUE(sourceLayer);
    source->selectLayer(sourceLayer);
    sourceLayer->selectGraphic(sourceLayer->graphics().back()); // the rectangle
    // This single copy feeds all the pastes below, in this document and in the two others, so the
    // pasteboard must not be written to in between.
    source->copyLayers();
    ASSERT_FALSE(ns::Pasteboard::generalPasteboard().dataForType(QStringLiteral("GVShapeLayer")).isEmpty());

    // The same document: exactly on top of the source, selected.
    source->paste();
    // The star and the rectangle were there before, so the paste makes three. The new graphic goes
    // to the front of the list and becomes the whole selection.
    ASSERT_EQ(sourceLayer->graphics().size(), 3u);
    EXPECT_TRUE(sameRect(sourceLayer->graphics().front()->bounds(), QRectF(4, 6, 50, 30)));
    EXPECT_EQ(sourceLayer->selectedGraphics().size(), 1u);
    EXPECT_EQ(sourceLayer->selectedGraphic(), sourceLayer->graphics().front());

    // Another document whose current layer is a shape layer.
    auto target = newDocument(QSizeF(80, 60));
    auto targetLayer = GVShapeLayer::layerWithSize(target->canvasSize(), target->sharedDocument());
    target->baseGroup()->addLayer(targetLayer);
    target->selectLayer(targetLayer);
    target->removeAllUndoActions();
    EXPECT_TRUE(recordsStep(*target->undoManager(), [&] { target->paste(); }));
    ASSERT_EQ(targetLayer->graphics().size(), 1u);
    EXPECT_TRUE(sameRect(targetLayer->graphics().front()->bounds(), QRectF(4, 6, 50, 30)));
    EXPECT_EQ(target->undoManager()->undoActionName(), QStringLiteral("Paste"));
    target->undoManager()->undo();
    EXPECT_TRUE(targetLayer->graphics().empty());

    // Over a pixel layer: a new shape layer above it holds the graphics.
    auto photo = newDocument(QSizeF(80, 60));
    auto pixels = GVBitmapLayer::layerWithSize(photo->canvasSize(), photo->sharedDocument());
    photo->baseGroup()->addLayer(pixels);
    photo->selectLayer(pixels);
    // The layer count is taken before the paste, so the check for exactly one more layer does not
    // depend on what a new document starts with.
    const size_t before = photo->baseGroup()->layers().size();
    photo->paste();
    ASSERT_EQ(photo->baseGroup()->layers().size(), before + 1);
    auto made = std::dynamic_pointer_cast<GVShapeLayer>(photo->currentLayer());
    ASSERT_TRUE(made) << "the new shape layer is current";
    // A higher index lies further up in the group, so the new layer must come directly after the
    // pixel layer.
    EXPECT_EQ(made->indexInGroup(), pixels->indexInGroup() + 1);
    ASSERT_EQ(made->graphics().size(), 1u);
    EXPECT_TRUE(sameRect(made->graphics().front()->bounds(), QRectF(4, 6, 50, 30)));
}

TEST_F(ShapeDocumentTest, GuidesGoThroughTheCentresOfTheSelectedGraphicsInSelectionOrder) {
    auto document = newDocument(QSizeF(200, 100));
    auto layer = GVShapeLayer::layerWithSize(document->canvasSize(), document->sharedDocument());
    document->baseGroup()->addLayer(layer);
    auto first = std::make_shared<GVRectangle>();
    first->setBounds(QRectF(10, 20, 30, 40)); // centre (25, 40)
    auto second = std::make_shared<GVRectangle>();
    second->setBounds(QRectF(100, 0, 11, 9)); // centre (105.5, 4.5): rounded to whole pixels
    layer->setGraphicsIgnoringUndo({first, second});
    const size_t before = document->guides().size();
    // Nothing selected: no guides.
    layer->addRulersAtShapeMidpoints();
    EXPECT_EQ(document->guides().size(), before);
    // The graphics are selected in the opposite order to their place in the layer, so the guides
    // can show which of the two orders is followed.
    layer->selectGraphic(second);
    layer->selectGraphic(first);
    ASSERT_TRUE(layer->respondsToCanvasAction(QStringLiteral("addRulersAtShapeMidpoints:")));
    layer->performCanvasAction(QStringLiteral("addRulersAtShapeMidpoints:"));
    ASSERT_EQ(document->guides().size(), before + 4);
    struct Expected {
        qint64 location;
        bool vertical;
    };
    // Each graphic gives a vertical guide at its centre's x and then a horizontal one at its y.
    // The second graphic was selected first: its centre (105.5, 4.5) rounds up to 106 and 5,
    // followed by 25 and 40 for the first graphic.
    const Expected expected[] = {{106, true}, {5, false}, {25, true}, {40, false}};
    for (size_t i = 0; i < 4; ++i) {
        const auto &guide = document->guides()[before + i];
        EXPECT_EQ(guide->location(), expected[i].location) << i;
        EXPECT_EQ(guide->isVertical(), expected[i].vertical) << i;
    }
}
