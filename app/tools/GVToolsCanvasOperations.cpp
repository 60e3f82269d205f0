// Hand scrolling, the zoom box, the scrubby zoom and the layer drag-out: the canvas actions 3, 4 and 7
// run as tracking loops over the canvas's events and return at the end of the gesture.

#include "tools/GVToolsCanvasOperations.h"

#include "tools/GVCanvasRotateAccesory.h"
#include "tools/GVCloneAccessory.h"
#include "tools/GVCropAccessory.h"
#include "tools/GVKeystoneCropAccessory.h"
#include "tools/GVKeystoneTransformAccessory.h"
#include "tools/GVLiveTextAccessory.h"
#include "tools/GVOffsetTransformAccessoryView.h"
#include "tools/GVScaleAndRotateAccessory.h"
#include "tools/GVStrokeSelectionAccessory.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasBorderRuler.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "document/GVLayerDragHandler.h"
#include "foundation/NSCursorAdditions.h"
#include "ns/Event.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

// Runs canvas gestures as nested event loops and builds the accessories that take over the canvas
// for longer edits. A gesture reads the canvas and the starting event from its action, returns at
// once if either is missing, then pulls events until a release, a key or a null event ends it.
// Hand scrolling can hand a press over to the scrubby zoom, which runs its own loop inside the
// first. The factories check their inputs and return null if something is missing; the two
// cropping actions also reuse a crop accessory that is already on the canvas.
constexpr quint64 mask(ns::Event::Type type) {
    return ns::Event::maskForType(type);
}

// The event's location in its window (y up); a synthetic event's canvas point in view points.
QPointF windowLocation(GVCanvas *canvas, const GVEvent &event) {
    if (event.systemEvent()) return event.systemEvent()->locationInWindow();
    if (event.canvasLocation()) return canvas->translateCanvasPointToView(*event.canvasLocation());
    return QPointF();
}

bool isMouseDown(ns::Event::Type type) {
    return type == ns::Event::LeftMouseDown || type == ns::Event::OtherMouseDown;
}

// The modes are those of the hand scroll loop: 0 open hand, 1 grabbing, 2 zoom in, 3 zoom out.
void setCanvasCursor(GVCanvas *canvas, int mode) {
    switch (mode) {
    case 1:
        canvas->setCursor(Qt::ClosedHandCursor);
        break;
    case 2:
        canvas->setCursor(gv_zoomInCursor()->qcursor());
        break;
    case 3:
        canvas->setCursor(gv_zoomOutCursor()->qcursor());
        break;
    default:
        canvas->setCursor(Qt::OpenHandCursor);
        break;
    }
}

void redrawRulers(GVCanvas *canvas) {
    if (!canvas->rulersVisible()) return;
    for (GVCanvasBorderRuler *ruler : {canvas->horizontalRuler(), canvas->verticalRuler()})
        if (ruler) ruler->update();
}

} // namespace

// Maps scales above 1 through an eighth root and scales up to 1 linearly, so both halves meet at
// slider value 0. Scale 256 gives 2 - 1 = 1, and scale 0.5 gives -0.5.
double GVZoomSliderValueForScale(double scale) {
    return scale > 1 ? std::pow(scale, 1.0 / 8) - 1 : scale - 1;
}

// Exact inverse of GVZoomSliderValueForScale: 1 gives 2^8 = 256, 0 gives 1 and -0.25 gives 0.75.
// Change the two together, or a scrubby zoom will jump on its first step.
double GVZoomScaleForSliderValue(double value) {
    return value > 0 ? std::pow(1 + value, 8) : 1 + value;
}

