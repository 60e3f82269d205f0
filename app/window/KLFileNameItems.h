#pragma once

#include <QImage>
#include <QMenu>
#include <QString>
#include <QUrl>
#include <functional>

class QMimeData;
class QPixmap;
class QWidget;

// What both generations of the file-name items share: the file's icon, the path menu, revealing a
// place in the desktop's file manager, the darkened icon of a held press and the file drag. Paths go
// to the file manager and to the drag as URIs and D-Bus arguments, never through a shell. Main
// thread.

// The desktop icon theme's icon for the file's type (by MIME type), at the size in points.
QImage KLFileIconForPath(const QString &path, int size = 16);

// The path menu "File Path Menu": the file first and the root folder last; every item but the file's
// own carries (as its data) the child of its folder on the way to the file. Without a file, one item
// titled with the fallback text, without action.
QMenu *KLFilePathMenu(const QUrl &fileURL, const QString &fallbackTitle, QWidget *parent);
// The path item's action: reveals the item's data in the file manager; the file's own item does
// nothing.
void KLPathMenuItemChosen(const QAction *item);

// Shows the file selected in its folder: org.freedesktop.FileManager1 ShowItems on the session bus,
// or the folder opened with the desktop's file manager when that service is absent. Tests replace it.
void KLRevealInFileManager(const QUrl &url);
using KLRevealHandler = std::function<void(const QUrl &)>;
KLRevealHandler KLSetRevealHandlerForTesting(KLRevealHandler handler);
// The D-Bus call itself; false when the service did not take it.
bool KLRevealOverDBus(const QUrl &url);

// The image with black at 50 % painted over its opaque parts only.
QImage KLDarkifyImage(const QImage &image);

// Starts a file drag carrying the URL (text/uri-list) with the image; offers a copy. Tests replace it.
using KLFileDragHandler = std::function<void(QWidget *source, QMimeData *data, const QImage &image)>;
KLFileDragHandler KLSetFileDragHandlerForTesting(KLFileDragHandler handler);
void KLBeginFileDrag(QWidget *source, const QUrl &fileURL, const QImage &image);

// Tracks a press on a proxy icon: after a still hold of more than 0.2 s the icon darkens, and the
// next drag starts the file drag with the undarkened icon; a release or a quick drag does neither.
class KLProxyPressTracker {
public:
    // The icon's current image and how to set it.
    std::function<QImage()> image;
    std::function<void(const QImage &)> setImage;
    // Starts the file drag with the undarkened image.
    std::function<void(const QImage &)> beginDrag;

    void press();
    // Polled (every 1/60 s while pressed): darkens once the hold is long enough.
    void tick();
    void drag();
    void release();
    bool isTracking() const { return tracking_; }
    bool isDarkened() const { return darkened_; }
    QImage originalImage() const { return original_; }
    // Whether the original is kept after the press (the interface-file generation keeps it).
    bool keepsOriginal = false;

private:
    void finish();
    bool tracking_ = false;
    bool darkened_ = false;
    double start_ = 0;
    QImage original_;
};
