#include "DKAJSTextView.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The editor with a text and the caret at a position (the marker "|" shows where, and is removed).
struct Editor {
    DKAJSTextView view;
    explicit Editor(const QString &marked) {
        const qsizetype caret = marked.indexOf(u'|');
        QString text = marked;
        text.remove(caret, 1);
        view.setPlainText(text);
        view.setSelectedRange(int(caret), 0);
    }
    // The text with "|" at the caret.
    QString marked() const {
        QString text = view.toPlainText();
        text.insert(view.selectedRange().first, u'|');
        return text;
    }
};

} // namespace

TEST(DKAJSTextViewTest, ClosesBracketsAtTheEndOfALineAndQuotesAnywhere) {
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"f|\nnext", "(", "f(|)\nnext"},
        {"f|\nnext", "[", "f[|]\nnext"},
        {"f|\nnext", "\"", "f\"|\"\nnext"},
        // In the middle of a line, or at the end of a text without a final line break: only the
        // character (a double quote still gets its pair).
        {"f|x\n", "(", "f(|x\n"},
        {"f|", "(", "f(|"},
        {"f|x\n", "\"", "f\"|\"x\n"},
        {"f|", "\"", "f\"|\""},
        // Longer insertions are inserted as they are.
        {"f|\n", "((", "f((|\n"},
    };
    for (const auto &[before, typed, after] : cases) {
        Editor editor(QString::fromUtf8(before));
        editor.view.insertText(QString::fromUtf8(typed));
        EXPECT_EQ(editor.marked(), QString::fromUtf8(after)) << before << " + " << typed;
    }
}

TEST(DKAJSTextViewTest, ABraceAtTheEndOfALineOpensAnIndentedBlock) {
    Editor editor("    if (x) |\nrest");
    editor.view.insertText("{");
    EXPECT_EQ(editor.marked(), "    if (x) {\n        |\n    }\nrest");
    // At the end of a text without a final line break a brace is only a brace.
    Editor last("if (x) |");
    last.view.insertText("{");
    EXPECT_EQ(last.marked(), "if (x) {|");
}

TEST(DKAJSTextViewTest, ReturnKeepsTheIndentationAndTabTypesFourSpaces) {
    Editor tabbed("\t  call();|");
    tabbed.view.insertNewline();
    EXPECT_EQ(tabbed.marked(), "\t  call();\n\t  |");
    Editor flat("call();|");
    flat.view.insertNewline();
    EXPECT_EQ(flat.marked(), "call();\n|");
    Editor empty("|");
    empty.view.insertNewline();
    EXPECT_EQ(empty.marked(), "\n|");

    Editor tab("a|");
    tab.view.insertTab();
    EXPECT_EQ(tab.marked(), "a    |");
}

TEST(DKAJSTextViewTest, TheKeysReachTheEditingCommands) {
    Editor editor("|");
    editor.view.show();
    QTest::keyClicks(&editor.view, "f");
    QTest::keyClick(&editor.view, Qt::Key_Tab);
    QTest::keyClicks(&editor.view, "(");
    QTest::keyClick(&editor.view, Qt::Key_Return);
    EXPECT_EQ(editor.marked(), "f    (\n|");
    EXPECT_FALSE(editor.view.toPlainText().contains(u'\t'));
}
