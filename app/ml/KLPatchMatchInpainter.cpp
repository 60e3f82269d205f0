// The patch-match fill on the processor. Each level keeps its picture as premultiplied floats, two
// copies of the match field (the source-patch centre each target pixel is matched with) and of the
// match distances; every search pass reads the current copies and writes the others, band by band on
// the shared pool. Matches stay at source centres, whose patches hold no hole pixel, so a vote reads
// known (or already filled coarser) colours only.

#include "ml/KLPatchMatchInpainter.h"

#include "ml/KLInpaintError.h"
#include "ns/Dispatch.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

// The working buffers of one pyramid level. The pixel arrays cover the full level, but match
// entries are meaningful only inside the plan's target rectangle.
struct KLPatchMatchInpainter::Level {
    // Borrowed from the pyramid, which must outlive the level and keep its list of levels unmoved.
    const KLInpaintLevel *plan = nullptr;
    int64_t width = 0, height = 0;
    std::vector<float> image;                 // 4 floats per pixel, premultiplied, 0…1
    std::array<std::vector<uint32_t>, 2> nnf; // x | y << 16
    std::array<std::vector<float>, 2> dist;
    // Index of the match and distance copies that hold the latest results; a search pass writes
    // the other pair and then flips it.
    int current = 0;

    // The bounds are tested before the flag because candidates may be negative or beyond the edge,
    // and flag() indexes without a check.
    bool isSource(int64_t x, int64_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height && (plan->flag(x, y) & KLInpaintFlagSource);
    }
    const float *at(int64_t x, int64_t y) const { return image.data() + (y * width + x) * 4; }
    float *at(int64_t x, int64_t y) { return image.data() + (y * width + x) * 4; }
};

