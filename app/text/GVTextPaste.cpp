// Text from the clipboard: RTF (read by our own bounded reader) keeps its fonts and colours, plain
// text is set in the text palette's font (the system font at 12 points without a palette); either way
// a new shape layer above the current layer holds one text area fitted to the text. RTF that cannot
// be read falls back to the plain text beside it; with neither, nothing is made and the log says so.

#include "text/GVTextPaste.h"

#include "document/GVDocument.h"
#include "document/GVPasteTextReader.h"
#include "foundation/GVLog.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Pasteboard.h"
#include "ns/RTF.h"
#include "text/GVTextArea.h"
#include "text/GVTextPaletteViewController.h"

namespace {

const QString kRTFType = QStringLiteral("public.rtf");
const QString kPlainType = QStringLiteral("public.utf8-plain-text");

std::shared_ptr<GVLayer> pasteText(GVDocument &document, const ns::Pasteboard &pasteboard,
                                   const QString &type) {
    std::optional<ns::AttributedString> text;
    if (type == kRTFType) {
        ns::Error error;
        text = ns::RTF::read(pasteboard.dataForType(kRTFType), &error);
        if (!text)
            GVLog(
                QStringLiteral("Could not read the rich text on the clipboard: %1").arg(error.description()));
    }
    if (!text) {
        const QString plain = pasteboard.stringForType(kPlainType);
        if (!plain.isEmpty()) {
            ns::Font font = ns::Font::systemFontOfSize(12);
            if (GVTextPaletteViewController *palette =
                    GVTextPaletteViewController::paletteForDocument(&document))
                if (const ns::Font selected = palette->selectedFont(); !selected.isNull()) font = selected;
            text = ns::AttributedString(plain, {{ns::FontAttributeName, QVariant::fromValue(font)}});
        }
    }
    if (!text || text->isEmpty()) {
        GVLog(QStringLiteral("No text on the clipboard to paste"));
        return nullptr;
    }
    const auto self = document.sharedDocument();
    auto area = std::make_shared<GVTextArea>();
    area->setDocument(self);
    area->setBounds(QRectF(QPointF(0, 0), document.canvasSize()));
    area->contents().appendAttributedString(*text);
    area->sizeBoxToFit();

    std::shared_ptr<GVGroupLayer> group = document.baseGroup();
    if (!group) return nullptr;
    size_t index = group->layers().size();
    if (auto current = document.currentLayer()) {
        if (auto parent = current->parentGroup()) {
            group = parent;
            index = current->indexInGroup() + 1;
        }
    }
    auto layer = GVShapeLayer::layerWithSize(document.canvasSize(), self);
    layer->setLayerName(QStringLiteral("Text"));
    if (!group->addAndSelectLayer(layer, index)) return nullptr;
    layer->insertGraphic(area, 0);
    return layer;
}

} // namespace

void GVInstallTextPaste() {
    GVSetPasteTextReader(pasteText);
}
