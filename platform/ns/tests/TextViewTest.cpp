/*
 * Edits text through a real text view and checks the storage behind it, the selection, the caret's
 * rectangle and the undo steps. An `Editor` ties a storage, a view, an undo manager and a
 * recording delegate together, and typing and keys go through its `event`, which wraps them in an
 * undo group. Direct calls that should be undoable are wrapped the same way by the tests.
 * Positions count UTF-16 units, and the fonts come from the test support, so line heights do not
 * depend on the machine.
 */
#include "TextTestSupport.h"

#include "ns/Pasteboard.h"
#include "ns/RTF.h"
#include "ns/TextStorage.h"
#include "ns/TextView.h"
#include "ns/UndoManager.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

using ns::testing::dejaVuSans;

namespace {

struct Recorder : ns::TextViewDelegate {
    int changes = 0;
    int selections = 0;
    bool refuse = false;
    // False forbids the change before it is made; the range and the new text are not looked at.
    bool textShouldChangeInRange(ns::TextView &, ns::Range, const QString &) override { return !refuse; }
    void textDidChange(ns::TextView &) override { ++changes; }
    void textViewDidChangeSelection(ns::TextView &) override { ++selections; }
};

// A view over a storage in DejaVu Sans 20, a 300-point container, undo through a manager of its own.
struct Editor {
    // Members are destroyed in reverse order, so the view goes before the storage and the undo
    // manager it holds pointers to. Keep these two above it.
    ns::TextStorage storage;
    ns::UndoManager undo;
    ns::TextView view;
    Recorder delegate;
    ns::AttributeDictionary attributes;

    explicit Editor(const QString &text = {}) {
        // The same attributes serve the initial text and the typing, so typed characters match the
        // rest unless a test changes one of the two.
        attributes = {{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(20))},
                      {ns::ForegroundColorAttributeName, QColor(Qt::black)}};
        storage.setAttributedString(ns::AttributedString(text, attributes));
        view.setTextStorage(&storage);
        // The width makes lines wrap at 300 points, while the height is large enough that no test
        // text runs out of room.
        view.textContainer().setSize(QSizeF(300, 10000000));
        view.textContainer().setLineFragmentPadding(0);
        view.setTypingAttributes(attributes);
        view.setUndoManager(&undo);
        view.setDelegate(&delegate);
        // Groups are opened and closed by `event` alone. The tests run no event loop that could
        // close a group for them.
        undo.setGroupsByEvent(false);
    }
    // One user event: the undo group a run-loop pass would make.
    template <class F> void event(F &&f) {
        undo.beginUndoGrouping();
        f();
        undo.endUndoGrouping();
    }
    void type(const QString &text) {
        // Each character is an event of its own, as with real keystrokes, so joining them into
        // words for undo is left to the view. The loop goes by `QChar`, so a character outside the
        // basic plane would arrive as two halves; keep such text out of `type`.
        for (QChar c : text)
            event([&] { view.insertText(QString(c)); });
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        // The event is handed straight to the view, which therefore needs neither focus nor a
        // window on screen.
        event([&] { view.performKey(&press); });
    }
    QString text() const { return storage.string(); }
};

} // namespace

TEST(TextView, TypingInsertsWithTheTypingAttributesAndMovesTheCaret) {
    Editor e;
    QColor red(200, 0, 0);
    ns::AttributeDictionary typing = e.attributes;
    // `insert` replaces the black of the copied attributes and leaves the font alone.
    typing.insert(ns::ForegroundColorAttributeName, red);
    e.view.setTypingAttributes(typing);
    e.type("Hi");
    EXPECT_EQ(e.text(), "Hi");
    EXPECT_EQ(e.view.selectedRange().location, 2u);
    EXPECT_EQ(e.storage.attributeValue<QColor>(ns::ForegroundColorAttributeName, 1), red);
    // One notice for each of the two typed characters.
    EXPECT_EQ(e.delegate.changes, 2);
}

