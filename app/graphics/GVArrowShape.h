#pragma once

#include "bezier/KLBezierPath.h"
#include "graphics/GVGraphic.h"

// The arrow: a line from a start point to an end point in one of two styles.
// - Classic (0): one closed outline of a tapered shaft and a head at the end, filled and stroked like
//   any shape; its head length is a property of the graphic.
// - Bendable (1): a stroked centre line from the start through a bend point to the end, smoothed into
//   a curve, with filled triangular heads at the start, the end or both, sized from the stroke width
//   and the line's length.
// The geometry is kept in points, not in the base box; during a change transaction the getters, the
// paths and the drawing read the working points, and every geometry change computes from the
// committed ones. Stored with "Class" = "ArrowShape". Main thread.
class GVArrowShape : public GVGraphic {
public:
    GVArrowShape();
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("ArrowShape"); }
    int graphicType() const override { return 8; }
    QString displayNameForContextMenu() const override;
    bool canCommitRotatedBoundsOn90Angels() const override { return true; }
    bool shouldDrawBoundsWhenChanging() const override { return true; }
    bool drawsFill() const override { return arrowShapeStyle_ == 1 ? false : GVGraphic::drawsFill(); }
    int strokeAlignStyle() const override {
        return arrowShapeStyle_ == 1 ? 0 : GVGraphic::strokeAlignStyle();
    }

    // ---- Points (working values during a transaction) ----
    QPointF start() const { return inChangeTransaction_ ? directStart_ : start_; }
    QPointF end() const { return inChangeTransaction_ ? directEnd_ : end_; }
    QPointF bendPoint() const { return inChangeTransaction_ ? directBendPoint_ : bendPoint_; }
    double pointLength() const { return inChangeTransaction_ ? directPointLength_ : pointLength_; }
    QPointF committedStart() const { return start_; }
    QPointF committedEnd() const { return end_; }
    QPointF committedBendPoint() const { return bendPoint_; }
    // Store the committed point without undo or notification (reading and copying).
    void setStart(QPointF point);
    void setEnd(QPointF point);
    // The undoable setters (nothing when unchanged).
    void setStartPoint(QPointF point);
    void setEndPoint(QPointF point);
    void setBendPoint(QPointF point);
    void setPointLength(double length);
    bool hasStartArrow() const { return hasStartArrow_; }
    void setHasStartArrow(bool flag);
    bool hasEndArrow() const { return hasEndArrow_; }
    void setHasEndArrow(bool flag);
    int arrowShapeStyle() const { return arrowShapeStyle_; }
    // Switching to the bendable style while the bend point is (0, 0) centres it.
    void setArrowShapeStyle(int style);
    bool isCreating() const { return isCreating_; }
    void setIsCreating(bool flag) { isCreating_ = flag; }
    double lastLength() const { return lastLength_; }
    // Working values, for the handle drags (inside a transaction).
    void setDirectStart(QPointF p) { directStart_ = p; }
    void setDirectEnd(QPointF p) { directEnd_ = p; }
    void setDirectBendPoint(QPointF p) { directBendPoint_ = p; }
    void setDirectPointLength(double l) { directPointLength_ = l; }

    // ---- Paths ----
    // Bendable: the truncated centre line; classic: the outline.
    KLBezierPathRef klPath() const;
    // Bendable while shapes are converted to bezier shapes: the outline with its heads; else klPath.
    std::shared_ptr<KLBezierPath> klBezierPath() const override;
    std::optional<cg::Path> bezierPath() const override;
    std::optional<cg::Path> bezierPathForHighlight() const override;
    KLBezierPathRef nonTruncatedBendableKLPath() const;
    KLBezierPathRef bendableKLPath() const;
    // The platform paths of the start and end heads; none for a head that is off.
    void getStartArrow(std::optional<cg::Path> *startArrow, std::optional<cg::Path> *endArrow) const;
    // The stroked centre line united with its heads (cached until the next change).
    KLBezierPathRef bendableKLBezierPathWithArrows() const;
    // The centre of the classic head's base.
    QPointF headControlPoint() const;

    // ---- Geometry ----
    QRectF bounds() const override;
    QRectF rotatedBounds() const override { return bounds(); }
    QRectF drawingBounds() const override;
    // The direction from start to end minus 90 (an arrow pointing up has angle 0).
    double angle() const override;
    void setAngle(double angle) override;
    bool pointInGraphic(QPointF point) const override;
    using GVGraphic::moveBy;
    void moveBy(QPointF offset, bool shouldIgnoreSnapPref) override;
    void moveCenterToPoint(QPointF point) override;
    void flipHorizontally() override;
    void flipVertically() override;
    // Without a transaction open these three run in one of their own (one undo step).
    void setWidth(double width) override;
    void setHeight(double height) override;
    void rotateAroundPoint(QPointF point, double angle) override;
    void rotateToAngle(double angle) override;
    void scaleXBy(double sx, double sy) override;
    void applyTransform(const QTransform &transform, const QVariantMap &info) override;
    // Keeps the bend point's fraction along the line and its sideways offset when an end moves.
    void directPointDidMoveWasStart(bool wasStart);
    void directStartPointDidMove() { directPointDidMoveWasStart(true); }
    void moveGradientConfigToMatchChange();

    // ---- On the canvas (GVArrowShape+Handles.cpp) ----
    // The creating drag: the press (floored, snapped) is both ends and the end follows the pointer. A
    // bendable arrow without a stroke first gets a visible one. A press released where it began keeps
    // nothing.
    bool createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) override;
    // The stroke width a bendable arrow drawn without a stroke gets on a canvas: a width below 1 % of
    // the shorter side becomes that 1 % halved, rounded up and doubled; at least 4.
    static double visibleBendableStrokeWidth(double width, QSizeF canvasSize);
    // Drags the end (or the start) point; Shift keeps it on the horizontal, vertical or diagonal through
    // the other end, pixel snapping floors it. Answers yes at the mouse-up, no when a key ended it (the
    // positions reached are kept either way).
    bool beginMovingPoint(bool movesEnd, quint64 flags, GVLayerCanvasServices &canvas);
    // The classic head's length by its handle: 2 … the distance between the ends.
    void beginChangingPointLength(QPointF pressed, GVLayerCanvasServices &canvas);
    static double headLengthForDrag(QPointF start, QPointF end, QPointF mouse, double grip);
    // The bendable arrow's bend point; it stays 4.5 stroke widths away from either end.
    void beginChangingBendPoint(GVLayerCanvasServices &canvas);
    QPointF bendPointForDrag(QPointF point) const;
    // The arrow's own handles replace the knobs of its box: the bend point (or the head's), the start
    // and the end. None with the zoom tool, nor with several graphics selected unless with the anchor
    // tool.
    bool offersBoxKnobs() const override { return false; }
    std::vector<GVGraphicHandleRegion> handleRegions(const GVLayerCanvasServices &canvas) override;
    QRectF surfaceDrawingBoundsCS() const override;
    void drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool drawHandles,
                             const cg::Color &highlightColor) override;

    // ---- Transactions, changes, drawing hooks ----
    void beginChangeTransaction() override;
    void commitChangeTransaction() override;
    void rollbackTransaction() override;
    void didChange() override;
    void didStrokePath(const cg::Path &path, cg::Context &context) override;

    // ---- Style transfer and archive ----
    bool respondsTo(const QString &name) const override;
    void takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient) override;
    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary,
                                        const std::shared_ptr<GVDocumentInterface> &document,
                                        ns::Error *error) override;

protected:
    // Kept: the arrow's own bounds cache goes with them (clearArrowCaches).
    bool keepsDrawingBounds() const override { return true; }

private:
    // The width (horizontal) or height: the end further along that axis moves to the other end plus
    // the extent.
    void setExtent(double extent, bool horizontal);
    void updateWorkingGradientForPointDrag(QPointF fixed, QPointF origin0);
    void clearArrowCaches() const;
    KLBezierPathRef classicOutline() const;

    QPointF directStart_, directEnd_, directBendPoint_;
    double directPointLength_ = 20;
    bool hasStartArrow_ = false;
    bool hasEndArrow_ = true;
    bool isCreating_ = false;
    int arrowShapeStyle_ = 0;
    double pointLength_ = 20;
    mutable double lastLength_ = 0;
    mutable KLBezierPathRef withArrowsCache_;
    QPointF start_, end_, bendPoint_;
    mutable std::optional<QRectF> lastBounds_;
};
