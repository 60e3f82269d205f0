// The contiguous fill: a scan-line seed fill. Each seed walks its row left and right over matching
// pixels, marks them in the write mask and leaves one seed for every run of matching, unmarked
// neighbours above and below. A narrow front is worked on the calling thread; once it holds enough
// seeds per worker the seeds are dealt to workers on the shared background pool, which take a seed
// from one another when their own front runs dry.
//
// Marking is idempotent (a pixel only ever becomes white), so workers mark the one write mask
// without a lock; each seed list has its own lock for appends, emptying and stealing. Seed lists grow
// when full, so no seed is ever dropped.

#include "tools/GVSeedFillCPU.h"

#include "filters/GVAlphaOneMaskingOnlyFilter.h"
#include "filters/GVContiguousWandSelectionMaskSmootherFilter.h"
#include "filters/GVNonContiguousWandSelectionMaskFilter.h"
#include "filters/GVSeedToMaskFilter.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLColorAdditions.h"
#include "foundation/KLSystemInformation.h"
#include "layers/GVBitmapLayer.h"
#include "ns/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::atomic<int> workerCountOverride{0};
std::atomic<int> parallelThresholdOverride{0};

struct Seed {
    int64_t x;
    int64_t y;
};

// A small unfair lock: held only for an append, an emptying or a copy of one seed, so waiting spins.
class SpinLock {
public:
    void lock() {
        while (locked_.exchange(true, std::memory_order_acquire))
            while (locked_.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }
    void unlock() { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

// Seeds up to a first capacity, growing past it when needed; the lock guards appends, emptying and
// reads from other workers.
struct SeedList {
    SpinLock lock;
    std::vector<Seed> seeds;
    size_t capacity = 0;
};

// What every scan of one run shares.
struct Run {
    const uint8_t *source = nullptr;
    size_t sourceRowBytes = 0;
    uint8_t *mask = nullptr;
    size_t maskRowBytes = 0;
    int64_t width = 0;
    int64_t height = 0;
    std::atomic<int> growths{0};
    // The columns and memory rows of the marked pixels (empty while minX > maxX).
    std::atomic<int64_t> minX{INT64_MAX}, maxX{-1}, minRow{INT64_MAX}, maxRow{-1};

    static void lower(std::atomic<int64_t> &value, int64_t v) {
        int64_t now = value.load(std::memory_order_relaxed);
        while (v < now && !value.compare_exchange_weak(now, v, std::memory_order_relaxed)) {
        }
    }
    static void raise(std::atomic<int64_t> &value, int64_t v) {
        int64_t now = value.load(std::memory_order_relaxed);
        while (v > now && !value.compare_exchange_weak(now, v, std::memory_order_relaxed)) {
        }
    }
    // A run of marked pixels from x0 to x1 in memory row y.
    void include(int64_t x0, int64_t x1, int64_t y) {
        lower(minX, x0);
        raise(maxX, x1);
        lower(minRow, y);
        raise(maxRow, y);
    }

    std::atomic_ref<uint32_t> maskPixel(int64_t x, int64_t y) const {
        return std::atomic_ref<uint32_t>(
            *reinterpret_cast<uint32_t *>(mask + size_t(y) * maskRowBytes + size_t(x) * 4));
    }
    bool marked(int64_t x, int64_t y) const {
        // Alpha is the fourth byte in memory; a marked pixel is all ones, an unmarked one all zeros.
        return maskPixel(x, y).load(std::memory_order_relaxed) != 0;
    }
    void mark(int64_t x, int64_t y) const { maskPixel(x, y).store(0xFFFFFFFFu, std::memory_order_relaxed); }

    void push(SeedList &list, int64_t x, int64_t y) {
        std::lock_guard guard(list.lock);
        if (list.seeds.size() == list.capacity) {
            // The list grows rather than dropping the seed: the pixels only it reaches would be lost.
            if (growths.fetch_add(1) == 0)
                GVLog(QStringLiteral("RAN OUT OF WORKSPACE ROOM!  Need %1 got %2")
                          .arg(list.seeds.size() + 1)
                          .arg(list.capacity));
            list.capacity *= 2;
            list.seeds.reserve(list.capacity);
        }
        list.seeds.push_back({x, y});
    }
};

// The pixel tests of the three sample depths: exact when the tolerance is 0, else per channel
// between the bounds, alpha included.
struct Match8 {
    uint32_t start = 0;
    bool exact = false;
    uint8_t low[4] = {}, high[4] = {}, span[4] = {};
    Match8(const uint8_t *s, int tolerance) {
        const int t = tolerance & 0xFF;
        std::memcpy(&start, s, 4);
        exact = t == 0;
        for (int c = 0; c < 4; ++c) {
            low[c] = uint8_t(std::max(int(s[c]) - t, 0));
            high[c] = uint8_t(std::min(int(s[c]) + t, 255));
            span[c] = uint8_t(high[c] - low[c]);
        }
    }
    bool operator()(const uint8_t *row, int64_t x) const {
        const uint8_t *p = row + x * 4;
        if (exact) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v == start;
        }
        // Each channel within [low, high]: one unsigned compare per channel, without branches.
        return (uint8_t(p[0] - low[0]) <= span[0]) & (uint8_t(p[1] - low[1]) <= span[1]) &
               (uint8_t(p[2] - low[2]) <= span[2]) & (uint8_t(p[3] - low[3]) <= span[3]);
    }
};

struct Match16 {
    uint64_t start = 0;
    bool exact = false;
    uint16_t low[4] = {}, high[4] = {};
    Match16(const uint8_t *s, int tolerance) {
        const int t = (tolerance * 256) & 0xFFFF;
        std::memcpy(&start, s, 8);
        uint16_t v[4];
        std::memcpy(v, s, 8);
        exact = t == 0;
        for (int c = 0; c < 4; ++c) {
            low[c] = uint16_t(std::max(int(v[c]) - t, 0));
            high[c] = uint16_t(std::min(int(v[c]) + t, 65535));
        }
    }
    bool operator()(const uint8_t *row, int64_t x) const {
        const uint8_t *p = row + x * 8;
        if (exact) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            return v == start;
        }
        uint16_t v[4];
        std::memcpy(v, p, 8);
        return v[0] >= low[0] && v[0] <= high[0] && v[1] >= low[1] && v[1] <= high[1] && v[2] >= low[2] &&
               v[2] <= high[2] && v[3] >= low[3] && v[3] <= high[3];
    }
};

struct Match32 {
    float start[4] = {};
    bool exact = false;
    float low[4] = {}, high[4] = {};
    Match32(const uint8_t *s, int tolerance) {
        const float t = float(tolerance) * 0.00390625f;
        std::memcpy(start, s, 16);
        exact = t < 0.000001f;
        for (int c = 0; c < 4; ++c) {
            low[c] = std::max(start[c] - t, 0.0f);
            high[c] = std::min(start[c] + t, 1.0f);
        }
    }
    bool operator()(const uint8_t *row, int64_t x) const {
        float v[4];
        std::memcpy(v, row + x * 16, 16);
        if (exact) {
            for (int c = 0; c < 4; ++c)
                if (!(std::fabs(v[c] - start[c]) <= 0.000001f)) return false;
            return true;
        }
        for (int c = 0; c < 4; ++c)
            if (!(v[c] >= low[c] && v[c] <= high[c])) return false;
        return true;
    }
};

// Which of the four pixels from x on match, as bits 0 to 3. Eight-bit samples are compared four pixels
// at once: each byte's distance above its low bound, at most the span, in one unsigned compare.
template <class Match> unsigned matchFour(const Match &match, const uint8_t *row, int64_t x) {
    return unsigned(match(row, x)) | unsigned(match(row, x + 1)) << 1 | unsigned(match(row, x + 2)) << 2 |
           unsigned(match(row, x + 3)) << 3;
}
#if defined(__SSE2__)
template <> unsigned matchFour<Match8>(const Match8 &match, const uint8_t *row, int64_t x) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x * 4));
    if (match.exact)
        return unsigned(
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(pixels, _mm_set1_epi32(int(match.start))))));
    uint32_t low, span;
    std::memcpy(&low, match.low, 4);
    std::memcpy(&span, match.span, 4);
    const __m128i distance = _mm_sub_epi8(pixels, _mm_set1_epi32(int(low)));
    const __m128i within = _mm_cmpeq_epi8(_mm_min_epu8(distance, _mm_set1_epi32(int(span))), distance);
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(within, _mm_set1_epi32(-1)))));
}
#endif