TEST(TextView, TypingIsUndoneAWordAtATime) {
    Editor e;
    e.type("Hello world");
    ASSERT_EQ(e.text(), "Hello world");
    // The eleven typed characters form two steps. This one takes back "world"; the space was typed
    // with the first word and goes with "Hello".
    e.undo.undo();
    EXPECT_EQ(e.text(), "Hello ");
    e.undo.undo();
    EXPECT_EQ(e.text(), "");
    e.undo.redo();
    EXPECT_EQ(e.text(), "Hello ");
    e.undo.redo();
    EXPECT_EQ(e.text(), "Hello world");
}

TEST(TextView, MovingTheCaretStartsANewTypingStep) {
    Editor e;
    e.type("abc");
    e.key(Qt::Key_Left);
    // The caret went from 3 to 2, so the X lands between b and c. Had the move not ended the
    // typing step, the undo below would take "abc" away as well.
    e.type("X");
    EXPECT_EQ(e.text(), "abXc");
    e.undo.undo();
    EXPECT_EQ(e.text(), "abc");
}

TEST(TextView, KeyBindings) {
    struct Case {
        const char *name;
        const char *text;
        // Where the caret stands before the key, with nothing selected.
        qsizetype caret;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *expectText;
        // Location, then length; a length of 0 is a bare caret.
        ns::Range expectSelection;
    };
    // Moving by words stops at the end of a word going right ("one two" from 0 to 3) and at its
    // start going left (from 7 to 4). Deleting at either end of the text changes nothing.
    const Case cases[] = {
        {"left", "abc", 2, Qt::Key_Left, Qt::NoModifier, "abc", {1, 0}},
        {"shift right", "abc", 1, Qt::Key_Right, Qt::ShiftModifier, "abc", {1, 1}},
        {"word right", "one two", 0, Qt::Key_Right, Qt::ControlModifier, "one two", {3, 0}},
        {"word left", "one two", 7, Qt::Key_Left, Qt::ControlModifier, "one two", {4, 0}},
        {"home", "one two", 5, Qt::Key_Home, Qt::NoModifier, "one two", {0, 0}},
        {"end", "one two", 1, Qt::Key_End, Qt::NoModifier, "one two", {7, 0}},
        {"backspace", "abc", 2, Qt::Key_Backspace, Qt::NoModifier, "ac", {1, 0}},
        {"backspace at start", "abc", 0, Qt::Key_Backspace, Qt::NoModifier, "abc", {0, 0}},
        {"delete", "abc", 1, Qt::Key_Delete, Qt::NoModifier, "ac", {1, 0}},
        {"delete at end", "abc", 3, Qt::Key_Delete, Qt::NoModifier, "abc", {3, 0}},
        {"word backspace", "one two", 7, Qt::Key_Backspace, Qt::ControlModifier, "one ", {4, 0}},
        {"select all", "abc", 1, Qt::Key_A, Qt::ControlModifier, "abc", {0, 3}},
        {"return", "ab", 1, Qt::Key_Return, Qt::NoModifier, "a\nb", {2, 0}},
    };
    for (const Case &c : cases) {
        // Adds the row's name to a failure, as all rows share the same checks.
        SCOPED_TRACE(c.name);
        Editor e(QString::fromUtf8(c.text));
        e.view.setSelectedRange(ns::makeRange(c.caret, 0));
        e.key(c.key, c.modifiers);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.expectText));
        EXPECT_EQ(e.view.selectedRange().location, c.expectSelection.location);
        EXPECT_EQ(e.view.selectedRange().length, c.expectSelection.length);
    }
}

TEST(TextView, SurrogatePairsMoveAndDeleteWhole) {
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    Editor e(QString::fromUtf8("a\xF0\x9F\x98\x80"
                               "b")); // a, U+1F600, b
    e.view.setSelectedRange(ns::makeRange(1, 0));
    e.key(Qt::Key_Right);
    // The emoji takes units 1 and 2, so one step right goes from 1 to 3, never to 2 between its
    // halves. Backspace then removes both units.
    EXPECT_EQ(e.view.selectedRange().location, 3u);
    e.key(Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "ab");
}