namespace {

using Level = KLPatchMatchInpainter::Level;

// Both coordinates must lie in 0…65535, or x would spill into y. For example (3, 2) packs to 2 ·
// 65536 + 3 = 131075.
uint32_t pack(int64_t x, int64_t y) {
    return uint32_t(x) | (uint32_t(y) << 16);
}
int64_t unpackX(uint32_t v) {
    return int64_t(v & 0xFFFF);
}
int64_t unpackY(uint32_t v) {
    return int64_t(v >> 16);
}

// A counter-based random number: the same inputs give the same value on any thread.
uint32_t hash(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Unsigned arithmetic wraps by definition, so overflow is part of the mixing. There is no
    // generator state to share or lock, which keeps the fill independent of how rows are spread
    // over threads.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u);
    for (uint32_t v : {b, c, d}) {
        h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
    }
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
}

// Runs body(y) for every row of the rectangle, in bands on the shared pool.
template <typename Body> void forRows(const KLInpaintRect &rect, const Body &body) {
    // Bodies for different rows may run at the same time, so a body must write nothing that
    // another row reads or writes.
    const int64_t rows = rect.height();
    if (rows <= 0) return;
    // Bands hold about 4096 pixels so that small rows are not dispatched singly. At width 100 a
    // band is 40 rows, and 100 rows make three bands of 40, 40 and 20. Rectangles wider than 4096
    // get one row per band.
    const int64_t band = std::max<int64_t>(1, 4096 / std::max<int64_t>(rect.width(), 1));
    const size_t bands = size_t((rows + band - 1) / band);
    ns::dispatchApply(bands, [&](size_t i) {
        const int64_t y0 = rect.y0 + int64_t(i) * band, y1 = std::min(rect.y1, y0 + band);
        for (int64_t y = y0; y < y1; ++y)
            body(y);
    });
}

// Mean squared difference of the patches around p and q (q a source centre, so its patch lies inside
// the level); the offsets whose pixel around p falls outside the level are left out. Gives up early,
// with a value above `limit`, once the patch cannot beat it.
float patchDistance(const Level &level, int64_t px, int64_t py, int64_t qx, int64_t qy, int64_t r,
                    float limit) {
    const int64_t side = 2 * r + 1;
    // The limit is a mean, so it is scaled to a sum over the full patch: 0.02 with 49 pixels gives
    // 0.98. For a patch cut by the edge this bound is looser than necessary, which can delay
    // giving up but not reject a better patch. The largest float as limit overflows to infinity
    // and turns the early exit off.
    const float bound = limit * float(side * side);
    float sum = 0;
    int count = 0;
    for (int64_t dy = -r; dy <= r; ++dy) {
        const int64_t ay = py + dy;
        if (ay < 0 || ay >= level.height) continue;
        for (int64_t dx = -r; dx <= r; ++dx) {
            const int64_t ax = px + dx;
            if (ax < 0 || ax >= level.width) continue;
            const float *a = level.at(ax, ay);
            const float *b = level.at(qx + dx, qy + dy);
            for (int c = 0; c < 4; ++c) {
                const float d = a[c] - b[c];
                sum += d * d;
            }
            // Counts pixels, not channels, so the result is the squared difference summed over
            // four channels and averaged per pixel.
            ++count;
        }
        // Tested once per row to keep the inner loop simple. The returned maximum cannot be below
        // the limit, so the caller's comparison rejects the candidate.
        if (sum > bound) return std::numeric_limits<float>::max();
    }
    return count ? sum / float(count) : 0;
}

// The source count must not be zero; the pyramid refuses to build a level without sources. The
// salt separates the draws of different callers, which would otherwise pick the same source for
// the same pixel and seed.
uint32_t randomSource(const KLInpaintLevel &plan, uint32_t seed, uint32_t salt, int64_t x, int64_t y) {
    const uint64_t i = hash(seed, salt, uint32_t(x), uint32_t(y)) % plan.validCount;
    return pack(plan.validList[i * 2], plan.validList[i * 2 + 1]);
}

// Sets matches only. Their distances are not valid until computeDistance() has run.
void initRandom(Level &level, uint32_t seed) {
    const KLInpaintLevel &plan = *level.plan;
    forRows(plan.targetRect, [&](int64_t y) {
        for (int64_t x = plan.targetRect.x0; x < plan.targetRect.x1; ++x)
            level.nnf[level.current][size_t(y * level.width + x)] = randomSource(plan, seed, 0x1217u, x, y);
    });
}

// Rates the current matches afresh against the present picture. It has to run after a vote,
// because new hole colours make the stored distances stale and searchPass() would compare its
// candidates with outdated values.
void computeDistance(Level &level, int64_t r) {
    const KLInpaintLevel &plan = *level.plan;
    auto &nnf = level.nnf[level.current];
    auto &dist = level.dist[level.current];
    forRows(plan.targetRect, [&](int64_t y) {
        for (int64_t x = plan.targetRect.x0; x < plan.targetRect.x1; ++x) {
            const uint32_t m = nnf[size_t(y * level.width + x)];
            dist[size_t(y * level.width + x)] =
                patchDistance(level, x, y, unpackX(m), unpackY(m), r, std::numeric_limits<float>::max());
        }
    });
}

// One pass: each target pixel keeps the better of its match and the candidates; read from the current
// copies, written to the others, then the copies swap.
template <typename Candidates> void searchPass(Level &level, int64_t r, const Candidates &candidates) {
    // Because rows read the old copies and write the new ones, the result does not depend on the
    // order in which bands run. The references are bound before the flip at the end and must not
    // be used after it.
    const KLInpaintLevel &plan = *level.plan;
    const auto &nnfIn = level.nnf[level.current];
    const auto &distIn = level.dist[level.current];
    auto &nnfOut = level.nnf[1 - level.current];
    auto &distOut = level.dist[1 - level.current];
    forRows(plan.targetRect, [&](int64_t y) {
        for (int64_t x = plan.targetRect.x0; x < plan.targetRect.x1; ++x) {
            const size_t i = size_t(y * level.width + x);
            // Starting from the existing match means a pass can never leave a pixel with a worse
            // distance than it had.
            uint32_t best = nnfIn[i];
            float bestDistance = distIn[i];
            candidates(x, y, nnfIn, [&](int64_t cx, int64_t cy) {
                // This filter keeps matches at source centres, so the callers may offer any
                // position, including ones outside the level.
                if (!level.isSource(cx, cy)) return;
                const uint32_t candidate = pack(cx, cy);
                if (candidate == best) return;
                const float d = patchDistance(level, x, y, cx, cy, r, bestDistance);
                // The running best also serves as the limit, so later candidates are abandoned
                // sooner. The comparison is strict: on a tie the earlier match stays.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = candidate;
                }
            });
            // Written even when nothing improved, since this copy becomes the current one and
            // would otherwise hold matches from two passes ago.
            nnfOut[i] = best;
            distOut[i] = bestDistance;
        }
    });
    // Flipped after the rows have been processed, as they still read through the old index's
    // copies.
    level.current = 1 - level.current;
}

