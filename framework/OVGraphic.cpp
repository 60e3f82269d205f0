/*
 * Holds what the vector graphics have in common: choosing the subclass for a stored class name,
 * reading the shared properties and drawing. Loading fills the fields from the dictionary, and
 * drawing then asks the subclass for its path and applies those fields to the context. A graphic
 * that gives no path is not drawn by the base method. Stored colours and compositing numbers are
 * translated by two static helpers, which give nothing for values they do not know.
 */
#include "OVGraphic.h"

#include "OVCircle.h"
#include "OVLayer.h"
#include "OVLine.h"
#include "OVRect.h"
#include "OVShapeImage.h"
#include "OVText.h"
#include "cg/ColorSpace.h"
#include "ns/Geometry.h"
#include "ns/KeyedArchive.h"

#include <cmath>

// These texts are looked up in stored dictionaries, so changing one means that existing files no
// longer yield that property.
const QString OVClassKey = QStringLiteral("Class");
const QString OVBoundsKey = QStringLiteral("Bounds");
const QString OVFillColorKey = QStringLiteral("FillColor");
const QString OVDrawsFillKey = QStringLiteral("DrawsFill");
const QString OVStrokeColorKey = QStringLiteral("StrokeColor");
const QString OVDrawsStrokeKey = QStringLiteral("DrawsStroke");
const QString OVStrokeLineWidthKey = QStringLiteral("StrokeLineWidth");
const QString OVHasShadow = QStringLiteral("HasShadow");
const QString OVShadowOffset = QStringLiteral("ShadowOffset");
const QString OVShadowBlurRadius = QStringLiteral("ShadowBlurRadius");
const QString OVCompositingModeKey = QStringLiteral("CompositingMode");
const QString OVHasCornerRadiusKey = QStringLiteral("HasCornerRadius");
const QString OVCornerRadiusKey = QStringLiteral("CornerRadius");
const QString OVLineStartsAtLowerLeftKey = QStringLiteral("LineStartsAtLowerLeft");
const QString OVStartPoint = QStringLiteral("StartPoint");
const QString OVPathKey = QStringLiteral("Path");
const QString OVShapeImageContentsKey = QStringLiteral("Image");
const QString OVFlippedHorizontallyKey = QStringLiteral("FlippedHorizontally");
const QString OVFlippedVerticallyKey = QStringLiteral("FlippedVertically");
const QString OVIsScreenShotKey = QStringLiteral("IsScreenShot");

// The match is exact and case-sensitive; callers have to expect null for other names.
std::unique_ptr<OVGraphic> OVGraphic::graphicForClass(const QString &className) {
    if (className == QLatin1String("Line")) return std::make_unique<OVLine>();
    if (className == QLatin1String("Circle")) return std::make_unique<OVCircle>();
    if (className == QLatin1String("Rectangle")) return std::make_unique<OVRect>();
    if (className == QLatin1String("TextArea")) return std::make_unique<OVText>();
    if (className == QLatin1String("ShapeImage")) return std::make_unique<OVShapeImage>();
    return nullptr;
}

std::optional<cg::Color> OVGraphic::colorFromArchivedData(const QByteArray &data) {
    ns::ArchiveReadLimits limits;
    limits.admitColors = true;
    const QVariant value = OVPropertyList::unarchived(data, limits);
    // The type test also turns away an invalid variant, so data that yields no value ends here.
    if (value.metaType() != QMetaType::fromType<ns::ArchivedColor>()) return std::nullopt;
    const ns::ArchivedColor color = value.value<ns::ArchivedColor>();
    const bool rgb = color.model == ns::ArchivedColor::Model::RGB;
    // Three colour components and alpha for RGB, one gray component and alpha otherwise. The count
    // is checked before the colour is built, as it has to fit the colour space chosen below.
    if (color.components.size() != (rgb ? 4u : 2u)) return std::nullopt;
    const cg::ColorSpaceRef space =
        rgb ? (color.calibrated ? cg::ColorSpace::genericRGB() : cg::ColorSpace::deviceRGB())
            : (color.calibrated ? cg::ColorSpace::genericGrayGamma22() : cg::ColorSpace::deviceGray());
    return cg::Color(space, color.components);
}

