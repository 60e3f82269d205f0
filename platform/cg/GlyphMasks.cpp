#include "cg/GlyphMasks.h"

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace cg {

GlyphPlacement glyphPlacement(double x, double y) {
    // The rasteriser moves to the next quarter a sixty-fourth of a pixel before it (measured: the
    // masks change at 15/64, 31/64, 47/64 and 63/64, where the origin's whole pixel moves on), and
    // rounds the vertical position to the nearest whole pixel.
    const double quarters = std::floor((x + 1.0 / 64) * 4);
    GlyphPlacement p;
    p.x = int(std::floor(quarters / 4));
    p.quarter = int(quarters - double(p.x) * 4);
    p.y = int(std::floor(y + 0.5));
    return p;
}

namespace {

// A glyph drawn white on transparent at the quarter by the rasteriser, its alpha kept, trimmed to the
// pixels it covers.
std::shared_ptr<const GlyphMask> makeMask(const QRawFont &font, quint32 glyph, int quarter) {
    const QRectF box = font.boundingRect(glyph);
    if (box.isEmpty()) return nullptr;
    constexpr int kMargin = 2;
    const int originX = kMargin - int(std::floor(box.left())), originY = kMargin - int(std::floor(box.top()));
    const int w = int(std::ceil(box.right())) + originX + kMargin + 1;
    const int h = int(std::ceil(box.bottom())) + originY + kMargin;
    if (w <= 0 || h <= 0 || qint64(w) * h > 4096 * 4096) return nullptr;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setPen(QPen(QColor(255, 255, 255), 0));
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF(originX + quarter * 0.25, originY)});
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x])) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) return nullptr;
    auto mask = std::make_shared<GlyphMask>();
    mask->left = x0 - originX;
    mask->top = y0 - originY;
    mask->width = x1 - x0 + 1;
    mask->height = y1 - y0 + 1;
    mask->coverage.resize(size_t(mask->width) * size_t(mask->height));
    for (int y = y0; y <= y1; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uint8_t *to = &mask->coverage[size_t(y - y0) * size_t(mask->width)];
        for (int x = x0; x <= x1; ++x)
            to[x - x0] = uint8_t(qAlpha(line[x]));
    }
    return mask;
}

} // namespace

struct GlyphMaskCache::Private {
    struct Entry {
        std::shared_ptr<const GlyphMask> mask;
        bool made = false;
    };
    std::mutex mutex;
    // Per font (its engine, which the key keeps alive), per glyph × 4 + quarter.
    QHash<QRawFont, std::unordered_map<quint64, Entry>> fonts;
    size_t bytes = 0;
    // A text of many faces and sizes starts again rather than growing without end.
    static constexpr size_t kMaxBytes = size_t(32) << 20;
};

GlyphMaskCache::GlyphMaskCache() : d_(std::make_unique<Private>()) {}
GlyphMaskCache::~GlyphMaskCache() = default;

GlyphMaskCache &GlyphMaskCache::shared() {
    static GlyphMaskCache *cache = new GlyphMaskCache;
    return *cache;
}

void GlyphMaskCache::clear() {
    std::lock_guard lock(d_->mutex);
    d_->fonts.clear();
    d_->bytes = 0;
}

void GlyphMaskCache::masks(const QRawFont &font, const quint32 *glyphs, const GlyphPlacement *placements,
                           size_t count, std::vector<std::shared_ptr<const GlyphMask>> &out) {
    out.resize(count);
    std::lock_guard lock(d_->mutex);
    if (d_->bytes > Private::kMaxBytes) {
        d_->fonts.clear();
        d_->bytes = 0;
    }
    auto &masks = d_->fonts[font];
    for (size_t i = 0; i < count; ++i) {
        const quint64 key = quint64(glyphs[i]) * 4 + quint64(placements[i].quarter & 3);
        Private::Entry &entry = masks[key];
        if (!entry.made) {
            entry.mask = makeMask(font, glyphs[i], placements[i].quarter & 3);
            entry.made = true;
            d_->bytes += 64 + (entry.mask ? entry.mask->coverage.size() : 0);
        }
        out[i] = entry.mask;
    }
}

namespace {
// The four bytes of a word each times a / 255, rounded (two at a time in the halves of the word).
inline uint32_t byteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}
} // namespace

void blendGlyphMasks(uint8_t *pixels, size_t bytesPerRow, const QRect &bounds,
                     const std::shared_ptr<const GlyphMask> *masks, const GlyphPlacement *placements,
                     size_t count, const uint8_t colour[4]) {
    // Both layouts keep alpha in the fourth byte, the top byte of the word read in memory order on a
    // little-endian machine; the other bytes take the same arithmetic whatever they hold.
    uint32_t source;
    std::memcpy(&source, colour, 4);
    const bool opaque = colour[3] == 255;
    // The part of each glyph's mask inside the bounds, and the rows they span together.
    struct Part {
        const GlyphMask *mask;
        QRect placed, r;
    };
    std::vector<Part> parts;
    parts.reserve(count);
    int top = bounds.bottom() + 1, bottom = bounds.top() - 1;
    for (size_t i = 0; i < count; ++i) {
        if (!masks[i]) continue;
        const GlyphMask &m = *masks[i];
        const QRect placed(placements[i].x + m.left, placements[i].y + m.top, m.width, m.height);
        const QRect r = placed.intersected(bounds);
        if (r.isEmpty()) continue;
        parts.push_back({&m, placed, r});
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom());
    }
    // Row by row across all the glyphs, so that memory is met in order (a line of text touches each
    // row once, left to right) rather than a glyph's height of rows apart for every glyph.
    for (int row = top; row <= bottom; ++row) {
        uint8_t *line = pixels + size_t(row) * bytesPerRow;
        for (const Part &part : parts) {
            if (row < part.r.top() || row > part.r.bottom()) continue;
            const GlyphMask &m = *part.mask;
            const uint8_t *cov = &m.coverage[size_t(row - part.placed.top()) * size_t(m.width) +
                                             size_t(part.r.left() - part.placed.left())];
            uint8_t *px = line + size_t(part.r.left()) * 4;
            for (int i = 0, n = part.r.width(); i < n; ++i, px += 4) {
                const uint32_t c = cov[i];
                if (!c) continue;
                if (c == 255 && opaque) {
                    std::memcpy(px, &source, 4);
                    continue;
                }
                // The colour scaled by the coverage, over the pixel.
                const uint32_t s = byteMul(source, c);
                uint32_t d;
                std::memcpy(&d, px, 4);
                d = s + byteMul(d, 255 - (s >> 24));
                std::memcpy(px, &d, 4);
            }
        }
    }
}

} // namespace cg
