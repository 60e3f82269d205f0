/*
 * Checks GVTextArea from its defaults through editing, measuring and drawing to its stored form.
 * The drawing tests render with drawn and judge the alpha of the bitmap through alphaAt, inkIn and
 * inkRows, in canvas coordinates with y up. The archive tests take the graphic's property list,
 * change or replace keys in it and load it again; keyedArchive, classEntry and uid put together
 * the older keyed form by hand. The last test draws on a second thread while the first one edits,
 * which works because drawing reads a snapshot of the text.
 */
#include "../../../platform/ns/tests/TextTestSupport.h"

#include "cg/BitmapContext.h"
#include "filters/GVGradientConfig.h"
#include "foundation/KLColorArchive.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "ns/KeyedArchive.h"
#include "ns/ParagraphStyle.h"
#include "ns/PropertyList.h"
#include "ns/RTF.h"
#include "text/GVTextArea.h"
#include "text/GVTextBezierNSLayoutManager.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using ns::testing::dejaVuSans;

namespace {

ns::AttributeDictionary inFont(const ns::Font &font,
                               std::initializer_list<std::pair<QString, QVariant>> more = {}) {
    ns::AttributeDictionary a{{ns::FontAttributeName, QVariant::fromValue(font)}};
    for (const auto &[k, v] : more)
        a.insert(k, v);
    return a;
}

struct Area : AttachedGraphic<GVTextArea> {
    explicit Area(const ns::AttributedString &text = {}, QRectF box = QRectF(10, 10, 200, 100)) {
        registerGraphicClassesOnce();
        GVTextRegister();
        document->size = QSizeF(400, 300);
        graphic->setBounds(box);
        graphic->setContents(text);
        // Box and contents are set first and the stack is emptied last, so one undo in a test
        // takes back the test's own change.
        undo().removeAllActions();
    }
};

// A reference into the archive's object table; the number is the index of the entry meant.
QVariant uid(quint64 v) {
    return QVariant::fromValue(ns::PropertyListUID{v});
}

// A keyed archive made by hand: the object table and the root reference.
QByteArray keyedArchive(const QVariantList &objects) {
    // The root reference is fixed at index 1, so callers must put "$null" at index 0 and the root
    // object straight after it.
    return ns::PropertyList::dataWithPropertyList(QVariantMap{{"$archiver", "NSKeyedArchiver"},
                                                              {"$version", qint64(100000)},
                                                              {"$objects", objects},
                                                              {"$top", QVariantMap{{"root", uid(1)}}}},
                                                  ns::PropertyList::Format::Binary);
}

// Only the class itself and NSObject are listed, whatever the class is; superclasses between them
// are left out.
QVariantMap classEntry(const QString &name) {
    return {{"$classname", name}, {"$classes", QVariantList{name, "NSObject"}}};
}

// The bytes of a pixel lie in the order red, green, blue, alpha, with the colours premultiplied.
// alphaAt and the search for red pixels count on alpha at offset 3.
const cg::BitmapInfo kRGBA8 = cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big;

// A canvas-sized bitmap (y up, canvas coordinates) with the graphic drawn in it.
cg::BitmapContextRef drawn(GVTextArea &area, int w = 400, int h = 300) {
    // The row length is left to the context by passing 0, so code that reads the pixels must step
    // by bytesPerRow().
    auto c = cg::BitmapContext::create(nullptr, size_t(w), size_t(h), 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
    area.drawInCanvas(*c);
    return c;
}

// Alpha at canvas point (x, y), y up.
int alphaAt(cg::BitmapContext &c, int x, int y) {
    // The top row comes first in memory while y counts from the bottom: in a bitmap 300 high, y 0
    // is row 299. Nothing checks the range, so x and y must lie inside the bitmap.
    return c.constData()[size_t(int(c.height()) - 1 - y) * c.bytesPerRow() + size_t(x) * 4 + 3];
}

// Sums coverage in whole pixels, so that two half-covered pixels count as 1. The right and bottom
// of a QRect are inclusive: for QRect(10, 10, 200, 100) they are 209 and 109, hence the "<=" in
// both loops. The rectangle must lie inside the bitmap.
double inkIn(cg::BitmapContext &c, QRect canvasArea) {
    double ink = 0;
    for (int y = canvasArea.top(); y <= canvasArea.bottom(); ++y)
        for (int x = canvasArea.left(); x <= canvasArea.right(); ++x)
            ink += alphaAt(c, x, y) / 255.0;
    return ink;
}

// The lowest canvas row (y up) with ink, and the highest.
std::pair<int, int> inkRows(cg::BitmapContext &c) {
    int low = -1, high = -1;
    for (int y = 0; y < int(c.height()); ++y)
        for (int x = 0; x < int(c.width()); ++x)
            if (alphaAt(c, x, y) > 100) {
                // The lowest row is set once and the highest is overwritten by each later row with
                // ink; one pixel above the threshold settles a row. A blank bitmap gives -1 for
                // both.
                if (low < 0) low = y;
                high = y;
                break;
            }
    return {low, high};
}

} // namespace

TEST(GVTextArea, NewTextAreasHaveTheirDefaults) {
    Area a;
    GVTextArea &t = *a.graphic;
    EXPECT_EQ(t.graphicType(), 4);
    EXPECT_EQ(t.className(), "TextArea");
    // Padding 0 and no clipping of the first line hold for new areas. An archive that lacks these
    // keys loads with 5 and with clipping instead, as a test further down shows.
    EXPECT_EQ(t.textPadding(), 0);
    EXPECT_FALSE(t.clipFirstLineWithShortLineHeight());
    EXPECT_TRUE(t.textDrawsFill());
    EXPECT_FALSE(t.drawsFill());
    EXPECT_EQ(t.lineJoinStyle(), 1);
    EXPECT_EQ(t.textFillColor().toQColor(), QColor(0, 0, 0));
    EXPECT_EQ(t.textStrokeColor().toQColor(), QColor(255, 255, 255));
    // The stored name has to lead back to the same class, or saved text areas could not be made
    // again.
    EXPECT_EQ(GVGraphicFactoryForStoredName("TextArea")()->className(), "TextArea");
}

TEST(GVTextArea, ContextMenuNames) {
    struct Case {
        QString text, expected;
    };
    // Up to 12 characters appear whole. Of 13 the first 12 are kept and an ellipsis follows; an
    // empty text gives the bare word without quotes.
    const Case cases[] = {
        {"", "Text"},
        {"Hello world!", QString::fromUtf8("Text “Hello world!”")},   // 12 characters
        {"Hello world!!", QString::fromUtf8("Text “Hello world!…”")}, // 13 characters
    };
    for (const Case &c : cases) {
        Area a(ns::AttributedString(c.text));
        EXPECT_EQ(a.graphic->displayNameForContextMenu(), c.expected) << c.text.toStdString();
    }
}

TEST(GVTextArea, SetContentsIsOneUndoStepAndKeepsTheStorage) {
    Area a(ns::AttributedString("first", inFont(dejaVuSans(12))));
    // Whoever holds a reference to the storage must be able to keep it, so setContents has to
    // refill the same object instead of putting a new one in its place.
    ns::TextStorage *storage = &a.graphic->storedContents();
    a.graphic->setContents(ns::AttributedString("second"));
    EXPECT_EQ(&a.graphic->storedContents(), storage);
    EXPECT_EQ(a.graphic->plainText(), "second");
    // The snapshot is kept beside the storage for drawing, so it is checked after the edit and
    // again after the undo.
    EXPECT_EQ(a.graphic->textSnapshot().string(), "second");
    a.undo().undo();
    EXPECT_EQ(a.graphic->plainText(), "first");
    EXPECT_EQ(a.graphic->textSnapshot().string(), "first");
    // Every edit, from any source, redraws the graphic.
    const int before = a.layer.invalidations;
    // This edit goes directly to the storage and past the setters of the graphic. The redraw and
    // the new snapshot must come all the same.
    a.graphic->storedContents().replaceCharactersInRange(ns::makeRange(0, 1), "F");
    EXPECT_GT(a.layer.invalidations, before);
    EXPECT_EQ(a.graphic->textSnapshot().string(), "First");
}

TEST(GVTextArea, UnderlineOfTheWholeTextFollowsTheFirstCharacter) {
    Area a(ns::AttributedString("plain", inFont(dejaVuSans(12))));
    // A character without the attribute reads as 0 and so counts as not underlined.
    auto underlinedAt = [&](qsizetype i) {
        return a.graphic->contents().attributesAtIndex(i).value(ns::UnderlineStyleAttributeName).toInt() != 0;
    };
    // The first character has no underline, so the whole text gets one; index 4 is the last
    // character of "plain".
    ASSERT_TRUE(a.graphic->toggleWholeTextUnderline());
    EXPECT_TRUE(underlinedAt(0));
    EXPECT_TRUE(underlinedAt(4));
    // The first character underlined, the rest not: every underline goes.
    ns::MutableAttributedString mixed(ns::AttributedString("mixed", inFont(dejaVuSans(12))));
    // Only the "m" is underlined. The toggle looks at that character alone and therefore takes
    // underlining away, instead of filling in the rest.
    mixed.addAttribute(ns::UnderlineStyleAttributeName, 1, ns::makeRange(0, 1));
    a.graphic->setContents(mixed);
    ASSERT_TRUE(a.graphic->toggleWholeTextUnderline());
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_FALSE(underlinedAt(i)) << i;
    a.graphic->setContents(QString());
    EXPECT_FALSE(a.graphic->toggleWholeTextUnderline()) << "no text, no change";
}

TEST(GVTextArea, SizesAgainstTheBox) {
    const ns::Font font = dejaVuSans(20);
    Area empty;
    // An empty text asks for 10 by 10 whatever the width, and yet it fits into any box, even the 1
    // by 1 tried next.
    EXPECT_EQ(empty.graphic->requiredSizeForWidth(300), QSizeF(10, 10));
    EXPECT_TRUE(empty.graphic->textFitsInSize(QSizeF(1, 1)));

    Area a(ns::AttributedString("Hello", inFont(font)));
    const QSizeF required = a.graphic->requiredSizeForWidth(300);
    // One line is as high as ascender minus descender plus leading. The descender is negative, so
    // the subtraction adds it.
    EXPECT_NEAR(required.height(), font.ascender() - font.descender() + font.leading(), 1e-6);
    EXPECT_GT(required.width(), 40);
    EXPECT_TRUE(a.graphic->textFitsInSize(required));
    // Three points less in height is too little for the line, and a width of 0 does not fit
    // however high the box is.
    EXPECT_FALSE(a.graphic->textFitsInSize(QSizeF(required.width(), required.height() - 3)));
    EXPECT_FALSE(a.graphic->textFitsInSize(QSizeF(0, 100)));
    // Natural size: whole points, and the box keeps its top when it takes it.
    const QSizeF natural = a.graphic->naturalSize();
    EXPECT_EQ(natural.width(), std::ceil(natural.width()));
    EXPECT_EQ(natural.height(), std::ceil(required.height()));
    // QRectF's top() is the smaller y, which is the lower edge with y up. The upper edge is that
    // plus the height, and it is the one that must not move.
    const double top = a.graphic->bounds().top() + a.graphic->bounds().height();
    a.graphic->makeNaturalSize();
    EXPECT_NEAR(a.graphic->bounds().top() + a.graphic->bounds().height(), top, 1e-9);
    EXPECT_EQ(a.graphic->bounds().size(), natural);
    EXPECT_EQ(a.graphic->maxFontSize(), 20);
    EXPECT_GT(a.graphic->maxBoundingBox().height(), 20);
}

TEST(GVTextArea, EmptyTextDrawsOnlyItsBox) {
    Area a;
    a.graphic->setDrawsFill(true);
    a.graphic->setFillColor(cg::Color::rgb(0, 1, 0));
    auto c = drawn(*a.graphic);
    // The filled box covers 200 * 100 = 20000 whole pixels, so next to no deviation is allowed.
    EXPECT_NEAR(inkIn(*c, QRect(10, 10, 200, 100)), 200 * 100, 1);
    // The box ends at y 110; from 120 up to the top of the canvas nothing may be painted.
    EXPECT_NEAR(inkIn(*c, QRect(0, 120, 400, 180)), 0, 0.5);
}

TEST(GVTextArea, ANarrowBoxStillDrawsAndOverflowIsClipped) {
    const ns::Font font = dejaVuSans(24);
    // A box 3 wide is narrower than the "W" at size 24. Line breaking finds no character that
    // fits, and the glyph must still appear.
    Area narrow(ns::AttributedString("W", inFont(font)), QRectF(10, 10, 3, 40));
    auto c = drawn(*narrow.graphic);
    EXPECT_GT(inkIn(*c, QRect(0, 0, 400, 300)), 5);

    Area over(ns::AttributedString("one two three four five six seven", inFont(font)),
              QRectF(10, 100, 80, 40));
    // The picture itself is not used. The drawing is made for what clipped() reports after it.
    drawn(*over.graphic);
    EXPECT_TRUE(over.graphic->clipped());
    const QRectF base = over.graphic->GVBoxedShape::drawingBounds();
    const QRectF extended = over.graphic->drawingBounds();
    // The drawing bounds reach 24 further down than those of the base class while the upper edge
    // stays: y falls by 24 and the height grows by 24.
    EXPECT_NEAR(extended.y(), base.y() - 24, 1e-9);
    EXPECT_NEAR(extended.height(), base.height() + 24, 1e-9);
    // Selected, it is outlined in red (a line of width 1 on whole pixels: two rows half covered).
    auto overlay = cg::BitmapContext::create(nullptr, 400, 300, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
    over.graphic->drawSurfaceInCanvas(*overlay, true, false, cg::Color::rgb(0, 0, 1));
    bool red = false;
    // The colour handed over for the selection is blue, so a pixel strong in red with almost no
    // blue can only come from the overflow mark. Half covered, its premultiplied red is about 128,
    // hence the limit of 100.
    for (size_t i = 0; i < overlay->bytesPerRow() * 300; i += 4)
        red |= overlay->constData()[i] > 100 && overlay->constData()[i + 2] < 25 &&
               overlay->constData()[i + 3] > 100;
    EXPECT_TRUE(red);

    // The counterpart: a text that fits must not be reported as clipped.
    Area fits(ns::AttributedString("one", inFont(font)));
    drawn(*fits.graphic);
    EXPECT_FALSE(fits.graphic->clipped());
}

TEST(GVTextArea, AShortFirstLineIsShiftedDownUnlessClipped) {
    const ns::Font font = dejaVuSans(24);
    ns::ParagraphStyle style;
    // A line of 10 is far lower than the font's own height at size 24, so the top of the "H" would
    // stick out of the box.
    style.minimumLineHeight = 10;
    ns::AttributeDictionary a = inFont(font);
    a.insert(ns::ParagraphStyleAttributeName, QVariant::fromValue(style));
    Area shifted(ns::AttributedString("H", a), QRectF(10, 100, 200, 100));
    Area clipped(ns::AttributedString("H", a), QRectF(10, 100, 200, 100));
    clipped.graphic->setClipFirstLineWithShortLineHeight(true);
    double offset = 0, size = 0;
    shifted.graphic->getFirstLineHeightOffset(&offset, &size);
    // The offset is the height the line lacks: the font's own height less the 10 it was given.
    EXPECT_NEAR(offset, font.ascender() - font.descender() - 10, 1e-9);
    EXPECT_EQ(size, 24);
    auto s = drawn(*shifted.graphic), c = drawn(*clipped.graphic);
    // With y up, the shifted text has its lowest row at a smaller y, so the clipped one minus the
    // shifted one gives the offset. The tolerance covers the rounding to whole pixel rows.
    EXPECT_NEAR(inkRows(*c).first - inkRows(*s).first, offset, 1.01);
}

TEST(GVTextArea, BottomAlignmentPutsTheLastLineAtTheBottom) {
    const ns::Font font = dejaVuSans(20);
    Area a(ns::AttributedString("Hg", inFont(font)), QRectF(10, 100, 200, 100));
    // The value 2 sets the text at the bottom of the box.
    a.graphic->setTextVerticalAlignment(2);
    auto c = drawn(*a.graphic);
    const double lineHeight = font.ascender() - font.descender();
    // The room left above the line is the box height of 100 less one line. The value is read after
    // the drawing.
    EXPECT_NEAR(a.graphic->lastTextVertialAlignmentOffset(), 100 - lineHeight, 1e-6);
    // The descender of "g" reaches down to the box bottom (canvas y 100).
    EXPECT_NEAR(inkRows(*c).first, 100, 2);
    Area over(ns::AttributedString("a b c d e f g h i j k l m n o p", inFont(font)), QRectF(10, 100, 40, 30));
    over.graphic->setTextVerticalAlignment(2);
    // This text is higher than its box of 30, so the offset goes below 0: the last line keeps to
    // the bottom and the first lines leave the box at the top.
    EXPECT_LT(over.graphic->textVerticalAlignmentOffset(), 0);
    a.undo().undo();
    EXPECT_EQ(a.graphic->textVerticalAlignment(), 0);
}

TEST(GVTextArea, TextStrokeWidensTheClip) {
    const ns::Font font = dejaVuSans(60);
    // "|" touching the box's left edge: its stroke outside the box shows only with the wider clip.
    Area a(ns::AttributedString("l", inFont(font)), QRectF(50, 50, 100, 100));
    a.graphic->setTextDrawsStroke(true);
    a.graphic->setTextStrokeColor(cg::Color::rgb(1, 0, 0));
    // The first picture has a stroke width of 0 and gives the ink inside the box to compare with.
    a.graphic->setTextStroke(0);
    a.graphic->setTextPadding(0);
    auto thin = drawn(*a.graphic);
    const double inside = inkIn(*thin, QRect(50, 50, 100, 100));
    a.graphic->setTextStroke(8);
    auto wide = drawn(*a.graphic);
    // The strip from x 42 to 49 lies directly to the left of the box, where only a stroke that
    // gets past the box edge can leave ink.
    EXPECT_GT(inkIn(*wide, QRect(42, 50, 8, 100)) + inkIn(*wide, QRect(50, 50, 100, 100)), inside);
}

TEST(GVTextArea, AGradientPaintsOnlyTheGlyphs) {
    const ns::Font font = dejaVuSans(60);
    Area a(ns::AttributedString("I I", inFont(font)), QRectF(20, 50, 300, 100));
    auto gradient = std::make_shared<GVGradientConfig>();
    a.graphic->setGradientConfig(gradient);
    a.graphic->setDrawsFill(true); // the box fill is never painted with the gradient
    // The box fill is switched on but transparent, so ink outside the glyphs would have to come
    // from the gradient.
    a.graphic->setFillColor(cg::Color::clear());
    auto c = drawn(*a.graphic);
    auto plain = Area(ns::AttributedString("I I", inFont(font)), QRectF(20, 50, 300, 100));
    auto reference = drawn(*plain.graphic);
    const double ink = inkIn(*c, QRect(0, 0, 400, 300)), glyphs = inkIn(*reference, QRect(0, 0, 400, 300));
    EXPECT_GT(ink, 100);
    // The same text without a gradient gives the expected ink, to within two per cent. A gradient
    // over the whole box would come to about 300 * 100 = 30000 pixels instead.
    EXPECT_NEAR(ink, glyphs, glyphs * 0.02);
}

TEST(GVTextArea, SingleColourTextTakesTheFillColourMixedTextKeepsItsRuns) {
    const ns::Font font = dejaVuSans(12);
    Area solid(
        ns::AttributedString("abc", inFont(font, {{ns::ForegroundColorAttributeName, QColor(0, 0, 255)}})));
    // One colour throughout counts as solid, and the fill colour then replaces the colour of the
    // text.
    EXPECT_TRUE(solid.graphic->isSolidColor());
    solid.graphic->setTextFillColor(cg::Color::rgb(1, 0, 0));
    EXPECT_EQ(solid.graphic->textColor()->toQColor(), QColor(255, 0, 0));

    ns::MutableAttributedString mixed;
    mixed.appendAttributedString(
        ns::AttributedString("ab", inFont(font, {{ns::ForegroundColorAttributeName, QColor(0, 0, 255)}})));
    mixed.appendAttributedString(
        ns::AttributedString("cd", inFont(font, {{ns::ForegroundColorAttributeName, QColor(0, 255, 0)}})));
    Area m(mixed);
    EXPECT_FALSE(m.graphic->isSolidColor());
    m.graphic->setTextFillColor(cg::Color::rgb(1, 0, 0));
    // Index 3 is the "d" of the green run, which a plain change of the fill colour must leave
    // alone.
    EXPECT_EQ(m.graphic->storedContents().attributeValue<QColor>(ns::ForegroundColorAttributeName, 3),
              QColor(0, 255, 0));
    // With the second argument true the colour is also put on text of several colours.
    m.graphic->setTextFillColor(cg::Color::rgb(1, 0, 0), true);
    EXPECT_EQ(m.graphic->storedContents().attributeValue<QColor>(ns::ForegroundColorAttributeName, 3),
              QColor(255, 0, 0));
}

TEST(GVTextArea, ArchiveRoundTripKeepsTextAttributesAndLooks) {
    const ns::Font font = dejaVuSans(24), bold = ns::testing::dejaVuSansBold(14);
    ns::ParagraphStyle centred;
    centred.alignment = ns::TextAlignment::Center;
    centred.lineSpacing = 2;
    ns::MutableAttributedString text;
    text.appendAttributedString(ns::AttributedString(
        "Red kerned ",
        inFont(font, {{ns::ForegroundColorAttributeName, QColor(255, 0, 0)}, {ns::KernAttributeName, 1.5}})));
    text.appendAttributedString(ns::AttributedString(
        "raised", inFont(bold, {{ns::BaselineOffsetAttributeName, 3.0},
                                {ns::UnderlineStyleAttributeName, 1},
                                {ns::ForegroundColorAttributeName, QColor(0, 0, 255)}})));
    text.addAttribute(ns::ParagraphStyleAttributeName, QVariant::fromValue(centred),
                      ns::makeRange(0, text.length()));
    Area a(text);
    a.graphic->setTextVerticalAlignment(1);
    a.graphic->setTextDrawsStroke(true);
    a.graphic->setTextStroke(1);
    a.graphic->setTextStrokeColor(cg::Color::rgb(0, 0.5, 0));
    const QVariantMap plist = a.graphic->propertyListRepresentation();
    EXPECT_EQ(plist.value("Class").toString(), "TextArea");
    EXPECT_EQ(plist.value("GVTextVerticalAlign").toUInt(), 1u);
    // Padding 0 and the clipping flag are checked in the stored form because a missing key does
    // not mean 0 and false: it loads as 5 and true.
    EXPECT_EQ(plist.value("GVTextPadding").toDouble(), 0);
    EXPECT_FALSE(plist.value("GVClipFirstLineHeight").toBool());

    ns::Error error;
    auto loaded = std::dynamic_pointer_cast<GVTextArea>(
        GVGraphic::graphicWithPropertyListRepresentation(plist, a.document, &error));
    ASSERT_TRUE(loaded);
    // The loaded graphic is attached to the same document before it is measured against the
    // original and drawn.
    loaded->setDocument(a.document);
    EXPECT_EQ(loaded->storedContents().snapshot(), a.graphic->storedContents().snapshot());
    EXPECT_EQ(loaded->textVerticalAlignment(), 1);
    EXPECT_TRUE(loaded->textDrawsStroke());
    EXPECT_EQ(loaded->textStroke(), 1);
    EXPECT_EQ(loaded->bounds(), a.graphic->bounds());
    // Qt's glyph cache draws a glyph's first appearance in the process a few levels differently;
    // from then on every draw is the same.
    drawn(*a.graphic);
    // Two drawings of the same graphic must agree to the byte. Only then can a difference between
    // original and loaded graphic be put down to the loading.
    auto first = drawn(*a.graphic), again = drawn(*a.graphic);
    EXPECT_EQ(0, std::memcmp(first->constData(), again->constData(), first->bytesPerRow() * first->height()))
        << "the same graphic drawn twice";
    auto before = drawn(*a.graphic), after = drawn(*loaded);
    // Runs only when the variable is set: it saves the text on a white ground to look at, and the
    // result of the test does not depend on it.
    if (qEnvironmentVariableIsSet("ORVIA_TEXT_DEBUG_DIR")) {
        auto white = cg::BitmapContext::create(nullptr, 400, 300, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
        white->setFillColor(cg::Color::rgb(1, 1, 1));
        white->fillRect(QRectF(0, 0, 400, 300));
        a.graphic->drawInCanvas(*white);
        QImage(white->constData(), 400, 300, int(white->bytesPerRow()), QImage::Format_RGBA8888_Premultiplied)
            .save(qEnvironmentVariable("ORVIA_TEXT_DEBUG_DIR") + "/textarea.png");
    }
    int differing = 0, worst = 0;
    for (size_t i = 0; i < before->bytesPerRow() * before->height(); ++i) {
        const int d = std::abs(int(before->constData()[i]) - int(after->constData()[i]));
        // Counts the channel bytes that differ. Only this count decides; the largest difference
        // goes into the message to show whether a failure is slight or gross.
        differing += d != 0;
        worst = std::max(worst, d);
    }
    EXPECT_EQ(differing, 0) << "worst channel difference " << worst << " stroke "
                            << loaded->textStrokeColor().toQColor().name(QColor::HexArgb).toStdString()
                            << " was "
                            << a.graphic->textStrokeColor().toQColor().name(QColor::HexArgb).toStdString()
                            << " fill "
                            << loaded->textFillColor().toQColor().name(QColor::HexArgb).toStdString()
                            << " was "
                            << a.graphic->textFillColor().toQColor().name(QColor::HexArgb).toStdString();
}

TEST(GVTextArea, OlderArchivesGetPaddingFiveAndFirstLineClipping) {
    Area a(ns::AttributedString("old", inFont(dejaVuSans(12))));
    QVariantMap plist = a.graphic->propertyListRepresentation();
    // Taking both keys out turns a current property list into one from before they existed.
    plist.remove("GVTextPadding");
    plist.remove("GVClipFirstLineHeight");
    auto loaded = std::dynamic_pointer_cast<GVTextArea>(
        GVGraphic::graphicWithPropertyListRepresentation(plist, a.document, nullptr));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->textPadding(), 5);
    EXPECT_TRUE(loaded->clipFirstLineWithShortLineHeight());
}

TEST(GVTextArea, SingleColourTextLoadsInItsFillColour) {
    const ns::Font font = dejaVuSans(12);
    Area a(
        ns::AttributedString("abc", inFont(font, {{ns::ForegroundColorAttributeName, QColor(0, 0, 255)}})));
    QVariantMap plist = a.graphic->propertyListRepresentation();
    // The text is blue in its own run while the stored fill colour is red. For text of one colour
    // the fill colour wins, up to the last character, read at index 2.
    plist["TextFillColor"] = gvArchiveDataShouldIncludeColorSpace(cg::Color::rgb(1, 0, 0), false);
    auto loaded = std::dynamic_pointer_cast<GVTextArea>(
        GVGraphic::graphicWithPropertyListRepresentation(plist, a.document, nullptr));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->storedContents().attributeValue<QColor>(ns::ForegroundColorAttributeName, 2),
              QColor(255, 0, 0));
}

TEST(GVTextArea, UndecodableTextLoadsEmpty) {
    Area a(ns::AttributedString("x", inFont(dejaVuSans(12))));
    struct Case {
        const char *name;
        QString key;
        QByteArray data;
    };
    // A keyed archive whose root names a class outside the allow-list.
    const QByteArray foreign = keyedArchive(
        {"$null", QVariantMap{{"$class", uid(2)}, {"NSLaunchPath", "/bin/sh"}}, classEntry("NSTask")});
    // An attributed string whose font names a class outside the allow-list.
    const QByteArray foreignInside = keyedArchive(
        {"$null", QVariantMap{{"$class", uid(5)}, {"NSString", uid(2)}, {"NSAttributes", uid(3)}}, "text",
         QVariantMap{
             {"$class", uid(6)}, {"NS.keys", QVariantList{uid(7)}}, {"NS.objects", QVariantList{uid(4)}}},
         QVariantMap{{"$class", uid(8)}}, classEntry("NSAttributedString"), classEntry("NSDictionary"),
         "NSFont", classEntry("NSFileHandle")});
    const QByteArray plainArchive = ns::KeyedArchive::archivedDataWithRootObject(QString("older text"));
    // Whatever is wrong with the stored text, the graphic itself must still load, only without
    // text, so that one bad value does not cost the user the whole graphic. The cases cover both
    // keys, "RTFD" and the older "Text".
    const Case cases[] = {
        {"damaged RTF", "RTFD", "{\\rtf1 {\\b unclosed"},
        {"RTF nested 10 000 groups deep", "RTFD",
         "{\\rtf1 " + QByteArray(10000, '{') + QByteArray(10000, '}') + "}"},
        {"not RTF at all", "RTFD", "garbage"},
        {"a Text archive naming another class", "Text", foreign},
        {"a Text attributed string holding another class", "Text", foreignInside},
        {"a Text value that is no archive", "Text", "junk"},
    };
    for (const Case &c : cases) {
        QVariantMap plist = a.graphic->propertyListRepresentation();
        // The list comes from an area with the good text "x". Its RTF has to go, or the cases
        // under "Text" would still carry readable text.
        plist.remove("RTFD");
        plist.insert(c.key, c.data);
        auto loaded = std::dynamic_pointer_cast<GVTextArea>(
            GVGraphic::graphicWithPropertyListRepresentation(plist, a.document, nullptr));
        // Asserted apart from the empty text, since a refused graphic would be a failure of
        // another kind.
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_TRUE(loaded->storedContents().isEmpty()) << c.name;
    }
    // The plain older form loads.
    QVariantMap plist = a.graphic->propertyListRepresentation();
    plist.remove("RTFD");
    // The same key with an archived plain string does load, so the empty results above come from
    // the contents and not from an ignored key.
    plist.insert("Text", plainArchive);
    auto loaded = std::dynamic_pointer_cast<GVTextArea>(
        GVGraphic::graphicWithPropertyListRepresentation(plist, a.document, nullptr));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->plainText(), "older text");
}

