/*
 * Handles plain typing itself and leaves shortcuts and editing keys to the base class. Text is
 * inserted first; then the caret's paragraph is examined to decide whether a closing character or
 * a block follows, and the caret is put back between the parts. Additions go through
 * autoInsertText, so they do not set off further additions.
 */
#include "DKAJSTextView.h"

#include <QKeyEvent>
#include <QTextBlock>

namespace {

const QString kTab = QStringLiteral("    ");

// The run of spaces and tabs a line starts with.
QString leadingIndentation(const QString &line) {
    qsizetype end = 0;
    while (end < line.size() && (line.at(end) == u' ' || line.at(end) == u'\t'))
        ++end;
    return line.left(end);
}

QString closingCharacter(const QString &text) {
    if (text == QLatin1String("(")) return QStringLiteral(")");
    if (text == QLatin1String("[")) return QStringLiteral("]");
    if (text == QLatin1String("\"")) return QStringLiteral("\"");
    return {};
}

} // namespace

DKAJSTextView::DKAJSTextView(QWidget *parent) : QPlainTextEdit(parent) {
    // Keeps the Tab key from moving the focus, so that it reaches keyPressEvent.
    setTabChangesFocus(false);
}

std::pair<int, int> DKAJSTextView::selectedRange() const {
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void DKAJSTextView::setSelectedRange(int location, int length) {
    QTextCursor cursor = textCursor();
    // The character count includes the document's final paragraph separator, which is no position
    // after the text; hence one less.
    const int end = document()->characterCount() - 1;
    cursor.setPosition(std::clamp(location, 0, end));
    cursor.setPosition(std::clamp(location + length, 0, end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

std::pair<int, int> DKAJSTextView::paragraphRange(int location, int length) const {
    const QTextBlock first = document()->findBlock(location);
    const QTextBlock last = document()->findBlock(location + length);
    const int start = first.position();
    // A block's length counts its line break; the last block's counts the end of the document, which
    // is no character of the text.
    int end = last.position() + last.length();
    // In "ab\ncd" the first line gives (0, 3) with its break, and the last gives (3, 2).
    if (!last.next().isValid()) end -= 1;
    return {start, end - start};
}

void DKAJSTextView::autoInsertText(const QString &text) {
    textCursor().insertText(text);
}

void DKAJSTextView::insertText(const QString &text) {
    autoInsertText(text);
    // After the insertion nothing is selected: l is the caret behind the new text and n is 0.
    const auto [l, n] = selectedRange();
    const auto [p, q] = paragraphRange(l, n);
    const QString plain = toPlainText();
    // At the end of a line: the selection ends right before the paragraph's line break.
    const bool atLineEnd = p + q - 1 == l + n && p + q - 1 < plain.size() && plain.at(p + q - 1) == u'\n';
    if (atLineEnd) {
        if (text == QLatin1String("{")) {
            const QString indentation = leadingIndentation(plain.mid(p, q));
            autoInsertText(QStringLiteral("\n%1    \n%1}").arg(indentation));
            // The 5 is the line break plus the four spaces. With the caret at 10 and an
            // indentation of 2, it moves to 17, the end of the inner line.
            setSelectedRange(l + int(indentation.size()) + 5, n);
        } else if (const QString closing = closingCharacter(text); !closing.isEmpty()) {
            autoInsertText(closing);
            setSelectedRange(l, n);
        }
    } else if (text == QLatin1String("\"")) {
        autoInsertText(text);
        setSelectedRange(l, n);
    }
}

void DKAJSTextView::insertNewline() {
    autoInsertText(QStringLiteral("\n"));
    const auto [l, n] = selectedRange();
    // The caret is behind the new break, so one position back lies in the line just ended. If the
    // break fell inside the indentation, just the part before it is repeated.
    const auto [p, q] = paragraphRange(l > 0 ? l - 1 : 0, n);
    const QString line = toPlainText().mid(p, q);
    if (line.isEmpty()) return;
    if (line.at(0) != u' ' && line.at(0) != u'\t') return;
    insertText(leadingIndentation(line));
}

void DKAJSTextView::insertTab() {
    insertText(kTab);
}

void DKAJSTextView::keyPressEvent(QKeyEvent *event) {
    // Shift is ignored because characters such as "{" may need it, and the keypad flag so that its
    // Enter key works too. Control or Alt combinations go to the base class.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers == Qt::NoModifier) {
        if (event->key() == Qt::Key_Tab) {
            insertTab();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            insertNewline();
            return;
        }
        const QString text = event->text();
        // Keys such as Backspace give no printable text and fall through to the base class.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            insertText(text);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}
