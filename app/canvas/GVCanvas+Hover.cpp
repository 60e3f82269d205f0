// Hover, gestures and the wheel: the pointer's moves over the canvas (cursor, rulers, pen position,
// accessory, selection hover, the polygon selection's rubber band, the layer), tablet proximity,
// pinch, smart zoom, swipe and rotation, and the scroll wheel's zoom with Option.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasBorderRuler.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "layers/GVSelectionMask.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <cmath>

namespace {

bool pref(const QString &key) {
    return ns::UserDefaults::standardUserDefaults().boolForKey(key);
}

// The tablet swap is one for the whole process: the tool the eraser end replaced, and whether the
// eraser now selected was selected by the swap.
int swappedFromTool = -1;
bool eraserSwapped = false;

} // namespace

// Moves with a button held are drags and are not treated as hovering.
void GVCanvas::mouseMoveEvent(QMouseEvent *qevent) {
    if (qevent->buttons() != Qt::NoButton) return;
    mouseMoved(std::make_shared<GVEvent>(ns::Event::fromQt(qevent, this)));
}

// Only a wheel event that scrollWheel used up stops here. The rest goes to QWidget, whose default
// handler ignores it so that the parent widget can scroll.
void GVCanvas::wheelEvent(QWheelEvent *qevent) {
    if (!scrollWheel(std::make_shared<GVEvent>(ns::Event::fromQt(qevent, this)))) QWidget::wheelEvent(qevent);
}

// Passes one pointer move through the hover consumers in a fixed order: cursor, rulers, remembered
// position, accessory, selection, polygon selection, shape highlight and finally the current
// layer. An accessory ends the chain, so nothing after it sees the move.
void GVCanvas::mouseMoved(const GVEventPtr &event) {
    GVCanvasInteraction &state = interaction();
    auto accessory = state.accessory;
    const LocatedEvent located = locatedEvent(*event);
    // An event that carries its own canvas location skips this bounds test. For others outside the
    // widget, a highlight is only looked at again if there is one, and rulers and position stay
    // untouched.
    if (!event->canvasLocation() && !rect().contains(located.widgetLocation.toPoint())) {
        if (state.highlightGraphic) pickOutShapeLayerGraphicToHighlight(event);
        if (accessory) accessory->mouseMoved(event, this);
        setCurrentCursorForEvent(event);
        return;
    }
    setCurrentCursorForEvent(event);
    updateRulers();
    const QPointF location = canvasLocationFromGVEvent(*event);
    state.lastMouseMovedPoint = QPointF(std::floor(location.x()), std::floor(location.y()));
    updateCursorLocationWithEvent(&located);
    if (accessory) {
        accessory->mouseMoved(event, this);
        return;
    }
    auto document = this->document();
    if (!document) return;
    const int tool = selectedToolTag();
    if (hasSelection() && document->currentLayer() && document->currentLayer()->isBitmap() &&
        QApplication::mouseButtons() == Qt::NoButton) {
        const bool selectingTool = tool == 10 || tool == 13 || tool == 19 || tool == 21 || tool == 24;
        // Being inside counts only for these tools. With another tool the value becomes false,
        // even if the pointer is over selected pixels.
        const bool inside = selectingTool && selectionMaskLayer() &&
                            selectionMaskLayer()->hitTestCanvasPoint(state.lastMouseMovedPoint);
        // The cursors are rebuilt only when the pointer crosses the edge of the selection, not on
        // each move.
        if (inside != state.mouseIsInSelection) {
            state.mouseIsInSelection = inside;
            updateCursors();
        }
    }
    GVCanvasToolOperations &operations = toolOperations();
    if (operations.inPolySelection(this)) {
        const bool shift = modifierFlagsNow(*event) & ns::Event::ShiftKeyMask;
        bool closes = false;
        // The unfloored location is passed, because polySelectionNextPoint does its own rounding.
        const QPointF next = polySelectionNextPoint(location, shift, &closes);
        if (closes != state.polySelectionCloses) {
            state.polySelectionCloses = closes;
            updateCursors();
        }
        operations.showPolySelectionRubberBand(this, next, closes);
    }
    pickOutShapeLayerGraphicToHighlight(event);
    if (auto layer = document->currentLayer()) layer->mouseMoved(systemEventFor(*event), *this);
}

