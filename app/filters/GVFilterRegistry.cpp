/*
 * Fills the Core Image style filter registry with a factory for each filter, so that code can
 * create filters from a name alone. Some classes are registered through the add template, others
 * through a GVRegister function of their own; both kinds are called from one list. That list runs
 * in full when GVRegisterFilters first calls it, and one block of it depends on a user default. A
 * filter must be registered before anything asks for it by name.
 */
#include "filters/GVFilterRegistry.h"

#include "filters/GVAffineRotateFilter.h"
#include "filters/GVAlphaFilter.h"
#include "filters/GVAlphaMultiplyFilter.h"
#include "filters/GVBlurBackgroundFilter.h"
#include "filters/GVCIBevelFilter.h"
#include "filters/GVCanvasZoomFilter.h"
#include "filters/GVClampFilter.h"
#include "filters/GVColorOverlayFilter.h"
#include "filters/GVCubicBezierFilter.h"
#include "filters/GVDestinationOutFilter.h"
#include "filters/GVDitherFilter.h"
#include "filters/GVEdgeStrokeFilter.h"
#include "filters/GVFuzzStrokeFilter.h"
#include "filters/GVGaussianBlurClampFilter.h"
#include "filters/GVGlowhooFilter.h"
#include "filters/GVGrayscaleFilter.h"
#include "filters/GVHazeRemover.h"
#include "filters/GVHighPassFilter.h"
#include "filters/GVHighlighPixelsOutsideSRGBRange.h"
#include "filters/GVInnerShadowFilter.h"
#include "filters/GVLinearGradientBlur.h"
#include "filters/GVLinearMultistopGradient.h"
#include "filters/GVMaskFilter.h"
#include "filters/GVMaskPixelsOutsideSRGBRange.h"
#include "filters/GVMaskToAlphaFilter.h"
#include "filters/GVMatteColorFilter.h"
#include "filters/GVMirrorFilter.h"
#include "filters/GVMonotoneFilter.h"
#include "filters/GVOneBitFilter.h"
#include "filters/GVOriginalBoundsCropFilter.h"
#include "filters/GVPerlinNoise.h"
#include "filters/GVPortraitBlurFilter.h"
#include "filters/GVRGBMultiplierFilter.h"
#include "filters/GVRadialGradientBlur.h"
#include "filters/GVRadialMultistopGradient.h"
#include "filters/GVRandomNoise.h"
#include "filters/GVReExtentFilter.h"
#include "filters/GVReblendFilter.h"
#include "filters/GVSelectionBlendZaredaFilter.h"
#include "filters/GVSelectionExpandFilter.h"
#include "filters/GVShadowFilter.h"
#include "filters/GVSimpleFilmGrainFilter.h"
#include "filters/GVSnapshotFilter.h"
#include "filters/GVSpotlightFilter.h"
#include "filters/GVTableReflectFilter.h"
// Tone and colour filters.
#include "filters/GVConvolutionFilter.h"
#include "filters/GVCurvesFilter.h"
#include "filters/GVHistogramZaredaFilter.h"
#include "filters/GVLUTFilter.h"
#include "filters/GVLevelsZaredaFilter.h"
#include "filters/GVRemoveColorCastFilter.h"
#include "filters/GVReplaceColorFilter.h"
#include "filters/GVTemperatureAndTintFilter.h"
#include "filters/GVTiltShiftFilter.h"
#include "filters/GVTransparentomaticFilter.h"
#include "filters/GVWWDCHazeRemover.h"
#include "filters/KLCircleMaskFilter.h"
#include "filters/KLMaskPixelsOutsideGamutFilter.h"
#include "filters/KLRectangleMaskFilter.h"
// Generators.
#include "filters/GVCanvasGridGenerator.h"
#include "filters/GVCirclesFilter.h"
#include "filters/GVColorWheelFilter.h"
#include "filters/GVGridGenerator.h"
#include "filters/GVSunburstFilter.h"

#include "ns/UserDefaults.h"

namespace {
// Stores a factory under the name and builds no filter yet. Each run of the factory makes a new
// default-constructed instance, so the class needs a public default constructor and instances
// share no input values through it. The compiler does not compare the string with the class: a
// misspelt name still builds, but a lookup under the right name then misses the filter.
template <typename Filter> void add(const char *name) {
    ci::CIFilter::registerFilterName(QString::fromLatin1(name), [] { return std::make_shared<Filter>(); });
}
} // namespace

