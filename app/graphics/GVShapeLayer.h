#pragma once

#include "document/GVNativeFormat.h"
#include "graphics/GVGraphic.h"
#include "graphics/GVShapeProcessor.h"
#include "layers/GVLayer.h"
#include "ns/Cursor.h"
#include "ns/NotificationCenter.h"

#include <QByteArray>
#include <QColor>
#include <QTransform>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class GVBezierShape;
class GVImageAccumulator;
class GVProcessorPrototypeShape;
class GVQuickProcessRun;
class GVShapeLayer;
class QUrl;
namespace ns {
class AttributedString;
class Error;
class Event;
class Menu;
class Pasteboard;
class SerialQueue;
} // namespace ns

// The SVG text of graphics of a layer; installed by the SVG writer (none until then).
using GVShapeLayerSVGWriter =
    std::function<QString(const std::vector<GVGraphicPtr> &graphics, const GVShapeLayer &layer)>;

// The key of the graphics' dictionaries in the layer's property list.
extern const QString GVGraphicsListKey; // "GraphicsList"
// The layer attributes that keep the shape-processor chain.
extern const QString GVLayerProcessListTag;      // "orvia.layerProcessList"
extern const QString GVLayerProcessPrototypeTag; // "orvia.layerProcessPrototypeGraphic"
extern const QString GVLayerProcessVisibleTag;   // "orvia.layerProcessVisible"
// Posted with the layer as object whenever its selection of graphics changes.
extern const QString GVShapeSelectionDidChangeNotification; // "GVShapeSelectionDidChange"
// Posted with the graphic's class name as "class" before the mouse creates a graphic.
extern const QString GVGraphicOfClassWillBeCreatedNotification;
// The chain's notifications, each with the layer as object.
extern const QString GVLayerProcessDidChangeNotification;       // any change of the chain
extern const QString GVLayerProcessEnableDidChangeNotification; // a processor's flag or the switch
extern const QString GVLayerProcessCountDidChangeNotification;  // insertion, removal, switch, replacement
// The pasteboard type of a copied chain (the list archive).
extern const QString GVLayerProcessListPasteboardType; // "orvia.layerProcessList"
// The name a new text layer has until its text names it.
extern const QString GVDefaultTextLayerName; // "Text"

// The layer of vector graphics. The graphics are kept in one ordered list whose index 0 is the
// front-most graphic (drawn last). Every edit of the list is undoable. The graphics are rasterised
// into a cached buffer over the canvas (the layer's image); changes only record the region they
// touch, and the next image redraws the union of those regions.
//
// Rasterising runs on the layer's own serial queue. Before a pass the calling thread takes a snapshot
// of what the pass draws (copies of the visible graphics meeting the region, in list order), so the
// pass never reads the list or the graphics while the main thread edits them.
class GVShapeLayer : public GVLayer, public GVGraphicLayer {
public:
    GVShapeLayer();
    ~GVShapeLayer() override;

    static std::shared_ptr<GVShapeLayer> layerWithSize(QSizeF size,
                                                       const std::shared_ptr<GVDocumentInterface> &document);

    QString className() const override { return QStringLiteral("GVShapeLayer"); }
    // A new shape layer with the attributes, copies of the graphics, a copy of each processor of the
    // chain (in order), a copy of the prototype graphic and the processing switch.
    std::shared_ptr<GVLayer> copy() const override;
    int layerType() const override { return ShapeLayerType; }
    void setDocument(const std::shared_ptr<GVDocumentInterface> &document) override;
    void documentIsClosing() override;
    // The document's canvas bounds united with the graphics' bounds (the layer's size without a
    // document or graphics).
    QRectF frame() const override;
    QRectF bounds() const override { return frame(); }

    // ---- The graphics list (index 0 front-most) ----
    const std::vector<GVGraphicPtr> &graphics() const { return graphics_; }
    size_t graphicCount() override { return graphics_.size(); }
    GVGraphicPtr firstGraphic() const { return graphics_.empty() ? nullptr : graphics_.front(); }
    // Undoable: the inverse removes it again. An index past the end appends.
    void insertGraphic(const GVGraphicPtr &graphic, size_t index);
    // Undoable; nothing for an index not below the count.
    void removeGraphicAtIndex(size_t index);
    // By identity; nothing when absent.
    void removeGraphic(const GVGraphicPtr &graphic);
    void removeGraphics(const std::vector<GVGraphicPtr> &graphics);
    // The target index counts positions before the removal: from 1 to 3 of five lands at 2.
    void moveGraphic(const GVGraphicPtr &graphic, size_t index);
    // Appends each graphic at the back, in order.
    void insertGraphics(const std::vector<GVGraphicPtr> &graphics);
    void addInGraphics(const GVGraphicPtr &graphic) { insertGraphic(graphic, graphics_.size()); }
    // Replaces at the old graphic's place and selects the new one; an unknown graphic only beeps.
    void replaceGraphic(const GVGraphicPtr &oldGraphic, const GVGraphicPtr &newGraphic);
    // The whole list, without undo.
    void setGraphicsIgnoringUndo(const std::vector<GVGraphicPtr> &graphics);
    std::vector<GVGraphicPtr> graphicsWithClassName(const QString &className) const;
    std::ptrdiff_t indexOfGraphic(const GVGraphic *graphic) const;

    // ---- Selection, editing graphic and hit testing (GVShapeLayer+Selection.cpp) ----
    // The selected graphics in the order they were selected, with the graphic being created appended
    // while it is not among them.
    std::vector<GVGraphicPtr> selectedGraphics() const;
    // The selected graphics front to back (list order).
    std::vector<GVGraphicPtr> orderedSelectedGraphics() const;
    // The first selected graphic; none without a selection.
    GVGraphicPtr selectedGraphic() const {
        return selectedGraphics_.empty() ? nullptr : selectedGraphics_.front();
    }
    // Undoable ("Selection Change", a discardable step). Selecting a selected graphic changes nothing
    // but posts the notifications again, unless the current action is of general type 1 (bulk and
    // tracking actions), which also skips the surface redraw and the discardable mark.
    void selectGraphic(const GVGraphicPtr &graphic);
    void deselectGraphic(const GVGraphic *graphic);
    void appendGraphicsToSelection(const std::vector<GVGraphicPtr> &graphics);
    bool isGraphicSelected(const GVGraphic &graphic) const override;
    bool hasSelectedGraphic() override { return !selectedGraphics_.empty(); }
    // Ends in-place editing and empties the selection as one discardable step whose undo re-selects.
    void clearSelection() override;
    // Empties the selection without undo, notifications or telling the graphics.
    void clearSelectionLight();
    void invertSelection();
    // Next moves toward the back and wraps to the front; previous the other way.
    void selectNextGraphic();
    void selectPreviousGraphic();
    // Every graphic (and with the anchor tool every anchor) selected in one discardable "Selection
    // Change" step, posting the canvas and shape selection notifications once.
    void selectAll() override;
    void updateSelectionRect() override;
    // The bounds of the selected graphics; recomputed first when an undo or redo changed graphics.
    const QRectF &graphicSelectionRect() const {
        if (selectionRectStale_) refreshSelectionRect();
        return graphicSelectionRect_;
    }
    const QRectF &rubberbandRect() const { return rubberbandRect_; }
    void setRubberbandRect(const QRectF &rect) { rubberbandRect_ = rect; }
    void layerWasUnselected() override;

