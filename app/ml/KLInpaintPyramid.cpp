// Planning a fill: the hole is grown, the working area is the hole with a margin of known pixels, and
// the working area is halved until the hole fits in two patches or the level becomes too small to
// hold patches around it.

#include "ml/KLInpaintPyramid.h"

#include "foundation/GVLog.h"
#include "ml/KLInpaintError.h"

#include <algorithm>

// Computes the flags first and derives the rest from them and the map. The source centres are
// collected by walking the flags row by row, so their order depends on the map and radius alone,
// which a seeded random choice by index relies on.
KLInpaintLevel KLInpaintLevel::levelWithHoleMap(const QByteArray &map, int64_t width, int64_t height,
                                                int64_t radius) {
    KLInpaintLevel level;
    level.width = width;
    level.height = height;
    level.flags = QByteArray(qsizetype(width * height), '\0');
    const auto *holes = reinterpret_cast<const uint8_t *>(map.constData());
    auto *flags = reinterpret_cast<uint8_t *>(level.flags.data());
    KLComputeLevelFlags(holes, width, height, radius, flags);
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
            if (flags[y * width + x] & KLInpaintFlagSource) {
                // Centre number i occupies entries 2i and 2i + 1, x before y. Coordinates must fit
                // 16 bits, or the cast would silently wrap.
                level.validList.push_back(uint16_t(x));
                level.validList.push_back(uint16_t(y));
            }
    level.validCount = level.validList.size() / 2;
    level.holeRect = KLHoleBounds(holes, width, height);
    // A patch reaches radius pixels from its centre, so a centre farther from the hole bounds than
    // that cannot cover a hole pixel.
    level.targetRect = level.holeRect.grownAndClamped(radius, width, height);
    return level;
}

// Works on a local plan and hands it over only on success, so a failure leaves the caller's
// pyramid as it was.
bool KLInpaintPyramid::pyramidWithHoleMap(const QByteArray &map, int64_t width, int64_t height,
                                          const KLInpaintOptions &options, int64_t maxDimension,
                                          KLInpaintPyramid *pyramid, ns::Error *error) {
    if (!options.validate(error)) return false;
    KLInpaintPyramid result;
    // Growing reaches maskGrow pixels past the hole, so it runs on the hole's bounds with that margin
    // only (the same map as growing the whole picture's, at the cost of the hole's area).
    const KLInpaintRect bounds = KLHoleBounds(map, width, height);
    const KLInpaintRect reach = bounds.grownAndClamped(std::max<int64_t>(options.maskGrow, 0), width, height);
    const QByteArray grown =
        KLGrowHoleMap(KLCropHoleMap(map, width, reach), reach.width(), reach.height(), options.maskGrow);
    const KLInpaintRect grownBounds = KLHoleBounds(grown, reach.width(), reach.height());
    // Without holes the rectangles above are empty too, and the plan is returned with isEmpty
    // still true.
    if (grownBounds.isEmpty()) {
        if (pyramid) *pyramid = std::move(result);
        return true;
    }
    // The grown bounds are relative to the reach rectangle; adding its origin brings them back to
    // picture coordinates.
    const KLInpaintRect hole = KLInpaintRect::make(reach.x0 + grownBounds.x0, reach.y0 + grownBounds.y0,
                                                   reach.x0 + grownBounds.x1, reach.y0 + grownBounds.y1);
    // The margin is at least the hole's longer side, so a big hole gets proportionally more
    // material to copy from. A 200×50 hole with a least padding of 64 is padded by 200, giving
    // 600×450 unless the picture's edges cut it.
    const int64_t pad = std::max(options.minPadding, std::max(hole.width(), hole.height()));
    result.cropRect = hole.grownAndClamped(pad, width, height);
    if (result.cropRect.width() > maxDimension || result.cropRect.height() > maxDimension)
        return ns::fail(error,
                        KLInpaintError(KLInpaintErrorTooLarge,
                                       QStringLiteral("The %1x%2 working area around the mask is "
                                                      "larger than the GPU limit of %3 pixels per side")
                                           .arg(result.cropRect.width())
                                           .arg(result.cropRect.height())
                                           .arg(maxDimension)));
    // The grown hole placed in the working area (which holds all of it).
    const KLInpaintRect crop = result.cropRect;
    QByteArray level(qsizetype(crop.width() * crop.height()), '\0');
    // Moves each grown hole pixel from reach coordinates through picture coordinates to
    // working-area coordinates.
    for (int64_t y = 0; y < reach.height(); ++y)
        for (int64_t x = 0; x < reach.width(); ++x)
            if (grown[qsizetype(y * reach.width() + x)])
                level[qsizetype((reach.y0 + y - crop.y0) * crop.width() + reach.x0 + x - crop.x0)] = 1;
    int64_t w = result.cropRect.width(), h = result.cropRect.height();
    const int64_t radius = options.patchRadius();
    for (;;) {
        KLInpaintLevel built = KLInpaintLevel::levelWithHoleMap(level, w, h, radius);
        // A level without sources fails the whole plan, even a coarse one, since matches are drawn
        // by taking a number modulo the source count.
        if (built.validCount == 0) {
            GVLog(QStringLiteral("There are no usable source patches around the hole at pyramid level %1 "
                                 "(%2x%3). Try a smaller mask.")
                      .arg(result.levels.size())
                      .arg(w)
                      .arg(h));
            return ns::fail(error, KLInpaintError(KLInpaintErrorNoSources,
                                                  QStringLiteral("There are no usable source patches. Try "
                                                                 "a smaller mask.")));
        }
        // Copied before the level is moved into the list, as the stop test still needs it.
        const KLInpaintRect levelHole = built.holeRect;
        result.levels.push_back(std::move(built));
        // With patch size 7 the halving ends once the hole is at most 14 pixels on its longer side
        // or the level at most 28 on its shorter one. A hole 100 pixels square in the middle of a
        // 300×300 area measures 100, 50, 25 and then 13, which gives four levels.
        if (2 * options.patchSize >= std::max(levelHole.width(), levelHole.height()) ||
            4 * options.patchSize >= std::min(w, h))
            break;
        int64_t nw = 0, nh = 0;
        // Halves the already grown map, so the growth is applied once at full size and not again
        // per level.
        level = KLDownsampleHoleMap(level, w, h, &nw, &nh);
        w = nw;
        h = nh;
    }
    result.isEmpty = false;
    if (pyramid) *pyramid = std::move(result);
    return true;
}
