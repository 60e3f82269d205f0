/*
 * Answers questions about uniform type identifiers: which types a type conforms to, and which
 * identifier belongs to a file extension, MIME type or path, and the reverse. The answers come
 * from one constant table, parsed on first use into lists and a hash from lower-case identifier to
 * index. Searches by extension or MIME type walk the table in row order, so the order of the rows
 * decides between several claimants. When no row fits, the extension or MIME type itself is
 * encoded into a dynamic identifier, from which the reverse lookups decode it again without any
 * registration.
 */
#include "ns/TypeIdentifier.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <vector>

namespace ns {

namespace {

// One row of the table as plain literals. The lists are split at blanks, so a single entry cannot
// contain one, and an empty string gives an empty list. Extensions and MIME types must be written
// in lower case, and MIME types without a blank after the semicolon, because the searches compare
// them exactly with input normalised that way.
struct Declaration {
    const char *identifier;
    const char *conformsTo; // space-separated
    const char *extensions; // space-separated, preferred first
    const char *mimeTypes;  // space-separated, preferred first
    const char *description;
};

// The one table of known types. An extension or MIME type claimed by several types belongs to the
// first that lists it.
const Declaration Declarations[] = {
    // The roots and abstract kinds.
    {"public.item", "", "", "", "item"},
    {"public.content", "public.item", "", "", "content"},
    {"public.data", "public.item", "", "application/octet-stream", "data"},
    {"public.composite-content", "public.content", "", "", "composite content"},
    {"public.directory", "public.item", "", "", "directory"},
    {"public.folder", "public.directory", "", "", "folder"},
    {"com.apple.package", "public.directory", "", "", "package"},
    {"com.apple.bundle", "public.directory", "", "", "bundle"},
    {"com.apple.application-bundle", "com.apple.bundle com.apple.package", "app", "", "application"},
    {"public.url", "public.data", "", "", "URL"},
    {"public.file-url", "public.url", "", "text/uri-list", "file URL"},
    {"public.archive", "public.data", "", "", "archive"},
    // A colour on the pasteboard (Qt's colour MIME type).
    {"com.apple.cocoa.pasteboard.color", "public.data", "", "application/x-color", "colour"},
    {"public.zip-archive", "public.archive", "zip", "application/zip", "ZIP archive"},
    // Text.
    {"public.text", "public.data public.content", "", "", "text"},
    {"public.plain-text", "public.text", "txt text", "text/plain", "plain text"},
    {"public.utf8-plain-text", "public.plain-text", "", "text/plain;charset=utf-8", "UTF-8 plain text"},
    {"public.utf16-plain-text", "public.plain-text", "", "text/plain;charset=utf-16", "UTF-16 plain text"},
    {"public.rtf", "public.text", "rtf", "text/rtf application/rtf", "rich text"},
    {"com.apple.rtfd", "com.apple.package public.composite-content", "rtfd", "",
     "rich text with attachments"},
    {"com.apple.flat-rtfd", "public.data public.composite-content", "", "",
     "flat rich text with attachments"},
    {"public.html", "public.text", "html htm", "text/html", "HTML text"},
    {"public.xml", "public.text", "xml", "application/xml text/xml", "XML text"},
    {"public.json", "public.text", "json", "application/json", "JSON text"},
    {"public.comma-separated-values-text", "public.text", "csv", "text/csv text/comma-separated-values",
     "comma-separated values"},
    {"public.tab-separated-values-text", "public.text", "tsv", "text/tab-separated-values",
     "tab-separated values"},
    {"public.source-code", "public.plain-text", "", "", "source code"},
    {"public.script", "public.source-code", "", "", "script"},
    {"com.netscape.javascript-source", "public.script", "js jscocoa",
     "text/javascript application/javascript", "JavaScript source"},
    {"public.css", "public.text", "css", "text/css", "CSS style sheet"},
    // A desktop application's launcher entry: its name, command and icon.
    {"org.freedesktop.desktop-entry", "public.plain-text", "desktop", "application/x-desktop",
     "desktop entry"},
    {"com.apple.property-list", "public.data", "plist", "application/x-plist", "property list"},
    {"com.apple.xml-property-list", "public.xml com.apple.property-list", "", "", "XML property list"},
    {"com.apple.binary-property-list", "com.apple.property-list", "", "", "binary property list"},
    // Images.
    {"public.image", "public.data public.content", "", "", "image"},
    {"public.png", "public.image", "png", "image/png", "PNG image"},
    {"public.jpeg", "public.image", "jpeg jpg jpe", "image/jpeg image/jpg image/pjpeg", "JPEG image"},
    {"public.tiff", "public.image", "tiff tif", "image/tiff", "TIFF image"},
    {"com.compuserve.gif", "public.image", "gif", "image/gif", "GIF image"},
    {"public.heif-standard", "public.image", "", "", "HEIF image"},
    {"public.heic", "public.heif-standard", "heic", "image/heic", "HEIC image"},
    {"public.heif", "public.heif-standard", "heif hif", "image/heif", "HEIF image"},
    {"public.avif", "public.image", "avif", "image/avif", "AVIF image"},
    {"public.jpeg-2000", "public.image", "jp2 j2k jpf jpx jpm", "image/jp2 image/jpx", "JPEG 2000 image"},
    {"public.jpeg-xl", "public.image", "jxl", "image/jxl", "JPEG XL image"},
    {"org.webmproject.webp", "public.image", "webp", "image/webp", "WebP image"},
    {"com.microsoft.bmp", "public.image", "bmp dib", "image/bmp image/x-bmp image/x-ms-bmp", "BMP image"},
    {"com.microsoft.ico", "public.image", "ico", "image/vnd.microsoft.icon image/x-icon", "Windows icon"},
    {"com.apple.icns", "public.image", "icns", "image/x-icns", "icon set"},
    {"com.apple.pict", "public.image", "pict pct pic", "image/pict image/x-pict", "PICT image"},
    {"com.truevision.tga-image", "public.image", "tga targa", "image/x-tga image/x-targa image/tga",
     "Targa image"},
    {"com.ilm.openexr-image", "public.image", "exr", "image/x-exr image/aces", "OpenEXR image"},
    {"public.radiance", "public.image", "hdr pic", "image/vnd.radiance", "Radiance image"},
    {"org.khronos.ktx", "public.image", "ktx", "image/ktx", "KTX texture"},
    {"public.svg-image", "public.image public.xml", "svg svgz", "image/svg+xml", "SVG image"},
    {"com.adobe.pdf", "public.data public.composite-content", "pdf", "application/pdf", "PDF document"},
    {"com.adobe.photoshop-image", "public.image", "psd", "image/vnd.adobe.photoshop image/x-photoshop",
     "layered image"},
    {"com.adobe.photoshop-image-layered", "com.adobe.photoshop-image", "", "", "layered image"},
    {"com.adobe.photoshop.brush", "public.data", "abr", "", "brush set"},
    {"com.adobe.illustrator.ai-image", "com.adobe.pdf", "ai", "application/illustrator", "vector drawing"},
    {"public.camera-raw-image", "public.image",
     "dng cr2 cr3 crw nef nrw arw srf sr2 raf orf rw2 raw pef srw x3f 3fr erf kdc mrw mos rwl iiq",
     "image/x-adobe-dng image/x-dcraw", "camera raw image"},
    // Colour and look-up tables.
    {"com.apple.colorsync-profile", "public.data", "icc icm", "application/vnd.iccprofile", "ICC profile"},
    {"public.cube", "public.data", "cube", "", "3D look-up table"},
    {"com.apple.VideoApps.cube", "public.cube", "cube", "", "3D look-up table"},
    // Audio and video.
    {"public.audiovisual-content", "public.data public.content", "", "", "audio and video"},
    {"public.movie", "public.audiovisual-content", "", "", "movie"},
    {"public.video", "public.movie", "", "", "video"},
    {"public.mpeg-4", "public.movie", "mp4 m4v", "video/mp4", "MPEG-4 movie"},
    {"com.apple.quicktime-movie", "public.movie", "mov qt", "video/quicktime", "QuickTime movie"},
    {"org.webmproject.webm", "public.movie", "webm", "video/webm", "WebM movie"},
    {"public.audio", "public.audiovisual-content", "", "", "audio"},
    // The system's own types.
    {"com.kestrelloom.orvia", "public.image public.composite-content", "orvia", "application/x-orvia",
     "Orvia image"},
    {"com.kestrelloom.orvia.image", "com.kestrelloom.orvia", "", "", "Orvia image"},
    {"com.kestrelloom.orvia.flat-pdf", "com.adobe.pdf", "", "", "flat PDF document"},
    {"com.kestrelloom.animated-gif", "com.compuserve.gif", "", "", "animated GIF image"},
    {"com.kestrelloom.animated-png", "public.png", "", "", "animated PNG image"},
    {"com.kestrelloom.multipage-tiff", "public.tiff", "", "", "multi-page TIFF image"},
    {"com.kestrelloom.mozjpeg", "public.jpeg", "", "", "optimised JPEG image"},
    // JPEG and TIFF under their short extensions first, for save panels that propose "jpg" and "tif".
    // Declared after the public types so that an extension still answers those.
    {"com.kestrelloom.jpg", "public.jpeg", "jpg jpeg jpe", "", "JPEG image"},
    {"com.kestrelloom.tif", "public.tiff", "tif tiff", "", "TIFF image"},
    {"com.kestrelloom.orviabrush", "com.apple.xml-property-list", "ovbrush", "", "Orvia brush"},
    {"com.kestrelloom.orvialayerstyle", "com.apple.xml-property-list", "ovstyle", "", "Orvia layer style"},
    // A gradient on the pasteboard: its dictionary as a property list.
    {"com.kestrelloom.orvia.GVGradient", "com.apple.property-list", "", "application/x-orvia-gradient",
     "Orvia gradient"},
};

// A row after parsing, with the lists split and their order kept; the first extension and the
// first MIME type are the preferred ones.
struct Type {
    QString identifier;
    QStringList conformsTo, extensions, mimeTypes;
    QString description;
};

// The parsed rows in declaration order, with an index for lookup by identifier. The hash holds
// positions rather than pointers because the vector moves its elements as it grows.
struct Table {
    std::vector<Type> types;
    QHash<QString, int> byIdentifier; // lower-case identifier → index

