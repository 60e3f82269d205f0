/*
 * Builds images as graphs of nodes and renders them on demand: the factory methods check their
 * arguments and wrap the receiver in a node, and pixels are made when a pass calls render() for a
 * region. Pixels travel as four floats, normally premultiplied, in the pass's working space;
 * BitmapNode converts into that form, and nodes above it ask the pass for the input region they
 * need. The shortcuts bitmapView, rowReader, reducedCopy and keptBuffer answer false or null where
 * they do not apply, and render() remains. Nodes stay unchanged once built, apart from the copies
 * and tiles two of them keep under locks.
 */
#include "ci/CIImage.h"

#include "ci/CIBitmapSampling.h"
#include "ci/CIBlendKernel.h"
#include "ci/CIColorTransform.h"
#include "ci/CIFilter.h"
#include "ci/CIPixelIO.h"
#include "ci/CIRect.h"
#include "ci/CIRenderPass.h"
#include "ns/Dispatch.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace ci {

namespace {

// One row answered for every y: transparent, or one colour.
class SameRowReader final : public CIRowReader {
public:
    // The array starts out zeroed, so without a pixel the row is transparent as it stands. A
    // negative width counts as zero rather than turning into a huge unsigned size.
    explicit SameRowReader(int width, const float *pixel = nullptr)
        : row_(std::make_unique<float[]>(size_t(std::max(width, 0)) * 4)) {
        if (pixel)
            for (int i = 0; i < width; ++i)
                std::memcpy(&row_[size_t(i) * 4], pixel, 4 * sizeof(float));
    }
    const float *row(int) override { return row_.get(); }

private:
    std::unique_ptr<float[]> row_;
};

class EmptyNode final : public CIImage {
public:
    EmptyNode() : CIImage(QRectF()) {}
    // Leaves the buffer as it came. Nodes that write nothing for part of a region rely on the
    // buffer arriving cleared; writesWholeRegion() is how a node says that it does not need that.
    void render(CIBuffer &, CIRenderPass &) const override {}
    const char *kind() const override { return "empty"; }
    std::unique_ptr<CIRowReader> rowReader(const QRect &region, CIRenderPass &) const override {
        return std::make_unique<SameRowReader>(region.width());
    }
};

// One colour over the infinite plane. The conversion happens at render time because the working
// space belongs to the pass, so the same node can serve renders in different spaces.
class ConstantNode final : public CIImage {
public:
    explicit ConstantNode(const CIColor &color) : CIImage(CIRectInfinite()), color_(color) {}
    void render(CIBuffer &out, CIRenderPass &pass) const override {
        float px[4];
        working(pass, px);
        out.fill(px[0], px[1], px[2], px[3]);
    }
    const char *kind() const override { return "constant"; }
    std::unique_ptr<CIRowReader> rowReader(const QRect &region, CIRenderPass &pass) const override {
        float px[4];
        working(pass, px);
        return std::make_unique<SameRowReader>(region.width(), px);
    }

private:
    // The colour as a premultiplied working-space pixel.
    void working(CIRenderPass &pass, float px[4]) const {
        px[0] = float(color_.red()), px[1] = float(color_.green()), px[2] = float(color_.blue());
        px[3] = float(color_.alpha());
        // The transform works on unpremultiplied components, so alpha is multiplied in after it.
        // With no transform the components are used as they are: red 1 at alpha 0.5 becomes (0.5,
        // 0, 0, 0.5).
        if (auto t = CIColorTransform::transform(color_.colorSpace(), pass.workingSpace())) t->apply(px, 1);
        px[0] *= px[3], px[1] *= px[3], px[2] *= px[3];
    }
    CIColor color_;
};

// A picture in client memory, read in place. The shared pointer keeps the memory alive as long as
// the node, or a view taken from it, exists; the bytes must not change meanwhile, since renders
// read them again each time.
class BitmapNode final : public CIImage {
public:
    BitmapNode(std::shared_ptr<const void> memory, size_t bytesPerRow, int width, int height, CIFormat format,
               bool premultiplied, cg::ColorSpaceRef space, const QVariantMap &properties)
        : CIImage(QRectF(0, 0, width, height), properties), memory_(std::move(memory)),
          bytesPerRow_(bytesPerRow), width_(width), height_(height), format_(format),
          premultiplied_(premultiplied), space_(std::move(space)) {}

    cg::ColorSpaceRef colorSpace() const override { return space_; }
    const char *kind() const override { return "bitmap"; }
    // The promise covers pixels inside the extent: render() clips to the bitmap and leaves the
    // rest of the buffer alone. Whoever skips clearing a buffer on the strength of it must also
    // check that the extent contains the region, as RenderedTilesNode::tile does.
    bool writesWholeRegion() const override { return true; }
    // Hands out the raw bytes with all that is needed to decode them, the owner of the memory
    // included, so the view stays usable after the node is gone. Wrapping nodes pass the view on
    // with its origin or its valid rectangle adjusted.
    bool bitmapView(BitmapView *view) const override {
        *view = BitmapView{static_cast<const uint8_t *>(memory_.get()),
                           bytesPerRow_,
                           width_,
                           height_,
                           format_,
                           premultiplied_,
                           space_,
                           QPoint(0, 0),
                           QRect(0, 0, width_, height_),
                           memory_};
        return true;
    }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        QRect r = out.rect().intersected(QRect(0, 0, width_, height_));
        if (r.isEmpty()) return;
        // Null when there is nothing to convert; the values are then loaded as they stand and at
        // most premultiplied.
        auto transform = CIColorTransform::transform(space_, pass.workingSpace());
        const bool hasAlpha = CIFormatHasAlpha(format_);
        const size_t bpp = CIFormatBytesPerPixel(format_);
        const auto *base = static_cast<const uint8_t *>(memory_.get());
        // 8-bit sRGB to linear in one pass: unpremultiply, decode, premultiply.
        const bool fused =
            format_ == CIFormat::RGBA8 && premultiplied_ && transform && transform->isSRGBToLinear();
        for (int y = r.y(); y <= r.bottom(); ++y) {
            // Rows in memory run from the top down while y grows upwards, so the row is counted
            // from the end: in a bitmap 4 rows high, y = 0 reads memory row 3 and y = 3 reads
            // memory row 0.
            const uint8_t *src = base + size_t(height_ - 1 - y) * bytesPerRow_ + size_t(r.x()) * bpp;
            float *dst = out.pixel(r.x(), y);
            if (fused) {
                for (int i = 0; i < r.width(); ++i, src += 4, dst += 4)
                    CILoadSRGB8PixelAsLinear(src, dst);
                continue;
            }
            // The other 8-bit case that loads and converts together; it is told whether the colour
            // is premultiplied, so none of the steps below may follow it.
            if (format_ == CIFormat::RGBA8 && transform) {
                transform->loadRGBA8(src, dst, r.width(), premultiplied_);
                continue;
            }
            // The general path. Colour conversion is not linear in general, so it has to see
            // unpremultiplied values: premultiplied input is divided by its alpha first and
            // multiplied again afterwards. Formats without alpha skip both steps, and without a
            // transform just straight alpha needs work.
            CILoadPixels(src, format_, dst, r.width());
            if (transform) {
                if (hasAlpha && premultiplied_) CIUnpremultiply(dst, r.width());
                transform->apply(dst, r.width());
                if (hasAlpha) CIPremultiply(dst, r.width());
            } else if (hasAlpha && !premultiplied_) {
                CIPremultiply(dst, r.width());
            }
        }
    }

private:
    std::shared_ptr<const void> memory_;
    size_t bytesPerRow_;
    int width_, height_;
    CIFormat format_;
    bool premultiplied_;
    cg::ColorSpaceRef space_;
};

class WorkingBufferNode final : public CIImage {
public:
    // The base class is initialised before the members, so the rectangle is read before the buffer
    // is moved from. The nodes below that take their input's extent in the same way depend on this
    // order as well.
    explicit WorkingBufferNode(std::shared_ptr<const CIBuffer> buffer)
        : CIImage(QRectF(buffer->rect())), buffer_(std::move(buffer)) {}
    // Copied without any conversion: the buffer must already hold values in the working space of
    // the render that reads it.
    void render(CIBuffer &out, CIRenderPass &) const override { out.copyFrom(*buffer_); }
    const char *kind() const override { return "buffer"; }

private:
    std::shared_ptr<const CIBuffer> buffer_;
};

