#pragma once

#include "cg/Context.h"
#include "cg/Path.h"
#include "ci/CIImage.h"
#include "layers/GVCanvasInterface.h"
#include "ns/Cursor.h"
#include "ns/Event.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class GVGraphicBase;
class GVLayer;
class GVSelectionMask;
class GVSnapShapeInterface;
class GVGradientConfig;

// What the layers' editing services ask of the canvas (and its window) beyond GVCanvasInterface:
// on-canvas notices, the mouse-down state that holds back thumbnail announcements, the mask-only
// display, the canvas selection and the scale of the palette's thumbnails. The canvas implements it
// next to GVCanvasInterface; a layer whose canvas does not behaves as without a window.
class GVLayerCanvasServices {
public:
    virtual ~GVLayerCanvasServices() = default;

    // Shows a notice on the canvas (kind 2 hint, 3 refusal, 4 locked layer).
    virtual void showNotificationWithString(const QString &text, int kind) = 0;
    // True while a mouse button is down in the canvas (a drag in progress).
    virtual bool isInMouseDown() const { return false; }
    // Runs the block once the mouse is released (at once when it is not down).
    virtual void dispatchAfterMouseDown(std::function<void()> block) { block(); }
    // The layer whose mask the canvas shows alone; none normally.
    virtual std::shared_ptr<GVLayer> layerToDrawMaskOnlyOf() const { return nullptr; }
    virtual void setLayerToDrawMaskOnlyOf(const std::shared_ptr<GVLayer> &) {}
    virtual void clearCanvasSelection() {}
    // The canvas's cursor regions follow the layer's filters.
    virtual void updateCursorRects() {}
    // The backing scale factor of the tool palette's window (1 standard, 2 high density).
    virtual double paletteThumbnailScailingFactor() const { return 1.0; }
    // The application shows the dark appearance.
    virtual bool darkAppearance() const { return false; }

    // ---- The selection as the canvas holds it ----
    // Drawing is restricted to the selection (a selection exists and is in effect).
    virtual bool shouldRestrictToSelection() const { return false; }
    virtual bool hasSelection() const { return false; }
    virtual void invertSelection() {}
    // The canvas's one selection mask, made on first use with the canvas size; none without a canvas.
    virtual std::shared_ptr<GVSelectionMask> selectionMaskLayer() { return nullptr; }
    virtual std::shared_ptr<GVSelectionMask> selectionMaskLayerIfExists() const { return nullptr; }
    // The selection's bounds in canvas coordinates; the zero rectangle without a selection.
    virtual QRectF selectionBounds() const { return QRectF(); }
    // Clears the selection as one discardable step named "Clear Selection" (nothing without one).
    virtual void clearSelection() {}
    // The selection is being painted as a mask (quick mask).
    virtual bool inQuickMask() const { return false; }
    // The screen's density (1 standard, 2 high density) and the view's backing scale factor.
    virtual double retinaScale() const { return 1.0; }
    virtual double backingScaleFactor() const { return 1.0; }
    // Merges a path (canvas coordinates) into the selection by mode (0 new, 1 add, 2 subtract,
    // 3 intersect), one undo step; with stroke the path's outline is selected instead.
    virtual void placeBezierPathOnMask(const cg::Path &, int, bool) {}
    // Makes the selection from an image (canvas coordinates) whose alpha is the coverage, combined
    // with the present selection by mode (0 new, 1 add, 2 subtract, 3 intersect).
    virtual void setSelectionMaskWithImage(const ci::CIImagePtr &, int) {}

