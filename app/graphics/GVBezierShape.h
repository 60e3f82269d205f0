#pragma once

#include "bezier/KLBezierPath.h"
#include "graphics/GVGraphic.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class GVShapeLayer;

// Anchor index values with a meaning of their own: no anchor, and the handle of the pen's extension
// segment.
constexpr int64_t GVBezierNoAnchor = 2147483645;
constexpr int64_t GVBezierExtensionHandle = 2147483646;

// The free-form path graphic: its geometry is a KLBezierPath of any number of runs, open or closed.
// The pen, freehand and line tools and every shape conversion produce it.
//
// Two paths: the committed path (archived, drawn at rest, hit-tested and undone) and, during a change
// transaction or a pen creation, the transaction path that edits and drags change; a commit folds the
// transaction path into the committed one as one undo step, a rollback drops it. The base bounds are
// kept equal to the committed path's bounds. Transaction transforms (moveBy, setWidth, rotate,
// applyTransform …) always start again from the committed path, so a drag that sends the total offset
// on every event never accumulates error; immediate operations (flips, scaling, close, simplify …)
// are one undo step each. Stored with "Class" = "BezierShape"; legacy "Line" graphics load as one.
// Main thread.
class GVBezierShape : public GVGraphic {
public:
    GVBezierShape();
    GVGraphicPtr copy() const override;
    QString className() const override { return QStringLiteral("BezierShape"); }
    int graphicType() const override { return 6; }
    QString displayNameForContextMenu() const override;
    bool canHaveCornerRadius() const override { return true; }
    bool isEditable() const override { return true; }
    bool shouldScaleStrokeWhenApplyingTransform() const override { return true; }
    bool shouldDrawBoundsWhenChanging() const override { return true; }
    // Only knob 9: a click near an anchor.
    int knobMask() const override { return 512; }
    // No box knobs or rotation zones while the pen or an anchor tool edits the anchors.
    bool offersBoxKnobs() const override;

    // ---- Paths ----
    // A copy of the transaction path when there is one, else of the committed path (empty without a
    // path), with the stroke width as line width (inside a transaction the working width; outside only
    // when it differs by more than 1e-6, so that a matching copy keeps its caches).
    KLBezierPathRef klPath() const;
    std::shared_ptr<KLBezierPath> klBezierPath() const override { return klPath(); }
    // The transaction path while a transaction is open, else the committed path; not to be changed.
    KLBezierPathRef klPathNoCopy() const;
    KLBezierPathRef committedPath() const { return bezierPath_; }
    KLBezierPathRef transactionPath() const { return directBezierPath_; }
    // Stores a copy as the committed path with one undo step (nothing for the committed object itself);
    // the anchor selection survives when the element count stays.
    void setKLPath(const KLBezierPathRef &path);
    void setBezierPath(const cg::Path &path);
    // Folds the transaction path into the committed path (one undo step) and drops it.
    void commitDirectPath();
    double miterExpansion() const;
    // The drawn outline: the path, the pen's extension segment while extending, rounded corners, the
    // stroke width, join and cap.
    std::optional<cg::Path> bezierPath() const override;

    // ---- Change transactions ----
    void beginChangeTransaction() override;
    void rollbackTransaction() override;
    void commitChangeTransaction() override;
    void setStrokeWidth(double width) override;

    // ---- Bounds ----
    QRectF bounds() const override;
    // Maps the path onto the box: its points and handles scaled from the path's bounds to `bounds` and
    // moved there, one undo step (inside a transaction the committed path into the transaction path,
    // committed with it). An extent of zero stays zero (a straight line is only moved on that axis);
    // a box with a non-finite value changes nothing. While undoing or redoing, or without a path,
    // only the box is stored: the path's own step puts the path back.
    void setBounds(const QRectF &bounds) override;
    QRectF quickShapeBounds() const override { return bounds(); }
    QRectF unrotatedBounds() const override { return bounds(); }
    QRectF rotatedBounds() const override { return bounds(); }

    // ---- Hit testing and queries ----
    bool pointInGraphic(QPointF point) const override;
    bool intersectsWithRect(const QRectF &rect) const override;
    // 9 when an anchor of the committed path lies less than 4 units away on both axes, else 0.
    int knobUnderPoint(QPointF point, const QRectF &bounds, double handleFudge) const override;
    bool isClosed() const;
    uint64_t countOfAnchors() const;
    int64_t countOfSegmentGaps() const;
    QPointF pointOfElementAtIndex(uint64_t index) const;
    uint64_t elementTypeForPartcode(uint64_t index) const;

