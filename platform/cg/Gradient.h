#pragma once

#include "cg/BitmapContext.h"
#include "cg/Color.h"

#include <QPointF>
#include <memory>
#include <vector>

namespace cg {

class Gradient;
using GradientRef = std::shared_ptr<const Gradient>;

// Options of gradient drawing: paint the first colour before the start and the last colour after
// the end (without them nothing is painted there).
enum GradientDrawingOptions : unsigned {
    kGradientDrawsBeforeStartLocation = 1,
    kGradientDrawsAfterEndLocation = 2,
};

// A colour gradient: colours at locations (0 the start, 1 the end) in one colour space. The colours
// are converted into that space once; between two locations the components are interpolated
// linearly in float, in that space, and converted into the space of the context drawn into. Stops
// are taken in location order (a stable sort, so equal locations make a hard step in list order);
// before the first location the first colour holds, after the last one the last colour.
// Immutable and shared; drawing may run on any thread.
class Gradient {
public:
    // nullptr when the space is missing, not grey or RGB, or there is no colour or the counts differ.
    static GradientRef create(const ColorSpaceRef &space, const std::vector<Color> &colors,
                              const std::vector<double> &locations);

    const ColorSpaceRef &colorSpace() const { return space_; }
    // The straight colour components then alpha at t, in the gradient's space (t is clamped to the
    // stops as said above). `out` receives numberOfComponents() + 1 floats.
    void colorAt(double t, float *out) const;
    size_t numberOfComponents() const;

private:
    Gradient() = default;
    ColorSpaceRef space_;
    std::vector<double> locations_;         // sorted
    std::vector<std::vector<float>> stops_; // straight components then alpha
};

// Draws along the line from start to end (user space of the context): every line across it has one
// colour. Honours the context's transform, clip, alpha and blend mode.
void drawLinearGradient(BitmapContext &context, const Gradient &gradient, QPointF start, QPointF end,
                        unsigned options);
// Draws between two circles: the colour at s ∈ [0, 1] paints the circle of centre start + s (end −
// start) and radius startRadius + s (endRadius − startRadius), the larger s winning where circles
// overlap; with the extend options the circles continue beyond 0 and 1 while their radius stays
// positive.
void drawRadialGradient(BitmapContext &context, const Gradient &gradient, QPointF startCenter,
                        double startRadius, QPointF endCenter, double endRadius, unsigned options);

} // namespace cg
