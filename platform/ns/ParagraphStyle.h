#pragma once

#include <QMetaType>

namespace ns {

// The platform's text alignments, with their stored numbers.
enum class TextAlignment : int { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

// How a paragraph is set: alignment, line heights and spacing in points. A maximum line height of 0
// means no maximum; line spacing is added below every line, paragraph spacing before the first and
// after the last line of the paragraph. Indents are from the container's left edge (head, first-line
// head) and, for the tail, from the left edge when positive or from the right edge when 0 or negative.
struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    double lineSpacing = 0;
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    double headIndent = 0;
    double firstLineHeadIndent = 0;
    double tailIndent = 0;
    // A multiple of the natural line height (0 or 1: the natural height).
    double lineHeightMultiple = 0;

    static const ParagraphStyle &defaultParagraphStyle() {
        static const ParagraphStyle style;
        return style;
    }
    bool operator==(const ParagraphStyle &) const = default;
};

} // namespace ns

Q_DECLARE_METATYPE(ns::ParagraphStyle)
