/*
 * Runs a second window that shows a document's flattened image. Notifications about the document,
 * its layers and graphics end in updateImage, which restarts a single-shot timer; when that fires,
 * updateCanvas renders the base group and hands the picture to the canvas. The document is held
 * weakly, so the methods that need it lock it first and do without it when it is gone. It has to
 * be set before the window loads, because awakeFromNib registers the observers and builds the
 * title from it.
 */
#include "window/GVNewViewWindowController.h"
#include "window/GVWindowController.h"

#include "document/GVDocument.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayer.h"
#include "ns/Binding.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Notifications are matched by this text, so both strings must stay equal to the names used where
// they are posted.
const QString kGraphicDidChange = QStringLiteral("GVGraphicDidChange");
const QString kDocumentProbablySaved = QStringLiteral("GVDocumentProbablySavedNotification");
} // namespace

GVNewViewWindowController::GVNewViewWindowController(QObject *parent) : ns::WindowController(parent) {
    updateTimer_.setSingleShot(true);
    updateTimer_.setInterval(100);
    connect(&updateTimer_, &QTimer::timeout, this, &GVNewViewWindowController::updateCanvas);
}

GVNewViewWindowController *
GVNewViewWindowController::openNewCanvasViewForDocument(const std::shared_ptr<GVDocument> &document) {
    if (!document) return nullptr;
    auto *controller = new GVNewViewWindowController;
    // The controller is made without a parent; this list holds it until windowWillClose takes it
    // out again.
    GVAddOpenObject(static_cast<QObject *>(controller));
    // The set-up reads the document: set it before the window is first asked for.
    controller->document_ = document;
    controller->showWindow();
    return controller;
}

// The window owns the widgets made here. The members are QPointers that turn null when the widgets
// are destroyed, which is why other methods test them first.
QWidget *GVNewViewWindowController::loadWindow() {
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setMinimumSize(200, 150);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);
    canvasScrollView_ = new KLScrollView(window);
    imageView_ = new KLCICanvas(canvasScrollView_);
    layout->addWidget(canvasScrollView_, 1);
    zoomSliderGroup_ = new GVZoomSliderGroupView(window);
    zoomSliderGroup_->setFixedSize(200, 22);
    layout->addWidget(zoomSliderGroup_, 0, Qt::AlignHCenter);
    return window;
}

void GVNewViewWindowController::awakeFromNib() {
    const std::shared_ptr<GVDocument> document = document_.lock();
    auto &center = ns::NotificationCenter::defaultCenter();
    // Each registration goes into observers_, so clearing that vector in windowWillClose ends them
    // together.
    auto observe = [&](const QString &name, const void *object, ns::NotificationCenter::Handler handler) {
        observers_.emplace_back(center, center.addObserver(this, name, object, std::move(handler)));
    };
    if (document) {
        observe(GVDocumentWillCloseNotification, document.get(),
                [this](const ns::Notification &) { documentClosed(); });
        observe(kDocumentProbablySaved, document.get(),
                [this](const ns::Notification &) { documentProbablySaved(); });
        observe(GVDocumentDidChangeSizeNotification, document.get(),
                [this](const ns::Notification &note) { updateImage(&note); });
    }
    // No sender is given here, unlike the document's own notifications above, so these changes are
    // not matched against this document. The timer merges the extra requests.
    for (const QString &name :
         {GVLayerChangeNotification, GVLayerStyleDidChangeNotification, kGraphicDidChange})
        observe(name, nullptr, [this](const ns::Notification &note) { updateImage(&note); });

    zoomSliderGroup_->bindToCanvas(imageView_, this, QStringLiteral("imageView.scale"));
    zoomSliderGroup_->setCornerRadius(8);
    // A null note only starts the timer, so the first picture comes about 0.1 s after loading.
    updateImage(nullptr);
    QWidget *window = this->window();
    window->setWindowTitle(ns::escapedWindowTitle(windowTitleForDocumentDisplayName({})));

    imageView_->setDelegate(this);
    if (document) {
        // The new window takes the size of the document's window and sits 20 to its right: an
        // owner at x = 100 puts it at x = 120, with y unchanged. The owner is asked whether its
        // window is loaded first, so that placing this one does not bring that window into being.
        if (auto *owner = dynamic_cast<GVWindowController *>(document->windowController().get())) {
            if (owner->isWindowLoaded()) {
                const QRect frame = owner->window()->geometry();
                window->setGeometry(frame.translated(20, 0));
            }
            if (GVPaletteCanvas *canvas = owner->canvas()) imageView_->setScale(canvas->scale());
        }
    }
    scaleLabel()->setTextColor(window->palette().color(QPalette::WindowText));
    imageView_->setFocus(Qt::OtherFocusReason);
    imageView_->setHasOverscroll(true);
    imageView_->centerImage();
}

