// Text graphics under the shape layer's commands: in the booleans a text takes part by its glyphs (the
// laid-out outlines of a box text, the glyphs of a text along a path), not by its box; `underline:`
// underlines each selected text whole, or takes the underline away when its first character has one.

#include "../../../platform/ns/tests/TextTestSupport.h"

#include "bezier/KLBezierPath.h"
#include "document/GVImageHelpers.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "graphics/tests/ShapePaletteTestSupport.h"
#include "ns/KeyedArchive.h"
#include "ns/Pasteboard.h"
#include "ns/PropertyList.h"
#include "ns/UndoManager.h"
#include "text/GVBezierText.h"
#include "text/GVCircleText.h"
#include "text/GVTextArea.h"

#include <gtest/gtest.h>

using ns::testing::dejaVuSans;

namespace {

// A shape layer in a fake document, ready for menu commands. The members' order matters: the
// layer's initialiser uses the document, so the document must be declared first.
struct BooleanLayer {
    std::shared_ptr<FakeDocument> document = FakeDocument::make(QSizeF(400, 300));
    std::shared_ptr<GVShapeLayer> layer = GVShapeLayer::layerWithSize(QSizeF(400, 300), document);
    BooleanLayer() {
        registerGraphicClassesOnce();
        GVTextRegister();
        GVRegisterShapeLayer();
        document->base->addLayer(layer);
    }
    // The body of a destructor runs before the members are destroyed, so the document is closed
    // while the layer still exists.
    ~BooleanLayer() { document->close(); }
    // The front graphic first; both selected.
    void holdAndSelect(const std::vector<GVGraphicPtr> &graphics) {
        // The graphics go in without an undo step and are then selected one at a time, so the
        // selection is built up in the list's order.
        layer->setGraphicsIgnoringUndo(graphics);
        for (const GVGraphicPtr &g : graphics)
            layer->appendGraphicsToSelection({g});
    }
};

// Builds a filled rectangle, used as the second shape in the booleans and as the graphic that
// isn't text in the other tests.
GVGraphicPtr cover(const QRectF &bounds) {
    auto rectangle = std::make_shared<GVRectangle>();
    rectangle->setBounds(bounds);
    rectangle->setFillColor(cg::Color::rgb(1, 0, 0));
    return rectangle;
}

// Starts from a null rectangle, which adds nothing when united with another, so the result is just
// the glyphs' extent. A text without glyphs gives back the null rectangle, which callers can
// detect with isEmpty().
QRectF unitedGlyphBounds(const GVBezierText &text) {
    QRectF united;
    for (const GVCircleTextGlyph &glyph : text.glyphsAsPaths())
        united = united.united(glyph.path.bounds());
    return united;
}

// Lets each edge of inner pass outer by up to slack: with outer running from 50 to 60, an inner
// from 49 to 61 still passes. It sets no lower limit, so a far smaller inner passes too and
// callers add their own width check where that matters.
void expectWithin(const QRectF &inner, const QRectF &outer, double slack = 1.0) {
    EXPECT_GE(inner.left(), outer.left() - slack);
    EXPECT_LE(inner.right(), outer.right() + slack);
    EXPECT_GE(inner.top(), outer.top() - slack);
    EXPECT_LE(inner.bottom(), outer.bottom() + slack);
}

} // namespace

TEST(GVTextBooleans, ABoxTextIsIntersectedByItsGlyphsNotItsBox) {
    BooleanLayer b;
    auto text = std::make_shared<GVTextArea>();
    text->setBounds(QRectF(50, 60, 300, 80));
    text->setContents(
        ns::AttributedString("I", {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(40))}}));
    // The cover spans x 40 to 360 and y 50 to 150, which encloses the whole text box (50 to 350,
    // 60 to 140). Intersecting by the box would therefore give 300 by 80, and only intersecting by
    // outlines gives something narrow.
    b.holdAndSelect({text, cover(QRectF(40, 50, 320, 100))});
    // Measured before the command runs, because the intersection replaces the text in the layer.
    const QRectF glyphs = text->textOutlineBezierPath()->bounds();
    ASSERT_LT(glyphs.width(), 40) << "one narrow glyph";
    b.layer->intersectSelectedShapesAction();
    ASSERT_EQ(b.layer->graphics().size(), 1u) << "the sources went, one result came";
    const QRectF result = b.layer->graphics().front()->bounds();
    expectWithin(result, glyphs);
    EXPECT_LT(result.width(), 40) << "the intersection is the glyph, not the 300 wide box";
}

