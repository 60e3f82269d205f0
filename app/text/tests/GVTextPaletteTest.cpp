/*
 * Drives a text palette against a document built in memory and checks what its actions leave in
 * the texts' attributes, the user defaults, the undo stack and the palette's controls.
 * PaletteFixture joins a document, a shape layer and a palette; a test adds texts, selects them or
 * opens an editor on one, sets a control and then calls the action with that control as sender.
 * Order matters: the selection or the editor's range must be in place before the action, because
 * it decides which characters change. The defaults and the font family source are shared by the
 * whole process, so what a test sets there has to be taken back before the next one runs.
 */
#include "../../../platform/ns/tests/TextTestSupport.h"

#include "document/GVDocument.h"
#include "foundation/KLEventAdditions.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/FontManager.h"
#include "ns/Responder.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "text/GVBezierText.h"
#include "text/GVCircleText.h"
#include "text/GVTextArea.h"
#include "text/GVTextPaletteViewController.h"
#include "text/GVTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using ns::testing::dejaVuSans;
using ns::testing::dejaVuSansBold;

namespace {

// The view an editor is opened in. View points and canvas points are the same here, without scale
// or flip, so a position in a test means the same in both systems.
class EditingCanvas : public QWidget, public GVLayerCanvasServices {
public:
    EditingCanvas() { resize(800, 600); }
    void showNotificationWithString(const QString &, int) override {}
    QPointF canvasViewPointForCanvasPoint(QPointF p) const override { return p; }
    QPointF canvasPointForEvent(const ns::Event &event) const override { return event.locationInWindow(); }
};

// The preference keys the palette writes; every test starts and ends without them.
const QStringList kKeys = {"lastFontFamilyName",    "lastFontFamilySize",  "lastKernSpacing",
                           "lastBaselineOffset",    "lastParaLineSpacing", "lastParaParagraphSpacing",
                           "hideArialFont",         "wideKernSpacing",     "useSystemColorPicker",
                           "displayFaceInFontPopup"};

// Called as a fixture is destroyed, not as one is made. A test can therefore write a key first and
// have the palette find it during its setup. A further key that the palette writes has to be added
// to kKeys, or its value carries over into later tests.
void clearKeys() {
    for (const QString &key : kKeys)
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(key);
}

// Font and colour are set on the text itself, so what a test reads back does not depend on the
// font the palette would choose for new text.
ns::AttributedString inDejaVu(const QString &text, double size = 24) {
    return ns::AttributedString(text, {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(size))},
                                       {ns::ForegroundColorAttributeName, QColor(Qt::black)}});
}

// Reads the graphic's contents, not the editor's storage. Tests use it while an editor is open
// too, so it relies on edits showing up in contents() at once.
ns::Font fontAt(const GVTextArea &area, qsizetype index) {
    return area.contents().attributeValue<ns::Font>(ns::FontAttributeName, index);
}

// An absent attribute also reads as 0 here, because an invalid QVariant converts to 0. Use
// hasKern() where "no kerning" and "kerning of 0" must be told apart.
double kernAt(const GVTextArea &area, qsizetype index) {
    return area.contents().attribute(ns::KernAttributeName, index).toDouble();
}

// Removed kerning and zero kerning are different results: the palette is expected to drop the
// attribute, and only this check sees that.
bool hasKern(const GVTextArea &area, qsizetype index) {
    return area.contents().attribute(ns::KernAttributeName, index).isValid();
}

ns::ParagraphStyle styleAt(const GVTextArea &area, qsizetype index) {
    return area.contents().attributeValue<ns::ParagraphStyle>(ns::ParagraphStyleAttributeName, index);
}

// A document with one shape layer and a text palette made by class name, set up as the shape palette does.
struct PaletteFixture {
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVShapeLayer> layer;
    // Owned by the fixture through a plain pointer; the destructor deletes it.
    GVTextPaletteViewController *palette = nullptr;
    // An open editor has been given this widget. Members are destroyed only after the destructor's
    // body has run, so the widget is still there when the body ends the editing.
    EditingCanvas canvas;

    // With setUp false the font setup is left to the test, which can then put a selection in place
    // before it runs.
    explicit PaletteFixture(QSizeF size = QSizeF(600, 400), bool setUp = true) {
        // Registration has to come before the palette is asked for, since it is looked up by its
        // class name further down.
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        GVTextRegister();
        dejaVuSans(12); // registers the fonts the tests use
        document = GVDocument::create();
        document->setCanvasSize(size);
        layer = GVShapeLayer::layerWithSize(size, document);
        document->baseGroup()->addLayer(layer);
        palette = qobject_cast<GVTextPaletteViewController *>(
            GVPaletteViewController::paletteViewControllerWithDocument(
                QStringLiteral("GVTextPaletteViewController"), document));
        EXPECT_NE(palette, nullptr);
        // The layer is handed over before the view is asked for and the fonts are set up, so both
        // steps already have a layer to work with.
        palette->setTargetLayerForTesting(layer);
        palette->view();
        if (setUp) palette->setupFontStuff();
    }
    // Takes things down in the reverse order of their use: open editors first, then the palette,
    // then the document both worked on. The keys are cleared last, so a value written while the
    // others go away is removed as well.
    ~PaletteFixture() {
        // Looks through the whole layer for texts with an editor, so a test that called edit()
        // need not end the editing itself.
        for (const auto &g : layer->graphics())
            if (auto area = std::dynamic_pointer_cast<GVTextArea>(g); area && area->hasEditor())
                area->endEditingInView(&canvas);
        palette->jettison();
        delete palette;
        document->close();
        clearKeys();
    }
    // Adds the text without selecting it; the palette acts on it only after select(). The template
    // argument picks the kind of text, for example addText<GVCircleText>(…), and a plain call
    // makes a GVTextArea. Tests that count undo steps clear the stack or note the count after this
    // call.
    template <class T = GVTextArea>
    std::shared_ptr<T> addText(const ns::AttributedString &text, QRectF box = QRectF(50, 50, 300, 100)) {
        auto area = std::make_shared<T>();
        area->setDocument(document);
        area->setBounds(box);
        area->setContents(text);
        layer->addInGraphics(area);
        return area;
    }
    // Replaces the selection; an empty list leaves nothing selected. Tests read the palette's
    // controls right after this call, so they also check that the palette follows the selection
    // without being told to reload.
    void select(const std::vector<GVGraphicPtr> &graphics) {
        layer->clearSelection();
        for (const auto &g : graphics)
            layer->selectGraphic(g);
    }
    // Two steps are needed: the text opens its editor in the canvas, and the layer is told which
    // graphic is being edited. The returned reference belongs to the text's editor and must not be
    // used after the editing ends.
    GVTextView &edit(const std::shared_ptr<GVTextArea> &area) {
        EXPECT_TRUE(area->beginEditing(&canvas));
        layer->setEditingGraphic(area);
        return *area->editor();
    }
    ns::UndoManager &undo() { return *document->undoManager(); }
};

