#pragma once

#include "ci/CIColor.h"

#include <QColor>

// Colours of on-canvas highlights that cycle through the hues, derived from the absolute clock
// (ns::absoluteTime) so that every view asking at the same moment gets the same colour without a
// shared timer. Stateless; callable from any thread.

// The phase of an 8-second cycle, in [0, 1).
double KLGlobalTime();
// (sin(t) + 1) × 0.5: rises and falls once every 2π seconds.
double KLGlobalBreath();
// Hue KLGlobalTime(), saturation 1, brightness 0.75.
QColor KLGlobalNSColor();
QColor KLGlobalNSColorWithAlpha(double alpha);
void KLGetGlobalHue(double *red, double *green, double *blue, double *alpha);
ci::CIColor KLGlobalCIColor();
// White (dark appearance) or black (light appearance) at alpha 0.847059.
QColor KLFlattendControlTextColor();

// The fixed colours of the canvas's outlines (rubber bands, frames) and of selection handles.
QColor GVStrokeColor();
QColor GVHandlesColor();
