/*
 * Drags a guide with a nested event loop that runs until the mouse is released, moving the guide
 * and its bubble on each drag event. Undo registration stays off during the loop; afterwards the
 * move, and the removal if the guide was dropped outside, are replayed as one undo group. The
 * snapper, pushed cursor and bubble are put back before returning.
 */
#include "canvas/GVCanvasGuideMove.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCursorBubble.h"
#include "canvas/GVSnapShape.h"
#include "document/GVCanvasGuide.h"
#include "document/GVDocument.h"
#include "foundation/GVUnits.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <cmath>

QString GVCanvasGuideBubbleText(const GVCanvasGuide &guide, qint64 location, GVCanvas *canvas) {
    auto document = canvas ? canvas->document() : nullptr;
    const qint64 unit = GVDocument::rulerUnit();
    const double resolution = document ? document->DPI() : 72;
    qint64 shown = location;
    // Only horizontal guides are flipped: on a canvas 600 high, location 150 shows as 450.
    if (!guide.isVertical() && document &&
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("flippedYAxisPenPosition")))
        shown = qint64(document->canvasSize().height()) - location;
    const QString suffix = unit == 1   ? QStringLiteral(" in")
                           : unit == 2 ? QStringLiteral(" cm")
                                       : QStringLiteral(" px");
    // Units other than 1 and 2 are passed as 0, in step with the " px" suffix above.
    return GVFormatedStringForPixelsToUnit(long(shown), unit == 1 || unit == 2 ? (unsigned long)unit : 0,
                                           resolution) +
           suffix;
}

void GVCanvasGuideBeginMovingWithEvent(const std::shared_ptr<GVCanvasGuide> &guide, const GVEventPtr &,
                                       GVCanvas *canvas) {
    auto document = canvas ? canvas->document() : nullptr;
    if (!guide || !document) return;
    QWidget *window = canvas->window();
    // Inset by one point per side, so a pointer on the window's very edge counts as outside: in an
    // 800 wide window, x = 0 is out and x = 1 is in.
    const QRectF keepArea = QRectF(0, 0, window->width(), window->height()).adjusted(1, 1, -1, -1);
    bool snappingOff = document->shouldDisableSnapping();
    const qint64 start = guide->location();
    auto snapper = std::dynamic_pointer_cast<GVSnapShape>(document->snapShape());
    if (snapper) {
        // A vertical guide uses only x and a horizontal one only y, so the snapper ignores one
        // direction to match.
        snapper->setIgnoreHorizontal(guide->isVertical());
        snapper->setIgnoreVertical(!guide->isVertical());
    }
    const double scale = canvas->retinaScale();
    GVBubleWindowWithTextOverCursor(GVCanvasGuideBubbleText(*guide, start, canvas), {}, scale);
    ns::UndoManager *undo = document->undoManager();
    // The steps of the move register nothing; the end registers one step back to the start.
    if (undo) undo->disableUndoRegistration();
    bool outside = false;
    bool cursorPushed = false;
    const quint64 mask = ns::Event::maskForType(ns::Event::LeftMouseUp) |
                         ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                         ns::Event::maskForType(ns::Event::FlagsChanged);
    for (;;) {
        QPointF point;
        GVEventPtr event = canvas->nextEventMatchingMask(mask, &point);
        // The release point is not used: the last drag event has already decided the location and
        // whether the guide is outside.
        if (event->type() == ns::Event::LeftMouseUp) break;
        if (event->type() == ns::Event::FlagsChanged) {
            snappingOff = event->modifierFlags() & ns::Event::ControlKeyMask;
            if (snappingOff && snapper) snapper->cleanupInCanvas(canvas);
            continue;
        }
        point = QPointF(std::floor(point.x()), std::floor(point.y()));
        const QPointF inWindow = canvas->systemEventFor(*event).locationInWindow();
        outside = !keepArea.contains(inWindow);
        // The flag allows one push per exit from the window, so each push is matched by one pop
        // here or after the loop.
        if (outside && !cursorPushed) {
            std::make_shared<ns::Cursor>(QCursor(Qt::ForbiddenCursor))->push();
            cursorPushed = true;
        } else if (!outside && cursorPushed) {
            ns::Cursor::pop();
            cursorPushed = false;
        }
        const bool controlHeld = event->modifierFlags() & ns::Event::ControlKeyMask;
        if (snapper) {
            snapper->setSnapToGuides(false);
            if (!snappingOff && !controlHeld && snapper->snapPoint(point, canvas))
                point = snapper->snappedCanvasLocation();
            else if (controlHeld)
                snapper->cleanupInCanvas(canvas);
        }
        // Floor rather than a plain cast keeps negative positions consistent: -0.5 gives -1, not
        // 0.
        const qint64 location = qint64(std::floor(guide->isVertical() ? point.x() : point.y()));
        guide->setLocation(location);
        if (outside)
            GVBubleWindowWithTextOverCursor(QStringLiteral("Delete Guide"), {}, scale);
        else
            GVBubleWindowWithTextOverCursor(GVCanvasGuideBubbleText(*guide, location, canvas), {}, scale);
        canvas->updateRulerPositions();
    }
    if (snapper) snapper->cleanupInCanvas(canvas);
    GVHideBubbleWindow();
    const qint64 end = guide->location();
    if (undo) {
        // Goes back to the start while registration is still off, so that the setLocation(end)
        // inside the group records the start as the value to return to. Enabling registration
        // first would record this step back as well.
        if (end != start) guide->setLocation(start);
        undo->enableUndoRegistration();
        undo->beginUndoGrouping();
        if (end != start) guide->setLocation(end);
        // Removed within the same group, so a single undo brings back both the guide and its
        // starting location.
        if (outside) document->removeGuide(guide);
        undo->endUndoGrouping();
    } else if (outside) {
        document->removeGuide(guide);
    }
    canvas->updateCursors();
    if (cursorPushed) ns::Cursor::pop();
}
