#pragma once

#include <QRectF>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class GVLayer;
namespace ci {
class CIImage;
class CIFilter;
} // namespace ci

// One entry of a layer's filter chain (its layer styles) as the layer base needs it: to grow redraw
// rectangles and to copy the chain. The filter stack implements it with its filter objects.
class GVLayerFilterInterface {
public:
    virtual ~GVLayerFilterInterface() = default;

    virtual bool isEnabled() const = 0;
    // True for generators whose output does not depend on where the layer changed (noise, film grain).
    virtual bool isPositionIndependent() const = 0;
    // True when any change of the layer changes the filter's whole output.
    virtual bool shouldUpdateWholeLayer() const = 0;
    // The rectangle of the output that a change of `rect` of the input reaches.
    virtual QRectF expandRectForUpdate(const QRectF &rect, const GVLayer &layer) const = 0;
    virtual std::shared_ptr<GVLayerFilterInterface> copy() const = 0;

    // ---- What rendering and the chain's editing ask of an entry (neutral answers by default) ----
    virtual void setIsEnabled(bool) {}
    // The image filter's name attribute; empty when it has none.
    virtual QString name() const { return {}; }
    virtual QString localizedName() const { return {}; }
    virtual QString localizedNameForAttributeKey(const QString &) const { return {}; }
    // The image filter's categories.
    virtual QStringList categories() const { return {}; }
    // The image filter's input keys and values.
    virtual QStringList inputKeys() const { return {}; }
    virtual QVariant valueForKey(const QString &) const { return {}; }
    virtual void setValue(const QVariant &, const QString &) {}
    virtual void setDefaults() {}
    // Rendering: the canvas bounds, the running image, the image below the layer, then the output.
    virtual void setCanvasBounds(const QRectF &) {}
    virtual void setInputImage(const std::shared_ptr<const ci::CIImage> &) {}
    virtual void setInputBackgroundCompositeImage(const std::shared_ptr<const ci::CIImage> &) {}
    virtual std::shared_ptr<const ci::CIImage> outputImageAtScale(double) { return nullptr; }
    // A copy for a layer scaled by the factor; none when it cannot be made.
    virtual std::shared_ptr<GVLayerFilterInterface> copyWithScale(double) const { return copy(); }
    // Blendable entries lay their output over their input with a blend filter.
    virtual bool isBlendable() const { return false; }
    virtual QString blendFilterName() const { return {}; }
    virtual void setBlendFilterName(const QString &) {}
    virtual bool preserveTransparency() const { return true; }
    virtual void setPreserveTransparency(bool) {}
};

using GVLayerFilterChain = std::vector<std::shared_ptr<GVLayerFilterInterface>>;

// The stored form of a chain: a list of filter dictionaries in application order, and back. The
// filter stack installs both; until then a layer keeps the list it read and writes it back unchanged.
struct GVLayerFilterChainCoders {
    std::function<QVariantList(const GVLayerFilterChain &chain)> parameterListFromFilterChain;
    std::function<GVLayerFilterChain(const QVariantList &list)> filterChainFromParameterList;
    // A new entry wrapping the image filter of that name; none for an unknown name.
    std::function<std::shared_ptr<GVLayerFilterInterface>(const QString &name)> imageFilterWithName;
    // A new entry wrapping the given image filter.
    std::function<std::shared_ptr<GVLayerFilterInterface>(const std::shared_ptr<ci::CIFilter> &filter)>
        imageFilterFromCIFilter;
};
