// The text view's editing: selection by character, word and paragraph, typing with coalesced undo
// steps, the key bindings, the clipboard as RTF and plain text, attribute commands and input methods.
// The view never draws; its owner draws from selectedRange, caretRect and markedText.

#include "ns/TextView.h"

#include "ns/ParagraphStyle.h"
#include "ns/Pasteboard.h"
#include "ns/RTF.h"
#include "ns/TextStorage.h"
#include "ns/UndoManager.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace ns {

namespace {

// Turns keys, pointer positions and input method commits into selection changes and edits of a
// storage the view does not own. A user edit asks the delegate first, saves the old text, changes
// the storage, registers the inverse for undo, and then reports to the delegate. Geometry comes
// from the view's own layout manager and container, which are attached to whichever storage is
// set. The selection, its anchor, the typing attributes and the open typing step are shared by
// nearly all commands, and setSelectedRange closes that step. Undo actions work on the text
// through captured links, not through the view's editing methods.
const QString kRTFType = QStringLiteral("public.rtf");
const QString kPlainType = QStringLiteral("public.utf8-plain-text");

bool isBlank(QChar c) {
    return c.isSpace();
}

bool isParagraphSeparator(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029);
}

// Replaces a range of the text and registers the inverse replacement, so undo and redo alternate
// through the same function. Reads the text through the support's link (the view may be gone).
void replaceUndoably(const TextView::UndoSupport &support, Range range, const AttributedString &with,
                     const QString &actionName) {
    MutableAttributedString *text = support.text ? support.text() : nullptr;
    if (!text) return;
    // The text may be shorter now than when the action was registered, so the range is cut to what
    // exists: {8,4} in a text of 10 becomes {8,2}.
    range.location = std::min<quint64>(range.location, quint64(text->length()));
    range.length = std::min<quint64>(range.length, quint64(text->length()) - range.location);
    const AttributedString old = text->attributedSubstringFromRange(range);
    text->replaceCharactersInRange(range, with);
    if (support.manager) {
        // The inverse covers what was just put in, not what was taken out: replacing {3,2} by
        // three characters registers {3,3} with the two old ones.
        const Range inverse = makeRange(qsizetype(range.location), with.length());
        support.manager->registerUndoWithTarget(support.target, [support, inverse, old, actionName] {
            replaceUndoably(support, inverse, old, actionName);
        });
        if (!actionName.isEmpty()) support.manager->setActionName(actionName);
    }
    // This path neither asks the delegate nor moves the view's selection; the callback is the hook
    // for whoever needs to react to an undo or redo.
    if (support.changed) support.changed();
}

} // namespace

// The characters typed at the caret since the step began, and what they replaced. The step's undo
// action reads it when it runs, so characters typed after the registration are undone with it.
struct TextView::TypingStep {
    // Grows with each coalesced insertion, so it must stay one unbroken run that ends at the
    // caret.
    Range inserted;
    AttributedString original;
    // Set once a blank has been typed; the next insertion that begins with a non-blank then opens
    // a new step.
    bool wordEnded = false;
    // Set when the undo action runs, so later typing cannot extend a step that has already been
    // taken back.
    bool closed = false;
};

// The container starts out so large that lines practically end only at separators until it is
// given a real size. The widget lets mouse events through, so its owner has to call
// mouseDownAtPoint and mouseDraggedToPoint itself.
TextView::TextView(QWidget *parent)
    : QWidget(parent), layoutManager_(std::make_unique<LayoutManager>()),
      container_(std::make_shared<TextContainer>(QSizeF(10000000, 10000000))) {
    layoutManager_->addTextContainer(container_);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
}

// Detaches while the layout manager still exists, because the storage holds a plain pointer to it.
// The storage must therefore still be alive here, or have been replaced by null before.
TextView::~TextView() {
    setTextStorage(nullptr);
}

// The open typing step is dropped because its range refers to the old text. The selection
// collapses to its old start, cut to the new length, and the delegate is not told.
void TextView::setTextStorage(TextStorage *storage) {
    if (storage_ == storage) return;
    if (storage_) storage_->removeLayoutManager(layoutManager_.get());
    storage_ = storage;
    typing_.reset();
    if (storage_) storage_->addLayoutManager(layoutManager_.get());
    selected_ = makeRange(std::min<qsizetype>(qsizetype(selected_.location), textLength()), 0);
}

qsizetype TextView::textLength() const {
    return storage_ ? storage_->length() : 0;
}