TEST(GVTextArea, AHandMadeOlderTextArchiveLoads) {
    ns::testing::dejaVuSans(12);
    Area a(ns::AttributedString("x"));
    // "Hello world": "Hello " in DejaVu Sans Bold 18 and red, "world" with a kern of 2, centred.
    const QByteArray runs("\x06\x00\x05\x01", 4);
    // The references are positions in this list, counted from 0 at "$null": the root at 1 names
    // its string at 2, its list of attribute dictionaries at 3 and its run table at 10. The
    // dictionaries at 4 and 8 take their keys and values from further on, as the kern does with
    // key 9 and value 21. An entry put in the middle shifts those behind it, and their references
    // must be renumbered.
    const QByteArray archive = keyedArchive({
        "$null",
        QVariantMap{{"$class", uid(11)},
                    {"NSString", uid(2)},
                    {"NSAttributes", uid(3)},
                    {"NSAttributeInfo", uid(10)}},
        "Hello world",
        QVariantMap{{"$class", uid(12)}, {"NS.objects", QVariantList{uid(4), uid(8)}}},
        QVariantMap{{"$class", uid(13)},
                    {"NS.keys", QVariantList{uid(14), uid(15), uid(16)}},
                    {"NS.objects", QVariantList{uid(5), uid(6), uid(7)}}},
        QVariantMap{{"$class", uid(17)}, {"NSName", uid(18)}, {"NSSize", 18.0}},
        QVariantMap{{"$class", uid(19)}, {"NSColorSpace", qint64(1)}, {"NSRGB", QByteArray("1 0 0")}},
        QVariantMap{{"$class", uid(20)}, {"NSAlignment", qint64(2)}},
        QVariantMap{
            {"$class", uid(13)}, {"NS.keys", QVariantList{uid(9)}}, {"NS.objects", QVariantList{uid(21)}}},
        "NSKern",
        runs,
        classEntry("NSMutableAttributedString"),
        classEntry("NSArray"),
        classEntry("NSDictionary"),
        "NSFont",
        "NSColor",
        "NSParagraphStyle",
        classEntry("NSFont"),
        "DejaVuSans-Bold",
        classEntry("NSColor"),
        classEntry("NSParagraphStyle"),
        2.0,
    });
    QVariantMap plist = a.graphic->propertyListRepresentation();
    plist.remove("RTFD");
    // With the RTF removed just before, this archive is the only source for the text.
    plist.insert("Text", archive);
    auto loaded = std::dynamic_pointer_cast<GVTextArea>(
        GVGraphic::graphicWithPropertyListRepresentation(plist, a.document, nullptr));
    ASSERT_TRUE(loaded);
    const ns::TextStorage &text = loaded->storedContents();
    EXPECT_EQ(text.string(), "Hello world");
    EXPECT_EQ(text.attributeValue<ns::Font>(ns::FontAttributeName, 0).fontName(), "DejaVuSans-Bold");
    EXPECT_EQ(text.attributeValue<ns::Font>(ns::FontAttributeName, 0).pointSize(), 18);
    EXPECT_EQ(text.attributeValue<QColor>(ns::ForegroundColorAttributeName, 0), QColor(255, 0, 0));
    // The stored NSAlignment of 2 must come out as centred.
    EXPECT_EQ(text.attributeValue<ns::ParagraphStyle>(ns::ParagraphStyleAttributeName, 0).alignment,
              ns::TextAlignment::Center);
    // Index 6 is the "w" of "world". The kern belongs to the second dictionary alone, so index 0
    // must have none.
    EXPECT_EQ(text.attribute(ns::KernAttributeName, 6).toDouble(), 2.0);
    EXPECT_FALSE(text.attribute(ns::KernAttributeName, 0).isValid());
}

