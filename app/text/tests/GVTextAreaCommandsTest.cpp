/*
 * Checks the editing commands and the sizing of GVTextArea by reading back its stored text, its
 * box and its undo stack. Area puts one text area into a test document and empties the stack, so a
 * later undo takes back what the test itself did. Some tests go through command, which wraps a
 * call in a change transaction and turns the event loop; others call the graphic directly. inFont
 * and twoRuns build the input and kerns reads kerning back. One test uses the glyph outline layout
 * manager by itself, without a text area.
 */
#include "../../../platform/ns/tests/TextTestSupport.h"

#include "bezier/KLBezierPath.h"
#include "cg/BitmapContext.h"
#include "filters/GVGradientConfig.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "ns/ParagraphStyle.h"
#include "text/GVTextArea.h"
#include "text/GVTextBezierNSLayoutManager.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using ns::testing::dejaVuSans;

namespace {

// Starts from the font alone, so the size a test scales or steps from is known, and then adds the
// further attributes. Without the second argument the dictionary holds just the font.
ns::AttributeDictionary inFont(const ns::Font &font,
                               std::initializer_list<std::pair<QString, QVariant>> more = {}) {
    ns::AttributeDictionary a{{ns::FontAttributeName, QVariant::fromValue(font)}};
    for (const auto &[k, v] : more)
        a.insert(k, v);
    return a;
}

// With no arguments this is an empty text in a 200 by 100 box, which the tests use to show that a
// command on no text leaves nothing to undo.
struct Area : AttachedGraphic<GVTextArea> {
    explicit Area(const ns::AttributedString &text = {}, QRectF box = QRectF(10, 10, 200, 100)) {
        registerGraphicClassesOnce();
        GVTextRegister();
        document->size = QSizeF(400, 300);
        graphic->setBounds(box);
        graphic->setContents(text);
        // The undo group opened by the setup closes when the loop turns, so this comes before the
        // stack is emptied.
        QCoreApplication::processEvents();
        undo().removeAllActions();
    }
    // One command as the shape layer runs it: inside a transaction of its own, in one user event
    // (the event's undo group closes when the event loop turns).
    template <class F> void command(F &&f) {
        graphic->beginChangeTransaction();
        f(*graphic);
        graphic->commitChangeTransaction();
        // Turning the loop after the commit closes this command's undo group. Two calls of command
        // are therefore two undo steps, which the kerning test relies on.
        QCoreApplication::processEvents();
    }
};

// Gives one number per run, in text order. A run without a kern reads as 0, so this cannot tell a
// missing kern from a kern of 0; the test for removal looks at the attribute itself.
std::vector<double> kerns(const ns::AttributedString &text) {
    std::vector<double> out;
    for (const auto &run : text.runs())
        out.push_back(run.attributes.value(ns::KernAttributeName).toDouble());
    return out;
}

// The colours differ so that the text stays in two runs: "ab " at 0 to 2 and "cd" at 3 and 4. A
// test that reads index 4 therefore looks at the second run.
ns::MutableAttributedString twoRuns(const ns::Font &font) {
    ns::MutableAttributedString s;
    s.appendAttributedString(
        ns::AttributedString("ab ", inFont(font, {{ns::ForegroundColorAttributeName, QColor(255, 0, 0)}})));
    s.appendAttributedString(
        ns::AttributedString("cd", inFont(font, {{ns::ForegroundColorAttributeName, QColor(0, 0, 255)}})));
    return s;
}

} // namespace

