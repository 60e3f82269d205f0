/*
 * Lets Qt decode native files by rendering them through OVImageRep. The plug-in accepts a format
 * by name or by probing the device, and makes the handler. The handler's size query and its read
 * both go through load(), which builds the image rep once and keeps the outcome, so either may be
 * called first.
 */
#include "OVImageIOPlugin.h"

#include "OVImageRep.h"

#include <QFile>
#include <QImage>
#include <QSize>

namespace {

// The largest property list read to tell whether a device holds a legacy file.
constexpr qint64 MaximumProbeSize = qint64(1) << 31;

} // namespace

bool OVImageIOHandler::canRead(QIODevice *device) {
    if (!device || !device->isReadable()) return false;
    // Peeking leaves the position unchanged, so load() still finds the file from its start.
    const QByteArray head = device->peek(7);
    if (head.size() >= 7 && head.startsWith("SQLite")) return true;
    // A property list is judged from its whole contents, and a sequential device cannot tell its
    // full size in advance.
    if (!head.startsWith("bplist") || device->isSequential() || device->size() > MaximumProbeSize)
        return false;
    return OVImageRep::canInitWithData(device->peek(device->size() - device->pos()));
}

bool OVImageIOHandler::canRead() const {
    if (!canRead(device())) return false;
    setFormat("orvia");
    return true;
}

bool OVImageIOHandler::load() const {
    if (loaded_) return bool(rep_);
    // Set before the attempt, so that a failure is remembered too and later calls do not touch the
    // device again.
    loaded_ = true;
    QIODevice *source = device();
    if (!canRead(source)) return false;
    // A file is read by its path: the database is opened read only where it lies.
    auto *file = qobject_cast<QFile *>(source);
    if (file && source->pos() == 0 && !file->fileName().isEmpty() && QFile::exists(file->fileName())) {
        rep_ = OVImageRep::imageRepWithContentsOfFile(file->fileName());
        // The path was read, not the device, so the device is moved to its end as readAll() would
        // leave it.
        source->seek(source->size());
    } else {
        rep_ = OVImageRep::imageRepWithData(source->readAll());
    }
    return bool(rep_);
}

bool OVImageIOHandler::read(QImage *image) {
    if (!load()) return false;
    const cg::ImageRef rendered = rep_->CGImage();
    if (!rendered) return false;
    QImage result = rendered->toQImage(QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) return false;
    double dpiX = rep_->image()->dpi().width(), dpiY = rep_->image()->dpi().height();
    // The negated test also catches NaN.
    if (!(dpiX > 0)) dpiX = 72;
    if (!(dpiY > 0)) dpiY = dpiX;
    // Dots per inch become dots per metre: 72 / 0.0254 is 2834.6, stored as 2835.
    result.setDotsPerMeterX(qRound(dpiX / 0.0254));
    result.setDotsPerMeterY(qRound(dpiY / 0.0254));
    *image = std::move(result);
    return true;
}

bool OVImageIOHandler::supportsOption(ImageOption option) const {
    return option == Size;
}

QVariant OVImageIOHandler::option(ImageOption option) const {
    if (option != Size || !load()) return {};
    return QSize(int(rep_->pixelsWide()), int(rep_->pixelsHigh()));
}

QImageIOPlugin::Capabilities OVImageIOPlugin::capabilities(QIODevice *device,
                                                           const QByteArray &format) const {
    if (format == "orvia") return CanRead;
    if (!format.isEmpty() || !device) return {};
    return OVImageIOHandler::canRead(device) ? Capabilities(CanRead) : Capabilities();
}

QImageIOHandler *OVImageIOPlugin::create(QIODevice *device, const QByteArray &format) const {
    auto *handler = new OVImageIOHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("orvia") : format);
    return handler;
}
