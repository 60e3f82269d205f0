/*
 * Checks how a layout manager breaks styled text into lines, places them in containers and keeps
 * that geometry current. Most tests wire one storage, one manager and one container together,
 * query the manager for rectangles, ranges or glyph positions, and compare the answers with values
 * worked out from the font's own metrics. Text edits go through the storage and size changes
 * through the container, and the next query has to show the new layout. Glyph and character
 * indices are used interchangeably, so the sample texts must give one glyph per character.
 */
#include "TextTestSupport.h"

#include "ns/LayoutManager.h"
#include "ns/TextStorage.h"

#include <QColor>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

using namespace ns;
using ns::testing::dejaVuSans;

namespace {

// A storage with one layout manager and one container of the size, padding 0 unless given.
struct Layout {
    TextStorage storage;
    LayoutManager manager;
    TextContainerRef container;
    explicit Layout(const AttributedString &text, QSizeF size = QSizeF(1000, 1000), double padding = 0)
        : storage(text), container(std::make_shared<TextContainer>(size)) {
        // With a padding of 0, expected x values start at the container's edge; a test that passes
        // a padding has to add it on both sides.
        container->setLineFragmentPadding(padding);
        manager.addTextContainer(container);
        // The storage receives the address of a member, so a Layout has to stay in place for as
        // long as it is in use.
        storage.addLayoutManager(&manager);
    }
    // Counts the fragments enumerated for the whole current text. The length is read on each call,
    // so the count follows edits. The extra line after a final newline is not enumerated and so is
    // not counted.
    int lineCount() {
        int n = 0;
        manager.enumerateLineFragmentsForGlyphRange(
            makeRange(0, storage.length()), [&](QRectF, QRectF, TextContainer *, Range, bool *) { ++n; });
        return n;
    }
    // Ranges come back in enumeration order and include the space or newline that ends a line, so
    // for fully laid text they join up without gaps.
    std::vector<Range> lineRanges() {
        std::vector<Range> ranges;
        manager.enumerateLineFragmentsForGlyphRange(
            makeRange(0, storage.length()),
            [&](QRectF, QRectF, TextContainer *, Range r, bool *) { ranges.push_back(r); });
        return ranges;
    }
};

AttributeDictionary inFont(const Font &font, const ParagraphStyle &style = {}) {
    return {{FontAttributeName, QVariant::fromValue(font)},
            {ParagraphStyleAttributeName, QVariant::fromValue(style)}};
}

// The descender is negative, being below the baseline, so subtracting it adds its depth to the
// height.
double lineHeightOf(const Font &f) {
    return f.ascender() - f.descender() + f.leading();
}

} // namespace

TEST(LayoutManager, OneLineTakesTheFontsUnroundedHeightAndThePadding) {
    const Font font = dejaVuSans(24);
    Layout layout(AttributedString("Hello", inFont(font)), QSizeF(1000, 1000), 5);
    EXPECT_EQ(layout.manager.glyphRangeForTextContainer(layout.container.get()), makeRange(0, 5));
    const QRectF used = layout.manager.usedRectForTextContainer(layout.container.get());
    EXPECT_NEAR(used.height(), lineHeightOf(font), 1e-9);
    EXPECT_NEAR(used.left(), 0, 1e-9);
    // The expected width is the plain sum of the glyph advances plus the padding of 5 on both
    // sides, hence the 10. The tolerance is wider than for the height because advances are summed.
    double advances = 0;
    for (QChar c : QStringLiteral("Hello"))
        advances += font.advanceForGlyph(font.glyphForCharacter(c.unicode()));
    EXPECT_NEAR(used.width(), advances + 10, 0.05);
    Range lineRange;
    const QRectF line = layout.manager.lineFragmentRectForGlyphAtIndex(2, &lineRange);
    EXPECT_EQ(lineRange, makeRange(0, 5));
    // The line rectangle spans the full container width, whereas the used rectangle checked above
    // shrinks to the text and its padding.
    EXPECT_EQ(line.width(), 1000);
    EXPECT_NEAR(layout.manager.locationForGlyphAtIndex(0).x(), 5, 1e-6);
    EXPECT_NEAR(layout.manager.locationForGlyphAtIndex(0).y(), font.ascender(), 1e-9);
    EXPECT_EQ(layout.manager.firstUnlaidCharacterIndex(), 5);
}

