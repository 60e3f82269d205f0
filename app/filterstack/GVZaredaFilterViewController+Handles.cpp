// The on-canvas handles of one filter's inputs: points, radii around the filter's centre and the
// knobs of rectangles, with their cursor and hover regions, their drawing and their drags. A drag
// writes its steps straight into the image filter (no undo, no notification, no refresh of the rows)
// and commits once, at the release, through the working layer; an unchanged value commits nothing.

#include "filterstack/GVZaredaFilterViewController.h"
#include "filterstack/GVZaredaViewController.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurfaceDrawing.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCursorBubble.h"
#include "ci/CIFilter.h"
#include "foundation/GVRotation.h"
#include "foundation/NSCursorAdditions.h"
#include "layers/GVLayer.h"
#include "ns/Event.h"
#include "ns/UserDefaults.h"

#include <QCursor>
#include <algorithm>

namespace {

// One string serves every editor, as a hover or a drag can begin on any of them. The reference
// lets mouseEntered() store the text and mouseExited() and HandleDrag::start() clear it;
// hoverBubbleText() hands out a copy.
QString &shownBubbleText() {
    static QString text;
    return text;
}

// The image filter a handle drag writes into, from the press to the commit (main thread).
const ci::CIFilter *&draggedFilter() {
    // Kept for comparison and not dereferenced here. The HandleDrag that sets it holds a shared
    // pointer to the same filter and takes the mark back in finish() or in its destructor, so the
    // address does not outlive the drag.
    static const ci::CIFilter *filter = nullptr;
    return filter;
}

// The knobs and frame moves of a canvas without the tools' box.
const GVCanvasToolOperations &plainOperations() {
    static const GVCanvasToolOperations operations;
    return operations;
}

bool hideHudOnMouseDown() {
    // An invalid variant means the preference has not been set, and that counts as yes. Calling
    // toBool() on it directly would give false and turn the default round.
    const QVariant value =
        ns::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("hideHudOnMouseDown"));
    return value.isValid() ? value.toBool() : true;
}

// The kinds of event the drag loops ask the canvas for. FlagsChanged is among them so that
// pressing or letting go of Shift is noticed while the mouse stands still.
const quint64 kDragMask = ns::Event::maskForType(ns::Event::LeftMouseUp) |
                          ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                          ns::Event::maskForType(ns::Event::FlagsChanged);

bool shiftDown(const GVEvent &event) {
    return event.modifierFlags() & ns::Event::ShiftKeyMask;
}

} // namespace

// Both the key and the filter have to be known: inputRadius of CITwirlDistortion gets a circle,
// inputRadius of a filter outside the list does not. A name starting with CITalk is accepted for
// inputRadius alone, so its inputRadius0 gives false.
bool GVZaredaFilterViewController::shouldDrawOvalHudForInputKey(const QString &key,
                                                                const QString &filterName) {
    static const QStringList keys{QStringLiteral("inputRadius0"), QStringLiteral("inputRadius1"),
                                  QStringLiteral("inputSunRadius"), QStringLiteral("inputHaloRadius"),
                                  QStringLiteral("inputRadius")};
    static const QStringList filters{
        QStringLiteral("CIRadialGradient"),          QStringLiteral("GVRadialGradientBlur"),
        QStringLiteral("GVRadialMultistopGradient"), QStringLiteral("GVColorWheelFilter"),
        QStringLiteral("KLCircleMaskFilter"),        QStringLiteral("CIHoleDistortion"),
        QStringLiteral("CICircleSplashDistortion"),  QStringLiteral("CICircularWrap"),
        QStringLiteral("CIGaussianGradient"),        QStringLiteral("CILightTunnel"),
        QStringLiteral("CIStarShineGenerator"),      QStringLiteral("CITorusLensDistortion"),
        QStringLiteral("CITwirlDistortion"),         QStringLiteral("CIVortexDistortion"),
        QStringLiteral("CISunbeamsGenerator"),       QStringLiteral("CILenticularHaloGenerator"),
        QStringLiteral("CIVignetteEffect"),          QStringLiteral("CISeimensStarGenerator"),
        QStringLiteral("CIBumpDistortion")};
    if (!keys.contains(key)) return false;
    if (filters.contains(filterName)) return true;
    return filterName.startsWith(QLatin1String("CITalk")) && key == QLatin1String("inputRadius");
}

