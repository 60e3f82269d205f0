#pragma once

#include "bezier/KLBezierPath.h"
#include "graphics/GVGraphic.h"

// The track the freehand tool records while the mouse is dragged: a move to the press point and one
// straight segment per recorded event. When the drag ends it is smoothed and fitted with curves into
// a bezier shape, which is what the layer keeps; the track itself is never stored or pasted.
// Main thread.
class GVFreehandBezierShape : public GVGraphic {
public:
    GVFreehandBezierShape() = default;
    // A copy for the drawing pass, holding the track recorded so far.
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("FreehandBezierShape"); }
    int graphicType() const override { return 41; }
    QString displayNameForContextMenu() const override;
    bool canCommitRotatedBoundsOn90Angels() const override { return false; }

    const KLBezierPathRef &path() const { return path_; }
    void setPath(const KLBezierPathRef &path) { path_ = path; }
    std::optional<cg::Path> bezierPath() const override;
    QRectF bounds() const override;
    QRectF rotatedBounds() const override { return bounds(); }

    // Records the pointer from the press (snapped unless the document says not to) until the mouse-up
    // (answers yes); any key cancels (answers no). A modifier change records a point too.
    bool createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) override;
    // The recorded track smoothed (from three segments on), fitted with curves within 2.5 units, as a
    // new bezier shape styled like the tool palette's placeholder (none when nothing is left).
    GVGraphicPtr postCreateConvert() override;

    QVariantMap propertyListRepresentation() const override { return {}; }
    bool loadPropertyListRepresentation(const QVariantMap &, const std::shared_ptr<GVDocumentInterface> &,
                                        ns::Error *) override {
        return false;
    }

private:
    KLBezierPathRef path_;
};
