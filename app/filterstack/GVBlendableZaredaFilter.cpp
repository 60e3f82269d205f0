/*
 * Draws the output of a wrapped filter onto the entry's input through a second, blending filter.
 * setInputImage stores the input as the blend filter's background, and outputImage evaluates the
 * wrapped filter, optionally limits the result with a source-atop filter over that same
 * background, and feeds it to the blend. The input therefore has to be set before the output is
 * asked for. blendMutex_ covers the filter pointers and the stored name, and blendFilter() hands
 * out a shared pointer, so a blend in use outlives its replacement.
 */
#include "filterstack/GVBlendableZaredaFilter.h"

#include "filters/GVFilterFrame.h"
#include "foundation/GVLog.h"

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this source file.
const QString GVDefaultBlendableFilterBlendFilterThingFilter = QStringLiteral("CISourceOverCompositing");

namespace {

const QString sourceAtop = QStringLiteral("CISourceAtopCompositing");

// Falls back to the default for an empty name, for one that is not accepted, and for an accepted
// one the registry cannot make. The result is still null if the default cannot be made either,
// which is why the users of blendFilter() check it.
ci::CIFilterPtr makeBlendFilter(const QString &name) {
    ci::CIFilterPtr filter;
    if (!name.isEmpty() && GVZaredaFilter::isAcceptedBlendFilterName(name))
        filter = ci::CIFilter::filterWithName(name);
    if (!filter) filter = ci::CIFilter::filterWithName(GVDefaultBlendableFilterBlendFilterThingFilter);
    return filter;
}

} // namespace

GVBlendableZaredaFilter::GVBlendableZaredaFilter()
    : blendFilter_(makeBlendFilter(GVDefaultBlendableFilterBlendFilterThingFilter)) {}

GVBlendableZaredaFilter::GVBlendableZaredaFilter(ci::CIFilterPtr filter)
    : GVZaredaFilter(std::move(filter)),
      blendFilter_(makeBlendFilter(GVDefaultBlendableFilterBlendFilterThingFilter)) {}

std::shared_ptr<GVBlendableZaredaFilter>
GVBlendableZaredaFilter::imageFilterWithNameParameters(const QString &, const QVariantMap &parameters) {
    ci::CIFilterPtr filter = filterFromParams(parameters);
    if (!filter) {
        // The base class's maker shows the alert and writes the log line for the same parameters.
        GVZaredaFilter::imageFilterWithNameParameters(QString(), parameters);
        return nullptr;
    }
    auto entry = std::make_shared<GVBlendableZaredaFilter>(filter);
    // Read before the blend name, because a stored source-atop name has to win: "shouldOverlay"
    // false together with that name ends with transparency preserved.
    const QVariant overlay = parameters.value(QStringLiteral("shouldOverlay"));
    if (overlay.isValid()) entry->setPreserveTransparency(overlay.toBool());
    const QVariant blendName = parameters.value(QStringLiteral("blendFilterName"));
    if (blendName.isValid()) {
        const QString name = acceptedBlendFilterName(blendName.toString());
        if (name == sourceAtop) {
            // The overlay used to be stored as the blend itself.
            entry->setBlendFilterName(GVDefaultBlendableFilterBlendFilterThingFilter);
            entry->setPreserveTransparency(true);
        } else {
            entry->setBlendFilterName(name);
        }
    }
    return entry;
}

ci::CIFilterPtr GVBlendableZaredaFilter::blendFilter() const {
    std::lock_guard lock(blendMutex_);
    return blendFilter_;
}

QString GVBlendableZaredaFilter::blendFilterName() const {
    std::lock_guard lock(blendMutex_);
    return blendFilterName_;
}

// The lock is held from the comparison to the swap, so the name and the filter change together.
// std::mutex is not recursive, so blendFilter() and blendFilterName() must not be called in here;
// the members are read directly.
void GVBlendableZaredaFilter::setBlendFilterName(const QString &name) {
    std::lock_guard lock(blendMutex_);
    if (name == blendFilterName_) return;
    // The name is kept as given even when makeBlendFilter falls back to the default, and
    // parametersForSaving writes it out again in that form.
    blendFilterName_ = name;
    ci::CIFilterPtr replacement = makeBlendFilter(name);
    // The new blend keeps the background the chain gave the old one.
    if (blendFilter_ && replacement)
        replacement->setValue(blendFilter_->valueForKey(ci::kCIInputBackgroundImageKey),
                              ci::kCIInputBackgroundImageKey);
    blendFilter_ = replacement;
}

