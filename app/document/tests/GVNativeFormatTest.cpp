/*
 * Saves documents in the native SQLite format, opens them again and checks both sides: the rows
 * through a separate database connection, and the reopened document through its layer tree and
 * composite pixels. The fixture builds a small layered document, and helpers turn a tree into text
 * and compare pictures within a tolerance. A process-wide encoder hook makes chosen encodings
 * fail, to prove that a save either completes or leaves the file's bytes unchanged. Flat images,
 * the older property list format, autosave settings and the document controller are covered as
 * well.
 */
#include "document/GVNativeFormat.h"
#include "DocumentTestSupport.h"
#include "ImageDifference.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVImageHelpers.h"
#include "foundation/KLAlert.h"
#include "io/ImageDestination.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVMaskLayer.h"
#include "ns/Error.h"
#include "ns/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Gives an empty array when the file cannot be opened. Tests that compare a file before and after
// a save therefore first assert that the earlier bytes are not empty, or two failed reads would
// count as equal.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An opaque 8-bit image of seeded noise.
cg::ImageRef opaqueNoise(size_t width, size_t height, unsigned seed) {
    return seededImage(width, height, seed, [](uint8_t *rgba, size_t, std::mt19937 &random) {
        for (int c = 0; c < 3; ++c)
            rgba[c] = uint8_t(random());
        rgba[3] = 255;
    });
}

// Adds the layer at the end of the group's list, which is its top: the first layer added is
// `layers().front()`, the bottom one. `at` is the position on the canvas.
std::shared_ptr<GVBitmapLayer> addBitmap(GVDocument &document, GVGroupLayer &group, const cg::ImageRef &image,
                                         QPointF at, const QString &name) {
    // The pixels as a decoded PNG, the form in which a layer read from a file holds them, so that
    // both documents composite the same source pixels.
    const cg::ImageRef decoded =
        GVCreateImageFromData(GVImageDataFromImageRefWithType(image, io::kTypePNG, {}));
    auto layer = GVBitmapLayer::layerWithImage(decoded, at, document.sharedDocument());
    layer->setLayerName(name);
    group.addLayer(layer);
    return layer;
}

// The new group is as large as the canvas, so the canvas size has to be set before a group is
// added.
std::shared_ptr<GVGroupLayer> addGroup(GVDocument &document, GVGroupLayer &group, const QString &name) {
    auto child = GVGroupLayer::layerWithSize(document.canvasSize(), document.sharedDocument());
    child->setLayerName(name);
    group.addLayer(child);
    return child;
}

// The tree as text: kind, name, visibility, opacity, mode and frame of each layer, children indented.
QString describe(const GVGroupLayer &group, int depth = 0) {
    QString text;
    for (const auto &layer : group.layers()) {
        text += QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("%1 '%2' v%3 o%4 m%5 ")
                                                           .arg(layer->className(), layer->layerName())
                                                           .arg(int(layer->visible()))
                                                           .arg(double(layer->opacity()))
                                                           .arg(layer->compositingMode());
        const QRectF frame = layer->frame();
        if (layer->isBitmap())
            text += QStringLiteral("{%1,%2,%3,%4}")
                        .arg(frame.x())
                        .arg(frame.y())
                        .arg(frame.width())
                        .arg(frame.height());
        text += QLatin1Char('\n');
        // The list hands out pointers to const layers while asGroup() is called on a non-const
        // one, hence the cast. Nothing is changed through it.
        if (auto child = std::const_pointer_cast<GVLayer>(layer)->asGroup())
            text += describe(*child, depth + 1);
    }
    return text;
}

struct NativeFormatTest : ::testing::Test {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QString path(const QString &name) const { return QDir(folder).filePath(name); }
    // The encoder hook is static and would reach into the next test. Clearing it here also covers
    // a test that an assertion ended early.
    void TearDown() override { GVDocument::setCompositeEncoderForTesting(nullptr); }

    // Several bitmap layers, a pass-through group and a normal group, blend modes and opacities.
    std::shared_ptr<GVDocument> layeredDocument() {
        auto document = GVDocument::create();
        document->setCanvasSize(QSizeF(64, 48));
        document->makeWindowControllers();
        GVGroupLayer &base = *document->baseGroup();
        addBitmap(*document, base, opaqueNoise(64, 48, 1), QPointF(0, 0), QStringLiteral("Background"));
        auto passThrough = addGroup(*document, base, QStringLiteral("Pass"));
        // Mode -1 is the pass-through mode of a group; the first test below finds it stored as the
        // text "passThrough".
        passThrough->setCompositingMode(-1);
        auto multiply = addBitmap(*document, *passThrough, opaqueNoise(30, 20, 2), QPointF(5, 7),
                                  QStringLiteral("Multiply"));
        multiply->setCompositingMode(1);
        multiply->setOpacity(0.5f);
        auto normal = addGroup(*document, base, QStringLiteral("Normal"));
        normal->setOpacity(0.75f);
        normal->setCompositingMode(2);
        addBitmap(*document, *normal, opaqueNoise(20, 20, 3), QPointF(30, 10), QStringLiteral("Inner"));
        auto hidden =
            addBitmap(*document, *normal, opaqueNoise(10, 10, 4), QPointF(0, 0), QStringLiteral("Hidden"));
        hidden->setVisible(false);
        auto top = addBitmap(*document, base, opaqueNoise(16, 16, 5), QPointF(40, 30), QStringLiteral("Top"));
        top->setCompositingMode(10);
        top->setOpacity(0.25f);
        // Building the tree leaves undo steps behind. They are dropped so that each test starts
        // with a document whose history begins with its own edits.
        document->removeAllUndoActions();
        return document;
    }

    // Reads the file without the document controller, so nothing has to be taken off its list
    // later. A failure is recorded here with the reason and null is returned, which the caller
    // must check before going on.
    std::shared_ptr<GVDocument> open(const QString &file, const QString &type = GVOrviaTypeIdentifier) {
        auto document = GVDocument::create();
        ns::Error error;
        if (!document->initWithContentsOfFile(file, type, &error)) {
            ADD_FAILURE() << "could not open " << file.toStdString() << ": "
                          << error.description().toStdString();
            document->close();
            return nullptr;
        }
        document->makeWindowControllers();
        return document;
    }

    // Opens the file and expects the layer tree of `document` and, when a tolerance is given, its
    // composite within the tolerance in every channel.
    void expectReadsBackAs(const QString &file, GVDocument &document, std::optional<int> tolerance = {}) {
        auto reopened = open(file);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(describe(*reopened->baseGroup()).toStdString(),
                  describe(*document.baseGroup()).toStdString());
        if (tolerance) {
            EXPECT_LE(maximumDifference(reopened->newCGImage(), document.newCGImage()), *tolerance);
        }
        reopened->close();
    }

    // Opens a second connection, apart from the one the document may hold, so the checks see what
    // was committed to the file.
    static std::shared_ptr<KLDatabase> database(const QString &file) {
        auto db = KLDatabase::databaseWithPath(file);
        EXPECT_TRUE(db->openWithFlags(1));
        return db;
    }
};

} // namespace

