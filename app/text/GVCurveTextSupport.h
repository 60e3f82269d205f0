#pragma once

#include "cg/Context.h"
#include "cg/Path.h"
#include "ns/LayoutManager.h"

#include <QTransform>
#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

// What the texts set along a curve (a circle, a path) share: the font and the whole character of a
// glyph, the one line they lay out, the walk over that line's glyphs with ink, the drawing of each
// placed glyph on its own, and the cache of the placed glyphs' outlines that hit testing, the drawing
// bounds and outline export read. Placements are the texts' own structures; the templates read and set
// the fields they share (index, length, glyph, inkCentre, ink, layoutOrigin, transform).

// The outline of one drawn glyph of a text set along a curve, in canvas coordinates, with the index
// of its glyph (which is its character index, so a click on it places the caret there).
struct GVCircleTextGlyph {
    cg::Path path;
    qint64 glyphIndex = 0;
};

// The font of the character at `index` (the default text font where the text names none).
ns::Font GVCurveTextFontAt(const ns::AttributedString &text, qsizetype index);
// The character (a whole code point) of the code unit at i, and how many code units it takes.
char32_t GVCurveTextCharacterAt(const QString &s, qsizetype i, qsizetype *length);
// Lays the text out as one line of `width` without padding, broken between characters. The container
// is far taller than that line: a line made taller than its fonts (by a baseline offset) is still laid
// out, and only the first line is used.
void GVCurveTextLayOutOneLine(const ns::AttributedString &text, ns::LayoutManager &lm, double width);

// For each glyph of `line` with ink, in order (blanks and characters the font lacks get none): fills the
// shared fields of a placement (`fragment` is the line's rectangle), lets `place(placement, layout
// location of the glyph)` set where it goes and appends it to `out`. Answers the larger of `tallest` and
// the tallest ink placed.
template <class Placement, class Place>
double GVCurveTextPlaceInkedGlyphs(const ns::AttributedString &text, ns::LayoutManager &lm, ns::Range line,
                                   QRectF fragment, double tallest, std::vector<Placement> &out,
                                   Place &&place) {
    const QString &s = text.string();
    for (qsizetype i = qsizetype(line.location); i < qsizetype(ns::rangeEnd(line)) && i < s.size();) {
        qsizetype length = 1;
        const char32_t ch = GVCurveTextCharacterAt(s, i, &length);
        const ns::Font font = GVCurveTextFontAt(text, i);
        const quint32 glyph = font.glyphForCharacter(ch);
        const QRectF r = glyph ? font.boundingRectForGlyph(glyph) : QRectF();
        if (glyph == 0 || !(r.width() > 0)) {
            i += length;
            continue;
        }
        const QPointF l = lm.locationForGlyphAtIndex(i);
        Placement p;
        p.index = i;
        p.length = length;
        p.glyph = glyph;
        p.inkCentre = r.x() + r.width() * 0.5;
        p.ink = r;
        p.layoutOrigin = QPointF(l.x() + fragment.x(), l.y() + fragment.y());
        place(p, l);
        tallest = std::max(tallest, r.height());
        out.push_back(p);
        i += length;
    }
    return tallest;
}

// Draws each placed glyph on its own through the layout manager that laid it out, turned into its
// place. The layout draws y down: flipped, the glyph stands upright in the turned space.
template <class Placement>
void GVCurveTextDrawPlacedGlyphs(cg::Context &context, ns::LayoutManager &lm,
                                 const std::vector<Placement> &placements) {
    for (const Placement &p : placements) {
        context.saveGState();
        context.concatCTM(p.transform);
        context.scaleCTM(1, -1);
        lm.drawGlyphsForGlyphRange(ns::makeRange(p.index, p.length),
                                   QPointF(-(p.layoutOrigin.x() + p.inkCentre), -p.layoutOrigin.y()),
                                   context);
        context.restoreGState();
    }
}

// The outlines of placed glyphs: each glyph's outline with its ink centre at the origin, through its
// placement's transform and then `toCanvas` (none when the placements are in canvas coordinates).
template <class Placement>
std::vector<GVCircleTextGlyph> GVCurveTextGlyphOutlines(const ns::AttributedString &text,
                                                        const std::vector<Placement> &placements,
                                                        const QTransform &toCanvas = QTransform()) {
    std::vector<GVCircleTextGlyph> glyphs;
    for (const Placement &p : placements) {
        QPainterPath outline = GVCurveTextFontAt(text, p.index).outlineForGlyph(p.glyph);
        outline.translate(-p.inkCentre, 0);
        QTransform transform = p.transform;
        transform *= toCanvas;
        GVCircleTextGlyph g;
        g.path = cg::Path::fromQPainterPath(transform.map(outline));
        g.glyphIndex = p.index;
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}

// The glyph whose outline box centre is nearest the point and within its box's larger side of it
// (the search starts from the largest distance, so a click on any glyph finds it); none away from
// every glyph.
std::optional<qint64> GVCurveTextGlyphNearPoint(const std::vector<GVCircleTextGlyph> &glyphs, QPointF point);
// The outlines alone, in order (outline export).
std::vector<cg::Path> GVCurveTextOutlinePaths(const std::vector<GVCircleTextGlyph> &glyphs);

// The outlines of a curve text's placed glyphs, built once per change and read from any thread: a
// reader sees none or a whole set, with the union of its boxes.
class GVCurveTextOutlineCache {
public:
    bool isBuilt() const;
    void store(std::vector<GVCircleTextGlyph> glyphs);
    // The stored outlines (none before a store or after a clear).
    std::vector<GVCircleTextGlyph> glyphs() const;
    // The union of the stored outlines' boxes (an empty rectangle without outlines).
    QRectF unionBounds() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::optional<std::vector<GVCircleTextGlyph>> glyphs_;
    QRectF unionBounds_;
};
