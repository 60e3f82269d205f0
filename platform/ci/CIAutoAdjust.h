#pragma once

#include "ci/CIFilter.h"
#include "ci/CIImage.h"

#include <QVariantMap>
#include <vector>

namespace ci {

class CIContext;

// Options of autoAdjustmentFilters (booleans).
// The tone and colour corrections; on unless set to false.
inline const QString kCIImageAutoAdjustEnhance = QStringLiteral("CIImageAutoAdjustEnhance");
// The rotation that straightens a tilted horizon; off unless set to true.
inline const QString kCIImageAutoAdjustLevel = QStringLiteral("CIImageAutoAdjustLevel");

// The filters that improve the image, in the order to chain them (each one's input image is the
// previous one's output; the first takes the image). None of them has its input image set.
//  - Enhance: a levels stretch ("CIColorMatrix") that moves the 0.5 % and 99.5 % points of the
//    luminance histogram to black and white when they are not there already; then, for a dull image
//    (little colour, but some), a saturation lift ("CIColorControls").
//  - Level: one "CIAffineTransform" turning the image about its centre so that the dominant
//    near-horizontal line (found on an edge map by a Hough transform within ±10°) becomes level;
//    none when there is no such line or it is level already.
// An empty or infinite image answers none. The analysis runs on a copy of at most 512 pixels a side,
// in the working space of the context that will render the result (a default context when none).
std::vector<CIFilterPtr> autoAdjustmentFilters(const CIImagePtr &image, const QVariantMap &options = {},
                                               const std::shared_ptr<CIContext> &context = nullptr);

// The angle in degrees (y up, counter-clockwise positive) of the dominant near-horizontal line of
// the image within ±maxDegrees, as the level option finds it; false when there is none.
bool dominantHorizonAngle(const CIImagePtr &image, double *degrees, double maxDegrees = 10);

} // namespace ci
