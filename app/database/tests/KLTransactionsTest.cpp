/*
 * Covers work that goes beyond a single statement: transactions, savepoints, batches of SQL, SQL
 * functions written in C++ and checkpoints of the write-ahead log. Most tests start from a small
 * table and count its rows after each step, so every expected number builds on the rows kept so
 * far. Failures reach the caller as a false answer, a filled ns::Error or, for a null savepoint
 * name, an exception.
 */
#include "DatabaseTestSupport.h"

using KLDatabaseTransactions = DatabaseTest;

namespace {
// Gives an open connection with its own empty table t; two calls give two independent databases.
// It uses EXPECT because the ASSERT macros return without a value, which a function with a result
// cannot do.
std::shared_ptr<KLDatabase> tableDatabase() {
    auto db = KLDatabase::database();
    EXPECT_TRUE(db->open());
    EXPECT_TRUE(db->executeUpdate("create table t (a)"));
    return db;
}
} // namespace

TEST_F(KLDatabaseTransactions, BeginCommitRollback) {
    auto db = tableDatabase();
    ASSERT_TRUE(db->beginTransaction());
    EXPECT_TRUE(db->isInTransaction());
    LogCapture log;
    // SQLite does not nest transactions. The refused begin must leave the first one open, since
    // the insert and rollback below still belong to it.
    EXPECT_FALSE(db->beginExclusiveTransaction()) << "no transaction inside a transaction";
    EXPECT_TRUE(db->inTransaction());
    ASSERT_TRUE(db->executeUpdate("insert into t values (1)"));
    ASSERT_TRUE(db->rollback());
    EXPECT_FALSE(db->isInTransaction());
    EXPECT_EQ(db->intForQuery("select count(*) from t"), 0);

    // The two members have the same signature, so one loop runs both kinds of transaction. Each
    // pass commits one row, which makes 2 after the rollback above left none.
    for (auto begin : {&KLDatabase::beginDeferredTransaction, &KLDatabase::beginImmediateTransaction}) {
        ASSERT_TRUE(((*db).*begin)());
        ASSERT_TRUE(db->executeUpdate("insert into t values (1)"));
        ASSERT_TRUE(db->commit());
        EXPECT_FALSE(db->isInTransaction());
    }
    EXPECT_EQ(db->intForQuery("select count(*) from t"), 2);
    EXPECT_FALSE(db->commit()) << "nothing to commit";
}

TEST_F(KLDatabaseTransactions, SavePoints) {
    auto db = tableDatabase();
    ASSERT_TRUE(db->executeUpdate("insert into t values (1)"));

    // A rolled-back savepoint leaves the database as it was, and answers no error.
    const auto rolledBack = db->inSavePoint([&](bool *rollback) {
        EXPECT_TRUE(db->executeUpdate("insert into t values (2)"));
        // Undoing both an insert and a delete shows that everything since the savepoint is
        // reverted: row 1 is back and row 2 is gone.
        EXPECT_TRUE(db->executeUpdate("delete from t where a = 1"));
        *rollback = true;
    });
    // An empty optional means no error. A rollback asked for by the block counts as success.
    EXPECT_FALSE(rolledBack.has_value());
    EXPECT_EQ(db->intForQuery("select count(*) from t where a = 1"), 1);
    EXPECT_EQ(db->intForQuery("select count(*) from t"), 1);

    // The block leaves its flag alone, so the savepoint is released and its row kept: 1 + 1 = 2.
    const auto kept =
        db->inSavePoint([&](bool *) { EXPECT_TRUE(db->executeUpdate("insert into t values (3)")); });
    EXPECT_FALSE(kept.has_value());
    EXPECT_EQ(db->intForQuery("select count(*) from t"), 2);

    // Savepoint names are quoted; names from successive calls differ, even across connections.
    auto other = tableDatabase();
    // The generated savepoint names are not returned to the caller; tracing logs the SQL that
    // contains them.
    db->setTraceExecution(true);
    other->setTraceExecution(true);
    LogCapture log;
    // A null block is allowed: the savepoint starts and ends with no work in between.
    db->inSavePoint(nullptr);
    other->inSavePoint(nullptr);
    QStringList names;
    for (const QString &line : log.lines())
        if (line.contains("executeQuery: savepoint 'dbSavePoint")) names << line.section('\'', 1, 1);
    // Stops here if a name is missing, because the index accesses below would otherwise run past
    // the list.
    ASSERT_EQ(names.size(), 2);
    EXPECT_NE(names[0], names[1]);
    // mid(11) skips the 11 letters of "dbSavePoint" and leaves the number. The two names come from
    // different connections yet are consecutive, so the counter is shared between them.
    EXPECT_EQ(names[1].mid(11).toLong(), names[0].mid(11).toLong() + 1);

    ns::Error error;
    // The apostrophe would end the quoted name early if it were not escaped in the SQL.
    ASSERT_TRUE(db->startSavePointWithName("it's", &error));
    ASSERT_TRUE(db->executeUpdate("insert into t values (4)"));
    ASSERT_TRUE(db->rollbackToSavePointWithName("it's", &error));
    // Rolling back to a savepoint undoes its changes but leaves it active, so it still has to be
    // released.
    ASSERT_TRUE(db->releaseSavePointWithName("it's", &error));
    EXPECT_EQ(db->intForQuery("select count(*) from t where a = 4"), 0);
    EXPECT_FALSE(db->releaseSavePointWithName("never started", &error));
    EXPECT_EQ(error.code(), SQLITE_ERROR);
    EXPECT_THROW(db->startSavePointWithName(QString()), std::invalid_argument);
}

