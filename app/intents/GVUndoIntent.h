#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>

// "Undo": each image's most recent undo group taken back and the image saved; an image without
// history (one this very run opened) is neither changed nor rewritten.
class GVUndoIntent {
public:
    static inline const QString title = QStringLiteral("Undo");
    static inline const QString intentClassName = QStringLiteral("GVUndoIntent");

    QStringList inputImages;

    GVIntentResult perform();
};