// The deepest reduction kept (1 / 256).
constexpr int kMaxReducedLevel = 8;

// The input unchanged, with reduced copies of it made on first use (imageKeepingReducedCopies).
class ReducedCopiesNode final : public CIImage {
public:
    explicit ReducedCopiesNode(CIImagePtr input) : CIImage(input->extent()), input_(std::move(input)) {}
    std::vector<CIImagePtr> inputs() const override { return {input_}; }
    const char *kind() const override { return "reducedCopies"; }
    bool bitmapView(BitmapView *view) const override { return input_->bitmapView(view); }
    bool writesWholeRegion() const override { return input_->writesWholeRegion(); }

    void render(CIBuffer &out, CIRenderPass &pass) const override { pass.renderInto(input_, out); }

    // Returns the copy reduced by 2^level and sets toReceiver to the map from the copy's
    // coordinates to this image's. Null, with toReceiver untouched, tells the caller to sample the
    // input itself: for a level outside 1 to 8, an empty or infinite extent, a copy that was not
    // made, or another working space.
    CIImagePtr reducedCopy(int level, QTransform *toReceiver, CIRenderPass &pass) const override {
        if (level < 1 || level > kMaxReducedLevel) return nullptr;
        const QRectF e = extent();
        if (CIRectIsEmpty(e) || CIRectIsInfinite(e)) return nullptr;
        Copy &copy = copies_[size_t(level - 1)];
        // The first render to ask makes the copy while others asking for the same level wait. A
        // null result is remembered too, so a copy refused for its size is not tried again. The
        // working space of that first render is recorded because the copy's values hold for that
        // space alone.
        std::call_once(copy.once, [&] {
            copy.space = pass.workingSpace();
            copy.image = make(level, pass.job());
        });
        const cg::ColorSpaceRef &space = pass.workingSpace();
        const bool sameSpace = copy.space == space || cg::ColorSpace::equal(copy.space, space);
        if (!copy.image || !sameSpace) return nullptr;
        const QRect ie = CIRectIntegral(e);
        // A copy pixel covers k input pixels from the integral origin on. At level 2 with the
        // origin at x = 10, copy pixel 3 spans 3 * 4 + 10 = 22 to 26 in the input.
        const double k = double(1 << level);
        *toReceiver = QTransform(k, 0, 0, k, ie.x(), ie.y());
        return copy.image;
    }

private:
    // One slot per level. The space and the image are written inside the once call and not changed
    // after it, which is why they can be read without a lock once call_once has returned.
    struct Copy {
        std::once_flag once;
        cg::ColorSpaceRef space;
        CIImagePtr image;
    };

    // Each pixel of the copy is the mean of the input pixels of its 2^level square (fewer along the
    // far edges), so that an opaque picture stays opaque to its edges; its origin is the input's. In
    // a linear sRGB working space the copy is 8-bit sRGB, as the screen is, and without colour
    // management that of an 8-bit bitmap is 8-bit too: a quarter of the memory of floats, and sampled
    // straight from its bytes by the transform.
    CIImagePtr make(int level, const CIRenderJob &job) const {
        const QRect ie = CIRectIntegral(extent());
        const int k = 1 << level;
        // Rounded up so that the last, partly filled square gets a pixel as well: 1001 input
        // pixels at k = 4 give (1001 + 3) / 4 = 251. The sum is formed in 64 bits because an
        // extent near the integer limit would overflow.
        const qint64 cw = (qint64(ie.width()) + k - 1) / k, ch = (qint64(ie.height()) + k - 1) / k;
        if (cw < 1 || ch < 1) return nullptr;
        const auto encoding = CIColorTransform::transform(cg::ColorSpace::sRGB(), job.workingSpace);
        // Without colour management, the copy of an 8-bit bitmap keeps its values in 8 bits as well.
        BitmapView source;
        const bool raw = !job.workingSpace && input_->bitmapView(&source) && source.format == CIFormat::RGBA8;
        const bool eightBit = raw || (encoding && encoding->isSRGBToLinear());
        // A copy beyond this size is not worth its memory: the source is sampled directly then.
        constexpr double kMaxCopyBytes = 512.0 * 1024 * 1024;
        // Counted in doubles so that the product cannot overflow. The bound allows 134,217,728
        // pixels at 4 bytes, or 33,554,432 at the 16 bytes of a float pixel.
        if (double(cw) * double(ch) * (eightBit ? 4 : 16) > kMaxCopyBytes) return nullptr;
        const int w = int(cw), h = int(ch);
        // One of the two is filled, depending on eightBit. Neither is cleared first, since the
        // bands below write every row of it.
        std::shared_ptr<CIBuffer> floats;
        std::shared_ptr<uint8_t[]> bytes;
        if (eightBit)
            bytes = std::shared_ptr<uint8_t[]>(new uint8_t[size_t(w) * size_t(h) * 4]);
        else
            floats = std::make_shared<CIBuffer>(QRect(0, 0, w, h), false);
        // Bands of copy rows, each reading its input rows once.
        const int rowsPerBand = std::max(1, 64 / k);
        // A band reads about 64 input rows: at k = 4 it makes 16 copy rows. At k = 128 or 256 the
        // division gives 0 or is raised to 1, so a band is a single copy row that reads k input
        // rows.
        const int bands = (h + rowsPerBand - 1) / rowsPerBand;
        ns::dispatchApply(size_t(bands), [&](size_t band) {
            // Bands may run at the same time, so each has a pass of its own made from the shared
            // job. They write separate rows of the result, which therefore needs no lock.
            CIRenderPass pass(job);
            const int j0 = int(band) * rowsPerBand, j1 = std::min(h, j0 + rowsPerBand);
            // The far edge is cut at the input's last row, so the last band may read fewer than
            // its full share of rows and its last copy row averages fewer of them.
            const int y0 = ie.y() + j0 * k, y1 = std::min(ie.y() + ie.height(), ie.y() + j1 * k);
            const auto in = pass.input(input_, QRect(ie.x(), y0, ie.width(), y1 - y0));
            std::vector<float> sums(size_t(w) * 4);
            for (int j = j0; j < j1; ++j) {
                std::fill(sums.begin(), sums.end(), 0.0f);
                const int sy0 = ie.y() + j * k, sy1 = std::min(y1, sy0 + k);
                for (int sy = sy0; sy < sy1; ++sy) {
                    const float *src = in->pixel(ie.x(), sy);
                    for (int i = 0; i < w; ++i) {
                        float *sum = &sums[size_t(i) * 4];
                        // The far column takes what is left: for 1001 pixels at k = 4, column 250
                        // sums min(4, 1001 - 1000) = 1 pixel. These widths add up to the whole
                        // input row, so src walks it without any seeking.
                        const int n = std::min(k, ie.width() - i * k);
                        for (int x = 0; x < n; ++x, src += 4)
                            for (int ch = 0; ch < 4; ++ch)
                                sum[ch] += src[ch];
                    }
                }
                for (int i = 0; i < w; ++i) {
                    // Dividing by the pixels really summed, not by k * k, is what keeps the far
                    // edges from darkening or turning translucent. A corner square that holds 1 by
                    // 3 pixels is divided by 3.
                    const float count = float(std::min(k, ie.width() - i * k) * (sy1 - sy0));
                    for (int ch = 0; ch < 4; ++ch)
                        sums[size_t(i) * 4 + ch] /= count;
                }
                // The bitmap rows are stored top down, at h - 1 - j, because BitmapNode reads them
                // in that order; the float buffer below is addressed by its own y and takes row j
                // directly.
                if (raw)
                    CIStorePixels(sums.data(), CIFormat::RGBA8,
                                  bytes.get() + size_t(h - 1 - j) * size_t(w) * 4, w);
                else if (eightBit)
                    CIStoreLinearAsSRGB8(sums.data(), bytes.get() + size_t(h - 1 - j) * size_t(w) * 4, w,
                                         true);
                else
                    std::memcpy(floats->row(j), sums.data(), sums.size() * sizeof(float));
            }
        });
        // The result is an ordinary bitmap node, so transforms can read its bytes through
        // bitmapView. It is tagged with the space its bytes were encoded in; the raw copy carries
        // no space, since its values were not converted.
        if (eightBit)
            return CIImage::imageWithBitmapData(std::shared_ptr<const void>(bytes, bytes.get()),
                                                size_t(w) * 4, w, h, CIFormat::RGBA8, true,
                                                raw ? nullptr : cg::ColorSpace::sRGB());
        return CIImage::imageWithWorkingBuffer(std::move(floats));
    }

