/*
 * Takes a SQLite connection through its whole life: choosing a path, opening and closing, running
 * statements, waiting on a lock, reusing prepared statements and releasing what is still open.
 * Each test makes its own connection, in memory or under the fixture's folder, and compares the
 * answers of its calls with the state they leave behind. A LogCapture sees only what is logged
 * after it is created, so it is set up just before the calls whose messages matter. Several checks
 * depend on rows or files left by earlier steps of the same test, so the order within a test
 * counts.
 */
#include "DatabaseTestSupport.h"

#include "database/KLStatement.h"

#include <QElapsedTimer>
#include <QFileInfo>

using KLDatabaseConnection = DatabaseTest;

TEST_F(KLDatabaseConnection, PathKinds) {
    // A null path is an in-memory database, the empty string a private temporary one; neither leaves a
    // file behind, and each starts empty again after closing.
    for (const QString &path : {QString(), QString("")}) {
        // QString() and QString("") compare equal, so only isNull() can tell the two cases apart
        // here and in the expected path below.
        SCOPED_TRACE(path.isNull() ? "null path" : "empty path");
        auto db = KLDatabase::databaseWithPath(path);
        EXPECT_EQ(db->sqlitePath(), path.isNull() ? QByteArray(":memory:") : QByteArray(""));
        ASSERT_TRUE(db->open());
        EXPECT_TRUE(db->executeUpdate("create table t (a integer)"));
        EXPECT_TRUE(db->executeUpdate("insert into t values (?)", 1));
        EXPECT_EQ(db->intForQuery("select count(*) from t"), 1);
        EXPECT_TRUE(db->close());
        ASSERT_TRUE(db->open());
        EXPECT_FALSE(db->tableExists("t"));
    }
    // This has to come before the file-backed case, which puts file.db into the same folder.
    EXPECT_TRUE(QDir(folder_.path()).isEmpty());

    auto file = KLDatabase::databaseWithPath(pathFor("file.db"));
    EXPECT_EQ(file->sqlitePath(), QFile::encodeName(pathFor("file.db")));
    EXPECT_EQ(file->databaseURL(), QUrl::fromLocalFile(pathFor("file.db")));
    ASSERT_TRUE(file->open());
    // No statement has run yet, so opening alone must have created the file.
    EXPECT_TRUE(QFileInfo::exists(pathFor("file.db")));
}

TEST_F(KLDatabaseConnection, OpenAndCloseAnswers) {
    auto never = KLDatabase::databaseWithPath(pathFor("never.db"));
    EXPECT_TRUE(never->close()) << "closing a connection that was never opened";
    EXPECT_FALSE(never->isOpen());
    EXPECT_FALSE(never->goodConnection());

    auto db = KLDatabase::databaseWithPath(pathFor("a.db"));
    ASSERT_TRUE(db->open());
    // Kept to show that the two further open calls reuse this handle. Replacing it would drop the
    // first connection without closing it.
    sqlite3 *handle = db->sqliteHandle();
    EXPECT_TRUE(db->open()) << "open twice";
    EXPECT_TRUE(db->openWithFlags(SQLITE_OPEN_READONLY)) << "already open: the flags are not changed";
    EXPECT_EQ(db->sqliteHandle(), handle);
    EXPECT_TRUE(db->executeUpdate("create table t (a)")) << "still writable";
    EXPECT_TRUE(db->goodConnection());
    EXPECT_TRUE(db->close());
    EXPECT_EQ(db->sqliteHandle(), nullptr);
    EXPECT_TRUE(db->close()) << "closing twice";

    // Opened read-only, the connection reads but refuses writes.
    auto readOnly = KLDatabase::databaseWithPath(pathFor("a.db"));
    // Relies on a.db and its table t from the connection above, because SQLITE_OPEN_READONLY does
    // not create a missing file.
    ASSERT_TRUE(readOnly->openWithFlags(SQLITE_OPEN_READONLY));
    EXPECT_TRUE(readOnly->tableExists("t"));
    ns::Error error;
    EXPECT_FALSE(readOnly->executeUpdate("insert into t values (1)", QVariantList(), &error));
    EXPECT_EQ(error.code(), SQLITE_READONLY);

    LogCapture log;
    // SQLite creates a missing file but not missing folders, so this open fails with code 14,
    // SQLITE_CANTOPEN, which the log must show.
    auto missing = KLDatabase::databaseWithPath(pathFor("no/such/folder/x.db"));
    EXPECT_FALSE(missing->open());
    EXPECT_FALSE(missing->isOpen());
    EXPECT_TRUE(log.contains("error opening!: 14"));
}

