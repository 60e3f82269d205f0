/*
 * Turns a document, or chosen shape layers or graphics, into SVG text, with bitmap layers embedded
 * as base64 PNG. Elements go into a body string, while the gradients, shadow filters, clips and
 * text guides they refer to collect in the shared defs_ as a side effect of writing them. The body
 * therefore has to be finished before assemble() puts the header, the definitions and the body
 * together, and the methods that begin a text call resetDefs() first. Canvas coordinates point up
 * and SVG's point down, so positions pass through flip() or pathData() on their way out. The
 * document is held weakly and locked at each use.
 */
#include "svglayers/GVSVGWriter.h"

#include "cg/ColorSpace.h"
#include "document/GVDocument.h"
#include "encoder/KLImageEncoder.h"
#include "filters/GVBlendMode.h"
#include "filters/GVGradientConfig.h"
#include "foundation/KLColorAdditions.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVShapeImage.h"
#include "graphics/GVShapeLayer.h"
#include "io/ImageTypes.h"
#include "layers/GVGroupLayer.h"
#include "ns/FontManager.h"
#include "ns/LayoutManager.h"
#include "svg/GVSVGPath.h"
#include "text/GVBezierText.h"
#include "text/GVCircleText.h"
#include "text/GVTextArea.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Writes six decimals with a point, whatever the user's locale, and no exponent: 0.5 becomes
// "0.500000". A comma as decimal sign would break SVG's number lists.
QString f(double value) {
    return QString::asprintf("%f", value);
}

// Used for the running numbers at the end of ids.
QString u(std::uint64_t value) {
    return QString::number(value);
}

// The six hexadecimal digits of the colour in sRGB.
QString sRGBHex(const cg::Color &color) {
    return hexValueUsingProfile(color, cg::ColorSpace::sRGB());
}

// "name: alpha; " for a colour that is not opaque; nothing for an opaque one.
QString opacityPart(const QString &name, const cg::Color &color) {
    // The small tolerance lets an alpha that rounding left just below 1 count as opaque. An alpha
    // of 0.5 with the name "fill-opacity" gives "fill-opacity: 0.500000; ", the trailing blank
    // letting the parts be joined as they are.
    if (color.alpha() >= 1.0 - 1e-9) return QString();
    return QStringLiteral("%1: %2; ").arg(name, f(std::clamp(color.alpha(), 0.0, 1.0)));
}

// Line feeds, tabs and the two Unicode separators. The text area writer drops fragments made of
// nothing else, as they have a place in the layout but nothing to draw.
bool isControlCharacter(QChar c) {
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// A missing or foreign attribute gives a null font, which callers take as "write no font
// attributes".
ns::Font fontAt(const ns::AttributedString &text, qsizetype index) {
    const QVariant value = text.attribute(ns::FontAttributeName, index);
    return value.canConvert<ns::Font>() ? value.value<ns::Font>() : ns::Font();
}

// No value means the run has no usable colour of its own, so its glyphs keep the fill of the text
// element around them.
std::optional<QColor> colorAt(const ns::AttributedString &text, qsizetype index) {
    const QVariant value = text.attribute(ns::ForegroundColorAttributeName, index);
    if (!value.isValid()) return std::nullopt;
    const QColor color = value.value<QColor>();
    if (!color.isValid()) return std::nullopt;
    return color;
}

// Compares face and point size. Two null fonts are the same, a null and a real one are not, and
// the null test has to come before face() is asked.
bool sameFont(const ns::Font &a, const ns::Font &b) {
    return a.isNull() == b.isNull() &&
           (a.isNull() || (a.face() == b.face() && a.pointSize() == b.pointSize()));
}

} // namespace

// Holding the document weakly keeps a writer from prolonging its life. Once it is gone,
// canvasBounds() is empty and SVGString() yields an svg element without content.
GVSVGWriter::GVSVGWriter(const std::shared_ptr<GVDocument> &document) : document_(document) {}

std::unique_ptr<GVSVGWriter> GVSVGWriter::writerForDocument(const std::shared_ptr<GVDocument> &document) {
    return std::make_unique<GVSVGWriter>(document);
}

// The definitions and the numbers in their ids belong together: clearing one without the other
// would either repeat an id within a text or carry definitions of the previous text into the next.
void GVSVGWriter::resetDefs() {
    defs_.clear();
    filterCounter_ = pathIdCounter_ = gradientCounter_ = 0;
}

QRectF GVSVGWriter::canvasBounds() const {
    const auto document = document_.lock();
    return document ? document->canvasBounds() : QRectF();
}

// Mirrors the point about the canvas's horizontal middle line. On a canvas from y 10 to 110, y 30
// becomes 2 * 10 + 100 - 30 = 90; a second flip gives 30 again.
QPointF GVSVGWriter::flip(QPointF point) const {
    const QRectF canvas = canvasBounds();
    return QPointF(point.x(), 2 * canvas.y() + canvas.height() - point.y());
}

// The upper edge in canvas space becomes the rectangle's y, so the height stays positive and y is
// the top edge as SVG expects it. On a canvas of height 100 at the origin, y 10 with height 20
// becomes y 70.
QRectF GVSVGWriter::flip(const QRectF &rect) const {
    const QRectF canvas = canvasBounds();
    return QRectF(rect.x(), 2 * canvas.y() + canvas.height() - (rect.y() + rect.height()), rect.width(),
                  rect.height());
}

// Flips the points while writing them, by the same canvas as flip(), so path data must not be
// flipped again.
QString GVSVGWriter::pathData(const KLBezierPath &path) const {
    return GVSVGPath::flippedSVGDataForPath(path, canvasBounds());
}

// ---- Escaping ----

QString GVSVGWriter::SVGEscapedString(const QString &text) {
    QString result = text;
    // The ampersand has to go first. After the others, it would also hit the ampersands they put
    // in, and "<" would end up as "&amp;lt;".
    result.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    result.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    result.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return result;
}

// Attributes are written between double quotes throughout, so the double quote is the one extra
// character to replace; an apostrophe can stay.
QString GVSVGWriter::SVGEscapedAttribute(const QString &text) {
    QString result = SVGEscapedString(text);
    result.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return result;
}

