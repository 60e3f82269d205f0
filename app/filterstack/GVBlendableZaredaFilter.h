#pragma once

#include "filterstack/GVZaredaFilter.h"

// The name of the blend filter a blendable entry starts with.
extern const QString GVDefaultBlendableFilterBlendFilterThingFilter;

// The entry for image filters that make an image of their own (generators, the redraw-layer filter):
// the wrapped filter's output is drawn onto the entry's input with a blend filter (source-over unless
// the user chose another), and, when transparency is preserved, first kept only over the input's
// visible pixels ("CISourceAtopCompositing").
class GVBlendableZaredaFilter : public GVZaredaFilter {
public:
    GVBlendableZaredaFilter();
    explicit GVBlendableZaredaFilter(ci::CIFilterPtr filter);

    // A blendable entry made from a parameter dictionary ("params"), with its "shouldOverlay" and
    // "blendFilterName"; a stored source-atop blend reads as source-over with transparency preserved.
    static std::shared_ptr<GVBlendableZaredaFilter>
    imageFilterWithNameParameters(const QString &name, const QVariantMap &parameters);

    QString className() const override { return QStringLiteral("GVBlendableZaredaFilter"); }
    ci::CIFilterPtr blendFilter() const;

    // ---- GVZaredaFilter ----
    ci::CIImagePtr outputImage() override;
    QVariantMap parametersForSaving() const override;

    // ---- GVLayerFilterInterface ----
    bool isBlendable() const override { return true; }
    // The stored name, or none (the default blend).
    QString blendFilterName() const override;
    // A different name makes a new blend filter of that name (the default for none or an unknown
    // name); the same name again changes nothing.
    void setBlendFilterName(const QString &name) override;
    bool preserveTransparency() const override { return preserveTransparency_; }
    void setPreserveTransparency(bool flag) override { preserveTransparency_ = flag; }
    // The input goes to the blend filter's background only; nobody is told.
    void setInputImage(const ci::CIImagePtr &image) override;
    QRectF expandRectForUpdate(const QRectF &rect, const GVLayer &layer) const override;
    std::shared_ptr<GVLayerFilterInterface> copyWithScale(double factor) const override;

protected:
    std::shared_ptr<GVZaredaFilter> makeCopy() const override;

private:
    // Gives the copy this entry's blend name, flag and blend-filter inputs (never scaled).
    void copyBlendStateInto(GVBlendableZaredaFilter &copy) const;

    mutable std::mutex blendMutex_;
    ci::CIFilterPtr blendFilter_;
    QString blendFilterName_;
    ci::CIFilterPtr overlayFilter_;
    bool preserveTransparency_ = false;
};
