/*
 * Hands blocks of database work to one serial queue and keeps the connection they share, opening
 * it again on demand. The operations that take a block go through runSync, ask database() for the
 * connection there, and wrap the block in the transaction or savepoint steps it needs.
 * initWithPath has to succeed first, because it creates the serial queue that runSync relies on.
 * mutex_ covers short accesses to members and is not held while a block runs, so interrupt can
 * reach the connection in the middle of a long statement.
 */
#include "database/KLDatabaseQueue.h"

#include "database/KLDatabase.h"
#include "ns/Log.h"

#include <atomic>

namespace {
// Savepoint names of inSavePoint, counted across all queues of the process.
std::atomic<long> queueSavePointCounter{0};
} // namespace

std::shared_ptr<KLDatabaseQueue> KLDatabaseQueue::databaseQueueWithPath(const QString &path, int flags,
                                                                        const QString &vfs) {
    auto queue = std::make_shared<KLDatabaseQueue>();
    if (!queue->initWithPath(path, flags, vfs)) return nullptr;
    return queue;
}

std::shared_ptr<KLDatabaseQueue> KLDatabaseQueue::databaseQueueWithURL(const QUrl &url, int flags,
                                                                       const QString &vfs) {
    return databaseQueueWithPath(url.isEmpty() ? QString() : url.toLocalFile(), flags, vfs);
}

KLDatabaseQueue::KLDatabaseQueue() = default;

// queue_ is still null when initWithPath failed or was never called, so it is tested before
// waiting.
KLDatabaseQueue::~KLDatabaseQueue() {
    // Blocks still queued finish before the connection goes.
    if (queue_) queue_->waitUntilEmpty();
}

std::shared_ptr<KLDatabase> KLDatabaseQueue::databaseClass(const QString &path) const {
    return KLDatabase::databaseWithPath(path);
}

bool KLDatabaseQueue::initWithPath(const QString &path, int flags, const QString &vfs) {
    // databaseClass is virtual, which is why this work is not in the constructor: a derived
    // override would not be reached from there.
    auto db = databaseClass(path);
    if (!db->openWithFlags(flags, vfs)) {
        ns::log(QStringLiteral("Could not create database queue for path %1").arg(path));
        return false;
    }
    // Members are filled only after the open succeeded, so a failed open leaves the queue as it
    // was.
    std::lock_guard lock(mutex_);
    db_ = std::move(db);
    path_ = path;
    // description() takes no lock and may be called here; path() locks mutex_, which is not
    // recursive, and would hang.
    queue_ = std::make_unique<ns::SerialQueue>(QStringLiteral("kldb.%1").arg(description()));
    openFlags_ = flags;
    vfsName_ = vfs;
    return true;
}

QString KLDatabaseQueue::description() const {
    return QStringLiteral("<KLDatabaseQueue: 0x%1>").arg(quintptr(this), 0, 16);
}

QString KLDatabaseQueue::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

// Changes only the stored path, not the connection in use. The new path is read when database()
// builds a fresh connection, which happens after close().
void KLDatabaseQueue::setPath(const QString &path) {
    std::lock_guard lock(mutex_);
    path_ = path;
}

QString KLDatabaseQueue::vfsName() const {
    std::lock_guard lock(mutex_);
    return vfsName_;
}

void KLDatabaseQueue::setVfsName(const QString &name) {
    std::lock_guard lock(mutex_);
    vfsName_ = name;
}

// Three cases: an open connection is returned as it is, a missing one is built from path_, and one
// that exists but is closed is reopened in place.
std::shared_ptr<KLDatabase> KLDatabaseQueue::database() {
    std::shared_ptr<KLDatabase> db;
    {
        std::lock_guard lock(mutex_);
        db = db_;
    }
    if (db && db->isOpen()) return db;
    if (!db) {
        // path() and vfsName() lock mutex_ themselves, so the lock above has to be released before
        // this point.
        const QString storedPath = path();
        db = databaseClass(storedPath);
        if (!db->openWithFlags(openFlags_, vfsName())) {
            ns::log(QStringLiteral("KLDatabaseQueue could not reopen database for path %1").arg(storedPath));
            return nullptr;
        }
        // Stored only once open, so after a failure db_ stays empty and the next call tries again
        // from the start.
        std::lock_guard lock(mutex_);
        db_ = db;
        return db;
    }
    // A connection that was closed behind the queue's back is opened again with the stored flags.
    if (!db->openWithFlags(openFlags_, vfsName())) {
        ns::log(QStringLiteral("KLDatabaseQueue could not reopen database for path %1").arg(path()));
        return nullptr;
    }
    return db;
}

void KLDatabaseQueue::runSync(const char *operation, const std::function<void()> &work) {
    // Checked before sync, since a block waiting for its own queue would never return and the
    // message would never appear.
    if (queue_->isCurrent())
        KLDBAssertionFailure(
            QStringLiteral("%1 was called reentrantly on the same queue, which would lead to a deadlock")
                .arg(QString::fromLatin1(operation)));
    // sync returns after the work has run, so callers can pass lambdas that capture their locals
    // by reference.
    queue_->sync(work);
}

void KLDatabaseQueue::inDatabase(const DatabaseBlock &block) {
    runSync("inDatabase:", [&] {
        // A failed reopen does not skip the block: it runs with a null connection and must test
        // for it.
        const auto db = database();
        block(db.get());
        // A result set that outlives the block could be stepped from another thread, outside the
        // queue's ordering.
        if (db && db->hasOpenResultSets())
            ns::log("Warning: there is at least one open result set around after performing [KLDatabaseQueue "
                    "inDatabase:]");
    });
}

