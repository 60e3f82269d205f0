/*
 * Gives the preview and thumbnail providers a narrow view of a native file. An OVImage does the
 * reading, and the getters fall back to defaults while there is none. The picture getters fetch
 * stored bytes and pass them through one shared decoder, so missing data and undecodable data both
 * end as a null image.
 */
#include "OVImageReader.h"

#include "OVImage.h"
#include "database/KLDatabase.h"
#include "io/ImageSource.h"
#include "ns/Log.h"

// Returns a reader even when the file could not be opened; callers find that out from db().
std::shared_ptr<OVImageReader> OVImageReader::readerWithURL(const QUrl &url) {
    auto reader = std::make_shared<OVImageReader>();
    reader->readDatabaseAtURL(url);
    return reader;
}

OVImageReader::OVImageReader() = default;
OVImageReader::~OVImageReader() = default;

// Each call starts with a new OVImage, so nothing from an earlier file remains in this reader.
void OVImageReader::readDatabaseAtURL(const QUrl &url) {
    image_ = std::make_shared<OVImage>();
    image_->readDatabaseAtPath(url.isLocalFile() ? url.toLocalFile() : url.path());
}

QSizeF OVImageReader::dpi() const {
    return image_ ? image_->dpi() : QSizeF(72, 72);
}

QSizeF OVImageReader::canvasSize() const {
    return image_ ? image_->canvasSize() : QSizeF(0, 0);
}

std::shared_ptr<KLDatabase> OVImageReader::db() const {
    return image_ ? image_->db() : nullptr;
}

QByteArray OVImageReader::compositeData() const {
    QByteArray data = image_ ? image_->storedData(QStringLiteral("composite")) : QByteArray();
    // Tests for null, not for empty: stored data of zero length is returned without this log line.
    if (data.isNull()) ns::log(QStringLiteral("Composite data missing from Orvia file"));
    return data;
}

QByteArray OVImageReader::thumbnailData() const {
    QByteArray data = image_ ? image_->storedData(QStringLiteral("thumbnail")) : QByteArray();
    if (data.isNull()) ns::log(QStringLiteral("Thumbnail composite data missing from Orvia file"));
    return data;
}

bool OVImageReader::hasThumbnail() const {
    return image_ && image_->hasThumbnail();
}

cg::ImageRef OVImageReader::compositeImage() const {
    return imageFromData(compositeData());
}

cg::ImageRef OVImageReader::thumbnailImage() const {
    return imageFromData(thumbnailData());
}

cg::ImageRef OVImageReader::imageFromData(const QByteArray &data) {
    const io::ImageSourceRef source = data.isEmpty() ? nullptr : io::ImageSource::createWithData(data);
    // A source without images counts as a failure, so index 0 is asked for only when it exists.
    cg::ImageRef image = source && source->count() > 0 ? source->createImageAtIndex(0) : nullptr;
    if (!image) ns::log(QStringLiteral("Could not turn the data into an image"));
    return image;
}
