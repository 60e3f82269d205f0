#pragma once

#include <QString>
#include <QStringList>

namespace ns {

// Type identifiers: reverse-domain names of kinds of data ("public.png", "com.adobe.pdf",
// "com.kestrelloom.orvia"). Every known type is declared in one table (TypeIdentifier.cpp) with the
// types it conforms to, its file-name extensions and its MIME types, the first of each being the
// preferred one. Identifiers, extensions and MIME types compare without regard to letter case.
//
// A file-name extension or MIME type that no declared type claims gets a dynamic identifier
// ("dyn.ext.…", "dyn.mime.…"), which conforms to public.data and public.item and keeps the extension
// or MIME type it was made from. Thread-safe: the table is built once and never changes.
class TypeIdentifier {
public:
    TypeIdentifier() = delete;

    // True for a type of the table.
    static bool isDeclared(const QString &identifier);
    static bool isDynamic(const QString &identifier);

    // True when `identifier` is `supertype` or conforms to it through the declared tree. An unknown
    // identifier conforms only to itself.
    static bool conformsTo(const QString &identifier, const QString &supertype);
    // Every type `identifier` conforms to, nearest first, without itself.
    static QStringList supertypes(const QString &identifier);

    // The declared type with that extension (a leading dot is ignored) that conforms to
    // `conformingTo` (empty: any); a dynamic identifier when there is none. Empty for an empty
    // extension.
    static QString typeWithFilenameExtension(const QString &filenameExtension,
                                             const QString &conformingTo = {});
    // The same for a MIME type; parameters (";charset=…") are ignored unless a type declares them.
    static QString typeWithMIMEType(const QString &mimeType, const QString &conformingTo = {});
    // The type of the file or folder at `path`: public.folder for a directory, else by extension
    // (public.data for a file without one).
    static QString typeOfFileAtPath(const QString &path);

    // The preferred extension or MIME type (empty when the type has none); a dynamic identifier gives
    // the one it was made from.
    static QString preferredFilenameExtension(const QString &identifier);
    static QString preferredMIMEType(const QString &identifier);
    static QStringList filenameExtensions(const QString &identifier);
    static QStringList mimeTypes(const QString &identifier);
    // A short English name of the type ("PNG image"); empty when unknown.
    static QString localizedDescription(const QString &identifier);

    // Every declared identifier, in table order.
    static QStringList declaredTypes();
};

} // namespace ns
