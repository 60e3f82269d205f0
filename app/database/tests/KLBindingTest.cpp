/*
 * Checks how C++ values become bound SQLite parameters and how they read back, through the array,
 * variadic, dictionary and format-string forms. Storage is judged by SQLite's own typeof as well
 * as by the value read, since a conversion on reading could hide a wrong binding. Cases that must
 * fail also check that the connection is not left marked as executing or holding a result set.
 * Trace and error lines are examined through LogCapture.
 */
#include "DatabaseTestSupport.h"

#include "database/KLDateFormatter.h"

#include <QTimeZone>
#include <cstdint>
#include <limits>

namespace {

// When the query fails both members stay empty, which matches no expected type below, so a failure
// shows up as a mismatch.
struct Bound {
    QString type;
    QVariant value;
};

// How SQLite stored the value: its type name and what reads back.
Bound bound(KLDatabase &db, const QVariant &value) {
    // Both uses of ?1 name the same parameter, so one bound value fills both columns.
    auto rs = db.executeQuery("select typeof(?1), ?1", QVariantList{value});
    if (!rs || !rs->next()) return {};
    Bound result{rs->stringForColumnIndex(0), rs->objectForColumnIndex(1)};
    rs->close();
    return result;
}

} // namespace

using KLDatabaseBinding = DatabaseTest;