// Keeps two pieces of state: mode picks the cursor and decides what a left press does, and
// buttonDown remembers whether the hand is holding the canvas, so that the right hand returns once
// Command is released.
void GVToolsCanvasOperations::beginHandScrollWithAction(const GVActionPtr &action) {
    GVCanvas *canvas = action ? action->canvas() : nullptr;
    GVEventPtr start = action ? action->startingEvent() : nullptr;
    if (!canvas || !start) return;
    // Holding the space bar repeats its key-down: only the first starts the scroll.
    if (start->isARepeat()) return;
    const bool startedByKey = start->type() == ns::Event::KeyDown;
    // A gesture begun by a press is already grabbing, so its first drag is measured from that
    // press; one begun by a key waits with the open hand for a press.
    int mode = isMouseDown(start->type()) ? 1 : 0;
    QPointF last = windowLocation(canvas, *start);
    bool buttonDown = mode == 1;
    const quint64 loopMask = mask(ns::Event::LeftMouseDown) | mask(ns::Event::LeftMouseUp) |
                             mask(ns::Event::LeftMouseDragged) | mask(ns::Event::MouseMoved) |
                             mask(ns::Event::KeyDown) | mask(ns::Event::KeyUp) |
                             mask(ns::Event::FlagsChanged) | mask(ns::Event::OtherMouseDown) |
                             mask(ns::Event::OtherMouseUp) | mask(ns::Event::OtherMouseDragged);
    for (;;) {
        setCanvasCursor(canvas, mode);
        GVEventPtr event = canvas->nextGVEventMatchingMask(loopMask);
        if (!event) break;
        const ns::Event::Type type = event->type();
        // Repeats of a held key arrive throughout the scroll and must not redo the work below.
        if (type == ns::Event::KeyDown && event->isARepeat()) continue;
        const quint64 flags = event->modifierFlags();
        switch (type) {
        case ns::Event::FlagsChanged:
            if (flags & ns::Event::CommandKeyMask) {
                const bool out = flags & ns::Event::OptionKeyMask;
                canvas->showNotificationWithString(
                    out ? QStringLiteral("Zoom Out") : QStringLiteral("Zoom In"), 2);
                // Only the mode changes here; the zoom itself waits for the next left press.
                mode = out ? 3 : 2;
            } else {
                mode = buttonDown ? 1 : 0;
            }
            break;
        case ns::Event::LeftMouseDown:
            if (mode == 2 || mode == 3) {
                auto zoom = GVAction::actionForCanvas(canvas, 4);
                zoom->setStartingEvent(event);
                // This call returns only when the zoom gesture is over. It takes the drags and the
                // release from the queue itself, so the loop here does not see them.
                beginScrubbyZoomWithAction(zoom);
                // The nested loop drops modifier changes, so the keys are asked for directly
                // instead of trusting the flags of the press, which may be out of date by now.
                const quint64 now = ns::Event::modifierFlagsForQt(QGuiApplication::queryKeyboardModifiers());
                mode = (now & ns::Event::CommandKeyMask) ? ((now & ns::Event::OptionKeyMask) ? 3 : 2) : 0;
            } else {
                last = windowLocation(canvas, *event);
                buttonDown = true;
                mode = 1;
            }
            break;
        case ns::Event::OtherMouseDown:
            // The other button grabs the canvas even in a zoom mode; only the left button starts a
            // zoom.
            last = windowLocation(canvas, *event);
            buttonDown = true;
            mode = 1;
            break;
        case ns::Event::LeftMouseUp:
        case ns::Event::OtherMouseUp:
            buttonDown = false;
            mode = 0;
            break;
        case ns::Event::LeftMouseDragged:
        case ns::Event::OtherMouseDragged: {
            // The canvas follows the hand (window points, y up).
            const QPointF m = windowLocation(canvas, *event);
            // Both components are the previous position minus the current one: moving from (100,
            // 100) to (110, 130) scrolls by (-10, -30).
            canvas->scrollViewByDelta(QPointF(last.x() - m.x(), -(m.y() - last.y())));
            canvas->setSurfaceNeedsDisplay();
            redrawRulers(canvas);
            ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasDidScrollNotification,
                                                                         canvas);
            // Deltas run from event to event, so the position must move on after each scroll or
            // the same distance would be applied again.
            last = m;
            // A drag brings back the closed hand even if Command changed the mode while the button
            // was down.
            mode = 1;
            break;
        }
        default:
            break;
        }
        // A key-up ends the loop, and so does a mouse-up unless the space bar started it.
        if (type == ns::Event::KeyUp) break;
        // With a key-started scroll the release only opens the hand, and the canvas can be grabbed
        // again while the key stays down.
        if ((type == ns::Event::LeftMouseUp || type == ns::Event::OtherMouseUp) && !startedByKey) break;
    }
    // Every way out of the loop passes here, so the loop's cursor is dropped before the canvas
    // works out its own, and observers get a closing notification even if nothing was dragged.
    canvas->unsetCursor();
    canvas->updateCursors();
    canvas->updateRulers();
    canvas->setSurfaceNeedsDisplay();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasDidScrollNotification, canvas);
}

