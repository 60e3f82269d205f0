/*
 * Checks which layers a document reports as selected or current, and how a canvas selection is
 * saved, read back and used to limit a fill. The layer tests change the stored list of
 * identifiers, a mask, quick mask or the rows of a fake layers list, then compare the document's
 * different answers to the same question. The canvas tests write a real file in the temporary
 * folder, look into it as a database and open it again in a second document. Callbacks, log lines
 * and undo steps are checked along with the values.
 */
#include "DocumentTestSupport.h"
#include "layers/tests/SelectionTestSupport.h"

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "document/GVWindowControllerInterface.h"
#include "foundation/GVLog.h"
#include "layers/GVForwardMessageLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"

#include <QDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// A layer that logs when it is told it was selected or unselected.
class RecordingLayer : public GVLayer {
public:
    // Layers share one log, so it shows the order of messages between layers as well as their
    // number: "-bottom" before "+top" means bottom was told first.
    RecordingLayer(QString name, std::vector<QString> *log) : log_(log) { setLayerName(name); }
    void layerWasSelected() override { log_->push_back(QStringLiteral("+") + layerName()); }
    void layerWasUnselected() override { log_->push_back(QStringLiteral("-") + layerName()); }

private:
    std::vector<QString> *log_;
};

// A window controller whose layers list shows the rows a test sets.
class FakeWindowController : public GVWindowControllerInterface {
public:
    // Null once the document is gone or when none was set; the document then is not the one the
    // list shows.
    std::shared_ptr<GVDocumentInterface> paletteCurrentDocument() const override { return current.lock(); }
    // Every row counts as selected, so the row numbers are simply 0 up to the number of rows less
    // one, and they match the index that layersListItemAtRow takes.
    std::vector<int> layersListSelectedRows() const override {
        std::vector<int> indexes;
        for (size_t i = 0; i < rows.size(); ++i)
            indexes.push_back(int(i));
        return indexes;
    }
    std::shared_ptr<GVLayer> layersListItemAtRow(int row) const override { return rows.at(size_t(row)); }
    // The last row stands for the palette's selected layer, so the order in which a test fills
    // rows decides which layer is current.
    std::shared_ptr<GVLayer> paletteSelectedLayer() const override {
        return rows.empty() ? nullptr : rows.back();
    }
    // Overwrites the rows, which lets a test read back what the document sent to the list.
    void selectLayersInLayersList(const std::vector<std::shared_ptr<GVLayer>> &layers) override {
        rows = layers;
    }

    // Held weakly, so the fake does not keep the document alive.
    std::weak_ptr<GVDocumentInterface> current;
    std::vector<std::shared_ptr<GVLayer>> rows;
};

// A document with the layers bottom, middle, top (and a group holding a child when asked).
struct LayeredDocument {
    // Layers are added from the bottom up, so layers[0] is bottom and layers[2] is top. The tests
    // rely on these positions.
    LayeredDocument() {
        for (const char *name : {"bottom", "middle", "top"}) {
            auto layer = std::make_shared<RecordingLayer>(QString::fromLatin1(name), &log);
            document->baseGroup()->addLayer(layer);
            layers.push_back(layer);
        }
    }
    std::shared_ptr<GVLayer> named(const QString &name) { return document->firstLayerWithName(name); }
    // Keeps the order of the list, so comparing names also compares the order of the selection.
    QStringList names(const std::vector<std::shared_ptr<GVLayer>> &list) {
        QStringList result;
        for (const auto &layer : list)
            result.append(layer->layerName());
        return result;
    }

    OpenDocument document;
    std::vector<QString> log;
    std::vector<std::shared_ptr<GVLayer>> layers;
};

} // namespace

