// The plotter brush tool's stroke and replay. Whatever path a stroke takes, it ends with the layer
// out of its painting state (asynchronous rendering off, scratch pad off, compression of mouse
// events as before) and one undo step for the changed rectangle; a replay composites only the
// replayed stroke and is one undo step as well.

#include "brushes/KLOrviaBrushTool.h"

#include "brushes/GVBrushState.h"
#include "brushes/KLCloningBrushWidget.h"
#include "brushes/KLEraseBrushWidget.h"
#include "brushes/KLVelocityBrushTarget.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVEvent.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVImageAccumulator.h"
#include "ns/Dispatch.h"
#include "ns/EventTracker.h"
#include "ns/UserDefaults.h"
#include "tools/GVCloneSource.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>
#include <cmath>

namespace {

// The first three tags let a stroke use the scratch pad in mouseDown. The eraser tag makes a
// replay erase whatever the brush's blend mode is.
constexpr int kPaintTool = 26, kPencilTool = 17, kCloneTool = 30, kEraserTool = 15;
// These are CGBlendMode values, the numbering that GVCIFilterForCGBlendMode takes. 0 is normal,
// which is why the code below tests for a mode other than 0 before it makes a filter.
constexpr int kCopyMode = 17, kSourceAtopMode = 20, kDestinationOutMode = 23;

// Negative times count as zero, which has expired at once. The conversion goes through nanoseconds
// because the waits are short: 1/480 s becomes 2083333 ns, which whole milliseconds would cut to
// 2.
QDeadlineTimer deadlineIn(double seconds) {
    return QDeadlineTimer(std::chrono::nanoseconds(qint64(std::max(seconds, 0.0) * 1e9)));
}

// The next event of the stroke: a queued synthetic one of the canvas, else the window's within the
// time-out (none when nothing came).
GVEventPtr nextStrokeEvent(GVCanvas *canvas, quint64 mask, double timeout) {
    // Queued events go first and come back without a look at the mask or the time-out, so the
    // caller still has to check the type of what it gets.
    auto &queue = canvas->interaction().eventQueue;
    if (!queue.empty()) {
        GVEventPtr event = queue.front();
        queue.pop_front();
        return event;
    }
    auto event =
        ns::EventTracker::shared().nextEventMatchingMask(canvas->window(), mask, deadlineIn(timeout));
    return event ? std::make_shared<GVEvent>(*event) : nullptr;
}

double eventTime(const GVEvent &event) {
    // Synthetic events carry no time: the moment they are handled stands for it, so that a script's
    // drag has a speed.
    const double t = event.timestamp();
    return t > 0 ? t : KLBrushNow();
}

double eventPressure(const GVEvent &event) {
    const double p = event.pressure();
    // An event without pressure counts as full pressure, so input that reports none still paints.
    return p > 0 ? p : 1.0;
}

// Converts the fill colour to the layer's colour space, or to sRGB when the layer has none;
// without a canvas it is opaque black. A space with fewer than four components, such as grey with
// alpha, cannot fill red, green, blue and alpha, so the unconverted channels are used instead.
ci::CIColor paletteColor(GVCanvas *canvas, const GVBitmapLayer &layer) {
    const QColor c = canvas ? canvas->paletteFillColor() : QColor(0, 0, 0);
    cg::ColorSpaceRef space = layer.colorSpace();
    if (!space) space = cg::ColorSpace::sRGB();
    const cg::Color converted = cg::Color::fromQColor(c).convertedTo(space);
    const auto &components = converted.components();
    if (components.size() >= 4)
        return ci::CIColor(components[0], components[1], components[2], components[3], space);
    return ci::CIColor(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

ci::CIImagePtr maskOfBrush(GVBrushState &brush) {
    cg::ImageRef mask = brush.brushMask();
    return mask ? ci::CIImage::imageWithCGImage(mask) : nullptr;
}

// The clone source moved by the clone offset, in layer coordinates (as the velocity clone stroke
// builds it); none without a source.
ci::CIImagePtr cloneSourceImage(GVBitmapLayer &layer, QPointF startLayerPoint) {
    GVCloneSource &clone = GVCloneSource::sharedCloneSource();
    const std::shared_ptr<GVLayer> source = clone.sourceLayer();
    if (!source) return nullptr;
    ci::CIImagePtr image;
    // A layer that is its own source is read from the undo context and not from its current image,
    // so that the stroke does not pick up the dabs it is laying down. That image still needs the
    // layer's draw delta.
    if (source.get() == &layer) {
        image = layer.CIImageFromUndoContext();
        const QPointF delta = layer.drawDelta();
        if (image) image = image->imageByTranslating(delta.x(), delta.y());
    } else {
        image = std::const_pointer_cast<ci::CIImage>(source->CIImage());
    }
    if (!image) return nullptr;
    const QPointF from = clone.sourceLocation();
    // The two moves add up to destination minus source. With the source at (100, 40) and the
    // destination at (160, 70) the image shifts by (60, 30), which puts the source pixel under the
    // destination.
    image = image->imageByTranslating(-from.x(), -from.y());
    // The first stroke without a destination fixes it at its own start, rounded to whole pixels.
    // It is kept in the shared clone source, so later strokes reuse the same offset for as long as
    // the destination stays set.
    if (!clone.hasDestLocation()) {
        clone.setDestLocation(QPointF(std::round(startLayerPoint.x()), std::round(startLayerPoint.y())));
        clone.setHasDestLocation(true);
    }
    const QPointF to = clone.destLocation();
    return image->imageByTranslating(to.x(), to.y());
}

} // namespace

double KLOrviaBrushTool::sampleInterval(bool log) {
    const double hz = ns::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("brushSampleHZ"));
    // A setting of 1 or less falls through to the default of 480 a second. The result is a time in
    // seconds (120 gives 1/120) and serves as the time-out of each wait in the tracking loop.
    if (hz > 1) {
        if (log) GVLog(QStringLiteral("Using brush sample hz of %1").arg(hz, 0, 'f', 0));
        return 1.0 / hz;
    }
    return 1.0 / 480;
}

// The lock covers only the copying of the shared pointer; the copy keeps the plotter alive after
// mouseDown has stored a newer one.
KLBrushPlotterPtr KLOrviaBrushTool::previousPlotter() const {
    std::lock_guard guard(mutex_);
    return previousPlotter_;
}

KLBrushingWidgetPtr KLOrviaBrushTool::previousBrusher() const {
    std::lock_guard guard(mutex_);
    return previousBrusher_;
}

// The widget calls this as its delegate. The block holds the layer weakly and does not hold the
// tool, so it depends on neither being alive when it runs; a layer that is gone is skipped.
void KLOrviaBrushTool::brushingMachineDidFinishBrushingWithUpdateRect(const QRectF &rect) {
    std::weak_ptr<GVBitmapLayer> weak = layer_;
    ns::dispatchAsyncMainInline([weak, rect] {
        if (auto layer = weak.lock()) {
            layer->appendToNeedsDisplayLayerRect(rect);
            layer->commitNeedsDisplayInCanvas();
        }
    });
}

// Runs the whole stroke in one call: it tracks events itself and returns after the mouse is up,
// the plotter has finished and the undo step is committed. The tool must be owned by a shared
// pointer, because it passes itself to the widget as delegate.
void KLOrviaBrushTool::mouseDown(const GVEventPtr &event, GVCanvas *canvas,
                                 const std::shared_ptr<GVBitmapLayer> &layer,
                                 const GVBrushStatePtr &givenBrush, KLBrushingWidgetPtr widget,
                                 bool shouldErase) {
    if (!event || !canvas || !layer || !givenBrush) return;
    // 1. A copy of the brush; masks and quick mask paint normally.
    GVBrushStatePtr brush = givenBrush->copy();
    // The mode is changed on the copy, so the caller's brush keeps its own.
    if (layer->isMask() || canvas->inQuickMask()) brush->setCompositeMode(0);
    if (!widget) widget = KLBrushingWidget::create();

    // 2. Painting state.
    canvas_ = canvas;
    layer_ = layer;
    layer->willUseUndoAccumulator();
    const bool hasSampleHZ =
        ns::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("brushSampleHZ")).isValid();
    // This has to be a named object: it lives until the method returns, and so covers the tracking
    // loop and the early return below.
    ns::UnmergedPointerMotions compression(!hasSampleHZ);

