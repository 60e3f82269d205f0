// The crop accessory: the rectangle's drags (new, knob, move, straighten), its keys, the overlay, and
// the commit that crops the image, the selected layers or makes a selection. The commit is one
// "Crop" step that a single undo reverts; a cancel changes nothing.

#include "tools/GVCropAccessory.h"
#include "tools/GVCropPaletteViewController.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurfaceDrawing.h"
#include "canvas/GVCursorBubble.h"
#include "cg/Path.h"
#include "document/GVDocument.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLMeasurementFormatter.h"
#include "foundation/NSCursorAdditions.h"
#include "layers/GVGroupLayer.h"
#include "ns/Geometry.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteController.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <cmath>

const QString GVCropFrameDidChangeNotification = QStringLiteral("GVCropFrameDidChangeNotification");

namespace {

// The single-precision machine epsilon, used by swapAspectRatio as an absolute tolerance when it
// tests whether the frame spans the canvas.
constexpr double kFloatEpsilon = 1.1920928955078125e-7;

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// Read from the defaults on each call, so a change made by the B key or elsewhere counts from the
// next step of a running drag.
bool constrainedToCanvas() {
    return defaults().boolForKey(QStringLiteral("cropConstrainToCanvas"));
}

quint64 mask(ns::Event::Type type) {
    return ns::Event::maskForType(type);
}

QPointF floored(QPointF p) {
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}

// Rounds halves away from zero.
double roundAway(double v) {
    // Negative values are mirrored before flooring: -2.5 gives -floor(3.0) = -3, just as 2.5 gives
    // 3, so turns in both directions snap alike.
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

} // namespace

// Null when there is no palette controller, no crop palette, or a palette of another class;
// callers test the result before using it.
GVCropPaletteViewController *GVCropAccessory::cropPalette() const {
    GVToolPaletteController *palette = paletteController();
    return palette ? qobject_cast<GVCropPaletteViewController *>(
                         palette->paletteIfExists(GVToolPaletteController::Palette::Crop))
                   : nullptr;
}

// Setup runs after construction because it calls weak_from_this, which gives an empty pointer
// until a shared_ptr owns the object.
std::shared_ptr<GVCropAccessory> GVCropAccessory::initWithCanvas(GVCanvas *canvas, const QRectF &cropFrame) {
    std::shared_ptr<GVCropAccessory> accessory(new GVCropAccessory);
    accessory->setup(canvas, cropFrame);
    return accessory;
}

std::shared_ptr<GVCropAccessory> GVCropAccessory::cropAccessoryOfCanvas(GVCanvas *canvas) {
    return canvas ? std::dynamic_pointer_cast<GVCropAccessory>(canvas->currentAccessory()) : nullptr;
}

void GVCropAccessory::setup(GVCanvas *canvas, const QRectF &frame) {
    auto document = canvas ? canvas->document() : nullptr;
    initWithLayer(document ? document->currentLayer() : nullptr, canvas);
    // The palette hears of the new accessory after the current event.
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    // The weak pointer lets the accessory go away before the timer fires; nothing is posted then.
    QTimer::singleShot(0, qApp, [weak] {
        if (auto self = std::static_pointer_cast<GVCropAccessory>(weak.lock()))
            self->sendCropUpdateNotification();
    });
    startFadeInAnimation();
    // The box has to exist before updateTransformBoxConstrain is called below, since that method
    // returns at once without one.
    box_ = GVCanvasTransformingBox::transformingBoxWithFrame(frame);
    box_->setDelegate(this);
    if (document) box_->setUndoManager(document->sharedUndoManager());
    updateTransformBoxConstrain();
    // Truncated to a whole number. The commit truncates the document's value in the same way
    // before comparing, so 71.9 gives 71 on both sides and an untouched setting leaves the
    // document's DPI alone.
    finishDPI_ = document ? qint64(document->dpi().width()) : 72;
    // The tokens are kept so that both the cancel and the destructor can remove the observers. The
    // blocks hold weak pointers, so the observers don't keep the accessory alive.
    observerTokens_.push_back(
        defaults().addObserverForKey(QStringLiteral("cropHUDOpacity"), [weak](auto &, auto &) {
            if (auto self = std::static_pointer_cast<GVCropAccessory>(weak.lock()))
                if (self->canvas()) self->canvas()->setSurfaceNeedsDisplay();
        }));
    observerTokens_.push_back(
        defaults().addObserverForKey(QStringLiteral("cropConstrainToCanvas"), [weak](auto &, auto &) {
            if (auto self = std::static_pointer_cast<GVCropAccessory>(weak.lock()))
                self->updateTransformBoxConstrain();
        }));
}

// Repeats the removal of observers for an accessory that is dropped without a cancel. After a
// cancel the list is empty, so no token is removed twice.
GVCropAccessory::~GVCropAccessory() {
    for (const ns::ObserverToken &token : observerTokens_)
        defaults().removeObserver(token);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCropFrameDidChangeNotification);
    if (fadeIn_) fadeIn_->stopAnimation();
}

