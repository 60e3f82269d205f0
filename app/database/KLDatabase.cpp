/*
 * Opens and closes one SQLite connection, runs SQL on it and reports its errors. Query and update
 * calls all end in executeQueryWithArguments, which prepares or reuses a statement, binds it and
 * wraps it in a result set; updates then step that result set once. The connection must be open
 * first, and isExecutingStatement_ turns away a call made while another is in progress. Open
 * result sets are tracked by raw pointer and prepared statements may be cached by SQL text, so
 * close() releases both before it closes the handle.
 */
#include "database/KLDatabase.h"

#include "database/KLDateFormatter.h"
#include "database/KLResultSet.h"
#include "database/KLStatement.h"
#include "ns/Log.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

// Reads a monotonic clock, so a change of the system time cannot stretch or cut a busy wait. The
// value has no calendar meaning; use only the difference between two readings.
double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

QVariant KLNullValue() {
    return QVariant::fromValue(nullptr);
}

// Tests the type rather than isNull(), because an invalid QVariant also answers true to isNull()
// yet means "no value" here, not an explicit NULL.
bool KLIsNullValue(const QVariant &value) {
    return value.typeId() == QMetaType::Nullptr;
}

// The message is logged first because abort() ends the process without running destructors.
void KLDBAssertionFailure(const QString &message) {
    ns::log(message);
    std::abort();
}

// ---- Class-level values

QString KLDatabase::KLDBUserVersion() {
    return QStringLiteral("2.7.12");
}

// Packs the first three version components into four bits each, computed once. For "2.7.12" the
// number goes 2, then 2 * 16 + 7 = 39, then 39 * 16 + 12 = 636, which is 0x27C. Missing components
// count as 0.
unsigned KLDatabase::KLDBVersion() {
    static const unsigned version = [] {
        QStringList components = KLDBUserVersion().split('.');
        while (components.size() < 3)
            components.append("0");
        unsigned number = 0;
        for (int i = 0; i < 3; ++i) {
            unsigned component = components[i].toUInt();
            // Four bits hold at most 15; a larger component would spill into its neighbour's bits,
            // so it is logged and capped.
            if (component > 15) {
                ns::log("KLDBVersion is invalid: Please use KLDBUserVersion instead.");
                component = 15;
            }
            number = number << 4 | component;
        }
        return number;
    }();
    return version;
}

QString KLDatabase::sqliteLibVersion() {
    return QString::fromUtf8(sqlite3_libversion());
}

bool KLDatabase::isSQLiteThreadSafe() {
    return sqlite3_threadsafe() != 0;
}

std::shared_ptr<KLDateFormatter> KLDatabase::storeableDateFormat(const QString &format) {
    return std::make_shared<KLDateFormatter>(format, QTimeZone(0), QLocale("en_US"));
}

// ---- Creating and opening

std::shared_ptr<KLDatabase> KLDatabase::databaseWithPath(const QString &path) {
    return std::make_shared<KLDatabase>(path);
}

// An empty URL becomes a null path and so an in-memory database, not a temporary one.
std::shared_ptr<KLDatabase> KLDatabase::databaseWithURL(const QUrl &url) {
    return databaseWithPath(url.isEmpty() ? QString() : url.toLocalFile());
}

std::shared_ptr<KLDatabase> KLDatabase::database() {
    return databaseWithPath(QString());
}

// Aborts when SQLite was built without thread support, even before a database is opened.
KLDatabase::KLDatabase(const QString &path) : databasePath_(path) {
    if (!sqlite3_threadsafe()) KLDBAssertionFailure("sqlite3_threadsafe()");
}

KLDatabase::~KLDatabase() {
    close();
}

QUrl KLDatabase::databaseURL() const {
    if (databasePath_.isNull()) return {};
    return QUrl::fromLocalFile(databasePath_);
}

// The null test must come first: a null QString is also empty, so the other order would turn each
// in-memory database into a temporary one.
QByteArray KLDatabase::sqlitePath() const {
    if (databasePath_.isNull()) return QByteArrayLiteral(":memory:");
    if (databasePath_.isEmpty()) return QByteArray("");
    return QFile::encodeName(databasePath_);
}

QString KLDatabase::description() const {
    return QStringLiteral("<KLDatabase: 0x%1>").arg(quintptr(this), 0, 16);
}

bool KLDatabase::open() {
    return openWithFlags(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, QString());
}

bool KLDatabase::openWithFlags(int flags) {
    return openWithFlags(flags, QString());
}