    // ---- Cursor regions, handles and the active accessory ----
    // A mouse event as the click blocks receive it (canvas location, modifiers, click count).
    using CursorRectBlock = std::function<void(GVLayerCanvasServices &canvas, const QVariantMap &event)>;
    // A cursor region (canvas coordinates) with the block a click in it runs.
    virtual void addCanvasCursorRect(const QRectF &, const ns::CursorPtr &, CursorRectBlock) {}
    // A cursor region by a path (canvas coordinates) with blocks run as the pointer enters and leaves
    // it besides the click block (each may be empty).
    virtual void addCanvasCursorRegion(const QPainterPath &, const ns::CursorPtr &, CursorRectBlock /*click*/,
                                       CursorRectBlock /*enter*/, CursorRectBlock /*exit*/) {}
    // A cursor-only region by a path (canvas coordinates) whose hit test is the block's answer for a
    // canvas point when one is given.
    virtual void addCanvasCursorPathWithContains(const QPainterPath &, const ns::CursorPtr &,
                                                 std::function<bool(QPointF)> /*contains*/) {}
    // Resizing by a knob of the eight-handle numbering, started from a click.
    virtual void beginResizingLayersWithHandle(int, const QVariantMap &) {}
    virtual void beginResizingSelectionWithHandle(int, const QVariantMap &) {}
    // The transform box's cursor for a knob at a point of a frame (canvas coordinates).
    virtual ns::CursorPtr cursorForKnob(int knob, QPointF location, const QRectF &frame) const;
    // Draws the canvas's standard square handle centred on a point of the overlay's context.
    virtual void drawHandle(cg::Context &context, QPointF point) const;
    // ---- What the shape layers ask of the canvas (a canvas without these does nothing) ----
    // Redraws the overlay over a canvas rectangle.
    virtual void setSurfaceNeedsDisplayInCanvasRect(const QRectF &) {}
    // The cursor regions and the tool cursor follow the canvas's state.
    virtual void updateCursors() {}
    // The rulers show the selection's extent again.
    virtual void updateRulers() {}
    // The user hid the selection's outline and handles (View menu).
    virtual bool hideSelection() const { return false; }
    // Forgets the graphic highlighted under the mouse.
    virtual void clearHighlightGraphic() {}
    // The shape layer a processing command works on: the current shape layer, or a new one the
    // selected graphics are cut into when only some of its graphics are selected; none without a canvas.
    virtual std::shared_ptr<GVLayer> shapeLayerForProcessing() { return nullptr; }
    // Outlines a graphic of the layer on the canvas as the hover highlight does (a context menu's
    // "Select Shape" item under the pointer); none clears.
    virtual void setHighlightGraphic(const std::shared_ptr<GVGraphicBase> &,
                                     const std::shared_ptr<GVLayer> &) {}
    // The rectangle of a handle around a point (canvas coordinates) at the screen's density.
    virtual QRectF handleRectForPoint(QPointF point) const;
    // Draws one handle on the overlay at a point of the overlay's context: type 0 a square, 1 a
    // circle, 2 a circle in a ring; highlighted, turned by the angle (degrees), with alpha and the
    // size factor t. Draws the standard square without a canvas.
    virtual void drawHandleOfType(cg::Context &context, QPointF point, bool highlight, int type, double angle,
                                  double alpha, double t) const;
    // The tool palette's selected tool tag; -1 without a window.
    virtual int selectedToolTag() const { return -1; }
    // The active accessory shows a live preview of the layer (and transforms images for it), and
    // whether it is the scale-and-rotate accessory.
    virtual bool accessoryProvidesLayerPreview() const { return false; }
    virtual ci::CIImagePtr accessoryTransformImage(const ci::CIImagePtr &image) const { return image; }
    virtual bool accessoryIsScaleAndRotate() const { return false; }

    // ---- Accessories, events and window ----
    // The crop accessory's frame in canvas coordinates; the zero rectangle when the active accessory
    // is not a crop.
    virtual QRectF cropAccessoryFrame() const { return QRectF(); }
    virtual void removeCropAccessory() {}
    // The modifier flags of the canvas's current synthetic event (a script's or a test's); none
    // without one. Callers combine them with the live keyboard state.
    virtual Qt::KeyboardModifiers currentEventModifierFlags() const { return Qt::NoModifier; }
    // The canvas's window is the main window.
    virtual bool isMainWindow() const { return true; }
    // ---- Tracking services for the layers' own mouse loops (the canvas answers them) ----
    // The next event of a loop (options: 1 floor, 2 no autoscroll, 4 snap, 8 round the point),
    // with its canvas point; none without a canvas.
    virtual std::optional<ns::Event>
    nextTrackingEventMatchingMask(quint64 /*mask*/, QPointF * /*canvasPoint*/, int /*options*/) {
        return std::nullopt;
    }
    // An event's location on the canvas.
    virtual QPointF canvasPointForEvent(const ns::Event &event) const { return event.locationInWindow(); }
    // The tool palette's fill and stroke colours (asked of the canvas's window).
    virtual QColor paletteFillColor() const { return QColor(0, 0, 0); }
    virtual QColor paletteStrokeColor() const { return QColor(255, 255, 255); }
    // Beeps (the desktop bell).
    virtual void beep();

    // ---- Paste placement ----
    // The canvas point at the middle of the canvas's visible area; NaN coordinates when the canvas
    // cannot tell (then the canvas's own middle is used).
    virtual QPointF canvasLocationInCenterOfScrollView() const { return QPointF(qQNaN(), qQNaN()); }