QString GVCropAccessory::localizedName() const {
    return KLLocalizedString("Crop");
}

QWidget *GVCropAccessory::paletteView() const {
    GVToolPaletteController *palette = paletteController();
    GVPaletteViewController *crop =
        palette ? palette->paletteIfExists(GVToolPaletteController::Palette::Crop) : nullptr;
    return crop ? crop->view() : nullptr;
}

QSizeF GVCropAccessory::canvasSize() const {
    auto document = this->document();
    return document ? document->canvasBounds().size() : QSizeF();
}

// ---- The rectangle ----

QRectF GVCropAccessory::cropFrame() const {
    return box_ ? box_->transformedFrame() : QRectF();
}

// Does no clamping of its own: a caller that needs the canvas limit passes the frame through
// constrainCropFrame first. The old frame is read before the change so that both areas get
// repainted.
void GVCropAccessory::setCropFrame(const QRectF &frame) {
    if (!box_) return;
    const QRectF old = cropFrame();
    box_->setTransformedFrame(frame);
    invalidate(old, cropFrame());
    if (canvas()) canvas()->updateCursors();
}

void GVCropAccessory::setShouldDrawGuides(bool flag) {
    shouldDrawGuides_ = flag;
    invalidate(cropFrame(), cropFrame());
}

// Rounds to whole pixels even when the canvas limit is off. With the limit on, isEdge chooses
// between fitting the frame into the canvas, for a changed size, and shifting it at an unchanged
// size, for a move.
QRectF GVCropAccessory::constrainCropFrame(const QRectF &frame, bool isEdge) const {
    QRectF r = GVIntegralRect(frame);
    if (!constrainedToCanvas()) return r;
    auto document = this->document();
    if (!document) return r;
    if (isEdge) return GVFitInRect(r, document->canvasBounds());
    const QSizeF size = document->canvasBounds().size();
    // The low edges are handled first, then the high ones. On an 800×600 canvas a 200×100 frame at
    // (700, -20) first gets y = 0; its right edge at 900 is 100 too far, so x becomes 600.
    double x = std::max(r.x(), 0.0), y = std::max(r.y(), 0.0);
    if (x + r.width() > size.width()) x -= x + r.width() - size.width();
    if (y + r.height() > size.height()) y -= y + r.height() - size.height();
    return QRectF(x, y, r.width(), r.height());
}

void GVCropAccessory::updateTransformBoxConstrain() {
    if (!box_) return;
    auto document = this->document();
    if (constrainedToCanvas() && document) {
        // The limit goes into the box first, and then the present frame is pulled inside it, so
        // switching the limit on acts at once and not just on the next drag.
        box_->setConstrainToFrame(document->canvasBounds());
        box_->setTransformedFrame(box_->constrainFrame(box_->transformedFrame(), false));
    } else {
        // An empty rectangle stands for no limit; it is also passed when the limit is on but there
        // is no document to supply bounds.
        box_->setConstrainToFrame(QRectF());
    }
}

void GVCropAccessory::sendCropUpdateNotification() {
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCropFrameDidChangeNotification);
}

void GVCropAccessory::setNeedsUpdateInCanvasRect(const QRectF &a, const QRectF &b) {
    GVCanvas *view = canvas();
    if (!view) return;
    // The margin is 11 units on the view turned into canvas pixels and rounded up: 22 at a scale
    // of 0.5, 6 at a scale of 2. The lower bound on the scale prevents a division by zero.
    const double grow = std::ceil(11 / std::max(view->scale(), 1e-6));
    view->setSurfaceNeedsDisplayInCanvasRect(
        GVIntegralRect(GVUnionRect(a, b).adjusted(-grow, -grow, grow, grow)));
}

void GVCropAccessory::startFadeInAnimation() {
    fadeIn_ = std::make_shared<KLSimpleBlockAnimation>();
    fadeIn_->setDuration(0.25);
    fadeIn_->setAnimationCurve(ns::Animation::Curve::EaseIn);
    fadeIn_->setFrameRate(60);
    fadeIn_->setAnimationBlockingMode(ns::Animation::BlockingMode::Nonblocking);
    // The accessory owns the animation, so the block holds it weakly; a strong pointer would form
    // a cycle and keep both alive. Each step stores the opacity that drawRect uses and asks for a
    // repaint.
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    fadeIn_->animateWithBlock([weak](float progress, KLSimpleBlockAnimation *) {
        auto self = std::static_pointer_cast<GVCropAccessory>(weak.lock());
        if (!self) return;
        self->fadeInOpacity_ = progress;
        if (self->canvas()) self->canvas()->setSurfaceNeedsDisplay();
    });
}

