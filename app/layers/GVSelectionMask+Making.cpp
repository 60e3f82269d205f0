// Making a selection in two phases: while the user drags, the shape is filled into the canvas-sized
// scratch buffer and only shown; at the end it is merged into the pixels by the selection mode as one
// undo step and, while the selection is made only of shapes, into the vector outline of the whole
// selection.

#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVSelectionMask.h"
#include "ns/UserDefaults.h"

GVImageAccumulator::Ptr GVSelectionMask::scratchBuffer() {
    const QRectF canvas = canvasBounds();
    if (GVImageAccumulator::Ptr shared = services().canvasSizedScratchAccumulator())
        if (shared->extent() == GVIntegralRect(canvas)) return shared;
    if (!ownScratch_ || ownScratch_->extent() != GVIntegralRect(canvas)) {
        if (canvas.width() < 1 || canvas.height() < 1) return nullptr;
        ownScratch_ = GVImageAccumulator::initWithExtent(canvas, ci::CIFormat::RGBA8, colorSpace(),
                                                         services().contextOptions());
    }
    return ownScratch_;
}

QRectF GVSelectionMask::setMovingSelectionPath(const cg::Path *path, bool isRect) {
    const QRectF old = lastSelectionPathBounds_;
    const QRectF now = path ? path->bounds() : QRectF();
    GVImageAccumulator::Ptr scratch = scratchBuffer();
    // A growing rectangle covers its old fill: only a shrinking or free shape clears first.
    if (scratch && old.width() > 0 && old.height() > 0 && (!isRect || !now.contains(old)))
        scratch->clearRect(KLIntegralRect(old));
    lastSelectionPathBounds_ = now;
    if (path)
        lastMovingSelectionPath_ = *path;
    else
        lastMovingSelectionPath_.reset();
    if (path && scratch) {
        const bool antialias =
            ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("freeSelectionAntiAlias"));
        scratch->drawNSInContextWithBlock([&](const cg::BitmapContextRef &context) {
            context->saveGState();
            context->setShouldAntialias(antialias);
            context->setFillColor(cg::Color::gray(1, 1));
            context->fillPath(path->toQPainterPath(), path->windingRule() == cg::FillRule::EvenOdd
                                                          ? Qt::OddEvenFill
                                                          : Qt::WindingFill);
            context->restoreGState();
        });
    }
    return old.width() > 0 ? GVUnionRect(old, now) : now;
}

void GVSelectionMask::setMovingSelectionImage(const ci::CIImagePtr &image) {
    // The cached bounds are the committed mask's, which a preview leaves as it is (selectionBounds
    // adds the preview's extent): dropping them had every wand drag event scan the whole mask.
    movingSelectionImage_ = image;
}

void GVSelectionMask::mergeLastSelectionPath() {
    commitDelta();
    const bool pixelsWithoutOutline = maskBoundsFromUndoAccumulator().width() > 0 && !selectionPathBuildup_;
    GVImageAccumulator::Ptr accumulator = drawableAccumulator();
    GVImageAccumulator::Ptr scratch = scratchBuffer();
    if (!accumulator || !scratch) return;
    const ci::CIImagePtr i = accumulator->image();
    QRectF f = GVIntegralRect(lastSelectionPathBounds_);
    const QPointF d = drawDelta();
    double tx = 0, ty = 0;
    if (d.x() < 0) {
        tx = -d.x();
        f.setWidth(f.width() - d.x());
    }
    if (d.y() < 0) {
        ty = -d.y();
        f.setHeight(f.height() - d.y());
    }
    const ci::CIImagePtr s = scratch->image()->imageByTranslating(tx, ty);
    ci::CIImagePtr p;
    switch (selectionMode_) {
    case 3:
        p = imageByApplyingDestinationIn(s, i);
        f = accumulator->extent();
        break;
    case 2:
        p = imageByApplyingImageSourceOut(s, i);
        break;
    default:
        p = imageByApplyingImageSourceOver(s, i);
        break;
    }
    commitFrameOfDrawableAccumulator(f, p);

    if (!lastMovingSelectionPath_ || pixelsWithoutOutline) return;
    KLBezierPathRef g = KLBezierPath::KLBezierPathWithPath(*lastMovingSelectionPath_);
    KLBezierPathRef result;
    if (selectionPathBuildup_ && selectionMode_ != 0) {
        const QRectF canvas = canvasBounds();
        if (selectionMode_ == 3)
            result = selectionPathBuildup_->intersectWithPaths({g}, canvas);
        else if (selectionMode_ == 2)
            result = selectionPathBuildup_->subtractWith(*g, canvas);
        else if (selectionMode_ == 1)
            result = selectionPathBuildup_->unionWithPaths({g}, canvas);
    } else {
        result = g;
    }
    if (result) setSelectionPathBuildup(result);
}

void GVSelectionMask::setSelectionPathBuildup(const KLBezierPathRef &path) {
    if (path == selectionPathBuildup_) return;
    const KLBezierPathRef old = selectionPathBuildup_;
    registerUndo(
        [old](GVLayer &layer) { static_cast<GVSelectionMask &>(layer).setSelectionPathBuildup(old); });
    selectionPathBuildup_ = path;
}

void GVSelectionMask::placeBezierPath(const cg::Path &path, int mode) {
    if (mode == 0) clearSelection();
    setSelectionMode(mode);
    setMovingSelectionPath(&path, false);
    mergeLastSelectionPath();
    invalidateMaskCache();
    postSelectionDidChange();
    static const char *const names[] = {"New Selection", "Add to Selection", "Subtract from Selection",
                                        "Intersect with Selection"};
    if (document() && mode >= 0 && mode <= 3) document()->setUndoActionName(KLLocalizedString(names[mode]));
    setMovingSelectionPath(nullptr, false);
    resetSelectionBounds();
}
