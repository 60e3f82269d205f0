// The plotter stroke's settings from a brush and from the preferences.

#include "brushes/KLBrushSettings.h"
#include "brushes/GVBrushState.h"
#include "ns/UserDefaults.h"

#include <gtest/gtest.h>

TEST(KLBrushSettings, ABrushsPercentagesBecomeFractionsAndItsSizeARadius) {
    auto brush = GVBrushState::brush();
    brush->setBrushSize(30);
    brush->setSoftness(40);
    brush->setOpacity(80);
    brush->setSpacing(12);
    brush->setJitter(5);
    brush->setLayerBlendOpacity(50);
    brush->setCompositeMode(10);
    // Size 30 is a diameter and gives radius 15. The two opacities go separate ways: the brush's
    // 80 becomes the flow of 0.8, the layer blend's 50 the composite opacity of 0.5.
    auto s = KLBrushSettings::brushSettingsFromGVBrushState(*brush);
    EXPECT_DOUBLE_EQ(s->dabRadius, 15);
    EXPECT_DOUBLE_EQ(s->dabSoftness, 0.4);
    EXPECT_DOUBLE_EQ(s->dabFlow, 0.8);
    EXPECT_DOUBLE_EQ(s->dabSpacingPercentage, 0.12);
    EXPECT_DOUBLE_EQ(s->dabJitter, 0.05);
    EXPECT_DOUBLE_EQ(s->compositeOpacity, 0.5);
    EXPECT_EQ(s->blendMode, 10);
    EXPECT_TRUE(s->shouldAccumulateStamps);
    EXPECT_EQ(s->dumpStampsAtDepth, 48u);
    // The test sets no velocity distance, so only the lower limit of 10 can be relied on.
    EXPECT_GE(s->velocityDistancePixelsPerSecond, 10);
    EXPECT_EQ(s->curveSmoothing, brush->smoothLines());
    EXPECT_FALSE(s->brushMask());
}

TEST(KLBrushSettings, ThePreferencesSoftnessIsAFractionLikeTheOtherPercentages) {
    // These defaults are shared by the whole process, which is why the four keys are removed again
    // at the end; a later test would otherwise find them set.
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setDouble(25, QStringLiteral("brushSoftness"));
    defaults.setDouble(20, QStringLiteral("brushDiameter"));
    defaults.setDouble(10, QStringLiteral("brushSpacing"));
    defaults.setInteger(3, QStringLiteral("velocityDistance"));
    auto s = KLBrushSettings::currentBrushSettingsFS();
    EXPECT_DOUBLE_EQ(s->dabSoftness, 0.25);
    EXPECT_DOUBLE_EQ(s->dabRadius, 10);
    EXPECT_DOUBLE_EQ(s->dabSpacingPercentage, 0.1);
    // The stored 3 lies under the minimum, so 10 comes out, without any scaling to a fraction.
    EXPECT_DOUBLE_EQ(s->velocityDistancePixelsPerSecond, 10) << "raised to 10";
    EXPECT_EQ(s->compositeOpacity, 0);
    EXPECT_FALSE(s->accumulativeDabs);
    for (const char *key : {"brushSoftness", "brushDiameter", "brushSpacing", "velocityDistance"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
}
