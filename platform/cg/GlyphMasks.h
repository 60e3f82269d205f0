#pragma once

#include <QRawFont>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cg {

// The coverage of one glyph as the toolkit's rasteriser draws it with grey anti-aliasing, at one of
// the four quarter-pixel horizontal positions it tells apart (vertically it places glyphs on whole
// pixels): `width` × `height` bytes, rows top first, its first pixel `left` pixels right of and `top`
// pixels below the whole pixel the glyph's origin falls in.
struct GlyphMask {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

// The whole device pixel (y down) and the quarter the rasteriser draws a glyph whose origin lies at
// `position` from.
struct GlyphPlacement {
    int x = 0, y = 0, quarter = 0;
};
GlyphPlacement glyphPlacement(double x, double y);

// The masks of glyphs of a font, made the first time one is asked for (by the toolkit's rasteriser,
// so that they hold the coverage it would blend) and kept in a cache all threads share, bounded in
// size. masks() fills `out` with the mask of every glyph (null for a glyph that covers nothing).
class GlyphMaskCache {
public:
    static GlyphMaskCache &shared();
    void masks(const QRawFont &font, const quint32 *glyphs, const GlyphPlacement *placements, size_t count,
               std::vector<std::shared_ptr<const GlyphMask>> &out);
    // Empties the cache (tests).
    void clear();

    struct Private;
    GlyphMaskCache();
    ~GlyphMaskCache();

private:
    std::unique_ptr<Private> d_;
};

// Blends the masks of glyphs placed at `placements` (null masks are skipped) in a colour onto 8-bit
// premultiplied pixels of four bytes, alpha last in memory (RGBA bytes, or BGRA for the 32-bit words
// of little-endian ARGB), rows top first: each pixel becomes colour × coverage + pixel × (1 − alpha ×
// coverage), `colour` premultiplied in the pixels' byte order, clipped to `bounds`. Overlapping glyphs
// blend in their order.
void blendGlyphMasks(uint8_t *pixels, size_t bytesPerRow, const QRect &bounds,
                     const std::shared_ptr<const GlyphMask> *masks, const GlyphPlacement *placements,
                     size_t count, const uint8_t colour[4]);

} // namespace cg
