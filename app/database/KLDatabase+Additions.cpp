// The small questions callers ask most: single values, schema questions, the file's application
// identifier and user version, and SQL validation.
#include "database/KLDatabase.h"

#include "database/KLResultSet.h"
#include "ns/Log.h"

// Runs the query and steps once, so the result set comes back open and standing on its first row;
// the caller reads from it without another next() and closes it. Null means either that the query
// failed or that it gave no rows.
std::shared_ptr<KLResultSet> KLDatabase::firstRowForQuery(const QString &sql, const QVariantList &arguments) {
    auto rs = executeQuery(sql, arguments);
    if (!rs || !rs->next()) return nullptr;
    return rs;
}

namespace {

// Reads column 0 of the first row and closes the result set; `fallback` when there is no row.
template <typename T, typename Read>
T readFirst(const std::shared_ptr<KLResultSet> &rs, T fallback, Read read) {
    // Null covers a failed query and an empty result alike, so callers of the single-value methods
    // cannot tell these from a stored value equal to the fallback.
    if (!rs) return fallback;
    // The set already stands on its row, and the value has to be read before close().
    T value = read(*rs);
    rs->close();
    return value;
}

} // namespace

QString KLDatabase::stringForQuery(const QString &sql, const QVariantList &arguments) {
    return readFirst(firstRowForQuery(sql, arguments), QString(),
                     [](KLResultSet &rs) { return rs.stringForColumnIndex(0); });
}

int KLDatabase::intForQuery(const QString &sql, const QVariantList &arguments) {
    return readFirst(firstRowForQuery(sql, arguments), 0,
                     [](KLResultSet &rs) { return rs.intForColumnIndex(0); });
}

// The fallback's type sets T. With a plain 0 the value would pass through an int, and 4294967296
// would come back as 0.
long long KLDatabase::longForQuery(const QString &sql, const QVariantList &arguments) {
    return readFirst(firstRowForQuery(sql, arguments), 0LL,
                     [](KLResultSet &rs) { return rs.longForColumnIndex(0); });
}

bool KLDatabase::boolForQuery(const QString &sql, const QVariantList &arguments) {
    return readFirst(firstRowForQuery(sql, arguments), false,
                     [](KLResultSet &rs) { return rs.boolForColumnIndex(0); });
}

// 0.0 keeps T a double; with 0 a stored 2.5 would come back as 2.
double KLDatabase::doubleForQuery(const QString &sql, const QVariantList &arguments) {
    return readFirst(firstRowForQuery(sql, arguments), 0.0,
                     [](KLResultSet &rs) { return rs.doubleForColumnIndex(0); });
}

QByteArray KLDatabase::dataForQuery(const QString &sql, const QVariantList &arguments) {
    return readFirst(firstRowForQuery(sql, arguments), QByteArray(),
                     [](KLResultSet &rs) { return rs.dataForColumnIndex(0); });
}

// Without a row the date is invalid, so isValid() tells it from a real one.
QDateTime KLDatabase::dateForQuery(const QString &sql, const QVariantList &arguments) {
    return readFirst(firstRowForQuery(sql, arguments), QDateTime(),
                     [](KLResultSet &rs) { return rs.dateForColumnIndex(0); });
}

// Both sides are lowercased, so the case of the name does not matter, and binding it spares any
// quoting. Views do not count as tables here, and temporary tables are not found, since those are
// listed in sqlite_temp_master.
bool KLDatabase::tableExists(const QString &tableName) {
    auto rs = executeQuery("select [sql] from sqlite_master where [type] = 'table' and lower(name) = ?",
                           tableName.toLower());
    if (!rs) return false;
    const bool found = rs->next();
    rs->close();
    return found;
}

// Joins the main and the temporary schema and leaves out SQLite's internal objects, such as
// sqlite_sequence. Within a table the descending type order puts triggers before the table and the
// table before its indexes. The caller gets the set open and closes it.
std::shared_ptr<KLResultSet> KLDatabase::getSchema() {
    return executeQuery(
        "SELECT type, name, tbl_name, rootpage, sql FROM (SELECT * FROM sqlite_master UNION ALL "
        "SELECT * FROM sqlite_temp_master) WHERE type != 'meta' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY tbl_name, type DESC, name");
}

