/*
 * Shows a live camera preview with two buttons and turns the photo taken into either a new
 * document or a new layer of an existing one. The two static factories build the controller, load
 * its window and start the capture session; a camera failure undoes this and yields null. When the
 * view reports that it is ready, the window is shown, as a sheet if the document has a window for
 * one. Committing asks the view for a photo, whose handler uses the image and schedules the close.
 * Cancel, window closing and document closing lead to the same closeUp, which runs its teardown
 * once.
 */
#include "dialogs/GVCameraCaptureWindowController.h"

#include "cg/Image.h"
#include "dialogs/GVDialogSupport.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVDocumentController.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSMenuAdditions.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Sheet.h"
#include "ns/Window.h"
#include "shell/GVAppDelegate.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Holds the one open new-image controller. As a QPointer it turns null by itself if the controller
// is deleted, so callers test it before use. Document controllers are not recorded here, so
// several of them can exist beside it.
QPointer<GVCameraCaptureWindowController> &current() {
    static QPointer<GVCameraCaptureWindowController> controller;
    return controller;
}

} // namespace

// The document is held weakly, so an open camera window does not keep it alive. forDocument_
// records the mode separately: once the document is gone the weak pointer locks to null, and the
// photo must then be dropped, not opened as a new document.
GVCameraCaptureWindowController::GVCameraCaptureWindowController(std::shared_ptr<GVDocument> document)
    : docToAddLayerTo_(document), forDocument_(document != nullptr) {}

GVCameraCaptureWindowController::~GVCameraCaptureWindowController() = default;

void GVCameraCaptureWindowController::install() {
    GVAppDelegate::hooks().newImageFromCamera = [] {
        if (GVCameraCaptureWindowController *controller = currentCameraCaptureWindowController())
            controller->showWindow();
    };
    // Until the question about cameras has been answered the optional is empty and counts as no
    // camera, so validation does not wait for the answer.
    const auto available = [] { return GVKnownHasVideoCameras().value_or(false); };
    GVAppDelegate::hooks().cameraAvailable = available;
    GVDocumentActionHooks::shared().cameraAvailable = available;
    GVDocumentActionHooks::shared().openCameraWindow = [](GVDocument &document) {
        cameraCaptureWindowControllerForDocument(document);
    };
    // The menus ask before they show; the answer is ready by then. Not on the offscreen platform (the
    // tests), where no one opens a menu: the question loads the media back end on a pool thread, and a
    // short process whose exit overtakes that loading can hang in the back end's exit handlers. Tests
    // that need the answer ask for it themselves.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) GVHasVideoCameras({});
}

QWidget *GVCameraCaptureWindowController::loadWindow() {
    auto *window = new GVSheetWindow(QStringLiteral("GVCameraCaptureWindowController"));
    window->onCancel = [this] { cancelOperation(); };
    window->setWindowTitle(KLLocalizedString("Camera"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cameraCaptureView_ = new GVCameraCaptureDisplayView(window);
    cameraCaptureView_->readyDelegate = this;
    cameraCaptureView_->controlsHeight = ControlsHeight;
    cameraCaptureView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(cameraCaptureView_, 1);
    auto *controls = new QWidget(window);
    controls->setFixedHeight(ControlsHeight);
    cancelButton_ = new QPushButton(KLLocalizedString("Cancel"), controls);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    takePhotoButton_ = new QPushButton(KLLocalizedString("Take Photo"), controls);
    takePhotoButton_->setObjectName(QStringLiteral("takePhotoButton"));
    takePhotoButton_->setDefault(true);
    auto *row = GVSheetButtonRow(cancelButton_, takePhotoButton_);
    row->setContentsMargins(16, 10, 16, 12);
    controls->setLayout(row);
    layout->addWidget(controls);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelOperation(); });
    connect(takePhotoButton_, &QPushButton::clicked, this, [this] { commitOperation(); });
    return window;
}

GVCameraCaptureWindowController *GVCameraCaptureWindowController::openNewImageController() {
    return current();
}

GVCameraCaptureWindowController *GVCameraCaptureWindowController::currentCameraCaptureWindowController() {
    if (current()) return current();
    auto *controller = new GVCameraCaptureWindowController(nullptr);
    current() = controller;
    GVAddOpenObject(controller);
    QWidget *window = controller->window();
    KLLocalizeObject(window);
    controller->cameraCaptureView_->beginCaptureSession();
    // On failure the steps above are undone. current() is cleared so that the next request builds
    // a fresh controller, and closed_ is set so that a late closeUp or commit returns at once.
    if (controller->cameraCaptureView_->failedToCapture()) {
        controller->cameraCaptureView_->endCaptureSession();
        current() = nullptr;
        controller->closed_ = true;
        GVRemoveOpenObject(controller);
        return nullptr;
    }
    const QRectF area = ns::screenVisibleFrame(window);
    // Centres the window on the visible screen area: with an area 1920 wide starting at 0 and a
    // window 640 wide, x is 960 - 320 = 640. An empty area leaves the position as it is.
    if (!area.isEmpty())
        window->move(int(area.center().x() - window->width() / 2.0),
                     int(area.center().y() - window->height() / 2.0));
    return controller;
}

