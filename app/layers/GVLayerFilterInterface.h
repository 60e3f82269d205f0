#pragma once

#include <QRectF>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class GVLayer;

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
};

using GVLayerFilterChain = std::vector<std::shared_ptr<GVLayerFilterInterface>>;

// The stored form of a chain: a list of filter dictionaries in application order, and back. The
// filter stack installs both; until then a layer keeps the list it read and writes it back unchanged.
struct GVLayerFilterChainCoders {
    std::function<QVariantList(const GVLayerFilterChain &chain)> parameterListFromFilterChain;
    std::function<GVLayerFilterChain(const QVariantList &list)> filterChainFromParameterList;
};
