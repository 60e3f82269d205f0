/*
 * Checks the RTF writer and reader against each other, the reader against hand-written RTF, and
 * the writer against an outside program. richText builds a two-paragraph text that is written,
 * read back and compared run by run; its bytes are also the raw material for the damage test. A
 * table of cases pins the size and nesting limits, and the flat container is tried whole, cut
 * short and with a false count. A failed read gives an empty result and fills the Error passed to
 * it.
 */
#include "TextTestSupport.h"

#include "ns/LayoutManager.h"
#include "ns/ParagraphStyle.h"
#include "ns/RTF.h"

#include <QColor>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace ns;
using ns::testing::dejaVuSans;
using ns::testing::dejaVuSansBold;

namespace {

AttributeDictionary attrs(const Font &font, std::initializer_list<std::pair<QString, QVariant>> more = {}) {
    AttributeDictionary a{{FontAttributeName, QVariant::fromValue(font)}};
    for (const auto &[k, v] : more)
        a.insert(k, v);
    return a;
}

// Every attribute the writer keeps, in two paragraphs of different styles.
AttributedString richText() {
    // The size 12.5 still fits RTF, where \fs counts half points: 12.5 is \fs25.
    const Font sans = dejaVuSans(24), bold = dejaVuSansBold(12.5);
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    centred.minimumLineHeight = 30;
    centred.paragraphSpacing = 6;
    centred.paragraphSpacingBefore = 2;
    centred.headIndent = 10;
    // Both indents are measured from the same edge here, while RTF gives the first line relative
    // to the rest: 25 against a head indent of 10 is 15 points more, or \fi300.
    centred.firstLineHeadIndent = 25;
    centred.tailIndent = -8;
    ParagraphStyle exact;
    exact.alignment = TextAlignment::Justified;
    exact.minimumLineHeight = exact.maximumLineHeight = 18;
    exact.lineSpacing = 1.5;
    MutableAttributedString s;
    s.appendAttributedString(AttributedString("Plain {braces} \\ and tab\t", attrs(sans)));
    s.appendAttributedString(AttributedString(
        "red kerned",
        attrs(sans, {{ForegroundColorAttributeName, QColor(255, 0, 0)}, {KernAttributeName, 1.5}})));
    s.appendAttributedString(AttributedString(
        QString::fromUtf8(" é€😀\u2028raised"),
        attrs(bold, {{BaselineOffsetAttributeName, 3.0}, {UnderlineStyleAttributeName, 1}})));
    // The line feed goes in before the style is applied, so that the range from 0 to s.length()
    // covers the paragraph's own terminator too.
    s.appendAttributedString(AttributedString("\n", attrs(bold)));
    s.addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(centred), makeRange(0, s.length()));
    const qsizetype second = s.length();
    s.appendAttributedString(
        AttributedString("lowered translucent",
                         attrs(sans, {{BaselineOffsetAttributeName, -2.0},
                                      {UnderlineStyleAttributeName, 9},
                                      {ForegroundColorAttributeName, QColor::fromRgbF(0, 0, 1, 0.5f)}})));
    s.appendAttributedString(AttributedString(
        " outlined",
        attrs(bold, {{StrokeWidthAttributeName, 3.0}, {StrokeColorAttributeName, QColor(0, 128, 0)}})));
    s.addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(exact),
                   makeRange(second, s.length() - second));
    return s;
}

} // namespace