// Makes the program see the given modifier keys as held down for as long as the object lives. The
// state provider is global, so the earlier one is kept and put back by the destructor; nested
// objects unwind in the right order because scopes do.
struct Modifiers {
    explicit Modifiers(quint32 modifiers) {
        // The lambda captures the value by copy, since it is called long after the constructor's
        // argument is gone.
        previous = KLEventAdditions::setStateProvider([modifiers] {
            KLEventAdditions::InputState state;
            state.modifiers = modifiers;
            state.applicationActive = true;
            return state;
        });
    }
    ~Modifiers() { KLEventAdditions::setStateProvider(previous); }
    KLEventAdditions::StateProvider previous;
};

} // namespace

// Needs no document: it looks only at the class table that the fixture relies on when it makes a
// palette by name.
TEST(GVTextPalette, IsRegisteredUnderItsClassName) {
    registerGraphicClassesOnce();
    GVTextRegister();
    EXPECT_TRUE(GVPaletteViewController::hasPaletteClass(QStringLiteral("GVTextPaletteViewController")));
}

// ---- Size ----

TEST(GVTextPalette, APresetConvertsEverySelectedTextWritesTheSizeAndNamesTheUndoStep) {
    // The two texts start at different sizes, and neither is 288, so both must really have been
    // converted for the checks to hold.
    PaletteFixture f;
    auto a = f.addText(inDejaVu("one", 12));
    auto b = f.addText(inDejaVu("two", 18));
    f.select({a, b});
    ns::MenuItem *preset = f.palette->fontSizePresets()->itemWithTitle(QStringLiteral("288"));
    ASSERT_NE(preset, nullptr);
    // The explicit group gathers the changes to both texts into one step and closes it at once, so
    // the action name can be read without running the event loop.
    f.undo().beginUndoGrouping();
    f.palette->fontSizeDidChange(preset);
    f.undo().endUndoGrouping();
    EXPECT_DOUBLE_EQ(fontAt(*a, 0).pointSize(), 288);
    EXPECT_DOUBLE_EQ(fontAt(*b, 0).pointSize(), 288);
    EXPECT_DOUBLE_EQ(ns::UserDefaults::standardUserDefaults().doubleForKey("lastFontFamilySize"), 288);
    EXPECT_EQ(f.palette->fontSizeField()->stringValue(), "288");
    EXPECT_EQ(f.undo().undoActionName(), "Text Size");
    // One raise for the action as a whole, not one for each converted text.
    EXPECT_EQ(f.palette->canvasRaiseCount(), 1);
}

TEST(GVTextPalette, TheFifteenPresets) {
    EXPECT_EQ(GVTextPaletteViewController::sizePresetTitles(),
              QStringList({"9", "10", "11", "12", "13", "14", "18", "24", "36", "48", "64", "72", "96", "144",
                           "288"}));
}

TEST(GVTextPalette, ATypedSizeWhileEditingConvertsTheSelectionOnlyAndKeepsTheWindowWhereItIs) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("abcdef", 12));
    f.select({a});
    GVTextView &editor = f.edit(a);
    // Location 1 and length 2 cover the characters at 1 and 2, "bc". The checks at 0 and 3 look at
    // the neighbours on either side, where a range that is off by one would show.
    editor.setSelectedRange(ns::makeRange(1, 2));
    f.palette->fontSizeField()->setStringValue("30");
    f.palette->fontSizeDidChange(f.palette->fontSizeField());
    EXPECT_DOUBLE_EQ(fontAt(*a, 0).pointSize(), 12);
    EXPECT_DOUBLE_EQ(fontAt(*a, 1).pointSize(), 30);
    EXPECT_DOUBLE_EQ(fontAt(*a, 2).pointSize(), 30);
    EXPECT_DOUBLE_EQ(fontAt(*a, 3).pointSize(), 12);
    // The sender makes the difference: a size from the field leaves the canvas window where it is,
    // while the preset below raises it.
    EXPECT_EQ(f.palette->canvasRaiseCount(), 0);
    // A preset converts the same selection and raises the window.
    f.palette->fontSizeDidChange(f.palette->fontSizePresets()->itemWithTitle("48"));
    EXPECT_DOUBLE_EQ(fontAt(*a, 1).pointSize(), 48);
    EXPECT_DOUBLE_EQ(fontAt(*a, 3).pointSize(), 12);
    EXPECT_EQ(f.palette->canvasRaiseCount(), 1);
}

TEST(GVTextPalette, TheDefaultSizeFollowsTheDocumentAndIsDroppedWhenItCloses) {
    const struct {
        QSizeF size;
        double expected;
    } cases[] = {{{1000, 800}, 40}, {{1920, 1080}, 55}, {{200, 300}, 15}, {{240, 240}, 15}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(GVTextPaletteViewController::defaultFontSizeForCanvas(c.size), c.expected)
            << c.size.width();
    // The remembered sizes are counted for the whole process, so the test compares with the count
    // at its start instead of expecting 0 or 1.
    const size_t before = GVTextPaletteViewController::rememberedDocumentSizeCount();
    {
        // The inner scope closes the document by destroying the fixture; the check after the scope
        // depends on that. The canvas is the first one in the table above, hence the 40 expected
        // in the field.
        PaletteFixture f(QSizeF(1000, 800));
        f.palette->updateFontSizeForCurrentDocument();
        EXPECT_EQ(f.palette->fontSizeField()->stringValue(), "40");
        EXPECT_EQ(GVTextPaletteViewController::rememberedDocumentSizeCount(), before + 1);
        // The document's size is not written as the user's size. (The program's registered 24 may be
        // there when another test registered the launch table; only a written value counts.)
        EXPECT_FALSE(
            ns::UserDefaults::standardUserDefaults().persistentDomain().contains("lastFontFamilySize"));
        // A selected text shows its own size instead.
        auto a = f.addText(inDejaVu("x", 17));
        // Selecting the text is enough to replace the document's 40 with the text's own 17; no
        // action is sent.
        f.select({a});
        EXPECT_EQ(f.palette->fontSizeField()->stringValue(), "17");
    }
    // The entry added for this document is gone again, so closed documents do not pile up in the
    // table.
    EXPECT_EQ(GVTextPaletteViewController::rememberedDocumentSizeCount(), before);
}

// ---- Spacing ----

TEST(GVTextPalette, KerningSnapsOnTheSliderButNotInTheField) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("kern"));
    f.select({a});
    // The slider gives whole numbers with halves going away from zero: 1.5 becomes 2 and −2.5
    // becomes −3. Its 0.7 does not become 1 but counts as no kerning. The field keeps 0.7 as
    // typed, and only a value as close to zero as 0.005 counts as none. A nullopt means the
    // attribute must be gone, not merely 0.
    const struct {
        bool slider;
        double value;
        std::optional<double> applied;
    } cases[] = {{true, 0.7, std::nullopt},
                 {true, 1.5, 2},
                 {false, 0.7, 0.7},
                 {false, 0.005, std::nullopt},
                 {true, -2.5, -3}};
    for (const auto &c : cases) {
        // A known start that differs from every case.
        f.palette->setKernSpacing(9);
        if (c.slider) {
            f.palette->kernSpacingWidget()->setDoubleValue(c.value);
            f.palette->kernSpacingChangeAction(f.palette->kernSpacingWidget());
        } else {
            f.palette->kernSpacingField()->setStringValue(QString::number(c.value));
            f.palette->kernSpacingChangeAction(f.palette->kernSpacingField());
        }
        if (c.applied) {
            // Index 0 and index 3 are the first and last letters of "kern": without an editor the
            // whole text is changed.
            EXPECT_DOUBLE_EQ(kernAt(*a, 0), *c.applied) << c.value;
            EXPECT_DOUBLE_EQ(kernAt(*a, 3), *c.applied) << c.value;
        } else {
            EXPECT_FALSE(hasKern(*a, 0)) << c.value;
        }
    }
}