TEST(LayoutManager, WrapsWordsAndBreaksWordsLongerThanALine) {
    const Font font = dejaVuSans(20);
    const double w = font.advanceForGlyph(font.glyphForCharacter(U'm'));
    {
        // Two words of three m's in a line two and a half words wide: one word a line.
        Layout layout(AttributedString("mmm mmm mmm", inFont(font)), QSizeF(w * 5, 1000));
        // A second word would need six m's and a space, more than the five available. The space
        // stays with the word before it, which gives lengths 4, 4 and 3.
        EXPECT_EQ(layout.lineRanges(),
                  (std::vector<Range>{makeRange(0, 4), makeRange(4, 4), makeRange(8, 3)}));
    }
    {
        // With no space to break at, the word is split where the line is full: 4.5 m's hold four,
        // so ten m's become 4 + 4 + 2.
        Layout layout(AttributedString("mmmmmmmmmm", inFont(font)), QSizeF(w * 4.5, 1000));
        EXPECT_EQ(layout.lineCount(), 3);
    }
    {
        Layout layout(AttributedString("mmm mmm", inFont(font)), QSizeF(w * 5.5, 1000));
        layout.container->setLineBreakMode(LineBreakMode::CharWrapping);
        // "mmm mm" (five m and a space) fits 5.5 m; the last m goes to the next line.
        EXPECT_EQ(layout.lineRanges(), (std::vector<Range>{makeRange(0, 6), makeRange(6, 1)}));
    }
}

// "one" and "two" are separate paragraphs, and index 4 is the "t" after the newline, so the second
// rectangle shows the effect of both line and paragraph spacing.
TEST(LayoutManager, ParagraphStyleBoundsLineHeightsAndAddsSpacing) {
    const Font font = dejaVuSans(24);
    const double natural = lineHeightOf(font);
    struct Case {
        const char *name;
        ParagraphStyle style;
        double firstLineHeight;
        double secondLineTop;
    };
    ParagraphStyle tall, shortStyle, spaced, paragraphs;
    tall.minimumLineHeight = 40;
    shortStyle.maximumLineHeight = 10;
    spaced.lineSpacing = 3;
    // The gap between the paragraphs is 7 + 2 = 9. The spacing before does not apply at the top of
    // the container; if it did, the second line would start another 2 lower.
    paragraphs.paragraphSpacing = 7;
    paragraphs.paragraphSpacingBefore = 2;
    const Case cases[] = {
        {"natural", {}, natural, natural},
        {"minimum above the font", tall, 40, 40},
        {"maximum below the font", shortStyle, 10, 10},
        {"line spacing", spaced, natural, natural + 3},
        {"paragraph spacing after and before", paragraphs, natural, natural + 7 + 2},
    };
    for (const Case &c : cases) {
        Layout layout(AttributedString("one\ntwo", inFont(font, c.style)));
        // The used rectangle leaves spacing out: with a line spacing of 3 the first line keeps its
        // natural height and just the second line's top moves.
        const QRectF first = layout.manager.lineFragmentUsedRectForGlyphAtIndex(0);
        const QRectF second = layout.manager.lineFragmentUsedRectForGlyphAtIndex(4);
        EXPECT_NEAR(first.height(), c.firstLineHeight, 1e-9) << c.name;
        EXPECT_NEAR(second.top(), c.secondLineTop, 1e-9) << c.name;
        // The baseline sits the descender above the line's bottom.
        EXPECT_NEAR(layout.manager.baselineOffsetForGlyphAtIndex(0), c.firstLineHeight + font.descender(),
                    1e-9)
            << c.name;
    }
}

