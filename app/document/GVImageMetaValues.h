#pragma once

#include <QString>
#include <QVariant>

// How metadata entries are stored and titled, shared by the document (which converts every value it
// stores) and the metadata window (which titles its rows with the same words).
namespace GVImageMeta {

// The value to store under the key path: a non-empty text under one of the list-valued key paths
// (the IPTC by-line, by-line title, scene, writer, object attribute reference and keywords, the EXIF
// components configuration, subject area, the lens's focal and aperture range, ISO speed ratings and
// version, the PNG chromaticities) becomes the list of its comma-separated parts, each trimmed; anything
// else, an empty text and a value that already is a list come back unchanged.
QVariant massageValue(const QVariant &value, const QString &keyPath);

// Whether the key path holds a list (see massageValue).
bool isListKeyPath(const QString &keyPath);

// The display title of an entry key: a blank before every capital letter, "I S O" joined to "ISO"
// ("ISOSpeedRatings" → " ISO Speed Ratings", "GPSVersion" → " G P S Version").
QString fixExifTitle(const QString &key);

} // namespace GVImageMeta