// Works out the scale from the total horizontal distance since the press, not by adding up steps,
// so returning to the starting position returns to the starting scale. A gesture without
// horizontal movement is treated as a click.
void GVToolsCanvasOperations::beginScrubbyZoomWithAction(const GVActionPtr &action) {
    GVCanvas *canvas = action ? action->canvas() : nullptr;
    GVEventPtr start = action ? action->startingEvent() : nullptr;
    if (!canvas || !start) return;
    const QPointF startCanvas = canvas->canvasLocationFromGVEvent(*start);
    const QPointF startWindow = windowLocation(canvas, *start);
    // The pressed canvas point and its place in the view are taken before any scale change,
    // because the conversion depends on the scale. Together they are the anchor that each step
    // restores.
    const QPointF startView = canvas->translateCanvasPointToView(startCanvas);
    const double s0 = GVZoomSliderValueForScale(canvas->scale());
    bool zoomed = false;
    QPointF previous = startWindow;
    const quint64 loopMask = mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) |
                             mask(ns::Event::KeyDown) | mask(ns::Event::FlagsChanged);
    for (;;) {
        GVEventPtr event = canvas->nextGVEventMatchingMask(loopMask);
        if (!event || event->type() == ns::Event::LeftMouseUp) break;
        if (event->type() == ns::Event::KeyDown) {
            if (event->keyCode() == 53) break;
            continue;
        }
        if (event->type() != ns::Event::LeftMouseDragged) continue;
        const QPointF at = windowLocation(canvas, *event);
        const double deltaX = at.x() - previous.x();
        previous = at;
        // Vertical movement alone neither zooms nor turns the click into a drag.
        if (std::abs(deltaX) <= 1.1920928955078125e-7) continue;
        // The cursor follows the latest step while the scale follows the total distance: going
        // back from 100 to 80 points right of the press shows the zoom-out cursor, though the
        // scale is still above the starting one.
        canvas->setCursor((deltaX < 0 ? gv_zoomOutCursor() : gv_zoomInCursor())->qcursor());
        const double dx = at.x() - startWindow.x();
        // Rightward travel counts twice as much as leftward. From scale 1 (slider 0), 100 points
        // right gives 0.5 and a scale of 1.5^8, about 25.6; 100 points left gives -0.25 and 0.75.
        // The clamp caps the scale at 256.
        const double s = std::clamp(dx > 0 ? s0 + dx / 200 : s0 + dx / 400, -1.0, 1.0);
        canvas->setScale(GVZoomScaleForSliderValue(s));
        // Must follow setScale: it moves the pressed point back under its original place in the
        // view at the new scale.
        canvas->scrollCanvasPointToViewPoint(startCanvas, startView);
        zoomed = true;
    }
    if (!zoomed) {
        // A click: Option halves the zoom, otherwise it doubles with the clicked point centred.
        if (start->modifierFlags() & ns::Event::OptionKeyMask) {
            // Option is read from the press, not the release. This branch keeps the clicked point
            // where it was in the view instead of centring it.
            canvas->setScale(canvas->scale() / 2);
            canvas->scrollCanvasPointToViewPoint(startCanvas, startView);
        } else {
            canvas->setScale(canvas->scale() * 2);
            canvas->scrollCanvasPointToCenterOfView(startCanvas);
        }
    }
    canvas->updateCursors();
}

