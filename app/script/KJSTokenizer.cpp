// The character-class tokenizer of type texts (structure layouts and their libffi types) and of the
// script preprocessor. One scanner serves both forms.

#include "script/KJSTokenizer.h"

namespace {

// There is no upper bound here, so in the text form each UTF-16 unit from 192 up counts as a
// letter. In the byte form c is one byte, at most 255.
bool isLetter(uint c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}
bool isDigit(uint c) {
    return c >= '0' && c <= '9';
}

// Calls report(kind, start, length) for every token; at(k) is 0 past the end.
template <class At, class Find, class Report> void scan(int n, At at, Find findCommentEnd, Report report) {
    // Each branch reports a run that begins at i and moves i just past it, by at least one
    // character. That keeps the loop finite and the runs free of gaps, which the joined texts rely
    // on.
    int i = 0;
    while (i < n) {
        const uint c = at(i);
        if (c <= 32) {
            int j = i + 1;
            while (j < n && at(j) <= 32)
                ++j;
            report(KJSToken::Whitespace, i, j - i);
            i = j;
            continue;
        }
        // At the last character at(i + 1) is 0, so a lone '/' at the end drops through to the
        // one-character symbol. The newline is left out of the comment and starts the next
        // whitespace run.
        if (c == '/' && at(i + 1) == '/') {
            int j = i;
            while (j < n && at(j) != '\n')
                ++j;
            report(KJSToken::Comment, i, j - i);
            i = j;
            continue;
        }
        if (c == '/' && at(i + 1) == '*') {
            const int end = findCommentEnd(i + 2);
            const int j = end < 0 ? n : end + 2;
            report(KJSToken::Comment, i, j - i);
            i = j;
            continue;
        }
        if (isLetter(c)) {
            int j = i + 1;
            // Because '-' continues a word, "a-1" is one word and not a subtraction.
            while (j < n &&
                   (isLetter(at(j)) || isDigit(at(j)) || at(j) == '-' || at(j) == '_' || at(j) == '\''))
                ++j;
            report(KJSToken::Word, i, j - i);
            i = j;
            continue;
        }
        // This must come before the symbol cases, which would otherwise take the sign. "1-2" gives
        // "1" and then "-2", "- 5" gives a symbol and a number, and "1.2.3" stays one number.
        if (isDigit(c) || ((c == '-' || c == '.') && isDigit(at(i + 1)))) {
            int j = i + 1;
            while (j < n && (isDigit(at(j)) || at(j) == '.'))
                ++j;
            report(KJSToken::Number, i, j - i);
            i = j;
            continue;
        }
        if (c == '"' || c == '\'') {
            int j = i + 1;
            // An unclosed quote runs to the end of the text, and the token then has its opening
            // quote alone.
            while (j < n && at(j) != c)
                ++j;
            const int end = j < n ? j + 1 : n;
            report(KJSToken::Quoted, i, end - i);
            i = end;
            continue;
        }
        // Pairs are taken from the left, so "===" comes out as "==" and "=".
        if ((c == '<' || c == '>' || c == '!' || c == '=') && at(i + 1) == '=') {
            report(KJSToken::Symbol, i, 2);
            i += 2;
            continue;
        }
        report(KJSToken::Symbol, i, 1);
        ++i;
    }
}

} // namespace

std::vector<KJSToken> KJSTokenize(const QByteArray &text) {
    std::vector<KJSToken> tokens;
    const int n = int(text.size());
    scan(
        n, [&](int k) -> uint { return k < n ? static_cast<unsigned char>(text[k]) : 0; },
        [&](int from) { return int(text.indexOf("*/", from)); },
        [&](KJSToken::Kind kind, int start, int length) {
            if (kind == KJSToken::Whitespace || kind == KJSToken::Comment) return;
            tokens.push_back({kind, text.mid(start, length)});
        });
    return tokens;
}

std::vector<KJSTextToken> KJSTokenizeText(const QString &text, KJSTokenizeOptions options) {
    std::vector<KJSTextToken> tokens;
    const int n = int(text.size());
    scan(
        n, [&](int k) -> uint { return k < n ? text[k].unicode() : 0; },
        [&](int from) { return int(text.indexOf(QLatin1String("*/"), from)); },
        [&](KJSToken::Kind kind, int start, int length) {
            // Dropping happens here and not in scan, so the options cannot change where the tokens
            // begin and end.
            if (kind == KJSToken::Whitespace && !options.reportWhitespace) return;
            if (kind == KJSToken::Comment && !options.reportComments) return;
            tokens.push_back({kind, text.mid(start, length)});
        });
    return tokens;
}