// ---- Whole texts ----

QString GVSVGWriter::assemble(const QString &body, bool finalLineFeed) const {
    // Takes the finished body, because writing the body is what fills defs_. The size is rounded
    // to whole pixels, 100.5 to 101. The body is appended and not passed through arg(), so a "%1"
    // in a layer name or a text is not taken for a placeholder here.
    const QRectF canvas = canvasBounds();
    QString out = QStringLiteral("<svg width=\"%1px\" height=\"%2px\" xmlns=\"http://www.w3.org/2000/svg\" "
                                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n")
                      .arg(std::lround(canvas.width()))
                      .arg(std::lround(canvas.height()));
    appendDefsToString(out);
    out += body;
    out += finalLineFeed ? QStringLiteral("</svg>\n") : QStringLiteral("</svg>");
    return out;
}

void GVSVGWriter::appendDefsToString(QString &out) const {
    // Without definitions the element is left out altogether.
    if (defs_.isEmpty()) return;
    out += QStringLiteral("<defs>\n") + defs_ + QStringLiteral("</defs>\n");
}

QString GVSVGWriter::SVGString() {
    resetDefs();
    QString body;
    // The layers are written before assemble() runs, since they add the definitions it puts ahead
    // of them. Without a document or a base group the result is a valid, empty drawing.
    if (const auto document = document_.lock())
        if (const auto base = document->baseGroup()) writeGroup(*base, body);
    return assemble(body, true);
}

bool GVSVGWriter::writeSVGToURL(const QString &path, ns::Error *error) {
    const QByteArray data = SVGData();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so an existing file
    // at the path keeps its contents when opening, writing or committing fails. A short write
    // counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error =
                ns::Error(QStringLiteral("NSCocoaErrorDomain"), 512,
                          QStringLiteral("The SVG file could not be written: %1").arg(file.errorString()));
        return false;
    }
    return true;
}

QString
GVSVGWriter::SVGRepresentationForShapeLayers(const std::vector<std::shared_ptr<GVShapeLayer>> &layers) {
    resetDefs();
    QString body;
    // Walks from the back: SVG paints later elements over earlier ones, so the first layer of the
    // vector ends up on top. Null entries are skipped. Visibility is not looked at here, unlike in
    // writeGroup(), so a hidden layer in the vector is written as well.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if (*it) writeShapeLayer(**it, (*it)->shownGraphics(), body);
    return assemble(body, false);
}

QString GVSVGWriter::SVGRepresentationGraphics(const std::vector<std::shared_ptr<GVGraphic>> &graphics,
                                               const GVShapeLayer &layer) {
    resetDefs();
    // The given graphics, not the layer's shownGraphics(), go into a group that carries the
    // layer's name, blend mode and opacity, so a selection looks as it does within its layer.
    QString body = QStringLiteral("<g id=\"%1\" %2>\n")
                       .arg(SVGEscapedAttribute(layer.layerName()), styleStringForLayer(layer));
    const QRectF canvas = canvasBounds();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        if (*it) body += QStringLiteral("  ") + SVGStringForGraphic(**it, canvas) + QStringLiteral("\n");
    body += QStringLiteral("</g>");
    return assemble(body, false);
}

// ---- Layers ----

void GVSVGWriter::writeGroup(const GVGroupLayer &group, QString &body) {
    // Follows the order of layers(), so a later child paints over an earlier one. A subgroup gets
    // no element of its own: its children go into the same body at its place in the stack. A
    // hidden group is skipped with its whole subtree.
    for (const auto &child : group.layers()) {
        if (!child || !child->visible()) continue;
        if (auto *subgroup = dynamic_cast<GVGroupLayer *>(child.get())) {
            writeGroup(*subgroup, body);
        } else if (auto *shapes = dynamic_cast<GVShapeLayer *>(child.get())) {
            writeShapeLayer(*shapes, shapes->shownGraphics(), body);
        } else {
            writeBitmapLayer(*child, body);
        }
    }
}

void GVSVGWriter::writeShapeLayer(const GVShapeLayer &layer,
                                  const std::vector<std::shared_ptr<GVGraphic>> &graphics, QString &body) {
    body += QStringLiteral("<g id=\"%1\" %2>\n")
                .arg(SVGEscapedAttribute(layer.layerName()), styleStringForLayer(layer));
    const QRectF canvas = canvasBounds();
    // Graphics are stored the other way round from a group's layers: a list A, B, C is written C,
    // B, A, which leaves A on top.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        if (*it) body += QStringLiteral("  ") + SVGStringForGraphic(**it, canvas) + QStringLiteral("\n");
    body += QStringLiteral("</g>\n");
}

