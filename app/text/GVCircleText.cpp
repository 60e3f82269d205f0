// Text around a circle: the geometry (centre, radius, angle, invert) with working copies for change
// transactions, the placement of the first line's glyphs around the circle, their drawing, the glyph
// outline cache that hit testing and outline export use, and the archive keys of the circle.

#include "text/GVCircleText.h"

#include "cg/BitmapContext.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/GVRotation.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/ParagraphStyle.h"

#include <QRegularExpression>
#include <cmath>
#include <numbers>

namespace {

// These strings are both written to and read from archives, so changing one would make the loader
// fall back to its defaults for existing files.
const QString kRadius = QStringLiteral("Radius");
const QString kLocation = QStringLiteral("Location");
const QString kInvert = QStringLiteral("Invert");

constexpr double kTwoPi = 6.283185307179586;

// The platform's text form of a point: "{x, y}".
QString stringFromPoint(QPointF p) {
    // Seventeen significant digits are enough for a double to survive the way to text and back
    // unchanged.
    return QStringLiteral("{%1, %2}").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
}

std::optional<QPointF> pointFromString(const QString &s) {
    // The pattern checks just the shape and the characters, so "{1-2, 3}" passes it; the number
    // conversion below then rejects it. "{1.5, -2}" gives the point (1.5, -2), and an empty string
    // gives none.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*$)"));
    const auto m = form.match(s);
    if (!m.hasMatch()) return std::nullopt;
    bool okX = false, okY = false;
    const double x = m.captured(1).toDouble(&okX), y = m.captured(2).toDouble(&okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return QPointF(x, y);
}

// The first glyph's ink, not its origin, starts at the start direction: the x of that ink (0 when the
// font lacks the first character).
double firstInkX(const ns::AttributedString &text) {
    if (text.isEmpty()) return 0;
    qsizetype length = 1;
    // Read as a full code point, since a character outside the basic plane takes two UTF-16 units
    // and half of it would find no glyph.
    const char32_t ch = GVCurveTextCharacterAt(text.string(), 0, &length);
    const ns::Font font = GVCurveTextFontAt(text, 0);
    const quint32 glyph = font.glyphForCharacter(ch);
    return glyph ? font.boundingRectForGlyph(glyph).x() : 0.0;
}

} // namespace

GVCircleText::GVCircleText() {
    setCommittedRadiusDirectly(100);
    setCommittedLocationDirectly(QPointF(0, 0));
    // At 180 degrees layout position 0 falls at the bottom of the circle and the middle of the
    // container at the top, so centred text stands upright over the circle.
    setAngle(180);
}

GVGraphicPtr GVCircleText::copy() const {
    auto c = std::make_shared<GVCircleText>();
    copyBaseInto(*c);
    copyTextInto(*c);
    // During a drag the copy (the drawing pass's snapshot) shows the working values.
    c->setCommittedRadiusDirectly(radius());
    c->setCommittedLocationDirectly(location());
    // Assigned to the field and not through setInvert, so that making a copy records no undo.
    c->invert_ = invert();
    return c;
}

QString GVCircleText::displayNameForContextMenu() const {
    return QStringLiteral("Circle Text (“%1”)").arg(plainText());
}

// ---- Geometry ----

QRectF GVCircleText::bounds() const {
    // The box of the circle alone; the room that glyphs take outside it is added in drawingBounds.
    const double r = radius();
    const QPointF c = location();
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

// Inside a transaction just the working flag changes, and commitChangeTransaction calls this again
// with the final value. Outside one, an equal value returns early and leaves no undo step.
void GVCircleText::setInvert(bool flag) {
    if (inChangeTransaction()) {
        directInvert_ = flag;
        return;
    }
    if (flag == invert_) return;
    const bool old = invert_;
    // Undo runs this same setter, which registers the opposite change and so provides redo.
    registerUndo([old](GVGraphic &g) { static_cast<GVCircleText &>(g).setInvert(old); });
    // Reported on both sides of the change because inverting moves the text between the outside
    // and the inside of the circle, and both areas need drawing.
    didChange();
    invert_ = flag;
    clearCaches();
    didChange();
}

void GVCircleText::moveCenterToPoint(QPointF point) {
    // Just the working centre is written, so this belongs inside a change transaction: the start
    // of the next one would overwrite it with the stored centre.
    directLocation_ = point;
    resetRotatedBoundsCache();
}

void GVCircleText::moveBy(QPointF offset, bool shouldIgnoreSnapPref) {
    // Counted from the stored centre, so a caller that drags must pass the whole offset since the
    // start, not the step since the last call.
    QPointF p = storedLocation() + offset;
    // Rounds down, also below zero: (10.7, -0.2) becomes (10, -1).
    if (!shouldIgnoreSnapPref && snapToPixels()) p = QPointF(std::floor(p.x()), std::floor(p.y()));
    directLocation_ = p;
    resetRotatedBoundsCache();
    clearCaches();
}

void GVCircleText::rotateToAngle(double angle) {
    // Tiny differences are dropped, so that they cause neither a redraw nor a new glyph layout.
    if (std::abs(angle - directAngle()) <= 1e-6) return;
    didChange();
    setDirectAngle(angle);
    resetRotatedBoundsCache();
    clearCaches();
    didChange();
}

void GVCircleText::beginChangeTransaction() {
    // The working copies are taken just when no transaction is running, since a nested begin would
    // otherwise discard the changes made so far. The test has to come before the base call, which
    // starts the transaction.
    if (!inChangeTransaction()) {
        directRadius_ = storedRadius();
        directLocation_ = storedLocation();
        directInvert_ = invert_;
    }
    GVTextArea::beginChangeTransaction();
}

void GVCircleText::commitChangeTransaction() {
    if (isDisablingCommitTransactions()) return;
    // Without a running transaction the working copies may be out of date, so they must not reach
    // the setters below.
    const bool wasRunning = inChangeTransaction();
    // The working values are saved before the base class ends the transaction and applied after
    // it, when the setters no longer write to the working copies but store the values undoably.
    const double radius = directRadius_;
    const QPointF location = directLocation_;
    const bool invert = directInvert_;
    GVTextArea::commitChangeTransaction();
    if (!wasRunning) return;
    setRadius(radius);
    setLocation(location);
    setInvert(invert);
    clearCaches();
}

// ---- Layout ----

double GVCircleText::textContainerWidth() const {
    // One unit of layout width is one unit of arc, so a position divided by the radius is an angle
    // in radians. With radius 100 the line is 628.3 wide, and x = 157.08 lies a quarter turn from
    // its start.
    return radius() * kTwoPi;
}

double GVCircleText::fontExpansion() const {
    // A negative value means not computed; clearCaches sets it back to that.
    const double cached = fontSizeExpansionCache_.load();
    if (cached >= 0) return cached;
    const ns::AttributedString text = textSnapshot();
    double largest = 0;
    if (text.isEmpty()) {
        largest = ns::defaultTextFont().pointSize();
    } else {
        for (qsizetype i = 0; i < text.length();) {
            ns::Range run;
            const QVariant v = text.attribute(ns::FontAttributeName, i, &run);
            const ns::Font font =
                v.canConvert<ns::Font>() && v.isValid() ? v.value<ns::Font>() : ns::defaultTextFont();
            largest = std::max(largest, font.pointSize());
            // Jumps to the end of the run that shares this font, but by at least one character, so
            // that an empty run cannot stall the loop.
            i = std::max(i + 1, qsizetype(ns::rangeEnd(run)));
        }
    }
    // Sizes of 12 and 24 in one text give 28.8.
    const double expansion = largest * 1.2;
    fontSizeExpansionCache_ = expansion;
    return expansion;
}

double GVCircleText::baselineShift() const {
    const ns::AttributedString text = textSnapshot();
    if (text.isEmpty()) return 0;
    // The first character's offset counts for the whole line. Inverted glyphs point to the centre,
    // so raising them means a smaller radius: an offset of 5 on a radius of 100 puts the baseline
    // at 105, or at 95 when inverted.
    const double b = float(text.attribute(ns::BaselineOffsetAttributeName, 0).toDouble());
    return invert() ? -b : b;
}

// Lays the text out flat in a line as long as the circumference and then bends each position onto
// the circle. The placements are relative to the centre, so callers have to add it. The layout
// manager is passed in because drawing uses the same layout again with these placements. Empty
// text, an empty layout or a radius that is not positive gives no placements and an empty glyph
// range.
std::vector<GVCircleText::GlyphPlacement> GVCircleText::placementsFor(const ns::AttributedString &text,
                                                                      ns::LayoutManager &lm,
                                                                      ns::Range *lineGlyphs) const {
    std::vector<GlyphPlacement> out;
    *lineGlyphs = ns::makeRange(0, 0);
    const double R = radius();
    if (text.isEmpty() || !(R > 0)) return out;
    GVCurveTextLayOutOneLine(text, lm, textContainerWidth());
    if (lm.numberOfGlyphs() == 0) return out;
    ns::Range line;
    // Just the range of the first line is taken, so text that breaks onto a second line is not
    // placed.
    const QRectF fragment = lm.lineFragmentRectForGlyphAtIndex(0, &line);
    if (line.length == 0) return out;
    *lineGlyphs = line;

    const bool inverted = invert();
    double A = currentAngle();
    // The direction of inverted text is negated as a whole further down. Negating the angle first
    // cancels that for the rotation, so a given angle turns both kinds of text the same way.
    if (inverted) A = -A;
    const double b = baselineShift();
    const double rho = R + b;
    const double theta0 = firstInkX(text) / R;
    // The tallest glyph height is kept as a by-product, and pointInGraphic uses it as the
    // thickness of the text ring.
    maxGlyphHeight_ = GVCurveTextPlaceInkedGlyphs(
        text, lm, line, fragment, maxGlyphHeight_.load(), out, [&](GlyphPlacement &p, QPointF l) {
            // The ink centre, not the glyph origin, decides the direction. With radius 100, an
            // angle of 180 and no leading ink gap, a centre at 314.16 gives 3.1416 - 3.1416 = 0,
            // the top of the circle.
            double theta = (l.x() + p.inkCentre) / R;
            if (std::abs(A) > 1e-6) theta -= GVDegreesToRadian(A);
            theta -= theta0;
            if (inverted) theta = -theta;
            p.theta = theta;
            p.anchor = QPointF(rho * std::sin(theta), rho * std::cos(theta));
            // A half turn when inverted (tops to the centre), then a turn by −θ, then to the anchor.
            QTransform t;
            // Qt applies the last call to a point first, so these lines stand in the reverse of
            // the order in which they act.
            t.translate(p.anchor.x(), p.anchor.y());
            t.rotateRadians(-theta);
            if (inverted) t.scale(-1, -1);
            p.transform = t;
        });
    return out;
}

// Turns a layout position into a direction for the caret and the selection. It repeats the steps
// of placementsFor without the ink centre, and the two must stay in agreement or the caret leaves
// its glyph. A radius that is not positive gives 0.
double GVCircleText::directionForLayoutX(double x) const {
    const double R = radius();
    if (!(R > 0)) return 0;
    // As the glyphs are placed: the first glyph's ink, not its origin, starts at the handle.
    const double theta0 = firstInkX(textSnapshot()) / R;
    double A = currentAngle();
    if (invert()) A = -A;
    double theta = x / R;
    if (std::abs(A) > 1e-6) theta -= GVDegreesToRadian(A);
    theta -= theta0;
    return invert() ? -theta : theta;
}

std::vector<GVCircleText::GlyphPlacement> GVCircleText::glyphPlacements() const {
    // The placements are plain values and outlive this temporary layout. They are relative to the
    // centre.
    ns::LayoutManager lm;
    ns::Range line;
    return placementsFor(textSnapshot(), lm, &line);
}

// Measures how far round the circle the first line reaches, in degrees, without the text's own
// rotation. With radius 100, a last glyph at 150 and an ink width of 7 the result is 1.57 radians,
// about 90 degrees. Empty text or a radius that is not positive gives 0.
double GVCircleText::endingDegreesAngle() const {
    const ns::AttributedString text = textSnapshot();
    const double R = radius();
    if (text.isEmpty() || !(R > 0)) return 0;
    ns::LayoutManager lm;
    GVCurveTextLayOutOneLine(text, lm, textContainerWidth());
    if (lm.numberOfGlyphs() == 0) return 0;
    ns::Range glyphs;
    lm.lineFragmentRectForGlyphAtIndex(0, &glyphs);
    if (glyphs.length == 0) return 0;
    qsizetype last = qsizetype(ns::rangeEnd(glyphs)) - 1;
    const QString &s = text.string();
    // Steps back from the second half of a surrogate pair, so that the whole character is read.
    if (last > 0 && s.at(last).isLowSurrogate()) --last;
    qsizetype length = 1;
    const char32_t ch = GVCurveTextCharacterAt(s, last, &length);
    const ns::Font font = GVCurveTextFontAt(text, text.length() - 1);
    const quint32 glyph = font.glyphForCharacter(ch);
    const double width = glyph ? font.boundingRectForGlyph(glyph).width() : 0.0;
    return GVRadianToDegrees((lm.locationForGlyphAtIndex(last).x() + width) / R);
}

void GVCircleText::balance() {
    // Half the reach puts the middle of the text at the top when it starts at layout position 0
    // and is not inverted: text over 90 degrees gets an angle of 45 and runs from 45 degrees left
    // of the top to 45 right of it.
    changeInTransaction([this] { rotateToAngle(endingDegreesAngle() * 0.5); });
}

// ---- Outlines and hit testing ----

void GVCircleText::ensureBezierPathCacheExists() const {
    // The outlines stay until clearCaches, so code that changes the geometry or the text has to
    // call that before they are asked for again.
    if (outlines_.isBuilt()) return;
    const ns::AttributedString text = textSnapshot();
    const std::vector<GlyphPlacement> placements = glyphPlacements();
    // The placements are about the centre.
    const QPointF centre = location();
    // Stored in canvas coordinates, so that hit testing can compare a canvas point with them
    // directly.
    outlines_.store(
        GVCurveTextGlyphOutlines(text, placements, QTransform::fromTranslate(centre.x(), centre.y())));
}

std::vector<GVCircleTextGlyph> GVCircleText::glyphsAsPaths() const {
    ensureBezierPathCacheExists();
    return outlines_.glyphs();
}

QRectF GVCircleText::bezierPathUnionBounds() const {
    // Returns what the cache holds and does not build the outlines; pointInGraphic therefore
    // ignores a box without width.
    return outlines_.unionBounds();
}

bool GVCircleText::pointInGraphic(QPointF point) const {
    const QRectF united = bezierPathUnionBounds();
    if (united.width() > 0 && !united.contains(point)) return false;
    const double maxHeight = maxGlyphHeight_.load();
    // Until a placement has measured the glyphs the height is not positive, and the font expansion
    // takes its place.
    const double h = maxHeight > 0 ? maxHeight : fontExpansion();
    const double d = float(GVDistanceBetweenPoints(location(), point));
    const double R = radius(), b = baselineShift();
    // The hit area is a ring on the text's side of the baseline circle, all the way round. With
    // radius 100, no shift and height 20, a point 110 from the centre is a hit and one at 90 is
    // not; inverted, it is the other way about.
    if (!invert()) return R + b < d && d <= R + b + h;
    return R + b - h < d && d < R + b;
}

std::optional<qint64> GVCircleText::glyphIndexNearPoint(QPointF point) const {
    return GVCurveTextGlyphNearPoint(glyphsAsPaths(), point);
}

// ---- Drawing ----

void GVCircleText::clearCaches() {
    GVTextArea::clearCaches();
    // The negative values mark both numbers as not computed. They depend on the fonts, and the
    // outlines also on radius, centre, angle and invert.
    fontSizeExpansionCache_ = -1;
    maxGlyphHeight_ = -1;
    outlines_.clear();
}

QRectF GVCircleText::drawingBounds() const {
    QRectF r = GVTextArea::drawingBounds();
    // Upright text stands outside the circle, so the box grows by the line's height; inverted text
    // points inwards and needs no such room.
    if (!invert()) r = GVExpandRect(r, fontExpansion());
    if (!textSnapshot().isEmpty()) r = GVExpandRect(r, baselineShift());
    return r;
}

void GVCircleText::drawInCanvas(cg::Context &context) {
    const QPointF centre = location();
    const double R = radius();
    // 1. The circle with this graphic's own fill and stroke settings.
    {
        cg::Path circle =
            cg::Path::bezierPathWithOvalInRect(QRectF(centre.x() - R, centre.y() - R, 2 * R, 2 * R));
        circle.setLineWidth(strokeWidth());
        // The circle is drawn with the gradient held off, and the earlier setting is put back
        // afterwards so that the text passes see it unchanged.
        const bool suppressed = suppressGradientDrawing();
        setSuppressGradientDrawing(true);
        drawPath(circle, context);
        setSuppressGradientDrawing(suppressed);
    }
    // Just the glyphs are left out while text drawing is held off; the circle above is already
    // drawn.
    if (editingPleaseDontDraw() > 0) return;
    const ns::AttributedString text = textSnapshot();
    if (text.isEmpty()) return;

    // 2. The glyphs of the first line, each placed alone on the circle.
    ns::LayoutManager lm;
    ns::Range line;
    const std::vector<GlyphPlacement> placements = placementsFor(text, lm, &line);
    if (placements.empty()) return;
    context.saveGState();
    context.setShouldAntialias(shouldAntiAlias());
    beginShadow(context);
    // The placements are relative to the centre, so the origin moves there. The rectangles passed
    // to the text passes are shifted by the negative centre for the same reason.
    context.translateCTM(centre.x(), centre.y());
    setTextLineJoin(context);
    const auto drawGlyphs = [&] { GVCurveTextDrawPlacedGlyphs(context, lm, placements); };
    drawTextStrokeAndFillPasses(context, lm, text.length(), drawGlyphs,
                                {drawingBounds().translated(-centre), unrotatedBounds(), -centre, true});
    endShadow(context);
    context.restoreGState();
}

// ---- Handles ----

QPointF GVCircleText::radiusHandlePoint() const {
    // This handle stays to the right of the centre whatever the text's angle.
    return location() + QPointF(radius(), 0);
}

QPointF GVCircleText::rotationHandlePoint() const {
    // The extra 90 puts the handle where layout position 0 falls: at the top for angle 0 and at
    // the bottom for 180. rotationForPointerAngle takes the same 90 off again.
    return GVRotatePointAroundCenterPointWithAngle(radiusHandlePoint(), location(), currentAngle() + 90);
}

QRectF GVCircleText::invertHandleRectInSurface(double zoom, double retinaScale) const {
    // The position follows the zoom but the size does not. For a centre at the origin, radius 100,
    // zoom 2 and retina scale 1, the handle is at x = 200 and the button spans 219 to 231.
    const QPointF s = radiusHandlePoint() * zoom;
    return QRectF(s.x() + 25 * retinaScale - 6, s.y() - 6, 12, 12);
}

void GVCircleText::drawSurfaceInCanvas(cg::Context &context, bool, bool, const cg::Color &highlightColor) {
    const double zoom = layer() ? layer()->canvasZoom() : 1.0;
    const double rs = canvas() ? canvas()->retinaScale() : 1.0;
    const double alpha = handleAnimationValue();
    // Positions are multiplied by the zoom here instead of scaling the context, so that line
    // widths and handles keep their size at any zoom.
    const QPointF c = location() * zoom;
    const double r = radius() * zoom;
    context.saveGState();
    cg::Path ring = cg::Path::bezierPathWithOvalInRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    ring.setLineWidth(1);
    context.setStrokeColor(highlightColor.withAlpha(highlightColor.alpha() * alpha));
    ring.stroke(context);
    context.restoreGState();
    if (layer()) {
        layer()->drawHandleAtPoint(context, radiusHandlePoint() * zoom, false, alpha, 0, 0);
        layer()->drawHandleAtPoint(context, rotationHandlePoint() * zoom, false, alpha, 0, 0);
        layer()->drawHandleAtPoint(context, c, false, alpha, 0, 1);
    }
    // The invert button: a black disc with a white ring and an arc showing the side of the text.
    const QRectF button = invertHandleRectInSurface(zoom, rs);
    const QPointF m = button.center();
    context.saveGState();
    context.setFillColor(cg::Color::rgb(0, 0, 0).withAlpha(alpha));
    context.fillEllipseInRect(QRectF(m.x() - 5 * rs, m.y() - 5 * rs, 10 * rs, 10 * rs));
    cg::Path edge =
        cg::Path::bezierPathWithOvalInRect(QRectF(m.x() - 4 * rs, m.y() - 4 * rs, 8 * rs, 8 * rs));
    edge.setLineWidth(rs);
    context.setStrokeColor(cg::Color::rgb(1, 1, 1).withAlpha(alpha));
    edge.stroke(context);
    // The white ring has radius 4, so the arc lies outside it at 6 for upright text and inside it
    // at 2 for inverted text.
    const double arcRadius = (invert() ? 2 : 6) * rs;
    cg::Path arc;
    for (int i = 0; i <= 16; ++i) {
        // Runs from pi down to 0 in 16 straight pieces, which makes a half circle.
        const double a = std::numbers::pi * (1.0 - i / 16.0);
        const QPointF p(m.x() + arcRadius * std::cos(a), m.y() + arcRadius * std::sin(a));
        if (i == 0)
            arc.moveTo(p);
        else
            arc.lineTo(p);
    }
    arc.setLineWidth(2 * rs);
    arc.stroke(context);
    context.restoreGState();
}

// ---- Editing support ----

void GVCircleText::cleanupParagraphStyleForSelection() {
    const ns::AttributedString text = storedContents().snapshot();
    if (text.isEmpty()) return;
    ns::Range range;
    // The style of the first character decides, and the change covers just the run that shares it.
    const QVariant v = text.attribute(ns::ParagraphStyleAttributeName, 0, &range);
    if (!v.canConvert<ns::ParagraphStyle>() || !v.isValid()) return;
    ns::ParagraphStyle style = v.value<ns::ParagraphStyle>();
    // Returning here keeps a text without fixed line heights from getting a needless undo step.
    if (!(style.minimumLineHeight > 0) && !(style.maximumLineHeight > 0)) return;
    GVLog(QStringLiteral("Removing line height values for circle text."));
    style.minimumLineHeight = 0;
    style.maximumLineHeight = 0;
    ns::MutableAttributedString changed(text);
    changed.addAttribute(ns::ParagraphStyleAttributeName, QVariant::fromValue(style), range);
    setContents(changed);
}

ns::ParagraphStyle GVCircleText::modifyParagraphStyleForCreation(ns::ParagraphStyle style) const {
    // The base class goes first so that the circle's values win. Centred text in a line as long as
    // the circumference has its middle at the top at the initial angle of 180.
    style = GVTextArea::modifyParagraphStyleForCreation(style);
    style.alignment = ns::TextAlignment::Center;
    style.minimumLineHeight = 0;
    return style;
}

// ---- Archive ----

QVariantMap GVCircleText::propertyListRepresentation() const {
    QVariantMap d = GVTextArea::propertyListRepresentation();
    // The stored values are written, not the working ones, so an archive made during a drag holds
    // the geometry from before it.
    d.insert(kRadius, storedRadius());
    d.insert(kLocation, stringFromPoint(storedLocation()));
    d.insert(kInvert, invert_);
    return d;
}

bool GVCircleText::loadPropertyListRepresentation(const QVariantMap &d,
                                                  const std::shared_ptr<GVDocumentInterface> &document,
                                                  ns::Error *error) {
    GVTextArea::loadPropertyListRepresentation(d, document, error);
    // Without the circle's own keys the circle is the one inscribed in the stored box.
    const QRectF box = committedBounds();
    // A box of 200 by 100 gives a radius of 50. The base class has to load first, because the box
    // comes from it.
    double radius = std::min(box.width(), box.height()) * 0.5;
    bool ok = false;
    if (d.contains(kRadius)) {
        const double stored = d.value(kRadius).toDouble(&ok);
        // A radius that is zero, negative, not finite or not a number is ignored, which keeps the
        // one from the box.
        if (ok && std::isfinite(stored) && stored > 0) radius = stored;
    }
    QPointF centre = box.center();
    // A missing or malformed point leaves the centre of the box in place.
    if (const auto parsed = pointFromString(d.value(kLocation).toString())) centre = *parsed;
    setCommittedRadiusDirectly(radius);
    setCommittedLocationDirectly(centre);
    // A missing key reads as false, so such a text is upright.
    invert_ = d.value(kInvert).toBool();
    clearCaches();
    return true;
}

std::vector<cg::Path> GVCircleText::glyphOutlinePaths() const {
    return GVCurveTextOutlinePaths(glyphsAsPaths());
}
