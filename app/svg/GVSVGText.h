#pragma once

#include "svg/GVSVGElement.h"
#include "svg/GVSVGTSpan.h"
#include "svg/GVSVGTextPath.h"

// A "text" element with its spans and text paths. Its fonts and attributed text come with the text
// layout of the conversion.
class GVSVGText : public GVSVGElement {
public:
    GVSVGText() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("text"); }
    qsizetype contentSize() const override;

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
