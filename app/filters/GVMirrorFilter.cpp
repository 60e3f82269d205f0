/*
 * Mirrors an image about a movable centre point with a general kernel. The input list describes
 * the image and the centre, and the constructor takes both the attributes and the key list from
 * it. On output the centre goes to the kernel as two numbers, together with a region function that
 * tells the renderer which source pixels a destination tile needs.
 */
#include "filters/GVMirrorFilter.h"
#include "ci/CIRect.h"
#include <QCoreApplication>

namespace {
GVKernelStatic kKernel(QStringLiteral("GVMirrorFilterKernel"), GVKernel::Class::General);
std::vector<GVImageFilter::Input> filterInputs() {
    return {{ci::kCIInputImageKey, ci::CIFilterInputAttributes(QStringLiteral("CIImage"), {})},
            {QStringLiteral("inputCenter"), [] {
                 // The map is built in a lambda called on the spot because the attribute name has
                 // to be inserted after the other entries are made.
                 QVariantMap m = ci::CIFilterInputAttributes(
                     QStringLiteral("CIVector"), ci::kCIAttributeTypePosition,
                     QVariant::fromValue(ci::CIVector::vectorWithX(50, 50)), {}, {}, {}, {}, {},
                     QCoreApplication::translate("GVFilters", "Mirror Point"));
                 m.insert(QStringLiteral("CIAttributeName"), QStringLiteral("inputCenter"));
                 return m;
             }()}};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVMirrorFilter"), QCoreApplication::translate("GVFilters", "Mirror"),
        {ci::kCICategoryTileEffect},
        QCoreApplication::translate("GVFilters", "Reflects your image in the X and Y directions."),
        filterInputs());
}
} // namespace

GVMirrorFilter::GVMirrorFilter() : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVMirrorFilter> GVMirrorFilter::filterWithName(const QString &) {
    return std::make_shared<GVMirrorFilter>();
}

ci::CIImagePtr GVMirrorFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    const QPointF c = vectorValue(ci::kCIInputCenterKey).pointValue();
    // The kernel reads the mirror image of each destination pixel: the region is the destination with
    // its reflections about the centre.
    auto roi = [c](int, const QRectF &r) {
        // Reflecting swaps the edges, so the far edge of r gives the near edge of the flipped one.
        // With the centre at (50, 50), r = (60, 10, 20, 30) has right 80 and bottom 40 and becomes
        // (20, 60, 20, 30); the region then spans x 20 to 80 and y 10 to 90.
        const QRectF flipped(2 * c.x() - r.right(), 2 * c.y() - r.bottom(), r.width(), r.height());
        return ci::CIRectUnion(ci::CIRectUnion(r, flipped),
                               ci::CIRectUnion(QRectF(flipped.x(), r.y(), r.width(), r.height()),
                                               QRectF(r.x(), flipped.y(), r.width(), r.height())));
    };
    return kernel->applyWithExtent(image->extent(), {image}, {c.x(), c.y()}, roi);
}
