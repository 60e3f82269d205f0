/*
 * Finds black and white points by rendering a reduced copy of an image into an RGBA8 buffer and
 * searching that buffer row by row in parallel. The image is translated before it is scaled,
 * because the render rectangle starts at (0, 0) and takes its size from GVAutoLevelScanSize. A
 * row's task writes to its own slot of a vector, so the tasks need no lock, and the merge relies
 * on the search having finished when it returns.
 */
#include "filterstack/GVAutoLevelPoints.h"

#include "ci/CIContext.h"
#include "ci/CIRect.h"
#include "foundation/GVPixelScan.h"

#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// Rounding up keeps thin images scannable: 10000 × 1 scales to 512 × 0.0512 and gives 512 × 1.
// Taking off 1e-9 first keeps rounding noise such as 512.0000000001 from adding a column.
QSize GVAutoLevelScanSize(const QRectF &extent) {
    double w = extent.width(), h = extent.height();
    if (w > 512 || h > 512) {
        const double s = std::min(512 / w, 512 / h);
        w *= s;
        h *= s;
    }
    return QSize(int(std::ceil(w - 1e-9)), int(std::ceil(h - 1e-9)));
}

QPointF GVAutoLevelPointsForCIImage(const ci::CIImagePtr &input) {
    if (!input || ci::CIRectIsInfinite(input->extent()) || input->extent().isEmpty()) return QPointF(0, 1);
    ci::CIImagePtr image = input;
    QRectF extent = image->extent();
    if (extent.x() != 0 || extent.y() != 0) {
        image = image->imageByTranslating(-extent.x(), -extent.y());
        extent = image->extent();
    }
    if (extent.width() > 512 || extent.height() > 512) {
        const double s = std::min(512 / extent.width(), 512 / extent.height());
        image = image->imageByApplyingTransform(QTransform::fromScale(s, s));
        extent = image->extent();
    }
    const QSize size = GVAutoLevelScanSize(input->extent());
    const QRectF bounds(0, 0, size.width(), size.height());
    const size_t width = size_t(size.width()), height = size_t(size.height());
    const ptrdiff_t rowBytes = ptrdiff_t(width) * 4;
    std::vector<uint8_t> pixels(width * height * 4, 0);
    // No colour matching: the samples are the image's own values.
    const ci::CIContextPtr context = ci::CIContext::context(
        {{ci::kCIContextWorkingColorSpace, QVariant()}, {ci::kCIContextOutputColorSpace, QVariant()}});
    context->render(image, pixels.data(), rowBytes, bounds, ci::CIFormat::RGBA8, nullptr);

    // Each row keeps its own darkest and lightest sample; they are merged once the scan is over.
    struct Extremes {
        int low = 255, high = 0;
    };
    std::vector<Extremes> rows(height);
    GVDispatch_apply_pixel_search(height, [&](size_t y) {
        Extremes e;
        const uint8_t *p = pixels.data() + y * size_t(rowBytes);
        for (size_t x = 0; x < width; ++x, p += 4) {
            const int a = p[3];
            if (a == 0) continue;
            for (int c = 0; c < 3; ++c) {
                // Unpremultiplies with rounding to nearest: a sample of 64 at alpha 128 gives
                // (16320 + 64) / 128 = 128. The clamp covers a sample larger than its alpha, which
                // would come out above 255.
                const int v = a == 255 ? p[c] : std::min(255, (p[c] * 255 + a / 2) / a);
                e.low = std::min(e.low, v);
                e.high = std::max(e.high, v);
            }
        }
        rows[y] = e;
    });
    Extremes all;
    for (const Extremes &e : rows) {
        all.low = std::min(all.low, e.low);
        all.high = std::max(all.high, e.high);
    }
    // The extremes start crossed, at 255 and 0, and one visible pixel is enough to uncross them,
    // so still being crossed means that nothing was visible. A flat image has both equal and
    // passes on.
    if (all.low > all.high) return QPointF(0, 1);
    return QPointF(all.low / 255.0, all.high / 255.0);
}
