#pragma once

#include <QSizeF>
#include <QString>
#include <optional>

// The drawing's size as the opening tag of the root svg element declares it, read from the raw text
// with regular expressions (not as XML): the numbers of the width and height attributes without
// their units, raised on each side to the view box's size when that is larger. Present only when
// both sides are greater than 0.
//
// The tag read is the first "<svg" that stands outside comments, CDATA sections and processing
// instructions; it ends at the first ">". An attribute name counts only after white space, so
// "stroke-width" or "data-height" are never read as the size.
std::optional<QSizeF> parseSVGDimensions(const QString &text);