const QString &TextView::string() const {
    // Gives the returned reference something to refer to when there is no storage.
    static const QString empty;
    return storage_ ? storage_->string() : empty;
}

// ---- Selection ----

void TextView::setSelectedRange(Range range, SelectionAffinity affinity, bool stillSelecting) {
    const qsizetype length = textLength();
    const qsizetype start = std::clamp<qsizetype>(qsizetype(range.location), 0, length);
    // The end is clamped against the start as well, so a range wholly past the text becomes an
    // empty one at its end: {12,3} in a text of 10 gives {10,0}.
    const qsizetype end = std::clamp<qsizetype>(qsizetype(range.location + range.length), start, length);
    selected_ = makeRange(start, end - start);
    affinity_ = affinity;
    // A caret that has been placed anew ends the typing step, so text typed before and after the
    // move is undone separately.
    typing_.reset();
    // While a selection is still being made the typing attributes stay as they were; the final
    // call takes them from the character before the selection's start.
    if (!stillSelecting && storage_) typingAttributes_ = attributesForTyping(start);
    if (delegate_) delegate_->textViewDidChangeSelection(*this);
}

void TextView::selectAll() {
    // Anchored at the start, so a following Shift+arrow moves the end of the selection.
    anchor_ = 0;
    setSelectedRange(makeRange(0, textLength()));
}

AttributeDictionary TextView::attributesForTyping(qsizetype index) const {
    // An empty text has no character to copy from, so the attributes chosen earlier stay in force.
    if (!storage_ || storage_->isEmpty()) return typingAttributes_;
    // The character before the caret gives its attributes, the first one at the start.
    const qsizetype at = std::clamp<qsizetype>(index > 0 ? index - 1 : 0, 0, storage_->length() - 1);
    return storage_->attributesAtIndex(at);
}

// Gives the unit around an index. Character granularity gives an empty range, since a plain click
// only places a caret. For the others an index at the end of the text is treated as the last
// character. In "ab\ncd" the paragraph at 1 is {0,3}, separator included, and the one at 3 is
// {3,2}.
Range TextView::rangeForGranularity(qsizetype index, SelectionGranularity granularity) const {
    const QString &s = string();
    const qsizetype length = s.size();
    if (granularity == SelectionGranularity::Character || length == 0)
        return makeRange(std::clamp<qsizetype>(index, 0, length), 0);
    index = std::clamp<qsizetype>(index, 0, length - 1);
    if (granularity == SelectionGranularity::Paragraph) {
        qsizetype start = index, end = index;
        while (start > 0 && !isParagraphSeparator(s[start - 1]))
            --start;
        while (end < length && !isParagraphSeparator(s[end]))
            ++end;
        if (end < length) ++end; // the separator belongs to its paragraph
        return makeRange(start, end - start);
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, s);
    finder.setPosition(int(index));
    // An index on a boundary already starts its unit, and stepping back would take the one before.
    // In "hi there" index 4 goes back to 3 and on to 8, giving {3,5}, while index 2 gives just the
    // space, {2,1}.
    const qsizetype start =
        finder.isAtBoundary() ? index : std::max<qsizetype>(0, finder.toPreviousBoundary());
    // Looking for the start may have moved the finder, so the search for the end begins again from
    // the index.
    finder.setPosition(int(index));
    // toNextBoundary gives -1 when there is none; the lower bound of index + 1 keeps the range
    // from being empty.
    const qsizetype end = std::max<qsizetype>(index + 1, finder.toNextBoundary());
    return makeRange(start, std::min(end, length) - start);
}

// ---- Changing the text ----

bool TextView::shouldChangeTextInRange(Range range, const QString &replacement) {
    return !delegate_ || delegate_->textShouldChangeInRange(*this, range, replacement);
}

void TextView::didChangeText() {
    if (delegate_) delegate_->textDidChange(*this);
}

// Widens the selection to whole paragraphs, because paragraph attributes apply to all of a
// paragraph. A bare caret gives the paragraph it stands in: in "ab\ncd" a caret at 4 gives {3,2},
// and the selection {1,1} gives {0,3}.
Range TextView::rangeForUserParagraphAttributeChange() const {
    const QString &s = string();
    qsizetype start = qsizetype(selected_.location), end = qsizetype(rangeEnd(selected_));
    while (start > 0 && !isParagraphSeparator(s[start - 1]))
        --start;
    while (end < s.size() && !isParagraphSeparator(s[end]))
        ++end;
    if (end < s.size()) ++end;
    return makeRange(start, end - start);
}

