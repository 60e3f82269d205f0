#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>

// "Auto Enhance Image": the document's automatic enhancement on each image's current bitmap layer,
// and the image saved (unchanged when the current layer is no bitmap layer).
class GVAutoAdjustImage {
public:
    static inline const QString title = QStringLiteral("Auto Enhance Image");
    static inline const QString intentClassName = QStringLiteral("GVAutoAdjustImageIntent");

    QStringList inputImages;

    GVIntentResult perform();
};
