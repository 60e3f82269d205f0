/*
 * Walks the rows of one prepared SQLite statement and converts the current row's columns to Qt
 * types. Stepping goes through internalStepWithError, which reports failures and, with auto-close
 * set, closes the set as soon as no row comes back. Column reads by name turn the name into an
 * index, and reads by index go through columnHandle, which rejects bad indexes and closed sets. A
 * row has to be stepped to before its values are read, and pointers into it last only until the
 * next step or close. propertyMutex_ guards the statement pointer and the query text, not the
 * stepping itself.
 */
#include "database/KLResultSet.h"

#include "database/KLDatabase.h"
#include "database/KLStatement.h"
#include "ns/Log.h"

#include <QTimeZone>
#include <cmath>
#include <stdexcept>

std::shared_ptr<KLResultSet>
KLResultSet::resultSetWithStatement(const std::shared_ptr<KLStatement> &statement,
                                    const std::shared_ptr<KLDatabase> &usingParentDatabase,
                                    bool shouldAutoClose) {
    // A statement has a single cursor, so two result sets on it would move each other's rows; the
    // in-use mark set below prevents that.
    if (statement->inUse()) throw std::logic_error("Invalid parameter not satisfying: ![statement inUse]");
    std::shared_ptr<KLResultSet> rs(new KLResultSet());
    rs->statement_ = statement;
    rs->parentDB_ = usingParentDatabase;
    rs->shouldAutoClose_ = shouldAutoClose;
    statement->setInUse(true);
    return rs;
}

KLResultSet::~KLResultSet() {
    // No shared_ptr owns this object any more, so the pointer that close() passes to the
    // connection serves to identify the set and must not be kept.
    close();
}

// Can be called repeatedly: the first call empties statement_ and parentDB_, and later ones find
// nothing to do.
void KLResultSet::close() {
    std::shared_ptr<KLStatement> statement;
    {
        std::lock_guard lock(propertyMutex_);
        // Moved out under the lock and reset after it, so propertyMutex_ is not held during the
        // SQLite call.
        statement = std::move(statement_);
        statement_.reset();
    }
    if (statement) statement->reset();
    // The statement goes before the connection: a connection that closes finalises what is left on it.
    statement.reset();
    // The local reference keeps the connection alive through its callback.
    if (const auto db = std::move(parentDB_)) {
        parentDB_.reset();
        db->resultSetDidClose(this);
    }
}

// ---- Stepping

bool KLResultSet::next() {
    return nextWithError(nullptr);
}

// False means either the end of the rows or a failure; pass an error to tell them apart.
bool KLResultSet::nextWithError(ns::Error *error) {
    return internalStepWithError(error) == SQLITE_ROW;
}

bool KLResultSet::step() {
    return stepWithError(nullptr);
}

// The counterpart for statements that return no rows: true only when the statement ran to
// completion, so a returned row gives false.
bool KLResultSet::stepWithError(ns::Error *error) {
    return internalStepWithError(error) == SQLITE_DONE;
}

int KLResultSet::internalStepWithError(ns::Error *error) {
    const auto current = statement();
    sqlite3_stmt *handle = current ? current->statement() : nullptr;
    // A closed set has no handle and gets SQLITE_MISUSE without calling SQLite, so a loop on
    // next() ends instead of crashing.
    const int rc = handle ? sqlite3_step(handle) : SQLITE_MISUSE;
    // Read straight after the step, before any other call on the connection can change its
    // message.
    const QString lastMessage =
        parentDB_ ? parentDB_->lastErrorMessage() : QString::fromUtf8(sqlite3_errstr(rc));

    if (rc != SQLITE_ROW && rc != SQLITE_DONE && parentDB_) parentDB_->noteFailure(rc);
    switch (rc) {
    case SQLITE_ROW:
    case SQLITE_DONE:
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        ns::log(QStringLiteral("%1:%2 Database busy (%3)")
                    .arg(__func__)
                    .arg(__LINE__)
                    .arg(parentDB_ ? parentDB_->databasePath() : QString()));
        ns::log("Database busy");
        if (error && parentDB_) *error = parentDB_->lastError();
        break;
    case SQLITE_ERROR:
        ns::log(QStringLiteral("Error calling sqlite3_step (%1: %2) rs").arg(rc).arg(lastMessage));
        if (error && parentDB_) *error = parentDB_->lastError();
        break;
    case SQLITE_MISUSE:
        ns::log(QStringLiteral("Error calling sqlite3_step (%1: %2) rs").arg(rc).arg(lastMessage));
        if (error) {
            // After close() there is no connection to ask, so the error is built here; this is
            // what a caller sees when stepping a set that has already closed itself.
            if (parentDB_)
                *error = parentDB_->lastError();
            else
                *error = ns::Error("KLDatabase", SQLITE_MISUSE, "parentDB does not exist",
                                   {{ns::Error::LocalizedDescriptionKey, "parentDB does not exist"}});
        }
        break;
    default:
        ns::log(QStringLiteral("Unknown error calling sqlite3_step (%1: %2) rs").arg(rc).arg(lastMessage));
        if (error && parentDB_) *error = parentDB_->lastError();
        break;
    }

    // Comes last because close() drops parentDB_, which the error reporting above needs. Failures
    // close the set as well as SQLITE_DONE, so a busy statement cannot be retried on an
    // auto-closing set.
    if (rc != SQLITE_ROW && shouldAutoClose_) close();
    return rc;
}

