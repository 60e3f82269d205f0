/*
 * Shows a file's icon and name in a toolbar item and turns mouse presses on them into file drags,
 * window moves or a path menu. KLFileNameToolbarItem builds the view tree once and holds the URL,
 * display name and insets, from which updateSize() works out the fixed width. The icon and the
 * label point back to the item for the URL and the menu. Plain left presses on the icon go to a
 * KLProxyPressTracker, polled by a timer while the press is tracked.
 */
#include "window/KLFileNameToolbarItem.h"

#include "foundation/KLColorView.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Application.h"
#include "ns/Window.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QWindow>

namespace {
using E = KLEventAdditions;

void moveWindowOf(QWidget *view) {
    // The window handle is null until the native window exists; the move is then skipped.
    if (QWindow *window = view->window()->windowHandle()) window->startSystemMove();
}

bool isMainWindow(const QWidget *view) {
    auto *app = ns::Application::sharedApplication();
    return app ? app->mainWindow() == view->window() : view->window()->isActiveWindow();
}
} // namespace

// ---- Proxy icon ----

KLFileNameProxyIcon::KLFileNameProxyIcon(QWidget *parent) : QLabel(parent) {
    setFixedSize(16, 16);
    setScaledContents(true);
    setAccessibleName(KLLocalizedString("Document icon"));
    tracker_.image = [this] { return image_; };
    tracker_.setImage = [this](const QImage &image) { setImage(image); };
    tracker_.beginDrag = [this](const QImage &image) { beginFileDragWithEvent(image); };
    // Integer division gives 16 ms. The poll stops itself once a drag or a release has ended the
    // tracking.
    poll_.setInterval(1000 / 60);
    connect(&poll_, &QTimer::timeout, this, [this] {
        tracker_.tick();
        if (!tracker_.isTracking()) poll_.stop();
    });
}

void KLFileNameProxyIcon::setImage(const QImage &image) {
    // During a long hold image_ is the darkened picture; the tracker keeps the undarkened one and
    // hands it back through here.
    image_ = image;
    setPixmap(QPixmap::fromImage(image));
}

void KLFileNameProxyIcon::beginFileDragWithEvent(const QImage &image) {
    if (!toolbarItem || !toolbarItem->fileURL().isValid()) return;
    KLBeginFileDrag(this, toolbarItem->fileURL(), image.isNull() ? image_ : image);
}

void KLFileNameProxyIcon::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    // Control opens the menu in any window, Command just in the main one. Returning before press()
    // keeps such a click from turning into a drag.
    if (E::controlKeyDownInOrOutOfApp() || (E::commandKeyDownInOrOutOfApp() && isMainWindow(this))) {
        if (toolbarItem) toolbarItem->showPathPopupFromView();
        return;
    }
    tracker_.press();
    poll_.start();
}

void KLFileNameProxyIcon::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton) tracker_.drag();
    if (!tracker_.isTracking()) poll_.stop();
}

void KLFileNameProxyIcon::mouseReleaseEvent(QMouseEvent *) {
    tracker_.release();
    poll_.stop();
}

void KLFileNameProxyIcon::contextMenuEvent(QContextMenuEvent *) {
    if (toolbarItem) toolbarItem->showPathPopupFromView();
}

// ---- Label ----

KLFileNameLabel::KLFileNameLabel(QWidget *parent) : QLabel(parent) {
    resize(100, 17);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setTextFormat(Qt::PlainText);
    QFont font = this->font();
    font.setPointSizeF(14);
    font.setWeight(QFont::DemiBold);
    setFont(font);
}

void KLFileNameLabel::mousePressEvent(QMouseEvent *event) {
    // Without a file the modifiers have no effect here and the press moves the window.
    if (toolbarItem && toolbarItem->fileURL().isValid() &&
        (E::controlKeyDownInOrOutOfApp() || E::commandKeyDownInOrOutOfApp())) {
        toolbarItem->showPathPopupFromView();
        return;
    }
    ++windowMovesStarted;
    moveWindowOf(this);
    Q_UNUSED(event);
}