// Offers each pixel the matches of four neighbours at distance step, shifted so that the two
// patches keep their relative position. This spreads a good match across coherent areas.
void propagate(Level &level, int64_t r, int64_t step) {
    const KLInpaintRect target = level.plan->targetRect;
    const int64_t width = level.width;
    searchPass(level, r, [&](int64_t x, int64_t y, const std::vector<uint32_t> &nnf, const auto &offer) {
        const int64_t around[4][2] = {{-step, 0}, {step, 0}, {0, -step}, {0, step}};
        for (const auto &d : around) {
            const int64_t nx = x + d[0], ny = y + d[1];
            // Pixels outside the target rectangle have no meaningful match to pass on.
            if (nx < target.x0 || ny < target.y0 || nx >= target.x1 || ny >= target.y1) continue;
            const uint32_t m = nnf[size_t(ny * width + nx)];
            // With step 4, pixel (20, 10) looks at its neighbour (24, 10); if that is matched with
            // (60, 33), the candidate is (56, 33).
            offer(unpackX(m) - d[0], unpackY(m) - d[1]);
        }
    });
}

// Tries random positions around the present match in shrinking squares, which lets a pixel leave a
// poor match that its neighbours share.
void randomSearch(Level &level, int64_t r, uint32_t seed, uint32_t round) {
    const int64_t width = level.width;
    const int64_t largest = std::max(level.width, level.height);
    searchPass(level, r, [&](int64_t x, int64_t y, const std::vector<uint32_t> &nnf, const auto &offer) {
        // The centre is the match from before this pass and does not move when one of the draws
        // below wins.
        const uint32_t m = nnf[size_t(y * width + x)];
        uint32_t n = 0;
        // For a longer side of 100 the radii are 100, 50, 25, 12, 6, 3 and 1, so seven candidates
        // are offered.
        for (int64_t radius = largest; radius >= 1; radius /= 2, ++n) {
            // Each round owns 64 numbers, so draws of different rounds do not share a salt while n
            // stays below 64; a side of 16384 needs 15.
            const uint32_t h = hash(seed, round * 64 + n, uint32_t(x), uint32_t(y));
            const int64_t span = 2 * radius + 1;
            // One hash supplies both offsets, its remainder for x and its upper half for y. With
            // radius 3 the span is 7, and the remainder 0…6 less 3 gives −3…3.
            offer(unpackX(m) + int64_t(h % uint32_t(span)) - radius,
                  unpackY(m) + int64_t((h >> 16) % uint32_t(span)) - radius);
        }
    });
}

// The weighting value of the votes: the mean match distance of the hole pixels (0 gives equal
// weights).
float reduceDistance(const Level &level) {
    // Runs on one thread, so the floating-point sum is added in a fixed order and repeats exactly.
    const KLInpaintLevel &plan = *level.plan;
    const auto &dist = level.dist[level.current];
    double sum = 0;
    int64_t count = 0;
    for (int64_t y = plan.holeRect.y0; y < plan.holeRect.y1; ++y)
        for (int64_t x = plan.holeRect.x0; x < plan.holeRect.x1; ++x)
            if (plan.flag(x, y) & KLInpaintFlagHole) {
                const float d = dist[size_t(y * level.width + x)];
                // The largest float marks a distance that was not measured; one such entry would
                // swamp the mean.
                if (d < std::numeric_limits<float>::max()) {
                    sum += d;
                    ++count;
                }
            }
    return count ? float(sum / double(count)) : 0.f;
}

