/*
 * Finalises or resets the prepared handle and clears the in-use mark either way. Closing twice is
 * harmless because the pointer is nulled after the first finalise; the mutex guards the query text
 * alone, not the handle or counters.
 */
#include "database/KLStatement.h"

KLStatement::~KLStatement() {
    close();
}

void KLStatement::close() {
    if (statement_) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
    inUse_ = false;
}

void KLStatement::reset() {
    if (statement_) sqlite3_reset(statement_);
    inUse_ = false;
}

QString KLStatement::query() const {
    std::lock_guard lock(queryMutex_);
    return query_;
}

void KLStatement::setQuery(const QString &query) {
    std::lock_guard lock(queryMutex_);
    query_ = query;
}

QString KLStatement::description() const {
    return QStringLiteral("<KLStatement: 0x%1> %2 hit(s) for query %3")
        .arg(quintptr(this), 0, 16)
        .arg(useCount_)
        .arg(query());
}