QString GVNewViewWindowController::windowTitleForDocumentDisplayName(const QString &) {
    const std::shared_ptr<GVDocument> document = document_.lock();
    return KLLocalizedString("New View: %1").arg(document ? document->displayName() : QString());
}

void GVNewViewWindowController::revealOriginalDocument() {
    if (const auto document = document_.lock())
        if (const auto owner = document->windowController()) owner->showWindow();
}

void GVNewViewWindowController::documentClosed() {
    close();
}

void GVNewViewWindowController::documentProbablySaved() {
    if (isWindowLoaded())
        window()->setWindowTitle(ns::escapedWindowTitle(windowTitleForDocumentDisplayName({})));
}

void GVNewViewWindowController::updateImage(const ns::Notification *note) {
    // Starting a running timer begins its interval again, so changes at 0, 50 and 90 ms give one
    // redraw at about 190 ms. While changes keep coming less than 100 ms apart, the picture waits.
    updateTimer_.start();
    if (note && note->name() == GVDocumentDidChangeSizeNotification && imageView_) imageView_->updateFrame();
}

void GVNewViewWindowController::updateCanvas() {
    const std::shared_ptr<GVDocument> document = document_.lock();
    // The timer may fire after the document has gone or before it has a base group; the old
    // picture then stays and the count does not rise.
    if (!document || !imageView_ || !document->baseGroup()) return;
    imageView_->setNeedsDisplay();
    imageView_->drawImage(
        document->baseGroup()->CIImageForScreenByBlendingOntoImage(ci::CIImage::emptyImage(), 1));
    if (document->colorSpace()) imageView_->setColorProfile(document->colorSpace());
    ++redrawCount_;
}

// Computes the size at which the whole image fits without scrolling. With an 800 x 600 image and
// 30 below the scroll view (4 spacing, 22 slider, 4 margin) the result is 800 x 630, or 816 x 646
// with rulers. It is never smaller than the window's minimum size.
QRect GVNewViewWindowController::windowWillUseStandardFrame(const QRect &) const {
    QWidget *window = const_cast<GVNewViewWindowController *>(this)->window();
    const QRect current = window->geometry();
    // The content: the image view's bounds and what lies below the scroll view.
    double width = imageView_->frameRect().width();
    // QRect::bottom() is top + height - 1, hence the extra 1: a window 500 high whose scroll view
    // covers rows 0 to 469 leaves 500 - 469 - 1 = 30.
    const double below = window->height() - canvasScrollView_->geometry().bottom() - 1;
    double height = imageView_->frameRect().height() + float(below);
    if (canvasScrollView_->rulersVisible()) {
        width += 16;
        height += 16;
    }
    // Frame and content are the same here: the desktop draws the title bar outside the geometry.
    QSize size(int(std::ceil(width)), int(std::ceil(height)));
    size = size.expandedTo(window->minimumSize());
    QRect frame(current.topLeft(), size);
    // Geometry grows downwards from the top edge, which therefore stays where it was.
    return frame;
}

QVariantMap GVNewViewWindowController::contextOptionsForCICanvas(KLCICanvas *) {
    const auto document = document_.lock();
    return document ? document->contextOptions() : QVariantMap();
}

std::optional<QRectF> GVNewViewWindowController::pixelBoundsForCICanvas(KLCICanvas *) {
    const auto document = document_.lock();
    // No value means there is no document to ask, which differs from a document with empty bounds.
    if (!document) return std::nullopt;
    return document->canvasBounds();
}

void GVNewViewWindowController::CICanvasMouseDown(KLCICanvas *, QMouseEvent *event) {
    // Qt delivers the second press of a double click as its own event type, so a single press does
    // nothing here.
    if (event->type() == QEvent::MouseButtonDblClick) revealOriginalDocument();
}

void GVNewViewWindowController::windowWillClose() {
    // The timer and the observers go first, so that no redraw is started while the window is being
    // taken down; then the slider binding and the canvas's pointer back to this object are cut.
    updateTimer_.stop();
    observers_.clear();
    if (scaleSlider()) ns::unbind(scaleSlider(), ns::ValueBinding);
    if (imageView_) imageView_->setDelegate(nullptr);
    ns::WindowController::windowWillClose();
    // This comes last because the list is what holds the controller. The cast through QObject
    // gives the same address that was registered; with two base classes, a direct cast to void
    // need not.
    GVRemoveOpenObject(static_cast<const void *>(static_cast<QObject *>(this)));
}

// The document's new-view command, which the window's responder chain brings here.
void GVWindowController::openNewViewAction(QObject *) {
    GVNewViewWindowController::openNewCanvasViewForDocument(gvDocument());
}
