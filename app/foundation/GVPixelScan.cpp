/*
 * Scans the pixels of bitmap contexts and images for bounds, alpha and brightness, with the rows
 * shared out as parallel work. The general functions choose by depth and hand over to templates
 * instantiated with that depth's traits; images are read in place or first drawn into a context.
 * Opaque bounds use an interleaved row split, mask and trim bounds use sixteen bands, and the
 * other scans run one iteration per row with a shared flag or counters. Bounds of contexts count y
 * from the bottom, while scans whose answer has no position go by memory row.
 */
#include "foundation/GVPixelScan.h"

#include "cg/PixelCodec.h"
#include "foundation/KLBitmapContext.h"
#include "ns/Dispatch.h"
#include "ns/Log.h"

#include <QFloat16>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// ---- Per-depth pixel access ----

// One traits type per depth: the component type, how it reads, and the alpha tests of that depth.
struct Depth8 {
    using T = uint8_t;
    // Four components of one byte. View divides the row length by this, so in each traits type it
    // must equal four times the size of T.
    static constexpr size_t kPixelBytes = 4;
    static bool visible(T a) { return a != 0; }
    static bool opaque(T a) { return a == 255; }
    static float sumOfCorners(T a, T b) { return float(a) + float(b); }
};
struct Depth16U {
    using T = uint16_t;
    static constexpr size_t kPixelBytes = 8;
    static bool visible(T a) { return a != 0; }
    static bool opaque(T a) { return a == 65535; }
    static float sumOfCorners(T a, T b) { return float(a) + float(b); }
};
struct Depth16F {
    using T = qfloat16;
    static constexpr size_t kPixelBytes = 8;
    // The comparisons also settle values outside 0 to 1: a negative alpha is invisible, and one
    // above 1 is opaque.
    static bool visible(T a) { return float(a) > 0.0f; }
    static bool opaque(T a) { return float(a) >= 1.0f; }
    // The float depths test that the two corners' alphas add up to more than 0, in half precision.
    static float sumOfCorners(T a, T b) { return float(qfloat16(float(a) + float(b))); }
};
struct Depth32F {
    using T = float;
    static constexpr size_t kPixelBytes = 16;
    static bool visible(T a) { return a > 0.0f; }
    static bool opaque(T a) { return a >= 1.0f; }
    static float sumOfCorners(T a, T b) { return a + b; }
};

// A read-only view of a context's pixels as four components of type T, y counted from the bottom.
template <typename D> struct View {
    using T = typename D::T;
    // Borrowed from the context, so a view must not outlive it.
    const uint8_t *base = nullptr;
    size_t width = 0;
    size_t height = 0;
    size_t stride = 0; // pixels per row

    // Takes a context that passed usable(), and trusts the caller that its pixels have the layout
    // of D; nothing is checked here.
    explicit View(const cg::BitmapContext *context)
        : base(context->constData()), width(context->width()), height(context->height()),
          stride(context->bytesPerRow() / D::kPixelBytes) {}

    // The pixel in memory row `row`.
    const T *memoryPixel(size_t x, size_t row) const {
        // Rows may be padded, so the stride counts and not the width. With 8-bit pixels, 64 bytes
        // per row and a width of 10, the stride is 16 and the pixel at x 3 in row 2 starts at byte
        // (2 * 16 + 3) * 4 = 140.
        return reinterpret_cast<const T *>(base + (row * stride + x) * D::kPixelBytes);
    }
    // Memory starts with the top row: at height 10, y 0 is memory row 9.
    const T *pixel(size_t x, size_t y) const { return memoryPixel(x, height - 1 - y); }
    // Alpha is read as the fourth component, so the scans need contexts that store it last.
    T alpha(size_t x, size_t y) const { return pixel(x, y)[3]; }
    bool visible(size_t x, size_t y) const { return D::visible(alpha(x, y)); }
};

enum class Depth { D8, D16U, D16F, D32F, Other };

// Only 16-bit components need the float flag to decide; 8 bits are read as integers and 32 bits as
// floats.
Depth depthOf(size_t bitsPerComponent, cg::BitmapInfo info) {
    switch (bitsPerComponent) {
    case 8:
        return Depth::D8;
    case 16:
        return cg::isFloatInfo(info) ? Depth::D16F : Depth::D16U;
    case 32:
        return Depth::D32F;
    default:
        return Depth::Other;
    }
}

Depth depthOf(const cg::BitmapContext *context) {
    return depthOf(context->bitsPerComponent(), context->bitmapInfo());
}

// The scans compute width - 1 and height - 1 in unsigned arithmetic, so an empty context has to be
// turned away before a scan starts.
bool usable(const cg::BitmapContext *context) {
    return context && context->width() > 0 && context->height() > 0 && context->constData();
}

// The extremes are inclusive, hence the added 1: columns 2 to 5 give a width of 4, and a single
// pixel gives 1 by 1.
QRectF rectFromExtremes(int64_t minX, int64_t minY, int64_t maxX, int64_t maxY) {
    return QRectF(double(minX), double(minY), double(maxX + 1 - minX), double(maxY + 1 - minY));
}

// ---- Corner shortcut ----

