// Reading CSS colour text: every reader of the dispatch, the keyword table and what gives no colour.
#include "foundation/KLColorCSS.h"
#include "ns/Log.h"
#include "ns/tests/LogTestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Both ASSERT checks return from this helper alone, so a colour that fails ends its own comparison
// and the calling test carries on with the next text.
void expectColor(const char *text, std::vector<double> components) {
    const cg::Color c = klColorFromCSSString(QString::fromUtf8(text));
    ASSERT_TRUE(c.isValid()) << text;
    // The sizes must agree before the loop, which indexes both lists with one counter.
    ASSERT_EQ(c.components().size(), components.size()) << text;
    for (size_t i = 0; i < components.size(); ++i)
        EXPECT_NEAR(c.components()[i], components[i], 1e-6) << text;
}

} // namespace

TEST(KLColorCSS, ReadsEveryForm) {
    expectColor("#f00", {1, 0, 0, 1});
    // The space in front and the " ;" behind are dropped, and the fourth pair is alpha: hex 80 is
    // 128, so 128 / 255.
    expectColor(" #00ff0080 ;", {0, 1, 0, 128 / 255.0});
    expectColor("#0000FF", {0, 0, 1, 1});
    expectColor("#zz0000", {0, 0, 0, 1}); // a pair that does not scan counts as 0
    expectColor("rgb(255, 127.5, 0)", {1, 0.5, 0, 1});
    expectColor("rgba(255,0,0,0.5)", {1, 0, 0, 0.5});
    expectColor("rgb(50%, 0, 0)", {0.5, 0, 0, 1});
    expectColor("rgb(40%, 40%, 40%)", {0.4, 0.4, 0.4, 1});
    expectColor("rgba(100%, 0%, 20%, 50%)", {1, 0, 0.2, 0.5});
    expectColor("rgb(50%, 0%, 0%)", {127.5 / 255, 0, 0, 1});
    expectColor("rgb(300, 0, 0)", {300 / 255.0, 0, 0, 1}); // not clamped
    // A fourth number is taken as alpha even without the "a" in the function name.
    expectColor("rgb(255, 0, 0, 0.5)", {1, 0, 0, 0.5});
    // Function names in any case, as SVG files write them.
    expectColor("RGB(255,0,0)", {1, 0, 0, 1});
    expectColor("Rgba(0, 255, 0, 0.25)", {0, 1, 0, 0.25});
    expectColor("HSL(120, 100%, 50%)", {0, 1, 0, 1});
    // A negative hue wraps round the circle: -120 becomes 240, which is blue.
    expectColor("hsl(-120, 100%, 50%)", {0, 0, 1, 1});
    expectColor("hsl(120, 100, 50)", {0, 1, 0, 1});
    // Gray clamps to 1, whereas the rgb(300, 0, 0) case above keeps its excess.
    expectColor("GRAY(150%)", {1, 1, 1, 1});
    expectColor("gray(0.5 / 50%)", {0.5, 0.5, 0.5, 0.5});
    expectColor("#abc", {0xaa / 255.0, 0xbb / 255.0, 0xcc / 255.0, 1});
    expectColor("#ff000080", {1, 0, 0, 128 / 255.0});
    expectColor("color(srgb 1 0 0 0.25)", {1, 0, 0, 0.25});
    expectColor("Color(display-p3 1 0 0)", {1, 0, 0, 1});
    expectColor("RED", {1, 0, 0, 1});
    expectColor("hsla(120, 100%, 50%, 25%)", {0, 1, 0, 0.25});
    expectColor("hsl(120, 100%, 50%)", {0, 1, 0, 1});
    // Hue -240 wraps to 120, green, and at full saturation a lightness of 25% gives 2 * 0.25 =
    // 0.5.
    expectColor("hsla(-240, 100%, 25%, 0.5)", {0, 0.5, 0, 0.5});
    expectColor("hsl(0, 0%, 30%)", {0.3, 0.3, 0.3, 1});
    expectColor("gray(50% / 0.5)", {0.5, 0.5, 0.5, 0.5});
    expectColor("grey(2)", {1, 1, 1, 1});
    expectColor("color(srgb 0.1 0.2 0.3)", {0.1, 0.2, 0.3, 1});
    expectColor("color(srgb 0.1 0.2 0.3 / 0.4)", {0.1, 0.2, 0.3, 0.4});
    // A slash with nothing behind it gives alpha 0, not the 1 used when the slash is absent.
    expectColor("color(srgb 0.1 0.2 0.3 /)", {0.1, 0.2, 0.3, 0});
    expectColor("DarkSlateGrey", {47 / 255.0, 79 / 255.0, 79 / 255.0, 1});
    expectColor("yellowgreen", {154 / 255.0, 205 / 255.0, 50 / 255.0, 1});
    const cg::Color p3 = klColorFromCSSString(QStringLiteral("color(display-p3 1 0 0)"));
    // The components equal those of sRGB red, so only the colour space shows that the name was
    // honoured.
    EXPECT_TRUE(cg::ColorSpace::equal(p3.colorSpace(), cg::ColorSpace::displayP3()));
    LogCapture log;
    // Three, six and eight hex digits are read, but four or five are not. Commas, the closing
    // parenthesis and the right number of components are required as well.
    for (const char *bad :
         {"", "  ", "#12345", "rgb(1,2)", "rgb 1,2,3", "rgb(255 0 0)", "#abcd", "hsl(1,2,3,4,5)",
          "gray(1/2/3)", "color(srgb 1 2)", "rebeccapurple", "transparent", "nonsense", "rgb(1,2,3"})
        EXPECT_FALSE(klColorFromCSSString(QString::fromLatin1(bad)).isValid()) << bad;
    EXPECT_TRUE(log.lines.join(u'\n').contains(QStringLiteral("Not enough components (need 4).")));
}
