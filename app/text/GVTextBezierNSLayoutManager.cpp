/*
 * Catches the glyphs that a layout pass asks to have drawn and turns them into vector paths. The
 * draw calls showCGGlyphs for a batch of glyphs, and the getters hand out what has gathered once
 * the draw is over. One mutex guards both results; showCGGlyphs holds it for its whole batch, so a
 * getter called from another thread waits until the batch is in.
 */
#include "text/GVTextBezierNSLayoutManager.h"

KLBezierPathRef GVTextBezierNSLayoutManager::bezierPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bezierPath_;
}

void GVTextBezierNSLayoutManager::setBezierPath(KLBezierPathRef path) {
    std::lock_guard<std::mutex> lock(mutex_);
    bezierPath_ = std::move(path);
}

std::vector<cg::Path> GVTextBezierNSLayoutManager::glyphsGenerated() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return glyphsGenerated_;
}

void GVTextBezierNSLayoutManager::setGlyphsGenerated(std::vector<cg::Path> glyphs) {
    std::lock_guard<std::mutex> lock(mutex_);
    glyphsGenerated_ = std::move(glyphs);
}

void GVTextBezierNSLayoutManager::showCGGlyphs(const quint32 *glyphs, const QPointF *positions, size_t count,
                                               const ns::Font &font, const QTransform &,
                                               const ns::AttributeDictionary &, cg::Context &) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!bezierPath_) bezierPath_ = KLBezierPath::bezierPath();
    if (count > 0) bezierPath_->moveToPoint(positions[0]);
    for (size_t i = 0; i < count; ++i) {
        const QPointF p = positions[i];
        // The glyph's outline, y up, placed on its position and flipped about its baseline so that it
        // stands upright in the y-down drawing coordinates.
        QPainterPath outline = font.outlineForGlyph(glyphs[i]);
        // A point (x, y) lands on (p.x + x, p.y - y): with p at (100, 50), the outline point (2,
        // 10) goes to (102, 40), above the baseline.
        outline = QTransform(1, 0, 0, -1, p.x(), p.y()).map(outline);
        cg::Path glyph;
        glyph.moveTo(p);
        if (!outline.isEmpty()) glyph.append(cg::Path::fromQPainterPath(outline));
        bezierPath_->appendBezierPath(glyph);
        glyphsGenerated_.push_back(std::move(glyph));
    }
}
