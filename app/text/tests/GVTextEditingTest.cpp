/*
 * Exercises a text area from creation through editing to its end, on a small document with one
 * shape layer and a plain canvas widget. Keys, input method events and direct calls go to the
 * editor or the layer, and the checks read back text, bounds, colours, undo results and drawn
 * pixels. The fixture clears the undo history after setting up, and pending events are processed
 * between steps so that each becomes its own undo group. Preferences, the clock and the log sink
 * are process-wide, so what a test changes there is taken back before it ends.
 */
#include "../../../platform/ns/tests/TextTestSupport.h"

#include "cg/BitmapContext.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Clock.h"
#include "ns/Log.h"
#include "ns/RTF.h"
#include "ns/UserDefaults.h"
#include "text/GVTextArea.h"
#include "text/GVTextView.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using ns::testing::dejaVuSans;

namespace {

// A canvas widget at a zoom without scrolling: view points are canvas points times the zoom. It keeps
// the overlay drawer the text area installs while editing.
class FakeCanvas : public QWidget, public GVLayerCanvasServices {
public:
    FakeCanvas() { resize(800, 600); }
    void showNotificationWithString(const QString &, int) override {}
    QPointF canvasViewPointForCanvasPoint(QPointF p) const override { return p * zoom; }
    // Event positions pass through without dividing by the zoom, so at a zoom other than 1 this is
    // not the inverse of the view point mapping above.
    QPointF canvasPointForEvent(const ns::Event &event) const override { return event.locationInWindow(); }
    std::shared_ptr<void> addSurfaceOrnamentWithDrawer(OrnamentDrawer drawer) override {
        this->drawer = std::move(drawer);
        // The int is only there to give the token an address of its own; tokens are compared by
        // pointer, not by the value 1.
        token = std::make_shared<int>(1);
        return token;
    }
    void removeSurfaceOrnamentWithToken(const std::shared_ptr<void> &t) override {
        // A token from an earlier installation no longer matches, so a late removal cannot take
        // away a newer drawer.
        if (t == token) drawer = {}, token.reset();
    }
    double zoom = 1;
    OrnamentDrawer drawer;
    std::shared_ptr<void> token;
};

// A document with a shape layer in its base group holding one text area, and a canvas.
struct Editing {
    // The order of these members matters: the layer's initializer uses the document, so the
    // document has to be declared first. The canvas comes last and is therefore destroyed first.
    std::shared_ptr<FakeDocument> document = FakeDocument::make(QSizeF(600, 400));
    std::shared_ptr<GVShapeLayer> layer = GVShapeLayer::layerWithSize(QSizeF(600, 400), document);
    std::shared_ptr<GVTextArea> area = std::make_shared<GVTextArea>();
    FakeCanvas canvas;

    explicit Editing(const ns::AttributedString &text = {}, QRectF box = QRectF(100, 200, 0, 0)) {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        GVTextRegister();
        document->base->addLayer(layer);
        area->setDocument(document);
        area->setBounds(box);
        area->setContents(text);
        layer->addInGraphics(area);
        // Adding the layer and filling the area may leave undo steps behind. Clearing them means
        // that an undo in a test reaches just what the test itself did.
        undo().removeAllActions();
    }
    ~Editing() {
        // Runs before the members are destroyed, so the canvas is still alive when the editor
        // leaves it. Tests that already ended the edit, or lost the editor with its canvas, skip
        // this.
        if (area->hasEditor()) area->endEditingInView(&canvas);
        document->close();
    }
    ns::UndoManager &undo() { return *document->undoManager(); }
    GVTextView &editor() { return *area->editor(); }
    // One key at a time, each in its own pass of the run loop (which closes the undo group it made).
    void type(const QString &text) {
        // The editor is asked for again for each character instead of being held in a pointer
        // across the event processing.
        for (QChar c : text) {
            QTest::keyClicks(area->editor(), QString(c));
            QCoreApplication::processEvents();
        }
    }
    // A failed ASSERT returns from this helper alone. The test that called it carries on, though
    // it is marked as failed.
    void begin() { ASSERT_TRUE(area->beginEditing(&canvas)); }
};

// Names a fixed font and an explicit black, so that sizes and colour checks do not rest on the
// user's default font or text colour.
ns::AttributedString inDejaVu(const QString &text, double size = 24) {
    return ns::AttributedString(text, {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(size))},
                                       {ns::ForegroundColorAttributeName, QColor(Qt::black)}});
}

