// Transactions, savepoints, write-ahead-log checkpoints, batch SQL and SQL functions of a connection.
#include "database/KLDatabase.h"

#include "ns/Log.h"

#include <atomic>
#include <exception>
#include <stdexcept>

namespace {

// Savepoint names of inSavePoint only have to differ within one connection, but connections are used
// from several threads at once, so the process-wide counter is atomic.
std::atomic<long> savePointCounter{0};

// Prepares a savepoint name to stand between single quotes, since a name cannot be a bound
// parameter. A null name is a caller's mistake and throws, so the savepoint methods can throw as
// well as return false.
QString quotedName(const QString &name) {
    if (name.isNull()) throw std::invalid_argument("Invalid parameter not satisfying: name");
    QString quoted = name;
    return quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace

// The plain form is the strictest: while it is open no other connection can write, and outside
// write-ahead-log mode none can read either.
bool KLDatabase::beginTransaction() {
    return beginExclusiveTransaction();
}

bool KLDatabase::beginExclusiveTransaction() {
    const bool ok = executeUpdate("begin exclusive transaction");
    // The flag changes only when the statement succeeds. A "begin" run through executeStatements
    // does not set it.
    if (ok) isInTransaction_ = true;
    return ok;
}

// Takes no lock yet; the first read or write does, so a busy database can show up at a later
// statement instead of here.
bool KLDatabase::beginDeferredTransaction() {
    const bool ok = executeUpdate("begin deferred transaction");
    if (ok) isInTransaction_ = true;
    return ok;
}

// Takes the write lock at once but lets other connections go on reading.
bool KLDatabase::beginImmediateTransaction() {
    const bool ok = executeUpdate("begin immediate transaction");
    if (ok) isInTransaction_ = true;
    return ok;
}

bool KLDatabase::commit() {
    const bool ok = executeUpdate("commit transaction");
    // A commit that fails, for example because the database is busy, leaves the flag set; it can
    // be tried again or rolled back.
    if (ok) isInTransaction_ = false;
    return ok;
}

bool KLDatabase::rollback() {
    const bool ok = executeUpdate("rollback transaction");
    if (ok) isInTransaction_ = false;
    return ok;
}

// Outside a transaction SQLite opens one for the savepoint; isInTransaction_ is not set here for
// it.
bool KLDatabase::startSavePointWithName(const QString &name, ns::Error *error) {
    const QString sql = QStringLiteral("savepoint '%1';").arg(quotedName(name));
    return executeUpdateWithErrorAndArguments(sql, error, nullptr, nullptr);
}

// Keeps the changes and hands them to the enclosing savepoint or transaction, also ending
// savepoints started after this one. Releasing an outermost savepoint that opened the transaction
// commits.
bool KLDatabase::releaseSavePointWithName(const QString &name, ns::Error *error) {
    const QString sql = QStringLiteral("release savepoint '%1';").arg(quotedName(name));
    return executeUpdateWithErrorAndArguments(sql, error, nullptr, nullptr);
}

// Undoes the changes made since the savepoint but leaves it open, so a release is still needed
// afterwards.
bool KLDatabase::rollbackToSavePointWithName(const QString &name, ns::Error *error) {
    const QString sql = QStringLiteral("rollback transaction to savepoint '%1';").arg(quotedName(name));
    return executeUpdateWithErrorAndArguments(sql, error, nullptr, nullptr);
}

// Runs the block between starting and releasing a savepoint of its own. An empty result means
// success, also when the block asked for a rollback that worked. Calls can be nested, as each one
// takes a new name.
std::optional<ns::Error> KLDatabase::inSavePoint(const std::function<void(bool *rollback)> &block) {
    // fetch_add returns the old number and raises it in one step, so two threads cannot get the
    // same name; the first is dbSavePoint0.
    const QString name = QStringLiteral("dbSavePoint%1").arg(savePointCounter.fetch_add(1));
    std::optional<ns::Error> result;
    ns::Error error;
    // Without a savepoint there would be nothing to roll back to, so the block does not run.
    if (!startSavePointWithName(name, &error)) return error;
    bool shouldRollback = false;
    if (block) block(&shouldRollback);
    // The rollback must come before the release, which would otherwise keep the changes. The
    // release follows in either case because the rollback leaves the savepoint open. If both fail,
    // the release's error is the one returned.
    if (shouldRollback && !rollbackToSavePointWithName(name, &error)) result = error;
    if (!releaseSavePointWithName(name, &error)) result = error;
    return result;
}

bool KLDatabase::checkpoint(int mode, ns::Error *error) {
    return checkpoint(mode, QString(), nullptr, nullptr, error);
}

bool KLDatabase::checkpoint(int mode, const QString &name, ns::Error *error) {
    return checkpoint(mode, name, nullptr, nullptr, error);
}

// A null name checkpoints all attached databases. Both counters may be null when the caller does
// not want them.
bool KLDatabase::checkpoint(int mode, const QString &name, int *logFrameCount, int *checkpointCount,
                            ns::Error *error) {
    if (!databaseExists()) {
        if (error) *error = lastError();
        return false;
    }
    const QByteArray utf8 = name.toUtf8();
    const int rc = sqlite3_wal_checkpoint_v2(db_, name.isNull() ? nullptr : utf8.constData(), mode,
                                             logFrameCount, checkpointCount);
    if (rc == SQLITE_OK) return true;
    // Filled before crashIfAsked, which comes last so that the error and the log line are already
    // written.
    if (error) *error = lastError();
    if (logsErrors_) ns::log(lastErrorMessage());
    crashIfAsked(lastErrorMessage());
    return false;
}

// ---- Batch SQL

namespace {

// Hands one row to the caller's block. sqlite3_exec delivers values as text whatever their type,
// and a NULL as a null pointer. When two columns share a name, the later one replaces the earlier
// in the map. A nonzero answer from the block stops the batch, and executeStatements then returns
// false.
int KLDBExecuteBulkSQLCallback(void *context, int columns, char **values, char **names) {
    auto *block = static_cast<const KLDatabase::ResultBlock *>(context);
    if (!block || !*block) return 0;
    QVariantMap row;
    for (int i = 0; i < columns; ++i) {
        const QString name = QString::fromUtf8(names[i]);
        row.insert(name, values[i] ? QVariant(QString::fromUtf8(values[i])) : KLNullValue());
    }
    return (*block)(row);
}

} // namespace

bool KLDatabase::executeStatements(const QString &sql) {
    return executeStatements(sql, ResultBlock());
}

// Runs the statements in the text one after another up to the first failure; those before it keep
// their effect unless a transaction surrounds them. The block is passed by address, which is
// enough because sqlite3_exec returns only when all is done.
bool KLDatabase::executeStatements(const QString &sql, const ResultBlock &withResultBlock) {
    if (!databaseExists()) return false;
    const QByteArray utf8 = sql.toUtf8();
    char *errorMessage = nullptr;
    const int rc =
        sqlite3_exec(db_, utf8.constData(), withResultBlock ? &KLDBExecuteBulkSQLCallback : nullptr,
                     withResultBlock ? const_cast<ResultBlock *>(&withResultBlock) : nullptr, &errorMessage);
    if (errorMessage) {
        if (logsErrors_)
            ns::log(QStringLiteral("Error inserting batch: %1").arg(QString::fromUtf8(errorMessage)));
        // SQLite allocated the message, so its own function must free it, whether or not it was
        // logged.
        sqlite3_free(errorMessage);
    }
    return rc == SQLITE_OK;
}

// ---- SQL functions

namespace {

// The single entry point for the functions made here: the user data SQLite passes back says which
// block to run. A function that sets no result gives NULL.
void KLDBBlockSQLiteCallBackFunction(sqlite3_context *context, int argc, sqlite3_value **argv) {
    auto *block = static_cast<KLDatabase::FunctionBlock *>(sqlite3_user_data(context));
    if (!block || !*block) return;
    // An exception must not unwind through SQLite's C frames: it becomes the function's error.
    try {
        (*block)(context, argc, argv);
    } catch (const std::exception &e) {
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "exception in SQL function", -1);
    }
}

} // namespace

void KLDatabase::makeFunctionNamed(const QString &name, int arguments, FunctionBlock block) {
    // SQLite keeps only the raw pointer, so the block must live as long as it can be called. Held
    // through a unique_ptr, it keeps its address when the container grows.
    openFunctions_.push_back(std::make_unique<FunctionBlock>(std::move(block)));
    if (!db_) return;
    sqlite3_create_function(db_, name.toUtf8().constData(), arguments, SQLITE_UTF8,
                            openFunctions_.back().get(), &KLDBBlockSQLiteCallBackFunction, nullptr, nullptr);
}

// SQLite takes the number as the exact count of arguments, not as an upper limit; -1 accepts any
// count.
void KLDatabase::makeFunctionNamedMaximumArguments(const QString &name, int maximumArguments,
                                                   FunctionBlock withBlock) {
    makeFunctionNamed(name, maximumArguments, std::move(withBlock));
}

// Ask for the type before reading the value in another form, since such a read may convert it in
// place.
int KLDatabase::valueType(sqlite3_value *value) {
    return sqlite3_value_type(value);
}

int KLDatabase::valueInt(sqlite3_value *value) {
    return sqlite3_value_int(value);
}

long long KLDatabase::valueLong(sqlite3_value *value) {
    return sqlite3_value_int64(value);
}

double KLDatabase::valueDouble(sqlite3_value *value) {
    return sqlite3_value_double(value);
}

// The pointer is fetched before the size, because fetching it may convert the value. The bytes are
// copied, as SQLite's buffer lasts only for the function call. NULL and a zero-length blob both
// give an empty array.
QByteArray KLDatabase::valueData(sqlite3_value *value) {
    const void *bytes = sqlite3_value_blob(value);
    if (!bytes) return {};
    return QByteArray(static_cast<const char *>(bytes), sqlite3_value_bytes(value));
}

// The order matters here too: asking for the text first makes the byte count that of the UTF-8
// form.
QString KLDatabase::valueString(sqlite3_value *value) {
    const unsigned char *text = sqlite3_value_text(value);
    if (!text) return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(text), sqlite3_value_bytes(value));
}

