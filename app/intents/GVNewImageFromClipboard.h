#pragma once

#include "intents/GVIntentFrame.h"

#include <QString>
#include <optional>
#include <vector>

// "New Image From Clipboard": a new document of what the clipboard holds, saved in the temporary
// folder under the name (its one extension replaced by the type's) in the type, left open; the result
// is that file. An empty clipboard fails, and so does a name that is not one plain file name.
class GVNewImageFromClipboard {
public:
    static inline const QString title = QStringLiteral("New Image From Clipboard");
    static inline const QString intentClassName = QStringLiteral("GVNewImageFromClipboardIntent");
    static inline const QString defaultFileName = QStringLiteral("NewFromShortcuts.png");
    struct FileTypeEntity {
        QString id;
        QString displayString;
        bool operator==(const FileTypeEntity &) const = default;
    };
    // The file types offered, in their order: Orvia, GIF, JPEG, JPEGXL, JPEG2000, PNG, TIFF.
    static const std::vector<FileTypeEntity> &defaultEntities();
    // The entity of a stored identifier: the offered one, else one showing the identifier itself.
    static FileTypeEntity entityForIdentifier(const QString &identifier);

    std::optional<QString> inputFileType;
    std::optional<QString> inputFileName = defaultFileName;

    GVIntentResult perform();
};
