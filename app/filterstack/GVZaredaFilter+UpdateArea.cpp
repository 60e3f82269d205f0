// How far a change of a layer spreads through an entry (whole-layer updates, the ordered
// update-rectangle rules and the output probe) and the entry's copy for a scaled drawing or a resized
// layer.

#include "filterstack/GVZaredaFilter.h"

#include "ci/CIColor.h"
#include "ci/CIRect.h"
#include "ci/CIVector.h"
#include "filters/GVFilterFrame.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLNSArrayAdditions.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayer.h"

#include <QSet>
#include <cmath>
#include <exception>

namespace {

// The comparison is exact and case-sensitive, so a name with a prefix or suffix does not match;
// rules that want a family of names use endsWith() beside this helper.
bool nameIs(const QString &name, std::initializer_list<const char *> names) {
    for (const char *candidate : names)
        if (name == QLatin1String(candidate)) return true;
    return false;
}

// The 1 × 1 clear image at the origin the probes give a filter as its input; made once.
const ci::CIImagePtr &probeImage() {
    // A colour image has no edges, so it must be cropped before it can measure anything:
    // uncropped, the extent of a filter's output would be infinite and would say nothing about its
    // reach. The function-local static is initialised once even when several threads arrive
    // together.
    static const ci::CIImagePtr image =
        ci::CIImage::imageWithColor(ci::CIColor::clearColor())->imageByCroppingToRect(QRectF(0, 0, 1, 1));
    return image;
}

// The extent of the output of a copy of the filter given `input`; the zero rectangle when it has no
// output or throws. The live filter is never touched: it may be rendering on another thread.
QRectF probedExtent(const ci::CIFilter &filter, const ci::CIImagePtr &input) {
    // The copy carries the current input values, so the measured extent follows the settings in
    // force, such as the present radius. Only the copy receives the probe image.
    const ci::CIFilterPtr probe = GVCopyImageFilter(filter);
    if (!probe) return {};
    probe->setValue(QVariant::fromValue(input), ci::kCIInputImageKey);
    try {
        const ci::CIImagePtr output = probe->outputImage();
        return output ? output->extent() : QRectF();
    } catch (...) {
        // A filter may throw on an input as small as the probe. The null rectangle stands for that
        // failure as well as for a missing output, and rule 13 of expandRectForUpdate() reads it
        // as no known spread.
        return {};
    }
}

QRectF canvasBoundsOf(const GVLayer &layer) {
    const auto document = layer.document();
    return document ? document->canvasBounds() : QRectF();
}

// Inputs that never scale, for every filter.
const QSet<QString> &neverScaled() {
    // These keys are tested first in inputScales(), before the declared attributes are read, so a
    // declared type cannot make them scale. inputImage and inputBackgroundCompositeImage are here
    // because the renderer supplies them through their own setters.
    static const QSet<QString> keys{QStringLiteral("inputImage"),
                                    QStringLiteral("inputAngle"),
                                    QStringLiteral("inputSaturation"),
                                    QStringLiteral("inputBrightness"),
                                    QStringLiteral("inputContrast"),
                                    QStringLiteral("inputRefraction"),
                                    QStringLiteral("inputSharpness"),
                                    QStringLiteral("inputTime"),
                                    QStringLiteral("inputRotation"),
                                    QStringLiteral("inputDecay"),
                                    QStringLiteral("inputStriationContrast"),
                                    QStringLiteral("inputStriationStrength"),
                                    QStringLiteral("inputBackgroundCompositeImage")};
    return keys;
}

// Consulted after the inputIntensity and inputScale rules, which depend on the filter's name.
// Neither of those keys belongs in this set, as their rules return before it is reached.
const QSet<QString> &furtherNeverScaled() {
    static const QSet<QString> keys{QStringLiteral("inputLevels"),  QStringLiteral("inputTolerance"),
                                    QStringLiteral("inputPower"),   QStringLiteral("inputEV"),
                                    QStringLiteral("inputOpacity"), QStringLiteral("inputAcuteAngle")};
    return keys;
}

// Kept by every filter but the tilt-shift.
const QSet<QString> &keptOutsideTiltShift() {
    // The exception comes from order alone: inputScales() returns for GVTiltShiftFilter just
    // before it looks here. Moving that test below this set would keep inputs such as inputAmount
    // fixed for the tilt-shift too.
    static const QSet<QString> keys{QStringLiteral("inputAmount"),
                                    QStringLiteral("inputMaxStriationRadius"),
                                    QStringLiteral("inputReflectionScale"),
                                    QStringLiteral("inputCount"),
                                    QStringLiteral("inputOption"),
                                    QStringLiteral("inputConcentration"),
                                    QStringLiteral("inputGCR"),
                                    QStringLiteral("inputUCR"),
                                    QStringLiteral("inputHighlightAmount"),
                                    QStringLiteral("inputShadowAmount"),
                                    QStringLiteral("inputThreshold"),
                                    QStringLiteral("inputNRNoiseLevel"),
                                    QStringLiteral("inputNRSharpness"),
                                    QStringLiteral("inputEdgeIntensity"),
                                    QStringLiteral("inputEpsilon"),
                                    QStringLiteral("inputCrossOpacity"),
                                    QStringLiteral("inputCrossScale"),
                                    QStringLiteral("inputCrossAngle"),
                                    QStringLiteral("inputCrossWidth"),
                                    QStringLiteral("inputHardOverlay"),
                                    QStringLiteral("inputMultiply"),
                                    QStringLiteral("inputTargetOpaqueColors"),
                                    QStringLiteral("inputDitherStyle"),
                                    QStringLiteral("inputOneBit"),
                                    QStringLiteral("inputColorInterpolation")};
    return keys;
}

// Whether an input of the filter scales with the drawing, by the ordered rules; the first that
// matches decides.
bool inputScales(const ci::CIFilter &filter, const QString &name, const QString &key) {
    if (neverScaled().contains(key)) return false;
    // An intensity is normally a plain strength; CIEdges is the one filter whose value follows the
    // drawing.
    if (key == QLatin1String("inputIntensity")) return name == QLatin1String("CIEdges");
    // For these four filters inputScale is treated as a length in pixels: a CIPixellate block of 8
    // becomes 4 at factor 0.5. For other filters it is a ratio and keeps its value. The return
    // settles the key either way, so its attributes are not consulted.
    if (key == QLatin1String("inputScale"))
        return nameIs(
            name, {"CIDisplacementDistortion", "CIGlassDistortion", "CIHexagonalPixellate", "CIPixellate"});
    if (furtherNeverScaled().contains(key)) return false;
    // A key without an attribute dictionary gives an empty map. Its type is then empty too, none
    // of the attribute tests below match, and the decision falls to the rules by name.
    const QVariantMap attributes = filter.attributes().value(key).toMap();
    // Values that are no measure of length never scale: counts, switches, menu codes, seeds.
    const QString type = attributes.value(ci::kCIAttributeType).toString();
    if (type == ci::kCIAttributeTypeBoolean || type == ci::kCIAttributeTypeInteger ||
        type == ci::kCIAttributeTypeCount)
        return false;
    // Only the presence of a menu attribute counts, not its content. The value picks an entry, and
    // multiplying it would pick a different one.
    if (attributes.contains(GVUsesBlendMenu) || attributes.contains(GVMenuOptions) ||
        attributes.contains(GVMenuOptionsAndValues))
        return false;
    if (key == QLatin1String("inputSeed") || key == QLatin1String("inputSegmentCount")) return false;
    // For the tilt-shift every key that got past the tests above scales, except inputWidth.
    if (name == QLatin1String("GVTiltShiftFilter")) return key != QLatin1String("inputWidth");
    if (keptOutsideTiltShift().contains(key)) return false;
    if (key == QLatin1String("inputFalloff") && name == QLatin1String("CIVignetteEffect")) return false;
    // Matches the word anywhere in the key, with this capitalisation, so a new input with Bias in
    // its name is kept without being listed.
    if (key.contains(QLatin1String("Bias"))) return false;
    // This looks at the filter's display name, not the name used by the other rules, so changing
    // the displayed text of such a filter changes how it scales.
    const QString displayName = filter.attributes().value(ci::kCIAttributeFilterDisplayName).toString();
    if (displayName.startsWith(QLatin1String("BC "))) return false;
    // Scaling is the default. A new input that is no length, and whose attributes do not show it,
    // has to be added to one of the sets above, or reduced drawings will render with a changed
    // value.
    return true;
}

// Vectors also carry things such as coefficients, so only those declared as a position, offset or
// rectangle count. A vector without a declared type is left alone.
bool isGeometricVector(const QVariantMap &attributes) {
    const QString type = attributes.value(ci::kCIAttributeType).toString();
    return type == ci::kCIAttributeTypePosition || type == ci::kCIAttributeTypePosition3 ||
           type == ci::kCIAttributeTypeOffset || type == ci::kCIAttributeTypeRectangle;
}

// A number other than a boolean (switches never scale).
bool isNumber(const QVariant &value) {
    // inputScales() rejects inputs declared as boolean; this catches a value that is held as a
    // boolean although its attributes do not say so. Scaling would turn it into a fraction.
    return KLIsNumber(value) && value.typeId() != QMetaType::Bool;
}

} // namespace