// The answer comes from the connection's last result code, not from this statement, so it is
// meaningful only right after this set was stepped, before other work on the same connection.
bool KLResultSet::hasAnotherRow() const {
    return parentDB_ && parentDB_->lastErrorCode() == SQLITE_ROW;
}

// ---- Columns by index

int KLResultSet::columnCount() const {
    const auto current = statement();
    return current ? sqlite3_column_count(current->statement()) : 0;
}

// Returns null for a closed set or an index outside 0 to count - 1. The -1 of a failed name lookup
// ends here too, which gives the readers their default values. The handle is borrowed and must not
// be kept past close().
sqlite3_stmt *KLResultSet::columnHandle(int index) const {
    const auto current = statement();
    sqlite3_stmt *handle = current ? current->statement() : nullptr;
    if (!handle || index < 0 || index >= sqlite3_column_count(handle)) return nullptr;
    return handle;
}

int KLResultSet::intForColumnIndex(int index) const {
    sqlite3_stmt *handle = columnHandle(index);
    // SQLite returns the low 32 bits of a larger integer: a stored 4294967297 reads as 1. Use the
    // long long reader for such values.
    return handle ? sqlite3_column_int(handle, index) : 0;
}

long KLResultSet::longForColumnIndex(int index) const {
    // Narrows the value on platforms where long has 32 bits, such as Windows.
    return long(longLongIntForColumnIndex(index));
}

long long KLResultSet::longLongIntForColumnIndex(int index) const {
    sqlite3_stmt *handle = columnHandle(index);
    return handle ? sqlite3_column_int64(handle, index) : 0;
}

unsigned long long KLResultSet::unsignedLongLongIntForColumnIndex(int index) const {
    // Reinterprets the signed 64-bit value SQLite stores: -1 reads as 18446744073709551615, so
    // values above the signed maximum survive if they were stored by the same conversion.
    return static_cast<unsigned long long>(longLongIntForColumnIndex(index));
}

bool KLResultSet::boolForColumnIndex(int index) const {
    return intForColumnIndex(index) != 0;
}

double KLResultSet::doubleForColumnIndex(int index) const {
    sqlite3_stmt *handle = columnHandle(index);
    return handle ? sqlite3_column_double(handle, index) : 0.0;
}

QString KLResultSet::stringForColumnIndex(int index) const {
    const char *text = UTF8StringForColumnIndex(index);
    if (!text) return {};
    // The byte count is asked for after the text, so it is the length of the UTF-8 form. Passing
    // it keeps characters that follow an embedded zero byte.
    return QString::fromUtf8(text, sqlite3_column_bytes(columnHandle(index), index));
}

// The pointer belongs to SQLite and ends with the next step, reset or close, or when the column is
// read as another type. Copy the text if it is needed longer.
const char *KLResultSet::UTF8StringForColumnIndex(int index) const {
    sqlite3_stmt *handle = columnHandle(index);
    if (!handle || sqlite3_column_type(handle, index) == SQLITE_NULL) return nullptr;
    return reinterpret_cast<const char *>(sqlite3_column_text(handle, index));
}

QByteArray KLResultSet::dataForColumnIndex(int index) const {
    sqlite3_stmt *handle = columnHandle(index);
    if (!handle || sqlite3_column_type(handle, index) == SQLITE_NULL) return {};
    const void *bytes = sqlite3_column_blob(handle, index);
    // SQLite gives a null pointer for a zero-length blob, so it comes back as a null array, just
    // like NULL; dataNoCopyForColumnIndex keeps the two apart.
    if (!bytes) return {};
    return QByteArray(static_cast<const char *>(bytes), sqlite3_column_bytes(handle, index));
}

