/*
 * Saves trees of group layers to a real database file, loads them back and compares rows, layers
 * and dirty flags. `LayerFile` owns the file and its connection, while `SavedTree` supplies the
 * nested layers and a mask to store. Tests usually write through the base group, look at the raw
 * rows with SQL, then read into a second `GroupFixture`, so that nothing can be carried over in
 * memory. Several tests change rows behind the layers' backs, by stamping names, adding triggers
 * or inserting foreign kinds, to reveal which statements a save or load really runs.
 */
#include "GroupTestSupport.h"
#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "layers/GVLayerFactories.h"
#include "ns/Error.h"

#include <QDir>
#include <QUuid>

using namespace group_test;

namespace {

// A native file on disk holding the two layer tables.
struct LayerFile {
    // The random identifier in the name keeps tests running at the same time from sharing a file.
    // The checks here are EXPECT ones because a fatal assertion returns from the function, which a
    // constructor does not permit.
    LayerFile() {
        path = QDir::temp().filePath(
            QStringLiteral("group-%1.orvia").arg(QUuid::createUuid().toString(QUuid::Id128)));
        open();
        for (const char *sql :
             {"create table layers (id text, parent_id text, sequence integer, uti text, name text, "
              "data blob)",
              "create table layer_attributes (id text, name text, value blob)"})
            EXPECT_TRUE(db->executeUpdate(QString::fromLatin1(sql)));
    }
    // The connection is closed before the file is removed, since some platforms refuse to delete
    // an open file.
    ~LayerFile() {
        db->close();
        QFile::remove(path);
    }
    // A new connection object is made each time, so after `reopen()` the rows come from the file
    // and not from state held by the previous connection.
    void open() {
        db = KLDatabase::databaseWithPath(path);
        EXPECT_TRUE(db->open());
    }
    void reopen() {
        db->close();
        open();
    }
    // id → (parent_id, sequence, uti, name) of every row.
    QMap<QString, QStringList> rows() {
        // The map is keyed by id, so two rows with the same id would collapse into one. Tests that
        // care about the number of rows ask `count()` as well.
        QMap<QString, QStringList> result;
        auto set = db->executeQuery(QStringLiteral("select id, parent_id, sequence, uti, name from layers"));
        while (set && set->next())
            result.insert(set->stringForColumnIndex(0),
                          {set->stringForColumnIndex(1), set->stringForColumnIndex(2),
                           set->stringForColumnIndex(3), set->stringForColumnIndex(4)});
        if (set) set->close();
        return result;
    }
    int count(const QString &sql) {
        auto set = db->executeQuery(sql);
        // A failed query or an empty result gives -1, which no row count can equal, so the
        // comparison in the test fails instead of passing on a false zero.
        const int n = set && set->next() ? set->intForColumnIndex(0) : -1;
        if (set) set->close();
        return n;
    }

    QString path;
    std::shared_ptr<KLDatabase> db;
};

// base [a, g [b, h [c]], d] with h expanded and a mask on d.
struct SavedTree : GroupFixture {
    // Layers are added bottom first, so the positions within each group are a 0, g 1, d 2 in the
    // base, b 0, h 1 in g, and c 0 in h.
    SavedTree() {
        a = addBitmap(base(), 1, 0, 0, 1, 0, QStringLiteral("a"));
        g = addGroup(base(), 1, 0.5f, QStringLiteral("g"));
        b = addBitmap(*g, 0, 1, 0, 1, 0, QStringLiteral("b"));
        h = addGroup(*g, -1, 1, QStringLiteral("h"));
        h->setIsExpanded(true);
        c = addBitmap(*h, 0, 0, 1, 1, 0, QStringLiteral("c"));
        d = addBitmap(base(), 1, 1, 1, 1, 0, QStringLiteral("d"));
        // The mask hangs on d and belongs to no group's list of children. It gets a row of its own
        // all the same.
        mask = GVBitmapLayer::layerWithSize(document->size, document);
        d->setMask(mask);
        d->setMaskIsEnabled(true);
        d->setDirty(true);
    }
    std::shared_ptr<GVBitmapLayer> a, b, c, d, mask;
    std::shared_ptr<GVGroupLayer> g, h;
};

} // namespace