    // The graphic being created by the mouse; reported as selected and drawn while it is created.
    const GVGraphicPtr &creatingGraphic() const { return creatingGraphic_; }
    void setCreatingGraphic(const GVGraphicPtr &graphic) { creatingGraphic_ = graphic; }
    // Makes a graphic from the maker, gives it the placeholder's style and lets it track the mouse
    // (`create` answers whether a graphic was made). Kept: inserted at the front, selected, one step
    // "Create <name>". Dropped: no graphic and no undo action aimed at it remain. Answers the kept one.
    GVGraphicPtr createGraphic(const std::function<GVGraphicPtr()> &make,
                               const std::function<bool(GVGraphic &)> &create);
    // ---- The mouse on the layer (GVShapeLayer+Mouse.cpp) ----
    // A press: a creation tool drags out a new graphic of its class (Command makes it a selection
    // click); any other tool selects by click or rubber band and moves the selection by dragging.
    void mouseDown(const ns::Event &event, GVLayerCanvasServices &canvas) override;
    // The tools that may act on a shape layer (tags 1 to 46 of the tool palette).
    bool canUseTool(int tag) override;
    // The maker of the graphic class a creation tool draws; none for tools that draw no graphic here.
    static std::function<GVGraphicPtr()> graphicMakerForTool(int tag);
    // What the path-text tool makes of a shape: a text on a path running along the bezier shape (a copy
    // the text owns), starting at the point of the path nearest the click. Installed by the text
    // graphics' registration (they live above this folder); without it the tool makes nothing.
    using PathTextMaker = std::function<GVGraphicPtr(const GVGraphicPtr &bezierShape, QPointF click)>;
    static void setPathTextMaker(PathTextMaker maker);
    static const PathTextMaker &pathTextMaker();
    // The path-text tool's press: the hit shape becomes a text on its path, edited at once. A press on
    // no shape, or on a text on a path, shows "The Path Text tool must be used on a shape".
    void convertShapeUnderPressToBezierText(const GVGraphicPtr &hit, QPointF click,
                                            GVLayerCanvasServices &canvas);
    // A press while processors show other shapes than the graphics: a double click toggles the
    // processor palette; a press on a processed shape, or a drag, says "Apply (or hide) your
    // processors to interact with shapes" — except for the press that made this layer the current
    // one (its event number is `activateEventNumber`), which only warns when it drags. Nothing else
    // happens to the graphics.
    void trackAndWarnForProcessedShapes(const ns::Event &event, GVLayerCanvasServices &canvas);
    // Click selection (Shift or Command extends) and the move drag that follows it.
    void selectAndTrackMouseWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas);
    void makeRubberbandSelectWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas);
    // Replaces the selection by the graphics meeting the rectangle (a band under 1 × 1 also takes the
    // graphic under its origin); an equal selection is left alone.
    void selectObjectsInRect(const QRectF &rect);
    // Moves the graphics with the drag, each inside a change transaction, as one "Move" step; a click
    // without a drag changes nothing. Answers whether anything moved.
    bool beginMovingGraphics(const std::vector<GVGraphicPtr> &graphics, const ns::Event &event,
                             GVLayerCanvasServices &canvas);
    static bool graphicsShouldSnap(const std::vector<GVGraphicPtr> &graphics);
    // The pen path being drawn or extended follows the pointer; modifier changes redraw it. With the
    // pen and Shift alone held over the selected bezier shape (or text on a path), the place on its
    // outline nearest the pointer shows where a click adds an anchor; with the path-text tool over a
    // selected bezier shape, a bar shows where a click starts the text. Any modifiers but Shift alone
    // take the preview away.
    void mouseMoved(const ns::Event &event, GVLayerCanvasServices &canvas) override;
    void flagsChanged(const ns::Event &event, GVLayerCanvasServices &canvas) override;
    // The add-anchor preview for the pointer of the event (a modifier change: where the pointer is
    // now): only with the pen tool, Shift alone, a selected bezier shape or text on a path (on its
    // path) and no path being extended; within 16 view points of the outline and not on one of its
    // anchors (a click there is the pen's own), else the preview is cleared.
    void searchForAddAnchorPreviewWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas);
    // The path-text preview: with the path-text tool and a selected bezier shape, the place on its
    // outline within 16 view points of the pointer, where a click starts the text; else cleared.
    void searchForPathTextConversionPreviewWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas);
    // The shape that carries the preview (a text on a path: its path shape); none once the preview
    // was taken away.
    std::shared_ptr<GVBezierShape> previewShape() const { return previewShape_.lock(); }
    // Takes the preview away.
    void clearPreview(GVLayerCanvasServices &canvas);

    // ---- The pen path and anchors of bezier shapes (GVShapeLayer+Anchors.cpp) ----
    // The bezier shape the pen is drawing or extending; it receives the layer's clicks, moves and keys.
    const std::shared_ptr<GVBezierShape> &creatingPath() const { return creatingPath_; }
    void setCreatingPath(const std::shared_ptr<GVBezierShape> &shape);
    // Ends the pen's extension (a tool change, a closed path).
    void endCreatingPath(bool removeLastSegment);
    // The path being extended while it is still one of the layer's graphics; one that left the layer
    // (its creation undone) stops being extended and none is answered.
    std::shared_ptr<GVBezierShape> extendedPath();
    // The graphics in the rectangle selected, then the anchors inside it marked provisionally.
    void selectAnchorsInRect(const QRectF &rect);
    // The anchor tool's rubber band: shapes and their anchors inside it (Shift or Command keeps the
    // selection); a double click on the one selected graphic converts it to a bezier shape.
    void beginSelectingBezierAnchorsWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas);
    // Drags the selected anchors of every selected bezier shape, gripped at the targeted anchor; Shift
    // keeps 45 degrees, Control holds snapping off. One step "Move Anchor" once something moved.
    void beginMovingSelectedAnchors(QPointF start, quint64 flags, int64_t targetedAnchor,
                                    const std::shared_ptr<GVBezierShape> &shape,
                                    GVLayerCanvasServices &canvas);
    std::vector<std::shared_ptr<GVBezierShape>> selectedBezierShapes() const;
    uint64_t countOfSelectedAnchors() const;
    // Removes the selected anchors of the selected bezier shapes; shapes whose every anchor is
    // selected go whole. One step "Anchor Delete".
    void deleteSelectedAnchors();
    void clearAllSelectedAnchors();
    // Each selected bezier shape with gaps becomes one selected shape per connected run.
    void expandSelectedPaths();
    std::vector<GVGraphicPtr> breakUpGapsInBezierShape(const GVBezierShape &shape) const;
    void beginExtendingSelectedBezierPath();
    void deleteSelectedBezierSegments();
    void resetAllBezierAnchors();
    // With the pen or anchor tool and one bezier shape with selected anchors, only those anchors are
    // aligned; otherwise every anchor of every selected graphic.
    bool canPixelAlignSingleSelectedAnchor() const;
    void pixelAlignAllBezierAnchors();
    void halfPixelAlignAllBezierAnchors();
    // "," and "." step the anchor selection of the selected bezier shapes (Shift extends).
    void selectPreviousAnchor(bool extend);
    void selectNextAnchor(bool extend);

    // ---- Knobs, the selection box and rotation (GVShapeLayer+Knobs.cpp) ----
    // Each drag below runs to the mouse-up inside change transactions that are committed however the
    // loop ends (mouse-up, or the canvas going away); a drag that changed nothing leaves no undo step.
    // Resizes one graphic by its knob (single-graphic numbering, knob 1 at the smaller x and y); the
    // knob follows a drag across the opposite edge. Command alone rotates instead. One step "Resize";
    // undoing it also gives a text graphic back the text it had.
    void trackKnob(int knob, const GVGraphicPtr &graphic, const ns::Event &event,
                   GVLayerCanvasServices &canvas);
    void trackKnob(int knob, const GVGraphicPtr &graphic, QPointF start, quint64 flags,
                   GVLayerCanvasServices &canvas);
    // Scales every selected graphic with a knob of the selection box (knob 1 at (x, y + h) … knob 8 at
    // (x + w, y)); Shift keeps the ratio. Command alone rotates instead. One step "Resize".
    void beginTransformingShapesWithEvent(const ns::Event &event, int knob, GVLayerCanvasServices &canvas);
    void beginTransformingShapes(QPointF start, quint64 flags, int knob, GVLayerCanvasServices &canvas);
    // The scaling of the selection box (x, y, w, h) by a knob dragged by delta: p maps to
    // (x + tx + sx (p.x - x), y + ty + sy (p.y - y)). A box without width (or height) keeps sx (or sy) 1.
    static QTransform transformForSelectionKnob(int knob, const QRectF &box, QPointF delta, bool shift,
                                                double *sx = nullptr, double *sy = nullptr);
    // Turns every selected graphic about the centre of the selection's bounds with the drag; Shift
    // turns by whole multiples of 45 degrees. The bubble shows the resulting angle. One step "Rotate".
    void beginRotatingShapesWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas);
    void beginRotatingShapes(QPointF start, quint64 flags, GVLayerCanvasServices &canvas);
    // The turn of a drag that measured the angle (degrees); with Shift the nearest multiple of 45
    // (halves away from zero).
    static double rotationAngleForDrag(double measured, bool shift);
    // The bubble's text for a turn over a base angle: "%.1f°" of the angle made positive.
    static QString rotationBubbleText(double angle);
    // Every selected graphic's angle within 1e-6 of the last selected one's.
    bool graphicsAllHaveTheSameAngle() const;
    double activeRotateAngle() const { return activeRotateAngle_; }
    const QRectF &activeRotateOriginalSelectionBounds() const { return activeRotateOriginalSelectionBounds_; }
    // The regions a press on a knob, a rotation zone or a rotation handle of the selection takes
    // (canvas coordinates), in the order they are offered: each selected graphic's own knobs, corner
    // zones and handle (one selected graphic, or any number with the anchor tool), then those of the
    // selection box while it is drawn. Empty with the zoom tool or a tool that cannot act on shapes.
    struct KnobRegion {
        enum Kind { GraphicKnob, BoxKnob, Rotation, Handle };
        Kind kind = GraphicKnob;
        int knob = 0;
        QRectF rect;
        GVGraphicPtr graphic;
        ns::CursorPtr cursor;
        // The drag of a handle of the graphic's own kind.
        std::function<void(QPointF, quint64, GVLayerCanvasServices &)> drag;
        // A press that needs the click count (a bezier shape's anchors); used instead of drag.
        std::function<void(QPointF, quint64, int, GVLayerCanvasServices &)> press = {};
        // The pointer entered (true) or left (false) the region.
        std::function<void(bool)> hover = {};
    };
    std::vector<KnobRegion> knobRegions(const GVLayerCanvasServices &canvas) const;
    // Starts the drag of the region (as its cursor-region block does).
    void runKnobRegion(const KnobRegion &region, QPointF start, quint64 flags, GVLayerCanvasServices &canvas,
                       int clickCount = 1);
    bool hasKnobOfSelectedGraphicUnderPoint(QPointF point) override;
    void resetCursorRectsInCanvas(GVLayerCanvasServices &canvas) override;
    bool currentToolCanManipulateSelectedShapes(int tool) const;
    // The rotation handle of a canvas box turned by the angle: 40 view points past the middle of its
    // edge at the larger y (canvas coordinates).
    QPointF rotationHandleLocationForCanvasBounds(const QRectF &bounds, double angle) const;
    // The zones beside the corners (canvas points) of a box that start a rotation.
    std::vector<QRectF> rotationZonesForCorners(const std::vector<QPointF> &corners, const QRectF &box) const;
    void drawRotationHandles(cg::Context &context, const QRectF &bounds, double angle, double t) override;

    // ---- The context menu (GVShapeLayer+ContextMenu.cpp) ----
    // Over a text graphic (selected ones first) "Edit %@" at the top; always "Select Shape" with one item
    // per graphic front to back, the one under the pointer outlined on the canvas. Items of an earlier
    // opening are replaced.
    void addToCanvasMenu(ns::Menu *menu, QPointF canvasPoint, GVLayerCanvasServices &canvas) override;
    // What a menu item holds for its graphic, and the graphic of the layer it names (none when gone).
    static QVariant contextMenuTokenForGraphic(const GVGraphic &graphic);
    GVGraphicPtr graphicFromContextMenuItem(const QVariant &token) const;
    void beginEditingRepresentedTextObjectAction(const GVGraphicPtr &graphic);
    void selectShapeFromContextMenuAction(const GVGraphicPtr &graphic);

    // The graphic edited in place (set by the text graphics while their editor is open).
    const GVGraphicPtr &editingGraphic() const { return editingGraphic_; }
    void setEditingGraphic(const GVGraphicPtr &graphic) { editingGraphic_ = graphic; }
    bool hasEditingGraphic() override { return editingGraphic_ != nullptr; }
    void startEditingGraphic(const GVGraphicPtr &graphic, const ns::Event &event);
    // Ends in-place editing. The only graphic of a layer still named "Text", a text area, names the
    // layer after its first line when that line holds more than white space.
    void endEditing() override;

    // The first graphic holding the point, the selected ones first when asked, then front to back;
    // hidden graphics count.
    GVGraphicPtr graphicUnderPoint(QPointF point, bool checkSelectedGraphicsFirst) const;
    std::shared_ptr<GVGraphicBase> graphicUnderPoint(QPointF point) override {
        return graphicUnderPoint(point, false);
    }
    bool hasGraphicUnderPoint(QPointF point) override { return graphicUnderPoint(point, false) != nullptr; }
    // Reads the layer image: in the "mask" blend mode a pixel that is not white hits, otherwise any
    // pixel with alpha.
    bool hitTestCanvasPoint(QPointF point) override;
    std::optional<QColor> colorAtCanvasPoint(QPointF point) override;

    // ---- The canvas, as the graphics reach it ----
    GVLayerCanvasServices *canvasServices() const override;
    double canvasZoom() const override;
    double canvasBackingScale() const override;
    QRectF handleRectForPoint(QPointF point) const override;
    void drawHandleAtPoint(cg::Context &context, QPointF point, bool highlight, double t, double angle,
                           int type) override;

    // ---- Invalidation ----
    void appendToClearCacheRect(const QRectF &rect);
    bool needsToClearCache() const { return needsToClearCache_; }
    const QRectF &clearCacheRect() const { return clearCacheRect_; }
    void didChangeInRect(const QRectF &canvasRect) override;
    void didChange() override;
    void setCanvasNeedsDisplayInRect(const QRectF &canvasRect) override;
    void invalidateGraphic(const GVGraphic &graphic) override;
    void graphicForgotDrawingBounds(const GVGraphic &graphic, bool joined) override;
    void invalidateGraphicSurface(const GVGraphic &graphic) override;
    // How far around a selected graphic the overlay draws: 8 points of knobs and the rotation handle's
    // reach of 50 view points (canvas units).
    double selectionSurfaceMargin() const;
    bool graphicsShouldSuppressChangeNotifications() const override { return suppressChangeNotifications_; }
    void setGraphicsShouldSuppressChangeNotifications(bool flag) { suppressChangeNotifications_ = flag; }
    void setDirty(bool flag) override { GVLayer::setDirty(flag); }

    // ---- Bounds of sets of graphics ----
    static QRectF boundsForGraphics(const std::vector<GVGraphicPtr> &graphics);
    static QRectF rotatedBoundsForGraphics(const std::vector<GVGraphicPtr> &graphics);
    // Integral and grown by 1 on every side; (-1, -1, 2, 2) for none.
    static QRectF drawingBoundsForGraphics(const std::vector<GVGraphicPtr> &graphics);
    QRectF unionWithCanvasFrame() override;

    // ---- The layer image ----
    // Rasterises the graphics meeting the rectangle (canvas coordinates) into the context, on the
    // layer's draw queue, and waits for it. Graphics whose drawing failed keep their area pending.
    void drawRect(const QRectF &rect, cg::Context &context);
    std::shared_ptr<GVImageAccumulator> drawContextWithExtent(const QRectF &extent);
    std::shared_ptr<const ci::CIImage> CIImage() override;
    std::shared_ptr<const ci::CIImage> CIImageForThumbnail() override;
    // The cached buffer (none before the first image or after it was dropped).
    const std::shared_ptr<GVImageAccumulator> &drawContext() const { return drawContext_; }
    const ns::SerialQueue &drawRectQueue() const { return *drawRectQueue_; }

    // ---- Layer-level operations ----
    void setStyleChain(GVLayerFilterChain chain) override;
    void setBitDepthMode(int mode) override;
    void updateWorkingColorSpace() override { dropDrawContext(); }
    // Every text graphic whose metadata identifier equals `metaID` gets the text (automation's text
    // replacement, so ":markdown:" and ":html:" values are read as rich text); each is an undo step of
    // the graphic's own.
    void setTextBoxContentsTo(const QString &text, const QString &metaID, const QString &format) override;
    // Every text graphic replaces the occurrences of the search text in its text.
    void replaceOccurrencesOfString(const QString &from, const QString &to) override;
    void setPreviewColorProfileChanges(const QVariantMap &changes) override;
    void cropToRect(const QRectF &canvasRect) override;
    void cropLayerToRect(const QRectF &rect) override;
    void canvasDidResize() override;

    // ---- Renderings, scaling and export (GVShapeLayer+Rendering.cpp) ----
    // The graphics drawn into a new image of the rectangle's size (canvas coordinates), the first of
    // the list on top, hidden ones too; white behind unless transparent. On the calling thread.
    cg::ImageRef newImageRefForGraphics(const std::vector<GVGraphicPtr> &graphics, const QRectF &bounds,
                                        bool transparentBackground);
    // That image encoded in the type with the document's image properties; empty on failure.
    QByteArray imageDataForGraphics(const std::vector<GVGraphicPtr> &graphics, const QString &type,
                                    const QRectF &bounds, bool transparentBackground);
    QByteArray TIFFRepresentationForGraphics(const std::vector<GVGraphicPtr> &graphics, const QRectF &bounds,
                                             bool transparentBackground);
    // Every graphic over the canvas size from (0, 0), transparent behind.
    cg::ImageRef imageWithTransparentBackground();
    // Every graphic over the canvas bounds, encoded in the type.
    QByteArray layerDataForUTI(const QString &type) override;
    // The layer's picture over the canvas, through the options of the layers' image makers
    // ("applyLayerFilters", "applyMask", a background colour); without any of them the graphics
    // themselves, drawn afresh.
    cg::ImageRef newCGImageRefWithOptions(const QVariantMap &options) override;
    // One PDF page whose media box is the rectangle made integral; graphics keep their canvas
    // coordinates. Without a rectangle, the graphics' drawing bounds.
    QByteArray PDFRepresentationForGraphics(const std::vector<GVGraphicPtr> &graphics, const QRectF &bounds,
                                            bool transparentBackground = false);
    QByteArray PDFRepresentationForGraphics(const std::vector<GVGraphicPtr> &graphics);
    // The base scaling (styles, export frame), then every graphic scaled in its own transaction with
    // {"xScale": x, "yScale": y}.
    void scaleXBy(double x, double y, QSizeF target, int algorithm) override;
    using GVLayer::scaleXBy;
    // The SVG text of every graphic through the installed writer; fails, writing nothing, without one.
    bool exportSVGToURL(const QUrl &url, ns::Error *error);
    // SVG through exportSVGToURL; while layer styles show, the base export; PDF without "CMYK" as
    // vectors over the canvas bounds; everything else the base export.
    bool exportToURL(const QUrl &url, const QString &type, ns::Error *error,
                     const QVariantMap &options) override;
    static void setSVGWriter(GVShapeLayerSVGWriter writer);
    // The SVG text of the graphics through the installed writer; empty without one. The clipboard
    // carries it under the SVG type.
    QString svgRepresentationOfGraphics(const std::vector<GVGraphicPtr> &graphics) const;
    static const QString &svgPasteboardType();

    // ---- Surface drawing and viewing modes (GVShapeLayer+Surface.cpp) ----
    // The overlay pass: in the outline view (drawing mode 1) every graphic as a black hairline (text
    // areas as text), in the vector view (2) and the vector PDF the graphics as vectors at the layer's
    // opacity, in the mixed PDF (3) vectors clipped by the mask unless styles or transparent gradients
    // need the composite; then, on the canvas, the selection and the rubber band. A rectangle narrower
    // than 1 draws nothing.
    bool drawSCTMRect(const QRectF &rect, GVCanvasSurfaceInterface &surface) override;
    // Outside normal viewing the overlay draws the layer, so the composite passes the background on.
    std::shared_ptr<const ci::CIImage>
    CIImageForScreenByBlendingOntoImage(const std::shared_ptr<const ci::CIImage> &background,
                                        double scale) override;
    // A gradient colour with alpha below 1, or a text area with any gradient.
    bool hasTransparentShapeGradients() const;
    bool hasShapeInChangeTransaction() const;
    // The frame around several selected graphics (or one that does not draw its own) with the move tool.
    bool shouldDrawMutiShapeTransformHandles() const;
    bool drawSelectedHandlesInSurface(cg::Context &context);
    bool drawRubberbandRectInSurface(cg::Context &context);
    bool currentToolCanManipulateSelectedShapes() const;
    void highlightGraphicOnSurface(const GVGraphicBase &graphic, GVCanvasSurfaceInterface &surface) override;
    // While whole shapes are transformed only the frame of their bounds is drawn.
    void setActivelyTransformingShapes(bool flag, const QRectF &bounds = QRectF()) {
        activelyTransformingShapes_ = flag;
        activeTransformingShapesSelectionBounds_ = bounds;
    }

    // ---- Extent, flips and whole-layer transforms (GVShapeLayer+Transforms.cpp) ----
    long ydelta() const override;
    // The graphics' rotated bounds grown by half the stroke and by the shadow's margin, those meeting
    // the canvas united and made integral; the zero rectangle for none or without a document.
    QRectF opaqueBoundsForGraphics(const std::vector<GVGraphicPtr> &graphics) const;
    QRectF opaqueFrame() override;
    QRectF trimableBounds() override { return opaqueFrame(); }
    // With layer styles shown, the opaque pixels of the layer drawn with them; else opaqueFrame.
    QRectF trimableFrameWithTolerance(int tolerance) override;
    // Mirror the graphics in the rectangle, in one change transaction each; a rotated boxed graphic
    // takes 180 − its angle (a text area a further 180). A locked layer asks first in both directions.
    void flipGraphicsVertical(const std::vector<GVGraphicPtr> &graphics, const QRectF &rect);
    void flipGraphicsHorizontal(const std::vector<GVGraphicPtr> &graphics, const QRectF &rect);
    // The selection (all graphics without one) in its opaque bounds, or across the canvas when those
    // span it in the flip's direction; a linked mask flips with it.
    void flipVertical() override;
    void flipHorizontal() override;
    void flipSelectedShapesVertical();
    void flipSelectedShapesHorizontal();
    void flipCanvasVertical() override;
    void flipCanvasHorizontal() override;
    void flipMaskIfLinkedInBounds(const QRectF &rect, bool vertical);
    void rotate(double angle, QPointF point, const QVariantMap &options) override;
    using GVLayer::rotate;
    void rotateRight() override;
    void rotateLeft() override;
    // The quarter turn of the image: rotated by direction × 90, then moved by ((h − w) / 2, (w − h) / 2).
    void canvasRotate(int direction) override;
    // Graphics past a removed row (or column) strip move back by its height (or width).
    void trimOutFrame(const QRectF &strip) override;
    void startBoundsManipulation() override;
    void stopBoundsManipulation() override;
    bool inBoundsManipulation() const { return inBoundsManipulation_; }
    void addRectsToSnapShape(GVSnapShapeInterface &shape) override;

    // ---- Commands: stacking, deletion, duplication, nudging and the clipboard (GVShapeLayer+Commands.cpp)
    // ---- Each asks a locked layer first and does nothing with an empty selection. The selected graphics go
    // to the front (or back) keeping their relative order.
    void bringToFront();
    void sendToBack();
    // Every selected graphic one place toward the front (or back); one already there stays.
    void bringForward();
    void sendBackwards();
    // The text spacing of the selected text graphics, each inside its own change transaction, one
    // step: kerning, leading (line spacing) and baseline offset stepped by the amount, or the kerning
    // removed. The keys: Alt-Left and Alt-Right the kerning, Alt-Up and Alt-Down the leading, with
    // Shift the baseline; steps of 10 with Shift, else 1.
    void adjustKerningForSelectedGraphicsInDirection(double amount);
    void adjustLeadingForSelectedGraphicsInDirection(double amount);
    void adjustBaselineForSelectedGraphicsInDirection(double amount);
    void removeKerningOfSelectedGraphics();
    // Spreads three or more selected graphics evenly along the axis (0 x, 1 y): by an anchor (0 low
    // edge, 1 centre, 2 high edge) or, for anchor −1, with equal gaps (GVShapeLayer+Distribute.cpp).
    void distributeSelectedGraphics(int axis, int anchor);
    // Removes the selected graphics (every graphic when none is selected), one step "Delete".
    void deleteAction() override;
    // The selected graphics (every graphic when none is selected) removed as one step "Delete"; with
    // cull, deleting the lone text graphic of a layer also removes the layer from its group when the
    // group holds other layers.
    void deleteShapesAndShouldCullLayer(bool cull);
    // Copies of the selected graphics moved by (10, -10) (kept on the canvas), inserted at their
    // sources' places and selected in their stead; one step "Duplicate".
    void duplicateSelectedShapes();
    // 0.5 with Shift and Alt, 10 with Shift, otherwise 1 (canvas points).
    static double nudgeAmountForModifiers(quint64 modifierFlags);
    // Moves the selection (every graphic, selecting them, when nothing is selected and this is the
    // only selected layer; every graphic without selecting when several layers are selected).
    void moveDirection(QPointF offset);
    // Moves the graphics without pixel snapping as one step "Nudge"; the mask follows when every
    // graphic of the layer moves.
    void moveGraphicsByPoint(const std::vector<GVGraphicPtr> &graphics, QPointF offset);
    void moveLeft() override;
    void moveRight() override;
    void moveUp() override;
    void moveDown() override;
    // The arrow keys nudge; on a locked layer whose unlock is declined they are consumed and nothing
    // moves, while any other key is left to the canvas.
    bool keyDownInCanvasWithEvent(const ns::Event &event) override;
    // The graphics copied (the selected ones front to back, or all) as the "GVShapeLayer" property
    // list, PNG, TIFF and PDF (PDF unless "skipPDFCopy"), with the session type when all are copied.
    // When the graphics cannot be serialised the property-list type is left out and the error logged.
    // Answers whether anything was written.
    bool copyGraphicsToPasteboard(ns::Pasteboard &pasteboard);
    void copyAction() override;
    // The pasteboard's graphics inserted at the front and selected, centred on the canvas when they lie
    // wholly outside it; one step "Paste". Answers whether the pasteboard held shape graphics.
    bool pasteGraphicsFromPasteboard(const ns::Pasteboard &pasteboard);
    // The PDF files named by the pasteboard's file URLs, each as an image of its first page (72 dots
    // per inch, on white with "whitePDFBackground") at the canvas's top-left corner, at the front and
    // selected; one step "Paste". Answers whether one was placed (a file that gives no image is logged).
    bool pastePDFFilesFromPasteboard(const ns::Pasteboard &pasteboard);
    void pasteAction() override;
    // ---- Aligning and sizing the selection (GVShapeLayer+Align.cpp) ----
    // Each needs two selected graphics, asks a locked layer first and is one named undo step. Edges:
    // every graphic moves to the most extreme edge (the earliest graphic wins a tie); centres and
    // sizes follow the first selected graphic, leaving those already within 1e-6 alone.
    void alignLeftEdges();
    void alignRightEdges();
    void alignTopEdges();
    void alignBottomEdges();
    void alignHorizontalCenters();
    void alignVerticalCenters();
    void makeSameWidth();
    void makeSameHeight();
    // Every selected graphic takes its natural size (an image its image's; graphics without one do
    // nothing); one step "Make Natural Size".
    void makeNaturalSize();
    // ---- Guides and the canvas border (GVShapeLayer+Border.cpp) ----
    // A vertical guide through each selected graphic's horizontal centre and a horizontal one through
    // its vertical centre, in selection order (whole pixels, rounded); never asks a locked layer.
    void addRulersAtShapeMidpoints();
    // An unfilled rectangle stroked with the palette's stroke (at least 1 wide) one pixel inside the
    // canvas's lower-left corner and flush with its top and right edges, at the back of the layer and
    // not selected; one step.
    void applyBorderAroundCanvas();

    // ---- Combining the selection (GVShapeLayer+Booleans.cpp) ----
    // The boolean operations replace the selected graphics (kept when Alt is held) by bezier shapes
    // placed in front of the front-most selected graphic; each asks a locked layer first, reports a
    // failure on the canvas or in the log and then changes nothing.
    void unionSelectedShapesAction();
    void intersectSelectedShapesAction();
    // Back to front (front to back with Shift), each later path cut out of the first.
    void differenceSelectedShapesAction();
    // Exactly two graphics: the fragments of both cut apart along each other's outline.
    void divideSelectedShapesAction();
    void xorSelectedShapesAction();
    // Whether a usable selected graphic other than the front-most one meets the front-most's bounds.
    bool selectedShapesOverlap() const;
    // A bezier shape with the graphic's outline and style (the graphic itself when it is one); none
    // without an outline.
    GVGraphicPtr bezierShapeFromGraphic(const GVGraphicPtr &graphic) const;
    // A new bezier shape styled like the tool palette's placeholder (gradient left out) holding the
    // path cleaned of degenerate elements; not added to the layer. None for a path without elements.
    GVGraphicPtr makeBezierShapeWithPath(const cg::Path &path) const;
    void breakupClosedPathsInSelectedBezierShapes();
    // `addAnchorsAction:`: every selected bezier shape gets an anchor in the middle of each segment;
    // every other selected graphic with an outline becomes such a bezier shape in its place (added
    // to the selection); a text on a path keeps its text and is left alone. One step "Add Anchors".
    void addAnchorsAction();
    // `underline:`: each selected text graphic with a text gets underline style 1 over its whole
    // text, or none when its first character is underlined; one "Underline" step.
    void underline();
    // `changeFont:` (the font manager's request): the fonts of the selected text graphics' texts go
    // through the font manager's conversion, the text edited in place only in its editor's selection
    // (through the text folder's converter).
    void changeFont();
    // Answers whether the text graphic's fonts were converted; `edited` when it is edited in place.
    using TextFontConverter = std::function<bool(GVGraphic &text, bool edited)>;
    static void setTextFontConverter(TextFontConverter converter);
    // The outline a graphic takes part in the booleans with: a text graphic's glyphs (through the
    // outline maker the text folder installs), any other graphic's own path.
    using TextOutlineMaker = std::function<std::shared_ptr<KLBezierPath>(const GVGraphic &text)>;
    static void setTextOutlineMaker(TextOutlineMaker maker);
    static std::shared_ptr<KLBezierPath> outlineForCombining(const GVGraphic &graphic);

    // ---- Colours, select all, drops and the gradient tool (GVShapeLayer+Colors.cpp) ----
    // The fill colour of every selected graphic with its fill turned on, one step "Set Fill Color";
    // the colour becomes the tool palette's active colour even with nothing selected.
    void setColor(const cg::Color &color);
    // The stroke colour of every selected graphic (a stroke that is off stays off), "Set Stroke Color".
    void setStrokeColor(const cg::Color &color);
    // A colour dropped at a canvas point: the graphic under it takes the colour made opaque as its fill
    // ("Set Fill Color"), or as its stroke ("Set Stroke Color"). Answers whether a graphic took it;
    // empty canvas takes nothing.
    bool dropColorAtPoint(const QColor &color, QPointF point, bool stroke);
    // The gradient tool: the selected graphics (or, with none, the graphic under the pointer, which
    // stays unselected) take the palette's gradient from the press to the pointer, Shift in 45-degree
    // steps; one step "Gradient". Without a target a canvas message says what to do.
    void beginGradientEditWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas);

    // ---- Conversions to bezier shapes and the path commands (GVShapeLayer+Conversions.cpp) ----
    // One bezier shape per glyph of a text graphic, styled with its text colours and stroke.
    std::vector<GVGraphicPtr> bezierShapesFromTextArea(const GVGraphicPtr &text) const;
    // Every selected graphic that is not a bezier shape is replaced at its place by its bezier shape
    // (a text graphic by its glyph shapes), which are selected; stops at a graphic without an outline,
    // keeping those converted before. One step "Convert to Bezier".
    void convertSelectedShapeToBezier();
    // The first selected graphic that is not a text on a path becomes a text along its outline from
    // the outline's start, edited at once; one step "Convert to Path Text". Nothing without a shape
    // that has an outline.
    void convertSelectedShapeToBezierText();
    // Whether a transform of the graphics may go ahead: bezier shapes may; otherwise the selection is
    // converted after asking ("Convert", "Cancel", "Always Convert"), unless the preference
    // "alwaysConvertShapesToBezierWhenTransforming" says to convert without asking.
    bool askToConvertGraphicsToBezierPaths(const std::vector<GVGraphicPtr> &graphics);
    // The selected bezier shapes' paths reversed, simplified, smoothed, closed or opened in place, and
    // the stroked graphics replaced by the filled outline of their stroke; one step each.
    void reversePathsForSelectedShapes();
    void simplifyPathsForSelectedShapes();
    void smoothPathsForSelectedShapes();
    void outlinePathsForSelectedShapes();
    void closePathAction();
    void openPathAction();
    // A second click on a rectangle, oval, star or arrow converts the selection to bezier shapes; a
    // bezier shape then switches the palette to the anchor tool, another editable graphic starts
    // editing. Answers whether the click was taken.
    bool handleMultipleClickWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas);

    // ---- Menu titles and text commands (GVShapeLayer+TextCommands.cpp) ----
    // The title a menu item of the action takes over the present selection (empty: the item keeps its
    // own): the anchor alignments name the selected anchors when only those are aligned, else all
    // anchors; the boxed/circle toggle names the direction the first selected text area decides.
    QString menuItemTitle(const QString &action) const;
    // `toggleCircleBoxedText:`: enabled while a boxed text area or a circle text is selected. The first
    // selected text area decides: circle texts become boxed texts over their bounds, or boxed texts
    // circle texts around their bounds' centre (radius half the larger side); the other kind stays.
    // Each keeps its style and text, takes its place and is selected; one named step.
    bool canToggleCircleBoxedText() const;
    void toggleCircleBoxedText();
    // `toggleCircleTextInverted:`: every selected circle text goes to the other side of its circle, one
    // undo step "Invert Circle Text". Enabled while the selected graphic is a circle text.
    void toggleCircleTextInverted();
    // The check mark an item of the action shows over the selection: 1 on, 0 off, -1 none of the
    // layer's (the item keeps its own). The inversion item is on while the selected circle text is
    // inverted.
    int menuItemState(const QString &action) const;
    // `textStyleAction:` with the path of a style file (an RTF file of the text styles folder): the
    // attributes of its first character go over the selected text area's whole text, or over its
    // editor's selection while it is edited in place (the selection is kept). A path that is missing,
    // does not parse or holds no text is logged with the path and beeps; nothing changes then.
    void textStyleAction(const QString &path);
    // Applies the style text's first attributes to a text graphic (`edited`: in its editor's selection);
    // installed by the text graphics' registration, which live above this folder.
    using TextStyleApplier =
        std::function<bool(GVGraphic &text, const ns::AttributedString &style, bool edited)>;
    static void setTextStyleApplier(TextStyleApplier applier);

    // The commands by action name ("bringToFront:" …): a command of this layer answers only while
    // it is enabled; the rest are the base layer's.
    bool respondsToCanvasAction(const QString &action) override;
    void performCanvasAction(const QString &action) override;
    bool validateMenuItem(const QString &action) override;

    // ---- Storage (GVShapeLayer+Storage.cpp) ----
    QVariantMap propertyListRepresentation() const override;
    QVariantMap propertyListRepresentationForGraphics(const std::vector<GVGraphicPtr> &graphics) const;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary) override;
    static QVariantMap shapeLayerDictionaryFromData(const QByteArray &data);
    // Writes the row and the processor attributes. A layer whose dictionary cannot be serialised
    // writes nothing and records the failure on the database, so that the save fails naming it.
    void writeToDatabase(KLDatabase &database) override;
    void readFromDatabase(KLDatabase &database) override;
    // A pixel layer of the canvas bounds holding the layer drawn with its filters.
    std::shared_ptr<GVPSDLayerRecord> psdLayerForPSD(GVPSDDocumentRecord &psd) override;
    // A PSD text record: the base attributes, then one text area at the record's frame holding the
    // engine data's text ("EngineDict.Editor.Text"; nothing without one) in the font set's first font
    // at the first style run's size (12 without one), the default font at that size when no font of
    // that name is installed, plain text without a font set. Inserted at the front (undoable).
    bool loadPSDLayer(const GVPSDLayerRecord &record) override;
    // The text of parsed engine data as the text area takes it; empty without a text.
    static ns::AttributedString textOfPSDEngineData(const QVariantMap &engine);
    // The row's data when it could not be read: the layer is kept locked and empty and writes these
    // bytes back unchanged.
    const QByteArray &unreadableData() const { return unreadableData_; }
    bool enableProcessing() const { return enableProcessing_; }

    // ---- The processor chain (GVShapeLayer+Process.cpp) ----
    // Index 0 of the chain runs first. Every change below is one undo step and posts the chain's
    // notifications; the chain lives on the main thread. A drawing pass runs clones of the enabled
    // processors taken before it starts (takeProcessSnapshot), so edits never reach a running pass.
    void setProcessChainNeedsDisplay();
    void setProcessorEnabled(bool flag, const GVShapeProcessorPtr &processor);
    // Numbers within 1e-6 and identical other values change nothing and register no step.
    void setProcessValue(const QVariant &value, const QString &key, const GVShapeProcessorPtr &processor);
    void addProcessor(const GVShapeProcessorPtr &processor) {
        insertProcessor(processor, processingChain_.size());
    }
    void insertProcessor(const GVShapeProcessorPtr &processor, size_t index);
    void removeProcessorAtIndex(size_t index);
    void removeProcessor(const GVShapeProcessorPtr &processor);
    void removeAllProcessors();
    const std::vector<GVShapeProcessorPtr> &processors() const { return processingChain_; }
    // Replaces the whole chain; the new processors take this layer, the removed ones lose it.
    void setProcessingChain(const std::vector<GVShapeProcessorPtr> &chain);
    // The graphics through the enabled processors, every one a copy of the run's own (never one of the
    // argument's graphics); with processing off the graphics themselves.
    std::vector<GVGraphicPtr> processShapes(const std::vector<GVGraphicPtr> &graphics);
    // Flattens: the processed shapes replace the graphics and the chain is emptied (undoable steps).
    void commitProcess();
    void setEnableProcessingChain(bool flag);
    bool enableProcessingChain() const { return enableProcessing_; }
    // Processing is on and at least one processor is enabled.
    bool shapesAreBeingProcessed() const;
    bool hasProcessors() override { return !processingChain_.empty(); }
    bool processingChainIsEmpty() override { return processingChain_.empty(); }
    // The chain's output at the last drawing; empty when the chain is empty. Any thread. Shapes no step
    // wrote to are the layer's own graphics (for reading only), the others the run's copies.
    std::vector<GVGraphicPtr> processedShapes() const;
    void setProcessedShapes(std::vector<GVGraphicPtr> shapes);
    // The graphics as the layer shows them, in list order: the chain's output run now while processors
    // are at work (the layer's own graphics where no step wrote, copies elsewhere), else the graphics
    // themselves; never to be changed. What the viewing modes, the PDF and SVG exports and the layer's
    // pictures draw. Main thread.
    std::vector<GVGraphicPtr> shownGraphics();
    std::shared_ptr<GVProcessorPrototypeShape> processPrototypeGraphic() const;
    void setProcessPrototypeGraphic(const std::shared_ptr<GVProcessorPrototypeShape> &prototype);
    // While the layer is the active one its prototype graphic (when it has one) takes the palette's
    // style changes; leaving, a layer with processors redraws its surface (the handles go).
    void activate(qint64 currentEventNumber = 0, int currentEventType = 0) override;
    void unactivate() override;
    // What one processing run reads: clones of the enabled processors and the values they would
    // otherwise read from the interface. Taken on the main thread.
    struct ProcessSnapshot {
        bool enabled = true;
        std::vector<GVShapeProcessorPtr> processors;
        GVShapeProcessContext context;
    };
    ProcessSnapshot takeProcessSnapshot();
    // Runs a snapshot over a working set (shared handles on the layer's graphics, copied where a step
    // writes); changes nothing but the set's own graphics. Any thread, while nothing writes the shared
    // graphics (the main thread waits on the drawing queue).
    static GVShapeWorkingSet runProcessSnapshot(const ProcessSnapshot &snapshot, GVShapeWorkingSet shapes);
    // The graphics as a list that stays as it is while anyone holds it: the same list from draw to
    // draw until the graphics list changes, so a run's working set shares it without taking a
    // reference on every graphic. Main thread.
    std::shared_ptr<const std::vector<GVGraphicPtr>> sharedGraphicsList() const;
    // The chain's archive under GVLayerProcessListPasteboardType (nothing for an empty chain), and
    // every processor of a pasted chain appended through the registry.
    bool copyShapeProcessorsToPasteboard(ns::Pasteboard &pasteboard);
    bool readShapeProccessorsFromPasteboard(const ns::Pasteboard &pasteboard);
    // Merging another shape layer on top: its processors flattened into its graphics, which move into
    // this layer in front of its own graphics, keeping their order (undoable). False when the other is
    // this layer or this layer is locked and stays so.
    bool pasteOnShapeLayer(GVShapeLayer &other);
    // The Process menu's action: a processor of the class with its defaults appended. A class the
    // registry does not know as a processor adds nothing and is logged.
    GVShapeProcessorPtr callProcessFilter(const QString &className);
    // `showQuickProcessPanel:` (the menu command, Return over anything but one text box): opens a run of
    // the quick-process panel (GVQuickProcessRun) while the layer has graphics, no processors and no
    // run open, and a panel is installed. Answers whether a panel opened.
    bool canShowQuickProcessPanel() const;
    bool showQuickProcessPanel();
    // `quickProcessDidFinish:`: the panel closed; its work stays as one step, or a cancel restores the
    // layers as they were when the run began.
    void quickProcessDidFinish();
    GVQuickProcessRun *quickProcessRun() const { return quickProcessRun_.get(); }
    // The translate processor at the end of the chain, appended with its canvas defaults when the
    // chain does not end in one (the processor handles' drag moves it).
    GVShapeProcessorPtr lastShapeProcessorAsTranslate();
    // The handles of the enabled processors into the overlay, while processing is on.
    bool drawProcessorHandlesInSurface(const QRectF &rect, cg::Context &surface,
                                       GVLayerCanvasServices &canvas);
    // Mirrors graphics in the rectangle (one change transaction each), asking and marking nothing:
    // the flips of the layer and of the flip processor share it.
    static void mirrorGraphicsInBounds(const std::vector<GVGraphicPtr> &graphics, const QRectF &rect,
                                       bool vertical);
    static void mirrorGraphicInBounds(GVGraphic &graphic, const QRectF &rect, bool vertical);

