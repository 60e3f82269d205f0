#pragma once

#include "cg/BitmapInfo.h"
#include "cg/Color.h"
#include "cg/Image.h"

#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <memory>
#include <optional>
#include <vector>

namespace cg {

// How glyphs are painted: filled, stroked along their outlines with the line width, join and miter
// limit, both (the stroke over the fill), not at all, or added to the clip.
enum class TextDrawingMode {
    Fill = 0,
    Stroke = 1,
    FillStroke = 2,
    Invisible = 3,
    FillClip = 4,
    StrokeClip = 5,
    FillStrokeClip = 6,
    Clip = 7
};

// A drawing context of any kind: a bitmap (BitmapContext), a vector page, a surface. It holds the
// graphics state (transform, alpha, blend mode, colours, line attributes, clip), the current path,
// and paints, strokes, clears and draws images. Coordinates are y-up user space: until the transform
// changes, one unit is one device unit from the bottom-left corner. Drawing code that does not care
// where its output goes takes a Context; code that reads pixels back takes a BitmapContext.
// Not shared between threads while drawing.
class Context {
public:
    // Installs the text system's way of drawing into contexts (once per process).
    Context();
    virtual ~Context() = default;

    // ---- Graphics state ----
    virtual void saveGState() = 0;
    virtual void restoreGState() = 0;
    virtual void translateCTM(double tx, double ty) = 0;
    virtual void scaleCTM(double sx, double sy) = 0;
    virtual void rotateCTM(double radians) = 0;
    virtual void concatCTM(const QTransform &transform) = 0;
    // The user-to-device transform.
    virtual QTransform getCTM() const = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual void setBlendMode(BlendMode mode) = 0;
    virtual BlendMode blendMode() const = 0;
    virtual void setInterpolationQuality(InterpolationQuality quality) = 0;
    virtual InterpolationQuality interpolationQuality() const = 0;
    virtual void setShouldAntialias(bool antialias) = 0;
    virtual void setRenderingIntent(RenderingIntent intent) = 0;
    virtual void setFillColor(const Color &color) = 0;
    virtual void setStrokeColor(const Color &color) = 0;
    virtual Color fillColor() const = 0;
    virtual Color strokeColor() const = 0;
    virtual void setLineWidth(double width) = 0;
    virtual void setLineCap(LineCap cap) = 0;
    virtual void setLineJoin(LineJoin join) = 0;
    virtual void setMiterLimit(double limit) = 0;
    virtual void setLineDash(double phase, std::vector<double> lengths) = 0;
    // The shadow cast by what is drawn next: the drawing's alpha blurred by a Gaussian of standard
    // deviation blur ÷ 2, moved by the offset (device units, y up, unaffected by the transform),
    // tinted with the colour and composited under the drawing. A transparency layer casts one shadow
    // for all it holds when it ends. No colour, or a zero offset and blur, clears it. Contexts that
    // cannot cast shadows ignore it. (The bitmap context casts it from transparency layers.)
    virtual void setShadowWithColor(QSizeF, double, const std::optional<Color> &) {}
    // Black at one third alpha.
    void setShadow(QSizeF offset, double blur) {
        setShadowWithColor(offset, blur, Color::gray(0, 1.0 / 3.0));
    }

    // ---- The current path (user space) ----
    virtual void beginPath() = 0;
    virtual void addPath(const QPainterPath &path) = 0;
    virtual void addRect(const QRectF &rect) = 0;
    virtual void addEllipseInRect(const QRectF &rect) = 0;
    virtual void moveToPoint(double x, double y) = 0;
    virtual void addLineToPoint(double x, double y) = 0;
    virtual void addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
    virtual void closePath() = 0;
    virtual bool isPathEmpty() const = 0;
    virtual void drawPath(PathDrawingMode mode) = 0;
    virtual void fillPath() = 0;
    virtual void eoFillPath() = 0;
    virtual void strokePath() = 0;

    // ---- Painting ----
    virtual void fillRect(const QRectF &rect) = 0;
    virtual void strokeRect(const QRectF &rect) = 0;
    virtual void fillEllipseInRect(const QRectF &rect) = 0;
    virtual void fillPath(const QPainterPath &path, Qt::FillRule rule = Qt::WindingFill) = 0;
    virtual void strokePath(const QPainterPath &path) = 0;
    // Sets the covered area to transparent, whatever the blend mode.
    virtual void clearRect(const QRectF &rect) = 0;
    // Draws the image scaled into rect, colour-matched into the context's space.
    virtual void drawImage(const QRectF &rect, const ImageRef &image) = 0;

    // ---- Text ----
    // Draws the string upright with its baseline starting at the point (user space), in the fill
    // colour, with the font family (the default font for an empty one) at the size in user units.
    // Contexts without text ignore it.
    virtual void drawString(const QString &, QPointF, const QString & /*family*/, double /*size*/) {}
    // The text drawing mode of showGlyphs (part of the graphics state).
    virtual void setTextDrawingMode(TextDrawingMode mode) = 0;
    virtual TextDrawingMode textDrawingMode() const = 0;
    // Shows glyphs of a font at positions (user space) in the text drawing mode, in the fill and stroke
    // colours: each glyph's outline (y up, origin on its baseline, in units of the font's pixel size) is
    // mapped by the text matrix and placed at its position. Transparency layers, shadows, clipping and
    // blend modes apply as to any path. The default fills and strokes the outlines.
    virtual void showGlyphs(const quint32 *glyphs, const QPointF *positions, size_t count,
                            const QRawFont &font, const QTransform &textMatrix);
    // The outlines showGlyphs paints, in user space.
    static QPainterPath glyphOutlines(const quint32 *glyphs, const QPointF *positions, size_t count,
                                      const QRawFont &font, const QTransform &textMatrix);

    // ---- Clipping (intersects the current clip; restored by restoreGState) ----
    virtual void clipToRect(const QRectF &rect) = 0;
    virtual void clipToPath(const QPainterPath &path, Qt::FillRule rule = Qt::WindingFill) = 0;
    // Clips to the current path and clears it.
    virtual void clip() = 0;
    virtual void eoClip() = 0;
    virtual void clipToMask(const QRectF &rect, const ImageRef &mask) = 0;
    virtual QRectF clipBoundingBox() const = 0;

    // ---- Transparency layers ----
    virtual void beginTransparencyLayer(const QRectF &bounds = QRectF()) = 0;
    virtual void endTransparencyLayer() = 0;

    virtual void flush() {}
};

using ContextRef = std::shared_ptr<Context>;

} // namespace cg
