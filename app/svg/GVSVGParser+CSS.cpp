// A style element's character data becomes the rule list: the pattern-based reader first, the
// character reader when that finds nothing. Each non-empty style element replaces the rules.
#include "svg/GVSVGParser.h"

void GVSVGParser::parseCSSFromAccumulatedText() {
    const QString text = currentTextContent_;
    if (text.isEmpty()) return;
    QList<GVCSSRule> rules = GVXCSSParser::parseCSS(text);
    if (rules.isEmpty()) rules = GVCSSParser::parseCSS(text);
    cssRules_ = rules;
    hasCSSRules_ = true;
}