// New colours for the hole pixels: every target pixel whose patch covers a hole pixel places the
// source pixel its match puts there, weighted by how well the patch matches.
void vote(Level &level, int64_t r, float sigma) {
    // Writes hole pixels in place while other rows are being voted on. That works because the
    // colours read lie in source patches, which contain no hole pixel, so no row reads what
    // another writes.
    const KLInpaintLevel &plan = *level.plan;
    const auto &nnf = level.nnf[level.current];
    const auto &dist = level.dist[level.current];
    const KLInpaintRect target = plan.targetRect;
    forRows(plan.holeRect, [&](int64_t y) {
        for (int64_t x = plan.holeRect.x0; x < plan.holeRect.x1; ++x) {
            // The hole's bounding rectangle also contains known pixels; their colours stay as they
            // are.
            if (!(plan.flag(x, y) & KLInpaintFlagHole)) continue;
            double acc[4] = {0, 0, 0, 0}, plain[4] = {0, 0, 0, 0};
            double weights = 0;
            int votes = 0;
            // The patches covering (x, y) are those centred within r of it, limited to the target
            // rectangle where matches exist.
            for (int64_t py = std::max(y - r, target.y0); py <= std::min(y + r, target.y1 - 1); ++py)
                for (int64_t px = std::max(x - r, target.x0); px <= std::min(x + r, target.x1 - 1); ++px) {
                    const size_t i = size_t(py * level.width + px);
                    const uint32_t m = nnf[i];
                    // The source pixel at the same place within the patch: for hole pixel (20,
                    // 10), a patch centred at (18, 11) and matched with (60, 33) contributes the
                    // colour at (62, 32).
                    const float *s = level.at(unpackX(m) + (x - px), unpackY(m) + (y - py));
                    // The weight falls with distance relative to the mean: 1 for a perfect match,
                    // about 0.61 at a distance of sigma and 0.37 at twice that. A sigma of 0 would
                    // divide by zero, so it selects equal weights.
                    const double w = sigma > 0 ? std::exp(-double(dist[i]) / (2.0 * double(sigma))) : 1.0;
                    for (int c = 0; c < 4; ++c) {
                        acc[c] += w * s[c];
                        plain[c] += s[c];
                    }
                    weights += w;
                    ++votes;
                }
            if (!votes) continue;
            float *out = level.at(x, y);
            // Every weight can underflow when all matches are poor: equal weights then.
            const bool weighted = weights > 1e-30;
            for (int c = 0; c < 4; ++c)
                out[c] = float(weighted ? acc[c] / weights : plain[c] / votes);
        }
    });
}

// The coarser picture: each pixel the mean of the known finer pixels under it (of all of them when
// none is known; the fill replaces those).
void downsampleImage(const Level &finer, Level &coarser) {
    // Reads the finer level's finished picture, so levels have to be reduced from fine to coarse.
    forRows(KLInpaintRect::make(0, 0, coarser.width, coarser.height), [&](int64_t y) {
        for (int64_t x = 0; x < coarser.width; ++x) {
            float known[4] = {0, 0, 0, 0}, all[4] = {0, 0, 0, 0};
            int knownCount = 0, allCount = 0;
            // The upper limits cover odd sizes: in a level 5 pixels wide, coarse column 2 has only
            // fine column 4 beneath it.
            for (int64_t fy = 2 * y; fy < std::min(2 * y + 2, finer.height); ++fy)
                for (int64_t fx = 2 * x; fx < std::min(2 * x + 2, finer.width); ++fx) {
                    const float *p = finer.at(fx, fy);
                    const bool hole = finer.plan->flag(fx, fy) & KLInpaintFlagHole;
                    for (int c = 0; c < 4; ++c) {
                        all[c] += p[c];
                        if (!hole) known[c] += p[c];
                    }
                    ++allCount;
                    knownCount += !hole;
                }
            float *out = coarser.at(x, y);
            // Hole colours must not bleed into the coarser picture: with one hole pixel and three
            // known ones beneath it, a coarse pixel is the sum of the three divided by 3. The plan
            // still flags that coarse pixel as a hole.
            for (int c = 0; c < 4; ++c)
                out[c] = knownCount ? known[c] / float(knownCount) : all[c] / float(std::max(allCount, 1));
        }
    });
}

