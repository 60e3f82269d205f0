#pragma once

#include "ns/Error.h"

#include <QByteArray>
#include <QVariantMap>

namespace io {

// EXIF, IPTC and GPS metadata through exiv2, as the property groups "{Exif}", "{TIFF}", "{GPS}" and
// "{IPTC}" plus the top-level Orientation and DPI. Safe on any thread.
class ImageMetadata {
public:
    // Adds the metadata of an encoded file (or, when given, of a bare EXIF block that starts with
    // its TIFF header) to the properties; keys already present are kept. Unreadable metadata adds
    // nothing.
    static void read(const QByteArray &fileData, const QByteArray &exifBlock, QVariantMap &properties);

    // Whether metadata can be written into files of the type.
    static bool canWrite(const QString &type);
    // Whether the properties hold metadata that write() would store.
    static bool hasWritableMetadata(const QVariantMap &properties);
    // Writes the Orientation and the metadata groups of the properties into the encoded file in place.
    static bool write(QByteArray &encoded, const QVariantMap &properties, ns::Error *error);

    // EXIF rational degrees (degrees, minutes, seconds) as decimal degrees and back.
    static double degreesFromTriple(double degrees, double minutes, double seconds);
};

} // namespace io