// Registers the way back for a change already made: newRange is where the new text now lies, and
// old is what stood there before. Does nothing without an undo manager.
void TextView::registerReplacementUndo(Range newRange, const AttributedString &old,
                                       const QString &actionName) {
    if (!undo_.manager) return;
    // A copy is completed and captured by value, so the action does not read the view's undo_ when
    // it runs.
    UndoSupport support = undo_;
    if (!support.target) support.target = this;
    // The fallback link captures the storage of this moment. Setting another storage on the view
    // later does not redirect actions that are already registered.
    if (!support.text)
        support.text = [storage = storage_] { return static_cast<MutableAttributedString *>(storage); };
    support.manager->registerUndoWithTarget(support.target, [support, newRange, old, actionName] {
        replaceUndoably(support, newRange, old, actionName);
    });
    if (!actionName.isEmpty()) support.manager->setActionName(actionName);
}

// The path for every replacement that is not typing, such as deleting, cutting and pasting.
// Returns false, with nothing changed, when there is no storage or the delegate refuses; callers
// can rely on the text having changed when it returns true.
bool TextView::replaceCharactersInRange(Range range, const AttributedString &text,
                                        const QString &actionName) {
    if (!storage_) return false;
    const qsizetype length = textLength();
    range.location = std::min<quint64>(range.location, quint64(length));
    range.length = std::min<quint64>(range.length, quint64(length) - range.location);
    if (!shouldChangeTextInRange(range, text.string())) return false;
    // A separate edit closes the typing step, whose recorded range might no longer match the text.
    typing_.reset();
    // Must be read before the replacement, as undo needs the characters and attributes that are
    // about to go.
    const AttributedString old = storage_->attributedSubstringFromRange(range);
    storage_->replaceCharactersInRange(range, text);
    registerReplacementUndo(makeRange(qsizetype(range.location), text.length()), old, actionName);
    // Set directly, not through setSelectedRange, so the typing attributes survive the edit.
    selected_ = makeRange(qsizetype(range.location) + text.length(), 0);
    didChangeText();
    if (delegate_) delegate_->textViewDidChangeSelection(*this);
    return true;
}

// Types text over the selection. Consecutive insertions at the caret share one undo step until a
// new word begins, the caret is moved, or another edit or an undo intervenes.
void TextView::insertText(const QString &text) {
    if (!storage_) return;
    const Range range = selected_;
    if (text.isEmpty() && range.length == 0) return;
    if (!shouldChangeTextInRange(range, text)) return;
    const bool startsWord = !text.isEmpty() && !isBlank(text.front());
    // Typing "hi yo" makes two steps: the space joins "hi" and marks the word as ended, then "y"
    // opens the next. The first undo removes "yo", the second "hi ".
    const bool coalesce = typing_ && !typing_->closed && range.length == 0 &&
                          rangeEnd(typing_->inserted) == qsizetype(range.location) &&
                          !(typing_->wordEnded && startsWord);
    const AttributedString old = storage_->attributedSubstringFromRange(range);
    // Kept in a local because observers may move the selection during the edit, which would
    // replace the typing attributes; they are put back below.
    AttributeDictionary attributes = typingAttributes_;
    storage_->replaceCharactersInRange(range, AttributedString(text, attributes));
    if (coalesce) {
        // Nothing new is registered here: the action of this step shares the object and will see
        // the longer range.
        typing_->inserted.length += quint64(text.size());
    } else {
        typing_ = std::make_shared<TypingStep>();
        typing_->inserted = makeRange(qsizetype(range.location), text.size());
        // Only the first insertion of a step can replace a selection, since coalescing requires an
        // empty one.
        typing_->original = old;
        if (undo_.manager) {
            UndoSupport support = undo_;
            if (!support.target) support.target = this;
            if (!support.text)
                support.text = [storage = storage_] {
                    return static_cast<MutableAttributedString *>(storage);
                };
            // The action shares ownership, so the step outlives typing_ being reset or the view
            // being destroyed.
            std::shared_ptr<TypingStep> step = typing_;
            support.manager->registerUndoWithTarget(support.target, [support, step] {
                // Closed before the text is restored, so the next character typed registers an
                // action of its own.
                step->closed = true;
                replaceUndoably(support, step->inserted, step->original, QStringLiteral("Typing"));
            });
            support.manager->setActionName(QStringLiteral("Typing"));
        }
    }
    if (!text.isEmpty() && isBlank(text.back())) typing_->wordEnded = true;
    // Held across the delegate calls, as a handler that sets the selection resets typing_.
    const std::shared_ptr<TypingStep> keep = typing_;
    selected_ = makeRange(qsizetype(range.location) + text.size(), 0);
    typingAttributes_ = attributes;
    didChangeText();
    if (delegate_) delegate_->textViewDidChangeSelection(*this);
    typing_ = keep; // a selection notification does not end the step being typed
}

