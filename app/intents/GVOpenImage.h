#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>

// "Open Image": every image (and every image in a given folder) opened and left open in its window;
// nothing is changed or saved.
class GVOpenImage {
public:
    static inline const QString title = QStringLiteral("Open Image");
    static inline const QString intentClassName = QStringLiteral("GVOpenImageIntent");

    QStringList inputImages;

    GVIntentResult perform();
};
