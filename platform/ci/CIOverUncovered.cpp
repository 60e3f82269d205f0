#include "ci/CIOverUncovered.h"

#include "ci/CIRect.h"
#include "ci/CIRenderPass.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace ci {

namespace {

// The background is read in strips of this many pixels of a row: a soft edge crossing a row lets it
// through over a few dozen pixels, and a strip costs one reader of the background.
constexpr int kStrip = 64;

// True when a pixel of s[first … last) lets the background through (alpha other than 1).
bool letsThrough(const float *s, int first, int last) {
    bool through = false;
    for (int i = first; i < last; ++i)
        through |= s[size_t(i) * 4 + 3] != 1.0f;
    return through;
}

class OverUncoveredNode final : public CIImage {
public:
    OverUncoveredNode(const QRectF &extent, CIImagePtr fg, CIImagePtr bg)
        : CIImage(extent), fg_(std::move(fg)), bg_(std::move(bg)) {}
    std::vector<CIImagePtr> inputs() const override { return {fg_, bg_}; }
    const char *kind() const override { return "overUncovered"; }
    bool writesWholeRegion() const override { return true; }
    bool inputRegions(const QRect &region, std::vector<QRect> *regions) const override {
        const QRect r = region.intersected(CIRectIntegral(extent()));
        regions->assign(2, r.isEmpty() ? QRect() : r);
        return true;
    }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        const QRect r = out.rect().intersected(CIRectIntegral(extent()));
        if (r.isEmpty()) return;
        Reader rows(*this, r, pass);
        for (int y = r.y(); y <= r.bottom(); ++y)
            std::memcpy(out.pixel(r.x(), y), rows.row(y), size_t(r.width()) * 4 * sizeof(float));
    }

    std::unique_ptr<CIRowReader> rowReader(const QRect &region, CIRenderPass &pass) const override {
        return std::make_unique<Reader>(*this, region, pass);
    }

private:
    // Rows of a region, transparent outside the extent. A row the image covers fully everywhere is the
    // image's own row; elsewhere the background's strips under the pixels that let it through are read
    // (their readers made the first time a row needs them) and blended as source over blends.
    class Reader final : public CIRowReader {
    public:
        Reader(const OverUncoveredNode &node, const QRect &region, CIRenderPass &pass)
            : node_(node), pass_(pass), inside_(region.intersected(CIRectIntegral(node.extent()))),
              offset_(inside_.isEmpty() ? 0 : size_t(inside_.x() - region.x()) * 4),
              whole_(inside_ == region), row_(std::make_unique<float[]>(size_t(region.width()) * 4)) {
            if (inside_.isEmpty()) return;
            fg_ = pass.rows(node.fg_, inside_);
            strips_.resize(size_t((inside_.width() + kStrip - 1) / kStrip));
        }

        const float *row(int y) override {
            if (y < inside_.y() || y > inside_.bottom()) {
                if (dirty_) std::memset(row_.get() + offset_, 0, size_t(inside_.width()) * 4 * sizeof(float));
                dirty_ = false;
                return row_.get();
            }
            const float *s = fg_->row(y);
            const int n = inside_.width();
            through_.assign(strips_.size(), 0);
            bool any = false;
            for (size_t k = 0; k < strips_.size(); ++k) {
                const int first = int(k) * kStrip;
                through_[k] = letsThrough(s, first, std::min(n, first + kStrip)) ? 1 : 0;
                any |= through_[k] != 0;
            }
            if (!any && whole_) return s;
            float *o = row_.get() + offset_;
            dirty_ = true;
            for (size_t k = 0; k < strips_.size(); ++k) {
                const int first = int(k) * kStrip, last = std::min(n, first + kStrip);
                const size_t at = size_t(first) * 4, floats = size_t(last - first) * 4;
                if (!through_[k]) {
                    std::memcpy(o + at, s + at, floats * sizeof(float));
                    continue;
                }
                if (!strips_[k])
                    strips_[k] = pass_.rows(
                        node_.bg_, QRect(inside_.x() + first, inside_.y(), last - first, inside_.height()));
                // Source over, as the blend computes it; where alpha is 1 it gives s (d × 0 adds nothing).
                const float *d = strips_[k]->row(y), *sp = s + at;
                float *op = o + at;
                for (size_t i = 0; i < floats; i += 4) {
                    const float f = 1 - sp[i + 3];
                    op[i] = sp[i] + d[i] * f;
                    op[i + 1] = sp[i + 1] + d[i + 1] * f;
                    op[i + 2] = sp[i + 2] + d[i + 2] * f;
                    op[i + 3] = sp[i + 3] + d[i + 3] * f;
                }
            }
            return row_.get();
        }

    private:
        const OverUncoveredNode &node_;
        CIRenderPass &pass_;
        QRect inside_;
        size_t offset_;
        bool whole_;
        std::unique_ptr<float[]> row_;
        std::unique_ptr<CIRowReader> fg_;
        std::vector<std::unique_ptr<CIRowReader>> strips_;
        std::vector<char> through_;
        bool dirty_ = false;
    };

    CIImagePtr fg_, bg_;
};

} // namespace

CIImagePtr CIImageOverUncoveredBackground(const CIImagePtr &image, const CIImagePtr &background) {
    CIImagePtr fg = image ? image : CIImage::emptyImage();
    CIImagePtr bg = background ? background : CIImage::emptyImage();
    const QRectF e = CIRectUnion(fg->extent(), bg->extent());
    if (CIRectIsEmpty(e)) return CIImage::emptyImage();
    return std::make_shared<OverUncoveredNode>(e, std::move(fg), std::move(bg));
}

} // namespace ci
