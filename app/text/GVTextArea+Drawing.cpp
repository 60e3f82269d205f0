// Drawing a text area: the box, then the text laid out in it, stroke under fill, a gradient painted
// only where glyphs are. A draw may run on the shape layer's drawing queue: it reads the published
// snapshot of the text and lays it out with a layout manager of its own, so edits on the main thread
// never change what it reads.

#include "text/GVTextArea.h"

#include "cg/BitmapContext.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVLog.h"
#include "layers/GVDocumentInterface.h"
#include "ns/ParagraphStyle.h"
#include "ns/UserDefaults.h"

#include <cmath>
#include <numbers>

namespace {

ns::Font firstFont(const ns::AttributedString &text) {
    const QVariant v = text.attribute(ns::FontAttributeName, 0);
    return v.canConvert<ns::Font>() && v.isValid() ? v.value<ns::Font>() : ns::Font();
}

// The first-line offset of a snapshot (the same rule as getFirstLineHeightOffset).
void firstLineOffsetOf(const ns::AttributedString &text, bool clipFirstLine, double *offset, double *size) {
    *offset = 0;
    *size = 0;
    if (clipFirstLine || text.isEmpty()) return;
    const QVariant v = text.attribute(ns::ParagraphStyleAttributeName, 0);
    if (!v.canConvert<ns::ParagraphStyle>() || !v.isValid()) return;
    const ns::ParagraphStyle style = v.value<ns::ParagraphStyle>();
    if (!(std::abs(style.minimumLineHeight) > 1e-6)) return;
    const ns::Font font = firstFont(text);
    if (font.isNull()) return;
    *offset = font.ascender() - font.descender() - style.minimumLineHeight;
    *size = font.pointSize();
}

} // namespace

void GVTextArea::setTextLineJoin(cg::Context &context) const {
    switch (lineJoinStyle()) {
    case 0:
        context.setLineJoin(cg::LineJoin::Miter);
        context.setMiterLimit(textStroke() / 2);
        break;
    case 2:
        context.setLineJoin(cg::LineJoin::Bevel);
        break;
    default:
        context.setLineJoin(cg::LineJoin::Round);
        break;
    }
}

void GVTextArea::drawTextStrokeAndFillPasses(cg::Context &context, ns::LayoutManager &lm,
                                             qsizetype textLength, const std::function<void()> &drawGlyphs,
                                             const TextPassGradient &passGradient) {
    const ns::Range whole = ns::makeRange(0, textLength);
    if (textDrawsStroke() && storedTextStrokeColor()) {
        context.setLineWidth(textStroke());
        context.setTextDrawingMode(cg::TextDrawingMode::Stroke);
        lm.addTemporaryAttribute(ns::ForegroundColorAttributeName,
                                 GVTextColorFromColor(*storedTextStrokeColor()), whole);
        drawGlyphs();
        lm.removeTemporaryAttribute(ns::ForegroundColorAttributeName, whole);
    }
    if (!textDrawsFill()) return;
    context.setTextDrawingMode(cg::TextDrawingMode::Fill);
    const std::shared_ptr<GVGradientConfig> gradient = gradientConfig();
    auto *bitmap = dynamic_cast<cg::BitmapContext *>(&context);
    if (!gradient || !bitmap) {
        drawGlyphs();
        return;
    }
    context.beginTransparencyLayer(passGradient.layer);
    drawGlyphs();
    context.setBlendMode(cg::BlendMode::SourceIn);
    context.translateCTM(passGradient.shift.x(), passGradient.shift.y());
    gradient->drawInBounds(*bitmap, passGradient.bounds, documentColorSpace(), passGradient.flip);
    context.endTransparencyLayer();
}

void GVTextArea::drawInCanvas(cg::Context &context) {
    // 1. The box, never with the gradient (that belongs to the glyphs).
    const bool suppressed = suppressGradientDrawing();
    setSuppressGradientDrawing(true);
    GVBoxedShape::drawInCanvas(context);
    setSuppressGradientDrawing(suppressed);
    // 2. A rewrite of the storage is under way on the main thread.
    if (editingPleaseDontDraw_ > 0) return;
    // 3. The editor's selection background comes with the editor.

    const ns::AttributedString text = textSnapshot();
    const QRectF box = bounds();
    const auto document = this->document();
    const double canvasHeight = document ? document->canvasBounds().height() : 0.0;

    // 4. Flipped over the canvas, turned about the rotation centre.
    context.saveGState();
    context.setShouldAntialias(shouldAntiAlias());
    context.translateCTM(0, canvasHeight);
    context.scaleCTM(1, -1);
    const QPointF centre = rotationCenter();
    const QPointF flippedCentre(centre.x(), canvasHeight - centre.y());
    context.translateCTM(flippedCentre.x(), flippedCentre.y());
    context.rotateCTM(-currentAngle() * std::numbers::pi / 180.0);
    const QPointF origin(box.x() - centre.x(), (canvasHeight - (box.y() + box.height())) - flippedCentre.y());

    // 5. The clip, widened by the text stroke; the line join of the stroke pass.
    QRectF clip(origin, box.size());
    const double stroke = textStroke();
    if (stroke > 0) clip.adjust(-stroke, -stroke, stroke, stroke);
    setTextLineJoin(context);

    if (!text.isEmpty()) {
        double offset = 0, firstSize = 0;
        firstLineOffsetOf(text, clipFirstLineWithShortLineHeight_, &offset, &firstSize);
        ns::LayoutManager lm;
        auto container =
            std::make_shared<ns::TextContainer>(QSizeF(box.width(), box.height() - offset + firstSize));
        container->setLineFragmentPadding(textPadding_);
        lm.addTextContainer(container);
        lm.setAttributedString(text);
        ns::Range glyphs = lm.glyphRangeForTextContainer(container.get());
        // A box narrower than one glyph: the container grows a point at a time.
        for (int i = 0; i < 100 && glyphs.length == 0; ++i) {
            container->setSize(container->size() + QSizeF(1, 1));
            glyphs = lm.glyphRangeForTextContainer(container.get());
        }
        const QRectF used = lm.usedRectForTextContainer(container.get());
        double alignOffset = 0;
        if (textVerticalAlignment_ != 0)
            alignOffset = textVerticalAlignment_ == 2 ? box.height() - used.height()
                                                      : (box.height() - used.height()) * 0.5;
        lastTextVertialAlignmentOffset_ = alignOffset;
        context.translateCTM(0, alignOffset);
        beginShadowWithClipRect(context, clip);
        context.clipToRect(clip);
        context.translateCTM(0, offset);

        // 7, 8. Stroke pass, then the fill pass: the runs' colours, or the gradient where the glyphs are.
        const QRectF area(origin, box.size());
        drawTextStrokeAndFillPasses(context, lm, text.length(),
                                    [&] { lm.drawGlyphsForGlyphRange(glyphs, origin, context); },
                                    {area, area, QPointF(), true});
        // 9. Whether the text overflows the box.
        const qsizetype laid = qsizetype(ns::rangeEnd(glyphs));
        clipped_ = laid < text.length() || used.height() > container->size().height() - firstSize;
        endShadow(context);
    }
    context.restoreGState();
}

void GVTextArea::drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool drawHandles,
                                     const cg::Color &highlightColor) {
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("drawTextMetrics")))
        drawTextMetrics(context, layer() ? layer()->canvasZoom() : 1.0);
    const cg::Color colour = clipped_ ? cg::Color::rgb(1, 0, 0) : highlightColor;
    GVBoxedShape::drawSurfaceInCanvas(context, drawRect, drawHandles && !inChangeTransaction(), colour);
}
