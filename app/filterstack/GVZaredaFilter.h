#pragma once

#include "ci/CIFilter.h"
#include "layers/GVLayerFilterInterface.h"

#include <QRectF>
#include <QVariantList>
#include <atomic>
#include <memory>
#include <mutex>

class GVZaredaFilter;

// What the per-filter editor of the filter palette answers for the entry it shows: the entry's new
// input image, its new output (cropped to the canvas bounds, with the drawing scale) and a change
// of the entry as a whole. The palette implements it; the entry links it weakly.
class GVZaredaFilterViewControllerInterface {
public:
    virtual ~GVZaredaFilterViewControllerInterface() = default;
    virtual void inputImageDidChange(const ci::CIImagePtr &image) { Q_UNUSED(image); }
    virtual void outputImageDidChange(const ci::CIImagePtr &image, double scale) {
        Q_UNUSED(image);
        Q_UNUSED(scale);
    }
    virtual void filterDidChange(GVZaredaFilter &filter) { Q_UNUSED(filter); }
};

// An extra listener of an entry's input images (the palette's histogram row).
class GVZaredaInputImageListener {
public:
    virtual ~GVZaredaInputImageListener() = default;
    virtual void inputImageDidChange(const ci::CIImagePtr &image) = 0;
};

// One entry of a layer's filter chain (a layer style): an image filter of the registry with an
// enabled flag, the canvas bounds it works in, rendering at a reduced scale and the links to the
// palette's editor. The layer applies its chain from the last entry to the first.
//
// The stored form of a chain (GVZaredaFilter+SavedForm.cpp) is a list of dictionaries with the keys
// "class", "name", "params" and "enabled"; the update-area rules and scaled copies are in
// GVZaredaFilter+UpdateArea.cpp.
class GVZaredaFilter : public GVLayerFilterInterface {
public:
    GVZaredaFilter();
    explicit GVZaredaFilter(ci::CIFilterPtr filter);
    ~GVZaredaFilter() override;

    // ---- Creation ----
    // A new entry for the registered image filter of that name with its defaults set: a blendable
    // entry for generators (no "inputImage") and for filters that ask for one; none for an unknown name.
    static std::shared_ptr<GVZaredaFilter> imageFilterWithName(const QString &name);
    // A base entry around the given filter, unchanged (no defaults, no choice of class).
    static std::shared_ptr<GVZaredaFilter> imageFilterFromCIFilter(const ci::CIFilterPtr &filter);
    static bool isLayerStyle() { return true; }
    static QString localizedNameForFilterName(const QString &name);

    // ---- Stored form ----
    // One dictionary per entry, in the chain's order.
    static QVariantList filterParameterListFromFilterChain(const GVLayerFilterChain &chain);
    // The entries rebuilt from a stored list, in list order; entries that cannot be rebuilt are left
    // out (after the "Missing Layer Style" alert outside automated tests, and a log line). Only the two
    // entry classes of the filter stack and filters of the registry are ever made from stored names.
    static GVLayerFilterChain filterChainFromFilterParameterList(const QVariantList &list);
    // One stored entry; none when it cannot be rebuilt.
    static std::shared_ptr<GVZaredaFilter> imageFilterForParameters(const QVariant &entry);
    // A base entry made from a parameter dictionary ("params"); the name is not used.
    static std::shared_ptr<GVZaredaFilter> imageFilterWithNameParameters(const QString &name,
                                                                         const QVariantMap &parameters);
    // The image filter a parameter dictionary describes, filled; none for an unknown filter.
    static ci::CIFilterPtr filterFromParams(const QVariantMap &parameters);
    // The parameter dictionary of an image filter.
    static QVariantMap parametersForFilter(const ci::CIFilter &filter);
    // The dictionary with the key upgrades of older filter versions applied.
    static QVariantMap fixInputValuesForInputPrefix(const QVariantMap &parameters);
    static QVariantMap upgradeParams(const QVariantMap &parameters, const QVariantMap &newInputKeys);
    // Whether a stored blend-filter name may be made: the compositing filters of the blend-mode table
    // and the source-over and source-atop compositing filters.
    static bool isAcceptedBlendFilterName(const QString &name);
    // The stored name when accepted; otherwise a log line and "CISourceOverCompositing". An empty name
    // stays empty.
    static QString acceptedBlendFilterName(const QString &name);

    // Installs the stored-form coders, the makers by name and the group layers' chain on the layers,
    // and registers the filter stack's own image filters. Start-up and tests.
    static void installLayerCoders();

    // ---- Accessors ----
    ci::CIFilterPtr cifilter() const;
    void setCIFilter(const ci::CIFilterPtr &filter);
    std::shared_ptr<GVZaredaFilterViewControllerInterface> zaredaViewController() const {
        return zaredaViewController_.lock();
    }
    void setZaredaViewController(const std::shared_ptr<GVZaredaFilterViewControllerInterface> &controller) {
        zaredaViewController_ = controller;
    }
    std::shared_ptr<GVZaredaInputImageListener> inputImageChangedDelegate() const {
        return inputImageChangedDelegate_.lock();
    }
    void setInputImageChangedDelegate(const std::shared_ptr<GVZaredaInputImageListener> &listener) {
        inputImageChangedDelegate_ = listener;
    }
    QRectF canvasBounds() const;
    virtual QString className() const { return QStringLiteral("GVZaredaFilter"); }
    QString description() const;

    // ---- Rendering ----
    // The wrapped filter's output (the canvas bounds given to filters that take them); the empty image
    // when the filter throws.
    virtual ci::CIImagePtr outputImage();
    // Sends `filterDidChange` to the editor.
    void setNeedsToUpdateImage();
    // The stored parameters of the wrapped filter (the blendable entry adds its own).
    virtual QVariantMap parametersForSaving() const;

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
    void setCanvasBounds(const QRectF &bounds) override;
    void setInputImage(const ci::CIImagePtr &image) override;
    void setInputBackgroundCompositeImage(const ci::CIImagePtr &image) override;
    ci::CIImagePtr outputImageAtScale(double scale) override;

protected:
    // A new entry of the same class, with the enabled flag and a copy of the wrapped filter.
    virtual std::shared_ptr<GVZaredaFilter> makeCopy() const;
    // The wrapped filter's output, exceptions turned into the empty image.
    ci::CIImagePtr guardedOutputOf(const ci::CIFilterPtr &filter) const;

private:
    mutable std::mutex mutex_; // guards filter_ and canvasBounds_ (atomic properties)
    ci::CIFilterPtr filter_;
    QRectF canvasBounds_;
    bool enabled_ = true;
    std::weak_ptr<GVZaredaFilterViewControllerInterface> zaredaViewController_;
    std::weak_ptr<GVZaredaInputImageListener> inputImageChangedDelegate_;
};

// A copy of an image filter with its input values (a new filter of the registered name, or the same
// class's filter for unregistered ones); none when it cannot be made.
ci::CIFilterPtr GVCopyImageFilter(const ci::CIFilter &filter);
