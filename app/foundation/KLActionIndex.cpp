/*
 * Keeps searchable items in two places joined by a uuid: the texts in a database table, the
 * represented objects in a hash. A search reads matching rows, attaches the objects, scores the
 * titles against the text and sorts the entries. The mutex covers only the hash and is not held
 * during database work. Without a queue, searches find nothing.
 */
#include "foundation/KLActionIndex.h"

#include "database/KLDatabase.h"
#include "database/KLDatabaseQueue.h"
#include "database/KLResultSet.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLFuzzyMatch.h"
#include "foundation/KLSearchTerms.h"

#include <algorithm>

KLActionIndex::KLActionIndex() {
    setupIndex();
}

KLActionIndex::~KLActionIndex() = default;

void KLActionIndex::setupIndex() {
    {
        // The lock ends with this inner block, before any database work begins.
        std::lock_guard lock(mutex_);
        roDict_.clear();
    }
    q_ = KLDatabaseQueue::databaseQueueWithPath(QString());
    if (!q_) return;
    q_->inDatabase([](KLDatabase *db) {
        if (!db) return;
        db->setLogsErrors(true);
        db->executeUpdate(
            QStringLiteral("create table klactionindex (term text, title text, uuid text primary key)"),
            QVariantList());
    });
}

void KLActionIndex::addSearchString(const QString &term, const QString &title,
                                    const QVariant &representedObject) {
    const QString uuid = KLStringUUID();
    if (representedObject.isValid()) {
        // The object is stored before its row is inserted, so a search that finds the row can also
        // find the object. Items without a valid object get no hash entry.
        std::lock_guard lock(mutex_);
        roDict_.insert(uuid, representedObject);
    }
    if (!q_) return;
    q_->inDatabase([&](KLDatabase *db) {
        if (db)
            db->executeUpdate(
                QStringLiteral("insert into klactionindex (term, title, uuid) values (?, ?, ?)"),
                QVariantList{term, title, uuid});
    });
}

// The query must select term, title and uuid in that order, because columns are read by position.
// Rows are first copied out of the result, and the lock is taken only after the queue has
// finished. A uuid absent from the hash yields an invalid QVariant.
QList<KLActionIndexEntry> KLActionIndex::entriesForRows(const QString &sql,
                                                        const QVariantList &arguments) const {
    struct Row {
        QString term, title, uuid;
    };
    QList<Row> rows;
    if (q_)
        q_->inDatabase([&](KLDatabase *db) {
            if (!db) return;
            auto results = db->executeQuery(sql, arguments);
            if (!results) return;
            while (results->next())
                rows.append({results->stringForColumnIndex(0), results->stringForColumnIndex(1),
                             results->stringForColumnIndex(2)});
            results->close();
        });
    QList<KLActionIndexEntry> entries;
    std::lock_guard lock(mutex_);
    for (const Row &row : rows)
        entries.append({0, roDict_.value(row.uuid), row.term, row.title});
    return entries;
}

void KLActionIndex::sortEntries(QList<KLActionIndexEntry> &entries) {
    // Entries equal in both score and title keep the order in which the query returned them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const KLActionIndexEntry &a, const KLActionIndexEntry &b) {
                         if (a.fuzzyScore != b.fuzzyScore) return a.fuzzyScore > b.fuzzyScore;
                         return QString::localeAwareCompare(a.title.toLower(), b.title.toLower()) < 0;
                     });
}

QList<KLActionIndexEntry> KLActionIndex::actionsForTerm(const QString &text) const {
    const KLLikePatterns patterns = KLLikePatternsForTerm(text);
    QList<KLActionIndexEntry> entries = entriesForRows(
        QStringLiteral("select term, title, uuid from klactionindex where term like ? or term like ?"),
        {patterns.contains, patterns.initials});
    for (KLActionIndexEntry &entry : entries) {
        int32_t score = 0;
        // A row can match through its term while its title does not. Such an entry stays in the
        // result with score 0 instead of being dropped.
        entry.fuzzyScore = KLFuzzyMatch(text, entry.title, &score) ? score : 0;
    }
    sortEntries(entries);
    return entries;
}

QList<KLActionIndexEntry> KLActionIndex::fuzzyActionsForTitle(const QString &text) const {
    QList<KLActionIndexEntry> found;
    // No LIKE filter applies here: every row is read, and the fuzzy match on the title alone
    // decides which entries remain.
    for (KLActionIndexEntry &entry :
         entriesForRows(QStringLiteral("select term, title, uuid from klactionindex"), {})) {
        int32_t score = 0;
        if (!KLFuzzyMatch(text, entry.title, &score)) continue;
        entry.fuzzyScore = score;
        found.append(std::move(entry));
    }
    sortEntries(found);
    return found;
}