// Opening an open connection succeeds at once and ignores the new flags and VFS. After a failure
// db_ normally still holds a handle, which lets lastErrorMessage() give SQLite's reason; isOpen_
// stays false, so execute calls are still refused.
bool KLDatabase::openWithFlags(int flags, const QString &vfs) {
    if (isOpen_) return true;
    // A handle left by an earlier failed open is released first.
    if (db_) close();
    // Kept in a local so that the bytes outlive the open call. A null name selects SQLite's
    // default VFS.
    const QByteArray vfsName = vfs.toUtf8();
    const int rc =
        sqlite3_open_v2(sqlitePath().constData(), &db_, flags, vfs.isNull() ? nullptr : vfsName.constData());
    if (rc != SQLITE_OK) {
        ns::log(QStringLiteral("error opening!: %1").arg(rc));
        return false;
    }
    // The interval may have been set before there was a handle, so the handler is installed on
    // each successful open.
    if (maxBusyRetryTimeInterval_ > 0) installBusyHandler();
    isOpen_ = true;
    return true;
}

// Statements go before the connection because sqlite3_close() answers SQLITE_BUSY while any is
// unfinalised. Calling this on a connection that was never opened does no harm.
bool KLDatabase::close() {
    clearCachedStatements();
    closeOpenResultSets();
    if (!db_) return true;

    bool triedFinalizingOpenStatements = false;
    for (;;) {
        const int rc = sqlite3_close(db_);
        if (rc == SQLITE_OK) break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // Leaked statements are finalised in one pass only; a second busy answer ends the loop
            // instead of retrying forever.
            if (triedFinalizingOpenStatements) break;
            triedFinalizingOpenStatements = true;
            bool finalizedOne = false;
            // Asking for the first statement each time is right, since finalising it removes it
            // from the connection's list.
            while (sqlite3_stmt *leaked = sqlite3_next_stmt(db_, nullptr)) {
                ns::log("Closing leaked statement");
                sqlite3_finalize(leaked);
                finalizedOne = true;
            }
            // Closing is tried again only if something was finalised. Otherwise the connection is
            // held by something else, such as an unfinished backup, and another try would get the
            // same answer.
            if (finalizedOne) continue;
        }
        ns::log(QStringLiteral("error closing!: %1").arg(rc));
        break;
    }
    db_ = nullptr;
    isOpen_ = false;
    return true;
}

// Preparing the query is the whole test: it makes SQLite read the schema, so a file that is not a
// database fails here. No row is stepped.
bool KLDatabase::goodConnection() {
    if (!isOpen_) return false;
    auto rs = executeQuery("select name from sqlite_master where type='table'");
    if (!rs) return false;
    rs->close();
    return true;
}

bool KLDatabase::interrupt() {
    if (!db_) return false;
    sqlite3_interrupt(db_);
    return true;
}

// Answers the previous limit. A negative value leaves the limit as it is, which makes this a read.
int KLDatabase::limitFor(int category, int value) {
    if (!db_) return -1;
    return sqlite3_limit(db_, category, value);
}

// ---- Busy handling

void KLDatabase::installBusyHandler() {
    if (!db_) return;
    if (maxBusyRetryTimeInterval_ > 0)
        sqlite3_busy_handler(db_, &KLDBDatabaseBusyHandler, this);
    else
        sqlite3_busy_handler(db_, nullptr, nullptr);
}

// Takes effect at once on an open connection; before that the value is just stored for
// openWithFlags. Zero or less removes the handler, so a lock is reported to the caller without
// waiting.
void KLDatabase::setMaxBusyRetryTimeInterval(double seconds) {
    maxBusyRetryTimeInterval_ = seconds;
    installBusyHandler();
}

int KLDBDatabaseBusyHandler(void *database, int count) {
    auto *self = static_cast<KLDatabase *>(database);
    // SQLite counts from 0 for each new wait, so this restarts the clock and an earlier wait does
    // not use up the time of this one.
    if (count == 0) {
        self->startBusyRetryTime_ = secondsNow();
        return 1;
    }
    // Time is checked before the sleep, so a wait can overrun slightly: with a 2.0 second limit, a
    // call at 1.95 seconds still sleeps up to 99 ms. The random length keeps waiting connections
    // from retrying in step.
    if (secondsNow() - self->startBusyRetryTime_ < self->maxBusyRetryTimeInterval_) {
        const int requested = QRandomGenerator::global()->bounded(50, 100);
        const int actual = sqlite3_sleep(requested);
        if (actual != requested)
            ns::log(
                QStringLiteral("WARNING: Requested sleep of %1 milliseconds, but SQLite returned %2. Maybe "
                               "SQLite wasn't built with HAVE_USLEEP=1?")
                    .arg(requested)
                    .arg(actual));
        return 1;
    }
    // Zero tells SQLite to give up, and the blocked call then fails with SQLITE_BUSY.
    return 0;
}

