/*
 * Loads a picture graphic, prepares a bitmap of it at the size of its bounds with the flips
 * applied, and draws that bitmap over an optional fill. The bitmap is made on the first draw that
 * needs it and kept in cachedImage_. Whatever changes the picture, a flip or the size must drop
 * that cache, or the old bitmap would go on being drawn.
 */
#include "OVShapeImage.h"

#include "OVImage.h"
#include "OVLayer.h"
#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "io/ImageSource.h"
#include "ns/KeyedArchive.h"

#include <cmath>

namespace {

// The picture inside a stored value: the image archive's first bitmap data (keyed or old archive),
// or the encoded picture itself.
cg::ImageRef pictureOf(const QByteArray &data) {
    ns::ArchiveReadLimits limits;
    limits.admitImages = true;
    limits.admitColors = true; // a picture may hold its background colour
    // Data that is no archive is the encoded picture itself.
    const QVariant root = ns::TypedStream::isTypedStream(data) || ns::KeyedArchive::isKeyedArchive(data)
                              ? OVPropertyList::unarchived(data, limits)
                              : QVariant(data);
    // Stays empty when the root object is neither an archived image nor plain data, which ends in
    // a null picture.
    QByteArray bytes;
    if (root.metaType() == QMetaType::fromType<ns::ArchivedImage>())
        bytes = root.value<ns::ArchivedImage>().data;
    else if (root.typeId() == QMetaType::QByteArray)
        bytes = root.toByteArray();
    if (bytes.isEmpty()) return nullptr;
    const io::ImageSourceRef source = io::ImageSource::createWithData(bytes);
    // Only the first image of a source that holds several is used.
    return source && source->count() > 0 ? source->createImageAtIndex(0) : nullptr;
}

} // namespace

void OVShapeImage::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    OVGraphic::loadPropertyListRepresentation(dictionary);
    // A missing or unreadable value replaces any earlier picture with null.
    image_ = pictureOf(OVPropertyList::data(dictionary, OVShapeImageContentsKey).value_or(QByteArray()));
    flippedHorizontally_ = OVPropertyList::isYES(dictionary, OVFlippedHorizontallyKey);
    flippedVertically_ = OVPropertyList::isYES(dictionary, OVFlippedVerticallyKey);
    cachedImage_.reset();
}

void OVShapeImage::setBounds(const QRectF &bounds) {
    // Compared before the base setter runs, while bounds_ still holds the old rectangle. A mere
    // move keeps the bitmap, since only its size depends on the bounds.
    if (bounds.size() != bounds_.size()) cachedImage_.reset();
    OVGraphic::setBounds(bounds);
}

void OVShapeImage::setImage(cg::ImageRef image) {
    if (image == image_) return;
    image_ = std::move(image);
    cachedImage_.reset();
}

void OVShapeImage::setFlippedHorizontally(bool flag) {
    if (flag == flippedHorizontally_) return;
    flippedHorizontally_ = flag;
    cachedImage_.reset();
}

void OVShapeImage::setFlippedVertically(bool flag) {
    if (flag == flippedVertically_) return;
    flippedVertically_ = flag;
    cachedImage_.reset();
}

cg::ImageRef OVShapeImage::transformedImage() {
    if (cachedImage_ || bounds_.isEmpty()) return cachedImage_;
    const double width = std::trunc(bounds_.width()), height = std::trunc(bounds_.height());
    // The size is tested in floating point before the casts to size_t, so NaN, sizes below one
    // pixel and bitmaps over the byte limit stop here.
    if (!(width >= 1 && height >= 1) || width * height * 4 > OVMaximumPixelBytes) return nullptr;
    const cg::BitmapContextRef context =
        cg::BitmapContext::create(nullptr, size_t(width), size_t(height), 8, 0, cg::ColorSpace::sRGB(),
                                  cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
    if (!context) return nullptr;
    if (flippedHorizontally_ || flippedVertically_) {
        // The translation acts on coordinates before the scale does: at width 100, x = 30 becomes
        // -70 and then 70, so the mirrored picture lands back inside the bitmap.
        context->scaleCTM(flippedHorizontally_ ? -1 : 1, flippedVertically_ ? -1 : 1);
        context->translateCTM(flippedHorizontally_ ? -width : 0, flippedVertically_ ? -height : 0);
    }
    if (image_) context->drawImage(QRectF(0, 0, width, height), image_);
    cachedImage_ = context->createImage();
    return cachedImage_;
}

void OVShapeImage::draw(cg::Context &context) {
    // The vertical shadow offset changes sign for the context.
    const QSizeF shadowOffset(shadowOffset_.width(), -shadowOffset_.height());
    if (drawsFill_) {
        if (fillColor_) context.setFillColor(*fillColor_);
        if (hasShadow_) context.setShadow(shadowOffset, shadowBlurRadius_);
        context.fillRect(bounds_);
    }
    // Set outside the saved state below, so restoring that state does not clear the shadow; it is
    // switched off explicitly at the end.
    if (hasShadow_) context.setShadow(shadowOffset, shadowBlurRadius_);
    if (const cg::ImageRef picture = transformedImage()) {
        // Upright in the layer's flipped coordinates.
        context.saveGState();
        // The origin moves down by the bitmap's height, then y is reversed: with height 50, the
        // picture's y = 50 falls on the top of the bounds and y = 0 lies 50 below it.
        context.translateCTM(bounds_.x(), bounds_.y() + double(picture->height()));
        context.scaleCTM(1, -1);
        context.drawImage(QRectF(0, 0, double(picture->width()), double(picture->height())), picture);
        context.restoreGState();
    }
    if (hasShadow_) switchShadowOff(context);
}