// Decided by name alone, so an entry without a filter, whose name is empty, answers false.
bool GVZaredaFilter::isPositionIndependent() const {
    const QString n = name();
    return n == QLatin1String("GVRandomNoise") || n == QLatin1String("GVSimpleFilmGrainFilter");
}

bool GVZaredaFilter::shouldUpdateWholeLayer() const {
    // A blendable entry that preserves transparency is not settled here and still goes through the
    // name test below.
    if (isBlendable() && !preserveTransparency()) return true;
    return nameIs(name(), {"CIKaleidoscope", "CIBumpDistortionLinear"});
}

// The rules run from specific to general and the first match returns, so their order is part of
// the result. A filter's own swell wins over its name; an empty optional means it has no answer
// and the rules go on.
QRectF GVZaredaFilter::expandRectForUpdate(const QRectF &rect, const GVLayer &layer) const {
    const ci::CIFilterPtr filter = cifilter();
    if (!filter) return rect;
    const QString n = name();
    // 1: the filter's own answer.
    if (auto *own = dynamic_cast<const GVImageFilter *>(filter.get()))
        if (const std::optional<QRectF> swell = own->zaredaFilterSwellForRect(rect)) return *swell;
    // 2, 3: filters that stay in place.
    if (nameIs(n, {"GVInnerShadowFilter", "GVLevelsZaredaFilter", "GVCurvesFilter"})) return rect;
    // 4: the shadow reaches its blur and its offset.
    if (n == QLatin1String("GVShadowFilter")) {
        const float radius = filter->valueForKey(QStringLiteral("inputShadowRadius")).toFloat();
        const float dx = filter->valueForKey(QStringLiteral("inputShadowOffsetX")).toFloat();
        const float dy = filter->valueForKey(QStringLiteral("inputShadowOffsetY")).toFloat();
        // The larger offset is added on all sides, whichever way the shadow falls, so the area may
        // be too large but covers both directions. With radius 5 and offsets 3 and -8 the amount
        // is 2 × 5 + 8 = 18.
        return GVExpandRect(rect, 2.0 * radius + std::max(std::fabs(dx), std::fabs(dy)));
    }
    // 5, 6: blurs by their radius.
    if (nameIs(n, {"GVRadialGradientBlur", "GVLinearGradientBlur"}))
        return GVExpandRect(rect, filter->doubleValue(QStringLiteral("inputBlurRadius")));
    // These reach twice their radius, so a radius of 10 gives 20, where the gradient blurs above
    // use their radius once.
    if (nameIs(n, {"GVGaussianBlurClampFilter", "GVHighPassFilter"}))
        return GVExpandRect(rect, 2 * filter->doubleValue(ci::kCIInputRadiusKey));
    // 7, 8: in place.
    if (nameIs(n, {"CIWhitePointAdjust", "CIBlendWithMask", "GVHistogramZaredaFilter",
                   "GVBlurBackgroundFilter", "GVMRecompositeLayerFilter"}))
        return rect;
    // 9: filters that repeat or turn the layer reach the whole canvas.
    if (nameIs(n, {"GVTableReflectFilter", "GVMirrorFilter", "GVAffineRotateFilter"}) ||
        n.endsWith(QLatin1String("Tile")))
        return GVUnionRect(rect, canvasBoundsOf(layer));
    // 10: distortions answer the extent of their output over the rectangle.
    if (nameIs(n, {"CIPinchDistortion", "CIHoleDistortion", "CITwirlDistortion"}) ||
        n.endsWith(QLatin1String("CICircularWrap"))) {
        // What a distortion does to a rectangle depends on where it lies relative to the filter's
        // centre, so the probe has the place and size of rect itself instead of the unit pixel of
        // rule 13.
        const ci::CIImagePtr clear =
            ci::CIImage::imageWithColor(ci::CIColor::clearColor())->imageByCroppingToRect(rect);
        return probedExtent(*filter, clear);
    }
    // 11, 12: in place, and generators.
    if (n == QLatin1String("GVAlphaMultiplyFilter")) return rect;
    // A filter without an input image cannot be probed through one, so generators must leave
    // before rule 13.
    if (!filter->inputKeys().contains(ci::kCIInputImageKey)) return rect;
    // 13: how far the output of a single clear pixel reaches.
    const QRectF e = probedExtent(*filter, probeImage());
    // None of these extents can give a usable margin: null means no output or an exception, and an
    // infinite or NaN size would spoil the arithmetic below.
    if (e.isNull() || ci::CIRectIsInfinite(e) || std::isnan(e.width())) return rect;
    // Pixellation snaps to a grid, so the distance of the output from the origin counts as well as
    // its size. An extent at (-8, -4) of 16 × 16 gives max(8 + 16, 4 + 16) = 24 for CIPixellate,
    // but 16 for other filters.
    const double amount = n.endsWith(QLatin1String("CIPixellate"))
                              ? std::max(std::fabs(e.x()) + e.width(), std::fabs(e.y()) + e.height())
                              : std::max(e.width(), e.height());
    return GVExpandRect(rect, amount);
}

