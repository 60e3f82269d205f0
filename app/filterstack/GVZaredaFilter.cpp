// The layer-filter entry: creation by name, the wrapped filter's attributes, rendering at a scale
// and the editor links. The stored form and the update-area rules are in their own files.

#include "filterstack/GVZaredaFilter.h"

#include "filters/GVFilterFrame.h"
#include "filterstack/GVBlendableZaredaFilter.h"
#include "filterstack/GVMTranslateFilter.h"
#include "foundation/GVGeometry.h"
#include "layers/GVGroupLayer.h"

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace {

// Gives null both for a filter of another class and for a null pointer, so callers can use one
// test for the two cases.
GVImageFilter *ownFilter(const ci::CIFilterPtr &filter) {
    return dynamic_cast<GVImageFilter *>(filter.get());
}

// The readable name of the filter's class.
QString classNameOf(const ci::CIFilter &filter) {
    // typeid on a reference to a polymorphic object gives its actual class, not ci::CIFilter.
    const char *mangled = typeid(filter).name();
    int status = 0;
    char *readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && readable ? readable : mangled);
    // __cxa_demangle() allocates its result with malloc, so it is released with free() once the
    // QString holds its own text. After a failure the pointer is null, which free() accepts.
    std::free(readable);
    return name;
}

} // namespace

// Recreates the filter by its registered name and then transfers its inputs, so a name that is not
// registered gives null. The probes, makeCopy() and through it the scaled copies all depend on
// this.
ci::CIFilterPtr GVCopyImageFilter(const ci::CIFilter &filter) {
    ci::CIFilterPtr copy = ci::CIFilter::filterWithName(filter.name());
    if (!copy) return nullptr;
    for (const QString &key : filter.inputKeys()) {
        const QVariant value = filter.valueForKey(key);
        // An input without a value is skipped, leaving whatever the new filter starts with.
        if (value.isValid()) copy->setValue(value, key);
    }
    // State held outside the input keys is not reached by the loop above and has to be carried
    // over by hand. A new field of that kind in GVImageFilter needs a line here, or copies will
    // render differently.
    if (auto *own = dynamic_cast<const GVImageFilter *>(&filter)) {
        auto *ownCopy = dynamic_cast<GVImageFilter *>(copy.get());
        if (ownCopy) {
            ownCopy->setZaredaRenderBounds(own->zaredaRenderBounds());
            if (own->hasBlendFilterName()) ownCopy->setBlendFilterName(own->blendFilterName());
        }
    }
    return copy;
}

GVZaredaFilter::GVZaredaFilter() = default;

GVZaredaFilter::GVZaredaFilter(ci::CIFilterPtr filter) : filter_(std::move(filter)) {}

GVZaredaFilter::~GVZaredaFilter() = default;

// ---- Creation ----

std::shared_ptr<GVZaredaFilter> GVZaredaFilter::imageFilterWithName(const QString &name) {
    ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
    if (!filter) return nullptr;
    const GVImageFilter *own = ownFilter(filter);
    // A filter without an input image makes its own picture, which needs blending with the layer,
    // so it counts as blendable. One that takes an input does so only if it is a GVImageFilter
    // that says so.
    const bool blendable =
        !filter->inputKeys().contains(ci::kCIInputImageKey) || (own && own->isBlendableZaredaFilter());
    // Defaults are applied before the entry exists, so an entry made by name starts with them in
    // place.
    filter->setDefaults();
    std::shared_ptr<GVZaredaFilter> entry;
    if (blendable)
        entry = std::make_shared<GVBlendableZaredaFilter>(filter);
    else
        entry = std::make_shared<GVZaredaFilter>(filter);
    return entry;
}

// The entry wraps the caller's own filter object, not a copy, and leaves its values as they are.
// Unlike creation by name it makes the plain entry even for a generator.
std::shared_ptr<GVZaredaFilter> GVZaredaFilter::imageFilterFromCIFilter(const ci::CIFilterPtr &filter) {
    return filter ? std::make_shared<GVZaredaFilter>(filter) : nullptr;
}

QString GVZaredaFilter::localizedNameForFilterName(const QString &name) {
    return ci::CIFilter::localizedNameForFilterName(name);
}

// ---- Accessors ----

ci::CIFilterPtr GVZaredaFilter::cifilter() const {
    // The lock covers only the copying of the pointer. The returned reference keeps the filter
    // alive if setCIFilter() replaces it meanwhile, which is why the methods below take it once
    // and work on that. Calls on the filter itself are not under this lock.
    std::lock_guard lock(mutex_);
    return filter_;
}