TEST(GVTextAreaCommands, KerningStepsAccumulatePerRunAndUndoAsOneStep) {
    Area a(twoRuns(dejaVuSans(12)));
    a.command([](GVTextArea &t) { t.stepKerningBy(-1); });
    // Neither run has a kern at first, so the step counts from 0 and both become -1. The next step
    // of -10 adds to that and gives -11.
    EXPECT_EQ(kerns(a.graphic->storedContents()), (std::vector<double>{-1, -1}));
    a.command([](GVTextArea &t) { t.stepKerningBy(-10); }); // with Shift
    EXPECT_EQ(kerns(a.graphic->storedContents()), (std::vector<double>{-11, -11}));
    // One undo takes the second step back in both runs and leaves the first step standing.
    a.undo().undo();
    EXPECT_EQ(kerns(a.graphic->storedContents()), (std::vector<double>{-1, -1}));
    a.command([](GVTextArea &t) { t.removeKerning(); });
    // The attribute has to be gone altogether, not merely set to 0.
    EXPECT_FALSE(a.graphic->storedContents().attribute(ns::KernAttributeName, 0).isValid());
    Area empty;
    empty.command([](GVTextArea &t) { t.stepKerningBy(1); });
    // The transaction is begun and committed here as well, but with no characters to change it
    // must not leave an undo step.
    EXPECT_FALSE(empty.undo().canUndo());
}

TEST(GVTextAreaCommands, LeadingStopsAtZeroAndBaselineSteps) {
    Area a(twoRuns(dejaVuSans(12)));
    a.command([](GVTextArea &t) { t.stepLeadingBy(2); });
    EXPECT_EQ(a.graphic->storedContents()
                  .attributeValue<ns::ParagraphStyle>(ns::ParagraphStyleAttributeName, 0)
                  .lineSpacing,
              2);
    // 2 - 10 would be -8; the spacing stops at 0 instead. It is read at index 4 this time, so the
    // second run is covered too.
    a.command([](GVTextArea &t) { t.stepLeadingBy(-10); });
    EXPECT_EQ(a.graphic->storedContents()
                  .attributeValue<ns::ParagraphStyle>(ns::ParagraphStyleAttributeName, 4)
                  .lineSpacing,
              0);
    a.command([](GVTextArea &t) { t.stepBaselineBy(1); });
    a.command([](GVTextArea &t) { t.stepBaselineBy(1); });
    // Two steps of 1 add up to 2, again read in the second run.
    EXPECT_EQ(a.graphic->storedContents().attribute(ns::BaselineOffsetAttributeName, 4).toDouble(), 2);
}

// The first word gets the first size, the last word the second size, and the words between them go
// up in equal steps.
TEST(GVTextAreaCommands, SizeRampsOverTheWords) {
    struct Case {
        const char *text;
        std::vector<double> sizes; // of each word's first character
    };
    // Four words have three gaps, so the step is (36 - 12) / 3 = 8 and the sizes are 12, 20, 28
    // and 36. A single word has no gap to divide by and takes the first size.
    const Case cases[] = {
        {"one two, three four", {12, 20, 28, 36}},
        {"single", {12}},
    };
    for (const Case &c : cases) {
        Area a(ns::AttributedString(c.text, inFont(dejaVuSans(10))));
        a.graphic->scaleFontSizeFrom(12, 36);
        const ns::TextStorage &text = a.graphic->storedContents();
        std::vector<double> sizes;
        const QString s = text.string();
        // A word starts at a letter with no letter before it. In the first text that is at 0, 4, 9
        // and 15, so the comma and the blanks are passed over.
        for (qsizetype i = 0; i < s.size(); ++i)
            if (s[i].isLetter() && (i == 0 || !s[i - 1].isLetter()))
                sizes.push_back(text.attributeValue<ns::Font>(ns::FontAttributeName, i).pointSize());
        EXPECT_EQ(sizes, c.sizes) << c.text;
        // The single word counts as a change as well, since its size goes from 10 to 12.
        EXPECT_TRUE(a.undo().canUndo()) << c.text;
    }
}

