/*
 * Picks the spot that clone strokes copy from, lets its marker be dragged, and hands painting
 * presses to the current bitmap layer. The source layer, source place and destination place live
 * in the shared GVCloneSource, so what is picked here is seen wherever that object is read. Mouse
 * handlers record pointer positions in canvas pixels and mark the touched areas for redraw;
 * drawRect later reads those positions and multiplies them by the view's scale. A press sets a new
 * source, paints, or drags the marker, and a source that was set or moved drops the old
 * destination, so the offset between the two starts afresh.
 */
#include "tools/GVCloneAccessory.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCanvasToolCursors.h"
#include "cg/BitmapFormat.h"
#include "cg/ColorSpace.h"
#include "ci/CIContext.h"
#include "document/GVDocument.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/GVRotation.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Cursor.h"
#include "ns/Event.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"
#include "tools/GVCloneSource.h"

#include <QDateTime>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// The "alone" tests below compare only these four bits, so any other flag set in an event does not
// stop a key from counting as held alone.
constexpr quint64 kModifierMask = ns::Event::ShiftKeyMask | ns::Event::ControlKeyMask |
                                  ns::Event::OptionKeyMask | ns::Event::CommandKeyMask;

// Rounds towards minus infinity, so a point names the pixel that contains it on both sides of
// zero: 2.7 gives 2 and -0.3 gives -1.
QPointF floored(QPointF p) {
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
QPointF rounded(QPointF p) {
    return QPointF(std::round(p.x()), std::round(p.y()));
}

// The rectangle with its origin floored and its far edge raised to whole pixels.
QRectF integral(const QRectF &r) {
    // QRectF calls its smaller y top(), which is the lower edge here because canvas y grows
    // upwards. An x of 1.2 with width 2 becomes 1 with width 3, since the right edge 3.2 is raised
    // to 4.
    const double left = std::floor(r.left()), bottom = std::floor(r.top());
    return QRectF(left, bottom, std::ceil(r.right()) - left, std::ceil(r.bottom()) - bottom);
}

QRectF squareAround(QPointF centre, double side) {
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

bool optionAlone(quint64 flags) {
    return (flags & kModifierMask) == ns::Event::OptionKeyMask;
}

bool shiftAlone(quint64 flags) {
    return (flags & kModifierMask) == ns::Event::ShiftKeyMask;
}

// The modifier keys held now, as event flags.
quint64 flagsNow() {
    // Drawing and preview sampling have no event to ask, so they read the keyboard itself; the
    // result is built with event flag bits so that optionAlone and shiftAlone work on it too.
    quint64 flags = 0;
    if (KLEventAdditions::shiftKeyDown()) flags |= ns::Event::ShiftKeyMask;
    if (KLEventAdditions::optionKeyDown()) flags |= ns::Event::OptionKeyMask;
    if (KLEventAdditions::commandKeyDown()) flags |= ns::Event::CommandKeyMask;
    if (KLEventAdditions::controlKeyDown()) flags |= ns::Event::ControlKeyMask;
    return flags;
}

bool hideCloneSourceWidget() {
    return ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("hideCloneSourceWidget"));
}

double now() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// A horizontal and a vertical line through the centre, each reaching `reach` from it.
QPainterPath crossAt(QPointF centre, double reach) {
    QPainterPath cross;
    // The second moveTo starts a new subpath; a lineTo in its place would stroke a diagonal
    // between the two arms.
    cross.moveTo(centre.x() - reach, centre.y());
    cross.lineTo(centre.x() + reach, centre.y());
    cross.moveTo(centre.x(), centre.y() - reach);
    cross.lineTo(centre.x(), centre.y() + reach);
    return cross;
}

} // namespace

GVCloneBrushHooks &GVCloneBrushHooks::shared() {
    // Built on first use and then the same object for every caller. A hook may be left empty, so
    // each is tested before it is called.
    static GVCloneBrushHooks hooks;
    return hooks;
}

