#pragma once

#include "svg/GVSVGElement.h"

#include <cmath>
#include <limits>

class GVSVGText;

// One "tspan" run (or loose text) inside a text. A NaN position means that it was not given; a font
// size of 0 or less, or an empty font field or fill colour, means that the text's value applies.
struct GVSVGTSpan {
    QString textContent;
    double x = std::numeric_limits<double>::quiet_NaN();
    double y = std::numeric_limits<double>::quiet_NaN();
    double dx = std::numeric_limits<double>::quiet_NaN();
    double dy = std::numeric_limits<double>::quiet_NaN();
    QString fontFamily;
    double fontSize = 0;
    QString fontWeight;
    QString fontStyle;
    cg::Color fillColor;
    cg::Color strokeColor;
};

// One "textPath" inside a text. Empty font fields, a size of 0 or less and invalid colours inherit.
class GVSVGTextPath {
public:
    // Every field except `parentText`: a copied text path has no parent.
    std::shared_ptr<GVSVGTextPath> copy() const;

    std::weak_ptr<GVSVGText> parentText;
    QString textContent;
    QString href; // without the leading "#"
    double startOffset = 0;
    bool startOffsetIsPercent = false;
    std::optional<cg::Path> referencedBezierPath;
    QString fontFamily;
    QString fontWeight;
    QString fontStyle;
    double fontSize = 0;
    cg::Color fillColor;
    cg::Color strokeColor;
};
using GVSVGTextPathRef = std::shared_ptr<GVSVGTextPath>;

// A "text" element with its spans and text paths. Its fonts and attributed text come with the text
// layout of the conversion.
class GVSVGText : public GVSVGElement {
public:
    GVSVGText() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("text"); }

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
