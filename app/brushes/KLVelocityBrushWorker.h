#pragma once

#include "brushes/GVBrushState.h"
#include "brushes/KLMetalBrushDabber.h"
#include "brushes/KLVelocityBrush.h"
#include "brushes/KLVelocityBrushTarget.h"

#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One recorded input event of a stroke: layer point, pressure and timestamp.
struct KLVelocityBrushStrokeEvent {
    QPointF location;
    double pressure = 1;
    double timestamp = 0;
};

// Runs one brush stroke from the mouse-down to the mouse-up: prepares the brush mask and a dabber,
// wires a sampler to it, runs the stroke's tracking loop, decides whether the dabs go straight into
// the layer's pixels or into its scratch pad, keeps the dirty rectangle and at the end merges the
// scratch pad and takes one undo step. The layer, its canvas and its document are reached only
// through KLVelocityBrushTarget. One worker per stroke (the designer's scratch area keeps the worker
// of its last scribble to replay it). Main thread.
class KLVelocityBrushWorker {
public:
    using CommitCallback = std::function<void(KLVelocityBrushWorker &worker, const QRectF &dirty)>;

    bool recordBrushingStrokes = false;
    bool isForLayerMaskingOperation = false;
    std::optional<cg::Color> strokeColor;
    std::vector<KLVelocityBrushStrokeEvent> recordedBrushingStrokes;
    CommitCallback willCommitVelocityBrushing;

    // ---- paint and erase (KLVelocityBrushWorker.cpp) ----
    void beginVelocityBrushingWithEvent(const ns::Event &event, KLVelocityBrushTarget &layer);
    void beginVelocityErasingWithEvent(const ns::Event &event, KLVelocityBrushTarget &layer);
    void beginVelocityPixelDrawingWithEvent(const ns::Event &event, KLVelocityBrushTarget &layer);
    void beginVelocityDrawingWithEvent(const ns::Event &event, const GVBrushStatePtr &brush,
                                       KLVelocityBrushTarget &layer);
    void beginVelocityCGBlockDrawingWithEvent(const ns::Event &event, KLVelocityBrushTarget &layer,
                                              bool isErase);

    // ---- retouch strokes (KLVelocityBrushWorker+Retouch.cpp) ----
    void beginVelocitySmudgingWithEvent(const ns::Event &event, KLVelocityBrushTarget &layer);
    void beginVelocityDodgingWithEvent(const ns::Event &event, KLVelocityBrushTarget &layer) {
        beginVelocityDodgeOrBurnWithEvent(event, true, layer);
    }
    void beginVelocityBurningWithEvent(const ns::Event &event, KLVelocityBrushTarget &layer) {
        beginVelocityDodgeOrBurnWithEvent(event, false, layer);
    }
    void beginVelocityDodgeOrBurnWithEvent(const ns::Event &event, bool isDodge,
                                           KLVelocityBrushTarget &layer);
    // The filter brush: the source image (layer coordinates) painted through the brush mask.
    void beginVelocityCIBrushWithEvent(const ns::Event &event, const ci::CIImagePtr &image,
                                       const GVBrushStatePtr &brush, KLVelocityBrushTarget &layer);

    // ---- preview and replay (KLVelocityBrushWorker+Replay.cpp) ----
    // Paints the sample S-stroke into the buffer with the brush (brush previews).
    static void drawVelocityPreviewInImageAccumulator(const GVImageAccumulator::Ptr &buffer,
                                                      const GVBrushState &brush);
    // The walked points and pressures of the preview stroke of a buffer of that size.
    static std::vector<std::pair<QPointF, double>> previewStrokePoints(QSizeF size);
    // Repaints the recording with another brush and colour; the callback runs on every path.
    void replayVelocityDrawingWithBrushState(const GVBrushStatePtr &brush, const cg::Color &color,
                                             KLVelocityBrushTarget &layer,
                                             const std::function<void()> &finished);

    // ---- parts ----
    std::unique_ptr<KLMetalBrushDabber> dabberForLayer(KLVelocityBrushTarget &layer,
                                                       const GVImageAccumulator::Ptr &accumulator);
    void takeStartStateFromEvent(const ns::Event &event, KLVelocityBrushTarget &layer);
    QPointF constrainPoint(QPointF point, bool shiftHeld);
    void appendToBrushingRecorder(const ns::Event &event, QPointF location);
    void deleteRecordedStrokes() { recordedBrushingStrokes.clear(); }
    // The brush mask of a stroke: the brush's mask turned by its fixed rotation.
    static cg::ImageRef preparedBrushMask(GVBrushState &brush);