std::shared_ptr<GVCloneAccessory> GVCloneAccessory::initWithLayer(const std::shared_ptr<GVLayer> &layer,
                                                                  GVCanvas *canvas) {
    std::shared_ptr<GVCloneAccessory> accessory(new GVCloneAccessory);
    // The qualified name matters: a plain initWithLayer here would find this class's own static
    // function and recurse without end.
    accessory->GVCanvasAccessoryBase::initWithLayer(layer, canvas);
    GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    // Without a source yet the marker waits at the middle of the canvas.
    if (!clone.hasSourceLocation())
        if (auto document = accessory->document()) clone.setSourceLocation(document->canvasBounds().center());
    accessory->setUsesUndo(false);
    accessory->setProvidesLayerPreview(false);
    // The observers hold the accessory weakly: they do not prolong its life, and a call that comes
    // after its end finds nothing to lock and does nothing.
    std::weak_ptr<GVCanvasAccessory> weak = accessory;
    if (GVCloneBrushHooks::shared().observeBrushSize)
        accessory->brushSizeObservation_ = GVCloneBrushHooks::shared().observeBrushSize([weak] {
            if (auto a = std::static_pointer_cast<GVCloneAccessory>(weak.lock())) a->updateBrushInSurface();
        });
    // Showing or hiding the marker redraws at once.
    accessory->hideWidgetObservation_ = ns::UserDefaults::standardUserDefaults().addObserverForKey(
        QStringLiteral("hideCloneSourceWidget"), [weak](const QVariant &, const QVariant &) {
            auto a = std::static_pointer_cast<GVCloneAccessory>(weak.lock());
            if (a && a->canvas()) a->canvas()->setSurfaceNeedsDisplay();
        });
    accessory->updateBrushInSurface();
    return accessory;
}

GVCloneAccessory::~GVCloneAccessory() {
    // Repeats the removals of cancelOperationWithSender for an accessory that is destroyed without
    // being cancelled. The notification centre knows it by its address, which must not stay
    // registered after this.
    QObject::disconnect(brushSizeObservation_);
    ns::UserDefaults::standardUserDefaults().removeObserver(hideWidgetObservation_);
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

QString GVCloneAccessory::localizedName() const {
    return KLLocalizedString("Clone");
}

double GVCloneAccessory::brushSize() const {
    const auto &hooks = GVCloneBrushHooks::shared();
    // Without a hook, or with a size that is zero, negative or not finite, the brush counts as 40
    // pixels, so the rectangles and radii derived from it are always finite and positive.
    const double size = hooks.brushSize ? hooks.brushSize() : 40;
    return std::isfinite(size) && size > 0 ? size : 40;
}

std::shared_ptr<GVLayer> GVCloneAccessory::currentLayer() const {
    auto document = this->document();
    return document ? document->currentLayer() : nullptr;
}

bool GVCloneAccessory::sourceIsCurrentLayer() const {
    // The null test comes first so that a missing source and a missing current layer do not
    // compare as equal.
    auto source = GVCloneSource::sharedCloneSource().sourceLayer();
    return source && source == currentLayer();
}

bool GVCloneAccessory::hidesMarker() const {
    return hideCloneSourceWidget();
}

QRectF GVCloneAccessory::canvasHudRect() const {
    // With brush size 40 and the source at (100, 100), the square runs from 80 to 120 on each axis
    // and the result from 69 to 131.
    const double s = brushSize();
    return integral(
        squareAround(GVCloneSource::sharedCloneSource().sourceLocation(), s).adjusted(-11, -11, 11, 11));
}

QRectF GVCloneAccessory::canvasDabRect() const {
    return integral(squareAround(lastMouseMovedLocation_, brushSize()).adjusted(-10, -10, 10, 10));
}

QPointF GVCloneAccessory::crosshairPointForPoint(QPointF canvasPoint) const {
    const GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    // Adds the stroke's fixed offset to the pointer's pixel. With source (100, 100) and
    // destination (300, 200), a pointer at (310.6, 205.2) is floored to (310, 205) and gives (110,
    // 105). Until a destination is set, the place of the last press stands in for it.
    QPointF point = floored(canvasPoint);
    point += clone.hasDestLocation() ? clone.sourceLocation() - clone.destLocation()
                                     : clone.sourceLocation() - lastMouseDownLocation_;
    if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(currentLayer())) {
        // Only negative components count: a delta of (-5, 3) moves the crosshair 5 to the right
        // and leaves y alone.
        const QPointF delta = bitmap->drawDelta();
        if (delta.x() < 0) point.rx() += -delta.x();
        if (delta.y() < 0) point.ry() += -delta.y();
    }
    return point;
}

