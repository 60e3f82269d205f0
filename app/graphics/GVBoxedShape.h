#pragma once

#include "graphics/GVGraphic.h"

// The graphics whose outline is given by their box and rotation: rectangles, ovals, stars, polygons
// and text boxes. The outline is derived from the box (half-pixel aligned for odd strokes so that they
// draw crisply), turned about the box centre, or about the centre captured when a resize began so the
// figure does not drift while its box changes. Main thread.
class GVBoxedShape : public GVGraphic {
public:
    GVBoxedShape();
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("BoxedShape"); }

    std::optional<cg::Path> bezierPath() const override;
    bool intersectsWithRect(const QRectF &rect) const override;
    void makeNaturalSize() override;
    bool shouldKeepAspectRatioWhenShiftIsHeld() const override { return true; }
    // Turns the path by the angle (the working angle in a transaction) about rotationCenter.
    cg::Path rotatePath(cg::Path path) const;
    QPointF rotationCenter() const override;
    QRectF quickShapeBounds() const override;
    void drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool drawHandles,
                             const cg::Color &highlightColor) override;
    QPointF convertCanvasPointToShapePoint(QPointF point) const override;
    bool pointInGraphic(QPointF point) const override;

protected:
    // The box the outline is built on: bounds, moved by −0.5 and grown by 1 for odd strokes.
    QRectF outlineBox() const;
    // The current angle: the working one during a transaction.
    double currentAngle() const { return inChangeTransaction_ ? directAngle_ : angle(); }
};

// A rectangle with optional circular or superellipse corners. Stored with "Class" = "Rectangle".
class GVRectangle : public GVBoxedShape {
public:
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("Rectangle"); }
    bool canHaveCornerRadius() const override { return true; }
    int graphicType() const override { return 1; }
    QString displayNameForContextMenu() const override;
    bool canCommitRotatedBoundsOn90Angels() const override { return true; }
    // Appends drawing code for the rectangle; every rectangle written in the process takes the next
    // number of one counter (rPath1, rPath2, …).
    void writeCodeToString(QString &out) const override;

protected:
    bool keepsDrawingBounds() const override { return true; }
};

// The oval inscribed in the box. Stored with "Class" = "Circle".
class GVCircle : public GVBoxedShape {
public:
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("Circle"); }
    std::optional<cg::Path> bezierPath() const override;
    QRectF drawingBounds() const override;
    double radius() const override;
    int graphicType() const override { return 2; }
    bool canCommitRotatedBoundsOn90Angels() const override { return true; }
    QString displayNameForContextMenu() const override { return QStringLiteral("Oval"); }

protected:
    bool keepsDrawingBounds() const override { return true; }
};
