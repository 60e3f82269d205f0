/*
 * Tests what the filters share: creation by name through the registry, attributes and defaults,
 * the choice of renderer, kernel lookup and the opacity operation. Creation by name needs
 * GVRegisterFilters first. The user defaults and the log sink outlive a single test, so tests that
 * change them put them back before they end.
 */
#include "filters/GVFilterFrame.h"
#include "filters/GVAlphaFilter.h"
#include "filters/GVDestinationOutFilter.h"
#include "filters/GVKernelLibrary.h"

#include "FilterTestSupport.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace filtertest;

TEST(GVFilterFrame, CreatingByNameResolvesOnlyThroughTheRegistry) {
    GVRegisterFilters();
    // Registered own filters, also those other subsystems ask for by name.
    for (const char *name :
         {"GVAlphaFilter", "GVInnerShadowFilter", "GVColorOverlayFilter", "GVEdgeStrokeFilter",
          "GVFuzzStrokeFilter", "GVMonotoneFilter", "GVMatteColorFilter", "GVRGBMultiplierFilter",
          "GVMaskToAlphaFilter", "GVSelectionExpandFilter", "GVReblendFilter", "GVSelectionBlendZaredaFilter",
          "GVMirrorFilter", "GVTableReflectFilter", "GVGrayscaleFilter", "GVDestinationOutFilter"}) {
        const ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
        ASSERT_TRUE(filter) << name;
        EXPECT_EQ(filter->name(), name);
    }
    // Own classes that are not in the table are never made from a name, nor is anything else.
    for (const char *name :
         {"GVCopyBlendMode", "GVPencilFilter", "GVNNScaleFilter", "GVNoSuchFilter", "", "QObject"})
        EXPECT_EQ(ci::CIFilter::filterWithName(name), nullptr) << name;
}

TEST(GVFilterFrame, AttributesAndDefaults) {
    GVRegisterFilters();
    const ci::CIFilterPtr alpha = ci::CIFilter::filterWithName("GVAlphaFilter");
    EXPECT_EQ(alpha->attributes().value(ci::kCIAttributeFilterDisplayName).toString(), "Opacity");
    EXPECT_EQ(alpha->attributes().value(ci::kCIAttributeDescription).toString(),
              "Adjust the opacity of an image.");
    // List equality also fixes the order of the keys, so reordering a filter's inputs breaks these
    // checks.
    EXPECT_EQ(alpha->inputKeys(), (QStringList{"inputImage", "inputOpacity"}));
    const QVariantMap opacity = alpha->attributes().value("inputOpacity").toMap();
    EXPECT_EQ(opacity.value(GVDisplayAsPercentage).toBool(), true);
    // No setDefaults call comes before this: a filter made by name already carries its defaults.
    EXPECT_EQ(alpha->valueForKey("inputOpacity").toDouble(), 1.0);

    const ci::CIFilterPtr mirror = ci::CIFilter::filterWithName("GVMirrorFilter");
    EXPECT_EQ(mirror->inputKeys(), (QStringList{"inputImage", "inputCenter"}));
    const ci::CIFilterPtr reflect = ci::CIFilter::filterWithName("GVTableReflectFilter");
    EXPECT_EQ(reflect->inputKeys(), (QStringList{"inputImage", "inputReflectionStart", "inputReflectionEnd",
                                                 "inputOpacity", "inputReflectionScale"}));
    const ci::CIFilterPtr grey = ci::CIFilter::filterWithName("GVGrayscaleFilter");
    EXPECT_DOUBLE_EQ(grey->valueForKey("inputGreenBias").toDouble(), 0.59);
    EXPECT_EQ(ci::CIFilter::filterNamesInCategory(ci::kCICategoryTileEffect).contains("GVMirrorFilter"),
              true);

    // The filter made from the class ignores the name.
    EXPECT_TRUE(GVDestinationOutFilter::filterWithName("anything"));
    EXPECT_TRUE(GVAlphaFilter::filterWithName());
}

TEST(GVFilterFrame, RendererChoice) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    EXPECT_EQ(GVCIRenderer(), "metal");
    // Only the exact lower-case "sw" switches the renderer in this list; a different case or an
    // unknown value falls back to metal. The first pair spells out its type so that the other
    // entries can be plain braces.
    for (auto [value, expected] :
         {std::pair{"sw", "sw"}, {"SW", "metal"}, {"metal", "metal"}, {"other", "metal"}}) {
        // The renderer is asked for again after each change in the same process, so GVCIRenderer
        // must read the setting afresh and not keep an earlier answer.
        defaults.setObject(QString::fromLatin1(value), "renderer86");
        EXPECT_EQ(GVCIRenderer(), expected) << value;
    }
    defaults.removeObjectForKey("renderer86");
    EXPECT_EQ(GVCIRenderer(), "metal");
    EXPECT_TRUE(GVUseMetalShaders());
    EXPECT_FALSE(GVMetalHasProblems());
}

TEST(GVFilterFrame, KernelLookup) {
    EXPECT_TRUE(GVMetalKernelNamedOfClass("GVCopyBlendModeKernel", GVKernel::Class::General));
    EXPECT_TRUE(GVMetalKernelNamedOfClass("GVDestinationOutFilterKernel", GVKernel::Class::Blend));
    // Lookup depends on the class as well as the name: GVMonotoneFilter is found here as Color,
    // and asking for it as Blend below fails like an unknown name.
    EXPECT_TRUE(GVMetalKernelNamedOfClass("GVMonotoneFilter", GVKernel::Class::Color));
    QStringList lines;
    // The sink holds a reference to lines, so the previous sink must be put back before lines goes
    // out of scope.
    auto previous = ns::setLogSink([&](const QString &line) { lines << line; });
    EXPECT_FALSE(GVMetalKernelNamedOfClass("GVNoSuchKernel", GVKernel::Class::General));
    EXPECT_FALSE(GVMetalKernelNamedOfClass("GVMonotoneFilter", GVKernel::Class::Blend));
    ns::setLogSink(previous);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Can't find Metal CI kernel 'GVNoSuchKernel':\n"));
    EXPECT_TRUE(lines[1].startsWith("Can't find Metal CI kernel 'GVMonotoneFilter':\n"));

    // A kernel kept by a class stays empty while missing and is asked for again at each fetch.
    GVKernelStatic missing("GVNoSuchKernel", GVKernel::Class::General);
    lines.clear();
    previous = ns::setLogSink([&](const QString &line) { lines << line; });
    EXPECT_FALSE(missing.fetch());
    EXPECT_FALSE(missing.fetch());
    ns::setLogSink(previous);
    // One line per fetch: had the first failure been remembered, the second fetch would have
    // logged nothing and the count would be 1.
    EXPECT_EQ(lines.size(), 2);
}

TEST(GVFilterFrame, OpacityOperation) {
    const ci::CIImagePtr image = solid({0.5f, 0.25f, 0, 0.5f});
    EXPECT_EQ(GVImageWithOpacity(image, 1.0), image);
    // A value a hair above 1 also returns the input itself, so the shortcut for full opacity does
    // not depend on an exact 1.0.
    EXPECT_EQ(GVImageWithOpacity(image, 1.0 + 1e-9), image);
    const Pixel half = renderPixel(GVImageWithOpacity(image, 0.5));
    // Colour and alpha are scaled together, as premultiplied pixels require: red 0.5 * 0.5 and
    // alpha 0.5 * 0.5 both give 0.25.
    EXPECT_NEAR(half[0], 0.25f, 1e-6);
    EXPECT_NEAR(half[3], 0.25f, 1e-6);
}