TEST(GVGroupLayerPersistence, TreeWrittenToAFileReadsBackTheSame) {
    LayerFile file;
    SavedTree t;
    ns::Error error;
    ASSERT_TRUE(t.base().writeToDatabase(*file.db, &error)) << error.description().toStdString();
    // A successful save clears the dirty flags down the whole tree; the next save relies on them
    // to find what changed.
    EXPECT_EQ(t.base().countOfDirtyLayers(), 0u);
    file.reopen();

    const auto rows = file.rows();
    // Children of the base group have no parent id, because the base group itself is not stored as
    // a row. Positions count from 0 within each group, so g and h both have "1".
    EXPECT_EQ(rows.value(t.g->layerId()), (QStringList{QString(), "1", "com.orvia.group", "g"}));
    EXPECT_EQ(rows.value(t.h->layerId()), (QStringList{t.g->layerId(), "1", "com.orvia.group", "h"}));
    EXPECT_EQ(rows.value(t.c->layerId()).value(0), t.h->layerId());
    // A mask row is tied to its host through the prefix "mask-" in parent_id, which keeps it apart
    // from the children of a group with that id.
    EXPECT_EQ(rows.value(t.mask->layerId()).value(0), "mask-" + t.d->layerId());
    // Six layers and one mask make 7 rows.
    EXPECT_EQ(file.count(QStringLiteral("select count(*) from layers")), 7);

    GroupFixture loaded(t.document->size);
    ASSERT_TRUE(loaded.base().readFromDatabase(*file.db, &error)) << error.description().toStdString();
    // A group is listed before its children, so this one comparison checks both nesting and order.
    EXPECT_EQ(names(loaded.base().allLayers()), (QStringList{"a", "g", "b", "h", "c", "d"}));
    auto g = std::dynamic_pointer_cast<GVGroupLayer>(loaded.base().layers()[1]);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->layerId(), t.g->layerId());
    EXPECT_EQ(g->compositingMode(), 1);
    EXPECT_FLOAT_EQ(g->opacity(), 0.5f);
    // g was saved closed and h open; checking both shows that the flag is read per group and is
    // not a default.
    EXPECT_FALSE(g->isExpanded());
    auto h = std::dynamic_pointer_cast<GVGroupLayer>(g->layers()[1]);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->compositingMode(), -1); // stored as "passThrough"
    EXPECT_TRUE(h->isExpanded());
    EXPECT_EQ(h->parentLayerId(), g->layerId());
    EXPECT_EQ(g->parentLayerId(), QString());
    const auto &d = loaded.base().layers()[2];
    ASSERT_TRUE(d->mask());
    EXPECT_EQ(d->mask()->layerId(), t.mask->layerId());
    EXPECT_TRUE(d->maskIsEnabled());
    // Loading goes through setters that could mark layers as changed. If flags stayed set, the
    // first save after opening a file would rewrite rows for nothing.
    for (const auto &layer : loaded.base().allLayers())
        EXPECT_FALSE(layer->dirty()) << layer->layerName().toStdString();
    // The pixels came back: the composite shows d's white under its mask's full coverage.
    EXPECT_TRUE(near(render(loaded.composite(), 1, 1), {1, 1, 1, 1}));
}

TEST(GVGroupLayerPersistence, ASecondSaveRewritesOnlyChangedRowsAndTheirAncestors) {
    LayerFile file;
    SavedTree t;
    // The first save gives each layer a row and clears its flag. Without it the second save would
    // have to write everything.
    ASSERT_TRUE(t.base().writeToDatabase(*file.db, nullptr));
    // Stamp every row; rewritten rows lose the stamp.
    ASSERT_TRUE(file.db->executeUpdate(QStringLiteral("update layers set name = name || '*'")));
    t.c->setOpacity(0.25f); // a change two levels down
    ASSERT_TRUE(t.base().writeToDatabase(*file.db, nullptr));
    const auto rows = file.rows();
    EXPECT_EQ(rows.value(t.c->layerId()).value(3), "c");
    EXPECT_EQ(rows.value(t.h->layerId()).value(3), "h");
    EXPECT_EQ(rows.value(t.g->layerId()).value(3), "g");
    // b sits beside the changed branch and a outside it. Their rows keep the stamp, so neither was
    // written again, while c and its ancestors h and g lost theirs.
    EXPECT_EQ(rows.value(t.b->layerId()).value(3), "b*");
    EXPECT_EQ(rows.value(t.a->layerId()).value(3), "a*");

    // Moving a layer inside its group only renumbers; moving it to another group rewrites its row.
    t.base().addLayers({t.a}, 0); // a goes on top of the base group
    // With the flag cleared, a is no longer due for a rewrite on its own account, and what remains
    // to be saved is its new position.
    t.a->setDirty(false);
    ASSERT_TRUE(file.db->executeUpdate(QStringLiteral("update layers set name = name || '*'")));
    // b leaves g before it joins h, so it never has two parents. Its row must then name h as
    // parent.
    t.g->removeLayer(t.b);
    t.h->addLayer(t.b);
    ASSERT_TRUE(t.base().writeToDatabase(*file.db, nullptr));
    const auto moved = file.rows();
    // The base group now holds g, d, a from the bottom, so a moves from position 0 to 2 and g from
    // 1 to 0.
    EXPECT_EQ(moved.value(t.a->layerId()).value(1), "2");
    EXPECT_EQ(moved.value(t.b->layerId()).value(0), t.h->layerId());
    EXPECT_EQ(moved.value(t.b->layerId()).value(3), "b");
    EXPECT_EQ(moved.value(t.g->layerId()).value(1), "0");
}