// The container is 200 wide with a padding of 10 on both sides, which leaves 180 for text between
// x = 10 and x = 190. The expected x is that of the first glyph.
TEST(LayoutManager, AlignmentAndIndentsPlaceTheLines) {
    const Font font = dejaVuSans(20);
    const double textWidth = font.advanceForGlyph(font.glyphForCharacter(U'x')) * 2;
    struct Case {
        const char *name;
        TextAlignment alignment;
        double head, firstHead, tail;
        double expectedX;
    };
    // A negative tail indent counts back from the right: 200 - 20 - 10 puts the text's right edge
    // at 170. A positive one counts from the container's left edge and the padding still comes
    // off, so 100 gives a right edge at 90. A first-line indent of 30 adds to the padding and
    // gives 40.
    const Case cases[] = {
        {"left", TextAlignment::Left, 0, 0, 0, 10},
        {"natural is left here", TextAlignment::Natural, 0, 0, 0, 10},
        {"right", TextAlignment::Right, 0, 0, 0, 200 - 10 - textWidth},
        {"centre", TextAlignment::Center, 0, 0, 0, 10 + (180 - textWidth) / 2},
        {"first-line head indent", TextAlignment::Left, 0, 30, 0, 40},
        {"right with a tail indent from the right", TextAlignment::Right, 0, 0, -20, 200 - 30 - textWidth},
        {"right with a tail indent from the left", TextAlignment::Right, 0, 0, 100, 100 - 10 - textWidth},
    };
    for (const Case &c : cases) {
        ParagraphStyle style;
        style.alignment = c.alignment;
        style.headIndent = c.head;
        style.firstLineHeadIndent = c.firstHead;
        style.tailIndent = c.tail;
        Layout layout(AttributedString("xx", inFont(font, style)), QSizeF(200, 100), 10);
        EXPECT_NEAR(layout.manager.locationForGlyphAtIndex(0).x(), c.expectedX, 0.01) << c.name;
    }
}

TEST(LayoutManager, JustifiedLinesFillTheWidthExceptTheLast) {
    const Font font = dejaVuSans(20);
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    Layout layout(AttributedString("aa bb cc dd ee ff gg hh ii jj", inFont(font, style)), QSizeF(150, 500));
    const auto lines = layout.lineRanges();
    // Two lines are needed, or the first line would also be the last and would not be stretched.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NEAR(layout.manager.lineFragmentUsedRectForGlyphAtIndex(0).width(), 150, 0.01);
    // The last line keeps its natural width; 149 leaves a clear margin below the 150 that a
    // stretched line would reach.
    EXPECT_LT(layout.manager.lineFragmentUsedRectForGlyphAtIndex(qsizetype(lines.back().location)).width(),
              149);
}

TEST(LayoutManager, KernAddsAfterEachGlyphAndBaselineOffsetsGrowTheLine) {
    const Font font = dejaVuSans(20);
    Layout plain(AttributedString("abcd", inFont(font)));
    AttributeDictionary kerned = inFont(font);
    kerned.insert(KernAttributeName, 3.0);
    Layout wide(AttributedString("abcd", kerned));
    const double plainWidth = plain.manager.usedRectForTextContainer(plain.container.get()).width();
    const double wideWidth = wide.manager.usedRectForTextContainer(wide.container.get()).width();
    // Kerning also follows the last glyph, so four glyphs add 12 rather than 9. Glyph 2 has two
    // kerned glyphs before it and moves by 6.
    EXPECT_NEAR(wideWidth - plainWidth, 4 * 3.0, 0.05);
    EXPECT_NEAR(wide.manager.locationForGlyphAtIndex(2).x() - plain.manager.locationForGlyphAtIndex(2).x(), 6,
                0.05);

    // A shift in either direction makes the line taller by its size: 5 up adds 5, and 4 down adds
    // 4.
    AttributeDictionary raised = inFont(font);
    raised.insert(BaselineOffsetAttributeName, 5.0);
    Layout up(AttributedString("ab", raised));
    EXPECT_NEAR(up.manager.usedRectForTextContainer(up.container.get()).height(), lineHeightOf(font) + 5,
                1e-9);
    raised.insert(BaselineOffsetAttributeName, -4.0);
    Layout down(AttributedString("ab", raised));
    EXPECT_NEAR(down.manager.usedRectForTextContainer(down.container.get()).height(), lineHeightOf(font) + 4,
                1e-9);
}

