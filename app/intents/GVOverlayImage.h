#pragma once

#include "intents/GVCropImage.h"
#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

// "Overlay Image": the overlay image as a new bitmap layer on top of every image's layers, placed at
// an anchor or at offsets from the bottom-left corner, with an opacity (percent) and a rotation
// (degrees, clockwise, limited to ±360); each image is then saved. A missing or unreadable overlay
// fails before any image is opened.
class GVOverlayImage {
public:
    static inline const QString title = QStringLiteral("Overlay Image");

    QStringList inputImages;
    std::optional<QString> inputOverlayImage;
    double inputOpacity = 100;
    double inputAngle = 0;
    GVCropPositionTypeAppEnum inputPosition = GVCropPositionTypeAppEnum::center;
    qint64 inputX = 0;
    qint64 inputY = 0;

    GVIntentResult perform();
};