TEST(GVGroupLayerPersistence, AFailingStatementRollsTheWholeWalkBackAndKeepsTheLayersDirty) {
    LayerFile file;
    SavedTree t;
    ASSERT_TRUE(t.base().writeToDatabase(*file.db, nullptr));
    // Rows and attribute count are taken after a good save, as the state that the failed save has
    // to leave behind.
    const auto before = file.rows();
    const int attributesBefore = file.count(QStringLiteral("select count(*) from layer_attributes"));

    // These changes touch three places: a name in g, a flag two levels down in c, and the order of
    // the base group. Work done for g and c must be undone when the statement for a is refused.
    t.g->setLayerName(QStringLiteral("renamed"));
    t.c->setDirty(true);
    t.base().addLayers({t.a}, 0);
    // Writing the moved child's position fails: the update of its sequence, or the insert of its row,
    // which carries the position when the moved layer is written again.
    for (const char *event : {"update of sequence", "insert"})
        ASSERT_TRUE(file.db->executeUpdate(
            QStringLiteral("create trigger \"refuse %1\" before %1 on layers when new.id = '%2' "
                           "begin select raise(abort, 'refused'); end")
                .arg(QLatin1String(event), t.a->layerId())));
    ns::Error error;
    {
        accumulator_test::LogCapture log;
        EXPECT_FALSE(t.base().writeToDatabase(*file.db, &error));
        // The failure passes up through nested groups but is logged once, not once per level.
        EXPECT_EQ(log.count("Could not save the layers of"), 1);
    }
    EXPECT_EQ(error.domain(), "KLDatabase");
    EXPECT_EQ(error.code(), 19); // SQLITE_CONSTRAINT, from raise(abort)
    EXPECT_EQ(file.rows(), before);
    EXPECT_EQ(file.count(QStringLiteral("select count(*) from layer_attributes")), attributesBefore);
    // The flags must survive the failure; were they cleared as rows were written, the retry would
    // skip these layers and lose the changes.
    EXPECT_TRUE(t.g->dirty());
    EXPECT_TRUE(t.c->dirty());
    // d is now at index 1 in memory, but its sequence still reads 2, matching the row on disk
    // after the rollback.
    EXPECT_EQ(t.d->sequence(), 2u);

    // With the obstacle gone the same save goes through.
    for (const char *event : {"update of sequence", "insert"})
        ASSERT_TRUE(
            file.db->executeUpdate(QStringLiteral("drop trigger \"refuse %1\"").arg(QLatin1String(event))));
    // No layer is touched between the two attempts, so success here depends entirely on the state
    // that the failed save kept.
    EXPECT_TRUE(t.base().writeToDatabase(*file.db, &error));
    EXPECT_EQ(file.rows().value(t.g->layerId()).value(3), "renamed");
    EXPECT_FALSE(t.c->dirty());
}

TEST(GVGroupLayerPersistence, RowsOfUnknownKindsStayInTheTreeAndInTheFile) {
    LayerFile file;
    ASSERT_TRUE(file.db->executeUpdate(
        QStringLiteral(
            "insert into layers (id, parent_id, sequence, uti, name, data) values (?, NULL, ?, ?, ?, ?)"),
        QStringLiteral("text-row"), qint64(0), QStringLiteral("public.plain-text"), QStringLiteral("notes"),
        QByteArray("payload")));
    // This row leaves out `data` and has a NULL name, so the loader meets absent values in both
    // columns.
    ASSERT_TRUE(file.db->executeUpdate(
        QStringLiteral(
            "insert into layers (id, parent_id, sequence, uti, name) values (?, NULL, ?, ?, NULL)"),
        QStringLiteral("shape-row"), qint64(1), QStringLiteral("com.kestrelloom.orvia.shapelayer")));
    GroupFixture f;
    {
        accumulator_test::LogCapture log;
        ASSERT_TRUE(f.base().readFromDatabase(*file.db, nullptr));
        // An unknown type is reported once but does not make the load fail.
        EXPECT_EQ(log.count("I don't know the UTI type 'public.plain-text'"), 1);
    }
    ASSERT_EQ(f.base().layers().size(), 2u);
    EXPECT_EQ(f.base().layers()[0]->layerName(), "notes");
    EXPECT_EQ(f.base().layers()[1]->layerName(), ""); // an absent name reads as empty
    // Marking the layer dirty makes the save write its row again. The payload must come through
    // unchanged although the layer cannot interpret it.
    f.base().layers()[0]->setDirty(true);
    ASSERT_TRUE(f.base().writeToDatabase(*file.db, nullptr));
    auto set = file.db->executeQuery(QStringLiteral("select data from layers where id = 'text-row'"));
    ASSERT_TRUE(set && set->next());
    EXPECT_EQ(set->dataForColumnIndex(0), QByteArray("payload"));
    set->close();
}