// Carries the matches of the next coarser level over as starting points, so the coarse structure
// is kept and the search refines it. Distances are not carried over, because they belong to
// another picture.
void upsampleNNF(const Level &coarser, Level &level, uint32_t seed) {
    const KLInpaintLevel &plan = *level.plan;
    const KLInpaintRect coarseTarget = coarser.plan->targetRect;
    const auto &coarseNNF = coarser.nnf[coarser.current];
    auto &nnf = level.nnf[level.current];
    forRows(plan.targetRect, [&](int64_t y) {
        for (int64_t x = plan.targetRect.x0; x < plan.targetRect.x1; ++x) {
            const int64_t cx = x / 2, cy = y / 2;
            uint32_t chosen = 0;
            bool found = false;
            // Coarse entries outside the coarse target rectangle were never matched and hold no
            // usable value.
            if (cx >= coarseTarget.x0 && cy >= coarseTarget.y0 && cx < coarseTarget.x1 &&
                cy < coarseTarget.y1) {
                const uint32_t m = coarseNNF[size_t(cy * coarser.width + cx)];
                // The first candidate keeps the pixel's place within its 2×2 block. Fine pixel
                // (41, 21) reads coarse (20, 10); if that is matched with (30, 16), the candidates
                // are (61, 33) and then (60, 32).
                const int64_t candidates[2][2] = {{2 * unpackX(m) + (x & 1), 2 * unpackY(m) + (y & 1)},
                                                  {2 * unpackX(m), 2 * unpackY(m)}};
                for (const auto &c : candidates)
                    if (!found && level.isSource(c[0], c[1])) {
                        chosen = pack(c[0], c[1]);
                        found = true;
                    }
            }
            // A coarse match that lands on no source centre here: a random source instead.
            nnf[size_t(y * level.width + x)] = found ? chosen : randomSource(plan, seed, 0x5EEDu, x, y);
        }
    });
}

} // namespace

// Always hands back an inpainter; the error argument is ignored.
std::unique_ptr<KLPatchMatchInpainter> KLPatchMatchInpainter::create(ns::Error *) {
    return std::unique_ptr<KLPatchMatchInpainter>(new KLPatchMatchInpainter());
}

