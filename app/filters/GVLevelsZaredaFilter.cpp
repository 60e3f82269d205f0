/*
 * Remaps an image's tones in two passes: a kernel takes the five level numbers over the image's
 * own extent, then CIGammaAdjust raises its result to a power computed from the gamma position.
 * One list of inputs feeds both the full attribute dictionary and the constructor's keys, and
 * outputImage reads the values back through the same key constants, so a new input has to be added
 * to the list and to the kernel's arguments.
 */
#include "filters/GVLevelsZaredaFilter.h"

#include <QCoreApplication>
#include <cmath>

namespace {

GVKernelStatic kKernel(QStringLiteral("GVLevels9"), GVKernel::Class::General);

const QString kName = QStringLiteral("GVLevelsZaredaFilter");
const QString kInBlack = QStringLiteral("inputInBlack");
const QString kInWhite = QStringLiteral("inputInWhite");
const QString kInGamma = QStringLiteral("inputInGamma");
const QString kOutBlack = QStringLiteral("inputOutBlack");
const QString kOutWhite = QStringLiteral("inputOutWhite");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

// The key serves a second time as the attribute name, and the display name is taken as Latin-1
// text without translation.
GVImageFilter::Input level(const QString &key, const char *displayName, double defaultValue) {
    return GVImageFilter::numberInput(key, ci::kCIAttributeTypeScalar, QString::fromLatin1(displayName),
                                      defaultValue, {}, {}, 0.0, 1.0, {{ci::kCIAttributeName, key}});
}

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            level(kInBlack, "In Black", 0),
            level(kInWhite, "In White", 1),
            level(kInGamma, "Gamma", 0.5),
            level(kOutBlack, "Out Black", 0),
            level(kOutWhite, "Out White", 1)};
}

} // namespace

GVLevelsZaredaFilter::GVLevelsZaredaFilter() : GVImageFilter(customAttributs(), keysOf(filterInputs())) {}

std::shared_ptr<GVLevelsZaredaFilter> GVLevelsZaredaFilter::filterWithName(const QString &) {
    return std::make_shared<GVLevelsZaredaFilter>();
}

QVariantMap GVLevelsZaredaFilter::registrationAttributes() {
    return classAttributes(kName, tr("Levels"), {ci::kCICategoryColorAdjustment},
                           tr("Adjust the levels of an image."), {});
}

QVariantMap GVLevelsZaredaFilter::customAttributs() {
    return classAttributes(kName, QStringLiteral("Levels"), {ci::kCICategoryColorAdjustment},
                           QStringLiteral("Adjust the levels of an image."), filterInputs());
}

double GVLevelsZaredaFilter::powerForGamma(double gamma) {
    // With g = 0 the power is e^2.5, about 12.2, and with g = 1 it is e^-2.5, about 0.08, so a
    // higher position gives a lower power.
    const float g = float(gamma);
    return 1.0 / std::exp(5.0 * double(g) - 2.5);
}

ci::CIImagePtr GVLevelsZaredaFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    // The numbers travel without their keys, so their order here is what tells them apart.
    const ci::CIImagePtr levelled =
        kernel->applyWithExtent(image->extent(), {image},
                                {number(kInBlack, 0), number(kInWhite, 1), number(kInGamma, 0.5),
                                 number(kOutBlack, 0), number(kOutWhite, 1)});
    if (!levelled) return nullptr;
    double power = powerForGamma(number(kInGamma, 0.5));
    // A strongly negative gamma makes the exponential underflow to 0 and the quotient infinite;
    // that, like NaN, falls back to 1, which leaves the values as they are.
    if (!std::isfinite(power)) power = 1;
    return levelled->imageByApplyingFilter(QStringLiteral("CIGammaAdjust"),
                                           {{QStringLiteral("inputPower"), power}});
}