// Drags out a rectangle, stored on the canvas as its zoom rect so that it can be drawn, and zooms
// to it on release. A click, or a release with Option held, zooms by a fixed factor instead.
void GVToolsCanvasOperations::beginZoomSelectionWithAction(const GVActionPtr &action) {
    GVCanvas *canvas = action ? action->canvas() : nullptr;
    GVEventPtr start = action ? action->startingEvent() : nullptr;
    if (!canvas || !start) return;
    const QPointF from = canvas->canvasLocationFromGVEvent(*start);
    bool option = start->modifierFlags() & ns::Event::OptionKeyMask;
    (option ? gv_zoomOutCursor() : gv_zoomInCursor())->push();
    const quint64 loopMask = mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) |
                             mask(ns::Event::KeyDown) | mask(ns::Event::FlagsChanged);
    QPointF upPoint = from;
    bool cancelled = false;
    for (;;) {
        GVEventPtr event = canvas->nextGVEventMatchingMask(loopMask);
        if (!event) break;
        const ns::Event::Type type = event->type();
        if (type == ns::Event::FlagsChanged) {
            const bool now = event->modifierFlags() & ns::Event::OptionKeyMask;
            if (now != option) {
                option = now;
                // The old cursor is popped before the new one is pushed, so just one cursor of
                // this gesture is on the stack and the single pop after the loop balances it.
                ns::Cursor::pop();
                (option ? gv_zoomOutCursor() : gv_zoomInCursor())->push();
            }
            continue;
        }
        if (type == ns::Event::KeyDown) {
            if (event->keyCode() == 53) {
                // Cancelling only leaves the loop; the cursor and the zoom rect are still cleaned
                // up below before the early return.
                cancelled = true;
                break;
            }
            continue;
        }
        const QPointF at = canvas->canvasLocationFromGVEvent(*event);
        // Kept up to date on drags as well as on the release, since it becomes the centre when a
        // fixed factor is used.
        upPoint = at;
        if (type == ns::Event::LeftMouseUp) break;
        const QRectF old = canvas->zoomRect();
        // While the pointer is in the pixel where it was pressed, the gesture is still a click:
        // (10.2, 5.7) and (10.9, 5.1) both floor to (10, 5). Coming back to that pixel removes a
        // rectangle already drawn.
        if (QPointF(std::floor(at.x()), std::floor(at.y())) ==
            QPointF(std::floor(from.x()), std::floor(from.y()))) {
            if (!old.isEmpty()) {
                canvas->setZoomRect(QRectF());
                canvas->setSurfaceNeedsDisplay();
            }
            continue;
        }
        // Normalizing allows drags in any direction, and aligning grows the result to whole
        // pixels: (10.2, 5.7) to (20.4, 9.1) becomes 11 by 5 at (10, 5).
        const QRectF rect = QRectF(from, at).normalized().toAlignedRect();
        canvas->setZoomRect(rect);
        // The redraw covers the previous rectangle too, or its outline would stay behind when the
        // drag shrinks; the margin of 2 leaves room around the edges.
        canvas->setSurfaceNeedsDisplayInCanvasRect(old.united(rect).adjusted(-2, -2, 2, 2));
    }
    ns::Cursor::pop();
    // The rectangle has to be read before it is cleared, as it is needed for the redraw and for
    // the zoom.
    const QRectF rect = canvas->zoomRect();
    canvas->setZoomRect(QRectF());
    canvas->setSurfaceNeedsDisplayInCanvasRect(rect.adjusted(-2, -2, 2, 2));
    if (cancelled) return;
    // Option wins over a drawn rectangle: the scale is halved and the rectangle's size is ignored.
    if (rect.isEmpty() || option) {
        canvas->setScale(canvas->scale() * (option ? 0.5 : 2));
        canvas->scrollCanvasPointToCenterOfView(upPoint);
    } else {
        // The rectangle fills the visible view (backing pixels) at the new scale.
        const QRectF visible = canvas->visibleRect();
        const double retina = canvas->retinaScale();
        const double scale = canvas->scale();
        // The smaller ratio is taken so that both sides fit. With an 800 by 600 view, retina 2,
        // scale 1 and a 400 by 200 rectangle, the ratios are 4 and 6, so the scale becomes 4.
        // Starting at scale 2 they are 2 and 3, which again ends at 4.
        const double factor = std::min(visible.width() * retina / (scale * rect.width()),
                                       visible.height() * retina / (scale * rect.height()));
        canvas->setScale(scale * factor);
        canvas->scrollCanvasPointToCenterOfView(rect.center());
    }
    canvas->updateCursors();
}