// With nothing selected by a caller, the two questions differ: the selection falls back to the top
// layer, the current layer to the bottom one.
TEST(GVDocumentLayerSelection, AnEmptyStoredListSelectsTheTopButABackgroundCurrentLayerIsTheBottom) {
    {
        LayeredDocument d;
        EXPECT_EQ(d.names(d.document->selectedLayers()), QStringList{"top"});
        // After the question the stored identifiers name the top layer too, so both answers agree.
        EXPECT_EQ(d.document->lastSelectedLayerIds(), QStringList{d.layers[2]->layerId()});
    }
    // A fresh document, because the questions asked above could have left a selection that changes
    // the answer.
    LayeredDocument d;
    auto current = d.document->currentLayer();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->layerName(), QStringLiteral("bottom"));
    EXPECT_TRUE(current->active());
    // Without layers there is nothing to fall back on, and both lists are empty.
    OpenDocument empty;
    EXPECT_TRUE(empty->selectedLayers().empty());
    EXPECT_TRUE(empty->lastSelectedLayerIds().isEmpty());
}

// The plain selection keeps a child next to its group, while the list used for invoking drops it,
// since the group already covers its content.
TEST(GVDocumentLayerSelection, AGroupAndItsChildAreBothSelectedButOnlyTheGroupIsInvoked) {
    LayeredDocument d;
    auto group = GVGroupLayer::layerWithSize(QSizeF(), d.document.document);
    group->setLayerName(QStringLiteral("group"));
    auto child = std::make_shared<RecordingLayer>(QStringLiteral("child"), &d.log);
    d.document->baseGroup()->addLayer(group);
    std::static_pointer_cast<GVGroupLayer>(group)->addLayer(child);
    // The group, its child and bottom go in. All three come back as selected in this order, but
    // group and bottom alone are left for invoking.
    d.document->selectLayers({group, child, d.layers[0]});
    EXPECT_EQ(d.names(d.document->selectedLayers()), (QStringList{"group", "child", "bottom"}));
    EXPECT_EQ(d.names(d.document->selectedLayersForHierarchicalInvoking()), (QStringList{"group", "bottom"}));
    // The group becomes the current group of a top-level layer's selection.
    d.document->selectLayer(d.layers[1]);
    EXPECT_EQ(d.document->currentGroupLayer(), d.document->baseGroup());
    EXPECT_TRUE(d.document->baseGroup()->active());
}

// One selected mask gives four different answers: identifiers and selected layers name the host,
// invoking and the current layer or mask name the mask, and the bitmap question goes to the host
// again.
TEST(GVDocumentLayerSelection, ASelectedMaskStandsForItsHostWhereTheRulesSay) {
    OpenDocument document;
    auto host = GVBitmapLayer::layerWithSize(QSizeF(10, 10), document.document);
    document->baseGroup()->addLayer(host);
    host->addMask();
    ASSERT_TRUE(host->mask());
    // The identifier stored below is the host's, so it cannot tell by itself that the mask was
    // meant. The state on the host is set before the selection is made.
    host->setMaskIsSelected(true);
    document->selectLayers({host->mask()});
    EXPECT_EQ(document->lastSelectedLayerIds(), QStringList{host->layerId()});
    EXPECT_EQ(document->selectedLayers(), std::vector<std::shared_ptr<GVLayer>>{host});
    EXPECT_EQ(document->selectedLayersForHierarchicalInvoking(),
              std::vector<std::shared_ptr<GVLayer>>{host->mask()});
    EXPECT_EQ(document->currentLayerOrMask(), host->mask());
    EXPECT_EQ(document->currentBitmapLayer(), host);
}

