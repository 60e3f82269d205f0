#pragma once

#include "graphics/GVShapeProcessor.h"

class GVShapeLayer;

// Even spacing along one axis (0 x, 1 y). Anchored distribution keeps the first and last graphic (by
// anchor) in place and spaces the anchor (0 low edge, 1 centre, 2 high edge) in equal steps; gap
// distribution keeps the first low edge and the last high edge and makes the gaps equal. Both move the
// graphics in place, each in its own change transaction, rounding the moves to whole pixels (halves to
// even) when the layer's snapping asks for it, and leave fewer than three graphics alone. The layer
// only decides snapping and may be none. A size within 1e-6 of zero counts as zero; a zero-size
// graphic takes its stroke width as its size in the gap distribution.
void GVDistributeAnchored(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *layer, int axis,
                          int anchor);
void GVDistributeBetween(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *layer, int axis);

// "Horizontal Distribute": gap distribution along x of three or more shapes; the shapes come back in
// their incoming order. The class functions are the shape layer's Distribute commands.
class GVShapeHorizontileDistributeProcessor : public GVShapeProcessor {
public:
    QString className() const override { return QStringLiteral("GVShapeHorizontileDistributeProcessor"); }
    QString localizedName() const override;
    QString processorDescription() const override;
    QVariantMap attributes() const override;
    GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &context) override;

    static void sortGraphicsByLeftEdges(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *layer);
    static void sortGraphicsByCenter(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *layer);
    static void sortGraphicsByRightEdges(const std::vector<GVGraphicPtr> &graphics,
                                         const GVShapeLayer *layer);
    static void sortGraphics(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *layer);
};

// "Vertical Distribute": the same along y (bottom edges are the low edges: y grows upward).
class GVShapeVerticalDistributeProcessor : public GVShapeProcessor {
public:
    QString className() const override { return QStringLiteral("GVShapeVerticalDistributeProcessor"); }
    QString localizedName() const override;
    QString processorDescription() const override;
    QVariantMap attributes() const override;
    GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &context) override;

    static void sortGraphicsByBottomEdges(const std::vector<GVGraphicPtr> &graphics,
                                          const GVShapeLayer *layer);
    static void sortGraphicsByCenter(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *layer);
    static void sortGraphicsByTopEdges(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *layer);
    static void sortGraphics(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer *layer);
};

void GVRegisterDistributeShapeProcessors();