int KLDatabase::busyRetryTimeout() {
    ns::log(QStringLiteral("%1:%2").arg(__func__).arg(__LINE__));
    ns::log("KLDB: busyRetryTimeout no longer works, please use maxBusyRetryTimeInterval");
    return -1;
}

void KLDatabase::setBusyRetryTimeout(int) {
    ns::log(QStringLiteral("%1:%2").arg(__func__).arg(__LINE__));
    ns::log("KLDB: setBusyRetryTimeout does nothing, please use setMaxBusyRetryTimeInterval:");
}

// ---- Result sets

void KLDatabase::closeOpenResultSets() {
    // Keeps this connection alive while result sets drop their references to it.
    const auto self = weak_from_this().lock();
    // The loop erases from openResultSets_, which would invalidate an iterator over the set
    // itself, so it walks a copy.
    const auto copy = openResultSets_;
    for (KLResultSet *rs : copy) {
        rs->setParentDB(nullptr);
        rs->close();
        openResultSets_.erase(rs);
    }
}

// The set does not own its entries. Each result set must be removed before it is destroyed, or
// closeOpenResultSets would use a dangling pointer.
void KLDatabase::resultSetDidClose(KLResultSet *resultSet) {
    openResultSets_.erase(resultSet);
}

bool KLDatabase::databaseExists() {
    if (isOpen_) return true;
    const QString message = QStringLiteral("The KLDatabase %1 is not open.").arg(description());
    ns::log(message);
    if (crashOnErrors_) KLDBAssertionFailure(message);
    return false;
}

void KLDatabase::warnInUse() {
    const QString message = QStringLiteral("The KLDatabase %1 is currently in use.").arg(description());
    ns::log(message);
    if (crashOnErrors_) KLDBAssertionFailure(message);
}

void KLDatabase::crashIfAsked(const QString &message) const {
    if (crashOnErrors_) KLDBAssertionFailure(message);
}

// ---- Errors

QString KLDatabase::lastErrorMessage() const {
    // Without a handle SQLite would answer "out of memory"; say what is the matter instead.
    if (!db_) return QStringLiteral("The KLDatabase %1 is not open.").arg(description());
    return QString::fromUtf8(sqlite3_errmsg(db_));
}

// With no handle this answers SQLITE_MISUSE, so hadError() is true for a connection that was never
// opened.
int KLDatabase::lastErrorCode() const {
    if (!db_) return SQLITE_MISUSE;
    return sqlite3_errcode(db_);
}

int KLDatabase::lastExtendedErrorCode() const {
    if (!db_) return SQLITE_MISUSE;
    return sqlite3_extended_errcode(db_);
}

bool KLDatabase::hadError() const {
    const int code = lastErrorCode();
    // SQLITE_ROW (100) and SQLITE_DONE (101) report progress, not failure, so only codes from 1 to
    // 99 count.
    return code > SQLITE_OK && code < SQLITE_ROW;
}

// The code is read from the connection now, not stored with the message, so build the error before
// another SQLite call replaces it.
ns::Error KLDatabase::errorWithMessage(const QString &message) const {
    return ns::Error("KLDatabase", lastErrorCode(), message, {{ns::Error::LocalizedDescriptionKey, message}});
}

ns::Error KLDatabase::lastError() const {
    return errorWithMessage(lastErrorMessage());
}

// Keeps the first failure until resetFirstFailure(); later ones are dropped. Message, extended
// code and errno come from the connection's current state, so call this straight after the failing
// SQLite call.
void KLDatabase::noteFailure(int code) {
    if (firstFailure_ || code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) return;
    const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : lastErrorMessage();
    ns::Error failure("KLDatabase", code, message, {{ns::Error::LocalizedDescriptionKey, message}});
    if (db_) {
        failure.setUserInfoValue(QStringLiteral("KLDatabaseExtendedResultCode"),
                                 sqlite3_extended_errcode(db_));
        failure.setUserInfoValue(QStringLiteral("KLDatabaseSystemErrno"), sqlite3_system_errno(db_));
    }
    firstFailure_ = failure;
}

