/*
 * Provides the shared groundwork of the image filters: builders for attribute dictionaries,
 * one-time registration and small image operations. A filter describes its inputs as key and
 * attribute pairs with the input builders, then derives both its class attributes and its key list
 * from that one list, which keeps the two in step. The image operations take null images without
 * crashing, either treating them as empty or answering null. Filters looked up by name must be
 * registered first, through GVRegisterFilters.
 */
#include "filters/GVFilterFrame.h"

#include "ci/CIRect.h"
#include "filters/GVBlendMode.h"
#include "filters/GVFilterRegistry.h"
#include "ns/UserDefaults.h"

#include <cmath>

bool GVUseMetalShaders() {
    return true;
}

bool GVMetalHasProblems() {
    return false;
}

QString GVCIRenderer() {
    return ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("renderer86")) ==
                   QLatin1String("sw")
               ? QStringLiteral("sw")
               : QStringLiteral("metal");
}

GVImageFilter::GVImageFilter(QVariantMap attributes, QStringList inputKeys)
    : ci::CIFilter(std::move(attributes), std::move(inputKeys)) {}

GVImageFilter::GVImageFilter(const QString &name, const QStringList &inputKeys)
    : ci::CIFilter(QVariantMap{{ci::kCIAttributeFilterName, name}}, inputKeys) {}

// The inputs go into the same map as the fixed entries and after them, so an input key equal to a
// fixed key would replace it. With two inputs of the same key the last one wins here, while keysOf
// lists the key twice. An empty description leaves its entry out altogether.
QVariantMap GVImageFilter::classAttributes(const QString &name, const QString &displayName,
                                           const QStringList &categories, const QString &description,
                                           const std::vector<Input> &inputs) {
    QVariantMap attributes;
    attributes.insert(ci::kCIAttributeFilterName, name);
    attributes.insert(ci::kCIAttributeFilterDisplayName, displayName);
    attributes.insert(ci::kCIAttributeFilterCategories, categories);
    if (!description.isEmpty()) attributes.insert(ci::kCIAttributeDescription, description);
    for (const Input &input : inputs)
        attributes.insert(input.first, input.second);
    return attributes;
}

QStringList GVImageFilter::keysOf(const std::vector<Input> &inputs) {
    QStringList keys;
    for (const Input &input : inputs)
        keys << input.first;
    return keys;
}

GVImageFilter::Input GVImageFilter::imageInput(const QString &key) {
    return {key, ci::CIFilterInputAttributes(QStringLiteral("CIImage"), ci::kCIAttributeTypeImage)};
}

GVImageFilter::Input GVImageFilter::numberInput(const QString &key, const QString &type,
                                                const QString &displayName, const QVariant &defaultValue,
                                                const QVariant &minimum, const QVariant &maximum,
                                                const QVariant &sliderMinimum, const QVariant &sliderMaximum,
                                                const QVariantMap &own, const QVariant &identity) {
    QVariantMap attributes =
        ci::CIFilterInputAttributes(QStringLiteral("NSNumber"), type, defaultValue, minimum, maximum,
                                    sliderMinimum, sliderMaximum, identity, displayName);
    // Merged last, so an entry in own replaces a standard attribute stored under the same key.
    for (auto it = own.begin(); it != own.end(); ++it)
        attributes.insert(it.key(), it.value());
    return {key, attributes};
}

GVImageFilter::Input GVImageFilter::colorInput(const QString &key, const QString &displayName,
                                               const ci::CIColor &defaultValue, const QString &type) {
    // The five empty values are minimum, maximum, slider minimum, slider maximum and identity,
    // none of which is given for a colour.
    return {key,
            ci::CIFilterInputAttributes(QStringLiteral("CIColor"), type, QVariant::fromValue(defaultValue),
                                        {}, {}, {}, {}, {}, displayName)};
}

GVImageFilter::Input GVImageFilter::vectorInput(const QString &key, const QString &type,
                                                const QString &displayName,
                                                const ci::CIVector &defaultValue) {
    return {key,
            ci::CIFilterInputAttributes(QStringLiteral("CIVector"), type, QVariant::fromValue(defaultValue),
                                        {}, {}, {}, {}, {}, displayName)};
}

GVImageFilter::Input GVImageFilter::namedInput(Input input) {
    input.second.insert(ci::kCIAttributeName, input.first);
    return input;
}

void GVRegisterFilters() {
    static std::once_flag once;
    // Concurrent callers wait here until the first has finished, so on return the filters are
    // registered for every caller. Nothing inside may call GVRegisterFilters again, since a nested
    // call on the same once_flag would deadlock.
    std::call_once(once, [] {
        GVRegisterFilterClasses();
        GVSetCIFilterForCGBlendModeProvider([](int mode) { return GVCIFilterForCGBlendMode(mode); });
    });
}

QVariant GVImageValue(const ci::CIImagePtr &image) {
    // A null image becomes an invalid QVariant, not a valid one that wraps a null pointer, so
    // isValid() tells whether there is an image.
    return image ? QVariant::fromValue(image) : QVariant();
}

ci::CIImagePtr GVImageSourceOver(const ci::CIImagePtr &top, const ci::CIImagePtr &bottom) {
    const ci::CIImagePtr t = top ? top : ci::CIImage::emptyImage();
    return t->imageByCompositingOverImage(bottom ? bottom : ci::CIImage::emptyImage());
}

ci::CIImagePtr GVApplyFilter(const QString &name, const QVariantMap &inputs) {
    const ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name, inputs);
    return filter ? filter->outputImage() : nullptr;
}

ci::CIImagePtr GVApplyTwoImageKernel(const GVKernelRef &kernel, const ci::CIImagePtr &background,
                                     const ci::CIImagePtr &image, bool backgroundExtentOnly) {
    if (!kernel || !background || !image) return nullptr;
    // A blend kernel takes the image as foreground and the background second, and is given no
    // extent, so the limit to the background is applied afterwards by cropping. Other kernels take
    // background first and receive the extent directly.
    if (kernel->kernelClass() == GVKernel::Class::Blend) {
        const ci::CIImagePtr out = kernel->applyWithForeground(image, background);
        return backgroundExtentOnly && out ? out->imageByCroppingToRect(background->extent()) : out;
    }
    const QRectF extent =
        backgroundExtentOnly ? background->extent() : ci::CIRectUnion(background->extent(), image->extent());
    return kernel->applyWithExtent(extent, {background, image});
}

QRectF GVGrowExtent(const QRectF &extent, double d) {
    // Moving the edges of an infinite rectangle could leave one that no longer tests as infinite.
    if (ci::CIRectIsInfinite(extent)) return extent;
    // With d = 10, a 100 x 50 rectangle at (0, 0) becomes 120 x 70 at (-10, -10). A negative d
    // shrinks it and can turn a side negative: d = -30 gives a height of -10.
    return extent.adjusted(-d, -d, d, d);
}

ci::CIImagePtr GVApplyOneImageKernel(const GVKernelRef &kernel, const ci::CIImagePtr &image,
                                     const GVKernel::Arguments &args) {
    if (!kernel || !image) return nullptr;
    return kernel->applyWithExtent(image->extent(), {image}, args);
}
