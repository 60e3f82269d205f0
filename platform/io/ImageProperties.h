#pragma once

#include <QString>

// The keys of the image property dictionaries that image sources hand out and image destinations
// accept (QVariantMap). Top-level keys describe one image; the groups ("{Exif}", "{TIFF}", ...) hold
// nested maps of the file's metadata.
namespace io {

inline const QString kPropertyPixelWidth = QStringLiteral("PixelWidth");
inline const QString kPropertyPixelHeight = QStringLiteral("PixelHeight");
inline const QString kPropertyDPIWidth = QStringLiteral("DPIWidth");
inline const QString kPropertyDPIHeight = QStringLiteral("DPIHeight");
inline const QString kPropertyOrientation = QStringLiteral("Orientation"); // EXIF 1…8
inline const QString kPropertyColorModel = QStringLiteral("ColorModel");
inline const QString kPropertyDepth = QStringLiteral("Depth"); // bits per component
inline const QString kPropertyHasAlpha = QStringLiteral("HasAlpha");
inline const QString kPropertyIsFloat = QStringLiteral("IsFloat");
inline const QString kPropertyIsIndexed = QStringLiteral("IsIndexed");
inline const QString kPropertyProfileName = QStringLiteral("ProfileName"); // embedded profile's description
inline const QString kPropertyICCProfile = QStringLiteral("ICCProfile");   // embedded profile's bytes
inline const QString kPropertyFileSize = QStringLiteral("FileSize");       // container property

// Values of kPropertyColorModel.
inline const QString kColorModelRGB = QStringLiteral("RGB");
inline const QString kColorModelGray = QStringLiteral("Gray");
inline const QString kColorModelCMYK = QStringLiteral("CMYK");

// Metadata groups.
inline const QString kPropertyExifDictionary = QStringLiteral("{Exif}");
inline const QString kPropertyTIFFDictionary = QStringLiteral("{TIFF}");
inline const QString kPropertyGPSDictionary = QStringLiteral("{GPS}");
inline const QString kPropertyIPTCDictionary = QStringLiteral("{IPTC}");
inline const QString kPropertyPNGDictionary = QStringLiteral("{PNG}");
inline const QString kPropertyJFIFDictionary = QStringLiteral("{JFIF}");
inline const QString kPropertyGIFDictionary = QStringLiteral("{GIF}");
inline const QString kPropertyTGADictionary = QStringLiteral("{TGA}");
// Groups that other readers fill and the metadata window lists when present.
inline const QString kPropertyExifAuxDictionary = QStringLiteral("{ExifAux}");
inline const QString kPropertyRawDictionary = QStringLiteral("{Raw}");
inline const QString kPropertyCIFFDictionary = QStringLiteral("{CIFF}");
inline const QString kPropertyMakerCanonDictionary = QStringLiteral("{MakerCanon}");
inline const QString kPropertyMakerNikonDictionary = QStringLiteral("{MakerNikon}");
inline const QString kPropertyMakerMinoltaDictionary = QStringLiteral("{MakerMinolta}");
inline const QString kPropertyMakerFujiDictionary = QStringLiteral("{MakerFuji}");
inline const QString kPropertyMakerOlympusDictionary = QStringLiteral("{MakerOlympus}");
inline const QString kPropertyMakerPentaxDictionary = QStringLiteral("{MakerPentax}");
inline const QString kProperty8BIMDictionary = QStringLiteral("{8BIM}");
inline const QString kPropertyDNGDictionary = QStringLiteral("{DNG}");
inline const QString kPropertyOpenEXRDictionary = QStringLiteral("{OpenEXR}");
inline const QString kPropertyMakerAppleDictionary = QStringLiteral("{MakerApple}");

// Keys within the groups that the codecs themselves read or write.
inline const QString kPropertyTIFFCompression =
    QStringLiteral("Compression"); // in {TIFF}: 1 none, 5 LZW, 8 deflate, 32773 PackBits
inline const QString kPropertyTIFFXResolution = QStringLiteral("XResolution");
inline const QString kPropertyTIFFYResolution = QStringLiteral("YResolution");
inline const QString kPropertyTIFFResolutionUnit = QStringLiteral("ResolutionUnit");
inline const QString kPropertyTIFFOrientation = QStringLiteral("Orientation");
inline const QString kPropertyTGACompression = QStringLiteral("Compression"); // in {TGA}: 0 none, 1 RLE
inline const QString kPropertyJFIFIsProgressive = QStringLiteral("IsProgressive");
inline const QString kPropertyGIFDelayTime = QStringLiteral("DelayTime"); // seconds
inline const QString kPropertyGIFLoopCount = QStringLiteral("LoopCount"); // 0 loops for ever
// A frame's delay as stored, not raised to the minimum that viewers apply (seconds); in {GIF} and {PNG}.
inline const QString kPropertyGIFUnclampedDelayTime = QStringLiteral("UnclampedDelayTime");
// The animated-PNG keys of the {PNG} dictionary: loop count (0 for ever) and delays in seconds.
inline const QString kPropertyAPNGLoopCount = QStringLiteral("LoopCount");
inline const QString kPropertyAPNGDelayTime = QStringLiteral("DelayTime");
inline const QString kPropertyAPNGUnclampedDelayTime = QStringLiteral("UnclampedDelayTime");
inline const QString kPropertyIPTCByline = QStringLiteral("Byline");
inline const QString kPropertyIPTCCreatorContactInfo = QStringLiteral("CreatorContactInfo");
inline const QString kPropertyExifAuxOwnerName = QStringLiteral("OwnerName");
inline const QString kPropertyTIFFSoftware = QStringLiteral("Software");
inline const QString kPropertyTIFFTileWidth = QStringLiteral("TileWidth");
inline const QString kPropertyTIFFTileLength = QStringLiteral("TileLength");
inline const QString kPropertyPNGSoftware = QStringLiteral("Software");
inline const QString kPropertyGPSLatitude = QStringLiteral("Latitude");
inline const QString kPropertyGPSLatitudeRef = QStringLiteral("LatitudeRef");
inline const QString kPropertyGPSLongitude = QStringLiteral("Longitude");
inline const QString kPropertyGPSLongitudeRef = QStringLiteral("LongitudeRef");
inline const QString kPropertyGPSDateStamp = QStringLiteral("DateStamp");
inline const QString kPropertyGPSTimeStamp = QStringLiteral("TimeStamp");

// Encoding options, given with the image's properties to an image destination.
inline const QString kDestinationLossyCompressionQuality =
    QStringLiteral("kCGImageDestinationLossyCompressionQuality");
inline const QString kDestinationLossless = QStringLiteral("lossless");
inline const QString kDestinationBitsPerComponent = QStringLiteral("bitsPerComponent");
// Speed over size (a boolean). PNG: every row with the Up filter, deflated at the fastest level of
// libdeflate, which encodes several times faster than the default for about a fifth more bytes.
inline const QString kDestinationFastEncoding = QStringLiteral("fastEncoding");
// With fast encoding, a still picture whose every pixel is opaque may leave out its alpha channel (a
// boolean). PNG: 8-bit RGBA is then written as RGB, the same pixels in a quarter fewer bytes.
inline const QString kDestinationOmitOpaqueAlpha = QStringLiteral("omitOpaqueAlpha");

// Decoding and thumbnail options of an image source.
inline const QString kSourceTypeIdentifierHint = QStringLiteral("kCGImageSourceTypeIdentifierHint");
inline const QString kSourceThumbnailMaxPixelSize = QStringLiteral("kCGImageSourceThumbnailMaxPixelSize");
inline const QString kSourceCreateThumbnailWithTransform =
    QStringLiteral("kCGImageSourceCreateThumbnailWithTransform");

} // namespace io
