/*
 * Checks text recognition on a layer by drawing known words and comparing the recognised string
 * exactly. TextFixture renders the lines with QPainter and sets the result as the layer's image;
 * bitmapToText then returns the text, and the clipboard command also copies it and posts a notice
 * on the canvas. Two outcomes give a null string and must be told apart: no text found leaves the
 * error's domain empty, while a failed engine fills it. The tests need the DejaVu Sans font and
 * the engine's language data to be installed.
 */
#include "BitmapEditingTestSupport.h"

#include "layers/GVBitmapLayer.h"
#include "ns/Error.h"
#include "ns/Pasteboard.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A white picture of the canvas size with the lines of text in black DejaVu Sans at 48 px, the first
// line's top at 20 px, one line every 80 px, left edge 20 px (y down, as QPainter draws).
cg::ImageRef textPicture(QSize size, const QStringList &lines, bool transparent = false) {
    // Drawn as an 8-bit premultiplied picture. In the transparent variant the clear pixels and the
    // black letters share the colour 0, 0, 0 and differ in alpha alone.
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(transparent ? Qt::transparent : Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Each line gets a box 70 px high: the first covers y 20–90 and the second 100–170, so two
    // lines fit into the 200 px picture. Taking 40 off the width leaves 20 px free on both sides.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(20, 20 + 80 * i, size.width() - 40, 70), Qt::AlignLeft | Qt::AlignVCenter,
                         lines[i]);
    painter.end();
    return cg::Image::createFromQImage(image, cg::ColorSpace::sRGB());
}

// Layer and canvas are both 700 × 200, so layer and canvas coordinates agree and a selection can
// be worked out from the drawing positions. Calling draw with an empty list gives a blank white
// picture.
struct TextFixture : EditingFixture {
    TextFixture() : EditingFixture(QSizeF(700, 200), QSizeF(700, 200)) {}
    void draw(const QStringList &lines, bool transparent = false) {
        layer->setCGImage(textPicture(QSize(700, 200), lines, transparent));
        undo().removeAllActions();
    }
};

} // namespace

TEST(GVBitmapLayerText, TwoLinesComeBackJoinedByOneNewline) {
    TextFixture f;
    f.draw({QStringLiteral("Harbour lights"), QStringLiteral("Seven bridges")});
    ns::Error error;
    // The exact match also rules out a trailing newline or a blank line between the two.
    EXPECT_EQ(f.layer->bitmapToText(&error), QStringLiteral("Harbour lights\nSeven bridges"));
    EXPECT_TRUE(error.domain().isEmpty());
}

TEST(GVBitmapLayerText, ASelectionAroundOneWordGivesThatWord) {
    TextFixture f;
    f.draw({QStringLiteral("Harbour lights"), QStringLiteral("Seven bridges")});
    // The first line lies at canvas y 110–180 (y up); "Harbour" takes its first ~210 px.
    f.select(QRectF(10, 105, 215, 85));
    // The selection covers x 10–225 and y 105–190. The second line, at canvas y 30–100, lies below
    // it, and the right edge cuts off the rest of the first line.
    EXPECT_EQ(f.layer->bitmapToText(), QStringLiteral("Harbour"));
}

TEST(GVBitmapLayerText, TextOnTransparentPixelsIsReadAsOnWhite) {
    TextFixture f;
    f.draw({QStringLiteral("Quiet river")}, true);
    // Black on clear pixels has no contrast in its colour values, so the words can be found only
    // if the layer is laid over a light ground first.
    EXPECT_EQ(f.layer->bitmapToText(), QStringLiteral("Quiet river"));
}

TEST(GVBitmapLayerText, ABlankLayerAnswersNoneAndLeavesTheClipboardAlone) {
    TextFixture f;
    // The general pasteboard is shared, so a known text is put there first; finding it unchanged
    // afterwards shows that the failed command did not clear or overwrite it.
    ns::Pasteboard &pasteboard = ns::Pasteboard::generalPasteboard();
    pasteboard.declareTypes({QStringLiteral("public.utf8-plain-text")});
    pasteboard.setString(QStringLiteral("before"), QStringLiteral("public.utf8-plain-text"));
    f.draw({});
    ns::Error error;
    EXPECT_TRUE(f.layer->bitmapToText(&error).isNull());
    EXPECT_TRUE(error.domain().isEmpty());
    EXPECT_TRUE(f.layer->copyBitmapTextToClipboardAsString().isNull());
    EXPECT_EQ(pasteboard.stringForType(QStringLiteral("public.utf8-plain-text")), QStringLiteral("before"));
    // Stops the test here if there is no notice, since back() on an empty list is undefined.
    ASSERT_FALSE(f.canvas().notices.empty());
    EXPECT_EQ(f.canvas().notices.back(), QStringLiteral("Could not find any text"));
    EXPECT_EQ(f.canvas().kinds.back(), 2);
}

// The command returns the text it copied, so the return value, the pasteboard and the notice are
// checked against each other.
TEST(GVBitmapLayerText, TheClipboardCommandCopiesTheTextAndSaysSo) {
    TextFixture f;
    f.draw({QStringLiteral("Lantern")});
    EXPECT_EQ(f.layer->copyBitmapTextToClipboardAsString(), QStringLiteral("Lantern"));
    EXPECT_EQ(ns::Pasteboard::generalPasteboard().stringForType(QStringLiteral("public.utf8-plain-text")),
              QStringLiteral("Lantern"));
    EXPECT_EQ(f.canvas().notices.back(), QStringLiteral("Text copied to the clipboard"));
}

TEST(GVBitmapLayerText, MissingLanguageDataIsAFailureNotAnEmptyResult) {
    TextFixture f;
    f.draw({QStringLiteral("Lantern")});
    QTemporaryDir empty;
    // The path is set through a free function and not on the layer, so it would outlast this test.
    // Both calls that need it run first, and it is set again before the results are checked.
    GVSetTextRecognitionDataPath(empty.path());
    ns::Error error;
    const QString text = f.layer->bitmapToText(&error);
    const QString result = f.layer->copyBitmapTextToClipboardAsString();
    GVSetTextRecognitionDataPath(QString());
    EXPECT_TRUE(text.isNull());
    EXPECT_EQ(error.domain(), GVTextRecognitionErrorDomain);
    EXPECT_EQ(error.code(), static_cast<long long>(GVTextRecognitionError::EngineUnavailable));
    EXPECT_TRUE(result.isNull());
    // Compares just the beginning, leaving room for a reason after it.
    EXPECT_TRUE(f.canvas().notices.back().startsWith(QStringLiteral("Could not recognise text")));
}
