/*
 * Checks two readers, the one for PSD descriptors and the text engine parser, on small inputs.
 * read and parse start a new stream or parser on each call, so nothing carries over between
 * inputs. Descriptor bytes are put together by hand for single item forms, or come from a layer's
 * own effects writer for a round trip. The parser tests go from complete text data to data cut
 * short or nested far past the depth limit.
 */
#include "psd/KLPSDDescriptor.h"
#include "PSDTestSupport.h"
#include "psd/KLPSDTextEngineParser.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<KLPSDDescriptor> read(const QByteArray &bytes, const std::shared_ptr<KLPSD> &psd = nullptr) {
    auto stream = KLPSDStream::PSDStreamForReadingData(bytes);
    return KLPSDDescriptor::descriptorWithStream(*stream, psd);
}

// Name (empty), class "null", the item count.
Bytes descriptorHead(uint32_t count) {
    Bytes b;
    // A length of 0 before the class means that a four-character code follows in place of a text
    // of that length; item keys use the same form.
    b.u32(0).u32(0).key("null").u32(count);
    return b;
}

QVariantMap parse(const QByteArray &data) {
    KLPSDTextEngineParser parser;
    parser.parseData(data);
    // Returned by value, since the parser that owns the map ends here.
    return parser.parsedProperties();
}

QByteArray utf16Text(const QString &text) {
    // The byte order mark announces UTF-16 with the high byte first, so 'H' becomes 00 48.
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text)
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode()));
    return bytes;
}

} // namespace

TEST(KLPSDDescriptor, ReadsTheItemFormsItKeeps) {
    auto empty = read(descriptorHead(0).data);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->attributes().isEmpty());
    EXPECT_EQ(empty->classId(), KLPSDFourCC("null"));

    Bytes items = descriptorHead(6);
    items.u32(0).key("Txt ").key("TEXT").u32(0);                                // layerText ""
    items.u32(0).key("AntA").key("bool").u8(1);                                 // AntA = 1
    // Comes after the bool of the same key, so the 1 checked below also shows that this enum
    // doesn't overwrite it.
    items.u32(0).key("AntA").key("enum").u32(0).key("Annt").u32(0).key("AnCr"); // nothing stored
    items.u32(0).key("Md  ").key("enum").u32(0).key("BlnM").u32(0).key("Nrml");
    // The value is a big-endian double: in 0x40554000 the exponent is 0x405 - 0x3FF = 6 and the
    // significand 1.328125, and 1.328125 × 64 = 85.
    items.u32(0).key("Opct").key("UntF").key("#Prc").raw(Bytes().u32(0x40554000).u32(0).data); // 85.0
    // A key length of 4 marks a key given as text. The length of the value counts UTF-16 units,
    // not bytes.
    items.u32(4).key("name").key("TEXT").u32(2).u16('H').u16('i');
    auto descriptor = read(items.data);
    ASSERT_TRUE(descriptor);
    const QVariantMap &a = descriptor->attributes();
    EXPECT_EQ(a.value(QStringLiteral("layerText")).toString(), QString());
    // toString gives an empty text for a missing key as well, so this line is what proves that the
    // item was stored.
    EXPECT_TRUE(a.contains(QStringLiteral("layerText")));
    EXPECT_EQ(a.value(QStringLiteral("AntA")).toUInt(), 1u);
    EXPECT_EQ(a.value(QStringLiteral("Md  ")).toString(), QStringLiteral("Nrml"));
    EXPECT_DOUBLE_EQ(a.value(QStringLiteral("Opct")).toDouble(), 85.0);
    EXPECT_EQ(a.value(QStringLiteral("name")).toString(), QStringLiteral("Hi"));
}

TEST(KLPSDDescriptor, UnknownTypesAndZeroKeysFailTheDescriptor) {
    EXPECT_FALSE(read(descriptorHead(1).u32(0).key("abcd").key("zzzz").data));
    // Type and value are valid here, so the zero key alone makes it fail.
    EXPECT_FALSE(read(descriptorHead(1).u32(0).u32(0).key("bool").u8(1).data));
}

