/*
 * Fills the plane with a multi-stop gradient decoded from archived data. For most codes
 * outputImage draws the gradient once into a short strip as long as the distance between the
 * points, keeps that strip under a mutex, and returns an image whose kernel looks up each pixel's
 * position along the axis in it; code 6 goes to a separate OKLab filter and bypasses the strip.
 * The free functions build input declarations, default data and OKLab stops, with a flag for the
 * radial form, and gradientLUTWithStops draws a ramp of its own without the cache.
 */
#include "filters/GVLinearMultistopGradient.h"

#include "cg/Gradient.h"
#include "ci/CIKernel.h"
#include "ci/CIRect.h"
#include "filters/GVFilterDrawingContext.h"
#include "filters/KLOKLabLinearGradientFilter.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/GVRotation.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

const QString kPoint0 = QStringLiteral("inputPoint0");
const QString kPoint1 = QStringLiteral("inputPoint1");

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVMultistopGradientDataInput(false), GVMultistopGradientInterpolationInput(),
            GVImageFilter::vectorInput(kPoint0, ci::kCIAttributeTypePosition,
                                       QCoreApplication::translate("GVFilters", "Start Point"),
                                       ci::CIVector::vectorWithX(50, 50)),
            GVImageFilter::vectorInput(kPoint1, ci::kCIAttributeTypePosition,
                                       QCoreApplication::translate("GVFilters", "End Point"),
                                       ci::CIVector::vectorWithX(50, 50))};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVLinearMultistopGradient"),
        QCoreApplication::translate("GVFilters", "Linear Multi-Stop Gradient"), {ci::kCICategoryGradient},
        QCoreApplication::translate("GVFilters", "Creates a nice multi-stop gradient for your image."),
        filterInputs());
}

} // namespace

// The radial flag acts twice: it is stored as the type inside the default model and, only when
// true, added as an attribute. For a linear gradient that key is absent rather than false.
GVImageFilter::Input GVMultistopGradientDataInput(bool radial) {
    QVariantMap attributes{
        {ci::kCIAttributeClass, QStringLiteral("NSData")},
        {ci::kCIAttributeDefault,
         GVMultistopGradientTwoStopData(cg::Color::rgb(0, 0, 0), cg::Color::rgb(1, 1, 1), radial)},
        {GVInputKeyControllerClassName, QStringLiteral("GVZaredaAttributeMultiStopGradientViewController")}};
    if (radial) attributes.insert(GVShouldDrawRadialGradient, true);
    return {kGVInputGradientConfigDataKey, attributes};
}

GVImageFilter::Input GVMultistopGradientInterpolationInput() {
    // Each menu entry is a pair of translated label and code. The codes are stored values and do
    // not follow the menu order: 6 comes before 3, and outputImage tests for that 6, so entries
    // may be moved but not renumbered.
    auto option = [](const char *label, int value) {
        return QVariant(QVariantList{QCoreApplication::translate("GVFilters", label), value});
    };
    return GVImageFilter::numberInput(
        kGVInputColorInterpolationKey, ci::kCIAttributeTypeInteger,
        QCoreApplication::translate("GVFilters", "Interpolation"), 0, {}, {}, {}, {},
        {{GVMenuOptionsAndValues, QVariantList{option("Document", 1), option("sRGB", 2),
                                               option("Perceptual (Oklab)", 6), option("Linear", 3)}}});
}

QByteArray GVMultistopGradientTwoStopData(const cg::Color &start, const cg::Color &end, bool radial) {
    const GVGradientConfigPtr config = GVGradientConfig::gradientConfig();
    config->addColor(start, 0);
    config->addColor(end, 1);
    // Type 0 is linear and 1 radial; outputImage sets 0 again before it draws.
    config->setGradientType(radial ? 1 : 0);
    return config->archivedData();
}

std::optional<std::vector<OKLabColorStop>> GVMultistopGradientOKLabStops(const QByteArray &data,
                                                                         quint64 interpolationCode) {
    const GVGradientConfigPtr config = GVGradientConfig::gradientConfigWithArchivedData(
        data, GVFilterDrawingContextService::documentColorSpace());
    if (!config) return std::nullopt;
    config->setColorInterpolation(interpolationCode);
    std::vector<OKLabColorStop> stops;
    const std::vector<cg::Color> colors = config->colors();
    const std::vector<double> locations = config->locations();
    // The shorter list sets the count, so three colours with two locations give two stops. A model
    // that decodes but holds no stop gives an empty vector, which callers must tell apart from no
    // value at all.
    for (size_t i = 0; i < colors.size() && i < locations.size(); ++i)
        stops.emplace_back(locations[i], colors[i]);
    return stops;
}

bool GVLinearMultistopGradient::CacheKey::operator==(const CacheKey &other) const {
    return data == other.data && point0 == other.point0 && point1 == other.point1 && code == other.code &&
           format == other.format && cg::ColorSpace::equal(space, other.space);
}