TEST(LayoutManager, LinesThatDoNotFitStayUnlaidOrGoToTheNextContainer) {
    const Font font = dejaVuSans(20);
    const double h = lineHeightOf(font);
    // Two and a half line heights hold two whole lines. "one\ntwo\n" is 8 characters, so layout
    // stops at index 8, the start of "three".
    Layout layout(AttributedString("one\ntwo\nthree", inFont(font)), QSizeF(500, h * 2.5));
    EXPECT_EQ(layout.manager.glyphRangeForTextContainer(layout.container.get()), makeRange(0, 8));
    EXPECT_EQ(layout.manager.firstUnlaidCharacterIndex(), 8);
    auto second = std::make_shared<TextContainer>(QSizeF(500, 500));
    // The container is added after a layout has already run out of room, so the manager has to
    // carry on with the remaining 5 characters and reach the text's end at 13.
    layout.manager.addTextContainer(second);
    EXPECT_EQ(layout.manager.glyphRangeForTextContainer(second.get()), makeRange(8, 5));
    EXPECT_EQ(layout.manager.textContainerForGlyphAtIndex(9), second.get());
    EXPECT_EQ(layout.manager.firstUnlaidCharacterIndex(), 13);
    // A container too small for any line lays out nothing.
    Layout tiny(AttributedString("x", inFont(font)), QSizeF(500, h / 2));
    EXPECT_EQ(tiny.manager.glyphRangeForTextContainer(tiny.container.get()).length, 0u);
    EXPECT_EQ(tiny.manager.firstUnlaidCharacterIndex(), 0);
}

// The extra line holds no characters: it is missing from the enumeration but has a rectangle of
// its own and counts towards the used height, giving two line heights for "one\n".
TEST(LayoutManager, AFinalNewlineAndAnEmptyTextHaveAnExtraLine) {
    const Font font = dejaVuSans(20);
    Layout layout(AttributedString("one\n", inFont(font)), QSizeF(500, 500), 5);
    EXPECT_EQ(layout.lineCount(), 1);
    EXPECT_NEAR(layout.manager.extraLineFragmentRect().top(), lineHeightOf(font), 1e-9);
    EXPECT_NEAR(layout.manager.usedRectForTextContainer(layout.container.get()).height(),
                2 * lineHeightOf(font), 1e-9);
    Layout empty(AttributedString(), QSizeF(500, 500), 5);
    EXPECT_EQ(empty.lineCount(), 0);
    EXPECT_FALSE(empty.manager.extraLineFragmentRect().isEmpty());
    EXPECT_EQ(empty.manager.glyphRangeForTextContainer(empty.container.get()), makeRange(0, 0));
}

// Each count makes the manager lay out before the next change, so the later counts show that an
// existing layout is replaced after a text edit, an attribute edit and a container resize.
TEST(LayoutManager, StaysAttachedAndLaysOutAgainAfterEdits) {
    const Font font = dejaVuSans(20);
    Layout layout(AttributedString("short", inFont(font)), QSizeF(120, 500));
    EXPECT_EQ(layout.lineCount(), 1);
    layout.storage.replaceCharactersInRange(makeRange(5, 0), " and now a much longer text");
    EXPECT_GT(layout.lineCount(), 2);
    EXPECT_EQ(layout.manager.textStorage(), &layout.storage);
    layout.storage.addAttribute(FontAttributeName, QVariant::fromValue(font.fontWithSize(5)),
                                makeRange(0, layout.storage.length()));
    EXPECT_EQ(layout.lineCount(), 1);
    layout.container->setSize(QSizeF(20, 500));
    EXPECT_GT(layout.lineCount(), 2);
}