std::shared_ptr<KLResultSet> KLDatabase::getTableSchema(const QString &tableName) {
    QString literal = tableName;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return executeQuery(QStringLiteral("pragma table_info('%1')").arg(literal));
}

bool KLDatabase::columnExists(const QString &columnName, const QString &inTableWithName) {
    const QString column = columnName.toLower();
    auto rs = getTableSchema(inTableWithName.toLower());
    if (!rs) return false;
    bool found = false;
    // `found` is tested first, so the loop takes no further step after a match.
    while (!found && rs->next())
        found = rs->stringForColumn("name").toLower() == column;
    rs->close();
    return found;
}

// SQLite keeps the identifier as a signed 32-bit number, so one with the top bit set is read as
// negative; the cast restores it, -1 becoming 0xFFFFFFFF. 0 stands for a failed query too.
uint32_t KLDatabase::applicationID() {
    auto rs = executeQuery("pragma application_id");
    if (!rs) return 0;
    uint32_t identifier = 0;
    if (rs->next()) identifier = uint32_t(rs->longLongIntForColumnIndex(0));
    rs->close();
    return identifier;
}

// The identifier is written in its signed form, 0xFFFFFFFF as -1, which applicationID() turns
// back. The statement does its work when stepped, hence the next() although no row is wanted.
void KLDatabase::setApplicationID(uint32_t identifier) {
    auto rs = executeQuery(QStringLiteral("pragma application_id=%1").arg(int32_t(identifier)));
    if (!rs) return;
    rs->next();
    rs->close();
}

// 0x41424344 gives "ABCD", the shifts running 24, 16, 8, 0. The result has four characters in each
// case; an identifier of 0 gives four U+0000, not an empty string.
QString KLDatabase::applicationIDString() {
    // The four characters of the code, most significant byte first.
    const uint32_t identifier = applicationID();
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.append(QChar(char16_t((identifier >> shift) & 0xff)));
    return text;
}

void KLDatabase::setApplicationIDString(const QString &string) {
    // A wrong length is only logged; the identifier is still written.
    if (string.size() != 4)
        ns::log(QStringLiteral("setApplicationIDString: string passed is not exactly 4 chars long. (was %1)")
                    .arg(string.size()));
    // Up to four characters, most significant first; a shorter text is padded with zero bytes.
    uint32_t identifier = 0;
    // "AB" gives 0x41420000. Each character keeps its low byte alone, so only characters up to
    // U+00FF come back unchanged from applicationIDString().
    for (int i = 0; i < 4; ++i)
        identifier = identifier << 8 | (i < string.size() ? (string.at(i).unicode() & 0xff) : 0);
    setApplicationID(identifier);
}

// 0 is also the version of a database where none was ever set, so it does not prove that the query
// failed.
uint32_t KLDatabase::userVersion() {
    auto rs = executeQuery("pragma user_version");
    if (!rs) return 0;
    uint32_t version = 0;
    if (rs->next()) version = uint32_t(rs->intForColumnIndex(0));
    rs->close();
    return version;
}

// Versions above 2147483647 are written as negative numbers, and the cast in userVersion() brings
// them back.
void KLDatabase::setUserVersion(uint32_t version) {
    auto rs = executeQuery(QStringLiteral("pragma user_version = %1").arg(int32_t(version)));
    if (!rs) return;
    rs->next();
    rs->close();
}

// Compiles the SQL without running it, so the tables and columns it names must exist in this
// database. The check covers the first statement in the text.
bool KLDatabase::validateSQL(const QString &sql, ns::Error *error) {
    if (!databaseExists()) {
        if (error)
            *error = ns::Error("NSCocoaErrorDomain", lastErrorCode(), lastErrorMessage(),
                               {{ns::Error::LocalizedDescriptionKey, lastErrorMessage()}});
        return false;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &statement, nullptr);
    // Taken right after the prepare, while the connection still holds its message; after a success
    // it goes unused.
    const ns::Error failure("NSCocoaErrorDomain", lastErrorCode(), lastErrorMessage(),
                            {{ns::Error::LocalizedDescriptionKey, lastErrorMessage()}});
    // A failed prepare leaves the statement null, which sqlite3_finalize accepts.
    sqlite3_finalize(statement);
    if (rc == SQLITE_OK) return true;
    return ns::fail(error, failure);
}