QRectF GVCloneAccessory::drawingCrosshairRect() const {
    const double h = canvas() ? canvas()->retinaScale() : 1;
    // The square's centre is the crosshair's centre, which drawCloneDrawingHud reads back from it;
    // the rectangle is in canvas pixels.
    return squareAround(crosshairPointForPoint(lastEventPoint_), 16 * h);
}

bool GVCloneAccessory::pointIsOnMarker(QPointF canvasPoint) const {
    // The edge counts as inside: with brush size 40 and the source at (100, 100), a press at (112,
    // 116) is exactly 20 away and hits. Which layer the source belongs to is not looked at, so
    // callers check that themselves.
    const QPointF d = floored(canvasPoint) - GVCloneSource::sharedCloneSource().sourceLocation();
    return std::hypot(d.x(), d.y()) <= brushSize() / 2;
}

QPointF GVCloneAccessory::previewSamplePoint() const {
    const GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    // Before a first stroke from this source, or while Shift alone is held, the preview shows the
    // source spot itself. Afterwards it keeps the stroke's offset: source (100, 100), destination
    // (300, 200) and pointer (320, 210) sample at (120, 110).
    if (!hasDrawnCloneSource_ || shiftAlone(flagsNow())) return clone.sourceLocation();
    return lastMouseMovedLocation_ + (clone.sourceLocation() - clone.destLocation());
}

void GVCloneAccessory::updateBrushInSurface() {
    setSurfaceNeedsDisplayInRect(canvasDabRect().united(canvasHudRect()));
    // The marker as last drawn may have been larger or elsewhere. After the brush shrinks from 60
    // to 40, the new rectangles alone would leave the old ring's edge on screen.
    if (!lastBrushDrawnRect_.isEmpty()) setSurfaceNeedsDisplayInRect(lastBrushDrawnRect_);
}

// ---- Life ----

void GVCloneAccessory::wasPutInCanvas(GVCanvas *view) {
    GVCanvasAccessoryBase::wasPutInCanvas(view);
    saveCurrentToolTag();
    // Without an event this records no position; it only marks the brush square for redraw, and
    // only if there is a source place or a finished stroke.
    mouseMoved(nullptr, view);
    auto &centre = ns::NotificationCenter::defaultCenter();
    // Both observers are registered under this object, so a single removeObserver(this) drops them
    // together.
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    // A source made in another window moves the marker here too; a layer change may show or hide it.
    centre.addObserver(this, NewSourceWasMadeNotification, nullptr, [weak](const ns::Notification &note) {
        auto a = std::static_pointer_cast<GVCloneAccessory>(weak.lock());
        if (a && note.object() != a.get() && a->canvas()) a->canvas()->setSurfaceNeedsDisplay();
    });
    centre.addObserver(this, GVDocumentActiveLayerChangedNotification, nullptr,
                       [weak](const ns::Notification &) {
                           auto a = std::static_pointer_cast<GVCloneAccessory>(weak.lock());
                           if (a && a->canvas()) a->canvas()->setSurfaceNeedsDisplay();
                       });
}