TEST_F(KLDatabaseConnection, ExecuteOnClosedConnection) {
    auto db = KLDatabase::databaseWithPath(pathFor("closed.db"));
    LogCapture log;
    EXPECT_EQ(db->executeQuery("select 1"), nullptr);
    ns::Error error;
    EXPECT_FALSE(db->executeUpdate("create table t (a)", QVariantList(), &error));
    EXPECT_EQ(error.domain(), "KLDatabase");
    // One message for executeQuery and one for executeUpdate: each refused call logs exactly once.
    EXPECT_EQ(log.count(QStringLiteral("The KLDatabase %1 is not open.").arg(db->description())), 2);
}

TEST_F(KLDatabaseConnection, UpdateAnswersDoneOnly) {
    auto db = memoryDatabase();
    ASSERT_TRUE(db->executeUpdate("create table t (a integer)"));
    EXPECT_TRUE(db->executeUpdate("insert into t values (1)"));
    // An update succeeds only if its step answers SQLITE_DONE. The row inserted above makes this
    // select answer SQLITE_ROW, hence false without any SQL error; on an empty table the step
    // would be done at once.
    EXPECT_FALSE(db->executeUpdate("select a from t")) << "a statement that yields a row";
    EXPECT_FALSE(db->hasOpenResultSets()) << "the stepped result set is released";

    // hadError is NO after a step that answered row or done.
    auto rs = db->executeQuery("select a from t");
    ASSERT_TRUE(rs && rs->next());
    EXPECT_FALSE(db->hadError());
    EXPECT_FALSE(rs->next());
    EXPECT_FALSE(db->hadError());
    EXPECT_TRUE(db->executeUpdate("insert into t values (2)"));
    EXPECT_FALSE(db->hadError());
    // This is the rowid, not the value of a. The table has no primary key, so SQLite numbers the
    // two inserted rows 1 and 2, and the selects in between do not disturb the count.
    EXPECT_EQ(db->lastInsertRowId(), 2);
    EXPECT_EQ(db->changes(), 1);

    LogCapture log;
    ns::Error error;
    EXPECT_FALSE(db->executeUpdate("insert into missing values (1)", QVariantList(), &error));
    EXPECT_TRUE(db->hadError());
    EXPECT_EQ(error.domain(), "KLDatabase");
    EXPECT_EQ(error.code(), SQLITE_ERROR);
    EXPECT_EQ(error.description(), "no such table: missing");
    EXPECT_EQ(error.userInfo().value(ns::Error::LocalizedDescriptionKey).toString(),
              "no such table: missing");
    EXPECT_TRUE(log.contains("DB Error: 1 \"no such table: missing\""));
    EXPECT_TRUE(log.contains("DB Query: insert into missing values (1)"));
    EXPECT_TRUE(log.contains("DB Path: "));

    // The failure above has already logged "DB Error", so the old lines must go before their
    // absence can be checked. Turning logging off changes only the log: the bad query still
    // answers null.
    log.clear();
    db->setLogsErrors(false);
    EXPECT_EQ(db->executeQuery("selct"), nullptr);
    EXPECT_FALSE(log.contains("DB Error"));
}

TEST_F(KLDatabaseConnection, ReentrantUseIsRefused) {
    auto db = memoryDatabase();
    ASSERT_TRUE(db->executeUpdate("create table t (a)"));
    LogCapture log;
    bool sawRefusal = false;
    db->makeFunctionNamed("reenter", 0, [&](sqlite3_context *context, int, sqlite3_value **) {
        // Runs while the statement that calls it executes; the connection is in use only inside an
        // execute call, so the query core itself is not re-entered here.
        db->setIsExecutingStatement(true);
        // The && chain stops at the first call that is not refused. All three calls therefore run
        // only if each of them is refused, which gives the three "currently in use" messages
        // counted below.
        sawRefusal =
            db->executeQuery("select 1") == nullptr && db->lastInsertRowId() == 0 && db->changes() == 0;
        // Cleared before returning so that the hand-set flag does not outlast the function call.
        db->setIsExecutingStatement(false);
        KLDatabase::resultInt(1, context);
    });
    EXPECT_EQ(db->intForQuery("select reenter()"), 1);
    EXPECT_TRUE(sawRefusal);
    EXPECT_EQ(log.count(QStringLiteral("The KLDatabase %1 is currently in use.").arg(db->description())), 3);
}

