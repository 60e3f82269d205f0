#pragma once

#include "cg/Image.h"

#include <QByteArray>
#include <QSizeF>
#include <QUrl>
#include <memory>

class KLDatabase;
class OVImage;

// What the preview and thumbnail programs read of a native file: its canvas size, resolution and
// stored flattened pictures, never its layers. The file is opened read only by the framework's
// reader (OVImage); the connection stays open until a caller closes it or the reader goes.
class OVImageReader {
public:
    static std::shared_ptr<OVImageReader> readerWithURL(const QUrl &url);

    OVImageReader();
    ~OVImageReader();

    // Opens the file read only and reads its canvas size and resolution.
    void readDatabaseAtURL(const QUrl &url);

    QSizeF dpi() const;
    QSizeF canvasSize() const;
    // The read-only connection (null before a read).
    std::shared_ptr<KLDatabase> db() const;

    // The stored pictures' bytes, or nothing (with a log line).
    QByteArray compositeData() const;
    QByteArray thumbnailData() const;
    bool hasThumbnail() const;
    cg::ImageRef compositeImage() const;
    cg::ImageRef thumbnailImage() const;
    // The first image of encoded image data; nothing (with a log line) when it cannot be decoded.
    static cg::ImageRef imageFromData(const QByteArray &data);

private:
    std::shared_ptr<OVImage> image_;
};
