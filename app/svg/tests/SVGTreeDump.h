#pragma once

#include "svg/GVSVGParser.h"

#include <QString>

// The parsed tree as text, one line per element (indented by depth) with the fields that differ from
// their defaults, then its transform entries, gradients, filter, spans and text paths on lines of
// their own. Numbers in the C locale with up to 6 significant digits.
QString SVGTreeDump(const GVSVGDocument &document);
QString SVGColorText(const cg::Color &color);