// Marks the frame as it is before the change, and transformingBoxDidChange marks it afterwards.
// Together they repaint both the area left and the area entered.
void GVCropAccessory::transformingBoxWillChange(GVCanvasTransformingBox &) {
    invalidate(cropFrame(), cropFrame());
}

void GVCropAccessory::transformingBoxDidChange(GVCanvasTransformingBox &) {
    invalidate(cropFrame(), cropFrame());
    sendCropUpdateNotification();
}

// ---- Straightening ----

void GVCropAccessory::beginChangeTransaction() {
    // A nested begin is ignored, so the working angle isn't reset in mid-drag. directRotation_ is
    // the copy that changes during the transaction, while rotation_ keeps the last committed
    // angle.
    if (inChangeTransaction_) return;
    directRotation_ = rotation_;
    inChangeTransaction_ = true;
}

void GVCropAccessory::commitChangeTransaction() {
    if (!inChangeTransaction_) return;
    // The flag is cleared before setRotation, whose repaint and notification should already find
    // the transaction ended. Since setRotation runs once here, a whole drag registers a single
    // undo action.
    inChangeTransaction_ = false;
    setRotation(directRotation_);
}

void GVCropAccessory::setRotation(double degrees) {
    // Differences up to 1e-6 count as no change, so a drag that ends where it began leaves no undo
    // step.
    if (std::abs(degrees - rotation_) <= 1e-6) return;
    const double old = rotation_;
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    // Undoing calls setRotation again, which registers the opposite change; that gives redo
    // without further code. The weak pointer makes the action do nothing once the accessory is
    // gone.
    registerUndo([weak, old] {
        if (auto self = std::static_pointer_cast<GVCropAccessory>(weak.lock())) self->setRotation(old);
    });
    rotation_ = degrees;
    if (canvas()) canvas()->setCanvasNeedsDisplay();
    sendCropUpdateNotification();
}

void GVCropAccessory::touchBarRotate(double delta) {
    beginChangeTransaction();
    // The angle first goes to the nearest quarter turn and then takes the delta. From 50° with a
    // delta of 90, 50 / 90 rounds to 1, so the base is 90 and the result 180.
    directRotation_ = 90 * roundAway(directRotation_ / 90);
    directRotation_ = KLClampToPositiveAngle(delta + directRotation_);
    commitChangeTransaction();
}

ci::CIImagePtr GVCropAccessory::alterScreenImage(const ci::CIImagePtr &image) {
    // Only the image on screen is turned here; the document's layers are rotated in the commit. An
    // angle of nearly zero returns the image as it came.
    const double angle = rotation();
    if (std::abs(angle) <= 1e-6 || !image || !canvas()) return image;
    auto document = this->document();
    // The centre has to be in the coordinates of the image handed in: the scaled bounds are used
    // below a scale of 1, the document's own bounds from 1 upwards.
    const QRectF bounds = canvas()->scale() < 1 ? canvas()->scaledCanvasBoundsPX()
                                                : (document ? document->canvasBounds() : QRectF());
    return imageByRotatingAroundPoint(image, bounds.center(), angle);
}

// ---- Drags ----

int GVCropAccessory::knobForNewCrop(QPointF start, QPointF delta, QSizeF size, bool constrained) {
    // The direction of the first movement picks the corner to drag: 3 for x and y not falling, 1
    // for x falling, 8 for y falling, 6 for both. A movement of (12, -4) gives 1 + 2 + 5 = 8.
    int knob = 1 + 2 * (delta.x() >= 0 ? 1 : 0) + 5 * (delta.y() < 0 ? 1 : 0);
    if (!constrained) return knob;
    const double x = start.x(), y = start.y(), W = size.width(), H = size.height();
    // With the canvas limit on, a start outside the canvas overrides that choice, because the seed
    // is moved to an edge and has to grow inwards. On an 800×600 canvas, (-5, 610) gives 8 and
    // (300, -5) gives 3. A start with no case here keeps the knob from the movement.
    if (x < 0) {
        if (y + 1 > H)
            knob = 8;
        else if (y < 0)
            knob = 3;
    } else if (x + 1 > W) {
        if (y < 0)
            knob = 1;
        else
            knob = 6;
    } else {
        if (y + 1 > H)
            knob = 8;
        else if (y < 0)
            knob = 3;
    }
    return knob;
}