// Gives the point that the next click of the polygon selection would add: rounded to whole pixels,
// turned to a 45-degree direction with Shift, then pulled onto the first point if near enough.
// closes may be null.
QPointF GVCanvas::polySelectionNextPoint(QPointF location, bool shift, bool *closes) const {
    const auto points = toolOperations().polySelectionPoints(this);
    QPointF next(std::round(location.x()), std::round(location.y()));
    if (shift && !points.empty()) {
        // The nearest 45-degree direction from the last point.
        const QPointF last = points.back();
        // From (0, 0) to (10, 8) the angle is about 38.7 degrees and snaps to 45. The length of
        // about 12.8 is kept, giving roughly (9.06, 9.06), so a point snapped this way need not be
        // whole.
        const QPointF d = next - last;
        const double length = std::hypot(d.x(), d.y());
        const double angle = std::round(std::atan2(d.y(), d.x()) / (M_PI / 4)) * (M_PI / 4);
        next = last + QPointF(std::cos(angle), std::sin(angle)) * length;
    }
    if (closes) *closes = false;
    // Fewer than three points enclose no area, so the polygon cannot close yet.
    if (points.size() >= 3) {
        const QPointF first = points.front();
        // The distance is divided by the scale, so it stays the same on screen at any zoom. With a
        // retina scale of 2 and a zoom of 4 it is 2.5 canvas units. The test uses the point after
        // the Shift snap.
        if (std::hypot(next.x() - first.x(), next.y() - first.y()) < 5 * retinaScale_ / scale_) {
            if (closes) *closes = true;
            next = first;
        }
    }
    return next;
}

bool GVCanvas::mouseIsInSelection() const {
    return interaction().mouseIsInSelection;
}

bool GVCanvas::polySelectionCloses() const {
    return interaction().polySelectionCloses;
}

// Swaps to the eraser when the tablet's eraser end is reported and back when another device is.
// Entering and leaving proximity both arrive here and are not told apart.
void GVCanvas::tabletProximity(const GVEventPtr &event) {
    if (!event->systemEvent() || !window_) return;
    const ns::Event &system = *event->systemEvent();
    if (system.vendorID() == 21827) return;
    const int tool = selectedToolTag();
    if (system.pointingDeviceType() == ns::Event::EraserPointingDevice) {
        // If the eraser is already selected nothing is recorded, so a second report cannot
        // overwrite the remembered tool with the eraser itself.
        if (tool != 15) {
            swappedFromTool = tool;
            eraserSwapped = true;
            window_->setSelectedToolTag(15);
        }
        return;
    }
    // The pen tip: only a swap the application made is undone, and then forgotten; an eraser chosen
    // by hand stays.
    if (tool == 15 && eraserSwapped) window_->setSelectedToolTag(swappedFromTool >= 0 ? swappedFromTool : 17);
    // Cleared even when no swap is undone. If another tool was picked by hand in the meantime,
    // that choice stays and the old tool is forgotten.
    eraserSwapped = false;
    swappedFromTool = -1;
}

// The swap state belongs to the process and outlives any single canvas, so one test could
// otherwise affect the next.
void GVCanvas::resetTabletSwapForTesting() {
    swappedFromTool = -1;
    eraserSwapped = false;
}

void GVCanvas::smartMagnifyWithEvent(const GVEventPtr &event) {
    // The canvas point under the pointer must be captured before the scale changes, since the same
    // widget position means another canvas point afterwards. The final scroll brings the captured
    // point back under the pointer.
    caputreCurrentMouseLocationForMagnify();
    const QPointF point = magnifyMouseCanvasLocation();
    const bool onlyShift =
        (event->modifierFlags() & ns::Event::DeviceIndependentFlagsMask) == ns::Event::ShiftKeyMask;
    if (window_) {
        if (onlyShift)
            window_->scaleDownAStep();
        else
            window_->scaleUpAStep();
    }
    scrollPointToUnderCursor(point);
}

void GVCanvas::magnifyWithEvent(const GVEventPtr &event) {
    if (pref(QStringLiteral("ignoreTrackpadGestures")) || !event->systemEvent()) return;
    caputreCurrentMouseLocationForMagnify();
    const QPointF point = magnifyMouseCanvasLocation();
    // The gesture reports a relative change, so 0.1 at a scale of 2 gives 2.2.
    setScale(scale_ * (1 + event->systemEvent()->magnification()));
    scrollPointToUnderCursor(point);
}

