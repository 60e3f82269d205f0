#pragma once

#include "ns/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <string>
#include <type_traits>
#include <vector>

class KLDateFormatter;
class KLResultSet;
class KLStatement;

// Values given to and read from the database are QVariants: an invalid QVariant is "no value" (nil),
// and the null marker below (a valid QVariant holding std::nullptr_t, so isNull() is true) stands for
// an SQL NULL that a row or a caller gave explicitly.
QVariant KLNullValue();
bool KLIsNullValue(const QVariant &value);

// The kinds of value the variadic execute forms take: anything a QVariant holds, plus nullptr (no
// value) and C strings (UTF-8). Pointers are refused so that the error out-parameter and the
// argument-array overloads are never taken for a value, and so are whole lists and maps.
template <typename T>
concept KLDBArgument =
    (!std::is_pointer_v<std::decay_t<T>> || std::is_same_v<std::decay_t<T>, const char *> ||
     std::is_same_v<std::decay_t<T>, char *>)&&!std::is_same_v<std::decay_t<T>, QVariantList> &&
    !std::is_same_v<std::decay_t<T>, QVariantMap> && !std::is_same_v<std::decay_t<T>, QVariantHash>;

// One argument as the QVariant it is bound from; the exact number type is kept (it decides how the
// value is bound).
template <KLDBArgument T> QVariant KLDBValue(T &&value) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, QVariant>) {
        return value;
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        return QVariant();
    } else if constexpr (std::is_array_v<std::remove_reference_t<T>>) {
        // A character array is never null: its text ends at its first NUL, and never runs past the
        // array's end when it has none.
        constexpr size_t length = std::extent_v<std::remove_reference_t<T>>;
        return QVariant(QString::fromUtf8(value, qsizetype(qstrnlen(value, length))));
    } else if constexpr (std::is_same_v<D, const char *> || std::is_same_v<D, char *>) {
        return value ? QVariant(QString::fromUtf8(value)) : QVariant();
    } else if constexpr (std::is_same_v<D, std::string>) {
        return QVariant(QString::fromStdString(value));
    } else {
        return QVariant::fromValue(D(std::forward<T>(value)));
    }
}

template <KLDBArgument... Args> QVariantList KLDBArguments(Args &&...args) {
    return QVariantList{KLDBValue(std::forward<Args>(args))...};
}

// SQLite's busy handler: the first call of a wait answers "retry" at once, later calls sleep 50 to
// 99 ms and retry until the connection's maxBusyRetryTimeInterval has passed since the first call.
int KLDBDatabaseBusyHandler(void *database, int count);

// A connection to one SQLite database. Used from one thread at a time (KLDatabaseQueue serialises
// use from several). Always owned by a std::shared_ptr: the result sets it hands out keep it alive.
// Failures answer nullptr/false and, where an ns::Error* is taken, fill it with domain "KLDatabase",
// SQLite's primary result code and SQLite's message.
class KLDatabase : public std::enable_shared_from_this<KLDatabase> {
public:
    using CachedStatements = std::map<QString, std::vector<std::shared_ptr<KLStatement>>>;
    // A SQL function: receives SQLite's context and the arguments; reads and answers through the
    // value…/result… operations below.
    using FunctionBlock = std::function<void(sqlite3_context *context, int argc, sqlite3_value **argv)>;
    // Receives one row of executeStatements: column name → text (KLNullValue() for NULL); a non-zero
    // answer stops the run.
    using ResultBlock = std::function<int(const QVariantMap &row)>;

    // ---- Class-level values
    static QString KLDBUserVersion();
    static unsigned KLDBVersion();
    static QString sqliteLibVersion();
    static bool isSQLiteThreadSafe();
    // A date formatter for setDateFormat: the format, GMT, locale "en_US".
    static std::shared_ptr<KLDateFormatter> storeableDateFormat(const QString &format);

    // ---- Creating and opening
    // A null path (QString()) is an in-memory database, the empty string ("") a temporary database,
    // anything else a file path. Does not open.
    static std::shared_ptr<KLDatabase> databaseWithPath(const QString &path);
    static std::shared_ptr<KLDatabase> databaseWithURL(const QUrl &url);
    // An in-memory database.
    static std::shared_ptr<KLDatabase> database();
    explicit KLDatabase(const QString &path = QString());
    virtual ~KLDatabase();
    KLDatabase(const KLDatabase &) = delete;
    KLDatabase &operator=(const KLDatabase &) = delete;