// The new list is compared with the old one, and layers found in both hear nothing.
TEST(GVDocumentLayerSelection, StoringTellsOnlyTheLayersWhoseStateChangedUnselectedFirst) {
    LayeredDocument d;
    const QString a = d.layers[0]->layerId(), b = d.layers[1]->layerId(), c = d.layers[2]->layerId();
    d.document->storeLayers(QStringList{a, b});
    // Drops the messages of the first store, which is just the starting point.
    d.log.clear();
    // The same two layers in another order: no layer changes state, so the log stays empty, yet
    // the new order is stored.
    d.document->storeLayers(QStringList{b, a});
    EXPECT_TRUE(d.log.empty());
    EXPECT_EQ(d.document->lastSelectedLayerIds(), (QStringList{b, a}));
    d.document->storeLayers(QStringList{b, c});
    // Going from middle and bottom to middle and top, middle stays silent, bottom is told it left
    // and then top that it came in.
    EXPECT_EQ(d.log, (std::vector<QString>{"-bottom", "+top"}));
    // Identifiers that name no layer change nothing.
    d.document->setSelectedLayerIds({QStringLiteral("missing")});
    EXPECT_EQ(d.document->lastSelectedLayerIds(), (QStringList{b, c}));
}

// While quick mask is on, both questions that allow a mask answer with the canvas's selection
// mask, although the document has a bitmap layer.
TEST(GVDocumentLayerSelection, QuickMaskMakesTheSelectionMaskCurrent) {
    OpenDocument document;
    auto canvas = std::make_shared<SelectionCanvas>();
    canvas->document = document.document;
    document->setCanvas(canvas);
    document->baseGroup()->addLayer(GVBitmapLayer::layerWithSize(QSizeF(10, 10), document.document));
    canvas->quickMask = true;
    ASSERT_TRUE(canvas->selectionMaskLayer());
    EXPECT_EQ(document->currentLayerOrMask(), canvas->mask);
    EXPECT_EQ(document->currentBitmapLayerOrMask(), canvas->mask);
    canvas->mask.reset();
}

