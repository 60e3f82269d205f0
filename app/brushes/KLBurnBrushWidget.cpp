// The burn widget: the burnt image of the layer as it was before the stroke, made once per stroke.

#include "brushes/KLBurnBrushWidget.h"
#include "filters/GVBurnFilter.h"
#include "ns/UserDefaults.h"

// Each dab goes to filteredStamp with a recipe for the burnt picture, which runs only while
// burnedImage_ is still empty. Exposure and range are read from the preferences inside that
// recipe, so changing them after the first dab leaves the kept picture as it is.
ci::CIImagePtr KLBurnBrushWidget::bitmapStampAtPoint(QPointF point, double radius, double angle) {
    return filteredStamp(
        point, radius, angle, burnedImage_, [this](const ci::CIImagePtr &source) -> ci::CIImagePtr {
            auto filter = GVBurnFilter::create();
            if (!filter) return nullptr;
            filter->setDefaults();
            const auto &defaults = ns::UserDefaults::standardUserDefaults();
            filter->setValue(QVariant::fromValue(source), ci::kCIInputImageKey);
            // The preference is a percentage: 50 reaches the filter as 0.5.
            filter->setValue(defaults.doubleForKey(QStringLiteral("dodgeBurnExposure")) / 100,
                             QStringLiteral("inputExposure"));
            filter->setValue(double(defaults.integerForKey(QStringLiteral("dodgeBurnRangeTag"))),
                             QStringLiteral("inputRange"));
            burnFilter_ = filter;
            return filter->outputImage();
        });
}
