#pragma once

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _RsvgHandle RsvgHandle;

namespace wk {

// The off-screen page that shows one SVG as its only content, over librsvg: no script runs and no
// network address is fetched. References to files resolve only inside the folder of the base file;
// without a base file only "data:" URLs resolve, so nothing outside the data is read.
class SVGPage {
public:
    // None (and the library's message in `error`) when the data is not an SVG document.
    static std::unique_ptr<SVGPage> load(const QByteArray &data, const QString &baseFile,
                                         QString *error = nullptr);
    ~SVGPage();

    // The size the SVG takes as the body of a page: the width and height in absolute units; with
    // only one of them, the other from the view box's aspect ratio; with neither, 300 wide and the
    // view box's aspect ratio, or 300 × 150 without a view box (an inline SVG's default size).
    // Percentages and values that are not finite count as absent.
    QSizeF inlineSize() const;

    // The whole document drawn into `viewport` (pixels, at the origin) on a transparent bitmap of
    // `pixels` (premultiplied 32-bit ARGB in native byte order). None when the bitmap cannot be made.
    // A document that fails half way keeps what was drawn, as a page does.
    std::shared_ptr<cairo_surface_t> render(QSize pixels, QSizeF viewport) const;

private:
    explicit SVGPage(RsvgHandle *handle) : handle_(handle) {}
    RsvgHandle *handle_;
};

} // namespace wk