    CIImagePtr input_;
    mutable std::array<Copy, kMaxReducedLevel> copies_;
};

// The input unchanged, each tile of a fixed grid of it rendered once, the first time a render asks
// for any of its pixels, and kept with the node (imageKeepingRenderedTiles). When the whole extent
// fits the memory bound, the tiles are kept in one buffer of the extent (memory is taken as tiles are
// rendered into it), which readers taking covering inputs read in place (keptBuffer): a blur over the
// kept picture then copies none of it.
class RenderedTilesNode final : public CIImage {
public:
    // Decides once how tiles are kept. At 16 bytes a pixel the bound is reached exactly by an
    // extent of 4096 by 4096, which still fits in one buffer; anything larger keeps separate tiles
    // until the bound is used up.
    explicit RenderedTilesNode(CIImagePtr input) : CIImage(input->extent()), input_(std::move(input)) {
        const QRect ie = CIRectIntegral(extent());
        whole_ = !ie.isEmpty() && double(ie.width()) * double(ie.height()) * 4 * sizeof(float) <= kMaxBytes;
    }
    std::vector<CIImagePtr> inputs() const override { return {input_}; }
    const char *kind() const override { return "renderedTiles"; }
    bool writesWholeRegion() const override { return true; }

    // Returns the buffer of the whole extent, of which the caller may read just `region`: the
    // tiles meeting it are complete on return, while others may still be unwritten or in the
    // course of being written. Null when there is no such buffer, the region leaves the extent, or
    // the working space differs.
    std::shared_ptr<const CIBuffer> keptBuffer(const QRect &region, CIRenderPass &pass) const override {
        const QRect ie = CIRectIntegral(extent());
        if (!whole_ || region.isEmpty() || !ie.contains(region) || !sameSpace(pass)) return nullptr;
        forEachCell(region, [&](int i, int j, const QRect &cell) { tile(i, j, cell, pass); });
        // The pointer is set under the mutex by whichever thread asks for a tile first, so it is
        // read under it too.
        std::lock_guard lock(mutex_);
        return buffer_;
    }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        const QRect ie = CIRectIntegral(extent());
        const QRect r = out.rect().intersected(ie);
        if (r.isEmpty()) return;
        // Tiles made in another working space do not show this render's values: render through.
        if (!sameSpace(pass)) {
            pass.renderInto(input_, out);
            return;
        }
        // Tiles are made whole even when a corner of one is wanted, so that later renders find the
        // rest. The cell is the tile's full rectangle, and just its overlap with the region is
        // copied out.
        forEachCell(r, [&](int i, int j, const QRect &cell) {
            const std::shared_ptr<const CIBuffer> tile = this->tile(i, j, cell, pass);
            if (tile) {
                copyPart(*tile, out, cell.intersected(r));
                return;
            }
            // Over the memory bound: this part renders through.
            CIBuffer part(cell.intersected(r));
            // The result is not kept, so no more than the wanted part is rendered, and the work is
            // repeated by the next render that needs it.
            pass.renderInto(input_, part);
            copyPart(part, out, part.rect());
        });
    }

private:
    static constexpr int kTile = 256;
    static constexpr size_t kMaxBytes = size_t(256) * 1024 * 1024;
    // Rounds towards minus infinity, since extents may start below zero: -1 and -256 give tile -1,
    // and -257 gives -2. Plain division would send -1 to tile 0 and make that tile twice as wide.
    static int floorDiv(int v) { return v >= 0 ? v / kTile : -((-v + kTile - 1) / kTile); }
    static void copyPart(const CIBuffer &from, CIBuffer &to, const QRect &part) {
        const size_t bytes = size_t(part.width()) * 4 * sizeof(float);
        for (int y = part.y(); y <= part.bottom(); ++y)
            std::memcpy(to.pixel(part.x(), y), from.pixel(part.x(), y), bytes);
    }

    // True when this render's working space is the one the tiles were (or will be) made in.
    bool sameSpace(CIRenderPass &pass) const {
        // The first render to come here fixes the space for the life of the node. It is written
        // once, under the lock, and not changed afterwards, so the comparison at the end can do
        // without the lock.
        const cg::ColorSpaceRef &space = pass.workingSpace();
        {
            std::lock_guard lock(mutex_);
            if (!spaceSet_) {
                space_ = space;
                spaceSet_ = true;
            }
        }
        return space_ == space || cg::ColorSpace::equal(space_, space);
    }

    // Calls f(i, j, cell) for every tile meeting `r` (inside the integral extent).
    template <typename F> void forEachCell(const QRect &r, const F &f) const {
        const QRect ie = CIRectIntegral(extent());
        // right() and bottom() are the last pixels inside the rectangle, so both ends are
        // included: pixels 250 to 259 meet tiles 0 and 1. The grid is anchored at the origin and
        // not at the extent, and cells are cut to the extent, so border tiles may be smaller.
        const int i0 = floorDiv(r.x()), i1 = floorDiv(r.right());
        const int j0 = floorDiv(r.y()), j1 = floorDiv(r.bottom());
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                f(i, j, QRect(i * kTile, j * kTile, kTile, kTile).intersected(ie));
    }

    // The tile (i, j) covering `cell`, rendered by the first render that asks for it while the others
    // wait for it: a buffer holding it (the buffer of the whole extent, or its own); null when keeping
    // it would pass the memory bound.
    std::shared_ptr<const CIBuffer> tile(int i, int j, const QRect &cell, CIRenderPass &pass) const {
        // The column goes into the high 32 bits and the row into the low ones. The row passes
        // through an unsigned type because a negative one would otherwise spread its sign over the
        // column's bits.
        const qint64 key = (qint64(i) << 32) ^ qint64(uint32_t(j));
        std::shared_future<std::shared_ptr<const CIBuffer>> ready;
        std::promise<std::shared_ptr<const CIBuffer>> promise;
        std::shared_ptr<CIBuffer> whole;
        {
            // Under the lock a tile is just looked up or claimed; it is rendered after the lock is
            // released. Holding the mutex while rendering would make renders of unrelated tiles
            // wait for each other.
            std::lock_guard lock(mutex_);
            auto it = tiles_.find(key);
            if (it != tiles_.end()) {
                ready = it->second;
            } else {
                const size_t bytes = size_t(cell.width()) * size_t(cell.height()) * 4 * sizeof(float);
                // The memory is counted when the tile is claimed, before it exists, so threads
                // claiming at once cannot pass the bound together. A full tile takes 256 * 256 *
                // 16 bytes, 1 MiB, so 256 of them fit. A refusal is not recorded, and a smaller
                // border tile may still be accepted later. The single buffer was checked by the
                // constructor.
                if (!whole_ && bytes_ + bytes > kMaxBytes) return nullptr;
                bytes_ += bytes;
                // Publishing the future before the lock is released makes this thread the one that
                // renders the tile; later ones find the entry and wait on it.
                tiles_.emplace(key, promise.get_future().share());
                if (whole_) {
                    if (!buffer_) buffer_ = std::make_shared<CIBuffer>(CIRectIntegral(extent()), false);
                    whole = buffer_;
                }
            }
        }
        // Waits for the thread that claimed the tile, and throws the exception that thread met if
        // its render failed.
        if (ready.valid()) return ready.get();
        try {
            // The second argument asks for a cleared buffer. Clearing is left out when the input
            // promises to write its whole extent and that extent contains the cell; otherwise
            // pixels the input skips would keep whatever was in the memory.
            auto buffer = std::make_shared<CIBuffer>(
                cell, !(input_->writesWholeRegion() && CIRectIntegral(input_->extent()).contains(cell)));
            pass.renderInto(input_, *buffer);
            // Each tile writes its own part of the whole buffer, before any reader of it is let in.
            if (whole) {
                // The copy has to come before set_value, which is what lets waiting threads read
                // this part of the shared buffer. Buffers are addressed by absolute coordinates,
                // so callers can treat the whole buffer and a single tile alike.
                copyPart(*buffer, *whole, cell);
                buffer = whole;
            }
            promise.set_value(buffer);
            return buffer;
        } catch (...) {
            // Hands the failure to the threads waiting for this tile. Without it they would get a
            // broken-promise error when the promise is destroyed, in place of the real cause.
            promise.set_exception(std::current_exception());
            throw;
        }
    }

    CIImagePtr input_;
    bool whole_ = false;
    mutable std::mutex mutex_;
    mutable std::unordered_map<qint64, std::shared_future<std::shared_ptr<const CIBuffer>>> tiles_;
    mutable std::shared_ptr<CIBuffer> buffer_;
    mutable size_t bytes_ = 0;
    mutable cg::ColorSpaceRef space_;
    mutable bool spaceSet_ = false;
};