TEST(GVTextBooleans, APathTextIsUnitedByTheGlyphsAlongItsPath) {
    BooleanLayer b;
    auto text = std::make_shared<GVBezierText>();
    text->setDocument(b.document);
    auto shape = std::make_shared<GVBezierShape>();
    shape->setDocument(b.document);
    // The oval is a circle of radius 100 around (200, 150), and the text runs along it.
    shape->setBezierPath(cg::Path::bezierPathWithOvalInRect(QRectF(100, 50, 200, 200)));
    text->setPathShape(shape);
    text->setContents(
        ns::AttributedString("Round", {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(30))}}));
    const QRectF glyphs = unitedGlyphBounds(*text);
    // With no glyphs the expected area would shrink to the small square and the width check at the
    // end would prove nothing.
    ASSERT_FALSE(glyphs.isEmpty());
    // A small square over the glyphs' middle: the union spans the glyphs (and the square), the
    // path's own box (200 × 200 around the circle) takes no part.
    const QRectF square(glyphs.center().x() - 5, glyphs.center().y() - 5, 10, 10);
    // Both operands are selected, and the expected result is the glyph bounds united with the
    // square.
    b.holdAndSelect({text, cover(square)});
    b.layer->unionSelectedShapesAction();
    ASSERT_EQ(b.layer->graphics().size(), 1u);
    const QRectF result = b.layer->graphics().front()->bounds();
    expectWithin(result, glyphs.united(square));
    // expectWithin would also accept a result as small as the 10 wide square, so this lower limit
    // shows that the glyphs themselves were included.
    EXPECT_GT(result.width(), glyphs.width() * 0.9);
}

TEST(GVTextBooleans, AnEmptyTextHasNothingToCombineAndChangesNothing) {
    BooleanLayer b;
    // The text has a 300 by 80 box but is never given contents, so it has no glyphs to offer as an
    // outline. The four commands run one after another on the same layer, which works because each
    // must leave both graphics in place for the next.
    auto text = std::make_shared<GVTextArea>();
    text->setBounds(QRectF(50, 60, 300, 80));
    b.holdAndSelect({text, cover(QRectF(40, 50, 320, 100))});
    // (Difference passes over a graphic without an outline and cuts nothing out of the rest.)
    for (auto command :
         {&GVShapeLayer::unionSelectedShapesAction, &GVShapeLayer::intersectSelectedShapesAction,
          &GVShapeLayer::xorSelectedShapesAction, &GVShapeLayer::divideSelectedShapesAction}) {
        (b.layer.get()->*command)();
        EXPECT_EQ(b.layer->graphics().size(), 2u);
        // Compares pointers, so a replacement with equal content would fail.
        EXPECT_EQ(b.layer->graphics().front(), text);
    }
}

// ---- Underline ----

