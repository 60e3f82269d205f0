#pragma once

// Rendering for the engine's tests: float pixels read back without colour management.

#include "ci/CIContext.h"

#include <QRectF>
#include <vector>

// A context that matches no colours: no working and no output colour space.
inline ci::CIContextPtr raw() {
    return ci::CIContext::context(
        {{ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
         {ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}});
}

// The rectangle of the image as premultiplied float RGBA rendered by such a context, top row first;
// a pixel the render does not write keeps −7 in every channel.
inline std::vector<float> renderf(const ci::CIImagePtr &img, const QRectF &r) {
    std::vector<float> out(size_t(r.width() * r.height() * 4), -7.0f);
    raw()->render(img, out.data(), ptrdiff_t(r.width() * 16), r, ci::CIFormat::RGBAf, nullptr);
    return out;
}
