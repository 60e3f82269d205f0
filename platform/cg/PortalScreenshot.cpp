/*
 * Takes a desktop picture by asking the portal over D-Bus, waiting for its Response signal,
 * loading the file it names and then removing that file. The method call only starts the request;
 * the outcome comes later as a signal, which a PortalResponse on the stack collects while an event
 * loop runs. The subscription therefore has to exist before the call is sent. The error paths set
 * the caller's text through fail and return a null image.
 */
#include "cg/PortalScreenshot.h"

#include "ns/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace cg {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Returns false so that it can stand in a return statement; the image function discards that value
// with a comma and returns a null QImage.
bool fail(QString *error, const QString &text) {
    if (error) *error = text;
    return false;
}

// Whether `folder` (canonical) is `root` or lies below it; the file system's root counts as no folder.
bool isInside(const QString &folder, const QString &root) {
    const QString top = root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath();
    if (top.isEmpty() || top == QLatin1String("/")) return false;
    // The added slash keeps a sibling with the same beginning out: /home/ab is not inside /home/a.
    return folder == top || folder.startsWith(top + QLatin1Char('/'));
}

// Removes the picture file that the portal saved for this request, once read. Only a plain file (not
// a link) in the user's folders, the home folder or the pictures folder, is removed; anything else
// the portal may have named is left alone.
void removeSavedScreenshot(const QUrl &uri) {
    // A file URL with a host names a share on another machine, not a file here.
    if (!uri.isLocalFile() || !uri.host().isEmpty()) return;
    const QFileInfo file(uri.toLocalFile());
    if (!file.isAbsolute() || file.isSymLink() || !file.isFile()) return;
    // The folder is resolved through its links before the comparison, so a link inside the home
    // folder that leads elsewhere does not count as being inside it.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) return;
    if (!isInside(folder, QDir::homePath()) &&
        !isInside(folder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)))
        return;
    const QString target = folder + QLatin1Char('/') + file.fileName();
    if (!QFile::remove(target))
        ns::log(QStringLiteral("Could not remove the screenshot file %1").arg(target));
}

} // namespace

// Only the first answer counts, as the receiver may be subscribed on two paths. The fields are
// filled before done is emitted, because that signal ends the wait and the caller reads them next.
void PortalResponse::response(uint answer, const QVariantMap &values) {
    if (answered) return;
    answered = true;
    code = answer;
    results = values;
    emit done();
}

QImage portalScreenshot(int timeoutMs, QString *error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return fail(error, QStringLiteral("No session bus")), QImage();
    // The request object's path is known before the call: listen first so that no answer is missed.
    const QString token = QStringLiteral("orvia%1").arg(QRandomGenerator::global()->generate());
    // The portal builds the path from the caller's unique bus name without its colon and with dots
    // as underscores: ":1.42" becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    PortalResponse receiver;
    bus.connect(QString(), requestPath, kRequestInterface, QStringLiteral("Response"), &receiver,
                SLOT(response(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    // BlockWithGui keeps events running during the call, so the Response signal may already have
    // been handled when the reply is returned.
    const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // The receiver is a local object, so its subscription is ended before this early return.
        bus.disconnect(QString(), requestPath, kRequestInterface, QStringLiteral("Response"), &receiver,
                       SLOT(response(uint, QVariantMap)));
        fail(error, reply.errorMessage().isEmpty() ? QStringLiteral("The desktop portal did not answer")
                                                   : reply.errorMessage());
        return {};
    }
    // Older portals choose their own request path.
    const QString answeredPath = reply.arguments().first().value<QDBusObjectPath>().path();
    if (!answeredPath.isEmpty() && answeredPath != requestPath) {
        bus.connect(QString(), answeredPath, kRequestInterface, QStringLiteral("Response"), &receiver,
                    SLOT(response(uint, QVariantMap)));
    }
    // Skipped when the answer came during the call: done has been emitted by then, and the loop
    // would sit until the timer ran out.
    if (!receiver.answered) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&receiver, &PortalResponse::done, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
    }
    // When both paths are the same, the second round finds nothing left to disconnect.
    for (const QString &path : {requestPath, answeredPath})
        if (!path.isEmpty())
            bus.disconnect(QString(), path, kRequestInterface, QStringLiteral("Response"), &receiver,
                           SLOT(response(uint, QVariantMap)));
    if (!receiver.answered)
        return fail(error, QStringLiteral("The desktop portal did not answer in time")), QImage();
    // Code 0 means success and 1 that the user cancelled; other codes are reported as a refusal.
    if (receiver.code != 0)
        return fail(error, receiver.code == 1 ? QStringLiteral("The screenshot was cancelled")
                                              : QStringLiteral("The desktop portal refused the screenshot")),
               QImage();
    // A missing "uri" entry gives an empty URL, which is not a local file and so ends in the error
    // below.
    const QUrl uri(receiver.results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile())
        return fail(error, QStringLiteral("The desktop portal gave no picture file")), QImage();
    const QString file = uri.toLocalFile();
    // The constructor decodes the whole picture into memory, so the image no longer needs the file
    // once it has loaded.
    QImage image(file);
    if (image.isNull()) return fail(error, QStringLiteral("The screenshot file could not be read")), QImage();
    // The picture was taken only to be read: the portal's file does not stay behind.
    removeSavedScreenshot(uri);
    return image;
}

} // namespace cg
