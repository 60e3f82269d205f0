// What every drawing context shares: glyph outlines for the contexts that paint text as paths, and
// the installation of the text system's drawing functions, which reach the contexts through this
// library because the text system stands below it.

#include "cg/Context.h"

#include "ns/Font.h"
#include "ns/LayoutManager.h"

#include <mutex>

namespace cg {

namespace {

void installTextDrawing() {
    static std::once_flag once;
    std::call_once(once, [] {
        ns::LayoutManager::ContextFunctions functions;
        functions.showGlyphs = [](Context &context, const quint32 *glyphs, const QPointF *positions,
                                  size_t count, const QRawFont &font, const QTransform &textMatrix,
                                  const QColor &color) {
            // The run's colour paints fill and stroke, as setting a colour does on the platform. The
            // colours are put back by hand rather than by restoring the state, so that the clip modes
            // keep their clip.
            const Color fill = context.fillColor(), stroke = context.strokeColor();
            const Color c = Color::fromQColor(color);
            context.setFillColor(c);
            context.setStrokeColor(c);
            context.showGlyphs(glyphs, positions, count, font, textMatrix);
            context.setFillColor(fill);
            context.setStrokeColor(stroke);
        };
        functions.fillRect = [](Context &context, const QRectF &rect, const QColor &color) {
            context.saveGState();
            context.setFillColor(Color::fromQColor(color));
            context.fillRect(rect);
            context.restoreGState();
        };
        ns::LayoutManager::setContextFunctions(std::move(functions));
    });
}

} // namespace

Context::Context() {
    installTextDrawing();
}

QPainterPath Context::glyphOutlines(const quint32 *glyphs, const QPointF *positions, size_t count,
                                    const QRawFont &font, const QTransform &textMatrix) {
    QPainterPath outlines;
    if (!font.isValid()) return outlines;
    // Qt's outlines are y down; the text matrix maps y-up glyph space.
    const QTransform linear =
        QTransform(1, 0, 0, -1, 0, 0) *
        QTransform(textMatrix.m11(), textMatrix.m12(), textMatrix.m21(), textMatrix.m22(), 0, 0);
    // Read from an engine of their own: the run's engine, which draws, gives outlines that depend on
    // what it drew before.
    const std::vector<QPainterPath> paths = ns::Font::glyphOutlines(font, glyphs, count);
    for (size_t i = 0; i < count; ++i) {
        const QPainterPath &glyph = paths[i];
        if (glyph.isEmpty()) continue;
        outlines.addPath((linear * QTransform::fromTranslate(positions[i].x(), positions[i].y())).map(glyph));
    }
    outlines.setFillRule(Qt::WindingFill);
    return outlines;
}

void Context::showGlyphs(const quint32 *glyphs, const QPointF *positions, size_t count, const QRawFont &font,
                         const QTransform &textMatrix) {
    const TextDrawingMode mode = textDrawingMode();
    if (count == 0 || mode == TextDrawingMode::Invisible) return;
    const QPainterPath outlines = glyphOutlines(glyphs, positions, count, font, textMatrix);
    switch (mode) {
    case TextDrawingMode::Fill:
        fillPath(outlines);
        break;
    case TextDrawingMode::Stroke:
        strokePath(outlines);
        break;
    case TextDrawingMode::FillStroke:
        fillPath(outlines);
        strokePath(outlines);
        break;
    case TextDrawingMode::FillClip:
        fillPath(outlines);
        clipToPath(outlines);
        break;
    case TextDrawingMode::StrokeClip:
        strokePath(outlines);
        clipToPath(outlines);
        break;
    case TextDrawingMode::FillStrokeClip:
        fillPath(outlines);
        strokePath(outlines);
        clipToPath(outlines);
        break;
    case TextDrawingMode::Clip:
        clipToPath(outlines);
        break;
    case TextDrawingMode::Invisible:
        break;
    }
}

} // namespace cg
