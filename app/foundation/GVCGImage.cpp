/*
 * Guards an image and its extent with one mutex, so each getter returns a whole value while
 * another thread sets it. Image and extent are locked in separate calls, so a reader may pair a
 * new image with the old extent.
 */
#include "foundation/GVCGImage.h"

GVCGImagePtr GVCGImage::imageWithCGImage(const cg::ImageRef &image) {
    const QRectF extent = image ? QRectF(0, 0, double(image->width()), double(image->height())) : QRectF();
    return std::make_shared<GVCGImage>(image, extent);
}

GVCGImagePtr GVCGImage::imageWithCGImage(const cg::ImageRef &image, const QRectF &extent) {
    return std::make_shared<GVCGImage>(image, extent);
}

cg::ImageRef GVCGImage::image() const {
    std::lock_guard lock(mutex_);
    return image_;
}

void GVCGImage::setImage(const cg::ImageRef &image) {
    cg::ImageRef keep = image; // the new reference is taken before the old one goes
    std::lock_guard lock(mutex_);
    // After the swap `keep` holds the old image. It was declared before the lock, so it is
    // released after the mutex is unlocked.
    image_.swap(keep);
}

QRectF GVCGImage::extent() const {
    std::lock_guard lock(mutex_);
    return extent_;
}

void GVCGImage::setExtent(const QRectF &extent) {
    std::lock_guard lock(mutex_);
    extent_ = extent;
}

QImage GVCGImage::debugQuickLookObject() const {
    cg::ImageRef img = image();
    return img ? img->toQImage() : QImage();
}