void GVCropAccessory::beginMakingNewCropWithEvent(const GVEventPtr &event) {
    GVCanvas *view = canvas();
    auto document = this->document();
    if (!view || !event || !document) return;
    // Tracking events and the cancel below can take the accessory off the canvas; this reference
    // keeps the object alive until the method returns.
    std::shared_ptr<GVCanvasAccessory> keep = shared_from_this();
    keepAspectRatio_ = false;
    setShouldDrawGuides(true);
    QPointF start = floored(view->canvasLocationFromGVEvent(*event));
    if (!view->shouldDisableSnapping()) start = view->snapPoint(start);
    QPointF point;
    // Waits for one event after the press, because the direction of the new rectangle and even
    // whether there is one depend on it.
    const GVEventPtr first = view->nextEventMatchingMask(
        mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) | mask(ns::Event::FlagsChanged),
        &point, view->eventSnapOption() | 8);
    if (!first || first->type() == ns::Event::LeftMouseUp) {
        // A click without a drag takes the accessory off.
        setShouldDrawGuides(false);
        cancelOperationWithSender(nullptr);
        return;
    }
    const QRectF previous = cropFrame();
    const QPointF delta = point - start;
    // A 1×1 seed replaces the old frame, and updateTransformBoxConstrain then pulls it onto the
    // canvas if the limit is on. The old frame was saved above so that its area can be repainted.
    box_->setTransformedFrame(QRectF(start, QSizeF(1, 1)));
    updateTransformBoxConstrain();
    const bool constrained = constrainedToCanvas();
    const int knob = knobForNewCrop(start, delta, canvasSize(), constrained);
    if (constrained) {
        const QSizeF size = canvasSize();
        // The same clamp as in constrainCropFrame, written out for the seed: a start at (800, 600)
        // on an 800×600 canvas ends at (799, 599).
        double x = std::max(start.x(), 0.0), y = std::max(start.y(), 0.0);
        if (x + 1 > size.width()) x -= x + 1 - size.width();
        if (y + 1 > size.height()) y -= y + 1 - size.height();
        invalidate(previous, QRectF(x, y, 1, 1));
    } else {
        invalidate(previous, cropFrame());
    }
    setShouldDrawGuides(false);
    // The rectangle grows from the seed as the knob follows the pointer.
    beginMovingKnobWithEvent(event, knob, false);
}

void GVCropAccessory::beginMovingKnobWithEvent(const GVEventPtr &event, int knob, bool keep) {
    GVCanvas *view = canvas();
    if (!view || !event || !box_) return;
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    setShouldDrawGuides(true);
    // The limit and the aspect setting go into the box before tracking starts, because the box
    // computes the resized frame itself and this method just reads the result.
    updateTransformBoxConstrain();
    box_->setKeepAspectRatio(keep);
    QRectF last = cropFrame();
    // Becomes null if the canvas is destroyed while the mouse is tracked, so it is tested before
    // each use from here on.
    QPointer<GVCanvas> guard(view);
    // The block captures last by reference and this as a bare pointer. It must therefore not be
    // kept or called after this method returns.
    box_->trackResizeKnob(knob, event, view, [this, &last, guard](const GVTransformKnobEvent &, QPointF) {
        const QRectF now = cropFrame();
        invalidate(last, now);
        sendCropUpdateNotification();
        last = now;
        if (guard) {
            auto document = this->document();
            auto formatter = document ? document->measurementFormatter() : nullptr;
            // Values are cut to whole pixels, so 120.9 shows as 120. Without a document or
            // formatter the plain number is shown.
            auto text = [&](double v) {
                return formatter ? formatter->pixelsToFormattedString(qint64(v)) : QString::number(qint64(v));
            };
            // The localized strings use %@, which QString::arg doesn't know, so it is replaced
            // first. The four texts go into one arg call, which substitutes in a single pass and
            // leaves any % sign in a formatted value alone.
            GVBubleWindowWithTextOverCursor(
                QStringLiteral("%1 %2\n%3 %4")
                    .arg(KLLocalizedString("W: %@").replace(QStringLiteral("%@"), text(now.width())),
                         KLLocalizedString("H: %@").replace(QStringLiteral("%@"), text(now.height())),
                         KLLocalizedString("X: %@").replace(QStringLiteral("%@"), text(now.x())),
                         KLLocalizedString("Y: %@").replace(QStringLiteral("%@"), text(now.y()))),
                {{QStringLiteral("leftAlign"), true}}, guard->retinaScale());
        }
        return true;
    });
    GVHideBubbleWindow();
    setShouldDrawGuides(false);
    if (guard) guard->updateCursors();
}