// Zero can mean three things: a statement is executing, there is no handle, or nothing has been
// inserted on this connection.
long long KLDatabase::lastInsertRowId() {
    if (isExecutingStatement_) {
        warnInUse();
        return 0;
    }
    isExecutingStatement_ = true;
    const long long rowId = db_ ? sqlite3_last_insert_rowid(db_) : 0;
    isExecutingStatement_ = false;
    return rowId;
}

int KLDatabase::changes() {
    if (isExecutingStatement_) {
        warnInUse();
        return 0;
    }
    isExecutingStatement_ = true;
    const int count = db_ ? sqlite3_changes(db_) : 0;
    isExecutingStatement_ = false;
    return count;
}

// ---- Dates

QDateTime KLDatabase::dateFromString(const QString &text) const {
    if (!dateFormat_) return {};
    return dateFormat_->dateFromString(text);
}

QString KLDatabase::stringFromDate(const QDateTime &date) const {
    if (!dateFormat_) return {};
    return dateFormat_->stringFromDate(date);
}

// ---- Statement cache

void KLDatabase::setShouldCacheStatements(bool on) {
    shouldCacheStatements_ = on;
    if (on && !cachedStatements_) cachedStatements_.emplace();
    if (!on) cachedStatements_.reset();
}

// Matches the exact SQL text, so a difference in case or spacing misses. One text can have several
// statements: while the first is in use by a result set, a second query gets nullptr here,
// prepares its own and adds it to the list.
std::shared_ptr<KLStatement> KLDatabase::cachedStatementForQuery(const QString &query) const {
    if (!cachedStatements_) return nullptr;
    const auto found = cachedStatements_->find(query);
    if (found == cachedStatements_->end()) return nullptr;
    for (const auto &statement : found->second)
        if (!statement->inUse() && statement->statement()) return statement;
    return nullptr;
}

void KLDatabase::setCachedStatement(const std::shared_ptr<KLStatement> &statement, const QString &forQuery) {
    if (forQuery.isNull()) throw std::invalid_argument("Invalid parameter not satisfying: query");
    statement->setQuery(forQuery);
    if (!cachedStatements_) cachedStatements_.emplace();
    auto &statements = (*cachedStatements_)[forQuery];
    if (std::find(statements.begin(), statements.end(), statement) == statements.end())
        statements.push_back(statement);
}

// Closes statements even when they are in use. The emptied map stays in place, so caching goes on
// afterwards.
void KLDatabase::clearCachedStatements() {
    if (!cachedStatements_) return;
    for (auto &[query, statements] : *cachedStatements_)
        for (auto &statement : statements)
            statement->close();
    cachedStatements_->clear();
}

// ---- Executing

std::shared_ptr<KLResultSet> KLDatabase::executeQueryWithArguments(const QString &sql,
                                                                   const QVariantList *array,
                                                                   const QVariantMap *dictionary,
                                                                   bool shouldBind) {
    if (!databaseExists()) return nullptr;
    if (isExecutingStatement_) {
        warnInUse();
        return nullptr;
    }
    // From here each way out must clear this flag, or every later query on this connection is
    // refused as in use.
    isExecutingStatement_ = true;
    if (traceExecution_) ns::log(QStringLiteral("%1 executeQuery: %2").arg(description(), sql));

    std::shared_ptr<KLStatement> statement;
    sqlite3_stmt *handle = nullptr;
    if (shouldCacheStatements_) {
        statement = cachedStatementForQuery(sql);
        if (statement) {
            // SQLite refuses to bind to a statement that has been stepped and not reset.
            statement->reset();
            handle = statement->statement();
        }
    }
    if (!statement) {
        const QByteArray utf8 = sql.toUtf8();
        // The tail pointer is not asked for, so only the first statement in the SQL is compiled
        // and any text after it is ignored.
        const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &handle, nullptr);
        if (rc != SQLITE_OK) {
            // Recorded before the logging and the possible abort, while the connection still
            // describes this failure.
            noteFailure(rc);
            const QString first =
                QStringLiteral("DB Error: %1 \"%2\"").arg(lastErrorCode()).arg(lastErrorMessage());
            if (logsErrors_) {
                ns::log(first);
                ns::log(QStringLiteral("DB Query: %1").arg(sql));
                ns::log(QStringLiteral("DB Path: %1").arg(databasePath_));
            }
            crashIfAsked(first);
            sqlite3_finalize(handle);
            isExecutingStatement_ = false;
            return nullptr;
        }
    }

    if (shouldBind && !bindStatement(handle, array, dictionary)) {
        // A statement object exists at this point only if it came from the cache; a new handle is
        // still bare and is finalised directly.
        if (statement) {
            // A cached statement whose binding failed is finalised and forgotten by the cache, so that
            // it is never handed out again.
            auto &cached = (*cachedStatements_)[sql];
            cached.erase(std::remove(cached.begin(), cached.end(), statement), cached.end());
            statement->close();
        } else {
            sqlite3_finalize(handle);
        }
        // The executing flag is not cleared here because bindStatement does so when it fails.
        return nullptr;
    }

    if (!statement) {
        statement = std::make_shared<KLStatement>(handle);
        if (shouldCacheStatements_ && !sql.isNull()) setCachedStatement(statement, sql);
    }

    // shared_from_this() throws std::bad_weak_ptr if the connection is not owned by a shared_ptr,
    // for example when it lives on the stack.
    auto rs = KLResultSet::resultSetWithStatement(statement, shared_from_this(), shouldBind);
    rs->setQuery(sql);
    openResultSets_.insert(rs.get());
    // Marks the statement as taken, so that the cache does not hand it to a second query while
    // this result set reads from it.
    statement->setUseCount(statement->useCount() + 1);
    isExecutingStatement_ = false;
    return rs;
}

