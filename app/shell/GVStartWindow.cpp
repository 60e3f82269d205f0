/*
 * Shows one frameless welcome window with buttons for new and existing images and a list of recent
 * documents. The list merges the document controller's paths with those stored in a property list,
 * and is rebuilt each time the window is opened through openWelcomeWindow. Rows appear at once
 * with file type icons, while pool threads decode thumbnails and post them back to the main
 * thread. Opening a row or dropping files hands the paths to the application delegate.
 */
#include "shell/GVStartWindow.h"

#include "cg/Image.h"
#include "document/GVDocumentController.h"
#include "foundation/GVLog.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"

#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

QPointer<GVStartWindow> &current() {
    // The QPointer turns null by itself when the window is deleted, so callers test it instead of
    // tracking the window's lifetime.
    static QPointer<GVStartWindow> window;
    return window;
}

constexpr int kThumbnailPoints = 45;

} // namespace

QString GVStartWindow::recentDocumentsFilePath() {
    return QFileInfo(ns::UserDefaults::standardFilePath()).absolutePath() +
           "/com.kestrelloom.Orvia.RecentDocuments.plist";
}

// The controller's paths come first, then stored ones not yet in the list. Missing files are
// dropped before the cut to 20, so they take no places: 25 paths of which 6 are gone give 19
// entries.
QStringList GVStartWindow::recentDocumentPaths() {
    QStringList paths = GVDocumentController::gvshared().recentDocumentPaths();
    const QVariant stored = ns::PropertyList::propertyListWithContentsOfFile(recentDocumentsFilePath());
    for (const QVariant &entry : stored.toList()) {
        const QString path = entry.toString();
        if (!path.isEmpty() && !paths.contains(path)) paths << path;
    }
    QStringList existing;
    for (const QString &path : paths)
        if (QFileInfo(path).isFile()) existing << path;
    return existing.mid(0, 20);
}

// Writes the merged list back, so paths known only from the stored file survive as long as they
// stay within the first 20 existing ones.
void GVStartWindow::saveRecentDocuments() {
    QVariantList list;
    for (const QString &path : recentDocumentPaths())
        list << path;
    ns::PropertyList::writePropertyList(list, recentDocumentsFilePath(), ns::PropertyList::Format::XML);
}

void GVStartWindow::clearRecentDocuments() {
    GVDocumentController::gvshared().clearRecentDocuments();
    // Both sources must be emptied, since recentDocumentPaths() merges them and either one alone
    // would bring its entries back.
    ns::PropertyList::writePropertyList(QVariantList(), recentDocumentsFilePath(),
                                        ns::PropertyList::Format::XML);
    if (current()) current()->reloadRecentDocuments();
}

GVStartWindow *GVStartWindow::currentWindow() {
    return current().data();
}

void GVStartWindow::openWelcomeWindow() {
    if (!current()) current() = new GVStartWindow();
    current()->reloadRecentDocuments();
    current()->show();
    current()->raise();
    current()->activateWindow();
}

void GVStartWindow::closeWelcomeWindow() {
    if (current()) current()->close();
}

GVStartWindow::GVStartWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    // Closing destroys the window, which in turn clears the pointer in current(); a later opening
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    // Needed for the rounded shape: the corners that paintEvent leaves unpainted show what lies
    // behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    setWindowTitle("Orvia");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *left = new QVBoxLayout();
    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon::fromTheme("orvia", QIcon::fromTheme("applications-graphics")).pixmap(96, 96));
    icon->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel("Orvia", this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 2.2);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    auto *newImage = new QPushButton(tr("New Image"), this);
    auto *open = new QPushButton(tr("Open…"), this);
    left->addStretch();
    left->addWidget(icon);
    left->addWidget(title);
    left->addSpacing(16);
    left->addWidget(newImage);
    left->addWidget(open);
    left->addStretch();
    list_ = new QListWidget(this);
    list_->setIconSize(QSize(kThumbnailPoints, kThumbnailPoints));
    list_->setMinimumWidth(320);
    layout->addLayout(left);
    layout->addWidget(list_, 1);
    resize(680, 400);
    connect(list_, &QListWidget::itemActivated, this, &GVStartWindow::openItem);
    connect(open, &QPushButton::clicked, this, [] {
        if (auto *delegate = qApp->findChild<GVAppDelegate *>()) delegate->openDocument(nullptr);
    });
    connect(newImage, &QPushButton::clicked, this, [] {
        // The hook may be unset, and calling an empty one would fail, so the click is then only
        // logged.
        if (GVAppDelegate::hooks().showNewDocumentController)
            GVAppDelegate::hooks().showNewDocumentController();
        else
            GVLog("The New Image window is not available");
    });
}