    Table() {
        for (const Declaration &d : Declarations) {
            Type t{QString::fromLatin1(d.identifier),
                   QString::fromLatin1(d.conformsTo).split(' ', Qt::SkipEmptyParts),
                   QString::fromLatin1(d.extensions).split(' ', Qt::SkipEmptyParts),
                   QString::fromLatin1(d.mimeTypes).split(' ', Qt::SkipEmptyParts),
                   QString::fromLatin1(d.description)};
            const int index = int(types.size());
            // Identifiers must be unique regardless of case. The assertion checks this in debug
            // builds only; without it the later row would replace the earlier one in the hash,
            // while searches by extension would still meet both.
            Q_ASSERT(!byIdentifier.contains(t.identifier.toLower()));
            byIdentifier.insert(t.identifier.toLower(), index);
            types.push_back(std::move(t));
        }
    }

    // Finds a row whatever the case of the identifier, or null. The pointer stays valid for the
    // life of the program, since the only table is constant once built.
    const Type *find(const QString &identifier) const {
        auto it = byIdentifier.constFind(identifier.toLower());
        return it == byIdentifier.constEnd() ? nullptr : &types[*it];
    }
};

// Built at the first call rather than at program start. The language makes the initialisation of a
// local static safe between threads, and the table is only read afterwards.
const Table &table() {
    static const Table instance;
    return instance;
}

// Both prefixes begin with "dyn.", which is what isDynamic looks for; what follows them is the
// output of encodeDynamic.
const QString DynamicExtensionPrefix = QStringLiteral("dyn.ext.");
const QString DynamicMIMEPrefix = QStringLiteral("dyn.mime.");

// Identifiers may hold only letters, digits, '.' and '-': other bytes become "-xx" (hex).
QString encodeDynamic(const QString &text) {
    QString out;
    for (const char c : text.toUtf8()) {
        // The dot and the hyphen are escaped as well, although identifiers may hold them: a hyphen
        // in the output therefore always starts an escape, which decodeDynamic relies on. For
        // example "c++" becomes "c-2b-2b" and "tar.gz" becomes "tar-2egz". Capitals would be
        // escaped too, but the callers pass lower-case text.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += QLatin1Char(c);
        } else {
            // The cast to uchar keeps bytes from 0x80 up from turning negative where char is
            // signed, so each escape has exactly two digits: "é" is two bytes in UTF-8 and becomes
            // "-c3-a9".
            out += QStringLiteral("-%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

// Reverses encodeDynamic: "c-2b-2b" gives "c++". Bytes are collected first and read as UTF-8 only
// at the end, because one character may be spread over several escapes. A malformed escape gives
// an empty string, which the callers answer with an empty list.
QString decodeDynamic(const QString &encoded) {
    QByteArray out;
    const QByteArray in = encoded.toLatin1();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '-') {
            out += in[i];
            continue;
        }
        bool ok = false;
        const uint byte = in.mid(i + 1, 2).toUInt(&ok, 16);
        // A single digit at the end would still parse as a number, so the length is tested too: in
        // "a-2" the hyphen is at 1 and the size is 3, so 1 + 2 >= 3 rejects it.
        if (!ok || i + 2 >= in.size()) return {};
        out += char(byte);
        // Steps over the two digits; the loop's own increment steps over the hyphen.
        i += 2;
    }
    return QString::fromUtf8(out);
}

// Brings a MIME type to the form the table uses: "Text/Plain; charset=UTF-8" becomes
// "text/plain;charset=utf-8".
QString normalizedMIME(const QString &mimeType) {
    QString m = mimeType.toLower();
    m.remove(' ');
    return m;
}

} // namespace

bool TypeIdentifier::isDeclared(const QString &identifier) {
    return table().find(identifier) != nullptr;
}

// Tests the prefix only, so an identifier may count as dynamic without having an extension or MIME
// type that can be decoded.
bool TypeIdentifier::isDynamic(const QString &identifier) {
    return identifier.startsWith("dyn.", Qt::CaseInsensitive);
}

// All the types an identifier conforms to, directly or through others, without itself. An
// undeclared identifier has none, except a dynamic one, which counts as plain data.
QStringList TypeIdentifier::supertypes(const QString &identifier) {
    if (isDynamic(identifier)) return {"public.data", "public.item"};
    QStringList result;
    QSet<QString> seen;
    const Type *start = table().find(identifier);
    if (!start) return result;
    // Breadth first, so that nearer types come first.
    QStringList queue = start->conformsTo;
    while (!queue.isEmpty()) {
        const QString next = queue.takeFirst();
        // Several paths may lead to one type, and it is listed once, where it is first met. For
        // public.svg-image the result is public.image, public.xml, public.data, public.content,
        // public.text, public.item. The same test would end the walk if the table held a cycle.
        if (seen.contains(next)) continue;
        seen.insert(next);
        result << next;
        if (const Type *t = table().find(next)) queue << t->conformsTo;
    }
    return result;
}

// Compared without regard to case. Equality is tested before the table is asked, so an undeclared
// identifier still conforms to itself.
bool TypeIdentifier::conformsTo(const QString &identifier, const QString &supertype) {
    if (identifier.isEmpty() || supertype.isEmpty()) return false;
    if (identifier.compare(supertype, Qt::CaseInsensitive) == 0) return true;
    return supertypes(identifier).contains(supertype, Qt::CaseInsensitive);
}

QString TypeIdentifier::typeWithFilenameExtension(const QString &filenameExtension,
                                                  const QString &conformingTo) {
    QString extension = filenameExtension.toLower();
    if (extension.startsWith('.')) extension.remove(0, 1);
    if (extension.isEmpty()) return {};
    const Table &t = table();
    for (const Type &type : t.types)
        if (type.extensions.contains(extension) &&
            (conformingTo.isEmpty() || conformsTo(type.identifier, conformingTo)))
            return type.identifier;
    // Also reached when rows list the extension but none conforms: "png" with public.text
    // requested gives "dyn.ext.png". The dynamic answer is not itself tested against the requested
    // type.
    return DynamicExtensionPrefix + encodeDynamic(extension);
}

QString TypeIdentifier::typeWithMIMEType(const QString &mimeType, const QString &conformingTo) {
    const QString full = normalizedMIME(mimeType);
    if (full.isEmpty()) return {};
    const QString bare = full.section(';', 0, 0);
    const Table &t = table();
    // The type with its parameters is tried on the whole table before the bare one.
    // "text/plain;charset=utf-8" so reaches public.utf8-plain-text, although public.plain-text
    // stands earlier, while "text/html;charset=utf-8" matches no row in full and falls back to
    // "text/html".
    for (const QString &candidate : {full, bare}) {
        for (const Type &type : t.types)
            if (type.mimeTypes.contains(candidate) &&
                (conformingTo.isEmpty() || conformsTo(type.identifier, conformingTo)))
                return type.identifier;
    }
    // Parameters are dropped here, so variants of one unknown type share an identifier:
    // "application/foo;v=1" gives "dyn.mime.application-2ffoo".
    return DynamicMIMEPrefix + encodeDynamic(bare);
}

// Judges by the name alone, apart from asking whether the path is a directory; the contents are
// not read. The suffix is what follows the last dot, so "a.tar.gz" is looked up as "gz".
QString TypeIdentifier::typeOfFileAtPath(const QString &path) {
    const QFileInfo info(path);
    if (info.isDir()) return "public.folder";
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("public.data") : typeWithFilenameExtension(suffix);
}

// The first extension in the row, which is how two types for one format can propose different
// names: public.jpeg gives "jpeg" and com.kestrelloom.jpg gives "jpg". Empty when the type has
// none.
QString TypeIdentifier::preferredFilenameExtension(const QString &identifier) {
    const QStringList extensions = filenameExtensions(identifier);
    return extensions.isEmpty() ? QString() : extensions.first();
}

// Not inherited from supertypes: com.kestrelloom.jpg lists no MIME type and gives an empty string,
// although public.jpeg, to which it conforms, has one.
QString TypeIdentifier::preferredMIMEType(const QString &identifier) {
    const QStringList types = mimeTypes(identifier);
    return types.isEmpty() ? QString() : types.first();
}

// A dynamic identifier made from an extension yields that one extension again. One made from a
// MIME type has no row in the table and gives an empty list.
QStringList TypeIdentifier::filenameExtensions(const QString &identifier) {
    if (identifier.startsWith(DynamicExtensionPrefix, Qt::CaseInsensitive)) {
        const QString extension = decodeDynamic(identifier.mid(DynamicExtensionPrefix.size()));
        return extension.isEmpty() ? QStringList() : QStringList{extension};
    }
    const Type *type = table().find(identifier);
    return type ? type->extensions : QStringList();
}

// The counterpart of filenameExtensions: here the identifiers made from a MIME type are decoded,
// and those made from an extension give an empty list.
QStringList TypeIdentifier::mimeTypes(const QString &identifier) {
    if (identifier.startsWith(DynamicMIMEPrefix, Qt::CaseInsensitive)) {
        const QString mime = decodeDynamic(identifier.mid(DynamicMIMEPrefix.size()));
        return mime.isEmpty() ? QStringList() : QStringList{mime};
    }
    const Type *type = table().find(identifier);
    return type ? type->mimeTypes : QStringList();
}

// The table's text as it stands; empty for undeclared identifiers, dynamic ones included.
QString TypeIdentifier::localizedDescription(const QString &identifier) {
    const Type *type = table().find(identifier);
    return type ? type->description : QString();
}

// In table order, the same order in which the searches by extension and MIME type prefer them.
QStringList TypeIdentifier::declaredTypes() {
    QStringList identifiers;
    for (const Type &type : table().types)
        identifiers << type.identifier;
    return identifiers;
}

} // namespace ns
