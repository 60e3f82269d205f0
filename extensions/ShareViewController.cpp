/*
 * Takes shared attachments, keeps the images and hands them to the editor as files. loadView
 * filters the list and starts one pool task for each accepted attachment; a task ends in
 * attachmentDone with a file URL, or an empty one on failure. The tasks share a counter and a file
 * list guarded by the mutex, and the task that brings the counter to zero does the hand-over and
 * calls the completion.
 */
#include "ShareViewController.h"

#include "OVImageAgent.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "ns/Log.h"
#include "ns/TypeIdentifier.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>
#include <QUuid>

// The direct comparison comes first, so a type matches itself without a lookup of the type
// hierarchy.
bool OVShareAttachment::conformsTo(const QString &type) const {
    for (const QString &own : types)
        if (own == type || ns::TypeIdentifier::conformsTo(own, type)) return true;
    return false;
}

// Without a hand-over function the files go to openInEditor; passing one replaces that step.
ShareViewController::ShareViewController(QList<OVShareAttachment> attachments, Completion completion,
                                         HandOver handOver)
    : attachments_(std::move(attachments)), completion_(std::move(completion)),
      handOver_(handOver ? std::move(handOver) : HandOver(&ShareViewController::openInEditor)) {}

bool ShareViewController::accepts(const OVShareAttachment &attachment) {
    return attachment.conformsTo(QStringLiteral("public.image")) &&
           (attachment.conformsTo(QStringLiteral("public.file-url")) ||
            attachment.conformsTo(QStringLiteral("public.data")));
}

// A new UUID in each name keeps attachments that are saved at the same time from overwriting each
// other. load relies on the name ending in `tiff`.
QString ShareViewController::temporaryFilePath() {
    const QString name = QStringLiteral("%1-%2.tiff")
                             .arg(QStringLiteral("Open in Orvia - "),
                                  QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return QDir(QDir::tempPath()).filePath(name);
}

bool ShareViewController::openInEditor(const QList<QUrl> &files) {
    QStringList paths;
    for (const QUrl &file : files)
        paths << QFileInfo(file.toLocalFile()).absoluteFilePath();
    return OVImageAgent::openFilesInEditor(paths);
}

void ShareViewController::loadView() {
    QList<OVShareAttachment> accepted;
    for (const OVShareAttachment &attachment : attachments_)
        if (accepts(attachment)) accepted << attachment;
    if (accepted.isEmpty()) {
        ns::log(QStringLiteral("The Orvia share menu couldn't find any images to hand off to Orvia"));
        cancel();
        return;
    }
    {
        // The full count has to be set before the first task starts, or a quick task would count
        // down from the wrong number.
        std::lock_guard lock(mutex_);
        remaining_ = accepted.size();
    }
    // The tasks hold a bare `this`, so the controller must live until the last of them is done.
    // Each has its own copy of its attachment.
    for (const OVShareAttachment &attachment : accepted)
        QThreadPool::globalInstance()->start([this, attachment] { load(attachment); });
}

// Runs on a pool thread. Every way out calls attachmentDone exactly once; a path that skipped it
// would keep the counter above zero, and the completion would never be called.
void ShareViewController::load(const OVShareAttachment &attachment) {
    if (attachment.conformsTo(QStringLiteral("public.file-url"))) {
        const bool exists =
            attachment.fileURL.isLocalFile() && QFileInfo(attachment.fileURL.toLocalFile()).isFile();
        attachmentDone(exists ? attachment.fileURL : QUrl());
        return;
    }
    // Image data becomes a file of its own kind: TIFF stays TIFF, any other picture keeps its bytes
    // under its own extension; data that is no picture is skipped.
    const io::ImageSourceRef source = io::ImageSource::createWithData(attachment.data);
    if (attachment.data.isEmpty() || !source || source->count() == 0) {
        attachmentDone(QUrl());
        return;
    }
    QString path = temporaryFilePath();
    const QString extension = ns::TypeIdentifier::preferredFilenameExtension(source->type());
    // Cuts the four letters `tiff` and keeps the dot, so `name.tiff` becomes `name.png` for a PNG.
    // A type without a known extension keeps the TIFF name.
    if (source->type() != io::kTypeTIFF && !extension.isEmpty())
        path = path.left(path.size() - 4) + extension;
    // QSaveFile puts the file in place only on commit, so a failed write leaves no partial picture
    // under this name.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(attachment.data) == attachment.data.size() && file.commit();
    attachmentDone(written ? QUrl::fromLocalFile(path) : QUrl());
}

void ShareViewController::attachmentDone(const QUrl &file) {
    QList<QUrl> files;
    {
        std::lock_guard lock(mutex_);
        // Files are listed in the order in which the tasks finish, which may differ from the order
        // of the attachments.
        if (file.isValid()) files_ << file;
        if (--remaining_ != 0) return;
        // Copied under the lock so that the hand-over and the completion run without holding it.
        files = files_;
    }
    // The last attachment done hands everything over, once.
    if (!files.isEmpty() && !handOver_(files)) ns::log(QStringLiteral("Can't find Orvia!"));
    send();
}

void ShareViewController::send() {
    if (completion_) completion_(true, ns::Error());
}

// Called from loadView when no attachment was accepted, before a task has started, so the
// completion runs on the caller's thread here and on a pool thread after send.
void ShareViewController::cancel() {
    if (completion_) completion_(false, ns::Error(QStringLiteral("NSCocoaErrorDomain"), 3072));
}