// The reduced copy a merging transform samples: the largest reduction still at least as fine as the
// output in every direction, for transforms that shrink to at most half (0: none).
int reducedCopyLevel(const QTransform &t) {
    // The largest stretch of the linear part (its largest singular value).
    const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
    // sum is the sum of the squares of the two singular values and det their product, which gives
    // the larger one directly. Scales of 0.3 and 0.2 have sum 0.13 and det 0.06, so the root is
    // 0.05 and the stretch sqrt(0.18 / 2) = 0.3. Rounding can push the inner difference just below
    // zero, hence the max.
    const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
    const double stretch = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
    // Written as a negation so that a stretch that is not a number gives 0 as well.
    if (!(stretch > 0) || stretch > 0.5) return 0;
    // Rounding down keeps the copy at least as fine as the output: a stretch of 0.3 gives
    // floor(1.74) = 1, the half-size copy, which is then shrunk further by 0.6. A stretch of
    // exactly 0.5 gives level 1.
    return std::max(0, std::min(int(std::floor(std::log2(1 / stretch))), kMaxReducedLevel));
}

// The input seen through a transform. render() picks the cheapest exact route in turn: a plain
// copy for whole-pixel moves, a reduced copy for merging transforms that shrink, the bitmap's own
// bytes when they are fewer to read, and otherwise the input rendered over the reach of the
// samples. inputRegions and rowReader repeat these conditions, so a change to one belongs in all
// of them.
class TransformNode final : public CIImage {
public:
    // `merging`: transforms applied to this image later fold into this one (see
    // imageByApplyingMergingTransform).
    TransformNode(CIImagePtr input, const QTransform &t, bool nearest, bool merging = false)
        : CIImage(CIRectApplyTransform(input->extent(), t)), input_(std::move(input)), transform_(t),
          inverse_(t.inverted()), nearest_(nearest), merging_(merging) {}
    std::vector<CIImagePtr> inputs() const override { return {input_}; }
    const char *kind() const override { return "transform"; }
    bool merging() const { return merging_; }
    const CIImagePtr &input() const { return input_; }
    const QTransform &transform() const { return transform_; }
    bool bitmapView(BitmapView *view) const override {
        const QTransform &t = transform_;
        // A move by whole pixels leaves the bytes valid and shifts where they lie; scales, turns
        // and fractional moves need sampling, so they have no view. The limit of 1e9 keeps the
        // conversion to int below within range.
        if (t.m11() != 1 || t.m22() != 1 || t.m12() != 0 || t.m21() != 0 || t.dx() != std::floor(t.dx()) ||
            t.dy() != std::floor(t.dy()) || std::fabs(t.dx()) > 1e9 || std::fabs(t.dy()) > 1e9 ||
            !input_->bitmapView(view))
            return false;
        view->origin += QPoint(int(t.dx()), int(t.dy()));
        view->valid.translate(int(t.dx()), int(t.dy()));
        return true;
    }

    // True means that the list holds what render() will ask of the input, which lets a caller
    // prepare it beforehand. False means that the reads cannot be foretold.
    bool inputRegions(const QRect &region, std::vector<QRect> *regions) const override {
        const QTransform &t = transform_;
        const bool translation = t.m11() == 1 && t.m22() == 1 && t.m12() == 0 && t.m21() == 0;
        if (translation && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())) {
            regions->push_back(
                region.translated(-int(t.dx()), -int(t.dy())).intersected(CIRectIntegral(input_->extent())));
            return true;
        }
        // Sampled: what render() asks for, unless it reads a bitmap or a reduced copy instead.
        BitmapView view;
        if ((merging_ && reducedCopyLevel(t) >= 1) || input_->bitmapView(&view)) return false;
        regions->push_back(sampledReach(region));
        return true;
    }

    // A linear transform of a bitmap, or of the reduced copy a merging one samples, gives its rows
    // sampled straight from the bitmap's bytes: a chain over it (a blend over the checkerboard, the
    // encoding into the screen's bytes) then takes each row through all of its steps in one go, and no
    // buffer of the whole region is filled. The values are render()'s.
    std::unique_ptr<CIRowReader> rowReader(const QRect &region, CIRenderPass &pass) const override {
        const QTransform &t = transform_;
        // Null leaves these cases to render(): nearest sampling has its own arithmetic there, and
        // a whole-pixel move is a copy with nothing to sample.
        if (nearest_ || region.isEmpty() ||
            (t.m11() == 1 && t.m22() == 1 && t.m12() == 0 && t.m21() == 0 && t.dx() == std::floor(t.dx()) &&
             t.dy() == std::floor(t.dy())))
            return nullptr;
        CIImagePtr source = input_;
        QTransform inverse = inverse_;
        if (const int level = merging_ ? reducedCopyLevel(t) : 0; level >= 1) {
            QTransform toInput;
            if (CIImagePtr reduced = input_->reducedCopy(level, &toInput, pass)) {
                source = std::move(reduced);
                // The left factor applies first: copy to input, then input to output; inverted, it
                // leads from output to copy. At a scale of 0.4 the half-size copy gives 2 * 0.4 =
                // 0.8, so one output pixel steps 1.25 copy pixels.
                inverse = (toInput * t).inverted();
            }
        }
        BitmapView view;
        if (!source->bitmapView(&view)) return nullptr;
        const std::optional<CIBitmapPixelReader> reader =
            CIBitmapPixelReader::make(view, pass.workingSpace());
        if (!reader) return nullptr;
        // The valid part of the bytes may be larger or smaller than the extent, so samples are
        // held to what both contain.
        const QRect bounds = reader->valid().intersected(CIRectIntegral(source->extent()));
        return std::make_unique<SampledRows>(*reader, bounds, inverse, region);
    }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        const QTransform &t = transform_;
        const bool translation = t.m11() == 1 && t.m22() == 1 && t.m12() == 0 && t.m21() == 0;
        if (translation && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())) {
            const int dx = int(t.dx()), dy = int(t.dy());
            // The overlap is worked out in input coordinates, so the loop adds dx and dy back to
            // find the output pixel. Output pixels with no input beneath them are left as they
            // were.
            QRect need = out.rect().translated(-dx, -dy).intersected(CIRectIntegral(input_->extent()));
            if (need.isEmpty()) return;
            auto in = pass.input(input_, need);
            for (int y = need.y(); y <= need.bottom(); ++y)
                std::memcpy(out.pixel(need.x() + dx, y + dy), in->pixel(need.x(), y),
                            size_t(need.width()) * 4 * sizeof(float));
            return;
        }
        // Tried before any reach is computed, because for a strongly shrunk picture that reach is
        // the large area the reduced copy avoids reading.
        if (merging_ && !nearest_ && renderFromReducedCopy(out, pass)) return;
        const QRect need = sampledReach(out.rect());
        if (need.isEmpty()) return;
        // Reading fewer input pixels than the region has: sampled straight from a bitmap's memory
        // rather than converting the whole reach first (a turned or shrunk large image).
        if (qint64(need.width()) * need.height() > qint64(out.width()) * out.height() &&
            (nearest_ ? renderNearestFromBitmap(out, need, pass) : renderFromBitmap(out, pass)))
            return;
        auto in = pass.input(input_, need);
        const QTransform &inv = inverse_;
        if (!nearest_ && inv.m12() == 0 && inv.m21() == 0) {
            sampleAxisAligned(*in, out);
            return;
        }
        for (int y = out.y(); y < out.y() + out.height(); ++y) {
            float *dst = out.row(y);
            // Samples are taken at pixel centres, hence the added halves. The inverse carries an
            // output centre back to an input point, with m21 as the share of y in x, as QTransform
            // lays out its matrix.
            const double cy = y + 0.5;
            for (int x = out.x(); x < out.x() + out.width(); ++x, dst += 4) {
                const double cx = x + 0.5;
                const double sx = inv.m11() * cx + inv.m21() * cy + inv.dx();
                const double sy = inv.m12() * cx + inv.m22() * cy + inv.dy();
                if (nearest_)
                    CISampleNearest(*in, sx, sy, dst);
                else
                    CISampleLinear(*in, sx, sy, dst);
            }
        }
    }