// Which of the four mask pixels from x on are unmarked, as bits 0 to 3 (plain reads: for the fill's
// sequential phase, where no other thread writes the mask).
unsigned unmarkedFour(const uint8_t *maskRow, int64_t x) {
#if defined(__SSE2__)
    const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i *>(maskRow + x * 4));
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(marks, _mm_setzero_si128()))));
#else
    uint32_t v[4];
    std::memcpy(v, maskRow + x * 4, 16);
    return unsigned(v[0] == 0) | unsigned(v[1] == 0) << 1 | unsigned(v[2] == 0) << 2 |
           unsigned(v[3] == 0) << 3;
#endif
}

// Scans one seed in the sequential phase, a row's span at a time: the span of matching, unmarked
// pixels through the seed is found four pixels at a time and marked at once, then the rows below
// and above are read over the span four pixels at a time, leaving one seed for each run of matching,
// unmarked pixels there. The same pixels as scanSeed below, with a fraction of its work per pixel.
template <class Match> void scanSpan(Run &run, const Match &match, Seed seed, SeedList &out) {
    const int64_t y = seed.y;
    uint8_t *maskRow = run.mask + size_t(y) * run.maskRowBytes;
    const auto markedAt = [&](const uint8_t *m, int64_t x) {
        uint32_t v;
        std::memcpy(&v, m + x * 4, 4);
        return v != 0;
    };
    if (markedAt(maskRow, seed.x)) return;
    const uint8_t *row = run.source + size_t(y) * run.sourceRowBytes;
    if (!match(row, seed.x)) return;
    // The span: left and right while pixels match and are unmarked.
    int64_t left = seed.x, right = seed.x;
    while (left - 4 >= 0) {
        const unsigned bits = matchFour(match, row, left - 4) & unmarkedFour(maskRow, left - 4);
        if (bits == 0xF) {
            left -= 4;
            continue;
        }
        // The highest clear bit ends the walk.
        int k = 3;
        while (bits & (1u << k))
            --k;
        left -= 3 - k;
        goto leftDone;
    }
    while (left - 1 >= 0 && match(row, left - 1) && !markedAt(maskRow, left - 1))
        --left;
leftDone:
    while (right + 4 < run.width) {
        const unsigned bits = matchFour(match, row, right + 1) & unmarkedFour(maskRow, right + 1);
        if (bits == 0xF) {
            right += 4;
            continue;
        }
        right += std::countr_one(bits);
        goto rightDone;
    }
    while (right + 1 < run.width && match(row, right + 1) && !markedAt(maskRow, right + 1))
        ++right;
rightDone:
    std::memset(maskRow + left * 4, 0xFF, size_t(right - left + 1) * 4);
    run.include(left, right, y);

    // Seeds for the runs of matching, unmarked pixels over the span in the rows below and above.
    for (const int64_t ny : {y - 1, y + 1}) {
        if (ny < 0 || ny >= run.height) continue;
        const uint8_t *neighbour = run.source + size_t(ny) * run.sourceRowBytes;
        const uint8_t *neighbourMask = run.mask + size_t(ny) * run.maskRowBytes;
        bool inRun = false;
        int64_t x = left;
        for (; x + 3 <= right; x += 4) {
            // Unmarked first: behind the fill's front the row is marked already, and reading the
            // mask is cheaper than matching.
            unsigned bits = unmarkedFour(neighbourMask, x);
            if (bits) bits &= matchFour(match, neighbour, x);
            if (bits == 0xF && inRun) continue;
            if (bits == 0 && !inRun) continue;
            for (int k = 0; k < 4; ++k) {
                const bool chosen = bits & (1u << k);
                if (chosen && !inRun) run.push(out, x + k, ny);
                inRun = chosen;
            }
        }
        for (; x <= right; ++x) {
            const bool chosen = !markedAt(neighbourMask, x) && match(neighbour, x);
            if (chosen && !inRun) run.push(out, x, ny);
            inRun = chosen;
        }
    }
}

