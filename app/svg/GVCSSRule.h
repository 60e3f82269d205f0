#pragma once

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

// The text without the spaces and tabs at either end (line breaks stay), as both style-sheet readers
// trim selectors, names and values.
QString GVCSSTrimBlanks(const QString &text);
