#pragma once

#include <QByteArray>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// One page of a PDF rasterised with its coverage in a single render: the renderer starts on no paper,
// so each pixel's colour comes with the alpha of what the page drew there. Callers composite the page
// over a background themselves (over opaque white it gives the bytes of the renderer's own render on
// white paper).
class GVPDFPageRaster {
public:
    // The colour rows hold B, G, R, X bytes, not premultiplied; the alpha rows one byte a pixel.
    struct Pixels {
        int width = 0, height = 0;
        const uint8_t *colour = nullptr;
        size_t colourBytesPerRow = 0;
        const uint8_t *alpha = nullptr;
        size_t alphaBytesPerRow = 0;
    };

    // Parses the data (kept, shared, for the life of the object). A damaged or locked file gives
    // isOpen() false.
    explicit GVPDFPageRaster(const QByteArray &data);
    ~GVPDFPageRaster();
    GVPDFPageRaster(const GVPDFPageRaster &) = delete;
    GVPDFPageRaster &operator=(const GVPDFPageRaster &) = delete;

    bool isOpen() const;
    int pageCount() const;
    // The page's crop box in points (x, y from the lower left of the media), or an empty rectangle for
    // a page out of range.
    QRectF cropBox(int pageNumber) const;
    // Renders the `width` × `height` pixels from (x, y) of the page at `scale` pixels per point, with
    // vector and text anti-aliasing and no font hinting, and hands them to `use` (valid during the
    // call). False when the page is out of range or the render failed.
    bool render(int pageNumber, double scale, int x, int y, int width, int height,
                const std::function<void(const Pixels &)> &use) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