void KLDatabase::resultNullInContext(sqlite3_context *context) {
    sqlite3_result_null(context);
}

void KLDatabase::resultInt(int value, sqlite3_context *context) {
    sqlite3_result_int(context, value);
}

void KLDatabase::resultLong(long long value, sqlite3_context *context) {
    sqlite3_result_int64(context, value);
}

void KLDatabase::resultDouble(double value, sqlite3_context *context) {
    sqlite3_result_double(context, value);
}

// SQLite copies the bytes, so the caller's data may go away at once. Empty data gives a
// zero-length blob, not NULL.
void KLDatabase::resultData(const QByteArray &data, sqlite3_context *context) {
    sqlite3_result_blob64(context, data.constData(), sqlite3_uint64(data.size()), SQLITE_TRANSIENT);
}

void KLDatabase::resultString(const QString &text, sqlite3_context *context) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text64(context, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

// SQLite takes its own copy of the message, so the local bytes may go.
void KLDatabase::resultError(const QString &message, sqlite3_context *context) {
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(context, utf8.constData(), int(utf8.size()));
}

// When a message is wanted as well, call resultError first: it sets the code back to the general
// SQLITE_ERROR.
void KLDatabase::resultErrorCode(int code, sqlite3_context *context) {
    sqlite3_result_error_code(context, code);
}

void KLDatabase::resultErrorNoMemoryInContext(sqlite3_context *context) {
    sqlite3_result_error_nomem(context);
}

// For a text or blob longer than SQLite's length limit; the calling statement fails with that
// error.
void KLDatabase::resultErrorTooBigInContext(sqlite3_context *context) {
    sqlite3_result_error_toobig(context);
}