    bool open();
    bool openWithFlags(int flags);
    bool openWithFlags(int flags, const QString &vfs);
    // Closes the open result sets, the cached statements and the connection. Always true.
    bool close();
    bool goodConnection();
    bool isOpen() const { return isOpen_; }
    void setIsOpen(bool open) { isOpen_ = open; }
    const QString &databasePath() const { return databasePath_; }
    QUrl databaseURL() const;
    QByteArray sqlitePath() const;
    sqlite3 *sqliteHandle() const { return db_; }
    bool interrupt();
    int limitFor(int category, int value);
    QString description() const;

    // ---- Executing SQL
    // Positional arguments, any number, bound exactly like the array form.
    template <KLDBArgument... Args>
    std::shared_ptr<KLResultSet> executeQuery(const QString &sql, Args &&...args) {
        return executeQuery(sql, KLDBArguments(std::forward<Args>(args)...));
    }
    std::shared_ptr<KLResultSet> executeQuery(const QString &sql, const QVariantList &withArgumentsInArray);
    std::shared_ptr<KLResultSet> executeQuery(const QString &sql, const QVariantMap &withParameterDictionary);
    std::shared_ptr<KLResultSet> executeQuery(const QString &sql, const QVariantList &values,
                                              ns::Error *error);
    // The format's conversions ("%@", "%d", "%ld", "%s", …) become "?" parameters bound from the values.
    template <KLDBArgument... Args>
    std::shared_ptr<KLResultSet> executeQueryWithFormat(const QString &format, Args &&...args) {
        return executeQueryWithFormatArguments(format, KLDBArguments(std::forward<Args>(args)...));
    }
    std::shared_ptr<KLResultSet> executeQueryWithFormatArguments(const QString &format,
                                                                 const QVariantList &values);
    // A result set that is not bound and does not close itself at the end (bind it with bindWithArray).
    std::shared_ptr<KLResultSet> prepare(const QString &sql);

    template <KLDBArgument... Args> bool executeUpdate(const QString &sql, Args &&...args) {
        return executeUpdate(sql, KLDBArguments(std::forward<Args>(args)...));
    }
    bool executeUpdate(const QString &sql, const QVariantList &withArgumentsInArray);
    bool executeUpdate(const QString &sql, const QVariantMap &withParameterDictionary);
    bool executeUpdate(const QString &sql, const QVariantList &values, ns::Error *error);
    template <KLDBArgument... Args>
    bool executeUpdateWithErrorAndBindings(const QString &sql, ns::Error *error, Args &&...args) {
        const QVariantList values = KLDBArguments(std::forward<Args>(args)...);
        return executeUpdateWithErrorAndArguments(sql, error, &values, nullptr);
    }
    template <KLDBArgument... Args> bool update(const QString &sql, ns::Error *error, Args &&...args) {
        return executeUpdateWithErrorAndBindings(sql, error, std::forward<Args>(args)...);
    }
    template <KLDBArgument... Args> bool executeUpdateWithFormat(const QString &format, Args &&...args) {
        return executeUpdateWithFormatArguments(format, KLDBArguments(std::forward<Args>(args)...));
    }
    bool executeUpdateWithFormatArguments(const QString &format, const QVariantList &values);

    // The update core: runs the query core with binding and steps once; true when SQLite answered done.
    bool executeUpdateWithErrorAndArguments(const QString &sql, ns::Error *error, const QVariantList *array,
                                            const QVariantMap *dictionary);
    // The query core. A dictionary takes precedence over the array.
    std::shared_ptr<KLResultSet> executeQueryWithArguments(const QString &sql, const QVariantList *array,
                                                           const QVariantMap *dictionary, bool shouldBind);

    // ---- Errors and switches
    QString lastErrorMessage() const;
    int lastErrorCode() const;
    int lastExtendedErrorCode() const;
    bool hadError() const;
    // The first statement that failed since the last reset (preparing, binding or stepping): its
    // result code, message and the system's errno. Lets a caller run many statements, check once and
    // report the cause rather than whatever failed after it.
    void resetFirstFailure() { firstFailure_.reset(); }
    const std::optional<ns::Error> &firstFailure() const { return firstFailure_; }
    void noteFailure(int code);
    // Records a failure that is not SQLite's (a row whose data could not be made), so that the save
    // writing it fails with that cause.
    void noteFailure(const ns::Error &failure) {
        if (!firstFailure_) firstFailure_ = failure;
    }
    ns::Error errorWithMessage(const QString &message) const;
    ns::Error lastError() const;
    long long lastInsertRowId();
    int changes();

    bool logsErrors() const { return logsErrors_; }
    void setLogsErrors(bool on) { logsErrors_ = on; }
    bool crashOnErrors() const { return crashOnErrors_; }
    void setCrashOnErrors(bool on) { crashOnErrors_ = on; }
    bool traceExecution() const { return traceExecution_; }
    void setTraceExecution(bool on) { traceExecution_ = on; }
    bool checkedOut() const { return checkedOut_; }
    void setCheckedOut(bool on) { checkedOut_ = on; }