// Scans one seed: marks the run of matching pixels through it and leaves a seed for every run of
// matching, unmarked pixels in the rows below and above.
template <class Match> void scanSeed(Run &run, const Match &match, Seed seed, SeedList &out) {
    const int64_t y = seed.y;
    if (run.marked(seed.x, y)) return;
    const uint8_t *row = run.source + size_t(y) * run.sourceRowBytes;
    const bool hasBelow = y >= 1;
    const bool hasAbove = y + 1 < run.height;
    const uint8_t *below = hasBelow ? row - run.sourceRowBytes : nullptr;
    const uint8_t *above = hasAbove ? row + run.sourceRowBytes : nullptr;

    // Inlined: it runs once per chosen pixel.
    auto visit = [&](int64_t x, bool &belowMarker, bool &aboveMarker) __attribute__((always_inline)) {
        run.mark(x, y);
        if (hasBelow) {
            if (run.marked(x, y - 1) || !match(below, x))
                belowMarker = false;
            else if (!belowMarker) {
                run.push(out, x, y - 1);
                belowMarker = true;
            }
        }
        if (hasAbove) {
            if (run.marked(x, y + 1) || !match(above, x))
                aboveMarker = false;
            else if (!aboveMarker) {
                run.push(out, x, y + 1);
                aboveMarker = true;
            }
        }
    };
    // A walk also ends at a pixel marked already: whoever marked it walks the rest of that run.
    bool belowMarker = false, aboveMarker = false;
    int64_t left = seed.x + 1, right = seed.x;
    for (int64_t x = seed.x; x >= 0 && match(row, x) && (x == seed.x || !run.marked(x, y)); --x) {
        visit(x, belowMarker, aboveMarker);
        left = x;
    }
    belowMarker = aboveMarker = false;
    for (int64_t x = seed.x + 1; x < run.width && match(row, x) && !run.marked(x, y); ++x) {
        visit(x, belowMarker, aboveMarker);
        right = x;
    }
    if (left <= seed.x) run.include(left, right, y);
}