TEST_F(NativeFormatTest, LayeredDocumentRoundTripsWithTreeAttributesAndComposite) {
    auto document = layeredDocument();
    const QString file = path(QStringLiteral("layered.orvia"));
    ns::Error error;
    ASSERT_TRUE(
        document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs, &error))
        << error.description().toStdString();
    EXPECT_FALSE(document->isDocumentEdited());

    {
        auto db = database(file);
        EXPECT_EQ(db->intForQuery(QStringLiteral("pragma application_id")), 1332901473);
        EXPECT_EQ(db->intForQuery(QStringLiteral("pragma user_version")), 4);
        for (const char *table : {"image_attributes", "layers", "layer_attributes"})
            EXPECT_EQ(
                db->intForQuery(
                    QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"),
                    QString::fromLatin1(table)),
                1)
                << table;
        EXPECT_EQ(
            db->stringForQuery(QStringLiteral("select value from image_attributes where name = 'imageSize'")),
            QStringLiteral("{64, 48}"));
        // Seven rows for seven layers: groups are stored as rows of their own beside the bitmaps.
        EXPECT_EQ(db->intForQuery(QStringLiteral("select count(*) from layers")), 7);
        EXPECT_EQ(db->stringForQuery(
                      QStringLiteral("select value from layer_attributes where name = 'blendMode' and id = "
                                     "(select id from layers where name = 'Pass')")),
                  QStringLiteral("passThrough"));
        const QByteArray composite =
            db->dataForQuery(QStringLiteral("select value from image_attributes where name = 'composite'"));
        const cg::ImageRef stored = GVCreateImageFromData(composite);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->width(), 64u);
        EXPECT_EQ(stored->height(), 48u);
        // The stored composite is compared exactly, since it was made from the very document at
        // hand. Only a reopened document is allowed a difference of one level further down.
        EXPECT_TRUE(samePixels(stored, document->newCGImage()));
        // A small canvas has no thumbnail.
        EXPECT_EQ(
            db->intForQuery(QStringLiteral("select count(*) from image_attributes where name = 'thumbnail'")),
            0);
    }

    auto reopened = open(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->canvasSize(), QSizeF(64, 48));
    EXPECT_EQ(describe(*reopened->baseGroup()).toStdString(), describe(*document->baseGroup()).toStdString());
    // GVCreateImageFromOrviaFilePath reads the picture without building a document, so this shows
    // that the composite in the file alone is enough to display it.
    EXPECT_TRUE(samePixels(GVCreateImageFromOrviaFilePath(file), document->newCGImage()));
    // Every layer's pixels come back exactly.
    const auto original = document->baseGroup()->allLayers(), restored = reopened->baseGroup()->allLayers();
    ASSERT_EQ(original.size(), restored.size());
    for (size_t i = 0; i < original.size(); ++i) {
        auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(original[i]);
        // Groups have no pixels and are skipped; the cast below can then be static, because the
        // equal trees checked above put a bitmap at the same index.
        if (!bitmap) continue;
        EXPECT_TRUE(samePixels(bitmap->newSavableImageRef(),
                               std::static_pointer_cast<GVBitmapLayer>(restored[i])->newSavableImageRef()))
            << bitmap->layerName().toStdString();
    }
    // The image engine composites pixels it holds in a layer's buffers and pixels it was handed as an
    // image along slightly different paths (at most one level apart where opacity meets transparency);
    // from the first reopening on, every generation is pixel-exact.
    EXPECT_LE(maximumDifference(reopened->newCGImage(), document->newCGImage()), 1);
    // Saves the reopened document to a second file and opens that one too. One round trip could
    // hide a small drift, while a second generation that matches the first exactly shows that
    // repeated saving does not wear the picture away.
    const QString second = path(QStringLiteral("layered-2.orvia"));
    ASSERT_TRUE(reopened->saveToFile(second, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    auto again = open(second);
    ASSERT_TRUE(again);
    EXPECT_EQ(describe(*again->baseGroup()).toStdString(), describe(*document->baseGroup()).toStdString());
    EXPECT_TRUE(samePixels(again->newCGImage(), reopened->newCGImage()));
    EXPECT_TRUE(samePixels(GVCreateImageFromOrviaFilePath(second), reopened->newCGImage()));
    again->close();
    reopened->close();
    document->close();
}

TEST_F(NativeFormatTest, SavedLayersGetTheirCommittedCopyOnceTheSaveHasReturned) {
    auto document = layeredDocument();
    const QString file = path(QStringLiteral("committed-copy.orvia"));
    QFile::remove(file);
    // The bottom layer serves as the sample; as it was added first it is at the front of the list.
    auto background = std::dynamic_pointer_cast<GVBitmapLayer>(document->baseGroup()->layers().front());
    ASSERT_TRUE(background);
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // The copy comes on the main thread's next turns and holds the pixels that were saved.
    EXPECT_TRUE(spinUntil([&] { return background->hasUndoAccumulator(); }, 10000));
    EXPECT_EQ(
        maximumDifference(background->readOnlyAccumulator()->CGImage(), background->newSavableImageRef()), 0);
    expectReadsBackAs(file, *document, 0);

    // A document closed before the main thread turns again: the pending copies find their layers gone
    // or outside a document and make nothing.
    auto closed = layeredDocument();
    const QString other = path(QStringLiteral("committed-copy-closed.orvia"));
    QFile::remove(other);
    ASSERT_TRUE(closed->saveToFile(other, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    closed->close();
    // Closing and releasing the document before events are processed is the order that matters
    // here: the work queued by the save then runs with its layers already gone. Events handled any
    // earlier would hide the case.
    closed.reset();
    QCoreApplication::processEvents();
    document->close();
    QFile::remove(file);
    QFile::remove(other);
}

TEST_F(NativeFormatTest, LayerMasksRoundTripAsMaskLayersAndKeepTheirRows) {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(64, 48));
    document->makeWindowControllers();
    GVGroupLayer &base = *document->baseGroup();
    addBitmap(*document, base, opaqueNoise(64, 48, 21), QPointF(0, 0), QStringLiteral("Background"));
    auto group = addGroup(*document, base, QStringLiteral("Group"));
    auto inner =
        addBitmap(*document, *group, opaqueNoise(40, 30, 22), QPointF(10, 8), QStringLiteral("Inner"));
    auto top = addBitmap(*document, base, opaqueNoise(30, 30, 23), QPointF(30, 10), QStringLiteral("Top"));
    // Canvas-sized masks, white with a black rectangle that hides part of the host.
    auto attachMask = [&](GVLayer &host, QRectF hidden, bool linked) {
        auto mask = GVMaskLayer::layerWithSize(document->canvasSize(), document->sharedDocument());
        mask->setCIImage(
            ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1))
                ->imageByCroppingToRect(hidden)
                ->imageByCompositingOverImage(ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1)))
                ->imageByCroppingToRect(mask->bounds()),
            false);
        host.setMaskIsEnabled(true);
        host.setMaskIsLinked(linked);
        host.setMask(mask);
    };
    attachMask(*inner, QRectF(0, 0, 32, 20), true);
    attachMask(*top, QRectF(40, 0, 24, 48), false);
    document->removeAllUndoActions();

    const QString file = path(QStringLiteral("masks.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // A mask has a row in the same table as the layers, with "mask-" and the host's id as its
    // parent. The check is repeated after each save, since a save that clears out rows of layers
    // missing from the tree could take the masks with them.
    auto expectMaskRows = [&](const char *when) {
        auto db = database(file);
        for (const auto &host :
             {std::static_pointer_cast<GVLayer>(inner), std::static_pointer_cast<GVLayer>(top)}) {
            const QString id = host->mask()->layerId();
            EXPECT_EQ(db->stringForQuery(QStringLiteral("select parent_id from layers where id = ?"), id),
                      QStringLiteral("mask-") + host->layerId())
                << when;
            EXPECT_GT(
                db->intForQuery(QStringLiteral("select count(*) from layer_attributes where id = ?"), id), 0)
                << when;
        }
    };
    expectMaskRows("after the first save");
    EXPECT_TRUE(samePixels(GVCreateImageFromOrviaFilePath(file), document->newCGImage()));

    // A second save in place, with a change elsewhere, keeps the mask rows; so does one with no change.
    document->baseGroup()->layers().front()->setOpacity(0.8f);
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    ASSERT_TRUE(document->saveDocument());
    expectMaskRows("after the second save");
    // The change count alone is raised, with no layer touched, so the save runs with nothing new
    // to write for the layers.
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    ASSERT_TRUE(document->saveDocument());
    expectMaskRows("after the third save");

    auto reopened = open(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(describe(*reopened->baseGroup()).toStdString(), describe(*document->baseGroup()).toStdString());
    EXPECT_FALSE(reopened->isDocumentEdited());
    // Reading the file must not leave undo steps, otherwise the first undo after opening would
    // begin to take the loaded document apart.
    EXPECT_FALSE(reopened->undoManager()->canUndo());
    const auto &layers = reopened->baseGroup()->layers();
    ASSERT_EQ(layers.size(), 3u);
    auto reopenedGroup = layers[1]->asGroup();
    ASSERT_TRUE(reopenedGroup);
    ASSERT_EQ(reopenedGroup->layers().size(), 1u);
    struct Pair {
        std::shared_ptr<GVLayer> original, restored;
    };
    // Inner sits inside the group and Top directly in the base, so masks are checked at both
    // depths of the tree. The base holds Background at 0, Group at 1 and Top at 2.
    for (const Pair &pair : {Pair{inner, reopenedGroup->layers().front()}, Pair{top, layers[2]}}) {
        const std::string name = pair.original->layerName().toStdString();
        auto mask = std::dynamic_pointer_cast<GVMaskLayer>(pair.restored->mask());
        ASSERT_TRUE(mask) << name;
        EXPECT_EQ(mask->layerId(), pair.original->mask()->layerId()) << name;
        // The link runs both ways: the host owns the mask, and the mask must find the restored
        // host and carry the matching parent id, or the next save would file its row under the
        // wrong layer.
        EXPECT_EQ(mask->hostLayer(), pair.restored) << name;
        EXPECT_EQ(mask->parentLayerId(), QStringLiteral("mask-") + pair.restored->layerId()) << name;
        // A layer that is dirty straight after loading would be encoded again at the next save
        // although nothing had changed.
        EXPECT_FALSE(mask->dirty()) << name;
        EXPECT_FALSE(pair.restored->dirty()) << name;
        EXPECT_EQ(pair.restored->maskIsEnabled(), pair.original->maskIsEnabled()) << name;
        EXPECT_EQ(pair.restored->maskIsLinked(), pair.original->maskIsLinked()) << name;
        EXPECT_EQ(mask->frame(), pair.original->mask()->frame()) << name;
        EXPECT_TRUE(
            samePixels(mask->newSavableImageRef(),
                       std::static_pointer_cast<GVBitmapLayer>(pair.original->mask())->newSavableImageRef()))
            << name;
    }
    // Top was saved with its mask enabled but unlinked. Checking the plain values guards against
    // both documents agreeing on a wrong one in the loop above.
    EXPECT_TRUE(layers[2]->maskIsEnabled());
    EXPECT_FALSE(layers[2]->maskIsLinked());
    EXPECT_LE(maximumDifference(reopened->newCGImage(), document->newCGImage()), 1);

    // The reopened document saved in place keeps them too, and they come back once more.
    reopened->baseGroup()->layers().front()->setOpacity(0.6f);
    reopened->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    ASSERT_TRUE(reopened->saveDocument());
    expectMaskRows("after saving the reopened document");
    auto again = open(file);
    ASSERT_TRUE(again);
    ASSERT_TRUE(std::dynamic_pointer_cast<GVMaskLayer>(again->baseGroup()->layers()[2]->mask()));
    ASSERT_TRUE(again->baseGroup()->layers()[1]->asGroup());
    EXPECT_TRUE(std::dynamic_pointer_cast<GVMaskLayer>(
        again->baseGroup()->layers()[1]->asGroup()->layers().front()->mask()));
    EXPECT_TRUE(samePixels(again->newCGImage(), reopened->newCGImage()));
    again->close();
    reopened->close();
    document->close();
}

TEST_F(NativeFormatTest, EditingOneLayerRewritesOnlyItsRowAndDeletingRemovesRows) {
    auto document = layeredDocument();
    const QString file = path(QStringLiteral("edit.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // A file written whole is not compacted; in-place saves compact only when many pages are free.
    auto rowids = [&] {
        auto db = database(file);
        std::map<QString, qint64> ids;
        auto results = db->executeQuery(QStringLiteral("select name, rowid from layers"));
        while (results->next())
            ids[results->stringForColumnIndex(0)] = results->longLongIntForColumnIndex(1);
        return ids;
    };
    const auto before = rowids();

    // The bottom layer: its rewritten row gets a new row number.
    auto edited = document->baseGroup()->layers().front();
    ASSERT_EQ(edited->layerName(), QStringLiteral("Background"));
    edited->setOpacity(0.5f);
    ASSERT_TRUE(edited->dirty());
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    ASSERT_TRUE(document->saveDocument());
    const auto after = rowids();
    for (const auto &[name, id] : before) {
        if (name == QLatin1String("Background"))
            EXPECT_NE(after.at(name), id) << "the edited layer's row is rewritten";
        else
            EXPECT_EQ(after.at(name), id) << name.toStdString() << " was rewritten";
    }

    auto normal = document->baseGroup()->layers()[2]->asGroup();
    ASSERT_TRUE(normal);
    // The id is taken before the layer is removed, since the tree can no longer be asked for it
    // afterwards. Inner is the first child of Normal.
    const QString innerId = normal->layers().front()->layerId();
    normal->removeLayer(normal->layers().front());
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    ASSERT_TRUE(document->saveDocument());
    {
        auto db = database(file);
        EXPECT_EQ(db->intForQuery(QStringLiteral("select count(*) from layers where id = ?"), innerId), 0);
        EXPECT_EQ(
            db->intForQuery(QStringLiteral("select count(*) from layer_attributes where id = ?"), innerId),
            0);
        // Seven layers were saved and Inner is gone, so six rows remain. The count also shows that
        // no other layer's row was taken along.
        EXPECT_EQ(db->intForQuery(QStringLiteral("select count(*) from layers")), 6);
    }
    expectReadsBackAs(file, *document, 1);
    document->close();
}

TEST_F(NativeFormatTest, FailingEncoderLeavesTheFileByteIdenticalAndTheDocumentChanged) {
    auto document = layeredDocument();
    const QString file = path(QStringLiteral("failing.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    const QByteArray original = fileBytes(file);
    ASSERT_FALSE(original.isEmpty());

    // An empty array is how the encoder reports failure. Here each encoding that goes through the
    // hook fails, so the save cannot get past its first picture.
    GVDocument::setCompositeEncoderForTesting(
        [](const cg::ImageRef &, const QString &, const QVariantMap &) { return QByteArray(); });
    struct Case {
        const char *name;
        ns::Document::SaveOperationType operation;
    };
    // Saving in place and saving as over the same path are both tried, because either could damage
    // the existing file. The opacity depends on the operation, so that each round makes a real
    // change to the bottom layer.
    for (const Case &c : {Case{"in place", ns::Document::SaveOperationType::Save},
                          Case{"save as over the file", ns::Document::SaveOperationType::SaveAs}}) {
        document->baseGroup()->layers().front()->setOpacity(0.3f + 0.1f * float(c.operation));
        document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
        ASSERT_TRUE(document->isDocumentEdited());
        ns::Error error;
        EXPECT_FALSE(document->saveToFile(file, GVOrviaTypeIdentifier, c.operation, &error)) << c.name;
        EXPECT_FALSE(error.description().isEmpty()) << c.name;
        EXPECT_TRUE(document->isDocumentEdited()) << c.name;
        EXPECT_EQ(fileBytes(file), original) << c.name;
        // A save that goes through a temporary file beside the target must clean up after a
        // failure. The pattern looks for hidden names made of a dot and the file's name, and QDir
        // lists those only with the Hidden flag.
        EXPECT_EQ(
            QDir(folder).entryList({QStringLiteral(".failing.orvia*")}, QDir::Files | QDir::Hidden).size(), 0)
            << c.name;
    }
    // With the encoder back the next save writes every change.
    GVDocument::setCompositeEncoderForTesting(nullptr);
    ASSERT_TRUE(document->saveDocument());
    // The failed saves must not have marked the layers as written. If they had, this save would
    // skip them and the reopened tree would show the old opacity.
    expectReadsBackAs(file, *document);
    document->close();
}

TEST_F(NativeFormatTest, FailureInTheMiddleOfTheParallelEncodingLeavesTheFileAndTheLayersAsTheyWere) {
    auto document = layeredDocument();
    const QString file = path(QStringLiteral("parallel.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    const QByteArray original = fileBytes(file);
    ASSERT_FALSE(original.isEmpty());

    // The third of the encodings running on the pool fails; the others succeed.
    auto calls = std::make_shared<std::atomic<int>>(0);
    GVDocument::setCompositeEncoderForTesting(
        [calls](const cg::ImageRef &image, const QString &type, const QVariantMap &properties) {
            // fetch_add returns the value before the addition, so 2 is seen by the third call. The
            // document has five bitmaps, which places the failure among the layer rows with
            // encodings before and after it.
            if (calls->fetch_add(1) == 2) return QByteArray();
            return GVImageDataFromImageRefWithType(image, type, properties);
        });
    auto everyBitmap = [&] {
        std::vector<std::shared_ptr<GVBitmapLayer>> bitmaps;
        for (const auto &layer : document->baseGroup()->allLayers())
            if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer)) bitmaps.push_back(bitmap);
        return bitmaps;
    };
    for (const auto operation :
         {ns::Document::SaveOperationType::Save, ns::Document::SaveOperationType::SaveAs}) {
        // Counting starts again for each operation; otherwise the second round would begin past 2
        // and no encoding would fail.
        calls->store(0);
        for (const auto &bitmap : everyBitmap())
            bitmap->setOpacity(0.4f);
        document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
        ns::Error error;
        EXPECT_FALSE(document->saveToFile(file, GVOrviaTypeIdentifier, operation, &error)) << int(operation);
        // More than two calls proves that the failing one was reached, so the save did not fail
        // for some other reason.
        EXPECT_GT(calls->load(), 2) << int(operation);
        EXPECT_FALSE(error.description().isEmpty()) << int(operation);
        EXPECT_TRUE(document->isDocumentEdited()) << int(operation);
        EXPECT_EQ(fileBytes(file), original) << int(operation);
        for (const auto &bitmap : everyBitmap()) {
            // The layers stay dirty so that the next save writes them, and the bytes that were
            // already encoded are given up, as they belong to a save that did not happen.
            EXPECT_TRUE(bitmap->dirty()) << bitmap->layerName().toStdString();
            EXPECT_FALSE(bitmap->hasEncodedRowData()) << bitmap->layerName().toStdString();
        }
    }
    GVDocument::setCompositeEncoderForTesting(nullptr);
    ASSERT_TRUE(document->saveDocument());
    expectReadsBackAs(file, *document);
    document->close();
}

// The rows are encoded on the pool while the save's statements run (several at once, each in bands),
// the composite after them: what reaches the file is what encoding each image alone gives.
TEST_F(NativeFormatTest, RowsEncodedWhileTheSaveWritesHoldWhatEncodingEachAloneGives) {
    struct Case {
        const char *name;
        bool enabledMask; // an enabled mask: the composite is rendered before the encodings start
    };
    // The two cases differ in the mask's enabled flag alone. The disabled mask still has its row,
    // so the number of rows is the same in both.
    for (const Case &c : {Case{"one-pass composite", false}, Case{"general composite", true}}) {
        auto document = GVDocument::create();
        // Larger than the thumbnail, and the background in more than one band of the encoder.
        document->setCanvasSize(QSizeF(1100, 1000));
        document->makeWindowControllers();
        GVGroupLayer &base = *document->baseGroup();
        addBitmap(*document, base, opaqueNoise(1100, 1000, 31), QPointF(0, 0), QStringLiteral("Background"));
        auto group = addGroup(*document, base, QStringLiteral("Group"));
        group->setOpacity(0.6f);
        for (unsigned i = 0; i < 7; ++i) {
            // Odd numbers go into the group and even ones into the base, so 1, 3 and 5 are
            // grouped. Widths grow from 300 to 540 pixels and the modes cycle through 0, 1 and 2,
            // which gives the encodings different sizes and the composite some real blending.
            auto layer = addBitmap(*document, i % 2 ? *group : base, noiseImage(300 + 40 * i, 200, 40 + i),
                                   QPointF(60.0 * i, 90.0 * i), QStringLiteral("Layer %1").arg(i));
            layer->setCompositingMode(int(i % 3));
            layer->setOpacity(i % 2 ? 0.5f : 1.0f);
        }
        // The last layer of the base is "Layer 6", which was added after the group.
        auto host = std::dynamic_pointer_cast<GVBitmapLayer>(base.layers().back());
        ASSERT_TRUE(host);
        auto mask = GVMaskLayer::layerWithSize(document->canvasSize(), document->sharedDocument());
        mask->setCIImage(
            ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1))
                ->imageByCroppingToRect(QRectF(0, 0, 500, 400))
                ->imageByCompositingOverImage(ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1)))
                ->imageByCroppingToRect(mask->bounds()),
            false);
        host->setMask(mask);
        host->setMaskIsEnabled(c.enabledMask);
        document->removeAllUndoActions();
        // Makes sure that the two cases really take different ways to the composite. If an enabled
        // mask no longer ruled out the fused one, both rounds would test the same thing.
        EXPECT_EQ(bool(document->fusedFlattening()), !c.enabledMask) << c.name;

        const QString file = path(QStringLiteral("overlapped.orvia"));
        ASSERT_TRUE(
            document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs))
            << c.name;
        auto db = database(file);
        int rows = 0;
        for (const auto &layer : document->baseGroup()->allLayers())
            for (const auto &each : {layer, layer->mask()}) {
                auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(each);
                if (!bitmap) continue;
                EXPECT_FALSE(bitmap->hasEncodedRowData());
                // Encodes the same pixels again, one picture at a time, and compares the bytes and
                // not just the picture. Output that depended on how the threads shared the work
                // would show up here.
                const QByteArray alone = GVDocument::encodeImageDataForFile(bitmap->newSavableImageRef(),
                                                                            bitmap->rowDataType(), true);
                EXPECT_EQ(db->dataForQuery(QStringLiteral("select data from layers where id = ?"),
                                           bitmap->layerId()),
                          alone)
                    << c.name << " " << bitmap->layerName().toStdString();
                ++rows;
            }
        // The background, seven numbered layers and one mask make nine. Without the count, a loop
        // that skipped every layer would pass unnoticed.
        EXPECT_EQ(rows, 9) << c.name;
        EXPECT_EQ(
            db->dataForQuery(QStringLiteral("select value from image_attributes where name = 'composite'")),
            GVDocument::encodeImageDataForFile(document->newCGImage(), document->compositeDataType()))
            << c.name;
        QImage thumbnail;
        EXPECT_TRUE(thumbnail.loadFromData(
            db->dataForQuery(QStringLiteral("select value from image_attributes where name = 'thumbnail'")),
            "PNG"))
            << c.name;
        EXPECT_EQ(thumbnail.size(), GVDocument::thumbnailSizeForCanvas(document->canvasSize())) << c.name;
        // The connection is closed before the document is opened again from the same path and the
        // file is removed for the next round.
        db->close();
        expectReadsBackAs(file, *document);
        document->close();
        QFile::remove(file);
    }
}

// The composite and the thumbnail are encoded last, after the rows have been written inside the
// transaction: their failure still leaves the file as it was.
TEST_F(NativeFormatTest, AFailingThumbnailAfterTheRowsAreWrittenLeavesTheFileAsItWas) {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(600, 400));
    document->makeWindowControllers();
    addBitmap(*document, *document->baseGroup(), opaqueNoise(600, 400, 51), QPointF(0, 0),
              QStringLiteral("Background"));
    for (unsigned i = 0; i < 5; ++i)
        addBitmap(*document, *document->baseGroup(), noiseImage(200, 150, 52 + i),
                  QPointF(50.0 * i, 40.0 * i), QStringLiteral("Layer %1").arg(i));
    document->removeAllUndoActions();
    const QString file = path(QStringLiteral("thumbnail.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    const QByteArray original = fileBytes(file);
    // For a canvas of 600 by 400 the long side is brought to 256 and the short one to 170, from
    // 170.67 rounded down. No layer has that size, and neither has the composite, so the hook
    // below can recognise the thumbnail by its size.
    const QSize thumbnail = GVDocument::thumbnailSizeForCanvas(document->canvasSize());
    GVDocument::setCompositeEncoderForTesting(
        [thumbnail](const cg::ImageRef &image, const QString &type, const QVariantMap &properties) {
            // The layer rows and the composite are encoded as usual, so the error comes after the
            // rows have gone into the open transaction, and the rollback has real changes to undo.
            if (QSize(int(image->width()), int(image->height())) == thumbnail) return QByteArray();
            return GVImageDataFromImageRefWithType(image, type, properties);
        });
    for (const auto operation :
         {ns::Document::SaveOperationType::Save, ns::Document::SaveOperationType::SaveAs}) {
        for (const auto &layer : document->baseGroup()->layers())
            layer->setOpacity(0.7f);
        document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
        ns::Error error;
        EXPECT_FALSE(document->saveToFile(file, GVOrviaTypeIdentifier, operation, &error)) << int(operation);
        // The exact text is compared to prove that the save got as far as the thumbnail and did
        // not stop at an earlier picture.
        EXPECT_EQ(error.description(), QStringLiteral("Could not encode the thumbnail")) << int(operation);
        EXPECT_TRUE(document->isDocumentEdited()) << int(operation);
        EXPECT_EQ(fileBytes(file), original) << int(operation);
        EXPECT_EQ(
            QDir(folder).entryList({QStringLiteral(".thumbnail.orvia*")}, QDir::Files | QDir::Hidden).size(),
            0)
            << int(operation);
        // Writing the rows must not be taken for success: until the whole save has finished, each
        // layer has to stay dirty, or its change would be missing from the next one.
        for (const auto &layer : document->baseGroup()->allLayers())
            if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer)) {
                EXPECT_TRUE(bitmap->dirty());
                EXPECT_FALSE(bitmap->hasEncodedRowData());
            }
    }
    GVDocument::setCompositeEncoderForTesting(nullptr);
    ASSERT_TRUE(document->saveDocument());
    expectReadsBackAs(file, *document);
    document->close();
}

