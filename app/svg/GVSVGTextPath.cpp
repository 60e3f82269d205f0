/*
 * Builds the attributed run for text set along a path. Each setting is looked up on its own, first
 * here, then in the parent text, then as a fixed default, so a run may mix all three sources.
 */
#include "svg/GVSVGTextPath.h"

#include "svg/GVSVGText.h"

GVSVGTextPathRef GVSVGTextPath::copy() const {
    auto result = std::make_shared<GVSVGTextPath>(*this);
    // The copied weak pointer would still lead to the original's text and take fonts and colours
    // from there.
    result->parentText.reset();
    return result;
}

ns::MutableAttributedString GVSVGTextPath::attributedTextContent() const {
    ns::MutableAttributedString result;
    if (textContent.isNull()) return result;
    // Locked once and held, so the parent cannot vanish between the lookups below.
    const std::shared_ptr<GVSVGText> parent = parentText.lock();
    const QString family =
        !fontFamily.isEmpty() ? fontFamily : (parent ? parent->fontFamily : QStringLiteral("Times"));
    const double size = fontSize > 0 ? fontSize : (parent ? parent->fontSize : 16.0);
    const QString weight =
        !fontWeight.isEmpty() ? fontWeight : (parent ? parent->fontWeight : QStringLiteral("normal"));
    const QString style =
        !fontStyle.isEmpty() ? fontStyle : (parent ? parent->fontStyle : QStringLiteral("normal"));
    const cg::Color color = fillColor.isValid() ? fillColor : (parent ? parent->fillColor : cg::Color());
    const ns::Font font = GVSVGText::fontForFamily(family, size, weight, style);
    result.appendAttributedString(ns::AttributedString(
        textContent, GVSVGText::attributesForFont(font, color, parent ? parent->textDecoration : QString())));
    return result;
}
