#pragma once

#include "canvas/GVCISWView.h"
#include "canvas/GVCanvasScrollView.h"
#include "canvas/GVEvent.h"
#include "canvas/KLPopMessageWindow.h"
#include "cg/Path.h"
#include "ci/CIImage.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/NotificationCenter.h"
#include "ns/Responder.h"
#include "ns/UserDefaults.h"

#include "cg/Path.h"
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QStringList>
#include <QTimer>
#include <QTransform>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include <optional>
#include <vector>

class GVAction;
class GVGraphicBase;
class GVCanvasAccessory;
struct GVCanvasSampledPreview;
class GVCanvasBorderRuler;
struct GVToolCursor;
class GVCanvasToolOperations;
struct GVCanvasInteraction;
class GVSnapShape;
class GVSnapShapeInterface;
class GVSurfaceRuler;
class GVSurfaceRulerController;
class KLDatabase;
class GVCanvasSurface;
class GVCanvasSurfaceOrnament;
class GVCanvasWindowInterface;
class GVCanvasZoomFilter;
class GVDocument;
class GVImageAccumulator;
class GVLayer;
class GVBitmapLayer;
class GVRenderFarm;
class GVSelectionMask;
namespace ci {
class CIFilter;
}
// Context menu and commands.
namespace ns {
class Event;
class Menu;
class Pasteboard;
} // namespace ns

// Posted (object: the canvas) when quick mask is turned on or off.
extern const QString GVCanvasQuickMaskModeChangedNotification;
// Posted (object: the canvas) after the canvas scrolled or its rendering view moved.
extern const QString GVCanvasDidScrollNotification;
// Posted (object: the canvas) after every effective change of the zoom.
extern const QString GVCanvasScaleDidChangeNotification;
// Observed: every canvas remakes its rendering view and drawing state.
extern const QString GVCanvasRebuildContextsNotification;
// Observed: the backdrop colour preference changed.
extern const QString GVCanvasBackdropColorDidChangeNotification;
// Observed: a graphic asks every canvas to redraw.
extern const QString GVGraphicForceUpdateViewNotification;

// The zoom steps (largest first) and the next step up or down from a scale; `stoppedAtFit` is set
// when the step stops at the fit scale on the way.
double GVNextCanvasScaleUp(bool *stoppedAtFit, double current, double fit);
double GVNextCanvasScaleDown(bool *stoppedAtFit, double current, double fit);
// The percentage label of a scale ("100%").
QString GVCanvasScaleLabel(double scale);

