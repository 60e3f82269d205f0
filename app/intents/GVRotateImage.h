#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

// "Rotate Image": every layer (and the selection) turned by the degrees, clockwise for a positive
// number, the canvas changed to the bounds of the turned canvas with the content centred, and saved.
// Without degrees nothing is changed or saved.
class GVRotateImage {
public:
    static inline const QString title = QStringLiteral("Rotate Image");
    static inline const QString intentClassName = QStringLiteral("GVRotateImageIntent");

    QStringList inputImages;
    std::optional<double> inputDegrees = 90;

    GVIntentResult perform();
};