void GVSVGWriter::writeBitmapLayer(GVLayer &layer, QString &body) {
    // Layer filters and the mask are requested as part of the picture, because the element written
    // below carries just the blend mode and the opacity.
    const cg::ImageRef picture = layer.newCGImageRefWithOptions(
        {{GVLayerShouldApplyLayerFiltersKey, true}, {QStringLiteral("applyMask"), true}});
    if (!picture) return;
    // Trimmed to the non-transparent pixels; the picture covers the canvas from its top-left corner.
    const QImage pixels = picture->toQImage(QImage::Format_RGBA8888_Premultiplied);
    // The limits start crossed over, so the first pixel found sets all four, and a bottom still at
    // -1 tells that there was none. Byte 4 * x + 3 is the alpha in this pixel format; a pixel
    // counts as soon as it is not zero.
    int top = pixels.height(), bottom = -1, left = pixels.width(), right = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *row = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x)
            if (row[4 * x + 3]) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    // A fully transparent layer leaves no trace in the file, not even an empty group.
    if (bottom < 0) return;
    // Both ends are inclusive, hence the + 1. Pixels found at (2, 3) and (5, 4) give left 2, top
    // 3, width 4 and height 2.
    const QRect extent(left, top, right - left + 1, bottom - top + 1);
    const QString png = base64PNGStringFromCGImage(cg::Image::createFromQImage(pixels.copy(extent)));
    if (png.isEmpty()) return;
    // The picture covers the layer's frame (y-up canvas space; the canvas for a layer filling it), its
    // rows from the top: placed from the frame, a layer away from the origin stays where it is.
    const QRectF canvas = canvasBounds();
    const QRectF frame = layer.frame();
    // Half a pixel of tolerance allows for frames with fractional sizes. A picture of any other
    // size is placed from the canvas's top-left corner.
    const bool coversFrame =
        std::abs(frame.width() - pixels.width()) < 0.5 && std::abs(frame.height() - pixels.height()) < 0.5;
    // The distance from the canvas's top edge to the frame's, measured downwards. On a 100 × 100
    // canvas at the origin, a frame at (10, 20) of 40 × 30 has its upper edge at 50, so the result
    // is (10, 50). With an extent starting at (2, 3) the image goes to (12, 53).
    const QPointF topLeft =
        coversFrame ? QPointF(frame.x() - canvas.x(), canvas.bottom() - frame.bottom()) : QPointF(0, 0);
    body += QStringLiteral("<g id=\"%1\" %2>\n")
                .arg(SVGEscapedAttribute(layer.layerName()), styleStringForLayer(layer));
    body += QStringLiteral("  <image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                           "xlink:href=\"data:image/png;base64,%5\" />\n")
                .arg(f(canvas.x() + topLeft.x() + extent.x()), f(canvas.y() + topLeft.y() + extent.y()),
                     f(extent.width()), f(extent.height()), png);
    body += QStringLiteral("</g>\n");
}

// Returns the whole attribute, so callers can set it behind the id as it is. A layer with normal
// blending and full opacity gets an empty style, which changes nothing.
QString GVSVGWriter::styleStringForLayer(const GVLayer &layer) const {
    QString style;
    if (layer.compositingMode() != 0)
        style += QStringLiteral("mix-blend-mode: %1; ").arg(GVCSSStringForBlendMode(layer.compositingMode()));
    if (std::abs(layer.opacity() - 1.0) > 1e-6)
        style += QStringLiteral("opacity: %1; ").arg(f(layer.opacity()));
    return QStringLiteral("style=\"%1\"").arg(style);
}

// ---- Graphics ----

QString GVSVGWriter::SVGStringForGraphic(GVGraphic &graphic, const QRectF &bounds) {
    // The type number picks the writer, and the casts check that the object really is of that
    // class; if one is not, it falls through to the plain outline, as do types without a case. The
    // result has no line break, which the caller adds.
    switch (graphic.graphicType()) {
    case 1:
        return SVGStringForRect(graphic, bounds);
    case 2:
        return SVGStringForOval(graphic, bounds);
    case 5:
        return SVGStringForImage(graphic, bounds);
    case 42:
        if (auto *text = dynamic_cast<GVBezierText *>(&graphic)) return SVGStringForBezierText(*text, bounds);
        break;
    case 39:
        if (auto *text = dynamic_cast<GVCircleText *>(&graphic)) return SVGStringForCircleText(*text, bounds);
        break;
    case 4:
        if (auto *text = dynamic_cast<GVTextArea *>(&graphic)) {
            QString out;
            // The text area's own box comes before its text, so the text paints over it.
            if (text->drawsFill() || text->drawsStroke()) out = SVGStringForRect(graphic, bounds);
            return out + SVGStringForTextArea(*text, bounds);
        }
        break;
    default:
        break;
    }
    return SVGStringForPath(graphic, bounds);
}

QString GVSVGWriter::SVGStringForRect(GVGraphic &graphic, const QRectF &) {
    QRectF r = flip(graphic.bounds());
    const double stroke = graphic.strokeWidth();
    // An odd width, rounded up, pushes the outline out by half a pixel on each side: 1 and 2.5 do
    // (2.5 rounds up to 3), 1.5 and 2 do not. A 20 × 20 box at (10, 10) with stroke 1 is written
    // as 21 × 21 at (9.5, 9.5). The centre does not move, so the rotation stays right. Going
    // through float keeps a width like 2.00000001 from rounding up to 3.
    if (stroke > 0 && graphic.drawsStroke() && (long(std::ceil(float(stroke))) % 2) == 1)
        r = r.adjusted(-0.5, -0.5, 0.5, 0.5);
    QString out = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" ")
                      .arg(f(r.x()), f(r.y()), f(r.width()), f(r.height()));
    if (graphic.hasCornerRadius() && graphic.cornerRadius() > 0)
        out += QString::asprintf("rx=\"%.2f\" ry=\"%.2f\" ", graphic.cornerRadius(), graphic.cornerRadius());
    out += rotationTransformStringForGraphic(graphic, canvasBounds());
    out += styleStringForGraphic(graphic, false);
    out += QStringLiteral(" />");
    return out;
}

QString GVSVGWriter::SVGStringForOval(GVGraphic &graphic, const QRectF &) {
    // A stroked oval draws its outline half a pixel outside its bounds; the file holds that outline.
    QRectF r = flip(graphic.bounds());
    // Unlike for rectangles, the width of the stroke makes no difference: a stroked 20 × 10 oval
    // gets the radii 10.5 and 5.5.
    if (graphic.drawsStroke() && graphic.strokeWidth() > 0) r = r.adjusted(-0.5, -0.5, 0.5, 0.5);
    return QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" ")
               .arg(f(r.center().x()), f(r.center().y()), f(r.width() / 2), f(r.height() / 2)) +
           rotationTransformStringForGraphic(graphic, canvasBounds()) +
           styleStringForGraphic(graphic, false) + QStringLiteral(" />");
}

QString GVSVGWriter::SVGStringForPath(GVGraphic &graphic, const QRectF &) {
    // No rotation is written here, in contrast to rectangles and ovals: the outline goes out in
    // just the points klBezierPath() returns. Without a path the data is empty, which SVG renders
    // as nothing.
    const auto path = graphic.klBezierPath();
    const QString data = path ? pathData(*path) : QString();
    return QStringLiteral("<path d=\"%1\" ").arg(SVGEscapedAttribute(data)) +
           styleStringForGraphic(graphic, false) + QStringLiteral("/>");
}