TEST(GVGroupLayerPersistence, OnlyTheFirstMaskRowOfAHostIsUsed) {
    LayerFile file;
    SavedTree t;
    ASSERT_TRUE(t.base().writeToDatabase(*file.db, nullptr));
    // The extra row has the same "mask-" parent as the saved mask and sequence 5, so the loader
    // finds two candidates for d.
    ASSERT_TRUE(file.db->executeUpdate(
        QStringLiteral("insert into layers (id, parent_id, sequence, uti, name) values ('second-mask', ?, 5, "
                       "'public.png', 'm')"),
        "mask-" + t.d->layerId()));
    GroupFixture loaded(t.document->size);
    ASSERT_TRUE(loaded.base().readFromDatabase(*file.db, nullptr));
    ASSERT_TRUE(loaded.base().layers()[2]->mask());
    // The saved mask has to win; taking the last match would give 'second-mask'.
    EXPECT_EQ(loaded.base().layers()[2]->mask()->layerId(), t.mask->layerId());
}

namespace {
// A layer kind supplied from outside the layers folder, as the vector layers are.
class RegisteredKindLayer : public GVLayer {
public:
    QString className() const override { return QStringLiteral("RegisteredKindLayer"); }
    // The base class reads the stored name and type first, then the counter goes up, so a test can
    // tell that the loader called the override and how often.
    void readFromDatabase(KLDatabase &database) override {
        GVLayer::readFromDatabase(database);
        ++reads;
    }
    int reads = 0;
};
} // namespace

TEST(GVGroupLayerPersistence, RowsAreMadeByTheFactoryRegisteredForTheirType) {
    const QString kind = QStringLiteral("com.kestrelloom.orvia.testkind");
    LayerFile file;
    // Both rows have the same shape and differ in whether their type has a factory, so the outcome
    // depends on the registration alone.
    for (const auto &[id, sequence, uti] :
         {std::tuple{"known", 0, kind},
          std::tuple{"unknown", 1, QStringLiteral("com.kestrelloom.orvia.other")}})
        ASSERT_TRUE(file.db->executeUpdate(
            QStringLiteral(
                "insert into layers (id, parent_id, sequence, uti, name) values (?, NULL, ?, ?, ?)"),
            QString::fromLatin1(id), qint64(sequence), uti, QString::fromLatin1(id)));
    // Filled by the factory through a reference, which is why the factory must not outlive this
    // test.
    QSizeF madeWith;
    GVRegisterLayerFactory(kind,
                           [&madeWith](QSizeF size, const std::shared_ptr<GVDocumentInterface> &document) {
                               madeWith = size;
                               auto layer = std::make_shared<RegisteredKindLayer>();
                               layer->setDocument(document);
                               return std::static_pointer_cast<GVLayer>(layer);
                           });
    GroupFixture f;
    ASSERT_TRUE(f.base().readFromDatabase(*file.db, nullptr));
    // An empty function takes the registration away again. The registry is global, and the lambda
    // left there would refer to a local that is gone.
    GVRegisterLayerFactory(kind, {});
    ASSERT_EQ(f.base().layers().size(), 2u);
    auto *known = dynamic_cast<RegisteredKindLayer *>(f.base().layers()[0].get());
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->reads, 1);
    EXPECT_EQ(known->layerName(), "known");
    EXPECT_EQ(known->uti(), kind);
    // The factory receives the canvas size of the document being loaded, as the row itself carries
    // no size.
    EXPECT_EQ(madeWith, f.base().document()->canvasBounds().size());
    // A type without a factory becomes a placeholder layer, so the position in the tree is kept.
    EXPECT_EQ(f.base().layers()[1]->className(), "GVUnknownLayer");
    EXPECT_FALSE(bool(GVLayerFactoryForType(kind)));
}
