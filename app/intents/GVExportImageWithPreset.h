#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

enum class GVExportImageReturningAppEnum { original, exported };

// "Export Image Using Preset": every image encoded with the settings of one of the export window's
// saved presets and written as "<name>.<extension>" into a folder (the temporary folder without one).
// The result is the exported files, or the originals, or nothing, as asked. No preset, or one that
// is no longer saved, gives an empty result and opens nothing.
class GVExportImageWithPreset {
public:
    static inline const QString title = QStringLiteral("Export Image Using Preset");
    static inline const QString intentClassName = QStringLiteral("GVExportImageWithPresetIntent");
    static const GVAppEnum<GVExportImageReturningAppEnum, 2> &returningValues();
    // The presets offered: the saved presets' names, sorted without regard to case.
    static QStringList suggestedPresetNames();

    QStringList inputImages;
    std::optional<QString> inputExportPresetType;
    std::optional<QString> inputDestinationPath;
    std::optional<GVExportImageReturningAppEnum> inputImageReturning =
        GVExportImageReturningAppEnum::original;
    std::optional<bool> inputCloseAfterExport = false;

    GVIntentResult perform();
};
