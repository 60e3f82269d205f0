#pragma once

namespace ns {

// The text system lays out at one pixel per point. Qt sizes fonts in points at its default
// resolution (the screen's logical dots per inch); this is the Qt point size that gives a font of
// `pixels` pixels there. (Laying out on a 72-dpi paint device instead loses letter spacing of
// formatted ranges, so the size is converted.)
double qtPointSizeForPixels(double pixels);

} // namespace ns
