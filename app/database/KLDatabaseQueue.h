#pragma once

#include "ns/Dispatch.h"
#include "ns/Error.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class KLDatabase;

// Serial, synchronous use of one KLDatabase from any number of threads: each block runs on the queue's
// own serial queue while its caller waits. A block must not call a block-taking operation of the same
// queue (that would wait on itself); inDatabase stops the process when it sees that.
class KLDatabaseQueue {
public:
    // The connection is nullptr when it could not be reopened after close().
    using DatabaseBlock = std::function<void(KLDatabase *db)>;
    using TransactionBlock = std::function<void(KLDatabase *db, bool *rollback)>;

    enum TransactionKind { Exclusive = 0, Deferred = 1, Immediate = 2 };

    // Read-write, created when missing.
    static constexpr int DefaultOpenFlags = 6;

    // nullptr (with "Could not create database queue for path …" in the log) when the database does not
    // open. A null path is an in-memory database.
    static std::shared_ptr<KLDatabaseQueue>
    databaseQueueWithPath(const QString &path, int flags = DefaultOpenFlags, const QString &vfs = QString());
    static std::shared_ptr<KLDatabaseQueue>
    databaseQueueWithURL(const QUrl &url, int flags = DefaultOpenFlags, const QString &vfs = QString());

    // Two-step creation for derived queues: construct, then initWithPath (false when it fails).
    KLDatabaseQueue();
    virtual ~KLDatabaseQueue();
    KLDatabaseQueue(const KLDatabaseQueue &) = delete;
    KLDatabaseQueue &operator=(const KLDatabaseQueue &) = delete;
    bool initWithPath(const QString &path, int flags = DefaultOpenFlags, const QString &vfs = QString());

    // Makes the (unopened) connection for a path; a derived queue may supply a derived connection class.
    virtual std::shared_ptr<KLDatabase> databaseClass(const QString &path) const;

    void inDatabase(const DatabaseBlock &block);
    // Begins the transaction, runs the block, then rolls back when it set the flag and commits otherwise.
    // When the begin fails the block is not run; when the commit fails the transaction is rolled back.
    // True when the transaction began and was committed (or rolled back as the block asked); on false
    // the error (when given) says what failed.
    bool beginTransaction(TransactionKind kind, const TransactionBlock &withBlock,
                          ns::Error *error = nullptr);
    bool inTransaction(const TransactionBlock &block, ns::Error *error = nullptr);
    bool inExclusiveTransaction(const TransactionBlock &block, ns::Error *error = nullptr);
    bool inDeferredTransaction(const TransactionBlock &block, ns::Error *error = nullptr);
    bool inImmediateTransaction(const TransactionBlock &block, ns::Error *error = nullptr);
    // Runs the block inside a savepoint named savePoint<n>; the error of the last failing step, or nothing.
    std::optional<ns::Error> inSavePoint(const TransactionBlock &block);

    bool checkpoint(int mode, ns::Error *error = nullptr);
    bool checkpoint(int mode, const QString &name, ns::Error *error = nullptr);
    bool checkpoint(int mode, const QString &name, int *logFrameCount, int *checkpointCount,
                    ns::Error *error = nullptr);

    // Closes and drops the connection; the next block-taking operation reopens it.
    void close();
    // Interrupts the statement a block is running; runs on the calling thread.
    void interrupt();
    // The open connection, reopened when closed; nullptr when that fails. Meant to be called on the queue.
    std::shared_ptr<KLDatabase> database();

    QString path() const;
    void setPath(const QString &path);
    int openFlags() const { return openFlags_; }
    QString vfsName() const;
    void setVfsName(const QString &name);
    QString description() const;

private:
    // Runs the work on the queue and waits; a call from a block of this queue stops the process.
    void runSync(const char *operation, const std::function<void()> &work);

    std::unique_ptr<ns::SerialQueue> queue_;
    mutable std::mutex mutex_; // guards db_ (for interrupt), path_ and vfsName_
    std::shared_ptr<KLDatabase> db_;
    int openFlags_ = DefaultOpenFlags;
    QString path_;
    QString vfsName_;
};
