/*
 * Gathers helpers for folders, stored file references, archived values, type identifiers, URI
 * splitting, size texts, the clipboard and ranges. Most stand alone and report failure through an
 * empty result, often with a log line. The archive part is the most connected:
 * GVUnarchiveDataOfClasses turns the caller's types into a set of admitted type ids, picks a
 * reader by the data's format, converts platform colours, and then checks the whole decoded tree
 * against the set. Bookmark data is a plain UTF-8 path, written by GVBookmarkDataFromURL and
 * looked up again by the resolve functions.
 */
#include "foundation/KLFileUtilities.h"

#include "foundation/GVLog.h"
#include "foundation/KLColorArchive.h"
#include "foundation/KLFolders.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSDataAdditions.h"
#include "foundation/KLNSStringAdditions.h"
#include "ns/KeyedArchive.h"
#include "ns/Log.h"
#include "ns/PropertyList.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QStringDecoder>
#include <QUuid>
#include <optional>

QString KLAppicationSupportFolder(const QString &name, const QString &subfolder) {
    QString path = KLUserApplicationSupportFolder() + '/' + name;
    if (!subfolder.isEmpty()) path += '/' + subfolder;
    // Cleaning removes doubled slashes and resolves dot segments, so the existence test, the
    // creation and the returned text all use the same path.
    path = QDir::cleanPath(path);
    if (QFileInfo::exists(path)) return path;
    // mkpath also creates missing parent folders. On failure the caller gets an empty string and
    // must not build a path from it.
    if (!QDir().mkpath(path)) {
        ns::log(QStringLiteral("could not create the directory '%1'").arg(path));
        return {};
    }
    return path;
}

QUrl GVDefaultSaveURL() {
    const QVariant value = ns::UserDefaults::standardUserDefaults().objectForKey("defaultSavePath");
    // A setting that was never made is normal and stays silent; one that is present but is not an
    // existing absolute folder is logged below.
    if (!value.isValid()) return {};
    const QString text = value.toString();
    if (!text.isEmpty() && QDir::isAbsolutePath(text) && QFileInfo(text).isDir())
        return QUrl::fromLocalFile(QDir::cleanPath(text));
    ns::log(QStringLiteral("Can't use '%1' as a default save path").arg(text));
    return {};
}

namespace {

QString supportAddress() {
    const QString configured = ns::UserDefaults::standardUserDefaults().stringForKey("supportEmailAddress");
    // An empty setting counts as absent and falls back to the built-in address.
    return configured.isEmpty() ? QStringLiteral("support@kestrelloom.com") : configured;
}

// Strict UTF-8; nullopt for anything else.

} // namespace

QByteArray GVBookmarkDataFromURL(const QUrl &url) {
    if (!url.isLocalFile() || url.toLocalFile().isEmpty()) {
        GVLogUp(
            QStringLiteral("Unknown type in GVBookmarkDataFromURL: '%1'. Please report this problem to %2.")
                .arg(url.isEmpty() ? QStringLiteral("empty URL") : url.toString(), supportAddress()));
        return {};
    }
    // The bookmark stores only where the file is, as a clean absolute path. It does not follow the
    // file, so after a move the old path is still the one looked up. Existence is not checked here
    // but when resolving.
    return QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath()).toUtf8();
}

QUrl GVResoloveBookmarkDataRelative(const QByteArray &data, const QUrl &relativeURL) {
    if (data.isEmpty()) return {};
    // A NUL byte cannot be part of a file path, so such data is not even decoded and ends in the
    // log line below.
    const std::optional<QString> path = data.contains('\0') ? std::nullopt : utf8String(data);
    // An absolute path must exist as it stands. It is not retried against relativeURL, since the
    // next branch takes relative paths only.
    if (path && QDir::isAbsolutePath(*path) && QFileInfo::exists(*path)) return QUrl::fromLocalFile(*path);
    if (path && !QDir::isAbsolutePath(*path) && relativeURL.isLocalFile()) {
        // relativeURL is used as a folder, not as a sibling file. With "/docs" as its path,
        // "img/a.png" becomes "/docs/img/a.png" and "../a.png" becomes "/a.png".
        const QString resolved = QDir::cleanPath(QDir(relativeURL.toLocalFile()).filePath(*path));
        if (QFileInfo::exists(resolved)) return QUrl::fromLocalFile(resolved);
    }
    GVLog(QStringLiteral("Could not resolve URL data with relative URL: %1")
              .arg(relativeURL.isEmpty() ? QStringLiteral("(null)") : relativeURL.toString()));
    return {};
}