TEST(GVTextShapeLayerUnderline, EachSelectedTextIsUnderlinedOrNotByItsFirstCharacter) {
    BooleanLayer b;
    // Makes a text in which at most the first character is underlined. That shows whether the
    // command looks at that character alone and then changes the whole text.
    auto make = [&](const QString &string, bool firstUnderlined) {
        auto text = std::make_shared<GVTextArea>();
        text->setBounds(QRectF(10, 10, 200, 40));
        ns::MutableAttributedString contents(
            ns::AttributedString(string, {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(12))}}));
        // An empty string has no character for the range (0, 1) to cover, so the attribute is
        // skipped.
        if (firstUnderlined && !string.isEmpty())
            contents.addAttribute(ns::UnderlineStyleAttributeName, 1, ns::makeRange(0, 1));
        text->setContents(contents);
        return text;
    };
    auto plain = make(QStringLiteral("plain"), false);
    auto first = make(QStringLiteral("first"), true);
    auto empty = make(QString(), false);
    auto rectangle = cover(QRectF(0, 0, 10, 10));
    b.holdAndSelect({plain, first, empty, rectangle});
    // Lets anything the setup queued be handled before the command is asked for.
    QCoreApplication::processEvents();
    ASSERT_TRUE(b.layer->respondsToCanvasAction(QStringLiteral("underline:")));
    b.layer->performCanvasAction(QStringLiteral("underline:"));
    // Counts only a stored value of 1 as underlined; a character without the attribute reads as
    // false.
    auto underlinedAt = [](const GVTextArea &text, qsizetype index) {
        return text.contents().attribute(ns::UnderlineStyleAttributeName, index).toInt() == 1;
    };
    // Both strings have five characters. In one command "plain" gains the underline throughout
    // while "first" loses the one at index 0, so the direction is chosen for each text and not
    // once for the selection.
    for (qsizetype i = 0; i < 5; ++i) {
        EXPECT_TRUE(underlinedAt(*plain, i)) << "plain " << i;
        EXPECT_FALSE(underlinedAt(*first, i)) << "first " << i;
    }
    // The empty text has no first character to decide by, and must come through the command still
    // empty.
    EXPECT_TRUE(empty->contents().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(b.document->undoManager()->undoActionName(), QStringLiteral("Underline"));
    b.document->undoManager()->undo();
    // A single undo brings back both texts, and "first" returns to its partial state: index 0
    // underlined, index 1 not.
    EXPECT_FALSE(underlinedAt(*plain, 2));
    EXPECT_TRUE(underlinedAt(*first, 0));
    EXPECT_FALSE(underlinedAt(*first, 1));

    // Only a rectangle selected: nothing to underline, no step.
    b.layer->clearSelection();
    b.layer->appendGraphicsToSelection({rectangle});
    QCoreApplication::processEvents();
    // A step recorded for the rectangle would put a new name at the top of the undo stack, so an
    // unchanged name stands for no step.
    const QString before = b.document->undoManager()->undoActionName();
    b.layer->performCanvasAction(QStringLiteral("underline:"));
    QCoreApplication::processEvents();
    EXPECT_EQ(b.document->undoManager()->undoActionName(), before);
}

TEST(GVTextShapeLayerCircleBoxed, TheFirstSelectedTextAreaDecidesTheTitleAndWhichKindIsConverted) {
    BooleanLayer b;
    auto boxed = std::make_shared<GVTextArea>();
    boxed->setBounds(QRectF(10, 10, 120, 40));
    boxed->setContents(
        ns::AttributedString("Boxed", {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(12))}}));
    boxed->setFillColor(cg::Color::rgb(0, 0.5, 0));
    auto circle = std::make_shared<GVCircleText>();
    circle->setLocation(QPointF(200, 150));
    circle->setRadius(50);
    circle->setContents(
        ns::AttributedString("Round", {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(12))}}));
    auto rectangle = cover(QRectF(300, 10, 20, 20));
    const QString action = QStringLiteral("toggleCircleBoxedText:");

    // Nothing of either kind selected: disabled, titled for the boxed direction.
    b.holdAndSelect({rectangle});
    // The rectangle was selected while it was alone in the layer; both texts are added afterwards
    // and are not put in the selection.
    b.layer->setGraphicsIgnoringUndo({boxed, circle, rectangle});
    EXPECT_FALSE(b.layer->validateMenuItem(action));
    EXPECT_EQ(b.layer->menuItemTitle(action), QStringLiteral("Convert to Circle Text"));

    // A circle text first: only circle texts become boxed ones; the boxed text stays.
    b.layer->clearSelection();
    // The circle text is named first here although the boxed text lies ahead of it in the layer.
    // The title expected below shows that the order of selection decides, not the order of the
    // graphics.
    b.layer->appendGraphicsToSelection({circle, boxed});
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.layer->validateMenuItem(action));
    EXPECT_EQ(b.layer->menuItemTitle(action), QStringLiteral("Convert To Boxed Text"));
    b.layer->performCanvasAction(action);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.layer->graphics().size(), 3u);
    // The conversion works in place: the boxed text keeps slot 0 and the new one takes slot 1,
    // where the circle text was.
    EXPECT_EQ(b.layer->graphics()[0], boxed);
    const GVGraphicPtr made = b.layer->graphics()[1];
    EXPECT_EQ(made->className(), QStringLiteral("TextArea"));
    EXPECT_EQ(made->textString(), QStringLiteral("Round"));
    // The test's own pointer keeps the replaced circle text alive, so its bounds can still be
    // compared with the new box.
    EXPECT_EQ(made->bounds(), circle->bounds());
    EXPECT_TRUE(b.layer->isGraphicSelected(*made));
    EXPECT_EQ(b.document->undoManager()->undoActionName(), QStringLiteral("Convert To Boxed Text"));
    b.document->undoManager()->undo();
    // Undo must put back the same circle text object, not a copy rebuilt from its values.
    EXPECT_EQ(b.layer->graphics()[1], circle);

    // A boxed text first: it becomes a circle text round its box's centre; the rectangle stays.
    b.layer->clearSelection();
    b.layer->appendGraphicsToSelection({boxed, rectangle});
    QCoreApplication::processEvents();
    EXPECT_EQ(b.layer->menuItemTitle(action), QStringLiteral("Convert to Circle Text"));
    b.layer->performCanvasAction(action);
    QCoreApplication::processEvents();
    const GVGraphicPtr round = b.layer->graphics()[0];
    EXPECT_EQ(round->className(), QStringLiteral("CircleText"));
    EXPECT_EQ(round->textString(), QStringLiteral("Boxed"));
    // The box starts at (10, 10) and is 120 by 40, so its centre is (10 + 60, 10 + 20) = (70, 30).
    // The radius of 60 is half the box's width.
    EXPECT_EQ(round->location(), QPointF(70, 30));
    EXPECT_DOUBLE_EQ(round->radius(), 60);
    EXPECT_EQ(round->fillColor(), boxed->fillColor()) << "the style comes along";
    EXPECT_EQ(b.layer->graphics()[2], rectangle);
}