private:
    struct DrawPass;
    // The graphics a pass draws, back to front: the shown graphics from the last to the first, then
    // the graphic being made. The layer's own list is read in place (a copy of it cost every graphic
    // a reference count up and down on each pass); the chain's output is held here.
    struct DrawnGraphics {
        const std::vector<GVGraphicPtr> *layerList = nullptr;
        std::vector<GVGraphicPtr> processed;
        GVGraphicPtr creating;
        const std::vector<GVGraphicPtr> &shown() const { return layerList ? *layerList : processed; }
        // Visits every graphic back to front with its drawing bounds and hidden flag, the layer's own
        // list read from the table of kept bounds.
        template <class F> void forEach(GVShapeLayer &layer, F &&visit) const {
            if (layerList) {
                for (size_t i = layerList->size(); i-- > 0;) {
                    const KeptBoundsEntry &entry = layer.keptBoundsAt(i);
                    visit((*layerList)[i], entry.bounds, entry.hidden);
                }
            } else {
                for (auto it = processed.rbegin(); it != processed.rend(); ++it)
                    if (*it) visit(*it, (*it)->keptDrawingBounds(), (*it)->hidden());
            }
            if (creating) visit(creating, creating->keptDrawingBounds(), creating->hidden());
        }
    };
    // The graphics' kept drawing bounds in the list's order, which a pass reads instead of the graphics
    // (otherwise it reaches into every graphic of the layer, one cache miss each). An entry is good
    // until its graphic tells the layer it forgot them; another graphic at its place refreshes it; a
    // graphic joining the layer (perhaps at the address of one that left) makes the whole table stale.
    // Each graphic stands at most once in it, at its layerSlot. Main thread.
    struct KeptBoundsEntry {
        const GVGraphic *graphic = nullptr;
        QRectF bounds;
        bool hidden = false;
        bool good = false;
    };
    std::vector<KeptBoundsEntry> keptBounds_;
    bool keptBoundsStale_ = true;
    // The kept bounds and hidden flag of the graphic at `index` of the layer's list, from the table.
    const KeptBoundsEntry &keptBoundsAt(size_t index);
    void dropDrawContext();
    // Redraws the region of the layer buffer in bands drawn at once, each from copies of its own (a
    // region of fewer than three bands in one piece). Answers the union of the drawn graphics' drawing
    // bounds (each measured once for both).
    QRectF drawRegionInBands(const QRectF &region, const DrawnGraphics &drawn);
    // The region (`clipped` is it within the buffer) drawn in one piece from one set of copies.
    QRectF drawRegionInOnePiece(const QRectF &clipped, const QRectF &region, const DrawnGraphics &drawn);
    // A click while the selected bezier shape shows the add-anchor preview adds the anchor there (one
    // step) and answers yes.
    bool insertAnchorAtAddAnchorPreview(GVLayerCanvasServices &canvas);
    void setPreview(GVBezierShape &shape, QPointF location, int64_t segment, uint8_t type,
                    GVLayerCanvasServices &canvas);
    void showPreview(const std::shared_ptr<GVBezierShape> &shape, QPointF location, int64_t segment,
                     uint8_t type, GVLayerCanvasServices &canvas);
    // The selected graphic when it is an unlocked bezier shape; with `pathOfText`, a selected text on
    // a path gives its path shape.
    std::shared_ptr<GVBezierShape> selectedShapeForPreview(bool pathOfText) const;
    // Redraws the graphic whenever the step being recorded is undone or redone.
    static void redrawAtUndoAndRedo(GVGraphic &graphic);
    // With a text tool, the I-beam over every text graphic: its box, a turned box's outline, a text
    // along a curve where its own hit test answers.
    void addTextCursorRegions(GVLayerCanvasServices &canvas) const;
    void removeWithoutUndo(size_t index);
    // Drags a rubber band from the point to the mouse-up, selecting with the block at each new band
    // and adding the kept graphics back; the band is taken off the overlay at the end.
    void trackRubberband(QPointF start, const std::vector<GVGraphicPtr> &kept, GVLayerCanvasServices &canvas,
                         const std::function<void(const QRectF &)> &select);
    void insertWithoutUndo(const GVGraphicPtr &graphic, size_t index);
    void attach(const GVGraphicPtr &graphic);
    void beep() const;
    // The graphics made from a list of their dictionaries; failures are reported naming the caller
    // (empty paths are dropped without a word).
    std::vector<GVGraphicPtr> graphicsFromList(const QVariantList &list, const QString &caller) const;

    bool flipGraphicsInBounds(const std::vector<GVGraphicPtr> &graphics, const QRectF &rect, bool vertical);
    void flipLayer(bool vertical);
    void clipToMask(cg::Context &context);
    void observeSelections();
    void postSelectionNotifications(const void *canvasObject);
    void refreshSelectionRect() const;

    std::vector<GVGraphicPtr> graphics_;
    // The graphics as a list nobody changes, for the working sets of processing runs: made when a run
    // wants it and dropped whenever the graphics list changes (see sharedGraphicsList).
    mutable std::shared_ptr<const std::vector<GVGraphicPtr>> sharedGraphics_;
    std::vector<GVGraphicPtr> selectedGraphics_;
    GVGraphicPtr creatingGraphic_;
    std::shared_ptr<GVBezierShape> creatingPath_;
    std::weak_ptr<GVBezierShape> previewShape_;
    ns::ObserverToken toolObserver_;
    GVGraphicPtr editingGraphic_;
    mutable QRectF graphicSelectionRect_;
    mutable bool selectionRectStale_ = false;
    // Inside selectAll: each selection posts nothing and leaves the box to the end.
    bool selectingAll_ = false;
    QRectF rubberbandRect_;
    ns::ObserverToken selectionObserver_;
    bool inBoundsManipulation_ = false;
    bool activelyTransformingShapes_ = false;
    QRectF activeTransformingShapesSelectionBounds_;
    QPointF totalMoveByDelta_;
    double activeRotateAngle_ = 0;
    QRectF activeRotateOriginalSelectionBounds_;
    std::shared_ptr<GVImageAccumulator> drawContext_;
    bool needsToClearCache_ = false;
    QRectF clearCacheRect_;
    QRectF trimBoundsCache_{0, 0, -1, 0};
    bool suppressChangeNotifications_ = false;
    bool enableProcessing_ = true;
    std::vector<GVShapeProcessorPtr> processingChain_;
    // The stored chain as read when some of its entries could not be loaded (classes this build does
    // not have): saves write it back unchanged until the chain is edited.
    QByteArray unreadProcessList_;
    mutable std::mutex processedLock_;
    std::vector<GVGraphicPtr> processedShapes_;
    std::shared_ptr<GVProcessorPrototypeShape> processPrototype_;
    // The processed shapes' drawing area at the last pass: a change redraws it and the new one.
    QRectF processedDrawingBounds_;
    DrawnGraphics drawnGraphics();
    void postProcessNotification(const QString &name);
    QByteArray unreadableData_;
    std::unique_ptr<ns::SerialQueue> drawRectQueue_;
    std::unique_ptr<GVQuickProcessRun> quickProcessRun_;
};

// Installs the shape layer as the maker of "com.kestrelloom.orvia.shapelayer" rows.
void GVRegisterShapeLayer();
