#pragma once

#include "svg/GVSVGElement.h"

// A "path" element: the data text as written and the path the reader's scanner made of it.
class GVSVGPathPath : public GVSVGElement {
public:
    GVSVGPathPath() = default;
    // The copy parses the data text again instead of sharing the parsed path.
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("path"); }
    std::optional<cg::Path> bezierPath() const override;
    qsizetype contentSize() const override { return parsedPath ? qsizetype(parsedPath->elementCount()) : 0; }
    QString dAttribute;
    KLBezierPathRef parsedPath;

protected:
    GVSVGPathPath(const GVSVGPathPath &) = default;
    void finishCopy() override;
    friend class GVSVGElement;
};
