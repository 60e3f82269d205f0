#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

// "Apply Filter Preset": a saved layer-style preset (found whatever the letter case) put ahead of
// the filters of each image's current layer, the undo step named after it, and the image saved.
// A name no preset has fails before any file is opened; no name does nothing.
class GVCallFilterPreset {
public:
    static inline const QString title = QStringLiteral("Apply Filter Preset");
    static inline const QString intentClassName = QStringLiteral("GVCallFilterPresetIntent");
    // The presets offered: the saved layer-style presets' names in their order.
    static QStringList suggestedPresetNames();

    QStringList inputImages;
    std::optional<QString> inputFilterPresetSCType;

    GVIntentResult perform();
};