// True when each side of the image has at least one corner that counts.
bool everySideHasCorner(bool topLeft, bool topRight, bool bottomLeft, bool bottomRight) {
    // The four terms are left, top, right and bottom. Two diagonal corners are enough to satisfy
    // them, but the two top corners alone fail the bottom term.
    return (topLeft || bottomLeft) && (topLeft || topRight) && (topRight || bottomRight) &&
           (bottomLeft || bottomRight);
}

// If the corners already touch the four sides, the bounds are the whole image and no row has to be
// scanned. The float depths add the two alphas of a side, so a negative alpha can cancel a
// positive one: -0.5 and 0.25 do not count.
template <typename D> bool opaqueCornersCoverEverySide(const View<D> &v) {
    const size_t r = v.width - 1, t = v.height - 1;
    const auto tl = v.alpha(0, t), tr = v.alpha(r, t), bl = v.alpha(0, 0), br = v.alpha(r, 0);
    if constexpr (std::is_same_v<D, Depth8> || std::is_same_v<D, Depth16U>) {
        return everySideHasCorner(D::visible(tl), D::visible(tr), D::visible(bl), D::visible(br));
    } else {
        auto side = [](auto a, auto b) { return D::sumOfCorners(a, b) > 0.0f; };
        return side(tl, bl) && side(tl, tr) && side(tr, br) && side(bl, br);
    }
}

// ---- Opaque bounds ----

template <typename D> QRectF opaqueBounds(const cg::BitmapContext *context) {
    // Finds the smallest rectangle around the pixels with a visible alpha. The running bounds are
    // shared between the rows, and a row reads just the pixels that could still widen them. An
    // image without a visible pixel gives an empty rectangle.
    const View<D> v(context);
    const int64_t width = int64_t(v.width), height = int64_t(v.height);
    if (opaqueCornersCoverEverySide(v)) return QRectF(0, 0, double(width), double(height));

    std::mutex lockA; // minX, maxX
    std::mutex lockB; // minY, maxY and the per-row entries
    // The start values are inverted, so the first visible pixel replaces them through min and max.
    // While they stand, the left scan below covers the whole row.
    int64_t minX = width, minY = height, maxX = -1, maxY = -1;
    // Rows write maxY without comparing it with the current value, so each row that raised it also
    // notes itself here for the final maximum.
    std::vector<int64_t> rowMaxY(size_t(height), 0);

    // Seeds: probe points spread over the image, so that the running bounds start wide and the row
    // scans touch only row ends.
    static constexpr std::array<std::array<double, 2>, 13> kProbes{{{0.5, 0.5},
                                                                    {0.5, 0.75},
                                                                    {0.5, 0.25},
                                                                    {0.25, 0.5},
                                                                    {0.75, 0.5},
                                                                    {0.25, 0.25},
                                                                    {0.75, 0.25},
                                                                    {0.25, 0.75},
                                                                    {0.75, 0.75},
                                                                    {0.0, 0.5},
                                                                    {1.0, 0.5},
                                                                    {0.5, 1.0},
                                                                    {0.5, 0.0}}};
    for (const auto &probe : kProbes) {
        // The clamp is for the factor 1.0, which would give the index width: at width 100, 1.0
        // gives 100 and becomes 99, while 0.25 gives 25.
        const int64_t x = std::min(int64_t(std::floor(probe[0] * double(width))), width - 1);
        const int64_t y = std::min(int64_t(std::floor(probe[1] * double(height))), height - 1);
        if (!v.visible(size_t(x), size_t(y))) continue;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }

    GVDispatch_apply_opaque_bounds_check(size_t(height), [&](size_t row) {
        const int64_t y = int64_t(row);
        int64_t sMinX, sMaxX, sMinY, sMaxY;
        {
            // The row works on a copy of the bounds and so holds no lock while reading pixels. A
            // stale copy is harmless: its limits are start values or positions of visible pixels,
            // so it can cost extra reads but cannot hide a pixel outside the final bounds.
            std::lock_guard guard(lockA);
            sMinX = minX;
            sMaxX = maxX;
        }
        {
            std::lock_guard guard(lockB);
            sMinY = minY;
            sMaxY = maxY;
        }
        bool hit = false, above = false, below = false;
        // Called once a visible pixel is found in this row; compares with the copied limits and
        // leaves the update for later, under lockB.
        auto widenRows = [&] {
            above = y > sMaxY;
            below = y < sMinY;
        };
        int64_t left = -1, x = 0;
        // Columns from sMinX on cannot move the left bound, so the scan stops there. With copied
        // bounds of 20 to 80 in a width of 100, this loop reads columns 0 to 19 and the next one
        // 99 down to 81.
        for (; x < sMinX; ++x) {
            if (v.visible(size_t(x), size_t(y))) {
                left = x;
                hit = true;
                widenRows();
                break;
            }
        }
        int64_t right = sMaxX;
        for (int64_t rx = width - 1; rx > sMaxX; --rx) {
            if (v.visible(size_t(rx), size_t(y))) {
                right = rx;
                hit = true;
                break;
            }
        }
        // A row outside the known rows matters even if its visible pixels lie between the known
        // columns. The search goes on from x, which is sMinX here, to the right end; it also
        // covers a row where just the right scan hit, since that scan does not call widenRows.
        if (left < 0 && (y > sMaxY || y < sMinY)) {
            for (; x < width; ++x) {
                if (v.visible(size_t(x), size_t(y))) {
                    widenRows();
                    break;
                }
            }
        }
        if (hit) {
            std::lock_guard guard(lockA);
            maxX = std::max(maxX, right);
            // With a hit on the right alone, sMinX is passed, which cannot change minX because the
            // shared value never grows.
            minX = std::min(minX, left >= 0 ? left : sMinX);
        }
        if (below) {
            std::lock_guard guard(lockB);
            minY = std::min(minY, y);
        }
        if (above) {
            std::lock_guard guard(lockB);
            // The plain store can lower maxY. If row 90 stores 90 and row 80, still working with a
            // copied limit of 50, then stores 80, the entry of row 90 brings 90 back after the
            // scan.
            rowMaxY[size_t(y)] = y;
            maxY = y;
        }
    });

    // Tested before the entries are merged, because rows that noted nothing hold 0, which would
    // look like a hit in row 0.
    if (maxX < 0 || maxY < 0) return {};
    for (int64_t entry : rowMaxY)
        maxY = std::max(maxY, entry);
    return rectFromExtremes(minX, minY, maxX, maxY);
}