QString GVSVGWriter::SVGStringForImage(GVGraphic &graphic, const QRectF &) {
    auto *image = dynamic_cast<GVShapeImage *>(&graphic);
    if (!image) return QString();
    // The transformed picture is preferred, and the plain one stands in when there is none.
    // Without PNG data the method returns before the shadow is asked for, so no unused filter is
    // left in the definitions.
    cg::ImageRef picture = image->transformedImage();
    if (!picture) picture = image->image();
    const QString png = base64PNGStringFromCGImage(picture);
    if (png.isEmpty()) return QString();
    const QRectF r = flip(graphic.bounds());
    QString out =
        QStringLiteral(
            "<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" xlink:href=\"data:image/png;base64,%5\"")
            .arg(f(r.x()), f(r.y()), f(r.width()), f(r.height()), png);
    const QString shadow = filterIdForGraphicShadow(graphic);
    if (!shadow.isEmpty()) out += QStringLiteral(" filter=\"url(#%1)\"").arg(shadow);
    out += QStringLiteral(" ") + rotationTransformStringForGraphic(graphic, canvasBounds()) +
           QStringLiteral(" />");
    return out;
}

QString GVSVGWriter::rotationTransformStringForGraphic(const GVGraphic &graphic, const QRectF &) const {
    // Text on a circle has its angle worked into the start of its circle, so a transform would
    // turn it twice. The sign changes because the flip mirrors the direction of turning: an angle
    // of 30 is written as a rotation by -30 about the flipped centre.
    if (graphic.graphicType() == 39 || std::abs(graphic.angle()) <= 1e-6) return QString();
    const QPointF centre = flip(graphic.rotationCenter());
    return QStringLiteral("transform=\"rotate(%1 %2 %3)\" ")
        .arg(f(-graphic.angle()), f(centre.x()), f(centre.y()));
}

QString GVSVGWriter::styleStringForGraphic(GVGraphic &graphic, bool isText) {
    // One graphic can have two sets of paint, one for its shape and one for its text, and isText
    // picks between them. A call may add a gradient and a shadow filter to the definitions, so it
    // should be made once for an element and before assemble().
    const bool fill = isText ? graphic.textDrawsFill() : graphic.drawsFill();
    const bool stroke = isText ? graphic.textDrawsStroke() : graphic.drawsStroke();
    const cg::Color fillColor = isText ? graphic.textFillColor() : graphic.fillColor();
    const cg::Color strokeColor = isText ? graphic.textStrokeColor() : graphic.strokeColor();
    const double strokeWidth = isText ? graphic.textStroke() : graphic.strokeWidth();

    QString attributes;
    if (stroke) {
        // Zero is left out for both join and cap, as SVG's defaults, miter and butt, apply then.
        // Mind that the two number their styles differently: 1 is round for both, but 2 is a bevel
        // join and a square cap.
        if (graphic.lineJoinStyle() != 0)
            attributes +=
                QStringLiteral("stroke-linejoin=\"%1\" ")
                    .arg(graphic.lineJoinStyle() == 2 ? QStringLiteral("bevel") : QStringLiteral("round"));
        if (graphic.lineCapStyle() != 0)
            attributes +=
                QStringLiteral("stroke-linecap=\"%1\" ")
                    .arg(graphic.lineCapStyle() == 1 ? QStringLiteral("round") : QStringLiteral("square"));
        if (graphic.strokeAlignStyle() != 0)
            attributes +=
                QStringLiteral("stroke-alignment=\"%1\" ")
                    .arg(graphic.strokeAlignStyle() == 2 ? QStringLiteral("outer") : QStringLiteral("inner"));
        // The dash patterns as the graphic strokes them: dotted (one width on, one off), dashed (two on,
        // one off) or its own dash and gap when both are set.
        if (!isText) {
            // With a stroke width of 3, dotted gives "3 3" and dashed "6 3", each with six
            // decimals. Own values are made positive because SVG rejects negative dashes, and if
            // either is practically zero the line stays solid.
            const double w = graphic.strokeWidth(), dash = graphic.customStrokeStyleDash(),
                         gap = graphic.customStrokeStyleGap();
            QString pattern;
            if (graphic.strokeStyle() == 1 && w > 0)
                pattern = f(w) + QLatin1Char(' ') + f(w);
            else if (graphic.strokeStyle() == 2 && w > 0)
                pattern = f(2 * w) + QLatin1Char(' ') + f(w);
            else if (graphic.strokeStyle() == 3 && std::abs(dash) > 0.0001 && std::abs(gap) > 0.0001)
                pattern = f(std::abs(dash)) + QLatin1Char(' ') + f(std::abs(gap));
            if (!pattern.isEmpty()) attributes += QStringLiteral("stroke-dasharray=\"%1\" ").arg(pattern);
        }
    }
    QString gradientId;
    QString fillPart;
    if (!fill) {
        fillPart = QStringLiteral("fill: none; ");
    } else {
        // Asked for once and kept, since a second call would add a second gradient under a new id.
        // An empty id means a plain colour.
        gradientId = gradientIdForGraphic(graphic, isText);
        // The colour opaque and its alpha as the opacity: renderers multiply the two, and a reader
        // that takes the opacity in place of the colour's own alpha (ours) gets the same alpha back.
        fillPart = gradientId.isEmpty()
                       ? QStringLiteral("fill: %1; ").arg(CSSRGBAString(fillColor.withAlpha(1))) +
                             opacityPart(QStringLiteral("fill-opacity"), fillColor)
                       : QStringLiteral("fill: url(#%1); ").arg(gradientId);
    }
    QString strokePart;
    if (stroke) {
        strokePart = QStringLiteral("stroke-width: %1px; stroke: %2; ")
                         .arg(f(strokeWidth), CSSRGBAString(strokeColor.withAlpha(1))) +
                     opacityPart(QStringLiteral("stroke-opacity"), strokeColor);
        // SVG normally strokes over the fill, which would eat into the letters. Painting the fill
        // last hides the inner half of the stroke, so a stroke of 4 shows 2 pixels outside the
        // glyph.
        if (isText) strokePart += QStringLiteral("paint-order: stroke fill; ");
    }
    QString effects;
    if (graphic.blendMode() != 0)
        effects += QStringLiteral("mix-blend-mode: %1; ").arg(GVCSSStringForBlendMode(graphic.blendMode()));
    const QString shadow = filterIdForGraphicShadow(graphic);
    if (!shadow.isEmpty()) effects += QStringLiteral("filter: url(#%1); ").arg(shadow);

    // Repeats the paint as presentation attributes for programs that ignore the style attribute.
    // Where both are read, the style wins by the rules of CSS. The hex digits here are in the
    // document's colour space, or without a profile when the document is gone.
    QString compat;
    const auto document = document_.lock();
    if (!gradientId.isEmpty())
        compat = QStringLiteral("fill=\"url(#%1)\" ").arg(gradientId);
    else if (fill)
        compat = QStringLiteral("fill=\"#%1\" ")
                     .arg(hexValueUsingProfile(fillColor,
                                               document ? document->colorSpace() : cg::ColorSpaceRef()));
    else
        compat = QStringLiteral("fill=\"none\" ");
    compat += stroke ? QStringLiteral("stroke=\"#%1\" stroke-width=\"%2\" ")
                           .arg(hexValueUsingProfile(strokeColor,
                                                     document ? document->colorSpace() : cg::ColorSpaceRef()),
                                f(strokeWidth))
                     : QStringLiteral("stroke=\"none\" ");
    return attributes + QStringLiteral("style=\"") + fillPart + strokePart + effects + QStringLiteral("\" ") +
           compat;
}

