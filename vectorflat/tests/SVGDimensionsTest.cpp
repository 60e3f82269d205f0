/*
 * Checks parseSVGDimensions against a table of short SVG snippets, each with the size expected
 * from it or nothing. One test walks the table and names the current row in its failure messages,
 * so a new case needs only a new row.
 */
#include "SVGDimensions.h"

#include <gtest/gtest.h>

namespace {

// One row: the label shown on failure, the text to parse, and the expected size, where nullopt
// means that no size may be found.
struct DimensionCase {
    const char *name;
    const char *text;
    std::optional<QSizeF> expected;
};

// Returns the optional type of the expected field, so rows with a size and rows with nullopt read
// alike.
std::optional<QSizeF> size(double w, double h) {
    return QSizeF(w, h);
}

// Most snippets are a bare opening tag, which is enough because the parser stops at the first ">".
// Where the attributes yield 0 or nothing, a view box shows what remains: width "." with height 50
// and a view box of 30 × 20 gives 30 × 50, since only the width is raised. The row with CDATA and
// an instruction hides tags of sizes 1 and 2 before the real 3 × 4 one, so a wrong size tells
// which section was not skipped.
const DimensionCase cases[] = {
    {"width and height", R"(<svg width="100" height="50">)", size(100, 50)},
    {"view box only", R"(<svg viewBox="0 0 300 200">)", size(300, 200)},
    {"larger view box wins", R"(<svg width="100" height="50" viewBox="0 0 300 200">)", size(300, 200)},
    {"each side on its own", R"(<svg width="400" height="50" viewBox="0 0 300 200">)", size(400, 200)},
    {"percentages lose their unit", R"(<svg width="100%" height="100%" viewBox="0 0 24 24">)",
     size(100, 100)},
    {"em loses its unit", R"(<svg width="10em" height="5em">)", size(10, 5)},
    {"lone width", R"(<svg width="100">)", std::nullopt},
    {"lone width ignored", R"(<svg width="100" viewBox="0 0 30 20">)", size(30, 20)},
    {"auto", R"(<svg width="auto" height="auto">)", std::nullopt},
    {"auto and view box", R"(<svg width="auto" height="auto" viewBox="0 0 30 20">)", size(30, 20)},
    {"lone full stop counts as 0", R"(<svg width="." height="50" viewBox="0 0 30 20">)", size(30, 50)},
    {"zero", R"(<svg width="0" height="0">)", std::nullopt},
    {"commas", R"(<svg viewBox="0,0,640,480">)", size(640, 480)},
    {"commas and blanks", R"(<svg viewBox="0, 0, 640, 480">)", size(640, 480)},
    {"three numbers", R"(<svg viewBox="0 0 640">)", std::nullopt},
    {"units in the view box", R"(<svg viewBox="0 0 640px 480px">)", std::nullopt},
    {"negative origin", R"(<svg viewBox="-50 -50 100 100">)", size(100, 100)},
    {"negative width", R"(<svg viewBox="0 0 -10 20">)", std::nullopt},
    // Further cases.
    {"single quotes", "<svg width='64' height='64'>", size(64, 64)},
    {"blanks around the equals sign", R"(<svg width = "64" height="64">)", std::nullopt},
    {"stroke-width is not the width", R"(<svg stroke-width="2" width="64" height="64">)", size(64, 64)},
    {"data-height is not the height", R"(<svg data-height="9" width="64" height="32">)", size(64, 32)},
    {"name after a line break", "<svg\nwidth=\"64\"\theight=\"32\">", size(64, 32)},
    {"two full stops count as 0", R"(<svg width="1.2.3" height="5" viewBox="0 0 10 10">)", size(10, 10)},
    {"exponent stops the capture", R"(<svg width="1e3" height="5">)", size(1, 5)},
    {"decimals", R"(<svg width="12.5px" height="4.25">)", size(12.5, 4.25)},
    {"tabs in the view box", "<svg viewBox=\"0\t0\t30\t20\">", std::nullopt},
    {"line break after the last number", "<svg viewBox=\"0 0 30 20\n\">", std::nullopt},
    {"capital tag", R"(<SVG width="10" height="10">)", std::nullopt},
    {"lower-case viewbox", R"(<svg viewbox="0 0 30 20">)", std::nullopt},
    {"> inside a value ends the tag", R"(<svg title="a>b" width="10" height="10">)", std::nullopt},
    {"comment before the root", R"(<!-- <svg width="1" height="1"> --><svg width="20" height="10">)",
     size(20, 10)},
    {"CDATA and instruction before the root",
     R"(<?xml version="1.0"?><?x <svg width="1" height="1"?><![CDATA[<svg width="2" height="2">]]><svg width="3" height="4">)",
     size(3, 4)},
    {"unclosed comment", R"(<!-- <svg width="1" height="1">)", std::nullopt},
    {"no svg tag", R"(<html width="10" height="10">)", std::nullopt},
    {"tag over several lines",
     "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"\n  width=\"48\"\n  height=\"24\">",
     size(48, 24)},
    {"view box that is not finite", R"(<svg viewBox="0 0 inf 20">)", std::nullopt},
};

TEST(SVGDimensions, TableOfCases) {
    for (const DimensionCase &c : cases) {
        // Adds the row's name to each failure reported in this round of the loop.
        SCOPED_TRACE(c.name);
        const auto result = parseSVGDimensions(QString::fromUtf8(c.text));
        // A mismatch here ends the whole test, so later rows do not run. Once it passes, both
        // optionals are filled or both are empty, so checking result alone is enough before
        // reading expected.
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result) {
            // Compares with a tolerance of a few units in the last place; a wrong width does not
            // stop the height from being checked.
            EXPECT_DOUBLE_EQ(result->width(), c.expected->width());
            EXPECT_DOUBLE_EQ(result->height(), c.expected->height());
        }
    }
}

} // namespace
