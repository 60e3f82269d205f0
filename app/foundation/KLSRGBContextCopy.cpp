/*
 * Redraws an image or a context's pixels into a new four-channel context, so that later code meets
 * one known layout. The context version takes an image of the pixels and passes it to the image
 * version with sRGB as the target.
 */
#include "foundation/KLSRGBContextCopy.h"

cg::BitmapContextRef KLCreateFourChannelContextWithImage(const cg::ImageRef &image,
                                                         const cg::ColorSpaceRef &space) {
    if (!image || image->width() == 0 || image->height() == 0 || !space) return nullptr;
    size_t bpc = image->bitsPerComponent();
    cg::BitmapInfo info = static_cast<cg::BitmapInfo>(cg::AlphaInfo::PremultipliedLast);
    if (bpc == 16) {
        info |= cg::kBitmapByteOrder16Host | (image->format().isFloat() ? cg::kBitmapFloatComponents : 0);
    } else if (bpc == 32) {
        info |= cg::kBitmapByteOrder32Host | cg::kBitmapFloatComponents;
    } else {
        // Any other depth is widened or reduced to 8-bit integers.
        bpc = 8;
    }
    auto context = cg::BitmapContext::create(nullptr, image->width(), image->height(), bpc, 0, space, info);
    if (!context) return nullptr;
    // Copy replaces the destination pixels, alpha included, instead of blending with them.
    context->setBlendMode(cg::BlendMode::Copy);
    context->drawImage(QRectF(0, 0, double(image->width()), double(image->height())), image);
    return context;
}

cg::BitmapContextRef KLCreateSRGBContextCopy(const cg::BitmapContext *context) {
    if (!context) return nullptr;
    return KLCreateFourChannelContextWithImage(context->createImage(), cg::ColorSpace::sRGB());
}

bool KLContextHasThreeComponents(const cg::BitmapContext *context) {
    // Only the count matters, so a three-component space that is not RGB also passes.
    return context && context->colorSpace() && context->colorSpace()->numberOfComponents() == 3;
}
