#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QVideoSink;

// A camera as the capture window sees it.
struct GVCameraDevice {
    QByteArray id;
    QString description;
    // The photo sizes the camera takes.
    QList<QSize> photoResolutions;
    // Whether its preview is shown mirrored (a camera facing the user).
    bool mirrored = false;
    bool isNull() const { return id.isEmpty(); }
};

// What the capture window talks to: the cameras, one opened camera with its live preview, and the
// still photo. The program's source is Qt Multimedia's; the tests install a source of their own.
// Main thread.
class GVCameraSource {
public:
    virtual ~GVCameraSource() = default;
    virtual QList<GVCameraDevice> devices() = 0;
    // The system's default camera; a null device when there is none.
    virtual GVCameraDevice defaultDevice() = 0;
    // Opens the camera; false with the reason (empty when the system gave none).
    virtual bool open(const GVCameraDevice &device, QString *failureReason) = 0;
    // The live preview of the opened camera as a widget of the parent.
    virtual QWidget *makePreview(QWidget *parent) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Takes one photo; the handler gets its image (a null image when none came), on the main thread.
    virtual void takePhoto(std::function<void(const QImage &)> handler) = 0;

    // A new source of the installed kind (Qt Multimedia's unless a test installed another).
    static std::unique_ptr<GVCameraSource> make();
    using Factory = std::function<std::unique_ptr<GVCameraSource>()>;
    // Installs a factory (none: Qt Multimedia's again); returns the previous one.
    static Factory setFactory(Factory factory);
};

// The source over Qt Multimedia (QMediaDevices, QCamera, QMediaCaptureSession, QImageCapture and a
// QVideoWidget as the preview).
std::unique_ptr<GVCameraSource> GVMakeMultimediaCameraSource();
// The preview of a camera facing the user: the frames of its sink shown flipped left to right.
QWidget *GVMakeMirroredVideoPreview(QWidget *parent, QVideoSink **sink);
