/*
 * Recognises image formats from their first bytes and maps between type identifiers, alternative
 * identifiers and file extensions. One table of readable types drives the source list and both
 * extension lookups, so a format added there shows up in all three, while its signature needs its
 * own test in typeFromSignature(). typeForData() combines the two: content first, then the hint in
 * its canonical form, provided the table lists it.
 */
#include "io/ImageTypes.h"

#include <cstring>

namespace io {

namespace {

struct TypeInfo {
    const QString *type;
    const char *extensions; // space-separated, preferred first
};

const TypeInfo kTypes[] = {
    {&kTypePNG, "png"},       {&kTypeJPEG, "jpg jpeg jpe jfif"},
    {&kTypeTIFF, "tiff tif"}, {&kTypeGIF, "gif"},
    {&kTypeWebP, "webp"},     {&kTypeHEIC, "heic heif hif"},
    {&kTypeAVIF, "avif"},     {&kTypeJPEGXL, "jxl"},
    {&kTypeOpenEXR, "exr"},   {&kTypeJPEG2000, "jp2 j2k jpf jpx j2c"},
    {&kTypeBMP, "bmp dib"},   {&kTypeTGA, "tga icb vda vst"},
};

// The length is passed explicitly because several signatures contain zero bytes, which would end a
// C string early. The size test comes first, so data that is too short simply does not match.
bool startsWith(const QByteArray &data, const char *magic, size_t n, size_t offset = 0) {
    return size_t(data.size()) >= offset + n && memcmp(data.constData() + offset, magic, n) == 0;
}

// The major and compatible brands of an ISO base-media "ftyp" box decide between HEIC and AVIF.
QString typeFromFtyp(const QByteArray &data) {
    if (!startsWith(data, "ftyp", 4, 4)) return {};
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
    const uint32_t boxSize = (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    // The brand list ends with the box or the data, whichever is shorter. A stated size below 16
    // is treated as 16, which still covers the major brand at offset 8. In a 24-byte box the
    // brands read are at 8, 16 and 20.
    const qsizetype end = std::min<qsizetype>(data.size(), boxSize < 16 ? 16 : boxSize);
    QString found;
    for (qsizetype at = 8; at + 4 <= end; at += 4) {
        if (at == 12) continue; // minor version
        const QByteArray brand = data.mid(at, 4);
        if (brand == "avif" || brand == "avis") return kTypeAVIF;
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" ||
            brand == "hevx" || brand == "mif1" || brand == "msf1")
            if (found.isEmpty()) found = kTypeHEIC;
    }
    return found;
}

} // namespace

QStringList sourceTypeIdentifiers() {
    QStringList list;
    for (const auto &t : kTypes)
        list << *t.type;
    return list;
}

QStringList destinationTypeIdentifiers() {
    // PDF is written (one page per image) but read by the document's page renderer; KTX textures and
    // icon files are written only.
    return sourceTypeIdentifiers() << kTypePDF << kTypeKTX << kTypeICO << kTypeICNS;
}

QString typeFromSignature(const QByteArray &data) {
    if (startsWith(data, "\x89PNG\r\n\x1a\n", 8)) return kTypePNG;
    if (startsWith(data, "\xff\xd8\xff", 3)) return kTypeJPEG;
    if (startsWith(data, "II*\0", 4) || startsWith(data, "MM\0*", 4) || startsWith(data, "II+\0", 4) ||
        startsWith(data, "MM\0+", 4))
        return kTypeTIFF;
    if (startsWith(data, "GIF87a", 6) || startsWith(data, "GIF89a", 6)) return kTypeGIF;
    if (startsWith(data, "RIFF", 4) && startsWith(data, "WEBP", 4, 8)) return kTypeWebP;
    if (startsWith(data, "\xff\x0a", 2) || startsWith(data, "\0\0\0\x0cJXL \r\n\x87\n", 12))
        return kTypeJPEGXL;
    if (startsWith(data, "\x76\x2f\x31\x01", 4)) return kTypeOpenEXR;
    if (startsWith(data, "\0\0\0\x0cjP  \r\n\x87\n", 12) || startsWith(data, "\xff\x4f\xff\x51", 4))
        return kTypeJPEG2000;
    // Two letters are weak evidence, so a minimum length is asked for as well.
    if (startsWith(data, "BM", 2) && data.size() >= 26) return kTypeBMP;
    if (startsWith(data, "%PDF-", 5)) return kTypePDF;
    return typeFromFtyp(data);
}

QString typeForData(const QByteArray &data, const QString &hint) {
    const QString found = typeFromSignature(data);
    if (!found.isEmpty() && found != kTypePDF) return found;
    const QString h = canonicalType(hint);
    // The hint is made canonical before the lookup, so "public.jp2" is accepted for data without a
    // signature, while an unknown identifier or a write-only type is refused. Data that starts as
    // a PDF stays unreadable whatever the hint says.
    if (!h.isEmpty() && sourceTypeIdentifiers().contains(h) && found != kTypePDF) return h;
    return {};
}

QString typeForExtension(const QString &extension) {
    const QString ext = extension.toLower();
    // The list is split into words, so only a whole extension matches: "jp" finds nothing although
    // "jpg" and "jp2" are listed.
    for (const auto &t : kTypes)
        if (QString::fromLatin1(t.extensions).split(' ').contains(ext)) return *t.type;
    return {};
}

QString preferredExtension(const QString &type) {
    const QString t = canonicalType(type);
    for (const auto &info : kTypes)
        if (*info.type == t) return QString::fromLatin1(info.extensions).section(' ', 0, 0);
    return {};
}

QString canonicalType(const QString &type) {
    if (type == QLatin1String("public.webp")) return kTypeWebP;
    if (type == QLatin1String("com.kestrelloom.orvia.flat-pdf")) return kTypePDF;
    if (type == QLatin1String("public.jpeg2000") || type == QLatin1String("public.jp2")) return kTypeJPEG2000;
    if (type == QLatin1String("public.heif")) return kTypeHEIC;
    if (type == QLatin1String("org.openexr.exr") || type == QLatin1String("public.exr")) return kTypeOpenEXR;
    // Identifiers without an alias come back unchanged, even unknown ones, so a result that is not
    // empty does not prove that the type is supported.
    return type;
}

} // namespace io
