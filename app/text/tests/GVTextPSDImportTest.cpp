// PSD text layers opening as text: a small PSD made here with one text record (a "TySh" block whose
// engine data holds the text, a font set and a size) opens as a shape layer holding one text area at
// the record's frame, in the named font at the stored size; 12 without a size, plain text without a
// font set.

#include "../../../platform/ns/tests/TextTestSupport.h"

#include "document/GVDocument.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "layers/GVGroupLayer.h"
#include "psd/KLPSDRegistration.h"
#include "psd/tests/PSDTestSupport.h"
#include "text/GVTextArea.h"

#include <gtest/gtest.h>

using ns::testing::dejaVuSans;

namespace {

QByteArray utf16Text(const QString &text) {
    QByteArray bytes("\xFE\xFF", 2);
    for (QChar c : text)
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode()));
    return bytes;
}

// Engine data as the text engine writes it: the text, then optionally the first style run's size and
// the font set.
QByteArray engineData(const QString &text, const QString &size, const QString &font) {
    QByteArray data("\n\n<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text (");
    data += utf16Text(text + QLatin1Char('\r')) + ")\n\t\t>>\n";
    data += "\t\t/StyleRun\n\t\t<<\n\t\t\t/RunArray\n\t\t\t[\n\t\t\t<<\n\t\t\t\t/StyleSheet\n\t\t\t\t<<\n"
            "\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n";
    if (!size.isEmpty()) data += "\t\t\t\t\t\t/FontSize " + size.toLatin1() + "\n";
    data += "\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>\n\t\t\t]\n\t\t>>\n\t>>\n";
    if (!font.isEmpty())
        data += "\t/ResourceDict\n\t<<\n\t\t/FontSet\n\t\t[\n\t\t\t<<\n\t\t\t\t/Name (" + utf16Text(font) +
                ")\n\t\t\t>>\n\t\t]\n\t>>\n";
    data += ">>\n";
    return data;
}

// The "TySh" block of a text record holding the engine data.
QByteArray textBlock(const QByteArray &engine) {
    Bytes data;
    data.u16(1).raw(QByteArray(48, '\0')).u16(50).u32(16);
    // The text descriptor: no name, class "TxLr", one item "EngineData" of raw data.
    data.u32(0).u32(0).key("TxLr").u32(1);
    data.u32(10).raw("EngineData").key("tdta").block(engine);
    if (data.data.size() % 2) data.u8(0);
    return Bytes().key("8BIM").key("TySh").block(data.data).data;
}

// A 300 × 200 PSD with one text record over (20, 10) … (220, 60), pixel rows counted from the top.
QByteArray psdWithText(const QByteArray &engine) {
    Bytes info;
    info.u16(1).raw(layerRecord(10, 20, 60, 220, QStringLiteral("Greeting"), textBlock(engine)));
    for (uint8_t value : {255, 40, 40, 40})
        info.u16(0).raw(QByteArray(200 * 50, char(value)));
    if (info.data.size() % 2) info.u8(0);
    return psdFile(300, 200, Bytes().block(info.data).u32(0).data);
}

struct Opened {
    std::shared_ptr<GVDocument> document = GVDocument::create();
    std::shared_ptr<GVShapeLayer> layer;
    std::shared_ptr<GVTextArea> area;
    explicit Opened(const QByteArray &psd) {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        GVTextRegister();
        KLPSDRegister();
        ns::Error error;
        EXPECT_TRUE(document->loadPSDDocument(psd, QString(), &error)) << error.description().toStdString();
        const auto &layers = document->baseGroup()->layers();
        if (layers.size() != 1) {
            ADD_FAILURE() << "layers: " << layers.size();
            return;
        }
        layer = std::dynamic_pointer_cast<GVShapeLayer>(layers.front());
        if (layer && layer->graphics().size() == 1)
            area = std::dynamic_pointer_cast<GVTextArea>(layer->graphics().front());
    }
    ~Opened() { document->close(); }
    ns::Font fontAt(qsizetype index) const {
        return area->contents().attribute(ns::FontAttributeName, index).value<ns::Font>();
    }
};

} // namespace

TEST(GVTextPSDImport, ATextRecordOpensAsAShapeLayerWithItsTextInTheNamedFontAtItsSize) {
    const ns::Font dejaVu = dejaVuSans(30);
    ASSERT_FALSE(dejaVu.isNull());
    Opened o(psdWithText(engineData(QStringLiteral("Hello"), QStringLiteral("30.0"), dejaVu.fontName())));
    ASSERT_TRUE(o.layer) << "the text record did not become a shape layer";
    ASSERT_TRUE(o.area) << "the shape layer holds no text area";
    EXPECT_EQ(o.layer->layerName(), QStringLiteral("Greeting"));
    EXPECT_EQ(o.area->textString(), QStringLiteral("Hello"));
    // The record's frame in canvas coordinates (y up): 200 − 60 = 140 from the bottom.
    EXPECT_EQ(o.area->bounds(), QRectF(20, 140, 200, 50));
    EXPECT_EQ(o.fontAt(0).fontName(), dejaVu.fontName());
    EXPECT_DOUBLE_EQ(o.fontAt(0).pointSize(), 30);
    EXPECT_DOUBLE_EQ(o.fontAt(4).pointSize(), 30);
}

TEST(GVTextPSDImport, WithoutASizeTheTextIs12AndWithoutAFontSetItIsPlain) {
    const ns::Font dejaVu = dejaVuSans(12);
    {
        Opened o(psdWithText(engineData(QStringLiteral("Hello"), QString(), dejaVu.fontName())));
        ASSERT_TRUE(o.area);
        EXPECT_DOUBLE_EQ(o.fontAt(0).pointSize(), 12);
        EXPECT_EQ(o.fontAt(0).fontName(), dejaVu.fontName());
    }
    {
        // A font nobody has: the default font at the stored size.
        Opened o(psdWithText(engineData(QStringLiteral("Hello"), QStringLiteral("30.0"),
                                        QStringLiteral("NoSuchFontAnywhere-Regular"))));
        ASSERT_TRUE(o.area);
        EXPECT_EQ(o.area->textString(), QStringLiteral("Hello"));
        EXPECT_DOUBLE_EQ(o.fontAt(0).pointSize(), 30);
    }
    {
        Opened o(psdWithText(engineData(QStringLiteral("Hello"), QStringLiteral("30.0"), QString())));
        ASSERT_TRUE(o.area);
        EXPECT_EQ(o.area->textString(), QStringLiteral("Hello"));
        EXPECT_FALSE(o.area->contents().attribute(ns::FontAttributeName, 0).isValid()) << "plain text";
    }
}
