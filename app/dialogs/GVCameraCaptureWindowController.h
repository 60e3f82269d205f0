#pragma once

#include "dialogs/GVCameraCaptureDisplayView.h"
#include "ns/WindowController.h"

#include <QPointer>
#include <QPushButton>
#include <memory>

class GVDocument;

// The camera window: a live preview sized to the camera's widest photo size, with Cancel and Take
// Photo below. For a new image it is a window of its own (one at a time) and the photo becomes a new
// untitled document; for a document it is a sheet on the document's window and the photo becomes a
// new top layer "Layer from Camera", selected, as one undoable step. A camera that cannot be opened
// shows "Could not access camera." and no window. Main thread.
class GVCameraCaptureWindowController : public ns::WindowController, public GVCameraCaptureReadyDelegate {
    Q_OBJECT
public:
    // The window for a new image: the open one, else a new one; none when the camera failed.
    static GVCameraCaptureWindowController *currentCameraCaptureWindowController();
    // The open window for a new image, without making one.
    static GVCameraCaptureWindowController *openNewImageController();
    // A new window that adds the photo to the document as a layer; none when the camera failed.
    static GVCameraCaptureWindowController *cameraCaptureWindowControllerForDocument(GVDocument &document);
    // Installs the commands (File > New Image from Camera, Layer > New Layer from Camera) and their
    // validation, and asks once whether there is a camera.
    static void install();
    ~GVCameraCaptureWindowController() override;

    GVCameraCaptureDisplayView *cameraCaptureView() const { return cameraCaptureView_; }
    std::shared_ptr<GVDocument> docToAddLayerTo() const { return docToAddLayerTo_.lock(); }
    QPushButton *takePhotoButton() const { return takePhotoButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    bool isClosed() const { return closed_; }

    void captureIsReady() override;
    Q_INVOKABLE void commitOperation(QObject *sender = nullptr);
    Q_INVOKABLE void cancelOperation(QObject *sender = nullptr);
    void closeUp();

    // The height of the controls below the preview (points).
    static constexpr int ControlsHeight = 52;

protected:
    QWidget *loadWindow() override;
    void windowWillClose() override;

private:
    explicit GVCameraCaptureWindowController(std::shared_ptr<GVDocument> document);
    void photoTaken(const QImage &image);

    std::weak_ptr<GVDocument> docToAddLayerTo_;
    bool forDocument_ = false;
    bool closed_ = false;
    bool taking_ = false;
    QPointer<GVCameraCaptureDisplayView> cameraCaptureView_;
    QPointer<QPushButton> takePhotoButton_, cancelButton_;
};