// Works the list out afresh from the filter's present values at each call.
// resetCursorRectsInCanvas() and drawRect() both start from it, which keeps the regions and the
// drawn marks in the same places. A disabled filter, or an entry without an image filter, yields
// an empty list.
std::vector<GVZaredaFilterViewController::Handle> GVZaredaFilterViewController::handles() const {
    std::vector<Handle> found;
    ci::CIFilterPtr cifilter = filter_ ? filter_->cifilter() : nullptr;
    if (!cifilter || !filter_->isEnabled()) return found;
    const QVariantMap attributes = cifilter->attributes();
    const QString name = attributes.value(ci::kCIAttributeFilterName).toString();
    const int vectorType = qMetaTypeId<ci::CIVector>();
    for (const QString &key : cifilter->inputKeys()) {
        const QString type = attributes.value(key).toMap().value(ci::kCIAttributeType).toString();
        const QVariant value = cifilter->valueForKey(key);
        if (type == ci::kCIAttributeTypePosition || type == ci::kCIAttributeTypePosition3) {
            // An input that holds no vector has no place on the canvas, so it is passed over
            // rather than shown at the origin.
            if (value.typeId() != vectorType) continue;
            Handle h;
            h.kind = Handle::Point;
            h.key = key;
            h.location = value.value<ci::CIVector>().pointValue();
            found.push_back(h);
        } else if (type == ci::kCIAttributeTypeDistance && shouldDrawOvalHudForInputKey(key, name)) {
            const QVariant center = cifilter->valueForKey(ci::kCIInputCenterKey);
            Handle h;
            h.kind = Handle::Radius;
            h.key = key;
            // A filter without a vector for its centre gets its circle around (0, 0).
            h.center = center.typeId() == vectorType ? center.value<ci::CIVector>().pointValue() : QPointF();
            h.radius = value.toDouble();
            // The handle sits on the circle, straight to the right of the centre: centre (100, 50)
            // and radius 30 put it at (130, 50). beginMovingDistance() relies on this, as it reads
            // a move to the right as growth.
            h.location = QPointF(h.center.x() + h.radius, h.center.y());
            found.push_back(h);
        } else if (type == ci::kCIAttributeTypeRectangle && name != QLatin1String("GVPerlinNoise") &&
                   name != QLatin1String("GVRandomNoise") && value.typeId() == vectorType) {
            const QRectF rect = value.value<ci::CIVector>().rectValue();
            // Written as a negated test so that a width or height that is not a number is refused
            // along with zero and negative ones.
            if (!(rect.width() > 0 && rect.height() > 0)) continue;
            Handle h;
            h.kind = Handle::RectKnob;
            h.key = key;
            h.rect = rect;
            // The same h is filled again for each knob; push_back() copies it, so kind, key and
            // rect carry over and just the knob and its location change.
            for (const auto &[knob, location] : plainOperations().transformBoxHandleLocations(rect)) {
                h.knob = knob;
                h.location = location;
                found.push_back(h);
            }
            // Knob 0: the whole rectangle, moved as one.
            h.knob = 0;
            // The centre is a nominal place: the cursor region of knob 0 covers h.rect, and
            // drawRect() draws no mark for it.
            h.location = rect.center();
            found.push_back(h);
        }
    }
    return found;
}

