#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <memory>

class QMimeData;

// Small stateless services: named support folders, the default save folder, file references kept
// in preferences and documents, archived values, type identifiers, identifiers, the splitting of a
// URL text, file sizes for people, plain-text clipboard helpers and the clipping of a range.

// The folder `name` in the user's application-support folder (KLUserApplicationSupportFolder), with
// `subfolder` appended when given. An existing item there is returned as it is; otherwise the folder
// is made with its missing parents. On failure logs "could not create the directory '…'" and
// answers a null text.
QString KLAppicationSupportFolder(const QString &name, const QString &subfolder = {});

// The folder named by the preference "defaultSavePath", when a folder exists there; otherwise logs
// "Can't use '…' as a default save path" and answers an empty URL (silently when it is unset).
QUrl GVDefaultSaveURL();

// A file reference: the absolute path of the file, as UTF-8. It does not follow renames. An URL that
// is not a local file is logged (to the console too) and gives a null byte array.
QByteArray GVBookmarkDataFromURL(const QUrl &url);
// The file of a reference, when it exists: the absolute path itself, else a relative path resolved
// against `relativeURL`. A missing file, or data that is not a path, is logged and gives an empty URL.
QUrl GVResoloveBookmarkDataRelative(const QByteArray &data, const QUrl &relativeURL);
QUrl GVResoloveBookmarkData(const QByteArray &data);

// Archives a value built of plain types (see GVArchivableTypes) as the platform's keyed archive; a
// colour (cg::Color) as its colour archive (KLColorArchive.h). An unarchivable value is logged
// ("GVArchiveObject failure: '…'") and gives a null byte array.
QByteArray GVArchiveObject(const QVariant &object);
// The plain types an archive may hold: booleans, integers, reals, texts, data, lists and maps of
// them, and colours.
QList<QMetaType> GVArchivableTypes();
// Decodes a keyed archive, an old typed stream or a plain property list. The data only ever yields
// values of the given types (every nested value included; lists and maps must be allowed to be
// decoded); with an empty list, of GVArchivableTypes. The archive readers know a fixed list of
// classes and turn them into plain values; anything else (other classes or types, damaged data)
// gives an invalid QVariant: data never chooses what is instantiated.
QVariant GVUnarchiveDataOfClasses(const QByteArray &data, const QList<QMetaType> &classes = {});

// Whether `type` is `otherType` or conforms to it; false when either is empty.
bool KLNTypeConformsTo(const QString &type, const QString &otherType);
bool KLTypeConformsTo(const QString &type, const QString &otherType);
// True for the WebP identifiers ("org.webmproject.webp", "public.webp") and types conforming to them.
bool KLUTIIsWebP(const QString &type);
// The preferred file-name extension of the type; a null text for an unknown type.
QString KLExtensionForUTI(const QString &type);
// The type of the file; a missing file is logged ("Error looking up UTI for URL …" and the URL) and
// gives a null text.
QString KLUTIForFileAtURL(const QUrl &url);

// A new random UUID, 36 characters, lower case.
QString KLStringUUID();

// Splits "path?k=v&k2=v2": "path" holds the text before the first "?" (the whole text, decoded,
// without one) and every piece "k=v" of the query adds its decoded key and value; later keys win.
// Pieces that do not split into exactly two parts, and parts with bad escapes, are left out.
QVariantMap KLBreakupURI(const QString &text);

// "1023 bytes", "1 KB (1024 bytes)", "1.50 MB (1572864 bytes)", "3.00 GB (…)", "Very Large" from
// 2^40 bytes on.
QString KLLocalizedDescriptionForFileSizeInBytes(qint64 bytes);

// Replaces the clipboard's contents with the text as plain text.
void KLWriteStringToGeneralPasteboard(const QString &text);
// A copy of the data without its rich-text, HTML, font and ruler forms; null when there is no data
// or nothing remains.
std::unique_ptr<QMimeData> GVPasteboardByRemovingRichText(const QMimeData *pasteboard);

// Whether the range [location, location + length) fits in `total`. When it does not, the part that
// fits: the same location with the length up to `total`, or (total - 1, 0) when the location lies at
// or beyond it ((0, 0) for a total of 0). The out-parameters may be null.
bool GVFitRangeInLength(quint64 location, quint64 length, quint64 total, quint64 *outLocation = nullptr,
                        quint64 *outLength = nullptr);