QByteArray KLResultSet::dataNoCopyForColumnIndex(int index) const {
    sqlite3_stmt *handle = columnHandle(index);
    if (!handle || sqlite3_column_type(handle, index) == SQLITE_NULL) return {};
    const void *bytes = sqlite3_column_blob(handle, index);
    static const char empty[1] = {0};
    // A non-null array of length 0 marks an empty blob, while NULL gave a null array above. The
    // buffer is static because fromRawData does not copy it.
    if (!bytes) return QByteArray::fromRawData(empty, 0);
    // The array points into SQLite's memory and is valid only while the row is current; a deep
    // copy is needed to keep it.
    return QByteArray::fromRawData(static_cast<const char *>(bytes), sqlite3_column_bytes(handle, index));
}

QDateTime KLResultSet::dateForColumnIndex(int index) const {
    sqlite3_stmt *handle = columnHandle(index);
    if (!handle || sqlite3_column_type(handle, index) == SQLITE_NULL) return {};
    // With a formatter on the connection the column is read as text; without one it is a number of
    // seconds since the Unix epoch, in UTC.
    if (parentDB_ && parentDB_->hasDateFormatter())
        return parentDB_->dateFromString(stringForColumnIndex(index));
    const double seconds = doubleForColumnIndex(index);
    // Rounded, not truncated: 1.005 * 1000.0 comes out slightly below 1005 in binary floating
    // point and would lose a millisecond.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

QVariant KLResultSet::objectForColumnIndex(int index) const {
    sqlite3_stmt *handle = columnHandle(index);
    // An invalid variant means the column does not exist or the set is closed; SQL NULL gives
    // KLNullValue() instead, so callers can tell them apart.
    if (!handle) return {};
    QVariant value;
    switch (sqlite3_column_type(handle, index)) {
    case SQLITE_BLOB: {
        const QByteArray data = dataForColumnIndex(index);
        if (!data.isNull()) value = data;
        break;
    }
    case SQLITE_FLOAT:
        value = QVariant(doubleForColumnIndex(index));
        break;
    case SQLITE_INTEGER:
        value = QVariant(longLongIntForColumnIndex(index));
        break;
    // Takes text and also SQL NULL, for which the string is null and value stays invalid until the
    // return replaces it.
    default: {
        const QString text = stringForColumnIndex(index);
        if (!text.isNull()) value = text;
        break;
    }
    }
    return value.isValid() ? value : KLNullValue();
}

bool KLResultSet::columnIndexIsNull(int index) const {
    return typeForColumnIndex(index) == SQLITE_NULL;
}

int KLResultSet::typeForColumnIndex(int index) const {
    sqlite3_stmt *handle = columnHandle(index);
    // A missing column reports SQLITE_NULL, so columnIndexIsNull is true for it as well.
    return handle ? sqlite3_column_type(handle, index) : SQLITE_NULL;
}

QString KLResultSet::columnNameForIndex(int index) const {
    sqlite3_stmt *handle = columnHandle(index);
    return handle ? QString::fromUtf8(sqlite3_column_name(handle, index)) : QString();
}

// ---- Columns by name

const QHash<QString, int> &KLResultSet::columnNameToIndexMap() const {
    // Built on the first lookup and reused for later rows. Keys are lower case, and a repeated
    // name keeps its last index: columns Id, name, ID give id = 2 and name = 1.
    if (!columnNameToIndexMap_) {
        QHash<QString, int> map;
        const int count = columnCount();
        for (int i = 0; i < count; ++i)
            map.insert(columnNameForIndex(i).toLower(), i);
        columnNameToIndexMap_ = std::move(map);
    }
    return *columnNameToIndexMap_;
}

int KLResultSet::columnIndexForName(const QString &columnName) const {
    const QString name = columnName.toLower();
    const auto &map = columnNameToIndexMap();
    const auto found = map.constFind(name);
    if (found != map.constEnd()) return *found;
    ns::log(QStringLiteral("Warning: I could not find the column named '%1'.").arg(name));
    return -1;
}

// Like the other readers by name, an unknown column logs a warning and yields the same default as
// a bad index, here 0.
int KLResultSet::intForColumn(const QString &columnName) const {
    return intForColumnIndex(columnIndexForName(columnName));
}

long KLResultSet::longForColumn(const QString &columnName) const {
    return longForColumnIndex(columnIndexForName(columnName));
}

long long KLResultSet::longLongIntForColumn(const QString &columnName) const {
    return longLongIntForColumnIndex(columnIndexForName(columnName));
}

unsigned long long KLResultSet::unsignedLongLongIntForColumn(const QString &columnName) const {
    return unsignedLongLongIntForColumnIndex(columnIndexForName(columnName));
}

bool KLResultSet::boolForColumn(const QString &columnName) const {
    return boolForColumnIndex(columnIndexForName(columnName));
}

double KLResultSet::doubleForColumn(const QString &columnName) const {
    return doubleForColumnIndex(columnIndexForName(columnName));
}

QString KLResultSet::stringForColumn(const QString &columnName) const {
    return stringForColumnIndex(columnIndexForName(columnName));
}

const char *KLResultSet::UTF8StringForColumn(const QString &columnName) const {
    return UTF8StringForColumnIndex(columnIndexForName(columnName));
}

const char *KLResultSet::UTF8StringForColumnName(const QString &columnName) const {
    return UTF8StringForColumn(columnName);
}

QByteArray KLResultSet::dataForColumn(const QString &columnName) const {
    return dataForColumnIndex(columnIndexForName(columnName));
}

QByteArray KLResultSet::dataNoCopyForColumn(const QString &columnName) const {
    return dataNoCopyForColumnIndex(columnIndexForName(columnName));
}

QDateTime KLResultSet::dateForColumn(const QString &columnName) const {
    return dateForColumnIndex(columnIndexForName(columnName));
}

QVariant KLResultSet::objectForColumn(const QString &columnName) const {
    return objectForColumnIndex(columnIndexForName(columnName));
}

QVariant KLResultSet::objectForColumnName(const QString &columnName) const {
    return objectForColumn(columnName);
}

bool KLResultSet::columnIsNull(const QString &columnName) const {
    return columnIndexIsNull(columnIndexForName(columnName));
}

int KLResultSet::typeForColumn(const QString &columnName) const {
    return typeForColumnIndex(columnIndexForName(columnName));
}

// ---- Whole rows

namespace {
bool hasCurrentRow(const std::shared_ptr<KLStatement> &statement) {
    // sqlite3_data_count is 0 before the first step and after the last row, whereas
    // sqlite3_column_count would still give the statement's width.
    if (statement && statement->statement() && sqlite3_data_count(statement->statement()) > 0) return true;
    ns::log("Warning: There seem to be no columns in this set.");
    return false;
}
} // namespace

// Keys keep the column names as SQLite reports them, and of two equal names the later column's
// value stays. Without a current row there is no map at all, not an empty one.
std::optional<QVariantMap> KLResultSet::resultDictionary() const {
    if (!hasCurrentRow(statement())) return std::nullopt;
    QVariantMap row;
    const int count = columnCount();
    for (int i = 0; i < count; ++i)
        row.insert(columnNameForIndex(i), objectForColumnIndex(i));
    return row;
}

std::optional<QVariantMap> KLResultSet::resultDict() const {
    if (!hasCurrentRow(statement())) return std::nullopt;
    QVariantMap row;
    const auto &map = columnNameToIndexMap();
    // Goes through the lookup map, so keys are lower case, unlike those of resultDictionary.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        row.insert(it.key(), objectForColumnName(it.key()));
    return row;
}

void KLResultSet::kvcMagic(const std::map<QString, std::function<void(const QString &)>> &setters) const {
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        const char *text = UTF8StringForColumnIndex(i);
        // NULL columns call no setter, so the target keeps whatever value it had before.
        if (!text) continue;
        // Matches the exact case of the column name, unlike columnIndexForName: a setter for
        // "name" is not called for a column "Name".
        const auto setter = setters.find(columnNameForIndex(i));
        if (setter != setters.end() && setter->second) setter->second(QString::fromUtf8(text));
    }
}