    // ---- What the document's layer and geometry commands ask of the canvas and its window ----
    // Lets the active on-canvas operation (an accessory) commit or cancel before the tree changes.
    virtual void askToCommitCurrentAccessory(bool /*forSave*/,
                                             const std::shared_ptr<GVLayer> & /*forChangeToLayer*/) {}
    // The tool palette controller selects the layer in the layers list.
    virtual void selectLayerInPalette(const std::shared_ptr<GVLayer> &) {}
    // The canvas size changed (the view, rulers and scroll area follow); the document was scaled.
    virtual void canvasDidResize() {}
    virtual void documentDidScaleXBy(double /*x*/, double /*y*/) {}
    // The ruler controller moves its origin marks by the offset, or turns them by an angle in degrees.
    virtual void rulerOffsetBy(QPointF) {}
    virtual void rulerRotate(double /*degrees*/) {}
    // Moves the selection outline (marching ants) by the offset.
    virtual void nudgeMarqueByDelta(QPointF) {}
    // Fits the canvas in the window; shows it at scale 1.
    virtual void zoomToFit() {}
    virtual void zoomToActualSize() {}
    // The on-canvas tools the geometry commands install. Each answers false while its tool is not
    // available here (the tool folders install them), and the command then changes nothing.
    virtual bool beginCroppingWithFrame(const QRectF &) { return false; }
    virtual bool beginPerspectiveCropWithFrame(const QRectF &) { return false; }
    virtual bool beginSmartLayerExportSetupForLayer(const std::shared_ptr<GVLayer> &) { return false; }
    virtual bool beginFreeRotate() { return false; }
    // The active accessory is the crop tool; the crop tool commits itself (it crops the document).
    virtual bool accessoryIsCrop() const { return false; }
    virtual void commitCropAccessory() {}

    // ---- What the layers' move drags and gradient drag ask of the canvas and its window ----
    // The document's snapping object for one drag (none without a canvas), and whether the document
    // has snapping switched off.
    virtual std::shared_ptr<GVSnapShapeInterface> snapShape() { return nullptr; }
    virtual bool shouldDisableSnapping() const { return true; }
    // Snaps a rectangle (canvas coordinates) with the snapping object: true and the snapped bounds
    // when an axis snapped.
    virtual bool snapRect(GVSnapShapeInterface &, const QRectF &, QRectF * /*snappedBounds*/) {
        return false;
    }
    // Takes the snapping object's lines off the canvas; ends its gesture.
    virtual void clearOrnamentsInCanvas(GVSnapShapeInterface &) {}
    virtual void cleanupInCanvas(GVSnapShapeInterface &) {}
    // The text bubble over the pointer: shows the text, hides the bubble.
    virtual void bubbleWindowWithTextOverCursor(const QString &) {}
    virtual void hideBubbleWindow() {}
    // Whether the rulers show; a drag of graphics echoes their extent on them (canvas coordinates)
    // from its first to its last step.
    virtual bool rulersVisible() const { return false; }
    virtual void beginEchoingMoveToRulers(const QRectF &) {}
    virtual void continueEchoingMoveToRulers(const QRectF &) {}
    virtual void stopEchoingMoveToRulers() {}
    // The bubble over the pointer showing a canvas point in the document's user units and ruler unit.
    virtual void bubbleWindowWithCanvasLocationOverCursor(QPointF point) {
        bubbleWindowWithTextOverCursor(QStringLiteral("%1, %2").arg(point.x()).arg(point.y()));
    }
    // The tracking loops' snap option: 4 (snap to guides and grid) unless the document has snapping
    // off, then 0.
    virtual int eventSnapOption() const { return 0; }
    // The point snapped to the guides and grid; with the platform's Control key (Meta) held the point
    // itself, the guides taken away. Unchanged without a canvas.
    virtual QPointF snapPoint(QPointF point) { return point; }
    // Takes the guides of the loop's point snapping off the canvas.
    virtual void cleanupSnapGuides() {}
    // A y offset in the user's coordinates (counted from the top when the user asks for it).
    virtual double convertYOffsetToUserCoordinates(double offset) const { return offset; }
    // Whole pixels as text in the ruler unit at the document's resolution.
    virtual QString formatedStringForPixelsToUnit(long pixels) const;
    // The window's canvas-size read-out follows a moved layer.
    virtual void updateCanvasSizeLabel() {}
    // Drags the layer out of the canvas as a drag-and-drop item (other documents, the desktop).
    virtual void startDragWithLayer(const std::shared_ptr<GVLayer> &, const ns::Event &) {}
    // The tool palette's gradient (a copy the caller may change); none without a window.
    virtual std::shared_ptr<GVGradientConfig> gradientConfig() const { return nullptr; }
    // ---- The bitmap tools' loops: flood fill, instant alpha and the tool entry ----
    // An event's location in the canvas view (points, y up); the canvas point where there is no view.
    virtual QPointF canvasViewPointForEvent(const ns::Event &event) const {
        return canvasPointForEvent(event);
    }
    virtual QPointF canvasViewPointForCanvasPoint(QPointF point) const { return point; }
    // The press being handled is a synthetic one (a script's or a test's): the loops make one pass.
    virtual bool handlingSyntheticMouseDown() const { return false; }
    // A drawing on the canvas overlay until removed: the drawer paints in canvas-view coordinates.
    // Answers the token that removes it (none without an overlay).
    using OrnamentDrawer = std::function<void(cg::Context &context)>;
    virtual std::shared_ptr<void> addSurfaceOrnamentWithDrawer(OrnamentDrawer) { return nullptr; }
    virtual void removeSurfaceOrnamentWithToken(const std::shared_ptr<void> &) {}
    // Starts transforming the selection (a double click with the move tool sends the number 2).
    virtual void transformSelection(int /*sender*/) {}
};
