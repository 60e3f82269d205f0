#pragma once

#include <QByteArray>
#include <QSemaphore>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

typedef struct _cairo_surface cairo_surface_t;

// Renders one SVG document with librsvg into a transparent bitmap and wakes the driver by
// releasing `semaphore` exactly once, with `image` holding the picture or left empty after a
// failure that it has reported on standard error. The driver waits on another thread than the one
// rendering, with a time limit, since a hostile document can take arbitrarily long.
//
// The size in points is `svgDimensions` when present; otherwise the size the SVG takes on its own
// (its absolute width and height; one of them and the view box's aspect ratio; else 300 wide and
// the view box's aspect ratio, or 300 × 150). The document is drawn into a viewport of that size
// times the scale; the bitmap measures that product truncated toward zero.
class SVGRenderer {
public:
    SVGRenderer() = default;

    enum class Failure { None, Dimensions, Bitmap };

    QSemaphore semaphore;
    std::shared_ptr<cairo_surface_t> image;
    std::optional<QSizeF> svgDimensions;
    // Why `image` is empty: the size could not be determined (already reported), or the bitmap could
    // not be made (too small, too large or out of memory; the driver reports it).
    Failure failure = Failure::None;

    // References in the document resolve only under the folder of `baseFile` (and "data:" URLs).
    void render(const QByteArray &svg, const QString &baseFile, double scale);

    // The largest bitmap side and area (pixels) a rendering may make.
    static constexpr double MaximumSide = 32767;
    static constexpr double MaximumArea = 104857600;

private:
    void finish(std::shared_ptr<cairo_surface_t> surface, Failure why);
};
