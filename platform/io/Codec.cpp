/*
 * Maps a type identifier to the codec that handles it and reads common encoding options from
 * property maps. The codecs are shared constant objects that live until the program ends, so
 * callers get a plain pointer they must not delete. The option helpers treat a missing or unusable
 * value as not requested and return a fallback or 0.
 */
#include "io/Codec.h"

#include "io/AVIFCodec.h"
#include "io/BMPCodec.h"
#include "io/EXRCodec.h"
#include "io/GIFCodec.h"
#include "io/HEIFCodec.h"
#include "io/IconCodecs.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "io/JP2Codec.h"
#include "io/JPEGCodec.h"
#include "io/JXLCodec.h"
#include "io/KTXCodec.h"
#include "io/PDFCodec.h"
#include "io/PNGCodec.h"
#include "io/TGACodec.h"
#include "io/TIFFCodec.h"
#include "io/WebPCodec.h"

namespace io {

const Codec *Codec::forType(const QString &type) {
    // Local statics are built on the first call, and the language makes that safe when several
    // threads arrive at once. A new codec needs both an object here and an entry in the array.
    static const PNGCodec png;
    static const JPEGCodec jpeg;
    static const TIFFCodec tiff;
    static const GIFCodec gif;
    static const WebPCodec webp;
    static const HEIFCodec heif;
    static const AVIFCodec avif;
    static const JXLCodec jxl;
    static const EXRCodec exr;
    static const JP2Codec jp2;
    static const BMPCodec bmp;
    static const TGACodec tga;
    static const PDFCodec pdf;
    static const KTXCodec ktx;
    static const ICOCodec ico;
    static const ICNSCodec icns;
    static const Codec *const all[] = {&png, &jpeg, &tiff, &gif, &webp, &heif, &avif, &jxl,
                                       &exr, &jp2,  &bmp,  &tga, &pdf,  &ktx,  &ico,  &icns};
    // The codecs are compared by their canonical identifiers, so the argument is brought to that
    // form first.
    const QString t = canonicalType(type);
    for (const Codec *codec : all)
        if (codec->type() == t) return codec;
    return nullptr;
}

namespace codec {

double quality(const QVariantMap &properties, double fallback) {
    const QVariant v = properties.value(kDestinationLossyCompressionQuality);
    bool ok = false;
    const double q = v.toDouble(&ok);
    // A stored 0 counts as a request; the fallback is used only when the value is absent or not a
    // number.
    return ok ? q : fallback;
}

bool lossless(const QVariantMap &properties) {
    return properties.value(kDestinationLossless).toBool();
}

int requestedDepth(const QVariantMap &properties) {
    int depth = properties.value(kDestinationBitsPerComponent).toInt();
    // The destination option wins over the image's own depth, which applies only when the option
    // is absent or 0.
    if (depth == 0) depth = properties.value(kPropertyDepth).toInt();
    return depth;
}

double dpiWidth(const QVariantMap &properties) {
    return std::max(0.0, properties.value(kPropertyDPIWidth).toDouble());
}
double dpiHeight(const QVariantMap &properties) {
    const double h = properties.value(kPropertyDPIHeight).toDouble();
    // A missing or non-positive height falls back to the width, so one value is enough for square
    // pixels.
    return h > 0 ? h : dpiWidth(properties);
}

void setDPI(QVariantMap &properties, double x, double y) {
    if (x <= 0 || y <= 0) return;
    properties.insert(kPropertyDPIWidth, x);
    properties.insert(kPropertyDPIHeight, y);
}

} // namespace codec

} // namespace io
