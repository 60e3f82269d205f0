#pragma once

#include "cg/Color.h"
#include "cg/Context.h"

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>
#include <memory>
#include <optional>

// Keys of a legacy graphic's dictionary.
extern const QString OVClassKey;
extern const QString OVBoundsKey;
extern const QString OVFillColorKey;
extern const QString OVDrawsFillKey;
extern const QString OVStrokeColorKey;
extern const QString OVDrawsStrokeKey;
extern const QString OVStrokeLineWidthKey;
extern const QString OVHasShadow;
extern const QString OVShadowOffset;
extern const QString OVShadowBlurRadius;
extern const QString OVCompositingModeKey;
extern const QString OVHasCornerRadiusKey;
extern const QString OVCornerRadiusKey;
extern const QString OVLineStartsAtLowerLeftKey;
extern const QString OVStartPoint;
extern const QString OVPathKey;
extern const QString OVShapeImageContentsKey;
extern const QString OVFlippedHorizontallyKey;
extern const QString OVFlippedVerticallyKey;
extern const QString OVIsScreenShotKey;

// A path with the line width it is stroked with.
struct OVBezierPath {
    QPainterPath path;
    double lineWidth = 1;
};

// A vector graphic of a legacy shape layer, in top-down coordinates (its layer draws it into a
// flipped context). Made from its dictionary for one draw.
class OVGraphic {
public:
    virtual ~OVGraphic() = default;

    // The graphic of a "Class" value ("Line", "Circle", "Rectangle", "TextArea", "ShapeImage");
    // nothing for any other.
    static std::unique_ptr<OVGraphic> graphicForClass(const QString &className);

    // Fills and strokes the path, with the shadow and compositing operation when asked.
    virtual void draw(cg::Context &context);
    virtual std::optional<OVBezierPath> bezierPath() const { return std::nullopt; }
    virtual void loadPropertyListRepresentation(const QVariantMap &dictionary);

    QRectF bounds() const { return bounds_; }
    virtual void setBounds(const QRectF &bounds) { bounds_ = bounds; }
    float lineWidth() const { return lineWidth_; }
    const std::optional<cg::Color> &fillColor() const { return fillColor_; }
    const std::optional<cg::Color> &strokeColor() const { return strokeColor_; }
    bool drawsFill() const { return drawsFill_; }
    virtual bool drawsStroke() const { return drawsStroke_; }
    bool hasShadow() const { return hasShadow_; }
    float shadowBlurRadius() const { return shadowBlurRadius_; }
    QSizeF shadowOffset() const { return shadowOffset_; }
    // A compositing-operation number of the platform (0 clear, 1 copy, 2 source over, …).
    int compositingMode() const { return compositingMode_; }
    bool hasCornerRadius() const { return hasCornerRadius_; }
    float cornerRadius() const { return cornerRadius_; }

    // The colour archived in a legacy value (old or keyed archive); nothing when it is not one.
    static std::optional<cg::Color> colorFromArchivedData(const QByteArray &data);
    // The blend mode of a compositing-operation number; nothing for an unknown one.
    static std::optional<cg::BlendMode> blendModeForCompositingOperation(int operation);

protected:
    static void switchShadowOff(cg::Context &context);

    QRectF bounds_;
    float lineWidth_ = 0;
    std::optional<cg::Color> fillColor_;
    std::optional<cg::Color> strokeColor_;
    bool drawsFill_ = false;
    bool drawsStroke_ = false;
    bool hasShadow_ = false;
    float shadowBlurRadius_ = 0;
    QSizeF shadowOffset_;
    int compositingMode_ = 0;
    bool hasCornerRadius_ = false;
    float cornerRadius_ = 0;
};