void TextView::insertNewline() {
    insertText(QStringLiteral("\n"));
}

void TextView::deleteBackward() {
    if (selected_.length > 0) {
        replaceCharactersInRange(selected_, AttributedString(), QStringLiteral("Delete"));
        return;
    }
    const qsizetype at = qsizetype(selected_.location);
    if (at == 0) return;
    // A character outside the basic plane takes two units, and removing one would leave half a
    // pair behind. Combining marks are not grouped: after "e" plus a combining accent, the first
    // press removes the accent alone.
    const qsizetype width =
        at >= 2 && string()[at - 1].isLowSurrogate() && string()[at - 2].isHighSurrogate() ? 2 : 1;
    replaceCharactersInRange(makeRange(at - width, width), AttributedString(), QStringLiteral("Delete"));
}

void TextView::deleteForward() {
    if (selected_.length > 0) {
        replaceCharactersInRange(selected_, AttributedString(), QStringLiteral("Delete"));
        return;
    }
    const qsizetype at = qsizetype(selected_.location);
    if (at >= textLength()) return;
    // The same pair rule looking forward: both halves go together, anything else goes one unit at
    // a time.
    const qsizetype width =
        at + 1 < textLength() && string()[at].isHighSurrogate() && string()[at + 1].isLowSurrogate() ? 2 : 1;
    const qsizetype keep = at;
    if (replaceCharactersInRange(makeRange(at, width), AttributedString(), QStringLiteral("Delete")))
        selected_ = makeRange(keep, 0);
}

void TextView::deleteWordBackward() {
    if (selected_.length > 0) {
        deleteBackward();
        return;
    }
    const qsizetype end = qsizetype(selected_.location);
    // Borrows the word movement to find where the word starts; the selection really moves, so the
    // old caret has to be saved first.
    moveWordLeft(false);
    const qsizetype start = qsizetype(selected_.location);
    if (start < end)
        replaceCharactersInRange(makeRange(start, end - start), AttributedString(), QStringLiteral("Delete"));
}

// ---- Moving the caret ----

void TextView::moveTo(qsizetype index, bool extend) {
    index = std::clamp<qsizetype>(index, 0, textLength());
    if (!extend) {
        anchor_ = index;
        setSelectedRange(makeRange(index, 0));
        return;
    }
    // The anchor stays put while the other end moves, possibly across it: anchor 5 and index 2
    // select {2,3} with upstream affinity, index 8 selects {5,3} downstream.
    const qsizetype a = anchor_;
    setSelectedRange(makeRange(std::min(a, index), std::abs(index - a)),
                     index < a ? SelectionAffinity::Upstream : SelectionAffinity::Downstream);
}

// The end of the selection that moves: the one away from the anchor. A selection set from outside
// (not by moving) is anchored at its start.
static qsizetype movingEnd(Range selection, qsizetype &anchor) {
    const qsizetype start = qsizetype(selection.location), end = qsizetype(rangeEnd(selection));
    // Typing and replacing do not update the anchor, so it may be stale. With the selection {2,3},
    // anchor 5 makes 2 the moving end, while anchor 9 is reset to 2 and makes 5 the moving end.
    if (anchor != start && anchor != end) anchor = start;
    return start == anchor ? end : start;
}

void TextView::moveLeft(bool extend) {
    // Without Shift, a selection collapses to its left edge and the caret does not step any
    // further.
    if (!extend && selected_.length > 0) return moveTo(qsizetype(selected_.location), false);
    if (!extend) anchor_ = qsizetype(selected_.location);
    const qsizetype at = movingEnd(selected_, anchor_);
    // Steps over both halves of a surrogate pair. At the start of the text this asks for -1, which
    // moveTo clamps to 0.
    const qsizetype width = at >= 2 && string()[at - 1].isLowSurrogate() ? 2 : 1;
    moveTo(at - width, extend);
}

void TextView::moveRight(bool extend) {
    // The mirror of moveLeft: a selection collapses to its right edge.
    if (!extend && selected_.length > 0) return moveTo(qsizetype(rangeEnd(selected_)), false);
    if (!extend) anchor_ = qsizetype(selected_.location);
    const qsizetype at = movingEnd(selected_, anchor_);
    const qsizetype width = at + 1 < textLength() && string()[at].isHighSurrogate() ? 2 : 1;
    moveTo(at + width, extend);
}

