#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

enum class FlipDirectionAppEnum { vertical, horizontal };

// "Flip Image": every layer mirrored across the canvas ("Vertical Flip" or "Horizontal Flip", the
// latter also without a direction), and saved.
class GVFlipImage {
public:
    static inline const QString title = QStringLiteral("Flip Image");
    static inline const QString intentClassName = QStringLiteral("GVFlipImageIntent");
    static const GVAppEnum<FlipDirectionAppEnum, 2> &flipDirections();

    QStringList inputImages;
    std::optional<FlipDirectionAppEnum> inputFlipDirection = FlipDirectionAppEnum::vertical;

    GVIntentResult perform();
};
