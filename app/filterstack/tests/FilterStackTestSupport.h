#pragma once

#include "GVStartup.h"
#include "ci/CIContext.h"
#include "ci/CIImage.h"
#include "filters/GVFilterFrame.h"
#include "filterstack/GVBlendableZaredaFilter.h"
#include "filterstack/GVZaredaFilter.h"
#include "foundation/KLAlert.h"

#include <QByteArray>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

namespace filterstacktest {

using Pixel = std::array<float, 4>;

// The process's registrations, once, and an alert fake that counts the alerts and answers the first
// button, so that no test ever waits on a window.
struct Registrations {
    int alerts = 0;
    QStringList alertTexts;
    static Registrations &shared() {
        static Registrations registrations;
        return registrations;
    }

private:
    Registrations() {
        GVRegisterAtStartup();
        KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            ++alerts;
            alertTexts << request.informativeText;
            return KLAlert::Response{};
        });
    }
};

inline void registerOnce() {
    Registrations::shared();
}

// A filter whose output throws.
class ThrowingFilter : public GVImageFilter {
public:
    ThrowingFilter()
        : GVImageFilter(classAttributes(QStringLiteral("GVTestThrowingFilter"), QStringLiteral("Throwing"),
                                        {}, {}, {imageInput(ci::kCIInputImageKey)}),
                        {ci::kCIInputImageKey}) {}
    ci::CIImagePtr outputImage() const override { throw std::runtime_error("broken kernel"); }
};

// A filter named like the platform's kaleidoscope, which the engine does not have.
class KaleidoscopeStandIn : public GVImageFilter {
public:
    KaleidoscopeStandIn()
        : GVImageFilter(classAttributes(QStringLiteral("CIKaleidoscope"), QStringLiteral("Kaleidoscope"), {},
                                        {}, {imageInput(ci::kCIInputImageKey)}),
                        {ci::kCIInputImageKey}) {}
    ci::CIImagePtr outputImage() const override { return imageValue(ci::kCIInputImageKey); }
};

// A filter named like the platform's pinch distortion: its output reaches 5 beyond its input.
class PinchStandIn : public GVImageFilter {
public:
    PinchStandIn()
        : GVImageFilter(classAttributes(QStringLiteral("CIPinchDistortion"), QStringLiteral("Pinch"), {}, {},
                                        {imageInput(ci::kCIInputImageKey)}),
                        {ci::kCIInputImageKey}) {}
    ci::CIImagePtr outputImage() const override {
        const ci::CIImagePtr input = imageValue(ci::kCIInputImageKey);
        return input ? input->imageByClampingToExtent()->imageByCroppingToRect(
                           input->extent().adjusted(-5, -5, 5, 5))
                     : nullptr;
    }
};

inline void registerTestFilters() {
    registerOnce();
    ci::CIFilter::registerFilterName(QStringLiteral("GVTestThrowingFilter"),
                                     [] { return std::make_shared<ThrowingFilter>(); });
    ci::CIFilter::registerFilterName(QStringLiteral("CIPinchDistortion"),
                                     [] { return std::make_shared<PinchStandIn>(); });
    ci::CIFilter::registerFilterName(QStringLiteral("CIKaleidoscope"),
                                     [] { return std::make_shared<KaleidoscopeStandIn>(); });
}

// A w × h image of one premultiplied float colour at the origin.
inline ci::CIImagePtr solid(const Pixel &p, int w, int h, double x = 0, double y = 0) {
    QByteArray bytes(w * h * 16, 0);
    for (int i = 0; i < w * h; ++i)
        std::memcpy(bytes.data() + i * 16, p.data(), 16);
    ci::CIImagePtr image =
        ci::CIImage::imageWithData(bytes, size_t(w) * 16, w, h, ci::CIFormat::RGBAf, true, nullptr);
    return (x != 0 || y != 0) ? image->imageByApplyingTransform(QTransform::fromTranslate(x, y)) : image;
}

// One pixel of the image (y-up), without colour matching.
inline Pixel renderPixel(const ci::CIImagePtr &image, double x, double y) {
    Pixel out{-1, -1, -1, -1};
    const ci::CIContextPtr context = ci::CIContext::context(
        {{ci::kCIContextWorkingColorSpace, QVariant()}, {ci::kCIContextOutputColorSpace, QVariant()}});
    context->render(image, out.data(), 16, QRectF(x, y, 1, 1), ci::CIFormat::RGBAf, nullptr);
    return out;
}

// One pixel of the image (y-up), matched to sRGB.
inline Pixel renderPixelSRGB(const ci::CIImagePtr &image, double x, double y) {
    Pixel out{-1, -1, -1, -1};
    ci::CIContext::context()->render(image, out.data(), 16, QRectF(x, y, 1, 1), ci::CIFormat::RGBAf,
                                     cg::ColorSpace::sRGB());
    return out;
}

inline void expectPixel(const Pixel &actual, const Pixel &expected, float tolerance = 1e-3f) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[size_t(c)], expected[size_t(c)], tolerance) << "channel " << c;
}

// The per-filter editor stand-in: counts what the entry tells it.
struct EditorFake : GVZaredaFilterViewControllerInterface {
    int inputChanges = 0;
    int outputChanges = 0;
    int filterChanges = 0;
    ci::CIImagePtr lastOutput;
    double lastScale = 0;
    void inputImageDidChange(const ci::CIImagePtr &) override { ++inputChanges; }
    void outputImageDidChange(const ci::CIImagePtr &image, double scale) override {
        ++outputChanges;
        lastOutput = image;
        lastScale = scale;
    }
    void filterDidChange(GVZaredaFilter &) override { ++filterChanges; }
};

} // namespace filterstacktest