TEST_F(KLDatabaseTransactions, SavePointFailuresAreReported) {
    auto db = tableDatabase();
    // Closing the connection is the simplest way to make the start of the savepoint fail.
    db->close();
    LogCapture log;
    bool called = false;
    const auto error = db->inSavePoint([&](bool *) { called = true; });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain(), "KLDatabase");
    EXPECT_FALSE(called) << "the block does not run when the savepoint did not start";
}

TEST_F(KLDatabaseTransactions, BatchStatements) {
    auto db = tableDatabase();
    EXPECT_TRUE(db->executeStatements("insert into t values (1); insert into t values (2)"));
    EXPECT_EQ(db->intForQuery("select count(*) from t"), 2);

    LogCapture log;
    // The batch is not wrapped in a transaction, so the statements before the failing one keep
    // their effect.
    EXPECT_FALSE(db->executeStatements("insert into t values (3); insert into nowhere values (4)"));
    EXPECT_EQ(db->intForQuery("select count(*) from t"), 3) << "the first statement ran";
    EXPECT_TRUE(log.contains("Error inserting batch: no such table: nowhere"));

    ASSERT_TRUE(db->executeUpdate("insert into t values (NULL)"));
    QList<QVariantMap> rows;
    // The handler is called once for each row, and answering 0 lets the run go on.
    EXPECT_TRUE(db->executeStatements("select a from t order by a", [&](const QVariantMap &row) {
        rows << row;
        return 0;
    }));
    ASSERT_EQ(rows.size(), 4);
    // SQLite sorts NULL before other values in ascending order, so the row just added comes first
    // of the four.
    EXPECT_TRUE(KLIsNullValue(rows[0].value("a")));
    // Batch rows deliver their values as text: the stored number 1 arrives as the string "1".
    EXPECT_EQ(rows[1].value("a"), QVariant(QString("1")));

    int seen = 0;
    // ++seen answers 1 for the first row, so the run ends there, reports failure and never visits
    // the other three.
    EXPECT_FALSE(db->executeStatements("select a from t", [&](const QVariantMap &) { return ++seen; }))
        << "a non-zero answer stops the run";
    EXPECT_EQ(seen, 1);

    // A closed connection is refused before SQLite is reached.
    db->close();
    log.clear();
    EXPECT_FALSE(db->executeStatements("select 1"));
    EXPECT_TRUE(log.contains("is not open."));
}