void GVCropAccessory::beginMovingCropWithEvent(const GVEventPtr &event) {
    GVCanvas *view = canvas();
    auto document = this->document();
    if (!view || !event || !box_ || !document) return;
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    setShouldDrawGuides(true);
    // Paired with the pop at the end. A return added in between would leave the closed hand on the
    // cursor stack.
    ns::Cursor(QCursor(Qt::ClosedHandCursor)).push();
    const QPointF start = floored(view->canvasLocationFromGVEvent(*event));
    const QRectF startFrame = cropFrame();
    bool snapping = !view->shouldDisableSnapping();
    auto snap = view->newSnapShape();
    QPointer<GVCanvas> guard(view);
    while (guard) {
        QPointF point;
        const GVEventPtr e = guard->nextEventMatchingMask(
            mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) | mask(ns::Event::FlagsChanged),
            &point, 1);
        if (!e || e->type() == ns::Event::LeftMouseUp) break;
        // A modifier change only switches snapping, with Control turning it off; the frame follows
        // at the next drag event.
        if (e->type() == ns::Event::FlagsChanged) {
            const bool control = guard->modifierFlagsNow(*e) & ns::Event::ControlKeyMask;
            snapping = !control && !guard->shouldDisableSnapping();
            continue;
        }
        // Each position is computed from the frame at the press, not from the last one shown.
        // Clamping and snapping therefore don't add up: dragging 50 pixels past an edge and back
        // again returns the frame to its place.
        QRectF candidate = startFrame.translated(point - start);
        QRectF snapped;
        if (snapping && snap && guard->snapRect(*snap, candidate, &snapped)) candidate = snapped;
        // Clamping comes after snapping, so a snap target outside the canvas can't carry the frame
        // over the limit.
        candidate = constrainCropFrame(candidate, false);
        const QRectF old = cropFrame();
        box_->setTransformedFrame(candidate);
        invalidate(old, cropFrame());
        sendCropUpdateNotification();
    }
    GVHideBubbleWindow();
    setShouldDrawGuides(false);
    if (guard) {
        guard->cleanupSnapGuides();
        guard->updateCursors();
    }
    ns::Cursor::pop();
}

void GVCropAccessory::beginRotatingWithEvent(const GVEventPtr &event) {
    GVCanvas *view = canvas();
    auto document = this->document();
    if (!view || !event || !document) return;
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    setShouldDrawGuides(true);
    // The turn is around the middle of the canvas, not of the crop frame, in keeping with the
    // centre that alterScreenImage uses for the preview.
    const QPointF centre = document->canvasBounds().center();
    beginChangeTransaction();
    const double startAngle = KLGetAngleBetweenPoints(centre, view->canvasLocationFromGVEvent(*event));
    // Read after beginChangeTransaction, which loads directRotation_ from the committed angle;
    // read earlier it could be left over from a previous drag.
    const double base = directRotation_;
    // Shift counts only after the drag's first modifier change.
    bool shift = false;
    GVBubleWindowWithTextOverCursor(QString::asprintf("%.1f°", directRotation_), {}, view->retinaScale());
    QPointer<GVCanvas> guard(view);
    while (guard) {
        QPointF point;
        const GVEventPtr e = guard->nextEventMatchingMask(
            mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) | mask(ns::Event::FlagsChanged),
            &point, 0);
        if (!e || e->type() == ns::Event::LeftMouseUp) break;
        if (e->type() == ns::Event::FlagsChanged) {
            shift = guard->modifierFlagsNow(*e) & ns::Event::ShiftKeyMask;
            continue;
        }
        // Only the movement since the press counts, added to the angle at the start. Pressing at
        // 30° and moving to 50° with a base of 10 gives 30; with Shift, 30 / 45 rounds to 1 and
        // the result is 45.
        double a = KLGetAngleBetweenPoints(centre, guard->canvasLocationFromGVEvent(*e)) - startAngle + base;
        if (shift) a = 45 * roundAway(a / 45);
        directRotation_ = KLClampToPositiveAngle(a);
        // During the drag only the working angle changes, and listeners and the canvas are told by
        // hand. The undo action comes from the commitChangeTransaction after the loop.
        sendCropUpdateNotification();
        guard->setCanvasNeedsDisplay();
        GVBubleWindowWithTextOverCursor(QString::asprintf("%.1f°", directRotation_), {},
                                        guard->retinaScale());
    }
    commitChangeTransaction();
    GVHideBubbleWindow();
    setShouldDrawGuides(false);
    if (guard) {
        guard->updateCursors();
        guard->setCanvasNeedsDisplay();
    }
}

// ---- Keys and commands ----

void GVCropAccessory::swapAspectRatio() {
    auto document = this->document();
    if (!document) return;
    const QRectF f = cropFrame();
    const QRectF c = document->canvasBounds();
    const bool spansHeight =
        std::abs(f.y()) <= kFloatEpsilon && std::abs(f.height() - c.height()) <= kFloatEpsilon;
    const bool spansWidth =
        std::abs(f.x()) <= kFloatEpsilon && std::abs(f.width() - c.width()) <= kFloatEpsilon;
    QRectF r;
    // A frame that fills the canvas height and keeps its ratio is swapped to fill the width
    // instead, centred. On an 800×600 canvas, 300×600 becomes 800 wide and 300 × 800 / 600 = 400
    // high, which is 2:1 instead of 1:2.
    if (keepAspectRatio_ && spansHeight) {
        r = GVCenterRectInRect(QRectF(0, 0, c.width(), f.width() * c.width() / c.height()), c);
    } else if (keepAspectRatio_ && spansWidth) {
        r = GVCenterRectInRect(QRectF(0, 0, f.height() * c.height() / c.width(), c.height()), c);
    } else {
        const double w = f.width(), h = f.height();
        // Otherwise width and height change places around the centre: 300×200 at (10, 20) has sx =
        // -50 and sy = 50 and becomes 200×300 at (60, -30).
        double sx = (h - w) / 2, sy = (w - h) / 2;
        // Half pixels are rounded down for a tall frame and up for a wide one, so that two swaps
        // cancel out. 5×10 at (100, 100) has shifts of 2 and -3 and goes to (98, 103); back from
        // 10×5 they are -2 and 3, which restores (100, 100).
        if (h > w) {
            sx = std::floor(sx);
            sy = std::floor(sy);
        } else {
            sx = std::ceil(sx);
            sy = std::ceil(sy);
        }
        r = QRectF(f.x() - sx, f.y() - sy, h, w);
    }
    setCropFrame(constrainCropFrame(r, true));
}