TEST(GVTextAreaCommands, FindAndReplaceIsLiteralAndCaseSensitive) {
    Area a(ns::AttributedString("cat Cat cat.", inFont(dejaVuSans(12))));
    a.graphic->replaceOccurrencesOfString("cat", "dog");
    EXPECT_EQ(a.graphic->plainText(), "dog Cat dog.");
    // Read as a pattern, "a." would match the "at" of "Cat". Read literally it does not occur in
    // "dog Cat dog.", so the text must stay as it is.
    a.graphic->replaceOccurrencesOfString("a.", "x");
    EXPECT_EQ(a.graphic->plainText(), "dog Cat dog.");
    // One undo brings back both words that the first call replaced.
    a.undo().undo();
    EXPECT_EQ(a.graphic->plainText(), "cat Cat cat.");
}

TEST(GVTextAreaCommands, AutomationStringsInPlainMarkdownAndHTML) {
    const ns::Font font = dejaVuSans(17);
    ns::ParagraphStyle centred;
    centred.alignment = ns::TextAlignment::Center;
    const ns::AttributedString start(
        "old", inFont(font, {{ns::ParagraphStyleAttributeName, QVariant::fromValue(centred)}}));
    const QString markdown = "Some *slanted* words";

    // Three areas begin with the same font and centring, so the differences afterwards come only
    // from how the string was handed over.
    Area prefixed(start), formatted(start), plain(start);
    prefixed.graphic->replaceTextWithAutomationString(":markdown:" + markdown, QString());
    formatted.graphic->replaceTextWithAutomationString(markdown, "markdown");
    plain.graphic->replaceTextWithAutomationString(markdown, QString());
    EXPECT_EQ(prefixed.graphic->plainText(), "Some slanted words");
    // The prefix in the string and the format given as an argument are two ways to the same
    // result, compared here with all attributes.
    EXPECT_EQ(prefixed.graphic->storedContents().snapshot(), formatted.graphic->storedContents().snapshot());
    // Index 6 lies inside "slanted", the word between the asterisks. Even there the area's former
    // font and its centring are expected.
    EXPECT_EQ(prefixed.graphic->storedContents().attributeValue<ns::Font>(ns::FontAttributeName, 6), font);
    EXPECT_EQ(prefixed.graphic->storedContents()
                  .attributeValue<ns::ParagraphStyle>(ns::ParagraphStyleAttributeName, 6)
                  .alignment,
              ns::TextAlignment::Center);
    // With neither prefix nor format nothing is interpreted, and the asterisks stay in the text.
    EXPECT_EQ(plain.graphic->plainText(), markdown);
    EXPECT_EQ(plain.graphic->storedContents().attributeValue<ns::Font>(ns::FontAttributeName, 0), font);

    Area html(start), broken(start);
    html.graphic->replaceTextWithAutomationString(":html:<b>bold</b> text", QString());
    EXPECT_EQ(html.graphic->plainText(), "bold text");
    EXPECT_TRUE(html.graphic->storedContents().attributeValue<ns::Font>(ns::FontAttributeName, 0).traits() &
                ns::BoldFontMask);
    // The markup here holds only an image. The area then shows the markup itself as its text,
    // without the prefix, rather than becoming empty.
    broken.graphic->replaceTextWithAutomationString(":html:<img src='x.png'>", QString());
    EXPECT_EQ(broken.graphic->plainText(), "<img src='x.png'>");
}

TEST(GVTextAreaCommands, RangeReplacementUndoes) {
    Area a(ns::AttributedString("hello world", inFont(dejaVuSans(12))));
    // Five characters make way for six in another size, so the undo has to restore the length as
    // well as the font of the first word.
    a.graphic->klReplaceCharactersInRange(ns::makeRange(0, 5),
                                          ns::AttributedString("HOWDY!", inFont(dejaVuSans(20))));
    EXPECT_EQ(a.graphic->plainText(), "HOWDY! world");
    a.undo().undo();
    EXPECT_EQ(a.graphic->plainText(), "hello world");
    EXPECT_EQ(a.graphic->storedContents().attributeValue<ns::Font>(ns::FontAttributeName, 0).pointSize(), 12);
}