QUrl GVResoloveBookmarkData(const QByteArray &data) {
    return GVResoloveBookmarkDataRelative(data, {});
}

QByteArray GVArchiveObject(const QVariant &object) {
    // Colours go through their own archive format, and GVUnarchiveDataOfClasses recognises that
    // format separately when reading.
    if (object.metaType() == QMetaType::fromType<cg::Color>())
        return klArchiveColorDataShouldIncludeColorSpace(object.value<cg::Color>(), false);
    ns::Error error;
    const QByteArray data = ns::KeyedArchive::archivedDataWithRootObject(object, &error);
    // Empty data is the sign of failure. It is logged and still returned, so callers have to test
    // for it.
    if (data.isEmpty())
        ns::log(QStringLiteral("GVArchiveObject failure: '%1'").arg(error.localizedDescription()));
    return data;
}

QList<QMetaType> GVArchivableTypes() {
    return {QMetaType::fromType<bool>(),         QMetaType::fromType<qint64>(),
            QMetaType::fromType<quint64>(),      QMetaType::fromType<double>(),
            QMetaType::fromType<QString>(),      QMetaType::fromType<QByteArray>(),
            QMetaType::fromType<QVariantList>(), QMetaType::fromType<QVariantMap>(),
            QMetaType::fromType<cg::Color>()};
}

namespace {

// The type ids a decoded value may have, from the caller's list: any integer type admits the
// integers of the property list, any floating type its reals.
QSet<int> admittedTypes(const QList<QMetaType> &classes) {
    // Decoded numbers arrive in the wide types, so a caller who lists int gets LongLong and
    // ULongLong admitted. The two number kinds stay apart: listing only double does not admit an
    // integer.
    QSet<int> admitted;
    for (const QMetaType &type : classes) {
        switch (type.id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            admitted << QMetaType::LongLong << QMetaType::ULongLong;
            break;
        case QMetaType::Float:
        case QMetaType::Double:
            admitted << QMetaType::Double;
            break;
        case QMetaType::QStringList:
            // A string list is decoded as a general list holding strings, and the check visits
            // both levels, so both types are needed.
            admitted << QMetaType::QVariantList << QMetaType::QString;
            break;
        default:
            admitted << type.id();
        }
    }
    // Removed last so that it holds even when the caller lists the type. A value that still
    // contains such a reference is then refused as a whole.
    admitted.remove(qMetaTypeId<ns::PropertyListUID>()); // object references of platform archives
    return admitted;
}

bool onlyAdmittedTypes(const QVariant &value, const QSet<int> &admitted) {
    const int type = value.metaType().id();
    // Containers and their contents are checked separately: admitting lists says nothing about the
    // elements. With lists and integers admitted, [1, 2] passes and [1, "a"] fails at the string,
    // which rejects the entire value. Map keys are not checked, only the values.
    if (!admitted.contains(type)) return false;
    if (type == QMetaType::QVariantList) {
        for (const QVariant &element : value.toList())
            if (!onlyAdmittedTypes(element, admitted)) return false;
    } else if (type == QMetaType::QVariantMap) {
        for (const QVariant &element : value.toMap())
            if (!onlyAdmittedTypes(element, admitted)) return false;
    }
    return true;
}

// A colour of the platform's archives in our colour type: calibrated colours in the generic spaces,
// device colours in the device spaces.
cg::Color colorOfArchivedColor(const ns::ArchivedColor &color) {
    using Model = ns::ArchivedColor::Model;
    if (color.model == Model::RGB)
        return cg::Color(color.calibrated ? cg::ColorSpace::genericRGB() : cg::ColorSpace::deviceRGB(),
                         color.components);
    // Any model other than RGB is read as gray.
    return cg::Color(color.calibrated ? cg::ColorSpace::genericGrayGamma22() : cg::ColorSpace::deviceGray(),
                     color.components);
}

// Replaces platform colours at any depth of lists and maps and returns other values as they are.
// This has to run before onlyAdmittedTypes, because the admitted set names cg::Color and not the
// archive's own colour type. The containers are copies, so the argument stays unchanged.
QVariant withColors(const QVariant &value) {
    const int type = value.metaType().id();
    if (value.metaType() == QMetaType::fromType<ns::ArchivedColor>())
        return QVariant::fromValue(colorOfArchivedColor(value.value<ns::ArchivedColor>()));
    if (type == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant &element : list)
            element = withColors(element);
        return list;
    }
    if (type == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (QVariant &element : map)
            element = withColors(element);
        return map;
    }
    return value;
}

} // namespace

