/*
 * Carries pixels between rasters and cg images in both directions. After decoding, imageFromRaster
 * picks a colour space, describes the raster's layout and builds an image on the raster's own
 * memory. For encoding, an image is either copied into a new raster, with copyPixels delivering
 * the layout asked for, or, when its bytes already have the right layout, viewed in place. CMYK
 * images take a separate path that keeps their four inks. The encoding functions assign the
 * caller's raster only on success.
 */
#include "io/RasterConversion.h"

#include "io/ImageIOError.h"

namespace io {

// Tries the embedded profile first, then the named space, then a default by channel count.
// `embedded` becomes true only if the profile itself was used, not merely present.
cg::ColorSpaceRef colorSpaceForRaster(const Raster &raster, bool *embedded) {
    if (embedded) *embedded = false;
    const bool grey = raster.colorChannels() == 1;
    cg::ColorSpaceRef space;
    if (!raster.iccProfile.isEmpty()) {
        space = cg::ColorSpace::createWithICCData(raster.iccProfile);
        const auto expected = grey ? cg::ColorSpaceModel::Monochrome : cg::ColorSpaceModel::RGB;
        // A profile of the wrong model is dropped, because its component count would not match the
        // samples: an RGB profile on a grey raster would expect three values where there is one.
        if (space && space->model() != expected) space.reset();
        if (space && embedded) *embedded = true;
    }
    if (!space && !raster.colorSpaceName.isEmpty())
        space = cg::ColorSpace::createWithName(raster.colorSpaceName);
    if (!space) space = grey ? cg::ColorSpace::genericGrayGamma22() : cg::ColorSpace::sRGB();
    // Float samples may lie outside 0…1, which needs the extended form of the space.
    if (raster.isFloat() && space) space = cg::ColorSpace::createExtended(space);
    return space;
}

namespace {

// Serves both directions: it describes existing pixels for a new image and the destination that
// copyPixels must fill. Half RGBA, for example, gives 16 bits per component and 64 per pixel.
cg::BitmapFormat formatForRaster(const Raster &raster, cg::ColorSpaceRef space) {
    cg::BitmapFormat format;
    format.width = size_t(raster.width);
    format.height = size_t(raster.height);
    format.bitsPerComponent = size_t(raster.bitsPerComponent());
    format.bitsPerPixel = size_t(raster.bitsPerComponent() * raster.channels);
    format.bytesPerRow = size_t(raster.rowBytes);
    cg::AlphaInfo alpha = cg::AlphaInfo::None;
    if (raster.hasAlpha())
        alpha = raster.premultiplied ? cg::AlphaInfo::PremultipliedLast : cg::AlphaInfo::Last;
    cg::BitmapInfo info = static_cast<cg::BitmapInfo>(alpha);
    if (raster.isFloat()) info |= cg::kBitmapFloatComponents;
    // Samples wider than a byte are in native order and have to be flagged as such; single bytes
    // have no order to state.
    if (raster.bitsPerComponent() == 16) info |= cg::kBitmapByteOrder16Host;
    if (raster.bitsPerComponent() == 32) info |= cg::kBitmapByteOrder32Host;
    format.bitmapInfo = info;
    format.colorSpace = std::move(space);
    return format;
}

} // namespace

cg::ImageRef imageFromRaster(const Raster &raster) {
    if (raster.isNull()) return nullptr;
    const cg::BitmapFormat format = formatForRaster(raster, colorSpaceForRaster(raster));
    if (!format.isValid()) return nullptr;
    // Hands over the shared pointer with the address, so the pixels are not copied here.
    return cg::Image::createWithStorage(format, cg::PixelStorage(raster.pixels, raster.pixels.get()));
}

bool rasterFromImage(const cg::ImageRef &image, Raster &raster, ns::Error *error,
                     const cg::ColorSpaceRef &space) {
    if (!image || image->isMask() || !image->colorSpace())
        return fail(error, ErrorBadArgument, QStringLiteral("No image to encode"));
    cg::ColorSpaceRef target = space ? space : image->colorSpace();
    // A target that is neither RGB nor grey, such as CMYK, is replaced by sRGB, even if the caller
    // asked for it.
    if (target->model() != cg::ColorSpaceModel::RGB && target->model() != cg::ColorSpaceModel::Monochrome)
        target = cg::ColorSpace::sRGB();
    // Stays at 8 bits for any depth other than 16 or 32.
    SampleFormat sample = SampleFormat::UInt8;
    if (image->bitsPerComponent() == 16)
        sample = image->format().isFloat() ? SampleFormat::Half : SampleFormat::UInt16;
    if (image->bitsPerComponent() == 32) sample = SampleFormat::Float;
    // Integer samples cannot hold the values beyond 0…1 that a requested extended space allows, so
    // they are widened to Half; Float is already sufficient.
    if (space && space->isExtended() && sample != SampleFormat::Float) sample = SampleFormat::Half;
    const int colour = target->model() == cg::ColorSpaceModel::Monochrome ? 1 : 3;
    const int channels = colour + (cg::hasAlpha(image->alphaInfo()) ? 1 : 0);
    Raster out;
    if (!out.allocate(int(image->width()), int(image->height()), channels, sample, error)) return false;
    // `out` is not marked premultiplied, so the format asks for straight alpha whatever the image
    // holds.
    if (!image->copyPixels(formatForRaster(out, target), out.data()))
        return fail(error, ErrorEncodingFailed, QStringLiteral("Could not read the image's pixels"));
    // The profile comes from the target, not the image, because the pixels were just written in
    // that space.
    out.iccProfile = target->iccData();
    raster = out;
    return true;
}

bool rasterFromImageKeepingPremultiplied(const cg::ImageRef &image, Raster &raster, ns::Error *error,
                                         const cg::ColorSpaceRef &space) {
    // Must come before image->format() is used; rasterFromImage then reports the error.
    if (!image || image->isMask() || !image->colorSpace())
        return rasterFromImage(image, raster, error, space);
    const cg::BitmapFormat &format = image->format();
    const cg::BitmapInfo order = cg::byteOrderOf(format.bitmapInfo);
    const bool premultiplied = format.alphaInfo() == cg::AlphaInfo::PremultipliedLast;
    // The view converts nothing, so the bytes must already be R, G, B, A in memory and in the
    // requested space. Anything else goes through the copying path.
    const bool rgba8 =
        format.bitsPerComponent == 8 && format.bitsPerPixel == 32 && !format.isFloat() &&
        (premultiplied || format.alphaInfo() == cg::AlphaInfo::Last) &&
        (order == cg::kBitmapByteOrderDefault || order == cg::kBitmapByteOrder32Big) &&
        image->colorSpace()->model() == cg::ColorSpaceModel::RGB &&
        (!space || space == image->colorSpace() || cg::ColorSpace::equal(space, image->colorSpace()));
    if (!rgba8) return rasterFromImage(image, raster, error, space);
    // Callers must heed `premultiplied` and `rowBytes`, which follow the image: a row of 5 pixels
    // may occupy 32 bytes rather than 20. The pixels still belong to the image, so the view is for
    // reading only, although its type permits writes.
    Raster view;
    view.width = int(image->width());
    view.height = int(image->height());
    view.channels = 4;
    view.format = SampleFormat::UInt8;
    view.premultiplied = premultiplied;
    view.rowBytes = qsizetype(image->bytesPerRow());
    view.byteCount = view.rowBytes * view.height;
    // The raster keeps the image, and with it the memory, alive.
    view.pixels = std::shared_ptr<uint8_t>(image, const_cast<uint8_t *>(image->constData()));
    view.iccProfile = (space ? space : image->colorSpace())->iccData();
    raster = view;
    return true;
}

bool rasterFromCMYKImage(const cg::ImageRef &image, Raster &raster, ns::Error *error) {
    if (!image || image->isMask() || !image->colorSpace() ||
        image->colorSpace()->model() != cg::ColorSpaceModel::CMYK)
        return fail(error, ErrorBadArgument, QStringLiteral("No CMYK image to encode"));
    // Any depth above 8 bits is requested as 16-bit integers.
    const SampleFormat sample = image->bitsPerComponent() > 8 ? SampleFormat::UInt16 : SampleFormat::UInt8;
    Raster out;
    if (!out.allocate(int(image->width()), int(image->height()), 4, sample, error)) return false;
    // Filled in by hand because formatForRaster would take the fourth channel for alpha; here it
    // is black, and the alpha is None.
    cg::BitmapFormat format;
    format.width = size_t(out.width);
    format.height = size_t(out.height);
    format.bitsPerComponent = size_t(out.bitsPerComponent());
    format.bitsPerPixel = format.bitsPerComponent * 4;
    format.bytesPerRow = size_t(out.rowBytes);
    cg::BitmapInfo info = static_cast<cg::BitmapInfo>(cg::AlphaInfo::None);
    if (sample == SampleFormat::UInt16) info |= cg::kBitmapByteOrder16Host;
    format.bitmapInfo = info;
    format.colorSpace = image->colorSpace();
    if (!image->copyPixels(format, out.data()))
        return fail(error, ErrorEncodingFailed, QStringLiteral("Could not read the image's CMYK pixels"));
    // hasAlpha() goes by channel count and still returns true for this raster, so code that
    // handles it has to look at `cmyk` first.
    out.cmyk = true;
    out.iccProfile = image->colorSpace()->iccData();
    raster = out;
    return true;
}

} // namespace io
