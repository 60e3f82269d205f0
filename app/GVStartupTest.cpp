#include "GVStartup.h"

#include "ci/CIFilter.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVCIImageAdditions.h"
#include "layers/GVLayer.h"

#include <gtest/gtest.h>

// Nothing else in this test binary registers anything: what is found afterwards is what the
// program's start-up registers.
TEST(GVStartup, ProgramFindsNamedFiltersAndStoredFilterChains) {
    const QString name = QStringLiteral("GVGrayscaleFilter");
    ASSERT_FALSE(ci::CIFilter::filterWithName(name)) << "registered before start-up";
    ASSERT_FALSE(GVLayer::installedFilterChainCoders().imageFilterWithName);
    const QString destinationOut = GVCIFilterForCGBlendMode(23)->name();
    ASSERT_NE(GVCIFilterForCGBlendModeOrDefault(23)->name(), destinationOut);

    GVRegisterAtStartup();

    EXPECT_TRUE(ci::CIFilter::filterWithName(name));
    // Helpers that blend by mode number use the blend-mode table for every mode.
    EXPECT_EQ(GVCIFilterForCGBlendModeOrDefault(23)->name(), destinationOut);
    const auto &coders = GVLayer::installedFilterChainCoders();
    ASSERT_TRUE(coders.imageFilterWithName && coders.filterChainFromParameterList &&
                coders.parameterListFromFilterChain && coders.imageFilterFromCIFilter);

    // A layer finds a filter by name, and its chain survives the stored form.
    auto layer = std::make_shared<GVLayer>();
    ASSERT_TRUE(layer->appendFilterWithName(name, {}));
    const QVariantList stored = coders.parameterListFromFilterChain(layer->styleChain());
    const GVLayerFilterChain restored = coders.filterChainFromParameterList(stored);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0]->name(), name);

    GVRegisterAtStartup(); // a second call changes nothing
    EXPECT_TRUE(ci::CIFilter::filterWithName(name));
}