// Vertical movement wins: any non-zero deltaY changes the layer and returns, so a slanted swipe
// never reaches undo or redo.
void GVCanvas::swipeWithEvent(double deltaX, double deltaY) {
    if (pref(QStringLiteral("ignoreTrackpadGestures"))) return;
    if (deltaY > 0) {
        if (window_) window_->selectNextLayer();
        return;
    }
    if (deltaY < 0) {
        if (window_) window_->selectPreviousLayer();
        return;
    }
    auto document = this->document();
    ns::UndoManager *undo = document ? document->undoManager() : nullptr;
    if (!undo) return;
    if (deltaX > 0 && undo->canUndo()) undo->undo();
    if (deltaX < 0 && undo->canRedo()) undo->redo();
}

// Returns whether the gesture was used. An existing accessory gets it whole, however small the
// angle; without one, a turn of less than 2 degrees is ignored so that a slight twist does not
// start a free rotation.
bool GVCanvas::rotateGesture(const GVEventPtr &event, double degrees) {
    if (pref(QStringLiteral("ignoreRotateGesture"))) return false;
    if (window() != QApplication::activeWindow() && !interaction().treatAsKeyWindow) return false;
    if (auto accessory = interaction().accessory) return accessory->rotateWithEvent(event, this);
    if (std::abs(degrees) < 2) return false;
    if (!toolOperations().performFreeRotate(this) && !beginFreeRotate()) return false;
    // The accessory is read again here because there was none above, and starting the rotation may
    // have set one.
    if (auto accessory = interaction().accessory) accessory->rotateWithEvent(event, this);
    return true;
}

bool GVCanvas::scrollWheel(const GVEventPtr &event) {
    if (!event->systemEvent()) return false;
    const ns::Event &system = *event->systemEvent();
    if (modifierFlagsNow(*event) & ns::Event::OptionKeyMask) {
        // The step is proportional to the scale, so the wheel feels alike at any zoom. At a scale
        // of 2 a delta of 3 adds 0.3 and gives 2.3.
        float step = float(scale_) * 0.05f * float(system.scrollingDeltaY());
        if (pref(QStringLiteral("flipScrollZoom"))) step = -step;
        float next = float(scale_) + step;
        // Snaps to exactly 1 when close to it: from 0.9 a delta of 2 gives 0.99, which becomes 1.
        if (std::abs(next - 1.0f) <= 0.03f) next = 1.0f;
        caputreCurrentMouseLocationForMagnify();
        const QPointF point = magnifyMouseCanvasLocation();
        setScale(double(next));
        scrollPointToUnderCursor(point);
        return true;
    }
    // Without Option the event is not used up: the rulers follow the pointer, and false lets the
    // caller pass it on.
    for (GVCanvasBorderRuler *ruler : {horizontalRuler(), verticalRuler()})
        if (ruler) ruler->updateLocationWithEvent(event);
    return false;
}

bool GVCanvas::event(QEvent *qevent) {
    if (qevent->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(qevent);
        auto event = std::make_shared<GVEvent>(ns::Event::fromQt(qevent, this));
        switch (gesture->gestureType()) {
        case Qt::ZoomNativeGesture:
            magnifyWithEvent(event);
            return true;
        case Qt::SmartZoomNativeGesture:
            smartMagnifyWithEvent(event);
            return true;
        case Qt::RotateNativeGesture:
            // The result is dropped, so a rotation that was ignored still counts as handled and is
            // not passed on.
            rotateGesture(event, gesture->value());
            return true;
        case Qt::SwipeNativeGesture:
            swipeWithEvent(gesture->delta().x(), gesture->delta().y());
            return true;
        default:
            break;
        }
    }
    if (qevent->type() == QEvent::TabletEnterProximity || qevent->type() == QEvent::TabletLeaveProximity) {
        tabletProximity(std::make_shared<GVEvent>(ns::Event::fromQt(qevent, this)));
        return true;
    }
    // Everything else, including gesture types not listed above, takes the normal route. QWidget's
    // handler is also what calls mouseMoveEvent and wheelEvent.
    return QWidget::event(qevent);
}

// Makes rotateGesture work although the canvas's window is not the active one.
void GVCanvas::setTreatAsKeyWindowForTesting(bool flag) {
    interaction().treatAsKeyWindow = flag;
}