TEST(GVDocumentLayerSelection, ForwardingOverNoLayersSendsNothing) {
    OpenDocument document;
    // With nothing selected the plain proxy still exists and forwards to no one, so a caller may
    // use it directly. The hierarchical variant is null instead and has to be checked before use.
    auto proxy = document->selectedLayersForward();
    ASSERT_TRUE(proxy);
    EXPECT_TRUE(proxy->layers().empty());
    int calls = 0;
    proxy->forward([&](GVLayer &) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(document->selectedLayersForHierarchicalInvokingForward(), nullptr);
}

TEST(GVDocumentLayerSelection, TheLayersListDrivesTheSelectionOfTheShownDocument) {
    LayeredDocument d;
    auto controller = std::make_shared<FakeWindowController>();
    // Makes this document the one the list shows; the rows set below then count as its selection.
    controller->current = d.document.document;
    d.document->setWindowController(controller);
    // The rows are changed without telling the document, so the next answers must come from the
    // list itself and not from stored identifiers.
    controller->rows = {d.layers[0], d.layers[1]};
    EXPECT_EQ(d.names(d.document->selectedLayers()), (QStringList{"bottom", "middle"}));
    // Two rows are selected, and the current layer is the last of them, middle.
    EXPECT_EQ(d.document->currentLayer(), d.layers[1]);
    // The other direction: selecting through the document replaces the rows of the list, and the
    // identifiers follow.
    d.document->selectLayer(d.layers[2]);
    EXPECT_EQ(controller->rows, std::vector<std::shared_ptr<GVLayer>>{d.layers[2]});
    EXPECT_EQ(d.document->selectedLayerIDs(), QStringList{d.layers[2]->layerId()});
}

// ---- The canvas selection in the native file ----

namespace {

// A document with a canvas double, one white layer and a file path of its own.
struct SelectionDocumentFile {
    // The random identifier in the name keeps files of different tests and of parallel runs apart.
    SelectionDocumentFile() {
        path = QDir::temp().filePath(
            QStringLiteral("selection-%1.orvia").arg(QUuid::createUuid().toString(QUuid::Id128)));
        document = open(nullptr);
    }
    // Masks are released and documents closed before the file is removed, so no document is still
    // open on it at that point.
    ~SelectionDocumentFile() {
        for (auto &each : opened)
            each.first->mask.reset(), each.second->close();
        QFile::remove(path);
    }
    // A null file makes a new 60 by 40 document with one bitmap layer; otherwise the file is read.
    // The canvas is attached first in both cases, so a selection stored in the file has a canvas
    // to go to.
    std::shared_ptr<GVDocument> open(const QString *file) {
        auto doc = GVDocument::create();
        auto canvas = std::make_shared<SelectionCanvas>();
        canvas->document = doc;
        doc->setCanvas(canvas);
        if (file) {
            ns::Error error;
            EXPECT_TRUE(doc->readFromFile(*file, GVOrviaTypeIdentifier, &error))
                << error.description().toStdString();
        } else {
            doc->setCanvasSize(QSizeF(60, 40));
            auto layer = GVBitmapLayer::layerWithSize(QSizeF(60, 40), doc);
            doc->baseGroup()->addLayer(layer);
        }
        doc->makeWindowControllers();
        opened.push_back({canvas, doc});
        return doc;
    }
    // Works for documents made by open, whose canvas has this type. Another canvas would make the
    // cast null and the dereference invalid.
    SelectionCanvas &canvasOf(const std::shared_ptr<GVDocument> &doc) {
        return *std::dynamic_pointer_cast<SelectionCanvas>(doc->canvas());
    }
    bool save() {
        ns::Error error;
        const bool ok = document->writeToFile(path, GVOrviaTypeIdentifier,
                                              ns::Document::SaveOperationType::SaveAs, QString(), &error);
        EXPECT_TRUE(ok) << error.description().toStdString();
        return ok;
    }
    // Asks the file itself and not the document. The result is the parent identifier of the
    // selection's row, or an empty string when the file cannot be opened or has no such row.
    QString storedParentOfSelection() {
        auto database = KLDatabase::databaseWithPath(path);
        if (!database->open()) return {};
        auto rows = database->executeQuery(QStringLiteral("select parent_id from layers where parent_id = ?"),
                                           GVCanvasSelectionRowParentId);
        QString parent = rows && rows->next() ? rows->stringForColumnIndex(0) : QString();
        if (rows) rows->close();
        database->close();
        return parent;
    }

    QString path;
    std::shared_ptr<GVDocument> document;
    // Holds reopened documents as well as the first one, so the destructor closes them all.
    std::vector<std::pair<std::shared_ptr<SelectionCanvas>, std::shared_ptr<GVDocument>>> opened;
};

} // namespace

// Goes through save, a look at the database and a second document, once without and once with a
// feather.
TEST(GVDocumentCanvasSelection, ASavedSelectionComesBackWithItsFeather) {
    struct Case {
        double feather;
        bool stored;
    };
    for (const Case c : {Case{0, false}, Case{2.5, true}}) {
        SelectionDocumentFile f;
        auto &canvas = f.canvasOf(f.document);
        canvas.placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(10, 10, 20, 15)), 0, false);
        canvas.mask->setFeatherWidth(c.feather);
        ASSERT_TRUE(f.save());
        EXPECT_EQ(f.storedParentOfSelection(), GVCanvasSelectionRowParentId);
        {
            auto database = KLDatabase::databaseWithPath(f.path);
            ASSERT_TRUE(database->open());
            // A feather of 0 writes no attribute and still reads back as 0; 2.5 writes one. The
            // check keeps the default out of the file.
            EXPECT_EQ(
                database->intForQuery(QStringLiteral("select count(*) from layer_attributes where name = ?"),
                                      GVCanvasSelectionFeatherTag),
                c.stored ? 1 : 0);
            database->close();
        }
        auto reopened = f.open(&f.path);
        auto &again = f.canvasOf(reopened);
        ASSERT_TRUE(again.mask);
        EXPECT_TRUE(again.hasSelection());
        EXPECT_DOUBLE_EQ(again.mask->featherWidth(), c.feather);
        // The same 20 by 15 rectangle is expected for both feathers, so the feather is stored
        // beside the mask and not worked into its bounds.
        EXPECT_EQ(again.mask->maskBoundsFromUndoAccumulator(), QRectF(10, 10, 20, 15));
        EXPECT_TRUE(reopened->canvasSelectionMaskImage());
    }
}

