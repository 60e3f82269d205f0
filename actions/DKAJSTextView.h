#pragma once

#include <QPlainTextEdit>

// The run-script action's editor of JavaScript: a tab types four spaces, "(", "[" and a double quote
// at the end of a line get their closing character after the caret (a double quote anywhere), "{" at
// the end of a line opens an indented block above its closing brace, and a new line keeps the
// indentation of the line before. Only a typed text of exactly one of these characters does more than
// insert itself. Positions are in UTF-16 units of the text. Main thread.
class DKAJSTextView : public QPlainTextEdit {
public:
    explicit DKAJSTextView(QWidget *parent = nullptr);

    // Typed text: inserted, then the closing and block behaviour.
    void insertText(const QString &text);
    // The return key: a line break, then the indentation of the line it ended.
    void insertNewline();
    // The tab key: four spaces.
    void insertTab();
    // Inserts at the selection without the closing and block behaviour (for what the editor adds).
    void autoInsertText(const QString &text);

    // The selection as (location, length).
    std::pair<int, int> selectedRange() const;
    void setSelectedRange(int location, int length);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The paragraph around a range: its start and length, its line break included.
    std::pair<int, int> paragraphRange(int location, int length) const;
};
