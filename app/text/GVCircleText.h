#pragma once

#include "cg/Path.h"
#include "text/GVCurveTextSupport.h"
#include "text/GVTextArea.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

// The first line of a text set around a circle (graphic type 39): a centre (`location`), a radius and
// an angle that turns the text about the centre; the text starts in the direction angle + 90°. The
// glyphs stand on the circle with their tops away from the centre, or inside it with their tops to the
// centre when inverted. Everything else (the text, its styling switches, the archive of the text)
// comes from the box text.
//
// Geometry during a change transaction reads the working copies (radius, centre, angle, invert); the
// commit writes them back through the undoable setters. Drawing reads only the published snapshot of
// the text and never changes it.
class GVCircleText : public GVTextArea {
public:
    GVCircleText();

    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("CircleText"); }
    int graphicType() const override { return 39; }
    bool isRadiusAndLocationShape() const override { return true; }
    bool shouldDeleteOnEndEdigingWhenEmpty() const override { return false; }
    QString displayNameForContextMenu() const override;

    // ---- Geometry ----
    double radius() const override { return inChangeTransaction() ? directRadius_ : storedRadius(); }
    bool invert() const { return inChangeTransaction() ? directInvert_ : invert_; }
    bool storedInvert() const { return invert_; }
    // Undoable; nothing when equal. Inside a transaction only the working flag changes.
    void setInvert(bool flag);
    // The invert button's click: the other side of the circle, one undo step "Invert".
    void toggleInvert();
    bool isTextOnCircle() const override { return true; }
    bool textOnCircleIsInverted() const override { return invert(); }
    void setTextOnCircleInverted(bool flag) override { setInvert(flag); }
    // The square around the circle; rotatedBounds is the same square.
    QRectF bounds() const override;
    QRectF rotatedBounds() const override { return bounds(); }
    void moveCenterToPoint(QPointF point) override;
    void moveBy(QPointF offset, bool shouldIgnoreSnapPref) override;
    void rotateToAngle(double angle) override;

    // ---- Layout ----
    // The circumference: the width of the one line laid around the circle.
    double textContainerWidth() const;
    double textContainerHeight() const { return fontExpansion() + 1; }
    // The largest point size of the text's fonts × 1.2 (the default font's size for an empty text).
    double fontExpansion() const;
    // The angle in degrees that the whole text spans (0 for an empty text).
    double endingDegreesAngle() const;
    // Inside a change transaction: the angle becomes half the ending angle, so the text is centred on
    // the direction 90°.
    void balance();
    // The baseline offset of the first character (0 for an empty text), negated when inverted.
    double baselineShift() const;
    // Largest ink height of a placed glyph (−1 until glyphs were placed).
    double maxGlyphHeight() const { return maxGlyphHeight_.load(); }

    // One glyph as drawing places it, relative to the centre (y up): its ink centre sits on `anchor`,
    // its baseline touches the circle of radius R + b there, and it is turned by −theta radians
    // (after a half turn when inverted).
    struct GlyphPlacement {
        qsizetype index = 0;
        qsizetype length = 1;
        QPointF anchor;
        double theta = 0;
        double inkCentre = 0; // c: the ink's horizontal centre from the glyph's origin
        QRectF ink;           // the glyph's ink bounds (y up, origin on the baseline)
        QPointF layoutOrigin; // the glyph's baseline origin in the line's layout (y down)
        QTransform transform; // from glyph space (ink centre at the origin, y up) to centre space
        quint32 glyph = 0;
    };
    // The glyphs of the first line of the text, in order (blanks and glyphs without ink skipped).
    std::vector<GlyphPlacement> glyphPlacements() const;

    // ---- Outlines and hit testing ----
    // Builds the outline of every placed glyph, once per change.
    void ensureBezierPathCacheExists() const;
    std::vector<GVCircleTextGlyph> glyphsAsPaths() const;
    std::vector<cg::Path> glyphOutlinePaths() const override;
    QRectF bezierPathUnionBounds() const;
    // A ring test: the band of glyph height above the circle (inside it when inverted).
    bool pointInGraphic(QPointF point) const override;
    // The glyph whose outline is nearest the point and within its larger side of it; none when no
    // glyph qualifies.
    std::optional<qint64> glyphIndexNearPoint(QPointF point) const;

    // ---- Drawing ----
    void drawInCanvas(cg::Context &context) override;
    QRectF drawingBounds() const override;
    void clearCaches() override;

    // ---- Handles (surface drawing; canvas coordinates unless said) ----
    // The radius handle (on the circle to the right of the centre), the rotation handle (that point
    // turned by angle + 90° about the centre, where the text starts) and the centre.
    QPointF radiusHandlePoint() const;
    QPointF rotationHandlePoint() const;
    // The invert button in surface coordinates (canvas × zoom), beside the radius handle.
    QRectF invertHandleRectInSurface(double zoom, double retinaScale) const;
    // The circle in the highlight colour, the three handles and the invert button.
    void drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool drawHandles,
                             const cg::Color &highlightColor) override;

    // ---- Editing support ----
    // Removes a fixed line height from the first paragraph (circle text lays out one line whose height
    // is its fonts'): one undoable step and one log line; nothing when there is none. Runs on the main
    // thread when editing begins, never while drawing.
    void cleanupParagraphStyleForSelection();
    // The creation paragraph style: the box text's, centred, without a minimum line height.
    ns::ParagraphStyle modifyParagraphStyleForCreation(ns::ParagraphStyle style) const override;

    // ---- On the canvas (GVCircleText+Canvas.cpp) ----
    // Creation with the circle-text tool: the press is the centre (snapped unless the document turns
    // snapping off) and the radius drag follows; a click or a radius under 10 gets a third of the
    // smaller side of the canvas, as an undoable step. Answers whether the drag ended with the mouse-up.
    bool createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) override;
    // The radius drag: the radius is the whole distance from the centre to the pointer, at least 1, shown
    // in the bubble; one step "Circle Text Radius Change". A key ends it (the radius reached is kept)
    // and answers false.
    bool beginChangingRadiusWithEvent(GVLayerCanvasServices &canvas);
    // The rotation drag: the text starts at the pointer; Shift turns by multiples of 45°. One step.
    void beginRotatingWithEvent(quint64 flags, GVLayerCanvasServices &canvas);
    // The centre drag: the circle follows the pointer from where the press was. One step "Move".
    void beginMovingCentre(QPointF start, GVLayerCanvasServices &canvas);
    // The angle of a pointer seen at `pointerAngle` degrees from the centre: 0 to 360, the nearest
    // multiple of 45 with Shift (halves away from zero).
    static double rotationForPointerAngle(double pointerAngle, bool shift);
    // The circle has handles of its own (centre, radius, rotation, the invert button), no box knobs;
    // none with the zoom tool.
    bool offersBoxKnobs() const override { return false; }
    std::vector<GVGraphicHandleRegion> handleRegions(const GVLayerCanvasServices &canvas) override;

    // ---- Editing on the canvas (GVCircleText+Canvas.cpp) ----
    // Editing begins with the fixed line height of the first paragraph removed (one undo step).
    bool beginEditingWithEvent(const ns::Event &event, GVLayerCanvasServices *canvas) override;
    bool mouseDown(const ns::Event &event, GVLayerCanvasServices &canvas) override;
    bool laysTextAlongACurve() const override { return true; }
    std::optional<qint64> editingGlyphNearPoint(QPointF point) const override {
        return glyphIndexNearPoint(point);
    }
    // The editor lays the text out in one line of the circumference, without padding.
    void scaleEditor(GVLayerCanvasServices *canvas) override;
    void textDidChange() override { curveTextDidChange(); }
    void editorMouseDown(QPointF canvasPoint, int clickCount, bool extend) override {
        curveEditorMouseDown(canvasPoint, clickCount, extend);
    }
    void editorMouseDragged(QPointF canvasPoint) override { curveEditorMouseDragged(canvasPoint); }
    // The caret: a radial stroke at the direction of the caret's layout position, from the baseline
    // circle out by the line height (inwards when inverted); canvas coordinates.
    std::optional<cg::Path> insertionPointPath() override;
    // The selection: the band of the ring the selected glyphs stand on, between their directions.
    std::vector<cg::Path> selectionBackgroundPaths() override;
    std::optional<cg::Path> markedTextUnderlinePath() override { return std::nullopt; }
    std::optional<cg::Path> editingRingPath(double) override { return std::nullopt; }
    // The direction (radians, in the glyph placement's sense) of a layout position of the one line.
    double directionForLayoutX(double x) const;

    // ---- Graphic protocol ----
    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary,
                                        const std::shared_ptr<GVDocumentInterface> &document,
                                        ns::Error *error) override;
    void beginChangeTransaction() override;
    void commitChangeTransaction() override;

private:
    // Glyph placement for a snapshot with the given geometry (drawing and the main thread share it).
    std::vector<GlyphPlacement> placementsFor(const ns::AttributedString &text, ns::LayoutManager &lm,
                                              ns::Range *lineGlyphs) const;

    bool invert_ = false;
    bool directInvert_ = false;
    mutable std::atomic<double> fontSizeExpansionCache_{-1};
    mutable std::atomic<double> maxGlyphHeight_{-1};
    mutable GVCurveTextOutlineCache outlines_;
};