// Null data and a row length of 0 leave the storage and its stride to the context. Alpha is the
// last of four 8-bit components, which the pixel reader below relies on.
cg::BitmapContextRef makeContext(int width, int height) {
    return cg::BitmapContext::create(nullptr, size_t(width), size_t(height), 8, 0, cg::ColorSpace::sRGB(),
                                     cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
}

int alphaAt(cg::BitmapContext &context, int x, int y) {
    // Four bytes to a pixel with alpha at offset 3: x = 4 reads byte 4 * 4 + 3 = 19 of its row.
    return context.scanLine(size_t(y))[size_t(x) * 4 + 3];
}

// Sets a preference for the length of a scope. The end removes the key and does not put back a
// value it had before, so use it for keys that nothing else has set.
struct PreferenceScope {
    QString key;
    PreferenceScope(const QString &k, const QVariant &value) : key(k) {
        ns::UserDefaults::standardUserDefaults().setObject(value, key);
    }
    ~PreferenceScope() { ns::UserDefaults::standardUserDefaults().removeObjectForKey(key); }
};

} // namespace

TEST(GVTextEditing, AClickMakesASquareOfTheLineHeightFittedToTheFirstLineAndTypingWidensIt) {
    Editing e;
    const ns::Font font = ns::Font::userFontOfSize(18);
    // The descender may be negative, hence the absolute value. An ascender of 17.1 and a descender
    // of -4.3 would give 21.4, rounded up to a side of 22.
    const double side = std::ceil(font.ascender() + std::abs(font.descender()));
    e.area->beginChangeTransaction();
    // Zero drag steps stand for a plain click; the tests of real drags pass 5.
    e.area->didFinishCreationDrag(0, &e.canvas);
    e.area->commitChangeTransaction();
    EXPECT_FALSE(e.area->keepBoundsWhenEditing());
    const QRectF created = e.area->bounds();
    EXPECT_DOUBLE_EQ(created.x(), 100);
    EXPECT_GE(created.height(), side - 1e-9);
    EXPECT_NEAR(created.height(), std::max(side, font.defaultLineHeightForFont()), 1e-6);
    // The y axis points up here, so top() is the lower edge. With a side of 22 the upper edge is
    // 200 - 11 + 22 = 211 whatever the fitted height; a taller line pushes the lower edge down
    // instead.
    EXPECT_NEAR(created.top(), 200 - std::floor(side * 0.5) - (created.height() - side), 1e-6);
    e.begin();
    e.type("Hello");
    EXPECT_EQ(e.area->plainText(), "Hello");
    const QRectF typed = e.area->bounds();
    EXPECT_DOUBLE_EQ(typed.x(), created.x());
    // The margin of 20 makes sure that the box really followed the five letters and did not just
    // change by rounding.
    EXPECT_GT(typed.width(), created.width() + 20);
    EXPECT_NEAR(typed.top() + typed.height(), created.top() + created.height(), 1e-6); // the top stays
}