    // ---- Anchor selection (indices in selection order) ----
    // Anchor indices count the anchors of the path (a closed run's closing point is no anchor), not
    // its elements: every operation finds an anchor's element with segmentIndexForAnchorAtIndex.
    const std::vector<int64_t> &selectedAnchors() const { return selectedAnchors_; }
    std::vector<int64_t> indexesOfSelectedAnchors() const { return selectedAnchors_; }
    uint64_t countOfSelectedAnchors() const { return selectedAnchors_.size(); }
    // Selecting names the step "Select Anchor"; selecting a selected anchor changes nothing.
    void selectAnchorAtIndex(int64_t index);
    void deselectAnchorAtIndex(int64_t index);
    void clearSelectedAnchors();
    void selectAllAnchors();
    bool anchorAtIndexIsSelected(int64_t index) const;
    // The selection or the provisional selection of a rubber band being dragged.
    bool anchorIsSelectedAtIndex(int64_t index) const;
    // Every anchor of the committed path is selected.
    bool allAnchorsAreSelected() const;
    void selectAnchorsInRect(const QRectF &rect);
    void provisionalSelectAnchorsInRect(const QRectF &rect);
    void commitProvisionalSelectAnchors();
    bool hasProvisionalSelection() const { return provisionalActive_; }
    // Steps the selection by +1 or -1 from the last selected anchor (wrapping to 0); extend keeps it.
    void selectAnchorInDirection(int step, bool extend);
    // Moves the selected anchors with their handles from where they are in the committed path:
    // relative moves change the committed path (undoable), absolute ones the transaction path, so a
    // drag that sends the total offset never accumulates. Shift, Control and Option together put the
    // anchors on whole points.
    void moveSelectedAnchorsBy(QPointF delta, quint64 modifierFlags = 0);
    void absoluteMoveSelectedAnchorsBy(QPointF delta, quint64 modifierFlags = 0);
    // Offsets the selected anchors of the committed path with their handles (undoable).
    void moveSelectedElementsByDelta(QPointF delta);
    void movePointAtIndex(int64_t index, QPointF point);
    // Removes one anchor from the transaction path (the caller opens the transaction); a path left
    // without a drawable run removes the shape from its layer. Answers whether the shape was removed.
    bool removeAnchorAtIndex(int64_t index);
    // Removes the selected anchors as one step; removes the shape when nothing drawable is left.
    void deleteSelectedAnchors();
    // Cuts the path after each selected anchor but the first (one step); the runs stay one shape.
    void deleteSelectedSegments();
    void deleteControlPointForPartcode(uint64_t elementIndex);
    // Inserts an anchor into the segment near the point and selects it (answers its index, or -1).
    int64_t insertAnchorAtPoint(QPointF point, int64_t segmentIndex, double tolerance);
    // The selected anchors (with their neighbouring handles) to whole or half points, one step.
    void pixelAlignSelectedAnchors();
    void halfPixelAlignSelectedAnchors();
    // Converts the anchor to a curve on both sides with its handles on the anchor; with a canvas, then
    // pulls out a symmetric pair with the drag ("Convert Anchor").
    void beginConvertingAnchorAtIndex(int64_t index, QPointF start, quint64 flags,
                                      GVLayerCanvasServices *canvas);
    // Drags one handle of an anchor (code 11 left, else right; the extension handle for
    // GVBezierExtensionHandle) until the mouse-up, one step. A smooth pair turns together unless
    // Option is held; Control inverts pixel snapping; Shift keeps 45 degrees.
    void beginMovingControlPoint(int code, int64_t anchorIndex, QPointF start, quint64 flags,
                                 GVLayerCanvasServices &canvas);
    void beginMovingControlPoint(int code, int64_t anchorIndex, QPointF start, quint64 flags,
                                 GVLayerCanvasServices &canvas, bool mirrorAngles, bool mirrorLengths);
    void copyAndBeginMovingAnchorAtIndex(int64_t index, QPointF start, quint64 flags,
                                         GVLayerCanvasServices &canvas);
    void selectAndBeginMovingAnchorAtIndex(int64_t index, QPointF start, quint64 flags,
                                           GVLayerCanvasServices &canvas);
    // A canvas point as the bubbles over the pointer show it: in the ruler unit, y as the user counts it.
    static QString locationBubbleText(const GVLayerCanvasServices &canvas, QPointF point);
    // The anchor and handle regions while the pen or an anchor tool is selected.
    bool canMoveAnchorsWithCurrentTool() const;
    std::vector<GVGraphicHandleRegion> handleRegions(const GVLayerCanvasServices &canvas) override;
    int64_t focusedElementIdx() const { return focusedElementIdx_; }
    void setFocusedElementIdx(int64_t index) { focusedElementIdx_ = index; }
    void resetFocusedPoints() override;
    void wasDeselected() override;

