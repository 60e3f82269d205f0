/*
 * Checks that a queue lets one block at a time use its connection, and that transactions,
 * savepoints, closing, reopening and interrupting behave around those blocks. Results leave a
 * block through captured locals, which is sound because inDatabase returns after the block has
 * run. File-backed queues are used where a second connection, a reopening or read-only flags
 * matter. Expected failures are read from the return value, the error object and the captured log.
 */
#include "DatabaseTestSupport.h"

#include "database/KLDatabaseQueue.h"

#include <atomic>
#include <chrono>
#include <thread>

using KLDatabaseQueueTest = DatabaseTest;

namespace {
// Expectations are used here because gtest's fatal assertions need a function returning void. A
// failed creation therefore still returns null, and callers must check the pointer before using
// it.
std::shared_ptr<KLDatabaseQueue> queueWithTable(const QString &path) {
    auto queue = KLDatabaseQueue::databaseQueueWithPath(path);
    EXPECT_TRUE(queue);
    if (queue)
        queue->inDatabase([](KLDatabase *db) { EXPECT_TRUE(db->executeUpdate("create table t (a)")); });
    return queue;
}
} // namespace

TEST_F(KLDatabaseQueueTest, ThreadsAreSerialised) {
    auto queue = queueWithTable(pathFor("serial.db"));
    ASSERT_TRUE(queue);
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    auto worker = [&](int base) {
        for (int i = 0; i < 20; ++i) {
            queue->inDatabase([&](KLDatabase *db) {
                // fetch_add returns the count before the addition: 0 when the block is alone, 1
                // when the other thread is inside as well. Both counters are atomic so that an
                // overlap would be counted correctly rather than cause a data race.
                if (inside.fetch_add(1) != 0) ++overlaps;
                EXPECT_TRUE(db->executeUpdate("insert into t values (?)", base + i));
                // Lengthens each block so that a lack of serialisation would be likely to show.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                inside.fetch_sub(1);
            });
        }
    };
    std::thread first(worker, 0);
    std::thread second(worker, 100);
    first.join();
    second.join();
    EXPECT_EQ(overlaps.load(), 0) << "a block started while another was running";
    int count = 0;
    queue->inDatabase([&](KLDatabase *db) { count = db->intForQuery("select count(*) from t"); });
    // Two threads with 20 inserts each; a lost or refused insert would lower the count.
    EXPECT_EQ(count, 40);
}

