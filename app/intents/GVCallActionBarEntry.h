#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

// "Use Command Bar": the command-bar entry of the title run on every image, each image on which it
// was found saved. The last opened image decides: when its lookup found nothing (or nothing was
// opened) the run fails naming the title.
class GVCallActionBarEntry {
public:
    static inline const QString title = QStringLiteral("Use Command Bar");
    static inline const QString intentClassName = QStringLiteral("GVCallActionBarEntryIntent");

    QStringList inputImages;
    QString inputActionTitle = QStringLiteral("Flip Canvas Vertical");

    GVIntentResult perform();
};
