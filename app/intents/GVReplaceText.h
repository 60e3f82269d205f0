#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

// "Replace Text": every occurrence of the search text (literal, case significant) in the text
// graphics of every shape layer replaced; the undo step is "Replace text" and each image is saved.
// An empty search text fails before any file is opened.
class GVReplaceText {
public:
    static inline const QString title = QStringLiteral("Replace Text");
    static inline const QString intentClassName = QStringLiteral("GVReplaceTextIntent");

    QStringList inputImages;
    QString inputSearchText;
    std::optional<QString> inputReplaceText;

    GVIntentResult perform();
};
