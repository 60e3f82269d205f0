// The sharpen widget: the filtered layer of before the stroke, made once per stroke.

#include "brushes/KLSharpenBrushWidget.h"
#include "ci/CIFilter.h"
#include "ns/UserDefaults.h"

ci::CIImagePtr KLSharpenBrushWidget::bitmapStampAtPoint(QPointF point, double radius, double angle) {
    return filteredStamp(point, radius, angle, filteredImage_, [](const ci::CIImagePtr &source) {
        const double r =
            ns::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("blurBrushRadius"));
        return source->imageByApplyingFilter(QStringLiteral("CIUnsharpMask"), {{ci::kCIInputRadiusKey, r}});
    });
}