private:
    // Input pixels the sample points of `region` reach (one pixel more for the linear filter).
    QRect sampledReach(const QRect &region) const {
        if (region.isEmpty()) return QRect();
        const QRectF back = CIRectApplyTransform(QRectF(region), inverse_);
        // The margin takes in the neighbours that linear sampling mixes in at the border; the
        // nearest filter uses the same reach. Cutting to the extent may leave nothing, which
        // render() takes as nothing to draw.
        return CIRectIntegral(back.adjusted(-1, -1, 1, 1)).intersected(CIRectIntegral(input_->extent()));
    }

    // Linear sampling under a transform that keeps the axes (a scale and a move, as of a shadow's
    // offset at a zoom): a sample's column weights depend on its column alone and its row weights on
    // its row alone, so they are worked out once per column and once per row. Each sample is then
    // CISampleLinear's sum, formed in its order with its skipped terms, a pixel per vector register.
    void sampleAxisAligned(const CIBuffer &in, CIBuffer &out) const {
        using Float4 = float __attribute__((vector_size(16)));
        const QTransform &inv = inverse_;
        struct Axis {
            int first;   // the first of the two input pixels
            float w[2];  // their weights
            bool use[2]; // inside the input and weighted
        };
        const auto axis = [](double position, int lo, int hi) {
            // The half turns a position into an index of pixel centres. At position 1.75, u is
            // 1.25, so pixel 1 weighs 0.75 and pixel 2 weighs 0.25.
            const double u = position - 0.5, fu = std::floor(u);
            Axis a;
            a.first = int(fu);
            const float f = float(u - fu);
            a.w[0] = 1 - f;
            a.w[1] = f;
            // hi is one past the last pixel. Neighbours outside the input are skipped, which
            // counts them as transparent, and so are those of zero weight: multiplying them in
            // would turn an infinite value into a NaN.
            for (int d = 0; d < 2; ++d)
                a.use[d] = a.first + d >= lo && a.first + d < hi && a.w[d] != 0;
            return a;
        };
        const int x0 = in.x(), x1 = in.x() + in.width(), y0 = in.y(), y1 = in.y() + in.height();
        std::vector<Axis> columns(size_t(out.width()));
        for (int x = 0; x < out.width(); ++x) {
            // The arithmetic of the general loop, whose cross term is zero here.
            const double cx = out.x() + x + 0.5;
            columns[size_t(x)] = axis(inv.m11() * cx + inv.m21() * (out.y() + 0.5) + inv.dx(), x0, x1);
        }
        for (int y = out.y(); y < out.y() + out.height(); ++y) {
            const double cy = y + 0.5;
            const Axis row = axis(inv.m12() * (out.x() + 0.5) + inv.m22() * cy + inv.dy(), y0, y1);
            float *dst = out.row(y);
            for (int x = 0; x < out.width(); ++x, dst += 4) {
                const Axis &col = columns[size_t(x)];
                float weights[4];
                CILinearWeights(col.w, row.w, weights);
                Float4 acc = {0, 0, 0, 0};
                for (int dj = 0; dj < 2; ++dj) {
                    if (!row.use[dj]) continue;
                    // The row pointer starts at the input buffer's left edge, which is why x0 is
                    // subtracted from the column below.
                    const float *line = in.row(row.first + dj);
                    for (int di = 0; di < 2; ++di) {
                        if (!col.use[di]) continue;
                        Float4 p;
                        // Copied rather than read through a vector pointer, since the floats are
                        // not known to be aligned to 16 bytes.
                        std::memcpy(&p, line + size_t(col.first + di - x0) * 4, sizeof p);
                        acc += p * weights[dj * 2 + di];
                    }
                }
                std::memcpy(dst, &acc, sizeof acc);
            }
        }
    }

    // A transform that shrinks its input to at most half, where the input keeps reduced copies:
    // the copy of the largest reduction that is still at least as fine as the output in every
    // direction is sampled instead.
    bool renderFromReducedCopy(CIBuffer &out, CIRenderPass &pass) const {
        const int level = reducedCopyLevel(transform_);
        if (level < 1) return false;
        QTransform toInput;
        const CIImagePtr reduced = input_->reducedCopy(level, &toInput, pass);
        if (!reduced) return false;
        // The temporary node is not merging, so its render() cannot come back here and look for a
        // copy of the copy. It still reads the copy's bytes directly where that is cheaper.
        TransformNode(reduced, toInput * transform_, false).render(out, pass);
        return true;
    }

    // Nearest sampling of a bitmap that is shrunk: each output pixel converts the one bitmap pixel
    // it shows (the pixels of `need`, the input's pixels the samples reach, and nothing else).
    bool renderNearestFromBitmap(CIBuffer &out, const QRect &need, CIRenderPass &pass) const {
        BitmapView view;
        if (!input_->bitmapView(&view)) return false;
        const std::optional<CIBitmapPixelReader> reader =
            CIBitmapPixelReader::make(view, pass.workingSpace());
        // The whole reach must be readable from the bytes. If a crop has narrowed the valid part,
        // false sends the caller to the general path, which renders the input and so gets the
        // transparent surroundings right.
        if (!reader || !reader->valid().contains(need)) return false;
        const QTransform &inv = inverse_;
        const int x0 = out.x(), x1 = out.x() + out.width(), y0 = out.y(), y1 = out.y() + out.height();
        for (int y = y0; y < y1; ++y) {
            float *dst = out.row(y);
            const double cy = y + 0.5;
            for (int x = x0; x < x1; ++x, dst += 4) {
                const double cx = x + 0.5;
                // The arithmetic of CISampleNearest over the input rendered across `need`.
                const int ix = int(std::floor(inv.m11() * cx + inv.m21() * cy + inv.dx()));
                const int iy = int(std::floor(inv.m12() * cx + inv.m22() * cy + inv.dy()));
                if (ix < need.x() || iy < need.y() || ix > need.right() || iy > need.bottom()) {
                    dst[0] = dst[1] = dst[2] = dst[3] = 0;
                    continue;
                }
                reader->read(ix, iy, dst);
            }
        }
        return true;
    }

    bool renderFromBitmap(CIBuffer &out, CIRenderPass &pass) const {
        BitmapView view;
        if (!input_->bitmapView(&view)) return false;
        const std::optional<CIBitmapPixelReader> reader =
            CIBitmapPixelReader::make(view, pass.workingSpace());
        if (!reader) return false;
        const QRect bounds = reader->valid().intersected(CIRectIntegral(input_->extent()));
        // The samples go straight into the output, from its first row on, at a stride of four
        // floats a pixel.
        reader->sampleArea(bounds, inverse_, out.rect(), out.row(out.y()), size_t(out.width()) * 4);
        return true;
    }

    // Rows sampled straight from a bitmap, a band of them at a time (in squares, see sampleArea) the
    // first time one of the band is asked for.
    class SampledRows final : public CIRowReader {
    public:
        SampledRows(const CIBitmapPixelReader &reader, const QRect &bounds, const QTransform &inverse,
                    const QRect &region)
            : reader_(reader), bounds_(bounds), inverse_(inverse), region_(region),
              band_(std::make_unique<float[]>(size_t(region.width()) * 4 * kBand)) {}
        // y must lie inside the region. The pointer stays good until a row of another band is
        // asked for, which overwrites the buffer; rows read in order therefore sample each band
        // once, while jumping between bands samples them again.
        const float *row(int y) override {
            const size_t stride = size_t(region_.width()) * 4;
            if (!(y >= first_ && y < first_ + kBand)) {
                // Bands are counted from the top of the region's range: with the region at y = 100
                // and 80 rows high, row 170 lies in the band that starts at 100 + 70 / 32 * 32 =
                // 164, and just the 16 rows left are sampled.
                first_ = region_.y() + (y - region_.y()) / kBand * kBand;
                const int rows = std::min(kBand, region_.y() + region_.height() - first_);
                reader_.sampleArea(bounds_, inverse_, QRect(region_.x(), first_, region_.width(), rows),
                                   band_.get(), stride);
            }
            return band_.get() + size_t(y - first_) * stride;
        }

    private:
        static constexpr int kBand = 32;
        CIBitmapPixelReader reader_;
        QRect bounds_;
        QTransform inverse_;
        QRect region_;
        std::unique_ptr<float[]> band_;
        // No row lies in this starting band, so the first request fills the buffer. Half of
        // INT_MIN is far below any real row and leaves room to add kBand or subtract without
        // overflow.
        int first_ = INT_MIN / 2;
    };

    CIImagePtr input_;
    QTransform transform_, inverse_;
    bool nearest_;
    bool merging_;
};