// The view in the middle of every document window: the document's layers at a zoom factor, with the
// overlay of guides, grid, selection outlines and tool decorations over them.
//
// The widget fills its scroll view's viewport. The document view it stands for is far larger (4000
// pixels at 1000 % are 40 000 points), so the canvas keeps that view's frame virtually: view
// coordinates are points of the whole zoomed document view, origin at its lower-left corner, y up;
// the scroll view's clip origin says which part of it the widget shows. The spaces:
//   canvas  — image pixels, origin at the image's lower-left corner, y up;
//   view    — gutter + scale × canvas ÷ retinaScale (points);
//   surface — canvas × scale (backing pixels of the zoomed image, no gutter);
//   widget  — Qt's y-down points of this widget (the visible part of the view).
// The canvas draws nothing itself: its rendering view (GVCISWView) covers the visible rectangle and
// asks the canvas for each frame. Main thread only.
class GVCanvas : public QWidget,
                 public ns::Responder,
                 public GVCanvasInterface,
                 public GVLayerCanvasServices,
                 public GVScrollViewResizeDelegate,
                 public GVCISWViewDrawDelegate,
                 public KLUsableViewRectProvider {
    Q_OBJECT
public:
    explicit GVCanvas(QWidget *parent = nullptr);
    ~GVCanvas() override;

    // ---- Construction and binding ----
    // Installs the canvas as the document view of the scroll view and finishes the set-up (rendering
    // view, backdrop, first zoom). The scroll view owns the canvas from then on.
    void awakeInScrollView(GVCanvasScrollView *scrollView);
    // The window side the canvas reports to (not owned; the window outlives its canvas).
    void setWindowInterface(GVCanvasWindowInterface *window) { window_ = window; }
    GVCanvasWindowInterface *windowInterface() const { return window_; }
    // Binds the document: the document's canvas becomes this one, then documentWasSet.
    void setDocument(const std::shared_ptr<GVDocument> &document);
    std::shared_ptr<GVDocument> document() const;
    void documentWasSet();
    // The window closes: observers, accessory, selection mask and rendering view go.
    void jettisonFromDocument();
    void removeObserverTokens();
    // This canvas as the shared object the document and layers hold weakly; it expires with the canvas.
    std::shared_ptr<GVCanvas> sharedCanvas() const;
    GVCanvasScrollView *enclosingScrollView() const { return scrollView_; }
    // The scroll view is being destroyed (and the canvas with it).
    void forgetEnclosingScrollView() { scrollView_ = nullptr; }

    // ---- Derived sizes ----
    QSizeF imageSize() const;
    QRectF scaledCanvasBoundsPX() const;
    QRectF scaledCanvasBoundsPT() const;
    QRectF scaledCanvasFrame() const;
    bool retinaCanvas() const { return retinaScale_ > 1.1; }

    // ---- Coordinates ----
    QPointF translateViewPointToCanvas(QPointF view) const;
    QPointF translateCanvasPointToView(QPointF canvas) const;
    QPointF translateViewPointToCanvasf(QPointF view) const;
    QPointF translateCanvasPointToViewf(QPointF canvas) const;
    QRectF translateViewRectToCanvas(const QRectF &view) const;
    QRectF translateCanvasRectToView(const QRectF &canvas) const;
    QRectF translateCanvasRectToSurface(const QRectF &canvas) const;
    QRectF translateCanvasRectToScreen(const QRectF &canvas) const;
    QPointF translateCanvasPointToScreen(QPointF canvas) const;
    QPointF translateScreenPointToCanvas(QPointF screen) const;
    QRectF translateScreenRectToCanvas(const QRectF &screen) const;
    QTransform toViewTransform();
    // Between Qt's widget points (y down, this widget) and view points.
    QPointF viewPointFromWidgetPoint(QPointF widget) const;
    QPointF widgetPointFromViewPoint(QPointF view) const;
    QRectF widgetRectFromViewRect(const QRectF &view) const;
    QRectF viewRectFromWidgetRect(const QRectF &widget) const;

    // An event as the canvas receives it: kind, location in this widget's points and the tablet flag.
    struct LocatedEvent {
        enum Kind { None, MouseDown, MouseDragged, MouseUp, MouseMoved, KeyDown, KeyUp, FlagsChanged };
        Kind kind = None;
        QPointF widgetLocation;
        bool tabletPoint = false;
        // A synthetic event's own canvas location (scripts and tests), used as it is.
        std::optional<QPointF> canvasLocation;
    };
    QPointF canvasLocationFromEvent(const LocatedEvent *event) const;
    QPointF canvasLocationFromEventf(const LocatedEvent *event) const;
    QPointF canvasLocationFromEventn(const LocatedEvent *event) const;
    QPointF canvasLocationWithoutEvent() const;

    // ---- View geometry and scrolling ----
    // The document view's frame: origin (0, 0) and the size of the whole zoomed view, in points.
    QRectF frame() const { return frame_; }
    // The part of the document view the widget shows (the scroll view's document visible rect).
    QRectF visibleRect() const;
    QRectF usableViewRect() const { return usableViewRectGettingDelta(nullptr); }
    QRectF usableViewRectGettingDelta(QPointF *delta) const;
    void fitToScrollView();
    void scrollCanvasPointToViewPoint(QPointF canvasPoint, QPointF viewPoint);
    void scrollCanvasPointToCenterOfView(QPointF canvasPoint);
    void centerImageInScrollView();
    // The document's image changed size (canvas size, crop, trim, rotation, scaling, and their undo):
    // the view refits its frame and gutter to the new size and brings the image's centre to the
    // middle of the usable rect.
    void canvasDidResize() override;
    void documentDidScaleXBy(double, double) override { canvasDidResize(); }
    void scrollViewByDelta(QPointF delta);
    void scrollCanvasByDelta(QPointF delta);
    void scrollPointToUnderCursor(QPointF canvasPoint);
    // Scrolls the document view so that the view point is at the clip origin.
    void scrollPoint(QPointF viewPoint);
    void caputreCurrentMouseLocationForMagnify();
    void updateLastKnownCanvasCenterPoint();
    void saveLastKnownCanvasCenterPoint() { savedLastKnownCanvasCenterPoint_ = lastKnownCanvasCenterPoint_; }
    void centerOnLastSavedCanvasCenterPoint() {
        scrollCanvasPointToCenterOfView(savedLastKnownCanvasCenterPoint_);
    }
    void saveLastKnownCanvasCenterPointRelativeToWindow() override;
    void moveLastKnownCanvasCenterPointRelativeToWindowBack() override;
    QPointF canvasLocationInCenterOfScrollView() const;
    bool mouseLocationIsOverCanvas() const;
    // The usable rectangle in this widget's coordinates (where pop-up messages are centred).
    QRectF usableViewRectInWidget() const override { return widgetRectFromViewRect(usableViewRect()); }
    // Schedules the pen position read-out (1/15 s after the latest call).
    void updateCursorLocationWithEvent(const LocatedEvent *event);
    void viewWillStartLiveResize();
    void viewDidEndLiveResize();
    void scrollViewDidSetFrame() override;
    void viewDidScroll() override;
    void scrollViewWillStartLiveResize() override { viewWillStartLiveResize(); }
    void scrollViewDidEndLiveResize() override { viewDidEndLiveResize(); }
    // The rulers follow the scroll position through this call (GVCanvas+Rulers.cpp).
    void updateRulerPositions() override;
    void updateFrame();
    void canvasOriginDidChangeNotification();

    // ---- Zoom ----
    double scale() const override { return scale_; }
    void setScale(double scale) { setScale(scale, false, false); }
    void setScale(double scale, bool forceReset, bool keepFitToWindow = false);
    // Stores the scale and nothing else (drawing off screen).
    void setPScale(double scale) { scale_ = scale; }
    double scaleToFitSize() const;
    double scaleToFitWidthOrHeight(bool width) const;
    void smoothScale(double scale) { smoothScale(scale, false, nullptr); }
    void smoothScale(double scale, bool centerOnFinish, std::function<void()> finishHandler);
    void updateScaleLabel();
    void rememberCenterPointForScaling();
    void forgetCenterPointForScaling() { smoothScaleToCenterPoint_ = QPointF(0, 0); }
    QString scaleFactor() const { return scaleFactor_; }
    void setScaleFactor(const QString &label) { scaleFactor_ = label; }
    bool shouldKeepScaleToFit() const { return shouldKeepScaleToFit_; }
    void setShouldKeepScaleToFit(bool flag) { shouldKeepScaleToFit_ = flag; }
    // The zoom a window opens with fits the picture to the view, at most 100 %; while it is kept the
    // view fits the picture again whenever it changes size (a maximise, a restore, a drag of the
    // window's edge), never beyond 100 %. Any other change of the zoom ends it.
    bool keepsOpeningFit() const { return keepsOpeningFit_; }
    void setKeepsOpeningFit(bool flag) { keepsOpeningFit_ = flag; }
    // The opening fit: the fit to the view, at most 100 %.
    double openingFitScale() const { return std::min(scaleToFitSize(), 1.0); }
    bool inSmoothScale() const { return inSmoothScale_; }
    // The current event as the zoom reads it: Control during a mouse zoom rounds up, a repeated key
    // does not animate. The application's current event unless one is set here (scripts, tests).
    struct ZoomEvent {
        bool isMouse = false;
        Qt::KeyboardModifiers modifiers;
        bool keyRepeat = false;
    };
    void setCurrentEventForZoom(bool isMouseEvent, Qt::KeyboardModifiers modifiers, bool keyRepeat = false);
    void clearCurrentEventForZoom() { zoomEvent_.reset(); }
    ZoomEvent currentZoomEvent() const;

    // ---- Rendering (the raster rendering view) ----
    void setupRenderingView();
    GVCISWView *swView() const { return swView_; }
    void rebuildDrawContext();
    void rebuildDrawingContext() override { rebuildDrawContext(); }
    void viewDidChangeBackingProperties();
    // The same for a given backing scale (the window moved to another screen).
    void viewDidChangeBackingProperties(double backingScale);
    bool drawInCISWView(GVCISWView *view, const QRectF &updateRect) override;
    bool drawInCISWView(GVCISWView *view, const std::vector<QRectF> &updateRects) override;
    void setBackgroundColor(const std::optional<QColor> &color);
    void updateBackdropColorFromPrefs();
    std::optional<QColor> bgColor() const { return bgColor_; }
    // "Software/IO/CPU" or "Software/CG/CPU": the road, the pixel memory, the device (support reports).
    QString renderInfo() const;
    // The renderer as users read it ("Software": the composite is drawn by the processor).
    QString rendererName() const;
    // One line "dr:… evnt:… cnvs: … text" on standard output, and a block of geometry lines.
    void drawLog(const QString &text) const;
    void printDebugInfo(const QString &title) const;
    // The display is always in step with the screen here.
    bool displaySyncEnabled() const { return true; }
    void setDisplaySyncEnabled(bool) {}
    // The software road's colour hook: the screen image unchanged.
    ci::CIImagePtr colorSyncImage(const ci::CIImagePtr &image) const { return image; }
    // The transparency checkerboard the canvas draws under its image (infinite; surface pixels).
    ci::CIImagePtr checkerboardImage();
    // Draws one frame: the update rectangle u (the rendering view's points, y up) into `target`,
    // whose pixel (0, 0) is u's top-left corner and whose size is u × retinaScale. Answers false when
    // nothing was drawn (nothing dirty, no document). A target that holds no frame yet (a new frame
    // image after a show, resize or pixel-ratio change) is drawn with `targetIsBlank` even when
    // nothing is dirty: the cached screen image and blit buffer are shown again.
    bool drawFrame(const QRectF &u, QImage &target, bool targetIsBlank = false);
    // The same frame over several update rectangles (disjoint), the screen image built once.
    bool drawFrame(const std::vector<QRectF> &rects, QImage &target, bool targetIsBlank = false);
    // Lets the document's current layer draw what it shows outside the canvas (a layer's outline past
    // the canvas edge) into the context, clipped to the four strips of the view outside the canvas
    // frame grown by 1. The context's origin is the canvas origin (the view shifted by minus the
    // gutter margin), its unit one frame pixel, y up; the rectangle is the area drawn, in the same
    // coordinates.
    void drawCurrentLayerOutsideCanvasInRect(cg::Context &context, const QRectF &rect);
    // The same frame by the general road: one image recipe rendered by the image engine.
    bool drawFrameGeneral(const QRectF &u, QImage &target);
    // The last step of a frame: what the current layer shows outside the canvas, over the frame.
    void drawOutsideCanvasIntoFrame(const QRectF &u, QImage &target);
    // The frame road the next frame takes: true for the 8-bit road.
    bool frameTakesEightBitRoad() const;
    // True when the running accessory's view image (a sampled preview) is drawn on the 8-bit road.
    bool previewTakesEightBitRoad();
    void setForceGeneralFrameRoad(bool flag) { forceGeneralRoad_ = flag; }
    qint64 drawEventCounter() const { return drawEventCounter_; }
    // The parameters of the pixel grid at the current zoom; alpha negative when none is drawn.
    double pixelGridAlpha() const;

    // ---- Screen image ----
    void setCanvasNeedsDisplayInRect(const QRectF &rect, bool shouldDestroyCache);
    void setCanvasNeedsDisplayInRect(const QRectF &rect) override { setCanvasNeedsDisplayInRect(rect, true); }
    void setCanvasNeedsDisplay();
    // The whole canvas is drawn again (what the layers ask).
    void setNeedsDisplay() override;
    // The views are asked for a frame; only what is dirty is drawn.
    void markViewsForDisplay();
    void setNeedsDisplayInRect(const QRectF &viewRect);
    QRectF canvasDirtyRect() const { return canvasDirtyRect_; }
    // The dirty area as the few rectangles it was marked in (overlapping ones merged, at most
    // MaxDirtyRects); the screen image is drawn again over these alone, so that a change in two
    // places does not redraw everything between them. Their union is canvasDirtyRect().
    const std::vector<QRectF> &canvasDirtyRects() const { return canvasDirtyRects_; }
    static constexpr size_t MaxDirtyRects = 8;
    // Marks what changes on screen when a rectangle shown on the canvas (a selection being dragged
    // out) becomes another: the parts of either that the other does not cover, each grown by
    // `grow` canvas pixels, rather than the union of both.
    void setCanvasNeedsDisplayInChangeOfRect(const QRectF &before, const QRectF &after, double grow);
    ci::CIImagePtr CIImageForScreen();
    ci::CIImagePtr screenImageCache() const { return screenImageCache_; }
    ci::CIImagePtr scaleImageForScreen(const ci::CIImagePtr &image, bool imageScaledAtLayers);
    ci::CIImagePtr CIImageFromFarm();
    ci::CIImagePtr canvasBackground();
    static ci::CIImagePtr standardCanvasBackground();
    // Drops what was drawn for the earlier appearance, tells the window and redraws; also when the
    // palette changes to the other appearance (the application's forced or the desktop's).
    void viewDidChangeEffectiveAppearance();
    void windowWillEnterFullScreen();
    void windowWillExitFullScreen();
    void windowDidExitFullScreen();
    // The blit buffer (the zoomed canvas below 1, the canvas at 1 and above); none before a frame.
    std::shared_ptr<GVImageAccumulator> localBlitAccumulator() const { return localBlitAccumulator_; }
    // The canvas rectangle last copied into the blit buffer, in buffer coordinates.
    QRectF lastBlitRect() const { return lastBlitRect_; }
    // Changed parts of the blit buffer not drawn again yet because the view does not show them (buffer
    // coordinates); they are drawn when they scroll or zoom into view.
    const QRegion &staleBlitPixels() const { return staleBlitPixels_; }
    // The two colours of the checkerboard behind transparent pixels, for the current appearance.
    static QColor checkerboardColor0();
    static QColor checkerboardColor1();
    // The colour behind the image: the user's backdrop colour, the theme's gutter colour, or the
    // full-screen colour.
    QColor backdropColor() const;
    void rebuildRF() override;

    // ---- Overlay content ----
    bool drawSCTMRect(const QRectF &rect, GVCanvasSurface &surface);
    bool drawGuides(const QRectF &rect, GVCanvasSurface &surface);
    QRectF zoomRect() const { return zoomRect_; }
    void setZoomRect(const QRectF &rect) {
        zoomRect_ = rect;
        zoomRectForDrawing_ = rect;
    }
    QColor guidesColor() const { return guidesColor_; }
    void setGuidesColor(const QColor &color) { guidesColor_ = color; }

    // ---- Overlay surface ----
    GVCanvasSurface &HUDSurface();
    GVCanvasSurface &activeLayerSubSurface();
    void resetSurfaceDisplay();
    bool surfaceNeedsDisplay() const { return surfaceUpdateRectInCanvasCoord_.width() > 0; }
    void appendSurfaceNeedsDisplayInCanvasRect(const QRectF &rect) override;
    void appendClearOnNextSurfaceDrawInCanvasRect(const QRectF &rect);
    void commitSurfaceNeedsDisplay();
    void commitSurfaceNeedsDisplayInCanvasWithRect(const QRectF &rect) override;
    void setSurfaceNeedsDisplayInCanvasRect(const QRectF &rect) override;
    void setSurfaceNeedsDisplayInViewRect(const QRectF &rect) override;
    void setSurfaceNeedsDisplay() override;
    void addSurfaceOrnament(const std::shared_ptr<GVCanvasSurfaceOrnament> &ornament);
    void removeSurfaceOrnament(const std::shared_ptr<GVCanvasSurfaceOrnament> &ornament);
    const std::vector<std::shared_ptr<GVCanvasSurfaceOrnament>> &ornaments() const { return ornaments_; }
    void cleanupOrnamentSurfaceRect();
    ci::CIImagePtr compositeSurfaceToScreenImage(const ci::CIImagePtr &screen, const QRectF &dirtyRect,
                                                 QPointF canvasOrigin, QPointF blitFrameOrigin);
    // Redraws the pending overlay area; answers whether the surface then holds anything.
    bool redrawSurfaceForFrame(QPointF canvasOrigin, QPointF blitFrameOrigin);
    QTransform surfaceTransform() const { return QTransform::fromScale(scale_, scale_); }
    QRectF translateSurfaceRectToView(const QRectF &rect) const;
    QRectF translateViewRectToSurface(const QRectF &rect) const;
    QRectF surfaceExtent();
    QRectF surfaceUpdateRectInCanvasCoord() const { return surfaceUpdateRectInCanvasCoord_; }
    QRectF surfaceNextClearRectInCanvasCoord() const { return surfaceNextClearRectInCanvasCoord_; }
    QRectF ornamentCleanupRect() const { return ornamentCleanupRect_; }
    void setOrnamentCleanupRect(const QRectF &rect) { ornamentCleanupRect_ = rect; }
    double surfaceXOffset() const { return surfaceXOffset_; }
    void setSurfaceXOffset(double offset) { surfaceXOffset_ = offset; }
    // A handle drawing refused its arguments; logged at most once per canvas.
    void reportInvalidHandle(const QString &message);

    // ---- Notch ----
    void pushNotchController(QWidget *view);
    void popNotchController();
    void recenterNotch();
    QWidget *currentNotchController() const { return notchView_; }

    // ---- Selection mask layer ----
    std::shared_ptr<GVSelectionMask> selectionMaskLayer() override;
    std::shared_ptr<GVSelectionMask> selectionMaskLayerIfExists() const override {
        return selectionMaskLayer_;
    }
    void setSelectionMaskLayer(const std::shared_ptr<GVSelectionMask> &mask);
    bool hasSelection() const override { return hasSelection_; }
    // The selection mask's bounds; the zero rectangle without a mask.
    QRectF selectionBounds() const override;
    // Undoable; starts the marching ants when set and posts GVCanvasSelectionDidChangeNotification
    // (object: the canvas) when the value changes. Set back by an undo or redo, an empty mask is
    // cleared on the next turn of the main loop.
    void setHasSelection(bool flag);
    bool hideSelection() const override { return hideSelection_; }
    bool inQuickMask() const override { return inQuickMask_; }

    // ---- Plain state ----
    double retinaScale() const override { return retinaScale_; }
    void setRetinaScale(double scale) { retinaScale_ = scale; }
    double backingScaleFactor() const override { return retinaScale_; }
    QPointF canvasGutterMarginInPts() const { return gutter_; }
    void setCanvasGutterMarginInPts(QPointF gutter) {
        gutter_ = gutter;
        toViewTransform_.reset();
    }
    QPointF lastKnownCanvasCenterPoint() const { return lastKnownCanvasCenterPoint_; }
    QPointF savedLastKnownCanvasCenterPoint() const { return savedLastKnownCanvasCenterPoint_; }
    QPointF savedScrollPoint() const { return savedScrollPoint_; }
    QPointF viewWillStartLiveResizeMidpoint() const { return viewWillStartLiveResizeMidpoint_; }
    void setViewWillStartLiveResizeMidpoint(QPointF point) { viewWillStartLiveResizeMidpoint_ = point; }
    bool needsToCenterToResizeMidpointOnTabReveal() const { return needsToCenterOnTabReveal_; }
    void setNeedsToCenterToResizeMidpointOnTabReveal(bool flag) { needsToCenterOnTabReveal_ = flag; }
    QPointF fullScreenCenterPoint() const { return fullScreenCenterPoint_; }
    void setFullScreenCenterPoint(QPointF point) { fullScreenCenterPoint_ = point; }
    QPointF smoothScaleToCenterPoint() const { return smoothScaleToCenterPoint_; }
    void setSmoothScaleToCenterPoint(QPointF point) { smoothScaleToCenterPoint_ = point; }
    QPointF magnifyMouseCanvasLocation() const { return magnifyMouseCanvasLocation_; }
    QPointF lastDrawDownPoint() const { return lastDrawDownPoint_; }
    bool hideCanvasBorder() const { return hideCanvasBorder_; }
    void setHideCanvasBorder(bool flag) { hideCanvasBorder_ = flag; }
    bool isInMouseDown() const override { return inMouseDown_; }
    void setInMouseDown(bool flag) { inMouseDown_ = flag; }
    std::shared_ptr<GVLayer> layerToDrawMaskOnlyOf() const override { return layerToDrawMaskOnlyOf_.lock(); }
    void setLayerToDrawMaskOnlyOf(const std::shared_ptr<GVLayer> &layer) override {
        layerToDrawMaskOnlyOf_ = layer;
    }
    std::shared_ptr<GVRenderFarm> renderFarm() const { return renderFarm_; }
    void setRenderFarm(const std::shared_ptr<GVRenderFarm> &farm) { renderFarm_ = farm; }
    double canvasAngle() const { return canvasAngle_; }
    void setCanvasAngle(double angle) { canvasAngle_ = angle; }

    // ---- Services on the display machinery ----
    // The flattened document's colour at a canvas pixel, in the document's colour space.
    cg::Color compositeColorAtCanvasPoint(QPointF point);
    // Beeps and, unless suppressed, offers to make the current layer visible; true when it did.
    bool layerInvisibleAltert();
    // "autoSelectLayers", inverted while Command (Control here) is held.
    bool shouldAutoSelectLayer() const;
    QRectF trimBounds() { return trimBoundsWithTolerance(0); }
    QRectF trimBoundsWithTolerance(int tolerance);
    bool mouseLocationIsOverAPalette() const;

    // ---- Services the layers ask ----
    // Pop-up messages: kind 1 short, 2 hint, 3 refusal, 4 locked layer. Logged until a message
    // window is installed (setNotificationPresenter).
    void showNotificationWithString(const QString &text, int kind) override;
    using NotificationPresenter = std::function<void(GVCanvas *canvas, const QString &text, int kind)>;
    static void setNotificationPresenter(NotificationPresenter presenter);
    int selectedToolTag() const override;
    bool isMainWindow() const override;
    bool darkAppearance() const override;
    double paletteThumbnailScailingFactor() const override;
    QColor paletteFillColor() const override;
    QColor paletteStrokeColor() const override;
    QRectF updateRectForGuideMove(qint64 from, qint64 to, bool vertical) const override;
    void setPreviewOptions(const QVariantMap &) override { rebuildDrawContext(); }

    // ---- What the layers' move and gradient drags ask (GVCanvas+LayerDrags.cpp) ----
    // The document's snapping object, which leaves out the current layer (what is being dragged).
    std::shared_ptr<GVSnapShapeInterface> snapShape() override;
    bool shouldDisableSnapping() const override;
    bool snapRect(GVSnapShapeInterface &shape, const QRectF &rect, QRectF *snappedBounds) override;
    void clearOrnamentsInCanvas(GVSnapShapeInterface &shape) override;
    void cleanupInCanvas(GVSnapShapeInterface &shape) override;
    void bubbleWindowWithTextOverCursor(const QString &text) override;
    void hideBubbleWindow() override;
    void bubbleWindowWithCanvasLocationOverCursor(QPointF point) override;
    double convertYOffsetToUserCoordinates(double offset) const override;
    QString formatedStringForPixelsToUnit(long pixels) const override;
    void updateCanvasSizeLabel() override;
    void startDragWithLayer(const std::shared_ptr<GVLayer> &layer, const ns::Event &event) override;
    std::shared_ptr<GVGradientConfig> gradientConfig() const override;
    // The last text the layers' drags showed in the bubble (the panel itself stays hidden in tests).
    QString lastLayerBubbleText() const { return lastLayerBubbleText_; }
    // The bubble over the pointer with its options ("leftAlign"), remembered as the last text.
    void bubbleWindowWithTextOverCursor(const QString &text, const QVariantMap &options);

    // ---- Interaction: tracking loops, synthetic events and snapping (GVCanvas+Tracking.cpp) ----
    // Queues a synthetic event of the type for the next tracking call (which returns it whatever its
    // mask) and returns it for the caller to fill in.
    GVEventPtr queEventOfType(quint64 type);
    // The next event of a loop: a queued synthetic event, else the window's next matching event
    // (waiting in steps of the polling interval; never none).
    GVEventPtr nextGVEventMatchingMask(quint64 mask);
    // The same with one wait of one polling interval: none when nothing came.
    GVEventPtr nextGVEventMatchingMaskOnce(quint64 mask);
    // The tracking primitive. Options: 1 floor, 2 no autoscroll, 4 snap, 8 round the point.
    GVEventPtr nextEventMatchingMask(quint64 mask, QPointF *canvasPoint, int options = 0);
    // For loops that must not stall: when no event came within one polling interval, the previous
    // event is worked on again.
    GVEventPtr nextEventMatchingMaskDiscardIfSlow(quint64 mask, const GVEventPtr &previous,
                                                  QPointF *canvasPoint, int options = 0);
    int eventSnapOption() const override;
    QPointF snapPoint(QPointF point) override;
    void cleanupSnapGuides() override;
    std::shared_ptr<GVSnapShape> eventSnapShape() const;
    void dropEventSnapShape();
    std::shared_ptr<GVSnapShapeInterface> newSnapShape() override;
    // ceil(retinaScale × guideSnapTolerance ÷ scale).
    double snapTolerance() const;
    // The frames of the measuring rulers (canvas coordinates), in their controller's order.
    virtual std::vector<QRectF> canvasRulerFrames() const;
    bool autoscroll(const GVEvent &event);
    void mouseDraggedInCanvas(const GVEventPtr &event, QPointF canvasPoint);
    // The polling interval of the loops in seconds (1/60, or 1 ÷ the "eventHZ" preference).
    static double eventHZ();
    static void resetEventHZForTesting();
    GVEventPtr currentGVEvent() const;
    Qt::KeyboardModifiers currentEventModifierFlags() const override;
    bool sendGVEvent(const GVEventPtr &event);
    QPointF canvasLocationFromGVEvent(const GVEvent &event) const;
    // The layers' loops: the tracking primitive with the platform event handed back.
    std::optional<ns::Event> nextTrackingEventMatchingMask(quint64 mask, QPointF *canvasPoint,
                                                           int options) override;
    QPointF canvasPointForEvent(const ns::Event &event) const override;
    // ---- The bitmap tools' services (GVCanvas+LayerToolServices.cpp) ----
    QPointF canvasViewPointForEvent(const ns::Event &event) const override;
    QPointF canvasViewPointForCanvasPoint(QPointF point) const override;
    bool handlingSyntheticMouseDown() const override;
    std::shared_ptr<void> addSurfaceOrnamentWithDrawer(OrnamentDrawer drawer) override;
    void removeSurfaceOrnamentWithToken(const std::shared_ptr<void> &token) override;
    void transformSelection(int sender) override;
    LocatedEvent locatedEvent(const GVEvent &event) const;
    // A point of the window's content (y up from its bottom edge) in this widget's points.
    QPointF widgetPointFromWindowPoint(QPointF windowPoint) const;
    // Control (the Meta key) is held: in the event being tracked or on the keyboard now.
    bool controlKeyDown() const;
    // Deletes forward: the key command the delete key gives (synthetic key code 51 included).
    void deleteForward(const GVEventPtr &event);
    // The on-canvas operation running now, or none.
    std::shared_ptr<GVCanvasAccessory> currentAccessory() const;
    GVCanvasInteraction &interaction() const;

    // ---- Interaction: the mouse-down road (GVCanvas+MouseDown.cpp) ----
    void mouseDown(const GVEventPtr &event);
    void otherMouseDown(const GVEventPtr &event);
    void mouseDownR(const GVEventPtr &event);
    std::shared_ptr<GVAction> actionWithEvent(const GVEventPtr &event, int name);
    std::shared_ptr<GVAction> makeActionWithEvent(const GVEventPtr &event);
    void performAction(const std::shared_ptr<GVAction> &action);
    std::shared_ptr<GVAction> performingAction() const;
    void dispatchAfterMouseDown(std::function<void()> block) override;
    std::shared_ptr<GVLayer> layerToClickThroughUnderPointFromEvent(const GVEventPtr &event);
    bool currentToolCanBeUsedOnInvisibleLayer(const std::shared_ptr<GVLayer> &layer) const;
    bool selectedToolShouldCreateShapeLayer() const;
    void startDragAndDropForEvent(const GVEventPtr &event);
    void grabTheCurrentColorUnderMouseInSelectedLayer(const GVEventPtr &event);
    void resizeBrushByMouseDelta(const GVEventPtr &event, bool soften);
    void cleanupQueuedEvents();
    // The tools' canvas operations: one set for the process (installed by the tools), or this
    // canvas's own (tests).
    static void setSharedToolOperations(const std::shared_ptr<GVCanvasToolOperations> &operations);
    void setToolOperations(const std::shared_ptr<GVCanvasToolOperations> &operations);
    GVCanvasToolOperations &toolOperations() const;
    // The event's modifier flags with the keys held now.
    quint64 modifierFlagsNow(const GVEvent &event) const;
    // The platform event a layer receives for a canvas event (made for synthetic ones).
    ns::Event systemEventFor(const GVEvent &event) const;

    // ---- Interaction: the selection state (GVCanvas+Selection.cpp) ----
    // The mode the keys held now and the selection palette give: 0 new, 1 add (Shift), 2 subtract
    // (Option), 3 intersect (both); 0 without a selection.
    int selectionModeFromKeyboardFlagsAndPalette() const;
    int selectionModeFromKeys(bool shift, bool option) const;
    void clearSelection() override;
    void clearCanvasSelection() override;
    void checkAndClearSelectionIfEmpty();
    // Merges the shape previewed on the mask into it by the mask's mode, as one undo step named by
    // `mode` ("Add Selection", "Subtract Selection", "Intersect Selection", else "Selection").
    void commitBitmapSelectionPreviewWithMode(int mode);
    static QString undoNameForSelectionMode(int mode);
    // The marching ants: a repeating 1/60 s timer that redraws the selection's outline while there
    // is something to animate and stops itself on the first tick with nothing.
    void startSelectionAnimation();
    bool selectionAnimationIsRunning() const { return selectionTimer_ != nullptr; }
    // Reselect: the last cleared selection back, combined by the keys' mode.
    void rememberCurrentSelection();
    void clearLastSelection() { lastSelection_.reset(); }
    const ci::CIImagePtr &lastSelection() const { return lastSelection_; }
    Q_INVOKABLE void reselectAction(QObject *sender = nullptr);
    void toggleHideSelection() { setHideSelection(!hideSelection_); }
    void placeBezierPathOnMask(const cg::Path &path, int mode, bool shouldStroke) override;
    // The selection from an image's alpha (GVCanvas+SelectionFromImage.cpp).
    void setSelectionMaskWithImage(const ci::CIImagePtr &image, int selectionMode) override;
    void placeBezierRectOnMask(const QRectF &rect);
    void toggleQuickMask();
    void setHideSelection(bool flag);
    // The shape a selection tool draws on a shape layer (canvas coordinates; none when none is drawn).
    const std::optional<cg::Path> &movingShapeSelectionPath() const;
    void setMovingShapeSelectionPath(const std::optional<cg::Path> &path);
    // Moves the selection outline by whole pixels (the selected pixels stay).
    void nudgeMarqueByDelta(QPointF delta) override;

    // ---- Interaction: keys and forwarding to layers (GVCanvas+Keys.cpp) ----
    void keyDown(const GVEventPtr &event);
    void keyDownR(const GVEventPtr &event);
    void keyUp(const GVEventPtr &event);
    void rotateWithEvent(const GVEventPtr &event);
    // Selects the Move tool on Escape when "escapeToMoveTool" is on.
    void cancelOperation();
    // The canvas takes no typed text: a beep.
    void insertText(const QString &text);
    // The erase-with-brush key (the grave accent) is held.
    static bool shouldEraseWithBrush();
    // The actions relayed to layers by name: the canvas answers one only when a target layer (the
    // selected layers, else the current one) answers it now ("paste:" never).
    bool relaysActionToLayers(const QString &action) const;
    // The relayed commands over a shape layer's selected graphics (stacking, duplicating, converting,
    // aligning, combining, distributing, the text graphics' underline and font changes).
    static const QStringList &relayedShapeActions();
    // Relays the action to every target layer that answers it (and flips the selection with a
    // flip); beeps and answers false when none does.
    bool forwardActionToLayers(const QString &action);
    bool invokeStringSelectorForLayers(const QString &action);
    std::vector<std::shared_ptr<GVLayer>> layersForForwardedAction() const;

    // ---- Interaction: accessory hand-over, tool and layer changes (GVCanvas+Accessory.cpp) ----
    // Installs the accessory (the old one is cancelled and its undo actions removed); installing one
    // that uses undo is an undo step named after it. The same accessory again only refreshes.
    void setAccessoryWidget(const std::shared_ptr<GVCanvasAccessory> &accessory);
    // Asks the accessory to commit or cancel when saving or when it cannot follow to the layer.
    void askToCommitCurrentAccessory(bool forSave, const std::shared_ptr<GVLayer> &forChangeToLayer) override;
    // The document's crop, perspective crop and free rotation: the tools' accessories installed here
    // (false while the tools have none).
    bool beginCroppingWithFrame(const QRectF &frame) override;
    bool beginPerspectiveCropWithFrame(const QRectF &frame) override;
    bool beginSmartLayerExportSetupForLayer(const std::shared_ptr<GVLayer> &layer) override;
    bool beginFreeRotate() override;
    // The crop accessory running here: its frame, its commit and its removal.
    bool accessoryIsCrop() const override;
    QRectF cropAccessoryFrame() const override;
    void commitCropAccessory() override;
    void removeCropAccessory() override;
    // The tool changed (object: the document or none): Clone and Live text install their accessory.
    void toolDidChange(const void *object);
    void layerSelectionDidChange(const void *object);
    void installInteractionObservers();

    // ---- Interaction: border rulers (GVCanvas+Rulers.cpp) ----
    GVCanvasBorderRuler *horizontalRuler() const;
    GVCanvasBorderRuler *verticalRuler() const;
    bool rulersVisible() const override;
    void layoutRulers();
    // Registers the units for the zoom and gives both rulers the one in force.
    void updateRulerScale();
    void updateRulers() override;
    // Shows or hides the rulers keeping the image point in the middle; a saved file records it in its
    // "com.kestrelloom.Orvia.rulersVisible" attribute.
    void toggleRuler() override;
    void restoreRulersVisibilityFromFile();
    void beginEchoingMoveToRulers(const QRectF &canvasRect) override;
    void continueEchoingMoveToRulers(const QRectF &canvasRect) override;
    void stopEchoingMoveToRulers() override;

    // ---- Interaction: hover, gestures and the wheel (GVCanvas+Hover.cpp) ----
    void mouseMoved(const GVEventPtr &event);
    // The polygon selection's next point: rounded, on 45° with Shift, the first point when it lies
    // within 5 points (backing scale ÷ zoom in canvas units) of it (`closes` then set).
    QPointF polySelectionNextPoint(QPointF location, bool shift, bool *closes) const;
    bool mouseIsInSelection() const;
    bool polySelectionCloses() const;
    // The pen's eraser end selects the eraser; the tip undoes only that swap.
    void tabletProximity(const GVEventPtr &event);
    static void resetTabletSwapForTesting();
    void setTreatAsKeyWindowForTesting(bool flag);
    void smartMagnifyWithEvent(const GVEventPtr &event);
    void magnifyWithEvent(const GVEventPtr &event);
    void swipeWithEvent(double deltaX, double deltaY);
    // A rotation gesture of the degrees: the accessory's, else at least 2° starts the free rotation.
    bool rotateGesture(const GVEventPtr &event, double degrees);
    // Option: zoom by 5 % of the delta (1 within 0.03); answers whether it zoomed.
    bool scrollWheel(const GVEventPtr &event);

    // ---- Interaction: the hover highlight of shape graphics (GVCanvas+Highlight.cpp) ----
    std::shared_ptr<GVGraphicBase> highlightGraphic() const;
    std::shared_ptr<GVLayer> highlightGraphicLayer() const;
    void clearHighlightGraphic() override;
    void setHighlightGraphic(const std::shared_ptr<GVGraphicBase> &graphic,
                             const std::shared_ptr<GVLayer> &layer) override;
    // One handle through GVDrawHandle, into the overlay pass's current context.
    void drawHandleOfType(cg::Context &context, QPointF point, bool highlight, int type, double angle,
                          double alpha, double t) const override;
    // Which shape layer may highlight the graphic under the event (Move and Anchor select only).
    void pickOutShapeLayerGraphicToHighlight(const GVEventPtr &event);
    void setupShapeHighlightForMouseMoved(const GVEventPtr &event, const std::shared_ptr<GVLayer> &layer,
                                          QPointF point);
    bool drawHighlightGraphic(GVCanvasSurface &surface);

    // ---- Interaction: cursor regions (GVCanvas+CursorRegions.cpp) ----
    void addCanvasCursorRect(const QRectF &rect, const ns::CursorPtr &cursor, CursorRectBlock block) override;
    void addCanvasCursorRegion(const QPainterPath &path, const ns::CursorPtr &cursor, CursorRectBlock click,
                               CursorRectBlock enter, CursorRectBlock exit) override;
    void addCanvasCursorPathWithContains(const QPainterPath &path, const ns::CursorPtr &cursor,
                                         std::function<bool(QPointF)> contains) override;
    // A region with a click block under the press runs its block (only the first); true when one ran.
    bool executeCursorRectForEvent(const GVEventPtr &event);
    // Rebuilds the regions now (or, while a press runs, once it is over).
    void resetCursorRects();
    void updateCursorRects() override { resetCursorRects(); }
    // The regions and tool cursor follow the canvas's state; only recorded while suppressed.
    void updateCursors() override;
    void setCurrentCursorForEvent(const GVEventPtr &event);
    void setSuppressCursorUpdates(bool flag);
    struct CursorRegion {
        QRectF rect; // canvas coordinates
        ns::CursorPtr cursor;
        CursorRectBlock block;
        int tag = 0; // 1: a guide's region
        // The region's area when not empty (canvas coordinates); the rectangle otherwise.
        QPainterPath path;
        // Run when the pointer enters the region and, after an enter, when it leaves it.
        CursorRectBlock enterBlock;
        CursorRectBlock exitBlock;
        // Replaces the area test when set: (canvas, event, canvas point) → inside.
        std::function<bool(GVLayerCanvasServices &, const QVariantMap &, QPointF)> containsPointBlock;
        QString name;
        // Between a run of the enter block and the next exit.
        bool inEnterBlock = false;
        bool hasCursorBlock() const { return bool(block); }
        bool hasEnterBlock() const { return bool(enterBlock); }
    };
    // Regions added by area in view points (y up) or canvas coordinates, with a path or a rectangle;
    // the answer is the new region (valid until the next region is added) for its other blocks.
    CursorRegion &addViewCursorPath(const QPainterPath &path, const QRectF &rect, const ns::CursorPtr &cursor,
                                    CursorRectBlock block);
    CursorRegion &addViewCursorRect(const QRectF &rect, const ns::CursorPtr &cursor, CursorRectBlock block);
    CursorRegion &addCanvasCursorPath(const QPainterPath &path, const ns::CursorPtr &cursor,
                                      CursorRectBlock block);
    // A 14 × 14 point square centred on the canvas point (bezier knobs).
    CursorRegion &addCanvasCursorRectForBezierPoint(QPointF point, const ns::CursorPtr &cursor,
                                                    CursorRectBlock block);
    // Enter and exit blocks on the 14 × 14 point square around the canvas point, each called with
    // the user information (the hover bubbles of handles). The region added last takes them when it
    // is that square, so that its cursor stays; otherwise they get a region of their own without a
    // cursor. Options as the platform's tracking options (entered and exited 0x01, key window 0x20).
    using TrackingBlock = std::function<void(const QVariantMap &userInfo)>;
    void addCanvasTrackingRectForBezierPoint(QPointF point, int options, TrackingBlock entered,
                                             TrackingBlock exited, const QVariantMap &userInfo);
    // A cursor-only region over the view rectangle.
    void addCursorRect(const QRectF &viewRect, const ns::CursorPtr &cursor);
    void discardCursorRects();
    // Whether the region holds the canvas point (its contains block, else its path, else its rectangle).
    bool cursorRegionContainsPoint(const CursorRegion &region, QPointF canvasPoint, const GVEventPtr &event);
    // The mouse location outside the event stream, in view points.
    QPointF currentMousePointInView() const;
    // Draws every region's outline in translucent green with its cursor's image into the overlay (the
    // "drawCursorRects" debugging aid); true when it drew.
    bool drawCursorRects(GVCanvasSurface &surface);
    // The arrow-cursor areas over the canvas: the scrollers under the pointer, the palettes shown over
    // the canvas, the window's top strip of the newer layout (GVCanvas+CursorAreas.cpp).
    void addScrollerAndPaletteCursorRegions();
    void addFloatingWindowCursorRegions();
    // What enter, exit and contains blocks receive: canvas location, modifiers and click count.
    QVariantMap regionEventInfo(const GVEventPtr &event, QPointF canvasPoint) const;
    void addGuideCursorRegions();
    // The selected tool's cursor for the modifiers and the canvas's state (GVCanvasToolCursors.cpp).
    GVToolCursor toolCursorForModifiers(quint64 modifierFlags) const;
    bool cursorIsActiveForAGuide(const GVEventPtr &event) const;
    const std::vector<CursorRegion> &cursorRegions() const;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // A pen press starts the same road as a mouse press and keeps its pressure; the tracking loops
    // take the pen's moves and release, so no mouse events are made from them.
    void tabletEvent(QTabletEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class GVCanvasTestAccess;
    void observePreferences();
    void installObservers();
    bool preference(const QString &key, bool fallback = false) const;
    void markViewRectForDisplay(const QRectF &viewRect);
    // The blit buffer's pixels the view shows, whole and grown a little, within `extent`.
    QRect visibleBlitRect(const QRectF &extent) const;
    // Marks for drawing the stale blit pixels that have come into view.
    void revealStaleBlitPixels();
    ci::CIImagePtr frameImageRecipe(const ci::CIImagePtr &screen, const QRectF &u);
    bool drawFrameGeneral(const QRectF &u, QImage &target, const ci::CIImagePtr &screen);
    bool drawFrameEightBit(const QRectF &u, QImage &target);
    // The accessory's sampled preview on the 8-bit road (GVCanvas+SampledPreview.cpp).
    bool drawFrameSampledPreview(const QRectF &u, QImage &target, const GVCanvasSampledPreview &preview);
    bool sampledPreviewRoadIsOpen(const GVCanvasSampledPreview &preview);
    void ensureCheckerboard();
    QImage checkerTile();
    std::shared_ptr<GVImageAccumulator> blitAccumulatorForExtent(const QRectF &extent, bool *fresh);
    void applyTrackingOptions(QPointF location, QPointF *canvasPoint, int options);
    // The Text tool's part of the mouse-down road; true when it took the press.
    bool textToolMouseDown(const GVEventPtr &event, const std::shared_ptr<GVLayer> &current);
    void createShapeLayerForPress(const GVEventPtr &event, int tool);

    // The shared owner of this canvas as the model sees it (document and layers hold it weakly).
    std::shared_ptr<int> alive_;
    GVCanvasWindowInterface *window_ = nullptr;
    QString lastLayerBubbleText_;
    QPointer<GVCanvasScrollView> scrollView_;
    QPointer<GVCISWView> swView_;
    std::weak_ptr<GVDocument> document_;

    // Zoom and placement.
    double scale_ = 1.0;
    double retinaScale_ = 1.0;
    QString scaleFactor_;
    QRectF zoomRect_, zoomRectForDrawing_;
    bool inSmoothScale_ = false;
    QPointF smoothScaleToCenterPoint_;
    bool shouldKeepScaleToFit_ = false;
    bool keepsOpeningFit_ = false;
    std::shared_ptr<bool> smoothScaleCancel_;
    QRectF frame_;
    QSizeF fittedImageSize_;
    QPointF gutter_;
    std::optional<QTransform> toViewTransform_;
    QPointF lastKnownCanvasCenterPoint_, savedLastKnownCanvasCenterPoint_, savedScrollPoint_;
    QPointF viewWillStartLiveResizeMidpoint_, fullScreenCenterPoint_;
    bool needsToCenterOnTabReveal_ = false;
    double lastMagnifyTime_ = 0;
    QPointF magnifyMouseCanvasLocation_;
    std::optional<ZoomEvent> zoomEvent_;

    // Rendering and the screen image.
    qint64 drawEventCounter_ = 0;
    bool forceGeneralRoad_ = false;
    ci::CIImagePtr screenImageCache_;
    QRectF canvasDirtyRect_ = QRectF(0, 0, -1, 0);
    std::vector<QRectF> canvasDirtyRects_;
    std::shared_ptr<GVImageAccumulator> localBlitAccumulator_;
    QRectF lastBlitRect_;
    QRegion staleBlitPixels_;
    bool checkerStillToAdd_ = true;
    bool screenFromBlit_ = false;
    std::shared_ptr<GVCanvasZoomFilter> pixelZoomFilter_;
    // Below 100 %: the filtered reduction of the composite (made on first use).
    std::shared_ptr<ci::CIFilter> screenReduceFilter_;
    std::shared_ptr<ci::CIFilter> backgroundCheckerFilter_;
    QImage checkerTile_;
    std::optional<QColor> bgColor_;
    ci::CIImagePtr backgroundColorImage_;
    std::shared_ptr<GVRenderFarm> renderFarm_;
    std::weak_ptr<GVLayer> layerToDrawMaskOnlyOf_;

    // Overlay.
    std::unique_ptr<GVCanvasSurface> hudSurface_, activeLayerSubSurface_;
    std::vector<std::shared_ptr<GVCanvasSurfaceOrnament>> ornaments_;
    // The press the mouse-down road is handling (the bitmap tools ask whether it is synthetic).
    GVEventPtr pressBeingHandled_;
    QRectF ornamentCleanupRect_;
    QRectF surfaceUpdateRectInCanvasCoord_ = QRectF(0, 0, -1, 0);
    QRectF surfaceNextClearRectInCanvasCoord_ = QRectF(0, 0, -1, 0);
    double surfaceXOffset_ = 0;
    QColor guidesColor_;
    bool hideCanvasBorder_ = false;
    // The appearance last drawn for: dark or light.
    bool drawnForDarkAppearance_ = false;
    bool reportedInvalidHandle_ = false;
    QPointer<QWidget> notchView_;

    // Selection.
    std::shared_ptr<GVSelectionMask> selectionMaskLayer_;
    bool hasSelection_ = false;
    bool hideSelection_ = false;
    QTimer *selectionTimer_ = nullptr;
    ci::CIImagePtr lastSelection_;
    bool inQuickMask_ = false;
    QPointF lastDrawDownPoint_;
    bool inMouseDown_ = false;
    double canvasAngle_ = 0;

    // Interaction state (tracking, accessory, cursor regions), made on first use.
    mutable std::shared_ptr<GVCanvasInteraction> interaction_;

    // Observers.
    std::vector<ns::ObserverToken> observerTokens_;
    std::vector<ns::ScopedObserver> notificationObservers_;
    std::vector<ns::ScopedObserver> documentObservers_;

    // ---- Context menu and commands (GVCanvas+ContextMenu.cpp) ----
public:
    // Adapts `baseMenu` (reused between openings) for a click at the canvas point: backdrop presets,
    // the new-guide point, a guide's "Delete Guide", the selection items, the layers and the flips.
    // Control with Command or Option gives no menu (nullptr).
    ns::Menu *menuForEvent(ns::Menu *baseMenu, QPointF canvasPoint, Qt::KeyboardModifiers modifiers);
    // The "Ruler Stuff" menu for a measuring ruler under the point (a child of the base menu):
    // "Assign Drawing Scale" (inches and centimetres only) and "Delete Ruler".
    ns::Menu *rulerMenuForRuler(ns::Menu *baseMenu, const std::shared_ptr<GVSurfaceRuler> &ruler,
                                QPointF canvasPoint);
    // Whether a scale-and-rotate transform runs (its flips lead the menu) and the object its flip
    // items go to; empty until the accessories exist.
    static std::function<QObject *(GVCanvas *)> &scaleAndRotateAccessoryHook();
    // The backdrop preset of a menu item: a white level, or none for the default.
    void changeBackgroundColorToPresetAction(const QVariant &whiteLevel);
    // The text of an undo (or redo) notification for the action name; one time in ten (the random
    // number divisible by 10) a playful line leads, unless "disableUndoWhimsy".
    static QString undoNotificationText(bool undo, const QString &actionName, quint32 random);
    // The random source of the notifications (tests seed their own).
    static std::function<quint32()> &undoNotificationRandomSource();
    void undoChangeNotification(bool undo, const QString &actionName);
    // Opens the eyedropper loupe (or closes it unless only Option, or Shift and Option, are held).
    void showColorPickerWithEvent(const ns::Event *event, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void hideColorPicker();

    // ---- Drops (GVCanvas+Drops.cpp) ----
public:
    // Accepts drags (colours, files, layers, images, gradients).
    void registerForDraggedTypes();
    // The first type the pasteboard offers in the order of dragging and of dropping; empty when none.
    static QString firstDragType(const ns::Pasteboard &pasteboard);
    static QString firstDropType(const ns::Pasteboard &pasteboard);
    // Whether a drag of the pasteboard over the canvas point is accepted (as a copy).
    bool dragOperationForPasteboard(const ns::Pasteboard &pasteboard, QPointF canvasPoint) const;
    // Performs the drop at the canvas point. `fromLayer`: the drag came from a layers list and the
    // point is where its image was released (not centred on it).
    void concludeDrop(const ns::Pasteboard &pasteboard, QPointF canvasPoint, bool fromLayer);
    // What drops reach in later parts of the program: drawing a gradient across a bitmap layer
    // (the gradient's dictionary, start, end and radius in canvas pixels) and opening a file as a
    // document (brush sets).
    struct DropHooks {
        std::function<void(GVCanvas *, const QVariantMap &, QPointF, QPointF, double)> drawGradient;
        std::function<void(const QString &)> openDocument;
        // The graphics of shape layers (made by their subsystem): the current shape layer's graphic
        // under a canvas point (none without one), its bounds in its own coordinates, its colour
        // (the stroke when the stroke well is active) and its gradient (start, end and radius in its
        // own coordinates); a new layer's graphics from the pasteboard.
        std::function<std::shared_ptr<void>(GVCanvas *, QPointF)> graphicUnderPoint;
        std::function<QRectF(const std::shared_ptr<void> &)> graphicBounds;
        std::function<void(const std::shared_ptr<void> &, const QColor &, bool stroke)> setGraphicColor;
        std::function<void(const std::shared_ptr<void> &, const QVariantMap &, QPointF, QPointF, double)>
            setGraphicGradient;
        std::function<bool()> strokeIsActiveColorWell;
        std::function<void(const std::shared_ptr<GVLayer> &, const ns::Pasteboard &)> pasteGraphics;
    };
    static DropHooks &dropHooks();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // ---- Selection commands (GVCanvas+SelectionCommands.cpp) ----
public:
    // The width : height of a ratio tag 1 … 10; an empty size for any other tag.
    static QSizeF ratioForConstrainTag(int tag);
    // The largest centred rectangle of the ratio inside the canvas, in whole pixels.
    static QRectF ratioSelectionRect(QSizeF canvasSize, QSizeF ratio);
    // The mode a new shape combines with: Shift and Option 3 (intersect), Shift 1 (add), Option 2
    // (subtract), else the palette's mode; always 0 without a selection.
    int selectionModeForModifiers(Qt::KeyboardModifiers modifiers, int paletteMode = 0) const;
    // A fixed-ratio selection by the tag; an unknown tag logs, beeps and changes nothing.
    void constrainSelection(int tag, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void makeSelectionToRatio(QSizeF ratio, int selectionMode);
    // A rectangle or path placed on the selection mask in the mode (0 replaces).
    void placeBezierPathOnMaskInMode(const cg::Path &path, int selectionMode);
    // Inverts the selection; without one nothing happens here (graphic selections invert in their
    // shape layer).
    void invertSelection();
    // The selection mask as TIFF on the clipboard; without a selection beeps and logs.
    void copySelectionMaskToClipboardAction();
    // The outline of the selected pixels (every contour, pixel edges exactly) in canvas coordinates;
    // none without a selection.
    std::optional<cg::Path> bezierPathFromBitmapSelection();
    // Undoable memories of the last selection drag start and drawing mouse-down.
    void setLastSelectionPoint(QPointF point);
    QPointF lastSelectionPoint() const { return lastSelectionPoint_; }
    void setLastDrawDownPoint(QPointF point);

private:
    QPointF lastSelectionPoint_;

    // ---- Measuring rulers (GVCanvas+SurfaceRulers.cpp) ----
public:
    // The document's measuring rulers, made on first use.
    GVSurfaceRulerController &rulerController();
    GVSurfaceRulerController *rulerControllerIfExists() const { return rulerController_.get(); }
    void readMeasuringRulersFromDatabase(KLDatabase &database) override;
    bool writeMeasuringRulersToDatabase(KLDatabase &database) override;
    // The document moved its canvas (anchored resize) or turned its image: the rulers follow.
    void rulerOffsetBy(QPointF offset) override;
    void rulerRotate(double degrees) override;

private:
    std::shared_ptr<GVSurfaceRulerController> rulerController_;

    // ---- Accessory commands (GVCanvas+AccessoryCommands.cpp) ----
public:
    // Starts stroking the selection on the current bitmap layer.
    Q_INVOKABLE void strokeSelection(QObject *sender = nullptr);
    // Starts offsetting the current bitmap layer.
    Q_INVOKABLE void beginLayerOffset(QObject *sender = nullptr);
    Q_INVOKABLE void showDataMergePalette(QObject *sender = nullptr);
    // Scale and rotate of the selection mask itself; with a press it tracks the handle at once.
    void beginResizingSelectionWithHandle(int handle, const GVEventPtr &event);
    // Scale and rotate of the selected bitmap layers.
    void beginResizingLayersWithHandle(int handle, const GVEventPtr &event);
    // The same from the selection's handles (a click block's press).
    void beginResizingLayersWithHandle(int handle, const QVariantMap &event) override;
    void beginResizingSelectionWithHandle(int handle, const QVariantMap &event) override;
    // The transform of the sender's kind (its tag: 1 perspective, 2 scale and rotate; 2 without one).
    Q_INVOKABLE void transformSelection(QObject *sender = nullptr);
    static int transformKindForSender(QObject *sender);
    // The transform of every selected bitmap layer together (kind 2), else of the current layer.
    void multiLayerTransformSelection(int kind, int handle, const GVEventPtr &event);
    // The transform of the current layer.
    void transformSelection(int kind, int handle, const GVEventPtr &event);
    void commitCurrentAccessoryWidget();
    void cancelCurrentAccessoryWidget();
    // Asks the running accessory to end before the action; true (also without an accessory) when the
    // action may go on. Stored through `shouldContinue` when given.
    bool endCurrentAccessoryWidgetForAction(const QString &action, bool *shouldContinue = nullptr);

    // ---- Small commands (GVCanvas+Commands.cpp) ----
    // A modifier key went down or up: cursors, the first selected layer, the accessory, the loupe
    // (Option alone with a painting tool) and the selection palette's mode.
    void flagsChanged(const GVEventPtr &event);
    // The colour picker sets the backdrop colour (and stores it).
    Q_INVOKABLE void changeBackgroundColorAction(QObject *sender = nullptr);
    // The overlay surface as a TIFF image on the clipboard.
    Q_INVOKABLE void copySurfaceToClipboardAction(QObject *sender = nullptr);
    // Zooms out from 1 towards 0.2 over two seconds.
    void scaleDownSlowly();
    // Selects the model-based fill tool.
    Q_INVOKABLE void fsdebug(QObject *sender = nullptr);
    // Writes the flattened image to the support folder ("Desktop Picture A.png" and "…B.png" in
    // turn) and makes it the desktop picture; false (logged) when the desktop cannot be set.
    Q_INVOKABLE bool useAsDesktopPictureAction(QObject *sender = nullptr);
    // The argument arrays that set the picture on the desktop named by XDG_CURRENT_DESKTOP; none
    // where the desktop has no setting Orvia knows.
    static std::vector<QStringList> desktopPictureCommands(const QString &desktop, const QString &path);
    // Runs the desktop's commands instead of starting them (tests).
    static std::function<void(const QStringList &)> &desktopCommandRunner();

    // ---- Selections from layers, select all (GVCanvas+SelectionFromLayer.cpp) ----
    // Painting is clipped to the selection: a selection exists and quick mask is off.
    bool shouldRestrictToSelection() const override { return !inQuickMask_ && hasSelection_; }

    // ---- Menu validation and processing commands (GVCanvas+MenuValidation.cpp) ----
    // Enables, disables and retitles the selection, transform and processing commands with the
    // running accessory in mind (the canvas is in every document window's responder chain).
    bool validateMenuItem(ns::MenuItem *item) override;
    // Selects everything of the current layer (or its mask) and deletes it; a graphic being edited
    // ends its editing.
    Q_INVOKABLE void deleteAll(QObject *sender = nullptr);
    // The shape layer a processor works on: the current one, or a new one holding its selected
    // graphics when only some are selected, or a new shape layer when there is none.
    std::shared_ptr<GVLayer> getShapeLayerForProcessing();
    std::shared_ptr<GVLayer> shapeLayerForProcessing() override { return getShapeLayerForProcessing(); }
    // Applies the processor named by the menu item's represented object to that shape layer.
    Q_INVOKABLE void callProcessFilter(QObject *sender = nullptr);
    // Format > Text Styles: the style file the item names applied to the current shape layer's text.
    Q_INVOKABLE void textStyleAction(QObject *sender = nullptr);
    // What the canvas asks of shape layers, shape processors and the segmentation model, through hooks
    // their folders install; until then the neutral answers: no graphics, no processors, no model.
    struct ProcessingHooks {
        std::function<int(GVLayer &)> selectedGraphicCount;
        std::function<bool(GVLayer &)> allGraphicsSelected;
        std::function<bool(GVLayer &)> someSelectedGraphicHasNaturalSize;
        // The title the layer gives an item of the action over its selection; empty keeps the item's.
        std::function<QString(GVLayer &, const QString &action)> menuItemTitle;
        // The check mark the layer gives an item of the action: 1 on, 0 off, -1 keeps the item's.
        std::function<int(GVLayer &, const QString &action)> menuItemState;
        // A text style file (its path) applied to the layer's selected text.
        std::function<void(GVLayer &, const QString &path)> applyTextStyleFile;
        std::function<std::shared_ptr<GVLayer>(GVDocument &)> newShapeLayerFromSelectionShouldCut;
        std::function<std::shared_ptr<GVLayer>(GVDocument &)> addNewShapeLayer;
        std::function<bool(const QVariant &processor)> isShapeCreatorProcessor;
        std::function<bool(const QVariant &processor, ns::MenuItem *item, GVLayer &layer)>
            validateProcessorItem;
        std::function<void(GVLayer &layer, const QVariant &processor)> applyProcessor;
        std::function<void(GVLayer &layer)> showProcessorPalette;
        std::function<void(GVLayer &layer)> endGraphicEditing;
        std::function<bool()> hasImageSegmentModel;
    };
    static ProcessingHooks &processingHooks();
    Q_INVOKABLE void makeSelectionFromLayer(QObject *sender = nullptr);
    // The selection from the layer's visible pixels with their alpha (a mask layer's grey levels),
    // combined with the selection by the keys' mode.
    void makeSelectionMaskFromLayer(const std::shared_ptr<GVLayer> &layer);
    Q_INVOKABLE void selectSubjectFromCurrentBitmapLayer(QObject *sender = nullptr);
    void makeSubjectSelectionFromLayer(const std::shared_ptr<GVBitmapLayer> &layer);
    Q_INVOKABLE void makeNewLayerFromSubjectAction(QObject *sender = nullptr);
    void makeNewLayerFromSubjectOnLayer(const std::shared_ptr<GVBitmapLayer> &layer);
    // The subject mask of a layer (grey, white the subject), computed by the model-based tools; the
    // handler gets the mask or the failure. Answers false when there is no model (the hook then
    // offers to fetch it) or no hook is installed: the command ends there.
    using SubjectMaskHook = std::function<bool(const std::shared_ptr<GVBitmapLayer> &, const QString &title,
                                               std::function<void(const ci::CIImagePtr &mask, bool failed)>)>;
    static SubjectMaskHook &subjectMaskHook();
    // The accessory's, the crop tool's (a crop of the canvas), the one selected layer's, or the
    // whole canvas on the mask.
    Q_INVOKABLE void selectAll(QObject *sender = nullptr);

    // ---- The selection into shapes (GVCanvas+ConvertToShapes.cpp) ----
    // The traced selection as one bezier graphic of a new shape layer; false when nothing traced.
    bool convertBitmapSelectionToContouredShapeLayer();
    // The vector selection's separate sub-paths as graphics of the current shape layer (or a new
    // one); a pixel selection is traced into a new shape layer.
    Q_INVOKABLE void convertSelectionToShape(QObject *sender = nullptr);
    // Adds a path (canvas coordinates) as a bezier graphic to a shape layer (the shape layers
    // install it).
    static std::function<void(const std::shared_ptr<GVLayer> &, const cg::Path &)> &addBezierPathHook();
};
