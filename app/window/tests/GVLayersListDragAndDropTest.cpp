/*
 * Drives drags of layer rows through GVLayersListController without a mouse. A test fills a
 * document, gets mime data for some rows, offers it to validateDrop and acceptDrop, and reads the
 * result from the layer tree, the undo name and the canvas messages. A null target stands for the
 * top level; index -1 means onto the target's row, while 0 and up count the gaps between rows from
 * the top. Modifier keys must be set before the drop calls, since they decide between moving,
 * copying and making a mask. The drag pasteboard and the cell factory outlive a test, so they are
 * cleared after use.
 */
#include "WindowTestSupport.h"

#include "document/GVDocumentController.h"
#include "document/GVPasteboardHelper.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVLayerListCellInterface.h"
#include "ns/Pasteboard.h"
#include "ns/UndoManager.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVLayersListController.h"

#include <QImageReader>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Ignores all drawing requests and keeps the notification texts in the order they came, so a test
// can read the newest one with messages.back(). Check that the list is not empty first, because
// back() on an empty QStringList is undefined.
class MessageCanvas : public GVCanvasInterface, public GVLayerCanvasServices {
public:
    QStringList messages;
    void setCanvasNeedsDisplayInRect(const QRectF &) override {}
    void setNeedsDisplay() override {}
    void rebuildRF() override {}
    void setSurfaceNeedsDisplay() override {}
    void appendSurfaceNeedsDisplayInCanvasRect(const QRectF &) override {}
    void commitSurfaceNeedsDisplayInCanvasWithRect(const QRectF &) override {}
    double scale() const override { return 1; }
    void showNotificationWithString(const QString &text, int) override { messages.append(text); }
};

using Op = GVLayersListController::DropOperation;

// Members are destroyed in reverse order after the destructor's body has run: the outline goes
// before the document it lists, and the canvas outlives this fixture's reference to the document.
struct DropFixture {
    Modifiers modifiers;
    std::shared_ptr<MessageCanvas> canvas = std::make_shared<MessageCanvas>();
    std::shared_ptr<GVDocument> document;
    GVLayersListOutlineView outline;
    GVLayersListController *list = nullptr;

    DropFixture() {
        resetWindowTestState();
        GVLayersListCellViewController::registerWithLayers();
        GVInstallClipboardServices();
        document = makeDocument();
        document->setCanvas(canvas);
        // The controller's callback holds a weak pointer, so the list does not keep the document
        // alive. Once the document is gone, lock() hands the controller a null document instead of
        // a dangling one.
        std::weak_ptr<GVDocument> weak = document;
        list =
            GVLayersListController::layersListControllerWithOutline(&outline, [weak] { return weak.lock(); });
    }
    // Extra documents leave the shared controller before they are closed. The drag pasteboard is
    // cleared last, so that rows dragged in one test cannot be found by the next.
    ~DropFixture() {
        for (const auto &doc : others) {
            GVDocumentController::gvshared().removeDocument(doc.get());
            doc->close();
        }
        document->close();
        GVSetLayerListCellFactory(nullptr);
        ns::Pasteboard::dragPasteboard().clearContents();
    }
    // Documents that a test has also added to the shared document controller. Putting them here
    // makes the destructor remove and close them, even when an ASSERT leaves the test early.
    std::vector<std::shared_ptr<GVDocument>> others;
    // Static, so that a test can make a second document with the same set-up. The window
    // controllers are needed because a document names its undo steps once it has a window, and
    // undoName() reads those names.
    static std::shared_ptr<GVDocument> makeDocument() {
        auto doc = GVDocument::create();
        doc->setCanvasSize(QSizeF(8, 4));
        doc->makeWindowControllers();
        return doc;
    }
    // Puts the new layer above those already in the group, or in the base group when none is
    // given. Adding A, B and C in turn therefore lists as C, B, A. The image is as large as the
    // canvas, so the layer covers it.
    static std::shared_ptr<GVLayer> add(const std::shared_ptr<GVDocument> &doc, const QString &name,
                                        std::shared_ptr<GVGroupLayer> group = nullptr) {
        QImage image(8, 4, QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::gray);
        auto layer = GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(image), QPointF(), doc);
        layer->setLayerName(name);
        (group ? group : doc->baseGroup())->addLayer(layer);
        return layer;
    }
    std::shared_ptr<GVLayer> add(const QString &name, std::shared_ptr<GVGroupLayer> group = nullptr) {
        return add(document, name, std::move(group));
    }
    std::shared_ptr<GVGroupLayer> addGroup(const QString &name) {
        auto g = GVGroupLayer::layerWithSize(QSizeF(), document);
        g->setLayerName(name);
        document->baseGroup()->addLayer(g);
        return g;
    }
    // layers() runs from bottom to top, so it is walked backwards to match row order. Groups count
    // as one name each; their contents are read by passing the group itself.
    QStringList names(std::shared_ptr<GVGroupLayer> group = nullptr) const {
        QStringList result; // top first, as the list shows them
        const auto &layers = (group ? group : document->baseGroup())->layers();
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            result.append((*it)->layerName());
        return result;
    }
    // mimeDataForLayers returns a raw pointer that the caller owns; wrapping it here frees it when
    // the test ends.
    std::unique_ptr<QMimeData> dragOf(const std::vector<std::shared_ptr<GVLayer>> &layers) {
        return std::unique_ptr<QMimeData>(list->mimeDataForLayers(layers));
    }
    // Pending events are handled before the name is read, so that work queued by the drop has been
    // done by then.
    QString undoName() {
        QCoreApplication::processEvents();
        return document->undoManager()->undoActionName();
    }
};