struct Worker {
    SeedList lists[2];
};

template <class Match> void fill(Run &run, const Match &match, int64_t startX, int64_t startY, int workers) {
    const size_t capacity = std::max<size_t>(100, size_t(run.width) * size_t(run.height) / 16);
    const int threshold = parallelThresholdOverride.load() > 0 ? parallelThresholdOverride.load() : 32;
    SeedList first, second;
    first.capacity = second.capacity = capacity;
    SeedList *current = &first, *next = &second;
    current->seeds.push_back({startX, startY});

    // Sequential phase, while the front is narrow.
    while (!current->seeds.empty() && current->seeds.size() < size_t(threshold) * size_t(workers)) {
        for (const Seed seed : current->seeds)
            scanSpan(run, match, seed, *next);
        std::swap(current, next);
        next->seeds.clear();
    }
    if (current->seeds.empty()) return;

    // Parallel phase: the front is dealt to the workers in turn.
    std::vector<Worker> pool(static_cast<size_t>(workers));
    for (Worker &worker : pool)
        for (SeedList &list : worker.lists) {
            list.capacity = capacity;
            list.seeds.reserve(std::min<size_t>(capacity, current->seeds.size() + 1024));
        }
    for (size_t i = 0; i < current->seeds.size(); ++i)
        pool[i % size_t(workers)].lists[0].seeds.push_back(current->seeds[i]);
    current->seeds = {};
    next->seeds = {};

    ns::dispatchApply(size_t(workers), [&](size_t index) {
        Worker &self = pool[index];
        int cur = 0;
        for (;;) {
            SeedList &scanning = self.lists[cur];
            SeedList &filling = self.lists[1 - cur];
            // Only this worker changes its lists; others only read them under their locks, so the
            // list being scanned (which nothing appends to) is read without its lock.
            for (const Seed seed : scanning.seeds)
                scanSeed(run, match, seed, filling);
            {
                std::lock_guard guard(scanning.lock);
                scanning.seeds.clear();
            }
            bool empty;
            {
                std::lock_guard guard(filling.lock);
                empty = filling.seeds.empty();
            }
            if (empty && workers >= 2) {
                // Borrow the last seed of another worker's first list; it stays there too, and the
                // second scan of it ends at once on the marked pixel. A seed marked already is left:
                // taking it would only spin on work that is done.
                for (int k = 1; k < workers && empty; ++k) {
                    SeedList &other = pool[(index + size_t(k)) % size_t(workers)].lists[0];
                    Seed stolen;
                    {
                        std::lock_guard guard(other.lock);
                        if (other.seeds.empty()) continue;
                        stolen = other.seeds.back();
                    }
                    if (run.marked(stolen.x, stolen.y)) continue;
                    std::lock_guard guard(filling.lock);
                    filling.seeds.push_back(stolen);
                    empty = false;
                }
            }
            if (empty) return;
            cur = 1 - cur;
        }
    });
}

