/*
 * Writes one text into the text boxes with a given identifier in each document, then names the
 * undo step and saves. The format is turned into its string once, before the loop.
 */
#include "intents/GVSetTextWithID.h"

#include "document/GVDocument.h"
#include "layers/GVGroupLayer.h"

const GVAppEnum<GVSetTextFormatTypeAppEnum, 3> &GVSetTextWithID::formats() {
    static const GVAppEnum<GVSetTextFormatTypeAppEnum, 3> table{
        "Text Format",
        {{{GVSetTextFormatTypeAppEnum::markdown, "markdown", "Markdown"},
          {GVSetTextFormatTypeAppEnum::HTML, "HTML", "HTML"},
          {GVSetTextFormatTypeAppEnum::plain, "plain", "Plain Text"}}}};
    return table;
}

QString GVSetTextWithID::formatString(std::optional<GVSetTextFormatTypeAppEnum> format) {
    // An empty optional equals no case, so it falls through to plain.
    if (format == GVSetTextFormatTypeAppEnum::markdown) return QStringLiteral("markdown");
    if (format == GVSetTextFormatTypeAppEnum::HTML) return QStringLiteral("html");
    return QStringLiteral("plain");
}

GVIntentResult GVSetTextWithID::perform() {
    if (inputScriptID.isEmpty()) return GVIntentResult::failure(QStringLiteral("The Script ID is missing."));
    const QString format = formatString(inputFormat);
    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        if (const auto base = document.baseGroup())
            base->setTextBoxContentsTo(inputText, inputScriptID, format);
        // The name is set and the document saved even if no box carries the identifier.
        document.setUndoActionName(QStringLiteral("Set Text for Scripting ID '%1'").arg(inputScriptID));
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
