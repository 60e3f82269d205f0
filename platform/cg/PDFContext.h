#pragma once

#include "cg/Context.h"
#include "ns/Error.h"

#include <QByteArray>
#include <QRectF>
#include <memory>

namespace cg {

class PDFContext;
using PDFContextRef = std::shared_ptr<PDFContext>;

// A PDF document being drawn: pages are begun with a media box in points, drawn through the
// Context calls (vector paths stay vectors, images are embedded at their pixel size) and ended; the
// closed document is the PDF data. Coordinates are y-up: the origin of user space is the bottom-left
// corner of the media box and one unit is one point until the transform changes. Blend modes map to
// the PDF blend modes; the Porter-Duff modes PDF lacks fall back to normal compositing. Images are
// matched into sRGB, which is the space the page's colours are written in. Not shared between
// threads.
class PDFContext : public Context {
public:
    ~PDFContext() override;
    PDFContext(const PDFContext &) = delete;
    PDFContext &operator=(const PDFContext &) = delete;

    // A new document whose pages default to the media box; nullptr (and the error) when the box is
    // empty or the PDF writer cannot start.
    static PDFContextRef create(const QRectF &mediaBox, ns::Error *error = nullptr);

    // Starts a page of the box (the default media box when the rectangle is empty); an open page is
    // ended first. The graphics state starts afresh on every page.
    void beginPage(const QRectF &mediaBox = QRectF());
    void endPage();
    // Ends an open page and finishes the document; drawing afterwards does nothing.
    void close();
    // The document's bytes so far; complete once closed.
    const QByteArray &data() const;
    int pageCount() const;
    QRectF mediaBox() const;

    // Graphics state.
    void saveGState() override;
    void restoreGState() override;
    void translateCTM(double tx, double ty) override;
    void scaleCTM(double sx, double sy) override;
    void rotateCTM(double radians) override;
    void concatCTM(const QTransform &transform) override;
    QTransform getCTM() const override;
    void setAlpha(double alpha) override;
    void setBlendMode(BlendMode mode) override;
    BlendMode blendMode() const override;
    void setInterpolationQuality(InterpolationQuality quality) override;
    InterpolationQuality interpolationQuality() const override;
    void setShouldAntialias(bool antialias) override;
    void setRenderingIntent(RenderingIntent intent) override;
    void setFillColor(const Color &color) override;
    void setStrokeColor(const Color &color) override;
    Color fillColor() const override;
    Color strokeColor() const override;
    void setLineWidth(double width) override;
    void setLineCap(LineCap cap) override;
    void setLineJoin(LineJoin join) override;
    void setMiterLimit(double limit) override;
    void setLineDash(double phase, std::vector<double> lengths) override;
    // The shape stays vectors; its shadow is placed under it as an image at the page's resolution.
    void setShadowWithColor(QSizeF offset, double blur, const std::optional<Color> &color) override;

    // The current path.
    void beginPath() override;
    void addPath(const QPainterPath &path) override;
    void addRect(const QRectF &rect) override;
    void addEllipseInRect(const QRectF &rect) override;
    void moveToPoint(double x, double y) override;
    void addLineToPoint(double x, double y) override;
    void addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void closePath() override;
    bool isPathEmpty() const override;
    void drawPath(PathDrawingMode mode) override;
    void fillPath() override;
    void eoFillPath() override;
    void strokePath() override;

    // Painting.
    void fillRect(const QRectF &rect) override;
    void strokeRect(const QRectF &rect) override;
    void fillEllipseInRect(const QRectF &rect) override;
    void fillPath(const QPainterPath &path, Qt::FillRule rule = Qt::WindingFill) override;
    void strokePath(const QPainterPath &path) override;
    void clearRect(const QRectF &rect) override;
    void drawImage(const QRectF &rect, const ImageRef &image) override;

    // Clipping. A mask clip holds the drawing that follows in a group until the graphics state that
    // was current when it was set is restored; the group is then painted through the mask.
    void drawString(const QString &text, QPointF point, const QString &family, double size) override;
    void setTextDrawingMode(TextDrawingMode mode) override;
    TextDrawingMode textDrawingMode() const override;
    void clipToRect(const QRectF &rect) override;
    void clipToPath(const QPainterPath &path, Qt::FillRule rule = Qt::WindingFill) override;
    void clip() override;
    void eoClip() override;
    void clipToMask(const QRectF &rect, const ImageRef &mask) override;
    QRectF clipBoundingBox() const override;

    void beginTransparencyLayer(const QRectF &bounds = QRectF()) override;
    void endTransparencyLayer() override;

    void flush() override;

    struct Private;

private:
    PDFContext();
    std::unique_ptr<Private> d_;
};

} // namespace cg