// An empty class list means the default set from GVArchivableTypes. Empty data, unreadable data
// and a type that is not admitted all give an invalid QVariant, so the caller cannot tell them
// apart. Numbers come back in the wide types: a caller who listed int receives a 64-bit integer.
QVariant GVUnarchiveDataOfClasses(const QByteArray &data, const QList<QMetaType> &classes) {
    if (data.isEmpty()) return {};
    const QSet<int> admitted = admittedTypes(classes.isEmpty() ? GVArchivableTypes() : classes);
    ns::ArchiveReadLimits limits;
    // The readers are told in advance whether colours are wanted, from the same set that the final
    // check uses.
    limits.admitColors = admitted.contains(qMetaTypeId<cg::Color>());
    QVariant value;
    if (ns::TypedStream::isTypedStream(data)) {
        value = withColors(ns::TypedStream::unarchivedRootObject(data, limits));
    } else if (ns::KeyedArchive::isKeyedArchive(data)) {
        // A colour archive is also a keyed archive, so it has to be picked out before the general
        // reader.
        if (KLIsColorArchive(data)) {
            if (!limits.admitColors) return {};
            const cg::Color color = klColorFromArchivedData(data, nullptr);
            value = color.isValid() ? QVariant::fromValue(color) : QVariant();
        } else {
            value = withColors(ns::KeyedArchive::unarchivedRootObject(data, limits));
        }
    } else {
        // Property lists come last because a keyed archive is itself a property list and would
        // otherwise be read as a raw dictionary.
        value = ns::PropertyList::propertyListWithData(data);
        // A damaged keyed archive is not read as a plain dictionary.
        if (value.metaType().id() == QMetaType::QVariantMap && value.toMap().contains("$archiver")) return {};
    }
    // The single gate for all the readers above: nothing they decode is returned without passing
    // the type check.
    if (!value.isValid() || !onlyAdmittedTypes(value, admitted)) return {};
    return value;
}

bool KLNTypeConformsTo(const QString &type, const QString &otherType) {
    if (type.isEmpty() || otherType.isEmpty()) return false;
    return ns::TypeIdentifier::conformsTo(type, otherType);
}

bool KLTypeConformsTo(const QString &type, const QString &otherType) {
    return KLNTypeConformsTo(type, otherType);
}

bool KLUTIIsWebP(const QString &type) {
    // Two identifiers are in use for this format, and conforming to either one is enough.
    for (const char *webp : {"org.webmproject.webp", "public.webp"})
        if (KLNTypeConformsTo(type, QString::fromLatin1(webp))) return true;
    return false;
}

QString KLExtensionForUTI(const QString &type) {
    // An identifier that is neither declared nor dynamic gives a null string, and so does a type
    // without a preferred extension. Callers can test isNull for both.
    if (!ns::TypeIdentifier::isDeclared(type) && !ns::TypeIdentifier::isDynamic(type)) return {};
    const QString extension = ns::TypeIdentifier::preferredFilenameExtension(type);
    return extension.isEmpty() ? QString() : extension;
}

QString KLUTIForFileAtURL(const QUrl &url) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        ns::log(QStringLiteral("Error looking up UTI for URL %1")
                    .arg(path.isEmpty() ? "not a file URL" : "no such file"));
        ns::log(url.toString());
        return {};
    }
    return ns::TypeIdentifier::typeOfFileAtPath(path);
}

QString KLStringUUID() {
    return klStringWithUUID();
}

QVariantMap KLBreakupURI(const QString &text) {
    QVariantMap result;
    if (text.isNull()) return result;
    // Only the first question mark separates path and query; later ones stay in the query.
    const qsizetype question = text.indexOf('?');
    if (question < 0) {
        if (const std::optional<QString> path = klStringByReplacingPercentEscapes(text))
            result.insert("path", *path);
        return result;
    }
    result.insert("path", text.left(question));
    for (const QString &piece : text.mid(question + 1).split('&')) {
        // Pieces are split before they are decoded, so an escaped & or = stays inside its value.
        // For "a/b?x=1&y&z=%26" the result is path "a/b", x "1" and z "&"; y is skipped because a
        // piece needs exactly one equals sign. A repeated key keeps its last value.
        const QStringList parts = piece.split('=');
        if (parts.size() != 2) continue;
        const std::optional<QString> key = klStringByReplacingPercentEscapes(parts[0]);
        const std::optional<QString> value = klStringByReplacingPercentEscapes(parts[1]);
        if (key && value) result.insert(*key, *value);
    }
    return result;
}