// ---- Mask bounds ----

// Colour channels read unpremultiplied, as the point readers do (a zero alpha leaves them stored).
template <typename D> bool isMaskPixel(const typename D::T *p) {
    if constexpr (std::is_same_v<D, Depth8> || std::is_same_v<D, Depth16U>) {
        // The stored values are enough here: division by alpha cannot turn a zero component into a
        // non-zero one or the reverse.
        return p[0] != 0 || p[1] != 0 || p[2] != 0;
    } else if constexpr (std::is_same_v<D, Depth16F>) {
        const float a = float(p[3]);
        auto c = [&](int i) { return a != 0.0f ? float(p[i]) / a : float(p[i]); };
        // Each quotient and each partial sum is rounded to half precision, so the test sees the
        // result of half arithmetic. The sum decides and not the single channels: 0.5, -0.5 and 0
        // add up to 0 and do not count.
        const qfloat16 sum(float(qfloat16(float(qfloat16(c(0))) + float(qfloat16(c(1))))) +
                           float(qfloat16(c(2))));
        return float(sum) > 0.0f;
    } else {
        const float a = p[3];
        auto c = [&](int i) { return a != 0.0f ? p[i] / a : p[i]; };
        return c(0) + c(1) + c(2) > 0.0f;
    }
}

// Bounds of the pixels with colour, whatever their alpha. The corner test comes first because a
// hit on the four sides makes the row scans unnecessary.
template <typename D> QRectF maskBounds(const cg::BitmapContext *context) {
    if (!usable(context)) return {};
    const View<D> v(context);
    const size_t r = v.width - 1, t = v.height - 1;
    auto in = [&](size_t x, size_t y) { return isMaskPixel<D>(v.pixel(x, y)); };
    if (everySideHasCorner(in(0, t), in(r, t), in(0, 0), in(r, 0)))
        return QRectF(0, 0, double(v.width), double(v.height));
    return GVSixteenBandBounds(v.height, [&](size_t y, size_t &first, size_t &last) {
        size_t x = 0;
        // The first hit from the left also ends the scan from the right: e stops at x at the
        // latest, so a row with one such pixel gives first equal to last.
        while (x < v.width && !in(x, y))
            ++x;
        if (x == v.width) return false;
        first = x;
        size_t e = v.width - 1;
        while (e > x && !in(e, y))
            --e;
        last = e;
        return true;
    });
}

// ---- Shared-flag scans ----

// One iteration per row with a shared "found" flag: an iteration returns at once when the flag is set
// and stops its row at the first pixel that sets it. `test(row)` scans memory row `row` and answers
// whether it found a pixel (it receives the flag to stop early).
bool anyRow(size_t rows, const std::function<bool(size_t row, const std::atomic<bool> &found)> &test) {
    // Relaxed order is enough, as the flag carries no other data and seeing it late costs only
    // extra work. The final read relies on dispatchApply returning after its iterations are done.
    std::atomic<bool> found{false};
    ns::dispatchApply(rows, [&](size_t row) {
        if (found.load(std::memory_order_relaxed)) return;
        if (test(row, found)) found.store(true, std::memory_order_relaxed);
    });
    return found.load();
}

// Searches for a border pixel that is not fully opaque and returns the opposite. The first and
// last rows are read in full, the rows between just at their two ends. An unusable context answers
// false, not true.
template <typename D> bool edgesAreOpaque(const cg::BitmapContext *context) {
    if (!usable(context)) return false;
    const View<D> v(context);
    const bool anyNotOpaque = anyRow(v.height, [&](size_t row, const std::atomic<bool> &found) {
        auto notOpaque = [&](size_t x) { return !D::opaque(v.memoryPixel(x, row)[3]); };
        if (row == 0 || row == v.height - 1) {
            for (size_t x = 0; x < v.width; ++x) {
                if (notOpaque(x)) return true;
                // Giving up with false loses nothing, because another row has already set the
                // flag.
                if (found.load(std::memory_order_relaxed)) return false;
            }
            return false;
        }
        return notOpaque(0) || notOpaque(v.width - 1);
    });
    return !anyNotOpaque;
}