    double maxBusyRetryTimeInterval() const { return maxBusyRetryTimeInterval_; }
    void setMaxBusyRetryTimeInterval(double seconds);
    double startBusyRetryTime() const { return startBusyRetryTime_; }
    void setStartBusyRetryTime(double seconds) { startBusyRetryTime_ = seconds; }
    // Obsolete: log and do nothing (the getter answers -1).
    int busyRetryTimeout();
    void setBusyRetryTimeout(int timeout);

    bool hasOpenResultSets() const { return !openResultSets_.empty(); }
    void closeOpenResultSets();
    void resultSetDidClose(KLResultSet *resultSet);
    // The open check of every execute call; logs "The KLDatabase … is not open." when closed.
    bool databaseExists();
    void warnInUse();
    bool isExecutingStatement() const { return isExecutingStatement_; }
    void setIsExecutingStatement(bool executing) { isExecutingStatement_ = executing; }

    // ---- Dates
    void setDateFormat(std::shared_ptr<KLDateFormatter> format) { dateFormat_ = std::move(format); }
    const std::shared_ptr<KLDateFormatter> &dateFormat() const { return dateFormat_; }
    bool hasDateFormatter() const { return dateFormat_ != nullptr; }
    // Invalid date / null string when no formatter is set.
    QDateTime dateFromString(const QString &text) const;
    QString stringFromDate(const QDateTime &date) const;

    // ---- Statement cache
    bool shouldCacheStatements() const { return shouldCacheStatements_; }
    void setShouldCacheStatements(bool on);
    const std::optional<CachedStatements> &cachedStatements() const { return cachedStatements_; }
    void setCachedStatements(std::optional<CachedStatements> statements) {
        cachedStatements_ = std::move(statements);
    }
    std::shared_ptr<KLStatement> cachedStatementForQuery(const QString &query) const;
    // A null query is a programming error (std::invalid_argument).
    void setCachedStatement(const std::shared_ptr<KLStatement> &statement, const QString &forQuery);
    void clearCachedStatements();

    // ---- Binding
    // SQLite's result code of binding one value at a 1-based index.
    int bindObject(const QVariant &object, int toColumn, sqlite3_stmt *inStatement);
    // Binds every parameter of the statement from the dictionary (by ":name") or positionally from the
    // array. On failure logs, clears isExecutingStatement and answers false; the caller finalises the
    // statement it owns.
    bool bindStatement(sqlite3_stmt *statement, const QVariantList *withArgumentsInArray,
                       const QVariantMap *orDictionary);
    // Turns a printf-like format into SQL with "?" parameters and the values to bind. False (with a log
    // line) when the format asks for more values than given.
    bool extractSQL(const QString &sql, const QVariantList &argumentsList, QString *intoString,
                    QVariantList *arguments) const;

    // ---- Transactions and savepoints
    bool beginTransaction();
    bool beginExclusiveTransaction();
    bool beginDeferredTransaction();
    bool beginImmediateTransaction();
    bool commit();
    bool rollback();
    bool inTransaction() const { return isInTransaction_; }
    bool isInTransaction() const { return isInTransaction_; }
    bool startSavePointWithName(const QString &name, ns::Error *error = nullptr);
    bool releaseSavePointWithName(const QString &name, ns::Error *error = nullptr);
    bool rollbackToSavePointWithName(const QString &name, ns::Error *error = nullptr);
    // Runs the block inside a savepoint named dbSavePoint<n>; rolls back when the block sets the flag.
    // Answers the error of the last failing step, or nothing.
    std::optional<ns::Error> inSavePoint(const std::function<void(bool *rollback)> &block);
    bool checkpoint(int mode, ns::Error *error = nullptr);
    bool checkpoint(int mode, const QString &name, ns::Error *error = nullptr);
    bool checkpoint(int mode, const QString &name, int *logFrameCount, int *checkpointCount,
                    ns::Error *error = nullptr);

    // ---- Batch SQL
    bool executeStatements(const QString &sql);
    bool executeStatements(const QString &sql, const ResultBlock &withResultBlock);

