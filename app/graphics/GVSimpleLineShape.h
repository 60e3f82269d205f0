#pragma once

#include "graphics/GVGraphic.h"

// The straight line the line tool shows while the mouse is dragged: from the press point to the
// pointer. When the drag ends it turns itself into a bezier shape of the same outline and style, which
// is what the layer keeps; the line itself is never stored, archived or pasted. Main thread.
class GVSimpleLineShape : public GVGraphic {
public:
    GVSimpleLineShape() = default;
    // A copy for the drawing pass, holding the points the line shows now.
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("SimpleLineShape"); }
    int graphicType() const override { return 3; }
    QString displayNameForContextMenu() const override;
    bool canCommitRotatedBoundsOn90Angels() const override { return true; }

    // The committed points; inside a change transaction the drag moves the working end.
    QPointF start() const { return start_; }
    QPointF end() const { return end_; }
    void setStart(QPointF point) { start_ = point; }
    void setEnd(QPointF point) { end_ = point; }
    QPointF currentStart() const { return inChangeTransaction_ ? directStart_ : start_; }
    QPointF currentEnd() const { return inChangeTransaction_ ? directEnd_ : end_; }

    // A move to the start and a line to the end, with the stroke width as line width.
    std::optional<cg::Path> bezierPath() const override;
    QRectF bounds() const override;
    QRectF rotatedBounds() const override { return bounds(); }

    void beginChangeTransaction() override;
    void commitChangeTransaction() override;
    // The style, then a visible stroke: on, and 1 wide when the style's is below 0.001.
    void takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient) override;

    // The drag from the press (rounded to whole points, snapped unless the document says not to):
    // Shift keeps the line horizontal, vertical or diagonal, pixel snapping floors the end, a bubble
    // shows where it is. Answers yes at the mouse-up, no for Escape (other keys are ignored).
    bool createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) override;
    // The bezier shape the layer makes of the line (none when it yields no outline).
    GVGraphicPtr postCreateConvert() override;

    QVariantMap propertyListRepresentation() const override { return {}; }
    bool loadPropertyListRepresentation(const QVariantMap &dictionary,
                                        const std::shared_ptr<GVDocumentInterface> &document,
                                        ns::Error *error) override;

private:
    QPointF directStart_, directEnd_, start_, end_;
};