void GVCloneAccessory::cancelOperationWithSender(const void *sender) {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    QObject::disconnect(brushSizeObservation_);
    ns::UserDefaults::standardUserDefaults().removeObserver(hideWidgetObservation_);
    // Leaves an empty token, so that the destructor does not present the removed observation a
    // second time.
    hideWidgetObservation_ = {};
    GVCloneAccessory::updateBrushInSurface();
    GVCanvasAccessoryBase::cancelOperationWithSender(sender);
}

// ---- Events ----

void GVCloneAccessory::mouseDown(const GVEventPtr &event, GVCanvas *view) {
    if (!event || !view) return;
    // A new source refreshes the option palettes through the tool notification, on which the canvas
    // installs a fresh accessory: this one lives to the end of its press.
    const std::shared_ptr<GVCanvasAccessory> self = shared_from_this();
    GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    const QPointF point = floored(view->canvasLocationFromGVEvent(*event));
    // Recorded before the kind of press is decided, because crosshairPointForPoint measures from
    // it as long as no destination is set.
    lastMouseDownLocation_ = point;
    lastEventPoint_ = point;
    const quint64 flags = event->modifierFlags();
    auto current = currentLayer();
    // Judged against the source as it stood before the press, since the branch below may replace
    // it.
    const bool inside = sourceIsCurrentLayer() && pointIsOnMarker(point);
    // A new source: Alt alone, or none yet. The marker can be dragged on from the press.
    if (optionAlone(flags) || !clone.sourceLayer()) {
        // Marks the marker's old area and must run before the location changes; the new area is
        // marked by beginMovingCloneSource.
        updateBrushInSurface();
        clone.setSourceLocation(point);
        clone.setSourceLayer(current);
        // Posted once both location and layer are set, so that observers read a complete source.
        ns::NotificationCenter::defaultCenter().postNotificationName(NewSourceWasMadeNotification, this);
        beginMovingCloneSource(view, event);
        return;
    }
    // Painting: off the marker (or with the marker hidden), through the bitmap layer's clone entry.
    if (hidesMarker() || !inside) {
        // A press on a layer without pixels, such as a group or a shape, ends here and changes no
        // painting state.
        if (!current || !current->isBitmap()) return;
        // Raised only around the layer's handling of the press, so that redraws during it take
        // drawRect's short path, with the crosshair but neither marker nor preview.
        isDrawingWithCloneBrush_ = true;
        updateBrushInSurface();
        QPointer<GVCanvas> guard(view);
        current->mouseDown(view->systemEventFor(*event), *view);
        // The canvas may be destroyed while the layer handles the press, and after that the view
        // pointer must not be touched.
        if (!guard) return;
        // mouseDragged has moved lastEventPoint_ along with the stroke, so the preview returns
        // where the pointer now is and not where the press began.
        lastMouseMovedLocation_ = rounded(lastEventPoint_);
        isDrawingWithCloneBrush_ = false;
        // From here on previewSamplePoint keeps the offset between source and destination and no
        // longer shows the source spot.
        hasDrawnCloneSource_ = true;
        // The stroke's redraws showed only the crosshair: the whole overlay is drawn again once.
        view->setSurfaceNeedsDisplay();
        return;
    }
    beginMovingCloneSource(view, event);
}

