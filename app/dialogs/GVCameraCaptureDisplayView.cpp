/*
 * Runs a camera session inside a widget and answers separately whether the machine has a camera at
 * all. Beginning a session chooses a device, opens it through the camera source, lays the preview
 * over the view, starts the source and sizes the window before the delegate is told. Ending it
 * stops the source and releases it along with the preview, and the destructor does the same. The
 * question about cameras is independent of the view: its answer, its probe and a generation number
 * are shared between threads under one mutex.
 */
#include "dialogs/GVCameraCaptureDisplayView.h"

#include "foundation/GVAlertPanels.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSViewAdditions.h"
#include "ns/UserDefaults.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QResizeEvent>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

// A value of 0 means no override, and the widget's own scale is used.
double &backingScaleOverride() {
    static double scale = 0;
    return scale;
}

} // namespace

GVCameraCaptureDisplayView::GVCameraCaptureDisplayView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cameraCaptureView"));
    // A plain QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: black;"));
}

GVCameraCaptureDisplayView::~GVCameraCaptureDisplayView() {
    endCaptureSession();
}

void GVCameraCaptureDisplayView::setBackingScaleForTesting(double scale) {
    backingScaleOverride() = scale;
}

GVCameraDevice GVCameraCaptureDisplayView::defaultCaptureDevice() {
    if (!source_) source_ = GVCameraSource::make();
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    const QString remembered = defaults.stringForKey(DeviceUniqueIDDefaultName);
    // The remembered id counts only while a connected device has it. If none does, the default
    // device is returned and its id replaces the remembered one; with no camera at all the setting
    // stays as it was.
    if (!remembered.isEmpty())
        for (const GVCameraDevice &device : source_->devices())
            if (device.id == remembered.toUtf8()) return device;
    GVCameraDevice device = source_->defaultDevice();
    if (!device.isNull()) defaults.setObject(QString::fromUtf8(device.id), DeviceUniqueIDDefaultName);
    return device;
}

void GVCameraCaptureDisplayView::beginCaptureSession() {
    if (!source_) source_ = GVCameraSource::make();
    // A device chosen beforehand with setCaptureDevice takes precedence over the remembered and
    // the default one.
    GVCameraDevice device = captureDevice_.isNull() ? defaultCaptureDevice() : captureDevice_;
    captureDevice_ = device;
    bestVideoDimensions_ = QSize();
    for (const QSize &size : device.photoResolutions)
        if (size.width() > bestVideoDimensions_.width()) bestVideoDimensions_ = size;
    QString reason;
    if (device.isNull()) {
        failedToCapture_ = true;
        reason = KLLocalizedString("No camera is connected.");
    } else if (!source_->open(device, &reason)) {
        failedToCapture_ = true;
    }
    if (failedToCapture_) {
        // A failed open that supplies no reason shows no alert; callers can still see the failure
        // through failedToCapture.
        if (!reason.isEmpty()) GVRunAlertPanel(KLLocalizedString("Could not access camera."), reason);
        return;
    }
    preview_ = source_->makePreview(this);
    preview_->setGeometry(rect());
    preview_->show();
    source_->start();
    running_ = true;

    // The window fits the photo size in points, with the controls below the preview.
    if (bestVideoDimensions_.isEmpty()) bestVideoDimensions_ = QSize(1280, 720);
    const double scale = backingScaleOverride() > 0 ? backingScaleOverride() : klHiDPIScale(this);
    // Pixels become points, rounded up so that no pixel is lost: 1920 × 1080 at scale 2 gives 960
    // × 540, and a width of 1921 gives 961. With controls 60 high, the window becomes 960 × 600.
    const int width = int(std::ceil(bestVideoDimensions_.width() / scale));
    const int height = int(std::ceil(bestVideoDimensions_.height() / scale));
    // A camera larger than the screen keeps the window on the screen, in proportion.
    QSize content(width, height);
    resize(content);
    // When the view is itself the window it keeps the plain photo size; the room for controls is
    // added only to a separate window around it.
    if (QWidget *window = this->window(); window && window != this)
        window->resize(width, height + controlsHeight);
    if (readyDelegate) readyDelegate->captureIsReady();
}