    // 3. Plotter and widget share the settings.
    KLBrushSettingsPtr settings = KLBrushSettings::brushSettingsFromGVBrushState(*brush);
    KLBrushPlotterPtr plotter = KLBrushPlotter::plotterWithSettings(settings);
    plotter->setScale(1);
    widget->setBrushSettings(settings);
    widget->setDelegate(std::static_pointer_cast<KLBrushingWidgetDelegate>(shared_from_this()));
    widget->setAccumulatorCopyImage(layer->CIImageFromUndoContext());

    // 4. The target buffer: the scratch pad for strokes below full opacity or without build-up.
    GVImageAccumulator::Ptr target = layer->drawableAccumulator();
    const double o = settings->compositeOpacity;
    const bool accumulative = settings->accumulativeDabs;
    const int tool = canvas->selectedToolTag();
    const int mode = brush->compositeMode();
    // Dabs that overlap in the layer add up: two at 0.5 cover 0.75. In the pad the stroke is built
    // first and then merged once at 0.5. A paint stroke at opacity 1 with accumulative dabs needs
    // no pad, and erasing does not use one.
    const bool scratch = !shouldErase && (tool == kPaintTool || tool == kPencilTool || tool == kCloneTool) &&
                         (o < 1 || !accumulative) && layer->scratchAccumulator();
    if (scratch) {
        target = layer->scratchAccumulator();
        layer->setScrachPadOpactiy(o);
        layer->setDrawWithScrachPad(true);
        layer->setScratchPadBlendFilter(mode != 0 ? GVCIFilterForCGBlendMode(mode) : nullptr);
    }
    if (!target) return;
    // 5. Painting only inside the selection.
    ci::CIImagePtr previousTargetMask = target->mask();
    if (canvas->shouldRestrictToSelection())
        if (ci::CIImagePtr selection = layer->translatedSelectionMaskForLayer()) target->setMask(selection);
    // 6.
    target->beginAsyncRendering();
    widget->setAccumulator(target);
    widget->setDumpHZ(1.0 / 90);
    // 7. Colour and mask.
    if (!widget->hasColor()) widget->setColor(paletteColor(canvas, *layer));
    widget->setMask(maskOfBrush(*brush));
    // 8. The brush's blend mode straight into the layer.
    if (!shouldErase && mode != 0 && !scratch && !(o < 1 || !accumulative)) {
        widget->setCompositeFilter(GVCIFilterForCGBlendMode(mode));
        settings->dumpStampsAtDepth = 4;
        if (mode == kCopyMode || mode == kSourceAtopMode) settings->dumpStampsAtDepth = 0;
    }
    // 9. Erasing.
    if (shouldErase) {
        // Erasing leaves d·(1 − k·α), so only the alpha of the colour matters, and opaque white
        // removes everything where the coverage is 1.
        widget->setColor(ci::CIColor::whiteColor());
        target->setRenderDestinationErasing();
        widget->setErasing(true);
    } else if (std::dynamic_pointer_cast<KLEraseBrushWidget>(widget)) {
        widget->setColor(ci::CIColor::whiteColor());
        target->setRenderDestinationErasing();
        widget->setErasing(mode == kDestinationOutMode);
    }
    // Needed before the clone set-up, which may take this point as the clone destination.
    const QPointF start = layer->translateCanvasPointToLayerPoint(canvas->canvasLocationFromGVEvent(*event));
    // A clone widget paints the shared clone source at the clone offset.
    if (auto cloning = std::dynamic_pointer_cast<KLCloningBrushWidget>(widget))
        if (!cloning->offsetOriginalImage()) cloning->setOffsetOriginalImage(cloneSourceImage(*layer, start));
    // 10.
    widget->willBeginDrawing();
    target->setIgnoreTrimOpts(true);
    plotter->setBrushingWidget(widget);