TEST_F(KLDatabaseConnection, BusyDatabaseRetriesThenFails) {
    const QString path = pathFor("busy.db");
    auto holder = KLDatabase::databaseWithPath(path);
    ASSERT_TRUE(holder->open());
    ASSERT_TRUE(holder->executeUpdate("create table t (a)"));

    auto waiter = KLDatabase::databaseWithPath(path);
    ASSERT_TRUE(waiter->open());
    EXPECT_EQ(waiter->maxBusyRetryTimeInterval(), 2.0);
    // Reading the schema before the lock makes the statement prepare, so that it is its step that waits.
    ASSERT_TRUE(waiter->tableExists("t"));
    // The exclusive lock keeps the other connection to the same file from reading or writing until
    // the commit further down.
    ASSERT_TRUE(holder->beginExclusiveTransaction());

    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    ns::Error error;
    EXPECT_FALSE(waiter->executeUpdate("insert into t values (1)", QVariantList(), &error));
    const qint64 waited = timer.elapsed();
    EXPECT_EQ(error.code(), SQLITE_BUSY);
    EXPECT_EQ(waiter->lastErrorCode(), SQLITE_BUSY);
    // The limit is 2.0 seconds, so about 2000 ms should pass. The lower bound leaves 100 ms for
    // timer differences, and the upper one is wide enough for a slow machine.
    EXPECT_GE(waited, 1900);
    EXPECT_LT(waited, 8000);
    EXPECT_TRUE(log.contains("Database busy"));

    // With no time-out the statement fails at the first busy answer.
    waiter->setMaxBusyRetryTimeInterval(0);
    timer.restart();
    EXPECT_FALSE(waiter->executeUpdate("insert into t values (1)", QVariantList(), &error));
    EXPECT_EQ(error.code(), SQLITE_BUSY);
    EXPECT_LT(timer.elapsed(), 1000);

    // Ending the transaction releases the lock. The same insert now succeeds even with a time-out
    // of zero, so the earlier busy answers have left the waiting connection usable.
    ASSERT_TRUE(holder->commit());
    EXPECT_TRUE(waiter->executeUpdate("insert into t values (1)"));
}

// Calls the busy handler directly on a connection that was never opened. Its second argument is
// the number of earlier calls in the same wait, and its answer follows SQLite's convention: 1
// means try again, 0 means give up.
TEST_F(KLDatabaseConnection, BusyHandlerRetriesFirstAtOnceThenSleeps) {
    auto db = KLDatabase::database();
    // The first call of a wait records its start and never sleeps.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(KLDBDatabaseBusyHandler(db.get(), 0), 1);
    // Twenty sleeps of at least 50 ms would add up to 1000 ms, twice this bound.
    EXPECT_LT(timer.elapsed(), 500) << "twenty first calls would take a second if they slept";

    timer.restart();
    // The wait is measured from the start recorded by the last call with count 0, moments ago, so
    // this call is well inside the time-out and answers 1 after its sleep.
    EXPECT_EQ(KLDBDatabaseBusyHandler(db.get(), 1), 1);
    EXPECT_GE(timer.elapsed(), 45) << "later calls sleep 50 to 99 ms";

    // Moves the recorded start 2.5 seconds back, past the default limit of 2.0, so the test need
    // not really wait. The count passed next must not be 0, since that would record a new start.
    db->setStartBusyRetryTime(db->startBusyRetryTime() - 2.5);
    EXPECT_EQ(KLDBDatabaseBusyHandler(db.get(), 7), 0) << "past the time-out SQLite gives up";
}

TEST_F(KLDatabaseConnection, ClassValuesAndObsoleteOperations) {
    EXPECT_EQ(KLDatabase::KLDBUserVersion(), "2.7.12");
    EXPECT_EQ(KLDatabase::KLDBVersion(), 636u);
    EXPECT_EQ(KLDatabase::sqliteLibVersion(), QString::fromUtf8(sqlite3_libversion()));
    EXPECT_TRUE(KLDatabase::isSQLiteThreadSafe());

    auto db = memoryDatabase();
    LogCapture log;
    EXPECT_EQ(db->busyRetryTimeout(), -1);
    db->setBusyRetryTimeout(10);
    EXPECT_TRUE(log.contains("KLDB: busyRetryTimeout no longer works, please use maxBusyRetryTimeInterval"));
    EXPECT_TRUE(
        log.contains("KLDB: setBusyRetryTimeout does nothing, please use setMaxBusyRetryTimeInterval:"));
    EXPECT_EQ(log.lines().size(), 4);
    // The obsolete setter was given 10, yet the time-out in force is still the default.
    EXPECT_EQ(db->maxBusyRetryTimeInterval(), 2.0);

    EXPECT_TRUE(db->interrupt());
    EXPECT_FALSE(KLDatabase::database()->interrupt()) << "no handle";
    // limitFor answers the value that was in force before the call, as sqlite3_limit does. A
    // negative new value changes nothing, so the second call simply reads back the 5000 set here.
    const int previous = db->limitFor(SQLITE_LIMIT_LENGTH, 5000);
    EXPECT_GT(previous, 5000);
    EXPECT_EQ(db->limitFor(SQLITE_LIMIT_LENGTH, -1), 5000);
}

