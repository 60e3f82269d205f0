#pragma once

#include <vector>

namespace cg {

// Blurs a plane of coverage values (row-major, width × height) in place by a Gaussian of the standard
// deviation, separably and with the edges treated as transparent. The shadows of the drawing
// contexts use it (standard deviation = blur ÷ 2). Any thread.
void gaussianBlurCoverage(std::vector<float> &coverage, int width, int height, double sigma);

} // namespace cg