TEST(TextView, ClicksSelectByCharacterWordAndParagraph) {
    Editor e("alpha beta\ngamma");
    // The caret's rectangle at index 7, between b and e of "beta", gives a point to click without
    // knowing any glyph widths.
    const QRectF caret0 = [&] {
        e.view.setSelectedRange(ns::makeRange(7, 0));
        return e.view.caretRect();
    }();
    // One point to the right lies just inside the e, nearer to its left side, so a single click
    // puts the caret at 7.
    const QPointF inBeta(caret0.x() + 1, caret0.center().y());
    e.view.mouseDownAtPoint(inBeta, 1, false);
    EXPECT_EQ(e.view.selectedRange().location, 7u);
    EXPECT_EQ(e.view.selectedRange().length, 0u);
    e.view.mouseDownAtPoint(inBeta, 2, false);
    // The double click takes the whole of "beta", units 6 to 9.
    EXPECT_EQ(e.view.selectedRange().location, 6u);
    EXPECT_EQ(e.view.selectedRange().length, 4u);
    e.view.mouseDownAtPoint(inBeta, 3, false);
    EXPECT_EQ(e.view.selectedRange().location, 0u);
    EXPECT_EQ(e.view.selectedRange().length, 11u); // the paragraph with its break
}

TEST(TextView, CaretFollowsTheLayout) {
    Editor e("ab\ncd");
    e.view.setSelectedRange(ns::makeRange(0, 0));
    const QRectF first = e.view.caretRect();
    e.view.setSelectedRange(ns::makeRange(1, 0));
    const QRectF second = e.view.caretRect();
    // The break is unit 2, so 3 is the start of the second line and 5 is the end of the text.
    e.view.setSelectedRange(ns::makeRange(3, 0));
    const QRectF nextLine = e.view.caretRect();
    e.view.setSelectedRange(ns::makeRange(5, 0));
    const QRectF end = e.view.caretRect();
    // A line of a 20-point font is taller than 20, as it has to hold ascenders and descenders.
    EXPECT_GT(first.height(), 20);
    EXPECT_GT(second.x(), first.x());
    EXPECT_NEAR(nextLine.x(), first.x(), 1e-6);
    EXPECT_GT(nextLine.y(), first.y());
    EXPECT_GT(end.x(), nextLine.x());
    EXPECT_NEAR(end.y(), nextLine.y(), 1e-6);
    // The caret after a final break stands on the new, empty line.
    Editor f("ab\n");
    f.view.setSelectedRange(ns::makeRange(3, 0));
    // `first` comes from the other editor, but both have the same font and container, so the tops
    // of their first lines agree.
    EXPECT_GT(f.view.caretRect().y(), first.y());
}

TEST(TextView, ARefusingDelegateKeepsTheText) {
    Editor e("abc");
    e.delegate.refuse = true;
    e.view.setSelectedRange(ns::makeRange(3, 0));
    e.type("d");
    // Deleting asks the delegate as well as typing does, so neither may change the text or be
    // reported as a change.
    e.key(Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "abc");
    EXPECT_EQ(e.delegate.changes, 0);
}

TEST(TextView, ColourAndKernReachTheSelectionOnlyAndUndoInOneStep) {
    Editor e("abcd");
    // Covers b and c. The checks at 0 and 3 look at the neighbours on both sides, which must stay
    // black.
    e.view.setSelectedRange(ns::makeRange(1, 2));
    e.event([&] { e.view.changeColor(QColor(0, 0, 255)); });
    EXPECT_EQ(e.storage.attributeValue<QColor>(ns::ForegroundColorAttributeName, 0), QColor(Qt::black));
    EXPECT_EQ(e.storage.attributeValue<QColor>(ns::ForegroundColorAttributeName, 1), QColor(0, 0, 255));
    EXPECT_EQ(e.storage.attributeValue<QColor>(ns::ForegroundColorAttributeName, 3), QColor(Qt::black));
    e.event([&] { e.view.tightenKerning(); });
    e.event([&] { e.view.tightenKerning(); });
    // Each call tightens by 1 point, so two of them give -2.
    EXPECT_DOUBLE_EQ(e.storage.attributeValue<double>(ns::KernAttributeName, 2), -2.0);
    // Three events were made, so three undos are needed: the two kernings go first, then the
    // colour.
    e.undo.undo();
    e.undo.undo();
    e.undo.undo();
    EXPECT_EQ(e.storage.attributeValue<QColor>(ns::ForegroundColorAttributeName, 1), QColor(Qt::black));
    // Undo takes the attribute away altogether; a kerning of 0 left behind would fail here.
    EXPECT_FALSE(e.storage.attribute(ns::KernAttributeName, 2).isValid());
}