TEST_F(KLDatabaseConnection, StatementCache) {
    auto db = memoryDatabase();
    db->setShouldCacheStatements(true);
    ASSERT_TRUE(db->cachedStatements().has_value());
    ASSERT_TRUE(db->executeUpdate("create table t (a)"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(db->executeUpdate("insert into t values (?)", i));
    // The cache is keyed by the SQL text. The three inserts differ only in their bound value, so
    // they share one key, one statement and a use count of 3.
    const auto &cache = *db->cachedStatements();
    ASSERT_EQ(cache.count("insert into t values (?)"), 1u);
    const auto &inserts = cache.at("insert into t values (?)");
    ASSERT_EQ(inserts.size(), 1u) << "one statement, prepared once and reused";
    EXPECT_EQ(inserts.front()->useCount(), 3);
    EXPECT_EQ(inserts.front()->query(), "insert into t values (?)");
    EXPECT_TRUE(inserts.front()->description().endsWith("3 hit(s) for query insert into t values (?)"));

    // A statement in use is not handed out twice: a second one is prepared beside it.
    auto first = db->executeQuery("select a from t order by a");
    auto second = db->executeQuery("select a from t order by a");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->statement(), second->statement());
    ASSERT_TRUE(first->next());
    ASSERT_TRUE(second->next());
    ASSERT_TRUE(second->next());
    // The table holds 0, 1 and 2. One step puts the first set on 0 and two steps put the second on
    // 1, which would be impossible if they shared a statement.
    EXPECT_EQ(first->intForColumnIndex(0), 0);
    EXPECT_EQ(second->intForColumnIndex(0), 1);
    first->close();
    second->close();
    // Closing a result set gives its statement back to the cache instead of finalising it, so both
    // remain available under the same text.
    EXPECT_EQ(db->cachedStatements()->at("select a from t order by a").size(), 2u);

    // A cached statement whose binding fails is forgotten and never handed out again.
    LogCapture log;
    // One placeholder and no value: binding fails. The key stays in the cache with nothing under
    // it, and the next call with a value prepares a fresh statement.
    EXPECT_FALSE(db->executeUpdate("insert into t values (?)"));
    EXPECT_TRUE(db->cachedStatements()->at("insert into t values (?)").empty());
    EXPECT_TRUE(db->executeUpdate("insert into t values (?)", 9));
    // The rows are 0, 1, 2 and 9; the failed insert added none.
    EXPECT_EQ(db->intForQuery("select count(*) from t"), 4);

    EXPECT_THROW(db->setCachedStatement(std::make_shared<KLStatement>(), QString()), std::invalid_argument);
    db->clearCachedStatements();
    EXPECT_TRUE(db->cachedStatements()->empty());
    // Turning caching off drops the cache itself, so the optional is empty rather than holding an
    // empty map. Statements still run without it.
    db->setShouldCacheStatements(false);
    EXPECT_FALSE(db->cachedStatements().has_value());
    EXPECT_TRUE(db->executeUpdate("insert into t values (?)", 10));
}

TEST_F(KLDatabaseConnection, CloseClosesResultSetsAndLeakedStatements) {
    auto db = memoryDatabase();
    ASSERT_TRUE(db->executeUpdate("create table t (a)"));
    ASSERT_TRUE(db->executeUpdate("insert into t values (1)"));
    auto rs = db->executeQuery("select * from t");
    ASSERT_TRUE(rs);
    EXPECT_TRUE(db->hasOpenResultSets());
    std::weak_ptr<KLDatabase> weak = db;

    // A statement prepared directly on the handle is finalised by close.
    sqlite3_stmt *leaked = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db->sqliteHandle(), "select 1", -1, &leaked, nullptr), SQLITE_OK);
    LogCapture log;
    EXPECT_TRUE(db->close());
    // Only the statement prepared behind the connection's back counts as leaked. The one belonging
    // to rs is released with its result set first, which is why the count is 1 and not 2.
    EXPECT_EQ(log.count("Closing leaked statement"), 1);
    EXPECT_FALSE(db->hasOpenResultSets());
    // The caller's pointer to the result set stays valid after the close, but the set is detached
    // from both connection and statement.
    EXPECT_EQ(rs->parentDB(), nullptr);
    EXPECT_EQ(rs->statement(), nullptr);

    // A result set keeps its connection alive until it closes.
    db = KLDatabase::database();
    ASSERT_TRUE(db->open());
    auto open = db->executeQuery("select 1");
    weak = db;
    // Drops the last reference held by the test. The open result set now owns the only remaining
    // one, so closing it below destroys the connection.
    db.reset();
    EXPECT_FALSE(weak.expired());
    open->close();
    EXPECT_TRUE(weak.expired());
}
