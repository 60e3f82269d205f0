#pragma once

#include "cg/BitmapContext.h"

// A new context of the image's size and depth (8-bit integer, 16-bit integer or half float as the
// image, 32-bit float; four premultiplied channels, alpha last, machine byte order) in `space`, with
// the image drawn into it (colour-matched). nullptr when it cannot be made.
cg::BitmapContextRef KLCreateFourChannelContextWithImage(const cg::ImageRef &image,
                                                         const cg::ColorSpaceRef &space);

// The context's pixels colour-matched into a new sRGB context of the same size and depth. The pixel
// helpers read contexts whose colour space does not have three components (grey, CMYK) through such
// a copy. nullptr when it cannot be made.
cg::BitmapContextRef KLCreateSRGBContextCopy(const cg::BitmapContext *context);

// True when the context's colour space has exactly three components.
bool KLContextHasThreeComponents(const cg::BitmapContext *context);
