#pragma once

#include "svg/GVCSSRule.h"

#include <QList>

// The pattern-based style-sheet reader, tried first. No state; any thread.
class GVXCSSParser {
public:
    static QList<GVCSSRule> parseCSS(const QString &text);
    // "name: value" pieces split at ";"; a piece with no colon or with more than one is dropped.
    static QMap<QString, QString> parseDeclarations(const QString &text);
};
