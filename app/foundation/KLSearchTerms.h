#pragma once

#include <QString>
#include <QStringList>

// How a typed search term becomes the bound values of the search queries of the command bar and the
// filter search index. The term never becomes SQL text: every result here is bound as a parameter.
// Any thread.

// The term's composed character sequences (what a person sees as one character each).
QStringList KLComposedCharacters(const QString &term);

struct KLLikePatterns {
    // The term between two percent signs: titles that contain it.
    QString contains;
    // A percent sign before every character that equals its own upper-case form, and one at the end:
    // "GB" gives "%G%B%", "blur" "blur%", "new Layer" "new% %Layer%".
    QString initials;
};
KLLikePatterns KLLikePatternsForTerm(const QString &term);

// The full-text MATCH expression that finds titles (spelt one character per token) holding every
// letter and digit of the term within ten tokens: NEAR("a" "b", 10), each character a quoted string
// with an inner double quote doubled, so that quotes, brackets and apostrophes are searched for as
// themselves instead of being read as query syntax. Characters that make no token (blanks,
// punctuation) are left out; empty when none is left.
QString KLNearMatchExpressionForTerm(const QString &term);
