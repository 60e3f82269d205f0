// The tokenizer of type texts (structure layouts and their libffi types).

#include "script/KJSTokenizer.h"

namespace {
bool isLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
} // namespace

std::vector<KJSToken> KJSTokenize(const QByteArray &text) {
    std::vector<KJSToken> tokens;
    const int n = int(text.size());
    int i = 0;
    auto at = [&](int k) -> unsigned char { return k < n ? static_cast<unsigned char>(text[k]) : 0; };
    while (i < n) {
        const unsigned char c = at(i);
        if (c <= 32) {
            ++i;
            continue;
        }
        if (c == '/' && at(i + 1) == '/') {
            while (i < n && at(i) != '\n')
                ++i;
            continue;
        }
        if (c == '/' && at(i + 1) == '*') {
            const int end = int(text.indexOf("*/", i + 2));
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (isLetter(c)) {
            int j = i + 1;
            while (j < n &&
                   (isLetter(at(j)) || isDigit(at(j)) || at(j) == '-' || at(j) == '_' || at(j) == '\''))
                ++j;
            tokens.push_back({KJSToken::Word, text.mid(i, j - i)});
            i = j;
            continue;
        }
        if (isDigit(c) || ((c == '-' || c == '.') && isDigit(at(i + 1)))) {
            int j = i + 1;
            while (j < n && (isDigit(at(j)) || at(j) == '.'))
                ++j;
            tokens.push_back({KJSToken::Number, text.mid(i, j - i)});
            i = j;
            continue;
        }
        if (c == '"' || c == '\'') {
            int j = i + 1;
            while (j < n && at(j) != c)
                ++j;
            const int end = j < n ? j + 1 : n;
            tokens.push_back({KJSToken::Quoted, text.mid(i, end - i)});
            i = end;
            continue;
        }
        if ((c == '<' || c == '>' || c == '!' || c == '=') && at(i + 1) == '=') {
            tokens.push_back({KJSToken::Symbol, text.mid(i, 2)});
            i += 2;
            continue;
        }
        tokens.push_back({KJSToken::Symbol, text.mid(i, 1)});
        ++i;
    }
    return tokens;
}