TEST(TextView, CopyAndPasteKeepFontsAndColours) {
    Editor from("red plain");
    from.storage.addAttribute(ns::ForegroundColorAttributeName, QColor(255, 0, 0), ns::makeRange(0, 3));
    from.storage.addAttribute(ns::FontAttributeName,
                              QVariant::fromValue(dejaVuSans(30, "DejaVuSans-Bold.ttf")),
                              ns::makeRange(0, 3));
    from.view.setSelectedRange(ns::makeRange(0, 9));
    from.view.copy();
    // The copy also offers plain text, for readers that take no styles.
    EXPECT_EQ(ns::Pasteboard::generalPasteboard().stringForType("public.utf8-plain-text"), "red plain");

    Editor to("[]");
    to.view.setSelectedRange(ns::makeRange(1, 0));
    to.event([&] { to.view.paste(); });
    EXPECT_EQ(to.text(), "[red plain]");
    // The bracket shifts the pasted text by one: index 1 is the r of "red" and index 5 is the p of
    // "plain", which kept its 20 points.
    EXPECT_EQ(to.storage.attributeValue<QColor>(ns::ForegroundColorAttributeName, 1), QColor(255, 0, 0));
    const ns::Font bold = to.storage.attributeValue<ns::Font>(ns::FontAttributeName, 1);
    EXPECT_DOUBLE_EQ(bold.pointSize(), 30);
    EXPECT_EQ(to.storage.attributeValue<ns::Font>(ns::FontAttributeName, 5).pointSize(), 20);
    // Text and attributes came in within one event, so a single undo removes the whole paste.
    to.undo.undo();
    EXPECT_EQ(to.text(), "[]");
}

TEST(TextView, InputMethodComposesThenCommitsWithTheTypingAttributes) {
    Editor e("ab");
    e.view.setSelectedRange(ns::makeRange(2, 0));
    // Preedit text, which the view shows at the caret as marked text but keeps out of the storage.
    QInputMethodEvent compose(QStringLiteral("ni"), {});
    e.event([&] { QApplication::sendEvent(&e.view, &compose); });
    EXPECT_EQ(e.view.markedText(), "ni");
    EXPECT_EQ(e.text(), "ab"); // composed text is not yet part of the text
    // An event with an empty preedit and a commit string ends the composition: the mark goes and
    // the committed text is inserted.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xE4\xBD\xA0"));
    e.event([&] { QApplication::sendEvent(&e.view, &commit); });
    EXPECT_FALSE(e.view.hasMarkedText());
    EXPECT_EQ(e.text(), QString::fromUtf8("ab\xE4\xBD\xA0"));
    // The committed character is a single unit at index 2, which puts the cursor at 3.
    EXPECT_EQ(e.storage.attributeValue<ns::Font>(ns::FontAttributeName, 2).pointSize(), 20);
    // Qt asks these queries to learn whether the widget takes input methods and where to place the
    // candidate window.
    EXPECT_TRUE(e.view.inputMethodQuery(Qt::ImEnabled).toBool());
    EXPECT_EQ(e.view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_GT(e.view.inputMethodQuery(Qt::ImCursorRectangle).toRect().height(), 0);
}

TEST(TextView, AnEmptyTextHasACaretOfTheTypingFont) {
    Editor e;
    const QRectF caret = e.view.caretRect();
    // There is no character to take a height from, so the caret uses the line height of the typing
    // attributes' font.
    EXPECT_NEAR(caret.height(), dejaVuSans(20).defaultLineHeightForFont(), 1e-6);
    // Moving and deleting must cope with a text that has no position but 0.
    e.key(Qt::Key_Left);
    e.key(Qt::Key_Backspace);
    e.key(Qt::Key_Up);
    e.key(Qt::Key_Down);
    EXPECT_EQ(e.text(), "");
}