void KLFileNameLabel::mouseDoubleClickEvent(QMouseEvent *) {
    // Qt's default handler forwards a double click to mousePressEvent(), which would start another
    // window move; this override prevents that.
    ns::zoom(window());
}

void KLFileNameLabel::contextMenuEvent(QContextMenuEvent *) {
    if (toolbarItem) toolbarItem->showPathPopupFromView();
}

// ---- Container ----

KLFileNameContainerView::KLFileNameContainerView(QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing);
    layout->setAlignment(Qt::AlignVCenter);
}

void KLFileNameContainerView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) moveWindowOf(this);
}

// ---- Item ----

KLFileNameToolbarItem::KLFileNameToolbarItem(const QString &itemIdentifier)
    : ns::ToolbarItem(itemIdentifier) {
    setupViews();
}

void KLFileNameToolbarItem::setupViews() {
    setBordered(false);
    backgroundView_ = new KLColorView;
    backgroundView_->setObjectName(QStringLiteral("fileNameBackgroundView"));
    // The width of 100 lasts until updateSize() replaces it below; the height of 35 stays.
    backgroundView_->setFixedSize(100, 35);
    auto *outer = new QHBoxLayout(backgroundView_);
    outer->setContentsMargins(0, 0, 0, 0);
    containerView_ = new KLFileNameContainerView(backgroundView_);
    outer->addWidget(containerView_);
    proxyIcon_ = new KLFileNameProxyIcon(containerView_);
    proxyIcon_->toolbarItem = this;
    // Hidden explicitly, so that showing the parent does not bring up an icon without a file.
    proxyIcon_->hide();
    filenameLabel_ = new KLFileNameLabel(containerView_);
    filenameLabel_->toolbarItem = this;
    filenameLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    containerView_->layout()->addWidget(proxyIcon_);
    containerView_->layout()->addWidget(filenameLabel_);
    setView(backgroundView_);
    updateSize();
}

void KLFileNameToolbarItem::setFileURL(const QUrl &url) {
    fileURL_ = url;
    updateViews();
}

void KLFileNameToolbarItem::setDisplayName(const QString &name) {
    displayName_ = name;
    // With a file the name is just stored; updateViews() shows it once the URL is no longer valid.
    if (!fileURL_.isValid()) {
        filenameLabel_->setText(name);
        updateSize();
    }
}

void KLFileNameToolbarItem::setContentInsets(const QMargins &insets) {
    insets_ = insets;
    if (auto *layout = backgroundView_->layout()) layout->setContentsMargins(insets);
    updateSize();
}

void KLFileNameToolbarItem::updateViews() {
    if (fileURL_.isValid()) {
        proxyIcon_->setImage(KLFileIconForPath(fileURL_.toLocalFile()));
        proxyIcon_->setVisible(true);
        filenameLabel_->setText(QFileInfo(fileURL_.toLocalFile()).fileName());
    } else {
        proxyIcon_->setVisible(false);
        filenameLabel_->setText(displayName_);
    }
    updateSize();
}

void KLFileNameToolbarItem::updateSize() {
    filenameLabel_->adjustSize();
    int content = filenameLabel_->sizeHint().width();
    // Uses isHidden() because isVisible() is also false while the toolbar is off screen. With
    // insets of 6 on both sides and a label 80 wide, the width is 6 + 6 + 80 + 4 + 16 = 112, or 92
    // without the icon.
    if (!proxyIcon_->isHidden()) content += KLFileNameContainerView::Spacing + 16;
    width_ = insets_.left() + insets_.right() + content;
    backgroundView_->setFixedWidth(width_);
}

QMenu *KLFileNameToolbarItem::pathPopupMenu(QWidget *parent) {
    return KLFilePathMenu(fileURL_, displayName_, parent);
}

void KLFileNameToolbarItem::showPathPopupFromView() {
    ++pathMenusShown;
    QMenu *menu = pathPopupMenu(containerView_);
    // A new menu is made per call and popup() returns at once, so the menu has to delete itself on
    // closing; otherwise menus would pile up under the container view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(containerView_->mapToGlobal(QPoint(-16, 30)));
}
