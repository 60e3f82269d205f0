#pragma once

#include "ci/CIImage.h"

namespace ci {

// The image source-over the background, with the background read only where the image does not cover
// a pixel fully: an opaque pixel is its own result (s + d (1 − 1) is s), so a background that costs
// work for each pixel (a checkerboard under a picture) is computed only where it shows, in strips of
// a few dozen pixels around the pixels that let it through. The pixels are those of
// image->imageByCompositingOverImage(background) for every background of finite values.
CIImagePtr CIImageOverUncoveredBackground(const CIImagePtr &image, const CIImagePtr &background);

} // namespace ci