GVCameraCaptureWindowController *
GVCameraCaptureWindowController::cameraCaptureWindowControllerForDocument(GVDocument &document) {
    auto *controller = new GVCameraCaptureWindowController(document.sharedDocument());
    GVAddOpenObject(controller);
    QWidget *window = controller->window();
    KLLocalizeObject(window);
    controller->cameraCaptureView_->beginCaptureSession();
    if (controller->cameraCaptureView_->failedToCapture()) {
        controller->cameraCaptureView_->endCaptureSession();
        controller->closed_ = true;
        GVRemoveOpenObject(controller);
        return nullptr;
    }
    return controller;
}

// Called through the view's readyDelegate. For a document this is where the window first appears,
// so its sheet is not begun by the factory; if the document has gone by now, nothing is shown.
void GVCameraCaptureWindowController::captureIsReady() {
    QWidget *window = this->window();
    if (forDocument_) {
        if (auto document = docToAddLayerTo()) {
            if (QWidget *parent = GVWindowForSheet(*document))
                ns::beginSheet(parent, window, [](int) {});
            else
                window->show();
            document->addAutoCloseSheetOnQuit(window);
            QPointer<GVCameraCaptureWindowController> self(this);
            // Closes the camera window when this document is about to close. The observer is
            // registered under this, which is the key closeUp uses to remove it, and the QPointer
            // covers a controller already deleted.
            ns::NotificationCenter::defaultCenter().addObserver(
                this, GVDocumentWillCloseNotification, document.get(), [self](const ns::Notification &) {
                    if (self) self->closeUp();
                });
        }
    } else {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void GVCameraCaptureWindowController::commitOperation(QObject *) {
    // taking_ is not reset after a photo, so one controller takes one photo; further presses of
    // the button before the delayed close do nothing.
    if (closed_ || taking_ || !cameraCaptureView_) return;
    taking_ = true;
    QPointer<GVCameraCaptureWindowController> self(this);
    cameraCaptureView_->takePhoto(this, [self](const QImage &image) {
        if (self) self->photoTaken(image);
    });
}

// Receives the result of takePhoto. A null photo is logged and the window closes just as after a
// success, so the user has to open it again to retry.
void GVCameraCaptureWindowController::photoTaken(const QImage &photo) {
    const cg::ImageRef image = photo.isNull() ? nullptr : cg::Image::createFromQImage(photo);
    if (!image) {
        GVLog(QStringLiteral("%1:%2")
                  .arg(QStringLiteral("GVCameraCaptureWindowController::photoTaken"))
                  .arg(__LINE__));
        GVLog(QStringLiteral("Couldn't create an image from the camera!"));
    } else if (forDocument_) {
        if (auto document = docToAddLayerTo(); document && document->baseGroup()) {
            const auto group = document->baseGroup();
            // The current layer count is used as the insertion index, which places the photo after
            // the existing layers: with 3 layers it goes in at index 3.
            if (auto layer = group->insertCGImage(image, group->layers().size(),
                                                  KLLocalizedString("Layer from Camera"))) {
                document->selectLayer(layer);
                document->setUndoActionName(KLLocalizedString("Add Layer"));
            }
        }
    } else {
        GVDocumentController::gvshared().newDocumentWithCGImage(image);
    }
    QPointer<GVCameraCaptureWindowController> self(this);
    // Closing waits for a later turn of the main loop, because this method runs inside the view's
    // photo handler and closeUp ends that view's capture session.
    KLDispatchOnMainThreadAfterNextLoop([self] {
        if (self) self->closeUp();
    });
}

void GVCameraCaptureWindowController::cancelOperation(QObject *) {
    closeUp();
}

void GVCameraCaptureWindowController::windowWillClose() {
    closeUp();
}

void GVCameraCaptureWindowController::closeUp() {
    if (closed_) return;
    // Set before the teardown, so that if ending the sheet or hiding the window leads back here
    // through windowWillClose, the second call returns at once.
    closed_ = true;
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    if (cameraCaptureView_) cameraCaptureView_->endCaptureSession();
    if (isWindowLoaded()) {
        QWidget *window = this->window();
        if (forDocument_ && ns::sheetParent(window))
            ns::endSheet(window);
        else
            window->hide();
    }
    if (!forDocument_ && current() == this) current() = nullptr;
    // Stays last: no member is touched after the controller leaves the open objects.
    GVRemoveOpenObject(this);
}
