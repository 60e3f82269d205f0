// The one registration call of the text folder: the text graphic classes join the graphic class
// registry, so the shape layer and the archive make them by their stored names, and the text tool
// joins the canvas; the shape layer's path-text tool makes its texts here.

#include "bezier/KLBezierPath.h"
#include "document/GVDocument.h"
#include "graphics/GVGraphic.h"
#include "graphics/GVShapeLayer.h"
#include "ns/FontManager.h"
#include "text/GVBezierText.h"
#include "text/GVCircleText.h"
#include "text/GVTextArea.h"
#include "text/GVTextPaletteViewController.h"
#include "text/GVTextPaste.h"
#include "text/GVTextTool.h"
#include "window/GVLayerCommands.h"

void GVTextRegister() {
    GVRegisterGraphicClass(QStringLiteral("TextArea"), [] { return std::make_shared<GVTextArea>(); });
    GVRegisterGraphicClass(QStringLiteral("CircleText"), [] { return std::make_shared<GVCircleText>(); });
    GVRegisterGraphicClass(QStringLiteral("BezierText"), [] { return std::make_shared<GVBezierText>(); });
    // The path-text tool of the shape layer turns the shape under the click into a text on its path.
    GVShapeLayer::setPathTextMaker([](const GVGraphicPtr &shape, QPointF click) -> GVGraphicPtr {
        return GVBezierText::bezierTextAlongShape(shape, click);
    });
    GVInstallTextTool();
    GVInstallTextPaste();
    GVRegisterTextPalette();
    // The font manager's requests reaching the shape layer: each selected text's fonts converted
    // through the request, an edited text's in its editor's selection.
    GVShapeLayer::setTextFontConverter([](GVGraphic &graphic, bool edited) {
        auto *text = dynamic_cast<GVTextArea *>(&graphic);
        return text && text->convertFonts(
                           [](const ns::Font &font) {
                               return ns::FontManager::sharedFontManager().convertFont(font);
                           },
                           edited);
    });
    // A style file's first attributes over the selected text (an edited one's editor selection).
    GVShapeLayer::setTextStyleApplier([](GVGraphic &graphic, const ns::AttributedString &style, bool edited) {
        auto *text = dynamic_cast<GVTextArea *>(&graphic);
        return text && text->applyTextStyle(style, edited);
    });
    // The booleans combine a text by its glyphs: a box text's laid-out outlines, a path or circle
    // text's glyphs as they stand along their path.
    GVShapeLayer::setTextOutlineMaker([](const GVGraphic &graphic) -> KLBezierPathRef {
        std::vector<GVCircleTextGlyph> glyphs;
        if (const auto *circle = dynamic_cast<const GVCircleText *>(&graphic))
            glyphs = circle->glyphsAsPaths();
        else if (const auto *path = dynamic_cast<const GVBezierText *>(&graphic))
            glyphs = path->glyphsAsPaths();
        else if (const auto *text = dynamic_cast<const GVTextArea *>(&graphic))
            return text->textOutlineBezierPath();
        else
            return graphic.klBezierPath();
        KLBezierPathRef outline = KLBezierPath::bezierPath();
        for (const GVCircleTextGlyph &glyph : glyphs)
            outline->appendBezierPath(glyph.path);
        if (outline->elementCount() == 0) return nullptr;
        outline->setLineWidth(0);
        return outline;
    });
    // The text tool puts each new text on a layer of its own. Until the window's registration installs
    // the shape layers' factory, a plain shape layer of the canvas size serves; one installed is kept.
    if (!GVShapeLayerFactory::isInstalled()) {
        GVShapeLayerFactory factory;
        factory.make = [](QSizeF size,
                          const std::shared_ptr<GVDocument> &document) -> std::shared_ptr<GVLayer> {
            return GVShapeLayer::layerWithSize(size, document);
        };
        GVShapeLayerFactory::install(std::move(factory));
    }
}