TEST(GVTextPalette, LineSpacingSliderSnapsToAutomaticBelowTwo) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("line"));
    f.select({a});
    // The slider's 2.4 is rounded to 2 points. Minimum and maximum line height get the same value,
    // which fixes the height of the line whatever the font's own height is.
    f.palette->paraLineSpacingWidget()->setDoubleValue(2.4);
    f.palette->paraLineSpacingChangeAction(f.palette->paraLineSpacingWidget());
    EXPECT_DOUBLE_EQ(styleAt(*a, 0).minimumLineHeight, 2);
    EXPECT_DOUBLE_EQ(styleAt(*a, 0).maximumLineHeight, 2);
    // Rounding alone would turn 1.9 into 2. The expected 0 shows that the limit of two is applied
    // to the slider's raw value, and that 0 stands for automatic line height.
    f.palette->paraLineSpacingWidget()->setDoubleValue(1.9);
    f.palette->paraLineSpacingChangeAction(f.palette->paraLineSpacingWidget());
    EXPECT_DOUBLE_EQ(styleAt(*a, 0).minimumLineHeight, 0);
    EXPECT_DOUBLE_EQ(ns::UserDefaults::standardUserDefaults().doubleForKey("lastParaLineSpacing"), 0);
}

TEST(GVTextPalette, KerningAtACaretTakesTheCharacterBeforeItAndTheTypingAttributes) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("abcd"));
    f.select({a});
    GVTextView &editor = f.edit(a);
    // A range of length 0 is a caret, here between "b" and "c". Kerning is the space that follows
    // a character, so the gap at the caret belongs to the character at index 1, and that is the
    // one that gets the 3.
    editor.setSelectedRange(ns::makeRange(2, 0));
    f.palette->setKernSpacing(3);
    EXPECT_FALSE(hasKern(*a, 0));
    EXPECT_DOUBLE_EQ(kernAt(*a, 1), 3);
    EXPECT_FALSE(hasKern(*a, 2));
    EXPECT_DOUBLE_EQ(editor.typingAttributes().value(ns::KernAttributeName).toDouble(), 3);
    // At location 0 only the typing attributes change.
    editor.setSelectedRange(ns::makeRange(0, 0));
    f.palette->setKernSpacing(5);
    EXPECT_FALSE(hasKern(*a, 0));
    // The 3 set from the caret at 2 is still there, which shows that the second call did not reach
    // back into the text.
    EXPECT_DOUBLE_EQ(kernAt(*a, 1), 3);
    EXPECT_DOUBLE_EQ(editor.typingAttributes().value(ns::KernAttributeName).toDouble(), 5);
    // A baseline change at a caret changes only the typing attributes.
    editor.setSelectedRange(ns::makeRange(2, 0));
    f.palette->setBaselineOffset(4);
    // Written as "not 4", the check holds both for a character without a baseline offset and for
    // one with an offset of 0.
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_FALSE(a->contents().attribute(ns::BaselineOffsetAttributeName, i).toDouble() == 4) << i;
    EXPECT_DOUBLE_EQ(editor.typingAttributes().value(ns::BaselineOffsetAttributeName).toDouble(), 4);
}

TEST(GVTextPalette, AlignmentAndSpacingWhileEditingTakeTheTouchedParagraphs) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("one\ntwo\nthree"));
    f.select({a});
    GVTextView &editor = f.edit(a);
    editor.setSelectedRange(ns::makeRange(2, 3)); // "e\nt": paragraphs one and two
    // The number names a button, and paragraphAlignment() gives the same number back: 2 is centred
    // here, and 1 is right in the next test. The text's paragraphs start at 0, 4 and 8, so the
    // indexes 0, 5 and 9 sample one paragraph each.
    f.palette->setParagraphAlignment(f.palette->alignButton(2));
    EXPECT_EQ(styleAt(*a, 0).alignment, ns::TextAlignment::Center);
    EXPECT_EQ(styleAt(*a, 5).alignment, ns::TextAlignment::Center);
    EXPECT_NE(styleAt(*a, 9).alignment, ns::TextAlignment::Center);
    // The alignment also goes into the typing attributes, so what is typed next is centred too.
    EXPECT_EQ(editor.typingAttributes()
                  .value(ns::ParagraphStyleAttributeName)
                  .value<ns::ParagraphStyle>()
                  .alignment,
              ns::TextAlignment::Center);
    EXPECT_EQ(f.palette->paragraphAlignment(), 2);
    f.palette->setParaParagraphSpacing(6);
    EXPECT_DOUBLE_EQ(styleAt(*a, 0).paragraphSpacing, 6);
    EXPECT_DOUBLE_EQ(styleAt(*a, 5).paragraphSpacing, 6);
    EXPECT_DOUBLE_EQ(styleAt(*a, 9).paragraphSpacing, 0);
    // Paragraph spacing differs from alignment here: the touched paragraphs get the 6, but the
    // typing attributes keep 0.
    EXPECT_DOUBLE_EQ(editor.typingAttributes()
                         .value(ns::ParagraphStyleAttributeName)
                         .value<ns::ParagraphStyle>()
                         .paragraphSpacing,
                     0);
}

TEST(GVTextPalette, AlignmentWithoutEditingChangesEveryParagraph) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("one\ntwo"));
    f.select({a});
    f.palette->setParagraphAlignment(f.palette->alignButton(1));
    EXPECT_EQ(styleAt(*a, 0).alignment, ns::TextAlignment::Right);
    // Index 5 lies in the second paragraph, "two", which starts at 4. With no editor open there is
    // no range to limit the change.
    EXPECT_EQ(styleAt(*a, 5).alignment, ns::TextAlignment::Right);
}

TEST(GVTextPalette, KerningEqualToTheTextsWritesThePreferenceWithoutTouchingTheText) {
    PaletteFixture f;
    ns::MutableAttributedString text(inDejaVu("ab"));
    // The text already has the value the slider will send, so the action finds nothing to change
    // in it.
    text.addAttribute(ns::KernAttributeName, 4.0, ns::makeRange(0, 2));
    auto a = f.addText(text);
    f.select({a});
    // Taken after the text was added and selected, so steps from those calls do not count.
    const int undoBefore = f.undo().undoCount();
    f.palette->kernSpacingWidget()->setDoubleValue(4);
    f.palette->kernSpacingChangeAction(f.palette->kernSpacingWidget());
    EXPECT_EQ(f.undo().undoCount(), undoBefore);
    EXPECT_DOUBLE_EQ(ns::UserDefaults::standardUserDefaults().doubleForKey("lastKernSpacing"), 4);
    EXPECT_DOUBLE_EQ(f.palette->kernSpacingWidget()->doubleValue(), 4);
}