// The rows start as C, B, A. Index 1 at the top level is the gap between C and B, so A lands there
// and gives C, A, B. C stays selected throughout, which shows that dragging an unselected row
// leaves the selection alone, and a single undo brings the old order back.
TEST(GVLayersListDragAndDrop, TheBottomRowDroppedBetweenTheFirstTwoRowsMovesAndUndoes) {
    DropFixture f;
    auto a = f.add(QStringLiteral("A"));
    auto b = f.add(QStringLiteral("B"));
    auto c = f.add(QStringLiteral("C"));
    f.document->selectLayer(c);
    QCoreApplication::processEvents();
    auto data = f.dragOf({a});
    EXPECT_EQ(f.list->validateDrop(data.get(), nullptr, 1), Op::Move);
    EXPECT_TRUE(f.list->acceptDrop(data.get(), nullptr, 1));
    EXPECT_EQ(f.names(), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(f.undoName(), QStringLiteral("Move Layer"));
    f.list->draggingSessionEnded();
    EXPECT_EQ(f.document->selectedLayerIDs(), QStringList{c->layerId()});
    f.document->undoManager()->undo();
    EXPECT_EQ(f.names(), (QStringList{"C", "B", "A"}));
}

// Index -1 drops onto the group's row, and A ends above X, the layer already inside. The two
// refusals cover a group dropped onto itself and a group dropped into a group nested within it;
// either would make the tree contain itself.
TEST(GVLayersListDragAndDrop, OntoAGroupsRowGoesToItsTopAndAGroupNeverGoesIntoItself) {
    DropFixture f;
    auto a = f.add(QStringLiteral("A"));
    auto group = f.addGroup(QStringLiteral("G"));
    f.add(QStringLiteral("X"), group);
    auto data = f.dragOf({a});
    EXPECT_TRUE(f.list->acceptDrop(data.get(), group, -1));
    EXPECT_EQ(f.names(group), (QStringList{"A", "X"}));
    auto self = f.dragOf({group});
    EXPECT_EQ(f.list->validateDrop(self.get(), group, -1), Op::None);
    auto inner = GVGroupLayer::layerWithSize(QSizeF(), f.document);
    group->addLayer(inner);
    auto outer = f.dragOf({group});
    EXPECT_EQ(f.list->validateDrop(outer.get(), inner, 0), Op::None);
}

// Index 0 is above the first row, so the copy becomes the top layer and is the last entry of
// layers(), which is where its identifier is read. The original stays at the bottom under its own
// name.
TEST(GVLayersListDragAndDrop, AltCopiesWithANewIdentifier) {
    DropFixture f;
    auto sky = f.add(QStringLiteral("Sky"));
    f.add(QStringLiteral("Top"));
    f.modifiers.set(KLEventAdditions::OptionKeyBit);
    auto data = f.dragOf({sky});
    EXPECT_EQ(f.list->validateDrop(data.get(), nullptr, 0), Op::Copy);
    EXPECT_TRUE(f.list->acceptDrop(data.get(), nullptr, 0));
    EXPECT_EQ(f.names(), (QStringList{"Copy of Sky", "Top", "Sky"}));
    EXPECT_NE(f.document->baseGroup()->layers().back()->layerId(), sky->layerId());
    EXPECT_EQ(f.undoName(), QStringLiteral("Copy Layer"));
}

// No modifier is held, yet the rows are copied because they belong to another document. They are
// dragged as R, Q, P, top first, and must arrive in that order above Mine.
TEST(GVLayersListDragAndDrop, RowsFromAnotherDocumentArriveAsCopiesInTheirOrder) {
    DropFixture f;
    f.add(QStringLiteral("Mine"));
    auto other = DropFixture::makeDocument();
    f.others.push_back(other);
    GVDocumentController::gvshared().addDocument(other);
    auto p = DropFixture::add(other, QStringLiteral("P"));
    auto q = DropFixture::add(other, QStringLiteral("Q"));
    auto r = DropFixture::add(other, QStringLiteral("R"));
    auto data = f.dragOf({r, q, p});
    EXPECT_TRUE(f.list->acceptDrop(data.get(), nullptr, 0));
    EXPECT_EQ(f.names(), (QStringList{"R", "Q", "P", "Mine"}));
    // Compares all four layers now in the target with the three sources, so a copy that kept its
    // source's identifier would fail. The source document must still hold its three layers
    // afterwards.
    for (const auto &layer : f.document->baseGroup()->layers())
        for (const auto &source : {p, q, r})
            EXPECT_NE(layer->layerId(), source->layerId());
    EXPECT_EQ(other->baseGroup()->layers().size(), 3u);
}

// The message already appears during validateDrop, before the button is let go. acceptDrop is then
// called regardless of that answer and has to refuse by itself, leaving the rows as they were.
TEST(GVLayersListDragAndDrop, ALockedGroupRefusesWithTheMessage) {
    DropFixture f;
    auto a = f.add(QStringLiteral("A"));
    auto group = f.addGroup(QStringLiteral("Locked"));
    group->setLocked(true);
    auto data = f.dragOf({a});
    EXPECT_EQ(f.list->validateDrop(data.get(), group, 0), Op::None);
    ASSERT_FALSE(f.canvas->messages.isEmpty());
    EXPECT_EQ(f.canvas->messages.back(), QStringLiteral("Layer “Locked” is locked or in a locked group."));
    EXPECT_FALSE(f.list->acceptDrop(data.get(), group, 0));
    EXPECT_EQ(f.names(), (QStringList{"Locked", "A"}));
}

// With Shift, a drop onto a layer turns the dragged layer into that layer's mask, so Source
// vanishes from the rows. Adding Alt copies instead: Kept stays listed below Second, which gets
// the mask.
TEST(GVLayersListDragAndDrop, ShiftOntoALayerMakesAMaskAndAltShiftKeepsTheSource) {
    DropFixture f;
    auto target = f.add(QStringLiteral("Target"));
    auto source = f.add(QStringLiteral("Source"));
    f.modifiers.set(KLEventAdditions::ShiftKeyBit);
    auto data = f.dragOf({source});
    EXPECT_EQ(f.list->validateDrop(data.get(), target, -1), Op::Move);
    EXPECT_TRUE(f.list->acceptDrop(data.get(), target, -1));
    EXPECT_TRUE(target->mask());
    EXPECT_EQ(f.names(), QStringList{"Target"});
    EXPECT_EQ(f.canvas->messages.back(), QStringLiteral("Layer moved to mask."));

    auto kept = f.add(QStringLiteral("Kept"));
    auto second = f.add(QStringLiteral("Second"));
    f.modifiers.set(KLEventAdditions::ShiftKeyBit | KLEventAdditions::OptionKeyBit);
    auto again = f.dragOf({kept});
    EXPECT_TRUE(f.list->acceptDrop(again.get(), second, -1));
    EXPECT_TRUE(second->mask());
    EXPECT_EQ(f.names(), (QStringList{"Second", "Kept", "Target"}));
    EXPECT_EQ(f.canvas->messages.back(), QStringLiteral("Layer copied to mask."));
    // Without Shift onto a layer without a mask nothing happens.
    f.modifiers.set(0);
    // The drag data is made before Bare exists, which is fine because it describes Kept alone.
    // Bare has no mask and no key is held, so the drop has no meaning there.
    auto plain = f.dragOf({kept});
    auto bare = f.add(QStringLiteral("Bare"));
    EXPECT_EQ(f.list->validateDrop(plain.get(), bare, -1), Op::None);
}

// A mask is dragged like a layer. Dropped at index 0 it becomes a row of its own above Host, named
// after its host, and the host no longer has it.
TEST(GVLayersListDragAndDrop, AMaskDroppedBetweenRowsBecomesALayerAndLeavesItsHost) {
    DropFixture f;
    auto host = f.add(QStringLiteral("Host"));
    host->addMask();
    auto data = f.dragOf({host->mask()});
    EXPECT_TRUE(f.list->acceptDrop(data.get(), nullptr, 0));
    EXPECT_FALSE(host->mask());
    EXPECT_EQ(f.names(), (QStringList{"Host mask", "Host"}));
}

// Files are reported as a copy, since the file itself stays where it is. With rows B and A, index
// 1 is the gap between them, so the new layer must be the middle row, named Leaf without the
// file's extension.
TEST(GVLayersListDragAndDrop, APNGFileDroppedBetweenRowsAddsALayerThere) {
    DropFixture f;
    f.add(QStringLiteral("A"));
    f.add(QStringLiteral("B"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Leaf.png"));
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_EQ(f.list->validateDrop(&data, nullptr, 1), Op::Copy);
    EXPECT_TRUE(f.list->acceptDrop(&data, nullptr, 1));
    ASSERT_EQ(f.names().size(), 3);
    EXPECT_EQ(f.names().at(1), QStringLiteral("Leaf"));
    EXPECT_EQ(f.undoName(), QStringLiteral("Add Layer"));
}

// Without a document there is nothing to insert into, so the controller passes each path to
// openDocumentAtPath. The callback here just records them, so the two files need not exist.
// DropFixture is not used, which is why the pasteboard is cleared by hand at the end.
TEST(GVLayersListDragAndDrop, FilesDroppedWithoutADocumentAreOpenedAndNothingElseIsTaken) {
    GVLayersListOutlineView outline;
    auto *list = GVLayersListController::layersListControllerWithOutline(&outline, [] { return nullptr; });
    QStringList opened;
    list->openDocumentAtPath = [&](const QString &path) { opened.append(path); };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.png")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/two.png"))});
    EXPECT_EQ(list->validateDrop(&data, nullptr, 0), Op::Generic);
    EXPECT_TRUE(list->acceptDrop(&data, nullptr, 0));
    EXPECT_EQ(opened.size(), 2);
    QMimeData empty;
    EXPECT_FALSE(list->acceptDrop(&empty, nullptr, 0)) << "nothing changed answers NO";
    ns::Pasteboard::dragPasteboard().clearContents();
}

