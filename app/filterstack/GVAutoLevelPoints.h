#pragma once

#include "ci/CIImage.h"

#include <QPointF>
#include <QSize>

// Automatic levels: the darkest and the lightest 8-bit sample over red, green and blue of an image,
// as the black point (x) and the white point (y) of the levels filter, each from 0 to 1. The image is
// moved to the origin and reduced to at most 512 pixels on its longer side first. Colours are read
// unpremultiplied and fully transparent pixels are left out, so that the transparent parts of a
// layer neither force the black point to 0 nor darken it; an image without any visible pixel gives
// (0, 1). The caller gives an image of finite extent. Any thread; the scan runs on the shared pool.
QPointF GVAutoLevelPointsForCIImage(const ci::CIImagePtr &image);

// The size the points are measured at for an extent: at most 512 on the longer side.
QSize GVAutoLevelScanSize(const QRectF &extent);

// The scan's row loop is GVDispatch_apply_pixel_search of app/foundation (four rows per work item
// from 32 rows on).
