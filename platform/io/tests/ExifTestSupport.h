#pragma once

// EXIF written into encoded files by tests, as cameras write it.

#include <QByteArray>
#include <exiv2/exiv2.hpp>

// Sets the EXIF orientation of an encoded file with exiv2, as a camera would have written it.
inline QByteArray withExifOrientation(const QByteArray &data, int orientation) {
    auto file =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(data.constData()), long(data.size()));
    file->readMetadata();
    Exiv2::ExifData exif = file->exifData();
    exif["Exif.Image.Orientation"] = uint16_t(orientation);
    file->setExifData(exif);
    file->writeMetadata();
    Exiv2::BasicIo &io = file->io();
    io.seek(0, Exiv2::BasicIo::beg);
    Exiv2::DataBuf buffer = io.read(long(io.size()));
    return QByteArray(reinterpret_cast<const char *>(buffer.pData_), qsizetype(buffer.size_));
}