TEST(RTF, WritesAndReadsBackEveryAttributeItKeeps) {
    const AttributedString text = richText();
    const QByteArray rtf = RTF::write(text);
    Error error;
    const auto back = RTF::read(rtf, &error);
    ASSERT_TRUE(back) << error.description().toStdString();
    EXPECT_EQ(back->string(), text.string());
    // The loop indexes both run lists with the same i, so differing counts have to stop the test
    // first.
    ASSERT_EQ(back->runs().size(), text.runs().size()) << rtf.toStdString();
    for (size_t i = 0; i < text.runs().size(); ++i) {
        const auto &want = text.runs()[i], &got = back->runs()[i];
        EXPECT_EQ(got.length, want.length) << "run " << i;
        // This pass looks at the attributes that were written, so a lost or altered one is
        // reported with its key. The comparison of keys after it catches attributes the reader
        // added.
        for (auto it = want.attributes.begin(); it != want.attributes.end(); ++it)
            EXPECT_EQ(got.attributes.value(it.key()), it.value())
                << "run " << i << " " << it.key().toStdString();
        EXPECT_EQ(got.attributes.keys(), want.attributes.keys()) << "run " << i;
    }
    EXPECT_EQ(*back, text);
}

TEST(RTF, EveryCharacterReadComesBackAfterWriting) {
    // Control characters (a damaged or pasted text may hold them), the characters RTF escapes, and
    // characters beyond the basic plane: what a save writes must read back the same.
    QString characters = QStringLiteral("a");
    characters += QChar(1);
    characters += QStringLiteral("b");
    characters += QChar(0);
    characters += QStringLiteral("c");
    characters += QChar(0x1f);
    characters += QStringLiteral("{\\}") + QChar(0xe9) + QChar(0x4f60) +
                  QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("\tz");
    const auto back = RTF::read(RTF::write(AttributedString(characters)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->string(), characters);

    // RTF has one paragraph mark: every paragraph separator comes back as a line feed, once.
    const QString separators =
        QStringLiteral("one\rtwo\r\nthree") + QChar(0x2029) + QStringLiteral("four\nfive");
    // This trip is not an identity: \r, \r\n, U+2029 and \n each become one \n, so four separators
    // give five lines.
    const auto paragraphs = RTF::read(RTF::write(AttributedString(separators)));
    ASSERT_TRUE(paragraphs);
    EXPECT_EQ(paragraphs->string(), QStringLiteral("one\ntwo\nthree\nfour\nfive"));
}

TEST(RTF, ReadsTheDialectOfOtherWriters) {
    dejaVuSans(12);
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\someunknownword12 {\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;"
        "\\f1\\fnil\\fcharset0 DejaVuSans;}\n"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
        "{\\*\\expandedcolortbl;;\\csgenericrgb\\c100000\\c0\\c0;}\n"
        "{\\info{\\title Not text}}"
        "\\pard\\tx560\\qc\\sl480\\slmult1\\sa120\\sb60\\li720\\fi-360\\ri100\\partightenfactor0\n"
        "\n\\f0\\fs24 \\cf1 Hello \\f1\\b\\fs36 \\cf2 W\\'f6rld\\'80\\uc1\\u8364?\\uc0\\u8482 \\expnd4\\up4 "
        "x\\dn2 y"
        "\\plain\\ul u\\ulnone\\outl\\strokewidth40\\strokec1 o\\outl0\\strokewidth0\\par\n"
        "\\pard\\qj\\sl-320 second\\line line}";
    Error error;
    const auto text = RTF::read(rtf, &error);
    ASSERT_TRUE(text) << error.description().toStdString();
    EXPECT_EQ(text->string(), QString::fromUtf8("Hello Wörld€€™xyuo\nsecond\u2028line"));
    EXPECT_EQ(text->attributeValue<QColor>(ForegroundColorAttributeName, 0), QColor(255, 0, 0));
    EXPECT_EQ(text->attributeValue<QColor>(ForegroundColorAttributeName, 6), QColor(0, 0, 255));
    const Font first = text->attributeValue<Font>(FontAttributeName, 0);
    EXPECT_EQ(first.pointSize(), 12);
    EXPECT_FALSE(first.isNull()); // "Helvetica" through substitution
    const Font world = text->attributeValue<Font>(FontAttributeName, 6);
    EXPECT_EQ(world.fontName(), "DejaVuSans-Bold");
    EXPECT_EQ(world.pointSize(), 18);
    // x 14, y 15, u 16, o 17.
    EXPECT_EQ(text->attribute(KernAttributeName, 14).toDouble(), 1.0);
    EXPECT_EQ(text->attribute(BaselineOffsetAttributeName, 14).toDouble(), 2.0);
    EXPECT_EQ(text->attribute(BaselineOffsetAttributeName, 15).toDouble(), -1.0);
    // The input does not set \expnd back to 0; \plain alone ends the kerning that began at x.
    EXPECT_FALSE(text->attribute(KernAttributeName, 16).isValid()); // \plain
    EXPECT_EQ(text->attribute(UnderlineStyleAttributeName, 16).toInt(), 1);
    EXPECT_FALSE(text->attribute(UnderlineStyleAttributeName, 17).isValid());
    EXPECT_EQ(text->attribute(StrokeWidthAttributeName, 17).toDouble(), 40.0);
    // \strokec1 uses the same colour table as \cf1. The table opens with an empty entry at index
    // 0, so 1 is red and 2 is blue.
    EXPECT_EQ(text->attributeValue<QColor>(StrokeColorAttributeName, 17), QColor(255, 0, 0));
    const auto style = text->attributeValue<ParagraphStyle>(ParagraphStyleAttributeName, 0);
    EXPECT_EQ(style.alignment, TextAlignment::Center);
    EXPECT_EQ(style.lineHeightMultiple, 2.0);
    EXPECT_EQ(style.paragraphSpacing, 6.0);
    EXPECT_EQ(style.paragraphSpacingBefore, 3.0);
    EXPECT_EQ(style.headIndent, 36.0);
    EXPECT_EQ(style.firstLineHeadIndent, 18.0);
    EXPECT_EQ(style.tailIndent, -5.0);
    // Index 18 is the line feed from \par, so the second paragraph starts at 19 and 20 lies inside
    // it.
    const auto second = text->attributeValue<ParagraphStyle>(ParagraphStyleAttributeName, 20);
    EXPECT_EQ(second.alignment, TextAlignment::Justified);
    EXPECT_EQ(second.minimumLineHeight, 16.0);
    EXPECT_EQ(second.maximumLineHeight, 16.0);
}

TEST(RTF, RefusesWhatIsNotRTFOrBeyondItsBounds) {
    // The outer rtf group is a level of its own, so nested(254) reaches a depth of 255.
    auto nested = [](int depth) {
        return "{\\rtf1 " + QByteArray(depth, '{') + "x" + QByteArray(depth, '}') + "}";
    };
    auto fontTable = [](int entries) {
        QByteArray t = "{\\rtf1{\\fonttbl";
        for (int i = 0; i < entries; ++i)
            t += "\\f" + QByteArray::number(i) + " F;";
        return t + "}x}";
    };
    struct Case {
        const char *name;
        QByteArray data;
        int code; // 0: reads
    };
    // The last case passes the limit by 8 bytes: 7 for the opening {\rtf1 with its space and 1 for
    // the closing brace.
    const Case cases[] = {
        {"plain text", "hello", RTF::NotRTF},
        {"empty", "", RTF::NotRTF},
        {"groups 255 deep", nested(254), 0},
        {"groups 10 000 deep", nested(10000), RTF::TooDeep},
        {"unclosed", "{\\rtf1 abc{\\b def", RTF::Unbalanced},
        {"4096 fonts", fontTable(4095), 0},
        {"4097 fonts", fontTable(4097), RTF::TableTooLarge},
        {"larger than 16 MiB", "{\\rtf1 " + QByteArray(RTF::kMaximumInput, 'a') + "}", RTF::TooLarge},
    };
    for (const Case &c : cases) {
        Error error;
        const auto text = RTF::read(c.data, &error);
        if (c.code == 0) {
            EXPECT_TRUE(text) << c.name << ": " << error.description().toStdString();
        } else {
            EXPECT_FALSE(text) << c.name;
            EXPECT_EQ(error.code(), c.code) << c.name;
            EXPECT_EQ(error.domain(), RTF::ErrorDomain) << c.name;
        }
    }
}

TEST(RTF, DamagedInputFailsOrReadsButNeverCrashes) {
    const QByteArray good = RTF::write(richText());
    // The fixed seed repeats the same inputs on each run, so a failing round can be reproduced.
    QRandomGenerator random(7);
    for (int round = 0; round < 300; ++round) {
        // Even rounds cut the text at a random length, from empty to one byte short of whole; odd
        // rounds keep the length and overwrite up to 8 bytes. The results are ignored, since
        // damaged input may still be readable.
        QByteArray bad = good.left(random.bounded(good.size()));
        if (round % 2) {
            bad = good;
            for (int k = 0; k < 8; ++k)
                bad[random.bounded(bad.size())] = char(random.bounded(256));
        }
        (void)RTF::read(bad);
        (void)RTF::readRTFD(bad);
    }
    // Large parameters and overlong words are cut, not overflowed.
    EXPECT_TRUE(
        RTF::read("{\\rtf1\\fs99999999999999999999 \\u-99999999999 \\" + QByteArray(500, 'a') + " x}"));
}

TEST(RTF, ReadsTheFlatContainerAndChecksItsLengths) {
    dejaVuSans(12);
    const QByteArray rtf = RTF::write(AttributedString("inside", attrs(dejaVuSans(14))));
    const QByteArray flat = RTF::flatContainer({{"picture.png", "PNGDATA"}, {"TXT.rtf", rtf}});
    const auto text = RTF::readRTFD(flat);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), "inside");
    EXPECT_TRUE(RTF::readRTFD(rtf)); // bare RTF
    Error error;
    // A container that has entries but no TXT.rtf is reported as damaged too.
    EXPECT_FALSE(RTF::readRTFD(RTF::flatContainer({{"other.txt", "x"}}), &error));
    EXPECT_EQ(error.code(), RTF::DamagedContainer);
    // The cuts run 4, 7, 10 and so on below flat.size(), so each prefix lacks at least one byte
    // and must be refused.
    for (qsizetype cut = 4; cut < flat.size(); cut += 3) {
        Error e;
        EXPECT_FALSE(RTF::readRTFD(flat.left(cut), &e)) << cut;
    }
    QByteArray lying = flat;
    lying[8] = char(0xff); // a count far beyond the data
    EXPECT_FALSE(RTF::readRTFD(lying));
}