ci::CIImagePtr maskFilter(const ci::CIFilterPtr &filter, const ci::CIImagePtr &input) {
    filter->setValue(QVariant::fromValue(input), ci::kCIInputImageKey);
    return filter->outputImage();
}

} // namespace

GVSeedFillCPU::~GVSeedFillCPU() = default;

void GVSeedFillCPU::install() {
    GVSeedFill::setMaker([] { return std::make_unique<GVSeedFillCPU>(); });
}

int GVSeedFillCPU::workerCount() {
    if (const int forced = workerCountOverride.load(); forced > 0) return forced;
    const int cpus = KLCPUCount();
    return std::max(1, int(std::ceil(0.75 * double(cpus))));
}

void GVSeedFillCPU::setWorkerCountForTesting(int count) {
    workerCountOverride = std::max(0, count);
}

void GVSeedFillCPU::setParallelThresholdForTesting(int seedsPerWorker) {
    parallelThresholdOverride = std::max(0, seedsPerWorker);
}

ci::CIImagePtr GVSeedFillCPU::outputImage() {
    const std::shared_ptr<GVBitmapLayer> layer = sourceLayer();
    if (!layer) return ci::CIImage::emptyImage();
    ci::CIImagePtr image;
    if (tolerance() >= 255) {
        // Everything is chosen: no fill runs.
        GVImageAccumulator::Ptr source = layer->readOnlyAccumulator();
        const QRectF extent = source ? source->extent() : layer->bounds();
        setChangeBounds(extent);
        image = ci::CIImage::imageWithColor(ci::CIColor::whiteColor())->imageByCroppingToRect(extent);
    } else if (nonContiguous()) {
        image = outputImageNonContiguous();
    } else {
        image = seedFillOutputImage();
    }
    if (!image) return ci::CIImage::emptyImage();
    const QPointF delta = layer->drawDelta();
    return image->imageByTranslating(delta.x(), delta.y());
}

ci::CIImagePtr GVSeedFillCPU::seedFillOutputImage() {
    listGrowths_ = 0;
    const std::shared_ptr<GVBitmapLayer> layer = sourceLayer();
    GVImageAccumulator::Ptr source = layer ? layer->readOnlyAccumulator() : nullptr;
    if (!source) {
        setChangeBounds(QRectF());
        return ci::CIImage::emptyImage();
    }
    const QVariantMap options =
        layer->bitmapDocument() ? layer->bitmapDocument()->contextOptions() : QVariantMap();
    if (source->format() == ci::CIFormat::RGBAh) {
        // Half floats are compared as 16-bit integers of a copy made once.
        if (!sixteenBitCopy_) {
            sixteenBitCopy_ = GVImageAccumulator::initWithExtent(source->extent(), ci::CIFormat::RGBA16,
                                                                 source->colorSpace(), options, false);
            if (sixteenBitCopy_) sixteenBitCopy_->setImage(source->image());
        }
        if (sixteenBitCopy_) source = sixteenBitCopy_;
    }
    const cg::BitmapContextRef context = source->drawableContext();
    if (!context) return ci::CIImage::emptyImage();
    const int64_t width = int64_t(context->width());
    const int64_t height = int64_t(context->height());

    if (writeMask_) {
        // The mask is cleared below, over the previous change bounds only.
    } else {
        writeMask_ = GVImageAccumulator::initWithExtent(QRectF(0, 0, double(width), double(height)),
                                                        ci::CIFormat::RGBA8, layer->colorSpace(), options,
                                                        layer->useIOSurface());
        if (!writeMask_) return ci::CIImage::emptyImage();
        writeMask_->setIgnoreTrimOpts(true);
    }

    if (!source->readOnlyLock()) return ci::CIImage::emptyImage();
    QRectF marked;
    {
        GVImageAccumulator::ScopedBuffer mask = writeMask_->getvImageBuffer();
        if (mask.isValid()) {
            Run run;
            run.source = context->constData();
            run.sourceRowBytes = context->bytesPerRow();
            run.mask = mask.data;
            run.maskRowBytes = mask.rowBytes;
            run.width = std::min<int64_t>(width, int64_t(mask.width));
            run.height = std::min<int64_t>(height, int64_t(mask.height));

            // Clear what the previous run marked (rows are stored top-down: y up is memory row h-1-y).
            const QRect previous = GVIntegralRect(changeBounds())
                                       .intersected(QRectF(0, 0, double(run.width), double(run.height)))
                                       .toAlignedRect();
            for (int y = previous.top(); y <= previous.bottom() && !previous.isEmpty(); ++y)
                std::memset(run.mask + size_t(run.height - 1 - y) * run.maskRowBytes +
                                size_t(previous.left()) * 4,
                            0, size_t(previous.width()) * 4);

            const QPointF start = startLocationInSourceLayer();
            const double sx = std::trunc(start.x()), sy = std::trunc(start.y());
            // A start outside the bitmap chooses nothing.
            if (std::isfinite(sx) && std::isfinite(sy) && sx >= 0 && sy >= 0 && sx < double(run.width) &&
                sy < double(run.height)) {
                const int64_t x = int64_t(sx);
                const int64_t row = run.height - 1 - int64_t(sy);
                const uint8_t *startPixel = run.source + size_t(row) * run.sourceRowBytes;
                const int workers = workerCount();
                switch (context->bitsPerComponent()) {
                case 8:
                    fill(run, Match8(startPixel + x * 4, tolerance()), x, row, workers);
                    break;
                case 16:
                    fill(run, Match16(startPixel + x * 8, tolerance()), x, row, workers);
                    break;
                case 32:
                    fill(run, Match32(startPixel + x * 16, tolerance()), x, row, workers);
                    break;
                default:
                    // An unexpected depth matches nothing: the mask stays empty.
                    break;
                }
            }
            listGrowths_ = run.growths.load();
            // The change is where pixels were marked (rows are stored top-down), not the whole mask:
            // the next run clears only that, and the canvas draws only that again.
            if (run.minX <= run.maxX)
                marked = QRectF(double(run.minX), double(run.height - 1 - run.maxRow),
                                double(run.maxX - run.minX + 1), double(run.maxRow - run.minRow + 1));
        }
        // Releasing the buffer gives back the write lock and drops the mask's cached images.
    }
    source->readOnlyUnlock();

    QRectF bounds = marked;
    if (smoothEdges() && !bounds.isEmpty()) bounds = GVExpandRect(bounds, 1);
    setChangeBounds(bounds);

    ci::CIImagePtr image = writeMask_->image();
    if (smoothEdges())
        image = maskFilter(GVContiguousWandSelectionMaskSmootherFilter::filterWithName(),
                           image->imageByCroppingToRect(bounds));
    return maskFilter(GVSeedToMaskFilter::filterWithName(), image);
}

