#pragma once

#include "cg/BitmapContext.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The second generation of the bitmap helpers: shared colour spaces, creators by bits per component
// (16 bits are unsigned integers here), the output test, and image and context conversions. Widths
// and heights are truncated toward zero; a size of 0 or beyond the maximum gives nullptr and a log
// line.

cg::ColorSpaceRef KLSharedSRGBColorSpace();
cg::ColorSpaceRef KLSharedGenericLinearRGBColorSpace();
cg::ColorSpaceRef KLSharedExtendedLinearRGBColorSpace();
cg::ColorSpaceRef KLSharedExtendedLinearDisplayP3();

// False when the space cannot be an output space or is named "Apple Wide Color Sharing Profile".
bool KLCGColorSpaceSupportsOutput(const cg::ColorSpaceRef &space);

// The context dimensions of two doubles: truncated toward zero; false (and a log line naming the
// caller) for a size of 0, a negative or non-finite value, or one beyond the maximum.
bool KLCheckedBitmapSize(double width, double height, size_t *outWidth, size_t *outHeight,
                         const char *caller);

cg::BitmapContextRef KLCGBitmapContextCreateWithBPC(cg::ColorSpaceRef space, size_t bitsPerComponent,
                                                    double width, double height);
cg::BitmapContextRef KLCGBitmapContextCreate8(cg::ColorSpaceRef space, double width, double height);
cg::BitmapContextRef KLCGBitmapContextCreate16(cg::ColorSpaceRef space, double width, double height);
cg::BitmapContextRef KLCGBitmapContextCreate32F(cg::ColorSpaceRef space, double width, double height);
cg::BitmapContextRef KLCGBitmapContextCreateSkipAlpha(cg::ColorSpaceRef space, size_t bitsPerComponent,
                                                      double width, double height);

// (0, 0, width, height); the zero rectangle for no image.
QRectF KLCGImageGetCGRect(const cg::ImageRef &image);

cg::BitmapContextRef KLCGBitmapContextCreateSRGBCopy(const cg::BitmapContextRef &context);
cg::BitmapContextRef KLCGBitmapContextCreateContextFromFrame(const cg::BitmapContextRef &context,
                                                             const QRectF &rect);
// A second context over the same pixel memory; the first context must outlive it.
cg::BitmapContextRef KLCGBitmapContextCopySharingData(const cg::BitmapContextRef &context);
cg::BitmapContextRef KLCreateCGContextRefFromImage(const cg::ImageRef &image);
cg::BitmapContextRef KLCreateScaledCGContextToSize(const cg::ImageRef &image, double width, double height);
cg::ImageRef KLCreateScaledCGImageToSize(const cg::ImageRef &image, double width, double height);
cg::ImageRef KLCreateCGImageFromImageWithBitsPerComponent(const cg::ImageRef &image, size_t bitsPerComponent);
cg::ImageRef KLCreateCGImageWithMatchToColorSpace(const cg::ImageRef &image, const cg::ColorSpaceRef &space,
                                                  cg::RenderingIntent intent = cg::RenderingIntent::Default);
cg::ImageRef KLCreateCGImageWithTaggedColorSpace(const cg::ImageRef &image, const cg::ColorSpaceRef &space);
// An 8-bit grey image: 255 where the pixel is not transparent and keeps its 8-bit colour when drawn
// into `space`, 0 elsewhere.
cg::ImageRef KLCreateCGImageWithOutOfGamutMaskFrom(const cg::ImageRef &image, const cg::ColorSpaceRef &space);

// The first image decoded from the data (type hint: a type identifier such as "public.png" or
// empty); the properties out-parameter receives "PixelWidth", "PixelHeight", "Depth", "HasAlpha" and
// "ColorModel".
cg::ImageRef KLCreateImageFromDataWithHintGettingProperties(const QByteArray &data, const QString &typeHint,
                                                            QVariantMap *propertiesOut);
cg::ImageRef KLCreateImageFromData(const QByteArray &data);

// Writes the message to the log (and the script console, once there is one) without bringing the
// console forward.
void GVLogs(const QString &message);