// Has alpha here means at least one pixel below full opacity; an alpha channel that is opaque
// throughout answers false.
template <typename D> bool hasAlphaPixels(const cg::BitmapContext *context) {
    if (!usable(context)) return false;
    const View<D> v(context);
    return anyRow(v.height, [&](size_t row, const std::atomic<bool> &) {
        for (size_t x = 0; x < v.width; ++x) {
            if (!D::opaque(v.memoryPixel(x, row)[3])) return true;
        }
        return false;
    });
}

// Counts pixels whose mean of the three colour components lies above the middle. The components
// are taken as stored, without dividing by alpha, and alpha itself is ignored.
template <typename D> int64_t countAboveHalfLight(const cg::BitmapContext *context) {
    if (!usable(context)) return 0;
    const View<D> v(context);
    struct Accumulator {
        std::mutex lock;
        int64_t count = 0;
    };
    // Row totals are spread over 32 locked counters so that parallel rows seldom wait for one
    // another; rows 5 and 37 share counter 5.
    std::array<Accumulator, 32> accumulators;
    ns::dispatchApply(v.height, [&](size_t row) {
        int64_t count = 0;
        for (size_t x = 0; x < v.width; ++x) {
            const auto *p = v.memoryPixel(x, row);
            bool bright;
            if constexpr (std::is_same_v<D, Depth8>) {
                // Integer division drops the remainder: a sum of 386 gives 128 and does not count,
                // 387 gives 129 and does.
                bright = (unsigned(p[0]) + p[1] + p[2]) / 3 > 128;
            } else if constexpr (std::is_same_v<D, Depth16U>) {
                // Unlike the 8-bit test, the threshold itself counts: a sum of 98304 gives 32768
                // and is bright, 98303 gives 32767 and is not.
                bright = (unsigned(p[0]) + p[1] + p[2]) / 3 >= 32768;
            } else if constexpr (std::is_same_v<D, Depth16F>) {
                // Both the sum and its third are rounded to half precision before the comparison.
                // Three components of 0.5 give exactly 0.5, which does not count.
                const qfloat16 sum(float(p[0]) + float(p[1]) + float(p[2]));
                bright = float(qfloat16(float(sum) / 3.0f)) > 0.5f;
            } else {
                bright = (p[0] + p[1] + p[2]) / 3.0f > 0.5f;
            }
            count += bright ? 1 : 0;
        }
        // The lock is taken once per row with the finished row count, not once per pixel.
        Accumulator &acc = accumulators[row % accumulators.size()];
        std::lock_guard guard(acc.lock);
        acc.count += count;
    });
    int64_t total = 0;
    for (auto &acc : accumulators)
        total += acc.count;
    return total;
}

// ---- Images ----

// The image drawn into a new four-channel premultiplied context of its depth (8-bit, 16-bit, float);
// RGB images keep their colour space, others are drawn into sRGB.
cg::BitmapContextRef contextFromImage(const cg::ImageRef &image) {
    // Null stands for a missing or empty image as well as for a context that could not be created,
    // so callers test the result once.
    if (!image || image->width() == 0 || image->height() == 0) return nullptr;
    cg::ColorSpaceRef space = image->colorSpace();
    if (!space || space->model() != cg::ColorSpaceModel::RGB) space = KLSharedSRGBColorSpace();
    auto context = KLCGBitmapContextCreateWithBPC(space, image->bitsPerComponent(), double(image->width()),
                                                  double(image->height()));
    if (!context) return nullptr;
    // Copy writes the image's alpha into the context as it is instead of blending it with what the
    // context holds, which the alpha scans depend on.
    context->setBlendMode(cg::BlendMode::Copy);
    context->drawImage(QRectF(0, 0, double(image->width()), double(image->height())), image);
    return context;
}

// Reads the image's own rows through the codec, so no context is drawn. Without an image or its
// pixel data the answer is true, and so an image that cannot be examined counts as visible.
template <typename Test> bool imageHasVisiblePixel(const cg::ImageRef &image, Test visible) {
    if (!image || !image->constData()) return true;
    // Without an alpha channel each pixel is visible, so having an area is enough.
    if (!cg::hasAlpha(image->alphaInfo())) return image->width() > 0 && image->height() > 0;
    const cg::PixelCodec codec(image->format());
    const size_t channels = codec.channels();
    const size_t width = image->width();
    return anyRow(image->height(), [&](size_t row, const std::atomic<bool> &) {
        // The buffer belongs to the iteration, since rows may be unpacked at the same time.
        std::vector<float> pixels(width * channels);
        codec.unpack(image->constScanLine(row), pixels.data(), width);
        for (size_t x = 0; x < width; ++x) {
            // The alpha is taken from the last unpacked channel, at x * channels + channels - 1:
            // with four channels, pixel 2 has it at index 11.
            if (visible(pixels[x * channels + channels - 1])) return true;
        }
        return false;
    });
}

