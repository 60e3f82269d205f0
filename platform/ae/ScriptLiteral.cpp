#include "ae/ScriptLiteral.h"

namespace ae {

QString javaScriptStringLiteral(const QString &text) {
    QString literal;
    literal.reserve(text.size() + 2);
    literal += QLatin1Char('"');
    const auto escapeUnit = [&literal](char16_t unit) {
        literal += QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'"':
            literal += QLatin1String("\\\"");
            break;
        case u'\\':
            literal += QLatin1String("\\\\");
            break;
        // JSON and JavaScript both read \/ as a plain slash, and a closing script tag in the text
        // cannot then end an HTML script element.
        case u'/':
            literal += QLatin1String("\\/");
            break;
        case u'\b':
            literal += QLatin1String("\\b");
            break;
        case u'\f':
            literal += QLatin1String("\\f");
            break;
        case u'\n':
            literal += QLatin1String("\\n");
            break;
        case u'\r':
            literal += QLatin1String("\\r");
            break;
        case u'\t':
            literal += QLatin1String("\\t");
            break;
        // Line terminators inside a string literal in engines older than ES2019.
        case 0x2028:
        case 0x2029:
            escapeUnit(c);
            break;
        default:
            if (c < 0x20) {
                escapeUnit(c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                literal += text.at(i);
                // Advancing the index here skips the low half, which the next turn would otherwise
                // escape as a lone surrogate.
                literal += text.at(++i);
            } else if (QChar::isSurrogate(c)) {
                // A lone half of a pair has no UTF-8 form; the escape keeps it.
                escapeUnit(c);
            } else {
                literal += QChar(c);
            }
        }
    }
    literal += QLatin1Char('"');
    return literal;
}

} // namespace ae