TEST(GVTextShapeLayerCircleInverted,
     EverySelectedCircleTextGoesToTheOtherSideAsOneStepAndTheItemShowsTheSide) {
    BooleanLayer b;
    auto makeCircle = [](QPointF centre, bool inverted) {
        auto circle = std::make_shared<GVCircleText>();
        circle->setLocation(centre);
        circle->setRadius(40);
        circle->setContents(
            ns::AttributedString("Ring", {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(12))}}));
        // One circle starts on each side, so a command that set every text to the same side would
        // fail for one of them.
        circle->setInvert(inverted);
        return circle;
    };
    auto outside = makeCircle(QPointF(100, 100), false);
    auto inside = makeCircle(QPointF(250, 100), true);
    auto rectangle = cover(QRectF(300, 10, 20, 20));
    b.layer->setGraphicsIgnoringUndo({outside, inside, rectangle});
    // Clears whatever the setup recorded, so that the check at the end that nothing is left to
    // undo speaks for the command alone.
    b.document->undoManager()->removeAllActions();
    const QString action = QStringLiteral("toggleCircleTextInverted:");

    // Only a selected circle text enables the item; its check mark is that text's side.
    struct Case {
        const char *name;
        std::vector<GVGraphicPtr> selection;
        bool enabled;
        int state;
    };
    // In the third case both sides are selected and the state is 0, after the outside text named
    // first. In the last the inside text gives 1 and the rectangle beside it has no influence.
    for (const Case &c : {Case{"nothing", {}, false, 0}, Case{"a rectangle", {rectangle}, false, 0},
                          Case{"outside first", {outside, inside}, true, 0},
                          Case{"inside first", {inside, rectangle}, true, 1}}) {
        b.layer->clearSelection();
        b.layer->appendGraphicsToSelection(c.selection);
        EXPECT_EQ(b.layer->validateMenuItem(action), c.enabled) << c.name;
        EXPECT_EQ(b.layer->menuItemState(action), c.state) << c.name;
    }

    // Both circles and the rectangle selected: each circle flips on its own, the rectangle is left.
    b.layer->clearSelection();
    b.layer->appendGraphicsToSelection({outside, inside, rectangle});
    const QRectF rectangleBounds = rectangle->bounds();
    b.layer->performCanvasAction(action);
    // The two values swap, false to true and true to false, which is a flip for each circle and
    // not a shared target value.
    EXPECT_TRUE(outside->invert());
    EXPECT_FALSE(inside->invert());
    EXPECT_EQ(rectangle->bounds(), rectangleBounds);
    ns::UndoManager *undo = b.document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Invert Circle Text"));
    undo->undo();
    EXPECT_FALSE(outside->invert());
    EXPECT_TRUE(inside->invert());
    // The stack was emptied before the command, so if each circle had recorded its own step, one
    // would still be waiting here.
    EXPECT_FALSE(undo->canUndo()) << "one step for the whole selection";
}

