/*
 * Hands its input to the drawing context service as a side effect of producing output, then
 * returns the same image. The snapshot is therefore set when outputImage is called, so a reader of
 * it must ask after this filter has been asked.
 */
#include "filters/GVSnapshotFilter.h"

#include "filters/GVFilterDrawingContext.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
const QString kMisc = QStringLiteral("Misc");
} // namespace

GVSnapshotFilter::GVSnapshotFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVSnapshotFilter"), tr("Snapshot"),
                                    {ci::kCICategoryStylize},
                                    tr("Saves the input image for later use (with the re-blend filter)."),
                                    {imageInput(ci::kCIInputImageKey)}),
                    {ci::kCIInputImageKey}) {}

ci::CIImagePtr GVSnapshotFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    // This also runs for a missing input, so the service is then given a null image.
    GVFilterDrawingContextService::setFilterChainSnapshot(image);
    return image;
}

void GVRegisterSnapshotFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVSnapshotFilter"),
                                     [] { return std::make_shared<GVSnapshotFilter>(); });
}
