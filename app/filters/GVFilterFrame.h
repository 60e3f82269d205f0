#pragma once

#include "ci/CIFilter.h"
#include "filters/GVKernelLibrary.h"
#include "foundation/GVCIImageAdditions.h"

#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <utility>
#include <vector>

// The frame every own image filter shares: the own attribute keys, the renderer switches, the base
// class, registration in the filter registry and the image operations the filters build on.

// ---- Own attribute keys (in an input's attribute dictionary) ----
inline const QString GVDisplayAsPercentage = QStringLiteral("GVDisplayAsPercentage");
inline const QString GVIsPlainDisplay = QStringLiteral("GVIsPlainDisplay");
inline const QString GVNeutralValue = QStringLiteral("GVNeutralValue");
inline const QString GVSliderTrackColor = QStringLiteral("GVSliderTrackColor");
inline const QString GVSliderTrackGradient = QStringLiteral("GVSliderTrackGradient");
inline const QString GVMenuOptions = QStringLiteral("GVMenuOptions");
inline const QString GVMenuOptionsAndValues = QStringLiteral("GVMenuOptionsAndValues");
inline const QString GVUsesBlendMenu = QStringLiteral("GVUsesBlendMenu");
inline const QString GVHideController = QStringLiteral("GVHideController");
inline const QString GVInputKeyControllerClassName = QStringLiteral("GVInputKeyControllerClassName");
inline const QString GVShouldDrawRadialGradient = QStringLiteral("GVShouldDrawRadialGradient");
// The input through which the filter stack hands a filter the composite of everything below its layer.
inline const QString kGVCIInputBackgroundCompositeImageKey = QStringLiteral("inputBackgroundCompositeImage");

// ---- Switches ----
// Every filter uses its library kernels.
bool GVUseMetalShaders();
// No kernel problems are known.
bool GVMetalHasProblems();
// "sw" when the user default "renderer86" holds exactly "sw", else "metal".
QString GVCIRenderer();

// ---- Base class ----
// An own filter: input values by key (as every filter of the registry), an attribute dictionary given
// at construction, and the optional questions the filter stack asks.
class GVImageFilter : public ci::CIFilter {
public:
    using Input = std::pair<QString, QVariantMap>;

    // The instance's own attributes beyond the class's (empty unless a filter says otherwise).
    virtual QVariantMap customAttributes() const { return {}; }
    // Whether distance inputs scale with the image.
    virtual bool shouldScaleWithCanvas() const { return true; }

    // ---- Optional questions of the filter stack (neutral answers unless a filter says otherwise) ----
    // True: the chain wraps the filter in its blendable entry, which lays the output over the input.
    virtual bool isBlendableZaredaFilter() const { return false; }
    // Takes the canvas bounds before every output.
    virtual void setInputCanvasExtent(const QRectF &extent) { Q_UNUSED(extent); }
    // The rectangle of output that a change of `rect` of the input reaches, when the filter knows it
    // better than the chain's rules; none otherwise.
    virtual std::optional<QRectF> zaredaFilterSwellForRect(const QRectF &rect) const {
        Q_UNUSED(rect);
        return std::nullopt;
    }
    // The filter's own blend-filter name; whether it has one at all.
    virtual bool hasBlendFilterName() const { return false; }
    virtual QString blendFilterName() const { return {}; }
    virtual void setBlendFilterName(const QString &name) { Q_UNUSED(name); }
    // A look-up-table filter's processed table, handed to its scaled copies.
    virtual QVariant generatedProcessingLut() const { return {}; }
    virtual void setProcessingLUT(const QVariant &table) { Q_UNUSED(table); }
    // The rectangle a generator renders into, set by the filter stack's chain entry; when its width
    // is above 0 it takes the place of the generator's own "inputRectangle".
    const QRectF &zaredaRenderBounds() const { return zaredaRenderBounds_; }
    void setZaredaRenderBounds(const QRectF &bounds) { zaredaRenderBounds_ = bounds; }
    // Sets inputs from the canvas when the filter palette adds the filter: the canvas's document
    // size in pixels, or nothing when the canvas has no document. Does nothing unless a filter says
    // otherwise.
    virtual void applyDefaultsForOrviaCanvas(const std::optional<QSize> &documentCanvasSize) {
        Q_UNUSED(documentCanvasSize);
    }

    // A class attribute dictionary: name, display name, categories, description and the inputs.
    static QVariantMap classAttributes(const QString &name, const QString &displayName,
                                       const QStringList &categories, const QString &description,
                                       const std::vector<Input> &inputs);
    // The input keys of a list of inputs, in order.
    static QStringList keysOf(const std::vector<Input> &inputs);
    // Attributes of an image input ("inputImage", "inputBackgroundImage" ...).
    static Input imageInput(const QString &key);
    // A number input; invalid values are left out; `own` adds own keys (GVDisplayAsPercentage ...).
    static Input numberInput(const QString &key, const QString &type, const QString &displayName,
                             const QVariant &defaultValue, const QVariant &minimum, const QVariant &maximum,
                             const QVariant &sliderMinimum, const QVariant &sliderMaximum,
                             const QVariantMap &own = {}, const QVariant &identity = {});
    static Input colorInput(const QString &key, const QString &displayName, const ci::CIColor &defaultValue,
                            const QString &type = ci::kCIAttributeTypeColor);
    static Input vectorInput(const QString &key, const QString &type, const QString &displayName,
                             const ci::CIVector &defaultValue);
    // The input with its key also as its attribute kCIAttributeName.
    static Input namedInput(Input input);

protected:
    GVImageFilter(QVariantMap attributes, QStringList inputKeys);
    // An internal filter with no attribute dictionary: only its name and input keys.
    GVImageFilter(const QString &name, const QStringList &inputKeys);
    // The number input, or `fallback` when unset.
    double number(const QString &key, double fallback) const { return doubleValue(key, fallback); }
    bool hasValue(const QString &key) const { return values_.contains(key); }

private:
    QRectF zaredaRenderBounds_;
};

// Adds every own filter that is created by name to the filter registry: the filters users add from
// the Filter menu and the internal filters other subsystems ask for by name (GVDestinationOutFilter,
// GVSelectionExpandFilter, and the alpha, mask, re-extent and canvas-zoom filters behind the image
// operations), and installs the blend-mode table as the foundation's blend-filter provider. Names
// resolve only through the registry's table. Idempotent.
void GVRegisterFilters();

// ---- Image operations the filters build on ----
// The rectangle grown by d on every side; an infinite rectangle stays infinite.
QRectF GVGrowExtent(const QRectF &extent, double d);
// `top` composited source-over `bottom` (null images count as empty).
ci::CIImagePtr GVImageSourceOver(const ci::CIImagePtr &top, const ci::CIImagePtr &bottom);
// The named registry filter applied with the inputs; nullptr when it is unknown.
ci::CIImagePtr GVApplyFilter(const QString &name, const QVariantMap &inputs);
// A two-image kernel (arguments background, image) over the union of the two extents, or over the
// background's extent only; nullptr without a kernel or an input.
ci::CIImagePtr GVApplyTwoImageKernel(const GVKernelRef &kernel, const ci::CIImagePtr &background,
                                     const ci::CIImagePtr &image, bool backgroundExtentOnly = false);
// A one-image kernel over the image's extent with the arguments; nullptr without a kernel or image.
ci::CIImagePtr GVApplyOneImageKernel(const GVKernelRef &kernel, const ci::CIImagePtr &image,
                                     const GVKernel::Arguments &args = {});
// An image as a filter input value.
QVariant GVImageValue(const ci::CIImagePtr &image);
