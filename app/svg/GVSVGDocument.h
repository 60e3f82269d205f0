#pragma once

#include "svg/GVSVGGroup.h"

#include <QRectF>
#include <QUrl>

// The parsed root "svg" element. The conversion's pending gradient table comes with the conversion.
class GVSVGDocument : public GVSVGGroup {
public:
    GVSVGDocument() = default;
    // A group copy plus width, height and view box; the URL and the final scale are not carried.
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("document"); }

    double width = 0;
    double height = 0;
    QRectF viewBox;
    QUrl svgURL;             // the file the data came from; empty for pasted data
    float finalScale = 1.0f; // the factor by which loading scales the canvas and every graphic

protected:
    GVSVGDocument(const GVSVGDocument &) = default;
    void finishCopy() override;
    friend class GVSVGElement;
};
using GVSVGDocumentRef = std::shared_ptr<GVSVGDocument>;
