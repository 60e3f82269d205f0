#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>

// "Close Image": the open documents of the gathered files closed without saving and without a
// question ("Closing: <path>" logged for each file, open or not). Opens nothing; its result has no
// value.
class GVCloseImage {
public:
    static inline const QString title = QStringLiteral("Close Image");
    static inline const QString intentClassName = QStringLiteral("GVCloseImageIntent");

    QStringList inputImages;

    GVIntentResult perform();
};

// "Close All Images": every image document closed without saving; the given files are handed on.
class GVCloseAllImages {
public:
    static inline const QString title = QStringLiteral("Close All Images");
    static inline const QString intentClassName = QStringLiteral("GVCloseAllImagesIntent");

    QStringList inputImages;

    GVIntentResult perform();
};