TEST_F(KLDatabaseQueueTest, InMemoryAndFlags) {
    auto memory = KLDatabaseQueue::databaseQueueWithPath(QString());
    ASSERT_TRUE(memory);
    EXPECT_TRUE(memory->path().isNull());
    // 6 is SQLITE_OPEN_READWRITE (2) combined with SQLITE_OPEN_CREATE (4).
    EXPECT_EQ(memory->openFlags(), 6);
    memory->inDatabase([](KLDatabase *db) { EXPECT_EQ(db->intForQuery("select 3"), 3); });

    // The file and its table must exist beforehand, because a read-only open creates nothing.
    ASSERT_TRUE(queueWithTable(pathFor("ro.db")));
    auto readOnly = KLDatabaseQueue::databaseQueueWithPath(pathFor("ro.db"), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(readOnly);
    LogCapture log;
    readOnly->inDatabase([](KLDatabase *db) { EXPECT_FALSE(db->executeUpdate("insert into t values (1)")); });
    // The same flags after reopening.
    readOnly->close();
    // Using the queue after close opens the file again. The refused insert shows that the
    // read-only flag was kept, and the table lookup that the connection itself works.
    readOnly->inDatabase([](KLDatabase *db) {
        ASSERT_NE(db, nullptr);
        EXPECT_FALSE(db->executeUpdate("insert into t values (1)"));
        EXPECT_TRUE(db->tableExists("t"));
    });
}

TEST_F(KLDatabaseQueueTest, Transactions) {
    auto queue = queueWithTable(pathFor("tx.db"));
    ASSERT_TRUE(queue);
    // A rollback the block asks for is not a failure, so the call still returns true.
    EXPECT_TRUE(queue->inTransaction([](KLDatabase *db, bool *rollback) {
        EXPECT_TRUE(db->isInTransaction());
        db->executeUpdate("insert into t values (1)");
        db->executeUpdate("insert into t values (2)");
        *rollback = true;
    }));
    // Starting at -1 keeps a block that did not run from passing as a count of 0.
    int count = -1;
    queue->inDatabase([&](KLDatabase *db) { count = db->intForQuery("select count(*) from t"); });
    EXPECT_EQ(count, 0) << "nothing the rolled-back block wrote remains";

    // A call through a member pointer cannot use default arguments, so the error argument is
    // passed explicitly. Each of the three kinds commits one row, and the rolled-back rows above
    // add none, hence 3 below.
    for (auto run : {&KLDatabaseQueue::inExclusiveTransaction, &KLDatabaseQueue::inDeferredTransaction,
                     &KLDatabaseQueue::inImmediateTransaction}) {
        EXPECT_TRUE(((*queue).*run)(
            [](KLDatabase *db, bool *) { db->executeUpdate("insert into t values (1)"); }, nullptr));
    }
    queue->inDatabase([&](KLDatabase *db) {
        count = db->intForQuery("select count(*) from t");
        EXPECT_FALSE(db->isInTransaction());
    });
    EXPECT_EQ(count, 3);
}

TEST_F(KLDatabaseQueueTest, FailedBeginSkipsTheBlock) {
    const QString path = pathFor("locked.db");
    auto queue = queueWithTable(path);
    ASSERT_TRUE(queue);
    // Without a retry interval the lock held below is reported at once instead of being waited
    // for.
    queue->inDatabase([](KLDatabase *db) { db->setMaxBusyRetryTimeInterval(0); });
    auto holder = KLDatabase::databaseWithPath(path);
    ASSERT_TRUE(holder->open());
    ASSERT_TRUE(holder->beginExclusiveTransaction());

    LogCapture log;
    bool called = false;
    ns::Error error;
    // A deferred begin takes no lock and would succeed here, so the busy error also shows that
    // inTransaction asks for its lock at the start.
    EXPECT_FALSE(queue->inTransaction([&](KLDatabase *, bool *) { called = true; }, &error));
    EXPECT_FALSE(called) << "the block's writes would not be in a transaction";
    EXPECT_EQ(error.code(), SQLITE_BUSY);
    EXPECT_TRUE(log.contains("KLDatabaseQueue could not begin a transaction"));
    holder->rollback();
}

TEST_F(KLDatabaseQueueTest, FailedCommitIsReportedAndRolledBack) {
    auto queue = KLDatabaseQueue::databaseQueueWithPath(pathFor("fk.db"));
    ASSERT_TRUE(queue);
    queue->inDatabase([](KLDatabase *db) {
        // The foreign key is checked at commit, not at the insert, so a child without a parent can
        // be written and the commit is what fails. Enforcement is a setting of the connection, so
        // it has to be switched on through the queue.
        EXPECT_TRUE(db->executeStatements("pragma foreign_keys = on;"
                                          "create table parent (id integer primary key);"
                                          "create table child (p integer references parent(id) deferrable "
                                          "initially deferred);"));
    });
    LogCapture log;
    ns::Error error;
    EXPECT_FALSE(queue->inTransaction(
        [](KLDatabase *db, bool *) { EXPECT_TRUE(db->executeUpdate("insert into child values (42)")); },
        &error));
    EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
    EXPECT_TRUE(log.contains("KLDatabaseQueue could not commit a transaction"));
    queue->inDatabase([](KLDatabase *db) {
        // SQLite keeps the transaction open when a deferred constraint stops the commit. The queue
        // must roll back itself, or the next block would run inside the old transaction with the
        // bad row still visible.
        EXPECT_FALSE(db->isInTransaction());
        EXPECT_EQ(db->intForQuery("select count(*) from child"), 0);
    });
}

TEST_F(KLDatabaseQueueTest, SavePoints) {
    auto queue = queueWithTable(pathFor("sp.db"));
    auto other = queueWithTable(pathFor("sp2.db"));
    ASSERT_TRUE(queue && other);
    // The returned optional holds an error, so empty means success, even when the block asked for
    // a rollback.
    const auto error = queue->inSavePoint([](KLDatabase *db, bool *rollback) {
        db->executeUpdate("insert into t values (1)");
        *rollback = true;
    });
    EXPECT_FALSE(error.has_value());
    EXPECT_FALSE(
        queue->inSavePoint([](KLDatabase *db, bool *) { db->executeUpdate("insert into t values (2)"); }));
    queue->inDatabase(
        [](KLDatabase *db) { EXPECT_EQ(db->stringForQuery("select group_concat(a) from t"), "2"); });

    // Names count up across all queues of the process.
    queue->inDatabase([](KLDatabase *db) { db->setTraceExecution(true); });
    other->inDatabase([](KLDatabase *db) { db->setTraceExecution(true); });
    LogCapture log;
    queue->inSavePoint([](KLDatabase *, bool *) {});
    other->inSavePoint([](KLDatabase *, bool *) {});
    QList<long> numbers;
    // The filter skips the other statements run for a savepoint. For 'savePoint12' the section
    // between the first two quotes is savePoint12, and mid(9) drops the nine letters of the
    // prefix, leaving 12.
    for (const QString &line : log.lines())
        if (line.contains("executeQuery: savepoint 'savePoint"))
            numbers << line.section('\'', 1, 1).mid(9).toLong();
    ASSERT_EQ(numbers.size(), 2);
    // The two savepoints ran on different queues, so consecutive numbers mean that the counter is
    // shared.
    EXPECT_EQ(numbers[1], numbers[0] + 1);
}

TEST_F(KLDatabaseQueueTest, CloseAndReopen) {
    auto queue = queueWithTable(pathFor("reopen.db"));
    ASSERT_TRUE(queue);
    queue->inDatabase([](KLDatabase *db) { db->executeUpdate("insert into t values (7)"); });
    queue->close();
    queue->inDatabase([](KLDatabase *db) {
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(db->intForQuery("select a from t"), 7);
    });

    // When the file cannot be opened again, the block gets no connection.
    QFile::remove(pathFor("reopen.db"));
    queue->close();
    // The new path matters at the next opening, which is why the queue is closed first. SQLite
    // creates a missing file but not a missing folder, so that opening fails.
    queue->setPath(pathFor("gone/reopen.db"));
    LogCapture log;
    bool sawNull = false;
    // The block still runs and receives a null pointer, so blocks must allow for one when a
    // reopening can fail.
    queue->inDatabase([&](KLDatabase *db) { sawNull = db == nullptr; });
    EXPECT_TRUE(sawNull);
    EXPECT_TRUE(
        log.contains("KLDatabaseQueue could not reopen database for path " + pathFor("gone/reopen.db")));
}

TEST_F(KLDatabaseQueueTest, CreationFailsForAMissingFolder) {
    LogCapture log;
    const QString path = pathFor("missing/folder/x.db");
    // The failure is reported at creation, as a null pointer, rather than at the first block.
    EXPECT_EQ(KLDatabaseQueue::databaseQueueWithPath(path), nullptr);
    EXPECT_TRUE(log.contains("Could not create database queue for path " + path));
}

TEST_F(KLDatabaseQueueTest, OpenResultSetWarning) {
    auto queue = queueWithTable(pathFor("warn.db"));
    ASSERT_TRUE(queue);
    std::shared_ptr<KLResultSet> kept;
    LogCapture log;
    queue->inDatabase([&](KLDatabase *db) {
        auto closed = db->executeQuery("select 1");
        kept = db->executeQuery("select 2");
    });
    const QString warning = "Warning: there is at least one open result set around after performing "
                            "[KLDatabaseQueue inDatabase:]";
    // The first result set dies with its local variable when the block ends; the second is kept
    // alive outside and causes the single warning.
    EXPECT_EQ(log.count(warning), 1);
    // Releasing the result set inside the block closes it before the queue looks for open ones, so
    // no second warning follows.
    queue->inDatabase([&](KLDatabase *) { kept.reset(); });
    EXPECT_EQ(log.count(warning), 1);
}

TEST_F(KLDatabaseQueueTest, InterruptFromAnotherThread) {
    auto queue = KLDatabaseQueue::databaseQueueWithPath(QString());
    ASSERT_TRUE(queue);
    std::atomic<bool> started{false};
    int code = 0;
    std::thread runner([&] {
        queue->inDatabase([&](KLDatabase *db) {
            // SQLite calls this function for the first row of the recursion, which tells the main
            // thread that the query is really running.
            db->makeFunctionNamed("started", 0, [&](sqlite3_context *context, int, sqlite3_value **) {
                started = true;
                KLDatabase::resultInt(1, context);
            });
            LogCapture log;
            // The recursion has no limit and count(*) needs every row, so the first step below
            // returns only because of the interrupt.
            auto rs =
                db->executeQuery("with recursive c(x) as (select started() union all select x + 1 from c) "
                                 "select count(*) from c");
            ns::Error error;
            rs->nextWithError(&error);
            code = int(error.code());
        });
    });
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Called directly from this thread; going through inDatabase would wait behind the very block
    // that has to be stopped.
    queue->interrupt();
    runner.join();
    // Reading the plain int is sound because join has already ordered the runner's write before
    // it.
    EXPECT_EQ(code, SQLITE_INTERRUPT);
}

using KLDatabaseQueueDeathTest = DatabaseTest;

TEST_F(KLDatabaseQueueDeathTest, ReentrantInDatabaseStopsTheProcess) {
    // The threadsafe style starts the test program afresh for the child instead of just forking,
    // which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message is matched against the child's standard error, so no LogCapture may be active
    // here to divert it.
    EXPECT_DEATH(
        {
            auto queue = KLDatabaseQueue::databaseQueueWithPath(QString());
            queue->inDatabase([&](KLDatabase *) { queue->inDatabase([](KLDatabase *) {}); });
        },
        "inDatabase: was called reentrantly on the same queue, which would lead to a deadlock");
}