    // ---- The pen (GVBezierShape+Pen.cpp) ----
    // The first press of the pen: the first anchor, and a handle pulled out once the drag passes the
    // "bezierHandleCurvePopDistance" (view points). Answers NO when a key ended the press.
    bool createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) override;
    // The extension segment follows the pointer (Shift keeps 45 degrees; near the first anchor it
    // bends into it and the close marker shows).
    void penMouseMoved(const ns::Event &event, GVLayerCanvasServices &canvas);
    // A click while extending: a corner anchor, or with a drag a smooth one ("Path Extension"); a
    // click on the first anchor closes the path. Always YES.
    bool penMouseDown(const ns::Event &event, GVLayerCanvasServices &canvas);
    bool penMouseDown(QPointF location, quint64 flags, GVLayerCanvasServices &canvas);
    // Whether a canvas point lies in the square around the first anchor that closes the path.
    bool pointLooksToClosePath(QPointF point, const GVLayerCanvasServices &canvas) const;
    // Return or Enter closes and ends, Escape ends, the arrows move the last anchor.
    bool penKeyDown(const ns::Event &event, GVLayerCanvasServices &canvas);
    void endCreatingShouldRemoveLastSegment(bool removeLastSegment);
    bool beginEditingWithEvent(const ns::Event &event, GVLayerCanvasServices *canvas) override;
    // Makes this open shape the layer's path being extended, from its last anchor.
    void beginExtendingWithEvent(const ns::Event *event, GVLayerCanvasServices *canvas);
    void beginExtendingFromPoint(QPointF location, GVLayerCanvasServices *canvas);
    // Draws over the shape during the first press (the handle being pulled out), view coordinates.
    using ManipulatingHandlesDrawHandler = std::function<void(cg::Context &, GVBezierShape &)>;
    void setManipulatingHandlesDrawHandler(ManipulatingHandlesDrawHandler handler) {
        manipulatingHandlesDrawHandler_ = std::move(handler);
    }

    // ---- The overlay (GVBezierShape+Overlay.cpp) ----
    // The outline with the extension segment, the anchors (selected ones emphasised with their
    // handles), the extension's handles and the close marker, in view coordinates.
    void drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool drawHandles,
                             const cg::Color &highlightColor) override;
    // The same on the overlay of `host`, the layer whose zoom and handle look it takes: a text on this
    // path draws the path's outline and anchors with its own layer (the path itself has none).
    void drawSurfaceForLayer(cg::Context &context, GVGraphicLayer *host, bool drawRect, bool drawHandles);
    QRectF drawingBounds() const override;

    // ---- Pen extension state ----
    bool extending() const { return extending_; }
    void setExtending(bool flag) { extending_ = flag; }
    bool drawClosePathMarker() const { return drawClosePathMarker_; }
    void setDrawClosePathMarker(bool flag) { drawClosePathMarker_ = flag; }
    bool hideLastExtendingSegment() const { return hideLastExtendingSegment_; }
    void setHideLastExtendingSegment(bool flag) { hideLastExtendingSegment_ = flag; }
    // YES while extending with only the Command key held; otherwise the hide flag.
    virtual bool shouldHideLastSegment() const;
    const KLBezierSegment &nextSegment() const { return nextSegment_; }
    // Stores the four points of the extension segment (its type untouched), registering the old ones.
    void setNextSegmentValues(QPointF start, QPointF end, QPointF cp1, QPointF cp2);
    // Stores a whole extension segment without undo.
    void setNextSegment(const KLBezierSegment &segment) { nextSegment_ = segment; }
    QPointF highlightLocation() const { return highlightLocation_; }
    uint8_t highlightType() const { return highlightType_; }
    uint64_t highlightSegmentIndex() const { return highlightSegmentIndex_; }
    void setHighlightLocation(QPointF location, uint64_t segmentIndex, uint8_t type);
    // The layer's preview on the overlay (view units, canvas points times the zoom): type 1 a handle
    // where a click adds an anchor, type 2 a bar across the path where a path text would start, as
    // long as twice the text palette's last font size and at least 20 canvas units. A text on this
    // path draws it with its own layer.
    void drawHighlightPreview(cg::Context &context, GVGraphicLayer *layer, double zoom) const;
    // The length of the text-start bar in canvas units.
    static double textStartMarkLength();

    // ---- Transaction transforms (the caller opens and commits the transaction; moveCenterToPoint,
    // setWidth, setHeight and rotateAroundPoint called without one run in one of their own) ----
    using GVGraphic::moveBy;
    void moveBy(QPointF offset, bool shouldIgnoreSnapPref) override;
    void moveCenterToPoint(QPointF point) override;
    void setWidth(double width) override;
    void setHeight(double height) override;
    void rotateAroundPoint(QPointF point, double angle) override;
    void rotateToAngle(double angle) override;
    void applyTransform(const QTransform &transform, const QVariantMap &info) override;
    void applySVGTransform(const QTransform &transform);

    // ---- Immediate operations (one undo step each) ----
    void scaleXBy(double sx, double sy) override;
    void scaleFromCenter(double factor) override;
    void flipHorizontally() override;
    void flipVertically() override;
    void closePath();
    void openPath();
    void simplify();
    void smooth() { smoothWithBias(0.3333333333333333); }
    void smoothWithBias(double bias);
    void resetAnchors();
    void addAnchors();
    void pixelAlignAllAnchors() override;
    void halfPixelAlignAllAnchors() override;
    // Appends drawing code for the path; every bezier shape written in the process takes the next
    // number of one counter (path1, path2, …).
    void writeCodeToString(QString &out) const override;

    // ---- Archive ----
    QVariantMap propertyListRepresentation() const override;
    bool loadPropertyListRepresentation(const QVariantMap &dictionary,
                                        const std::shared_ptr<GVDocumentInterface> &document,
                                        ns::Error *error) override;
    void ovv1to2Upgrade(GVGraphicLayer *layer) override;

