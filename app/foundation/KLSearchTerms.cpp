/*
 * Turns a typed search term into LIKE patterns and a full-text NEAR expression. Both work on whole
 * graphemes, so a letter and its combining accent are never split.
 */
#include "foundation/KLSearchTerms.h"

#include <QTextBoundaryFinder>

QStringList KLComposedCharacters(const QString &term) {
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, term);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start) characters.append(term.mid(start, end - start));
        start = end;
    }
    return characters;
}

KLLikePatterns KLLikePatternsForTerm(const QString &term) {
    KLLikePatterns patterns;
    patterns.contains = QLatin1Char('%') + term + QLatin1Char('%');
    for (const QString &character : KLComposedCharacters(term)) {
        // Characters without case equal their upper-case form and so get a wildcard too: "aB2"
        // gives "a%B%2%". An empty term gives just "%".
        if (character == character.toUpper()) patterns.initials += QLatin1Char('%');
        patterns.initials += character;
    }
    patterns.initials += QLatin1Char('%');
    return patterns;
}

QString KLNearMatchExpressionForTerm(const QString &term) {
    QStringList phrases;
    for (const QString &character : KLComposedCharacters(term)) {
        bool makesToken = false;
        for (const QChar c : character)
            if (c.isLetterOrNumber()) makesToken = true;
        // Characters with no letter or digit are dropped: "a-b" becomes NEAR("a" "b", 10), and a
        // term of punctuation alone gives an empty string.
        if (!makesToken) continue;
        QString quoted = character;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        phrases.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
    }
    if (phrases.isEmpty()) return {};
    return QStringLiteral("NEAR(%1, 10)").arg(phrases.join(QLatin1Char(' ')));
}
