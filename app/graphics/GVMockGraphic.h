#pragma once

#include "graphics/GVArrowShape.h"
#include "graphics/GVStarShape.h"

// The style graphic of the tool palette: the style new shapes take (fill, stroke, shadow, corners,
// dash, blend mode, anti-aliasing) and, in one arrow, one polygon and one star that are never drawn
// or placed on a layer, the kind-specific settings (arrow heads and style, head length, side count,
// point count, inner radius). The kind-specific accessors are answered by explicit delegation to the
// first of arrow, polygon and star that has them, and respondsTo/graphicAnswering answer from the
// same table, so a new star takes the point count of this graphic's star.
//
// Its property list carries the union of the three shapes' lists and its own: the shapes' lists are
// merged first (arrow, polygon, star), then the graphic's own keys replace theirs, so that the keys
// every graphic writes ("Class" = "MockGraphic", the style) hold this graphic's values. Loading reads
// the style into this graphic and lets each shape read the whole dictionary. It has no layer and no
// document, so its setters register no undo and post nothing. Main thread.
class GVMockGraphic : public GVGraphic {
public:
    GVMockGraphic();
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("MockGraphic"); }

    const std::shared_ptr<GVArrowShape> &arrowShape() const { return arrowShape_; }
    const std::shared_ptr<GVPolygonShape> &polygonShape() const { return polygonShape_; }
    const std::shared_ptr<GVStarShape> &starShape() const { return starShape_; }
    // Arrow, polygon, star: the order of every delegation.
    std::vector<GVGraphicPtr> shapes() const { return {arrowShape_, polygonShape_, starShape_}; }

    // ---- The delegated accessors ----
    int64_t pointCount() const { return starShape_->pointCount(); }
    void setPointCount(int64_t count) { starShape_->setPointCount(count); }
    double innerRadius() const { return starShape_->innerRadius(); }
    void setInnerRadius(double radius) { starShape_->setInnerRadius(radius); }
    int64_t sideCount() const { return polygonShape_->sideCount(); }
    void setSideCount(int64_t count) { polygonShape_->setSideCount(count); }
    bool hasStartArrow() const { return arrowShape_->hasStartArrow(); }
    void setHasStartArrow(bool flag) { arrowShape_->setHasStartArrow(flag); }
    bool hasEndArrow() const { return arrowShape_->hasEndArrow(); }
    void setHasEndArrow(bool flag) { arrowShape_->setHasEndArrow(flag); }
    int arrowShapeStyle() const { return arrowShape_->arrowShapeStyle(); }
    void setArrowShapeStyle(int style) { arrowShape_->setArrowShapeStyle(style); }
    double pointLength() const { return arrowShape_->pointLength(); }
    void setPointLength(double length) { arrowShape_->setPointLength(length); }

    bool respondsTo(const QString &name) const override;

    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary,
                                        const std::shared_ptr<GVDocumentInterface> &document,
                                        ns::Error *error) override;

protected:
    const GVGraphic *forwardingTarget(const QString &name) const override;

private:
    std::shared_ptr<GVArrowShape> arrowShape_;
    std::shared_ptr<GVPolygonShape> polygonShape_;
    std::shared_ptr<GVStarShape> starShape_;
};
