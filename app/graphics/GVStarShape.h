#pragma once

#include "graphics/GVBoxedShape.h"

#include <cstdint>

// The centre-and-radius shapes: instead of a box they keep a centre (location), an outer radius and
// a count; their box is the square around the circle. The location and radius are the base graphic's
// fields (undoable outside a change transaction, working values inside one). They always keep their
// aspect ratio and grow from the centre; flips do nothing. Main thread.
class GVRadiusAndLocationShape : public GVBoxedShape {
public:
    bool isRadiusAndLocationShape() const override { return true; }
    bool canHaveCornerRadius() const override { return true; }
    bool canCommitRotatedBoundsOn90Angels() const override { return true; }
    bool growsFromCenterOnCreate() const override { return true; }
    bool growsFromCenterOnBoundsManipulate() const override { return true; }
    bool shouldDrawBoundsWhenChanging() const override { return true; }
    bool alwaysKeepAspectRatio() const { return true; }
    void flipHorizontally() override {}
    void flipVertically() override {}

    double radius() const override { return inChangeTransaction_ ? directRadius_ : storedRadius(); }
    // The square with corner location − radius and side 2 × radius.
    QRectF bounds() const override;
    QRectF surfaceDrawingBoundsCS() const override;
    bool pointInGraphic(QPointF point) const override;

    void beginChangeTransaction() override;
    void commitChangeTransaction() override;
    using GVGraphic::moveBy;
    void moveBy(QPointF offset, bool shouldIgnoreSnapPref) override;
    void moveCenterToPoint(QPointF point) override;
    void scaleFromCenter(double factor) override;
    void scaleXBy(double sx, double sy) override;
    void applyTransform(const QTransform &transform, const QVariantMap &info) override;

    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary,
                                        const std::shared_ptr<GVDocumentInterface> &document,
                                        ns::Error *error) override;

    // ---- On the canvas (GVStarShape+Handles.cpp) ----
    // The press is the centre; the outer-radius drag that follows sizes the shape. As with the box
    // shapes, a click that drags out nothing keeps nothing, and a double click keeps a shape of the
    // default size around the click.
    bool createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) override;
    // The default size of the box shapes (40 × 40) around the location: radius 20.
    void makeDefaultSize() override;
    // The radius drag: the radius is the whole distance from the centre to the pointer, at least 1.
    // Answers yes when the mouse-up ended it, no for a key (the values reached are kept either way).
    // It is an undo step of its own, named after the radius change.
    bool beginChangingRadius(bool innerRadius, GVLayerCanvasServices &canvas);
    // The rotation handle: straight up is 0 degrees; Shift turns by multiples of 45.
    void beginRotating(QPointF start, quint64 flags, GVLayerCanvasServices &canvas);
    // The angle for the pointer seen at the angle (degrees) from the centre: 0 straight up, made
    // positive; with Shift the nearest multiple of 45 (halves away from zero).
    static double rotationForPointerAngle(double pointerAngle, bool shift);
    // The count handle: one point per degree clockwise (a polygon one side per 4 degrees).
    void beginChangingCount(QPointF start, GVLayerCanvasServices &canvas);
    // The count a count drag from the angle a0 to the angle a gives (both degrees, as measured from the
    // centre plus 95 and made positive).
    int64_t countForDrag(double a0, double a) const;
    // Where the handles stand (canvas coordinates, committed values).
    QPointF radiusHandleLocation() const;
    QPointF rotationHandleLocation() const;
    QPointF countHandleLocation() const;
    bool offersBoxKnobs() const override { return false; }
    std::vector<GVGraphicHandleRegion> handleRegions(const GVLayerCanvasServices &canvas) override;
    void drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool drawHandles,
                             const cg::Color &highlightColor) override;

protected:
    bool keepsDrawingBounds() const override { return true; }
    // What the kinds add to the drags: the star's inner radius and its drag state, the counts.
    virtual void radiusDragWillBegin(bool) {}
    virtual void radiusDragDidEnd() {}
    virtual void applyRadiusDrag(double distance, bool) { directRadius_ = distance; }
    virtual QString radiusBubbleText(bool) const;
    virtual QString radiusActionName() const = 0;
    virtual QString countActionName() const = 0;
    virtual QString countBubbleText(int64_t count) const = 0;
    virtual int64_t committedCount() const = 0;
    virtual void setWorkingCount(int64_t count) = 0;
    virtual void setChangingCount(bool flag) = 0;
    // The count handle's turn clockwise from straight up, in degrees.
    virtual double countHandleDegrees(int64_t count) const = 0;
    virtual double countsPerDegree() const = 0;
    virtual int64_t minimumCount() const = 0;

    // The outline through the vertices (first a move, then lines, a line back and a close), rounded
    // and turned by the angle.
    cg::Path outlineThroughVertices(const std::vector<QPointF> &vertices) const;
    // The kind's own working values: copied at the start of a transaction, applied at its commit,
    // scaled with the radius (a factor from the committed values into the working ones), written to
    // and read from the dictionary.
    virtual void beginKindTransaction() = 0;
    virtual void commitKindTransaction() = 0;
    virtual void scaleKindIntoWorking(double) {}
    virtual void scaleKindCommitted(double) {}
    virtual void writeKind(QVariantMap &dictionary) const = 0;
    virtual void readKind(const QVariantMap &dictionary) = 0;
    // The count used for drawing: the working one in a transaction.
    virtual int64_t currentCount() const = 0;