void GVCloneAccessory::beginMovingCloneSource(GVCanvas *view, const GVEventPtr &event) {
    GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    // The pushed hand needs exactly one pop, so no path may return between here and the pop below.
    auto closedHand = std::make_shared<ns::Cursor>(QCursor(Qt::ClosedHandCursor));
    closedHand->push();
    // Dragging the marker also binds the source to the layer that is current now.
    clone.setSourceLayer(currentLayer());
    const QPointF start = floored(view->canvasLocationFromGVEvent(*event));
    lastMouseDownLocation_ = start;
    isManipulatingLocation_ = true;
    isManipulatingTimestamp_ = now();
    // The drag adds the pointer's travel to this origin, so a marker grabbed off-centre does not
    // jump. From origin (100, 100) and start (105, 98), a pointer at (125, 108) puts the source at
    // (120, 110).
    const QPointF origin = clone.sourceLocation();
    QPointer<GVCanvas> guard(view);
    // Key changes are taken as well, so pressing or releasing Shift re-applies or drops the line
    // snapping without waiting for the mouse to move.
    const quint64 mask = ns::Event::maskForType(ns::Event::LeftMouseUp) |
                         ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                         ns::Event::maskForType(ns::Event::FlagsChanged);
    GVEventPtr last;
    // In a synthetic press no events are taken and the source stays where it is, but all the
    // closing steps below still run.
    if (!view->handlingSyntheticMouseDown()) {
        while (guard) {
            QPointF point;
            const GVEventPtr next = guard->nextEventMatchingMask(mask, &point, 1);
            // Running out of events ends the drag like a release and keeps the place reached so
            // far.
            if (!next) break;
            last = next;
            if (next->modifierFlags() & ns::Event::ShiftKeyMask) point = GVSnapLine(start, point);
            // Called before and after the location changes, so that both the marker's old place
            // and its new one are repainted.
            updateBrushInSurface();
            clone.setSourceLocation(origin + (point - start));
            lastEventPoint_ = point;
            updateBrushInSurface();
            if (next->type() == ns::Event::LeftMouseUp) break;
        }
    }
    // The flag and the cursor are restored before the canvas is checked, so the cursor stack stays
    // balanced even if the canvas went away during the drag.
    isManipulatingLocation_ = false;
    ns::Cursor::pop();
    if (!guard) return;
    // The marker shrinks while it is dragged; this repaints it at full size now that the flag is
    // down.
    updateBrushInSurface();
    // Brings the pointer position and the on-marker flag up to the last event; if the loop took
    // none, it only marks the brush square.
    mouseMoved(last, view);
    clone.setHasSourceLocation(true);
    hasDrawnCloneSource_ = false;
    // The old destination belongs to the old source place. Keeping it would make the crosshair and
    // the next preview use an offset that no longer holds.
    clone.setHasDestLocation(false);
    // The marker's cursor region is built from the source location and is out of date once the
    // marker has moved.
    view->updateCursors();
    if (auto document = this->document())
        ns::NotificationCenter::defaultCenter().postNotificationName(
            QStringLiteral("GVToolDidChangeNotification"), document.get());
}

void GVCloneAccessory::mouseMoved(const GVEventPtr &event, GVCanvas *view) {
    const GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    if (!hasDrawnCloneSource_ && !clone.hasSourceLocation()) return;
    // Marks the square the brush is leaving; the same call further down marks the one it enters,
    // so this must come before the position changes.
    setSurfaceNeedsDisplayInRect(canvasDabRect());
    if (!event || !view) return;
    const QPointF point = view->canvasLocationFromGVEvent(*event);
    // The preview sits on whole pixels, while lastEventPoint_ keeps the exact position and is
    // floored only when the crosshair is worked out.
    lastMouseMovedLocation_ = rounded(point);
    lastEventPoint_ = point;
    pointerSeen_ = true;
    setSurfaceNeedsDisplayInRect(canvasDabRect());
    // drawRect hides the brush preview while this is set, so the preview does not cover the marker
    // under the pointer.
    if (!hidesMarker() && sourceIsCurrentLayer()) cursorIsInCloneWidget_ = pointIsOnMarker(point);
}

void GVCloneAccessory::mouseDragged(const GVEventPtr &, GVCanvas *view, QPointF canvasPoint) {
    // The crosshair moves with the stroke: where it was and where it goes are drawn again.
    const double grow = std::max(4.0, 4.0 / std::max(view ? view->scale() : 1.0, 1e-6));
    setSurfaceNeedsDisplayInRect(drawingCrosshairRect().adjusted(-grow, -grow, grow, grow));
    lastEventPoint_ = canvasPoint;
    setSurfaceNeedsDisplayInRect(drawingCrosshairRect().adjusted(-grow, -grow, grow, grow));
}

