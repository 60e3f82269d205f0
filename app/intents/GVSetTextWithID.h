#pragma once

#include "intents/GVIntentFrame.h"

#include <QStringList>
#include <optional>

enum class GVSetTextFormatTypeAppEnum { markdown, HTML, plain };

// "Set Text Contents With Scripting ID": in every image the text boxes whose scripting identifier is
// the one given take the text, read as Markdown, HTML or plain text; the undo step names the
// identifier and the image is saved. An empty identifier fails before any file is opened.
class GVSetTextWithID {
public:
    static inline const QString title = QStringLiteral("Set Text Contents With Scripting ID");
    static inline const QString intentClassName = QStringLiteral("GVSetTextWithIDIntent");
    static const GVAppEnum<GVSetTextFormatTypeAppEnum, 3> &formats();
    // The text boxes' format string: "markdown", "html" or "plain" (also for none).
    static QString formatString(std::optional<GVSetTextFormatTypeAppEnum> format);

    QStringList inputImages;
    QString inputScriptID;
    QString inputText;
    std::optional<GVSetTextFormatTypeAppEnum> inputFormat = GVSetTextFormatTypeAppEnum::plain;

    GVIntentResult perform();
};
