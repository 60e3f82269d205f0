/*
 * Checks the connection's one-value queries, schema lookups, file identity numbers and SQL
 * validation against real SQLite databases. Most cases use a fresh in-memory connection; the
 * identity case needs a file, because it opens the database a second time to see what was stored.
 * Failures that return an ordinary-looking value are told apart through captured log lines or the
 * error object.
 */
#include "DatabaseTestSupport.h"

#include <QTimeZone>

using KLDatabaseAdditions = DatabaseTest;

TEST_F(KLDatabaseAdditions, SingleValues) {
    auto db = memoryDatabase();
    ASSERT_TRUE(db->executeUpdate("create table t (s, i, r, b, d)"));
    EXPECT_EQ(db->intForQuery("select count(*) from t"), 0);

    const QDateTime when = QDateTime::fromSecsSinceEpoch(1000000, QTimeZone::utc());
    // 1LL << 33 is 8589934592, beyond 32 bits, so the later longForQuery check would fail if the
    // value were narrowed to an int on the way in or out.
    ASSERT_TRUE(db->executeUpdate("insert into t values (?, ?, ?, ?, ?)", "x", 1LL << 33, 0.5,
                                  QByteArray("d"), when));
    EXPECT_EQ(db->stringForQuery("select s from t"), "x");
    EXPECT_EQ(db->longForQuery("select i from t where s = ?", "x"), 1LL << 33);
    EXPECT_EQ(db->intForQuery("select 5"), 5);
    EXPECT_TRUE(db->boolForQuery("select 1"));
    EXPECT_EQ(db->doubleForQuery("select r from t"), 0.5);
    EXPECT_EQ(db->dataForQuery("select b from t"), QByteArray("d"));
    EXPECT_EQ(db->dateForQuery("select d from t"), when);
    EXPECT_TRUE(db->stringForQuery("select NULL").isNull());
    EXPECT_TRUE(db->stringForQuery("select s from t where 0").isNull()) << "no row";
    // The one-value queries hand no result set to the caller, so each must have closed its own by
    // now.
    EXPECT_FALSE(db->hasOpenResultSets());

    LogCapture log;
    // A failed query also gives 0, the same as the count of an empty table; the log line is what
    // tells them apart.
    EXPECT_EQ(db->intForQuery("select count(*) from missing"), 0);
    EXPECT_TRUE(log.contains("no such table: missing"));
}

TEST_F(KLDatabaseAdditions, Schema) {
    auto db = memoryDatabase();
    ASSERT_TRUE(db->executeUpdate("create table layers (id integer, Name text)"));
    ASSERT_TRUE(db->executeUpdate("create table [it's] (x)"));
    EXPECT_TRUE(db->tableExists("Layers"));
    // Guards against matching a mere prefix of a table name.
    EXPECT_FALSE(db->tableExists("layer"));
    EXPECT_TRUE(db->columnExists("name", "LAYERS"));
    EXPECT_TRUE(db->columnExists("ID", "layers"));
    EXPECT_FALSE(db->columnExists("missing", "layers"));
    EXPECT_TRUE(db->columnExists("x", "it's")) << "the table name is quoted";

    auto rs = db->getSchema();
    ASSERT_TRUE(rs);
    QStringList names;
    while (rs->next())
        names << rs->stringForColumn("name");
    EXPECT_EQ(names, QStringList({"it's", "layers"}));

    rs = db->getTableSchema("layers");
    QStringList columns;
    while (rs->next())
        columns << rs->stringForColumn("name") + ":" + rs->stringForColumn("type");
    // The types were declared in lower case but are expected in upper case, while the column name
    // keeps its spelling.
    EXPECT_EQ(columns, QStringList({"id:INTEGER", "Name:TEXT"}));
    // Neither loop calls close, and rs still holds the second result set, so reaching the end must
    // have closed it.
    EXPECT_FALSE(db->hasOpenResultSets());
}

TEST_F(KLDatabaseAdditions, FileIdentityRoundTrips) {
    const QString path = pathFor("identity.db");
    {
        auto db = KLDatabase::databaseWithPath(path);
        ASSERT_TRUE(db->open());
        EXPECT_EQ(db->applicationID(), 0u);
        db->setApplicationIDString("Orva");
        EXPECT_EQ(db->applicationIDString(), "Orva");
        // The first character is the highest byte: O, r, v, a are 4f, 72, 76, 61.
        EXPECT_EQ(db->applicationID(), 0x4f727661u);
        db->setUserVersion(4);
        EXPECT_EQ(db->userVersion(), 4u);
    }
    auto db = KLDatabase::databaseWithPath(path);
    ASSERT_TRUE(db->open());
    EXPECT_EQ(db->applicationIDString(), "Orva") << "stored in the file";
    EXPECT_EQ(db->userVersion(), 4u);

    // Values above the signed range are written as negative numbers and read back as the same bits.
    LogCapture log;
    db->setTraceExecution(true);
    db->setApplicationID(0xF0000001u);
    db->setUserVersion(0x80000000u);
    db->setTraceExecution(false);
    // 0xF0000001 is 4026531841; less 2^32 that is -268435455, the signed 32-bit number with the
    // same bits.
    EXPECT_TRUE(log.contains("pragma application_id=-268435455"));
    EXPECT_EQ(db->applicationID(), 0xF0000001u);
    EXPECT_EQ(db->userVersion(), 0x80000000u);

    db->setApplicationIDString("abc");
    EXPECT_TRUE(log.contains("setApplicationIDString: string passed is not exactly 4 chars long. (was 3)"));
    EXPECT_NE(db->applicationID(), 0u) << "an identifier is set all the same";
}

TEST_F(KLDatabaseAdditions, ValidateSQL) {
    auto db = memoryDatabase();
    ASSERT_TRUE(db->executeUpdate("create table t (a)"));
    ns::Error error;
    EXPECT_TRUE(db->validateSQL("insert into t values (1)", &error));
    // The statement validated was an insert, so a count of 0 shows that it was not stepped.
    EXPECT_EQ(db->intForQuery("select count(*) from t"), 0) << "validation runs nothing";
    EXPECT_FALSE(db->validateSQL("select * from", &error));
    EXPECT_EQ(error.domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(error.code(), SQLITE_ERROR);
    EXPECT_EQ(error.description(), "incomplete input");

    // A closed connection is checked first.
    db->close();
    LogCapture log;
    EXPECT_FALSE(db->validateSQL("select 1", &error));
    EXPECT_EQ(error.code(), SQLITE_MISUSE);
    EXPECT_TRUE(log.contains("is not open."));
}
