#pragma once

#include "filters/GVFilterFrame.h"

#include <array>
#include <optional>

// What the burn and dodge filters share: their input dictionary and the choice of kernel by range.
namespace GVRetouch {
// "inputExposure" 0.5 (identity 0, 0 … 1) and "inputRange" 1 (0 … 2).
std::vector<GVImageFilter::Input> inputs();
// The three kernels of a prefix ("GVBurn", "GVDodge") in the order shadows, midtones, highlights;
// nothing when one is missing (`missing` names the first missing one).
std::optional<std::array<GVKernelRef, 3>> kernels(const QString &prefix, QString *missing = nullptr);
// The kernel of the range applied to the image with the exposure; the image itself for a range
// outside 0 … 2; null without an image.
ci::CIImagePtr apply(const std::array<GVKernelRef, 3> &kernels, const ci::CIImagePtr &image, double exposure,
                     double range);
} // namespace GVRetouch
