#pragma once

#include "cg/Color.h"
#include "cg/Context.h"
#include "cg/Image.h"

#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <memory>

namespace cg {

class BitmapContext;
using BitmapContextRef = std::shared_ptr<BitmapContext>;

// A bitmap drawing context over pixel memory of any layout that BitmapFormat accepts: 8-bit RGBA,
// ARGB, BGRA, XRGB (premultiplied or not, alpha first or last, skip-alpha), 16-bit integers, 16-bit
// half floats, 32-bit floats, grey, grey + alpha, CMYK. Coordinates are y-up: the origin is the
// bottom-left corner of the bitmap and one unit is one pixel until the transform is changed.
//
// Drawing runs through QPainter where Qt has the layout and through a float working copy where it has
// not; clipping to a mask, transparency layers and colour matching of drawn images are done here.
// Pixel memory is either the caller's (it must outlive the context) or the context's own.
// One implementation of the abstract drawing context: the drawing calls are Context's.
class BitmapContext : public Context {
public:
    ~BitmapContext() override;
    BitmapContext(const BitmapContext &) = delete;
    BitmapContext &operator=(const BitmapContext &) = delete;

    // A context over `data` (the caller's, not copied) or, when data is null, over new zeroed memory.
    // bytesPerRow 0 chooses the minimum rounded up to 16 bytes. A null space is accepted only for
    // alpha-only layouts. Returns nullptr, logs a line and fills the error when the size is 0 or
    // beyond kMaximumBitmapDimension, when the layout is not valid, when the space cannot be an
    // output, or when memory cannot be had.
    static BitmapContextRef create(void *data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, ColorSpaceRef space, BitmapInfo bitmapInfo,
                                   ns::Error *error = nullptr);
    // The same with the pixel size given (for layouts whose pixel size is not implied).
    static BitmapContextRef create(const BitmapFormat &format, void *data, ns::Error *error = nullptr);

    size_t width() const { return format_.width; }
    size_t height() const { return format_.height; }
    size_t bitsPerComponent() const { return format_.bitsPerComponent; }
    size_t bitsPerPixel() const { return format_.bitsPerPixel; }
    size_t bytesPerRow() const { return format_.bytesPerRow; }
    BitmapInfo bitmapInfo() const { return format_.bitmapInfo; }
    AlphaInfo alphaInfo() const { return format_.alphaInfo(); }
    const ColorSpaceRef &colorSpace() const { return format_.colorSpace; }
    const BitmapFormat &format() const { return format_; }
    bool ownsData() const { return ownsData_; }

    // The pixel memory for writing (first byte of the top row). Images snapshotted earlier keep their
    // pixels: the context takes a private copy first when one shares its memory, so take the pointer
    // again after a snapshot instead of keeping an old one.
    uint8_t *data();
    const uint8_t *constData() const;
    uint8_t *scanLine(size_t row) { return data() + row * format_.bytesPerRow; }

    // An immutable image of the current pixels. The context's own memory is shared until either side
    // changes (copy on write); caller-owned memory is copied.
    ImageRef createImage() const;

    // Graphics state.
    void saveGState() override;
    void restoreGState() override;
    void translateCTM(double tx, double ty) override;
    void scaleCTM(double sx, double sy) override;
    void rotateCTM(double radians) override;
    void concatCTM(const QTransform &transform) override;
    // The user-to-pixel transform in y-up pixel coordinates.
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
    // Components in the context's own colour space, then alpha.
    void setFillColor(std::vector<double> components);
    void setStrokeColor(std::vector<double> components);
    Color fillColor() const override;
    Color strokeColor() const override;
    void setLineWidth(double width) override;
    void setLineCap(LineCap cap) override;
    void setLineJoin(LineJoin join) override;
    void setMiterLimit(double limit) override;
    void setLineDash(double phase, std::vector<double> lengths) override;
    void setShadowWithColor(QSizeF offset, double blur, const std::optional<Color> &color) override;

    // Paths (in user space).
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
    // Sets the covered pixels to transparent (or to zero in layouts without alpha), whatever the
    // blend mode.
    void clearRect(const QRectF &rect) override;
    // Draws the image scaled into rect, colour-matched into the context's space; masks paint the fill
    // colour through their coverage.
    void drawImage(const QRectF &rect, const ImageRef &image) override;
    // Fills every pixel inside the clip with the fill colour using the blend mode.
    void fillAll();

    // Clipping (intersects the current clip; restored by restoreGState).
    void drawString(const QString &text, QPointF point, const QString &family, double size) override;
    void setTextDrawingMode(TextDrawingMode mode) override;
    TextDrawingMode textDrawingMode() const override;
    // Fills glyphs through QPainter's glyph drawing (anti-aliased, unhinted outlines of the raw font).
    void showGlyphs(const quint32 *glyphs, const QPointF *positions, size_t count, const QRawFont &font,
                    const QTransform &textMatrix) override;
    void clipToRect(const QRectF &rect) override;
    void clipToPath(const QPainterPath &path, Qt::FillRule rule = Qt::WindingFill) override;
    // Clips to the current path and clears it.
    void clip() override;
    void eoClip() override;
    // Clips to an image mapped onto rect: an image mask by its decoded samples, a grey image without
    // alpha by its grey value, any other image by its alpha.
    void clipToMask(const QRectF &rect, const ImageRef &mask) override;
    // The bounding box of the clip in user space.
    QRectF clipBoundingBox() const override;

    // Transparency layers: drawing goes into a transparent layer that is composited onto the context
    // with the alpha, blend mode and clip in effect at begin when it ends.
    void beginTransparencyLayer(const QRectF &bounds = QRectF()) override;
    void endTransparencyLayer() override;

    void flush() override {}

    struct Private;

private:
    BitmapContext();
    BitmapFormat format_;
    bool ownsData_ = false;
    std::unique_ptr<Private> d_;
};

} // namespace cg