TEST(KLPSDDescriptor, EffectsRoundTripAndTheGlobalLightWins) {
    auto psd = KLPSD::create();
    psd->setGlobalLightAngle(120);
    auto layer = KLPSDLayer::layerWithSize(QSizeF(1, 1), psd);
    layer->setDropShadowEnabled(true, QColor(51, 102, 204), 75, 126.87, 5, 6);
    layer->setColorOverlayEnabled(false, QColor(255, 0, 0), 60, KLPSDFourCC("lbrn"));
    auto stream = KLPSDStream::PSDStreamForWritingToMemory();
    layer->writeLayerEffectsDescriptorToStream(*stream);
    // linearBurn is written as text of 10 bytes.
    EXPECT_TRUE(stream->outputData().contains(QByteArray("\x00\x00\x00\x0AlinearBurn", 14)));

    auto effects = read(stream->outputData(), psd);
    ASSERT_TRUE(effects);
    auto shadow = effects->descriptorForKey(QStringLiteral("DrSh"));
    auto overlay = effects->descriptorForKey(QStringLiteral("SoFi"));
    ASSERT_TRUE(shadow && overlay);
    EXPECT_EQ(shadow->itemCount(), 9u);
    EXPECT_EQ(overlay->itemCount(), 4u);
    EXPECT_TRUE(shadow->dropShadowEnabled());
    // No call above sets the shadow's blend mode: multiply is what the writer puts in.
    EXPECT_EQ(shadow->dropShadowBlendMode(), KLPSDFourCC("mul "));
    EXPECT_DOUBLE_EQ(shadow->dropShadowOpacity(), 75);
    // The psd is attached, but its angle of 120 isn't used as long as "uglg" isn't on.
    EXPECT_DOUBLE_EQ(shadow->dropShadowAngle(), 126.87);
    EXPECT_DOUBLE_EQ(shadow->dropShadowDistance(), 5);
    EXPECT_DOUBLE_EQ(shadow->dropShadowSize(), 6);
    EXPECT_EQ(shadow->dropShadowColor().toRgb(), QColor(51, 102, 204));
    EXPECT_FALSE(overlay->colorOverlayEnabled());
    EXPECT_EQ(overlay->colorOverlayBlendMode(), KLPSDFourCC("lbrn"));
    EXPECT_DOUBLE_EQ(overlay->colorOverlayOpacity(), 60);

    // With "uglg" on, the document's global light angle answers whatever "lagl" holds.
    shadow->attributes().insert(QStringLiteral("uglg"), 1u);
    EXPECT_DOUBLE_EQ(shadow->dropShadowAngle(), 120);
    shadow->setPsd(nullptr);
    EXPECT_DOUBLE_EQ(shadow->dropShadowAngle(), 126.87);

    // Without a colour the shadow has one item less.
    layer->setDropShadowEnabled(false, QColor(), 50, 90, 2, 1);
    auto again = KLPSDStream::PSDStreamForWritingToMemory();
    layer->writeLayerEffectsDescriptorToStream(*again);
    auto reread = read(again->outputData());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->descriptorForKey(QStringLiteral("DrSh"))->itemCount(), 8u);
}

