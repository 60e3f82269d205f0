#pragma once

#include "cg/Image.h"
#include "svg/GVSVGElement.h"

#include <QUrl>

// An "image" element.
class GVSVGImage : public GVSVGElement {
public:
    GVSVGImage() = default;
    GVSVGElementRef copy() const override { return copyOf(*this); }
    QString kindName() const override { return QStringLiteral("image"); }

    // The image the href names, or null. Only two forms are loaded: a "data:" payload (everything
    // after the first comma, decoded as Base64 whatever the media type says) and a relative file
    // name inside the folder of the SVG file at `base` (no other scheme, no absolute path, no way out
    // of the folder, symbolic links included). Anything else gives no image and a log line, so an
    // outside SVG can neither fetch network addresses nor read arbitrary files.
    cg::ImageRef imageRelativeToURL(const QUrl &base) const;

    QString href;
    double x = 0, y = 0, width = 0, height = 0;

protected:
    GVSVGImage(const GVSVGImage &) = default;
    friend class GVSVGElement;
};