GVLinearMultistopGradient::GVLinearMultistopGradient()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {
    // The gradient data is later read straight from values_ with no fallback, so without the
    // defaults a new instance would give no image.
    setDefaults();
}

std::shared_ptr<GVLinearMultistopGradient> GVLinearMultistopGradient::filterWithName(const QString &) {
    return std::make_shared<GVLinearMultistopGradient>();
}

void GVLinearMultistopGradient::resetFilterWithStartColor(const cg::Color &startColor,
                                                          const cg::Color &endColor) {
    // Only the data changes; the points and the interpolation code keep their values.
    setValue(GVMultistopGradientTwoStopData(startColor, endColor, false), kGVInputGradientConfigDataKey);
}

ci::CIImagePtr GVLinearMultistopGradient::gradientLUTWithStops(const GVGradientConfig &config, int width,
                                                               bool linearSpace) {
    const std::vector<cg::Color> colors = config.colors();
    if (colors.empty()) {
        ns::log(QStringLiteral("GVMultistopGradient: a gradient ramp needs at least one stop"));
        return nullptr;
    }
    cg::ColorSpaceRef space = linearSpace ? cg::ColorSpace::extendedLinearSRGB() : config.colorSpace();
    // A grey space has one component and a CMYK space four; these, like a missing space, are
    // replaced by sRGB, so that gradient and bitmap share a three-component space.
    if (!space || space->numberOfComponents() != 3) space = cg::ColorSpace::sRGB();
    const cg::GradientRef gradient = cg::Gradient::create(space, colors, config.locations());
    // Widths of 2 and below, zero and negatives included, become 2; from 3 up the width is used as
    // given.
    const int w = width >= 3 ? width : 2;
    const cg::BitmapContextRef context = GVCGBitmapContextCreate16(space, w, 1);
    if (!gradient || !context) return nullptr;
    // The axis runs over the pixel edges from 0 to w, so with w = 4 the column centres lie at
    // 0.125, 0.375, 0.625 and 0.875 of the gradient, not at 0 and 1.
    cg::drawLinearGradient(*context, *gradient, {0, 0}, {double(w), 0},
                           cg::kGradientDrawsBeforeStartLocation | cg::kGradientDrawsAfterEndLocation);
    return ci::CIImage::imageWithCGBitmapContext(context);
}