TEST_F(NativeFormatTest, NewFilesPassTheIntegrityCheckAndReadWithThePlainDecoders) {
    auto document = layeredDocument();
    const QString file = path(QStringLiteral("plain.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // Written whole: nothing to compact, now or at the next save.
    EXPECT_EQ(document->nativeFileTimings().vacuum, 0.0);
    EXPECT_FALSE(document->vacuumNextSave());
    {
        auto db = database(file);
        // SQLite answers "ok" when it finds no damage in its pages and indexes, and a list of
        // problems otherwise.
        EXPECT_EQ(db->stringForQuery(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
        // Every row decodes with the plain decoder to the pixels the layer saved.
        for (const auto &layer : document->baseGroup()->allLayers()) {
            auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer);
            if (!bitmap) continue;
            const QByteArray row =
                db->dataForQuery(QStringLiteral("select data from layers where id = ?"), bitmap->layerId());
            auto source =
                io::ImageSource::createWithData(row, {{io::kSourceTypeIdentifierHint, io::kTypePNG}});
            ASSERT_TRUE(source) << bitmap->layerName().toStdString();
            const cg::ImageRef decoded = source->createImageAtIndex(0);
            // Compared as straight RGBA: the row of an opaque layer is stored without its alpha channel.
            auto straightRGBA = [](const cg::ImageRef &image) -> cg::ImageRef {
                if (!image) return nullptr;
                const cg::BitmapFormat format = cg::BitmapFormat::make(
                    image->width(), image->height(), 8, cg::AlphaInfo::Last | cg::kBitmapByteOrderDefault,
                    image->colorSpace(), image->width() * 4);
                std::vector<uint8_t> pixels(format.byteCount());
                return image->copyPixels(format, pixels.data()) ? cg::Image::create(format, pixels.data())
                                                                : nullptr;
            };
            EXPECT_EQ(maximumDifference(straightRGBA(decoded), straightRGBA(bitmap->newSavableImageRef())), 0)
                << bitmap->layerName().toStdString();
            // A reader of another make (Qt's) takes the row as well.
            QImage other;
            // The row is read a second time by an independent decoder, so an error that the writer
            // and its own reader share would not go unnoticed.
            EXPECT_TRUE(other.loadFromData(row, "PNG")) << bitmap->layerName().toStdString();
            EXPECT_EQ(other.size(), QSize(int(decoded->width()), int(decoded->height())));
        }
        QImage composite;
        EXPECT_TRUE(composite.loadFromData(
            db->dataForQuery(QStringLiteral("select value from image_attributes where name = 'composite'")),
            "PNG"));
        EXPECT_EQ(composite.size(), QSize(64, 48));
    }
    // The minimal reader of other programs finds the composite.
    EXPECT_LE(maximumDifference(GVCreateImageFromOrviaFilePath(file), document->newCGImage()), 1);
    document->close();

    // A file of the standard, slower encoding (as written before the fast setting) opens the same.
    GVDocument::setCompositeEncoderForTesting(
        [](const cg::ImageRef &image, const QString &type, const QVariantMap &properties) {
            QVariantMap standard = properties;
            standard.remove(io::kDestinationFastEncoding);
            return GVImageDataFromImageRefWithType(image, type, standard);
        });
    auto earlier = layeredDocument();
    const QString earlierFile = path(QStringLiteral("earlier.orvia"));
    ASSERT_TRUE(
        earlier->saveToFile(earlierFile, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // The hook is removed before the file is read back, so that the reading side works as it does
    // in normal use.
    GVDocument::setCompositeEncoderForTesting(nullptr);
    expectReadsBackAs(earlierFile, *earlier, 1);
    earlier->close();
}

TEST_F(NativeFormatTest, InPlaceSavesCompactOnlyWhenManyPagesAreFree) {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(400, 300));
    document->makeWindowControllers();
    GVGroupLayer &base = *document->baseGroup();
    // Random pixels hardly compress. Three bytes for each of 400 by 300 pixels come to about
    // 360,000 bytes, or some 44 pages of 8192, so this one layer and the composite that shows it
    // make up most of the file.
    addBitmap(*document, base, opaqueNoise(400, 300, 1), QPointF(0, 0), QStringLiteral("Big"));
    auto small = addBitmap(*document, base, opaqueNoise(8, 8, 2), QPointF(0, 0), QStringLiteral("Small"));
    const QString file = path(QStringLiteral("compact.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // Opens a connection for each question, so the numbers are those of the file after the save
    // and no connection stays behind to get in the way of the next one.
    auto pages = [&](const char *pragma) { return database(file)->intForQuery(QString::fromLatin1(pragma)); };

    // Deleting a small layer frees a few pages: not worth rewriting the file for.
    base.removeLayer(small);
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    ASSERT_TRUE(document->saveDocument());
    EXPECT_EQ(document->nativeFileTimings().vacuum, 0.0);

    // Deleting the big one frees most of the file: it is compacted.
    base.removeLayer(base.layers().front());
    // A tiny layer takes the place of the big one, so the composite shrinks as well and the pages
    // of the old one become free along with those of the layer.
    addBitmap(*document, base, opaqueNoise(8, 8, 3), QPointF(0, 0), QStringLiteral("Other"));
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    ASSERT_TRUE(document->saveDocument());
    EXPECT_GT(document->nativeFileTimings().vacuum, 0.0);
    // Compaction builds the file anew without its free pages, so none are left. The page size is
    // checked because a rebuild is also the moment at which it could change.
    EXPECT_EQ(pages("pragma freelist_count"), 0);
    EXPECT_EQ(pages("pragma page_size"), 8192);
    EXPECT_EQ(database(file)->stringForQuery(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    document->close();
}

TEST_F(NativeFormatTest, InPlaceSavesKeepTheJournalOnDisk) {
    // Asks for the journal in memory, which an in-place save must not follow. With the journal
    // held in memory a crash in the middle of a transaction can leave the database damaged, and
    // here the database is the user's own file.
    ScopedPreference memory(QStringLiteral("SQLiteMemoryJournalMode"), true);
    auto document = layeredDocument();
    const QString file = path(QStringLiteral("journal.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // The document keeps its connection after the save. The journal mode has to be asked of that
    // connection, as a new one would report a setting of its own.
    ASSERT_TRUE(document->storeDb());
    EXPECT_NE(document->storeDb()->stringForQuery(QStringLiteral("pragma journal_mode")).toLower(),
              QStringLiteral("memory"));
    document->close();
}

TEST_F(NativeFormatTest, ThumbnailIsWrittenForLargeCanvasesAndRemovedWhenTheCanvasShrinks) {
    struct Case {
        QSizeF canvas;
        QSize thumbnail;
    };
    // The longer side becomes 256 and the other follows with its fraction dropped: 10 × 256 / 1000
    // = 2.56 gives 2, and 100 × 256 / 1000 = 25.6 gives 25. The square of 282 pins down the
    // rounding: one side comes out as 255 although the canvas is square.
    for (const Case &c : {Case{{1000, 10}, {256, 2}}, Case{{300, 300}, {256, 256}},
                          Case{{282, 282}, {255, 256}}, Case{{100, 1000}, {25, 256}}})
        EXPECT_EQ(GVDocument::thumbnailSizeForCanvas(c.canvas), c.thumbnail) << c.canvas.width();

    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(300, 200));
    document->makeWindowControllers();
    addBitmap(*document, *document->baseGroup(), opaqueNoise(300, 200, 9), QPointF(0, 0),
              QStringLiteral("A"));
    const QString file = path(QStringLiteral("thumb.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    {
        auto db = database(file);
        const cg::ImageRef thumbnail = GVCreateImageFromData(
            db->dataForQuery(QStringLiteral("select value from image_attributes where name = 'thumbnail'")));
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->width(), 256u);
        // 200 × 256 / 300 = 170.67, which gives 170.
        EXPECT_EQ(thumbnail->height(), 170u);
    }
    // The canvas is now below 256 in both directions, so no thumbnail is due. The row of the
    // earlier save has to be deleted, or other programs would go on showing a picture of the old
    // canvas.
    document->setCanvasSize(QSizeF(200, 100));
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    ASSERT_TRUE(document->saveDocument());
    auto db = database(file);
    EXPECT_EQ(
        db->intForQuery(QStringLiteral("select count(*) from image_attributes where name = 'thumbnail'")), 0);
    document->close();
}

TEST_F(NativeFormatTest, UntrustedValuesFromFilesAreBoundedOrIgnored) {
    auto document = layeredDocument();
    const QString file = path(QStringLiteral("hostile.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    document->close();

    // Changes one attribute behind the document's back. The old row is deleted first so that the
    // new value is the only one under its name, and the connection is closed before the file is
    // opened as a document.
    auto setAttribute = [&](const QString &key, const QVariant &value) {
        auto db = KLDatabase::databaseWithPath(file);
        ASSERT_TRUE(db->open());
        db->executeUpdate(QStringLiteral("delete from image_attributes where name = ?"), key);
        db->executeUpdate(QStringLiteral("insert into image_attributes (name, value) values (?,?)"), key,
                          value);
        db->close();
    };
    // Guides of the wrong shape and an archive that is not a plain property list are absent.
    setAttribute(QStringLiteral("orvia.guides"), QByteArray("\x04\x0btypedstream\x81\x03\xe8", 16));
    setAttribute(QStringLiteral("orvia.printInfo"), QByteArray("streamtyped junk"));
    // A depth that no image has does not stop the file from opening; the document ends up in mode
    // 2.
    setAttribute(QStringLiteral("bitsPerPixel"), 100000);
    auto reopened = open(file);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->guideDictionaries().isEmpty());
    EXPECT_EQ(reopened->bitDepthMode(), 2);
    reopened->close();

    // One good guide and one entry of the wrong kind: the bad entry is dropped by itself and the
    // good one survives, so the list is not thrown away as a whole.
    const QVariantList guides{
        QVariantMap{{QStringLiteral("isVertical"), true}, {QStringLiteral("location"), 12}},
        QStringLiteral("not a guide")};
    setAttribute(QStringLiteral("orvia.guides"),
                 ns::PropertyList::dataWithPropertyList(guides, ns::PropertyList::Format::XML));
    reopened = open(file);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->guideDictionaries().size(), 1);
    EXPECT_EQ(reopened->guideDictionaries().front().toMap().value(QStringLiteral("location")).toInt(), 12);
    reopened->close();

    // The canvas size is the one value here that cannot be left out. One that is too large, zero,
    // negative or unreadable makes the whole open fail, and does so before any picture of that
    // size is needed.
    for (const char *size : {"{1e12, 10}", "{0, 10}", "{-5, 5}", "nonsense"}) {
        setAttribute(QStringLiteral("imageSize"), QString::fromLatin1(size));
        auto refused = GVDocument::create();
        EXPECT_FALSE(refused->initWithContentsOfFile(file, GVOrviaTypeIdentifier)) << size;
        refused->close();
    }
    // Fractions are rounded up: 100.2 becomes 101 and 50.5 becomes 51. Rounding to the nearest
    // whole number would have given 100 for the width.
    setAttribute(QStringLiteral("imageSize"), QStringLiteral("{100.2, 50.5}"));
    reopened = open(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->canvasSize(), QSizeF(101, 51));
    reopened->close();
}

TEST_F(NativeFormatTest, FailedRevertLeavesTheDocumentUntouched) {
    auto document = layeredDocument();
    const QString file = path(QStringLiteral("revert.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // The new name is a change that exists in memory alone. It lets the test tell an untouched
    // document from one that was reloaded or emptied.
    document->baseGroup()->layers().front()->setLayerName(QStringLiteral("Renamed"));
    const QString tree = describe(*document->baseGroup());

    // The old file is removed and a new one made at the path. Writing into the old one would also
    // change it for a connection that the document still has open.
    QFile::remove(file);
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The text starts like a real database, so a check of the first bytes alone may let it through
    // and the failure then comes later, when the contents are read.
    broken.write("SQLite format 3 but not really a database at all");
    broken.close();
    ASSERT_TRUE(document->isDocumentEdited());
    EXPECT_FALSE(document->revertToContentsOfFile(file, GVOrviaTypeIdentifier));
    EXPECT_EQ(describe(*document->baseGroup()).toStdString(), tree.toStdString());
    EXPECT_EQ(document->canvasSize(), QSizeF(64, 48));
    EXPECT_TRUE(document->isDocumentEdited()) << "the change the revert did not replace is still unsaved";

    // A good file reverts: the stored tree comes back with no change and no undo step.
    auto other = layeredDocument();
    const QString good = path(QStringLiteral("revert-good.orvia"));
    ASSERT_TRUE(other->saveToFile(good, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // The revert reads from a file other than the document's own, so the tree that comes back can
    // only be the stored one. "Background" is in place of "Renamed" again.
    EXPECT_TRUE(document->revertToContentsOfFile(good, GVOrviaTypeIdentifier));
    EXPECT_EQ(describe(*document->baseGroup()).toStdString(), describe(*other->baseGroup()).toStdString());
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_LE(maximumDifference(document->newCGImage(), other->newCGImage()), 1);
    other->close();
    document->close();
}

// A flat image that does not decode fails to open with the decoder's reason, never an empty text.
TEST_F(NativeFormatTest, FlatImagesThatDoNotDecodeSayWhy) {
    const QByteArray png = GVImageDataFromImageRefWithType(opaqueNoise(40, 30, 31), io::kTypePNG, {});
    // A BMP header of 12040 × 65530 pixels over a few bytes of run-length data.
    QByteArray bmp("BM\0\0\0\0\0\0\0\0\x36\x04\0\0\x28\0\0\0\x08\x2f\0\0\xfa\xff\0\0\x01\0\x08\0"
                   "\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
                   54);
    // The length is passed with each piece of the header because it contains zero bytes, which
    // would otherwise end the text early. What is added here is 1024 zero bytes, room for 256
    // palette entries of four bytes.
    bmp.append(QByteArray(1024, '\0'));
    for (int i = 0; i < 32; ++i)
        bmp.append("\x10\x07", 2);
    struct Case {
        const char *name, *file;
        QString type;
        QByteArray data;
    };
    // The halved PNG keeps its intact start, so its type and size can still be read and the
    // failure comes only while the pixels are decoded.
    for (const Case &c : {Case{"truncated PNG", "cut.png", io::kTypePNG, png.left(png.size() / 2)},
                          Case{"BMP with short runs", "runs.bmp", io::kTypeBMP, bmp}}) {
        const QString file = path(QString::fromLatin1(c.file));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.data);
        out.close();
        auto document = GVDocument::create();
        ns::Error error;
        EXPECT_FALSE(document->initWithContentsOfFile(file, c.type, &error)) << c.name;
        // The text is trimmed first, since a message of nothing but spaces would tell the user as
        // little as an empty one.
        EXPECT_FALSE(error.description().trimmed().isEmpty()) << c.name;
        document->close();
    }
}

TEST_F(NativeFormatTest, FlatImagesOpenAsDocumentsOneLayerPerFrame) {
    // PNG
    const QString png = path(QStringLiteral("flat.png"));
    const cg::ImageRef pngImage = opaqueNoise(40, 30, 11);
    ASSERT_TRUE(GVWriteCGImageToFileWithUTI(pngImage, png, io::kTypePNG));
    auto document = open(png, io::kTypePNG);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->layers().size(), 1u);
    // The layer takes the file's name without its extension.
    EXPECT_EQ(document->layers().front()->layerName(), QStringLiteral("flat"));
    EXPECT_EQ(document->canvasSize(), QSizeF(40, 30));
    EXPECT_TRUE(samePixels(document->newCGImage(), pngImage));

    // ... saved as a native file, which opens again.
    const QString native = path(QStringLiteral("flat.orvia"));
    // Takes the opened image on to a native file, which shows that a document that came from a
    // flat image has all that the native writer needs.
    ASSERT_TRUE(document->saveToFile(native, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    auto reopened = open(native);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(samePixels(reopened->newCGImage(), pngImage));
    reopened->close();
    document->close();

    // The minimal writer's file opens as one bitmap layer.
    const QString minimal = path(QStringLiteral("minimal.orvia"));
    // This writer works from an image alone, without a document. The file carries just enough for
    // the full reader, and the resolution comes out as 72 by 72.
    ASSERT_TRUE(GVWriteCGImageToOrviaFile(opaqueNoise(10, 20, 12), minimal));
    reopened = open(minimal);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->layers().size(), 1u);
    EXPECT_EQ(reopened->canvasSize(), QSizeF(10, 20));
    EXPECT_EQ(reopened->dpi(), QSizeF(72, 72));
    EXPECT_TRUE(samePixels(reopened->newCGImage(), opaqueNoise(10, 20, 12)));
    reopened->close();

    // JPEG with EXIF orientation 6 opens upright and forgets the orientation.
    const QString jpeg = path(QStringLiteral("rotated.jpg"));
    {
        auto destination = io::ImageDestination::createWithPath(jpeg, io::kTypeJPEG, 1);
        ASSERT_TRUE(destination);
        // Orientation 6 means that the stored picture has to be turned by a quarter, so 40 by 30
        // pixels open as 30 by 40. The tag must then be dropped, or a later export would have the
        // already upright picture turned once more.
        destination->addImage(opaqueNoise(40, 30, 13), {{io::kPropertyOrientation, 6}});
        ASSERT_TRUE(destination->finalize());
    }
    document = open(jpeg, io::kTypeJPEG);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->canvasSize(), QSizeF(30, 40));
    EXPECT_FALSE(document->exifDictionary().contains(io::kPropertyOrientation));
    document->close();

    // A three-page TIFF gives three layers and the largest canvas.
    const QString tiff = path(QStringLiteral("Scan.tiff"));
    {
        auto destination = io::ImageDestination::createWithPath(tiff, io::kTypeTIFF, 3);
        ASSERT_TRUE(destination);
        // The pages are chosen so that none is the largest both ways. The canvas takes the
        // greatest width, 200 from the second page, and the greatest height, 300 from the third,
        // and so becomes 200 by 300.
        destination->addImage(opaqueNoise(100, 100, 14), {});
        destination->addImage(opaqueNoise(200, 50, 15), {});
        destination->addImage(opaqueNoise(80, 300, 16), {});
        ASSERT_TRUE(destination->finalize());
    }
    document = open(tiff, io::kTypeTIFF);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->layers().size(), 3u);
    EXPECT_EQ(document->layers()[0]->layerName(), QStringLiteral("Scan"));
    // The first page has the plain file name and the following ones add their number, counted from
    // 2.
    EXPECT_EQ(document->layers()[1]->layerName(), QStringLiteral("Scan 2"));
    EXPECT_EQ(document->layers()[2]->layerName(), QStringLiteral("Scan 3"));
    EXPECT_EQ(document->canvasSize(), QSizeF(200, 300));
    document->close();

    // A 16-bit PNG opens in the 16-bit mode.
    const QString deep = path(QStringLiteral("deep.png"));
    {
        // Nothing is drawn, since the depth of the channels is what counts: a blank image of 16
        // bits per channel still has to choose the document's mode.
        auto context =
            cg::BitmapContext::create(nullptr, 8, 6, 16, 0, cg::ColorSpace::sRGB(),
                                      cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder16Host);
        ASSERT_TRUE(context);
        ASSERT_TRUE(GVWriteCGImageToFileWithUTI(context->createImage(), deep, io::kTypePNG));
    }
    document = open(deep, io::kTypePNG);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->bitDepthMode(), 1);
    EXPECT_EQ(document->layers().size(), 1u);
    document->close();

    // An empty file of any type fails with the zero-length message.
    const QString empty = path(QStringLiteral("empty.png"));
    // Opening for writing creates the file, and the temporary object closes it again at the end of
    // the statement with nothing written.
    QFile(empty).open(QIODevice::WriteOnly);
    auto refused = GVDocument::create();
    ns::Error error;
    EXPECT_FALSE(refused->initWithContentsOfFile(empty, io::kTypePNG, &error));
    EXPECT_EQ(error.description(), QStringLiteral("The image appears to be a zero length file"));
    refused->close();
}

TEST(NativeFormatText, ColourTextAutosaveAndSizes) {
    EXPECT_EQ(GVStringFromNonColorMatchedColor(QColor::fromRgbF(1, 1, 1, 1)),
              QStringLiteral("{1.000000, 1.000000, 1.000000, 1.000000}"));
    // An invalid colour gives no text, and in the other direction a text with too few numbers, an
    // empty one or a lone bracket gives an invalid colour. Neither way invents a black.
    EXPECT_EQ(GVStringFromNonColorMatchedColor(QColor()), QString());
    const QColor parsed =
        GVNonColorMatchedColorFromString(QStringLiteral("{1.000000, 0.500000, 0.000000, 1.000000}"));
    ASSERT_TRUE(parsed.isValid());
    // A tolerance is needed because QColor keeps its channels in 16 bits, where one half has no
    // exact value.
    EXPECT_NEAR(parsed.greenF(), 0.5, 1e-3);
    for (const char *bad : {"{1, 0, 0}", "", "{"})
        EXPECT_FALSE(GVNonColorMatchedColorFromString(QString::fromLatin1(bad)).isValid()) << bad;

    EXPECT_EQ(GVSizeFromString(QStringLiteral("{1024, 768}")), QSizeF(1024, 768));
    EXPECT_EQ(GVSizeString(QSizeF(1024, 768)), QStringLiteral("{1024, 768}"));

    {
        // The stored value is a word while the code works with numbers: "All" reads as 1, which
        // autosaves the native format but not PNG. Behaviour 2 below takes in PNG as well.
        ScopedPreference all(QStringLiteral("autosaveBehavior"), QStringLiteral("All"));
        EXPECT_EQ(GVAutosaveBehavior(), 1);
        EXPECT_TRUE(GVAutosavesType(GVOrviaTypeIdentifier));
        EXPECT_FALSE(GVAutosavesType(io::kTypePNG));
    }
    GVSetAutosaveBehavior(0);
    EXPECT_EQ(GVAutosaveBehavior(), 0);
    // 7 is not a known behaviour and must not take effect; reading it back still gives 0.
    GVSetAutosaveBehavior(7);
    EXPECT_EQ(GVAutosaveBehavior(), 0);
    GVSetAutosaveBehavior(2);
    EXPECT_TRUE(GVAutosavesType(io::kTypePNG));
    // The setter writes to the user defaults, which last beyond this test, so the key is removed
    // for the tests that follow.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("autosaveBehavior"));
}

TEST(DocumentController, ClassesByTypeAndUntitledDocuments) {
    GVDocumentController &controller = GVDocumentController::gvshared();
    // Camera raw and SVG files go to the short-lived document that hands them on, while the native
    // format and PNG become documents with layers of their own.
    EXPECT_EQ(controller.documentClassForType(QStringLiteral("public.camera-raw-image")),
              QStringLiteral("GVMiscDocument"));
    EXPECT_EQ(controller.documentClassForType(QStringLiteral("public.svg-image")),
              QStringLiteral("GVMiscDocument"));
    EXPECT_EQ(controller.documentClassForType(GVOrviaTypeIdentifier), QStringLiteral("GVDocument"));
    EXPECT_EQ(controller.documentClassForType(io::kTypePNG), QStringLiteral("GVDocument"));

    // A side of less than one pixel gives no document at all. The valid size gives one that counts
    // as edited from the start, with a single layer called "Background".
    EXPECT_FALSE(controller.makeUntitledDocumentWithSize(QSizeF(0.5, 100)));
    auto document = controller.makeUntitledDocumentWithSize(QSizeF(100, 80));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->canvasSize(), QSizeF(100, 80));
    ASSERT_EQ(document->layers().size(), 1u);
    EXPECT_EQ(document->layers().front()->layerName(), QStringLiteral("Background"));
    EXPECT_TRUE(document->isDocumentEdited());
    controller.removeDocument(document.get());
    document->close();

    // Data that is no image and a null image both give null, so callers have to check the result
    // before using it.
    EXPECT_FALSE(controller.makeUntitledDocumentWithData(QByteArray("%PDF-")));
    EXPECT_FALSE(controller.newDocumentWithCGImage(nullptr));
}

TEST_F(NativeFormatTest, LegacyFileWithShortLayersOpensEveryLayerPaddedAndTellsOnce) {
    // Three bitmap dictionaries of 4 × 6 pixels, the top one first: two whose raw bytes hold only
    // their top two rows (red), and a complete one below them (green). Legacy bytes are premultiplied
    // ARGB, top row first, rows padded to 16 bytes.
    const int width = 4, height = 6, rowBytes = ((4 * width + 15) / 16) * 16;
    // Fills whole rows with one colour. Byte 0 of each pixel is the alpha, so channel 1 gives red
    // and channel 2 green, each at 200. A count below the height leaves the data too short for the
    // size the layer declares.
    auto rows = [&](int count, int channel) {
        QByteArray pixels(rowBytes * count, '\0');
        for (int i = 0; i < rowBytes * count; i += 4) {
            pixels[i] = char(255);
            pixels[i + channel] = char(200);
        }
        return pixels;
    };
    auto layer = [&](const char *name, const QByteArray &pixels) {
        return QVariantMap{{QStringLiteral("class"), QStringLiteral("GVBitmapLayer")},
                           {QStringLiteral("layerName"), QString::fromLatin1(name)},
                           {QStringLiteral("GVBitmapLayerImageDataKey"), pixels},
                           {QStringLiteral("GVBitmapLayerSizeKey"), QStringLiteral("{4, 6}")},
                           {QStringLiteral("GVBitmapLayerDrawDelta"), QStringLiteral("{0, 0}")}};
    };
    QVariantMap outOfRange = layer("Out of range", rows(2, 1));
    // A layer that claims to be 400,000 pixels wide is left out while the rest of the file still
    // opens. The list of names below has no entry for it.
    outOfRange.insert(QStringLiteral("GVBitmapLayerSizeKey"), QStringLiteral("{400000, 3}"));
    const QVariantMap root{{QStringLiteral("canvasSize"), QStringLiteral("{4, 6}")},
                           {QStringLiteral("LayersList"),
                            QVariantList{outOfRange, layer("Short", rows(2, 1)),
                                         layer("Also short", rows(1, 1)), layer("Whole", rows(height, 2))}},
                           {QStringLiteral("gridSpacing"), 12}};
    const QString file = path(QStringLiteral("legacy.orvia"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file has the native extension but holds a binary property list, so the reader has to
    // tell the older format from a database by its contents.
    out.write(ns::PropertyList::dataWithPropertyList(root, ns::PropertyList::Format::Binary));
    out.close();

    QStringList alerts;
    // Collects the warnings. The automatic answer also keeps an alert from waiting for a button
    // that nobody would press.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request.informativeText;
        return KLAlert::Response{};
    });
    auto document = open(file);
    ASSERT_TRUE(document);
    // The alert is shown from the event loop after the document has opened, so the test waits for
    // it. The extra turn afterwards gives a second alert the chance to appear, which the count of
    // one would then catch.
    spinUntil([&] { return !alerts.isEmpty(); }, 5000);
    QCoreApplication::processEvents();
    KLAlert::setAutomaticResponder(std::move(previous));
    ASSERT_EQ(alerts.size(), 1);
    // The list is read from its last entry up, so the lower short layer is named.
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("“Also short”"))) << alerts[0].toStdString();

    EXPECT_TRUE(document->loadedOrviaLegacyFormat());
    EXPECT_EQ(document->canvasSize(), QSizeF(4, 6));
    EXPECT_EQ(document->gridSpacing(), 12);
    QStringList names;
    for (const auto &each : document->layers())
        names << each->layerName();
    // The file lists its layers from the top down and the document keeps them from the bottom up,
    // so the order comes out reversed.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Whole"), QStringLiteral("Also short"), QStringLiteral("Short")}));
    // The short layers keep their top rows; below them the whole layer shows through.
    const cg::ImageRef picture = document->newCGImage();
    ASSERT_TRUE(picture);
    for (size_t y = 0; y < 6; ++y) {
        const uint8_t *pixel = picture->constScanLine(y);
        // "Short" lies on top and has data for rows 0 and 1, so those are red. From row 2 on the
        // missing part is transparent, and the green of "Whole" is seen at full strength.
        const bool red = y < 2;
        EXPECT_EQ(pixel[0], red ? 200 : 0) << "row " << y;
        EXPECT_EQ(pixel[1], red ? 0 : 200) << "row " << y;
        EXPECT_EQ(pixel[3], 255) << "row " << y;
    }

    // Its first save writes a complete database in place of the property list.
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::Save));
    EXPECT_FALSE(document->loadedOrviaLegacyFormat());
    EXPECT_TRUE(fileBytes(file).startsWith("SQLite format 3"));
    document->close();
}
