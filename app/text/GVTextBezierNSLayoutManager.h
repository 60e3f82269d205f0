#pragma once

#include "bezier/KLBezierPath.h"
#include "cg/Path.h"
#include "ns/LayoutManager.h"

#include <memory>
#include <mutex>
#include <vector>

// A layout manager that, instead of drawing the glyphs it is asked to show, records their outlines:
// all of them appended in order into one path, and one path per glyph (a glyph without an outline
// gets a path holding only the move to its position). The outlines are in the drawing coordinates of
// the call (the origin given to the draw plus each glyph's layout position, y down). Both only grow:
// one instance serves one conversion. Drawing the same range twice records every outline twice.
class GVTextBezierNSLayoutManager : public ns::LayoutManager {
public:
    KLBezierPathRef bezierPath() const;
    void setBezierPath(KLBezierPathRef path);
    std::vector<cg::Path> glyphsGenerated() const;
    void setGlyphsGenerated(std::vector<cg::Path> glyphs);

    void showCGGlyphs(const quint32 *glyphs, const QPointF *positions, size_t count, const ns::Font &font,
                      const QTransform &textMatrix, const ns::AttributeDictionary &attributes,
                      cg::Context &context) override;
    // Underlines are not outlines of glyphs.
    void drawUnderline(QRectF, const ns::AttributeDictionary &, cg::Context &) override {}

private:
    mutable std::mutex mutex_;
    KLBezierPathRef bezierPath_;
    std::vector<cg::Path> glyphsGenerated_;
};