// Registers the regions for the handles as they stand now. The blocks run later, when the editor
// or the canvas may be gone, so they hold both through QPointer and test them first. They capture
// the key and the knob by value because h belongs to a list that ends with the loop.
void GVZaredaFilterViewController::resetCursorRectsInCanvas(GVCanvas *canvas) {
    if (!canvas) return;
    ci::CIFilterPtr cifilter = filter_ ? filter_->cifilter() : nullptr;
    if (!cifilter) return;
    const QVariantMap attributes = cifilter->attributes();
    const GVCanvasToolOperations &operations = canvas->toolOperations();
    QPointer<GVZaredaFilterViewController> self(this);
    QPointer<GVCanvas> view(canvas);
    // The press that started the region's block.
    auto pressEvent = [view]() -> GVEventPtr { return view ? view->interaction().regionEvent : nullptr; };
    for (const Handle &h : handles()) {
        const QString key = h.key;
        // The body of the rectangle is a region of its own shape and not a point, and it gets no
        // hover text; the continue skips both of those steps.
        if (h.kind == Handle::RectKnob && h.knob == 0) {
            canvas->addCanvasCursorRect(
                h.rect, std::make_shared<ns::Cursor>(QCursor(Qt::OpenHandCursor)),
                [self, view, key, pressEvent](GVLayerCanvasServices &, const QVariantMap &) {
                    if (!self || !view) return;
                    // Set by hand for the length of the move. beginMovingRectKnobAttribute() asks
                    // the canvas to update its cursors when the tracking is over.
                    view->setCursor(Qt::ClosedHandCursor);
                    self->beginMovingRectKnobAttribute(key, 0, pressEvent(), view);
                });
            continue;
        }
        ns::CursorPtr cursor;
        GVCanvas::CursorRectBlock block;
        if (h.kind == Handle::Point) {
            cursor = gv_moveCursor();
            block = [self, view, key, pressEvent](GVLayerCanvasServices &, const QVariantMap &) {
                if (!self || !view || !self->filter_->cifilter()) return;
                // Read at the press and not when the region was registered, so the third component
                // handed on is the current one.
                const ci::CIVector original =
                    self->filter_->cifilter()->valueForKey(key).value<ci::CIVector>();
                self->beginMovingPosition(key, pressEvent(), view, original);
            };
        } else if (h.kind == Handle::Radius) {
            cursor = std::make_shared<ns::Cursor>(QCursor(Qt::SizeHorCursor));
            block = [self, view, key, pressEvent](GVLayerCanvasServices &, const QVariantMap &) {
                if (self && view) self->beginMovingDistance(key, pressEvent(), view);
            };
        } else {
            cursor = operations.transformBoxCursorForKnob(h.knob, h.location, h.rect);
            // A copy for the block to capture, since h is a reference into the temporary list.
            const int knob = h.knob;
            block = [self, view, key, knob, pressEvent](GVLayerCanvasServices &, const QVariantMap &) {
                if (self && view) self->beginMovingRectKnobAttribute(key, knob, pressEvent(), view);
            };
        }
        canvas->addCanvasCursorRectForBezierPoint(h.location, cursor, std::move(block));
        // An input without a display name is called by its key. With the label "Twirl" and the
        // display name "Center" the bubble reads "Twirl Center".
        QString display = attributes.value(key).toMap().value(ci::kCIAttributeDisplayName).toString();
        if (display.isEmpty()) display = key;
        const QVariantMap userInfo{
            {QStringLiteral("pushCursorString"),
             (nameLabel_ ? nameLabel_->text() : QString()) + QLatin1Char(' ') + display},
            {QStringLiteral("canvasLocation"), h.location}};
        canvas->addCanvasTrackingRectForBezierPoint(
            h.location, 0x01 | 0x20,
            [self, view](const QVariantMap &info) {
                if (self && view) self->mouseEntered(info, view);
            },
            [self](const QVariantMap &info) {
                if (self) self->mouseExited(info);
            },
            userInfo);
    }
}

// Returns whether at least one handle was drawn, so a disabled filter answers false. The dirty
// rectangle is not used; all the visible handles are drawn each time.
bool GVZaredaFilterViewController::drawRect(const QRectF &, GVCanvas *canvas) {
    if (!canvas) return false;
    bool drew = false;
    for (const Handle &h : handles()) {
        if (h.kind == Handle::RectKnob && h.knob == 0) continue;
        // The circle goes first so that the handle lies on top of its line.
        if (h.kind == Handle::Radius) drawHUDOvalAtLocation(h.center, h.radius, canvas);
        drawHandleAtLocation(h.location, canvas);
        drew = true;
    }
    return drew;
}

void GVZaredaFilterViewController::drawHandleAtLocation(QPointF point, GVCanvas *canvas) {
    // Handles fade and grow in as the palette's HUD appears.
    const double step = zaredaViewController_ ? zaredaViewController_->hudAnimationStep() : 1.0;
    // The one step is passed twice, which ties the two effects together; without a palette it is
    // 1.0, the full handle.
    GVDrawHandleCircle(canvas, point.x(), point.y(), step, step);
}

void GVZaredaFilterViewController::drawHUDOvalAtLocation(QPointF point, double radius, GVCanvas *canvas) {
    const double step = zaredaViewController_ ? zaredaViewController_->hudAnimationStep() : 1.0;
    // The canvas scale goes along with the canvas coordinates; without a canvas it counts as 1.0.
    GVDrawHUDOval(point.x(), point.y(), radius, canvas ? canvas->scale() : 1.0, step);
}

QString GVZaredaFilterViewController::hoverBubbleText() {
    return shownBubbleText();
}

// The test for null matters because the mark is null between drags: without it a null filter would
// be reported as being dragged.
bool GVZaredaFilterViewController::isDraggingHandleOfFilter(const ci::CIFilter *filter) {
    return filter && draggedFilter() == filter;
}

