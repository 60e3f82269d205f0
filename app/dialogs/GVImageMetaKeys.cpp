/*
 * Builds the dotted key paths that name one metadata entry each, such as "{TIFF}.Artist". The
 * public functions pair a group constant with an entry key and join them through path(), either
 * directly or by way of the small per-group helpers. Nothing is stored or looked up here: each
 * call makes a new string, and whoever reads it splits it at the full stops and descends one
 * dictionary per part.
 */
#include "dialogs/GVImageMetaKeys.h"

#include "io/ImageProperties.h"

namespace GVIMKey {

// The full stop is the separator readers split on, so neither part may hold one unless it is meant
// as a further level.
QString path(const QString &group, const QString &key) {
    return group + QLatin1Char('.') + key;
}

namespace {
QString iptc(const char *key) {
    return path(io::kPropertyIPTCDictionary, QLatin1String(key));
}
QString tiff(const char *key) {
    return path(io::kPropertyTIFFDictionary, QLatin1String(key));
}
QString png(const char *key) {
    return path(io::kPropertyPNGDictionary, QLatin1String(key));
}
// Nests path() to get three parts, for example "{IPTC}.CreatorContactInfo.CiAdrCity".
QString contact(const char *key) {
    return path(path(io::kPropertyIPTCDictionary, io::kPropertyIPTCCreatorContactInfo), QLatin1String(key));
}
} // namespace

QString iptcObjectName() {
    return iptc("ObjectName");
}
QString pngTitle() {
    return png("Title");
}
QString tiffArtist() {
    return tiff("Artist");
}
QString pngAuthor() {
    return png("Author");
}
// Shared by the Author field's key list and the Creator field, which is how an edit of one reaches
// the other.
QString iptcByline() {
    return path(io::kPropertyIPTCDictionary, io::kPropertyIPTCByline);
}
QString exifCameraOwnerName() {
    return path(io::kPropertyExifDictionary, QStringLiteral("CameraOwnerName"));
}
QString tiffImageDescription() {
    return tiff("ImageDescription");
}
QString pngDescription() {
    return png("Description");
}
QString tiffSoftware() {
    return path(io::kPropertyTIFFDictionary, io::kPropertyTIFFSoftware);
}
QString pngSoftware() {
    return path(io::kPropertyPNGDictionary, io::kPropertyPNGSoftware);
}
QString tiffCopyright() {
    return tiff("Copyright");
}
QString pngCopyright() {
    return png("Copyright");
}
QString iptcCopyrightNotice() {
    return iptc("CopyrightNotice");
}
QString iptcBylineTitle() {
    return iptc("BylineTitle");
}
QString iptcKeywords() {
    return iptc("Keywords");
}
QString iptcSupplementalCategory() {
    return iptc("SupplementalCategory");
}
QString iptcContactAddress() {
    return contact("CiAdrExtadr");
}
QString iptcContactCity() {
    return contact("CiAdrCity");
}
QString iptcContactStateProvince() {
    return contact("CiAdrRegion");
}
QString iptcContactPostalCode() {
    return contact("CiAdrPcode");
}
QString iptcContactCountry() {
    return contact("CiAdrCtry");
}
QString iptcContactPhones() {
    return contact("CiTelWork");
}
QString iptcContactEmails() {
    return contact("CiEmailWork");
}
QString iptcContactWebURLs() {
    return contact("CiUrlWork");
}

} // namespace GVIMKey
