/*
 * Wraps a decoded native image so that it can be sized, drawn or rendered like an ordinary
 * picture. The factories wrap whatever the OVImage loaders return, so the other methods check for
 * a null image. The rendering is kept until the image is replaced.
 */
#include "OVImageRep.h"

#include "ns/PropertyList.h"

#include <cmath>

QStringList OVImageRep::imageUnfilteredFileTypes() {
    return {QStringLiteral("orvia"), QStringLiteral("com.kestrelloom.orvia")};
}

// Seven or more bytes must begin with "SQLite" or "bplist"; a "bplist" prefix still has to parse,
// as does shorter data.
bool OVImageRep::canInitWithData(const QByteArray &data) {
    if (data.size() >= 7) {
        const QByteArray head = data.left(6);
        if (head == "SQLite") return true;
        if (head != "bplist") return false;
    }
    ns::Error error;
    return ns::PropertyList::propertyListWithData(data, nullptr, &error).isValid();
}

std::shared_ptr<OVImageRep> OVImageRep::imageRepWithData(const QByteArray &data) {
    return std::make_shared<OVImageRep>(OVImage::imageWithData(data));
}

std::shared_ptr<OVImageRep> OVImageRep::imageRepWithContentsOfFile(const QString &path) {
    return std::make_shared<OVImageRep>(OVImage::imageWithFilePath(path));
}

OVImageRep::OVImageRep(std::shared_ptr<OVImage> image) : image_(std::move(image)) {}

void OVImageRep::setImage(std::shared_ptr<OVImage> image) {
    image_ = std::move(image);
    cgImageCache_.reset();
}

// A render that gives null is not remembered, so the next call tries again.
cg::ImageRef OVImageRep::CGImage() {
    if (!cgImageCache_ && image_) cgImageCache_ = image_->createCGImage();
    return cgImageCache_;
}

QSizeF OVImageRep::size() const {
    if (!image_) return QSizeF(0, 0);
    // Horizontal resolution scales both sides: 300 × 150 pixels at 144 become 150 × 75 points.
    double dpi = image_->dpi().width();
    if (!(dpi > 0) || !std::isfinite(dpi)) dpi = 72;
    const QSizeF canvas = image_->canvasSize();
    return QSizeF(canvas.width() * 72 / dpi, canvas.height() * 72 / dpi);
}

size_t OVImageRep::pixelsWide() const {
    const double width = image_ ? image_->canvasSize().width() : 0;
    // Fractions are cut off, and NaN fails the first comparison.
    return width >= 1 && std::isfinite(width) ? size_t(width) : 0;
}

size_t OVImageRep::pixelsHigh() const {
    const double height = image_ ? image_->canvasSize().height() : 0;
    return height >= 1 && std::isfinite(height) ? size_t(height) : 0;
}

void OVImageRep::draw(cg::Context &context) {
    if (!image_) return;
    context.saveGState();
    image_->drawInContext(context, image_->canvasSize());
    context.restoreGState();
}