namespace {

// The window's part of a paste: Layer > New Shape Layer, above the current one.
class AddingPalette : public FakePalette {
public:
    // Has to be set before addShapeLayer is called, since the new layer is built with it and added
    // to its base group.
    std::shared_ptr<FakeDocument> document;
    // Records the layers made on request, so a test can count them and look inside; an empty list
    // means that no new layer was asked for.
    std::vector<std::shared_ptr<GVShapeLayer>> added;
    std::shared_ptr<GVLayer> addShapeLayer() override {
        auto layer = GVShapeLayer::layerWithSize(QSizeF(400, 300), document);
        document->base->addLayer(layer);
        added.push_back(layer);
        return layer;
    }
};

} // namespace

TEST(GVTextShapeLayerPaste, ALoneTextBoxPastedOverGraphicsGetsANewLayerNamedAfterItsText) {
    struct Case {
        const char *name;
        // Selects the archive form in which the text is stored under "Text" alone, without the
        // "RTFD" entry.
        bool keepOnlyOlderTextKey;
        bool layerHasGraphics;
        bool newLayer;
    };
    for (const Case &c :
         {Case{"current box (RTFD)", false, true, true}, Case{"older box (Text)", true, true, true},
          Case{"onto an empty layer", false, false, false}}) {
        BooleanLayer b;
        AddingPalette palette;
        palette.document = b.document;
        // The provider captures the palette by reference and ignores which document asks, so it is
        // usable only while this iteration's palette exists.
        GVShapePaletteInterface::installProvider(
            [&palette](const GVDocumentInterface *) { return &palette; });
        auto rectangle = cover(QRectF(300, 10, 20, 20));
        // Left empty in the last case, where the box should land in this layer instead of a new
        // one.
        if (c.layerHasGraphics) b.layer->setGraphicsIgnoringUndo({rectangle});

        // The pasteboard holds one text box.
        auto box = std::make_shared<GVTextArea>();
        box->setBounds(QRectF(10, 10, 120, 40));
        box->setContents(ns::AttributedString(
            "  Hello there", {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(12))}}));
        // The box is archived through its own property list, so the pasteboard carries the form
        // that the class itself writes.
        QVariantMap archived = box->propertyListRepresentation();
        // Taking out "RTFD" before adding "Text" leaves the older entry as the only source of the
        // string, so the paste can't succeed by reading the newer one.
        if (c.keepOnlyOlderTextKey) {
            archived.remove(QStringLiteral("RTFD"));
            archived.insert(QStringLiteral("Text"),
                            ns::KeyedArchive::archivedDataWithRootObject(QStringLiteral("  Hello there")));
        }
        auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
        // The pasteboard carries just the shape layer type, with no plain or rich text beside it.
        // Its data is an XML property list whose graphics list has one entry, the archived box.
        pasteboard->declareTypes({GVShapeLayerPasteboardType});
        pasteboard->setData(
            ns::PropertyList::dataWithPropertyList(QVariantMap{{GVGraphicsListKey, QVariantList{archived}}},
                                                   ns::PropertyList::Format::XML),
            GVShapeLayerPasteboardType);

        ASSERT_TRUE(b.layer->pasteGraphicsFromPasteboard(*pasteboard)) << c.name;
        if (c.newLayer) {
            ASSERT_EQ(palette.added.size(), 1u) << c.name;
            const auto &made = palette.added.front();
            ASSERT_EQ(made->graphics().size(), 1u) << c.name;
            EXPECT_EQ(made->graphics().front()->textString(), QStringLiteral("  Hello there")) << c.name;
            // The two leading spaces must survive in the layer's name as well as in the text, so
            // the name is compared untrimmed.
            EXPECT_EQ(made->layerName(), QStringLiteral("  Hello there")) << c.name;
            EXPECT_EQ(b.layer->graphics().size(), 1u) << c.name << ": the layer pasted onto stays as it was";
        } else {
            EXPECT_TRUE(palette.added.empty()) << c.name;
            // The count is 1 in both branches for different reasons: here it is the pasted box in
            // a layer that began empty, above it is the rectangle that was already there.
            EXPECT_EQ(b.layer->graphics().size(), 1u) << c.name;
        }
        // The installed provider refers to the local palette, so it is taken out before the
        // palette goes out of scope at the end of the iteration.
        GVShapePaletteInterface::installProvider(nullptr);
        pasteboard->releaseGlobally();
    }
}