void GVCloneAccessory::flagsChanged(const GVEventPtr &, GVCanvas *) {
    // Alt changes what is shown: the marker follows the pointer and the preview hides.
    setSurfaceNeedsDisplayInRect(canvasHudRect());
    setSurfaceNeedsDisplayInRect(
        squareAround(lastMouseMovedLocation_, brushSize()).adjusted(-11, -11, 11, 11));
}

void GVCloneAccessory::resetCursorRectsInCanvas(GVCanvas *view) {
    GVCanvasAccessoryBase::resetCursorRectsInCanvas(view);
    if (!view) return;
    const GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    // These are the conditions under which a plain press drags the marker in mouseDown, and the
    // circle has the radius pointIsOnMarker tests, so the open hand shows where such a press takes
    // hold.
    if (!hidesMarker() && clone.hasSourceLocation() && sourceIsCurrentLayer()) {
        // The marker takes the open hand; a press there drags it.
        const double r = brushSize() / 2;
        QPainterPath circle;
        circle.addEllipse(clone.sourceLocation(), r, r);
        std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
        GVCanvas::CursorRegion &marker = view->addCanvasCursorPath(
            circle, std::make_shared<ns::Cursor>(QCursor(Qt::OpenHandCursor)),
            [weak](GVLayerCanvasServices &, const QVariantMap &) {
                auto a = std::static_pointer_cast<GVCloneAccessory>(weak.lock());
                if (a && a->canvas()) a->mouseDown(a->canvas()->interaction().regionEvent, a->canvas());
            });
        marker.name = QStringLiteral("cloneSourceMarker");
    }
    // The rest of the visible canvas: the clone brush's outline, crossed out where a stroke cannot
    // paint (a shape or group layer) once there is a source to paint from.
    const GVToolCursor outline = brushCursorInCanvas(view);
    GVCanvas::CursorRegion &brush = view->addViewCursorRect(view->visibleRect(), outline.cursor(), {});
    brush.name = outline.crossOut ? QStringLiteral("cloneBrushCrossedOut") : QStringLiteral("cloneBrush");
}

GVToolCursor GVCloneAccessory::brushCursorInCanvas(const GVCanvas *view) const {
    GVToolCursor c;
    c.kind = GVToolCursor::BrushOutline;
    c.brushSize = brushSize();
    c.scale = view ? view->scale() : 1;
    c.retinaScale = view ? view->retinaScale() : 1;
    c.square = false;
    auto document = this->document();
    const auto current = document ? document->currentLayerOrMask() : nullptr;
    c.crossOut = current && (current->isShape() || current->isGroup()) &&
                 GVCloneSource::sharedCloneSource().hasSourceLocation();
    return c;
}

// ---- Drawing ----

void GVCloneAccessory::canvasWillUpdateCanvasRect(GVCanvas *view, const QRectF &) {
    // Whichever area is being redrawn, the crosshair's own square is added to it, so the cross is
    // not left half repainted.
    if (view) view->appendSurfaceNeedsDisplayInCanvasRect(drawingCrosshairRect());
}

