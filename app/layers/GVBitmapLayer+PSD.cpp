// PSD conversion of a bitmap layer: pixels and position travel directly; of the filter chain a drop
// shadow and a colour overlay travel as PSD layer effects and every other filter is baked into the
// pixels.

#include "ci/CIColor.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIImage.h"
#include "filters/GVBlendMode.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVPSDLayerRecord.h"

#include <cmath>

namespace {

const QString kShadowFilterName = QStringLiteral("GVShadowFilter");
const QString kOverlayFilterName = QStringLiteral("GVColorOverlayFilter");

// Callers check isValid() first, so an invalid colour leaves the filter's default in place.
ci::CIColor ciColor(const QColor &color) {
    const QColor rgb = color.toRgb();
    return ci::CIColor(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

// Gives an invalid QColor when the value holds no CIColor. Components are clamped because a
// CIColor may lie outside 0 to 1. With keepAlpha false the result is opaque.
QColor qColor(const QVariant &value, bool keepAlpha) {
    if (!value.canConvert<ci::CIColor>()) return QColor();
    const ci::CIColor c = value.value<ci::CIColor>();
    return QColor::fromRgbF(float(std::clamp(c.red(), 0.0, 1.0)), float(std::clamp(c.green(), 0.0, 1.0)),
                            float(std::clamp(c.blue(), 0.0, 1.0)),
                            keepAlpha ? float(std::clamp(c.alpha(), 0.0, 1.0)) : 1.0f);
}

// Only the first match travels as a PSD effect. A second enabled shadow or overlay in the chain
// counts as an ordinary filter and is baked into the pixels. Null entries are skipped.
std::shared_ptr<GVLayerFilterInterface> firstEntryNamed(const GVLayerFilterChain &chain,
                                                        const QString &name) {
    for (const auto &entry : chain)
        if (entry && entry->name() == name) return entry;
    return nullptr;
}

} // namespace

// Pixels are taken over first, then the effects are rebuilt as style chain filters. A record
// without an image keeps the size and position the base class left, and its effects are still
// added.
bool GVBitmapLayer::loadPSDLayer(const GVPSDLayerRecord &record) {
    GVLayer::loadPSDLayer(record);
    if (const cg::ImageRef image = record.image()) {
        // The size comes from the image itself; of the record's frame only the top left corner is
        // used.
        setSize(QSizeF(image->width(), image->height()));
        setPixelBackedCIImage(ci::CIImage::imageWithCGImage(image, CIImageOptions()));
        setDrawDelta(record.frame().topLeft());
        commitCIImageToBackingContext();
    }
    if (record.hasDropShadow()) {
        if (const auto shadow = record.dropShadowEffect()) {
            if (auto filter = ci::CIFilter::filterWithName(kShadowFilterName)) {
                filter->setDefaults();
                // The record holds opacity in percent and the filter a fraction: 75 becomes 0.75.
                // The export multiplies by 100 again.
                filter->setValue(shadow->opacity / 100.0, QStringLiteral("inputOpacity"));
                filter->setValue(shadow->size, QStringLiteral("inputShadowRadius"));
                if (shadow->color.isValid())
                    filter->setValue(QVariant::fromValue(ciColor(shadow->color)),
                                     QStringLiteral("inputShadowColor"));
                // The angle points towards the light, so the shadow falls the opposite way, hence
                // the minus signs. Angle 120 with distance 10 gives the offset (5, -8.66).
                const double a = shadow->angle * M_PI / 180.0;
                filter->setValue(-shadow->distance * std::cos(a), QStringLiteral("inputShadowOffsetX"));
                filter->setValue(-shadow->distance * std::sin(a), QStringLiteral("inputShadowOffsetY"));
                if (auto entry = addStyleChainCIFilter(filter)) {
                    // The enabled state belongs to the chain entry, so it can be set only after
                    // the filter has been added. An effect that is switched off is still imported
                    // and merely stays disabled.
                    setStyleChainFilterEnabled(shadow->enabled, entry);
                    setShowStyleChain(true);
                }
            }
        }
    }
    if (const auto overlay = record.colorOverlayEffect()) {
        if (auto filter = ci::CIFilter::filterWithName(kOverlayFilterName)) {
            filter->setDefaults();
            if (overlay->color.isValid())
                filter->setValue(QVariant::fromValue(ciColor(overlay->color)), ci::kCIInputColorKey);
            filter->setValue(overlay->opacity / 100.0, QStringLiteral("inputOpacity"));
            // The filter stores a CG blend mode, the record a Photoshop one; psdLayerForPSD()
            // converts back with the inverse function.
            filter->setValue(GVCGBlendModeForPSBlendMode(overlay->blendMode),
                             QStringLiteral("inputBlendFilterCode"));
            if (auto entry = addStyleChainCIFilter(filter)) {
                setStyleChainFilterEnabled(overlay->enabled, entry);
                setShowStyleChain(true);
            }
        }
    }
    return true;
}

// Returns null for a layer smaller than one pixel in either direction or when the base class makes
// no record. A hidden or empty style chain is ignored altogether: the plain pixels are written and
// no effects.
std::shared_ptr<GVPSDLayerRecord> GVBitmapLayer::psdLayerForPSD(GVPSDDocumentRecord &psd) {
    if (size().width() < 1 || size().height() < 1) return nullptr;
    auto record = GVLayer::psdLayerForPSD(psd);
    if (!record) return nullptr;
    const GVLayerFilterChain &chain = styleChain();
    const bool chainShown = showStyleChain() && !chain.empty();
    if (chainShown) {
        commitDelta();
        willUseAccumulator();
    }
    const auto shadowEntry = chainShown ? firstEntryNamed(chain, kShadowFilterName) : nullptr;
    const auto overlayEntry = chainShown ? firstEntryNamed(chain, kOverlayFilterName) : nullptr;
    // Read after commitDelta(), which can change the layer's extent. It has to describe the image
    // finally stored, so the baking lambda replaces it.
    QRectF frameOut = frame();

    // The layer drawn through its chain, over the canvas (the effects that travel as PSD effects are
    // switched off by the caller first).
    auto renderedWithFilters = [this, &frameOut]() -> cg::ImageRef {
        const QRectF canvas = canvasBounds();
        const ci::CIImagePtr filtered = CIImageWithLayerStylesAppliedFromCIImage(CIImage(), nullptr, 1);
        if (!filtered) return nullptr;
        auto context = ci::CIContext::context();
        cg::ImageRef image = context->createCGImage(filtered->imageByCroppingToRect(canvas), canvas,
                                                    ci::CIFormat::RGBA8, colorSpace());
        // The baked image covers the whole canvas, so its frame starts at the origin with the
        // canvas size. When no filtered image is available the frame stays that of the layer.
        frameOut = QRectF(QPointF(0, 0), canvas.size());
        return image;
    };

    cg::ImageRef image;
    if (shadowEntry || overlayEntry) {
        // The shadow and overlay are switched off while the pixels are rendered; otherwise they
        // would appear twice, once baked in and once as a PSD effect.
        const bool shadowWasEnabled = shadowEntry && shadowEntry->isEnabled();
        const bool overlayWasEnabled = overlayEntry && overlayEntry->isEnabled();
        if (shadowEntry) shadowEntry->setIsEnabled(false);
        if (overlayEntry) overlayEntry->setIsEnabled(false);
        bool otherEnabled = false;
        for (const auto &entry : chain)
            otherEnabled = otherEnabled || (entry && entry->isEnabled());
        // With nothing else enabled, the plain pixels are enough and the layer keeps its own frame
        // instead of growing to the canvas.
        image = otherEnabled ? renderedWithFilters()
                             : newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, false}});
        // Restored before the record is filled in, because the code below reads isEnabled() to
        // store each effect's state.
        if (shadowEntry) shadowEntry->setIsEnabled(shadowWasEnabled);
        if (overlayEntry) overlayEntry->setIsEnabled(overlayWasEnabled);
    } else if (chainShown) {
        image = renderedWithFilters();
    } else {
        image = newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, false}});
    }

    if (shadowEntry) {
        const double x = shadowEntry->valueForKey(QStringLiteral("inputShadowOffsetX")).toDouble();
        const double y = shadowEntry->valueForKey(QStringLiteral("inputShadowOffsetY")).toDouble();
        const double distance = std::sqrt(x * x + y * y);
        // Inverse of the import: the offset (5, -8.66) gives distance 10 and angle 120. atan2
        // answers between -180 and 180, so an imported 270 comes back as -90. With distance 0 the
        // original angle cannot be recovered.
        const double angle = std::atan2(-y, -x) * 180.0 / M_PI;
        const double opacity = shadowEntry->valueForKey(QStringLiteral("inputOpacity")).toDouble() * 100.0;
        const double radius = shadowEntry->valueForKey(QStringLiteral("inputShadowRadius")).toDouble();
        // The shadow colour goes out without its alpha; its strength is carried by the separate
        // opacity value.
        record->setDropShadowEnabled(
            shadowEntry->isEnabled(),
            qColor(shadowEntry->valueForKey(QStringLiteral("inputShadowColor")), false), opacity, angle,
            distance, radius);
    }
    if (overlayEntry) {
        // Unlike the shadow, the overlay keeps the alpha of its colour in addition to the opacity.
        const QColor color = qColor(overlayEntry->valueForKey(ci::kCIInputColorKey), true);
        const int mode = overlayEntry->valueForKey(QStringLiteral("inputBlendFilterCode")).toInt();
        const double opacity = overlayEntry->valueForKey(QStringLiteral("inputOpacity")).toDouble() * 100.0;
        record->setColorOverlayEnabled(overlayEntry->isEnabled(), color, opacity,
                                       GVPSBlendModeForCGBlendMode(mode));
    }
    // Image and frame are set together at the end, since baking changes both.
    record->setImage(image);
    record->setFrame(frameOut);
    return record;
}