class CropNode final : public CIImage {
public:
    // The rectangle is kept as given beside the cut extent, because which pixels stay is decided
    // from its own edges, in keptPixels().
    CropNode(CIImagePtr input, const QRectF &rect)
        : CIImage(CIRectIntersection(input->extent(), rect)), input_(std::move(input)), rect_(rect) {}
    std::vector<CIImagePtr> inputs() const override { return {input_}; }
    const char *kind() const override { return "crop"; }
    // Crops the input's copy by the same rectangle brought into the copy's coordinates: at level 1
    // with the origin at 0, a crop from 10 to 20 becomes 5 to 10. toReceiver needs no change,
    // since cropping moves nothing. An infinite rectangle is passed on untouched so that it is
    // still recognised as infinite.
    CIImagePtr reducedCopy(int level, QTransform *toReceiver, CIRenderPass &pass) const override {
        const CIImagePtr inner = input_->reducedCopy(level, toReceiver, pass);
        if (!inner) return nullptr;
        return inner->imageByCroppingToRect(
            CIRectIsInfinite(rect_) ? rect_ : CIRectApplyTransform(rect_, toReceiver->inverted()));
    }
    bool bitmapView(BitmapView *view) const override {
        if (!input_->bitmapView(view)) return false;
        // Just the valid part shrinks; the bytes and their origin stay, so a crop costs no copy
        // when a transform reads the bitmap directly.
        view->valid &= keptPixels();
        return true;
    }

    bool inputRegions(const QRect &region, std::vector<QRect> *regions) const override {
        regions->push_back(keptPixels().intersected(region));
        return true;
    }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        // Pixels whose centres lie inside the crop rectangle are kept.
        QRect keep = keptPixels().intersected(out.rect());
        if (keep.isEmpty()) return;
        // The input is taken a row at a time, so a chain that can deliver rows need not fill a
        // buffer of the whole region first.
        auto in = pass.rows(input_, keep);
        for (int y = keep.y(); y <= keep.bottom(); ++y)
            std::memcpy(out.pixel(keep.x(), y), in->row(y), size_t(keep.width()) * 4 * sizeof(float));
    }

    std::unique_ptr<CIRowReader> rowReader(const QRect &region, CIRenderPass &pass) const override {
        const QRect keep = keptPixels().intersected(region);
        if (keep.isEmpty()) return std::make_unique<SameRowReader>(region.width());
        return std::make_unique<Reader>(pass.rows(input_, keep), region, keep);
    }

private:
    // The kept rows of the input, transparent around them.
    class Reader final : public CIRowReader {
    public:
        Reader(std::unique_ptr<CIRowReader> in, const QRect &region, const QRect &keep)
            : in_(std::move(in)), keep_(keep), offset_(size_t(keep.x() - region.x()) * 4),
              whole_(keep.x() == region.x() && keep.width() == region.width()),
              row_(std::make_unique<float[]>(size_t(region.width()) * 4)) {}
        // Rows outside the crop come from row_, which must then be clear; rows inside are the
        // input's own pointer when the crop spans the full width, or are copied into place between
        // transparent margins. The pointer is good until the next call.
        const float *row(int y) override {
            if (y < keep_.y() || y > keep_.bottom()) {
                // The clearing is needed after a kept row has been copied in, and is done once for
                // a run of outside rows. With a full-width crop nothing is copied into row_, so it
                // stays as zeroed at the start.
                if (!whole_ && !cleared_) {
                    std::memset(row_.get() + offset_, 0, size_t(keep_.width()) * 4 * sizeof(float));
                    cleared_ = true;
                }
                return row_.get();
            }
            if (whole_) return in_->row(y);
            std::memcpy(row_.get() + offset_, in_->row(y), size_t(keep_.width()) * 4 * sizeof(float));
            cleared_ = false;
            return row_.get();
        }

    private:
        std::unique_ptr<CIRowReader> in_;
        QRect keep_;
        size_t offset_;
        bool whole_;
        bool cleared_ = true;
        std::unique_ptr<float[]> row_;
    };

    QRect keptPixels() const {
        if (CIRectIsInfinite(rect_)) return CIRectIntegral(CIRectInfinite());
        if (CIRectIsEmpty(rect_)) return QRect();
        // Pixel n is kept when its centre n + 0.5 lies from the left edge up to, but not on, the
        // right edge. A rectangle from 0.5 to 2.5 gives ceil(0) = 0 and ceil(2) = 2, so pixels 0
        // and 1 stay; a neighbouring crop from 2.5 on starts at pixel 2, without gap or overlap.
        const double x0 = std::ceil(rect_.x() - 0.5), y0 = std::ceil(rect_.y() - 0.5);
        const double x1 = std::ceil(rect_.x() + rect_.width() - 0.5);
        const double y1 = std::ceil(rect_.y() + rect_.height() - 0.5);
        QRect all = CIRectIntegral(CIRectInfinite());
        QRectF r(x0, y0, x1 - x0, y1 - y0);
        return CIRectIntegral(r).intersected(all);
    }
    CIImagePtr input_;
    QRectF rect_;
};

// The input unchanged, marked so that a transform applied to it samples its nearest pixel.
class SampleNearestNode final : public CIImage {
public:
    // The mark is noticed by imageByApplyingTransform when this node is the direct receiver; it
    // then takes the input out and drops the mark. Any other node placed in between hides it, and
    // this one then renders as a plain copy.
    explicit SampleNearestNode(CIImagePtr input) : CIImage(input->extent()), input_(std::move(input)) {}
    std::vector<CIImagePtr> inputs() const override { return {input_}; }
    const char *kind() const override { return "sampleNearest"; }
    bool bitmapView(BitmapView *view) const override { return input_->bitmapView(view); }
    const CIImagePtr &input() const { return input_; }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        const QRect need = out.rect().intersected(CIRectIntegral(input_->extent()));
        if (need.isEmpty()) return;
        auto in = pass.input(input_, need);
        for (int y = need.y(); y <= need.bottom(); ++y)
            std::memcpy(out.pixel(need.x(), y), in->pixel(need.x(), y),
                        size_t(need.width()) * 4 * sizeof(float));
    }

private:
    CIImagePtr input_;
};

class ClampNode final : public CIImage {
public:
    explicit ClampNode(CIImagePtr input) : CIImage(CIRectInfinite()), input_(std::move(input)) {}
    std::vector<CIImagePtr> inputs() const override { return {input_}; }
    const char *kind() const override { return "clamp"; }
    CIImagePtr reducedCopy(int level, QTransform *toReceiver, CIRenderPass &pass) const override {
        const CIImagePtr inner = input_->reducedCopy(level, toReceiver, pass);
        // Clamping the copy gives the copy of the clamped image: the copy's edge pixels go on
        // outwards as the input's do, and the same map still leads to the receiver.
        return inner ? inner->imageByClampingToExtent() : nullptr;
    }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        const QRectF e = input_->extent();
        if (CIRectIsEmpty(e)) return;
        if (CIRectIsInfinite(e)) {
            pass.renderInto(input_, out);
            return;
        }
        const QRect ie = CIRectIntegral(e);
        // With whole-pixel edges the nearest edge pixel can be copied as it is; otherwise the edge
        // falls inside a pixel and has to be sampled.
        const bool integral = QRectF(ie) == e;
        // The clamped sample points of the region, and the input pixels around them.
        auto clampX = [&](double cx) {
            // Positions stop half a pixel inside the edges: an extent from 0 to 10.4 is sampled up
            // to 9.9, which mixes pixels 9 and 10 at 0.6 and 0.4. Under one pixel wide the lower
            // limit would exceed the upper, which std::clamp does not allow, so the middle is
            // used.
            return e.width() < 1 ? e.x() + e.width() / 2
                                 : std::clamp(cx, e.x() + 0.5, e.x() + e.width() - 0.5);
        };
        auto clampY = [&](double cy) {
            return e.height() < 1 ? e.y() + e.height() / 2
                                  : std::clamp(cy, e.y() + 0.5, e.y() + e.height() - 0.5);
        };
        const QRect o = out.rect();
        // Clamping keeps the order of positions, so the first and last centres of the region bound
        // all the others. A region far to the right of the picture thus needs a few columns at its
        // edge and no more.
        QRectF pts(QPointF(clampX(o.x() + 0.5), clampY(o.y() + 0.5)),
                   QPointF(clampX(o.x() + o.width() - 0.5), clampY(o.y() + o.height() - 0.5)));
        QRect need = CIRectIntegral(pts.adjusted(-1, -1, 1, 1)).intersected(ie);
        if (need.isEmpty()) return;
        auto in = pass.input(input_, need);
        for (int y = o.y(); y <= o.bottom(); ++y) {
            float *dst = out.row(y);
            if (integral) {
                const int sy = std::clamp(y, ie.y(), ie.bottom());
                for (int x = o.x(); x <= o.right(); ++x, dst += 4)
                    std::memcpy(dst, in->pixel(std::clamp(x, ie.x(), ie.right()), sy), 4 * sizeof(float));
            } else {
                const double cy = clampY(y + 0.5);
                for (int x = o.x(); x <= o.right(); ++x, dst += 4)
                    CISampleLinear(*in, clampX(x + 0.5), cy, dst);
            }
        }
    }