bool GVCloneAccessory::drawRect(const QRectF &, GVCanvasSurface &surface, GVCanvas *view) {
    if (!view) return true;
    if (isDrawingWithCloneBrush_) {
        drawCloneDrawingHud(surface, view);
        return true;
    }
    cg::Context &context = surface.CGContext();
    context.saveGState();
    surface.setBlendMode(cg::BlendMode::Normal);
    const GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    // The main window (or, where no application window list exists, the active one).
    const bool main = view->isMainWindow() || (view->window() && view->window()->isActiveWindow());
    const quint64 flags = flagsNow();
    // The keyboard state is the same for every window, so without the main-window test holding
    // Option would make the marker follow the pointer in background windows too.
    const bool alt = main && optionAlone(flags);
    if ((sourceIsCurrentLayer() || alt || !clone.sourceLayer()) && !hidesMarker())
        drawSourceHud(surface, view, !clone.sourceLayer() || alt);
    // The preview needs a pointer position seen on this canvas and a source to sample. It gives
    // way to a marker being dragged, to a pointer resting on the marker, and to Option alone,
    // which shows the marker at the pointer instead.
    if (main && pointerSeen_ && clone.sourceLayer() && (hasDrawnCloneSource_ || clone.hasSourceLocation()) &&
        !isManipulatingLocation_ && !cursorIsInCloneWidget_ && !optionAlone(flags)) {
        drawBrushPreview(surface, view);
        if (hasDrawnCloneSource_) drawCloneDrawingHud(surface, view);
    }
    // Remembered for updateBrushInSurface, which has to erase the marker at the size and place
    // drawn here.
    lastBrushDrawnRect_ = canvasHudRect();
    context.restoreGState();
    return true;
}

void GVCloneAccessory::drawSourceHud(GVCanvasSurface &surface, GVCanvas *view, bool followPointer) {
    cg::Context &context = surface.CGContext();
    const double z = view->scale(), h = view->retinaScale();
    const QPointF centre =
        (followPointer ? lastMouseMovedLocation_ : GVCloneSource::sharedCloneSource().sourceLocation()) * z;
    // With brush size 40 the radius is 20 at the start of a drag, 18.5 after 0.05 seconds, and
    // stays at 17 from 0.1 seconds on.
    double r = brushSize() / 2;
    // While dragged the marker shrinks by up to 15 % over its first tenth of a second.
    if (isManipulatingLocation_)
        r -= r * 0.15 * std::clamp((now() - isManipulatingTimestamp_) / 0.1, 0.0, 1.0);
    // A black ring 10 view pixels wide around the brush's circle, and a crosshair through its middle.
    QPainterPath ring;
    // Only the brush radius scales with the zoom: radius 20 at zoom 2 gives an inner circle of 40
    // and an outer one of 50, so the ring keeps its width.
    ring.addEllipse(centre, z * r + 10, z * r + 10);
    ring.addEllipse(centre, z * r, z * r);
    context.setFillColor(cg::Color::rgb(0, 0, 0));
    // Odd-even filling leaves the inner circle open; a winding fill would cover the whole disc,
    // because both ellipses run the same way round.
    context.fillPath(ring, Qt::OddEvenFill);
    context.setStrokeColor(cg::Color::rgb(0, 0, 0));
    context.setLineWidth(h);
    context.strokePath(crossAt(centre, 8 * h));
}

void GVCloneAccessory::drawCloneDrawingHud(GVCanvasSurface &surface, GVCanvas *view) {
    auto source = GVCloneSource::sharedCloneSource().sourceLayer();
    auto current = currentLayer();
    // A source in another document has no place on this canvas, so no crosshair is drawn for it.
    if (!source || !current || source->document() != current->document()) return;
    // Shift hides the crosshair in any combination of keys, unlike the preview sampling, which
    // asks for Shift alone.
    if (flagsNow() & ns::Event::ShiftKeyMask) return;
    cg::Context &context = surface.CGContext();
    const double z = view->scale(), h = view->retinaScale();
    const QRectF square = drawingCrosshairRect();
    const QPointF centre = square.center() * z;
    const bool grid =
        z >= 8 && ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showPixelGrid"));
    context.saveGState();
    context.setStrokeColor(cg::Color::rgb(0, 0, 0));
    // The lines double in width when the pixel grid is on and the zoom is at least 8.
    context.setLineWidth(grid ? 2 * h : h);
    context.strokePath(crossAt(centre, 8 * h));
    context.restoreGState();
    // The margin is 4 canvas pixels, or more when zoomed out, so that it still covers 4 pixels on
    // the surface: zoom 0.5 gives 8, zoom 2 gives 4. The next draw clears this area, so a moving
    // crosshair leaves no trail.
    const double grow = std::max(4.0, 4.0 / std::max(z, 1e-6));
    view->appendClearOnNextSurfaceDrawInCanvasRect(square.adjusted(-grow, -grow, grow, grow));
}

