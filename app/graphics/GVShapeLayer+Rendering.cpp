// Renderings of any set of a shape layer's graphics to pixels and to a one-page PDF, independently of
// the cached layer image, and the layer's scaling and file export. The renderings run on the calling
// thread and never touch the cached image or the draw queue.

#include "graphics/GVShapeLayer.h"

#include "cg/PDFContext.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayerFileServices.h"
#include "ns/TypeIdentifier.h"

#include <QTransform>
#include <QUrl>

namespace {

// Draws a list of graphics into a newly made bitmap or PDF context and hands the result back as an
// image, encoded bytes or a file. The pixel methods all go through newImageRefForGraphics, and the
// encoded ones pass its image on to the installed file services. Export chooses between the SVG
// writer, the PDF drawing here and the base layer's export. The SVG writer is one process-wide
// function that has to be set before SVG output can work.
const QString svgType = QStringLiteral("public.svg-image");

// Built on first use and shared by all shape layers. Callers test it before calling, since it may
// be unset.
GVShapeLayerSVGWriter &svgWriter() {
    static GVShapeLayerSVGWriter writer;
    return writer;
}

// The graphics from the last of the list to the first, so that the first ends on top.
void drawBackToFront(const std::vector<GVGraphicPtr> &graphics, cg::Context &context) {
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        // Null entries are passed over, so a list with gaps still draws the rest.
        if (!*it) continue;
        // Each graphic draws inside its own saved state, so a clip, transform or colour it sets
        // does not carry over to the graphic in front of it.
        context.saveGState();
        (*it)->drawInCanvas(context);
        context.restoreGState();
    }
}

} // namespace

// Replaces the writer for every shape layer at once. With an empty writer,
// svgRepresentationOfGraphics returns an empty string and exportSVGToURL fails with an error.
void GVShapeLayer::setSVGWriter(GVShapeLayerSVGWriter writer) {
    svgWriter() = std::move(writer);
}

// Returns null when no buffer can be made. The image has the size of the bounds, and the part of
// the canvas inside them lands at its origin.
cg::ImageRef GVShapeLayer::newImageRefForGraphics(const std::vector<GVGraphicPtr> &graphics,
                                                  const QRectF &bounds, bool transparentBackground) {
    const QRectF extent(0, 0, bounds.width(), bounds.height());
    const auto buffer = drawContextWithExtent(extent);
    if (!buffer) return nullptr;
    buffer->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
        context->saveGState();
        // Graphics draw in canvas coordinates, so the canvas is shifted under the buffer. With
        // bounds at (100, 50) and a size of 200 by 80, canvas point (100, 50) falls on (0, 0) of a
        // 200 by 80 extent.
        context->translateCTM(-bounds.x(), -bounds.y());
        if (!transparentBackground) {
            context->setFillColor(cg::Color::gray(1));
            // The shift is already in force, so the white is filled in canvas coordinates, like
            // the graphics over it.
            context->fillRect(bounds);
        }
        drawBackToFront(graphics, *context);
        context->restoreGState();
    });
    // A copy of its own: the buffer ends with this call.
    return buffer->CGImageFullCopyFromRect(buffer->extent());
}

QByteArray GVShapeLayer::imageDataForGraphics(const std::vector<GVGraphicPtr> &graphics, const QString &type,
                                              const QRectF &bounds, bool transparentBackground) {
    const cg::ImageRef image = newImageRefForGraphics(graphics, bounds, transparentBackground);
    if (!image) return QByteArray();
    // The cast gives null for a layer without a document and for a document of another kind; the
    // image is then encoded with no properties.
    auto *services = dynamic_cast<GVBitmapLayerDocument *>(document().get());
    const QVariantMap properties = services ? services->exifPropertiesForSaving() : QVariantMap();
    return GVInstalledLayerFileServices().encodeImage(image, type, properties);
}

QByteArray GVShapeLayer::TIFFRepresentationForGraphics(const std::vector<GVGraphicPtr> &graphics,
                                                       const QRectF &bounds, bool transparentBackground) {
    return imageDataForGraphics(graphics, io::kTypeTIFF, bounds, transparentBackground);
}

cg::ImageRef GVShapeLayer::imageWithTransparentBackground() {
    // Only the size of the canvas is used, with the origin at zero. Without a document, the base
    // class's frame is asked for explicitly, not this class's own.
    const QSizeF size = document() ? document()->canvasBounds().size() : GVLayer::frame().size();
    return newImageRefForGraphics(shownGraphics(), QRectF(QPointF(), size), true);
}

QByteArray GVShapeLayer::layerDataForUTI(const QString &type) {
    const QRectF bounds = document() ? document()->canvasBounds() : frame();
    return imageDataForGraphics(shownGraphics(), type, bounds, true);
}

