#pragma once

#include "bezier/KLBezierPath.h"
#include "cg/Path.h"
#include "layers/GVBitmapLayer.h"
#include "ns/UserDefaults.h"

#include <QPointF>
#include <QRectF>
#include <optional>

class GVMarchingAntsFilter;
class GVLayerCanvasServices;

// Posted (no object) whenever the canvas selection changes: pixels, position, feather or expansion.
extern const QString GVCanvasSelectionDidChangeNotification;
// The attributes of the selection's row in the native file.
extern const QString GVCanvasSelectionFeatherTag;   // "orvia.canvasSelectionFeather"
extern const QString GVCanvasSelectionExpansionTag; // "orvia.canvasSelectionExpansion"
// The parent identifier that marks the selection's row.
extern const QString GVCanvasSelectionRowParentId; // "document.canvasSelection"
// Preferences read by the selection.
extern const QString GVDrawMarchingAntsSelectionPreference; // "drawMarchingAntsSelection"

// The canvas selection: a pixel mask of the canvas (8-bit RGBA, white where selected, transparent where
// not, partial selection as partial alpha) placed by its draw delta. One per canvas, made by the canvas
// on first use with the canvas size; tools, brushes and commands ask it for masks.
//
// Beyond the pixels it keeps a live feather and expansion (shown and handed out, baked only on
// request), a vector outline of the selection while the selection is made only of shapes, the shape
// being drawn (in the canvas's scratch buffer) and the selection mode of the next merge. Its bounds
// are cached; every change posts GVCanvasSelectionDidChangeNotification.
//
// Canvas coordinates are y-up; "mask coordinates" are canvas coordinates minus the draw delta. Main
// thread only.
class GVSelectionMask : public GVBitmapLayer {
public:
    GVSelectionMask();
    ~GVSelectionMask() override;

    // A mask of the size for the document, marked as the selection mask.
    static std::shared_ptr<GVSelectionMask>
    selectionMaskWithSize(QSizeF size, const std::shared_ptr<GVDocumentInterface> &document);
    QString className() const override { return QStringLiteral("GVSelectionMask"); }

    // ==== Model, bounds and persistence (GVSelectionMask.cpp) ====
    // Always 8-bit RGBA.
    ci::CIFormat ciFormat() const override { return ci::CIFormat::RGBA8; }
    // Drops the cached masks and marks the bounds stale.
    void invalidateMaskCache();
    // Cache dropped, then GVCanvasSelectionDidChangeNotification; the base class is not told.
    void didChange() override;
    void didChangeInRect(const QRectF &canvasRect) override;
    void copyUndoImageToAcc(const GVBitmapSnapshotPtr &snapshot) override;
    using GVBitmapLayer::commitFrameOfDrawableAccumulator;
    void commitFrameOfDrawableAccumulator(const QRectF &layerRect,
                                          const QString &actionName = QString()) override;
    void commitDelta() override;
    // No list shows the selection mask: it keeps no thumbnail and schedules no rebuilds.
    void setThumbnail(const cg::ImageRef &) override {}
    // The bounds of the committed pixels whose colour is not black (mask coordinates), cached.
    QRectF maskBoundsFromUndoAccumulator();
    // The selection's bounds in canvas coordinates: committed pixels, the shape being drawn and the
    // moving image, grown by the live feather and expansion; the zero rectangle for an empty mask.
    QRectF selectionBounds();
    QRectF opaqueFrame() override { return selectionBounds(); }
    void resetSelectionBounds();
    QRectF expandUpdateRectToCoverLayerStyles(const QRectF &rect) const override;
    // Whole pixels (floored), undoable; posts the notification even when the delta is unchanged.
    void setDrawDelta(QPointF delta) override;
    void moveByOffset(QPointF offset) override { setDrawDelta(drawDelta() + offset); }
    void moveByOffset(QPointF offset, bool) override { moveByOffset(offset); }
    int selectionMode() const { return selectionMode_; }
    void setSelectionMode(int mode) { selectionMode_ = mode; }
    bool isClearingSelection() const { return isClearingSelection_; }
    void setIsClearingSelection(bool flag) { isClearingSelection_ = flag; }
    // The row under the parent "document.canvasSelection" with the live feather and expansion.
    void writeToDatabase(KLDatabase &database) override;
    void readFromDatabase(KLDatabase &database) override;

    // ==== Display (GVSelectionMask+Display.cpp) ====
    // The base image with the selection drawn over it: marching ants, or the outside dimmed by a
    // dark checkerboard when the preference "drawMarchingAntsSelection" is off.
    ci::CIImagePtr CIImageForScreenByBlendingOntoImage(const ci::CIImagePtr &base, double scale) override;
    // The base image with the quick-mask overlay (tinted, or the plain grey mask with
    // "quickmaskShowOriginal").
    ci::CIImagePtr CIImageForScreenByBlendingOntoImageForQuickMask(const ci::CIImagePtr &base);
    // The eight handles into the canvas overlay; nothing while the mouse is down.
    bool drawSCTMRect(const QRectF &rect, GVCanvasSurfaceInterface &surface) override;
    // The handles' cursor regions and click blocks.
    void resetCursorRectsInCanvas(GVLayerCanvasServices &canvas) override;
    void updateHandles();
    QRectF expandUpdateRectForLayerOrnaments(const QRectF &rect) const override;
    // The eight handle points of bounds with their knob numbers, in drawing order.
    static std::vector<std::pair<QPointF, int>> handlePoints(const QRectF &bounds);