TEST(GVTextPalette, ResetWithCtrlResetsAllFourAndRemovesKerning) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("ab"));
    f.select({a});
    // All four start away from zero. Otherwise a reset that touched only the clicked kerning
    // label's value would pass unnoticed.
    f.palette->setKernSpacing(5);
    f.palette->setBaselineOffset(3);
    f.palette->setParaLineSpacing(30);
    f.palette->setParaParagraphSpacing(8);
    {
        // The modifier has to be held while the action runs, so the call sits inside this scope.
        // The keys are released at its end, before the checks.
        Modifiers ctrl(KLEventAdditions::CommandKeyBit); // Ctrl on this desktop
        f.palette->resetTextSliderFromLabelAction(f.palette->kernLabel());
    }
    // Kerning is reset by removing the attribute, so hasKern() is used; the other three are
    // checked as values of 0.
    EXPECT_FALSE(hasKern(*a, 0));
    EXPECT_DOUBLE_EQ(a->contents().attribute(ns::BaselineOffsetAttributeName, 0).toDouble(), 0);
    EXPECT_DOUBLE_EQ(styleAt(*a, 0).minimumLineHeight, 0);
    EXPECT_DOUBLE_EQ(styleAt(*a, 0).paragraphSpacing, 0);
    for (const char *key :
         {"lastKernSpacing", "lastBaselineOffset", "lastParaLineSpacing", "lastParaParagraphSpacing"})
        EXPECT_DOUBLE_EQ(ns::UserDefaults::standardUserDefaults().doubleForKey(key), 0) << key;
}

TEST(GVTextPalette, RangesFollowTheLargestSize) {
    PaletteFixture f;
    // Nothing selected: 24 points.
    f.palette->scaleSliderFieldsToSectedTextAreas();
    EXPECT_DOUBLE_EQ(f.palette->kernSpacingWidget()->minValue(), -125);
    EXPECT_DOUBLE_EQ(f.palette->kernSpacingWidget()->maxValue(), 500);
    EXPECT_DOUBLE_EQ(f.palette->baselineOffsetWidget()->minValue(), -120);
    EXPECT_DOUBLE_EQ(f.palette->baselineOffsetWidget()->maxValue(), 120);
    auto a = f.addText(inDejaVu("big", 100));
    f.select({a});
    // Selecting the 100 point text rescales the sliders without a further call. Baseline offset
    // goes to five times the size, ±120 at 24 points and ±500 at 100. Kerning grows more slowly,
    // from −125 … 500 to −150 … 600, with its maximum four times as far from zero as its minimum.
    EXPECT_DOUBLE_EQ(f.palette->kernSpacingWidget()->minValue(), -150);
    EXPECT_DOUBLE_EQ(f.palette->kernSpacingWidget()->maxValue(), 600);
    EXPECT_DOUBLE_EQ(f.palette->baselineOffsetWidget()->minValue(), -500);
    EXPECT_DOUBLE_EQ(f.palette->baselineOffsetWidget()->maxValue(), 500);
    // At 100 points the line spacing reaches six times the size and the paragraph spacing eight
    // times.
    EXPECT_DOUBLE_EQ(f.palette->paraLineSpacingWidget()->maxValue(), 600);
    EXPECT_DOUBLE_EQ(f.palette->paraParagraphSpacingWidget()->maxValue(), 800);
}

TEST(GVTextPalette, WideKerningStartsAtTwoHundredAndRescalesAtTheFirstLoad) {
    // Set before the fixture is made, because the preference has to be there when the palette sets
    // up its sliders.
    ns::UserDefaults::standardUserDefaults().setBool(true, "wideKernSpacing");
    PaletteFixture f;
    EXPECT_DOUBLE_EQ(f.palette->kernSpacingWidget()->minValue(), -200);
    EXPECT_DOUBLE_EQ(f.palette->kernSpacingWidget()->maxValue(), 200);
    // The first font loaded brings the ranges for its size: 24 points give −125 … 500, the same as
    // in the test above, although the preference is still on.
    f.palette->loadFontAttributes({{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(24))}});
    EXPECT_DOUBLE_EQ(f.palette->kernSpacingWidget()->minValue(), -125);
    EXPECT_DOUBLE_EQ(f.palette->kernSpacingWidget()->maxValue(), 500);
}

TEST(GVTextPalette, OpeningWithRememberedSpacingLeavesTheSelectedTextAlone) {
    auto &d = ns::UserDefaults::standardUserDefaults();
    d.setDouble(7, "lastKernSpacing");
    d.setDouble(5, "lastBaselineOffset");
    d.setDouble(40, "lastParaLineSpacing");
    d.setDouble(9, "lastParaParagraphSpacing");
    {
        // Without a selection the controls show the remembered values.
        PaletteFixture empty;
        EXPECT_EQ(empty.palette->baselineOffsetField()->stringValue(), "5.00");
        EXPECT_EQ(empty.palette->paraLineSpacingField()->stringValue(), "40.00");
        // The fixture's destructor calls jettison() again, so the palette has to accept a second
        // call.
        empty.palette->jettison();
    }
    // Written a second time because the first fixture cleared the keys when it was destroyed.
    // Without this the second half would run with nothing remembered and prove nothing.
    d.setDouble(7, "lastKernSpacing");
    d.setDouble(5, "lastBaselineOffset");
    d.setDouble(40, "lastParaLineSpacing");
    d.setDouble(9, "lastParaParagraphSpacing");
    // Setup is held back so that the text is already selected when the palette loads the
    // remembered spacing. That is the moment at which the values could spill into the text.
    PaletteFixture f(QSizeF(600, 400), false);
    auto a = f.addText(inDejaVu("keep"));
    f.layer->selectGraphic(a);
    // A copy of its own, so that a change made to the text during setup cannot change the value it
    // is compared with.
    const ns::AttributedString before = a->contents().copy();
    f.palette->setupFontStuff();
    EXPECT_EQ(a->contents().copy(), before);
}

// ---- Selection-dependent controls ----