TEST(KLPSDTextEngineParser, TextsArraysAndSingleLineValues) {
    // Of the two carriage returns in this text the parser drops the last one and keeps the inner
    // one.
    QByteArray data("\n\n<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text (");
    data += utf16Text(QStringLiteral("H\ri\r")) + QByteArray(")\n");
    data += "\t\t>>\n\t\t/AutoKerning true\n\t\t/FontSize 12.0\n\t\t/RunLengthArray [ 6 ]\n\t>>\n";
    // Three dictionaries stand in FontSet, the middle one empty; it is left out, so two fonts
    // remain.
    data += "\t/ResourceDict\n\t<<\n\t\t/FontSet\n\t\t[\n\t\t\t<<\n\t\t\t\t/Name (" +
            utf16Text(QStringLiteral("Serif")) +
            ")\n\t\t\t>>\n\t\t\t<<\n\t\t\t>>\n\t\t\t<<\n\t\t\t\t/Name (" + utf16Text(QStringLiteral("Sans")) +
            ")\n\t\t\t>>\n\t\t]\n\t\t/StyleSheetSet [ ]\n\t>>\n>>\n";
    const QVariantMap result = parse(data);
    const QVariantMap engine = result.value(QStringLiteral("EngineDict")).toMap();
    EXPECT_EQ(engine.value(QStringLiteral("Editor")).toMap().value(QStringLiteral("Text")).toString(),
              QStringLiteral("H\ri"));
    EXPECT_EQ(engine.value(QStringLiteral("AutoKerning")).toString(), QStringLiteral("true"));
    EXPECT_EQ(engine.value(QStringLiteral("FontSize")).toString(), QStringLiteral("12.0"));
    // This key's value stays one piece of text, brackets included, while FontSet becomes a list.
    EXPECT_EQ(engine.value(QStringLiteral("RunLengthArray")).toString(), QStringLiteral("[ 6 ]"));
    const QVariantMap resources = result.value(QStringLiteral("ResourceDict")).toMap();
    const QVariantList fonts = resources.value(QStringLiteral("FontSet")).toList();
    ASSERT_EQ(fonts.size(), 2);
    EXPECT_EQ(fonts[0].toMap().value(QStringLiteral("Name")).toString(), QStringLiteral("Serif"));
    EXPECT_EQ(fonts[1].toMap().value(QStringLiteral("Name")).toString(), QStringLiteral("Sans"));
    EXPECT_TRUE(resources.value(QStringLiteral("StyleSheetSet")).toList().isEmpty());
}

TEST(KLPSDTextEngineParser, TextEndingsAndEscapes) {
    const QByteArray head("<<\n/Text (");
    EXPECT_EQ(
        parse(head + utf16Text(QStringLiteral("Hi\r")) + ")\n>>\n").value(QStringLiteral("Text")).toString(),
        QStringLiteral("Hi"));
    EXPECT_EQ(
        parse(head + utf16Text(QStringLiteral("Hi")) + ")\n>>\n").value(QStringLiteral("Text")).toString(),
        QStringLiteral("Hi"));
    // The escaping byte 5C sits inside a two-byte unit: 00 5C 29 becomes 00 29, a ')', once it is
    // taken out. mid(2) drops the second byte order mark, which would otherwise land in the middle
    // of the text.
    EXPECT_EQ(parse(head + utf16Text(QStringLiteral("a")) + QByteArray("\x00\x5C)", 3) +
                    utf16Text(QStringLiteral("b")).mid(2) + ")\n>>\n")
                  .value(QStringLiteral("Text"))
                  .toString(),
              QStringLiteral("a)b"));
    EXPECT_TRUE(parse(QByteArray()).isEmpty());
    EXPECT_TRUE(parse(QByteArray(" \n\t ")).isEmpty());
    // Cut anywhere, the parse ends with what it read.
    const QByteArray whole = head + utf16Text(QStringLiteral("Hello")) + ")\n/Size 3\n>>\n";
    // There is no expectation: cuts also fall inside tags and between the two bytes of a
    // character, and each call just has to return.
    for (int cut = 0; cut < whole.size(); ++cut)
        parse(whole.left(cut));
}

TEST(KLPSDTextEngineParser, DeepNestingEndsTheParse) {
    QByteArray data("<<\n");
    // 5000 levels are far more than kMaximumDepth, which is 64. Without that limit the recursion
    // would go as deep as the data asks.
    for (int i = 0; i < 5000; ++i)
        data += "/A\n<<\n";
    // The top map can hold "A" at most; whether the cut-off branch is kept is left open.
    EXPECT_LE(parse(data).size(), 1);
    QByteArray arrays("<<\n");
    // Arrays and dictionaries alternate here, so the depth has to be counted across both.
    for (int i = 0; i < 5000; ++i)
        arrays += "/RunArray\n[\n<<\n";
    parse(arrays);
}