// Steps back over boundaries until one starts a word, so blanks on the way are skipped. In "hi
// there" a caret at 8 goes to 3; from 3 it passes the boundary at 2, which only ends a word, and
// stops at 0.
void TextView::moveWordLeft(bool extend) {
    if (!extend) anchor_ = qsizetype(selected_.location);
    qsizetype at = movingEnd(selected_, anchor_);
    const QString &s = string();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, s);
    finder.setPosition(int(at));
    for (;;) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0) {
            at = 0;
            break;
        }
        at = previous;
        if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem) break;
    }
    moveTo(at, extend);
}

// Stops where a word ends, not where the next begins: in "hi there" a caret at 0 goes to 2, and
// from there past 3 to 8.
void TextView::moveWordRight(bool extend) {
    if (!extend) anchor_ = qsizetype(rangeEnd(selected_));
    qsizetype at = movingEnd(selected_, anchor_);
    const QString &s = string();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, s);
    finder.setPosition(int(at));
    for (;;) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            at = s.size();
            break;
        }
        at = next;
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) break;
    }
    moveTo(at, extend);
}

void TextView::moveToBeginningOfLine(bool extend) {
    if (!extend) anchor_ = qsizetype(selected_.location);
    const qsizetype at = movingEnd(selected_, anchor_);
    if (textLength() == 0) return moveTo(0, extend);
    Range line;
    // The end of the text has no glyph, so the last one stands in for it. Character indices serve
    // as glyph indices here and in the other layout queries, which relies on the two matching one
    // to one.
    layoutManager_->lineFragmentRectForGlyphAtIndex(std::min(at, textLength() - 1), &line);
    // After a final separator the caret is already at the start of the empty last line; the
    // queried line is the one above it.
    if (at == textLength() && at > 0 && isParagraphSeparator(string()[at - 1])) return moveTo(at, extend);
    moveTo(qsizetype(line.location), extend);
}

void TextView::moveToEndOfLine(bool extend) {
    if (!extend) anchor_ = qsizetype(rangeEnd(selected_));
    const qsizetype at = movingEnd(selected_, anchor_);
    if (at >= textLength()) return moveTo(textLength(), extend);
    Range line;
    layoutManager_->lineFragmentRectForGlyphAtIndex(at, &line);
    qsizetype end = qsizetype(rangeEnd(line));
    // The caret stops before the separator, as behind it it would be on the next line: a line
    // "ab\n" at {0,3} ends at 2.
    if (end > qsizetype(line.location) && isParagraphSeparator(string()[end - 1])) --end;
    moveTo(end, extend);
}

void TextView::moveUp(bool extend) {
    if (!extend) anchor_ = qsizetype(selected_.location);
    const QRectF caret = caretRect();
    // On the first line there is nothing above, so the caret goes to the start of the text.
    if (caret.top() <= 0.5) return moveTo(0, extend);
    // Probes half a caret height above the caret: with top 20 and height 16 the point is at y =
    // 12, inside a line directly above. The x is read from the caret on each call; no column is
    // kept between calls.
    moveTo(characterIndexForPoint(QPointF(caret.x(), caret.top() - caret.height() * 0.5)), extend);
}

void TextView::moveDown(bool extend) {
    if (!extend) anchor_ = qsizetype(rangeEnd(selected_));
    const QRectF caret = caretRect();
    const QRectF used = layoutManager_->usedRectForTextContainer(container_.get());
    const QRectF extra = layoutManager_->extraLineFragmentRect();
    // The empty line after a final separator may lie below the used rectangle, so the lower of the
    // two bottoms decides whether this is the last line.
    const double bottom = std::max(used.bottom(), extra.isNull() ? 0.0 : extra.bottom());
    if (caret.bottom() >= bottom - 0.5) return moveTo(textLength(), extend);
    moveTo(characterIndexForPoint(QPointF(caret.x(), caret.bottom() + caret.height() * 0.5)), extend);
}

// ---- Clipboard ----

void TextView::copy() {
    if (!storage_ || selected_.length == 0) return;
    const AttributedString part = storage_->attributedSubstringFromRange(selected_);
    Pasteboard &board = Pasteboard::generalPasteboard();
    // Both forms are declared before either is filled, so a reader can take formatted text or fall
    // back to plain.
    board.declareTypes({kRTFType, kPlainType});
    board.setData(RTF::write(part), kRTFType);
    board.setString(part.string(), kPlainType);
}