std::shared_ptr<GVGradientConfig> GVSVGWriter::gradientConfigForGraphic(const GVGraphic &graphic,
                                                                        bool isText) const {
    const int type = graphic.graphicType();
    // Text areas and text on a path use theirs for the text only; text on a circle for both.
    if ((type == 4 || type == 42) && !isText) return nullptr;
    // The remaining kinds use their gradient for the shape, so a request for text gets none.
    if (type != 4 && type != 42 && type != 39 && isText) return nullptr;
    return graphic.gradientConfig();
}

QString GVSVGWriter::gradientIdForGraphic(const GVGraphic &graphic, bool isText) {
    const auto gradient = gradientConfigForGraphic(graphic, isText);
    if (!gradient || gradient->colors().empty()) return QString();
    // The number is used up here, after the checks, so a graphic without a gradient leaves no gap.
    // A graphic whose shape and text both use the gradient gets two definitions.
    const QString id = QStringLiteral("gradient") + u(gradientCounter_++);
    // Start and end are relative to the corner of the unrotated bounds with the smallest x and y,
    // and have to be made absolute before the flip. With bounds at (10, 20) on a canvas of height
    // 100, a start of (0, 0) is written as (10, 80).
    const QPointF origin = graphic.unrotatedBounds().topLeft();
    const QPointF start = flip(origin + gradient->startPoint());
    const QPointF end = flip(origin + gradient->endPoint());
    QString transform;
    const int type = graphic.graphicType();
    // Rectangles and ovals carry a rotation on the element, and a gradient in user space turns
    // with it. The opposite rotation about the same centre cancels that: at angle 30 the element
    // turns by -30 and the gradient by +30, so the gradient keeps its direction on the canvas.
    if ((type == 1 || type == 2) && !isText && std::abs(graphic.angle()) > 1e-6) {
        const QPointF centre = flip(graphic.rotationCenter());
        transform = QStringLiteral(" gradientTransform=\"rotate(%1 %2 %3)\"")
                        .arg(f(graphic.angle()), f(centre.x()), f(centre.y()));
    }
    // Type 0 runs from start to end. Any other type is written as radial, with the start as
    // centre, and the end point is not used.
    const bool linear = gradient->gradientType() == 0;
    if (linear)
        defs_ += QStringLiteral("<linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" x1=\"%2\" "
                                "y1=\"%3\" x2=\"%4\" y2=\"%5\"%6>\n")
                     .arg(id, f(start.x()), f(start.y()), f(end.x()), f(end.y()), transform);
    else
        defs_ += QStringLiteral("<radialGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" cx=\"%2\" "
                                "cy=\"%3\" r=\"%4\"%5>\n")
                     .arg(id, f(start.x()), f(start.y()), f(gradient->radius()), transform);
    const auto &colors = gradient->colors();
    const auto &locations = gradient->locations();
    // Colours without a location, and locations without a colour, are dropped.
    const size_t count = std::min(colors.size(), locations.size());
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    // SVG wants the offsets in rising order and would lift a smaller one to its predecessor's.
    // Locations 1, 0, 0.5 are visited as indices 1, 2, 0. The sort is stable so that two colours
    // at one location keep their order, which decides the sides of a hard edge.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return locations[a] < locations[b]; });
    for (size_t i : order) {
        const cg::Color color = colors[i].convertedTo(cg::ColorSpace::sRGB());
        defs_ += QStringLiteral("  <stop offset=\"%1\" stop-color=\"#%2\" stop-opacity=\"%3\" />\n")
                     .arg(f(locations[i]), sRGBHex(color), f(color.alpha()));
    }
    defs_ += linear ? QStringLiteral("</linearGradient>\n") : QStringLiteral("</radialGradient>\n");
    return id;
}

