#pragma once

#include "ns/AttributedString.h"
#include "ns/Font.h"
#include "ns/LayoutManager.h"

#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>

namespace ns {

class TextStorage;
class UndoManager;
class TextView;

enum class SelectionAffinity { Upstream = 0, Downstream = 1 };
enum class SelectionGranularity { Character = 0, Word = 1, Paragraph = 2 };

// What a text view asks of its owner. Every answer has a default, so a delegate overrides only what it
// needs.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    // Before every change of the characters or attributes by the user; false refuses the change.
    virtual bool textShouldChangeInRange(TextView &, Range, const QString & /*replacement*/) { return true; }
    // After every change by the user (typing, deleting, pasting, attribute commands, undo of typing).
    virtual void textDidChange(TextView &) {}
    // After every change of the selection or of the text being composed by an input method.
    virtual void textViewDidChangeSelection(TextView &) {}
};

// The editing controller of a text: a focus widget that takes the keyboard, the input method and the
// clicks it is given, and changes a text storage owned elsewhere, laid out in a container of its own.
// It draws nothing: whoever shows the text (a graphic on a canvas) draws the glyphs, the selection,
// the caret and the text being composed, from what this view answers. Coordinates of the layout are
// the container's (origin top-left, y down).
//
// Selection is a range with an affinity; clicks select by character, word (two clicks) or paragraph
// (three), through QTextBoundaryFinder. Typing takes the typing attributes, which follow the
// character before the caret after every selection change. Typing is undoable through the undo
// manager it is given: successive characters typed at the caret are one step until a word ends (a
// blank after other characters), the selection moves or something else is changed, as the desktop's
// editors do. Main thread.
class TextView : public QWidget {
public:
    explicit TextView(QWidget *parent = nullptr);
    ~TextView() override;

    // ---- The text and its layout ----
    // Attaches this view's layout manager to the storage (detaching it from the previous one). The
    // storage must outlive the view or be replaced first (setTextStorage(nullptr)).
    void setTextStorage(TextStorage *storage);
    TextStorage *textStorage() const { return storage_; }
    LayoutManager &layoutManager() { return *layoutManager_; }
    TextContainer &textContainer() { return *container_; }
    const TextContainerRef &textContainerRef() const { return container_; }

    TextViewDelegate *delegate() const { return delegate_; }
    void setDelegate(TextViewDelegate *delegate) { delegate_ = delegate; }

    // ---- Selection ----
    Range selectedRange() const { return selected_; }
    SelectionAffinity selectionAffinity() const { return affinity_; }
    // Clamped to the text; tells the delegate and, when not still selecting, takes the typing
    // attributes from the text. Ends the current typing step.
    virtual void setSelectedRange(Range range, SelectionAffinity affinity = SelectionAffinity::Downstream,
                                  bool stillSelecting = false);
    void selectAll();
    // The range of the word or paragraph around a character.
    Range rangeForGranularity(qsizetype index, SelectionGranularity granularity) const;

    // ---- Typing attributes ----
    const AttributeDictionary &typingAttributes() const { return typingAttributes_; }
    void setTypingAttributes(const AttributeDictionary &attributes) { typingAttributes_ = attributes; }

    // ---- Changing the text ----
    // Asks the delegate; false means the change must not happen.
    bool shouldChangeTextInRange(Range range, const QString &replacement);
    // Tells the delegate that the user changed the text.
    void didChangeText();
    // The paragraphs a paragraph attribute change applies to: the selection extended to whole
    // paragraphs (the caret's paragraph for an empty selection).
    Range rangeForUserParagraphAttributeChange() const;
    std::vector<Range> rangesForUserParagraphAttributeChange() const {
        return {rangeForUserParagraphAttributeChange()};
    }
    // Replaces the selection with the characters in the typing attributes (typing; an empty string
    // deletes the selection).
    void insertText(const QString &text);
    // Replaces a range as the user's change: asks the delegate, registers undo, tells the delegate.
    // Answers false when refused.
    bool replaceCharactersInRange(Range range, const AttributedString &text, const QString &actionName);