void GVZaredaFilter::setCIFilter(const ci::CIFilterPtr &filter) {
    std::lock_guard lock(mutex_);
    filter_ = filter;
}

QRectF GVZaredaFilter::canvasBounds() const {
    std::lock_guard lock(mutex_);
    return canvasBounds_;
}

void GVZaredaFilter::setCanvasBounds(const QRectF &bounds) {
    std::lock_guard lock(mutex_);
    canvasBounds_ = bounds;
}

// The fallback text ends in a bracketed note, so it matches none of the update-area rules, neither
// the exact names nor the endings. Without a filter the name is empty.
QString GVZaredaFilter::name() const {
    const ci::CIFilterPtr filter = cifilter();
    if (!filter) return {};
    const QVariant stored = filter->attributes().value(ci::kCIAttributeFilterName);
    if (stored.isValid() && !stored.toString().isEmpty()) return stored.toString();
    return QStringLiteral("%1 (Missing kCIAttributeFilterName)").arg(classNameOf(*filter));
}

QString GVZaredaFilter::localizedName() const {
    const ci::CIFilterPtr filter = cifilter();
    return filter ? filter->attributes().value(ci::kCIAttributeFilterDisplayName).toString() : QString();
}

QString GVZaredaFilter::localizedNameForAttributeKey(const QString &key) const {
    const ci::CIFilterPtr filter = cifilter();
    // An input's attributes are a map within the filter's map. An unknown key or a missing display
    // name ends as an empty string.
    return filter ? filter->attributes().value(key).toMap().value(ci::kCIAttributeDisplayName).toString()
                  : QString();
}

QString GVZaredaFilter::description() const {
    const ci::CIFilterPtr filter = cifilter();
    const QString filterName =
        filter ? filter->attributes().value(ci::kCIAttributeFilterName).toString() : QString();
    return QStringLiteral("<%1: 0x%2> %3").arg(className(), QString::number(quintptr(this), 16), filterName);
}

QStringList GVZaredaFilter::categories() const {
    const ci::CIFilterPtr filter = cifilter();
    return filter ? filter->attributes().value(ci::kCIAttributeFilterCategories).toStringList()
                  : QStringList();
}

QStringList GVZaredaFilter::inputKeys() const {
    const ci::CIFilterPtr filter = cifilter();
    return filter ? filter->inputKeys() : QStringList();
}

QVariant GVZaredaFilter::valueForKey(const QString &key) const {
    const ci::CIFilterPtr filter = cifilter();
    return filter ? filter->valueForKey(key) : QVariant();
}

void GVZaredaFilter::setValue(const QVariant &value, const QString &key) {
    // Only stores the value; the editor is told separately, through setNeedsToUpdateImage().
    // Without a filter the call does nothing.
    if (const ci::CIFilterPtr filter = cifilter()) filter->setValue(value, key);
}

void GVZaredaFilter::setDefaults() {
    if (const ci::CIFilterPtr filter = cifilter()) filter->setDefaults();
}

// ---- Rendering ----

void GVZaredaFilter::setInputImage(const ci::CIImagePtr &image) {
    const ci::CIFilterPtr filter = cifilter();
    // A generator has nowhere to put the image, so neither the controller nor the listener is
    // told.
    if (!filter || !filter->inputKeys().contains(ci::kCIInputImageKey)) return;
    // The filter gets the image before the two notifications, so a receiver that asks the entry
    // for its input finds the new one.
    filter->setValue(QVariant::fromValue(image), ci::kCIInputImageKey);
    if (auto controller = zaredaViewController()) controller->inputImageDidChange(image);
    if (auto listener = inputImageChangedDelegate()) listener->inputImageDidChange(image);
}

void GVZaredaFilter::setInputBackgroundCompositeImage(const ci::CIImagePtr &image) {
    const ci::CIFilterPtr filter = cifilter();
    // A null image is ignored and the previous background stays, whereas setInputImage() passes a
    // null image on.
    if (!image || !filter || !filter->inputKeys().contains(kGVCIInputBackgroundCompositeImageKey)) return;
    filter->setValue(QVariant::fromValue(image), kGVCIInputBackgroundCompositeImageKey);
}

