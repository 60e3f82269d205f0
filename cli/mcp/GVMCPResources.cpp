/*
 * Holds the table of the two API documents and reads their text on request. A read joins the
 * document's file name to the folder in force at that moment, so a folder set later applies from
 * the next read on.
 */
#include "GVMCPResources.h"

#include "ns/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

const QList<GVAPIDoc> &GVAPIDocs() {
    static const QList<GVAPIDoc> docs = {
        {QStringLiteral("orvia://javascript-api/skill"), QStringLiteral("orvia-javascript-api-skill"),
         QStringLiteral("Orvia JavaScript API \u2014 Skill Guide"),
         QStringLiteral(
             "Orientation for driving Orvia from JavaScript: when to use it, how to invoke it, and the "
             "JS-to-Objective-C bridging conventions."),
         QStringLiteral("SKILL.md")},
        {QStringLiteral("orvia://javascript-api/reference"), QStringLiteral("orvia-javascript-api-reference"),
         QStringLiteral("Orvia JavaScript API \u2014 Full Reference"),
         QStringLiteral("Complete reference for Orvia's JavaScript scripting API: documents, layers, shapes, "
                        "selections, filters, and export."),
         QStringLiteral("JavascriptAPI.md")},
    };
    return docs;
}

namespace {

// Built on first use, so it can be set or read from another file's static initialization too.
QString &documentsFolderOverride() {
    static QString folder;
    return folder;
}

} // namespace

QString GVMCPDocumentsFolder() {
    if (!documentsFolderOverride().isEmpty()) return documentsFolderOverride();
    return ns::mainBundleResourcePath() + QStringLiteral("/skills/orvia-javascript-api");
}

void GVSetMCPDocumentsFolder(const QString &folder) {
    documentsFolderOverride() = folder;
}

std::optional<QString> GVReadAPIDoc(const GVAPIDoc &doc) {
    QFile file(QDir(GVMCPDocumentsFolder()).filePath(doc.file));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll gives back whatever it got before a failure, so this check keeps half a document
    // from being served as the whole.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    // Stateless makes a character cut off at the end of the file an error, instead of holding it
    // back for a next piece.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode converts only when its result becomes a QString, so hasError has a meaning only after
    // this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QString GVCouldNotReadAPIDoc(const GVAPIDoc &doc) {
    return QStringLiteral("Could not read ") + doc.file + QStringLiteral(" from the Orvia app bundle.");
}
