/*
 * Evaluates the arithmetic typed into number fields. A text first loses its degree and percent
 * signs, then is classed as a plain number, a finished expression or one still being typed.
 * Finished expressions go to the recursive-descent parser, and whatever it refuses falls back to
 * the number at the start of the text. The pixel functions and the general ones share these parts
 * but differ in how they treat a point at the end.
 */
#include "foundation/KLFormatterEvaluation.h"

#include <QLocale>
#include <cmath>

namespace {

const QString kExpressionCharacters = QStringLiteral("+-*/()");
const QString kEvaluationCharacters = QStringLiteral("+-*/.()");

bool isDigit(QChar c) {
    return c >= '0' && c <= '9';
}

// The length of the number literal at `pos` (digits, an optional point and decimals, an optional
// exponent), or 0 when none starts there. No sign.
int numberLength(const QString &s, int pos) {
    // A point needs a digit on at least one side: ".5" has length 2 and "." has 0. An exponent
    // counts when digits follow it, so "1e+" has length 1 and the "e+" is left to the caller.
    int i = pos;
    int digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        int j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i - pos;
}

// A recursive-descent parser over the grammar in the header.
class Parser {
public:
    // The parser keeps a reference, so the text must outlive it.
    explicit Parser(const QString &text) : s_(text) {}