// Gives the coarsest hole its first colours by growing inwards from the rim: in each round,
// unknown pixels with known neighbours take their mean. The first patch distances compare these
// colours, so this must run before the coarsest level is searched.
void KLPatchMatchInpainter::fillCoarsestLevel(Level &level) {
    const int64_t w = level.width, h = level.height;
    std::vector<uint8_t> known(size_t(w * h));
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            known[size_t(y * w + x)] = !(level.plan->flag(x, y) & KLInpaintFlagHole);
    for (;;) {
        // Pixels filled in this round count as known only in the next, so the result does not lean
        // towards the scan direction. A 5×5 hole surrounded by known pixels closes in three rounds
        // of 16, 8 and 1 pixels.
        std::vector<uint8_t> next = known;
        bool filled = false, unknownLeft = false;
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) {
                if (known[size_t(y * w + x)]) continue;
                float sum[4] = {0, 0, 0, 0};
                int count = 0;
                for (int64_t ny = std::max<int64_t>(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
                    for (int64_t nx = std::max<int64_t>(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx)
                        if (known[size_t(ny * w + nx)]) {
                            const float *p = level.at(nx, ny);
                            for (int c = 0; c < 4; ++c)
                                sum[c] += p[c];
                            ++count;
                        }
                if (!count) {
                    unknownLeft = true;
                    continue;
                }
                float *out = level.at(x, y);
                for (int c = 0; c < 4; ++c)
                    out[c] = sum[c] / float(count);
                next[size_t(y * w + x)] = 1;
                filled = true;
            }
        known.swap(next);
        // Ends when nothing is left to fill, or when a round filled nothing, which would otherwise
        // repeat forever.
        if (!filled || !unknownLeft) break;
    }
}

// Alternates spreading known good matches with random trials. Each propagate() and randomSearch()
// call is one pass that flips the copies, so the next one builds on its result.
void KLPatchMatchInpainter::search(Level &level, const KLInpaintOptions &options) {
    const int64_t r = options.patchRadius();
    for (int64_t round = 0; round < options.searchIterations; ++round) {
        // Long steps come first to carry a match far across the hole, then shorter ones fill the
        // gaps between.
        for (int64_t step : {8, 4, 2, 1})
            propagate(level, r, step);
        // The counter runs on across rounds, iterations and levels, so a repeated search of the
        // same pixel draws new offsets.
        randomSearch(level, r, options.seed, roundCounter_++);
    }
}

// Alternates between finding matches for the present colours and repainting the hole from those
// matches. Levels must be run from the coarsest to the finest, since the coarser one supplies the
// starting matches.
void KLPatchMatchInpainter::runLevel(Level &level, size_t index, Level *coarser,
                                     const KLInpaintOptions &options) {
    QElapsedTimer timer;
    timer.start();
    const int64_t r = options.patchRadius();
    if (coarser) {
        upsampleNNF(*coarser, level, options.seed);
        computeDistance(level, r);
        // The hole needs colours at this resolution before matches can be rated, so the
        // carried-over matches paint it once with equal weights.
        vote(level, r, 0);
    } else {
        // The coarsest level already has hole colours from fillCoarsestLevel() and lacks only
        // matches.
        initRandom(level, options.seed);
    }
    // Index 0 is the finest level, where a round costs the most; with the default of 4 iterations
    // it runs 2. The cap also applies when the pyramid has just one level.
    const int64_t iterations = index == 0 ? std::min<int64_t>(2, options.emIterations) : options.emIterations;
    for (int64_t i = 0; i < iterations; ++i) {
        // The preceding vote changed the hole colours, so the distances are measured again before
        // candidates compete with them.
        computeDistance(level, r);
        search(level, options);
        // The mean is taken after the search and from the same matches that vote, so the weights
        // adapt to how well this level matches overall.
        vote(level, r, reduceDistance(level));
    }
    if (options.verbose)
        std::fprintf(stderr, "level %ld: %ldx%ld, hole %ldx%ld, %ld iterations, %.1f ms\n", long(index),
                     long(level.width), long(level.height), long(level.plan->holeRect.width()),
                     long(level.plan->holeRect.height()), long(iterations),
                     double(timer.nsecsElapsed()) / 1e6);
}

// Writes the filled hole pixels back into the picture as bytes and records the rectangle that
// really changed. Known pixels are skipped, so they keep their exact original bytes.
void KLPatchMatchInpainter::compositeLevel(const Level &level, KLRGBA8Image &into,
                                           const KLInpaintRect &crop) {
    // Starts inverted, so that no change at all produces the empty rectangle.
    int64_t x0 = into.width, y0 = into.height, x1 = 0, y1 = 0;
    for (int64_t y = 0; y < level.height; ++y)
        for (int64_t x = 0; x < level.width; ++x) {
            if (!(level.plan->flag(x, y) & KLInpaintFlagHole)) continue;
            const float *v = level.at(x, y);
            const float alpha = std::clamp(v[3], 0.f, 1.f);
            uint8_t bytes[4];
            // Premultiplied colour may not exceed its alpha, so it is capped there before
            // rounding: colour 0.6 with alpha 0.5 is stored as 128, equal to the alpha byte.
            for (int c = 0; c < 3; ++c)
                bytes[c] = uint8_t(std::lround(std::min(alpha, std::max(v[c], 0.f)) * 255.f));
            bytes[3] = uint8_t(std::lround(alpha * 255.f));
            uint8_t *out = into.pixel(crop.x0 + x, crop.y0 + y);
            // A hole pixel whose new bytes equal the old ones does not widen the changed
            // rectangle.
            if (std::equal(bytes, bytes + 4, out)) continue;
            std::copy_n(bytes, 4, out);
            x0 = std::min(x0, crop.x0 + x);
            y0 = std::min(y0, crop.y0 + y);
            x1 = std::max(x1, crop.x0 + x + 1);
            y1 = std::max(y1, crop.y0 + y + 1);
        }
    changedRect_ = KLInpaintRect::make(x0, y0, x1, y1);
    // The floating-point bounds count from the bottom edge, unlike the pixel rectangle: in a
    // picture 100 high, rows 10 to 30 become y 70 with height 20. Without a change they keep the
    // null value set by inpaint().
    if (!changedRect_.isEmpty())
        changedBounds_ = QRectF(double(changedRect_.x0), double(into.height - changedRect_.y1),
                                double(changedRect_.width()), double(changedRect_.height()));
}

// Runs the whole fill: plan, load the finest level, reduce it, fill the coarsest hole, refine
// level by level and composite. The result is assigned at the very end, so a failure leaves it
// untouched.
bool KLPatchMatchInpainter::inpaint(const KLRGBA8Image &picture, const QByteArray &holeMap,
                                    const KLInpaintOptions &options, KLRGBA8Image *result, ns::Error *error) {
    // Cleared before the first check, so a failed call does not report the changes of an earlier
    // one.
    changedBounds_ = QRectF();
    changedRect_ = {};
    if (!options.validate(error)) return false;
    // Also catches the empty map that a null or undrawable mask produces for a picture with
    // pixels.
    if (holeMap.size() != qsizetype(picture.width * picture.height))
        return ns::fail(error, KLInpaintError(KLInpaintErrorSizeMismatch,
                                              QStringLiteral("The hole map does not have the image's size")));
    KLInpaintPyramid pyramid;
    if (!KLInpaintPyramid::pyramidWithHoleMap(holeMap, picture.width, picture.height, options,
                                              kMaximumDimension, &pyramid, error))
        return false;
    KLRGBA8Image out = picture;
    // Nothing to fill counts as success, with an unchanged copy as the result.
    if (pyramid.isEmpty) {
        if (result) *result = std::move(out);
        return true;
    }

    // Sized once and not resized later, as runLevel() receives pointers to neighbouring entries.
    // The levels point into the pyramid declared above, which lives until the function returns.
    std::vector<Level> levels(pyramid.levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        Level &level = levels[i];
        level.plan = &pyramid.levels[i];
        level.width = level.plan->width;
        level.height = level.plan->height;
        const size_t n = size_t(level.width * level.height);
        level.image.assign(n * 4, 0.f);
        for (auto &copy : level.nnf)
            copy.assign(n, 0);
        // The largest float stands for a distance not yet measured.
        for (auto &copy : level.dist)
            copy.assign(n, std::numeric_limits<float>::max());
    }
    const KLInpaintRect crop = pyramid.cropRect;
    for (int64_t y = 0; y < crop.height(); ++y)
        for (int64_t x = 0; x < crop.width(); ++x) {
            const uint8_t *p = picture.pixel(crop.x0 + x, crop.y0 + y);
            float *v = levels[0].at(x, y);
            for (int c = 0; c < 4; ++c)
                v[c] = float(p[c]) / 255.f;
        }
    // Level i reads level i − 1, so the order is fixed. The coarsest hole is filled afterwards,
    // because reducing would overwrite its colours.
    for (size_t i = 1; i < levels.size(); ++i)
        downsampleImage(levels[i - 1], levels[i]);
    fillCoarsestLevel(levels.back());

    // Restarting the count makes a second call with the same input and seed draw the same random
    // numbers.
    roundCounter_ = 0;
    // Counts down with an unsigned index: three levels run as 2, 1, 0, and the first of them
    // receives no coarser level.
    for (size_t i = levels.size(); i-- > 0;)
        runLevel(levels[i], i, i + 1 < levels.size() ? &levels[i + 1] : nullptr, options);
    compositeLevel(levels[0], out, crop);
    if (result) *result = std::move(out);
    return true;
}

// The before pointer is required, whereas after may be null. Once the sizes agree, before is
// filled in even if the fill itself then fails.
bool KLPatchMatchInpainter::inpaintPictures(const cg::ImageRef &image, const cg::ImageRef &mask,
                                            const KLInpaintOptions &options, KLRGBA8Image *before,
                                            KLRGBA8Image *after, ns::Error *error) {
    changedBounds_ = QRectF();
    changedRect_ = {};
    if (!options.validate(error)) return false;
    // A missing picture is reported through the same error as a size mismatch, with its size given
    // as 0x0.
    if (!image || !mask || image->width() != mask->width() || image->height() != mask->height())
        return ns::fail(error, KLInpaintError(KLInpaintErrorSizeMismatch,
                                              QStringLiteral("The mask is %1x%2 but the image is %3x%4")
                                                  .arg(mask ? mask->width() : 0)
                                                  .arg(mask ? mask->height() : 0)
                                                  .arg(image ? image->width() : 0)
                                                  .arg(image ? image->height() : 0)));
    *before = KLImageFromCGImage(image);
    return inpaint(*before, KLHoleMapFromCGImage(mask), options, after, error);
}

cg::ImageRef KLPatchMatchInpainter::inpaintImage(const cg::ImageRef &image, const cg::ImageRef &mask,
                                                 const KLInpaintOptions &options, ns::Error *error) {
    KLRGBA8Image picture, filled;
    if (!inpaintPictures(image, mask, options, &picture, &filled, error)) return nullptr;
    cg::ImageRef result = KLCreateCGImageFromRGBA8(filled);
    // The fill succeeded but no image is delivered, so the recorded changes are dropped to match
    // the null result.
    if (!result) {
        changedBounds_ = QRectF();
        changedRect_ = {};
        ns::fail(error, KLInpaintError(KLInpaintErrorResources,
                                       QStringLiteral("Could not create the output image")));
    }
    return result;
}
