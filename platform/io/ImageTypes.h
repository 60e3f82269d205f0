#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The type identifiers of the image formats the decoders read and the encoders write, and the
// recognition of a format from its first bytes.
namespace io {

inline const QString kTypePNG = QStringLiteral("public.png");
inline const QString kTypeJPEG = QStringLiteral("public.jpeg");
inline const QString kTypeTIFF = QStringLiteral("public.tiff");
inline const QString kTypeGIF = QStringLiteral("com.compuserve.gif");
inline const QString kTypeWebP = QStringLiteral("org.webmproject.webp");
inline const QString kTypeHEIC = QStringLiteral("public.heic");
inline const QString kTypeAVIF = QStringLiteral("public.avif");
inline const QString kTypeJPEGXL = QStringLiteral("public.jpeg-xl");
inline const QString kTypeOpenEXR = QStringLiteral("com.ilm.openexr-image");
inline const QString kTypeJPEG2000 = QStringLiteral("public.jpeg-2000");
inline const QString kTypeBMP = QStringLiteral("com.microsoft.bmp");
inline const QString kTypeTGA = QStringLiteral("com.truevision.tga-image");
inline const QString kTypePDF = QStringLiteral("com.adobe.pdf");
// Written only (no decoder): KTX textures and icon files.
inline const QString kTypeKTX = QStringLiteral("org.khronos.ktx");
inline const QString kTypeICO = QStringLiteral("com.microsoft.ico");
inline const QString kTypeICNS = QStringLiteral("com.apple.icns");

// Every type an image source reads (and an image destination writes), in a stable order.
QStringList sourceTypeIdentifiers();
QStringList destinationTypeIdentifiers();

// The type whose signature the data starts with; empty when none matches. TGA has no signature and
// is only recognised through a hint (see typeForData).
QString typeFromSignature(const QByteArray &data);

// The type to decode the data as: its signature's type; failing that the hint when the hint is a
// readable type (the only way to read signature-less TGA); else empty.
QString typeForData(const QByteArray &data, const QString &hint = {});

// The readable type for a file-name extension ("png", "JPG"; without the dot), empty when none.
QString typeForExtension(const QString &extension);
// The preferred file-name extension of a type ("png"), empty for an unknown type.
QString preferredExtension(const QString &type);
// The alternative identifiers accepted for a type ("public.webp" for WebP, "public.jpeg2000" …).
QString canonicalType(const QString &type);

} // namespace io
