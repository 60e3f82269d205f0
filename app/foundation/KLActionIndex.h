#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <mutex>

class KLDatabaseQueue;

// One result of a KLActionIndex search: made new for each search, the index keeps no reference.
struct KLActionIndexEntry {
    int32_t fuzzyScore = 0;
    QVariant representedObject;
    QString term;
    QString title;
};

// A small searchable list of named things (the filter browser's and the filter palette's filters):
// each item has a search term (its title with a description and keywords), a title to show and an
// object that stands for it. The LIKE match on the term decides what is found, the fuzzy match on the
// title the order: items found only through their description come after every title match. Items
// are keyed on their own uuid, so two items with the same term are both kept. Items are only added.
// The database work runs on the index's own serial queue, synchronously; meant for the main thread.
class KLActionIndex {
public:
    KLActionIndex();
    ~KLActionIndex();

    // A new empty table in a new in-memory database.
    void setupIndex();
    void addSearchString(const QString &term, const QString &title, const QVariant &representedObject = {});
    // Items whose term holds the text (or its capitals as initials), best first: higher fuzzy score of
    // the text against the title, equal scores in case-insensitive title order.
    QList<KLActionIndexEntry> actionsForTerm(const QString &text) const;
    // Every item whose title fuzzy-matches the text, in the same order.
    QList<KLActionIndexEntry> fuzzyActionsForTitle(const QString &text) const;

private:
    QList<KLActionIndexEntry> entriesForRows(const QString &sql, const QVariantList &arguments) const;
    static void sortEntries(QList<KLActionIndexEntry> &entries);

    std::shared_ptr<KLDatabaseQueue> q_;
    mutable std::mutex mutex_; // guards roDict_
    QHash<QString, QVariant> roDict_;
};
