#pragma once

#include "dialogs/GVCameraSource.h"

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>

// Told by the capture view once its preview runs.
class GVCameraCaptureReadyDelegate {
public:
    virtual ~GVCameraCaptureReadyDelegate() = default;
    virtual void captureIsReady() = 0;
};

// The live preview of the camera window. Starting the capture picks the camera (the remembered one,
// else the default, whose id is then remembered in
// "kYHCameraCaptureViewControllerDeviceUniqueIDDefaultName"), finds its widest photo size, opens it (an alert
// "Could not access camera." with the reason when it cannot), shows the preview, sizes the window to the
// photo size in points plus the controls below and tells the ready delegate. Main thread.
class GVCameraCaptureDisplayView : public QWidget {
    Q_OBJECT
public:
    explicit GVCameraCaptureDisplayView(QWidget *parent = nullptr);
    ~GVCameraCaptureDisplayView() override;

    static inline const QString DeviceUniqueIDDefaultName =
        QStringLiteral("kYHCameraCaptureViewControllerDeviceUniqueIDDefaultName");

    bool failedToCapture() const { return failedToCapture_; }
    GVCameraCaptureReadyDelegate *readyDelegate = nullptr;
    // Room below the preview for the window's controls (points).
    int controlsHeight = 0;

    void beginCaptureSession();
    void endCaptureSession();
    bool isRunning() const { return running_; }
    GVCameraDevice defaultCaptureDevice();
    GVCameraDevice captureDevice() const { return captureDevice_; }
    void setCaptureDevice(const GVCameraDevice &device) { captureDevice_ = device; }
    // The widest of the camera's photo sizes (the first found wins a tie).
    QSize bestVideoDimensionsValue() const { return bestVideoDimensions_; }
    void takePhoto(QObject *sender, std::function<void(const QImage &)> handler);
    QWidget *previewViewLayer() const { return preview_; }

    // The backing scale the window is sized with; the tests set one (0: the screen's).
    static void setBackingScaleForTesting(double scale);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<GVCameraSource> source_;
    GVCameraDevice captureDevice_;
    QSize bestVideoDimensions_;
    bool failedToCapture_ = false;
    bool running_ = false;
    QPointer<QWidget> preview_;
    std::function<void(const QImage &)> takePhotoCallbackBlock_;
};

// Whether the machine has a video camera. The first call asks the system on a background thread and
// answers on the main thread; the answer is remembered for the process, and later calls get it at
// once, on the caller's thread.
void GVHasVideoCameras(std::function<void(bool)> handler);
// The remembered answer, if known (for menu validation, which cannot wait).
std::optional<bool> GVKnownHasVideoCameras();
// The question asked of the system (the tests replace it); resets the remembered answer.
void GVSetVideoCameraProbeForTesting(std::function<bool()> probe);
