// The shared parts of the texts set along a curve: fonts and characters of the one laid-out line, the
// nearest glyph, and the outline cache.

#include "text/GVCurveTextSupport.h"

#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"

#include <limits>

// Keeps what is worked out about a text on a curve where hit testing and bounds can reach it. The
// layout helper puts the string into a container of the given width. The lookups give the font and
// whole code point at a UTF-16 index. Outlines built from the placed glyphs are then stored in the
// cache, whose mutex covers both the list and its union box, and readers get copies.
ns::Font GVCurveTextFontAt(const ns::AttributedString &text, qsizetype index) {
    const QVariant v = text.attribute(ns::FontAttributeName, index);
    return v.canConvert<ns::Font>() && v.isValid() ? v.value<ns::Font>() : ns::defaultTextFont();
}

char32_t GVCurveTextCharacterAt(const QString &s, qsizetype i, qsizetype *length) {
    *length = 1;
    const QChar c = s.at(i);
    // A pair such as D83D DE00 gives U+1F600 with length 2. A surrogate without its partner, also
    // at the end of the string, comes back as it is with length 1, so a caller stepping by length
    // still moves on.
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    }
    return c.unicode();
}

void GVCurveTextLayOutOneLine(const ns::AttributedString &text, ns::LayoutManager &lm, double width) {
    auto container = std::make_shared<ns::TextContainer>(QSizeF(width, 10000000));
    container->setLineFragmentPadding(0);
    container->setLineBreakMode(ns::LineBreakMode::CharWrapping);
    lm.addTextContainer(container);
    lm.setAttributedString(text);
}

std::optional<qint64> GVCurveTextGlyphNearPoint(const std::vector<GVCircleTextGlyph> &glyphs, QPointF point) {
    std::optional<qint64> hit;
    double best = std::numeric_limits<double>::max();
    for (const GVCircleTextGlyph &g : glyphs) {
        const QRectF box = g.path.bounds();
        const double m = std::max(box.width(), box.height());
        const double delta = GVDistanceBetweenPoints(box.center(), point);
        // Both tests are strict. A box of 10 by 30 accepts a point 25 from its centre but not one
        // 30 away, and of two equally near glyphs the earlier stays.
        if (delta < m && delta < best) {
            best = delta;
            hit = g.glyphIndex;
        }
    }
    return hit;
}

std::vector<cg::Path> GVCurveTextOutlinePaths(const std::vector<GVCircleTextGlyph> &glyphs) {
    std::vector<cg::Path> paths;
    for (const GVCircleTextGlyph &glyph : glyphs)
        paths.push_back(glyph.path);
    return paths;
}

// ---- GVCurveTextOutlineCache ----

bool GVCurveTextOutlineCache::isBuilt() const {
    std::lock_guard lock(mutex_);
    return glyphs_.has_value();
}

void GVCurveTextOutlineCache::store(std::vector<GVCircleTextGlyph> glyphs) {
    QRectF united;
    for (const GVCircleTextGlyph &g : glyphs) {
        const QRectF box = g.path.bounds();
        // The first box is taken as it is, so the empty starting rectangle has no part in the
        // union.
        united = united.width() > 0 ? GVUnionRect(united, box) : box;
    }
    // The union is worked out before locking, so readers wait only while the two members are
    // replaced together.
    std::lock_guard lock(mutex_);
    glyphs_ = std::move(glyphs);
    unionBounds_ = united;
}

std::vector<GVCircleTextGlyph> GVCurveTextOutlineCache::glyphs() const {
    std::lock_guard lock(mutex_);
    return glyphs_ ? *glyphs_ : std::vector<GVCircleTextGlyph>();
}

QRectF GVCurveTextOutlineCache::unionBounds() const {
    std::lock_guard lock(mutex_);
    return unionBounds_;
}

void GVCurveTextOutlineCache::clear() {
    std::lock_guard lock(mutex_);
    glyphs_.reset();
    unionBounds_ = QRectF();
}