void GVCameraCaptureDisplayView::endCaptureSession() {
    if (source_ && running_ && !failedToCapture_) source_->stop();
    running_ = false;
    // A photo still awaited is dropped here, and its handler is not called.
    takePhotoCallbackBlock_ = {};
    if (preview_) {
        preview_->hide();
        preview_->deleteLater();
    }
    source_.reset();
    // With the device cleared, the next session consults the remembered one again unless a device
    // is set first.
    captureDevice_ = GVCameraDevice();
}

void GVCameraCaptureDisplayView::takePhoto(QObject *, std::function<void(const QImage &)> handler) {
    takePhotoCallbackBlock_ = std::move(handler);
    if (!source_ || !running_) {
        // Without a running session the handler gets a null image at once. Taking the handler out
        // of the member before calling it means that it runs at most once and may itself ask for
        // another photo.
        if (auto callback = std::exchange(takePhotoCallbackBlock_, {})) callback(QImage());
        return;
    }
    // The picture can arrive after the view is gone, so the callback holds a guarded pointer that
    // turns null with the view.
    QPointer<GVCameraCaptureDisplayView> self(this);
    source_->takePhoto([self](const QImage &image) {
        if (!self) return;
        if (auto callback = std::exchange(self->takePhotoCallbackBlock_, {})) callback(image);
    });
}

void GVCameraCaptureDisplayView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (preview_) preview_->setGeometry(rect());
}

// ---- Whether there is a camera ----

namespace {

// Guards the three values below. Their accessors do not lock, so callers must hold this mutex
// while using the references.
std::mutex &cameraMutex() {
    static std::mutex mutex;
    return mutex;
}
// Empty means not asked yet, or not answered yet, which differs from a known "no camera".
std::optional<bool> &knownAnswer() {
    static std::optional<bool> answer;
    return answer;
}
std::function<bool()> &probe() {
    static std::function<bool()> function = [] { return !QMediaDevices::videoInputs().isEmpty(); };
    return function;
}
// Bumped when the probe changes: an answer of an earlier probe still being asked is not kept.
quint64 &probeGeneration() {
    static quint64 generation = 0;
    return generation;
}

} // namespace

std::optional<bool> GVKnownHasVideoCameras() {
    std::lock_guard lock(cameraMutex());
    return knownAnswer();
}

void GVSetVideoCameraProbeForTesting(std::function<bool()> function) {
    std::lock_guard lock(cameraMutex());
    // An empty function brings back the question to the system, so a test can undo its
    // replacement.
    probe() = function ? std::move(function) : [] { return !QMediaDevices::videoInputs().isEmpty(); };
    knownAnswer().reset();
    ++probeGeneration();
}

// Probe, answer and generation are copied under the lock and used after it is released. The mutex
// is not recursive, so a handler that asks for the known answer would otherwise deadlock. Calls
// that arrive before the first answer each ask on their own.
void GVHasVideoCameras(std::function<void(bool)> handler) {
    std::function<bool()> ask;
    std::optional<bool> known;
    quint64 generation = 0;
    {
        std::lock_guard lock(cameraMutex());
        known = knownAnswer();
        if (!known) ask = probe();
        generation = probeGeneration();
    }
    if (known) {
        if (handler) handler(*known);
        return;
    }
    KLDispatchInBackground([ask, handler, generation] {
        const bool answer = ask();
        {
            std::lock_guard lock(cameraMutex());
            // If the probe was replaced while this one was being asked, say generation 0 against 1
            // now, the answer still reaches its handler but is not remembered.
            if (generation == probeGeneration()) knownAnswer() = answer;
        }
        KLDispatchAsyncOnMainThreadAfter(
            [handler, answer] {
                if (handler) handler(answer);
            },
            0.001);
    });
}
