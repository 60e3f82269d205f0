/*
 * Supplies cameras, a live preview and still photos through Qt Multimedia, behind an interface
 * whose implementation can be swapped by a factory. A source is used in order: open picks the
 * camera and wires the session, makePreview attaches a widget to that session, start runs the
 * camera, and takePhoto delivers an image to a handler. Success and failure of a photo both end in
 * finish, which hands over the image or a null one. Cameras facing the user get a preview that
 * flips the video in a graphics view; the others use a plain video widget.
 */
#include "dialogs/GVCameraSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QGraphicsScene>
#include <QGraphicsVideoItem>
#include <QGraphicsView>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoWidget>

namespace {

GVCameraSource::Factory &installedFactory() {
    static GVCameraSource::Factory factory;
    return factory;
}

// A null camera gives a default device with an empty id, which is what GVCameraDevice::isNull
// tests. Only a camera reporting FrontFace is marked as mirrored.
GVCameraDevice deviceOf(const QCameraDevice &camera) {
    GVCameraDevice device;
    if (camera.isNull()) return device;
    device.id = camera.id();
    device.description = camera.description();
    device.photoResolutions = camera.photoResolutions();
    device.mirrored = camera.position() == QCameraDevice::FrontFace;
    return device;
}

// The preview of a camera facing the user: the video flipped left to right, filling the view.
class MirroredPreview : public QGraphicsView {
public:
    explicit MirroredPreview(QWidget *parent) : QGraphicsView(parent) {
        setScene(&scene_);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setBackgroundBrush(Qt::black);
        scene_.addItem(&item_);
        item_.setAspectRatioMode(Qt::KeepAspectRatio);
        QObject::connect(&item_, &QGraphicsVideoItem::nativeSizeChanged, this, [this] { fit(); });
    }
    // A scene deletes the items it still holds, but item_ is a member and not a heap object, so it
    // is taken out of the scene first.
    ~MirroredPreview() override { scene_.removeItem(&item_); }
    QGraphicsVideoItem *item() { return &item_; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QGraphicsView::resizeEvent(event);
        fit();
    }

private:
    void fit() {
        item_.setSize(QSizeF(viewport()->size()));
        scene_.setSceneRect(QRectF(QPointF(), QSizeF(viewport()->size())));
        // translate is applied to a point before the scale, so x becomes width - x: in a view 640
        // wide, 0 maps to 640 and 100 to 540. Scaling by -1 alone would put the picture left of
        // the scene rectangle.
        item_.setTransform(QTransform::fromScale(-1, 1).translate(-viewport()->width(), 0));
    }
    QGraphicsScene scene_;
    QGraphicsVideoItem item_;
};

class MultimediaCameraSource : public GVCameraSource {
public:
    ~MultimediaCameraSource() override { stop(); }

    QList<GVCameraDevice> devices() override {
        QList<GVCameraDevice> list;
        for (const QCameraDevice &camera : QMediaDevices::videoInputs())
            list << deviceOf(camera);
        return list;
    }
    GVCameraDevice defaultDevice() override { return deviceOf(QMediaDevices::defaultVideoInput()); }

    bool open(const GVCameraDevice &device, QString *failureReason) override {
        QCameraDevice found;
        for (const QCameraDevice &camera : QMediaDevices::videoInputs())
            if (camera.id() == device.id) found = camera;
        // The device passed in is only a description, so the camera is looked up again by id; it
        // may have been unplugged since it was listed.
        if (found.isNull()) {
            if (failureReason) *failureReason = QStringLiteral("The camera is not connected.");
            return false;
        }
        // Kept for makePreview, which chooses the kind of widget from it, so open has to come
        // first.
        mirrored_ = device.mirrored;
        camera_ = std::make_unique<QCamera>(found);
        if (camera_->error() != QCamera::NoError) {
            if (failureReason) *failureReason = camera_->errorString();
            camera_.reset();
            return false;
        }
        capture_ = std::make_unique<QImageCapture>();
        session_.setCamera(camera_.get());
        session_.setImageCapture(capture_.get());
        // The capture object is also the context of both connections, so they end with it and
        // cannot call into a source whose capture object is gone.
        QObject::connect(capture_.get(), &QImageCapture::imageCaptured, capture_.get(),
                         [this](int, const QImage &image) { finish(image); });
        QObject::connect(capture_.get(), &QImageCapture::errorOccurred, capture_.get(),
                         [this](int, QImageCapture::Error, const QString &) { finish(QImage()); });
        return true;
    }

    QWidget *makePreview(QWidget *parent) override {
        if (!mirrored_) {
            auto *widget = new QVideoWidget(parent);
            widget->setAspectRatioMode(Qt::KeepAspectRatio);
            session_.setVideoOutput(widget);
            return widget;
        }
        // A camera facing the user shows mirrored, as a mirror would.
        auto *view = new MirroredPreview(parent);
        session_.setVideoOutput(view->item());
        return view;
    }

    void start() override {
        if (camera_) camera_->start();
    }
    void stop() override {
        if (camera_) camera_->stop();
    }

    void takePhoto(std::function<void(const QImage &)> handler) override {
        handler_ = std::move(handler);
        // With no opened camera, a capture that is not ready or a negative capture id, the handler
        // gets a null image at once, before takePhoto returns. Callers must cope with both an
        // immediate and a later call.
        if (!capture_ || !capture_->isReadyForCapture() || capture_->capture() < 0) finish(QImage());
    }

private:
    void finish(const QImage &image) {
        // The handler is moved out before it is called, so each one runs at most once even if an
        // error signal follows a failed capture, and it may itself ask for another photo.
        if (auto handler = std::exchange(handler_, {})) handler(image);
    }

    bool mirrored_ = false;
    // Declared before the camera and the capture object, so it is destroyed after them.
    QMediaCaptureSession session_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QImageCapture> capture_;
    std::function<void(const QImage &)> handler_;
};

} // namespace

QWidget *GVMakeMirroredVideoPreview(QWidget *parent, QVideoSink **sink) {
    auto *view = new MirroredPreview(parent);
    if (sink) *sink = view->item()->videoSink();
    return view;
}

std::unique_ptr<GVCameraSource> GVMakeMultimediaCameraSource() {
    return std::make_unique<MultimediaCameraSource>();
}

std::unique_ptr<GVCameraSource> GVCameraSource::make() {
    // An empty std::function tests as false, so with no factory installed the Qt Multimedia source
    // is made.
    if (const Factory &factory = installedFactory()) return factory();
    return GVMakeMultimediaCameraSource();
}

GVCameraSource::Factory GVCameraSource::setFactory(Factory factory) {
    // The previous factory is returned so that a caller can put it back later.
    return std::exchange(installedFactory(), std::move(factory));
}
