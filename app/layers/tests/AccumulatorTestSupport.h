/*
 * Builds accumulators in several pixel formats, reads single pixels back as floats, compares them
 * within a tolerance and collects log output. A typical check makes an accumulator from a
 * FormatCase, draws into it and hands the result of pixelAt to near. Integer components are scaled
 * to 0...1 on the way, so one expected colour serves every depth.
 */
#pragma once

#include "layers/GVImageAccumulator.h"
#include "ns/Log.h"

#include <QFloat16>
#include <QStringList>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>

namespace accumulator_test {

using Pixel = std::array<float, 4>; // red, green, blue, alpha as stored (premultiplied)

// Collects logged lines while alive.
class LogCapture {
public:
    // The sink keeps this object's address, so the capture must outlive its installation; nested
    // captures must end in reverse order for the right sink to return.
    LogCapture() {
        previous_ = ns::setLogSink([this](const QString &line) {
            std::lock_guard guard(mutex_);
            lines_ << line;
        });
    }
    ~LogCapture() { ns::setLogSink(previous_); }
    // Answers a copy taken under the lock, so lines logged meanwhile cannot disturb a caller's
    // loop.
    QStringList lines() const {
        std::lock_guard guard(mutex_);
        return lines_;
    }
    // Leaves the locking to lines(), since one thread cannot lock a std::mutex twice.
    int count(const QString &prefix) const {
        int n = 0;
        for (const QString &line : lines())
            if (line.startsWith(prefix)) ++n;
        return n;
    }

private:
    ns::LogSink previous_;
    mutable std::mutex mutex_;
    QStringList lines_;
};

inline ci::CIImagePtr solid(double r, double g, double b, double a) {
    return ci::CIImage::imageWithColor(ci::CIColor(r, g, b, a));
}

// The stored value of the pixel at (x, y) (accumulator coordinates, y up), each component scaled to
// 0...1 and returned in red, green, blue, alpha order whatever the layout.
inline Pixel pixelAt(GVImageAccumulator &acc, int x, int y) {
    const cg::ImageRef copy = acc.CGImageFullCopyFromRect(QRectF(x, y, 1, 1));
    // A failed copy gives -1 throughout, which near rejects against expected values in 0...1.
    if (!copy) return {-1, -1, -1, -1};
    const uint8_t *p = copy->constData();
    const ci::CIFormatLayout l = ci::CIFormatGetLayout(acc.format());
    // The index counts components, not bytes: index 1 starts at byte 2 in a 16-bit format and at
    // byte 4 in a float one.
    auto component = [&](int index) -> float {
        switch (l.type) {
        case ci::CIComponentType::UInt8:
            return p[index] / 255.0f;
        case ci::CIComponentType::UInt16: {
            uint16_t v;
            std::memcpy(&v, p + 2 * index, 2);
            return v / 65535.0f;
        }
        case ci::CIComponentType::Half: {
            qfloat16 v;
            std::memcpy(&v, p + 2 * index, 2);
            return float(v);
        }
        case ci::CIComponentType::Float: {
            float v;
            std::memcpy(&v, p + 4 * index, 4);
            return v;
        }
        }
        return -1;
    };
    return {component(l.red), component(l.green), component(l.blue), component(l.alpha)};
}

// The default tolerance admits three 8-bit steps (3/255 is about 0.0118) but not four (about
// 0.0157).
inline ::testing::AssertionResult near(const Pixel &actual, const Pixel &expected, float tolerance = 0.012f) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
                   << ") instead of (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                   << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

inline const Pixel kClear{0, 0, 0, 0};
inline const Pixel kRed{1, 0, 0, 1};
inline const Pixel kGreen{0, 1, 0, 1};
inline const Pixel kBlue{0, 0, 1, 1};

// Every format an accumulator takes, with its name for test output.
struct FormatCase {
    ci::CIFormat format;
    bool surface;
};

inline std::string formatName(const FormatCase &c) {
    return std::string(ci::CIFormatName(c.format)) + (c.surface ? "_surface" : "_memory");
}

inline GVImageAccumulator::Ptr make(const FormatCase &c, int width = 32, int height = 32) {
    return GVImageAccumulator::initWithExtent(QRectF(0, 0, width, height), c.format, cg::ColorSpace::sRGB(),
                                              {}, c.surface);
}

// Three depths, each with and without a surface, give six cases.
inline std::vector<FormatCase> depthCases() {
    std::vector<FormatCase> cases;
    for (ci::CIFormat f : {ci::CIFormat::RGBA8, ci::CIFormat::RGBAh, ci::CIFormat::RGBAf})
        for (bool surface : {true, false})
            cases.push_back({f, surface});
    return cases;
}

} // namespace accumulator_test
