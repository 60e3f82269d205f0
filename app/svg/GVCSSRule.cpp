/*
 * Describes a style rule as text and trims blanks for the style-sheet readers.
 */
#include "svg/GVCSSRule.h"

#include <QStringList>

QString GVCSSRule::description() const {
    QStringList pairs;
    // The map runs in key order, so the order in the sheet does not show.
    for (auto it = declarations.cbegin(); it != declarations.cend(); ++it)
        pairs << it.key() + QStringLiteral(" = ") + it.value();
    return QStringLiteral("Selector: %1, Declarations: {%2}").arg(selector, pairs.join(QStringLiteral("; ")));
}

QString GVCSSTrimBlanks(const QString &text) {
    qsizetype b = 0, e = text.size();
    // Text made of blanks alone ends with b equal to e and gives an empty result.
    while (b < e && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
        --e;
    return text.mid(b, e - b);
}
