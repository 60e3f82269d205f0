/*
 * Reads rows through result sets and checks how SQLite values turn into Qt values, what NULL,
 * absent and duplicate columns answer, and when a set closes. A query hands out a set standing
 * before its first row, so next must succeed before any column is read. An ordinary set closes
 * itself when its rows run out, while a prepared one stays open to be bound and stepped again.
 * Each test uses a fresh in-memory connection, so no rows carry over between tests.
 */
#include "DatabaseTestSupport.h"

#include "database/KLStatement.h"

#include <QTimeZone>
#include <limits>

using KLResultSetTest = DatabaseTest;

TEST_F(KLResultSetTest, ReadsColumnsByIndexAndName) {
    auto db = memoryDatabase();
    ASSERT_TRUE(db->executeUpdate("create table t (Name text, i integer, r real, b blob, z blob, n)"));
    // The last two values look alike but are stored differently: an empty QByteArray becomes a
    // zero-length blob in z, while nullptr becomes SQL NULL in n. The checks on z and n below
    // depend on this.
    ASSERT_TRUE(db->executeUpdate("insert into t values (?, ?, ?, ?, ?, ?)", "ann", -1, 2.5, QByteArray("xy"),
                                  QByteArray(), nullptr));
    auto rs = db->executeQuery("select * from t");
    ASSERT_TRUE(rs && rs->next());
    EXPECT_EQ(rs->columnCount(), 6);

    // Names match regardless of case.
    for (const char *name : {"NAME", "name", "Name"})
        EXPECT_EQ(rs->stringForColumn(name), "ann");
    EXPECT_EQ(rs->columnNameForIndex(0), "Name");
    // The lookup map holds lowercased names, which makes matching independent of case, while
    // columnNameForIndex keeps the spelling of the table definition.
    EXPECT_EQ(rs->columnNameToIndexMap().value("name"), 0);

    EXPECT_EQ(rs->intForColumn("i"), -1);
    // The 64 bits of -1 are reinterpreted as unsigned, giving 2^64 - 1, the largest value.
    EXPECT_EQ(rs->unsignedLongLongIntForColumn("i"), std::numeric_limits<unsigned long long>::max());
    EXPECT_TRUE(rs->boolForColumn("i"));
    EXPECT_EQ(rs->doubleForColumn("r"), 2.5);
    EXPECT_EQ(rs->dataForColumn("b"), QByteArray("xy"));
    EXPECT_STREQ(rs->UTF8StringForColumnName("name"), "ann");

    // An integer column reads as a 64-bit integer, a float column as a double.
    EXPECT_EQ(rs->objectForColumn("i").typeId(), QMetaType::LongLong);
    EXPECT_EQ(rs->objectForColumn("r").typeId(), QMetaType::Double);
    EXPECT_EQ((*rs)["b"], QVariant(QByteArray("xy")));
    EXPECT_EQ((*rs)[0], QVariant(QString("ann")));

    // A zero-length blob: nil data, the null marker as an object, but empty data without copying.
    EXPECT_TRUE(rs->dataForColumn("z").isNull());
    EXPECT_TRUE(KLIsNullValue(rs->objectForColumn("z")));
    const QByteArray noCopy = rs->dataNoCopyForColumn("z");
    EXPECT_FALSE(noCopy.isNull());
    EXPECT_TRUE(noCopy.isEmpty());
    EXPECT_EQ(rs->dataNoCopyForColumn("b"), QByteArray("xy"));

    // NULL reads as nothing everywhere.
    EXPECT_EQ(rs->intForColumn("n"), 0);
    EXPECT_EQ(rs->longForColumn("n"), 0);
    EXPECT_EQ(rs->doubleForColumn("n"), 0.0);
    EXPECT_FALSE(rs->boolForColumn("n"));
    EXPECT_TRUE(rs->stringForColumn("n").isNull());
    EXPECT_EQ(rs->UTF8StringForColumn("n"), nullptr);
    EXPECT_TRUE(rs->dataForColumn("n").isNull());
    EXPECT_TRUE(rs->dataNoCopyForColumn("n").isNull());
    EXPECT_FALSE(rs->dateForColumn("n").isValid());
    EXPECT_TRUE(KLIsNullValue(rs->objectForColumn("n")));
    EXPECT_TRUE(rs->columnIsNull("n"));
    EXPECT_EQ(rs->typeForColumn("n"), SQLITE_NULL);

    const auto row = rs->resultDictionary();
    ASSERT_TRUE(row);
    // Keys keep their original case and come in code unit order, so "Name" with its capital N (78)
    // stands before "b" (98).
    EXPECT_EQ(row->keys(), QStringList({"Name", "b", "i", "n", "r", "z"}));
    EXPECT_TRUE(KLIsNullValue(row->value("n")));
    const auto dict = rs->resultDict();
    ASSERT_TRUE(dict);
    // Unlike resultDictionary, which has the key "Name", this older form answers to the lowercase
    // name.
    EXPECT_EQ(dict->value("name"), QVariant(QString("ann")));

    // Absent columns answer as absent; an unknown name is logged.
    LogCapture log;
    EXPECT_FALSE(rs->objectForColumn("missing").isValid());
    // Six columns have the indexes 0 to 5, so 6 is the first one past the end.
    EXPECT_FALSE(rs->objectForColumnIndex(6).isValid());
    EXPECT_FALSE(rs->objectForColumnIndex(-1).isValid());
    EXPECT_TRUE(rs->columnIndexIsNull(99));
    EXPECT_EQ(rs->intForColumnIndex(42), 0);
    EXPECT_TRUE(log.contains("Warning: I could not find the column named 'missing'."));
    rs->close();
}

