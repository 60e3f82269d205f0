#pragma once

#include "ns/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <mutex>

// One shared item: the types it offers (type identifiers) and either a file or in-memory data.
struct OVShareAttachment {
    QStringList types;
    QUrl fileURL;
    QByteArray data;
    bool conformsTo(const QString &type) const;
};

// Hands shared images to the editor: files as they are, image data as TIFF files in the temporary
// folder, all opened in one request. Used by the program orvia-share (the desktop's "open with" and
// data piped from other programs).
class ShareViewController {
public:
    // Opens the files in the editor; false when no editor could be found.
    using HandOver = std::function<bool(const QList<QUrl> &files)>;
    // The end of the request: completed, or cancelled with the error.
    using Completion = std::function<void(bool completed, const ns::Error &error)>;

    ShareViewController(QList<OVShareAttachment> attachments, Completion completion, HandOver handOver = {});

    QString nibName() const { return QStringLiteral("ShareViewController"); }
    // The whole hand-over: the attachments are loaded on the shared thread pool; the last one done
    // opens the files and completes the request (or the request is cancelled when none is an image).
    // The controller must outlive its loads (its callers wait for the pool).
    void loadView();
    void send();
    void cancel();

    // An image given as a file or as data.
    static bool accepts(const OVShareAttachment &attachment);
    // "Open in Orvia - -<UUID>.tiff" in the temporary folder.
    static QString temporaryFilePath();
    // The running editor over the session bus, else a new copy of the program orvia (as the
    // framework's agent opens files).
    static bool openInEditor(const QList<QUrl> &files);

private:
    void attachmentDone(const QUrl &file);
    void load(const OVShareAttachment &attachment);

    QList<OVShareAttachment> attachments_;
    Completion completion_;
    HandOver handOver_;
    std::mutex mutex_;
    qsizetype remaining_ = 0;
    QList<QUrl> files_;
};
