#pragma once

#include "svg/GVSVGElement.h"
#include "svg/GVSVGTSpan.h"
#include "svg/GVSVGTextPath.h"

#include "ns/AttributedString.h"
#include "ns/Font.h"

// A "text" element with its spans and text paths, and the fonts and attributed text that the
// conversion to text graphics uses.
class GVSVGText : public GVSVGElement {
public:
    GVSVGText() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("text"); }
    qsizetype contentSize() const override;

    // Italic for the style "italic" or "oblique"; bold for the weight "bold" or a leading integer of
    // 700 or more. "sans-serif", "serif" and "monospace" ask for Helvetica, Times and Courier (which
    // fontconfig substitutes); a family the font manager lacks falls back to the font of that name,
    // then to Times. Never null while fontconfig has any face.
    static ns::Font fontForFamily(const QString &family, double size, const QString &weight,
                                  const QString &style);
    // The font, the foreground colour when valid, a single underline and strike-through as the
    // decoration names them.
    static ns::AttributeDictionary attributesForFont(const ns::Font &font, const cg::Color &color,
                                                     const QString &decoration);
    // One run per span (or one for the own text), fonts and colours inherited from the text; empty
    // without either. Positions play no part.
    ns::MutableAttributedString attributedTextContent() const;

    bool preserveWhitespace = false;
    double x = 0, y = 0;
    std::optional<QString> textContent; // the text's own characters when it has no spans
    QList<GVSVGTSpan> spans;
    QList<GVSVGTextPathRef> textPaths;
    QString fontFamily = QStringLiteral("Times");
    double fontSize = 16.0;
    QString fontWeight = QStringLiteral("normal");
    QString fontStyle = QStringLiteral("normal");
    QString textAnchor = QStringLiteral("start");
    QString textDecoration;

protected:
    GVSVGText(const GVSVGText &) = default;
    void finishCopy() override;
    friend class GVSVGElement;
};
