#include "ci/CIColorTransform.h"
#include "ci/CIPixelIO.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

using namespace ci;

namespace {

// Pixels of every kind the store meets: opaque and translucent (one step below 1 among them, as a
// blur's weights leave), clear, colour at each code's threshold and just below it, in the linear foot,
// beyond 0 … 1 and not a number, mixed in runs so that vectors hold both kinds.
std::vector<float> pixelsOfEveryKind() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), wide(-0.5f, 1.5f);
    const float alphas[] = {1.0f, 0.99999994f, 0.5f, 1.0f / 255, 0.0f, 0.75f};
    std::vector<float> p;
    const auto push = [&](float r, float g, float b, float a) { p.insert(p.end(), {r, g, b, a}); };
    for (int k = 1; k < 256; ++k) {
        const float t = detail::gSRGB8Threshold[k];
        push(t, std::nextafter(t, 0.0f), std::nextafter(t, 2.0f), 1.0f);
    }
    for (int i = 0; i < 20000; ++i) {
        const float a = (i / 7) % 3 == 0 ? alphas[size_t(i) % 6] : unit(random);
        const bool premultipliedColour = i % 5 != 0;
        const auto colour = [&] {
            const float c = i % 11 == 0 ? wide(random) : i % 13 == 0 ? unit(random) * 0.004f : unit(random);
            return premultipliedColour ? c * a : c;
        };
        push(colour(), colour(), colour(), a);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    push(nan, 0.5f, 0.5f, 1.0f);
    push(0.2f, 0.2f, 0.2f, nan);
    push(inf, 0.1f, -inf, 1.0f);
    push(0.3f, 0.3f, 0.3f, inf);
    push(0.0031308f, 0.0031307f, 0.0031309f, 0.4f);
    push(0.0031308f, 0.0031307f, 0.0031309f, 1.0f);
    return p;
}

} // namespace

// Several pixels at a time, premultiplied or not, the store writes the bytes of the per-pixel formula,
// whatever the run's length and wherever it starts.
TEST(CISRGB8Rows, VectorsWriteTheBytesOfThePerPixelFormula) {
    const std::vector<float> pixels = pixelsOfEveryKind();
    const int count = int(pixels.size() / 4);
    for (const bool premultiplied : {true, false}) {
        std::vector<uint8_t> vectors(pixels.size()), single(pixels.size());
        CIStoreLinearAsSRGB8(pixels.data(), vectors.data(), count, premultiplied);
        CIStoreLinearAsSRGB8Pixels(pixels.data(), single.data(), count, premultiplied);
        int differing = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            differing += vectors[i] != single[i];
        EXPECT_EQ(differing, 0) << (premultiplied ? "premultiplied" : "straight");
        // Short runs from every start: the vectors' ends and the remainder.
        for (int start = 0; start < 9; ++start)
            for (int n = 0; n < 23; ++n) {
                std::vector<uint8_t> a(size_t(n) * 4, 7), b(size_t(n) * 4, 7);
                CIStoreLinearAsSRGB8(pixels.data() + size_t(start) * 4, a.data(), n, premultiplied);
                CIStoreLinearAsSRGB8Pixels(pixels.data() + size_t(start) * 4, b.data(), n, premultiplied);
                EXPECT_EQ(a, b) << "from " << start << ", " << n << " pixels";
            }
    }
}

// Opaque pixels, several to a vector, get the code of the table formula for every value near where a
// code begins, at each cell's start of the encoding's cells and just before it, across the range by
// bit patterns, in the first cell (far more floats than the others) and at the ends of the range.
TEST(CISRGB8Rows, OpaqueVectorsGiveTheTableCodeOfEveryValueNearAnEdge) {
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 -1e-30f,
                                 1e-45f,
                                 1e-30f,
                                 1.0f,
                                 std::nextafter(1.0f, 0.0f),
                                 2.0f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    for (int k = 1; k < 256; ++k) {
        float v = detail::gSRGB8Threshold[k];
        for (int i = 0; i < 300; ++i)
            v = std::nextafter(v, 0.0f);
        for (int i = 0; i < 600; ++i, v = std::nextafter(v, 2.0f))
            values.push_back(v);
    }
    for (int cell = 0; cell <= detail::kSRGB8Cells; cell += 7) {
        const float start = float(cell) / float(detail::kSRGB8Cells);
        values.insert(values.end(), {start, std::nextafter(start, 0.0f), std::nextafter(start, 2.0f)});
    }
    for (float v = 1e-38f; v < 2e-5f; v *= 1.37f)
        values.push_back(v);
    // Every 2^15th bit pattern from 2^−15 to 1, and its neighbours.
    for (uint32_t bits = 0x38000000; bits <= 0x3f800000; bits += 1u << 15)
        for (uint32_t b : {bits - 1, bits, bits + 1}) {
            float v;
            std::memcpy(&v, &b, 4);
            values.push_back(v);
        }
    std::vector<float> pixels;
    for (size_t i = 0; i < values.size(); i += 3)
        pixels.insert(pixels.end(), {values[i], values[std::min(i + 1, values.size() - 1)],
                                     values[std::min(i + 2, values.size() - 1)], 1.0f});
    const int count = int(pixels.size() / 4);
    std::vector<uint8_t> bytes(pixels.size());
    CIStoreLinearAsSRGB8(pixels.data(), bytes.data(), count, true);
    int wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (bytes[i] != (i % 4 == 3 ? 255 : CILinearToSRGB8(pixels[i])) && wrong++ < 5)
            ADD_FAILURE() << "value " << pixels[i] << " gave " << int(bytes[i]);
    EXPECT_EQ(wrong, 0);
}