ci::CIImagePtr GVZaredaFilter::guardedOutputOf(const ci::CIFilterPtr &filter) const {
    if (!filter) return ci::CIImage::emptyImage();
    try {
        // The output may itself be null without any exception, and is then returned as it is; only
        // a missing filter or a throw gives the empty image. Callers still have to test for null.
        ci::CIImagePtr output = filter->outputImage();
        return output;
    } catch (const std::exception &) {
        return ci::CIImage::emptyImage();
    } catch (...) {
        return ci::CIImage::emptyImage();
    }
}

ci::CIImagePtr GVZaredaFilter::outputImage() {
    const ci::CIFilterPtr filter = cifilter();
    // The canvas bounds belong to the entry, so they are handed to the filter just before each
    // rendering. A scaled copy passes its own reduced bounds this way.
    if (GVImageFilter *own = ownFilter(filter)) own->setInputCanvasExtent(canvasBounds());
    return guardedOutputOf(filter);
}

ci::CIImagePtr GVZaredaFilter::outputImageAtScale(double scale) {
    // Below 1 a scaled copy renders, so that distances, offsets and images shrink with the drawing;
    // at 1 and above the entry itself.
    std::shared_ptr<GVZaredaFilter> scaledCopy;
    // At 0.5 a blur radius of 20 renders as 10. When no copy can be made the pointer stays null
    // and the entry itself renders.
    if (scale < 1) scaledCopy = std::dynamic_pointer_cast<GVZaredaFilter>(copyWithScale(scale));
    GVZaredaFilter &rendered = scaledCopy ? *scaledCopy : *this;
    ci::CIImagePtr output = rendered.outputImage();
    // The controller is asked of this entry, because the temporary copy has no editor attached. It
    // gets the picture cropped to the bounds of whichever entry rendered, while the caller gets
    // the uncropped output.
    if (auto controller = zaredaViewController()) {
        const ci::CIImagePtr cropped =
            output ? output->imageByCroppingToRect(KLFloorRect(rendered.canvasBounds())) : output;
        controller->outputImageDidChange(cropped, scale);
    }
    return output;
}

void GVZaredaFilter::setNeedsToUpdateImage() {
    if (auto controller = zaredaViewController()) controller->filterDidChange(*this);
}

// ---- Copies ----

std::shared_ptr<GVZaredaFilter> GVZaredaFilter::makeCopy() const {
    // The new entry owns a separate filter, so later changes to either do not show in the other.
    const ci::CIFilterPtr filter = cifilter();
    ci::CIFilterPtr filterCopy = filter ? GVCopyImageFilter(*filter) : nullptr;
    if (!filterCopy) return nullptr;
    auto entry = std::make_shared<GVZaredaFilter>(filterCopy);
    // Only the enabled state is added to the filter's own values. Canvas bounds and editor links
    // are not carried over, and whoever needs them on the copy sets them, as copyWithScale() does
    // with the bounds.
    entry->enabled_ = enabled_;
    return entry;
}

std::shared_ptr<GVLayerFilterInterface> GVZaredaFilter::copy() const {
    return makeCopy();
}

// ---- Installation ----

void GVZaredaFilter::installLayerCoders() {
    // Entries are created and copied by looking filters up by name, so the registration comes
    // before the coders are handed to GVLayer.
    GVRegisterFilterStackFilters();
    GVLayerFilterChainCoders coders;
    coders.parameterListFromFilterChain = &GVZaredaFilter::filterParameterListFromFilterChain;
    coders.filterChainFromParameterList = &GVZaredaFilter::filterChainFromFilterParameterList;
    coders.imageFilterWithName = [](const QString &name) -> std::shared_ptr<GVLayerFilterInterface> {
        return imageFilterWithName(name);
    };
    coders.imageFilterFromCIFilter =
        [](const ci::CIFilterPtr &filter) -> std::shared_ptr<GVLayerFilterInterface> {
        return imageFilterFromCIFilter(filter);
    };
    GVLayer::setFilterChainCoders(std::move(coders));
    // A group applies its chain to its composite the way every layer applies its own.
    GVGroupLayer::setStyleChainApplier(
        [](GVLayer &layer, const ci::CIImagePtr &image, const ci::CIImagePtr &background, double scale) {
            // The qualified call runs GVLayer's version without virtual dispatch, so a group
            // passed in here gets the plain layer behaviour rather than any override of its own.
            return layer.GVLayer::CIImageWithLayerStylesAppliedFromCIImage(image, background, scale);
        });
}