    // ---- SQL functions
    // argumentCount -1 takes any number of arguments.
    void makeFunctionNamed(const QString &name, int arguments, FunctionBlock block);
    // The same operation under its older name.
    void makeFunctionNamedMaximumArguments(const QString &name, int maximumArguments,
                                           FunctionBlock withBlock);
    static int valueType(sqlite3_value *value);
    static int valueInt(sqlite3_value *value);
    static long long valueLong(sqlite3_value *value);
    static double valueDouble(sqlite3_value *value);
    static QByteArray valueData(sqlite3_value *value);
    static QString valueString(sqlite3_value *value);
    static void resultNullInContext(sqlite3_context *context);
    static void resultInt(int value, sqlite3_context *context);
    static void resultLong(long long value, sqlite3_context *context);
    static void resultDouble(double value, sqlite3_context *context);
    static void resultData(const QByteArray &data, sqlite3_context *context);
    static void resultString(const QString &text, sqlite3_context *context);
    static void resultError(const QString &message, sqlite3_context *context);
    static void resultErrorCode(int code, sqlite3_context *context);
    static void resultErrorNoMemoryInContext(sqlite3_context *context);
    static void resultErrorTooBigInContext(sqlite3_context *context);

    // ---- Additions: single values of the first row's column 0 (nothing when no row or an error)
    template <KLDBArgument... Args> QString stringForQuery(const QString &sql, Args &&...args) {
        return stringForQuery(sql, KLDBArguments(std::forward<Args>(args)...));
    }
    template <KLDBArgument... Args> int intForQuery(const QString &sql, Args &&...args) {
        return intForQuery(sql, KLDBArguments(std::forward<Args>(args)...));
    }
    template <KLDBArgument... Args> long long longForQuery(const QString &sql, Args &&...args) {
        return longForQuery(sql, KLDBArguments(std::forward<Args>(args)...));
    }
    template <KLDBArgument... Args> bool boolForQuery(const QString &sql, Args &&...args) {
        return boolForQuery(sql, KLDBArguments(std::forward<Args>(args)...));
    }
    template <KLDBArgument... Args> double doubleForQuery(const QString &sql, Args &&...args) {
        return doubleForQuery(sql, KLDBArguments(std::forward<Args>(args)...));
    }
    template <KLDBArgument... Args> QByteArray dataForQuery(const QString &sql, Args &&...args) {
        return dataForQuery(sql, KLDBArguments(std::forward<Args>(args)...));
    }
    template <KLDBArgument... Args> QDateTime dateForQuery(const QString &sql, Args &&...args) {
        return dateForQuery(sql, KLDBArguments(std::forward<Args>(args)...));
    }
    QString stringForQuery(const QString &sql, const QVariantList &arguments);
    int intForQuery(const QString &sql, const QVariantList &arguments);
    long long longForQuery(const QString &sql, const QVariantList &arguments);
    bool boolForQuery(const QString &sql, const QVariantList &arguments);
    double doubleForQuery(const QString &sql, const QVariantList &arguments);
    QByteArray dataForQuery(const QString &sql, const QVariantList &arguments);
    QDateTime dateForQuery(const QString &sql, const QVariantList &arguments);

    bool tableExists(const QString &tableName);
    std::shared_ptr<KLResultSet> getSchema();
    std::shared_ptr<KLResultSet> getTableSchema(const QString &tableName);
    bool columnExists(const QString &columnName, const QString &inTableWithName);
    uint32_t applicationID();
    void setApplicationID(uint32_t identifier);
    QString applicationIDString();
    void setApplicationIDString(const QString &string);
    uint32_t userVersion();
    void setUserVersion(uint32_t version);
    // Prepares (and finalises) the SQL without running it. Errors use the domain "NSCocoaErrorDomain".
    bool validateSQL(const QString &sql, ns::Error *error = nullptr);

private:
    friend class KLResultSet;
    friend int KLDBDatabaseBusyHandler(void *database, int count);

    // Logs the message and stops the process when crashOnErrors is set.
    void crashIfAsked(const QString &message) const;
    std::shared_ptr<KLResultSet> firstRowForQuery(const QString &sql, const QVariantList &arguments);
    void installBusyHandler();

    sqlite3 *db_ = nullptr;
    bool isExecutingStatement_ = false;
    double startBusyRetryTime_ = 0;
    std::set<KLResultSet *> openResultSets_;
    std::vector<std::unique_ptr<FunctionBlock>> openFunctions_;
    std::shared_ptr<KLDateFormatter> dateFormat_;
    bool shouldCacheStatements_ = false;
    bool traceExecution_ = false;
    // While an update binds and runs at once: large blobs are bound where the caller's values hold
    // them, not copied (see executeUpdateWithErrorAndArguments).
    bool bindBlobsInPlace_ = false;
    bool checkedOut_ = false;
    bool crashOnErrors_ = false;
    bool logsErrors_ = true;
    bool isOpen_ = false;
    bool isInTransaction_ = false;
    double maxBusyRetryTimeInterval_ = 2.0;
    std::optional<CachedStatements> cachedStatements_;
    std::optional<ns::Error> firstFailure_;
    QString databasePath_;
};

// Logs the message and stops the process: for misuse that the wrapper cannot recover from.
[[noreturn]] void KLDBAssertionFailure(const QString &message);
