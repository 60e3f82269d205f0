#pragma once

#include "ns/AttributedString.h"
#include "ns/Error.h"
#include "ns/Font.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class GVBezierText;
class GVCircleText;
class GVDocument;
class GVGradientConfig;
class GVGraphic;
class GVGroupLayer;
class GVLayer;
class GVShapeLayer;
class GVTextArea;
class KLBezierPath;
namespace cg {
class Image;
}

// Writes a document's visible layers, some shape layers or some graphics of one shape layer as one SVG
// text that other programs open. Coordinates are canvas pixels with y growing downwards (every model
// rectangle and point is flipped within the canvas). Vector graphics become rect, ellipse, path and
// image elements with fill, stroke, gradient, shadow, blend mode and rotation; bitmap layers become
// embedded PNG images; groups are flattened; text areas become one positioned tspan per glyph, text on
// a path or a circle a textPath along a path in the definitions.
//
// What other programs need is written in its portable form: every attribute value is escaped for XML
// (&, <, >, "); images and text paths refer with "xlink:href"; a shadow is the filter chain that
// feDropShadow is defined as (blur of the alpha, offset, flood, composite "in", merge), which renderers
// that skip feDropShadow draw too and our reader takes back as a shadow. Ids restart at 0 in every
// text. Main thread (reads the model).
class GVSVGWriter {
public:
    explicit GVSVGWriter(const std::shared_ptr<GVDocument> &document);
    static std::unique_ptr<GVSVGWriter> writerForDocument(const std::shared_ptr<GVDocument> &document);

    QString SVGString();
    QByteArray SVGData() { return SVGString().toUtf8(); }
    // Writes a temporary file beside the target and renames it, so a failure leaves the old file.
    bool writeSVGToURL(const QString &path, ns::Error *error);
    QString SVGRepresentationForShapeLayers(const std::vector<std::shared_ptr<GVShapeLayer>> &layers);
    QString SVGRepresentationGraphics(const std::vector<std::shared_ptr<GVGraphic>> &graphics,
                                      const GVShapeLayer &layer);

    // The element writers; the bounds are the canvas bounds.
    QString SVGStringForGraphic(GVGraphic &graphic, const QRectF &bounds);
    QString SVGStringForRect(GVGraphic &graphic, const QRectF &bounds);
    QString SVGStringForOval(GVGraphic &graphic, const QRectF &bounds);
    QString SVGStringForPath(GVGraphic &graphic, const QRectF &bounds);
    QString SVGStringForImage(GVGraphic &graphic, const QRectF &bounds);
    QString SVGStringForTextArea(GVTextArea &text, const QRectF &bounds);
    QString SVGStringForBezierText(GVBezierText &text, const QRectF &bounds);
    QString SVGStringForCircleText(GVCircleText &text, const QRectF &bounds);

    // Shared fragments.
    QString styleStringForLayer(const GVLayer &layer) const;
    QString styleStringForGraphic(GVGraphic &graphic, bool isText);
    QString rotationTransformStringForGraphic(const GVGraphic &graphic, const QRectF &bounds) const;
    std::shared_ptr<GVGradientConfig> gradientConfigForGraphic(const GVGraphic &graphic, bool isText) const;
    QString gradientIdForGraphic(const GVGraphic &graphic, bool isText);
    QString filterIdForGraphicShadow(const GVGraphic &graphic);
    static QString base64PNGStringFromCGImage(const std::shared_ptr<const cg::Image> &image);
    // Text content: "&", "<" and ">" escaped.
    static QString SVGEscapedString(const QString &text);
    // An attribute value: "&", "<", ">" and the double quote escaped.
    static QString SVGEscapedAttribute(const QString &text);
    static QString SVGFontAttributesFromFont(const ns::Font &font);
    static bool attributedStringHasMultipleFonts(const ns::AttributedString &text);
    QString defsPathIdForPathData(const QString &data);
    void appendDefsToString(QString &out) const;
    void resetDefs();

private:
    QRectF canvasBounds() const;
    QPointF flip(QPointF point) const;
    QRectF flip(const QRectF &rect) const;
    QString pathData(const KLBezierPath &path) const;
    void writeGroup(const GVGroupLayer &group, QString &body);
    void writeShapeLayer(const GVShapeLayer &layer, const std::vector<std::shared_ptr<GVGraphic>> &graphics,
                         QString &body);
    void writeBitmapLayer(GVLayer &layer, QString &body);
    QString assemble(const QString &body, bool finalLineFeed) const;
    // The fill attributes of a run of glyphs in the colour.
    static QString glyphFill(const QColor &colour);
    QString textPathContent(const ns::AttributedString &text, const GVGraphic &graphic);

    std::weak_ptr<GVDocument> document_;
    QString defs_;
    std::uint64_t filterCounter_ = 0;
    std::uint64_t pathIdCounter_ = 0;
    std::uint64_t gradientCounter_ = 0;
};
