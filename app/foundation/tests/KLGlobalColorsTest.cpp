/*
 * Checks colours that depend on process-wide state: a colour phase driven by the absolute clock,
 * and control colours and tinted template images driven by the installed theme provider. Both the
 * clock override and the provider outlive a single call, so the tests put the defaults back before
 * they end.
 */
#include "foundation/KLGlobalColors.h"
#include "foundation/GVTheme.h"
#include "ns/Clock.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class DarkTheme : public GVThemeProvider {
public:
    bool isDarkMode() const override { return true; }
    QColor controlAccentColor() const override { return Qt::magenta; }
};

// Pins the absolute clock for one scope. The destructor clears the override instead of restoring
// an earlier one, so two instances must not overlap.
struct ClockAt {
    explicit ClockAt(double t) { ns::setAbsoluteTimeForTesting(t); }
    ~ClockAt() { ns::setAbsoluteTimeForTesting(std::nullopt); }
};

} // namespace

TEST(KLGlobalColors, PhaseFollowsTheAbsoluteClock) {
    const double base = 812345678.25;
    double a, b, c;
    {
        ClockAt at(base);
        a = KLGlobalTime();
    }
    {
        ClockAt at(base + 8);
        b = KLGlobalTime();
    }
    {
        ClockAt at(base + 4);
        c = KLGlobalTime();
    }
    EXPECT_NEAR(a, b, 1e-9);
    // Half of the 8 second period moves the phase by 0.5. When the phase has wrapped, c - a is
    // -0.5, and adding 1 before fmod brings it back to 0.5.
    EXPECT_NEAR(std::fmod(c - a + 1, 1.0), 0.5, 1e-9);
    ClockAt at(8 * 1000000.0);
    EXPECT_DOUBLE_EQ(KLGlobalTime(), 0);
    double r, g, bl, al;
    KLGetGlobalHue(&r, &g, &bl, &al);
    EXPECT_NEAR(r, 0.75, 1e-4);
    EXPECT_NEAR(g, 0, 1e-4);
    EXPECT_NEAR(bl, 0, 1e-4);
    EXPECT_NEAR(al, 1, 1e-4);
    EXPECT_NEAR(KLGlobalCIColor().red(), 0.75, 1e-4);
}

TEST(GVTheme, DefaultsAndAnInstalledTheme) {
    EXPECT_FALSE(KLIsDarkMode());
    EXPECT_EQ(KLFlattendControlTextColor(), QColor::fromRgbF(0, 0, 0, 0.847059f));
    EXPECT_EQ(GVControlUnsaturatedAccentColor(), QColor::fromRgbF(0.8f, 0.8f, 0.8f));
    QImage shape(8, 8, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    // The temporary painter is destroyed at the end of the statement, so painting has ended before
    // the image is read.
    QPainter(&shape).fillRect(2, 2, 4, 4, Qt::black);
    const QImage light = GVUnSelectedTemplateImageWithBaseImage(shape, 2);
    EXPECT_EQ(light.size(), QSize(16, 16));
    EXPECT_EQ(light.devicePixelRatio(), 2);
    EXPECT_EQ(qAlpha(light.pixel(0, 0)), 0);
    // At scale 2 the square at 2 to 5 covers pixels 4 to 11, so 8, 8 lies inside it and shows the
    // tint.
    EXPECT_EQ(qRed(light.pixel(8, 8)), qRound(0.22 * 255));
    EXPECT_EQ(GVUnSelectedTemplateImageWithBaseImage(shape, 2).cacheKey(), light.cacheKey());

    GVInstallThemeProvider(std::make_shared<DarkTheme>());
    EXPECT_TRUE(KLIsDarkMode());
    EXPECT_EQ(KLFlattendControlTextColor(), QColor::fromRgbF(1, 1, 1, 0.847059f));
    EXPECT_EQ(GVControlAccentColor(), QColor(Qt::magenta));
    // The same shape and scale must give a new tint after the theme changes, so a cached light
    // image may not be returned here.
    EXPECT_EQ(qRed(GVUnSelectedTemplateImageWithBaseImage(shape, 2).pixel(8, 8)), qRound(0.75 * 255));
    EXPECT_EQ(QColor(GVAccentedTemplateImageWithBaseImage(shape, 1).pixel(3, 3)), QColor(Qt::magenta));
    GVInstallThemeProvider(nullptr);
    EXPECT_FALSE(KLIsDarkMode());
    EXPECT_FALSE(GVSelectedTemplateImageWithName("zoom-in-icon", 2).isNull());
}