private:
    CIImagePtr input_;
};

// Moves colour values between the working space and another space, through unpremultiplied values.
class ColorMatchNode final : public CIImage {
public:
    ColorMatchNode(CIImagePtr input, cg::ColorSpaceRef space, bool toWorking)
        : CIImage(input->extent()), input_(std::move(input)), space_(std::move(space)),
          toWorking_(toWorking) {}
    std::vector<CIImagePtr> inputs() const override { return {input_}; }
    const char *kind() const override { return "colormatch"; }
    bool inputRegions(const QRect &region, std::vector<QRect> *regions) const override {
        regions->push_back(region);
        return true;
    }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        pass.renderInto(input_, out);
        // The direction is settled here because the working space is known just now. The input is
        // already in the output buffer, which is converted in place.
        auto t = toWorking_ ? CIColorTransform::transform(space_, pass.workingSpace())
                            : CIColorTransform::transform(pass.workingSpace(), space_);
        if (!t) return;
        for (int y = out.y(); y < out.y() + out.height(); ++y) {
            CIUnpremultiply(out.row(y), out.width());
            t->apply(out.row(y), out.width());
            CIPremultiply(out.row(y), out.width());
        }
    }

private:
    CIImagePtr input_;
    cg::ColorSpaceRef space_;
    bool toWorking_;
};

// Multiplies or divides the colour by alpha in place, pixel by pixel. After the dividing form the
// values no longer follow the premultiplied convention other nodes expect, so it belongs in a
// chain that premultiplies again.
class AlphaNode final : public CIImage {
public:
    AlphaNode(CIImagePtr input, bool premultiply)
        : CIImage(input->extent()), input_(std::move(input)), premultiply_(premultiply) {}
    std::vector<CIImagePtr> inputs() const override { return {input_}; }
    const char *kind() const override { return premultiply_ ? "premultiply" : "unpremultiply"; }
    bool inputRegions(const QRect &region, std::vector<QRect> *regions) const override {
        regions->push_back(region);
        return true;
    }
    void render(CIBuffer &out, CIRenderPass &pass) const override {
        pass.renderInto(input_, out);
        for (int y = out.y(); y < out.y() + out.height(); ++y) {
            if (premultiply_)
                CIPremultiply(out.row(y), out.width());
            else
                CIUnpremultiply(out.row(y), out.width());
        }
    }

private:
    CIImagePtr input_;
    bool premultiply_;
};

} // namespace

// The default for nodes that cannot say beforehand what they will read.
bool CIImage::inputRegions(const QRect &, std::vector<QRect> *) const {
    return false;
}

std::shared_ptr<const CIBuffer> CIImage::keptBuffer(const QRect &, CIRenderPass &) const {
    return nullptr;
}

// Null means that the node has no way of its own to give rows; its pixels then come from render().
std::unique_ptr<CIRowReader> CIImage::rowReader(const QRect &, CIRenderPass &) const {
    return nullptr;
}

// Whatever counts as empty is stored as the one default rectangle, so an empty extent carries no
// stray origin or negative size into later geometry.
CIImage::CIImage(const QRectF &extent, QVariantMap properties)
    : extent_(CIRectIsEmpty(extent) ? QRectF() : extent), properties_(std::move(properties)) {}

CIImage::~CIImage() = default;

CIImagePtr CIImage::emptyImage() {
    // One shared node serves all empty images; C++ guarantees that a local static is initialised
    // once even when threads arrive together.
    static const CIImagePtr empty = std::make_shared<EmptyNode>();
    return empty;
}

CIImagePtr CIImage::imageWithColor(const CIColor &color) {
    return std::make_shared<ConstantNode>(color);
}

CIImagePtr CIImage::imageWithBitmapData(std::shared_ptr<const void> memory, size_t bytesPerRow, int width,
                                        int height, CIFormat format, bool premultiplied,
                                        cg::ColorSpaceRef colorSpace, const QVariantMap &properties) {
    // A row must hold at least its pixels; padding after them is allowed, so RGBA8 at a width of
    // 10 needs 40 bytes or more. The length of the memory cannot be checked from here: the caller
    // answers for bytesPerRow * height bytes.
    if (!memory || width <= 0 || height <= 0 || bytesPerRow < size_t(width) * CIFormatBytesPerPixel(format))
        return emptyImage();
    return std::make_shared<BitmapNode>(std::move(memory), bytesPerRow, width, height, format, premultiplied,
                                        std::move(colorSpace), properties);
}

CIImagePtr CIImage::imageWithData(const QByteArray &data, size_t bytesPerRow, int width, int height,
                                  CIFormat format, bool premultiplied, cg::ColorSpaceRef colorSpace) {
    // The last row must be there with its padding too, since the full stride is counted for each
    // row.
    if (width <= 0 || height <= 0 || size_t(data.size()) < bytesPerRow * size_t(height)) return emptyImage();
    // Copying a QByteArray shares its bytes, and a later write through the caller's array detaches
    // that array, so the image keeps its values. The second pointer shares the holder's ownership
    // while pointing at the bytes.
    auto holder = std::make_shared<QByteArray>(data);
    std::shared_ptr<const void> memory(holder, holder->constData());
    return imageWithBitmapData(memory, bytesPerRow, width, height, format, premultiplied,
                               std::move(colorSpace));
}

CIImagePtr CIImage::imageWithCGImage(const cg::ImageRef &image, const QVariantMap &options) {
    // A missing image gives null, while one that cannot be read gives the empty image further
    // down; callers can tell the two apart.
    if (!image) return nullptr;
    cg::ColorSpaceRef space = image->colorSpace();
    // The option wins over the image's own space simply by being present. A value of any other
    // type, a null variant for instance, gives no space, and the pixels are then taken without
    // one.
    if (options.contains(kCIImageColorSpace)) {
        const QVariant v = options.value(kCIImageColorSpace);
        space =
            v.metaType() == QMetaType::fromType<cg::ColorSpaceRef>() ? v.value<cg::ColorSpaceRef>() : nullptr;
    }
    const QVariantMap properties = options.value(kCIImageProperties).toMap();
    CIFormat format;
    bool premultiplied = true;
    // A layout that can be read directly is used in place, with the image's storage as the owner,
    // and nothing is copied. Masks are left out even when their layout would fit.
    if (!image->isMask() && CIFormatForBitmapFormat(image->format(), &format, &premultiplied)) {
        std::shared_ptr<const void> memory(image->storage(), image->constData());
        return imageWithBitmapData(memory, image->bytesPerRow(), int(image->width()), int(image->height()),
                                   format, premultiplied, space, properties);
    }
    // Converted once by the graphics layer.
    cg::ColorSpaceRef floatSpace = cg::ColorSpace::extendedSRGB();
    // Anything else is redrawn into premultiplied floats in extended sRGB, which can hold values
    // beyond 0 to 1.
    cg::BitmapFormat f =
        CIBitmapFormatForFormat(CIFormat::RGBAf, image->width(), image->height(), true, floatSpace);
    const size_t bytes = f.byteCount();
    if (!bytes) return emptyImage();
    std::shared_ptr<uint8_t[]> pixels(new uint8_t[bytes]);
    if (!image->copyPixels(f, pixels.get())) return emptyImage();
    std::shared_ptr<const void> memory(pixels, pixels.get());
    // The pixels are tagged with the space they were converted to, not the one they came in. Where
    // no space was wanted the tag stays off, so that this route leaves out conversion as the
    // direct one does.
    return imageWithBitmapData(memory, f.bytesPerRow, int(image->width()), int(image->height()),
                               CIFormat::RGBAf, true, space ? floatSpace : nullptr, properties);
}