TEST_F(KLDatabaseBinding, ValuesBindByTheirType) {
    auto db = memoryDatabase();
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000500, QTimeZone::utc());
    // SQLite integers are signed 64-bit, so unsigned values with the top bit set come back
    // negative: 0x8000000000000001 reads as -9223372036854775807 and the largest 64-bit unsigned
    // long as -1. 4000000000 fits and stays positive. The two long rows presume a 64-bit long.
    // Empty data needs both columns: typeof says blob although objectForColumnIndex returns the
    // null marker.
    const struct {
        const char *what;
        QVariant value;
        QString type;
        QVariant expected;
    } cases[] = {
        {"nil", QVariant(), "null", KLNullValue()},
        {"null marker", KLNullValue(), "null", KLNullValue()},
        {"true", QVariant(true), "integer", QVariant(1LL)},
        {"false", QVariant(false), "integer", QVariant(0LL)},
        {"char", QVariant::fromValue(char(65)), "integer", QVariant(65LL)},
        {"short", QVariant::fromValue(short(-3)), "integer", QVariant(-3LL)},
        {"int", QVariant(-7), "integer", QVariant(-7LL)},
        {"unsigned int zero-extended", QVariant(4000000000u), "integer", QVariant(4000000000LL)},
        {"long", QVariant::fromValue(long(1) << 40), "integer", QVariant(1LL << 40)},
        {"unsigned 64-bit, top bit set", QVariant(quint64(0x8000000000000001ULL)), "integer",
         QVariant(qint64(-9223372036854775807LL))},
        {"unsigned long max", QVariant::fromValue(std::numeric_limits<unsigned long>::max()), "integer",
         QVariant(-1LL)},
        {"float", QVariant(1.5f), "real", QVariant(1.5)},
        {"double", QVariant(2.25), "real", QVariant(2.25)},
        {"text", QVariant(QString("héllo")), "text", QVariant(QString("héllo"))},
        {"data", QVariant(QByteArray("\x00\x01", 2)), "blob", QVariant(QByteArray("\x00\x01", 2))},
        {"empty data is a zero-length blob, not NULL", QVariant(QByteArray()), "blob", KLNullValue()},
        {"date without a formatter", QVariant(date), "real", QVariant(1700000000.5)},
        {"other values bind their text", QVariant(QUrl("file:///x")), "text", QVariant(QString("file:///x"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Bound b = bound(*db, c.value);
        EXPECT_EQ(b.type, c.type);
        EXPECT_EQ(b.value, c.expected);
    }

    // With a date formatter, dates bind as its text and read back through it.
    db->setDateFormat(KLDatabase::storeableDateFormat("yyyy-MM-dd HH:mm:ss"));
    const Bound text = bound(*db, date);
    EXPECT_EQ(text.type, "text");
    EXPECT_EQ(text.value, QVariant(QString("2023-11-14 22:13:20")));
    // The format has no fraction, so the half second of 1700000000.5 is lost and the date reads
    // back as 1700000000.
    EXPECT_EQ(db->dateForQuery("select ?", date),
              QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
}

TEST_F(KLDatabaseBinding, VariadicFormsBindLikeArrays) {
    auto db = memoryDatabase();
    ASSERT_TRUE(db->executeUpdate("create table t (a, b, c, d)"));
    const QVariantList array{7, QString("x"), QByteArray("y"), QVariant()};
    ASSERT_TRUE(db->executeUpdate("insert into t values (?, ?, ?, ?)", array));
    ASSERT_TRUE(db->executeUpdate("insert into t values (?, ?, ?, ?)", 7, "x", QByteArray("y"), nullptr));
    // The typeof columns are needed because the rows are compared as text, where the integer 7 and
    // the string "7" would look alike.
    auto rs = db->executeQuery("select typeof(a), typeof(b), typeof(c), typeof(d), a, b, c from t");
    ASSERT_TRUE(rs);
    QStringList rows;
    while (rs->next()) {
        QStringList row;
        for (int i = 0; i < rs->columnCount(); ++i)
            row << rs->objectForColumnIndex(i).toString();
        rows << row.join(",");
    }
    EXPECT_EQ(rows, QStringList({"integer,text,blob,null,7,x,y", "integer,text,blob,null,7,x,y"}));

    // The dictionary form binds by ":name"; a key that names no parameter is only logged.
    LogCapture log;
    ASSERT_TRUE(db->executeUpdate("insert into t (a, b) values (:a, :b)",
                                  QVariantMap{{"a", 1}, {"b", 2}, {"extra", 3}}));
    EXPECT_TRUE(log.contains("Could not find index for extra"));
    // The earlier rows have 7 in a, so a = 1 finds just the row bound from the dictionary.
    EXPECT_EQ(db->intForQuery("select b from t where a = ?", 1), 2);
}

TEST_F(KLDatabaseBinding, CharacterArraysBindTheirTextUpToTheFirstNulOrTheirEnd) {
    auto db = memoryDatabase();
    const char full[3] = {'a', 'b', 'c'}; // no terminating NUL
    char padded[8] = "de";
    const char *none = nullptr;
    const QVariantList bound = KLDBArguments(full, padded, "fg", none);
    // The first array has no NUL, so its length must come from the array type; treating it as a C
    // string would read past its end. The second stops at its first NUL, giving two characters
    // rather than eight. A null pointer becomes an invalid QVariant, not an empty string.
    EXPECT_EQ(bound, QVariantList({QString("abc"), QString("de"), QString("fg"), QVariant()}));
    ASSERT_TRUE(db->executeUpdate("create table t (a, b, c, d)"));
    ASSERT_TRUE(db->executeUpdate("insert into t values (?, ?, ?, ?)", full, padded, "fg", none));
    auto rs = db->executeQuery("select a, b, c, typeof(d) from t");
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->next());
    EXPECT_EQ(rs->stringForColumnIndex(0), "abc");
    EXPECT_EQ(rs->stringForColumnIndex(1), "de");
    EXPECT_EQ(rs->stringForColumnIndex(2), "fg");
    // Column d was selected as typeof(d), so this is the text "null", proving that the null
    // pointer was stored as NULL.
    EXPECT_EQ(rs->stringForColumnIndex(3), "null");
}

TEST_F(KLDatabaseBinding, ArgumentCounts) {
    auto db = memoryDatabase();
    LogCapture log;
    // More values than parameters: the extra ones are unused.
    auto rs = db->executeQuery("select ?, ?", QVariantList{1, 2, 3});
    ASSERT_TRUE(rs && rs->next());
    // Values are taken in order: the second parameter gets 2 and the 3 is dropped without a log
    // line.
    EXPECT_EQ(rs->intForColumnIndex(1), 2);
    rs->close();
    EXPECT_TRUE(log.lines().isEmpty());

    // Fewer values than parameters fail, in every form.
    EXPECT_EQ(db->executeQuery("select ?, ?", QVariantList{1}), nullptr);
    EXPECT_EQ(db->executeQuery("select ?, ?", 1), nullptr);
    EXPECT_FALSE(db->executeUpdate("select ?"));
    EXPECT_EQ(db->executeQuery("select :a, :b", QVariantMap{{"a", 1}}), nullptr);
    // One line for each of the four calls above; the executeUpdate call is reported under
    // executeQuery too.
    EXPECT_EQ(log.count("Error: the bind count is not correct for the # of variables (executeQuery)"), 4);
    // A failed bind must undo the statement's setup, or the connection would go on reporting that
    // it is executing.
    EXPECT_FALSE(db->isExecutingStatement());
    EXPECT_FALSE(db->hasOpenResultSets());

    // A value SQLite refuses to bind ends the call with its code.
    log.clear();
    db->limitFor(SQLITE_LIMIT_LENGTH, 10);
    EXPECT_EQ(db->executeQuery("select ?", QString(100, 'x')), nullptr);
    // The 100-character text exceeds the limit of 10, and 18 is SQLITE_TOOBIG.
    EXPECT_TRUE(log.contains("Error: unable to bind (18, "));
    EXPECT_FALSE(db->isExecutingStatement());
}

TEST_F(KLDatabaseBinding, FormatConversions) {
    auto db = memoryDatabase();
    const struct {
        const char *format;
        QVariantList values;
        QString sql;
        QVariantList arguments;
    } cases[] = {
        {"select %@", {QVariant()}, "select NULL", {}},
        {"select %@, %@", {KLNullValue(), QString("a")}, "select ?, ?", {KLNullValue(), QString("a")}},
        {"select %ld", {QVariant::fromValue(7L)}, "select ?", {QVariant::fromValue(7L)}},
        {"select %d, %i, %D", {1, 2, 3}, "select ?, ?, ?", {1, 2, 3}},
        {"select %u %U", {5u, 6u}, "select ? ?", {5u, 6u}},
        {"select %hi %hu",
         {-2, 3},
         "select ? ?",
         {QVariant::fromValue(short(-2)), QVariant::fromValue(ushort(3))}},
        {"select %qi %qu", {-4LL, 4ULL}, "select ? ?", {QVariant(-4LL), QVariant(4ULL)}},
        {"select %lld %llu %lu",
         {-8LL, 8ULL, QVariant::fromValue(9UL)},
         "select ? ? ?",
         {QVariant(-8LL), QVariant(8ULL), QVariant::fromValue(9UL)}},
        {"select %f %g", {1.5, 2.5}, "select ? ?", {QVariant(1.5), QVariant(2.5f)}},
        {"select %c%s", {int('z'), "abc"}, "select ??", {QString("z"), QString("abc")}},
        // "%%" writes one "%" and the character after it is plain text again.
        {"select '100%%d' where %d", {1}, "select '100%d' where ?", {1}},
        {"like 'a%%'", {}, "like 'a%'", {}},
        // Incomplete length forms and unknown conversions are copied.
        {"%hx %qx %lx %llx %z", {}, "hx qx lx lx z", {}},
        {"trailing %", {}, "trailing ", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        QString sql;
        QVariantList arguments;
        EXPECT_TRUE(db->extractSQL(c.format, c.values, &sql, &arguments));
        EXPECT_EQ(sql, c.sql);
        EXPECT_EQ(arguments, c.arguments);
    }

    // A format that asks for more values than given fails instead of reading values never passed.
    LogCapture log;
    QString sql;
    QVariantList arguments;
    // Two conversions with one value: the second has nothing to take, so the whole extraction
    // fails.
    EXPECT_FALSE(db->extractSQL("select %d, %d", {1}, &sql, &arguments));
    EXPECT_EQ(db->executeQueryWithFormat("select %d, %d", 1), nullptr);
    // One line from extractSQL called directly and one from executeQueryWithFormat.
    EXPECT_EQ(log.count("asks for more values"), 2);

    ASSERT_TRUE(db->executeUpdate("create table t (a, b)"));
    EXPECT_TRUE(db->executeUpdateWithFormat("insert into t values (%ld, %@)", 7L, nullptr));
    // The count is 1 only if nullptr for "%@" was stored as a real NULL, since "is null" does not
    // match the text "NULL".
    EXPECT_EQ(db->intForQuery("select count(*) from t where a = 7 and b is null"), 1);
    // Outside the format methods a percent sign in the SQL is plain text and needs no doubling.
    EXPECT_EQ(db->stringForQuery("select '%' || ?", "x"), "%x");
    // Each '%%d' becomes the literal '%d', so the comparison is true and the row is found. If
    // either one took a value, the single 7 would not be enough and the call would fail.
    auto rs = db->executeQueryWithFormat("select a from t where a = %d and '%%d' = '%%d'", 7);
    ASSERT_TRUE(rs && rs->next());
    EXPECT_EQ(rs->intForColumnIndex(0), 7);
}

TEST_F(KLDatabaseBinding, TraceExecutionLogsQueriesAndValues) {
    auto db = memoryDatabase();
    db->setTraceExecution(true);
    LogCapture log;
    auto rs = db->executeQuery("select ?, ?", QByteArray("abc"), 5);
    ASSERT_TRUE(rs);
    rs->close();
    rs = db->executeQuery("select :k", QVariantMap{{"k", "v"}});
    ASSERT_TRUE(rs);
    rs->close();
    EXPECT_TRUE(log.contains(db->description() + " executeQuery: select ?, ?"));
    // Blobs are traced by their size, not their content.
    EXPECT_TRUE(log.contains("data: 3 bytes"));
    EXPECT_TRUE(log.contains("obj: 5"));
    // Dictionary values are traced with the parameter name, including its colon, where array
    // values have no name.
    EXPECT_TRUE(log.contains(":k = v"));
}