    std::optional<double> parse() {
        const auto value = expression();
        skipSpace();
        // The whole text must be used up: "1 2" stops after the 1 and is refused.
        if (!value || pos_ != s_.size()) return std::nullopt;
        return value;
    }

private:
    void skipSpace() {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    bool take(QChar c) {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Looping instead of recursing on the right side makes operators group from the left: 10-4-3
    // is (10-4)-3 = 3. Products are read by term() and so bind tighter than sums.
    std::optional<double> expression() {
        auto left = term();
        while (left) {
            if (take('+')) {
                const auto right = term();
                if (!right) return std::nullopt;
                *left += *right;
            } else if (take('-')) {
                const auto right = term();
                if (!right) return std::nullopt;
                *left -= *right;
            } else {
                break;
            }
        }
        return left;
    }
    // Groups from the left as well: 12/4/3 gives 1. Division by zero is not caught here;
    // KLEvaluateArithmetic rejects the infinite or undefined result.
    std::optional<double> term() {
        auto left = factor();
        while (left) {
            if (take('*')) {
                const auto right = factor();
                if (!right) return std::nullopt;
                *left *= *right;
            } else if (take('/')) {
                const auto right = factor();
                if (!right) return std::nullopt;
                *left /= *right;
            } else {
                break;
            }
        }
        return left;
    }
    std::optional<double> factor() {
        // Deep nesting is refused rather than risking the stack on hostile input.
        if (++depth_ > 200) return std::nullopt;
        std::optional<double> result;
        // A sign belongs to the factor after it, so "2*-3" gives -6 and "2--3" gives 5.
        if (take('-')) {
            if (auto v = factor()) result = -*v;
        } else if (take('+')) {
            result = factor();
        } else if (take('(')) {
            result = expression();
            // A group without its closing parenthesis has no value, which makes the whole parse
            // fail.
            if (result && !take(')')) result.reset();
        } else {
            skipSpace();
            const int length = numberLength(s_, pos_);
            if (length > 0) {
                bool ok = false;
                const double v = QLocale::c().toDouble(QStringView(s_).mid(pos_, length), &ok);
                pos_ += length;
                if (ok) result = v;
            }
        }
        // Counts factors that are still open, not factors read: "1+1+1" stays at depth 1, while
        // "((1))" reaches 3. The early return above skips this step, but a missing value ends the
        // parse anyway.
        --depth_;
        return result;
    }

    const QString &s_;
    int pos_ = 0;
    int depth_ = 0;
};

// The signs are dropped without scaling, so "50%" is read as 50.
QString removeSymbols(QString text) {
    text.remove(QChar(0x00B0));
    text.remove('%');
    return text;
}

int lastIndexOfAny(const QString &text, const QString &set) {
    for (int i = text.size() - 1; i >= 0; --i)
        if (set.contains(text[i])) return i;
    return -1;
}

int firstIndexOfAny(const QString &text, const QString &set) {
    for (int i = 0; i < text.size(); ++i)
        if (set.contains(text[i])) return i;
    return -1;
}

// True when the whole text is one number with an optional sign (surrounding space allowed).
bool isSignedNumber(const QString &text) {
    const QString t = text.trimmed();
    int pos = 0;
    if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) ++pos;
    // For "-5+3" the number ends at position 2 of 4, so the text is more than a signed number.
    const int length = numberLength(t, pos);
    return length > 0 && pos + length == t.size();
}

} // namespace

std::optional<double> KLEvaluateArithmetic(const QString &text) {
    const auto value = Parser(text).parse();
    // "1/0" and "0/0" parse but give no finite number, so they are refused like a syntax error.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Reads the number at the start and ignores the rest: "-12 px" gives -12, and a text that starts
// with no number gives 0.
float KLLeadingNumber(const QString &text) {
    int pos = 0;
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    const int start = pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const int length = numberLength(text, pos);
    if (length == 0) return 0;
    bool ok = false;
    const double v = QLocale::c().toDouble(QStringView(text).mid(start, pos + length - start), &ok);
    return ok ? float(v) : 0.0f;
}

bool KLPixelFormatterHasExpression(const QString &text) {
    return firstIndexOfAny(text, kExpressionCharacters) >= 0;
}

double KLPixelFormatterEvaluate(const QString &input) {
    if (input.isEmpty()) return 0;
    const QString text = removeSymbols(input);
    // In "10+5" the last operator is at 2 of 4 characters, so the sum 15 is evaluated; in "10+" it
    // is the last character and the answer is 10.
    const int last = lastIndexOfAny(text, kEvaluationCharacters);
    // A closing parenthesis ends a finished expression ("(1+2)"); any other operator, an opening
    // parenthesis or a point at the end means the text is still being typed.
    if (last < 0 || (last == text.size() - 1 && text[last] != ')')) return KLLeadingNumber(text);
    // The result is rounded to float precision, as KLLeadingNumber's is. A text that fails to
    // parse, such as "2*(3", falls back to its leading 2.
    if (const auto value = KLEvaluateArithmetic(text)) return float(*value);
    return KLLeadingNumber(text);
}

bool KLExpressionCanEvaluate(const QString &text) {
    const int first = firstIndexOfAny(text, kExpressionCharacters);
    // An operator after the first character is enough and nothing is parsed, so an unfinished "3*"
    // counts too; KLExpressionShouldEvaluate tells it from a finished one.
    if (first > 0) return true;
    if (first < 0) return false;
    // The text begins with a sign or parenthesis: an expression only when it is more than a signed
    // number and parses ("(1+2)*3"); "-5" stays a number and "-" or "(" alone are no expression.
    return !isSignedNumber(text) && KLEvaluateArithmetic(removeSymbols(text)).has_value();
}

// Looks at the last character alone: "3*" and "3+(" are unfinished, "2*3" and "(1+2)" are
// finished.
bool KLExpressionShouldEvaluate(const QString &text) {
    return text.isEmpty() || text.back() == ')' || !kExpressionCharacters.contains(text.back());
}

double KLFormatterEvaluate(const QString &input) {
    if (input.isEmpty()) return 0;
    QString text = removeSymbols(input);
    // Points at the end are dropped, so "2*3." gives 6 here, whereas KLPixelFormatterEvaluate
    // takes it as still being typed and gives 2.
    while (text.endsWith('.'))
        text.chop(1);
    if (!KLExpressionCanEvaluate(text)) return KLLeadingNumber(text);
    if (KLExpressionShouldEvaluate(text)) {
        if (const auto value = KLEvaluateArithmetic(text)) return float(*value);
    }
    return KLLeadingNumber(text);
}
