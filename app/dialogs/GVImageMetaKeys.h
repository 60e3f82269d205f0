#pragma once

#include <QString>

// The key paths of the metadata window: a group of the image property dictionary (platform/io's
// "{TIFF}", "{Exif}", "{IPTC}", "{GPS}", "{PNG}" ...), a full stop and the entry's key; the IPTC
// creator's contact details take three parts (group, "CreatorContactInfo", entry). One table, so
// that every field, row and edit names an entry the same way.
namespace GVIMKey {

QString path(const QString &group, const QString &key);

// The General section's editable fields.
QString iptcObjectName();
QString pngTitle();
QString tiffArtist();
QString pngAuthor();
QString iptcByline();
// The owner-name entry that the Author field also writes: the Exif group's camera owner.
QString exifCameraOwnerName();
QString tiffImageDescription();
QString pngDescription();
QString tiffSoftware();
QString pngSoftware();
QString tiffCopyright();
QString pngCopyright();
QString iptcCopyrightNotice();

// The IPTC section.
QString iptcBylineTitle();
QString iptcKeywords();
QString iptcSupplementalCategory();
// The creator's contact entries.
QString iptcContactAddress();
QString iptcContactCity();
QString iptcContactStateProvince();
QString iptcContactPostalCode();
QString iptcContactCountry();
QString iptcContactPhones();
QString iptcContactEmails();
QString iptcContactWebURLs();

// Entry keys (within their groups) the window reads.
inline const char *const ExifDateTimeOriginal = "DateTimeOriginal";
inline const char *const TIFFDateTime = "DateTime";
inline const char *const ExifExposureTime = "ExposureTime";

} // namespace GVIMKey