void GVStartWindow::reloadRecentDocuments() {
    list_->clear();
    const double scale = devicePixelRatioF();
    QFileIconProvider icons;
    // Decoding can outlast the window. Each job carries this guarded pointer and tests it only on
    // the main thread, where the window is destroyed.
    QPointer<GVStartWindow> self(this);
    for (const QString &path : recentDocumentPaths()) {
        auto *item = new QListWidgetItem(icons.icon(QFileInfo(path)), QFileInfo(path).fileName(), list_);
        // The row shows just the file name; the full path stored here is what openItem() opens and
        // what thumbnailFinished() matches.
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
        // The job captures its path and scale by value, because it runs after this loop has moved
        // on and must not touch the widget.
        QThreadPool::globalInstance()->start([self, path, scale] {
            // Our own decoders, reduced and turned upright; 45 points at the backing scale.
            const auto source = io::ImageSource::createWithPath(path);
            const cg::ImageRef thumbnail =
                source ? source->createThumbnailAtIndex(
                             0, {{io::kSourceThumbnailMaxPixelSize, int(kThumbnailPoints * scale)},
                                 {io::kSourceCreateThumbnailWithTransform, true}})
                       : nullptr;
            if (!thumbnail) return;
            QImage image = thumbnail->toQImage();
            if (image.isNull()) return;
            // Makes the pixels count as points again: at scale 2 the longest side is at most 90
            // pixels and draws as 45 points.
            image.setDevicePixelRatio(scale);
            // Using qApp as context queues the call to the main thread, where widgets and QPixmap
            // may be used; that is why the worker passes a QImage.
            QMetaObject::invokeMethod(qApp, [self, path, image] {
                if (self) self->thumbnailFinished(path, image);
            });
        });
    }
    // Gives Return a current item to open without a prior click.
    if (list_->count() > 0) list_->setCurrentRow(0);
}

// A result whose path has left the list matches no row and is dropped.
void GVStartWindow::thumbnailFinished(const QString &path, const QImage &image) {
    // By file, never by row number: the list may have been rebuilt meanwhile.
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->data(Qt::UserRole).toString() == path)
            list_->item(row)->setIcon(QIcon(QPixmap::fromImage(image)));
}

void GVStartWindow::openItem(QListWidgetItem *item) {
    if (!item) return;
    const QString path = item->data(Qt::UserRole).toString();
    if (auto *delegate = qApp->findChild<GVAppDelegate *>()) delegate->openFiles({path});
}

void GVStartWindow::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && list_->currentItem()) {
        openItem(list_->currentItem());
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GVStartWindow::mousePressEvent(QMouseEvent *event) {
    // Without a title bar the window is dragged by its own surface. Pressing at (500, 300) with
    // the corner at (400, 250) stores (100, 50); moving to (520, 310) then puts the corner at
    // (420, 260).
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void GVStartWindow::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragOffset_);
}

void GVStartWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel outline on pixel rows inside the widget; on the
    // bare edge half of the stroke would be clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    QColor background = palette().color(QPalette::Window);
    background.setAlphaF(0.96f);
    painter.fillPath(path, background);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawPath(path);
}

// Accepts any URLs at this stage; dropEvent() sorts out which of them are local files.
void GVStartWindow::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void GVStartWindow::dropEvent(QDropEvent *event) {
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    // With no local file among the URLs the drop is not accepted and nothing opens; in a mixed
    // drop the remote ones are skipped.
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    if (auto *delegate = qApp->findChild<GVAppDelegate *>()) delegate->openFiles(files);
}
