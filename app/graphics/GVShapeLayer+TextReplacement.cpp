// The shape layer's part of automation's text replacement: the text graphics named by their metadata
// identifier take a new text. Graphics without text and graphics of other identifiers stay as they are.

#include "graphics/GVGraphic.h"
#include "graphics/GVShapeLayer.h"

void GVShapeLayer::setTextBoxContentsTo(const QString &text, const QString &metaID, const QString &format) {
    if (metaID.isEmpty()) return;
    // A copy of the list: a text change must not see the list change under it.
    const std::vector<GVGraphicPtr> snapshot = graphics();
    for (const GVGraphicPtr &graphic : snapshot)
        if (graphic && graphic->isTextArea() && graphic->metadataIdentifier() == metaID)
            graphic->replaceTextWithAutomationString(text, format);
}

void GVShapeLayer::replaceOccurrencesOfString(const QString &from, const QString &to) {
    if (from.isEmpty()) return;
    const std::vector<GVGraphicPtr> snapshot = graphics();
    for (const GVGraphicPtr &graphic : snapshot)
        if (graphic && graphic->isTextArea()) graphic->replaceOccurrencesOfString(from, to);
}