TEST(GVTextPalette, LineSpacingIsEnabledOnlyWithABoxTextOrNothingSelected) {
    PaletteFixture f;
    auto rectangle = std::make_shared<GVRectangle>();
    rectangle->setBounds(QRectF(0, 0, 10, 10));
    f.layer->addInGraphics(rectangle);
    auto circle = f.addText<GVCircleText>(inDejaVu("c"));
    auto path = f.addText<GVBezierText>(inDejaVu("p"));
    auto box = f.addText(inDejaVu("b"));
    // One box text in the selection is enough: the circle text with the box text enables the
    // control, the circle text with the path text does not. A selection without any text, such as
    // the rectangle, disables it, yet an empty selection leaves it on.
    const struct {
        std::vector<GVGraphicPtr> selection;
        bool enabled;
    } cases[] = {{{rectangle}, false}, {{circle, path}, false}, {{circle, box}, true}, {{}, true}};
    for (const auto &c : cases) {
        f.select(c.selection);
        EXPECT_EQ(f.palette->paraLineSpacingWidget()->isEnabled(), c.enabled) << c.selection.size();
        EXPECT_EQ(f.palette->paraLineSpacingField()->isEnabled(), c.enabled) << c.selection.size();
    }
}

TEST(GVTextPalette, InvertShowsTheMixedStateAndAClickInvertsBoth) {
    PaletteFixture f;
    auto one = f.addText<GVCircleText>(inDejaVu("one"));
    auto two = f.addText<GVCircleText>(inDejaVu("two"));
    // Only one of the two is inverted, which makes the button show the partial state.
    two->setInvert(true);
    f.select({one, two});
    EXPECT_TRUE(f.palette->pathTextInvertButton()->isEnabled());
    EXPECT_EQ(f.palette->pathTextInvertButton()->checkState(), Qt::PartiallyChecked);
    // The click sets one common value instead of flipping each text. Flipping would leave "one"
    // inverted and "two" not, so the mixed state would merely swap sides.
    f.palette->invertPathTextAction(f.palette->pathTextInvertButton());
    EXPECT_TRUE(one->invert());
    EXPECT_TRUE(two->invert());
    // Only path texts: invert off, start offset on.
    auto path = f.addText<GVBezierText>(inDejaVu("path"));
    f.select({path});
    EXPECT_FALSE(f.palette->pathTextInvertButton()->isEnabled());
    EXPECT_TRUE(f.palette->pathTextStartOffsetField()->isEnabled());
}

TEST(GVTextPalette, DraggingTheStartOffsetLabelWithShiftAddsTenTimes) {
    PaletteFixture f;
    auto path = f.addText<GVBezierText>(inDejaVu("path"));
    path->setStartOffset(5);
    f.select({path});
    EXPECT_EQ(f.palette->pathTextStartOffsetField()->doubleValue(), 5);
    // The first argument is the stage of the drag: 0 begins it, 1 moves and 2 ends it. The
    // distance is counted from the start of the drag, not from the last call, so the repeated 12
    // adds nothing: 5 + 12 × 10 = 125. Adding up each call would give 245.
    f.palette->startOffsetLabelDragged(0, 0, true);
    f.palette->startOffsetLabelDragged(1, 12, true);
    f.palette->startOffsetLabelDragged(2, 12, true);
    EXPECT_DOUBLE_EQ(path->startOffset(), 125);
    // A new drag starts from the value reached so far. Without Shift a unit of distance counts
    // once: 125 + 12 = 137.
    f.palette->startOffsetLabelDragged(0, 0, false);
    f.palette->startOffsetLabelDragged(1, 12, false);
    EXPECT_DOUBLE_EQ(path->startOffset(), 137);
}

// The size and stroke-width fields read typed sums and fractions as pixels and show plain numbers.
TEST(GVTextPalette, TheSizeAndStrokeWidthFieldsTakeArithmeticAndFractionsAsPlainNumbers) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("sum", 12));
    f.select({a});
    struct Case {
        const char *typed;
        double size;
    };
    // The text starts at 12 and each case gives a different size, so each one has to take effect
    // by itself. The last, 2 × 9, leaves 18 in the field for the check after the loop.
    for (const Case &c : {Case{"20+4", 24}, Case{"13.5", 13.5}, Case{"2*9", 18}}) {
        f.palette->fontSizeField()->setStringValue(QString::fromLatin1(c.typed));
        f.palette->fontSizeDidChange(f.palette->fontSizeField());
        EXPECT_DOUBLE_EQ(fontAt(*a, 0).pointSize(), c.size) << c.typed;
        EXPECT_FALSE(f.palette->fontSizeField()->stringValue().contains(QStringLiteral("px"))) << c.typed;
    }
    EXPECT_EQ(f.palette->fontSizeField()->stringValue(), "18");
    f.palette->textStrokeWidthTextField()->setStringValue(QStringLiteral("1+0.5"));
    f.palette->setTextStrokeWidthAction(f.palette->textStrokeWidthTextField());
    EXPECT_DOUBLE_EQ(a->textStroke(), 1.5);
    EXPECT_EQ(f.palette->textStrokeWidthTextField()->stringValue(), "1.5");
}

TEST(GVTextPalette, AStrokeColourTurnsTheStrokeOnWhenNoneStrokes) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("a"));
    auto b = f.addText(inDejaVu("b"));
    // The widths 0 and 3 tell the two results apart: a text without a width must get at least 1 so
    // that its stroke can be seen, and a text that has a width must keep it.
    a->setTextStroke(0);
    b->setTextStroke(3);
    f.select({a, b});
    f.palette->textStrokeColorWell()->setColor(cg::Color::rgb(1, 0, 0));
    f.palette->miniColorWellDidChangeColor(f.palette->textStrokeColorWell());
    EXPECT_TRUE(a->textDrawsStroke());
    EXPECT_TRUE(b->textDrawsStroke());
    EXPECT_GE(a->textStroke(), 1);
    EXPECT_DOUBLE_EQ(b->textStroke(), 3);
    // When one already strokes only the colours change.
    a->setTextDrawsStroke(false);
    a->setTextStroke(0);
    f.palette->textStrokeColorWell()->setColor(cg::Color::rgb(0, 1, 0));
    f.palette->miniColorWellDidChangeColor(f.palette->textStrokeColorWell());
    EXPECT_FALSE(a->textDrawsStroke());
    EXPECT_EQ(a->textStrokeColor(), cg::Color::rgb(0, 1, 0));
}

TEST(GVTextPalette, CtrlOnAColourWellOpensTheOtherChooser) {
    PaletteFixture f;
    GVMiniColorWell *well = f.palette->textFillColorWell();
    well->setColor(cg::Color::rgb(0, 0, 1));
    // The modifiers travel in the mouse event itself, so no replaced keyboard state is needed
    // here.
    auto click = [&](Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        f.palette->miniColorWellDidClick(well, &event);
    };
    // The counters add up over the three clicks. Without the preference Ctrl opens the panel. With
    // it Ctrl opens the picker, and a plain click opens the panel, which brings that count to 2.
    click(Qt::ControlModifier);
    EXPECT_EQ(f.palette->colorPanelOpenCount(), 1);
    EXPECT_EQ(f.palette->colorPickerOpenCount(), 0);
    ns::UserDefaults::standardUserDefaults().setBool(true, "useSystemColorPicker");
    click(Qt::ControlModifier);
    EXPECT_EQ(f.palette->colorPickerOpenCount(), 1);
    click(Qt::NoModifier);
    EXPECT_EQ(f.palette->colorPanelOpenCount(), 2);
}

// ---- Bold, italic, underline ----

