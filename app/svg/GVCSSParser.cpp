/*
 * Reads a style sheet in a single pass and yields one rule per closed block. Flags record whether
 * the reader is inside a comment, inside a block, and on a name or a value, while the characters
 * gather in matching buffers. A semicolon or closing brace turns the buffers into a declaration,
 * and trimming waits until then, so the buffers may end in blanks.
 */
#include "svg/GVCSSParser.h"

QList<GVCSSRule> GVCSSParser::parseCSS(const QString &text) {
    QList<GVCSSRule> rules;
    QString selector, name, value;
    QMap<QString, QString> declarations;
    bool inComment = false, inBlock = false, readingName = true, selectorStarted = false;
    // A declaration lacking its name or value is dropped, and a repeated name overwrites the
    // earlier value. The caller clears the buffers.
    auto takeDeclaration = [&] {
        if (!name.isEmpty() && !value.isEmpty())
            declarations.insert(GVCSSTrimBlanks(name), GVCSSTrimBlanks(value));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inComment) {
            if (c == u'/' && i > 0 && text[i - 1] == u'*') inComment = false;
            continue;
        }
        if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
            inComment = true;
            continue;
        }
        // Line breaks and tabs count as spaces, and blanks before the first character of a
        // selector, name or value are left out.
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ') {
            if (selectorStarted && !selector.isEmpty()) selector += u' ';
            if (inBlock) {
                if (readingName && !name.isEmpty())
                    name += u' ';
                else if (!readingName && !value.isEmpty())
                    value += u' ';
            }
            continue;
        }
        if (c == u'{') {
            // Every pair of spaces becomes one, in one pass from left to right.
            QString joined;
            for (qsizetype k = 0; k < selector.size(); ++k) {
                joined += selector[k];
                // Skips the second space of a pair, so two spaces become one and three become two.
                if (selector[k] == u' ' && k + 1 < selector.size() && selector[k + 1] == u' ') ++k;
            }
            selector = joined;
            inBlock = true;
            // Keeps blanks inside the block from being added to the selector.
            selectorStarted = false;
            continue;
        }
        if (!inBlock) {
            selector += c;
            selectorStarted = true;
            continue;
        }
        if (c == u'}') {
            // The last declaration needs no semicolon.
            takeDeclaration();
            rules.append(GVCSSRule(GVCSSTrimBlanks(selector), declarations));
            selector.clear();
            declarations.clear();
            name.clear();
            value.clear();
            readingName = true;
            inBlock = false;
        } else if (c == u':' && readingName) {
            // Later colons belong to the value: "a:b:c" gives the name "a" and the value "b:c".
            readingName = false;
        } else if (c == u';') {
            takeDeclaration();
            name.clear();
            value.clear();
            readingName = true;
        } else if (readingName) {
            name += c;
        } else {
            value += c;
        }
    }
    return rules;
}