TEST(GVTextAreaCommands, OutlinesFollowTheBoxAndItsRotation) {
    Area a(ns::AttributedString("Hi", inFont(dejaVuSans(40))), QRectF(50, 60, 200, 80));
    const auto outline = a.graphic->textOutlineBezierPath();
    ASSERT_TRUE(outline);
    const QRectF b = outline->bounds();
    // The box spans x from 50 to 250. The left side is allowed one point of play for the edge of
    // the "H".
    EXPECT_GE(b.left(), 49);
    EXPECT_LE(b.right(), 250);
    EXPECT_NEAR(b.bottom(), 140, 15); // near the top of the box (y up)
    EXPECT_GT(b.width(), b.height() * 0.8);
    // A quarter turn swaps width and height, so the outline must now be higher than it is wide.
    a.graphic->setAngle(90);
    const auto turned = a.graphic->textOutlineBezierPath();
    ASSERT_TRUE(turned);
    EXPECT_GT(turned->bounds().height(), turned->bounds().width());
    Area empty;
    // Without text there is no path at all, and a caller has to test the result before using it.
    EXPECT_FALSE(empty.graphic->textOutlineBezierPath());
}

TEST(GVTextAreaCommands, GlyphOutlineLayoutManagerKeepsOrderBlanksAndDoublesWhenDrawnTwice) {
    ns::MutableAttributedString text;
    text.appendAttributedString(ns::AttributedString("ab", inFont(dejaVuSans(20))));
    // The second run has another font and begins with the blank, so the order is checked across a
    // change of run as well as within one.
    text.appendAttributedString(ns::AttributedString(" c", inFont(ns::testing::dejaVuSansBold(30))));
    GVTextBezierNSLayoutManager lm;
    auto container = std::make_shared<ns::TextContainer>(QSizeF(500, 500));
    lm.addTextContainer(container);
    lm.setAttributedString(text);
    // Eight by eight pixels are enough, because the target is only there to show that nothing is
    // painted in it.
    auto target = cg::BitmapContext::create(nullptr, 8, 8, 8, 0, cg::ColorSpace::sRGB(),
                                            cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big);
    lm.drawGlyphsForGlyphRange(ns::makeRange(0, 4), QPointF(0, 0), *target);
    const auto glyphs = lm.glyphsGenerated();
    // The size is asserted before the entries are indexed below.
    ASSERT_EQ(glyphs.size(), 4u);
    // Run order and glyph order: x grows; the blank's entry holds only its move.
    auto start = [](const cg::Path &p) {
        // An element can carry up to three points, as a cubic curve does. Element 0 is the move a
        // glyph begins with, and only its one point is used.
        QPointF points[3];
        p.elementAtIndex(0, points);
        return points[0];
    };
    for (size_t i = 1; i < glyphs.size(); ++i)
        EXPECT_GT(start(glyphs[i]).x(), start(glyphs[i - 1]).x());
    EXPECT_EQ(glyphs[2].elementCount(), 1);
    EXPECT_GT(glyphs[3].elementCount(), 1);
    // Upright in y-down coordinates: "b" rises above its baseline (smaller y).
    EXPECT_LT(glyphs[1].bounds().top(), start(glyphs[1]).y() - 10);
    const uint64_t once = lm.bezierPath()->elementCount();
    // Drawing again adds to what was gathered before instead of starting over: 4 glyphs become 8,
    // and the joined path doubles its elements. Someone who wants a single set must draw once.
    lm.drawGlyphsForGlyphRange(ns::makeRange(0, 4), QPointF(0, 0), *target);
    EXPECT_EQ(lm.glyphsGenerated().size(), 8u);
    EXPECT_EQ(lm.bezierPath()->elementCount(), 2 * once);
    // It never draws.
    for (size_t i = 0; i < target->bytesPerRow() * 8; ++i)
        EXPECT_EQ(target->constData()[i], 0);
}