TEST(GVTextPalette, BoldAndUnderlineNameTheirUndoSteps) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("bold"));
    f.select({a});
    // Each button press gets its own closed group, so the action name read afterwards is that of
    // this press and not of an earlier one.
    f.undo().beginUndoGrouping();
    f.palette->fontAttributeDidChange(f.palette->boldButton());
    f.undo().endUndoGrouping();
    EXPECT_TRUE(fontAt(*a, 0).traits() & ns::BoldFontMask);
    EXPECT_EQ(f.undo().undoActionName(), "Bold");
    EXPECT_EQ(f.palette->boldButton()->state(), ns::Button::OnState);
    f.undo().beginUndoGrouping();
    // No responder is attached to the window in this test, so the palette underlines the text
    // itself. The next test covers the other path.
    f.palette->fontAttributeDidChange(f.palette->underlineButton());
    f.undo().endUndoGrouping();
    EXPECT_EQ(a->contents().attribute(ns::UnderlineStyleAttributeName, 2).toInt(), 1);
    EXPECT_EQ(f.undo().undoActionName(), "Underline");
    // The second press removes the attribute instead of storing a style of 0, hence the check with
    // isValid().
    f.palette->fontAttributeDidChange(f.palette->underlineButton());
    EXPECT_FALSE(a->contents().attribute(ns::UnderlineStyleAttributeName, 2).isValid());
}

// The window's chain answers `underline:` (as the canvas does for the shape layer): the button sends
// it there, the palette underlines nothing itself; while a text is edited the editor's selection takes
// the underline.
TEST(GVTextPalette, UnderlineGoesToTheWindowsChainUnlessATextIsEdited) {
    // Takes only this one action and counts it without touching any text, so an underline found in
    // the text could have come only from the palette.
    struct UnderlineTaker : ns::Responder {
        int taken = 0;
        bool respondsToAction(const QString &action) const override { return action == "underline:"; }
        bool performAction(const QString &action, QObject *) override {
            if (action != "underline:") return false;
            ++taken;
            return true;
        }
    };
    PaletteFixture f;
    auto a = f.addText(inDejaVu("under"));
    f.select({a});
    auto taker = std::make_shared<UnderlineTaker>();
    QWidget *window = f.palette->view()->window();
    // From here on the window's chain finds the taker when the palette looks for somebody to
    // answer the action.
    ns::setWindowDocument(window, taker);
    f.palette->fontAttributeDidChange(f.palette->underlineButton());
    EXPECT_EQ(taker->taken, 1);
    EXPECT_FALSE(a->contents().attribute(ns::UnderlineStyleAttributeName, 0).isValid())
        << "the chain's command underlines, not the palette";

    GVTextView &editor = f.edit(a);
    editor.setSelectedRange(ns::makeRange(1, 2));
    f.palette->fontAttributeDidChange(f.palette->underlineButton());
    EXPECT_EQ(taker->taken, 1) << "an edited text underlines its selection itself";
    // The selection covers 1 and 2, so index 1 is underlined and index 0 is not. The editor's own
    // storage is read here.
    EXPECT_EQ(editor.textStorage()->attribute(ns::UnderlineStyleAttributeName, 1).toInt(), 1);
    EXPECT_FALSE(editor.textStorage()->attribute(ns::UnderlineStyleAttributeName, 0).isValid());
    // Takes the responder out of the chain again before the fixture takes down the palette whose
    // window it was attached to.
    ns::setWindowDocument(window, {});
}

// Bold goes out as the font manager's request to the window's chain, which hands it to the shape
// layer (as the canvas does): the selected text turns bold whole, an edited one in its selection.
TEST(GVTextPalette, BoldIsTheFontManagersRequestThatTheShapeLayerAnswers) {
    // Passes actions on to the shape layer and counts those performed; being asked whether it
    // responds does not count. Its layer must be set before it joins the chain, because both
    // methods use the pointer without checking it.
    struct CanvasRelay : ns::Responder {
        std::shared_ptr<GVShapeLayer> layer;
        int relayed = 0;
        bool respondsToAction(const QString &action) const override {
            return layer->respondsToCanvasAction(action);
        }
        bool performAction(const QString &action, QObject *) override {
            ++relayed;
            layer->performCanvasAction(action);
            return true;
        }
    };
    PaletteFixture f;
    auto a = f.addText(inDejaVu("request"));
    f.select({a});
    auto relay = std::make_shared<CanvasRelay>();
    relay->layer = f.layer;
    QWidget *window = f.palette->view()->window();
    ns::setWindowDocument(window, relay);
    f.palette->fontAttributeDidChange(f.palette->boldButton());
    EXPECT_EQ(relay->relayed, 1);
    for (qsizetype i = 0; i < 7; ++i)
        EXPECT_TRUE(fontAt(*a, i).traits() & ns::BoldFontMask) << i;
    f.palette->fontAttributeDidChange(f.palette->boldButton());
    EXPECT_EQ(relay->relayed, 2);
    EXPECT_FALSE(fontAt(*a, 0).traits() & ns::BoldFontMask) << "the second press takes bold away";

    // From here an editor is open, and the request still goes through the relay, which then counts
    // 3. This is unlike the underline, which passes the chain by while a text is edited. The range
    // covers 2 to 4, so 1 and 5 are the neighbours that must stay regular.
    GVTextView &editor = f.edit(a);
    editor.setSelectedRange(ns::makeRange(2, 3));
    f.palette->fontAttributeDidChange(f.palette->boldButton());
    EXPECT_EQ(relay->relayed, 3);
    auto boldAt = [&](qsizetype i) {
        return (editor.textStorage()->attributeValue<ns::Font>(ns::FontAttributeName, i).traits() &
                ns::BoldFontMask) != 0;
    };
    EXPECT_FALSE(boldAt(1));
    EXPECT_TRUE(boldAt(2));
    EXPECT_TRUE(boldAt(4));
    EXPECT_FALSE(boldAt(5));
    ns::setWindowDocument(window, {});
}

// ---- Font menus ----

TEST(GVTextPalette, HideArialLeavesArialFamiliesOutAndSelectedArialTextBringsItBack) {
    // A fixed list makes the result independent of the fonts installed. "Arialic" only starts with
    // the same letters and must stay, while "Arial Black" belongs to the hidden family names.
    GVTextPaletteViewController::setFamilySourceForTesting([] {
        return QStringList{"Arialic", "Arial Black", "DejaVu Sans", "Arial"};
    });
    ns::UserDefaults::standardUserDefaults().setBool(true, "hideArialFont");
    {
        PaletteFixture f;
        EXPECT_FALSE(f.palette->fontNameButton()->itemWithTitle("Arial"));
        EXPECT_FALSE(f.palette->fontNameButton()->itemWithTitle("Arial Black"));
        EXPECT_TRUE(f.palette->fontNameButton()->itemWithTitle("Arialic"));
        EXPECT_EQ(f.palette->fontNameButton()->itemAtIndex(0)->title(), "Arialic"); // sorted
        // Text in a family the menu does not list inserts it first and selects it.
        ns::Font arial = dejaVuSans(20);
        ns::FontFace face = arial.face();
        face.familyName = "Arial";
        f.palette->loadFontAttributes(
            {{ns::FontAttributeName, QVariant::fromValue(ns::Font::fontWithFace(face, 20))}});
        EXPECT_EQ(f.palette->fontNameButton()->itemAtIndex(0)->title(), "Arial");
        EXPECT_EQ(f.palette->fontNameButton()->titleOfSelectedItem(), "Arial");
    }
    // The source is shared by all palettes. It is put back only after the inner scope has
    // destroyed the one that used the list.
    GVTextPaletteViewController::setFamilySourceForTesting(nullptr);
}