    // 11-13. A Shift-click after a stroke draws one straight line; otherwise the drag is tracked.
    const bool shift = event->modifierFlags() & ns::Event::ShiftKeyMask;
    // GVMaxPoint() marks that there is no earlier stroke to continue from. The point is kept in
    // canvas coordinates, so it is converted with the current layer before it is used.
    const QPointF lastDown = canvas->lastDrawDownPoint();
    QPointF lastInput = start;
    if (shift && lastDown != GVMaxPoint()) {
        plotter->setShouldSmooth(false);
        widget->setDrawingStraightLine(true);
        const double time = eventTime(*event);
        // Both ends get pressure 1 and the same time, so neither the click's pressure nor the
        // pause since the last stroke shapes the line.
        plotter->setStartPoint(layer->translateCanvasPointToLayerPoint(lastDown), 1, time);
        plotter->lineToPoint(start, 1, time);
        plotter->triggerPlottingAndBrushing();
    } else {
        plotter->setStartPoint(start, eventPressure(*event), eventTime(*event));
        const double interval = sampleInterval(true);
        // Key and modifier events are asked for as well, although the loop drops them: only a drag
        // adds to the path and only the mouse going up ends it. A time-out just starts another
        // wait.
        const quint64 mask = ns::Event::maskForType(ns::Event::LeftMouseUp) |
                             ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                             ns::Event::maskForType(ns::Event::KeyDown) |
                             ns::Event::maskForType(ns::Event::FlagsChanged);
        enum class Lock { Undecided, None, Horizontal, Vertical } lock = Lock::Undecided;
        for (;;) {
            GVEventPtr next = nextStrokeEvent(canvas, mask, interval);
            if (!next) continue;
            if (next->type() == ns::Event::LeftMouseUp) break;
            if (next->type() != ns::Event::LeftMouseDragged) continue;
            const QPointF canvasPoint = canvas->canvasLocationFromGVEvent(*next);
            canvas->mouseDraggedInCanvas(next, canvasPoint);
            QPointF p = layer->translateCanvasPointToLayerPoint(canvasPoint);
            lastInput = p;
            // The axis is decided once, at the first drag that leaves the start. With Shift held,
            // a move of (5, 2) locks to horizontal, and a tie such as (3, 3) to vertical. Pressing
            // or releasing Shift later changes nothing.
            if (lock == Lock::Undecided && p != start) {
                if (next->modifierFlags() & ns::Event::ShiftKeyMask)
                    lock = std::abs(float(p.x() - start.x())) > std::abs(float(p.y() - start.y()))
                               ? Lock::Horizontal
                               : Lock::Vertical;
                else
                    lock = Lock::None;
            }
            if (lock == Lock::Horizontal) p.setY(start.y());
            if (lock == Lock::Vertical) p.setX(start.x());
            plotter->lineToPoint(p, eventPressure(*next), eventTime(*next));
            plotter->triggerPlottingAndBrushing();
        }
    }
    // 14. Main-thread work (redisplay) goes on while the queue plots.
    while (plotter->runningPlotter())
        ns::EventTracker::shared().nextEventMatchingMask(canvas->window(), ~quint64(0),
                                                         deadlineIn(widget->dumpHZ()), false);
    // 15.
    plotter->finish();
    target->setIgnoreTrimOpts(false);
    target->stopAsyncRendering();
    target->setRenderDestinationNormal();
    if (canvas->shouldRestrictToSelection()) target->setMask(previousTargetMask);
    // Delivers pending events but holds back user input, so a new press cannot start another
    // stroke before this one is committed.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // 16. The changed rectangle.
    QRectF changed = widget->cumulativeUpdateRect();
    const QRectF click(start, QSizeF(1, 1));
    // Including the pixel at the start gives a plain click a rectangle too, even if the widget
    // reports none. A stroke wholly outside the layer becomes empty after the clipping and falls
    // back to that click rectangle.
    changed = changed.width() > 0 && changed.height() > 0 ? changed.united(click) : click;
    changed = GVIntegralRect(changed).intersected(layer->bounds());
    if (changed.isEmpty()) changed = GVIntegralRect(click);