// Answers true even without a document, so the command counts as handled while cropping.
bool GVCropAccessory::selectAll(GVCanvas *) {
    if (auto document = this->document()) setCropFrame(document->canvasBounds());
    return true;
}

bool GVCropAccessory::keyDown(const GVEventPtr &event, GVCanvas *canvas) {
    if (!event) return false;
    const QString characters = event->charactersIgnoringModifiers().toLower();
    // An event without characters gives a null QChar, which matches none of the keys below and so
    // reaches the base class.
    const QChar ch = characters.isEmpty() ? QChar() : characters.at(0);
    if (ch == QLatin1Char('a')) {
        keepAspectRatio_ = !keepAspectRatio_;
        sendCropUpdateNotification();
        return true;
    }
    if (ch == QLatin1Char('b')) {
        const bool on = !constrainedToCanvas();
        defaults().setBool(on, QStringLiteral("cropConstrainToCanvas"));
        if (canvas)
            canvas->showNotificationWithString(on ? KLLocalizedString("Keep crop bounds in canvas")
                                                  : KLLocalizedString("Allow crop bounds outside of canvas"),
                                               0);
        // The box is brought into line before the notification goes out, so listeners that read
        // the frame get the constrained one.
        updateTransformBoxConstrain();
        sendCropUpdateNotification();
        return true;
    }
    if (ch == QLatin1Char('h')) {
        hideBackground_ = !hideBackground_;
        if (canvas) canvas->setSurfaceNeedsDisplay();
        return true;
    }
    if (ch == QLatin1Char('i')) {
        selectAll(canvas);
        return true;
    }
    if (ch == QLatin1Char('l')) {
        if (GVCropPaletteViewController *palette = cropPalette()) palette->lockPixelDimensions();
        sendCropUpdateNotification();
        return true;
    }
    return GVCanvasAccessoryBase::keyDown(event, canvas);
}

void GVCropAccessory::moveByOffset(QPointF offset) {
    if (!box_) return;
    const QRectF old = cropFrame();
    // With Option the offset changes the size and the top left corner stays put. Neither side goes
    // below 1: a width of 3 with an offset of -10 gives 1.
    if (KLEventAdditions::optionKeyDown()) {
        box_->setTransformedFrame(QRectF(old.topLeft(), QSizeF(std::max(old.width() + offset.x(), 1.0),
                                                               std::max(old.height() + offset.y(), 1.0))));
    } else {
        box_->setTransformedFrame(old.translated(offset));
    }
    invalidate(old, cropFrame());
    sendCropUpdateNotification();
}

void GVCropAccessory::flagsChanged(const GVEventPtr &, GVCanvas *) {
    auto document = this->document();
    auto layer = document ? document->currentLayerOrMask() : nullptr;
    if (!layer || !layer->isBitmap()) return;
    const bool shift = KLEventAdditions::shiftKeyDown(), option = KLEventAdditions::optionKeyDown();
    // One modifier gives 1, both together 2, neither 0. The commit tests the same combinations, so
    // the two must be changed together: neither crops the document, one crops the selected layers,
    // both make a selection.
    const int status = shift && option ? 2 : (shift != option ? 1 : 0);
    if (GVCropPaletteViewController *palette = cropPalette()) palette->setCroppingButtonStatus(status);
}

// Just clears a selection. The drags themselves start from the regions set up in
// resetCursorRectsInCanvas.
void GVCropAccessory::mouseDown(const GVEventPtr &, GVCanvas *canvas) {
    if (canvas && canvas->hasSelection()) canvas->clearCanvasSelection();
}

