/*
 * Reads style-sheet text with two regular expressions instead of a grammar. parseCSS strips
 * comments, newlines and tabs, then cuts the rest into selector and body pairs in sheet order, and
 * parseDeclarations turns each body into a map from name to value.
 */
#include "svg/GVXCSSParser.h"

#include <QRegularExpression>
#include <QStringList>

QList<GVCSSRule> GVXCSSParser::parseCSS(const QString &input) {
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rule(QStringLiteral("([^{]+)\\{([^}]+)\\}"));
    QString text = input;
    text.remove(comment);
    text.remove(u'\n');
    text.remove(u'\t');
    text = GVCSSTrimBlanks(text);
    QList<GVCSSRule> rules;
    auto matches = rule.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        rules.append(GVCSSRule(GVCSSTrimBlanks(match.captured(1)), parseDeclarations(match.captured(2))));
    }
    return rules;
}

QMap<QString, QString> GVXCSSParser::parseDeclarations(const QString &text) {
    QMap<QString, QString> result;
    for (const QString &rawPiece : text.split(u';')) {
        const QString piece = GVCSSTrimBlanks(rawPiece);
        if (piece.isEmpty()) continue;
        const QStringList parts = piece.split(u':');
        if (parts.size() != 2) continue;
        // insert replaces an earlier value, so the last declaration of a name wins: "a:1;a:2"
        // gives a = 2.
        result.insert(GVCSSTrimBlanks(parts[0]), GVCSSTrimBlanks(parts[1]));
    }
    return result;
}
