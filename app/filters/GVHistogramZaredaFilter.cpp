/*
 * Passes its input image through unchanged and serves mainly to carry attributes and a setting.
 * The registration dictionary is built without a filter name, and the constructor adds the name to
 * its own copy.
 */
#include "filters/GVHistogramZaredaFilter.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::numberInput(QStringLiteral("inputHighFidelity"), ci::kCIAttributeTypeBoolean,
                                       tr("High fidelity"), false, {}, {}, {}, {},
                                       {{GVHideController, true}})};
}

} // namespace

GVHistogramZaredaFilter::GVHistogramZaredaFilter()
    : GVImageFilter(
          [] {
              QVariantMap attributes = registrationAttributes();
              // Puts back the entry that registrationAttributes takes out.
              attributes.insert(ci::kCIAttributeFilterName, QStringLiteral("GVHistogramZaredaFilter"));
              return attributes;
          }(),
          keysOf(filterInputs())) {}

std::shared_ptr<GVHistogramZaredaFilter> GVHistogramZaredaFilter::filterWithName(const QString &) {
    return std::make_shared<GVHistogramZaredaFilter>();
}

QVariantMap GVHistogramZaredaFilter::registrationAttributes() {
    QVariantMap attributes = classAttributes({}, tr("Histogram"), {tr("Misc")},
                                             tr("View a histogram of an image."), filterInputs());
    // The name passed above is empty, so the entry is removed altogether and the dictionary has no
    // name key.
    attributes.remove(ci::kCIAttributeFilterName);
    return attributes;
}

ci::CIImagePtr GVHistogramZaredaFilter::outputImage() const {
    // Null when no image is set.
    return imageValue(ci::kCIInputImageKey);
}
