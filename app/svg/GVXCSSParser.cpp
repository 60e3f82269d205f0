#include "svg/GVXCSSParser.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Trims spaces and tabs only (not line breaks) from both ends.
QString trimBlanks(const QString &text) {
    qsizetype b = 0, e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
        --e;
    return text.mid(b, e - b);
}

} // namespace

QList<GVCSSRule> GVXCSSParser::parseCSS(const QString &input) {
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rule(QStringLiteral("([^{]+)\\{([^}]+)\\}"));
    QString text = input;
    text.remove(comment);
    text.remove(u'\n');
    text.remove(u'\t');
    text = trimBlanks(text);
    QList<GVCSSRule> rules;
    auto matches = rule.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        rules.append(GVCSSRule(trimBlanks(match.captured(1)), parseDeclarations(match.captured(2))));
    }
    return rules;
}

QMap<QString, QString> GVXCSSParser::parseDeclarations(const QString &text) {
    QMap<QString, QString> result;
    for (const QString &rawPiece : text.split(u';')) {
        const QString piece = trimBlanks(rawPiece);
        if (piece.isEmpty()) continue;
        const QStringList parts = piece.split(u':');
        if (parts.size() != 2) continue;
        result.insert(trimBlanks(parts[0]), trimBlanks(parts[1]));
    }
    return result;
}