// The location was stored in canvas coordinates when the region was registered and is turned into
// screen coordinates at the hover, with the canvas as it is then. Without a text or a canvas the
// bubble already shown stays.
void GVZaredaFilterViewController::mouseEntered(const QVariantMap &userInfo, GVCanvas *canvas) {
    const QString text = userInfo.value(QStringLiteral("pushCursorString")).toString();
    if (text.isEmpty() || !canvas) return;
    const QPointF screen =
        canvas->translateCanvasPointToScreen(userInfo.value(QStringLiteral("canvasLocation")).toPointF());
    shownBubbleText() = text;
    GVBubleWindowWithTextAtScreenLocation(text, {}, canvas->retinaScale(), screen.x(), screen.y());
}

void GVZaredaFilterViewController::mouseExited(const QVariantMap &userInfo) {
    // Hover information without the bubble's text belongs to some other region and must not take
    // the bubble away.
    if (!userInfo.contains(QStringLiteral("pushCursorString"))) return;
    shownBubbleText().clear();
    GVHideBubbleWindow();
}

// ---- Drags ----

namespace {

// What every drag does at its start, its steps and its end: the HUD hidden while the mouse is down
// (by the preference), the old value kept aside, steps written straight into the image filter, and
// at the end the old value back in the filter and the final one committed through the layer.
struct HandleDrag {
    // The drags fill the first five members by position in braces, so their order here is part of
    // the contract; canvas is set separately before start().
    GVZaredaViewController *palette = nullptr;
    // May be null. The steps then change the filter without asking for a redraw, and finish() just
    // puts the old value back.
    std::shared_ptr<GVLayer> layer;
    std::shared_ptr<GVZaredaFilter> entry;
    ci::CIFilterPtr cifilter;
    QString key;
    // Taken in start(). It is the base the drags compute from and the value finish() restores.
    QVariant before;
    bool hideHud = true;
    GVCanvas *canvas = nullptr;

    // Covers a drag that ends without finish(). The comparison leaves the mark alone if it belongs
    // to another filter, as when start() refused.
    ~HandleDrag() {
        if (draggedFilter() == cifilter.get()) draggedFilter() = nullptr;
    }
    // Must succeed before step() or finish() is called, since both use the filter unchecked and
    // step() the canvas too. On false nothing has been changed, and the HUD and the mark are as
    // before.
    bool start() {
        if (!cifilter || !canvas) return false;
        before = cifilter->valueForKey(key);
        // The rows of the filter wait for the commit.
        draggedFilter() = cifilter.get();
        // Read once per drag, so a change of the preference midway cannot mix the two behaviours.
        hideHud = hideHudOnMouseDown();
        if (hideHud && palette) palette->setShouldHideHUD(true);
        shownBubbleText().clear();
        GVHideBubbleWindow();
        return true;
    }
    // Called for each move. Positions and rectangles ask for the display of the style chain, radii
    // for that of the layer in the canvas.
    void step(const QVariant &value, bool styleChainDisplay) {
        cifilter->setValue(value, key);
        if (layer) {
            if (styleChainDisplay)
                layer->setStyleChainNeedsDisplay();
            else
                layer->setNeedsDisplayInCanvas();
        }
        // With the HUD left visible the handles have to follow the value, so the surface is
        // redrawn as well.
        if (!hideHud) canvas->setSurfaceNeedsDisplay();
    }
    // The old value goes back first so that the layer sees the whole drag as one change: a radius
    // taken from 30 through 31 and 38 to 45 is set to 30 again and then committed as 45. Without
    // that the filter would already hold 45 and the commit would find nothing to change.
    void finish(const QVariant &value) {
        cifilter->setValue(before, key);
        // The commit refreshes the rows once; a refused or unchanged commit leaves them showing the
        // value from before the drag, which is what the filter holds.
        draggedFilter() = nullptr;
        if (layer && entry) layer->setStyleChainValue(value, key, entry);
        if (palette) palette->setShouldHideHUD(false);
    }
};

} // namespace

// Runs its own event loop and returns when the drag is over. The point jumps to the mouse
// position, while the third component and the number of components come from originalVector.
void GVZaredaFilterViewController::beginMovingPosition(const QString &key, const GVEventPtr &event,
                                                       GVCanvas *canvas, const ci::CIVector &originalVector) {
    HandleDrag drag{zaredaViewController_, workingLayer(), filter_, filter_->cifilter(), key};
    drag.canvas = canvas;
    if (!event || !drag.start()) return;
    // Shift constrains the line from the point's place at the press, not from the previous step.
    const QPointF start = drag.before.value<ci::CIVector>().pointValue();
    const double z = originalVector.Z();
    // Keeps the form of the input: (10, 20, 5) dragged to (40, 60) becomes (40, 60, 5), and a
    // vector of two components becomes (40, 60).
    const bool threeComponents = originalVector.count() >= 3;
    bool shift = shiftDown(*event);
    QVariant last = drag.before;
    for (;;) {
        QPointF p;
        const GVEventPtr next = canvas->nextEventMatchingMask(kDragMask, &p, canvas->eventSnapOption());
        // The release adds no step of its own, so the value of the last move is committed. A
        // missing event ends the drag in the same way.
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        if (next->type() == ns::Event::FlagsChanged) {
            // Shift counts from the next move on.
            shift = shiftDown(*next);
            continue;
        }
        if (shift) p = GVSnapLine(start, p);
        last = QVariant::fromValue(threeComponents ? ci::CIVector::vectorWithX(p.x(), p.y(), z)
                                                   : ci::CIVector::vectorWithX(p.x(), p.y()));
        drag.step(last, true);
    }
    drag.finish(last);
}