    // ---- Commands (the key bindings call these) ----
    virtual void insertNewline();
    void insertLineBreak() { insertText(QString(QChar(0x2028))); }
    virtual void cancelOperation() {}
    void deleteBackward();
    void deleteForward();
    void deleteWordBackward();
    void moveLeft(bool extend);
    void moveRight(bool extend);
    void moveWordLeft(bool extend);
    void moveWordRight(bool extend);
    void moveUp(bool extend);
    void moveDown(bool extend);
    void moveToBeginningOfLine(bool extend);
    void moveToEndOfLine(bool extend);
    void cut();
    void copy();
    void paste();
    // Kern of the selection (or the typing attributes) one point tighter or looser.
    void tightenKerning() { stepKerning(-1); }
    void loosenKerning() { stepKerning(1); }
    // The colour as the foreground of the selection (or the typing attributes); undoable.
    virtual void changeColor(const QColor &color);
    // Changes the attributes of the selection's runs (or the typing attributes) through the function.
    virtual void changeAttributes(const std::function<void(AttributeDictionary &)> &change,
                                  const QString &actionName = QStringLiteral("Set Attributes"));
    // Converts the fonts of the selection (or of the typing attributes) through the function.
    virtual void changeFont(const std::function<Font(const Font &)> &convert);
    // The font of the selection start, or of the typing attributes (null for none).
    Font selectedFont() const;
    // The shared font panel follows the selection; nothing here without a panel.
    virtual void updateFontPanel() {}

    // ---- Mouse (layout coordinates) ----
    // A press places the caret (extending the selection with Shift); two presses select the word,
    // three the paragraph. A drag extends from the press.
    void mouseDownAtPoint(QPointF point, int clickCount, bool extend);
    void mouseDraggedToPoint(QPointF point);
    qsizetype characterIndexForPoint(QPointF point);

    // ---- Input methods ----
    // The text being composed and where the caret lies within it; empty when nothing is composed.
    const QString &markedText() const { return marked_; }
    int markedCursor() const { return markedCursor_; }
    bool hasMarkedText() const { return !marked_.isEmpty(); }

    // ---- Caret (layout coordinates) ----
    // The caret's rectangle: the line height at the selection start (width 0); the line of the empty
    // text, or the extra line after a final line break, included.
    QRectF caretRect();
    // Where the caret lies in this widget's coordinates, for the input method; the default maps the
    // layout rectangle unchanged. Owners that show the text elsewhere (a canvas at a zoom, rotated)
    // replace it.
    virtual QRectF caretRectForInputMethod();

    // ---- Undo ----
    // How the view's changes are undone: the manager, the target the steps are registered for (this
    // view when none), and the text an undo step changes (the storage when none: a step may outlive
    // the view, so owners that outlive it answer through a weak link).
    struct UndoSupport {
        UndoManager *manager = nullptr;
        const void *target = nullptr;
        std::function<MutableAttributedString *()> text;
        std::function<void()> changed;
    };
    void setUndoSupport(UndoSupport support) { undo_ = std::move(support); }
    void setUndoManager(UndoManager *manager) { undo_.manager = manager; }
    UndoManager *undoManager() const { return undo_.manager; }
    // The next typed character starts a new undo step.
    void breakUndoCoalescing() { typing_.reset(); }

    // True while one of this view's event handlers runs (the owner must not delete it then).
    bool isHandlingEvent() const { return handlingEvent_ > 0; }

    // Handles a key press as the bindings say; false when the key is not one of them.
    bool performKey(QKeyEvent *event);
    // The input method's questions: the caret rectangle (caretRectForInputMethod), the text around it.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    // Typing and the editing keys (also Ctrl with A, C, X, V, arrows, Home, End, Backspace) go to the
    // text before the window's shortcuts see them.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *) override {}
    bool focusNextPrevChild(bool) override { return false; }

private:
    struct TypingStep;
    void stepKerning(double amount);
    void moveTo(qsizetype index, bool extend);
    qsizetype textLength() const;
    const QString &string() const;
    AttributeDictionary attributesForTyping(qsizetype index) const;
    void registerReplacementUndo(Range newRange, const AttributedString &old, const QString &actionName);

    TextStorage *storage_ = nullptr;
    std::unique_ptr<LayoutManager> layoutManager_;
    TextContainerRef container_;
    TextViewDelegate *delegate_ = nullptr;
    Range selected_{0, 0};
    SelectionAffinity affinity_ = SelectionAffinity::Downstream;
    qsizetype anchor_ = 0;
    SelectionGranularity dragGranularity_ = SelectionGranularity::Character;
    AttributeDictionary typingAttributes_;
    QString marked_;
    int markedCursor_ = 0;
    UndoSupport undo_;
    std::shared_ptr<TypingStep> typing_;
    int handlingEvent_ = 0;
};

} // namespace ns
