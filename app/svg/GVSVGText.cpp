/*
 * Turns a text element's settings into fonts and attributed runs. attributedTextContent settles
 * each span's family, size, weight, style and colour against the text's own values, passes them
 * through fontForFamily and attributesForFont, and appends the run. The two helpers are static and
 * depend only on their arguments, so text paths use them as well.
 */
#include "svg/GVSVGText.h"

#include "ns/FontManager.h"

#include <algorithm>

void GVSVGText::finishCopy() {
    GVSVGElement::finishCopy();
    // The member-wise copy duplicates only the shared pointers, so each one is replaced by a copy
    // of its own; otherwise changing a text path would change both texts.
    for (GVSVGTextPathRef &path : textPaths)
        path = path->copy();
}

qsizetype GVSVGText::contentSize() const {
    // Counts one for each text path plus the elements of its referenced outline; spans and
    // characters add nothing.
    qsizetype size = textPaths.size();
    for (const GVSVGTextPathRef &path : textPaths)
        if (path->referencedBezierPath) size += path->referencedBezierPath->elementCount();
    return size;
}

ns::Font GVSVGText::fontForFamily(const QString &family, double size, const QString &weight,
                                  const QString &style) {
    unsigned traits = 0;
    if (style == QLatin1String("italic") || style == QLatin1String("oblique")) traits |= ns::ItalicFontMask;
    // The leading integer of the weight ("700", "800x"); "bolder" and "600" are not bold.
    qsizetype digits = 0;
    while (digits < weight.size() && weight.at(digits).isDigit())
        ++digits;
    // At most nine digits are converted, because a longer run could overflow an int, make toInt
    // return 0 and lose the bold. Nine digits always fit.
    const bool heavy = digits > 0 && weight.left(std::min<qsizetype>(digits, 9)).toInt() >= 700;
    if (weight == QLatin1String("bold") || heavy) traits |= ns::BoldFontMask;
    QString name = family;
    if (family == QLatin1String("sans-serif"))
        name = QStringLiteral("Helvetica");
    else if (family == QLatin1String("serif"))
        name = QStringLiteral("Times");
    else if (family == QLatin1String("monospace"))
        name = QStringLiteral("Courier");
    ns::Font font = ns::FontManager::sharedFontManager().fontWithFamily(name, traits, 5, size);
    if (font.isNull()) font = ns::Font::fontWithName(name, size);
    if (font.isNull()) font = ns::Font::fontWithName(QStringLiteral("Times"), size);
    return font;
}

ns::AttributeDictionary GVSVGText::attributesForFont(const ns::Font &font, const cg::Color &color,
                                                     const QString &decoration) {
    ns::AttributeDictionary attributes;
    attributes.insert(ns::FontAttributeName, QVariant::fromValue(font));
    if (color.isValid()) attributes.insert(ns::ForegroundColorAttributeName, color.toQColor());
    if (decoration.contains(QLatin1String("underline")))
        attributes.insert(ns::UnderlineStyleAttributeName, 1);
    if (decoration.contains(QLatin1String("line-through")))
        attributes.insert(ns::StrikethroughStyleAttributeName, 1);
    return attributes;
}

ns::MutableAttributedString GVSVGText::attributedTextContent() const {
    ns::MutableAttributedString result;
    // Spans take precedence: when there are any, the text's own characters are not used.
    if (!spans.isEmpty()) {
        for (const GVSVGTSpan &span : spans) {
            const ns::Font font = fontForFamily(span.fontFamily.isEmpty() ? fontFamily : span.fontFamily,
                                                span.fontSize > 0 ? span.fontSize : fontSize,
                                                span.fontWeight.isEmpty() ? fontWeight : span.fontWeight,
                                                span.fontStyle.isEmpty() ? fontStyle : span.fontStyle);
            // The decoration, unlike font and colour, has no span value and always comes from the
            // text.
            const cg::Color color = span.fillColor.isValid() ? span.fillColor : fillColor;
            result.appendAttributedString(
                ns::AttributedString(span.textContent, attributesForFont(font, color, textDecoration)));
        }
        return result;
    }
    if (textContent) {
        const ns::Font font = fontForFamily(fontFamily, fontSize, fontWeight, fontStyle);
        result.appendAttributedString(
            ns::AttributedString(*textContent, attributesForFont(font, fillColor, textDecoration)));
    }
    return result;
}
