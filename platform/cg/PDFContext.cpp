/*
 * Draws into a PDF document held in memory, by translating a y-up drawing interface into cairo
 * calls. Drawing calls pass through ready(), which opens a page when none is open, and then use
 * the colours, alpha, blend mode and transform kept in the current State. Line style and the clip
 * live in cairo's own state, so saveGState and restoreGState move both states together. Mask clips
 * and transparency layers redirect drawing into cairo groups, which have to be popped before their
 * save level or page ends. close() finishes the surface, and with that the bytes returned by
 * data().
 */
#include "cg/PDFContext.h"

#include "cg/ShadowBlur.h"

#include <algorithm>
#include <optional>

#include "cg/ColorSpace.h"
#include "ns/Log.h"

#include <QImage>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <cstring>

namespace cg {

namespace {

// Maps each blend mode to a cairo operator. Cairo has no counterpart for PlusDarker, so that mode
// paints as Normal does. The return after the switch covers values outside the enumeration.
cairo_operator_t operatorFor(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen:
        return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay:
        return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken:
        return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge:
        return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn:
        return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight:
        return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference:
        return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion:
        return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue:
        return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation:
        return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color:
        return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity:
        return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Clear:
        return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy:
        return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn:
        return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut:
        return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop:
        return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver:
        return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn:
        return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut:
        return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop:
        return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::XOR:
        return CAIRO_OPERATOR_XOR;
    case BlendMode::PlusDarker:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::PlusLighter:
        return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

// Cairo calls this whenever it has output ready. The closure is the QByteArray given when the
// surface was created, so that array must stay at its address until the surface is finished.
cairo_status_t appendToData(void *closure, const unsigned char *bytes, unsigned int length) {
    static_cast<QByteArray *>(closure)->append(reinterpret_cast<const char *>(bytes), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// A cairo image of the picture: premultiplied ARGB in sRGB, or 8-bit coverage for a mask.
cairo_surface_t *surfaceOfImage(const ImageRef &image) {
    // The caller owns the returned surface and must destroy it. A null or empty image, a failed
    // conversion and a failed allocation all give nullptr.
    if (!image || image->width() == 0 || image->height() == 0) return nullptr;
    const bool mask = image->isMask();
    const QImage picture = mask ? image->toQImage(QImage::Format_Alpha8)
                                : image->toQImage(QImage::Format_ARGB32_Premultiplied, ColorSpace::sRGB());
    if (picture.isNull()) return nullptr;
    const int width = picture.width(), height = picture.height();
    cairo_surface_t *surface =
        cairo_image_surface_create(mask ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Direct access to the pixels has to sit between flush and mark_dirty; otherwise cairo could
    // work with stale content.
    cairo_surface_flush(surface);
    unsigned char *pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const size_t rowBytes = size_t(width) * (mask ? 1 : 4);
    // Copies row by row because the two row lengths are chosen by different libraries and need not
    // match. The pixels need no reordering: both sides store premultiplied ARGB as 32-bit words in
    // the machine's byte order.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels + qsizetype(y) * stride, picture.constScanLine(y), rowBytes);
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Appends to cairo's current path without clearing it. Points go in as user space coordinates, and
// cairo applies its matrix as they are added.
void addPathToCairo(cairo_t *cr, const QPainterPath &path) {
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            cairo_move_to(cr, e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            cairo_line_to(cr, e.x, e.y);
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a curve as three elements in a row: the first control point, then the
            // second and the end point as data elements. A curve cut short is dropped. Skipping
            // two elements, plus the loop's own step, lands on the element after the curve.
            if (i + 2 >= path.elementCount()) break;
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            cairo_curve_to(cr, e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

// The matrix that maps image pixels (rows from the top) onto the rectangle in y-up user space.
cairo_matrix_t imageToUser(const QRectF &rect, int width, int height) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, rect.width() / width, 0, 0, -rect.height() / height, rect.x(),
                      rect.y() + rect.height());
    return m;
}

} // namespace

// Everything behind the context. It lives on the heap and stays in place, which cairo relies on
// because it holds the address of data.
struct PDFContext::Private {
    // A mask clip waiting to be applied. The surface is owned by this entry and destroyed in
    // finishMasks; rect is in the user space that was current at the clip call.
    struct PendingMask {
        cairo_surface_t *surface = nullptr;
        QRectF rect;
    };
    // The part of the graphics state that cairo does not keep in this form. It is copied as a
    // whole by saveGState, so anything added here is saved and restored with it.
    struct State {
        QTransform ctm;
        double alpha = 1;
        BlendMode blend = BlendMode::Normal;
        Color fill = Color::gray(0);
        Color stroke = Color::gray(0);
        InterpolationQuality interpolation = InterpolationQuality::Default;
        std::vector<PendingMask> masks;
        // The settings in force when a layer began: they are used to composite it and are put back
        // into the state when it ends.
        struct Layer {
            BlendMode blend = BlendMode::Normal;
            double alpha = 1;
            std::optional<Color> shadowColor;
            QSizeF shadowOffset;
            double shadowBlur = 0;
        };
        std::vector<Layer> layers;
        // The shadow the next transparency layer casts (device units, y up).
        std::optional<Color> shadowColor;
        QSizeF shadowOffset;
        double shadowBlur = 0;
        TextDrawingMode textMode = TextDrawingMode::Fill;
    };

    QByteArray data;
    cairo_surface_t *surface = nullptr;
    cairo_t *cr = nullptr;
    // The box given at creation, used for pages that are begun without a size of their own.
    QRectF defaultBox;
    QRectF pageBox;
    bool pageOpen = false;
    bool closed = false;
    // Counts finished pages; an open one is added by pageCount().
    int pages = 0;
    // Has to be updated wherever the cairo path is extended or cleared, as isPathEmpty() reads
    // this flag and does not ask cairo.
    bool pathEmpty = true;
    State state;
    std::vector<State> stack;

    // The shadow of a layer's content, placed under it as an image at the page's resolution (one
    // pixel per page unit): the content's alpha rasterised, blurred by a Gaussian of standard
    // deviation blur ÷ 2, moved by the offset (y up) and tinted. The content itself stays vectors.
    void paintShadow(cairo_pattern_t *group, const State::Layer &layer) {
        const int w = int(std::ceil(pageBox.width())), h = int(std::ceil(pageBox.height()));
        // Pages above 2^26 pixels, such as more than 8192 x 8192, get no shadow, which bounds the
        // memory for the image and the float copy. A 612 x 792 page needs 484,704 pixels.
        if (w <= 0 || h <= 0 || qint64(w) * h > (qint64(1) << 26)) return;
        cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return;
        }
        {
            // The group's pattern is in device space of the page; draw it 1:1 into the image.
            cairo_t *raster = cairo_create(image);
            cairo_matrix_t matrix;
            // The matrix of a popped group is relative to the user space at the pop. Giving the
            // raster context the same matrix cancels it out, so one device unit becomes one pixel.
            cairo_get_matrix(cr, &matrix);
            cairo_set_matrix(raster, &matrix);
            cairo_set_source(raster, group);
            cairo_paint(raster);
            cairo_destroy(raster);
        }
        // Pending drawing must reach the memory before the bytes are read.
        cairo_surface_flush(image);
        const int stride = cairo_image_surface_get_stride(image);
        unsigned char *bytes = cairo_image_surface_get_data(image);
        std::vector<float> coverage(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                coverage[size_t(y) * size_t(w) + size_t(x)] = bytes[y * stride + x] / 255.0f;
        gaussianBlurCoverage(coverage, w, h, std::max(0.0, layer.shadowBlur) / 2.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bytes[y * stride + x] = (unsigned char)std::lround(
                    std::clamp(coverage[size_t(y) * size_t(w) + size_t(x)], 0.0f, 1.0f) * 255);
        cairo_surface_mark_dirty(image);
        const QColor c = layer.shadowColor->toQColor().toRgb();
        cairo_save(cr);
        // The shadow image is already in device space, so the transform must not act on it again,
        // and the offset is not scaled or rotated by it.
        cairo_identity_matrix(cr);
        cairo_set_operator(cr, operatorFor(layer.blend));
        // The colour's alpha and the layer's alpha multiply: 0.5 and 0.5 give a shadow of at most
        // 0.25.
        cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF() * layer.alpha);
        // Device y runs down, so the height changes sign: an offset of (3, -4) moves the shadow 3
        // to the right and 4 down the page.
        cairo_mask_surface(cr, image, layer.shadowOffset.width(), -layer.shadowOffset.height());
        cairo_restore(cr);
        cairo_surface_destroy(image);
    }

    // Cairo's user space is ours: the transform followed by the flip of the page.
    void applyMatrix() {
        const QTransform flip(1, 0, 0, -1, -pageBox.x(), pageBox.y() + pageBox.height());
        // Qt multiplies row vectors, so the left factor acts first: the user's transform, then the
        // flip.
        const QTransform m = state.ctm * flip;
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy());
        cairo_set_matrix(cr, &matrix);
    }

    // The gate for drawing calls: false once the document is closed, otherwise it begins a page in
    // the default box if none is open. beginPage itself must not call this, or the two would call
    // each other.
    bool ready(PDFContext &self) {
        if (closed || !cr) return false;
        if (!pageOpen) self.beginPage();
        return pageOpen;
    }

    // Sets colour and operator together just before painting, so changes to alpha or blend mode
    // made after the colour was chosen still count.
    void setSource(const Color &color) {
        const QColor c = color.toQColor().toRgb();
        cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF() * state.alpha);
        cairo_set_operator(cr, operatorFor(state.blend));
    }

    // Pops the groups that belong to one save level. A cairo group contains a save of its own, so
    // this must happen before the cairo_restore or cairo_show_page that ends the level; otherwise
    // the calls would not pair up.
    void finishMasks(State &s) {
        // Layers left open at the end of the level are composited with the blend mode and alpha
        // they began with.
        while (!s.layers.empty()) {
            cairo_pop_group_to_source(cr);
            cairo_set_operator(cr, operatorFor(s.layers.back().blend));
            cairo_paint_with_alpha(cr, s.layers.back().alpha);
            s.layers.pop_back();
        }
        while (!s.masks.empty()) {
            PendingMask mask = s.masks.back();
            s.masks.pop_back();
            // Popping also brings back the matrix from the time of the push, so mask.rect is read
            // in the user space of the clip call even if the transform changed later. The group
            // becomes the source before the transform below, and cairo fixes a source to the user
            // space in force when it is set, so only the mask is moved and scaled.
            cairo_pop_group_to_source(cr);
            cairo_save(cr);
            // Colours, alpha and blend modes have already acted inside the group, so the result is
            // laid down normally.
            cairo_set_operator(cr, operatorFor(BlendMode::Normal));
            const cairo_matrix_t m = imageToUser(mask.rect, cairo_image_surface_get_width(mask.surface),
                                                 cairo_image_surface_get_height(mask.surface));
            cairo_transform(cr, &m);
            cairo_mask_surface(cr, mask.surface, 0, 0);
            // Restores the matrix so that the next mask does not inherit this one's image scaling.
            cairo_restore(cr);
            cairo_surface_destroy(mask.surface);
        }
    }
};

PDFContext::PDFContext() : d_(std::make_unique<Private>()) {}

PDFContext::~PDFContext() {
    close();
}

PDFContextRef PDFContext::create(const QRectF &mediaBox, ns::Error *error) {
    // Written as a negated comparison so that NaN is refused as well as zero and negative sizes.
    if (!(mediaBox.width() > 0) || !(mediaBox.height() > 0)) {
        ns::fail(error, ns::Error(QStringLiteral("CGErrorDomain"), 1,
                                  QStringLiteral("A PDF page needs a media box of positive size")));
        return nullptr;
    }
    auto context = std::shared_ptr<PDFContext>(new PDFContext);
    Private &d = *context->d_;
    d.defaultBox = d.pageBox = mediaBox;
    d.surface =
        cairo_pdf_surface_create_for_stream(appendToData, &d.data, mediaBox.width(), mediaBox.height());
    if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) {
        // The reason is read before the surface is destroyed. Clearing the pointer afterwards
        // keeps close(), which the destructor calls, from destroying it a second time.
        const QString reason = QString::fromUtf8(cairo_status_to_string(cairo_surface_status(d.surface)));
        cairo_surface_destroy(d.surface);
        d.surface = nullptr;
        ns::log(QStringLiteral("Could not start a PDF document: %1").arg(reason));
        ns::fail(error, ns::Error(QStringLiteral("CGErrorDomain"), 2,
                                  QStringLiteral("Could not start a PDF document: %1").arg(reason)));
        return nullptr;
    }
    // The version has to be set before anything is drawn on the surface.
    cairo_pdf_surface_restrict_to_version(d.surface, CAIRO_PDF_VERSION_1_5);
    d.cr = cairo_create(d.surface);
    return context;
}

void PDFContext::beginPage(const QRectF &mediaBox) {
    if (d_->closed || !d_->cr) return;
    // Beginning a page while another is open finishes that one first.
    if (d_->pageOpen) endPage();
    d_->pageBox = mediaBox.width() > 0 && mediaBox.height() > 0 ? mediaBox : d_->defaultBox;
    // Cairo accepts a new page size only before the first drawing on that page, so this stays
    // ahead of any painting.
    cairo_pdf_surface_set_size(d_->surface, d_->pageBox.width(), d_->pageBox.height());
    // Each page starts with a fresh state: identity transform, grey 0 for fill and stroke, alpha 1
    // and no shadow. The reset comes before applyMatrix, which reads the transform.
    d_->state = Private::State();
    d_->stack.clear();
    d_->pathEmpty = true;
    cairo_new_path(d_->cr);
    d_->applyMatrix();
    d_->pageOpen = true;
}

void PDFContext::endPage() {
    if (!d_->pageOpen) return;
    // Unbalanced saves are undone here, each restore compositing its own masks and layers. The
    // page's base level has no saved entry, so it is finished separately. Both must come before
    // cairo_show_page, or content still held in groups would miss the page.
    while (!d_->stack.empty())
        restoreGState();
    d_->finishMasks(d_->state);
    cairo_show_page(d_->cr);
    d_->pageOpen = false;
    ++d_->pages;
}

void PDFContext::close() {
    // Makes repeated calls harmless, which matters because the destructor calls this again after
    // an explicit close.
    if (d_->closed) return;
    if (d_->cr) {
        if (d_->pageOpen) endPage();
        cairo_destroy(d_->cr);
        d_->cr = nullptr;
    }
    if (d_->surface) {
        // Finishing writes the rest of the document through appendToData, so data() is complete
        // from here on. The drawing context is released first.
        cairo_surface_finish(d_->surface);
        cairo_surface_destroy(d_->surface);
        d_->surface = nullptr;
    }
    d_->closed = true;
}

const QByteArray &PDFContext::data() const {
    return d_->data;
}

int PDFContext::pageCount() const {
    return d_->pages + (d_->pageOpen ? 1 : 0);
}

QRectF PDFContext::mediaBox() const {
    return d_->pageBox;
}

// ---- Graphics state ----

void PDFContext::saveGState() {
    if (!d_->ready(*this)) return;
    cairo_save(d_->cr);
    d_->stack.push_back(d_->state);
    // Open masks and layers belong to the outer level, whose copy is now on the stack. Clearing
    // them here keeps the inner restore from popping the outer groups and leaves each mask surface
    // with one entry that destroys it.
    d_->state.masks.clear();
    d_->state.layers.clear();
}

void PDFContext::restoreGState() {
    // A restore without a matching save does nothing.
    if (!d_->cr || d_->stack.empty()) return;
    // The groups go first, while cairo is still at the inner level; then both states step back
    // together.
    d_->finishMasks(d_->state);
    d_->state = d_->stack.back();
    d_->stack.pop_back();
    cairo_restore(d_->cr);
    d_->applyMatrix();
}

void PDFContext::translateCTM(double tx, double ty) {
    concatCTM(QTransform::fromTranslate(tx, ty));
}

void PDFContext::scaleCTM(double sx, double sy) {
    concatCTM(QTransform::fromScale(sx, sy));
}

void PDFContext::rotateCTM(double radians) {
    concatCTM(QTransform().rotateRadians(radians));
}

void PDFContext::concatCTM(const QTransform &transform) {
    if (!d_->ready(*this)) return;
    // The new transform acts on points before the existing one. After translating by (10, 0) and
    // scaling by 2, the point (1, 1) becomes (2, 2) and then (12, 2). Points already in the
    // current path do not move, because cairo keeps them in device space.
    d_->state.ctm = transform * d_->state.ctm;
    d_->applyMatrix();
}

QTransform PDFContext::getCTM() const {
    return d_->state.ctm;
}

void PDFContext::setAlpha(double alpha) {
    d_->state.alpha = std::clamp(alpha, 0.0, 1.0);
}

void PDFContext::setBlendMode(BlendMode mode) {
    d_->state.blend = mode;
}

BlendMode PDFContext::blendMode() const {
    return d_->state.blend;
}

void PDFContext::setInterpolationQuality(InterpolationQuality quality) {
    d_->state.interpolation = quality;
}

InterpolationQuality PDFContext::interpolationQuality() const {
    return d_->state.interpolation;
}

void PDFContext::setShouldAntialias(bool antialias) {
    if (d_->cr) cairo_set_antialias(d_->cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void PDFContext::setRenderingIntent(RenderingIntent) {}

void PDFContext::setFillColor(const Color &color) {
    d_->state.fill = color;
}

void PDFContext::setStrokeColor(const Color &color) {
    d_->state.stroke = color;
}

Color PDFContext::fillColor() const {
    return d_->state.fill;
}

Color PDFContext::strokeColor() const {
    return d_->state.stroke;
}

void PDFContext::setLineWidth(double width) {
    // Cairo reads the width in the user space of the stroke call, so a scale applied after this
    // call still affects it.
    if (d_->cr) cairo_set_line_width(d_->cr, width);
}

void PDFContext::setLineCap(LineCap cap) {
    if (!d_->cr) return;
    cairo_set_line_cap(d_->cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                               : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_BUTT);
}

void PDFContext::setLineJoin(LineJoin join) {
    if (!d_->cr) return;
    cairo_set_line_join(d_->cr, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                          : CAIRO_LINE_JOIN_MITER);
}

void PDFContext::setMiterLimit(double limit) {
    if (d_->cr) cairo_set_miter_limit(d_->cr, limit);
}

void PDFContext::setLineDash(double phase, std::vector<double> lengths) {
    // An empty list turns dashing off and gives solid lines.
    if (d_->cr) cairo_set_dash(d_->cr, lengths.data(), int(lengths.size()), phase);
}

// ---- The current path ----

void PDFContext::beginPath() {
    if (d_->cr) cairo_new_path(d_->cr);
    d_->pathEmpty = true;
}

void PDFContext::addPath(const QPainterPath &path) {
    // Qt also calls a path empty when it holds nothing but a single move, so such a path adds
    // nothing here.
    if (!d_->ready(*this) || path.isEmpty()) return;
    addPathToCairo(d_->cr, path);
    d_->pathEmpty = false;
}

void PDFContext::addRect(const QRectF &rect) {
    if (!d_->ready(*this)) return;
    cairo_rectangle(d_->cr, rect.x(), rect.y(), rect.width(), rect.height());
    d_->pathEmpty = false;
}

void PDFContext::addEllipseInRect(const QRectF &rect) {
    QPainterPath path;
    path.addEllipse(rect);
    addPath(path);
}

void PDFContext::moveToPoint(double x, double y) {
    if (!d_->ready(*this)) return;
    cairo_move_to(d_->cr, x, y);
    d_->pathEmpty = false;
}

void PDFContext::addLineToPoint(double x, double y) {
    if (!d_->ready(*this)) return;
    // Without a current point cairo treats this as a move to the point.
    cairo_line_to(d_->cr, x, y);
    d_->pathEmpty = false;
}

void PDFContext::addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    if (!d_->ready(*this)) return;
    // Without a current point the curve starts at its first control point.
    cairo_curve_to(d_->cr, c1x, c1y, c2x, c2y, x, y);
    d_->pathEmpty = false;
}

void PDFContext::closePath() {
    if (d_->cr) cairo_close_path(d_->cr);
}

bool PDFContext::isPathEmpty() const {
    return d_->pathEmpty;
}

void PDFContext::drawPath(PathDrawingMode mode) {
    if (!d_->ready(*this)) return;
    cairo_t *cr = d_->cr;
    const bool fill = mode != PathDrawingMode::Stroke;
    const bool stroke = mode == PathDrawingMode::Stroke || mode == PathDrawingMode::FillStroke ||
                        mode == PathDrawingMode::EOFillStroke;
    const bool evenOdd = mode == PathDrawingMode::EOFill || mode == PathDrawingMode::EOFillStroke;
    if (fill) {
        cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        d_->setSource(d_->state.fill);
        cairo_fill_preserve(cr);
    }
    if (stroke) {
        d_->setSource(d_->state.stroke);
        cairo_stroke_preserve(cr);
    }
    beginPath();
}

void PDFContext::fillPath() {
    drawPath(PathDrawingMode::Fill);
}

void PDFContext::eoFillPath() {
    drawPath(PathDrawingMode::EOFill);
}

void PDFContext::strokePath() {
    drawPath(PathDrawingMode::Stroke);
}

// ---- Painting ----

void PDFContext::fillRect(const QRectF &rect) {
    // The rectangle goes through the current path, so a path under construction is discarded. The
    // other convenience methods that begin with beginPath() do the same.
    beginPath();
    addRect(rect);
    fillPath();
}

void PDFContext::strokeRect(const QRectF &rect) {
    beginPath();
    addRect(rect);
    strokePath();
}

void PDFContext::fillEllipseInRect(const QRectF &rect) {
    beginPath();
    addEllipseInRect(rect);
    fillPath();
}

void PDFContext::fillPath(const QPainterPath &path, Qt::FillRule rule) {
    beginPath();
    addPath(path);
    drawPath(rule == Qt::OddEvenFill ? PathDrawingMode::EOFill : PathDrawingMode::Fill);
}

void PDFContext::strokePath(const QPainterPath &path) {
    beginPath();
    addPath(path);
    strokePath();
}

void PDFContext::clearRect(const QRectF &rect) {
    if (!d_->ready(*this)) return;
    cairo_save(d_->cr);
    cairo_new_path(d_->cr);
    cairo_rectangle(d_->cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_set_operator(d_->cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(d_->cr);
    // Restoring brings back the operator but not the path, which is not part of what cairo saves.
    // The path is therefore recorded as empty afterwards.
    cairo_restore(d_->cr);
    d_->pathEmpty = true;
}

void PDFContext::drawImage(const QRectF &rect, const ImageRef &image) {
    if (!d_->ready(*this) || rect.isEmpty()) return;
    cairo_surface_t *surface = surfaceOfImage(image);
    if (!surface) return;
    cairo_t *cr = d_->cr;
    const int width = cairo_image_surface_get_width(surface),
              height = cairo_image_surface_get_height(surface);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    // Limits painting to the rectangle. A mode such as Copy would otherwise also replace
    // everything around the picture with transparency. The clip is set in user space, before the
    // matrix changes to image pixels.
    cairo_clip(cr);
    const cairo_matrix_t m = imageToUser(rect, width, height);
    cairo_transform(cr, &m);
    cairo_set_operator(cr, operatorFor(d_->state.blend));
    const cairo_filter_t filter =
        d_->state.interpolation == InterpolationQuality::None ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD;
    if (image->isMask()) {
        // A mask has no colours of its own: the fill colour is painted through its coverage.
        const QColor c = d_->state.fill.toQColor().toRgb();
        cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF() * d_->state.alpha);
        cairo_mask_surface(cr, surface, 0, 0);
    } else {
        cairo_set_source_surface(cr, surface, 0, 0);
        // The filter belongs to the source pattern, so it can be set only once the surface has
        // become the source.
        cairo_pattern_set_filter(cairo_get_source(cr), filter);
        cairo_paint_with_alpha(cr, d_->state.alpha);
    }
    cairo_restore(cr);
    // Cairo holds its own reference for as long as it needs the surface, so ours can be released.
    cairo_surface_destroy(surface);
    d_->pathEmpty = true;
}

// ---- Clipping ----

void PDFContext::clipToRect(const QRectF &rect) {
    if (!d_->ready(*this)) return;
    cairo_new_path(d_->cr);
    cairo_rectangle(d_->cr, rect.x(), rect.y(), rect.width(), rect.height());
    // Clips intersect with what is already in force; the area grows again when restoreGState
    // brings back an earlier clip.
    cairo_clip(d_->cr);
    d_->pathEmpty = true;
}

void PDFContext::clipToPath(const QPainterPath &path, Qt::FillRule rule) {
    if (!d_->ready(*this)) return;
    cairo_new_path(d_->cr);
    addPathToCairo(d_->cr, path);
    // The rule has to be set before cairo_clip, which uses it to decide what is inside and then
    // consumes the path.
    cairo_set_fill_rule(d_->cr, rule == Qt::OddEvenFill ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(d_->cr);
    d_->pathEmpty = true;
}

void PDFContext::clip() {
    if (!d_->ready(*this)) return;
    cairo_set_fill_rule(d_->cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(d_->cr);
    d_->pathEmpty = true;
}

void PDFContext::eoClip() {
    if (!d_->ready(*this)) return;
    cairo_set_fill_rule(d_->cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(d_->cr);
    d_->pathEmpty = true;
}

void PDFContext::clipToMask(const QRectF &rect, const ImageRef &mask) {
    if (!d_->ready(*this) || !mask) return;
    // The coverage of the mask: an image mask by its samples, any other image by its alpha (a grey
    // image without alpha counts by its grey value through the alpha-only rendering).
    cairo_surface_t *coverage = nullptr;
    if (mask->isMask()) {
        coverage = surfaceOfImage(mask);
    } else {
        // A grey image without alpha serves as a luminance mask: 255 lets everything through and 0
        // nothing.
        const bool greyWithoutAlpha = mask->colorSpace() &&
                                      mask->colorSpace()->model() == ColorSpaceModel::Monochrome &&
                                      !hasAlpha(mask->alphaInfo());
        const QImage picture = greyWithoutAlpha ? mask->toQImage(QImage::Format_Grayscale8)
                                                : mask->toQImage(QImage::Format_RGBA8888_Premultiplied);
        if (!picture.isNull()) {
            coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, picture.width(), picture.height());
            cairo_surface_flush(coverage);
            const int stride = cairo_image_surface_get_stride(coverage);
            for (int y = 0; y < picture.height(); ++y) {
                unsigned char *out = cairo_image_surface_get_data(coverage) + qsizetype(y) * stride;
                const uchar *in = picture.constScanLine(y);
                for (int x = 0; x < picture.width(); ++x)
                    out[x] = greyWithoutAlpha ? in[x] : in[4 * x + 3];
            }
            cairo_surface_mark_dirty(coverage);
        }
    }
    // Returning before the push keeps the number of groups equal to the number of recorded masks.
    if (!coverage) return;
    // From here on drawing collects in a group. It reaches the page in finishMasks, when the save
    // level or the page ends, painted through this coverage.
    cairo_push_group(d_->cr);
    d_->state.masks.push_back({coverage, rect});
}

QRectF PDFContext::clipBoundingBox() const {
    if (!d_->cr) return QRectF();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Cairo reports the extents in user space, so under a rotation this is the upright box around
    // the clip.
    cairo_clip_extents(d_->cr, &x1, &y1, &x2, &y2);
    return QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
}

// ---- Transparency layers ----

void PDFContext::beginTransparencyLayer(const QRectF &) {
    if (!d_->ready(*this)) return;
    cairo_push_group(d_->cr);
    d_->state.layers.push_back({d_->state.blend, d_->state.alpha, d_->state.shadowColor,
                                d_->state.shadowOffset, d_->state.shadowBlur});
    // The shadow is cast once by the finished layer, so shapes drawn inside it must not cast it
    // too.
    d_->state.shadowColor.reset();
    // Inside the layer drawing starts afresh; the alpha and mode act when the layer is composited.
    d_->state.alpha = 1;
    d_->state.blend = BlendMode::Normal;
}

void PDFContext::endTransparencyLayer() {
    // The list holds only layers begun at the current save level, so a layer begun before a
    // saveGState can not be ended until that save is restored.
    if (!d_->cr || d_->state.layers.empty()) return;
    // Taken as a copy because pop_back destroys the entry.
    const Private::State::Layer layer = d_->state.layers.back();
    d_->state.layers.pop_back();
    cairo_pattern_t *group = cairo_pop_group(d_->cr);
    // The shadow is painted before the content so that it lies underneath.
    if (layer.shadowColor) d_->paintShadow(group, layer);
    cairo_set_source(d_->cr, group);
    cairo_set_operator(d_->cr, operatorFor(layer.blend));
    cairo_paint_with_alpha(d_->cr, layer.alpha);
    // cairo_pop_group hands over a reference, which is released once the group is painted.
    cairo_pattern_destroy(group);
    // Puts back what beginTransparencyLayer reset, so later drawing has the same alpha, mode and
    // shadow as before the layer.
    d_->state.blend = layer.blend;
    d_->state.alpha = layer.alpha;
    d_->state.shadowColor = layer.shadowColor;
    d_->state.shadowOffset = layer.shadowOffset;
    d_->state.shadowBlur = layer.shadowBlur;
}

void PDFContext::setTextDrawingMode(TextDrawingMode mode) {
    d_->state.textMode = mode;
}
TextDrawingMode PDFContext::textDrawingMode() const {
    return d_->state.textMode;
}

void PDFContext::drawString(const QString &text, QPointF point, const QString &family, double size) {
    if (!d_->ready(*this) || text.isEmpty() || !(size > 0)) return;
    cairo_save(d_->cr);
    const QColor c = d_->state.fill.toQColor().toRgb();
    cairo_set_source_rgba(d_->cr, c.redF(), c.greenF(), c.blueF(), c.alphaF() * d_->state.alpha);
    // The UTF-8 copy is a temporary that lives until the end of this statement, long enough for
    // the call.
    cairo_select_font_face(d_->cr, family.isEmpty() ? "sans-serif" : family.toUtf8().constData(),
                           CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Cairo's text runs y-down: turn it upright at the point.
    cairo_translate(d_->cr, point.x(), point.y());
    // Cancels the page flip for the glyphs alone. The translation comes first, so the baseline
    // starts at point.
    cairo_scale(d_->cr, 1, -1);
    cairo_set_font_size(d_->cr, size);
    cairo_move_to(d_->cr, 0, 0);
    cairo_show_text(d_->cr, text.toUtf8().constData());
    // Showing text leaves a current point behind the last glyph, and cairo_restore would not
    // remove it.
    cairo_new_path(d_->cr);
    cairo_restore(d_->cr);
}

void PDFContext::setShadowWithColor(QSizeF offset, double blur, const std::optional<Color> &color) {
    // Without a colour, or with neither offset nor blur, no shadow is wanted and the stored one is
    // cleared. An offset alone is enough for a hard-edged shadow.
    if (!color || (offset.isNull() && blur <= 0)) {
        d_->state.shadowColor.reset();
        d_->state.shadowOffset = QSizeF();
        d_->state.shadowBlur = 0;
        return;
    }
    d_->state.shadowColor = color;
    d_->state.shadowOffset = offset;
    d_->state.shadowBlur = blur;
}

void PDFContext::flush() {
    // Completes pending drawing but does not end the document; that takes close().
    if (d_->surface) cairo_surface_flush(d_->surface);
}

} // namespace cg
