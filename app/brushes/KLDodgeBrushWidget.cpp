// The dodge widget: the dodged image of the layer as it was before the stroke, made once per stroke.

#include "brushes/KLDodgeBrushWidget.h"
#include "filters/GVDodgeFilter.h"
#include "ns/UserDefaults.h"

// Hands filteredStamp a recipe for the dodged picture, kept in filteredImage_ after its first use,
// so later dabs only cut it through the mask. Exposure and range are read as the recipe runs and
// stay fixed for that picture.
ci::CIImagePtr KLDodgeBrushWidget::bitmapStampAtPoint(QPointF point, double radius, double angle) {
    return filteredStamp(
        point, radius, angle, filteredImage_, [](const ci::CIImagePtr &source) -> ci::CIImagePtr {
            auto filter = GVDodgeFilter::create();
            if (!filter) return nullptr;
            filter->setDefaults();
            const auto &defaults = ns::UserDefaults::standardUserDefaults();
            filter->setValue(QVariant::fromValue(source), ci::kCIInputImageKey);
            // A stored percentage of 25 becomes an exposure of 0.25.
            filter->setValue(defaults.doubleForKey(QStringLiteral("dodgeBurnExposure")) / 100,
                             QStringLiteral("inputExposure"));
            filter->setValue(double(defaults.integerForKey(QStringLiteral("dodgeBurnRangeTag"))),
                             QStringLiteral("inputRange"));
            return filter->outputImage();
        });
}
