// The selection made from an image's alpha: a layer's pixels or its mask (the layers list's thumbnail
// clicks), combined with the present selection by mode.
#include "canvas/GVCanvas.h"
#include "ci/CIFilter.h"
#include "document/GVDocument.h"
#include "layers/GVSelectionMask.h"
#include "ns/NotificationCenter.h"

// Turns an image's alpha into the selection, merging it with the present mask by mode, then
// measures the result to set the flag and announces the change. A missing document, image or mask
// ends it with nothing changed.
void GVCanvas::setSelectionMaskWithImage(const ci::CIImagePtr &image, int selectionMode) {
    auto document = this->document();
    if (!document || !image) return;
    auto mask = selectionMaskLayer();
    if (!mask) return;
    const QRectF bounds = document->canvasBounds();
    const ci::CIImagePtr shape = image->imageByCroppingToRect(bounds);
    // Left null for mode 0 or without a selection, so the new shape simply replaces the mask.
    const ci::CIImagePtr existing =
        hasSelection() && selectionMode >= 1 && selectionMode <= 3 ? mask->CIImage() : nullptr;
    ci::CIImagePtr result = shape;
    if (existing) {
        const auto over = [](const ci::CIImagePtr &input, const QString &filter,
                             const ci::CIImagePtr &under) {
            return input->imageByApplyingFilter(
                filter, {{ci::kCIInputBackgroundImageKey, QVariant::fromValue(under)}});
        };
        // Add keeps the union: alphas 0.5 and 0.5 give 0.75. Subtract scales the old alpha by one
        // minus the new, and intersect multiplies them, giving 0.25 for the same pair.
        if (selectionMode == 1)
            result = existing->imageByCompositingOverImage(shape);
        else if (selectionMode == 2)
            result = over(existing, QStringLiteral("CISourceOutCompositing"), shape);
        else
            result = over(shape, QStringLiteral("CISourceInCompositing"), existing);
    }
    mask->commitDelta();
    mask->setDrawDelta(QPointF(0, 0));
    mask->setCIImage(result ? result->imageByCroppingToRect(bounds) : nullptr);
    mask->clearSelectionPath();
    mask->invalidateMaskCache();
    setHasSelection(mask->selectionBounds().width() > 0);
    // A result 0.5 wide passes the width test above but is cleared here, which is why the flag is
    // read again before animating.
    checkAndClearSelectionIfEmpty();
    if (hasSelection_) startSelectionAnimation();
    setCanvasNeedsDisplay();
    ns::NotificationCenter::defaultCenter().postNotificationName(GVCanvasSelectionDidChangeNotification,
                                                                 nullptr);
}
