#pragma once

#include <QString>
#include <mutex>
#include <sqlite3.h>

// One prepared SQLite statement. The handle is owned: it is finalised when the statement is closed or
// destroyed. A statement is shared by the result set that steps it and, while caching is on, by the
// connection's statement cache.
class KLStatement {
public:
    explicit KLStatement(sqlite3_stmt *statement = nullptr) : statement_(statement) {}
    ~KLStatement();
    KLStatement(const KLStatement &) = delete;
    KLStatement &operator=(const KLStatement &) = delete;

    // Finalises the handle (when there is one), forgets it and clears inUse.
    void close();
    // Resets the handle so that it can be stepped again (bound values stay) and clears inUse.
    void reset();

    sqlite3_stmt *statement() const { return statement_; }
    void setStatement(sqlite3_stmt *statement) { statement_ = statement; }

    QString query() const;
    void setQuery(const QString &query);

    long long useCount() const { return useCount_; }
    void setUseCount(long long count) { useCount_ = count; }
    bool inUse() const { return inUse_; }
    void setInUse(bool inUse) { inUse_ = inUse; }

    // "<KLStatement: 0x…> N hit(s) for query …"
    QString description() const;

private:
    sqlite3_stmt *statement_ = nullptr;
    mutable std::mutex queryMutex_;
    QString query_;
    long long useCount_ = 0;
    bool inUse_ = false;
};