TEST(GVTextArea, TheStoredRTFReadsBackInAnOutsideReader) {
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (unrtf.isEmpty()) GTEST_SKIP() << "unrtf is not installed (tools/install-deps.sh installs it)";
    Area a(ns::AttributedString("Characters of the box", inFont(dejaVuSans(18))));
    QProcess p;
    p.start(unrtf, {"--text"});
    ASSERT_TRUE(p.waitForStarted(5000));
    // What goes to the reader is the very value stored in the property list, so the check covers
    // the bytes a saved document would hold.
    p.write(a.graphic->propertyListRepresentation().value("RTFD").toByteArray());
    // The reader needs the end of its input to finish; the channel is closed before waiting for
    // it.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("Characters of the box"));
}

TEST(GVTextArea, CopiesCarryTheText) {
    Area a(ns::AttributedString("copy me", inFont(dejaVuSans(12))));
    a.graphic->setTextPadding(3);
    a.graphic->setTextVerticalAlignment(2);
    auto c = std::dynamic_pointer_cast<GVTextArea>(a.graphic->copy());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->storedContents().snapshot(), a.graphic->storedContents().snapshot());
    EXPECT_EQ(c->textPadding(), 3);
    EXPECT_EQ(c->textVerticalAlignment(), 2);
    // Changing the copy must leave the original alone, so the two may not share one storage.
    c->storedContents().replaceCharactersInRange(ns::makeRange(0, 4), "COPY");
    EXPECT_EQ(a.graphic->plainText(), "copy me");
}