void TextView::cut() {
    if (selected_.length == 0) return;
    // Copies first, while the selected text still exists. If the delegate then refuses the
    // removal, the clipboard keeps the copy.
    copy();
    replaceCharactersInRange(selected_, AttributedString(), QStringLiteral("Cut"));
}

void TextView::paste() {
    if (!storage_) return;
    const Pasteboard &board = Pasteboard::generalPasteboard();
    std::optional<AttributedString> text;
    const QByteArray rtf = board.dataForType(kRTFType);
    if (!rtf.isEmpty()) text = RTF::read(rtf);
    // Plain text is used when there is no RTF or it gave no result. It takes the typing
    // attributes, whereas RTF brings its own.
    if (!text) {
        const QString plain = board.stringForType(kPlainType);
        if (plain.isEmpty()) return;
        text = AttributedString(plain, typingAttributes_);
    }
    replaceCharactersInRange(selected_, *text, QStringLiteral("Paste"));
}

// ---- Attribute commands ----

void TextView::changeAttributes(const std::function<void(AttributeDictionary &)> &change,
                                const QString &actionName) {
    if (!storage_) return;
    // With only a caret, the change is kept for the next typed text; the storage, the undo manager
    // and the delegate are not involved.
    if (selected_.length == 0) {
        change(typingAttributes_);
        return;
    }
    if (!shouldChangeTextInRange(selected_, QString())) return;
    typing_.reset();
    const AttributedString old = storage_->attributedSubstringFromRange(selected_);
    // The bracket gathers whatever edits the update makes into one, so observers and layout
    // managers are told once.
    storage_->beginEditing();
    storage_->updateAttributes(selected_, change);
    storage_->endEditing();
    // Attributes do not alter the length, so the selected range also describes the result, and it
    // stays selected for the next command.
    registerReplacementUndo(selected_, old, actionName);
    didChangeText();
}

void TextView::changeColor(const QColor &color) {
    changeAttributes([&](AttributeDictionary &a) { a.insert(ForegroundColorAttributeName, color); },
                     QStringLiteral("Set Color"));
}

void TextView::stepKerning(double amount) {
    changeAttributes(
        [&](AttributeDictionary &a) {
            // A missing value reads as 0, so the first step sets the amount itself. The step is
            // relative: 2 loosened by 1 becomes 3.
            a.insert(KernAttributeName, a.value(KernAttributeName).toDouble() + amount);
        },
        amount < 0 ? QStringLiteral("Tighten Kerning") : QStringLiteral("Loosen Kerning"));
}

void TextView::changeFont(const std::function<Font(const Font &)> &convert) {
    changeAttributes(
        [&](AttributeDictionary &a) {
            const QVariant v = a.value(FontAttributeName);
            // Text without a font attribute is converted from the default text font, so a command
            // such as bold works there too.
            const Font font = v.canConvert<Font>() && v.isValid() ? v.value<Font>() : defaultTextFont();
            const Font converted = convert(font);
            // A null result means the conversion failed, and the text keeps the font it had.
            if (!converted.isNull()) a.insert(FontAttributeName, QVariant::fromValue(converted));
        },
        QStringLiteral("Set Font"));
}

// Reports the font of the selection's first character, or of the typing attributes at a caret. A
// null font means none is set; no default is put in its place.
Font TextView::selectedFont() const {
    QVariant v;
    if (selected_.length > 0 && storage_)
        v = storage_->attribute(FontAttributeName, qsizetype(selected_.location));
    else
        v = typingAttributes_.value(FontAttributeName);
    return v.canConvert<Font>() && v.isValid() ? v.value<Font>() : Font();
}

// ---- Mouse ----

qsizetype TextView::characterIndexForPoint(QPointF point) {
    const qsizetype length = textLength();
    if (length == 0) return 0;
    const QRectF used = layoutManager_->usedRectForTextContainer(container_.get());
    if (point.y() >= used.bottom()) {
        // Below the text: the extra line after a final break, else the end.
        return length;
    }
    double fraction = 0;
    qsizetype index = layoutManager_->characterIndexForPoint(point, container_.get(), &fraction);
    // Past the middle of a character the caret goes behind it: index 3 with fraction 0.7 gives 4.
    // A separator is exempt, so a click to the right of a line does not land on the next one.
    if (index < length && fraction > 0.5 && !isParagraphSeparator(string()[index])) ++index;
    return std::clamp<qsizetype>(index, 0, length);
}

