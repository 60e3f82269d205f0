#pragma once

#include "ml/KLInpaintHoleMap.h"
#include "ml/KLInpaintOptions.h"

#include <QByteArray>
#include <vector>

// One resolution level of a fill: its flags (see KLInpaintFlag), the source-patch centres in row-major
// order from the top row, and the rectangles of the hole and of the pixels whose patches touch it.
// Built once, read only afterwards.
struct KLInpaintLevel {
    int64_t width = 0, height = 0;
    QByteArray flags;
    // One entry per source centre: x and y (16-bit, which the largest side of 16384 keeps in range).
    std::vector<uint16_t> validList;
    uint64_t validCount = 0;
    KLInpaintRect holeRect;   // bounds of the hole pixels; empty without a hole
    KLInpaintRect targetRect; // holeRect grown by the patch radius, clamped; empty without a hole

    static KLInpaintLevel levelWithHoleMap(const QByteArray &map, int64_t width, int64_t height,
                                           int64_t radius);
    uint8_t flag(int64_t x, int64_t y) const { return uint8_t(flags[qsizetype(y * width + x)]); }
};

// The plan of a fill: the working area around the grown hole and its levels, finest first, each
// further level half the size (rounded up) of the one before.
struct KLInpaintPyramid {
    bool isEmpty = true;
    std::vector<KLInpaintLevel> levels;
    KLInpaintRect cropRect; // in picture coordinates; the finest level covers exactly this

    // The pyramid of a picture's hole map (width × height), or false with the error set: code 5 for
    // invalid options, 3 for a working area larger than maxDimension on a side, 2 for a level without
    // source centres. A map without hole pixels gives an empty pyramid, no failure.
    static bool pyramidWithHoleMap(const QByteArray &map, int64_t width, int64_t height,
                                   const KLInpaintOptions &options, int64_t maxDimension,
                                   KLInpaintPyramid *pyramid, ns::Error *error = nullptr);
};
