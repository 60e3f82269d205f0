#pragma once

#include <QList>
#include <QMap>
#include <QString>

// One rule of an SVG style sheet: a selector text (looked up only by exact text) and its declarations.
class GVCSSRule {
public:
    GVCSSRule() = default;
    GVCSSRule(QString selector, QMap<QString, QString> declarations)
        : selector(std::move(selector)), declarations(std::move(declarations)) {}
    // "Selector: %@, Declarations: %@".
    QString description() const;

    QString selector;
    QMap<QString, QString> declarations;
};

// The pattern-based style-sheet reader, tried first. No state; any thread.
class GVXCSSParser {
public:
    static QList<GVCSSRule> parseCSS(const QString &text);
    // "name: value" pieces split at ";"; a piece with no colon or with more than one is dropped.
    static QMap<QString, QString> parseDeclarations(const QString &text);
};

// The character-by-character reader, used when the pattern-based one finds no rule. An unclosed
// block at the end is dropped. No state; any thread.
class GVCSSParser {
public:
    static QList<GVCSSRule> parseCSS(const QString &text);
};
