#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class KLDatabaseQueue;

// Searches the help pages: a full-text query over the help index ("HelpIndex.db", a table
// data(subject, url, body), opened read-only) answers items {"subject", "url"}; choosing an item opens
// its page through the application delegate. One controller per process. Any thread; the database
// work runs on the queue.
class GVHelpController {
public:
    // Makes the shared controller once and answers it.
    static GVHelpController *setupHelpIndex();

    // The queue on the index, made on first use; null when the index is missing.
    std::shared_ptr<KLDatabaseQueue> q();

    // Calls the handler exactly once with at most `resultLimit` items matching the full-text query
    // (empty when the index is missing, the query is not valid full-text syntax or nothing matches).
    void searchForItemsWithSearchString(const QString &searchString, int resultLimit,
                                        const std::function<void(const QList<QVariantMap> &)> &handler);
    QStringList localizedTitlesForItem(const QVariantMap &item) const;
    // Opens the item's page (the application delegate's help command).
    void performActionForItem(const QVariantMap &item);

    // Where the index is looked for: the resources folder, else the one the build made. Tests point
    // it elsewhere (the next queue opens the new path).
    static QString helpIndexPath();
    static void setHelpIndexPath(const QString &path);

private:
    std::shared_ptr<KLDatabaseQueue> indexQueue_;
    QString queuePath_;
    bool opened_ = false;
};