TEST(GVTextAreaSizing, RescalingByUnusableFactorsChangesNothing) {
    Area a(twoRuns(dejaVuSans(12)));
    const ns::AttributedString before = a.graphic->storedContents().snapshot();
    // Factors of zero, below zero, infinite or not a number would give useless font sizes. They
    // are refused before anything in the text is touched, so the whole snapshot still compares
    // equal.
    for (double s : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        a.graphic->resizeTextStorage(a.graphic->storedContents(), s, false);
        EXPECT_EQ(a.graphic->storedContents().snapshot(), before) << s;
    }
    // The same call with a usable factor does change the text, 12 * 2 = 24, which shows that the
    // loop above tested the factor and nothing else.
    a.graphic->resizeTextStorage(a.graphic->storedContents(), 2, false);
    EXPECT_EQ(a.graphic->storedContents().attributeValue<ns::Font>(ns::FontAttributeName, 0).pointSize(), 24);
}

TEST(GVTextAreaSizing, ARunWithoutAFontStillScalesItsOtherValues) {
    ns::MutableAttributedString text;
    ns::ParagraphStyle style;
    style.lineSpacing = 3;
    // This run fills indexes 0 to 6, so index 0 below reads the run without a font and index 8 the
    // one with a font.
    text.appendAttributedString(
        ns::AttributedString("no font", {{ns::KernAttributeName, 1.0},
                                         {ns::ParagraphStyleAttributeName, QVariant::fromValue(style)}}));
    text.appendAttributedString(
        ns::AttributedString(" font", inFont(dejaVuSans(10), {{ns::BaselineOffsetAttributeName, 2.0}})));
    Area a(text);
    // By the factor 3 the kern goes from 1 to 3, the line spacing from 3 to 9, the size from 10 to
    // 30 and the baseline offset from 2 to 6.
    a.graphic->resizeTextStorage(a.graphic->storedContents(), 3, false);
    const ns::TextStorage &t = a.graphic->storedContents();
    EXPECT_EQ(t.attribute(ns::KernAttributeName, 0).toDouble(), 3);
    EXPECT_EQ(t.attributeValue<ns::ParagraphStyle>(ns::ParagraphStyleAttributeName, 0).lineSpacing, 9);
    EXPECT_EQ(t.attributeValue<ns::Font>(ns::FontAttributeName, 8).pointSize(), 30);
    EXPECT_EQ(t.attribute(ns::BaselineOffsetAttributeName, 8).toDouble(), 6);
    // Rescaling must not give the first run a font it did not have.
    EXPECT_FALSE(t.attribute(ns::FontAttributeName, 0).isValid());
}

TEST(GVTextAreaSizing, ShrinkingThroughTheTransformBoxLeavesSlackUnlessCentred) {
    struct Case {
        const char *name;
        ns::TextAlignment alignment;
        double factor;
        double slack;
    };
    // The slack is added to the scaled width. Left-aligned text at a half expects 100 + 2 = 102
    // and at a tenth 20 + 8 = 28, while centred text expects exactly 100.
    const Case cases[] = {
        {"left, half", ns::TextAlignment::Left, 0.5, 2},
        {"centred, half", ns::TextAlignment::Center, 0.5, 0},
        {"left, a tenth", ns::TextAlignment::Left, 0.1, 8},
    };
    for (const Case &c : cases) {
        ns::ParagraphStyle style;
        style.alignment = c.alignment;
        Area a(ns::AttributedString("text", inFont(dejaVuSans(20), {{ns::ParagraphStyleAttributeName,
                                                                     QVariant::fromValue(style)}})),
               QRectF(0, 0, 200, 100));
        a.graphic->beginChangeTransaction();
        a.graphic->applyTransform(QTransform::fromScale(c.factor, c.factor), {});
        a.graphic->commitChangeTransaction();
        EXPECT_NEAR(a.graphic->bounds().width(), std::round(200 * c.factor) + c.slack, 1.01) << c.name;
        // The slack belongs to the box alone. The font follows the bare factor, 20 * 0.5 = 10 or
        // 20 * 0.1 = 2.
        EXPECT_NEAR(
            a.graphic->storedContents().attributeValue<ns::Font>(ns::FontAttributeName, 0).pointSize(),
            20 * c.factor, 1e-9)
            << c.name;
    }
}