QString GVSVGWriter::filterIdForGraphicShadow(const GVGraphic &graphic) {
    // Each call for a graphic with a shadow adds a new filter, so the id should be used by the
    // caller and not asked for again.
    if (!graphic.hasShadow()) return QString();
    const QString id = QStringLiteral("shadow") + u(filterCounter_++);
    const cg::Color color =
        graphic.shadowColor().value_or(GVGraphic::defaultShadowColor()).convertedTo(cg::ColorSpace::sRGB());
    const auto &c = color.components();
    // Components run from 0 to 1 and are rounded to whole steps: 0.5 gives 128. A component the
    // colour does not have counts as 0.
    auto channel = [&](size_t i) { return i < c.size() ? int(std::lround(c[i] * 255)) : 0; };
    const QSizeF offset = graphic.shadowOffset();
    // The chain feDropShadow is defined as, which every renderer draws.
    defs_ +=
        QStringLiteral("<filter id=\"%1\" x=\"-50%\" y=\"-50%\" width=\"200%\" height=\"200%\">\n").arg(id);
    // The blur radius is halved to get the standard deviation: a radius of 10 is written as 5.
    defs_ += QStringLiteral("  <feGaussianBlur in=\"SourceAlpha\" stdDeviation=\"%1\" />\n")
                 .arg(f(graphic.shadowBlurRadius() / 2));
    // The vertical offset changes its sign with the direction of the y axis: a height of -4,
    // downwards on the canvas, becomes dy 4.
    defs_ += QStringLiteral("  <feOffset dx=\"%1\" dy=\"%2\" result=\"offsetblur\" />\n")
                 .arg(f(offset.width()), f(-offset.height()));
    defs_ += QStringLiteral("  <feFlood flood-color=\"rgb(%1,%2,%3)\" flood-opacity=\"%4\" />\n")
                 .arg(channel(0))
                 .arg(channel(1))
                 .arg(channel(2))
                 .arg(f(color.alpha()));
    // Without an "in", a step takes the result of the step before it. Here that is the flood,
    // which is kept where the blurred, shifted shape has alpha; the merge then takes this coloured
    // shadow first and the graphic on top. Moving a step would therefore change what the next one
    // works on.
    defs_ += QStringLiteral("  <feComposite in2=\"offsetblur\" operator=\"in\" />\n");
    defs_ += QStringLiteral("  <feMerge><feMergeNode /><feMergeNode in=\"SourceGraphic\" /></feMerge>\n");
    defs_ += QStringLiteral("</filter>\n");
    return id;
}

// A null image, a missing encoder and a failed encoding all end in an empty string, which both
// callers take as a reason to write no image element.
QString GVSVGWriter::base64PNGStringFromCGImage(const std::shared_ptr<const cg::Image> &image) {
    if (!image) return QString();
    auto encoder = KLImageEncoder::encoderWithUTI(io::kTypePNG);
    if (!encoder) return QString();
    const QByteArray png =
        encoder->makePNGDataFromImage(std::const_pointer_cast<cg::Image>(image), QVariantMap());
    if (png.isEmpty()) return QString();
    return QString::fromLatin1(png.toBase64());
}

// ---- Text ----

QString GVSVGWriter::SVGFontAttributesFromFont(const ns::Font &font) {
    // The result has no leading blank, so callers put one in front. A null font gives nothing, and
    // the text then inherits its font.
    if (font.isNull()) return QString();
    QString out = QStringLiteral("font-family=\"%1\" font-size=\"%2\"")
                      .arg(SVGEscapedAttribute(font.familyName()), f(font.pointSize()));
    if (font.traits() & ns::BoldFontMask) out += QStringLiteral(" font-weight=\"bold\"");
    if (font.traits() & ns::ItalicFontMask) out += QStringLiteral(" font-style=\"italic\"");
    return out;
}

// Colours count as well as fonts: true means that a single set of attributes cannot describe the
// text and textPathContent() has to write one tspan for each run. Runs without a colour are passed
// over in the second loop, so a red run beside an uncoloured one does not count as a difference.
bool GVSVGWriter::attributedStringHasMultipleFonts(const ns::AttributedString &text) {
    if (text.isEmpty()) return false;
    std::optional<ns::Font> reference;
    for (qsizetype i = 0; i < text.length();) {
        ns::Range run;
        const QVariant value = text.attribute(ns::FontAttributeName, i, &run);
        const ns::Font font = value.canConvert<ns::Font>() ? value.value<ns::Font>() : ns::Font();
        if (!reference) {
            if (!font.isNull()) reference = font;
        } else if (!sameFont(*reference, font)) {
            return true;
        }
        // Moves to the end of the run, but by at least one character, so that an empty range
        // cannot stall the loop.
        i = std::max(i + 1, ns::rangeEnd(run));
    }
    std::optional<QColor> colour;
    for (qsizetype i = 0; i < text.length();) {
        ns::Range run;
        const QVariant value = text.attribute(ns::ForegroundColorAttributeName, i, &run);
        if (value.isValid()) {
            const QColor c = value.value<QColor>();
            if (!colour)
                colour = c;
            else if (*colour != c)
                return true;
        }
        i = std::max(i + 1, ns::rangeEnd(run));
    }
    return false;
}

QString GVSVGWriter::defsPathIdForPathData(const QString &data) {
    // The counter is shared with the clips of text areas. The different prefixes keep the ids
    // apart, and the numbers just skip: a clip "textclip0" may be followed by "textpath1".
    const QString id = QStringLiteral("textpath") + u(pathIdCounter_++);
    defs_ += QStringLiteral("<path id=\"%1\" d=\"%2\" />\n").arg(id, SVGEscapedAttribute(data));
    return id;
}

