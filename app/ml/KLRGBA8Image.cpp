// The 8-bit picture of the repair fill and its conversions from and to platform images.

#include "ml/KLRGBA8Image.h"

// Negative sizes become 0, giving a picture without bytes. A 3 × 2 picture takes 3 * 2 * 4 = 24
// bytes, all zero, which is transparent black.
KLRGBA8Image KLRGBA8Image::make(int64_t width, int64_t height, cg::ColorSpaceRef space) {
    KLRGBA8Image image;
    image.width = std::max<int64_t>(width, 0);
    image.height = std::max<int64_t>(height, 0);
    image.pixels = QByteArray(qsizetype(image.width * image.height * 4), '\0');
    image.colorSpace = space ? std::move(space) : cg::ColorSpace::sRGB();
    return image;
}

// The context holds a bare pointer into `pixels`, so the picture must outlive it and its bytes
// must not be resized or reallocated meanwhile. The non-const data() first detaches the array from
// copies sharing it, so drawing here leaves those copies alone.
cg::BitmapContextRef KLCreateRGBA8Context(KLRGBA8Image &image) {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    return cg::BitmapContext::create(image.pixels.data(), size_t(image.width), size_t(image.height), 8,
                                     size_t(image.width) * 4, image.colorSpace,
                                     cg::BitmapInfo(cg::AlphaInfo::PremultipliedLast));
}

namespace {

bool drawInto(KLRGBA8Image &picture, const cg::ImageRef &image) {
    const cg::BitmapContextRef context = KLCreateRGBA8Context(picture);
    if (!context) return false;
    // Copy replaces the colour and alpha of the destination instead of blending over it, so
    // transparency in the image arrives unchanged.
    context->setBlendMode(cg::BlendMode::Copy);
    context->drawImage(QRectF(0, 0, double(picture.width), double(picture.height)), image);
    // A context over caller memory writes it in place unless an image snapshot forced a copy.
    if (context->constData() != reinterpret_cast<const uint8_t *>(picture.pixels.constData()))
        std::copy_n(context->constData(), picture.pixels.size(), picture.pixels.data());
    return true;
}

} // namespace

KLRGBA8Image KLImageFromCGImage(const cg::ImageRef &image) {
    if (!image) return KLRGBA8Image::make(0, 0);
    const cg::ColorSpaceRef own = image->colorSpace();
    // Three components stand for RGB here; a grey (1) or CMYK (4) space takes the sRGB path.
    const bool rgb = own && own->numberOfComponents() == 3;
    KLRGBA8Image picture = KLRGBA8Image::make(int64_t(image->width()), int64_t(image->height()),
                                              rgb ? own : cg::ColorSpace::sRGB());
    if (!drawInto(picture, image)) {
        // The second try uses sRGB and a fresh buffer. Its result is not checked: if it fails too,
        // the caller gets a zero-filled picture of the image's size.
        picture = KLRGBA8Image::make(int64_t(image->width()), int64_t(image->height()));
        drawInto(picture, image);
    }
    return picture;
}

cg::ImageRef KLCreateCGImageFromRGBA8(const KLRGBA8Image &image) {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    const cg::BitmapFormat format = cg::BitmapFormat::make(size_t(image.width), size_t(image.height), 8,
                                                           cg::BitmapInfo(cg::AlphaInfo::PremultipliedLast),
                                                           image.colorSpace, size_t(image.width) * 4);
    return cg::Image::create(format, image.pixels.constData());
}
