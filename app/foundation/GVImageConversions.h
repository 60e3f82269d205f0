#pragma once

#include "cg/BitmapInfo.h"
#include "cg/ColorSpace.h"
#include "cg/Image.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Conversions between graphics images: scaled and deep copies, colour matching and re-tagging, and
// encoding into file data of a type.

// A new image of w × h pixels drawn with high interpolation quality into an 8-bit context in the
// image's colour space.
cg::ImageRef GVCreateScaledCGImageToSize(const cg::ImageRef &image, double width, double height);
// A new image with its own copy of the pixel bytes and the same layout; the image itself when its
// bytes cannot be copied.
cg::ImageRef GVCGImageCreateRealCopy(const cg::ImageRef &image);
// The image's colours converted into the space (logged fallback: the image itself).
cg::ImageRef GVCreateCGImageWithMatchToColorSpace(const cg::ImageRef &image, const cg::ColorSpaceRef &space,
                                                  cg::RenderingIntent intent = cg::RenderingIntent::Default);
// A copy carrying the space with unchanged values; converted when the re-tag is refused.
cg::ImageRef GVCreateCGImageWithTaggedColorSpace(const cg::ImageRef &image, const cg::ColorSpaceRef &space);
// One image encoded as file data of the type identifier with the properties as its image
// properties; empty data when no encoder writes the type. A failed encoding is logged and answers
// whatever was written.
QByteArray KLImageDataFromImageRefWithType(const cg::ImageRef &image, const QString &type,
                                           const QVariantMap &properties);