protected:
    // Not while the pen extends the path (its next segment follows the pointer without notice) nor
    // while a working path exists, whose edits outside a transaction are told to nobody.
    bool keepsDrawingBounds() const override { return !extending_ && !directBezierPath_; }

private:
    GVShapeLayer *shapeLayer() const;
    // The pointer snapped to pixels as the pen places anchors (half points for odd stroke widths).
    QPointF snapPointToPixel(QPointF point) const;
    // Moves the selected anchors of one path by the delta from the committed path's positions.
    void moveSelectedAnchorsInPath(KLBezierPath &path, QPointF delta, bool snap) const;
    void alignSelectedAnchors(bool half);
    // Runs an edit of the transaction path inside a transaction of its own (one undo step).
    void reworkInTransaction(const std::function<void(KLBezierPath &)> &edit);
    void setKLPathIgnoringIdentity(const KLBezierPathRef &path);
    // As setKLPathIgnoringIdentity; with `adopt` the path itself becomes the committed path instead of
    // a copy of it (for a path readyToTakeOver said yes to).
    void storeCommittedPath(const KLBezierPathRef &path, bool adopt);
    // Whether the path, held `holders` times in all, can become the committed path as it is: nobody
    // else holds it, its width is the stored one and it could take the form of its own copy (which
    // it then has: KLBezierPath::takeCopiedForm).
    bool readyToTakeOver(const KLBezierPathRef &path, long holders) const;
    // Stores the path as the committed one (one undo step), taking it over when only the caller
    // holds it, otherwise a copy.
    void commitOwnedPath(const KLBezierPathRef &path);
    // The transaction path made a fresh copy of the committed path without caches (the caller changes
    // its points next), in the records of the transaction path when nothing else holds it.
    void resetTransactionPathToCommitted();
    // The committed path's bounds (the zero rectangle without a path).
    QRectF pathBoundsOfCommitted() const;
    // The transaction path: the committed path scaled about the top-left corner of its bounds.
    void scaleCommittedPathFromItsCorner(double sx, double sy);
    // Makes the committed path the shape's own before it is changed in place, when a copy of the shape
    // may share it.
    void ownCommittedPath();
    // Makes the transaction path the shape's own before it is changed in place: a transaction starts
    // on the committed path itself and copies it only when something writes (a transform writes a
    // fresh copy through resetTransactionPathToCommitted instead), so that a transaction costs one
    // copy of the path, not two, and one that changes nothing none.
    void ownTransactionPath();

    KLBezierPathRef bezierPath_;
    // A copy made outside a transaction shares the committed path with its source: the path is then
    // only read, copied or replaced, never changed in place, by either of them (which may live on
    // different threads), until ownCommittedPath gives the writer a copy of its own. Set on both.
    mutable std::atomic<bool> committedPathShared_{false};
    KLBezierPathRef directBezierPath_;
    // The committed path the transaction path still is (only read through it), until ownTransactionPath.
    const KLBezierPath *sharedTransactionPath_ = nullptr;
    KLBezierSegment nextSegment_{};
    std::vector<int64_t> selectedAnchors_;
    std::vector<int64_t> provisionalSelectedAnchors_;
    bool provisionalActive_ = false;
    ManipulatingHandlesDrawHandler manipulatingHandlesDrawHandler_;
    bool hideLastExtendingSegment_ = false;
    QPointF highlightLocation_;
    uint8_t highlightType_ = 0;
    bool extending_ = false;
    bool drawClosePathMarker_ = false;
    int64_t focusedElementIdx_ = GVBezierNoAnchor;
    uint64_t highlightSegmentIndex_ = 0;
};