    // 17. A scratch stroke lands once, at its opacity and through its blend.
    if (scratch) {
        // The merged image is in canvas coordinates while the accumulator works in the layer's.
        // For a layer whose origin lies at (30, 20) on the canvas, the image moves by (−30, −20).
        const QPointF origin = layer->translateLayerPointToCanvasPoint(QPointF(0, 0));
        if (ci::CIImagePtr merged =
                layer->applyScratchPadBlendings(layer->translatedCIImageFromUndoContext()))
            layer->drawableAccumulator()->setImage(merged->imageByTranslating(-origin.x(), -origin.y()),
                                                   changed);
        target->clearRect(changed);
    }
    // 18.
    layer->setScrachPadOpactiy(1);
    layer->setDrawWithScrachPad(false);
    layer->setScratchPadBlendFilter(nullptr);
    layer->commitFrameOfDrawableAccumulator(changed, QStringLiteral("Brushing"));
    layer->appendToNeedsDisplayLayerRect(changed);
    layer->commitNeedsDisplayInCanvas();

    // 19.
    canvas->setLastDrawDownPoint(layer->translateLayerPointToCanvasPoint(lastInput));
    std::lock_guard guard(mutex_);
    previousBrusher_ = widget;
    previousPlotter_ = plotter;
    previousStrokeRect_ = changed;
}

