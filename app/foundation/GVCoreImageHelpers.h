#pragma once

#include "cg/BitmapContext.h"
#include "ci/CIContext.h"
#include "ci/CIImage.h"

#include <QString>
#include <QVariantMap>
#include <array>

// The shared Core Image context, the preference overrides of context options, and the float
// read-backs of the histogram view.

// Whether the shared context has been created yet.
bool GVSharedCIContextExists();
// The shared context, created on first use with GVCIContextSetupDefaultCPUOptions(). Main thread.
ci::CIContextPtr GVSharedCIContext();
// The options of the shared context, built once: output colour space = the default colour space as
// it was at first use.
QVariantMap GVCIContextSetupDefaultCPUOptions();

// When the user defaults hold a value for `preferenceKey`, its text changes entry `optionKey` of
// `options`: "sRGB", "genericRGBLinear", "genericRGB", "P3" put a new colour space; "document" keeps
// the current entry; "NSNull" turns colour management off (a null colour space); "RGBA8", "RGBAh",
// "RGBAf" put that format; "YES"/"NO" put a boolean; anything else removes the entry. A value that
// comes out null ("document" without an entry) removes it too.
void GVSetContextColorSpaceOptionInDictionary(const QString &preferenceKey, const QString &optionKey,
                                              QVariantMap &options);

// A new 32-bit float RGBA context (premultiplied) of the image's extent size in generic linear RGB
// holding the image; nullptr for a null or infinite image.
cg::BitmapContextRef GVCGBitmapDataFloatContextFromCIImageCreate(const ci::CIImagePtr &image);
// A new 256 × 1 float context holding the normalised colour histogram of the image: bin[v].red is
// the share of pixels whose red is v (8-bit, not premultiplied), likewise green and blue; fully
// transparent pixels are counted in the total but not in any bin. Images larger than 512 pixels on
// a side are measured on a scaled copy unless highFidelity is set. nullptr (logged) for a null image
// or an extent narrower or lower than 1.
cg::BitmapContextRef GVCGBitmapDataFloatContextHistogramFromCIImageCreate(const ci::CIImagePtr &image,
                                                                          bool highFidelity);
// The largest red, green, blue and alpha among pixels 0 … width − 4 of a float context's first row;
// zeros for a width below 4.
std::array<float, 4> GVCGBitmapDataFloatContextMaxValuesInContextF(const cg::BitmapContextRef &context);
