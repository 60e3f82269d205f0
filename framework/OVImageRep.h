#pragma once

#include "OVImage.h"

#include <QStringList>

// A native file as an ordinary image of the platform: the image-format plug-in (plugin/) makes one
// from the bytes of a file or device, and it answers the size, draws, or renders once at 1:1.
class OVImageRep {
public:
    // The file extension and the type identifier it stands for.
    static QStringList imageUnfilteredFileTypes();
    static QStringList imageFileTypes() { return imageUnfilteredFileTypes(); }
    // Whether the data is a native file: the SQLite header, or a property list that parses whole.
    static bool canInitWithData(const QByteArray &data);
    static std::shared_ptr<OVImageRep> imageRepWithData(const QByteArray &data);
    // The same, read from a file by its path (no copy of a database file is made).
    static std::shared_ptr<OVImageRep> imageRepWithContentsOfFile(const QString &path);

    explicit OVImageRep(std::shared_ptr<OVImage> image);

    const std::shared_ptr<OVImage> &image() const { return image_; }
    void setImage(std::shared_ptr<OVImage> image);
    // Rendered on the first request and kept; null for an empty image.
    cg::ImageRef CGImage();
    // The size in points: pixels × 72 ÷ the horizontal resolution (a resolution of 0 or less, or not
    // a number, counts as 72).
    QSizeF size() const;
    size_t pixelsWide() const;
    size_t pixelsHigh() const;
    // Draws the image at its canvas size in pixels into the context.
    void draw(cg::Context &context);

private:
    std::shared_ptr<OVImage> image_;
    cg::ImageRef cgImageCache_;
};
