// What the document gives its bitmap layers: rendering options, undo snapshots in its undo package
// and the report of layers that could not be read.

#include "ci/CIContext.h"
#include "database/KLDatabase.h"
#include "document/GVDocument.h"
#include "document/GVImage.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/GVLog.h"
#include "ns/Dispatch.h"

#include <QApplication>
#include <QFileInfo>

namespace {

// A layer's undo snapshot kept by a GVImage of the document, so that its pixels leave memory with the
// document's undo spill.
class GVImageSnapshot final : public GVBitmapSnapshot {
public:
    explicit GVImageSnapshot(std::shared_ptr<GVImage> image) : image_(std::move(image)) {}

    cg::ImageRef CGImage() override { return image_->CGImage(); }
    ci::CIImagePtr CIImage() override { return image_->CIImage(); }
    QRectF frame() const override { return image_->frame(); }
    bool createdWithCIImage() const override { return image_->createdWithCIImage(); }

private:
    std::shared_ptr<GVImage> image_;
};

cg::ColorSpaceRef workingColorSpaceNamed(const QString &name, const cg::ColorSpaceRef &document) {
    if (name == QLatin1String("genericRGBLinear"))
        return cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericRGBLinear);
    if (name == QLatin1String("genericRGB"))
        return cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericRGB);
    if (name == QLatin1String("document")) return document;
    return nullptr;
}

// The document's name in what it tells while its file is read: the file is the document's own only
// once reading is over, so until then the name comes from the file being read.
QString nameWhileReading(const GVDocument &document) {
    if (document.filePath().isEmpty() && document.storeDb())
        return QFileInfo(document.storeDb()->databasePath()).fileName();
    return document.displayName();
}

} // namespace

QVariantMap GVDocument::contextOptions() const {
    QVariantMap options;
    options.insert(ci::kCIContextWorkingColorSpace,
                   QVariant::fromValue(workingColorSpaceNamed(workingColorSpaceName_, colorSpace_)));
    if (colorSpace_) options.insert(ci::kCIContextOutputColorSpace, QVariant::fromValue(colorSpace_));
    GVSetContextColorSpaceOptionInDictionary(QStringLiteral("documentkCIContextWorkingColorSpace"),
                                             ci::kCIContextWorkingColorSpace, options);
    GVSetContextColorSpaceOptionInDictionary(QStringLiteral("documentkCIContextOutputColorSpace"),
                                             ci::kCIContextOutputColorSpace, options);
    if (!filePath().isEmpty()) options.insert(ci::kCIContextName, QFileInfo(filePath()).fileName());
    return options;
}

GVBitmapSnapshotPtr GVDocument::undoSnapshot(const cg::ImageRef &image, const QRectF &frame) {
    // A closed document has no undo package left to spill into.
    if (isClosing_) return GVBitmapSnapshot::inMemory(image, frame);
    return std::make_shared<GVImageSnapshot>(GVImage::imageWithCGImage(image, sharedDocument(), frame));
}

GVBitmapSnapshotPtr GVDocument::undoSnapshot(const ci::CIImagePtr &image) {
    if (isClosing_) return GVBitmapSnapshot::inMemory(image);
    return std::make_shared<GVImageSnapshot>(GVImage::imageWithCIImage(image, sharedDocument()));
}

void GVDocument::layerCouldNotBeRead(const GVLayer &layer, const QString &reason) {
    if (toldLayerCouldNotBeRead_) return;
    toldLayerCouldNotBeRead_ = true;
    const QString title = QStringLiteral("Some layers could not be read");
    const QString message =
        QStringLiteral("At least one layer of “%1” could not be read (the first: “%2”, %3). Such layers "
                       "stay empty, and their stored data is kept unchanged when the image is saved.")
            .arg(nameWhileReading(*this), layer.layerName(), reason);
    GVLogUp(message);
    // Only an application with windows asks the user; the alert waits until the reading is over.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        ns::dispatchAsyncMain([title, message] { GVRunAlertPanel(title, message); });
}

void GVDocument::layerPixelDataWasShort(const GVBitmapLayer &layer) {
    if (toldLayerPixelDataWasShort_) return;
    toldLayerPixelDataWasShort_ = true;
    const QString title = QStringLiteral("The image is damaged");
    const QString message =
        QStringLiteral("The pixel data of at least one layer of “%1” ends early (the first: “%2”). Every "
                       "layer was opened; the missing part of such a layer is transparent.")
            .arg(nameWhileReading(*this), layer.layerName());
    GVLogUp(message);
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        ns::dispatchAsyncMain([title, message] { GVRunAlertPanel(title, message); });
}