cg::ImageRef GVShapeLayer::newCGImageRefWithOptions(const QVariantMap &options) {
    // A background counts by the mere presence of its key, while the mask and the filters need
    // both a true option and something to apply.
    const bool background = options.contains(GVLayerBackgroundFillCIColorKey);
    const bool applyMask = options.value(GVLayerShouldApplyMaskKey).toBool() && mask();
    const bool applyFilters =
        options.value(GVLayerShouldApplyLayerFiltersKey).toBool() && !styleChain().empty();
    // Direct drawing is enough only if none of the three is wanted. When it yields no image,
    // control falls through to the accumulator as well.
    if (!background && !applyMask && !applyFilters) {
        const QSizeF size = document() ? document()->canvasBounds().size() : GVLayer::frame().size();
        if (cg::ImageRef image = newImageRefForGraphics(shownGraphics(), QRectF(QPointF(), size), true))
            return image;
    }
    const auto accumulator = imageAccumulatorWithOptions(options);
    return accumulator ? accumulator->CGImage() : nullptr;
}

QByteArray GVShapeLayer::PDFRepresentationForGraphics(const std::vector<GVGraphicPtr> &graphics,
                                                      const QRectF &bounds, bool /*transparentBackground*/) {
    // The flag is accepted for symmetry with the image rendering; the page has no background either way.
    const QRectF mediaBox = GVIntegralRect(bounds);
    const cg::PDFContextRef pdf = cg::PDFContext::create(mediaBox);
    if (!pdf) return QByteArray();
    pdf->beginPage(mediaBox);
    // Graphics keep their canvas coordinates: the page shows the part of the canvas in the box.
    drawBackToFront(graphics, *pdf);
    // The page must be ended and the context closed before the data is read, because a PDF's
    // closing structures are written last.
    pdf->endPage();
    pdf->flush();
    pdf->close();
    return pdf->data();
}

QByteArray GVShapeLayer::PDFRepresentationForGraphics(const std::vector<GVGraphicPtr> &graphics) {
    // The page box is fitted to what the graphics draw, not to the canvas.
    return PDFRepresentationForGraphics(graphics, drawingBoundsForGraphics(graphics), false);
}

void GVShapeLayer::scaleXBy(double x, double y, QSizeF target, int algorithm) {
    GVLayer::scaleXBy(x, y, target, algorithm);
    // Scales about the canvas origin, so positions change along with sizes: with x 2 and y 0.5,
    // point (10, 40) moves to (20, 20).
    const QTransform transform = QTransform::fromScale(x, y);
    const QVariantMap info{{QStringLiteral("xScale"), x}, {QStringLiteral("yScale"), y}};
    for (const auto &graphic : graphics_) {
        // Each graphic gets a change transaction of its own around the transform. Unlike in the
        // drawing, entries of the list must not be null here.
        graphic->beginChangeTransaction();
        graphic->applyTransform(transform, info);
        graphic->commitChangeTransaction();
    }
    for (const GVShapeProcessorPtr &processor : processingChain_)
        processor->scaleXBy(x, y, target);
    // Measured after the scaling, so the area covers the graphics at their new size.
    setCanvasNeedsDisplayInRect(drawingBoundsForGraphics(graphics_));
}

QString GVShapeLayer::svgRepresentationOfGraphics(const std::vector<GVGraphicPtr> &graphics) const {
    const auto &writer = svgWriter();
    return writer ? writer(graphics, *this) : QString();
}

const QString &GVShapeLayer::svgPasteboardType() {
    return svgType;
}

bool GVShapeLayer::exportSVGToURL(const QUrl &url, ns::Error *error) {
    const auto &writer = svgWriter();
    if (!writer) {
        if (error)
            *error = ns::Error(QStringLiteral("NSCocoaErrorDomain"), 512,
                               QStringLiteral("Writing SVG files is not available."));
        return false;
    }
    const QString text = writer(shownGraphics(), *this);
    // A URL without the file scheme is used as text, so a bare "/tmp/a.svg" still works as a path.
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    return GVWriteDataAtomically(text.toUtf8(), path, error);
}

bool GVShapeLayer::exportToURL(const QUrl &url, const QString &type, ns::Error *error,
                               const QVariantMap &options) {
    // SVG is settled first, so it goes to the writer even when the layer shows styles.
    if (ns::TypeIdentifier::conformsTo(type, svgType)) return exportSVGToURL(url, error);
    // The PDF drawing below knows nothing of styles, so a layer with visible ones is left to the
    // base export.
    if (showStyleChain() && !styleChain().empty()) return GVLayer::exportToURL(url, type, error, options);
    if (ns::TypeIdentifier::conformsTo(type, io::kTypePDF) &&
        !options.value(QStringLiteral("CMYK")).toBool()) {
        const QRectF bounds = document() ? document()->canvasBounds() : frame();
        const QByteArray data = PDFRepresentationForGraphics(shownGraphics(), bounds, true);
        // Empty data means that no PDF context could be made; nothing is written in that case.
        if (data.isEmpty()) {
            if (error)
                *error = ns::Error(QStringLiteral("NSCocoaErrorDomain"), 512,
                                   QStringLiteral("The shape layer could not be drawn as PDF."));
            return false;
        }
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        return GVWriteDataAtomically(data, path, error);
    }
    // Reached for the other types and for PDF with the CMYK option set.
    return GVLayer::exportToURL(url, type, error, options);
}