ci::CIImagePtr GVSeedFillCPU::outputImageNonContiguous() {
    const std::shared_ptr<GVBitmapLayer> layer = sourceLayer();
    if (!layer) return ci::CIImage::emptyImage();
    const int t = std::min(tolerance(), 255);
    setTolerance(t);
    const QPointF canvasPoint = layer->translateLayerPointToCanvasPoint(
        QPointF(std::trunc(startLocationInSourceLayer().x()), std::trunc(startLocationInSourceLayer().y())));
    // The start pixel in the layer's own space, matched into the document's space (the same one): the
    // filter compares it with the layer's pixels there. Going through sRGB numbers first would shift
    // them whenever the document has its own profile, and tolerance 0 would then choose nothing.
    const cg::Color color = layer->pixelColorAtCanvasPoint(canvasPoint).value_or(cg::Color::rgb(0, 0, 0, 0));
    const ci::CIColor ciColor = klCIColorWithColorSpace(color, layer->colorSpace());
    ci::CIImagePtr input = layer->CIImageFromUndoContext();
    if (!input) return ci::CIImage::emptyImage();

    auto wand = GVNonContiguousWandSelectionMaskFilter::filterWithName();
    wand->setValue(t, QStringLiteral("inputTolerance"));
    wand->setValue(QVariant::fromValue(ciColor), ci::kCIInputColorKey);
    wand->setValue(QVariant::fromValue(input), ci::kCIInputImageKey);
    const QRectF bounds = input->extent();
    setChangeBounds(bounds);
    ci::CIImagePtr image = wand->outputImage();
    if (!image) return ci::CIImage::emptyImage();
    if (smoothEdges())
        image = maskFilter(GVContiguousWandSelectionMaskSmootherFilter::filterWithName(),
                           image->imageByCroppingToRect(bounds));
    image = maskFilter(GVAlphaOneMaskingOnlyFilter::filterWithName(), image);
    return image ? image->imageByCroppingToRect(bounds) : ci::CIImage::emptyImage();
}
