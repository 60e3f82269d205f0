/*
 * Turns a search text into a list of help topics from a read-only SQLite index and opens the topic
 * the user picks. A search gets its queue from q(), runs one full-text query on it and hands the
 * result to the caller's handler. The queue is shared by later searches until helpIndexPath()
 * gives another path; then q() drops it and tries the new file.
 */
#include "shell/GVHelpController.h"

#include "database/KLDatabase.h"
#include "database/KLDatabaseQueue.h"
#include "database/KLResultSet.h"
#include "ns/Responder.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVShellInfo.h"

#include <QFileInfo>
#include <mutex>
#include <sqlite3.h>

#ifndef ORVIA_BUILT_HELP_INDEX
#define ORVIA_BUILT_HELP_INDEX ""
#endif

namespace {
QString &indexPathOverride() {
    static QString path;
    return path;
}
std::mutex &controllerMutex() {
    static std::mutex mutex;
    return mutex;
}
} // namespace

GVHelpController *GVHelpController::setupHelpIndex() {
    // The object is made on the first call and is not deleted, so pointers to it stay valid until
    // the process ends.
    static GVHelpController *shared = new GVHelpController;
    return shared;
}

QString GVHelpController::helpIndexPath() {
    if (!indexPathOverride().isEmpty()) return indexPathOverride();
    const QString shipped = GVResourcesFolder() + QStringLiteral("/HelpIndex.db");
    if (QFileInfo::exists(shipped)) return shipped;
    return QStringLiteral(ORVIA_BUILT_HELP_INDEX);
}

void GVHelpController::setHelpIndexPath(const QString &path) {
    indexPathOverride() = path;
}

std::shared_ptr<KLDatabaseQueue> GVHelpController::q() {
    std::lock_guard lock(controllerMutex());
    const QString path = helpIndexPath();
    // opened_ also records a failed try: while the path is unchanged, a missing index answers null
    // at once, and a file put there later is not noticed.
    if (opened_ && path == queuePath_) return indexQueue_;
    opened_ = true;
    queuePath_ = path;
    indexQueue_.reset();
    // A missing index stays missing: opening read-only never creates the file.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        indexQueue_ = KLDatabaseQueue::databaseQueueWithPath(path, SQLITE_OPEN_READONLY);
    return indexQueue_;
}

void GVHelpController::searchForItemsWithSearchString(
    const QString &searchString, int resultLimit,
    const std::function<void(const QList<QVariantMap> &)> &handler) {
    QList<QVariantMap> items;
    std::shared_ptr<KLDatabaseQueue> queue = q();
    if (!queue || resultLimit <= 0) {
        handler(items);
        return;
    }
    queue->inDatabase([&](KLDatabase *db) {
        if (db) {
            const bool logged = db->logsErrors();
            // A text that is no valid full-text query is a normal outcome here: no log, no alert.
            db->setLogsErrors(false);
            if (auto results = db->executeQuery(
                    QStringLiteral("select distinct subject, url from data where body match ?"),
                    QVariantList{searchString})) {
                // The size is tested first, so with a limit of 10 the eleventh row is not even
                // stepped to.
                while (items.size() < resultLimit && results->next())
                    items.append({{QStringLiteral("subject"), results->stringForColumnIndex(0)},
                                  {QStringLiteral("url"), results->stringForColumnIndex(1)}});
                results->close();
            }
            // Other blocks on this queue may get the same connection, so its logging setting is
            // put back.
            db->setLogsErrors(logged);
        }
        handler(items);
    });
}

QStringList GVHelpController::localizedTitlesForItem(const QVariantMap &item) const {
    return {item.value(QStringLiteral("subject")).toString()};
}

void GVHelpController::performActionForItem(const QVariantMap &item) {
    if (auto *delegate = qobject_cast<GVAppDelegate *>(ns::applicationDelegate()))
        delegate->openHelpFor(item.value(QStringLiteral("url")).toString());
}
