#pragma once

#include "ns/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>

class KLDatabase;
class KLStatement;

// A cursor over the rows of one prepared statement, handed out by KLDatabase's queries. Column indexes
// start at 0; an index outside the columns counts as absent and reads as 0, nil or NULL. Holds its
// connection until it is closed (by the caller, by itself at the end when shouldAutoClose is set, by
// the connection, or when destroyed).
class KLResultSet {
public:
    // Only the connection's query core makes result sets. A statement already in use is a programming
    // error (std::logic_error).
    static std::shared_ptr<KLResultSet>
    resultSetWithStatement(const std::shared_ptr<KLStatement> &statement,
                           const std::shared_ptr<KLDatabase> &usingParentDatabase, bool shouldAutoClose);
    ~KLResultSet();
    KLResultSet(const KLResultSet &) = delete;
    KLResultSet &operator=(const KLResultSet &) = delete;

    void close();

    // ---- Stepping
    bool next();
    bool nextWithError(ns::Error *error);
    // True when the step answered done.
    bool step();
    bool stepWithError(ns::Error *error);
    int internalStepWithError(ns::Error *error);
    bool hasAnotherRow() const;

    // ---- Columns of the current row by index
    int columnCount() const;
    int intForColumnIndex(int index) const;
    long longForColumnIndex(int index) const;
    long long longLongIntForColumnIndex(int index) const;
    unsigned long long unsignedLongLongIntForColumnIndex(int index) const;
    bool boolForColumnIndex(int index) const;
    double doubleForColumnIndex(int index) const;
    // A null QString for an absent column or NULL.
    QString stringForColumnIndex(int index) const;
    // SQLite's own text, valid until the next step, reset or close; nullptr for absent or NULL.
    const char *UTF8StringForColumnIndex(int index) const;
    // A null QByteArray for an absent column, NULL or a zero-length blob.
    QByteArray dataForColumnIndex(int index) const;
    // Points into SQLite's buffer (no copy), valid until the next step, reset or close; empty (not
    // null) data for a zero-length blob.
    QByteArray dataNoCopyForColumnIndex(int index) const;
    // An invalid date for an absent column or NULL.
    QDateTime dateForColumnIndex(int index) const;
    // An invalid QVariant for an absent column; KLNullValue() for NULL and zero-length blobs; else the
    // blob, the double, the 64-bit integer or the text.
    QVariant objectForColumnIndex(int index) const;
    bool columnIndexIsNull(int index) const;
    int typeForColumnIndex(int index) const;
    QString columnNameForIndex(int index) const;
    QVariant operator[](int index) const { return objectForColumnIndex(index); }

    // ---- The same by column name (case-insensitive)
    int columnIndexForName(const QString &columnName) const;
    int intForColumn(const QString &columnName) const;
    long longForColumn(const QString &columnName) const;
    long long longLongIntForColumn(const QString &columnName) const;
    unsigned long long unsignedLongLongIntForColumn(const QString &columnName) const;
    bool boolForColumn(const QString &columnName) const;
    double doubleForColumn(const QString &columnName) const;
    QString stringForColumn(const QString &columnName) const;
    const char *UTF8StringForColumn(const QString &columnName) const;
    const char *UTF8StringForColumnName(const QString &columnName) const;
    QByteArray dataForColumn(const QString &columnName) const;
    QByteArray dataNoCopyForColumn(const QString &columnName) const;
    QDateTime dateForColumn(const QString &columnName) const;
    QVariant objectForColumn(const QString &columnName) const;
    QVariant objectForColumnName(const QString &columnName) const;
    bool columnIsNull(const QString &columnName) const;
    int typeForColumn(const QString &columnName) const;
    QVariant operator[](const QString &columnName) const { return objectForColumn(columnName); }

    // ---- Whole rows (nothing, with a warning, when there is no current row)
    std::optional<QVariantMap> resultDictionary() const;
    std::optional<QVariantMap> resultDict() const;
    // For each column whose text is not NULL and whose name (as SQLite gives it) is a key of
    // `setters`, calls that setter with the column's text. Columns name only keys the caller lists.
    void kvcMagic(const std::map<QString, std::function<void(const QString &)>> &setters) const;

    // ---- Binding anew to run the statement again
    bool bindWithArray(const QVariantList *array, const QVariantMap *orDictionary);
    bool bindWithArray(const QVariantList &array);
    bool bindWithDictionary(const QVariantMap &dictionary);

    // ---- Accessors
    const std::shared_ptr<KLDatabase> &parentDB() const { return parentDB_; }
    void setParentDB(std::shared_ptr<KLDatabase> db) { parentDB_ = std::move(db); }
    QString query() const;
    void setQuery(const QString &query);
    std::shared_ptr<KLStatement> statement() const;
    void setStatement(std::shared_ptr<KLStatement> statement);
    bool shouldAutoClose() const { return shouldAutoClose_; }
    void setShouldAutoClose(bool on) { shouldAutoClose_ = on; }
    const QHash<QString, int> &columnNameToIndexMap() const;

private:
    KLResultSet() = default;
    // The handle when the index names a column of the statement, else nullptr.
    sqlite3_stmt *columnHandle(int index) const;

    mutable std::optional<QHash<QString, int>> columnNameToIndexMap_;
    bool shouldAutoClose_ = false;
    std::shared_ptr<KLDatabase> parentDB_;
    mutable std::mutex propertyMutex_;
    QString query_;
    std::shared_ptr<KLStatement> statement_;
};
