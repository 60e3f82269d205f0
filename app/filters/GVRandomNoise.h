#pragma once

#include "filters/GVFilterFrame.h"

#include <array>
#include <cstdint>

// "Random Noise": independent random pixel values over "inputRectangle" (or the render bounds), grey
// or coloured, reproducible from the seed: row a draws from its own stream seeded from the seed and
// the row, so the pixels do not depend on the order in which rows run. Images are kept in the
// application image cache (GVFilterImageCache), shared by every instance, under a key of the
// grayscale flag, the rectangle's size and origin, and the seed.
class GVRandomNoise : public GVImageFilter {
public:
    GVRandomNoise();
    static std::shared_ptr<GVRandomNoise> filterWithName(const QString &name = {});
    QVariantMap customAttributes() const override;
    ci::CIImagePtr outputImage() const override;

    // Kept for the filter stack; the output does not use it.
    QVariant lastSeed() const { return lastSeed_; }
    void setLastSeed(const QVariant &seed) { lastSeed_ = seed; }

private:
    QVariant lastSeed_;
};

// The three 16-bit seed words of row `row`'s stream: with k = 6·(row + 1), seed + k², seed·k and
// seed / k (toward zero), each cut to its low 16 bits.
std::array<uint16_t, 3> GVRandomNoiseSeedWords(int64_t seed, uint64_t row);

void GVRegisterRandomNoise();
