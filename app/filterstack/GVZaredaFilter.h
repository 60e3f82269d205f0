#pragma once

#include "ci/CIFilter.h"
#include "layers/GVLayerFilterInterface.h"

#include <QRectF>
#include <QVariantList>
#include <memory>

// One entry of a layer's filter chain (a layer style): an image filter from the registry, by name,
// with an enabled flag and the canvas bounds it works in. A chain is stored as a list of
// dictionaries with the keys "class", "name", "params" and "enabled".
class GVZaredaFilter : public GVLayerFilterInterface {
public:
    explicit GVZaredaFilter(ci::CIFilterPtr filter);
    ~GVZaredaFilter() override;

    // A new entry for the registered image filter of that name (its defaults set); none for an
    // unknown name.
    static std::shared_ptr<GVZaredaFilter> imageFilterWithName(const QString &name);
    static std::shared_ptr<GVZaredaFilter> imageFilterFromCIFilter(const ci::CIFilterPtr &filter);
    // One dictionary per filter, in the chain's order.
    static QVariantList filterParameterListFromFilterChain(const GVLayerFilterChain &chain);
    // The filters rebuilt from a stored list; entries that cannot be made (an unknown class or image
    // filter, a value of the wrong kind) are left out. Only the two entry classes of the filter stack
    // are made: a stored class name never makes anything else.
    static GVLayerFilterChain filterChainFromFilterParameterList(const QVariantList &list);
    // Installs the stored-form coders and the makers by name on the layers.
    static void installLayerCoders();

    const ci::CIFilterPtr &cifilter() const { return filter_; }
    virtual QString className() const { return QStringLiteral("GVZaredaFilter"); }

    // ---- GVLayerFilterInterface ----
    bool isEnabled() const override { return enabled_; }
    void setIsEnabled(bool enabled) override { enabled_ = enabled; }
    bool isPositionIndependent() const override;
    bool shouldUpdateWholeLayer() const override;
    QRectF expandRectForUpdate(const QRectF &rect, const GVLayer &layer) const override;
    std::shared_ptr<GVLayerFilterInterface> copy() const override;
    std::shared_ptr<GVLayerFilterInterface> copyWithScale(double factor) const override;
    QString name() const override;
    QString localizedName() const override;
    QString localizedNameForAttributeKey(const QString &key) const override;
    QStringList categories() const override;
    QStringList inputKeys() const override;
    QVariant valueForKey(const QString &key) const override;
    void setValue(const QVariant &value, const QString &key) override;
    void setDefaults() override;
    void setCanvasBounds(const QRectF &bounds) override { canvasBounds_ = bounds; }
    const QRectF &canvasBounds() const { return canvasBounds_; }
    void setInputImage(const ci::CIImagePtr &image) override { inputImage_ = image; }
    void setInputBackgroundCompositeImage(const ci::CIImagePtr &image) override { backgroundImage_ = image; }
    ci::CIImagePtr outputImageAtScale(double scale) override;

protected:
    // The stored parameters of the filter's inputs (images are never stored).
    QVariantMap parameters() const;
    void applyParameters(const QVariantMap &parameters);
    // Copies the state every entry class shares into `copy`.
    void copyStateInto(GVZaredaFilter &copy) const;
    // The filter's output for its current inputs at a scale, before any blending.
    ci::CIImagePtr filterOutputAtScale(double scale);

    ci::CIFilterPtr filter_;
    bool enabled_ = true;
    QRectF canvasBounds_;
    ci::CIImagePtr inputImage_;
    ci::CIImagePtr backgroundImage_;
};

// An entry whose output is laid over its input with a blend filter ("CISourceOverCompositing"
// unless set), keeping the input's transparency when asked.
class GVBlendableZaredaFilter : public GVZaredaFilter {
public:
    using GVZaredaFilter::GVZaredaFilter;
    QString className() const override { return QStringLiteral("GVBlendableZaredaFilter"); }

    bool isBlendable() const override { return true; }
    QString blendFilterName() const override { return blendFilterName_; }
    void setBlendFilterName(const QString &name) override { blendFilterName_ = name; }
    bool preserveTransparency() const override { return preserveTransparency_; }
    void setPreserveTransparency(bool flag) override { preserveTransparency_ = flag; }
    bool shouldUpdateWholeLayer() const override;
    std::shared_ptr<GVLayerFilterInterface> copy() const override;
    ci::CIImagePtr outputImageAtScale(double scale) override;

private:
    QString blendFilterName_ = QStringLiteral("CISourceOverCompositing");
    bool preserveTransparency_ = true;
};
