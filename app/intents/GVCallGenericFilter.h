#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

// "Call Filter": one image filter, by its registered name and with its default settings, added to
// the filters of each image's current layer, and the image saved (an unknown name is logged by the
// layer and adds nothing). No filter does nothing.
class GVCallGenericFilter {
public:
    static inline const QString title = QStringLiteral("Call Filter");
    static inline const QString intentClassName = QStringLiteral("GVCallGenericFilterIntent");

    QStringList inputImages;
    std::optional<QString> inputFilter;

    GVIntentResult perform();
};
