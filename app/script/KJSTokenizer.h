#pragma once

#include <QByteArray>
#include <vector>

// The bridge's character-class tokenizer for type texts: whitespace (codes 0 to 32) separates tokens;
// a word starts with a letter (A-Z, a-z, 192-255) and goes on with letters, digits, '-', '_' and '\'';
// a number starts with a digit (or '-' or '.' before a digit); a quoted text runs from '"' or '\'' to
// the matching one and keeps both quotes; "//" and "/*" start comments; every other character is a
// one-character symbol, except the pairs "<=", ">=", "!=" and "==".
struct KJSToken {
    enum Kind { Word, Number, Quoted, Symbol };
    Kind kind;
    QByteArray text;
    bool isSymbol(char c) const { return kind == Symbol && text.size() == 1 && text[0] == c; }
};

std::vector<KJSToken> KJSTokenize(const QByteArray &text);