// The data has the type used for dragged layers but names an identifier no layer carries. Such a
// drop must answer false and leave the tree untouched, not add an empty row.
TEST(GVLayersListDragAndDrop, StaleIdentifiersChangeNothingAndAnswerNo) {
    DropFixture f;
    f.add(QStringLiteral("A"));
    QMimeData data;
    data.setData(ns::Pasteboard::mimeTypeForType(QStringLiteral("com.kestrelloom.orvia.sessionid")),
                 "no-such-layer");
    EXPECT_FALSE(f.list->acceptDrop(&data, nullptr, 0));
    EXPECT_EQ(f.names(), QStringList{"A"});
}

// The slash in the layer's name would split a path into folders if it were used as it is. The file
// is opened while the drag is still going on, and the session is ended after the check.
TEST(GVLayersListDragAndDrop, ADraggedRowsFileIsAPNGNamedAfterTheLayer) {
    DropFixture f;
    auto layer = f.add(QStringLiteral("Sky/Clouds"));
    auto data = f.dragOf({layer});
    ASSERT_TRUE(data);
    ASSERT_FALSE(data->urls().isEmpty());
    const QString path = data->urls().front().toLocalFile();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".png")));
    EXPECT_FALSE(QFileInfo(path).fileName().contains(QLatin1Char('/')));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    f.list->draggingSessionEnded();
}

} // namespace