TEST(RTF, AnOutsideReaderReadsTheSameCharacters) {
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (unrtf.isEmpty()) GTEST_SKIP() << "unrtf is not installed (tools/install-deps.sh installs it)";
    dejaVuSans(12);
    const QString words = QStringLiteral("The quick brown fox\njumps over the lazy dog");
    MutableAttributedString text;
    text.appendAttributedString(AttributedString(
        words.left(10), attrs(dejaVuSans(20), {{ForegroundColorAttributeName, QColor(Qt::red)}})));
    text.appendAttributedString(AttributedString(words.mid(10), attrs(dejaVuSansBold(12))));
    QProcess process;
    process.start(unrtf, {"--text"});
    ASSERT_TRUE(process.waitForStarted(5000));
    process.write(RTF::write(text));
    // This gives unrtf the end of its input; without it the program would go on waiting and
    // waitForFinished would time out.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(10000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // unrtf prints a header of comments and a rule, then the text.
    QString body;
    for (const QString &line : out.split('\n'))
        if (!line.startsWith("###") && !line.startsWith("---")) body += line + '\n';
    // simplified() turns each stretch of white space into one space, so unrtf may wrap lines as it
    // likes: the words and their order are what is compared.
    EXPECT_EQ(body.simplified(), words.simplified()) << out.toStdString();
}