TEST(GVDocumentCanvasSelection, AStoredEmptySelectionOpensWithNoneAndALogLine) {
    SelectionDocumentFile f;
    auto &canvas = f.canvasOf(f.document);
    canvas.placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(10, 10, 20, 15)), 0, false);
    ASSERT_TRUE(f.save());
    // Empty the stored pixels behind the document's back.
    {
        auto database = KLDatabase::databaseWithPath(f.path);
        ASSERT_TRUE(database->open());
        // Replaces the pixels and leaves the row in place, so the reader still finds a selection,
        // but one that covers nothing.
        database->executeUpdate(QStringLiteral("update layers set data = ? where parent_id = ?"),
                                GVBitmapLayer::encodeRowData(cg::Image::createFromQImage(
                                                                 [] {
                                                                     QImage image(60, 40,
                                                                                  QImage::Format_RGBA8888);
                                                                     // A new QImage has undefined content, so the fill is
                                                                     // what makes it empty.
                                                                     image.fill(Qt::transparent);
                                                                     return image;
                                                                 }(),
                                                                 cg::ColorSpace::sRGB()),
                                                             QStringLiteral("public.png")),
                                GVCanvasSelectionRowParentId);
        database->close();
    }
    QStringList lines;
    // The handler refers to the local list, so the previous one is put back right after the
    // opening and before the list goes out of scope.
    auto previous = GVSetLogConsoleHandler([&](const QString &line, bool) { lines.append(line); });
    auto reopened = f.open(&f.path);
    GVSetLogConsoleHandler(previous);
    EXPECT_FALSE(f.canvasOf(reopened).hasSelection());
    EXPECT_FALSE(reopened->canvasSelectionMaskImage());
    // Exactly one line is expected: the empty selection is reported, and not more than once.
    EXPECT_TRUE(lines.filter(QStringLiteral("Informative: Orvia had a saved empty selection when opening up"))
                    .size() == 1);
}

// The ellipse spans x from 10 to 50 and y from 5 to 35. So (30, 20) is its centre, (10, 20) lies
// on its left edge and (2, 2) is well outside.
TEST(GVDocumentCanvasSelection, AFeatheredEllipseFillsOnlyInsideWithASoftEdgeAndUndoesInOneStep) {
    SelectionDocumentFile f;
    auto &canvas = f.canvasOf(f.document);
    auto layer = std::static_pointer_cast<GVBitmapLayer>(f.document->baseGroup()->layers().front());
    canvas.placeBezierPathOnMask(cg::Path::bezierPathWithOvalInRect(QRectF(10, 5, 40, 30)), 0, false);
    canvas.mask->setFeatherWidth(4);
    canvas.fill = QColor(255, 0, 0);
    // Events still pending from the setup run before the undo stack is emptied, so what can be
    // undone afterwards comes from the fill.
    QCoreApplication::processEvents();
    f.document->removeAllUndoActions();
    auto alpha = [&](int x, int y) { return committedPixel(*layer, x, y)[3]; };
    // Noted before the fill, so the undo can be checked against the real earlier value at the
    // edge.
    const float edgeBefore = alpha(10, 20);
    layer->fillSelection();
    QCoreApplication::processEvents();
    EXPECT_NEAR(alpha(30, 20), 1.0f, 1e-3);
    EXPECT_EQ(alpha(2, 2), 0.0f);
    // The bounds are wide on purpose: the feather must leave the edge partly filled, neither clear
    // nor solid, but its exact value is not laid down.
    EXPECT_GT(alpha(10, 20), 0.05f);
    EXPECT_LT(alpha(10, 20), 0.95f);
    ASSERT_TRUE(f.document->undoManager()->canUndo());
    f.document->undoManager()->undo();
    // One undo clears the centre and restores the edge together, so the fill was a single step.
    EXPECT_EQ(alpha(30, 20), 0.0f);
    EXPECT_EQ(alpha(10, 20), edgeBefore);
}