// Paints the last stroke's path again with another brush. The handler is called on each way out:
// at once when something needed is absent, otherwise from the plotter's handler after the commit.
void KLOrviaBrushTool::replayWithBrushState(const GVBrushStatePtr &brush,
                                            std::function<void()> finishedHandler) {
    KLBrushPlotterPtr plotter = previousPlotter();
    KLBrushingWidgetPtr widget = previousBrusher();
    std::shared_ptr<GVBitmapLayer> layer = this->layer();
    GVCanvas *canvas = this->canvas();
    auto done = [finishedHandler] {
        if (finishedHandler) finishedHandler();
    };
    if (!plotter || !widget || !layer || !brush || !canvas) {
        done();
        return;
    }
    // 1. The same path with the new brush's settings.
    plotter->reset();
    KLBrushSettingsPtr settings = KLBrushSettings::brushSettingsFromGVBrushState(*brush);
    plotter->setBrushSettings(settings);
    plotter->loadPlotterSettings();
    widget->setBrushSettings(settings);
    widget->setColor(paletteColor(canvas, *layer));
    widget->setMask(maskOfBrush(*brush));
    // 2. The replayed stroke builds up in a clean scratch pad and lands once at its opacity, so only
    // its own pixels change, whatever the opacity.
    layer->willUseUndoAccumulator();
    const bool erase = settings->blendMode == kDestinationOutMode || canvas->selectedToolTag() == kEraserTool;
    const double o = erase ? 1.0 : std::min(settings->compositeOpacity, 1.0);
    // Unlike mouseDown, a painting replay takes the pad even at full opacity with build-up. An
    // erasing one goes straight to the drawable accumulator.
    GVImageAccumulator::Ptr scratch = erase ? nullptr : layer->scratchAccumulator();
    GVImageAccumulator::Ptr target = scratch ? scratch : layer->drawableAccumulator();
    if (!target) {
        done();
        return;
    }
    if (scratch) {
        // Anything left in the pad would be merged along with the replayed stroke.
        scratch->clear();
        layer->setScrachPadOpactiy(o);
        layer->setDrawWithScrachPad(true);
        layer->setScratchPadBlendFilter(
            settings->blendMode != 0 ? GVCIFilterForCGBlendMode(settings->blendMode) : nullptr);
    }
    widget->setAccumulator(target);
    widget->setAccumulatorCopyImage(layer->CIImageFromUndoContext());
    // The widget's rectangle of the stroke starts again.
    std::weak_ptr<KLOrviaBrushTool> weakSelf = weak_from_this();
    // Without a recorded start segment the replay starts at (0, 0). The same point later supplies
    // the one-pixel click rectangle.
    const QPointF startPoint =
        plotter->path() && plotter->path()->startSegment() ? plotter->path()->startSegment()->end : QPointF();
    // 3. The first dab comes from the widget's start, as in a stroke.
    KLBrushPoint first;
    first.point = startPoint;
    first.pressure = 1;
    first.velocityFactor = 0.5f;
    widget->startWithBrushPoint(first);
    // The handler holds the layer, widget and accumulators by shared pointer, so they last until
    // plotting is done even if the tool moves on to another stroke.
    plotter->triggerPlottingAndBrushingWithHandler([weakSelf, layer, widget, target, scratch, startPoint,
                                                    done] {
        QRectF changed = widget->cumulativeUpdateRect();
        const QRectF click(startPoint, QSizeF(1, 1));
        changed = changed.width() > 0 && changed.height() > 0 ? changed.united(click) : click;
        changed = GVIntegralRect(changed).intersected(layer->bounds());
        // Here a rectangle that is empty after clipping is not replaced by the click, as it is in
        // mouseDown: the merge and the undo step are skipped, but the layer still leaves its
        // painting state and the handler is still called.
        if (scratch && !changed.isEmpty()) {
            const QPointF origin = layer->translateLayerPointToCanvasPoint(QPointF(0, 0));
            if (ci::CIImagePtr merged =
                    layer->applyScratchPadBlendings(layer->translatedCIImageFromUndoContext()))
                layer->drawableAccumulator()->setImage(merged->imageByTranslating(-origin.x(), -origin.y()),
                                                       changed);
            scratch->clearRect(changed);
        }
        layer->setScrachPadOpactiy(1);
        layer->setDrawWithScrachPad(false);
        layer->setScratchPadBlendFilter(nullptr);
        if (!changed.isEmpty()) layer->commitFrameOfDrawableAccumulator(changed, QStringLiteral("Brushing"));
        layer->appendToNeedsDisplayLayerRect(changed);
        layer->commitNeedsDisplayInCanvas();
        (void)weakSelf;
        done();
    });
}
