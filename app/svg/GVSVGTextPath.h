#pragma once

#include "cg/Color.h"
#include "cg/Path.h"
#include "ns/AttributedString.h"

#include <QString>
#include <memory>
#include <optional>

class GVSVGText;

// One "textPath" inside a text. Empty font fields, a size of 0 or less and invalid colours inherit.
class GVSVGTextPath {
public:
    // Every field except `parentText`: a copied text path has no parent.
    std::shared_ptr<GVSVGTextPath> copy() const;
    // Its text with the own settings, else the parent text's, else Times 16 normal without colour;
    // the parent's decoration underlines and strikes through. Empty without text.
    ns::MutableAttributedString attributedTextContent() const;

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
