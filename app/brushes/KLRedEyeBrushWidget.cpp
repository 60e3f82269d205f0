// The red-eye widget: the corrected layer of before the stroke, made once per stroke.

#include "brushes/KLRedEyeBrushWidget.h"
#include "filters/GVRedEyeFilter.h"
#include "ns/UserDefaults.h"

// Hands filteredStamp a recipe that runs the red-eye filter over a source image, with
// filteredImage_ as the slot for the result. The preference is a percentage: 50 reaches the filter
// as an intensity of 0.5.
ci::CIImagePtr KLRedEyeBrushWidget::bitmapStampAtPoint(QPointF point, double radius, double angle) {
    return filteredStamp(point, radius, angle, filteredImage_, [](const ci::CIImagePtr &source) {
        auto filter = std::make_shared<GVRedEyeFilter>();
        filter->setDefaults();
        filter->setValue(QVariant::fromValue(source), ci::kCIInputImageKey);
        filter->setValue(
            ns::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("redEyeBrushIntensity")) /
                100,
            QStringLiteral("inputIntensity"));
        return filter->outputImage();
    });
}