QString KLLocalizedDescriptionForFileSizeInBytes(qint64 bytes) {
    if (bytes < 1024) return KLLocalizedString("%1 bytes").arg(bytes);
    // Kilobytes use whole-number division, so 1536 bytes show as 1 KB; the exact count follows in
    // brackets.
    if (bytes < 1048576) return KLLocalizedString("%1 KB (%2 bytes)").arg(bytes / 1024).arg(bytes);
    const auto scaled = [&](int times) {
        float value = float(bytes);
        for (int i = 0; i < times; ++i)
            value /= 1024.0f;
        return QString::asprintf("%.2f", double(value));
    };
    if (bytes < 1073741824) return KLLocalizedString("%1 MB (%2 bytes)").arg(scaled(2)).arg(bytes);
    // The limit is 2 to the power of 40, which does not fit in 32 bits, hence the 64-bit shift.
    // Sizes from there on get only the fixed text.
    if (bytes < (qint64(1) << 40)) return KLLocalizedString("%1 GB (%2 bytes)").arg(scaled(3)).arg(bytes);
    return QStringLiteral("Very Large");
}

void KLWriteStringToGeneralPasteboard(const QString &text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

std::unique_ptr<QMimeData> GVPasteboardByRemovingRichText(const QMimeData *pasteboard) {
    if (!pasteboard || pasteboard->formats().isEmpty()) return nullptr;
    QSet<QString> rich = {"text/rtf", "application/rtf", "text/richtext", "text/html",
                          "application/x-qt-richtext"};
    for (const char *type : {"public.rtf", "com.apple.flat-rtfd", "public.html",
                             "com.apple.cocoa.pasteboard.character-formatting",
                             "com.apple.cocoa.pasteboard.paragraph-formatting"}) {
        const QString identifier = QString::fromLatin1(type);
        rich.insert(identifier);
        // The same content can be offered under its type identifier or under a MIME name, so both
        // go into the set. Names are lowercased because the lookup below uses lowercase.
        for (const QString &mime : ns::TypeIdentifier::mimeTypes(identifier))
            rich.insert(mime.toLower());
    }
    auto plain = std::make_unique<QMimeData>();
    for (const QString &format : pasteboard->formats()) {
        // Parameters and letter case are ignored for the comparison: "Text/HTML;charset=utf-8" is
        // looked up as "text/html". The copy below uses the original name, since the source knows
        // the data by that name.
        const QString bare = format.section(';', 0, 0).trimmed().toLower();
        if (rich.contains(bare)) continue;
        plain->setData(format, pasteboard->data(format));
    }
    // Null means that nothing but rich text was there. Otherwise the caller owns a new object and
    // the source is left unchanged.
    if (plain->formats().isEmpty()) return nullptr;
    return plain;
}

// Returns true when the range already fits and false when it had to be changed; either output
// pointer may be null. With a total of 10, (8, 5) is cut to (8, 2) and (12, 3) becomes the empty
// range (9, 0).
bool GVFitRangeInLength(quint64 location, quint64 length, quint64 total, quint64 *outLocation,
                        quint64 *outLength) {
    // Comparing length with total - location avoids adding location and length, which could wrap
    // around. The first test keeps the subtraction from going below zero. An empty range at the
    // very end, such as (10, 0) in 10, fits.
    if (location <= total && length <= total - location) {
        if (outLocation) *outLocation = location;
        if (outLength) *outLength = length;
        return true;
    }
    quint64 fitLocation, fitLength;
    if (location < total) {
        fitLocation = location;
        fitLength = total - location;
    } else {
        // A start at or past the end moves to the last valid position, or to 0 when the total is
        // 0, where total - 1 would wrap.
        fitLocation = total > 0 ? total - 1 : 0;
        fitLength = 0;
    }
    if (outLocation) *outLocation = fitLocation;
    if (outLength) *outLength = fitLength;
    return false;
}
