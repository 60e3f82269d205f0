/*
 * Draws a hue wheel over the infinite plane and holds what it shares with its HSV subclass: the
 * input list, the description, the centre fallback and a protected constructor that takes finished
 * attributes. Two separate functions register the generators by name: one adds this wheel, the
 * other adds the HSV wheel and the colour box together.
 */
#include "filters/GVColorWheelFilter.h"

#include "ci/CIRect.h"
#include "ci/CIVector.h"
#include "filters/GVColorBoxFilter.h"
#include "filters/GVColorWheelFilterHSV.h"

#include <QCoreApplication>
#include <mutex>

namespace {

const QString kRadius = QStringLiteral("inputRadius");
const QString kSegments = QStringLiteral("inputSegmentCount");
constexpr double kDefaultRadius = 500;

GVKernelStatic kKernel(QStringLiteral("GVColorWheelKernel"), GVKernel::Class::General);

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

} // namespace

QString GVColorWheelFilter::wheelDescription() {
    return tr("Draw a nice little color wheel with optional segments.");
}

std::vector<GVImageFilter::Input> GVColorWheelFilter::wheelInputs() {
    return {
        namedInput(numberInput(kRadius, ci::kCIAttributeTypeDistance, tr("Radius"), kDefaultRadius, {}, {},
                               10, 10000)),
        namedInput(numberInput(kSegments, ci::kCIAttributeTypeScalar, tr("Segments"), 12, {}, {}, 0, 360)),
        namedInput(vectorInput(ci::kCIInputCenterKey, ci::kCIAttributeTypePosition, tr("Center"),
                               ci::CIVector::vectorWithX(250, 250)))};
}

GVColorWheelFilter::GVColorWheelFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVColorWheelFilter"), tr("Quon's Color Wheel"),
                                    {ci::kCICategoryStylize}, wheelDescription(), wheelInputs()),
                    keysOf(wheelInputs())) {}

// Lets a subclass hand its own name and extended input list straight to the base class.
GVColorWheelFilter::GVColorWheelFilter(QVariantMap attributes, QStringList inputKeys)
    : GVImageFilter(std::move(attributes), std::move(inputKeys)) {}

// The base class defaults go in first and two of them are then replaced; in the other order 400
// and 0 could be overwritten again. The HSV subclass does not override this, so it starts from the
// same two numbers.
void GVColorWheelFilter::setDefaults() {
    GVImageFilter::setDefaults();
    setValue(400, kRadius);
    setValue(0, kSegments);
}

QPointF GVColorWheelFilter::centerOrDefault() const {
    const ci::CIVector v = vectorValue(ci::kCIInputCenterKey);
    // A one-component vector such as (100) also gives (250, 250), so x and y come from the same
    // source and are not mixed with a fallback.
    if (!hasValue(ci::kCIInputCenterKey) || v.count() < 2) return {250, 250};
    return {v.valueAtIndex(0), v.valueAtIndex(1)};
}

ci::CIImagePtr GVColorWheelFilter::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    const QPointF c = centerOrDefault();
    // The kernel takes radius, centre x, centre y and segment count by position; with no input set
    // they are 500, 250, 250 and 0.
    return kernel->applyWithExtent(ci::CIRectInfinite(), {},
                                   {number(kRadius, kDefaultRadius), c.x(), c.y(), number(kSegments, 0)});
}

void GVRegisterColorWheelFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVColorWheelFilter"),
                                     [] { return std::make_shared<GVColorWheelFilter>(); });
}

// call_once lets the picker call this from several places or threads: a concurrent caller waits
// until both names are registered. The plain wheel is not added here.
void GVRegisterColorPickerGenerators() {
    static std::once_flag once;
    std::call_once(once, [] {
        ci::CIFilter::registerFilterName(QStringLiteral("GVColorWheelFilterHSV"),
                                         [] { return std::make_shared<GVColorWheelFilterHSV>(); });
        ci::CIFilter::registerFilterName(QStringLiteral("GVColorBoxFilter"),
                                         [] { return std::make_shared<GVColorBoxFilter>(); });
    });
}