// Has no guard against repeated calls; GVRegisterFilters supplies it with call_once, so other code
// should go through that function. The strings are the names callers look up, and changing one
// breaks them at run time without a compile error: GVApplyFilter, for one, answers null for an
// unknown name. In the add calls each string equals its class name and none occurs twice, which a
// new entry should keep to.
void GVRegisterFilterClasses() {
    add<GVAlphaFilter>("GVAlphaFilter");
    add<GVMaskToAlphaFilter>("GVMaskToAlphaFilter");
    // This filter is also requested by name from other subsystems, although it stands apart from
    // the internal group at the end. Before removing an entry, search for its name as a string and
    // not just for uses of the class.
    add<GVSelectionExpandFilter>("GVSelectionExpandFilter");
    add<GVReblendFilter>("GVReblendFilter");
    add<GVSelectionBlendZaredaFilter>("GVSelectionBlendZaredaFilter");
    add<GVCIBevelFilter>("GVCIBevelFilter");
    add<GVInnerShadowFilter>("GVInnerShadowFilter");
    add<GVColorOverlayFilter>("GVColorOverlayFilter");
    add<GVEdgeStrokeFilter>("GVEdgeStrokeFilter");
    add<GVFuzzStrokeFilter>("GVFuzzStrokeFilter");
    add<GVMonotoneFilter>("GVMonotoneFilter");
    add<GVMatteColorFilter>("GVMatteColorFilter");
    add<GVRGBMultiplierFilter>("GVRGBMultiplierFilter");
    add<GVMirrorFilter>("GVMirrorFilter");
    add<GVTableReflectFilter>("GVTableReflectFilter");
    add<GVGrayscaleFilter>("GVGrayscaleFilter");
    add<GVLinearMultistopGradient>("GVLinearMultistopGradient");
    add<GVRadialMultistopGradient>("GVRadialMultistopGradient");
    // Replaces an add line for this filter; the call must stay in the list like the others, as
    // nothing else in this function registers it.
    GVRegisterShadowFilter();
    // Tone and colour filters.
    add<GVLevelsZaredaFilter>("GVLevelsZaredaFilter");
    add<GVCurvesFilter>("GVCurvesFilter");
    add<GVTemperatureAndTintFilter>("GVTemperatureAndTintFilter");
    add<GVRemoveColorCastFilter>("GVRemoveColorCastFilter");
    add<GVReplaceColorFilter>("GVReplaceColorFilter");
    add<GVConvolutionFilter>("GVConvolutionFilter");
    add<GVHistogramZaredaFilter>("GVHistogramZaredaFilter");
    // These functions take no arguments and report no result here, so a registration that went
    // wrong would show only when the filter is looked up.
    GVRegisterPerlinNoise();
    GVRegisterRandomNoise();
    GVRegisterDitherFilter();
    GVRegisterOneBitFilter();
    GVRegisterGaussianBlurClampFilter();
    GVRegisterRadialGradientBlur();
    GVRegisterLinearGradientBlur();
    GVRegisterTiltShiftFilter();
    GVRegisterPortraitBlurFilter();
    GVRegisterBlurBackgroundFilter();
    GVRegisterTransparentomaticFilter();
    GVRegisterSimpleFilmGrainFilter();
    GVRegisterHighPassFilter();
    GVRegisterClampFilter();
    GVRegisterOriginalBoundsCropFilter();
    GVRegisterAlphaMultiplyFilter();
    GVRegisterGlowhooFilter();
    GVRegisterSnapshotFilter();
    GVRegisterAffineRotateFilter();
    GVRegisterSpotlightFilter();
    GVRegisterCircleMaskFilter();
    GVRegisterLUTFilter();
    GVRegisterRectangleMaskFilter();
    // Generators.
    add<GVCirclesFilter>("GVCirclesFilter");
    add<GVGridGenerator>("GVGridGenerator");
    add<GVSunburstFilter>("GVSunburstFilter");
    GVRegisterCanvasGridGenerator();
    GVRegisterColorWheelFilter();
    // Experimental filters only when the user asks for them.
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showExperimentalFilters"))) {
        // The default is read once, while this function runs. As GVRegisterFilters runs it a
        // single time per process, changing the setting later has no effect until the next launch.
        // With the default off these five calls are skipped, so code that names one of these
        // filters must be ready for the lookup to fail.
        GVRegisterMaskPixelsOutsideSRGBRange();
        GVRegisterHighlighPixelsOutsideSRGBRange();
        GVRegisterCubicBezierFilter();
        GVRegisterHazeRemover();
        GVRegisterWWDCHazeRemover();
    }
    // Internal filters that other subsystems ask for by name.
    add<GVDestinationOutFilter>("GVDestinationOutFilter");
    // Like the rest of this group, it stays outside the experimental block, because its callers
    // need it whatever the user has set.
    add<GVMaskFilter>("GVMaskFilter");
    add<GVReExtentFilter>("GVReExtentFilter");
    add<GVCanvasZoomFilter>("GVCanvasZoomFilter");
    // The gamut mask the export window's preview hands to the comparison view.
    GVRegisterMaskPixelsOutsideGamutFilter();
}