void TextView::mouseDownAtPoint(QPointF point, int clickCount, bool extend) {
    ++handlingEvent_;
    const qsizetype index = characterIndexForPoint(point);
    dragGranularity_ = clickCount >= 3   ? SelectionGranularity::Paragraph
                       : clickCount == 2 ? SelectionGranularity::Word
                                         : SelectionGranularity::Character;
    if (dragGranularity_ == SelectionGranularity::Character) {
        moveTo(index, extend);
    } else {
        const Range range = rangeForGranularity(index, dragGranularity_);
        // For words and paragraphs the anchor is the start of the clicked unit, from which a drag
        // finds that unit again. Extending applies to single clicks only.
        anchor_ = qsizetype(range.location);
        setSelectedRange(range);
    }
    --handlingEvent_;
}

void TextView::mouseDraggedToPoint(QPointF point) {
    const qsizetype index = characterIndexForPoint(point);
    if (dragGranularity_ == SelectionGranularity::Character) {
        moveTo(index, true);
        return;
    }
    // The selection joins the unit first clicked with the one under the pointer. In "one two
    // three", a double click on "two" and a drag back to "one" give {4,3} and {0,3}, thus {0,7};
    // the first word stays selected in both directions.
    const Range a = rangeForGranularity(anchor_, dragGranularity_);
    const Range b = rangeForGranularity(index, dragGranularity_);
    const qsizetype start = std::min(qsizetype(a.location), qsizetype(b.location));
    const qsizetype end = std::max(qsizetype(rangeEnd(a)), qsizetype(rangeEnd(b)));
    setSelectedRange(makeRange(start, end - start));
}

// ---- Caret ----

QRectF TextView::caretRect() {
    const qsizetype length = textLength();
    const qsizetype at = std::clamp<qsizetype>(qsizetype(selected_.location), 0, length);
    const double padding = container_->lineFragmentPadding();
    // Used where no line can be measured: the height the next typed character would have.
    auto fontHeight = [&] {
        const QVariant v = typingAttributes_.value(FontAttributeName);
        const Font font = v.canConvert<Font>() && v.isValid() ? v.value<Font>() : defaultTextFont();
        return font.defaultLineHeightForFont();
    };
    if (length == 0) {
        // The caret of an empty text stands where the first typed character goes: the typing
        // attributes' alignment places it at the start, the middle or the end of the first line.
        const QVariant v = typingAttributes_.value(ParagraphStyleAttributeName);
        const TextAlignment alignment = v.canConvert<ParagraphStyle>() && v.isValid()
                                            ? v.value<ParagraphStyle>().alignment
                                            : TextAlignment::Natural;
        // With width 200 and padding 5 the caret is at 100 when centred, at 195 when right-aligned
        // and at 5 otherwise.
        const double width = container_->size().width();
        double x = padding;
        if (alignment == TextAlignment::Center)
            x = width * 0.5;
        else if (alignment == TextAlignment::Right)
            x = std::max(padding, width - padding);
        return QRectF(x, 0, 0, fontHeight());
    }
    // After a final separator the caret belongs on the empty line below. The layout's extra line
    // is preferred; without one, the caret goes directly under the used area.
    if (at == length && isParagraphSeparator(string()[length - 1])) {
        const QRectF extra = layoutManager_->extraLineFragmentRect();
        if (!extra.isNull()) return QRectF(extra.x() + padding, extra.y(), 0, extra.height());
        const QRectF used = layoutManager_->usedRectForTextContainer(container_.get());
        return QRectF(padding, used.bottom(), 0, fontHeight());
    }
    if (at == length) {
        // No glyph starts at the end of the text, so the caret takes the right edge of the last
        // character.
        const std::vector<QRectF> rects = layoutManager_->rectArrayForCharacterRange(
            makeRange(length - 1, 1), makeRange(length - 1, 1), container_.get());
        const QRectF line = layoutManager_->lineFragmentUsedRectForGlyphAtIndex(length - 1);
        const double x = rects.empty() ? line.right() : rects.back().right();
        return QRectF(x, line.y(), 0, line.height());
    }
    const QRectF line = layoutManager_->lineFragmentRectForGlyphAtIndex(at);
    // The height and top come from the used part of the line, while the x starts from the full
    // fragment, to which the glyph's location is relative.
    const QRectF used = layoutManager_->lineFragmentUsedRectForGlyphAtIndex(at);
    const QPointF location = layoutManager_->locationForGlyphAtIndex(at);
    return QRectF(line.x() + location.x(), used.y(), 0, used.height());
}