QString GVSVGWriter::SVGStringForTextArea(GVTextArea &text, const QRectF &) {
    const ns::AttributedString contents = text.textSnapshot();
    if (contents.isEmpty()) return QString();
    const QRectF r = flip(text.bounds());
    // Both stay 0 when the first line is to be clipped. Otherwise they make the container taller
    // by their difference, and the offset is added to the glyphs' y below: a height of 100 with a
    // size of 14 and an offset of 4 is laid out in 110.
    double offset = 0, firstSize = 0;
    if (!text.clipFirstLineWithShortLineHeight()) text.getFirstLineHeightOffset(&offset, &firstSize);
    ns::LayoutManager layout;
    auto container = std::make_shared<ns::TextContainer>(QSizeF(r.width(), firstSize - offset + r.height()));
    container->setLineFragmentPadding(text.textPadding());
    layout.addTextContainer(container);
    layout.setAttributedString(contents);
    // The loop below runs over this range, so glyphs that find no room in the container are not
    // written.
    const ns::Range glyphs = layout.glyphRangeForTextContainer(container.get());
    const double used = layout.usedRectForTextContainer(container.get()).height();
    // Moves the text down within its box: 1 centres it, 2 sets it at the bottom. A box of height
    // 100 with 40 in use gives 30 or 60. Text taller than the box makes the value negative and
    // moves up.
    double v = 0;
    if (text.textVerticalAlignment() == 1)
        v = (r.height() - used) * 0.5;
    else if (text.textVerticalAlignment() == 2)
        v = r.height() - used;

    const QString clipId = QStringLiteral("textclip") + u(pathIdCounter_++);
    QRectF clip = r;
    // Makes room for the part of the stroke that lies outside the glyphs, which would be cut off
    // at the box. The clip follows the text's vertical shift and is written unrotated, because the
    // transform on the text element turns the clip along with it.
    if (text.textStroke() > 0)
        clip = clip.adjusted(-text.textStroke(), -text.textStroke(), text.textStroke(), text.textStroke());
    defs_ += QStringLiteral("<clipPath id=\"%1\" clipPathUnits=\"userSpaceOnUse\"><rect x=\"%2\" y=\"%3\" "
                            "width=\"%4\" height=\"%5\" /></clipPath>\n")
                 .arg(clipId, f(clip.x()), f(clip.y() + v), f(clip.width()), f(clip.height()));
    QString out = QStringLiteral("<text xml:space=\"preserve\" clip-path=\"url(#%1)\" %2%3>")
                      .arg(clipId, rotationTransformStringForGraphic(text, canvasBounds()),
                           styleStringForGraphic(text, true));
    // Glyph colours override the fill of the text element. With a gradient they would hide it, and
    // with the fill off they would switch it on again, so in both cases they are left out.
    const bool plainFill = text.textDrawsFill() && !gradientConfigForGraphic(text, true);
    const QString &string = contents.string();
    for (qsizetype g = qsizetype(glyphs.location); g < ns::rangeEnd(glyphs);) {
        // Goes from a glyph to its characters and back to their glyphs, so that what belongs
        // together is written once. A ligature for "fi" is one glyph with two characters and gives
        // one tspan with both; a character made of two glyphs moves the loop on by two. The step
        // is at least one glyph.
        ns::Range characters = layout.characterRangeForGlyphRange(ns::makeRange(g, 1));
        const qsizetype first = qsizetype(characters.location);
        const qsizetype next =
            std::max(g + 1, qsizetype(ns::rangeEnd(layout.glyphRangeForCharacterRange(characters))));
        const QString fragment = string.mid(first, qsizetype(characters.length));
        if (fragment.isEmpty() || std::all_of(fragment.begin(), fragment.end(), isControlCharacter)) {
            g = next;
            continue;
        }
        // Each fragment gets its own absolute position, so line breaks and spacing come from this
        // layout and not from the program that shows the file.
        const QRectF line = layout.lineFragmentRectForGlyphAtIndex(g);
        const QPointF location = layout.locationForGlyphAtIndex(g);
        const double baseline = contents.attribute(ns::BaselineOffsetAttributeName, first).toDouble();
        const double x = r.x() + line.x() + location.x();
        const double y = r.y() + line.y() + location.y() + offset + v - baseline;
        out += QStringLiteral("<tspan x=\"%1\" y=\"%2\" %3")
                   .arg(f(x), f(y), SVGFontAttributesFromFont(fontAt(contents, first)));
        if (const auto colour = colorAt(contents, first); colour && plainFill) out += glyphFill(*colour);
        out += QStringLiteral(">%1</tspan>").arg(SVGEscapedString(fragment));
        g = next;
    }
    out += QStringLiteral("</text>");
    return out;
}

QString GVSVGWriter::glyphFill(const QColor &colour) {
    // An opaque hex colour and its opacity apart: SVG 1.1 readers (Inkscape among them) take no rgba()
    // in a presentation attribute and drew such glyphs in the text element's fill instead.
    QString out = QStringLiteral(" fill=\"%1\"").arg(colour.name(QColor::HexRgb));
    if (colour.alphaF() < 1) out += QStringLiteral(" fill-opacity=\"%1\"").arg(f(colour.alphaF()));
    return out;
}

QString GVSVGWriter::textPathContent(const ns::AttributedString &text, const GVGraphic &graphic) {
    // Continues the textPath tag that the caller has left open: it adds the attributes, ends the
    // tag, writes the text and closes both textPath and text. The text must not be empty, as the
    // first character's attributes are read; both callers return earlier in that case.
    const bool multiple = attributedStringHasMultipleFonts(text);
    const ns::Font first = fontAt(text, 0);
    const bool plainFill = !gradientConfigForGraphic(graphic, true);
    QString out = (multiple || first.isNull()) ? QString()
                                               : QStringLiteral(" %1").arg(SVGFontAttributesFromFont(first));
    // One font: the run's colour goes on the text path with it (it was left out, so other programs
    // drew the text in the text element's fill).
    if (const auto colour = colorAt(text, 0); !multiple && colour && plainFill) out += glyphFill(*colour);
    out += QStringLiteral(">");
    if (multiple) {
        for (qsizetype i = 0; i < text.length();) {
            ns::Range run;
            // This run covers the attributes together, so font and colour are the same from its
            // first character to its last and one tspan can hold it.
            text.attributesAtIndex(i, &run);
            const qsizetype end = std::max(i + 1, qsizetype(ns::rangeEnd(run)));
            out += QStringLiteral("<tspan");
            if (const ns::Font font = fontAt(text, i); !font.isNull())
                out += QStringLiteral(" ") + SVGFontAttributesFromFont(font);
            if (const auto colour = colorAt(text, i); colour && plainFill) out += glyphFill(*colour);
            out += QStringLiteral(">%1</tspan>").arg(SVGEscapedString(text.string().mid(i, end - i)));
            i = end;
        }
    } else {
        out += SVGEscapedString(text.string());
    }
    out += QStringLiteral("</textPath></text>");
    return out;
}