TEST(GVTextAreaSizing, ScalingADocumentScalesTextByTheHorizontalFactor) {
    Area a(ns::AttributedString("text", inFont(dejaVuSans(10))), QRectF(10, 10, 100, 40));
    // The font can follow only one of the two factors, and it takes the horizontal one: 10 * 2 =
    // 20. The height follows it too, 40 * 2 = 80 and not 120, so the box keeps matching its text.
    a.graphic->scaleXBy(2, 3);
    EXPECT_EQ(a.graphic->storedContents().attributeValue<ns::Font>(ns::FontAttributeName, 0).pointSize(), 20);
    EXPECT_NEAR(a.graphic->bounds().height(), 80, 1e-9);
    EXPECT_GE(a.graphic->bounds().width(), 200);
    a.undo().undo();
    EXPECT_EQ(a.graphic->storedContents().attributeValue<ns::Font>(ns::FontAttributeName, 0).pointSize(), 10);
}

TEST(GVTextAreaSizing, FontChangesResizeABoxThatFollowsItsText) {
    for (bool keepsWidth : {false, true}) {
        Area a(ns::AttributedString("grow", inFont(dejaVuSans(12))), QRectF(10, 100, 60, 20));
        a.graphic->setKeepBoundsWhenEditing(keepsWidth);
        // This has to come before the edit, and what it returns has to be handed to fontDidChange
        // after it. The edit between them goes straight to the storage.
        const QVariantMap info = a.graphic->fontWillChange();
        a.graphic->storedContents().addAttribute(ns::FontAttributeName, QVariant::fromValue(dejaVuSans(24)),
                                                 ns::makeRange(0, 4));
        a.graphic->fontDidChange(info);
        const QRectF b = a.graphic->bounds();
        if (keepsWidth) {
            EXPECT_EQ(b, QRectF(10, 100, 60, 20));
        } else {
            // The size doubles from 12 to 24, so a box of 60 by 20 must reach at least 120 by 40.
            // With y up it grows downwards: its upper edge stays at 100 + 20 = 120 while y falls.
            EXPECT_GE(b.width(), 120);
            EXPECT_GE(b.height(), 40);
            EXPECT_NEAR(b.y() + b.height(), 120, 1e-9); // the top-left corner stays
            EXPECT_EQ(b.x(), 10);
        }
    }
}

TEST(GVTextAreaSizing, AKnobResizeFixesTheWidthAndShiftKeepsTheTextFitting) {
    Area a(ns::AttributedString("fit me", inFont(dejaVuSans(20))), QRectF(10, 10, 100, 60));
    // The box is first shrunk to the text, so that dragging the knob inwards leaves too little
    // room unless the text shrinks with it.
    a.graphic->makeNaturalSize();
    ASSERT_TRUE(a.graphic->textFitsInSize(a.graphic->bounds().size()));
    const QRectF start = a.graphic->bounds();
    a.graphic->beginChangeTransaction();
    GVGraphic::Modifiers shift;
    shift.shift = true;
    // The right-middle knob dragged in and out.
    const int knob = 5;
    // The offsets count from the right edge at the start, not from the step before. The text must
    // fit after the inward and the outward steps alike.
    for (double dx : {-10.0, -25.0, 15.0, 40.0}) {
        a.graphic->resizeByMovingKnob(knob, QPointF(start.right() + dx, start.center().y()), shift);
        EXPECT_TRUE(a.graphic->textFitsInSize(a.graphic->bounds().size())) << dx;
    }
    // Releasing Shift ends the record; the next Shift step measures again.
    a.graphic->resizeByMovingKnob(knob, QPointF(start.right() + 30, start.center().y()),
                                  GVGraphic::Modifiers{});
    EXPECT_FALSE(a.graphic->resizeStartContents());
    a.graphic->resizeByMovingKnob(knob, QPointF(start.right() + 20, start.center().y()), shift);
    EXPECT_TRUE(a.graphic->resizeStartContents());
    a.graphic->commitChangeTransaction();
    // A width set by hand is to be kept, so later typing must not resize the box.
    EXPECT_TRUE(a.graphic->keepBoundsWhenEditing());
}