QRectF TextView::caretRectForInputMethod() {
    return caretRect();
}

// ---- Keys and input methods ----

bool TextView::performKey(QKeyEvent *event) {
    const Qt::KeyboardModifiers m = event->modifiers();
    const bool shift = m & Qt::ShiftModifier;
    const bool ctrl = m & Qt::ControlModifier;
    // These keys are handled whatever other modifiers are held; returning true tells the caller
    // that the key has been used.
    switch (event->key()) {
    case Qt::Key_Left:
        ctrl ? moveWordLeft(shift) : moveLeft(shift);
        return true;
    case Qt::Key_Right:
        ctrl ? moveWordRight(shift) : moveRight(shift);
        return true;
    case Qt::Key_Up:
        moveUp(shift);
        return true;
    case Qt::Key_Down:
        moveDown(shift);
        return true;
    case Qt::Key_Home:
        ctrl ? moveTo(0, shift) : moveToBeginningOfLine(shift);
        return true;
    case Qt::Key_End:
        ctrl ? moveTo(textLength(), shift) : moveToEndOfLine(shift);
        return true;
    case Qt::Key_Backspace:
        ctrl ? deleteWordBackward() : deleteBackward();
        return true;
    case Qt::Key_Delete:
        deleteForward();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        insertNewline();
        return true;
    case Qt::Key_Escape:
        cancelOperation();
        return true;
    case Qt::Key_Tab:
        insertText(QStringLiteral("\t"));
        return true;
    default:
        break;
    }
    // Ctrl with Alt is left out because AltGr can arrive as that pair, and the characters it
    // produces must reach the insertion below.
    if (ctrl && !(m & Qt::AltModifier)) {
        switch (event->key()) {
        case Qt::Key_A:
            selectAll();
            return true;
        case Qt::Key_C:
            copy();
            return true;
        case Qt::Key_X:
            cut();
            return true;
        case Qt::Key_V:
            paste();
            return true;
        default:
            return false;
        }
    }
    const QString text = event->text();
    // Control characters are refused, so keys without a binding do not put invisible characters
    // into the text.
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); })) {
        insertText(text);
        return true;
    }
    return false;
}

bool TextView::event(QEvent *event) {
    // Accepting this event makes Qt deliver the key as a normal press instead of firing a matching
    // shortcut. A new Ctrl binding in performKey needs an entry here too if a shortcut may use the
    // same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift and the keypad flag do not turn typing into a command, so capitals and keypad
        // digits still count as plain keys.
        const Qt::KeyboardModifiers m = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        bool ours = m == Qt::NoModifier;
        if (m == Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_A:
            case Qt::Key_C:
            case Qt::Key_X:
            case Qt::Key_V:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Backspace:
                ours = true;
                break;
            default:
                break;
            }
        }
        if (ours) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TextView::keyPressEvent(QKeyEvent *event) {
    // A depth, not a flag, so an event handled inside another does not end the outer one early.
    ++handlingEvent_;
    if (performKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
    --handlingEvent_;
}

void TextView::inputMethodEvent(QInputMethodEvent *event) {
    ++handlingEvent_;
    // The commit goes in before the new preedit is stored, through insertText, so it replaces the
    // selection and can be refused and undone like typing. The preedit itself never enters the
    // storage.
    if (!event->commitString().isEmpty()) insertText(event->commitString());
    marked_ = event->preeditString();
    // The cursor stands at the end of the marked text unless the event places it elsewhere.
    markedCursor_ = int(marked_.size());
    for (const QInputMethodEvent::Attribute &a : event->attributes())
        if (a.type == QInputMethodEvent::Cursor) markedCursor_ = std::clamp(a.start, 0, int(marked_.size()));
    // Sent even if the selection is unchanged, since the marked text may need redrawing.
    if (delegate_) delegate_->textViewDidChangeSelection(*this);
    event->accept();
    --handlingEvent_;
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Measuring the caret is not a const operation, although this query is.
    auto *self = const_cast<TextView *>(this);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return self->caretRectForInputMethod().toAlignedRect();
    case Qt::ImCursorPosition:
        // Counted from the start of the whole text, which matches the surrounding text returned
        // below.
        return int(selected_.location);
    case Qt::ImAnchorPosition:
        return int(anchor_);
    case Qt::ImSurroundingText:
        return string();
    case Qt::ImCurrentSelection:
        return string().mid(qsizetype(selected_.location), qsizetype(selected_.length));
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

} // namespace ns