TEST(LayoutManager, TemporaryAttributesFollowTheCharacters) {
    const Font font = dejaVuSans(20);
    Layout layout(AttributedString("abcdef", inFont(font)));
    layout.manager.addTemporaryAttribute(ForegroundColorAttributeName, QColor(Qt::red), makeRange(2, 2));
    // Two characters inserted at the front move the red range from 2..3 to 4..5, and index 2 now
    // holds the unmarked "a".
    layout.storage.replaceCharactersInRange(makeRange(0, 0), "XY");
    Range effective;
    EXPECT_EQ(
        layout.manager.temporaryAttributesAtCharacterIndex(4, &effective).value(ForegroundColorAttributeName),
        QColor(Qt::red));
    EXPECT_EQ(effective, makeRange(4, 2));
    EXPECT_TRUE(layout.manager.temporaryAttributesAtCharacterIndex(2).isEmpty());
    layout.manager.removeTemporaryAttribute(ForegroundColorAttributeName, makeRange(0, 8));
    EXPECT_TRUE(layout.manager.temporaryAttributesAtCharacterIndex(4).isEmpty());
}

TEST(LayoutManager, RectanglesPointsAndInkOfCharacters) {
    const Font font = dejaVuSans(20);
    const double w = font.advanceForGlyph(font.glyphForCharacter(U'm'));
    Layout layout(AttributedString("mmm mmm", inFont(font)), QSizeF(w * 4.5, 500));
    // The range covers characters 1 to 5 and crosses the break after "mmm ". The first rectangle
    // starts one m in, and the second covers characters 4 and 5, two m's from the left edge.
    const auto rects =
        layout.manager.rectArrayForCharacterRange(makeRange(1, 5), makeRange(1, 5), layout.container.get());
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[0].left(), w, 0.01);
    EXPECT_NEAR(rects[1].left(), 0, 0.01);
    EXPECT_NEAR(rects[1].width(), 2 * w, 0.01);
    EXPECT_NEAR(rects[1].top(), lineHeightOf(font), 1e-9);
    double fraction = 0;
    // A point 1.25 m's in lies a quarter of the way through character 1, which gives the fraction
    // 0.25.
    EXPECT_EQ(layout.manager.characterIndexForPoint(QPointF(w * 1.25, 5), layout.container.get(), &fraction),
              1);
    EXPECT_NEAR(fraction, 0.25, 0.01);
    EXPECT_EQ(layout.manager.characterIndexForPoint(QPointF(w * 0.5, lineHeightOf(font) + 3),
                                                    layout.container.get()),
              4);
    const QRectF ink = layout.manager.boundingRectForGlyphRange(makeRange(0, 3), layout.container.get());
    // Ink bounds follow the drawn shapes, not the line box: an "m" is lower than the ascender and
    // narrower than its advance.
    EXPECT_GT(ink.top(), 0);
    EXPECT_NEAR(ink.bottom(), font.ascender(), 0.5); // "m" sits on the baseline
    EXPECT_LT(ink.width(), 3 * w);
    EXPECT_EQ(layout.manager.lineInkBoundsForTextContainer(layout.container.get()).size(), 2u);
}

TEST(LayoutManager, RunsWithoutAFontTakeTheDefaultTextFont) {
    Layout layout(AttributedString("plain"));
    const Font fallback = defaultTextFont();
    // A null font ends the test here, before its metrics serve as expected values.
    ASSERT_FALSE(fallback.isNull());
    EXPECT_EQ(fallback.pointSize(), 12);
    EXPECT_NEAR(layout.manager.usedRectForTextContainer(layout.container.get()).height(),
                lineHeightOf(fallback), 1e-9);
}

