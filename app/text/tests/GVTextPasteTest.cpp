/*
 * Checks how a document turns pasteboard text into a new shape layer that holds one text area.
 * Each case fills a uniquely named pasteboard, hands it to pasteReturningLayer on a document that
 * already has a solid layer, then takes the text area out of the returned layer. The rich text
 * case compares fonts, colours and box size with the source. The other covers plain text and
 * unreadable RTF, where the paste either uses the plain text beside it in the 12 point system font
 * or adds no layer.
 */
#include "../../../platform/ns/tests/TextTestSupport.h"

#include "document/tests/ClipboardTestSupport.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "ns/RTF.h"
#include "text/GVTextArea.h"

#include <QMimeData>
#include <gtest/gtest.h>

using ns::testing::dejaVuSans;

namespace {

std::shared_ptr<ns::Pasteboard> pasteboardWith(const std::vector<std::pair<QString, QByteArray>> &types) {
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    QStringList names;
    // The whole list of types is declared in one call, in the order the caller gave, and the data
    // follows in a second pass.
    for (const auto &[type, data] : types)
        names << type;
    pasteboard->declareTypes(names);
    for (const auto &[type, data] : types)
        pasteboard->setData(data, type);
    return pasteboard;
}

// Gives null for a null layer, a layer of another kind, a graphic count other than one, or a
// single graphic that isn't a text area, so one null check in the caller covers them all.
std::shared_ptr<GVTextArea> onlyTextOf(const std::shared_ptr<GVLayer> &layer) {
    auto shape = std::dynamic_pointer_cast<GVShapeLayer>(layer);
    if (!shape || shape->graphics().size() != 1) return nullptr;
    return std::dynamic_pointer_cast<GVTextArea>(shape->graphics().front());
}

struct TextPaste : ClipboardDocument {
    TextPaste() {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        GVTextRegister();
        addSolid(QStringLiteral("photo"), QRectF(0, 0, 200, 100), Qt::white);
    }
};

} // namespace

TEST(GVTextPaste, RichTextPastesAsANewShapeLayerWithItsFontsAndColours) {
    TextPaste d;
    ns::MutableAttributedString text;
    text.appendAttributedString(ns::AttributedString(
        QStringLiteral("Big red "),
        {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(30, "DejaVuSans-Bold.ttf"))},
         {ns::ForegroundColorAttributeName, QColor(255, 0, 0)}}));
    text.appendAttributedString(ns::AttributedString(
        QStringLiteral("small blue"), {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(12))},
                                       {ns::ForegroundColorAttributeName, QColor(0, 0, 255)}}));
    auto pasteboard = pasteboardWith({{QStringLiteral("public.rtf"), ns::RTF::write(text)},
                                      {QStringLiteral("public.utf8-plain-text"), text.string().toUtf8()}});
    const size_t before = d->baseGroup()->layers().size();
    const auto layer = d->pasteReturningLayer(*pasteboard);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(d->baseGroup()->layers().size(), before + 1);
    EXPECT_EQ(d->currentLayer(), layer);
    const auto area = onlyTextOf(layer);
    ASSERT_NE(area, nullptr);
    const ns::TextStorage &pasted = area->contents();
    EXPECT_EQ(pasted.string(), text.string());
    // "Big red " fills indexes 0 to 7, so 0 reads the first run and 9, the "m" of "small", reads
    // the second.
    EXPECT_DOUBLE_EQ(pasted.attributeValue<ns::Font>(ns::FontAttributeName, 0).pointSize(), 30);
    EXPECT_DOUBLE_EQ(pasted.attributeValue<ns::Font>(ns::FontAttributeName, 9).pointSize(), 12);
    EXPECT_EQ(pasted.attributeValue<QColor>(ns::ForegroundColorAttributeName, 0), QColor(255, 0, 0));
    EXPECT_EQ(pasted.attributeValue<QColor>(ns::ForegroundColorAttributeName, 9), QColor(0, 0, 255));
    // The box is fitted to the text, not the canvas.
    EXPECT_LT(area->bounds().width(), 200);
    EXPECT_TRUE(area->textFitsInSize(area->bounds().size()));
}

TEST(GVTextPaste, PlainTextTakesTheFallbackFontAndDamagedRichTextFallsBackToIt) {
    struct Case {
        const char *name;
        std::vector<std::pair<QString, QByteArray>> types;
        const char *expected; // none: nothing is pasted
    };
    // In the second case the damaged RTF is declared ahead of the plain text, so "plain" can only
    // come out if the paste moves on from the type it couldn't read.
    const Case cases[] = {
        {"plain", {{QStringLiteral("public.utf8-plain-text"), QByteArray("abc")}}, "abc"},
        {"damaged rich text with plain beside it",
         {{QStringLiteral("public.rtf"), QByteArray("{\\rtf1 {{{")},
          {QStringLiteral("public.utf8-plain-text"), QByteArray("plain")}},
         "plain"},
        {"damaged rich text alone", {{QStringLiteral("public.rtf"), QByteArray("not rtf at all")}}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case keeps the layer count free of earlier pastes.
        TextPaste d;
        const size_t before = d->baseGroup()->layers().size();
        const auto layer = d->pasteReturningLayer(*pasteboardWith(c.types));
        if (!c.expected) {
            EXPECT_EQ(layer, nullptr);
            EXPECT_EQ(d->baseGroup()->layers().size(), before);
            continue;
        }
        const auto area = onlyTextOf(layer);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->plainText(), QString::fromUtf8(c.expected));
        const ns::Font font = area->contents().attributeValue<ns::Font>(ns::FontAttributeName, 0);
        EXPECT_EQ(font, ns::Font::systemFontOfSize(12));
    }
}