ci::CIImagePtr GVLinearMultistopGradient::outputImage() const {
    // The clamp comes before the cast because converting a negative double to an unsigned integer
    // is undefined; -1 becomes 0, and NaN does too with the arguments in this order.
    const quint64 code = quint64(std::max(0.0, number(kGVInputColorInterpolationKey, 0)));
    if (code == 6) return OKLABOutputImageCO();
    const QVariant dataValue = values_.value(kGVInputGradientConfigDataKey);
    if (!dataValue.isValid() || dataValue.toByteArray().isEmpty()) return nullptr;
    const QPointF p0 = vectorValue(kPoint0).pointValue(), p1 = vectorValue(kPoint1).pointValue();
    const CacheKey key{dataValue.toByteArray(),
                       p0,
                       p1,
                       code,
                       GVFilterDrawingContextService::documentColorSpace(),
                       GVFilterDrawingContextService::documentFormat()};

    ci::CIImagePtr ramp;
    {
        // The lock covers just the comparison and the pointer copy, so no drawing happens while it
        // is held.
        std::lock_guard lock(cacheMutex_);
        if (lastCacheID_ && *lastCacheID_ == key) ramp = lastRamp_;
    }
    // Rounds up to whole columns and never below one: a distance of 120.3 gives 121, and
    // coinciding points give 1.
    const double U = std::max(1.0, std::ceil(GVDistanceBetweenPoints(p0, p1)));
    if (!ramp) {
        const GVGradientConfigPtr config =
            GVGradientConfig::gradientConfigWithArchivedData(key.data, key.space);
        // This return leaves the cache alone, so unusable data is decoded and logged again on the
        // next call, and an earlier ramp stays available for its own key.
        if (!config || config->colors().empty()) {
            ns::log(QStringLiteral("GVLinearMultistopGradient: the gradient data holds no usable stop"));
            return nullptr;
        }
        const cg::BitmapContextRef context = GVCGBitmapContextCreateWithCIFormat(key.space, key.format, U, 8);
        if (!context) return nullptr;
        config->setStartPoint({0, 0});
        config->setEndPoint({U, 0});
        config->setGradientType(0);
        config->setColorInterpolation(code);
        // Copy replaces pixels instead of compositing, so the end columns filled below take the
        // exact colour and alpha of a translucent stop rather than mixing with the gradient under
        // them.
        context->setBlendMode(cg::BlendMode::Copy);
        config->drawInBounds(*context, QRectF(0, 0, U, 8), context->colorSpace(), false);
        // The kernel repeats the first and last columns beyond the points, so they must hold the
        // pure end colours; the drawn gradient alone would already be half a column further on
        // there. With U = 1 both fills hit the same column and the last colour remains.
        context->setFillColor(config->firstColor());
        context->fillRect(QRectF(0, 0, 1, 8));
        context->setFillColor(config->lastColor());
        context->fillRect(QRectF(U - 1, 0, 1, 8));
        ramp = ci::CIImage::imageWithCGBitmapContext(context);
        // Key and ramp are stored under one lock, so a reader cannot pair a new key with an old
        // ramp.
        std::lock_guard lock(cacheMutex_);
        lastCacheID_ = key;
        lastRamp_ = ramp;
        ++rampsDrawn_;
    }

    // The ramp laid along the axis: rotated by the angle from the start to the end point and moved to
    // the start point, its end columns repeating beyond both ends, every line across the axis of one
    // colour. All rows of the ramp are alike, so one row read at each point's position along the axis
    // (linearly between column centres) is the same as tiling the ramp, clamping it to its columns and
    // transforming it, at a fraction of the cost.
    const double radians = GVDegreesToRadian(GVAngleBetweenPoints(p0, p1));
    const double ux = std::cos(radians), uy = std::sin(radians);
    const int width = int(U);
    // The lambda captures by value because the kernel can run after this function has returned.
    ci::CIKernel along(QStringLiteral("GVLinearMultistopGradientRamp"),
                       [p0, ux, uy, width](const std::vector<ci::CISampler> &s, ci::CIBuffer &out) {
                           const ci::CIBuffer &in = s[0].buffer();
                           // Without the full first row in the buffer nothing is written, which
                           // keeps the reads below within bounds.
                           if (!in.rect().contains(QRect(0, 0, width, 1))) return;
                           const float *row = in.pixel(0, 0);
                           const double last = width - 1;
                           for (int y = out.y(); y < out.y() + out.height(); ++y) {
                               float *o = out.row(y);
                               // Ramp position (in column centres) of the first pixel, then one step per
                               // pixel.
                               double u = (out.x() + 0.5 - p0.x()) * ux + (y + 0.5 - p0.y()) * uy - 0.5;
                               for (int x = 0; x < out.width(); ++x, o += 4, u += ux) {
                                   // With p0 at (50, 50) and a horizontal axis, pixel 52 has u =
                                   // 50 + 2 + 0.5 - 50 - 0.5 = 2, the centre of column 2; pixel 49
                                   // has u = -1 and is clamped to column 0.
                                   const double c = std::clamp(u, 0.0, last);
                                   // Stopping at width - 2 leaves a right neighbour to read: for
                                   // width 100 and u = 99, i is 98 and f is 1, which yields column
                                   // 99. A one-column ramp uses i = 0, f = 0 and the same pixel
                                   // for both ends.
                                   const int i = std::min(int(c), std::max(0, width - 2));
                                   const float f = width > 1 ? float(c - i) : 0.0f;
                                   const float *a = row + size_t(i) * 4, *b = width > 1 ? a + 4 : a;
                                   for (int k = 0; k < 4; ++k)
                                       o[k] = a[k] + (b[k] - a[k]) * f;
                               }
                           }
                       });
    // Any output pixel may need any column, so the region asked for is always the whole first row,
    // whatever rectangle is rendered. Nearest sampling suffices because the kernel interpolates
    // between columns itself.
    return along.applyWithExtent(
        ci::CIRectInfinite(), [width](int, const QRectF &) { return QRectF(0, 0, width, 1); }, {ramp},
        ci::CISampler::Filter::Nearest);
}

ci::CIImagePtr GVLinearMultistopGradient::OKLABOutputImageCO() const {
    std::optional<std::vector<OKLabColorStop>> stops =
        GVMultistopGradientOKLabStops(values_.value(kGVInputGradientConfigDataKey).toByteArray(),
                                      quint64(std::max(0.0, number(kGVInputColorInterpolationKey, 0))));
    // Only data that does not decode stops here; an empty stop list is passed on to the OKLab
    // filter.
    if (!stops) return nullptr;
    KLOKLabLinearGradientFilter oklab;
    oklab.setInputPoint0(vectorValue(kPoint0));
    oklab.setInputPoint1(vectorValue(kPoint1));
    const double distance =
        GVDistanceBetweenPoints(vectorValue(kPoint0).pointValue(), vectorValue(kPoint1).pointValue());
    // One sample per unit of distance, rounded up, with at least one for coinciding points.
    oklab.setInputRampSampleCount(std::max<qint64>(1, qint64(std::ceil(distance))));
    oklab.setInputColorStops(std::move(*stops));
    return oklab.outputImage();
}