TEST(GVTextAreaSizing, RotatingKeepsTheGradientDirection) {
    Area a(ns::AttributedString("grad", inFont(dejaVuSans(20))));
    auto gradient = std::make_shared<GVGradientConfig>();
    gradient->setStartPoint(QPointF(0, 0));
    gradient->setEndPoint(QPointF(100, 0));
    a.graphic->setGradientConfig(gradient);
    a.graphic->beginChangeTransaction();
    // Turning the stored points along with the graphic would slant the line from (0, 0) to (100,
    // 0). They must come out unchanged.
    a.graphic->rotateAroundPoint(a.graphic->bounds().center(), 45);
    a.graphic->commitChangeTransaction();
    ASSERT_TRUE(a.graphic->gradientConfig());
    EXPECT_EQ(a.graphic->gradientConfig()->startPoint(), QPointF(0, 0));
    EXPECT_EQ(a.graphic->gradientConfig()->endPoint(), QPointF(100, 0));
}

TEST(GVTextAreaSizing, WrappedLinesAndWideningToACountOfLines) {
    const ns::Font font = dejaVuSans(20);
    // Sixty points hold about one of these words at size 20, so the text starts with at least four
    // lines.
    Area a(ns::AttributedString("one two three four five six", inFont(font)), QRectF(10, 10, 60, 200));
    const unsigned lines = a.graphic->countOfWrappedLines();
    EXPECT_GE(lines, 4u);
    a.graphic->widdenToFitCountOfLines(2);
    EXPECT_LE(a.graphic->countOfWrappedLines(), 2u);
    EXPECT_GT(a.graphic->bounds().width(), 60);
    EXPECT_TRUE(a.undo().canUndo());
    // Already within the count: nothing changes.
    const QRectF now = a.graphic->bounds();
    // The text already has two lines at most, so a limit of ten must not narrow the box again.
    a.graphic->widdenToFitCountOfLines(10);
    EXPECT_EQ(a.graphic->bounds(), now);
    Area empty;
    empty.graphic->widdenToFitCountOfLines(1);
    EXPECT_FALSE(empty.undo().canUndo());
}

TEST(GVTextAreaSizing, NaturalSizeWithoutABoxWidthDoesNotWrap) {
    const ns::Font font = dejaVuSans(20);
    Area wrapped(ns::AttributedString("one two three four", inFont(font)), QRectF(0, 0, 60, 20));
    // A box half a point wide counts as having no width, so this text is measured without
    // wrapping, while the box of 60 above does wrap.
    Area unlimited(ns::AttributedString("one two three four", inFont(font)), QRectF(0, 0, 0.5, 20));
    const QSizeF w = wrapped.graphic->naturalSize(), u = unlimited.graphic->naturalSize();
    // The descender is negative, so subtracting it adds its depth. The sum is the height of one
    // line, rounded up as the natural size is.
    const double line = std::ceil(font.ascender() - font.descender() + font.leading());
    EXPECT_EQ(u.height(), line);
    EXPECT_GT(w.height(), 2 * line - 1);
    EXPECT_GT(u.width(), w.width());
    EXPECT_TRUE(unlimited.graphic->textFitsInSize(u));
}