void GVToolsCanvasOperations::startDragWithLayer(GVCanvas *canvas, const std::shared_ptr<GVLayer> &layer,
                                                 const GVEventPtr &event) {
    if (!canvas || !layer || !event) return;
    GVLayerDragHandler::startDragWithLayer(layer, canvas, canvas->canvasLocationFromGVEvent(*event));
}

// ---- Cropping ----

std::shared_ptr<GVCanvasAccessory> GVToolsCanvasOperations::makeCropAccessory(GVCanvas *canvas,
                                                                              const QRectF &frame) {
    if (!canvas || !canvas->document()) return nullptr;
    return GVCropAccessory::initWithCanvas(canvas, frame);
}

// Makes sure the crop tool and a crop accessory are in place, then passes the press on to the
// accessory. Without a starting event it stops there, with a new accessory showing the action's
// frame.
void GVToolsCanvasOperations::beginCroppingWithAction(const GVActionPtr &action) {
    GVCanvas *canvas = action ? action->canvas() : nullptr;
    if (!canvas || !canvas->document()) return;
    if (GVCanvasWindowInterface *window = canvas->windowInterface();
        window && window->selectedToolTag() != 23)
        window->selectToolWithTag(23);
    // Looked up after the tool switch, so an accessory that is on the canvas by then is reused and
    // keeps its state.
    auto crop = GVCropAccessory::cropAccessoryOfCanvas(canvas);
    if (!crop) {
        canvas->clearCanvasSelection();
        crop = GVCropAccessory::initWithCanvas(canvas, action->frame());
        canvas->setAccessoryWidget(crop);
    }
    if (action->startingEvent()) crop->beginMakingNewCropWithEvent(action->startingEvent());
}

// Flips the layer styles' visibility for as long as a key is held, then flips it back. A repeated
// key-down is ignored as a start, since it would begin another round.
void GVToolsCanvasOperations::beginToggleSelectedLayerFiltersVisibilityWithAction(const GVActionPtr &action) {
    GVCanvas *canvas = action ? action->canvas() : nullptr;
    const GVEventPtr start = action ? action->startingEvent() : nullptr;
    auto document = canvas ? canvas->document() : nullptr;
    if (!document || (start && start->isARepeat())) return;
    ns::UndoManager *undo = document->undoManager();
    // Both toggles run with undo registration off, so this temporary change leaves no undo steps.
    // The enable at the end must stay paired with this call.
    if (undo) undo->disableUndoRegistration();
    document->toggleLayerStylesVisibleAction();
    // The canvas may be destroyed while the loop waits for events; the guarded pointer then turns
    // null and the loop ends.
    QPointer<GVCanvas> guard(canvas);
    while (guard) {
        QPointF point;
        // Key-downs are in the mask so that repeats of the held key are taken here and dropped.
        const GVEventPtr event =
            guard->nextEventMatchingMask(mask(ns::Event::KeyDown) | mask(ns::Event::KeyUp), &point, 2);
        if (!event || event->type() == ns::Event::KeyUp) break;
    }
    // Runs on every way out of the loop, and before registration is turned on again, so the flip
    // back is not recorded either.
    document->toggleLayerStylesVisibleAction();
    if (undo) undo->enableUndoRegistration();
}

bool GVToolsCanvasOperations::performFreeRotate(GVCanvas *canvas) {
    if (!canvas || !canvas->document()) return false;
    canvas->setAccessoryWidget(GVCanvasRotateAccesory::initWithCanvas(canvas));
    return true;
}

std::shared_ptr<GVCanvasAccessory>
GVToolsCanvasOperations::makePerspectiveCropAccessory(GVCanvas *canvas, const QRectF &frame) {
    if (!canvas || !canvas->document()) return nullptr;
    return GVPerspectiveCropAccessory::initWithCanvas(canvas, frame);
}

