/*
 * Creates a document from the clipboard, gives it a type and a path in the temporary folder, and
 * saves it there. The name is settled before the document is made, so a refused name leaves no
 * document behind. The type decides the extension, whatever the given name ends in.
 */
#include "intents/GVNewImageFromClipboard.h"

#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "io/ImageTypes.h"
#include "ns/TypeIdentifier.h"
#include "shell/GVAppDelegate.h"

#include <QDir>
#include <QFileInfo>

const std::vector<GVNewImageFromClipboard::FileTypeEntity> &GVNewImageFromClipboard::defaultEntities() {
    static const std::vector<FileTypeEntity> entities{
        {GVOrviaTypeIdentifier, QStringLiteral("Orvia")},
        {io::kTypeGIF, QStringLiteral("GIF")},
        {io::kTypeJPEG, QStringLiteral("JPEG")},
        {QStringLiteral("public.jpeg-xl"), QStringLiteral("JPEGXL")},
        {QStringLiteral("public.jpeg-2000"), QStringLiteral("JPEG2000")},
        {io::kTypePNG, QStringLiteral("PNG")},
        {io::kTypeTIFF, QStringLiteral("TIFF")},
    };
    return entities;
}

GVNewImageFromClipboard::FileTypeEntity
GVNewImageFromClipboard::entityForIdentifier(const QString &identifier) {
    for (const FileTypeEntity &entity : defaultEntities())
        if (entity.id == identifier) return entity;
    return {identifier, identifier};
}

GVIntentResult GVNewImageFromClipboard::perform() {
    QString name = inputFileName.value_or(defaultFileName);
    // A name of blanks only counts as no name.
    if (name.trimmed().isEmpty()) name = defaultFileName;
    // The name becomes one file in the temporary folder: no folders, no way out of it.
    if (name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String(".."))
        return GVIntentResult::failure(
            QStringLiteral("The file name “%1” is not one plain file name.").arg(name));
    const auto document = GVAppDelegate::makeNewDocumentFromClipboard();
    if (!document)
        return GVIntentResult::failure(QStringLiteral("Could not make a new image from the clipboard"));

    QString type = inputFileType.value_or(io::kTypePNG);
    // Only the last extension goes: "shot.tar.gz" has the suffix "gz", loses three characters and
    // becomes "shot.tar" before the type's extension is added.
    const QString suffix = QFileInfo(name).suffix();
    // A name that is all extension (".png") keeps it as its name.
    if (!suffix.isEmpty() && name.size() > suffix.size() + 1) name.chop(suffix.size() + 1);
    QString extension = ns::TypeIdentifier::preferredFilenameExtension(type);
    // Type and extension fall back to PNG together, so the file's name keeps matching its format.
    if (extension.isEmpty() || !ns::TypeIdentifier::isDeclared(type)) {
        extension = QStringLiteral("png");
        type = io::kTypePNG;
    }
    const QString path = QDir(QDir::tempPath()).filePath(name + QLatin1Char('.') + extension);
    // Type and path must both be set before the save, which takes its format and target from the
    // document.
    document->setFileType(type);
    document->setFilePath(path);
    GVIntentSaveDocument(*document);
    return GVIntentResult::success({path});
}