CIImagePtr CIImage::imageWithCGBitmapContext(const cg::BitmapContextRef &context,
                                             const QVariantMap &options) {
    if (!context) return nullptr;
    return imageWithCGImage(context->createImage(), options);
}

CIImagePtr CIImage::imageWithWorkingBuffer(std::shared_ptr<const CIBuffer> buffer) {
    if (!buffer || buffer->isEmpty()) return emptyImage();
    return std::make_shared<WorkingBufferNode>(std::move(buffer));
}

CIImagePtr CIImage::imageByApplyingTransform(const QTransform &transform) const {
    if (transform.isIdentity()) return shared_from_this();
    if (CIRectIsEmpty(extent())) return emptyImage();
    // A transform that cannot be inverted flattens the image to a line or a point, which covers no
    // area; the node needs the inverse to sample at all.
    if (!transform.isInvertible()) return emptyImage();
    if (auto *marked = dynamic_cast<const SampleNearestNode *>(this))
        return std::make_shared<TransformNode>(marked->input(), transform, true);
    if (auto *merging = dynamic_cast<const TransformNode *>(this); merging && merging->merging()) {
        // The older transform comes first in the product. Two halvings fold into one scale of
        // 0.25, which samples the input once, from its level 2 copy where it keeps one, rather
        // than resampling a result already resampled. The new node merges too, so a chain of any
        // length stays one node.
        const QTransform folded = merging->transform() * transform;
        // Tested again because the product of two invertible transforms may still be too small to
        // invert.
        if (!folded.isInvertible()) return emptyImage();
        return std::make_shared<TransformNode>(merging->input(), folded, false, true);
    }
    return std::make_shared<TransformNode>(shared_from_this(), transform, false);
}

// Unlike the plain form, the identity gets a node as well: it is there to take in the transforms
// that follow.
CIImagePtr CIImage::imageByApplyingMergingTransform(const QTransform &transform) const {
    if (CIRectIsEmpty(extent()) || !transform.isInvertible()) return emptyImage();
    if (auto *merging = dynamic_cast<const TransformNode *>(this); merging && merging->merging())
        return imageByApplyingTransform(transform);
    return std::make_shared<TransformNode>(shared_from_this(), transform, false, true);
}

CIImagePtr CIImage::imageKeepingReducedCopies() const {
    if (dynamic_cast<const ReducedCopiesNode *>(this)) return shared_from_this();
    return std::make_shared<ReducedCopiesNode>(shared_from_this());
}

bool CIImage::bitmapSampledByMergingTransform(const QTransform &transform,
                                              const cg::ColorSpaceRef &workingSpace, BitmapView *view,
                                              QTransform *toOutput) const {
    // Makes the same choice as a merging TransformNode, so whoever draws the bytes directly gets
    // the same source. A pass is set up just to carry the working space in which the copy is asked
    // for or made.
    if (const int level = reducedCopyLevel(transform); level >= 1) {
        CIRenderJob job;
        job.workingSpace = workingSpace;
        CIRenderPass pass(job);
        QTransform toInput;
        if (const CIImagePtr reduced = reducedCopy(level, &toInput, pass)) {
            // A copy kept as floats has no bytes to show. The answer is then false and not the
            // full-size bitmap, which render() would not have sampled either.
            if (!reduced->bitmapView(view)) return false;
            *toOutput = toInput * transform;
            return true;
        }
    }
    if (!bitmapView(view)) return false;
    *toOutput = transform;
    return true;
}

CIImagePtr CIImage::imageKeepingRenderedTiles() const {
    if (dynamic_cast<const RenderedTilesNode *>(this)) return shared_from_this();
    // The tile grid needs a finite extent with something in it; other images come back unchanged,
    // so callers need not check.
    if (CIRectIsEmpty(extent()) || CIRectIsInfinite(extent())) return shared_from_this();
    return std::make_shared<RenderedTilesNode>(shared_from_this());
}

CIImagePtr CIImage::reducedCopy(int, QTransform *, CIRenderPass &) const {
    return nullptr;
}

// The default: no special way to shrink. A node that overrides it can apply the shrink to its
// inputs and return an image that stands for the transformed whole.
CIImagePtr CIImage::shrunkNearestFromInputs(const QTransform &) const {
    return nullptr;
}

CIImagePtr CIImage::imageByApplyingTransformNearest(const QTransform &transform) const {
    if (transform.isIdentity()) return shared_from_this();
    if (CIRectIsEmpty(extent()) || !transform.isInvertible()) return emptyImage();
    // Asked for pure scales and moves that shrink both axes without mirroring. A scale of exactly
    // 1 on either axis does not count, and turned or enlarged images go straight to the sampling
    // node.
    const bool shrinks = transform.type() <= QTransform::TxScale && transform.m11() > 0 &&
                         transform.m11() < 1 && transform.m22() > 0 && transform.m22() < 1;
    if (shrinks)
        if (CIImagePtr parts = shrunkNearestFromInputs(transform)) return parts;
    return std::make_shared<TransformNode>(shared_from_this(), transform, true);
}

CIImagePtr CIImage::imageBySamplingNearest() const {
    if (CIRectIsEmpty(extent())) return emptyImage();
    if (dynamic_cast<const SampleNearestNode *>(this)) return shared_from_this();
    return std::make_shared<SampleNearestNode>(shared_from_this());
}

CIImagePtr CIImage::imageByTranslating(double dx, double dy) const {
    return imageByApplyingTransform(QTransform::fromTranslate(dx, dy));
}

CIImagePtr CIImage::imageByCroppingToRect(const QRectF &rect) const {
    // An empty overlap ends the chain here, so no crop node is built that could not show a pixel.
    if (CIRectIsEmpty(CIRectIntersection(extent(), rect))) return emptyImage();
    return std::make_shared<CropNode>(shared_from_this(), rect);
}

CIImagePtr CIImage::imageByClampingToExtent() const {
    if (CIRectIsEmpty(extent())) return emptyImage();
    if (CIRectIsInfinite(extent())) return shared_from_this();
    return std::make_shared<ClampNode>(shared_from_this());
}

CIImagePtr CIImage::imageByCompositingOverImage(const CIImagePtr &destination) const {
    return CIBlendKernel::sourceOver()->applyWithForeground(shared_from_this(), destination);
}

CIImagePtr CIImage::imageByApplyingFilter(const QString &filterName, const QVariantMap &parameters) const {
    auto filter = CIFilter::filterWithName(filterName);
    // An unknown filter name gives null, not the empty image, so the result has to be checked
    // before it is chained.
    if (!filter) return nullptr;
    // Set before the parameters, so an entry under the same key replaces the receiver as the
    // input.
    filter->setValue(QVariant::fromValue<CIImagePtr>(shared_from_this()), kCIInputImageKey);
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        filter->setValue(it.value(), it.key());
    return filter->outputImage();
}

CIImagePtr CIImage::imageByColorMatchingColorSpaceToWorkingSpace(const cg::ColorSpaceRef &colorSpace) const {
    // Without a space there is nothing to match, and the receiver itself is returned; the opposite
    // direction below follows the same rule.
    if (!colorSpace) return shared_from_this();
    return std::make_shared<ColorMatchNode>(shared_from_this(), colorSpace, true);
}

CIImagePtr CIImage::imageByColorMatchingWorkingSpaceToColorSpace(const cg::ColorSpaceRef &colorSpace) const {
    if (!colorSpace) return shared_from_this();
    return std::make_shared<ColorMatchNode>(shared_from_this(), colorSpace, false);
}

CIImagePtr CIImage::imageByPremultiplyingAlpha() const {
    return std::make_shared<AlphaNode>(shared_from_this(), true);
}

CIImagePtr CIImage::imageByUnpremultiplyingAlpha() const {
    return std::make_shared<AlphaNode>(shared_from_this(), false);
}

QString CIImage::debugDescription() const {
    return QStringLiteral("<CIImage %1 %2>").arg(QString::fromLatin1(kind()), CIRectDescription(extent_));
}

} // namespace ci