QString hex8(uint32_t value) {
    // Pads to eight digits, so 0x200a becomes 0000200A. Callers put the 0x in front themselves,
    // which keeps its x in lower case.
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

QString yesNo(bool value) {
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

} // namespace

// ---- Row splitting ----

size_t GVRowSplitWorkItemCount(size_t rows) {
    // From 32 rows on, a work item takes up to four rows, and the division rounds up so that none
    // is left over: 32 rows give 8 items, 33 give 9.
    return rows < 32 ? rows : (rows + 3) / 4;
}

// Lists the rows that GVDispatch_apply_opaque_bounds_check gives to one work item, in the same
// order; the arithmetic in both must change together. For 33 rows q is 9: item 5 gets 5, 14, 23
// and 32, item 6 gets 6, 15 and 24. The item must be below the work item count, as item 9 would
// repeat rows of item 0.
std::vector<size_t> GVRowSplitRowsOfWorkItem(size_t rows, size_t item) {
    std::vector<size_t> runs;
    if (rows < 32) {
        if (item < rows) runs.push_back(item);
        return runs;
    }
    const size_t q = GVRowSplitWorkItemCount(rows);
    for (size_t k = 0; k < 4; ++k)
        if (item + k * q < rows) runs.push_back(item + k * q);
    return runs;
}

// Calls the block once for each row. Below 32 rows each row is its own iteration; above, a work
// item takes rows a quarter of the image apart. Blocks may run at the same time, so they must
// guard what they share, as opaqueBounds does with its two locks.
void GVDispatch_apply_opaque_bounds_check(size_t rows, const std::function<void(size_t)> &block) {
    if (rows < 32) {
        ns::dispatchApply(rows, block);
        return;
    }
    const size_t q = GVRowSplitWorkItemCount(rows);
    ns::dispatchApply(q, [&](size_t i) {
        for (size_t k = 0; k < 4; ++k) {
            const size_t row = i + k * q;
            // The last step of an item can pass the end because q was rounded up: with 33 rows,
            // item 6 would reach row 33.
            if (row < rows) block(row);
        }
    });
}

void GVDispatch_apply_pixel_search(size_t rows, const std::function<void(size_t)> &block) {
    GVDispatch_apply_opaque_bounds_check(rows, block);
}

// Joins the extents of the rows into one rectangle. A band is not a block of neighbouring rows but
// each sixteenth row from b on. rowExtent returns false for a row without a hit, and otherwise
// sets the inclusive first and last column; it may be called from several bands at once.
QRectF GVSixteenBandBounds(size_t height,
                           const std::function<bool(size_t y, size_t &first, size_t &last)> &rowExtent) {
    constexpr size_t kBands = 16;
    struct Band {
        bool hit = false;
        size_t minX = SIZE_MAX, maxX = 0, minY = SIZE_MAX, maxY = 0;
    };
    std::array<Band, kBands> bands;
    ns::dispatchApply(kBands, [&](size_t b) {
        // Each iteration writes to its own band, so no lock is needed; the bands are merged after
        // the dispatch.
        Band &band = bands[b];
        // With fewer than 16 rows some bands are empty. Leaving here also keeps height - 1 - b
        // below from wrapping around.
        if (b >= height) return;
        // From the top row of the band down to its lowest.
        size_t y = b + (height - 1 - b) / kBands * kBands;
        // At height 40, band 3 starts at 3 + 36 / 16 * 16 = 35 and goes on to 19 and 3. The test
        // for y < kBands has to come before the subtraction, since y is unsigned.
        for (;;) {
            size_t first = 0, last = 0;
            if (rowExtent(y, first, last)) {
                band.hit = true;
                band.minX = std::min(band.minX, first);
                band.maxX = std::max(band.maxX, last);
                band.minY = std::min(band.minY, y);
                band.maxY = std::max(band.maxY, y);
            }
            if (y < kBands) break;
            y -= kBands;
        }
    });
    bool any = false;
    size_t minX = SIZE_MAX, maxX = 0, minY = SIZE_MAX, maxY = 0;
    for (const Band &band : bands) {
        // Bands without a hit still hold their start values, and so does the merged result when no
        // band hit, which is why that case returns an empty rectangle.
        if (!band.hit) continue;
        any = true;
        minX = std::min(minX, band.minX);
        maxX = std::max(maxX, band.maxX);
        minY = std::min(minY, band.minY);
        maxY = std::max(maxY, band.maxY);
    }
    if (!any) return {};
    return rectFromExtremes(int64_t(minX), int64_t(minY), int64_t(maxX), int64_t(maxY));
}

// ---- Opaque bounds ----

QRectF GVOpaqueBoundsForBitmapContext2(const cg::BitmapContextRef &context) {
    if (!usable(context.get())) return {};
    switch (depthOf(context.get())) {
    case Depth::D16U:
        return GVOpaqueBoundsForBitmapContext16(context);
    case Depth::D16F:
        return GVOpaqueBoundsForBitmapContext16F(context);
    case Depth::D32F:
        return GVOpaqueBoundsForBitmapContext32(context);
    // Also the path for 8-bit contexts, which have no public function of their own here.
    default:
        return opaqueBounds<Depth8>(context.get());
    }
}

QRectF GVOpaqueBoundsForBitmapContext16(const cg::BitmapContextRef &context) {
    // Checked again because callers can enter here directly. The depth is not checked: the
    // functions for a single depth read the pixels as that depth whatever the context says.
    return usable(context.get()) ? opaqueBounds<Depth16U>(context.get()) : QRectF();
}

QRectF GVOpaqueBoundsForBitmapContext16F(const cg::BitmapContextRef &context) {
    return usable(context.get()) ? opaqueBounds<Depth16F>(context.get()) : QRectF();
}

QRectF GVOpaqueBoundsForBitmapContext32(const cg::BitmapContextRef &context) {
    return usable(context.get()) ? opaqueBounds<Depth32F>(context.get()) : QRectF();
}

// Measures the bounds on a drawn copy but cuts the original, so the result keeps the image's own
// format. Returns null for an image without a visible pixel and for one that could not be drawn.
cg::ImageRef GVCreateCGImageByTrimmingToOpaqueBounds(const cg::ImageRef &image) {
    const auto context = contextFromImage(image);
    if (!context) return nullptr;
    const QRectF bounds = GVOpaqueBoundsForBitmapContext2(context);
    // The image has at least one row and column here, so empty bounds cannot match; if nothing can
    // be trimmed, the same image is returned.
    if (bounds.width() == double(image->width()) && bounds.height() == double(image->height())) return image;
    if (bounds.width() <= 0 || bounds.height() <= 0) return nullptr;
    // The image's own coordinates count rows from the top.
    const QRectF fromTop(bounds.x(), double(image->height()) - bounds.y() - bounds.height(), bounds.width(),
                         bounds.height());
    // At height 100, bounds with y 10 and height 30 start 100 - 10 - 30 = 60 rows from the top.
    return cg::Image::createWithImageInRect(image, fromTop);
}

// ---- Mask bounds ----

QRectF GVMaskBoundsForBitmapContext(const cg::BitmapContextRef &context) {
    if (!usable(context.get())) return {};
    switch (depthOf(context.get())) {
    case Depth::D8:
        return GVMaskBoundsForBitmapContext8(context);
    case Depth::D16U:
        return GVMaskBoundsForBitmapContext16U(context);
    case Depth::D16F:
        return GVMaskBoundsForBitmapContext16F(context);
    case Depth::D32F:
        return GVMaskBoundsForBitmapContext32F(context);
    // Depths without a scan give an empty rectangle, the same answer as a context without a mask
    // pixel.
    default:
        return {};
    }
}

QRectF GVMaskBoundsForBitmapContext8(const cg::BitmapContextRef &context) {
    return maskBounds<Depth8>(context.get());
}

QRectF GVMaskBoundsForBitmapContext16U(const cg::BitmapContextRef &context) {
    return maskBounds<Depth16U>(context.get());
}

QRectF GVMaskBoundsForBitmapContext16F(const cg::BitmapContextRef &context) {
    return maskBounds<Depth16F>(context.get());
}

QRectF GVMaskBoundsForBitmapContext32F(const cg::BitmapContextRef &context) {
    return maskBounds<Depth32F>(context.get());
}

// Reads one byte per pixel and gives the bounds of the bytes that differ from the value. A context
// filled with the value gives an empty rectangle.
QRectF GVTrimBoundsForBitmapContextUsingPixelC1(const cg::BitmapContextRef &context, unsigned value) {
    if (!usable(context.get())) return {};
    // Only the low byte counts, so 0x1FF searches like 0xFF.
    const uint8_t byte = uint8_t(value & 0xFF);
    const uint8_t *base = context->constData();
    const size_t width = context->width(), height = context->height(), bpr = context->bytesPerRow();
    return GVSixteenBandBounds(height, [&](size_t y, size_t &first, size_t &last) {
        // Steps by bytes per row, so padding is skipped, and turns y from the bottom into a memory
        // row.
        const uint8_t *row = base + (height - 1 - y) * bpr;
        size_t x = 0;
        while (x < width && row[x] == byte)
            ++x;
        if (x == width) return false;
        size_t e = width - 1;
        while (e > x && row[e] == byte)
            --e;
        first = x;
        last = e;
        return true;
    });
}

// ---- Edges opaque ----

bool GVCGContextEdgesAreOpaque(const cg::BitmapContextRef &context) {
    if (!usable(context.get())) return false;
    switch (depthOf(context.get())) {
    case Depth::D8:
        return GVCGContextEdgesAreOpaque8(context);
    case Depth::D16U:
        return GVCGContextEdgesAreOpaque16U(context);
    case Depth::D16F:
        return GVCGContextEdgesAreOpaque16F(context);
    case Depth::D32F:
        return GVCGContextEdgesAreOpaque32(context);
    // An unknown depth answers false, so true always rests on a finished scan.
    default:
        return false;
    }
}

bool GVCGContextEdgesAreOpaque8(const cg::BitmapContextRef &context) {
    return edgesAreOpaque<Depth8>(context.get());
}

bool GVCGContextEdgesAreOpaque16U(const cg::BitmapContextRef &context) {
    return edgesAreOpaque<Depth16U>(context.get());
}

bool GVCGContextEdgesAreOpaque16F(const cg::BitmapContextRef &context) {
    return edgesAreOpaque<Depth16F>(context.get());
}

bool GVCGContextEdgesAreOpaque32(const cg::BitmapContextRef &context) {
    return edgesAreOpaque<Depth32F>(context.get());
}

// ---- Has alpha ----

bool GVCGContextHasAlphaPixels(const cg::BitmapContextRef &context) {
    if (!usable(context.get())) return false;
    switch (depthOf(context.get())) {
    case Depth::D8:
        return GVCGContextHasAlphaPixels8(context);
    case Depth::D16U:
        return GVCGContextHasAlphaPixels16(context);
    case Depth::D16F:
        return KLCGContextHasAlphaPixels16F(context);
    case Depth::D32F:
        return GVCGContextHasAlphaPixels32(context);
    default:
        return false;
    }
}

bool GVCGContextHasAlphaPixels8(const cg::BitmapContextRef &context) {
    return hasAlphaPixels<Depth8>(context.get());
}

bool GVCGContextHasAlphaPixels16(const cg::BitmapContextRef &context) {
    // Writes a description of the context to the log before the scan, which
    // KLCGContextHasAlphaPixels16 does not do.
    GVCGContextDump(context);
    return hasAlphaPixels<Depth16U>(context.get());
}

bool GVCGContextHasAlphaPixels32(const cg::BitmapContextRef &context) {
    return hasAlphaPixels<Depth32F>(context.get());
}

bool KLCGContextHasAlphaPixels(const cg::BitmapContextRef &context) {
    if (!usable(context.get())) return false;
    switch (depthOf(context.get())) {
    case Depth::D8:
        return KLCGContextHasAlphaPixels8(context);
    case Depth::D16U:
        return KLCGContextHasAlphaPixels16(context);
    case Depth::D16F:
        return KLCGContextHasAlphaPixels16F(context);
    case Depth::D32F:
        return KLCGContextHasAlphaPixels32(context);
    default:
        return false;
    }
}

bool KLCGContextHasAlphaPixels8(const cg::BitmapContextRef &context) {
    return hasAlphaPixels<Depth8>(context.get());
}

bool KLCGContextHasAlphaPixels16(const cg::BitmapContextRef &context) {
    return hasAlphaPixels<Depth16U>(context.get());
}

bool KLCGContextHasAlphaPixels16F(const cg::BitmapContextRef &context) {
    return hasAlphaPixels<Depth16F>(context.get());
}

bool KLCGContextHasAlphaPixels32(const cg::BitmapContextRef &context) {
    return hasAlphaPixels<Depth32F>(context.get());
}

// An image that cannot be drawn into a context gives a null context and so answers false.
bool GVCGImageHasAlphaPixels(const cg::ImageRef &image) {
    const auto context = contextFromImage(image);
    return GVCGContextHasAlphaPixels(context);
}

bool KLCGImageHasAlphaPixels(const cg::ImageRef &image) {
    // 8-bit pixels of four components are scanned where they lie: drawing the picture into a context
    // first would copy (and for straight colour premultiply) all of it for an answer about its alpha.
    if (image && !image->isMask() && image->decode().empty() && image->constData() && image->width() > 0 &&
        image->height() > 0 && image->bitsPerComponent() == 8 && image->bitsPerPixel() == 32 &&
        !image->format().isFloat()) {
        const cg::AlphaInfo alpha = image->alphaInfo();
        const cg::BitmapInfo order = cg::byteOrderOf(image->bitmapInfo());
        const bool bytesInOrder = order == cg::kBitmapByteOrderDefault || order == cg::kBitmapByteOrder32Big;
        // Without an alpha channel there is nothing to scan; the fourth byte is then filler, whose
        // value must not decide the answer.
        if (alpha == cg::AlphaInfo::None || alpha == cg::AlphaInfo::NoneSkipLast ||
            alpha == cg::AlphaInfo::NoneSkipFirst)
            return false;
        if (alpha != cg::AlphaInfo::Only && (bytesInOrder || order == cg::kBitmapByteOrder32Little)) {
            // Alpha first in the pixel's order is byte 0 in memory, unless the 32-bit words are
            // little-endian.
            const size_t at = cg::isExtraFirst(alpha) == bytesInOrder ? 0 : 3;
            const size_t width = image->width();
            return anyRow(image->height(), [&](size_t row, const std::atomic<bool> &) {
                const uint8_t *p = image->constScanLine(row) + at;
                for (size_t x = 0; x < width; ++x)
                    if (p[4 * x] != 255) return true;
                return false;
            });
        }
    }
    // Whatever the direct scan does not take, such as other depths, a decode array or 16-bit byte
    // orders, is converted by drawing first. A null image ends here too and answers false.
    const auto context = contextFromImage(image);
    return KLCGContextHasAlphaPixels(context);
}

// ---- Not fully transparent ----

bool GVCGImageHasAtLeastOneNotFullyTransparentPixel(const cg::ImageRef &image) {
    // A missing image and an unknown depth both answer true, so false is given only after the
    // pixels have been looked at.
    if (!image) return true;
    switch (depthOf(image->bitsPerComponent(), image->bitmapInfo())) {
    case Depth::D8:
        return GVCGImageHasAtLeastOneNotFullyTransparentPixel8(image);
    case Depth::D16U:
        return GVCGImageHasAtLeastOneNotFullyTransparentPixel16U(image);
    case Depth::D16F:
        return GVCGImageHasAtLeastOneNotFullyTransparentPixel16F(image);
    case Depth::D32F:
        return GVCGImageHasAtLeastOneNotFullyTransparentPixel32F(image);
    default:
        return true;
    }
}

// The integer depths count any alpha other than 0; the unpacked value of a zero component is exactly 0.
bool GVCGImageHasAtLeastOneNotFullyTransparentPixel8(const cg::ImageRef &image) {
    return imageHasVisiblePixel(image, [](float a) { return a != 0.0f; });
}

bool GVCGImageHasAtLeastOneNotFullyTransparentPixel16U(const cg::ImageRef &image) {
    return imageHasVisiblePixel(image, [](float a) { return a != 0.0f; });
}

bool GVCGImageHasAtLeastOneNotFullyTransparentPixel16F(const cg::ImageRef &image) {
    // Differs from the integer depths for negative alphas, which count as transparent here.
    return imageHasVisiblePixel(image, [](float a) { return a > 0.0f; });
}

bool GVCGImageHasAtLeastOneNotFullyTransparentPixel32F(const cg::ImageRef &image) {
    return imageHasVisiblePixel(image, [](float a) { return a > 0.0f; });
}

// ---- Half-light count ----

int64_t GVCountOfPixelsAboveHalfLight(const cg::BitmapContextRef &context) {
    // Returns 0 for an unusable context or an unknown depth, which a caller cannot tell from an
    // image without bright pixels.
    if (!usable(context.get())) return 0;
    switch (depthOf(context.get())) {
    case Depth::D8:
        return GVCountOfPixelsAboveHalfLight8(context);
    case Depth::D16U:
        return GVCountOfPixelsAboveHalfLight16U(context);
    case Depth::D16F:
        return GVCountOfPixelsAboveHalfLight16F(context);
    case Depth::D32F:
        return GVCountOfPixelsAboveHalfLight32(context);
    default:
        return 0;
    }
}

int64_t GVCountOfPixelsAboveHalfLight8(const cg::BitmapContextRef &context) {
    return countAboveHalfLight<Depth8>(context.get());
}

int64_t GVCountOfPixelsAboveHalfLight16U(const cg::BitmapContextRef &context) {
    return countAboveHalfLight<Depth16U>(context.get());
}

int64_t GVCountOfPixelsAboveHalfLight16F(const cg::BitmapContextRef &context) {
    return countAboveHalfLight<Depth16F>(context.get());
}

int64_t GVCountOfPixelsAboveHalfLight32(const cg::BitmapContextRef &context) {
    return countAboveHalfLight<Depth32F>(context.get());
}

// ---- Dump ----

void GVCGContextDump(const cg::BitmapContextRef &context) {
    // The labels say CGImage, but the values are those of the context.
    if (!context) return;
    const cg::BitmapInfo info = context->bitmapInfo();
    const cg::BitmapInfo order = cg::byteOrderOf(info);
    QStringList lines;
    // The empty first line makes the block start on a line of its own in the log.
    lines << QString();
    lines << QStringLiteral("===== <BitmapContext %1> =====").arg(quintptr(context.get()), 0, 16);
    lines << QStringLiteral("CGImageGetHeight: %1").arg(context->height());
    lines << QStringLiteral("CGImageGetWidth:  %1").arg(context->width());
    lines << QStringLiteral("CGImageGetColorSpace: %1")
                 .arg(context->colorSpace() ? context->colorSpace()->debugDescription()
                                            : QStringLiteral("(null)"));
    lines << QStringLiteral("CGImageGetBitsPerPixel:     %1").arg(context->bitsPerPixel());
    lines << QStringLiteral("CGImageGetBitsPerComponent: %1").arg(context->bitsPerComponent());
    lines << QStringLiteral("CGImageGetBytesPerRow:      %1").arg(context->bytesPerRow());
    lines << QStringLiteral("CGImageGetBitmapInfo: 0x%1").arg(hex8(info));
    // The mask lines answer YES when at least one bit under the mask is set; the exact alpha value
    // is printed in hexadecimal further down.
    lines << QStringLiteral("  kCGBitmapAlphaInfoMask     = %1").arg(yesNo(info & cg::kBitmapAlphaInfoMask));
    lines
        << QStringLiteral("  kCGBitmapFloatComponents   = %1").arg(yesNo(info & cg::kBitmapFloatComponents));
    lines << QStringLiteral("  kCGBitmapByteOrderMask     = %1").arg(yesNo(order != 0));
    lines << QStringLiteral("  kCGBitmapByteOrderDefault  = %1")
                 .arg(yesNo(order == cg::kBitmapByteOrderDefault));
    lines << QStringLiteral("  kCGBitmapByteOrder16Little = %1")
                 .arg(yesNo(order == cg::kBitmapByteOrder16Little));
    lines << QStringLiteral("  kCGBitmapByteOrder32Little = %1")
                 .arg(yesNo(order == cg::kBitmapByteOrder32Little));
    lines
        << QStringLiteral("  kCGBitmapByteOrder16Big    = %1").arg(yesNo(order == cg::kBitmapByteOrder16Big));
    lines
        << QStringLiteral("  kCGBitmapByteOrder32Big    = %1").arg(yesNo(order == cg::kBitmapByteOrder32Big));
    lines << QStringLiteral("CGImageGetAlphaInfo: 0x%1").arg(hex8(info & cg::kBitmapAlphaInfoMask));
    // Logged as one message, so that output from other threads does not land between the lines.
    ns::log(lines.join(QLatin1Char('\n')));
}
