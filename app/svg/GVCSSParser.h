#pragma once

#include "svg/GVCSSRule.h"

#include <QList>

// The character-by-character reader, used when the pattern-based one finds no rule. An unclosed
// block at the end is dropped. No state; any thread.
class GVCSSParser {
public:
    static QList<GVCSSRule> parseCSS(const QString &text);
};
