#pragma once

#include "cg/BitmapContext.h"
#include "cg/Image.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>

class QMimeData;

// The plain functions through which the application turns bytes, files and the pasteboard into
// images and images back into encoded data and files. They wrap the image sources and destinations
// of io:: and add the system's own choices: the widest frame of a multi-frame file, EXIF orientation
// applied as a redraw, a PDF fallback for data the decoders refuse, the external WebP and JPEG XL
// encoders, and the size of whatever image the pasteboard holds. Failures give nullptr, empty data,
// false or a zero size with a log line. Stateless: the decoding, context and encoding functions are
// safe on any thread; the pasteboard functions belong to the main thread.

// Decoding. `properties`, when given, receives the property dictionary of image 0.
cg::ImageRef GVCreateImageFromDataWithHintGettingProperties(const QByteArray &data, const QString &typeHint,
                                                            QVariantMap *properties);
cg::ImageRef GVCreateImageFromDataWithHint(const QByteArray &data, const QString &typeHint);
cg::ImageRef GVCreateImageFromData(const QByteArray &data);
// The widest image of the data (the first of equally wide ones), turned upright by its EXIF orientation.
cg::ImageRef GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(const QByteArray &data,
                                                                        QVariantMap *properties,
                                                                        const QString &typeHint);
cg::ImageRef GVCreateImageFromFilePath(const QString &path);
cg::ImageRef GVCreateImageFromFileURL(const QUrl &url);
cg::ImageRef GVCGImageFromWebPURLGettingProperties(const QUrl &url, QVariantMap *properties);
// One page (numbered from 1) of PDF data rasterised at the resolution in dots per inch over the
// background colour (an invalid colour for none: transparent), in sRGB; with `space`, converted into
// that space in place (as a layer of a document in that space would convert it, without a second
// picture).
cg::ImageRef GVCreateCGImageFromPDFData(const QByteArray &data, int pageNumber, double resolution,
                                        const QColor &background, const cg::ColorSpaceRef &space = nullptr);
// The image redrawn upright for the EXIF Orientation of the properties, in a context of the depth mode
// (0 8-bit, 1 16-bit half float, 2 32-bit float) and colour space; the image itself for orientation
// 1, none or an unknown value.
cg::ImageRef GVCreateFixOrientationForCGImage(const cg::ImageRef &image, const QVariantMap &properties,
                                              int depthMode, const cg::ColorSpaceRef &colorSpace);
// The image of a Qt image (this platform's image object); nullptr for a null image.
cg::ImageRef GVCreateImageFromNSImage(const QImage &image);

// Contexts holding a copy of the image (drawn with the copy blend mode over the whole context).
// By bits per component: 8 gives 8-bit RGBA, 16 half-float RGBA, 32 float RGBA, in the image's space;
// any other depth gives nullptr.
cg::BitmapContextRef GVCreateCGContextRefFromImage(const cg::ImageRef &image);
// The context of the image's own pixel format (float RGBA, half-float or 16-bit RGBA, or the 8-bit
// layout of its byte order and alpha position) in its space.
cg::BitmapContextRef GVCreateBitmapContextFromImage(const cg::ImageRef &image);

// Encoding and writing. Properties hold the encoding options and image properties of io::.
QByteArray GVImageDataFromImageRefWithType(const cg::ImageRef &image, const QString &type,
                                           const QVariantMap &properties);
bool GVWriteCGImageToURLWithUTIAndOptions(const cg::ImageRef &image, const QUrl &url, const QString &type,
                                          const QVariantMap &properties);
bool GVWriteCGImageToFileWithUTIAndOptions(const cg::ImageRef &image, const QString &path,
                                           const QString &type, const QVariantMap &properties);
bool GVWriteCGImageToFileWithUTI(const cg::ImageRef &image, const QString &path, const QString &type);
// Writes TIFF; a failure is logged.
void GVWriteCGImageToFile(const cg::ImageRef &image, const QString &path);

// The photo-editing hand-off: where an image handed over for editing is saved back. The path in the
// file's extended attribute "KLPhotosEditSaveToPath" with the type of its extension; else, for a name
// holding the marker "(com.kestrelloom.photoedit.rawto.EXT).", the name before the marker with EXT
// in the same folder ("IMG 7 (com.kestrelloom.photoedit.rawto.tiff).dng" → "IMG 7 .tiff", TIFF).
// The target comes from the file itself, so it is taken only when it lies in the handed-over file's
// folder, is not a symbolic link and names a type the program writes; a refused target is logged and
// answers false, as does a file without either form.
bool GVPhotosEditNewGetSaveFormatForURLAndName(const QUrl &url, QString *type, QUrl *saveURL);

// The pasteboard (as Qt's clipboard data).
bool GVHasImageOnPasteboard(const QMimeData *pasteboard);
cg::ImageRef GVCreateImageFromPasteboard(const QMimeData *pasteboard);
QSizeF GVSizeOfImageOnPasteboard(const QMimeData *pasteboard);

// The pasteboard types these functions read, as format names of the clipboard data.
inline const QString GVLayerSessionIdPasteboardType = QStringLiteral("com.kestrelloom.orvia.sessionid");
inline const QString GVShapeLayerPasteboardType = QStringLiteral("GVShapeLayer");

// Services of higher subsystems, installed by them at start-up (a lower layer cannot call them):
// the image of the open layer with a session identifier, rendered with its filters; the composite
// of a native ".orvia" file; and the external WebP and JPEG XL encoders. Without an installed
// encoder, WebP and JPEG XL are encoded by io:: itself.
using GVLayerImageProvider = std::function<cg::ImageRef(const QString &sessionId)>;
using GVFileImageReader = std::function<cg::ImageRef(const QString &path)>;
using GVImageDataEncoder =
    std::function<QByteArray(const cg::ImageRef &image, const QVariantMap &properties)>;
void GVSetLayerImageProvider(GVLayerImageProvider provider);
void GVSetOrviaFileImageReader(GVFileImageReader reader);
void GVSetWebPDataEncoder(GVImageDataEncoder encoder);
void GVSetJPEGXLDataEncoder(GVImageDataEncoder encoder);