TEST(GVTextPalette, ARegisteredFontAppearsAtOnceKeepingTheSelectedFamily) {
    QStringList families{"DejaVu Sans", "Alpha", "Beta", "Gamma", "Delta"};
    // The list is captured by reference, so a name added to it later is found the next time the
    // palette asks. The source must be put back before the list goes out of scope.
    GVTextPaletteViewController::setFamilySourceForTesting([&] { return families; });
    {
        PaletteFixture f;
        f.palette->fontNameButton()->selectItemWithTitle("Gamma");
        // This name sorts ahead of the others and moves each of them down by one. "Gamma" can stay
        // selected only if the palette keeps it by name and not by position.
        families << "Aardvark New";
        // Posted by hand in place of a real font registration; the palette is expected to rebuild
        // its menu before the call returns.
        ns::NotificationCenter::defaultCenter().postNotificationName(
            ns::FontManager::RegisteredFontsChangedNotification, &ns::FontManager::sharedFontManager());
        EXPECT_TRUE(f.palette->fontNameButton()->itemWithTitle("Aardvark New"));
        EXPECT_EQ(f.palette->fontNameButton()->titleOfSelectedItem(), "Gamma");
    }
    GVTextPaletteViewController::setFamilySourceForTesting(nullptr);
}

TEST(GVTextPalette, TheOthersFieldCountsDistinctFontsAndACaretShowsNothing) {
    PaletteFixture f;
    ns::MutableAttributedString text(inDejaVu("regular", 12));
    text.appendAttributedString(
        ns::AttributedString(" bold", {{ns::FontAttributeName, QVariant::fromValue(dejaVuSansBold(12))}}));
    auto a = f.addText(text);
    f.select({a});
    EXPECT_EQ(f.palette->countOfFontsInSelectedRange(), 2);
    // The field counts the fonts beyond the one named in the menu: two distinct fonts give "+1".
    EXPECT_EQ(f.palette->fontNameOthersField()->text(), "+1 others");
    GVTextView &editor = f.edit(a);
    // A caret covers no characters, so there are no fonts to count and the field is emptied
    // instead of keeping the earlier text.
    editor.setSelectedRange(ns::makeRange(3, 0));
    f.palette->updateSelectedFontsInfoField();
    EXPECT_EQ(f.palette->fontNameOthersField()->text(), "");
}

TEST(GVTextPalette, HoveringFamiliesPreviewsAndLeavingRestores) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("preview"));
    f.select({a});
    // Both families must be in the menu for the rest to mean anything, so the test stops here if
    // either is absent.
    ASSERT_TRUE(f.palette->fontNameButton()->itemWithTitle("DejaVu Sans"));
    ASSERT_TRUE(f.palette->fontNameButton()->itemWithTitle("DejaVu Serif"));
    f.palette->fontNameButton()->selectItemWithTitle("DejaVu Sans");
    // Drops the steps left by building the document and the text, so the counts below start at 0.
    f.undo().removeAllActions();
    ns::Menu *menu = f.palette->fontNameButton()->popUpMenu();
    f.palette->menuWillOpen(menu);
    // A preview really converts the text, as the next check reads it from the contents. The
    // palette therefore has to keep the original until the pointer leaves or the menu closes.
    f.palette->menuWillHighlightItem(menu, f.palette->fontNameButton()->itemWithTitle("DejaVu Serif"));
    EXPECT_EQ(fontAt(*a, 0).familyName(), "DejaVu Serif");
    // A null item means that nothing is highlighted any more.
    f.palette->menuWillHighlightItem(menu, nullptr);
    EXPECT_EQ(fontAt(*a, 0).familyName(), "DejaVu Sans");
    f.palette->menuWillHighlightItem(menu, f.palette->fontNameButton()->itemWithTitle("DejaVu Serif"));
    // Closes with an item still highlighted and no choice made. This has to restore the text just
    // as leaving the item does.
    f.palette->menuDidClose(menu);
    EXPECT_EQ(fontAt(*a, 0).familyName(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(fontAt(*a, 0).pointSize(), 24);
    // Previews are no undo steps; the canvas window stays behind the open menu.
    QCoreApplication::processEvents(); // closes the event's undo group
    EXPECT_EQ(f.undo().undoCount(), 0);
    EXPECT_EQ(f.palette->canvasRaiseCount(), 0);
    // A choice after previews is one step, whose undo gives back the text as it was.
    f.palette->menuWillOpen(menu);
    f.palette->menuWillHighlightItem(menu, f.palette->fontNameButton()->itemWithTitle("DejaVu Serif"));
    f.palette->fontNameButton()->selectItemWithTitle("DejaVu Serif");
    f.palette->menuDidClose(menu);
    f.palette->fontFamilyChange(f.palette->fontNameButton()); // the pop-up's own action after closing
    QCoreApplication::processEvents();
    EXPECT_EQ(fontAt(*a, 0).familyName(), "DejaVu Serif");
    EXPECT_EQ(f.undo().undoCount(), 1);
    // The step must go back to the text from before the previews. If a preview had been taken as
    // the starting point, the undo would leave the Serif in place.
    f.undo().undo();
    EXPECT_EQ(fontAt(*a, 0).familyName(), "DejaVu Sans");
}

TEST(GVTextPalette, ConvertingAMixedRangeToAFaceTakesTheFirstRunsSize) {
    PaletteFixture f;
    ns::MutableAttributedString text(inDejaVu("small", 12));
    text.appendAttributedString(inDejaVu("large", 18));
    auto a = f.addText(text);
    f.select({a});
    ns::FontFace bold = dejaVuSansBold(12).face();
    // With a face given, the family name may be empty: the face alone decides the font.
    const ns::Font result = f.palette->convertSelectedFontToFamily(QString(), bold);
    EXPECT_FALSE(result.isNull());
    // "small" fills 0 to 4 and "large" 5 to 9, so these are the ends of both runs. The second run
    // loses its 18 and takes the 12 of the first.
    for (qsizetype i : {0, 4, 5, 9}) {
        EXPECT_EQ(fontAt(*a, i).fontName(), bold.postScriptName) << i;
        EXPECT_DOUBLE_EQ(fontAt(*a, i).pointSize(), 12) << i;
    }
}

TEST(GVTextPalette, AGraphicAlreadyInTheFamilyIsSkippedAndTheOthersConvert) {
    PaletteFixture f;
    auto first = f.addText(inDejaVu("one"));
    ns::AttributedString serif(
        "two", {{ns::FontAttributeName, QVariant::fromValue(ns::Font::fontWithName("DejaVu Serif", 24))}});
    auto second = f.addText(serif);
    auto third = f.addText(inDejaVu("three"));
    // The text that needs no change sits between two that do. Skipping it must not end the loop,
    // which the check on the third one shows.
    f.select({first, second, third});
    const ns::Font result = f.palette->convertSelectedFontToFamily("DejaVu Serif", std::nullopt);
    EXPECT_EQ(result.familyName(), "DejaVu Serif");
    EXPECT_EQ(fontAt(*first, 0).familyName(), "DejaVu Serif");
    EXPECT_EQ(fontAt(*third, 0).familyName(), "DejaVu Serif");
}

TEST(GVTextPalette, HelveticaSelectsFontconfigsMatchAndThePreferenceStays) {
    // Written before the fixture, since the palette picks its family from this key while it sets
    // up.
    ns::UserDefaults::standardUserDefaults().setObject(QStringLiteral("Helvetica"), "lastFontFamilyName");
    PaletteFixture f;
    const auto match = ns::FontManager::sharedFontManager().matchingFace("Helvetica");
    ASSERT_TRUE(match.has_value());
    // Whether the menu lists Helvetica depends on the machine, so both outcomes are covered: the
    // family itself, or the one the font manager matches to it.
    if (f.palette->fontNameButton()->itemWithTitle("Helvetica"))
        EXPECT_EQ(f.palette->fontNameButton()->titleOfSelectedItem(), "Helvetica");
    else
        EXPECT_EQ(f.palette->fontNameButton()->titleOfSelectedItem(), match->familyName);
    // The matched family is only shown. Writing it back would lose the user's choice on a machine
    // that has the font.
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().stringForKey("lastFontFamilyName"), "Helvetica");
}