    // ==== Operations (GVSelectionMask+Operations.cpp) ====
    // The opaque grey masking image (white selected), by default with feather and expansion and cut
    // to the canvas; without crop, cut to the mask's frame.
    ci::CIImagePtr CIImageForMaskingShouldCropToCanvas(bool crop, bool applyFeatherAndExpansion);
    ci::CIImagePtr CIImageForMaskingShouldCropToCanvas(bool crop) {
        return CIImageForMaskingShouldCropToCanvas(crop, true);
    }
    ci::CIImagePtr CIImageForMasking() { return CIImageForMaskingShouldCropToCanvas(true, true); }
    // An image mask of the committed pixels (1 paints), cached; owned by the mask.
    cg::ImageRef selectionMask();
    void clipInContext(cg::Context &context);
    double featherWidth() const { return featherAmount_; }
    double expansionWidth() const { return expansionAmount_; }
    void setFeatherWidth(double width);
    void setExpansionWidth(double width);
    void bakeFeatherWidth();
    void bakeExpansionWidth();
    static ci::CIImagePtr featherImage(const ci::CIImagePtr &image, double radius);
    static ci::CIImagePtr expandSelectionForImage(const ci::CIImagePtr &image, double radius);
    void featherDidCancel() { setPreviewCIImage(nullptr); }
    void clearSelection() override;
    // The canvas's Clear Selection: when there is a selection, one discardable step named "Clear
    // Selection" in which every layer lets go of its part of the selection (floating pixels are placed)
    // and then the mask is cleared.
    void clearCanvasSelection();
    void invertMask();
    void invertImage() { invertMask(); }
    void commitBlackToAlpha();
    void copySelectionByDelta(QPointF delta);
    // The brushes' selection mask for a layer, kept while the layer's and the selection's positions,
    // the layer's bounds and the canvas bounds stay as they were; none otherwise.
    cg::ImageRef cachedBrushSelectionTextureForLayer(const GVBitmapLayer &layer);
    void cacheBrushSelectionTexture(const cg::ImageRef &texture, const GVBitmapLayer &layer);

    // ==== Making a selection (GVSelectionMask+Making.cpp) ====
    // Fills the shape (canvas coordinates; none resets) into the scratch buffer; answers the canvas
    // rectangle to redraw.
    QRectF setMovingSelectionPath(const cg::Path *path, bool isRect);
    void setMovingSelectionImage(const ci::CIImagePtr &image);
    const ci::CIImagePtr &movingSelectionImage() const { return movingSelectionImage_; }
    const QRectF &lastSelectionPathBounds() const { return lastSelectionPathBounds_; }
    // Merges the last shape into the pixels by the mode (one undo step) and into the outline.
    void mergeLastSelectionPath();
    void setSelectionPathBuildup(const KLBezierPathRef &path);
    void clearSelectionPath() { setSelectionPathBuildup(nullptr); }
    const KLBezierPathRef &selectionPath() const { return selectionPathBuildup_; }
    // The canvas-sized buffer shapes are filled into: the canvas's, else one of the mask's own.
    GVImageAccumulator::Ptr scratchBuffer();
    // The whole gesture of the canvas for a finished shape: mode 0 clears first, then the merge, the
    // step named after the mode, the notification and the reset of the shape.
    void placeBezierPath(const cg::Path &path, int mode);

private:
    GVLayerCanvasServices *selectionCanvas() const;
    void postSelectionDidChange();
    void nameUndoStep(const QString &name);
    void setSurfaceNeedsDisplayInCanvasRect(const QRectF &canvasRect);

    cg::ImageRef selectionMaskCache_;
    // nullopt: stale; the zero rectangle at creation, so that a new mask reports no selection.
    std::optional<QRectF> selectionBoundsCache_ = QRectF();
    QRectF lastSelectionPathBounds_;
    ci::CIImagePtr movingSelectionImage_;
    std::shared_ptr<GVMarchingAntsFilter> antsFilter_;
    KLBezierPathRef selectionPathBuildup_;
    std::optional<cg::Path> lastMovingSelectionPath_;
    double featherAmount_ = 0;
    double expansionAmount_ = 0;
    bool isClearingSelection_ = false;
    int selectionMode_ = 0;
    GVImageAccumulator::Ptr ownScratch_;
    cg::ImageRef brushSelectionTexture_;
    QPointF brushSelectionLayerDelta_;
    QPointF brushSelectionMaskDelta_;
    QRectF brushSelectionLayerBounds_;
    QRectF brushSelectionCanvasBounds_;
    ns::ObserverToken patternObserver_{};
};