void GVCloneAccessory::drawBrushPreview(GVCanvasSurface &surface, GVCanvas *view) {
    // The cast gives null both for a missing source and for one that is not a bitmap layer, and
    // neither has a preview.
    auto source = std::dynamic_pointer_cast<GVBitmapLayer>(GVCloneSource::sharedCloneSource().sourceLayer());
    auto document = this->document();
    if (!source || !document) return;
    const double s = brushSize(), r = s / 2, z = view->scale();
    // A fractional size is rounded up to whole pixels: 12.5 gives 13, and a size below 1 still
    // gives one pixel.
    const int side = std::max(1, int(std::ceil(s)));
    // The source pixels around the sample point, as the brush would take them.
    const QPointF sample = previewSamplePoint() - QPointF(r, r);
    // Starting on a whole pixel maps each source pixel to one pixel of the buffer. With brush size
    // 40, a sample point of (100, 100) reads the square from (80, 80) to (120, 120).
    const QRectF from(std::round(sample.x()), std::round(sample.y()), side, side);
    const ci::CIImagePtr image = source->translatedCIImageFromUndoContext();
    if (!image) return;
    // The byte order, alpha and colour space given here must match the RGBA8 and sRGB of the
    // render call below, or the preview's colours come out wrong.
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        size_t(side), size_t(side), 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big,
        cg::ColorSpace::sRGB());
    if (!format.isValid()) return;
    cg::PixelStorage pixels(new uint8_t[format.byteCount()]);
    GVSharedCIContext()->render(image, pixels.get(), ptrdiff_t(format.bytesPerRow), from, ci::CIFormat::RGBA8,
                                cg::ColorSpace::sRGB());
    const cg::ImageRef picture = cg::Image::createWithStorage(format, pixels);
    if (!picture) return;
    // Placed under the pointer, clipped to the canvas, at 65 % of the brush's layer opacity.
    const QRectF to((lastMouseMovedLocation_.x() - r) * z, (lastMouseMovedLocation_.y() - r) * z, side * z,
                    side * z);
    const QRectF bounds = document->canvasBounds();
    const QRectF clip =
        integral(QRectF(bounds.x() * z, bounds.y() * z, bounds.width() * z, bounds.height() * z));
    if (!clip.intersects(to)) return;
    const auto &hooks = GVCloneBrushHooks::shared();
    // The hook answers in percent and counts as 100 when empty; values outside 0 to 100 are
    // clamped.
    const double opacity =
        std::clamp((hooks.layerBlendOpacity ? hooks.layerBlendOpacity() : 100) / 100, 0.0, 1.0);
    cg::Context &context = surface.CGContext();
    context.saveGState();
    context.clipToRect(clip);
    // The brush's own mask shapes the preview when there is one; otherwise a plain disc of the
    // same square does.
    if (const cg::ImageRef mask = hooks.brushMask ? hooks.brushMask() : nullptr)
        context.clipToMask(to, mask);
    else {
        QPainterPath disc;
        disc.addEllipse(to);
        context.addPath(disc);
        context.clip();
    }
    // Without interpolation, zoomed-in source pixels show as sharp blocks and are not blurred
    // together.
    context.setInterpolationQuality(cg::InterpolationQuality::None);
    // A layer opacity of 50 percent draws the preview at 0.325.
    context.setAlpha(opacity * 0.65);
    context.drawImage(to, picture);
    context.restoreGState();
}