bool KLDatabaseQueue::beginTransaction(TransactionKind kind, const TransactionBlock &withBlock,
                                       ns::Error *error) {
    // Stays false on each early return below; only a successful commit or a requested rollback
    // makes it true.
    bool ok = false;
    runSync("beginTransaction:withBlock:", [&] {
        const auto db = database();
        if (!db) {
            ns::fail(
                error,
                ns::Error(
                    "KLDatabase", SQLITE_CANTOPEN,
                    QStringLiteral("KLDatabaseQueue could not reopen database for path %1").arg(path())));
            return;
        }
        bool began = false;
        // With no default case, a value outside the enum leaves began false and the block is not
        // run.
        switch (kind) {
        case Exclusive:
            began = db->beginTransaction();
            break;
        case Deferred:
            began = db->beginDeferredTransaction();
            break;
        case Immediate:
            began = db->beginImmediateTransaction();
            break;
        }
        if (!began) {
            // Running the block outside a transaction would make its writes permanent at once.
            ns::log(QStringLiteral("KLDatabaseQueue could not begin a transaction: %1")
                        .arg(db->lastErrorMessage()));
            if (error) *error = db->lastError();
            return;
        }
        bool shouldRollback = false;
        withBlock(db.get(), &shouldRollback);
        // A rollback the block asked for counts as success: ok is true when the rollback itself
        // worked.
        if (shouldRollback) {
            ok = db->rollback();
            if (!ok && error) *error = db->lastError();
            return;
        }
        ok = db->commit();
        if (!ok) {
            ns::log(QStringLiteral("KLDatabaseQueue could not commit a transaction: %1")
                        .arg(db->lastErrorMessage()));
            // The error is copied before the rollback, which would replace the connection's last
            // error with its own outcome.
            if (error) *error = db->lastError();
            // Leaves no transaction open behind the failed commit.
            db->rollback();
        }
    });
    return ok;
}

bool KLDatabaseQueue::inTransaction(const TransactionBlock &block, ns::Error *error) {
    return beginTransaction(Exclusive, block, error);
}

bool KLDatabaseQueue::inExclusiveTransaction(const TransactionBlock &block, ns::Error *error) {
    return beginTransaction(Exclusive, block, error);
}

bool KLDatabaseQueue::inDeferredTransaction(const TransactionBlock &block, ns::Error *error) {
    return beginTransaction(Deferred, block, error);
}

bool KLDatabaseQueue::inImmediateTransaction(const TransactionBlock &block, ns::Error *error) {
    return beginTransaction(Immediate, block, error);
}

std::optional<ns::Error> KLDatabaseQueue::inSavePoint(const TransactionBlock &block) {
    std::optional<ns::Error> result;
    runSync("inSavePoint:", [&] {
        // Each call takes a fresh number, savePoint0, then savePoint1, so no two savepoints of the
        // process share a name. The number is used up even when the connection cannot be opened.
        const QString name = QStringLiteral("savePoint%1").arg(queueSavePointCounter.fetch_add(1));
        const auto db = database();
        if (!db) {
            result = ns::Error(
                "KLDatabase", SQLITE_CANTOPEN,
                QStringLiteral("KLDatabaseQueue could not reopen database for path %1").arg(path()));
            return;
        }
        ns::Error error;
        if (!db->startSavePointWithName(name, &error)) {
            result = error;
            return;
        }
        bool shouldRollback = false;
        block(db.get(), &shouldRollback);
        if (shouldRollback && !db->rollbackToSavePointWithName(name, &error)) result = error;
        // Runs after a rollback too: in SQLite, rolling back to a savepoint undoes the changes but
        // leaves the savepoint open until it is released. If both steps fail, the release error is
        // the one returned.
        if (!db->releaseSavePointWithName(name, &error)) result = error;
    });
    return result;
}

bool KLDatabaseQueue::checkpoint(int mode, ns::Error *error) {
    return checkpoint(mode, QString(), nullptr, nullptr, error);
}

bool KLDatabaseQueue::checkpoint(int mode, const QString &name, ns::Error *error) {
    return checkpoint(mode, name, nullptr, nullptr, error);
}

// The two count pointers may be null, as the shorter overloads pass them. The result is false when
// the connection cannot be reopened.
bool KLDatabaseQueue::checkpoint(int mode, const QString &name, int *logFrameCount, int *checkpointCount,
                                 ns::Error *error) {
    bool ok = false;
    runSync("checkpoint:", [&] {
        const auto db = database();
        if (db) ok = db->checkpoint(mode, name, logFrameCount, checkpointCount, error);
    });
    return ok;
}

void KLDatabaseQueue::close() {
    // Going through the queue lets blocks queued earlier finish before the connection closes.
    runSync("close", [&] {
        std::shared_ptr<KLDatabase> db;
        {
            std::lock_guard lock(mutex_);
            // Taken out under the lock but closed after it, so interrupt is not held up by a slow
            // close.
            db = std::move(db_);
            db_.reset();
        }
        if (db) db->close();
    });
}

// Does not use runSync, which would wait for the very block that is to be interrupted. The local
// reference keeps the connection object alive if close() drops db_ meanwhile.
void KLDatabaseQueue::interrupt() {
    std::shared_ptr<KLDatabase> db;
    {
        std::lock_guard lock(mutex_);
        db = db_;
    }
    if (db) db->interrupt();
}