// A row takes drops onto itself only where such a drop means something; over any other row the
// upper and lower halves mean above and below it, so that a dragged row lands where it is let go
// (with every row drop-enabled, only a thin band between two rows took the drop).
TEST(GVLayersListDragAndDrop, OnlyGroupsAndLayersWithMasksTakeDropsOntoTheirRows) {
    DropFixture f;
    auto plain = f.add(QStringLiteral("Plain"));
    auto masked = f.add(QStringLiteral("Masked"));
    auto target = f.add(QStringLiteral("Target"));
    auto group = f.addGroup(QStringLiteral("Group"));
    f.modifiers.set(KLEventAdditions::ShiftKeyBit);
    // The temporary mime data lives until the end of this whole statement, which is long enough
    // for acceptDrop. Target becomes the mask of Masked and stops being a row.
    f.list->acceptDrop(f.dragOf({target}).get(), masked, -1);
    ASSERT_TRUE(masked->mask());
    f.modifiers.set(0);
    QCoreApplication::processEvents();
    // The index is checked first because an invalid one stands for the space between rows, which
    // does accept drops. A layer missing from the model would otherwise look like a row that takes
    // them.
    auto takesDrops = [&](const std::shared_ptr<GVLayer> &layer) {
        const QModelIndex index = f.list->model()->indexForLayer(layer.get());
        EXPECT_TRUE(index.isValid()) << layer->layerName().toStdString();
        return bool(f.list->model()->flags(index) & Qt::ItemIsDropEnabled);
    };
    EXPECT_FALSE(takesDrops(plain));
    EXPECT_TRUE(takesDrops(masked));
    EXPECT_TRUE(takesDrops(group));
    EXPECT_TRUE(bool(f.list->model()->flags(QModelIndex()) & Qt::ItemIsDropEnabled)) << "between rows";
    // With Shift held any layer takes a dropped layer as its mask.
    f.modifiers.set(KLEventAdditions::ShiftKeyBit);
    EXPECT_TRUE(takesDrops(plain));
}
