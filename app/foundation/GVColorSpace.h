#pragma once

#include "cg/ColorSpace.h"

#include <QColorSpace>
#include <functional>

// The default RGB colour space, the shared spaces and the forgiving equality test that decides
// whether pixels must be converted between two spaces.

// Where the default RGB profile comes from: the colour subsystem installs a provider that reads the
// preference "DefaultRGBProfilePath" and answers the profile's space, or nullptr when it has none.
using GVDefaultRGBProfileProvider = std::function<cg::ColorSpaceRef()>;
void GVSetDefaultRGBProfileProvider(GVDefaultRGBProfileProvider provider);

// The default RGB colour space: the provider's space, else sRGB (logging "Could not load default
// profile" once per process when there is no profile). Never null.
cg::ColorSpaceRef GVCreateDefaultColorSpace();
// A Qt colour space of the default colour space's profile.
QColorSpace GVDefaultNSColorSpace();
cg::ColorSpaceRef GVSharedSRGBColorSpace();
cg::ColorSpaceRef GVSharedLinearRGBColorSpace();
// The space's own name, else its profile description.
QString GVNameForColorSpace(const cg::ColorSpaceRef &space);
// True for an RGB space that can be an output and is not based on the PQ transfer function.
bool GVIsValidColorSpace(const cg::ColorSpaceRef &space);
// Whether a and b describe the same colour space: the same object or equal values, equal profile
// data, equal descriptions, or two generic RGB variants. Null arguments log and answer false.
bool GVColorSpaceEqualsColorSpace(const cg::ColorSpaceRef &a, const cg::ColorSpaceRef &b);