void GVCropAccessory::resetCursorRectsInCanvas(GVCanvas *view) {
    GVCanvasAccessoryBase::resetCursorRectsInCanvas(view);
    if (!view || !box_) return;
    // Turns canvas pixels into view points, to which the gutter margin is added. At a scale of 2
    // with a retina scale of 2 the factor is 1, so canvas x = 100 with a gutter of 20 lies at 120.
    const double s = view->scale() / std::max(view->retinaScale(), 1e-6);
    const QPointF g = view->canvasGutterMarginInPts();
    const QRectF f = cropFrame();
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    // The press handlers stay registered with the view, so they look the accessory up through a
    // weak pointer and do nothing once it is gone.
    auto self = [weak] { return std::static_pointer_cast<GVCropAccessory>(weak.lock()); };
    box_->enumerateHandleLocations([&](int knob, QPointF location) {
        const QPointF p = location * s + g;
        QRectF region(p.x() - 8, p.y() - 8, 16, 16);
        // Knobs 2 and 7 take presses along a whole side, except 6 points at each end: a side of
        // 200 points gets a region 188 wide. QRectF::setX keeps the right edge, so the width has
        // to be set after it.
        if (knob == 2 || knob == 7) {
            region.setX(p.x() - f.width() * s / 2 + 6);
            region.setWidth(std::max(f.width() * s - 12, 1.0));
        } else if (knob == 4 || knob == 5) {
            region.setY(p.y() - f.height() * s / 2 + 6);
            region.setHeight(std::max(f.height() * s - 12, 1.0));
        }
        view->addViewCursorRect(region, GVCanvasTransformingBox::cursorForKnob(knob, location, f),
                                [self, knob](GVLayerCanvasServices &, const QVariantMap &) {
                                    auto accessory = self();
                                    if (!accessory || !accessory->canvas()) return;
                                    const GVEventPtr event = accessory->canvas()->interaction().regionEvent;
                                    // The aspect setting is read at the press and not when the
                                    // region was made, so the A key takes effect without new
                                    // regions.
                                    accessory->beginMovingKnobWithEvent(event, knob,
                                                                        accessory->keepAspectRatio());
                                    // The drag may have ended with the accessory off its canvas,
                                    // so the canvas is looked up again. The local shared pointer
                                    // keeps the accessory itself alive until here.
                                    if (accessory->canvas()) accessory->canvas()->updateCursors();
                                });
    });
    // While Option is down there is no region for moving, which leaves presses inside the frame to
    // the rotation region added below.
    if (!KLEventAdditions::optionKeyDown() && f.width() > 0 && f.height() > 0) {
        const QRectF region(f.x() * s + g.x(), f.y() * s + g.y(), f.width() * s, f.height() * s);
        view->addViewCursorRect(region, GVCanvasTransformingBox::openHandCursor(),
                                [self](GVLayerCanvasServices &, const QVariantMap &) {
                                    auto accessory = self();
                                    if (!accessory || !accessory->canvas()) return;
                                    const GVEventPtr event = accessory->canvas()->interaction().regionEvent;
                                    if (event && event->clickCount() == 2)
                                        accessory->commitOperationWithSender(nullptr);
                                    else
                                        accessory->beginMovingCropWithEvent(event);
                                });
    }
    // Covers the whole visible area, knobs and frame included, so it is added after the smaller
    // regions.
    view->addViewCursorRect(view->visibleRect(), gv_rotateCursor(),
                            [self](GVLayerCanvasServices &, const QVariantMap &) {
                                auto accessory = self();
                                if (!accessory || !accessory->canvas()) return;
                                const GVEventPtr event = accessory->canvas()->interaction().regionEvent;
                                if (event && event->clickCount() == 2)
                                    accessory->commitOperationWithSender(nullptr);
                                else
                                    accessory->beginRotatingWithEvent(event);
                            });
}

bool GVCropAccessory::drawRect(const QRectF &, GVCanvasSurface &surface, GVCanvas *view) {
    // The stored setting is a percentage, so 60 gives a shade of 0.6; hiding the background
    // ignores it and uses full strength.
    const double shade =
        hideBackground_ ? 1.0 : defaults().doubleForKey(QStringLiteral("cropHUDOpacity")) / 100.0;
    GVDrawCropRectInSurfaceForCanvas(surface, view, shouldDrawGuides_, fadeInOpacity_, shade, cropFrame());
    return true;
}

// ---- Commit and end ----

