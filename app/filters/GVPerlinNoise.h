#pragma once

#include "filters/GVFilterFrame.h"

#include <array>
#include <cstdint>

// The permutation of 0 … 255 of the improved gradient noise, stored twice in a row. Constant.
extern const std::array<int32_t, 512> GVPerlinNoisePermutationTable;

// Two-dimensional improved gradient noise with a seed offset: lattice column X, row Y and seed
// offset S (each 0 … 255) and the position (x, y) inside the cell, each in [0, 1).
double GVPerlinNoiseF(int X, int Y, int S, double x, double y);

// "Render Clouds": octaves of gradient noise shaded between two colours over "inputRectangle" (or the
// render bounds), computed on the processor, one task per row. The instance keeps its last image and
// answers it again while colours, rectangle, scale, power and seed stay the same ("inputTime" is kept
// but changes nothing). Used by one thread at a time.
class GVPerlinNoise : public GVImageFilter {
public:
    GVPerlinNoise();
    static std::shared_ptr<GVPerlinNoise> filterWithName(const QString &name = {});
    QVariantMap customAttributes() const override;
    // Also takes "inputTime", which is not among the input keys.
    void setValue(const QVariant &value, const QString &key) override;
    QVariant valueForKey(const QString &key) const override;
    ci::CIImagePtr outputImage() const override;

private:
    struct CacheKey {
        std::array<double, 4> color0{}, color1{};
        QRectF rectangle;
        double scale = 0, power = 0, seed = 0;
        bool operator==(const CacheKey &) const = default;
    };
    CacheKey currentKey() const;

    QVariant inputTime_;
    mutable ci::CIImagePtr outputCache_;
    mutable CacheKey lastKey_;
    mutable QVariant lastInputTime_;
};

void GVRegisterPerlinNoise();
