#pragma once

#include "filters/GVFilterFrame.h"

#include <array>
#include <cstdint>
#include <vector>

// "Dither": each colour channel reduced to two levels with a chosen method, on the processor.
// "inputDitherStyle": 0 rounds each sample to the nearer level, 2 ordered dithering with a blue-noise
// threshold matrix tiled from the picture's origin, 3 Floyd–Steinberg and 4 Atkinson error diffusion
// along each row from left to right. Alpha is kept (transparent pixels stay transparent). The
// instance keeps its last output and answers it again for the same input image object, style and
// one-bit flag. Used by one thread at a time.
class GVDitherFilter : public GVImageFilter {
public:
    GVDitherFilter();
    static std::shared_ptr<GVDitherFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;

    // How many outputs were computed rather than answered from the cache (for tests).
    int computeCount() const { return computeCount_; }

private:
    mutable ci::CIImagePtr outputCache_;
    mutable ci::CIImagePtr lastImage_;
    mutable double lastStyle_ = 0, lastOneBit_ = 0;
    mutable int computeCount_ = 0;
};

// The 64 × 64 blue-noise threshold matrix (ranks 0 … 4095, row-major), made by void and cluster
// the same way every time.
const std::array<uint16_t, 64 * 64> &GVDitherBlueNoiseMatrix();

// Dithers one plane of 8-bit samples (width × height, row-major, row 0 at the picture's origin) in
// place to 0 or 255 with the method number.
void GVDitherPlane(std::vector<uint8_t> &plane, int width, int height, int method);

void GVRegisterDitherFilter();
