// The smudging widget: paint under the previous dab is dragged to the next one.

#include "brushes/KLSmudgingWidget.h"
#include "layers/GVImageAccumulator.h"

#include <QTransform>
#include <algorithm>

// Smudges by shifting the accumulator's current image by the step between two dabs and blending it
// through the brush mask laid at the new dab. willBeginDrawing halves the flow and raises the
// spacing to at least 0.1 in the brush settings, and finish puts the saved values back, so the two
// calls must come in pairs. The mutex covers the last point and its flag.
void KLSmudgingWidget::willBeginDrawing() {
    if (KLBrushSettingsPtr settings = brushSettings()) {
        savedFlow_ = settings->dabFlow;
        savedSpacing_ = settings->dabSpacingPercentage;
        settings->dabFlow *= 0.5;
        settings->dabSpacingPercentage = std::max(settings->dabSpacingPercentage, 0.1);
    }
    if (auto target = accumulator()) target->setSurfaceImageShouldIgnoreColorProfile(true);
    std::lock_guard guard(mutex_);
    hasLastStampPoint_ = false;
}

void KLSmudgingWidget::finish() {
    KLBrushingWidget::finish();
    if (KLBrushSettingsPtr settings = brushSettings()) {
        settings->dabFlow = savedFlow_;
        settings->dabSpacingPercentage = savedSpacing_;
    }
    if (auto target = accumulator()) target->setSurfaceImageShouldIgnoreColorProfile(false);
}

QPointF KLSmudgingWidget::lastStampPoint() const {
    std::lock_guard guard(mutex_);
    return lastStampPoint_;
}

ci::CIImagePtr KLSmudgingWidget::bitmapStampAtPoint(QPointF point, double radius, double) {
    QPointF previous;
    {
        std::lock_guard guard(mutex_);
        if (!hasLastStampPoint_) {
            hasLastStampPoint_ = true;
            lastStampPoint_ = point;
            return nullptr;
        }
        previous = lastStampPoint_;
        lastStampPoint_ = point;
    }
    auto target = accumulator();
    ci::CIImagePtr m = mask();
    KLBrushSettingsPtr settings = brushSettings();
    if (!target || !m || !settings) return nullptr;
    const double k = settings->dabRadius > 0 ? radius / settings->dabRadius : 1;
    // The mask is only ever shrunk: a dab radius of 5 against a setting of 10 gives k = 0.5.
    if (k < 1) m = m->imageByApplyingTransform(QTransform::fromScale(k, k));
    const QSizeF size = m->extent().size();
    m = m->imageByTranslating(point.x() - m->extent().x() - size.width() / 2,
                              point.y() - m->extent().y() - size.height() / 2);
    // From (10, 10) to (14, 10) the image moves 4 pixels right, which brings the paint of the
    // previous dab under the new one.
    const QPointF offset = point - previous;
    const ci::CIImagePtr current = target->image();
    if (!current) return nullptr;
    return blendThroughMask(current->imageByTranslating(offset.x(), offset.y()), m);
}
