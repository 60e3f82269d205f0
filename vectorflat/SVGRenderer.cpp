/*
 * Works out the bitmap's size, lets the loaded page draw itself at that size, and ends each path
 * of render through finish, which hands the result to the waiting thread.
 */
#include "SVGRenderer.h"

#include "wk/SVGPage.h"

#include <cmath>
#include <cstdio>

void SVGRenderer::finish(std::shared_ptr<cairo_surface_t> surface, Failure why) {
    // Both fields are set before the release, so the thread that acquires the semaphore reads
    // finished values.
    image = std::move(surface);
    failure = why;
    semaphore.release();
}

void SVGRenderer::render(const QByteArray &svg, const QString &baseFile, double scale) {
    const auto page = wk::SVGPage::load(svg, baseFile);
    const QSizeF points = !page ? QSizeF() : svgDimensions ? *svgDimensions : page->inlineSize();
    // The negated comparisons also catch NaN; a page that failed to load arrives as QSizeF(),
    // whose sides are -1.
    if (!(points.width() > 0) || !(points.height() > 0) || !std::isfinite(points.width()) ||
        !std::isfinite(points.height())) {
        std::fputs("Error: Could not determine SVG dimensions\n", stderr);
        return finish(nullptr, Failure::Dimensions);
    }
    const double viewportW = points.width() * scale, viewportH = points.height() * scale;
    const double w = std::trunc(viewportW), h = std::trunc(viewportH);
    // The sides are checked as doubles, before the conversion to int could overflow.
    if (!(w >= 1) || !(h >= 1) || w > MaximumSide || h > MaximumSide || w * h > MaximumArea)
        return finish(nullptr, Failure::Bitmap);
    auto surface = page->render(QSize(int(w), int(h)), QSizeF(viewportW, viewportH));
    finish(surface, surface ? Failure::None : Failure::Bitmap);
}
