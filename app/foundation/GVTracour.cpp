/*
 * Stores trace lines in an SQLite table and reads the newest ones back as text. A line passes from
 * trace to a background task, which obtains the shared queue from eventDatabase and inserts
 * through it; lastEvents reads through that same queue and waits for the result. The overloads
 * that take a queue do the actual work, so they serve another trace file equally well. A null
 * queue or database ends the work quietly.
 */
#include "foundation/GVTracour.h"

#include "database/KLDatabase.h"
#include "database/KLDatabaseQueue.h"
#include "database/KLResultSet.h"
#include "foundation/KLFolders.h"
#include "ns/Dispatch.h"
#include "ns/UserDefaults.h"

#include <QDateTime>

std::atomic<bool> GVTracourShouldTrace{false};

namespace {
// Lines older than this are deleted when the trace is opened.
constexpr qint64 kTraceKeepSeconds = 259200; // three days
} // namespace

void GVTracour::setup() {
    GVTracourShouldTrace = ns::UserDefaults::standardUserDefaults().boolForKey("traceEvents");
}

QString GVTracour::eventDatabasePath() {
    return KLApplicationSupportFolder() + "/Trace Events.db";
}

std::shared_ptr<KLDatabaseQueue> GVTracour::openEventDatabase(const QString &path) {
    auto queue = KLDatabaseQueue::databaseQueueWithPath(path);
    if (!queue) return nullptr;
    queue->inDatabase([](KLDatabase *db) {
        if (!db) return;
        if (auto rs = db->executeQuery("PRAGMA journal_mode=MEMORY"))
            while (rs->next()) {
            }
        // The table is created only when the schema lacks it, so lines from earlier launches
        // survive reopening.
        if (auto rs = db->executeQuery("select name from SQLITE_MASTER where name = 'events'")) {
            if (!rs->next()) db->executeUpdate("create table events ( eventTime double, value text)");
            rs->close();
        }
        db->executeUpdate("delete from events where eventTime < ?",
                          QDateTime::currentDateTimeUtc().addSecs(-kTraceKeepSeconds));
    });
    return queue;
}

std::shared_ptr<KLDatabaseQueue> GVTracour::eventDatabase() {
    // Made once, on whichever thread asks first; a failure is not retried.
    static const std::shared_ptr<KLDatabaseQueue> queue = openEventDatabase(eventDatabasePath());
    return queue;
}

void GVTracour::trace(const QString &text) {
    // The text is captured by value because the caller's string may be gone when the task runs.
    // The first opening of the file also happens here, off the calling thread.
    ns::dispatchBackground([text] { trace(text, eventDatabase()); });
}

void GVTracour::trace(const QString &text, const std::shared_ptr<KLDatabaseQueue> &into) {
    if (!into) return;
    into->inDatabase([&](KLDatabase *db) {
        // The time is taken when the line is written.
        if (db) db->executeUpdate("insert into events values (?, ?)", QDateTime::currentDateTimeUtc(), text);
    });
}

QString GVTracour::lastEvents(long count) {
    return lastEvents(count, eventDatabase());
}

QString GVTracour::lastEvents(long count, const std::shared_ptr<KLDatabaseQueue> &from) {
    QString events;
    if (!from) return events;
    from->inDatabase([&](KLDatabase *db) {
        if (!db) return;
        // Column 1 is eventTime, so the limit keeps the newest lines. SQLite treats a negative
        // limit as no limit.
        auto rs =
            db->executeQuery(QStringLiteral("select * from events order by 1 desc limit %1").arg(count));
        if (!rs) return;
        while (rs->next())
            events +=
                QString::asprintf("%f, ", rs->doubleForColumnIndex(0)) + rs->stringForColumnIndex(1) + "\n";
    });
    return events;
}

QString GVTracour::stringFromColor(const QColor &color) {
    const QColor rgb = color.toExtendedRgb();
    return QString::asprintf("[NSColor colorWithCalibratedRed:%.4f green:%.4f blue:%.4f alpha:%.4f]",
                             rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

QString GVTracour::stringForNSMakePoint(const QPointF &point) {
    return QString::asprintf("NSMakePoint(%.4f, %.4f)", point.x(), point.y());
}