// Follows the same steps as beginCroppingWithAction, with tool 44 and the perspective accessory.
void GVToolsCanvasOperations::beginPerspectiveCroppingWithAction(const GVActionPtr &action) {
    GVCanvas *canvas = action ? action->canvas() : nullptr;
    if (!canvas || !canvas->document()) return;
    if (GVCanvasWindowInterface *window = canvas->windowInterface();
        window && window->selectedToolTag() != 44)
        window->selectToolWithTag(44);
    // The cast gives null for an accessory of another kind as well as for none; in both cases a
    // new one is installed.
    auto crop = std::dynamic_pointer_cast<GVPerspectiveCropAccessory>(canvas->currentAccessory());
    if (!crop) {
        canvas->clearCanvasSelection();
        crop = GVPerspectiveCropAccessory::initWithCanvas(canvas, action->frame());
        canvas->setAccessoryWidget(crop);
    }
    if (action->startingEvent()) crop->beginMakingNewCropWithEvent(action->startingEvent());
}

std::shared_ptr<GVCanvasAccessory>
GVToolsCanvasOperations::makeScaleAndRotateAccessory(GVCanvas *canvas, const TransformedLayer &primary,
                                                     const std::vector<TransformedLayer> &others) {
    if (!canvas || !canvas->document() || !primary.layer || !primary.image) return nullptr;
    auto accessory = GVScaleAndRotateAccessory::initWithLayer(primary.layer, canvas);
    // An additional layer without an image, or an image without a layer, is left out; only an
    // incomplete primary makes the whole call return null.
    for (const TransformedLayer &other : others)
        if (other.layer && other.image) accessory->addAdditionalLayer(other.layer, other.image);
    accessory->setImage(primary.image);
    return accessory;
}

// The parameter named mask hides the mask() helper inside this function.
std::shared_ptr<GVCanvasAccessory> GVToolsCanvasOperations::makeSelectionScaleAndRotateAccessory(
    GVCanvas *canvas, const std::shared_ptr<GVSelectionMask> &mask, const ci::CIImagePtr &image) {
    if (!canvas || !canvas->document() || !mask || !image) return nullptr;
    auto accessory = GVScaleAndRotateAccessory::initWithSelectionMask(mask, canvas);
    accessory->setImage(image);
    return accessory;
}

std::shared_ptr<GVCanvasAccessory>
GVToolsCanvasOperations::makeOffsetAccessory(GVCanvas *canvas, const std::shared_ptr<GVBitmapLayer> &layer) {
    if (!canvas || !canvas->document() || !layer) return nullptr;
    return GVOffsetTransformAccessoryView::initWithLayer(layer, canvas);
}

std::shared_ptr<GVCanvasAccessory> GVToolsCanvasOperations::makeStrokeSelectionAccessory(
    GVCanvas *canvas, const std::shared_ptr<GVBitmapLayer> &layer, const cg::Path &path) {
    if (!canvas || !canvas->document() || !layer) return nullptr;
    return GVStrokeSelectionAccessory::initWithLayer(layer, path, canvas);
}

std::shared_ptr<GVCanvasAccessory>
GVToolsCanvasOperations::makePerspectiveTransformAccessory(GVCanvas *canvas, const QRectF &frame,
                                                           const ci::CIImagePtr &image,
                                                           const std::shared_ptr<GVBitmapLayer> &layer) {
    if (!canvas || !canvas->document() || !layer || !image) return nullptr;
    return GVKeystoneTransformAccessory::initWithFrame(frame, image, canvas, layer);
}

// Takes the layer that is current at the time of the call; a later change of the current layer is
// not followed here.
std::shared_ptr<GVCanvasAccessory> GVToolsCanvasOperations::makeLiveTextAccessory(GVCanvas *canvas) {
    auto document = canvas ? canvas->document() : nullptr;
    if (!document) return nullptr;
    return GVLiveTextAccessory::initWithLayer(document->currentLayer(), canvas);
}

std::shared_ptr<GVCanvasAccessory> GVToolsCanvasOperations::makeCloneAccessory(GVCanvas *canvas) {
    auto document = canvas ? canvas->document() : nullptr;
    if (!document) return nullptr;
    return GVCloneAccessory::initWithLayer(document->currentLayer(), canvas);
}

void GVToolsCanvasOperations::transformSelection(GVCanvas *canvas) {
    // The cast gives the null argument the type QObject *, which settles the choice if the name is
    // overloaded.
    if (canvas) canvas->transformSelection(static_cast<QObject *>(nullptr));
}
