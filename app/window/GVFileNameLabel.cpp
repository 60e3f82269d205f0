/*
 * Runs the file name, file icon and background of the title area. The label holds the file URL and
 * builds the path menu; the icon button reaches both through labelBuddy and neither paints nor
 * reacts to presses while the buddy or a valid URL is missing. A press on the icon goes to a
 * tracker, which mouse events and a timer advance and which calls back into the button to change
 * its image or start the file drag. Setting the label's URL does not redraw the icon; the save
 * notification does.
 */
#include "window/GVFileNameLabel.h"

#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "ns/Application.h"
#include "ns/Window.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {
using E = KLEventAdditions;

// With no shared application object the window's active state stands in for being the main window.
bool isMainWindow(const QWidget *view) {
    auto *app = ns::Application::sharedApplication();
    return app ? app->mainWindow() == view->window() : view->window()->isActiveWindow();
}
} // namespace

// ---- Label ----

GVFileNameLabel::GVFileNameLabel(QWidget *parent) : QLabel(parent) {
    // QLabel would otherwise guess the format and could render a file name that contains tags as
    // rich text.
    setTextFormat(Qt::PlainText);
    setAccessibleName(KLLocalizedString("Document icon"));
    setAccessibleDescription(KLLocalizedString("Document icon"));
}

QMenu *GVFileNameLabel::fileSelectionMenu(QWidget *parent) {
    QMenu *menu = KLFilePathMenu(fileURL_, text(), parent);
    // The items carry the label's own text attributes.
    for (QAction *item : menu->actions())
        item->setFont(font());
    return menu;
}

void GVFileNameLabel::showPopupWithEvent() {
    ++popupsShown;
    QMenu *menu = fileSelectionMenu(this);
    // popup() returns at once, so the menu has to outlive this call and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The offsets are in the parent's coordinates: a label at x 100 opens the menu at (61, 25) of
    // its parent, whatever the label's own y.
    const QPoint at =
        parentWidget() ? parentWidget()->mapToGlobal(QPoint(x() - 39, 25)) : mapToGlobal(QPoint(-39, 25));
    menu->popup(at);
}

void GVFileNameLabel::calculateNeededWidth() {
    // Unchanged text reuses its measurement; an empty text has zero width, counts as unmeasured
    // and is measured again.
    if (text() == lastLabelString_ && !lastLabelSize_.isEmpty()) return;
    ++measurements;
    const QFontMetricsF metrics(font());
    lastLabelSize_ = QSizeF(metrics.horizontalAdvance(text()), metrics.height());
    lastLabelString_ = text();
}

void GVFileNameLabel::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    calculateNeededWidth();
    // Where the text sits in the label (its alignment decides).
    const double textLeft = (alignment() & Qt::AlignHCenter) ? (width() - lastLabelSize_.width()) / 2
                            : (alignment() & Qt::AlignRight) ? width() - lastLabelSize_.width()
                                                             : contentsRect().left();
    // The press is taken relative to the text, not the label: an 80 wide text centred in a 200
    // wide label starts at 60, so presses from 60 up to but not including 140 hit it.
    const double x = event->position().x() - textLeft;
    if (x < lastLabelSize_.width() && x >= 0 && E::commandKeyDown()) {
        showPopupWithEvent();
        return;
    }
    ++windowMovesStarted;
    if (QWindow *window = this->window()->windowHandle()) window->startSystemMove();
}

void GVFileNameLabel::mouseDoubleClickEvent(QMouseEvent *) {
    ns::zoom(window());
}

void GVFileNameLabel::contextMenuEvent(QContextMenuEvent *) {
    showPopupWithEvent();
}

// ---- Proxy button ----

GVFileNameProxyButton::GVFileNameProxyButton(QWidget *parent) : QWidget(parent) {
    setFixedSize(16, 16);
    setAttribute(Qt::WA_TranslucentBackground);
    tracker_.keepsOriginal = true;
    tracker_.image = [this] { return image_; };
    tracker_.setImage = [this](const QImage &image) {
        image_ = image;
        update();
    };
    tracker_.beginDrag = [this](const QImage &image) { beginProxyDragWithEvent(image); };
    // Integer division gives 16 ms. The timer lets the tracker advance while the mouse is held
    // still and no move events arrive.
    poll_.setInterval(1000 / 60);
    connect(&poll_, &QTimer::timeout, this, [this] {
        tracker_.tick();
        if (!tracker_.isTracking()) poll_.stop();
    });
    auto &center = ns::NotificationCenter::defaultCenter();
    // The callback outlives no button unnoticed: the QPointer turns null on destruction and the
    // notice is then ignored.
    QPointer<GVFileNameProxyButton> self(this);
    observers_.emplace_back(center,
                            center.addObserverForName(QStringLiteral("GVDocumentProbablySavedNotification"),
                                                      nullptr, [self](const ns::Notification &) {
                                                          if (self) self->documentProbablySaved();
                                                      }));
}

void GVFileNameProxyButton::setImage(const QImage &image) {
    image_ = image;
    update();
}

bool GVFileNameProxyButton::drawsIcon() const {
    return labelBuddy && labelBuddy->fileURL().isValid();
}

void GVFileNameProxyButton::documentProbablySaved() {
    ++redisplays;
    // Only a missing icon is looked up; an image already set stays.
    if (labelBuddy && labelBuddy->fileURL().isValid() && image_.isNull())
        image_ = KLFileIconForPath(labelBuddy->fileURL().toLocalFile());
    update();
}

void GVFileNameProxyButton::paintEvent(QPaintEvent *) {
    if (!drawsIcon() || image_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(rect(), image_);
}

void GVFileNameProxyButton::beginProxyDragWithEvent(const QImage &image) {
    if (!labelBuddy || !labelBuddy->fileURL().isValid()) return;
    const QUrl document = documentFileURL ? documentFileURL() : labelBuddy->fileURL();
    if (!document.isValid()) return;
    KLBeginFileDrag(this, document, image);
}

void GVFileNameProxyButton::mousePressEvent(QMouseEvent *event) {
    if (!labelBuddy || !labelBuddy->fileURL().isValid() || event->button() != Qt::LeftButton) return;
    // Returns before the tracker hears of the press, so opening the menu cannot also begin a drag.
    if (E::commandKeyDownInOrOutOfApp() && isMainWindow(this)) {
        labelBuddy->showPopupWithEvent();
        return;
    }
    tracker_.press();
    poll_.start();
}

void GVFileNameProxyButton::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton) tracker_.drag();
    if (!tracker_.isTracking()) poll_.stop();
}

void GVFileNameProxyButton::mouseReleaseEvent(QMouseEvent *) {
    tracker_.release();
    poll_.stop();
}

// ---- Background ----

void GVFileNameLabelBackgroundview::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        if (QWindow *window = this->window()->windowHandle()) window->startSystemMove();
}
