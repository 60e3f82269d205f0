#pragma once

#include "canvas/GVCanvasToolCursors.h"
#include "cg/Image.h"
#include "ns/NotificationCenter.h"
#include "tools/GVCanvasAccessoryBase.h"

#include <QMetaObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <vector>

// What the clone accessory reads of the clone brush (the brush designer's, installed by the brushes'
// registration): its size in pixels, its mask (grey, white paints) and its layer blend opacity in
// percent, and a way to hear of size changes. Without them the size is 40 and the opacity 100.
struct GVCloneBrushHooks {
    std::function<double()> brushSize;
    std::function<cg::ImageRef()> brushMask;
    std::function<double()> layerBlendOpacity;
    // Calls `changed` whenever the clone brush's size changes; the answer ends the observation when
    // disconnected.
    std::function<QMetaObject::Connection(std::function<void()> changed)> observeBrushSize;

    static GVCloneBrushHooks &shared();
};

// The clone tool's accessory, installed while the clone tool is chosen. A press decides between
// defining a new source (Alt alone, or no source yet: the source goes to the press point and can be
// dragged from there), dragging the source marker (a press on the marker; Shift keeps the drag to
// multiples of 45°) and painting a cloning stroke through the current bitmap layer's clone entry. On
// the overlay it draws the source marker (a black ring around the brush's size with a crosshair), the
// preview of what the brush would paint under the pointer (the source pixels under the brush's mask at
// 65 % of its layer opacity) and, while painting, a crosshair at the point copied from. Its state is
// the shared clone source's; it applies nothing itself (commit and cancel only remove it) and records
// no undo step. Main thread.
class GVCloneAccessory : public GVCanvasAccessoryBase {
public:
    static std::shared_ptr<GVCloneAccessory> initWithLayer(const std::shared_ptr<GVLayer> &layer,
                                                           GVCanvas *canvas);
    ~GVCloneAccessory() override;

    // The notification posted, with the accessory as object, when Alt-click defines a source.
    static inline const QString NewSourceWasMadeNotification =
        QStringLiteral("GVCloneAccessoryNewSourceWasMadeInAccessoryNotification");

    bool isManipulatingLocation() const { return isManipulatingLocation_; }
    bool cursorIsInCloneWidget() const { return cursorIsInCloneWidget_; }
    bool isDrawingWithCloneBrush() const { return isDrawingWithCloneBrush_; }
    bool hasDrawnCloneSource() const { return hasDrawnCloneSource_; }
    QPointF lastMouseMovedLocation() const { return lastMouseMovedLocation_; }
    QPointF lastMouseDownLocation() const { return lastMouseDownLocation_; }
    // The clone brush's size (pixels).
    double brushSize() const;
    // The marker's square, grown by 11 and made integral; the brush square under the pointer, grown by
    // 10; the crosshair's square at the point copied from (canvas pixels).
    QRectF canvasHudRect() const;
    QRectF canvasDabRect() const;
    QRectF drawingCrosshairRect() const;
    // The point the drawing crosshair marks for a pointer at `canvasPoint`.
    QPointF crosshairPointForPoint(QPointF canvasPoint) const;
    // Whether the floored canvas point lies on the visible marker (within half the brush size).
    bool pointIsOnMarker(QPointF canvasPoint) const;
    // The point whose pixels the preview shows for the pointer where it is now.
    QPointF previewSamplePoint() const;
    void updateBrushInSurface();
    // The cursor over the canvas away from the marker: the clone brush's outline at the zoom and
    // backing scale, crossed out on a shape or group layer once a source location is set.
    GVToolCursor brushCursorInCanvas(const GVCanvas *canvas) const;

    bool isCloneAccessory() const override { return true; }
    bool needsToFinish() const override { return false; }
    void restoreToolTag() override {}
    bool usesUndo() const override { return false; }
    bool toolPaletteShouldEnableTool(QObject *, qint64) const override { return true; }
    bool canUseTool(qint64 tag) const override { return tag == 30; }
    qint64 toolTag() const override { return 30; }
    unsigned askToCancelOrCommitOperationWithSender(const void *) override { return 2; }
    bool canChangeToLayer(const std::shared_ptr<GVLayer> &) override { return true; }
    QString localizedName() const override;
    void wasPutInCanvas(GVCanvas *canvas) override;
    void canvasWillUpdateCanvasRect(GVCanvas *canvas, const QRectF &rect) override;
    bool drawRect(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas) override;
    void flagsChanged(const GVEventPtr &event, GVCanvas *canvas) override;
    void resetCursorRectsInCanvas(GVCanvas *canvas) override;
    void mouseDragged(const GVEventPtr &event, GVCanvas *canvas, QPointF canvasPoint) override;
    void mouseDown(const GVEventPtr &event, GVCanvas *canvas) override;
    void mouseMoved(const GVEventPtr &event, GVCanvas *canvas) override;
    void commitOperationWithSender(const void *sender) override { cancelOperationWithSender(sender); }
    void cancelOperationWithSender(const void *sender) override;

private:
    GVCloneAccessory() = default;
    // The document's current layer (not the one the accessory was made with).
    std::shared_ptr<GVLayer> currentLayer() const;
    bool sourceIsCurrentLayer() const;
    bool hidesMarker() const;
    void beginMovingCloneSource(GVCanvas *canvas, const GVEventPtr &event);
    void drawSourceHud(GVCanvasSurface &surface, GVCanvas *canvas, bool followPointer);
    void drawCloneDrawingHud(GVCanvasSurface &surface, GVCanvas *canvas);
    void drawBrushPreview(GVCanvasSurface &surface, GVCanvas *canvas);

    bool isManipulatingLocation_ = false;
    bool cursorIsInCloneWidget_ = false;
    bool isDrawingWithCloneBrush_ = false;
    bool hasDrawnCloneSource_ = false;
    // The pointer has been over the canvas (the preview has a place to show).
    bool pointerSeen_ = false;
    double isManipulatingTimestamp_ = 0;
    QPointF lastMouseMovedLocation_;
    QPointF lastMouseDownLocation_;
    QPointF lastEventPoint_;
    QRectF lastBrushDrawnRect_;
    QMetaObject::Connection brushSizeObservation_;
    ns::ObserverToken hideWidgetObservation_;
    std::vector<QObject *> observers_;
};