void GVCropAccessory::commitOperationWithSender(const void *sender) {
    auto document = this->document();
    if (!document) {
        cancelOperationWithSender(sender);
        return;
    }
    // The cancel that ends each path below takes the accessory off, and members are still in use
    // until then.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    // While this is set, askToCancelOrCommitOperationWithSender answers 1 without showing its
    // alert, so steps of the commit that ask don't interrupt it.
    setCommittingOperation(true);
    // Copied before the document is rotated or cropped, so that later changes to the box or the
    // canvas can't alter what gets cropped.
    const QRectF rect = cropFrame();
    // Rotation and DPI come ahead of the modifier tests, so they are applied for all three
    // results, a mere selection included.
    if (std::abs(rotation()) > 1e-6) document->baseGroup()->rotate(rotation());
    if (finishDPI_ != qint64(document->dpi().width())) document->setDPI(double(finishDPI_));
    defaults().setObject(ns::stringFromRect(rect), QStringLiteral("lastCropBounds"));
    const bool shift = KLEventAdditions::shiftKeyDown(), option = KLEventAdditions::optionKeyDown();
    // Taken before the cancel, after which the accessory may no longer know its canvas; the
    // selection below still needs it.
    QPointer<GVCanvas> view = canvas();
    if (shift && option) {
        cancelOperationWithSender(sender);
        if (view) view->placeBezierPathOnMask(cg::Path::bezierPathWithRect(rect), 0, false);
        return;
    }
    // True for exactly one of the two keys, since both together returned above. The layers are
    // cropped and the canvas bounds are not touched by this path.
    if (shift != option) {
        cancelOperationWithSender(sender);
        for (const auto &layer : document->selectedLayers())
            layer->cropLayerToRect(rect);
        return;
    }
    document->cropToRect(rect);
    if (resizeAfterCrop_ && resizeAfterCropSize_.width() > 0 && resizeAfterCropSize_.height() > 0) {
        // The algorithm goes to the scaling itself; the user's preference is never touched.
        document->scaleCanvasToSize(resizeAfterCropSize_, 2);
        // If scaling ends at a size that differs from the one asked for, a second crop from the
        // top left corner sets it exactly.
        if (document->canvasBounds().size() != resizeAfterCropSize_)
            document->cropToRect(QRectF(document->canvasBounds().topLeft(), resizeAfterCropSize_));
    }
    cancelOperationWithSender(sender);
}

void GVCropAccessory::cancelOperationWithSender(const void *sender) {
    // The undo blocks hold the accessory weakly and would do nothing once it is gone, so they are
    // removed to avoid empty undo steps. Detaching the box from the undo manager stops it from
    // registering more.
    if (ns::UndoManager *undo = undoManager()) undo->removeAllActionsWithTarget(undoTarget());
    if (box_) box_->setUndoManager(nullptr);
    for (const ns::ObserverToken &token : observerTokens_)
        defaults().removeObserver(token);
    observerTokens_.clear();
    // What stands above can be repeated without effect; what follows must run once, or the end of
    // the crop would be announced twice.
    if (alreadyCalledCancel()) return;
    if (GVCropPaletteViewController *palette = cropPalette()) palette->setCroppingButtonStatus(0);
    // Fetched before the base class ends the operation, so that the notification can still carry
    // the document as its object.
    auto document = this->document();
    GVCanvasAccessoryBase::cancelOperationWithSender(sender);
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCropActionEndedNotification,
                                                                 document.get());
}

unsigned GVCropAccessory::askToCancelOrCommitOperationWithSender(const void *sender) {
    // The answers are 1 for committed, 2 for cancelled and 0 for staying in the crop.
    if (committingOperation()) return 1;
    const int answer = runAlert(
        KLLocalizedString("Crop Image"),
        KLLocalizedString("Would you like to crop the image?\n\nHint: Pressing Return while cropping "
                          "will make the crop."),
        {KLLocalizedString("Crop"), KLLocalizedString("Cancel"), KLLocalizedString("Don't Apply")});
    // The alert counts its buttons from 1000 in the order given, so 1000 is Crop and 1002 is Don't
    // Apply. Cancel falls through to 0 and leaves the crop as it is.
    if (answer == 1000) {
        commitOperationWithSender(sender);
        return 1;
    }
    if (answer == 1002) {
        cancelOperationWithSender(sender);
        return 2;
    }
    return 0;
}

// ---- Starting from a ratio ----

void GVCropAccessory::beginCropWithAspectRatio(QSizeF ratio, GVDocument *document) {
    if (!document) return;
    double w = ratio.width(), h = ratio.height();
    if (KLEventAdditions::optionKeyDown()) std::swap(w, h), h = double(qint64(h));
    // A zero side would be a divisor in the next step.
    if (w == 0 || h == 0) return;
    const QSizeF size = document->canvasBounds().size();
    // The smaller factor makes the largest frame of this ratio that fits. For 16:9 on an 800×600
    // canvas the factors are 50 and about 66.7, so the frame is 800×450, centred at (0, 75).
    const float kx = float(size.width()) / float(w), ky = float(size.height()) / float(h);
    const double k = std::min(kx, ky);
    const QSizeF crop(std::rint(k * w), std::rint(k * h));
    const QRectF rect(std::rint((size.width() - crop.width()) / 2),
                      std::rint((size.height() - crop.height()) / 2), crop.width(), crop.height());
    auto canvasShared = std::dynamic_pointer_cast<GVCanvas>(document->canvas());
    GVCanvas *view = canvasShared.get();
    if (!cropAccessoryOfCanvas(view)) document->beginCroppingWithRect(rect);
    // Looked up again because the call above may just have installed the accessory. One that was
    // already there gets the new frame as well, and keeping the ratio makes later knob drags hold
    // it.
    if (auto accessory = cropAccessoryOfCanvas(view)) {
        accessory->setCropFrame(rect);
        accessory->setKeepAspectRatio(true);
    }
}