std::optional<cg::BlendMode> OVGraphic::blendModeForCompositingOperation(int operation) {
    using M = cg::BlendMode;
    // The position in the table is the operation number, so the order must not change: 0 gives
    // Clear, 14 gives Multiply and 28, the last, gives Luminosity. Both 2 and 12 give Normal.
    static const M modes[] = {M::Clear,           M::Copy,          M::Normal,
                              M::SourceIn,        M::SourceOut,     M::SourceAtop,
                              M::DestinationOver, M::DestinationIn, M::DestinationOut,
                              M::DestinationAtop, M::XOR,           M::PlusDarker,
                              M::Normal,          M::PlusLighter,   M::Multiply,
                              M::Screen,          M::Overlay,       M::Darken,
                              M::Lighten,         M::ColorDodge,    M::ColorBurn,
                              M::SoftLight,       M::HardLight,     M::Difference,
                              M::Exclusion,       M::Hue,           M::Saturation,
                              M::Color,           M::Luminosity};
    if (operation < 0 || operation >= int(std::size(modes))) return std::nullopt;
    return modes[operation];
}

// The properties read under an if keep their present value when the dictionary has no usable one.
// The two colours and the isYES flags are assigned in every case.
void OVGraphic::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    using namespace OVPropertyList;
    if (auto text = string(dictionary, OVBoundsKey)) bounds_ = ns::rectFromString(*text);
    fillColor_ = colorFromArchivedData(data(dictionary, OVFillColorKey).value_or(QByteArray()));
    strokeColor_ = colorFromArchivedData(data(dictionary, OVStrokeColorKey).value_or(QByteArray()));
    drawsFill_ = isYES(dictionary, OVDrawsFillKey);
    drawsStroke_ = isYES(dictionary, OVDrawsStrokeKey);
    if (auto width = numberOrNumericString(dictionary, OVStrokeLineWidthKey)) lineWidth_ = float(*width);
    hasShadow_ = isYES(dictionary, OVHasShadow);
    if (auto offset = string(dictionary, OVShadowOffset)) {
        const QPointF point = ns::pointFromString(*offset);
        shadowOffset_ = QSizeF(point.x(), point.y());
    }
    if (auto blur = number(dictionary, OVShadowBlurRadius)) shadowBlurRadius_ = float(*blur);
    // Clamped before the conversion, since a double outside the range of int has no defined
    // result. A stored 5e12 becomes 1000000000, for which there is no blend mode, so the graphic
    // is drawn without one.
    if (auto mode = number(dictionary, OVCompositingModeKey))
        compositingMode_ = int(std::clamp(*mode, -1e9, 1e9));
    if (auto rounded = boolean(dictionary, OVHasCornerRadiusKey)) hasCornerRadius_ = *rounded;
    if (auto radius = number(dictionary, OVCornerRadiusKey)) cornerRadius_ = float(*radius);
}

void OVGraphic::switchShadowOff(cg::Context &context) {
    context.setShadowWithColor(QSizeF(0, 0), 0, std::nullopt);
}

// The path comes from the subclass, and the flags decide which of fill, stroke and shadow are
// applied to it. The fill is painted before the stroke, so the stroke's inner half stays visible
// on top.
void OVGraphic::draw(cg::Context &context) {
    const std::optional<OVBezierPath> path = bezierPath();
    if (!path) return;
    // Operation 0 is also the field's default and is taken as no operation, so Clear is not
    // reached from here.
    const auto mode =
        compositingMode_ > 0 ? blendModeForCompositingOperation(compositingMode_) : std::nullopt;
    // The state is saved only for a blend mode. Without one, the line width and the colours set
    // below stay on the context after this call.
    if (mode) {
        context.saveGState();
        context.setBlendMode(*mode);
    }
    // Taken from the path and not from the field, so a subclass can give its path another width.
    context.setLineWidth(path->lineWidth);
    // A colour that is not stored leaves the context's colour as it was.
    const auto fill = [&] {
        if (fillColor_) context.setFillColor(*fillColor_);
        context.fillPath(path->path);
    };
    const auto stroke = [&] {
        if (strokeColor_) context.setStrokeColor(*strokeColor_);
        context.strokePath(path->path);
    };
    const auto shadow = [&] { context.setShadow(shadowOffset_, shadowBlurRadius_); };
    if (!hasShadow_) {
        if (drawsFill_) fill();
        // The stroke is asked for through the virtual method, which a subclass may override, while
        // the fill flag is read directly.
        if (drawsStroke()) stroke();
    } else if (drawsFill_ && drawsStroke()) {
        // The stroke casts no shadow.
        shadow();
        fill();
        switchShadowOff(context);
        stroke();
    } else if (drawsStroke()) {
        shadow();
        stroke();
    } else if (drawsFill_) {
        // A shadowed fill without a stroke falls back to opaque black when no colour is stored,
        // where the plain fill would keep the context's colour.
        context.setFillColor(fillColor_.value_or(cg::Color::gray(0, 1)));
        shadow();
        context.fillPath(path->path);
    }
    // Needed because the state may not have been saved: otherwise the shadow would carry over to
    // whatever is drawn next in this context.
    if (hasShadow_) switchShadowOff(context);
    if (mode) context.restoreGState();
}
