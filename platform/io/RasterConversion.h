#pragma once

#include "cg/Image.h"
#include "io/Raster.h"

namespace io {

// The colour space a raster's pixels are in: its embedded profile when that describes pixels of its
// kind, else its named space, else sRGB (colour) or grey gamma 2.2 (grey); extended for floats.
cg::ColorSpaceRef colorSpaceForRaster(const Raster &raster, bool *embedded = nullptr);

// An image over the raster's pixels (shared, not copied) in the raster's own layout and space.
cg::ImageRef imageFromRaster(const Raster &raster);

// The pixels of an image as a raster of its own depth (8-bit, 16-bit integer, half or float), grey
// or RGB with or without alpha (straight, not premultiplied), in `space` when given, else in the
// image's space (CMYK and Lab images become sRGB). The raster carries the space's profile. False for
// masks and images that cannot be read.
bool rasterFromImage(const cg::ImageRef &image, Raster &raster, ns::Error *error,
                     const cg::ColorSpaceRef &space = {});

// As rasterFromImage, except that 8-bit RGBA (alpha last, premultiplied or straight) already in that
// space comes as a raster over the image's own memory, neither copied nor converted (premultiplied when
// the image is): for an encoder that reads it row by row, undoing the premultiplication itself.
bool rasterFromImageKeepingPremultiplied(const cg::ImageRef &image, Raster &raster, ns::Error *error,
                                         const cg::ColorSpaceRef &space = {});

// The pixels of a CMYK image as a CMYK raster (8 bits, or 16 for deeper images); its alpha, if any,
// is dropped. False for images of another colour model.
bool rasterFromCMYKImage(const cg::ImageRef &image, Raster &raster, ns::Error *error);

} // namespace io