private:
    // The radius drag's loop; answers whether the mouse-up ended it, with that event's click count.
    bool trackRadius(bool innerRadius, GVLayerCanvasServices &canvas, int *upClickCount);
};

// A star of `pointCount` points between an inner and an outer radius. Stored with "Class" =
// "StarShape".
class GVStarShape : public GVRadiusAndLocationShape {
public:
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("StarShape"); }
    int graphicType() const override { return 7; }
    QString displayNameForContextMenu() const override;

    int64_t pointCount() const { return pointCount_; }
    void setPointCount(int64_t count);
    double innerRadius() const { return inChangeTransaction_ ? directInnerRadius_ : innerRadius_; }
    void setInnerRadius(double radius);
    // Working inner radius = committed inner radius ÷ committed radius × working radius.
    void scaleInnerRadiusToDirectRadiusChange();
    void setWidth(double width) override;
    void setHeight(double height) override;
    int radiusChangeState() const { return radiusChangeState_; }
    void setRadiusChangeState(int state) { radiusChangeState_ = state; }
    bool changingPointCount() const { return changingPointCount_; }
    void setChangingPointCount(bool flag) { changingPointCount_ = flag; }

    // 2n vertices, the inner ones (even) first at the bottom; counts below 2 draw 2 points.
    std::optional<cg::Path> bezierPath() const override;
    QRectF drawingBounds() const override;
    bool respondsTo(const QString &name) const override;
    void takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient) override;
    // Radius 20 with the inner radius half of it.
    void makeDefaultSize() override;

protected:
    void beginKindTransaction() override;
    void commitKindTransaction() override;
    void scaleKindIntoWorking(double factor) override;
    void scaleKindCommitted(double factor) override;
    void writeKind(QVariantMap &dictionary) const override;
    void readKind(const QVariantMap &dictionary) override;
    int64_t currentCount() const override { return inChangeTransaction_ ? directPointCount_ : pointCount_; }
    void radiusDragWillBegin(bool inner) override;
    void radiusDragDidEnd() override { radiusChangeState_ = 0; }
    void applyRadiusDrag(double distance, bool inner) override;
    QString radiusBubbleText(bool inner) const override;
    QString radiusActionName() const override;
    QString countActionName() const override;
    QString countBubbleText(int64_t count) const override;
    int64_t committedCount() const override { return pointCount_; }
    void setWorkingCount(int64_t count) override { directPointCount_ = count; }
    void setChangingCount(bool flag) override { changingPointCount_ = flag; }
    double countHandleDegrees(int64_t count) const override { return double(count) + 5; }
    double countsPerDegree() const override { return 1; }
    int64_t minimumCount() const override { return 2; }

private:
    double radiusDragRatio_ = 0.5;
    int64_t pointCount_ = 5;
    int64_t directPointCount_ = 5;
    double innerRadius_ = 0;
    double directInnerRadius_ = 0;
    bool changingPointCount_ = false;
    int radiusChangeState_ = 0;
};

// A regular polygon of `sideCount` sides. Stored with "Class" = "PolygonShape".
class GVPolygonShape : public GVRadiusAndLocationShape {
public:
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("PolygonShape"); }
    int graphicType() const override { return 9; }
    QString displayNameForContextMenu() const override;

    int64_t sideCount() const { return sideCount_; }
    void setSideCount(int64_t count);
    bool changingSideCount() const { return changingSideCount_; }
    void setChangingSideCount(bool flag) { changingSideCount_ = flag; }

    // n vertices, the first straight below the centre; counts below 3 draw a triangle.
    std::optional<cg::Path> bezierPath() const override;
    bool respondsTo(const QString &name) const override;
    void takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient) override;

protected:
    void beginKindTransaction() override { directSideCount_ = sideCount_; }
    void commitKindTransaction() override { setSideCount(directSideCount_); }
    void writeKind(QVariantMap &dictionary) const override;
    void readKind(const QVariantMap &dictionary) override;
    int64_t currentCount() const override { return inChangeTransaction_ ? directSideCount_ : sideCount_; }
    QString radiusActionName() const override;
    QString countActionName() const override;
    QString countBubbleText(int64_t count) const override;
    int64_t committedCount() const override { return sideCount_; }
    void setWorkingCount(int64_t count) override { directSideCount_ = count; }
    void setChangingCount(bool flag) override { changingSideCount_ = flag; }
    double countHandleDegrees(int64_t count) const override { return 4 * double(count) + 5; }
    double countsPerDegree() const override { return 0.25; }
    int64_t minimumCount() const override { return 3; }

private:
    int64_t sideCount_ = 8;
    int64_t directSideCount_ = 8;
    bool changingSideCount_ = false;
};