void GVZaredaFilterViewController::beginMovingDistance(const QString &key, const GVEventPtr &event,
                                                       GVCanvas *canvas) {
    HandleDrag drag{zaredaViewController_, workingLayer(), filter_, filter_->cifilter(), key};
    drag.canvas = canvas;
    if (!event || !drag.start()) return;
    const double d0 = drag.before.toDouble();
    // The radius changes by the distance from the press, so catching the handle off its middle
    // causes no jump. With radius 30 and a press at x = 132, moving to 150 gives 48, and moving to
    // 90 gives -12, which is held at 0.
    const double x0 = canvas->canvasLocationFromGVEvent(*event).x();
    QVariant last = drag.before;
    for (;;) {
        QPointF p;
        const GVEventPtr next = canvas->nextEventMatchingMask(kDragMask, &p, canvas->eventSnapOption());
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        // Modifier keys have no bearing on a radius.
        if (next->type() == ns::Event::FlagsChanged) continue;
        // Only the horizontal movement counts; to the right enlarges, and it never goes below 0.
        last = double(float(std::max(0.0, d0 + (p.x() - x0))));
        drag.step(last, false);
    }
    drag.finish(last);
}

// The tracking loop is the one in the canvas's tool operations; this method feeds it events
// through source and receives the live rectangle through callback. Knob 0 moves the rectangle, the
// other knobs resize it.
void GVZaredaFilterViewController::beginMovingRectKnobAttribute(const QString &key, int knob,
                                                                const GVEventPtr &event, GVCanvas *canvas) {
    HandleDrag drag{zaredaViewController_, workingLayer(), filter_, filter_->cifilter(), key};
    drag.canvas = canvas;
    if (!event || !drag.start()) return;
    const QRectF frame = drag.before.typeId() == qMetaTypeId<ci::CIVector>()
                             ? drag.before.value<ci::CIVector>().rectValue()
                             : QRectF();
    const QPointF down = canvas->canvasLocationFromGVEvent(*event);
    const bool shift = shiftDown(*event);
    const bool option = event->modifierFlags() & ns::Event::OptionKeyMask;
    QPointer<GVCanvas> view(canvas);
    const GVFrameMoveEventSource source = [view]() -> std::optional<GVFrameMoveEvent> {
        if (!view) return std::nullopt;
        QPointF p;
        const GVEventPtr next = view->nextEventMatchingMask(kDragMask, &p, view->eventSnapOption());
        // An empty result tells the tracking that no more events will come.
        if (!next) return std::nullopt;
        GVFrameMoveEvent step;
        // The mask lets three kinds through, so what is neither a release nor a change of
        // modifiers is a drag.
        step.type = next->type() == ns::Event::LeftMouseUp    ? GVFrameMoveEvent::Up
                    : next->type() == ns::Event::FlagsChanged ? GVFrameMoveEvent::FlagsChanged
                                                              : GVFrameMoveEvent::Dragged;
        step.canvasPoint = p;
        step.shiftHeld = shiftDown(*next);
        return step;
    };
    // The reference to drag is good because the tracking below returns before drag goes out of
    // scope.
    const auto callback = [&drag](const GVFrameMoveEvent &, const QRectF &live) {
        drag.step(QVariant::fromValue(ci::CIVector::vectorWithRect(live)), true);
        return true;
    };
    GVCanvasToolOperations &operations = canvas->toolOperations();
    const QRectF reached =
        knob == 0
            ? operations.trackFrameMoveWithEvent(canvas, frame, down, shift, source, callback)
            : operations.trackResizeKnobWithEvent(canvas, frame, knob, down, shift, option, source, callback);
    // The layer compares by value: a press without movement adds no step.
    drag.finish(QVariant::fromValue(ci::CIVector::vectorWithRect(reached)));
    // The canvas is tested again since it may have gone during the tracking.
    if (view) view->updateCursors();
}