TEST(LayoutManager, AfterAnEditEveryLineIsWhereAFreshLayoutPutsIt) {
    // Paragraphs the edit leaves alone keep their lines from the last layout (moved with the text);
    // each case must lay out exactly as a new layout manager of the edited text does, also when the
    // edit moves later paragraphs into the next container or out of every container.
    const Font font = dejaVuSans(18);
    ParagraphStyle spaced;
    spaced.paragraphSpacing = 3.25;
    spaced.paragraphSpacingBefore = 1.5;
    spaced.lineSpacing = 0.75;
    // Each numbered paragraph is 50 characters with its newline, so the edit position 60 falls in
    // the second one. The newline of the empty paragraph is at 300, which is text.size() - 5, so
    // the text must be complete before the cases are built.
    QString text;
    for (int p = 0; p < 6; ++p)
        text += QStringLiteral("paragraph %1 with a few words that wrap over lines\n").arg(p);
    text += QStringLiteral("\nlast");
    struct Case {
        const char *name;
        QSizeF first, second; // an empty second size: one container
        qsizetype at;
        QString insert;
        qsizetype remove;
    } cases[] = {
        {"a word into the second paragraph", {150, 1000}, {}, 60, QStringLiteral(" inserted words"), 0},
        {"a new paragraph before the others", {150, 1000}, {}, 0, QStringLiteral("new\n"), 0},
        {"a character removed from the first", {150, 1000}, {}, 3, QString(), 1},
        {"lines pushed into the next container",
         {150, 190},
         {150, 1000},
         10,
         QStringLiteral(" more words here"),
         0},
        {"lines pushed out of the last container", {150, 230}, {}, 10, QStringLiteral(" more words here"), 0},
        {"the separator of the empty paragraph", {150, 1000}, {}, text.size() - 5, QStringLiteral("\n"), 0},
    };
    using Lines = std::vector<std::tuple<double, double, double, double, qsizetype, qsizetype, size_t>>;
    // Containers are recorded by position because the two managers own different container
    // objects, whose pointers could not match. The tuples compare their doubles exactly, so a
    // moved line may not drift by even a rounding error.
    const auto linesOf = [](LayoutManager &m, qsizetype length) {
        Lines lines;
        m.enumerateLineFragmentsForGlyphRange(
            makeRange(0, length), [&](QRectF rect, QRectF used, TextContainer *c, Range r, bool *) {
                const auto &all = m.textContainers();
                const size_t index =
                    size_t(std::find_if(all.begin(), all.end(),
                                        [c](const TextContainerRef &t) { return t.get() == c; }) -
                           all.begin());
                lines.emplace_back(rect.y(), rect.height(), used.x(), used.width(), qsizetype(r.location),
                                   qsizetype(r.length), index);
            });
        return lines;
    };
    const auto containersOf = [](LayoutManager &m, const Case &c) {
        for (QSizeF size : {c.first, c.second}) {
            // A default QSizeF is -1 by -1 and counts as empty, so cases without a second size get
            // one container.
            if (size.isEmpty()) continue;
            auto container = std::make_shared<TextContainer>(size);
            container->setLineFragmentPadding(0);
            m.addTextContainer(container);
        }
    };
    for (const Case &c : cases) {
        TextStorage storage(AttributedString(text, inFont(font, spaced)));
        LayoutManager manager;
        containersOf(manager, c);
        storage.addLayoutManager(&manager);
        // This query lays out the original text before the edit. Without it there would be no
        // earlier lines to keep or move, and the comparison would prove nothing about reuse.
        manager.usedRectForTextContainer(manager.textContainers().front().get());
        storage.replaceCharactersInRange(makeRange(c.at, c.remove), c.insert);

        LayoutManager fresh;
        containersOf(fresh, c);
        // The second manager gets a snapshot of the edited text and is not attached to the
        // storage, so it lays everything out from scratch.
        fresh.setAttributedString(storage.snapshot());
        const Lines got = linesOf(manager, storage.length()), expected = linesOf(fresh, storage.length());
        EXPECT_EQ(got, expected) << c.name;
        EXPECT_EQ(manager.firstUnlaidCharacterIndex(), fresh.firstUnlaidCharacterIndex()) << c.name;
        // Positions are sampled at every seventh glyph and stop at the first unlaid character,
        // since text pushed out of the last container has no place to compare.
        for (qsizetype i = 0; i < manager.firstUnlaidCharacterIndex(); i += 7)
            EXPECT_EQ(manager.locationForGlyphAtIndex(i), fresh.locationForGlyphAtIndex(i))
                << c.name << " " << i;
    }
}
