// The blur widget: the filtered layer of before the stroke, made once per stroke.

#include "brushes/KLBlurBrushWidget.h"
#include "ci/CIFilter.h"
#include "ns/UserDefaults.h"

ci::CIImagePtr KLBlurBrushWidget::bitmapStampAtPoint(QPointF point, double radius, double angle) {
    return filteredStamp(point, radius, angle, blurredImage_, [](const ci::CIImagePtr &source) {
        const double r =
            ns::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("blurBrushRadius"));
        return source->imageByApplyingFilter(QStringLiteral("CIGaussianBlur"), {{ci::kCIInputRadiusKey, r}});
    });
}