TEST(GVTextArea, HitsCountAnywhereInTheRotatedBox) {
    Area a(ns::AttributedString("x"), QRectF(0, 0, 100, 20));
    EXPECT_TRUE(a.graphic->pointInGraphic(QPointF(95, 10)));
    // The box turns about its middle at (50, 10) and then covers x from 40 to 60 and y from -40 to
    // 60. The point (95, 10) drops out, while (50, 55) lies inside, far from the single glyph.
    a.graphic->setAngle(90);
    EXPECT_FALSE(a.graphic->pointInGraphic(QPointF(95, 10)));
    EXPECT_TRUE(a.graphic->pointInGraphic(QPointF(50, 55)));
    EXPECT_TRUE(a.graphic->keepBoundsWhenEditing());
}

TEST(GVTextArea, DrawsFromItsSnapshotWhileTheMainThreadEdits) {
    Area a(ns::AttributedString("stable text", inFont(dejaVuSans(20))));
    // Taken before the edits begin, so it can show at the end that a snapshot once handed out does
    // not change.
    const ns::AttributedString snapshot = a.graphic->textSnapshot();
    // Both threads use the flag, so it is atomic; the drawing loop ends only when it sees it set.
    std::atomic<bool> done{false};
    std::thread drawer([&] {
        auto c = cg::BitmapContext::create(nullptr, 400, 300, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
        // Draws without pause, so that drawings fall between and during the edits made on the
        // other thread.
        while (!done)
            a.graphic->drawInCanvas(*c);
    });
    for (int i = 0; i < 200; ++i)
        a.graphic->setContents(ns::AttributedString(QString::number(i), inFont(dejaVuSans(20))));
    // The flag has to be set before the join, which would otherwise wait for a loop that does not
    // end. The join in turn comes before the locals that the lambda refers to go away.
    done = true;
    drawer.join();
    EXPECT_EQ(snapshot.string(), "stable text");
    EXPECT_EQ(a.graphic->editingPleaseDontDraw(), 0);
}