TEST_F(KLDatabaseTransactions, SqlFunctions) {
    auto db = tableDatabase();
    // An argument count of -1 lets SQL call the function with any number of arguments.
    db->makeFunctionNamed("describe", -1, [](sqlite3_context *context, int argc, sqlite3_value **argv) {
        QStringList parts;
        for (int i = 0; i < argc; ++i) {
            switch (KLDatabase::valueType(argv[i])) {
            case SQLITE_INTEGER:
                parts << QString("i%1").arg(KLDatabase::valueLong(argv[i]));
                break;
            case SQLITE_FLOAT:
                parts << QString("f%1").arg(KLDatabase::valueDouble(argv[i]));
                break;
            case SQLITE_TEXT:
                parts << "t" + KLDatabase::valueString(argv[i]);
                break;
            case SQLITE_BLOB:
                parts << "b" + QString::fromLatin1(KLDatabase::valueData(argv[i]).toHex());
                break;
            default:
                parts << "n";
            }
        }
        KLDatabase::resultString(parts.join(' '), context);
    });
    // One argument of each SQLite type: 1 gives i1, 2.5 gives f2.5, the text gives tx, the blob
    // gives its bytes in hex and NULL gives n.
    EXPECT_EQ(db->stringForQuery("select describe(1, 2.5, 'x', x'0aff', NULL)"), "i1 f2.5 tx b0aff n");

    // The argument selects how the call ends, so one function covers each kind of failure and the
    // NULL result.
    db->makeFunctionNamedMaximumArguments("fail", 1, [](sqlite3_context *context, int, sqlite3_value **argv) {
        switch (KLDatabase::valueInt(argv[0])) {
        case 0:
            KLDatabase::resultError("custom failure", context);
            break;
        case 1:
            KLDatabase::resultErrorCode(SQLITE_CONSTRAINT, context);
            break;
        case 2:
            KLDatabase::resultErrorTooBigInContext(context);
            break;
        case 3:
            // A C++ exception must not travel through SQLite's C code. It is caught on the way and
            // becomes an SQL error carrying the text of the exception.
            throw std::runtime_error("thrown");
        default:
            KLDatabase::resultNullInContext(context);
        }
    });
    LogCapture log;
    ns::Error error;
    // executeQuery only prepares the statement, so it still answers a result set. The function
    // runs, and fails, at the first step.
    EXPECT_EQ(db->executeQuery("select fail(0)")->nextWithError(&error), false);
    EXPECT_EQ(error.description(), "custom failure");
    EXPECT_EQ(db->executeQuery("select fail(1)")->nextWithError(&error), false);
    EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(db->executeQuery("select fail(2)")->nextWithError(&error), false);
    EXPECT_EQ(error.code(), SQLITE_TOOBIG);
    EXPECT_EQ(db->executeQuery("select fail(3)")->nextWithError(&error), false);
    EXPECT_EQ(error.description(), "thrown");
    // 9 reaches the default case. A NULL result is still a row, so the step succeeds.
    EXPECT_TRUE(db->executeQuery("select fail(9)")->next());

    db->makeFunctionNamed("twice", 1, [](sqlite3_context *context, int, sqlite3_value **argv) {
        KLDatabase::resultLong(KLDatabase::valueLong(argv[0]) * 2, context);
    });
    // 2^40 doubled is 2^41. Both need more than 32 bits, so a value narrowed to int along the way
    // would show up here.
    EXPECT_EQ(db->longForQuery("select twice(?)", 1LL << 40), 1LL << 41);
}

TEST_F(KLDatabaseTransactions, Checkpoints) {
    auto db = KLDatabase::databaseWithPath(pathFor("wal.db"));
    ASSERT_TRUE(db->open());
    ASSERT_EQ(db->stringForQuery("pragma journal_mode=wal"), "wal");
    ASSERT_TRUE(db->executeUpdate("create table t (a)"));
    ASSERT_TRUE(db->executeUpdate("insert into t values (1)"));
    // -1 cannot be a real count after a successful checkpoint, so the checks below can tell that
    // both were filled in.
    int frames = -1, checkpointed = -1;
    ns::Error error;
    EXPECT_TRUE(db->checkpoint(SQLITE_CHECKPOINT_FULL, "main", &frames, &checkpointed, &error));
    EXPECT_GT(frames, 0);
    // No other connection is reading, so a full checkpoint can copy every frame of the log into
    // the database.
    EXPECT_EQ(frames, checkpointed);
    EXPECT_TRUE(db->checkpoint(SQLITE_CHECKPOINT_TRUNCATE, &error));

    LogCapture log;
    // Checkpoints name an attached database; an unknown name is an SQL error and not a silent
    // no-op.
    EXPECT_FALSE(db->checkpoint(SQLITE_CHECKPOINT_PASSIVE, "nosuchdb", &error));
    EXPECT_EQ(error.code(), SQLITE_ERROR);
    EXPECT_TRUE(log.contains("unknown database: nosuchdb"));
}
