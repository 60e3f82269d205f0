#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The bridge's character-class tokenizer, for type texts and for the script preprocessor: whitespace
// (codes 0 to 32) separates tokens; a word starts with a letter (A-Z, a-z, 192-255) and goes on with
// letters, digits, '-', '_' and '\''; a number starts with a digit (or '-' or '.' before a digit) and
// goes on with digits and '.'; a quoted text runs from '"' or '\'' to the matching one and keeps both
// quotes; "//" (to the end of the line) and "/*" (to "*/") are comments; every other character is a
// one-character symbol, except the pairs "<=", ">=", "!=" and "==". In the text form, characters
// above 255 belong to words.
struct KJSToken {
    enum Kind { Word, Number, Quoted, Symbol, Whitespace, Comment };
    Kind kind;
    QByteArray text;
    bool isSymbol(char c) const { return kind == Symbol && text.size() == 1 && text[0] == c; }
};

// Whitespace and comments are skipped.
std::vector<KJSToken> KJSTokenize(const QByteArray &text);

// The same classes over text, with whitespace and comment tokens reported when asked, so that the
// tokens' texts joined give the source back.
struct KJSTextToken {
    KJSToken::Kind kind;
    QString text;
    bool isSymbol(QChar c) const { return kind == KJSToken::Symbol && text.size() == 1 && text[0] == c; }
    bool isWord() const { return kind == KJSToken::Word; }
};
struct KJSTokenizeOptions {
    bool reportWhitespace = false;
    bool reportComments = false;
};
std::vector<KJSTextToken> KJSTokenizeText(const QString &text, KJSTokenizeOptions options);
