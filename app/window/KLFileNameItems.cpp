/*
 * Builds icons, path menus, reveal requests and drags for a file, and tracks the press on a proxy
 * icon. The free functions share no state beyond two replaceable handlers, which take over
 * revealing and dragging while they are set. A chosen menu item leads through KLPathMenuItemChosen
 * to KLRevealInFileManager, which tries the session bus before opening the folder.
 * KLProxyPressTracker runs on its owner's calls: press, then ticks and drags, then release; it
 * reaches the icon through its hooks and skips empty ones.
 */
#include "window/KLFileNameItems.h"

#include "ns/Clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QIcon>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

namespace {
KLRevealHandler &revealHandler() {
    static KLRevealHandler handler;
    return handler;
}
KLFileDragHandler &dragHandler() {
    static KLFileDragHandler handler;
    return handler;
}
} // namespace

QImage KLFileIconForPath(const QString &path, int size) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // The theme is asked for the exact type, then its generic icon, then a plain folder or text
    // icon.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(QFileInfo(path).isDir() ? QStringLiteral("folder")
                                                        : QStringLiteral("text-x-generic"));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!icon.isNull()) {
        QPainter painter(&image);
        icon.paint(&painter, QRect(0, 0, size, size));
    } else {
        // No icon theme: a plain page or folder shape.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QFileInfo(path).isDir() ? QColor(90, 150, 220) : QColor(240, 240, 240));
        painter.setPen(QColor(120, 120, 120));
        painter.drawRoundedRect(QRectF(2.5, 1.5, size - 5, size - 3), 1.5, 1.5);
    }
    return image;
}

QMenu *KLFilePathMenu(const QUrl &fileURL, const QString &fallbackTitle, QWidget *parent) {
    auto *menu = new QMenu(parent);
    menu->setTitle(QStringLiteral("File Path Menu"));
    if (!fileURL.isValid() || !fileURL.isLocalFile()) {
        menu->addAction(fallbackTitle);
        return menu;
    }
    const QString path = QDir::cleanPath(fileURL.toLocalFile());
    QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    components.prepend(QStringLiteral("/"));
    QString running = QStringLiteral("/");
    QList<QAction *> items;
    // For /a/b.txt the loop makes "/" carrying /a, "a" carrying /a/b.txt and "b.txt" carrying
    // nothing. cleanPath folds the double slash that joining to the root gives, and prepending
    // puts the file first.
    for (int i = 0; i < components.size(); ++i) {
        if (i > 0) running = QDir::cleanPath(running + QLatin1Char('/') + components[i]);
        auto *item = new QAction(QIcon(QPixmap::fromImage(KLFileIconForPath(running))), components[i], menu);
        if (i + 1 < components.size())
            item->setData(
                QUrl::fromLocalFile(QDir::cleanPath(running + QLatin1Char('/') + components[i + 1])));
        QObject::connect(item, &QAction::triggered, item, [item] { KLPathMenuItemChosen(item); });
        items.prepend(item);
    }
    menu->addActions(items);
    return menu;
}

void KLPathMenuItemChosen(const QAction *item) {
    if (!item) return;
    const QUrl url = item->data().toUrl();
    if (url.isValid()) KLRevealInFileManager(url);
}

// Returns the handler it replaces, so a test can put it back; an empty one restores the real
// behaviour.
KLRevealHandler KLSetRevealHandlerForTesting(KLRevealHandler handler) {
    return std::exchange(revealHandler(), std::move(handler));
}

bool KLRevealOverDBus(const QUrl &url) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    // Blocks the calling thread for up to 3 s. A timeout or an absent service yields an error
    // message, so the result is false and the caller opens the folder instead.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void KLRevealInFileManager(const QUrl &url) {
    if (revealHandler()) {
        revealHandler()(url);
        return;
    }
    if (!KLRevealOverDBus(url))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
}

QImage KLDarkifyImage(const QImage &image) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // SourceAtop keeps the destination's alpha: an opaque white pixel goes from 255 to about 127
    // per channel, a transparent one stays transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(result.rect(), QColor(0, 0, 0, 128));
    return result;
}

KLFileDragHandler KLSetFileDragHandlerForTesting(KLFileDragHandler handler) {
    return std::exchange(dragHandler(), std::move(handler));
}

void KLBeginFileDrag(QWidget *source, const QUrl &fileURL, const QImage &image) {
    if (!fileURL.isValid()) return;
    auto *data = new QMimeData;
    data->setUrls({fileURL});
    if (dragHandler()) {
        // The handler borrows the data, which is deleted as soon as it returns.
        dragHandler()(source, data, image);
        delete data;
        return;
    }
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(image));
    drag->exec(Qt::CopyAction);
}

// ---- Press tracking ----

void KLProxyPressTracker::press() {
    tracking_ = true;
    darkened_ = false;
    start_ = ns::absoluteTime();
    if (!keepsOriginal) original_ = QImage();
}

void KLProxyPressTracker::tick() {
    if (!tracking_ || darkened_) return;
    if (ns::absoluteTime() - start_ <= 0.2) return;
    // Taken before setImage, which may replace what image() returns.
    original_ = image ? image() : QImage();
    darkened_ = true;
    if (setImage) setImage(KLDarkifyImage(original_));
}

void KLProxyPressTracker::drag() {
    if (!tracking_) return;
    // Checks the hold again, since no tick may have run after it passed 0.2 s: following a press
    // at 10.00, a drag at 10.25 starts at once, while one at 10.10 is ignored and leaves the clock
    // running.
    tick();
    if (!darkened_) return; // drags before the hold are ignored
    // Copied because finish() may clear original_. Tracking ends before beginDrag, since a running
    // drag can process events and a tick would still see a held press.
    const QImage undarkened = original_;
    if (setImage) setImage(undarkened);
    finish();
    if (beginDrag) beginDrag(undarkened);
}

void KLProxyPressTracker::release() {
    if (!tracking_) return;
    finish();
}

void KLProxyPressTracker::finish() {
    tracking_ = false;
    if (!original_.isNull() && setImage) setImage(original_);
    if (!keepsOriginal) original_ = QImage();
    darkened_ = false;
}
