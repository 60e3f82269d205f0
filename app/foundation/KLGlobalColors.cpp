/*
 * Turns the absolute clock into a cycling phase, hue and colour, and supplies fixed interface
 * colours beside them. The other colour forms all pass through KLGlobalNSColorWithAlpha.
 */
#include "foundation/KLGlobalColors.h"

#include "foundation/GVTheme.h"
#include "ns/Clock.h"

#include <cmath>

// Removes whole 8-second cycles, then scales: at t = 20 two cycles go, 4 seconds remain and the
// phase is 0.5.
double KLGlobalTime() {
    const double t = ns::absoluteTime();
    return (t - std::trunc(t * 0.125) * 8) * 0.125;
}

double KLGlobalBreath() {
    return (std::sin(ns::absoluteTime()) + 1) * 0.5;
}

QColor KLGlobalNSColor() {
    return KLGlobalNSColorWithAlpha(1);
}

QColor KLGlobalNSColorWithAlpha(double alpha) {
    // trunc rounds toward zero, so t = -2 gives -0.25, which becomes hue 0.75.
    double hue = KLGlobalTime();
    if (hue < 0) hue += 1; // times before the reference date
    return QColor::fromHsvF(float(std::clamp(hue, 0.0, 1.0)), 1.0f, 0.75f, float(alpha));
}

// Null outputs are skipped; one colour supplies all channels, so they belong to the same instant.
void KLGetGlobalHue(double *red, double *green, double *blue, double *alpha) {
    const QColor c = KLGlobalNSColor();
    if (red) *red = c.redF();
    if (green) *green = c.greenF();
    if (blue) *blue = c.blueF();
    if (alpha) *alpha = c.alphaF();
}

ci::CIColor KLGlobalCIColor() {
    double r, g, b, a;
    KLGetGlobalHue(&r, &g, &b, &a);
    return ci::CIColor::colorWithRed(r, g, b, a);
}

QColor KLFlattendControlTextColor() {
    const float white = KLIsDarkMode() ? 1.0f : 0.0f;
    return QColor::fromRgbF(white, white, white, 0.847059f);
}

QColor GVStrokeColor() {
    return QColor::fromRgbF(0.151f, 0.168f, 0.205f);
}

QColor GVHandlesColor() {
    return QColor::fromRgbF(0.358f, 0.432f, 0.533f);
}
