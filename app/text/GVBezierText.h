#pragma once

#include "graphics/GVBezierShape.h"
#include "text/GVCircleText.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

// The first line of a text set along a path (graphic type 42): every glyph's ink centre sits on the
// path at the start offset plus its layout position, its baseline turned to the path's tangent there
// and moved along the normal by the first character's baseline offset (negated when inverted). On a
// closed path with left or natural alignment the text wraps round past the path's end; otherwise what
// does not fit between the start offset and the end is not shown and the text is marked clipped.
//
// The path is a bezier shape of its own (its compound parent is this graphic); the box is its box.
// Positions along the path use fidelity 1. Drawing reads only the published snapshot of the text.
class GVBezierText : public GVTextArea {
public:
    GVBezierText();

    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("BezierText"); }
    int graphicType() const override { return 42; }
    bool shouldDeleteOnEndEdigingWhenEmpty() const override { return false; }
    QString displayNameForContextMenu() const override;

    // ---- The path ----
    std::shared_ptr<GVBezierShape> pathShape() const;
    std::shared_ptr<GVBezierShape> textPathShape() const override { return pathShape(); }
    void setPathShape(const std::shared_ptr<GVBezierShape> &shape);
    // The path's length at fidelity 1 (0 without a path).
    double pathLength() const;
    QRectF bounds() const override;
    QRectF rotatedBounds() const override { return bounds(); }
    QRectF unrotatedBounds() const override { return bounds(); }

    // ---- Settings ----
    double startOffset() const { return inChangeTransaction() ? directStartOffset_ : startOffset_; }
    // Undoable; a negative offset becomes 0; nothing when within 1e-6 of the stored one.
    void setStartOffset(double offset);
    bool invert() const { return inChangeTransaction() ? directInvert_ : invert_; }
    void setInvert(bool flag);
    // A closed first run, a text, and left or natural alignment (or none) in the first paragraph.
    bool canWrapTextOnPath() const;
    double fontExpansion() const;
    double maxGlyphHeight() const { return maxGlyphHeight_.load(); }

    // One glyph as drawing places it (canvas coordinates, y up): its ink centre at `point` moved along
    // the normal by the baseline offset, turned by `angle` degrees.
    struct GlyphPlacement {
        qsizetype index = 0;
        qsizetype length = 1;
        QPointF point;       // the path point at `distance`
        double angle = 0;    // the tangent there, degrees
        double distance = 0; // along the path
        double inkCentre = 0;
        QRectF ink;
        QPointF layoutOrigin;
        QTransform transform; // glyph space (ink centre at the origin, y up) to canvas
        quint32 glyph = 0;
    };
    std::vector<GlyphPlacement> glyphPlacements() const;
    // Whether the last placement left characters of the text unshown.
    bool textDoesNotFit() const;

    // ---- Outlines and hit testing ----
    void ensureBezierPathCacheExists() const;
    std::vector<GVCircleTextGlyph> glyphsAsPaths() const;
    std::vector<cg::Path> glyphOutlinePaths() const override;
    // A glyph's outline box holds the point, else the path line does.
    bool pointInGraphic(QPointF point) const override;
    // The glyph nearest the point within its larger side of it (the search starts from the largest
    // distance, so a click on any glyph finds it); none away from every glyph.
    std::optional<qint64> glyphIndexNearPoint(QPointF point) const;

    // ---- Drawing ----
    void drawInCanvas(cg::Context &context) override;
    QRectF drawingBounds() const override;
    void clearCaches() override;

    // ---- Moving: the text has no place of its own, its path shape moves and turns ----
    void moveBy(QPointF offset, bool shouldIgnoreSnapPref) override;
    void rotateToAngle(double angle) override;
    void rotateAroundPoint(QPointF point, double angle) override;
    void applyTransform(const QTransform &transform, const QVariantMap &info) override;

    // ---- On the canvas (GVBezierText+Canvas.cpp) ----
    // What the path-text tool makes of a shape: a text along a copy of the bezier shape, starting at the
    // point of the path nearest the click, with the shape's style.
    static std::shared_ptr<GVBezierText> bezierTextAlongShape(const GVGraphicPtr &bezierShape, QPointF click);
    // The start-offset handle: on the path at the start offset, lifted off it along the normal by half
    // the tallest glyph; the tangent there in degrees through `angle`.
    QPointF offsetHandleLocation(double *angle = nullptr) const;
    // The start-offset drag: the offset follows the point of the path nearest the pointer (never below
    // 0); one step "Start Offset Change".
    void beginMovingOffsetLocation(GVLayerCanvasServices &canvas);
    bool offersBoxKnobs() const override { return false; }
    std::vector<GVGraphicHandleRegion> handleRegions(const GVLayerCanvasServices &canvas) override;
    // The path (red while the text does not fit), the start-offset handle and the path shape's
    // add-anchor preview.
    void drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool drawHandles,
                             const cg::Color &highlightColor) override;

    // ---- Editing on the canvas (GVBezierText+Canvas.cpp) ----
    bool beginEditingWithEvent(const ns::Event &event, GVLayerCanvasServices *canvas) override;
    bool mouseDown(const ns::Event &event, GVLayerCanvasServices &canvas) override;
    bool laysTextAlongACurve() const override { return true; }
    std::optional<qint64> editingGlyphNearPoint(QPointF point) const override {
        return glyphIndexNearPoint(point);
    }
    // The editor lays the text out in one line of the path's length, without padding.
    void scaleEditor(GVLayerCanvasServices *canvas) override;
    // The editor's one line gets the width of the line drawn along the path.
    void fitEditorLineToThePath();
    void textDidChange() override;
    void editorMouseDown(QPointF canvasPoint, int clickCount, bool extend) override {
        curveEditorMouseDown(canvasPoint, clickCount, extend);
    }
    void editorMouseDragged(QPointF canvasPoint) override { curveEditorMouseDragged(canvasPoint); }
    // The caret: a bar of the line height standing on the path at the caret's layout position, turned
    // to the tangent there (canvas coordinates).
    std::optional<cg::Path> insertionPointPath() override;
    // The selection: a band along the path under the selected glyphs, as wide as the font expansion.
    std::vector<cg::Path> selectionBackgroundPaths() override;
    std::optional<cg::Path> markedTextUnderlinePath() override { return std::nullopt; }
    std::optional<cg::Path> editingRingPath(double) override { return std::nullopt; }

    // ---- Graphic protocol ----
    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary,
                                        const std::shared_ptr<GVDocumentInterface> &document,
                                        ns::Error *error) override;
    void beginChangeTransaction() override;
    void commitChangeTransaction() override;
    void rollbackTransaction() override;

private:
    std::vector<GlyphPlacement> placementsFor(const ns::AttributedString &text, ns::LayoutManager &lm) const;

    std::shared_ptr<GVBezierShape> path_;
    mutable std::mutex pathMutex_;
    double startOffset_ = 0;
    double directStartOffset_ = 0;
    bool invert_ = false;
    bool directInvert_ = false;
    mutable std::atomic<bool> notFitting_{false};
    mutable std::atomic<double> fontSizeExpansionCache_{-1};
    mutable std::atomic<double> maxGlyphHeight_{-1};
    mutable GVCurveTextOutlineCache outlines_;
};
