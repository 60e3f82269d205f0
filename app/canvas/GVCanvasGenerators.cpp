#include "canvas/GVCanvasGenerators.h"

#include "ci/CIColorKernel.h"
#include "ci/CIRect.h"

#include <cmath>

ci::CIImagePtr GVCanvasBorderImage(const QRectF &extent, const ci::CIColor &outline) {
    const ci::CIImagePtr color = ci::CIImage::imageWithColor(outline);
    const double x = extent.x(), y = extent.y(), w = extent.width(), h = extent.height(), d = 1;
    const ci::CIImagePtr top = color->imageByCroppingToRect(QRectF(x, y + h - d, w, d));
    const ci::CIImagePtr left = color->imageByCroppingToRect(QRectF(x, y, d, h));
    const ci::CIImagePtr right = color->imageByCroppingToRect(QRectF(x + w - d, y, d, h));
    const ci::CIImagePtr bottom = color->imageByCroppingToRect(QRectF(x, y, w, d));
    return top->imageByCompositingOverImage(left)
        ->imageByCompositingOverImage(right)
        ->imageByCompositingOverImage(bottom);
}

ci::CIImagePtr GVCanvasPixelGridImage(QPointF center, double distance, const ci::CIColor &color) {
    if (!(distance >= 1)) return ci::CIImage::emptyImage();
    const ci::CIImagePtr fill = ci::CIImage::imageWithColor(color);
    ci::CIColorKernel grid(QStringLiteral("GVCanvasPixelGrid"),
                           [center, distance](const float *const *in, float *out, int n, int x, int y) {
                               const float *c = in[0];
                               const bool row = GVCanvasPixelGridHit(y, center.y(), distance);
                               for (int i = 0; i < n; ++i, c += 4, out += 4) {
                                   const bool on = row || GVCanvasPixelGridHit(x + i, center.x(), distance);
                                   for (int k = 0; k < 4; ++k)
                                       out[k] = on ? c[k] : 0.0f;
                               }
                           });
    return grid.applyWithExtent(ci::CIRectInfinite(), {fill});
}