    QPointF startPoint() const { return startPoint_; }
    unsigned constrainPointDirection() const { return constrainPointDirection_; }

private:
    // What a dab callback and the drive share during one stroke.
    struct StrokeState {
        QRectF dirty;
        bool skipFirst = false;
        bool hasDrawn = false;
        QPointF lastDabPoint;
        QPointF lastInputPoint;
    };
    double dabAngle(const GVBrushState &brush, StrokeState &state, QPointF point) const;
    // The dab callback of the drives that lay the brush mask. With `skipFirst` the first dab only
    // marks where the stroke begins; a dab without a radius only moves the last dab point; every
    // other dab is laid by `lay(point, radius, pressure)` (which still sees the previous dab in the
    // state) and then becomes the last dab.
    template <class Lay> static KLVelocityBrush::DabCallback maskedDabs(StrokeState &state, Lay lay) {
        return [&state, lay](QPointF p, double r, double q, double) {
            if (state.skipFirst) {
                state.skipFirst = false;
                state.hasDrawn = true;
                state.lastDabPoint = p;
                return;
            }
            if (!(r > 0)) {
                state.lastDabPoint = p;
                return;
            }
            lay(p, r, q);
            state.lastDabPoint = p;
            state.hasDrawn = true;
        };
    }
    // The square of half-side `half` around a point: a dab's rectangle (the radius), or the first
    // dirty rectangle of a stroke (the sampler's brush size around the start).
    static QRectF squareAround(QPointF centre, double half) {
        return QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
    }
    // The union of two rectangles where an empty one adds nothing.
    static QRectF unite(const QRectF &a, const QRectF &b);
    // A laid dab's rectangle: drawn again on the canvas and added to the stroke's dirty rectangle.
    static void markDab(KLVelocityBrushTarget &layer, StrokeState &state, const QRectF &rect) {
        layer.appendToNeedsDisplayLayerRect(rect);
        state.dirty = unite(state.dirty, rect);
    }
    // Waits for the dabber's last pass and adds what it wrote to the stroke's dirty rectangle.
    static void addLastFlush(KLMetalBrushDabber &dabber, StrokeState &state);
    // The smudge and the dodge or burn stroke: the layer's own pixels changed through a dabber batch
    // that `begin` opens with the brush mask (`failure` is logged when it does not), one dab of the
    // mask's size scaled to the radius laid by `lay(dabber, point, size, angle, offset from the last
    // dab)`, and one undo step of the dirty rectangle.
    using BeginRetouchBatch = std::function<bool(KLMetalBrushDabber &, const cg::ImageRef &, ns::Error *)>;
    using LayRetouchDab = std::function<void(KLMetalBrushDabber &, QPointF, QSizeF, double, QPointF)>;
    void retouchLayerPixels(const ns::Event &event, KLVelocityBrushTarget &layer,
                            const GVBrushStatePtr &brush, bool alwaysSkipFirst,
                            const BeginRetouchBatch &begin, const QString &failure, const LayRetouchDab &lay);
    // Lays the scratch pad's blendings over the layer's pixels from before the stroke, within `dirty`.
    static void mergeScratchPad(KLVelocityBrushTarget &layer, const QRectF &dirty);
    // The scratch pad back to unused: full opacity, not drawn, no blend filter.
    static void resetScratchPad(KLVelocityBrushTarget &layer);
    // The Shift line or the tracking loop; `perEvent` runs after each event's sampling.
    void trackStroke(const ns::Event &event, KLVelocityBrushTarget &layer, KLVelocityBrush &sampler,
                     QPointF start, StrokeState &state, bool record, bool requestEarlyDab,
                     const std::function<void()> &perEvent);
    cg::Color paintColor(KLVelocityBrushTarget &layer) const;
    // After each event of the tracking loop: the dabs' pass runs on the queue while the next event,
    // already waiting, is handled; with none waiting it is written before the event loop turns
    // (which may paint the layer). Then the canvas is told what to redraw.
    static void flushAfterEvent(KLMetalBrushDabber &dabber, KLVelocityBrushTarget &layer,
                                const GVImageAccumulator::Ptr &target);
    // A flush's rectangle in layer pixels (y up).
    static QRectF layerRectOfFlush(const KLMetalBrushDabber &dabber, const QRectF &rect);

    unsigned constrainPointCount_ = 0;
    unsigned constrainPointDirection_ = 0;
    QPointF startPoint_;
    QPointF constrainPoint_;
};