TEST(GVTextPalette, NewTextStartsFromThePalettesFont) {
    PaletteFixture f;
    f.palette->fontNameButton()->selectItemWithTitle("DejaVu Serif");
    f.palette->fontFamilyChange(f.palette->fontNameButton());
    // Only the field's text changes and no action is sent; selectedFont() has to read the size
    // from the field when asked.
    f.palette->fontSizeField()->setStringValue("33");
    EXPECT_EQ(GVTextPaletteViewController::paletteForDocument(f.document.get()), f.palette);
    const ns::Font font = f.palette->selectedFont();
    EXPECT_EQ(font.familyName(), "DejaVu Serif");
    EXPECT_DOUBLE_EQ(font.pointSize(), 33);
    // Empty contents carry no font of their own, so the font in the editor's typing attributes has
    // to come from the palette of this document.
    auto a = f.addText(ns::AttributedString());
    GVTextView &editor = f.edit(a);
    EXPECT_EQ(editor.typingAttributes().value(ns::FontAttributeName).value<ns::Font>().familyName(),
              "DejaVu Serif");
}

// ---- Palettes alike ----

TEST(GVTextPalette, AFamilyChangeLoadsIntoAnotherPaletteWithoutSelectedText) {
    PaletteFixture one;
    PaletteFixture two;
    // Choosing the menu item changes only the menu; the action sent next is what reaches the other
    // palette.
    one.palette->fontNameButton()->selectItemWithTitle("DejaVu Serif");
    one.palette->fontFamilyChange(one.palette->fontNameButton());
    EXPECT_EQ(two.palette->fontNameButton()->titleOfSelectedItem(), "DejaVu Serif");
    // With a text selected in the other window, the other palette stays.
    auto a = two.addText(inDejaVu("mine"));
    // The selected text loads its own family into the second palette in place of the Serif that
    // came from the first.
    two.select({a});
    EXPECT_EQ(two.palette->fontNameButton()->titleOfSelectedItem(), "DejaVu Sans");
    one.palette->fontFamilyChange(one.palette->fontNameButton());
    EXPECT_EQ(two.palette->fontNameButton()->titleOfSelectedItem(), "DejaVu Sans");
}

TEST(GVTextPalette, AWiderFamilyWhileEditingGrowsTheBoxThatFollowsTheTyping) {
    PaletteFixture f;
    // A box without width or height, with the creation drag finished at once, stands for a plain
    // click: the text gets a box that grows with what is typed.
    auto a = f.addText(ns::AttributedString(), QRectF(100, 100, 0, 0));
    a->didFinishCreationDrag(0, &f.canvas);
    f.select({a});
    GVTextView &editor = f.edit(a);
    editor.setTypingAttributes({{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(30))}});
    editor.insertText("Hello");
    const double before = a->bounds().width();
    // Converts all of the text. With only a caret there would be no characters whose width could
    // change.
    editor.selectAll();
    f.palette->convertSelectedFontToFamily("DejaVu Serif", std::nullopt);
    EXPECT_EQ(fontAt(*a, 0).familyName(), "DejaVu Serif");
    EXPECT_GT(a->bounds().width(), before);
    EXPECT_FALSE(a->clipped());
}

TEST(GVTextPalette, AfterAnUndoTheControlsShowTheTextAgain) {
    PaletteFixture f;
    auto a = f.addText(inDejaVu("undo"));
    f.select({a});
    // Together with the closed group below, this leaves bold as the one step that undo() takes
    // back.
    f.undo().removeAllActions();
    f.undo().beginUndoGrouping();
    f.palette->fontAttributeDidChange(f.palette->boldButton());
    f.undo().endUndoGrouping();
    ASSERT_EQ(f.palette->boldButton()->state(), ns::Button::OnState);
    f.undo().undo();
    EXPECT_FALSE(fontAt(*a, 0).traits() & ns::BoldFontMask);
    QElapsedTimer timer;
    timer.start();
    // The text is back at once, but the controls follow later, from the event loop. The time limit
    // makes a refresh that never comes fail at the last check instead of hanging the test.
    while (f.palette->boldButton()->state() != ns::Button::OffState && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(f.palette->boldButton()->state(), ns::Button::OffState);
}

TEST(GVTextPalette, AHiddenSystemFamilyShowsItsStandInOrItselfAtTheTop) {
    PaletteFixture f;
    // An ordinary DejaVu face is given the hidden family's name, so the case can be run on a
    // machine without that system font.
    ns::FontFace face = dejaVuSans(20).face();
    face.familyName = ".SFNS";
    f.palette->loadFontAttributes(
        {{ns::FontAttributeName, QVariant::fromValue(ns::Font::fontWithFace(face, 20))}});
    // The stand-in where it is installed, else the hidden family itself, inserted first.
    const QString shown = f.palette->fontNameButton()->titleOfSelectedItem();
    EXPECT_TRUE(shown == "SF Pro Display" ||
                (shown == ".SFNS" && f.palette->fontNameButton()->itemAtIndex(0)->title() == shown))
        << shown.toStdString();
    // Whichever family is shown, the size must be that of the loaded font.
    EXPECT_EQ(f.palette->fontSizeField()->stringValue(), "20");
}