QString GVSVGWriter::SVGStringForBezierText(GVBezierText &text, const QRectF &bounds) {
    const auto guide = text.pathShape();
    // Without a guide there is nothing to set the text on, and the graphic is written as a plain
    // outline.
    if (!guide || !guide->klPath()) return SVGStringForPath(text, bounds);
    const QString d = pathData(*guide->klPath());
    QString out;
    // The guide is drawn as a path of its own ahead of the text, with the shape's paint. The copy
    // in the definitions is not rendered and only leads the text.
    if (text.drawsFill() || text.drawsStroke())
        out += QStringLiteral("<path d=\"%1\" %2/>")
                   .arg(SVGEscapedAttribute(d), styleStringForGraphic(text, false));
    const ns::AttributedString contents = text.textSnapshot();
    if (contents.isEmpty()) return out;
    const bool wraps = text.canWrapTextOnPath();
    // Text that may wrap round is laid out without a practical limit. Otherwise it has what is
    // left of the path: a length of 200 with a start offset of 50 leaves 150. An offset beyond the
    // end would give a negative width, which the lower bound of 1 catches.
    const double width =
        wraps ? double(std::numeric_limits<float>::max()) : text.pathLength() - text.startOffset();
    ns::LayoutManager layout;
    auto container = std::make_shared<ns::TextContainer>(QSizeF(std::max(width, 1.0), 10));
    container->setLineFragmentPadding(0);
    container->setLineBreakMode(ns::LineBreakMode::CharWrapping);
    layout.addTextContainer(container);
    layout.setAttributedString(contents);
    // The returned range is not needed: the call is there to have the text laid out before the
    // first glyph's position is read.
    layout.glyphRangeForTextContainer(container.get());
    const double x0 = layout.numberOfGlyphs() > 0 ? layout.locationForGlyphAtIndex(0).x() : 0;
    // For wrapping text the path is written twice in a row, so that what runs past the end goes on
    // from the beginning. On a path of length 200, text starting at 150 has 250 to go instead of
    // 50.
    const QString id = defsPathIdForPathData(wraps ? d + QStringLiteral(" ") + d : d);
    float b = float(contents.attribute(ns::BaselineOffsetAttributeName, 0).toDouble());
    // Inverted text has its baseline offset turned round. As dy counts downwards, an offset of 3
    // is written as -3, and for inverted text as 3.
    if (text.invert()) b = -b;
    // The first glyph's place in the line adds to the offset set on the graphic. The attribute is
    // written for values above 0, which is SVG's default.
    const double start = text.startOffset() + x0;
    out += QStringLiteral("<text");
    if (std::abs(b) > 1e-6) out += QStringLiteral(" dy=\"%1\"").arg(f(-b));
    out += QStringLiteral(" ") + styleStringForGraphic(text, true) + QStringLiteral(">");
    out += QStringLiteral("<textPath xlink:href=\"#%1\"").arg(id);
    if (start > 0) out += QStringLiteral(" startOffset=\"%1\"").arg(f(start));
    return out + textPathContent(contents, text);
}

QString GVSVGWriter::SVGStringForCircleText(GVCircleText &text, const QRectF &bounds) {
    QString out;
    if (text.drawsFill() || text.drawsStroke()) out += SVGStringForOval(text, bounds);
    const ns::AttributedString contents = text.textSnapshot();
    const double radius = text.radius();
    // The radius is a divisor further down, so zero must not get past here. The oval, if drawn, is
    // kept even without text.
    if (contents.isEmpty() || radius <= 0) return out;
    ns::LayoutManager layout;
    // The line is as long as the circumference: a radius of 50 gives about 314.
    auto container =
        std::make_shared<ns::TextContainer>(QSizeF(2 * M_PI * radius, std::numeric_limits<double>::max()));
    container->setLineFragmentPadding(0);
    container->setLineBreakMode(ns::LineBreakMode::CharWrapping);
    layout.addTextContainer(container);
    layout.setAttributedString(contents);
    layout.glyphRangeForTextContainer(container.get());
    double x0 = layout.numberOfGlyphs() > 0 ? layout.locationForGlyphAtIndex(0).x() : 0;
    if (text.invert()) x0 = -x0;
    // The angle in radians, clockwise from the top of the circle, at which the text begins: the
    // first glyph's distance along the arc over the radius, less the graphic's own angle, which
    // counts the other way. With radius 100, no distance and an angle of 90 it is -π/2, and the
    // text starts at the far left. For inverted text the path runs backwards, hence the changed
    // sign of the distance.
    const double a = x0 / radius - text.angle() * M_PI / 180;
    const QPointF c = flip(text.location());
    // Clockwise puts the letters outside the circle, counterclockwise inside it, with their feet
    // on the line.
    const int sweep = text.invert() ? 0 : 1;
    const QPointF from(c.x() + radius * std::sin(a), c.y() - radius * std::cos(a));
    // The point opposite the start. An arc that ends where it begins is not drawn in SVG, so the
    // circle is made of two halves through this point.
    const QPointF to(c.x() - radius * std::sin(a), c.y() + radius * std::cos(a));
    const QString d =
        QString::asprintf("M %f %f A %f %f 0 1 %d %f %f A %f %f 0 1 %d %f %f", from.x(), from.y(), radius,
                          radius, sweep, to.x(), to.y(), radius, radius, sweep, from.x(), from.y());
    // The circle itself begins at the first glyph, so no startOffset is written, unlike for text
    // on a free path.
    const QString id = defsPathIdForPathData(d);
    const float b = float(contents.attribute(ns::BaselineOffsetAttributeName, 0).toDouble());
    out += QStringLiteral("<text");
    if (std::abs(b) > 1e-6) out += QStringLiteral(" dy=\"%1\"").arg(f(-b));
    out += QStringLiteral(" ") + styleStringForGraphic(text, true) + QStringLiteral(">");
    out += QStringLiteral("<textPath xlink:href=\"#%1\"").arg(id);
    return out + textPathContent(contents, text);
}
