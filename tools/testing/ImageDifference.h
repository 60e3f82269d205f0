#pragma once

#include "cg/Image.h"

#include <algorithm>
#include <cstdlib>

// The largest difference of any channel byte between two images of the same geometry; 256 when either
// is missing or their sizes or pixel layouts differ.
inline int maximumDifference(const cg::ImageRef &a, const cg::ImageRef &b) {
    if (!a || !b || a->width() != b->width() || a->height() != b->height() ||
        a->bitsPerPixel() != b->bitsPerPixel())
        return 256;
    int largest = 0;
    for (size_t y = 0; y < a->height(); ++y)
        for (size_t x = 0; x < a->width() * a->bitsPerPixel() / 8; ++x)
            largest = std::max(largest, std::abs(int(a->constScanLine(y)[x]) - int(b->constScanLine(y)[x])));
    return largest;
}
