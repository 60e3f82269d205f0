// The text engine data parser: a scanner of lines, words and the parenthesised UTF-16 text values.

#include "psd/KLPSDTextEngineParser.h"

namespace {

bool isWhite(uint8_t c) {
    return c == 9 || c == 10 || c == 13 || c == 32;
}

// Keys whose bracketed value parseDictionary reads as a list of dictionaries. Under other keys a
// bracketed value stays plain text up to the end of its line.
bool marksArray(const QString &key) {
    return key.endsWith(QStringLiteral("/RunArray")) || key.endsWith(QStringLiteral("/Children")) ||
           key.endsWith(QStringLiteral("Set"));
}

bool isTextKey(const QString &key) {
    return key == QStringLiteral("/Text") || key == QStringLiteral("/Name") ||
           key == QStringLiteral("/NoStart") || key == QStringLiteral("/NoEnd");
}

} // namespace

void KLPSDTextEngineParser::parseData(const QByteArray &data) {
    // The parser keeps its own reference to the data because `base_` points into it. Resetting the
    // position and `tooDeep_` lets one parser be used again.
    engineData_ = data;
    base_ = reinterpret_cast<const uint8_t *>(engineData_.constData());
    len_ = engineData_.size();
    loc_ = 0;
    tooDeep_ = false;
    parsedProperties_ = parseDictionary(0);
}

void KLPSDTextEngineParser::scanTillNextRealChar() {
    while (loc_ < len_ && isWhite(base_[loc_]))
        ++loc_;
}

int KLPSDTextEngineParser::peekToNextRealChar() const {
    for (qint64 i = loc_; i < len_; ++i)
        if (!isWhite(base_[i])) return base_[i];
    return -1;
}

QString KLPSDTextEngineParser::scanNextWord() {
    if (loc_ >= len_) return QString();
    scanTillNextRealChar();
    const qint64 start = loc_;
    while (loc_ < len_ && !isWhite(base_[loc_]))
        ++loc_;
    // A word must end with white space that is not the data's last byte.
    if (loc_ >= len_ - 1) {
        loc_ = len_;
        return QString();
    }
    const QByteArray bytes(reinterpret_cast<const char *>(base_ + start), loc_ - start);
    ++loc_;
    const QString word = QString::fromUtf8(bytes);
    // Invalid UTF-8 decodes to replacement characters and no longer matches its bytes. The null
    // result ends the calling loops just as the end of data does.
    if (word.toUtf8() != bytes) return QString();
    return word;
}

// For "<< /A << /B 1", a line feed, then ">> >>" and more white space, key /A sees '<' and
// recurses, /B takes the line "1", and the result is A holding B = "1". Values other than
// dictionaries and arrays stay strings.
QVariantMap KLPSDTextEngineParser::parseDictionary(int depth) {
    QVariantMap dictionary;
    if (depth >= kMaximumDepth) {
        // Moving to the end makes every enclosing scan return null, so together with the flag all
        // levels unwind at once and nesting in the data cannot exhaust the stack.
        tooDeep_ = true;
        loc_ = len_;
        return dictionary;
    }
    scanNextWord();
    QString key = scanNextWord();
    while (!key.isNull() && key != QStringLiteral(">>") && !tooDeep_) {
        const int c = peekToNextRealChar();
        QVariant value;
        if (c == '<')
            value = parseDictionary(depth + 1);
        else if (c == '[' && marksArray(key))
            value = parseArray(depth + 1);
        else
            value = scanSingleLineWithTag(key);
        // Drops the key's leading slash; a repeated key replaces the earlier value.
        if (value.isValid() && !key.isEmpty()) dictionary.insert(key.mid(1), value);
        key = scanNextWord();
    }
    return dictionary;
}

QVariantList KLPSDTextEngineParser::parseArray(int depth) {
    QVariantList array;
    if (depth >= kMaximumDepth) {
        tooDeep_ = true;
        loc_ = len_;
        return array;
    }
    QVariantMap element;
    scanTillNextRealChar();
    if (loc_ < len_) ++loc_;
    // If "]" alone follows the opening bracket on its line, the array is empty. Otherwise the rest
    // of that line is dropped and the first "<<" is skipped next.
    if (scanToEndOfLine() == QStringLiteral("]")) return array;
    scanNextWord();
    QString key = scanNextWord();
    while (!key.isNull() && !tooDeep_) {
        if (key == QStringLiteral("]")) break;
        if (key == QStringLiteral(">>")) {
            // An element is added when its ">>" arrives, so empty ones, and one cut off by the end
            // of the data, are left out.
            if (!element.isEmpty()) array.append(element);
            element = QVariantMap();
            const QString next = scanNextWord();
            if (next.isNull() || next == QStringLiteral("]")) break;
            if (next == QStringLiteral("<<")) {
                key = scanNextWord();
                continue;
            }
            key = next;
            continue;
        }
        const int c = peekToNextRealChar();
        QVariant value;
        if (c == '<')
            value = parseDictionary(depth + 1);
        else if (c == '[' && key.endsWith(QStringLiteral("Array")))
            value = parseArray(depth + 1);
        else
            value = scanSingleLineWithTag(key);
        if (value.isValid() && !key.isEmpty()) element.insert(key.mid(1), value);
        key = scanNextWord();
    }
    return array;
}

QString KLPSDTextEngineParser::scanSingleLineWithTag(const QString &key) {
    if (isTextKey(key)) return parseTextTag();
    return scanToEndOfLine().trimmed();
}

QString KLPSDTextEngineParser::scanToEndOfLine() {
    QString line;
    while (loc_ < len_ && base_[loc_] != 10) {
        // Each byte becomes one character of the same value; no UTF-8 decoding happens here,
        // unlike in scanNextWord.
        line.append(QChar(base_[loc_]));
        ++loc_;
    }
    if (loc_ < len_) ++loc_;
    return line.trimmed();
}

QString KLPSDTextEngineParser::parseTextTag() {
    scanTillNextRealChar();
    if (loc_ < len_) ++loc_;         // "("
    loc_ = std::min(loc_ + 2, len_); // byte-order mark
    QString text;
    while (len_ - loc_ >= 2) {
        const uint16_t unit = uint16_t((base_[loc_] << 8) | base_[loc_ + 1]);
        loc_ += 2;
        if (unit == 13) {
            // A carriage return right before ")" closes the value and is dropped; any other one is
            // kept as a line break in the text.
            if (loc_ < len_ && base_[loc_] == ')') {
                ++loc_;
                break;
            }
            text.append(QChar(13));
            continue;
        }
        if (unit == 92) {
            // The escaped character follows the backslash as a single byte: 00 5C 28 gives "(".
            // Taking one byte, not two, keeps the following units aligned.
            if (loc_ < len_) text.append(QChar(base_[loc_++]));
            continue;
        }
        // 10506 is 0x290A, the bytes ")" and line feed read as one unit, so the value ends here
        // with its line break already consumed.
        if (unit == 10506) break;
        text.append(QChar(unit));
    }
    attString_ = text;
    return text;
}