// The work is done on a copy, so this entry keeps its values. The result is null when there is no
// filter or it cannot be recreated by name, and callers must test for that.
std::shared_ptr<GVLayerFilterInterface> GVZaredaFilter::copyWithScale(double factor) const {
    std::shared_ptr<GVZaredaFilter> entry = makeCopy();
    if (!entry) return nullptr;
    // makeCopy() does not carry the canvas bounds over, so they are set here, before the early
    // return below: a filter that refuses scaling still gets bounds that fit the smaller canvas. A
    // 2000 × 1000 canvas at 0.25 becomes 500 × 250.
    entry->setCanvasBounds(KLScaleRect(canvasBounds(), factor));
    const ci::CIFilterPtr source = cifilter();
    const ci::CIFilterPtr target = entry->cifilter();
    auto *own = dynamic_cast<const GVImageFilter *>(source.get());
    // Such a filter keeps all its input values; only the canvas bounds of its entry differ.
    if (own && !own->shouldScaleWithCanvas()) return entry;
    const QString n = name();
    for (const QString &key : target->inputKeys()) {
        if (!inputScales(*target, n, key)) continue;
        const QVariant value = target->valueForKey(key);
        const QVariantMap attributes = target->attributes().value(key).toMap();
        if (isNumber(value)) {
            // The product is rounded to float and stored as a double, whatever number type the
            // input held before: 10 at 0.25 becomes 2.5.
            target->setValue(double(float(value.toFloat() * factor)), key);
        } else if (value.typeId() == qMetaTypeId<ci::CIVector>()) {
            if (!isGeometricVector(attributes)) continue;
            const ci::CIVector v = value.value<ci::CIVector>();
            // Position and size scale together about the origin. The rectangle (100, 50, 200, 80)
            // at 0.5 becomes (50, 25, 100, 40).
            target->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(v.X() * factor, v.Y() * factor,
                                                                           v.Z() * factor, v.W() * factor)),
                             key);
        } else if (value.canConvert<ci::CIImagePtr>() && value.typeId() == qMetaTypeId<ci::CIImagePtr>()) {
            // Reached by auxiliary images only, since neverScaled() holds back inputImage and the
            // background composite. The transform works about the origin, so an image's offset
            // shrinks along with its size. An unset image stays unset.
            if (const ci::CIImagePtr image = value.value<ci::CIImagePtr>())
                target->setValue(QVariant::fromValue(ci::CIImagePtr(
                                     image->imageByApplyingTransform(QTransform::fromScale(factor, factor)))),
                                 key);
        } else if (value.typeId() == QMetaType::QByteArray && n == QLatin1String("GVLUTFilter")) {
            // A table of bytes has no length to multiply. The copy is given the source's generated
            // table instead, which needs both filters to be a GVImageFilter.
            auto *ownTarget = dynamic_cast<GVImageFilter *>(target.get());
            if (own && ownTarget) ownTarget->setProcessingLUT(own->generatedProcessingLut());
        }
    }
    // Inputs of other types, such as colours or strings, keep the values makeCopy() gave them.
    return entry;
}