TEST_F(KLResultSetTest, DuplicateColumnNamesTheLaterWins) {
    auto db = memoryDatabase();
    auto rs = db->executeQuery("select 1 as a, 2 as A");
    ASSERT_TRUE(rs && rs->next());
    // Both names become "a" in the lowercased map, so index 1 replaces index 0 and the value read
    // is 2.
    EXPECT_EQ(rs->intForColumn("a"), 2);
}

TEST_F(KLResultSetTest, ClosesItselfAtTheEnd) {
    auto db = memoryDatabase();
    ASSERT_TRUE(db->executeUpdate("create table t (a)"));
    ASSERT_TRUE(db->executeUpdate("insert into t values (1)"));
    auto rs = db->executeQuery("select a from t");
    ASSERT_TRUE(rs->next());
    // Tells that the last step produced a row, not that another one follows: the table has a
    // single row, and the next step already answers false.
    EXPECT_TRUE(rs->hasAnotherRow());
    EXPECT_TRUE(db->hasOpenResultSets());
    EXPECT_FALSE(rs->next());
    EXPECT_FALSE(db->hasOpenResultSets()) << "closed itself after the last row";

    // After closing, reads answer nothing and steps answer misuse.
    LogCapture log;
    ns::Error error;
    EXPECT_FALSE(rs->nextWithError(&error));
    // A null error pointer is accepted; the misuse code is then the only answer.
    EXPECT_EQ(rs->internalStepWithError(nullptr), SQLITE_MISUSE);
    EXPECT_EQ(error.domain(), "KLDatabase");
    EXPECT_EQ(error.code(), SQLITE_MISUSE);
    // Closing detached the set from its connection, and stepping it reports exactly that.
    EXPECT_EQ(error.description(), "parentDB does not exist");
    EXPECT_TRUE(log.contains("Error calling sqlite3_step (21: "));
    EXPECT_EQ(rs->intForColumnIndex(0), 0);
    EXPECT_FALSE(rs->resultDictionary());
    EXPECT_TRUE(log.contains("Warning: There seem to be no columns in this set."));

    // prepare: makes one that stays open at the end, and can be bound anew and run again.
    auto prepared = db->prepare("select a + ? from t");
    ASSERT_TRUE(prepared);
    ASSERT_TRUE(prepared->bindWithArray(QVariantList{10}));
    ASSERT_TRUE(prepared->next());
    // The stored 1 plus the bound 10.
    EXPECT_EQ(prepared->intForColumnIndex(0), 11);
    EXPECT_FALSE(prepared->next());
    EXPECT_TRUE(db->hasOpenResultSets());
    // Binding again also rewinds the statement, so the next step is back on the first row and
    // reads 1 + 20 = 21.
    ASSERT_TRUE(prepared->bindWithArray(QVariantList{20}));
    ASSERT_TRUE(prepared->next());
    EXPECT_EQ(prepared->intForColumnIndex(0), 21);
    // A failed re-binding finalises the statement; stepping it again is misuse, never a crash.
    EXPECT_FALSE(prepared->bindWithArray(QVariantList{}));
    EXPECT_FALSE(prepared->next());
    prepared->close();
    EXPECT_FALSE(db->hasOpenResultSets());
}

TEST_F(KLResultSetTest, StatementInUseIsAProgrammingError) {
    auto db = memoryDatabase();
    auto statement = std::make_shared<KLStatement>();
    // The flag alone marks the statement as taken; nothing has been prepared. Two result sets on
    // one statement would move each other's current row, so the second is refused with an
    // exception instead of an error answer.
    statement->setInUse(true);
    EXPECT_THROW(KLResultSet::resultSetWithStatement(statement, db, true), std::logic_error);
}

TEST_F(KLResultSetTest, KeyValueFillingUsesOnlyListedKeys) {
    auto db = memoryDatabase();
    // One column for each case: listed with a value, not listed, and listed but NULL.
    auto rs = db->executeQuery("select 'Ann' as name, 'x' as secret, NULL as age");
    ASSERT_TRUE(rs && rs->next());
    QString name, secret;
    bool ageSet = false;
    rs->kvcMagic(
        {{"name", [&](const QString &v) { name = v; }}, {"age", [&](const QString &) { ageSet = true; }}});
    EXPECT_EQ(name, "Ann");
    EXPECT_TRUE(secret.isEmpty()) << "a column that names no listed key sets nothing";
    EXPECT_FALSE(ageSet) << "NULL columns set nothing";
}

TEST_F(KLResultSetTest, DatesReadBackAsStored) {
    auto db = memoryDatabase();
    // The quarter second matters: it would be lost if dates were stored as whole seconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1234567890250, QTimeZone::utc());
    auto rs = db->executeQuery("select ?", when);
    ASSERT_TRUE(rs && rs->next());
    // QDateTime equality compares the instant, so the time zone of the value read back plays no
    // part.
    EXPECT_EQ(rs->dateForColumnIndex(0), when);
}
