#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

enum class GVTrimTypeAppEnum { transparentPixels, edgeColor };

// "Trim Image": every image cropped to its non-transparent pixels or to what differs from the colour
// at its edge, and saved; without a trim type the images are opened and left alone.
class GVTrimImage {
public:
    static inline const QString title = QStringLiteral("Trim Image");
    static inline const QString intentClassName = QStringLiteral("GVTrimImageIntent");
    static const GVAppEnum<GVTrimTypeAppEnum, 2> &trimTypes();

    QStringList inputImages;
    std::optional<GVTrimTypeAppEnum> inputTrimType = GVTrimTypeAppEnum::transparentPixels;

    GVIntentResult perform();
};
