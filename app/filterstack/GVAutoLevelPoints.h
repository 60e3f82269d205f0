#pragma once

#include "ci/CIImage.h"

#include <QPointF>
#include <QSize>
#include <functional>
#include <vector>

// Automatic levels: the darkest and the lightest 8-bit sample over red, green and blue of an image,
// as the black point (x) and the white point (y) of the levels filter, each from 0 to 1. The image is
// moved to the origin and reduced to at most 512 pixels on its longer side first. Colours are read
// unpremultiplied and fully transparent pixels are left out, so that the transparent parts of a
// layer neither force the black point to 0 nor darken it; an image without any visible pixel gives
// (0, 1). The caller gives an image of finite extent. Any thread; the scan runs on the shared pool.
QPointF GVAutoLevelPointsForCIImage(const ci::CIImagePtr &image);

// The size the points are measured at for an extent: at most 512 on the longer side.
QSize GVAutoLevelScanSize(const QRectF &extent);

// Runs block(i) once for every i from 0 to n − 1 on the shared pool and returns when all have run.
// From 32 rows on, the work is grouped: x = ⌈n ÷ 4⌉ items, item i running i, i + x, i + 2x and i + 3x
// (those below n); below 32, one item per index.
void GVDispatch_apply_pixel_search(size_t n, const std::function<void(size_t)> &block);
// The indexes work item `item` runs, in order, and the number of items, for n indexes.
std::vector<size_t> GVPixelSearchIndexesOfItem(size_t n, size_t item);
size_t GVPixelSearchItemCount(size_t n);