bool KLDatabase::executeUpdateWithErrorAndArguments(const QString &sql, ns::Error *error,
                                                    const QVariantList *array,
                                                    const QVariantMap *dictionary) {
    // The values are bound and the statement run before this returns, while the caller's values are
    // alive: large blobs need no copy. The bindings are cleared after the run, so that the cached
    // statement keeps no pointer into them.
    bindBlobsInPlace_ = true;
    auto rs = executeQueryWithArguments(sql, array, dictionary, true);
    bindBlobsInPlace_ = false;
    if (!rs) {
        if (error) *error = lastError();
        return false;
    }
    // Only SQLITE_DONE counts as success, so SQL that yields a row, such as a SELECT, answers
    // false even though it ran.
    const bool done = rs->internalStepWithError(error) == SQLITE_DONE;
    if (const auto statement = rs->statement(); statement && statement->statement())
        sqlite3_clear_bindings(statement->statement());
    return done;
}

std::shared_ptr<KLResultSet> KLDatabase::executeQuery(const QString &sql,
                                                      const QVariantList &withArgumentsInArray) {
    return executeQueryWithArguments(sql, &withArgumentsInArray, nullptr, true);
}

std::shared_ptr<KLResultSet> KLDatabase::executeQuery(const QString &sql,
                                                      const QVariantMap &withParameterDictionary) {
    return executeQueryWithArguments(sql, nullptr, &withParameterDictionary, true);
}

// The error covers opening, preparing and binding only. No row has been stepped yet, so a failure
// while reading must be checked on the result set.
std::shared_ptr<KLResultSet> KLDatabase::executeQuery(const QString &sql, const QVariantList &values,
                                                      ns::Error *error) {
    auto rs = executeQueryWithArguments(sql, &values, nullptr, true);
    if (!rs && error) *error = lastError();
    return rs;
}

std::shared_ptr<KLResultSet> KLDatabase::prepare(const QString &sql) {
    return executeQueryWithArguments(sql, nullptr, nullptr, false);
}

// The values are bound, not pasted into the SQL, so a quote inside a string needs no escaping. If
// the format asks for too many values, nothing reaches SQLite and lastError() does not describe
// the failure.
std::shared_ptr<KLResultSet> KLDatabase::executeQueryWithFormatArguments(const QString &format,
                                                                         const QVariantList &values) {
    QString sql;
    QVariantList arguments;
    if (!extractSQL(format, values, &sql, &arguments)) return nullptr;
    return executeQuery(sql, arguments);
}

bool KLDatabase::executeUpdate(const QString &sql, const QVariantList &withArgumentsInArray) {
    return executeUpdateWithErrorAndArguments(sql, nullptr, &withArgumentsInArray, nullptr);
}

bool KLDatabase::executeUpdate(const QString &sql, const QVariantMap &withParameterDictionary) {
    return executeUpdateWithErrorAndArguments(sql, nullptr, nullptr, &withParameterDictionary);
}

bool KLDatabase::executeUpdate(const QString &sql, const QVariantList &values, ns::Error *error) {
    return executeUpdateWithErrorAndArguments(sql, error, &values, nullptr);
}

bool KLDatabase::executeUpdateWithFormatArguments(const QString &format, const QVariantList &values) {
    QString sql;
    QVariantList arguments;
    if (!extractSQL(format, values, &sql, &arguments)) return false;
    return executeUpdate(sql, arguments);
}