void GVBlendableZaredaFilter::setInputImage(const ci::CIImagePtr &image) {
    if (const ci::CIFilterPtr blend = blendFilter())
        blend->setValue(QVariant::fromValue(image), ci::kCIInputBackgroundImageKey);
}

ci::CIImagePtr GVBlendableZaredaFilter::outputImage() {
    const ci::CIFilterPtr filter = cifilter();
    // The canvas bounds go in before the filter is evaluated, and only to filters derived from
    // GVImageFilter, which have a place for them.
    if (auto *own = dynamic_cast<GVImageFilter *>(filter.get())) own->setZaredaRenderBounds(canvasBounds());
    ci::CIImagePtr output = guardedOutputOf(filter);
    const ci::CIFilterPtr blend = blendFilter();
    // Without a blend filter the wrapped filter's output is the result, and the transparency step
    // is skipped too.
    if (!blend) return output;
    const QVariant background = blend->valueForKey(ci::kCIInputBackgroundImageKey);
    if (preserveTransparency_) {
        ci::CIFilterPtr overlay;
        {
            std::lock_guard lock(blendMutex_);
            // Made on first use and kept for later calls. If it cannot be made, the output goes to
            // the blend unrestricted.
            if (!overlayFilter_) overlayFilter_ = ci::CIFilter::filterWithName(sourceAtop);
            overlay = overlayFilter_;
        }
        if (overlay) {
            // Source-atop gives the result the background's alpha: an opaque output pixel over a
            // background of alpha 0.5 comes out at 0.5, and over alpha 0 it vanishes. The blend
            // below then draws this limited image over the same background.
            overlay->setValue(QVariant::fromValue(output), ci::kCIInputImageKey);
            overlay->setValue(background, ci::kCIInputBackgroundImageKey);
            output = guardedOutputOf(overlay);
        }
    }
    blend->setValue(QVariant::fromValue(output), ci::kCIInputImageKey);
    return guardedOutputOf(blend);
}

QVariantMap GVBlendableZaredaFilter::parametersForSaving() const {
    QVariantMap parameters = GVZaredaFilter::parametersForSaving();
    const QString name = blendFilterName();
    // An entry whose blend was never set saves no name and gets the default again when it is read
    // back.
    if (!name.isEmpty()) parameters.insert(QStringLiteral("blendFilterName"), name);
    parameters.insert(QStringLiteral("shouldOverlay"), preserveTransparency_);
    return parameters;
}

QRectF GVBlendableZaredaFilter::expandRectForUpdate(const QRectF &rect, const GVLayer &) const {
    return rect;
}

void GVBlendableZaredaFilter::copyBlendStateInto(GVBlendableZaredaFilter &copy) const {
    // The name has to come first, since setting it can replace the copy's blend filter. Inputs
    // copied before that would go into the filter being replaced, and just the background would be
    // carried over.
    copy.setBlendFilterName(blendFilterName());
    copy.preserveTransparency_ = preserveTransparency_;
    const ci::CIFilterPtr source = blendFilter();
    const ci::CIFilterPtr target = copy.blendFilter();
    if (!source || !target) return;
    for (const QString &key : source->inputKeys()) {
        const QVariant value = source->valueForKey(key);
        if (value.isValid()) target->setValue(value, key);
    }
}

std::shared_ptr<GVZaredaFilter> GVBlendableZaredaFilter::makeCopy() const {
    const ci::CIFilterPtr filter = cifilter();
    // A wrapped filter that is missing or cannot be copied gives no entry at all, not one with an
    // empty filter.
    ci::CIFilterPtr filterCopy = filter ? GVCopyImageFilter(*filter) : nullptr;
    if (!filterCopy) return nullptr;
    auto entry = std::make_shared<GVBlendableZaredaFilter>(filterCopy);
    entry->setIsEnabled(isEnabled());
    copyBlendStateInto(*entry);
    return entry;
}

std::shared_ptr<GVLayerFilterInterface> GVBlendableZaredaFilter::copyWithScale(double factor) const {
    auto entry = std::dynamic_pointer_cast<GVBlendableZaredaFilter>(GVZaredaFilter::copyWithScale(factor));
    // The base scaled copy starts from makeCopy, which already carried the blend state; the blend
    // filter's inputs are set again here unscaled.
    if (entry) copyBlendStateInto(*entry);
    return entry;
}
