/*
 * Mirrors the part of the image above a start line downwards, optionally stretches it, fades it
 * towards an end line and combines it with the part that was mirrored. Only the heights of the two
 * points are used, with y growing upwards. Image content below the start line does not reach the
 * output.
 */
#include "filters/GVTableReflectFilter.h"
#include "foundation/GVGeometry.h"
#include <QCoreApplication>
#include <cmath>

namespace {

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::vectorInput(QStringLiteral("inputReflectionStart"), ci::kCIAttributeTypePosition,
                                       QCoreApplication::translate("GVFilters", "Start Point"),
                                       ci::CIVector::vectorWithX(50, 50)),
            GVImageFilter::vectorInput(QStringLiteral("inputReflectionEnd"), ci::kCIAttributeTypePosition,
                                       QCoreApplication::translate("GVFilters", "End Point"),
                                       ci::CIVector::vectorWithX(50, 0)),
            GVImageFilter::numberInput(QStringLiteral("inputOpacity"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Opacity"), 1.0, 0.01, 1.0,
                                       0.01, 1.0, {{GVDisplayAsPercentage, true}}),
            GVImageFilter::numberInput(QStringLiteral("inputReflectionScale"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Scale"), 1.0, 0.01, 3.0,
                                       0.01, 3.0, {{GVDisplayAsPercentage, true}})};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVTableReflectFilter"), QCoreApplication::translate("GVFilters", "Reflection"),
        {ci::kCICategoryTileEffect},
        QCoreApplication::translate("GVFilters", "Reflects your image as if it was on a shiny table."),
        filterInputs());
}
} // namespace

GVTableReflectFilter::GVTableReflectFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVTableReflectFilter> GVTableReflectFilter::filterWithName(const QString &) {
    return std::make_shared<GVTableReflectFilter>();
}

ci::CIImagePtr GVTableReflectFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    const QRectF E = image->extent();
    const double sy = vectorValue(QStringLiteral("inputReflectionStart")).Y();
    const double ey = vectorValue(QStringLiteral("inputReflectionEnd")).Y();
    const double s = float(number(QStringLiteral("inputReflectionScale"), 1));
    const double o = float(number(QStringLiteral("inputOpacity"), 1));
    // Keeps everything from the start line to the top edge. With an extent of (0, 0, 100, 200) and
    // a start of 50, this is y from 50 to 200.
    const ci::CIImagePtr upper =
        image->imageByCroppingToRect(QRectF(E.x(), sy, E.width(), E.y() + E.height() - sy));
    // Maps y to 2 × sy − y, so the start line stays in place: with sy = 50, 50 stays 50 and 200
    // goes to −100, and the reflection spans −100 to 50.
    ci::CIImagePtr reflection = upper->imageByApplyingTransform(QTransform(1, 0, 0, -1, 0, 2 * sy));
    // A scale of 1 skips the block and so avoids needless rounding and resampling.
    if (std::fabs(s - 1) > 1e-6) {
        const QRectF M = reflection->extent();
        // Scaling works from y = 0, so the position shrinks along with the height. At a scale of
        // 0.5 the span −100 to 50 becomes −50 to 25.
        const QRectF target = GVIntegralRect(QRectF(M.x(), M.y() * s, M.width(), M.height() * s));
        // Clamping repeats the edge pixels outwards before the transform, so the rounded target
        // has pixels where it reaches past the scaled picture. The crop makes the image finite
        // again.
        reflection = reflection->imageByClampingToExtent()
                         ->imageByApplyingTransform(QTransform::fromScale(1, s))
                         ->imageByCroppingToRect(target);
        // Scaling moved the top edge off the start line, and this puts it back: in the example 50
        // − 25 = 25, giving a span of −25 to 50.
        reflection = reflection->imageByTranslating(0, sy - (target.y() + target.height()));
    }
    const QRectF G = reflection->extent();
    // The visible strip runs from the end line up to the top of the reflection. With an end of 0
    // the example keeps y from 0 to 50.
    const QRectF G2(G.x(), ey, G.width(), G.y() + G.height() - ey);
    const ci::CIImagePtr fade = GVApplyFilter(
        QStringLiteral("CILinearGradient"),
        {{QStringLiteral("inputPoint0"),
          QVariant::fromValue(ci::CIVector::vectorWithX(0, G2.y() + G2.height()))},
         {QStringLiteral("inputPoint1"), QVariant::fromValue(ci::CIVector::vectorWithX(0, ey))}});
    if (!fade) return nullptr;
    // The opacity is applied to the mask, so it weakens the reflection alone and leaves the upper
    // part untouched.
    const ci::CIImagePtr mask = GVImageWithOpacity(fade->imageByCroppingToRect(G2), o);
    return GVImageSourceOver(GVImageByApplyingMask(reflection, mask), upper);
}