// ---- Binding anew

bool KLResultSet::bindWithArray(const QVariantList *array, const QVariantMap *orDictionary) {
    const auto current = statement();
    if (!current || !current->statement() || !parentDB_) return false;
    // SQLite refuses new bindings on a statement that has been stepped and not reset. The reset
    // also returns to the start, so the next step gives the first row for the new values.
    sqlite3_reset(current->statement());
    if (parentDB_->bindStatement(current->statement(), array, orDictionary)) return true;
    // A statement whose binding failed is finalised and never stepped again.
    current->close();
    return false;
}

bool KLResultSet::bindWithArray(const QVariantList &array) {
    return bindWithArray(&array, nullptr);
}

bool KLResultSet::bindWithDictionary(const QVariantMap &dictionary) {
    return bindWithArray(nullptr, &dictionary);
}

// ---- Accessors

QString KLResultSet::query() const {
    std::lock_guard lock(propertyMutex_);
    return query_;
}

void KLResultSet::setQuery(const QString &query) {
    std::lock_guard lock(propertyMutex_);
    query_ = query;
}

// Hands out a shared reference, so the KLStatement object outlives the lock even if close()
// empties statement_ meanwhile.
std::shared_ptr<KLStatement> KLResultSet::statement() const {
    std::lock_guard lock(propertyMutex_);
    return statement_;
}

void KLResultSet::setStatement(std::shared_ptr<KLStatement> statement) {
    std::lock_guard lock(propertyMutex_);
    statement_ = std::move(statement);
}