TEST(GVTextEditing, DragsOfTheBoxDecideWhetherItsWidthStays) {
    struct Case {
        const char *name;
        QSizeF drag;
        int steps;
        bool ignoreStaticBounds;
        bool keepsWidth;
    };
    const Case cases[] = {
        {"200 x 100 drag", {200, 100}, 5, false, true},
        {"200 x 100 drag, static bounds ignored", {200, 100}, 5, true, false},
        {"40 x 40 drag", {40, 40}, 5, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the fixture, so the preference is in place when the area is created and
        // is removed only after the area is gone.
        std::optional<PreferenceScope> pref;
        if (c.ignoreStaticBounds) pref.emplace(QStringLiteral("ignoreTextBoxStaticCreationBounds"), true);
        Editing e({}, QRectF(QPointF(50, 50), c.drag));
        e.area->beginChangeTransaction();
        e.area->didFinishCreationDrag(c.steps, &e.canvas);
        e.area->commitChangeTransaction();
        EXPECT_EQ(e.area->keepBoundsWhenEditing(), c.keepsWidth);
        e.begin();
        const QRectF before = e.area->bounds();
        // Long enough to need several lines at a width of 200, and to pass 300 by far when the box
        // may widen instead.
        e.type("the quick brown fox jumps over the lazy dog, the quick brown fox jumps over the lazy dog, "
               "the quick brown fox jumps over the lazy dog");
        const QRectF after = e.area->bounds();
        if (c.keepsWidth) {
            EXPECT_DOUBLE_EQ(after.width(), before.width());
            EXPECT_GT(after.height(), before.height()); // wrapped lines grow the box downwards
            EXPECT_NEAR(after.top() + after.height(), before.top() + before.height(), 1e-6);
        } else {
            // Both boxes that may widen started narrower, at 200 and 40, so a width above 300 can
            // only come from the typing.
            EXPECT_GT(after.width(), 300);
        }
    }
}

TEST(GVTextEditing, ReturnBreaksTheLineAndKeypadEnterEndsTheEdit) {
    Editing e(inDejaVu("ab"), QRectF(10, 10, 200, 50));
    e.begin();
    // An empty range at 1 puts the caret between the two letters, so the break has to split the
    // text and not just end it.
    e.editor().setSelectedRange(ns::makeRange(1, 0));
    QTest::keyClick(e.area->editor(), Qt::Key_Return);
    EXPECT_EQ(e.area->plainText(), "a\nb");
    EXPECT_TRUE(e.area->hasEditor());
    // Qt has separate key codes for the two keys: Key_Return is the main one, Key_Enter with the
    // keypad modifier the one on the number pad.
    QTest::keyClick(e.area->editor(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(e.area->hasEditor());
    EXPECT_EQ(e.area->plainText(), "a\nb");
    EXPECT_FALSE(e.canvas.drawer);     // the overlay went with the editor
    QCoreApplication::processEvents(); // the editor deleted after its key handler
}

TEST(GVTextEditing, EndingAnEmptyOrBlankTextRemovesItAndEscapeRemovesTheEmptiedLayer) {
    // A single space counts as blank, so it has to be removed just like a text of length zero.
    for (const QString &text : {QString(), QStringLiteral(" ")}) {
        SCOPED_TRACE(text.toStdString());
        Editing e(inDejaVu(text), QRectF(10, 10, 100, 40));
        e.begin();
        QTest::keyClick(e.area->editor(), Qt::Key_Escape);
        // Two removals are checked: the area leaves the layer, and the layer, now without
        // graphics, leaves its group.
        EXPECT_TRUE(e.layer->graphics().empty());
        EXPECT_EQ(e.layer->parentGroup(), nullptr);
        QCoreApplication::processEvents();
    }
    // A text with characters stays, and so does its layer.
    Editing kept(inDejaVu("x"), QRectF(10, 10, 100, 40));
    kept.begin();
    QTest::keyClick(kept.area->editor(), Qt::Key_Escape);
    EXPECT_EQ(kept.layer->graphics().size(), 1u);
    EXPECT_NE(kept.layer->parentGroup(), nullptr);
    QCoreApplication::processEvents();
}

TEST(GVTextEditing, TheKernPreferenceCountsOnlyAsAWholeNumber) {
    struct Case {
        double value;
        bool hasKern;
    };
    for (const Case c : {Case{0.5, false}, Case{2.0, true}}) {
        SCOPED_TRACE(c.value);
        // Set before the fixture and the edit begin, because the typing attributes are looked at
        // right after the editor opens.
        PreferenceScope pref(QStringLiteral("lastKernSpacing"), c.value);
        Editing e;
        e.begin();
        const QVariant kern = e.editor().typingAttributes().value(ns::KernAttributeName);
        // A missing attribute comes back as an invalid QVariant, which tells "no kern" apart from
        // a kern of 0.
        EXPECT_EQ(kern.isValid(), c.hasKern);
        if (c.hasKern) {
            EXPECT_DOUBLE_EQ(kern.toDouble(), 2.0);
        }
    }
}

TEST(GVTextEditing, TheCaretIsSolidAfterASelectionChangeThenBlinksAndHidesForARange) {
    Editing e(inDejaVu("abcdef"), QRectF(10, 10, 300, 60));
    const double t0 = 800000000.25;
    // The clock is fixed before the edit begins, so that the selection change below happens at
    // exactly t0.
    ns::setAbsoluteTimeForTesting(t0);
    e.begin();
    e.editor().setSelectedRange(ns::makeRange(2, 0));
    const cg::Color accent =
        cg::Color::fromQColor(QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    const cg::Color white = cg::Color::rgb(1, 1, 1);
    // Moves the clock and then asks for the colour, so each sample depends on the given time and
    // not on how fast the test runs.
    auto colourAt = [&](double t) {
        ns::setAbsoluteTimeForTesting(t);
        return e.area->insertionPointColor().toQColor();
    };
    // The accent goes through the same conversion to cg::Color and back as the measured colour, so
    // rounding cannot make the two differ.
    EXPECT_EQ(colourAt(t0 + 0.04), accent.toQColor());
    for (double t : {t0 + 0.3, t0 + 0.6, t0 + 1.1, t0 + 1.55}) {
        SCOPED_TRACE(t);
        // The colour follows the parity of half seconds on the absolute clock. t0 + 0.3 ends in
        // 0.55, doubled 1.1, so the floor is odd and white is due; t0 + 1.1 ends in 1.35, doubled
        // 2.7, so the floor is even and the accent is due.
        const bool odd = (long long)std::floor(2 * t) % 2 != 0;
        EXPECT_EQ(colourAt(t), (odd ? white : accent).toQColor());
    }
    // The clock is shared by the whole process; left fixed, it would stand still for the tests
    // that follow.
    ns::setAbsoluteTimeForTesting(std::nullopt);
    EXPECT_TRUE(e.area->insertionPointPath().has_value());
    e.editor().setSelectedRange(ns::makeRange(1, 3));
    EXPECT_FALSE(e.area->insertionPointPath().has_value());
    // The three characters sit on one line, so a single background path covers them.
    EXPECT_EQ(e.area->selectionBackgroundPaths().size(), 1u);
}

TEST(GVTextEditing, ZoomingPlacesTheEditorAgain) {
    Editing e(inDejaVu("abc"), QRectF(10, 20, 100, 40));
    e.begin();
    const QRect at1 = e.editor().geometry();
    EXPECT_EQ(at1, QRect(10, 20, 100, 40));
    e.canvas.zoom = 2;
    // Changing the fake's zoom notifies nobody, so the area has to be told to place its editor
    // again. Position and size both double.
    e.area->scaleEditor(&e.canvas);
    EXPECT_EQ(e.editor().geometry(), QRect(20, 40, 200, 80));
}

TEST(GVTextEditing, AClickOnTheThirdGlyphOfATurnedBoxPutsTheCaretBeforeIt) {
    Editing e(inDejaVu("abcdef"), QRectF(100, 100, 300, 60));
    // The angle is set before the edit begins, so the editor opens on a box that is already
    // turned.
    e.area->setAngle(30);
    e.begin();
    // The third glyph's left quarter in the box's layout, turned onto the canvas by hand.
    ns::LayoutManager &lm = e.editor().layoutManager();
    const auto rects =
        lm.rectArrayForCharacterRange(ns::makeRange(2, 1), ns::makeRange(2, 1), &e.editor().textContainer());
    ASSERT_EQ(rects.size(), 1u);
    const QRectF glyph = rects.front();
    // A quarter into the glyph is nearer to its left edge, so the caret belongs at index 2; a
    // point in the right half would belong to index 3.
    const QPointF layoutPoint(glyph.left() + glyph.width() * 0.25, glyph.center().y());
    const QRectF box = e.area->bounds();
    // Layout y runs down from the upper edge while canvas y runs up, hence the flip. In a box at y
    // = 100 with height 60, layout y 14 lands at 100 + 60 - 14 = 146.
    const QPointF unturned(box.x() + layoutPoint.x(), box.y() + box.height() - layoutPoint.y());
    const QPointF c = e.area->rotationCenter();
    QTransform turn;
    // Qt applies the step added last to a point first: the centre moves to the origin, the turn
    // follows, and then the centre moves back.
    turn.translate(c.x(), c.y());
    turn.rotate(30);
    turn.translate(-c.x(), -c.y());
    e.area->editorMouseDown(turn.map(unturned), 1, false);
    EXPECT_EQ(e.editor().selectedRange().location, 2u);
    EXPECT_EQ(e.editor().selectedRange().length, 0u);
}

TEST(GVTextEditing, PointsGoIntoTheEditorAndBackUnchangedForEveryAlignment) {
    for (int alignment : {0, 1, 2}) {
        SCOPED_TRACE(alignment);
        Editing e(inDejaVu("one line"), QRectF(40, 50, 200, 120));
        e.area->setTextVerticalAlignment(alignment);
        e.area->setAngle(12);
        e.begin();
        const QPointF p(73.25, 91.5);
        // Converting there and back must cancel the box's origin, its turn and the vertical offset
        // together, so an error in either direction alone shows up.
        const QPointF back = e.area->convertEditorPointToCanvas(e.area->convertCanvasPointToEditor(p));
        EXPECT_NEAR(back.x(), p.x(), 1e-9);
        EXPECT_NEAR(back.y(), p.y(), 1e-9);
        if (alignment == 1) {
            // Makes sure that the round trip was also tried with a real vertical shift; with an
            // offset of 0 a conversion that forgot it would still pass.
            EXPECT_GT(e.area->editorVerticalAlignmentOffset(), 10);
        }
    }
}

TEST(GVTextEditing, TheClippedMarkIsMeasuredAgainAfterEveryChange) {
    Editing e(inDejaVu("abc"), QRectF(10, 10, 200, 60));
    e.begin();
    e.area->setClipped(true); // as a draw of overflowing text leaves it
    // With the caret at the end the typing gives "abcd", which fits in 200 x 60, so the mark has
    // to be cleared.
    e.editor().setSelectedRange(ns::makeRange(3, 0));
    e.type("d");
    EXPECT_FALSE(e.area->clipped());
}

TEST(GVTextEditing, APanelColourColoursTheSelectedCharactersAndOneUndoRestoresThem) {
    Editing e(inDejaVu("abcdef"), QRectF(10, 10, 300, 60));
    e.begin();
    QCoreApplication::processEvents(); // the press that began editing is a step of its own
    // The range covers indexes 2 and 3. Indexes 1 and 4 are its neighbours outside and show that
    // the colour did not spill over.
    e.editor().setSelectedRange(ns::makeRange(2, 2));
    e.editor().changeColor(QColor(0, 128, 0));
    // Closes the undo group of the colour change, so the single undo below takes back this change
    // and nothing earlier.
    QCoreApplication::processEvents();
    // The same reference is read again after the undo, so it has to stand for the area's live text
    // and not a snapshot.
    const ns::TextStorage &text = e.area->contents();
    EXPECT_EQ(text.attributeValue<QColor>(ns::ForegroundColorAttributeName, 1), QColor(Qt::black));
    EXPECT_EQ(text.attributeValue<QColor>(ns::ForegroundColorAttributeName, 2), QColor(0, 128, 0));
    EXPECT_EQ(text.attributeValue<QColor>(ns::ForegroundColorAttributeName, 4), QColor(Qt::black));
    e.undo().undo();
    EXPECT_EQ(text.attributeValue<QColor>(ns::ForegroundColorAttributeName, 2), QColor(Qt::black));
    // While the tool palette swaps its own colours the panel is not heard.
    e.editor().setIgnoreChangeColor(true);
    // The undo left index 2 black, so a red that got through would be seen there.
    e.editor().changeColor(QColor(255, 0, 0));
    EXPECT_EQ(text.attributeValue<QColor>(ns::ForegroundColorAttributeName, 2), QColor(Qt::black));
}

TEST(GVTextEditing, InputMethodTextIsUnderlinedUntilCommitted) {
    Editing e(inDejaVu("ab"), QRectF(10, 10, 300, 60));
    e.begin();
    e.editor().setSelectedRange(ns::makeRange(2, 0));
    // Text still being composed is kept out of the area's contents: the underline appears while
    // the plain text stays "ab".
    QInputMethodEvent compose(QStringLiteral("ni"), {});
    QApplication::sendEvent(e.area->editor(), &compose);
    EXPECT_TRUE(e.area->markedTextUnderlinePath().has_value());
    EXPECT_EQ(e.area->plainText(), "ab");
    // A default event has an empty composition, so sending it with a commit string ends the
    // composing and inserts the text in one go.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xE4\xBD\xA0"));
    QApplication::sendEvent(e.area->editor(), &commit);
    EXPECT_FALSE(e.area->markedTextUnderlinePath().has_value());
    EXPECT_EQ(e.area->plainText(), QString::fromUtf8("ab\xE4\xBD\xA0"));
    // The three UTF-8 bytes make one character, which lands at index 2. It has to take the size of
    // the text around it.
    EXPECT_DOUBLE_EQ(e.area->contents().attributeValue<ns::Font>(ns::FontAttributeName, 2).pointSize(), 24);
    // The input method is told where the caret is, in the editor widget.
    const QRect caret = e.area->editor()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_GT(caret.height(), 10);
}

TEST(GVTextEditing, TypingUndoAndRedoRestoreTheText) {
    Editing e(inDejaVu("x"), QRectF(10, 10, 50, 40));
    e.begin();
    // Typing starts behind the "x", so the first letter stays outside the undo steps that are
    // counted below.
    e.editor().setSelectedRange(ns::makeRange(1, 0));
    e.type("yz w");
    ASSERT_EQ(e.area->plainText(), "xyz w");
    // A word at a time, the box's growth with it: "w", then "yz ".
    e.undo().undo();
    EXPECT_EQ(e.area->plainText(), "xyz ");
    e.undo().undo();
    EXPECT_EQ(e.area->plainText(), "x");
    // Redo runs the two steps forward again, "yz " first and then "w", back to the full text.
    e.undo().redo();
    e.undo().redo();
    EXPECT_EQ(e.area->plainText(), "xyz w");
}

TEST(GVTextEditing, TheOverlayDrawsTheRingAndCaretOnlyWhileEditing) {
    Editing e(inDejaVu("abc"), QRectF(20, 20, 120, 40));
    EXPECT_FALSE(e.canvas.drawer);
    e.begin();
    ASSERT_TRUE(e.canvas.drawer);
    auto context = makeContext(200, 100);
    // The drawer is called directly on a fresh bitmap, so each pixel that is not transparent comes
    // from the overlay.
    e.canvas.drawer(*context);
    int drawn = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            drawn += alphaAt(*context, x, y) > 0;
    // A ring round a 120 x 40 box is about 320 points long, so 100 pixels is a low bar that small
    // changes in line width will not miss.
    EXPECT_GT(drawn, 100);
    e.area->endEditingInView(&e.canvas);
    EXPECT_FALSE(e.canvas.drawer);
}

TEST(GVTextEditing, TextMetricsAreDrawnForEachLine) {
    Editing e(inDejaVu("ab\ncd"), QRectF(0, 0, 200, 100));
    auto context = makeContext(200, 400);
    // Called without an edit in progress: the metrics come from the area itself and need no
    // editor.
    e.area->drawTextMetrics(*context, 1.0);
    // Rows with lines across the first glyphs: two lines of text, five metric lines each.
    int rows = 0;
    for (int y = 0; y < 400; ++y)
        rows += alphaAt(*context, 4, y) > 0;
    // Ten lines are expected, but lines that are close together can share a pixel row, so 8 rows
    // are enough.
    EXPECT_GE(rows, 8);
    // With no text there are no lines to measure, so the sampled column has to stay transparent
    // from top to bottom.
    Editing empty({}, QRectF(0, 0, 200, 100));
    auto blank = makeContext(200, 400);
    empty.area->drawTextMetrics(*blank, 1.0);
    for (int y = 0; y < 400; ++y)
        ASSERT_EQ(alphaAt(*blank, 4, y), 0);
}

TEST(GVTextEditing, AWindowClosedWhileEditingTakesTheEditorAlong) {
    Editing e(inDejaVu("abc"), QRectF(10, 10, 100, 40));
    // A canvas of its own, because the fixture's canvas lives as long as the fixture and could not
    // be destroyed halfway.
    auto canvas = std::make_unique<FakeCanvas>();
    ASSERT_TRUE(e.area->beginEditing(canvas.get()));
    ASSERT_TRUE(e.area->hasEditor());
    canvas.reset(); // the canvas widget deletes its children, the editor among them
    EXPECT_FALSE(e.area->hasEditor());
    e.area->endEditingInView(nullptr); // nothing left to take away, no dead canvas asked
    EXPECT_EQ(e.area->plainText(), "abc");
    // Losing the window is not the same as ending an edit on empty text: the area and its contents
    // stay in the layer.
    EXPECT_EQ(e.layer->graphics().size(), 1u);
}

TEST(GVTextEditing, TheLayerKnowsItsEditedTextSoThatEndingTheLayersEditingEndsIt) {
    Editing e(inDejaVu("Hi"), QRectF(100, 200, 200, 50));
    e.begin();
    EXPECT_EQ(e.layer->editingGraphic(), e.area);
    // What choosing another tool does to the current shape layer.
    e.layer->endEditing();
    EXPECT_FALSE(e.area->hasEditor());
    EXPECT_EQ(e.layer->editingGraphic(), nullptr);
    // Ending the editing itself (Escape) leaves the layer without an edited graphic too.
    e.begin();
    e.area->endEditingInView(&e.canvas);
    EXPECT_EQ(e.layer->editingGraphic(), nullptr);
}

TEST(GVTextStyleFile, AStyleGoesOverTheWholeTextOrTheEditorsSelectionAndABadFileChangesNothing) {
    QTemporaryDir folder;
    // Writes a one-word RTF file with the given colour and size and returns its path. EXPECT is
    // used because ASSERT returns without a value and would not compile in a lambda that returns a
    // string. The file is closed on return, so its contents are written out before a layer reads
    // it.
    auto styleFile = [&](const QString &name, const QColor &colour, double size) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ns::RTF::write(
            ns::AttributedString("Style", {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(size))},
                                           {ns::ForegroundColorAttributeName, colour}})));
        return path;
    };
    const QString red = styleFile(QStringLiteral("Red.rtf"), QColor(255, 0, 0), 30);
    const QString blue = styleFile(QStringLiteral("Blue.rtf"), QColor(0, 0, 255), 30);
    const QString garbage = folder.filePath(QStringLiteral("Broken.rtf"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not rich text");
    }
    Editing e(inDejaVu(QStringLiteral("Hello world"), 12), QRectF(100, 200, 300, 80));
    e.layer->selectGraphic(e.area);
    QCoreApplication::processEvents();
    ASSERT_TRUE(e.layer->validateMenuItem(QStringLiteral("textStyleAction:")));
    auto colourAt = [&](qsizetype i) {
        return e.area->contents().attribute(ns::ForegroundColorAttributeName, i).value<QColor>();
    };
    auto sizeAt = [&](qsizetype i) {
        return e.area->contents().attribute(ns::FontAttributeName, i).value<ns::Font>().pointSize();
    };

    e.layer->textStyleAction(red);
    QCoreApplication::processEvents();
    for (qsizetype i = 0; i < 11; ++i) {
        EXPECT_EQ(colourAt(i), QColor(255, 0, 0)) << i;
        EXPECT_DOUBLE_EQ(sizeAt(i), 30) << i;
    }
    EXPECT_EQ(e.undo().undoActionName(), QStringLiteral("Text Style"));

    // A file that does not parse, and no file at all: logged with the path, nothing changes.
    QStringList lines;
    const ns::LogSink previous = ns::setLogSink([&lines](const QString &line) { lines << line; });
    e.layer->textStyleAction(garbage);
    e.layer->textStyleAction(QString());
    ns::setLogSink(previous);
    EXPECT_TRUE(lines.contains(QStringLiteral("Could read the file '%1'").arg(garbage)))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Could not find the file ''")));
    EXPECT_EQ(colourAt(0), QColor(255, 0, 0));

    // While the text is edited only the editor's selection takes the style, and stays selected.
    e.begin();
    e.editor().setSelectedRange(ns::makeRange(0, 5));
    e.layer->textStyleAction(blue);
    QCoreApplication::processEvents();
    EXPECT_EQ(e.editor().selectedRange().location, 0);
    EXPECT_EQ(e.editor().selectedRange().length, 5);
    const ns::AttributedString edited(*e.editor().textStorage());
    EXPECT_EQ(edited.attribute(ns::ForegroundColorAttributeName, 0).value<QColor>(), QColor(0, 0, 255));
    EXPECT_EQ(edited.attribute(ns::ForegroundColorAttributeName, 4).value<QColor>(), QColor(0, 0, 255));
    EXPECT_EQ(edited.attribute(ns::ForegroundColorAttributeName, 6).value<QColor>(), QColor(255, 0, 0));
}
