#pragma once

#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "ci/CIImage.h"
#include "ns/Error.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The image encoder: one flattened picture (a bitmap context or an image) and an options dictionary
// of the "KLImageEncode…" keys become the bytes of a file of one export type. Every road out of the
// program (the document's export, the layers' file export, scripting, presets) ends here.
//
// One encoder serves one encoding. The caller makes it with encoderWithUTI, adds options, sets the
// properties (metadata to write) and, for layered and animated types, a data provider, then calls
// encodeContext or encodeImage on the thread it likes (normally a background thread). Another thread
// may set cancelEncoding at any time; it is never cleared. The accessors are thread-safe.

// The error domain and its codes. Every error comes with an empty result.
inline const QString KLImageEncoderErrorDomain = QStringLiteral("com.kestrelloom.imageencoder");
enum class KLImageEncoderErrorCode : int {
    // "targetFileSize" without a whole positive byte count or a lossy still type, or a quality ceiling
    // outside 0…1.
    InvalidTarget = 1,
    // No quality of the search met the target file size.
    NoFit = 2,
    // One attempt of the search gave no data.
    AttemptFailed = 3,
    // cancelEncoding was set during the search.
    Cancelled = 4,
};

// ---- Option keys (each constant holds the string that presets and callers store) ----
inline const QString KLImageEncodeUTI = QStringLiteral("uti");
inline const QString KLImageEncodeCompressionQuality = QStringLiteral("compressionAmount");
inline const QString KLImageEncodeLosslessEncoding = QStringLiteral("useLossless");
inline const QString KLImageEncodeProgressiveEncoding = QStringLiteral("useProgresive");
inline const QString KLImageEncodeBitsPerComponent = QStringLiteral("bitsPerComponent");
inline const QString KLImageEncodeShouldTrim = QStringLiteral("trimImage");
inline const QString KLImageEncodeRemoveMetadata = QStringLiteral("removeMetadata");
inline const QString KLImageEncodeShouldAssignDPI = QStringLiteral("includeDPI");
inline const QString KLImageEncodeDPI = QStringLiteral("DPI");
inline const QString KLImageEncodeMatteColorEnabled = QStringLiteral("useMatteColor");
inline const QString KLImageEncodeMatteColorData = QStringLiteral("matteColor");
inline const QString KLImageEncodeColorProfile = QStringLiteral("colorProfile");
inline const QString KLImageEncodeMatchProfileColors = QStringLiteral("matchColorsForNewProfile");
inline const QString KLImageEncodeShouldEmbedProfile = QStringLiteral("embedColorProfile");
inline const QString KLImageEncodeTIFFCompressionAlgorithm = QStringLiteral("tiffCompressionStyle");
inline const QString KLImageEncodeScaledWidth = QStringLiteral("scaledWidth");
inline const QString KLImageEncodeScaledHeight = QStringLiteral("scaledHeight");
inline const QString KLImageEncodeTargetFileSize = QStringLiteral("targetFileSize");
inline const QString KLImageEncodePNGShouldIndex = QStringLiteral("indexPNG");
inline const QString KLImageEncodePNGIndexColorPower = QStringLiteral("indexPNGColorPower");
inline const QString KLImageEncodePNGIndexColorSpeed = QStringLiteral("indexPNGColorSpeed");
inline const QString KLImageEncodePNGShouldDitherIndexed = QStringLiteral("shouldDitherIndexedPNGColor");
inline const QString KLImageEncodePNGShouldCrush = QStringLiteral("crushPNG");
inline const QString KLImageEncodePNGShouldBruteCrush = QStringLiteral("bruteCrushPNG");
inline const QString KLImageEncodePreOptimizedFileSize = QStringLiteral("preOptimizedFileSize");
inline const QString KLImageEncodePDFDPI = QStringLiteral("pdfDPI");
inline const QString KLImageEncodeUseDocumentAnimatedFPS = QStringLiteral("useDocumentAnimatedFPS");
inline const QString KLImageEncodeAnimatedFPS = QStringLiteral("animatedFPS");
inline const QString KLImageEncodeColorProfilePath = QStringLiteral("selectedProfilePath");
inline const QString KLImageEncodePresetTitle = QStringLiteral("presetTitle");

// ---- Type identifiers of the export formats ----
inline const QString kUTTypeKLAnimatedGIF = QStringLiteral("com.kestrelloom.animated-gif");
inline const QString kUTTypeKLAnimatedPNG = QStringLiteral("com.kestrelloom.animated-png");
inline const QString kUTTypeKLMultiPageTIFF = QStringLiteral("com.kestrelloom.multipage-tiff");
inline const QString kUTTypeKLLayerdPhotoshop = QStringLiteral("com.adobe.photoshop-image-layered");
inline const QString kUTTypeKLPhotoshopImage = QStringLiteral("com.adobe.photoshop-image");
inline const QString kUTTypeKLMozJPEG = QStringLiteral("com.kestrelloom.mozjpeg");
inline const QString kUTTypeKLJPEG2000 = QStringLiteral("public.jpeg-2000");
inline const QString kUTTypeKLPICT = QStringLiteral("com.apple.pict");
inline const QString kUTTypeKLJPEGXL = QStringLiteral("public.jpeg-xl");
inline const QString kUTTypeKLAVIF = QStringLiteral("public.avif");

// The stages of PNG refinement the progress delegate is told about.
enum class KLImageEncoderStage : int { Quantizing = 1, Crushing = 2 };

class KLImageEncoder;

// Supplies finished file data for the types the picture alone cannot make: layered PSD, animated GIF
// and PNG, multi-page TIFF, PDF and SVG. May read the encoder's uti and options. Called on the
// encoding thread, or on the main thread for layered PSD and under "mainThreadLayeredExport".
class KLImageEncodingDataProvider {
public:
    virtual ~KLImageEncodingDataProvider() = default;
    // The data, or empty when the provider has none for the type.
    virtual QByteArray dataForImageEncoder(KLImageEncoder &encoder) = 0;
};

// Told on the encoding thread when a PNG refinement stage begins.
class KLImageEncoderProgressDelegate {
public:
    virtual ~KLImageEncoderProgressDelegate() = default;
    virtual void imageEncoderBeganStage(KLImageEncoder &encoder, KLImageEncoderStage stage) = 0;
};

class KLImageEncoder {
public:
    KLImageEncoder();
    virtual ~KLImageEncoder();
    KLImageEncoder(const KLImageEncoder &) = delete;
    KLImageEncoder &operator=(const KLImageEncoder &) = delete;

    // A new encoder whose options hold "uti" = type.
    static std::shared_ptr<KLImageEncoder> encoderWithUTI(const QString &type);

    // ---- State ----
    QVariantMap options() const;
    void setOptions(const QVariantMap &options);
    QVariantMap properties() const;
    void setProperties(const QVariantMap &properties);
    QVariantMap CIContextProperties() const;
    void setCIContextProperties(const QVariantMap &properties);
    // The error of the most recent encoding (null when it had none); cleared when an encoding starts.
    ns::Error lastEncodingError() const;
    bool cancelEncoding() const { return cancelEncoding_.load(); }
    void setCancelEncoding(bool cancel) { cancelEncoding_.store(cancel); }
    // Held weakly: the caller keeps them alive for the encoding.
    std::shared_ptr<KLImageEncodingDataProvider> encodingDataProvider() const;
    void setEncodingDataProvider(const std::shared_ptr<KLImageEncodingDataProvider> &provider);
    std::shared_ptr<KLImageEncoderProgressDelegate> progressDelegate() const;
    void setProgressDelegate(const std::shared_ptr<KLImageEncoderProgressDelegate> &delegate);

    // ---- Options ----
    QString uti() const;
    // The type of the file that results from one of our own export identifiers (animated GIF → GIF,
    // animated PNG → PNG, multi-page TIFF → TIFF, layered PSD → PSD, MozJPEG → JPEG); any other
    // identifier unchanged.
    static QString massageUTIToValidType(const QString &type);
    // The preferred extension of the massaged type, or "unknown".
    QString fileExtension() const;
    bool hasOpt(const QString &key) const;
    // The option read as that type; an absent key reads as false or 0.
    bool boolOpt(const QString &key) const;
    qint64 intOpt(const QString &key) const;
    quint64 uintOpt(const QString &key) const;
    double floatOpt(const QString &key) const;
    // Stores the value; an invalid value removes the key.
    void setValueForEncodingOption(const QVariant &value, const QString &key);

    // ---- Encoding ----
    // One encoding of the context or the image; empty data on failure (lastEncodingError tells the
    // failures that have an error). An exception inside goes to the application's exception report.
    QByteArray encodeContext(const cg::BitmapContextRef &context);
    QByteArray encodeImage(const cg::ImageRef &image);

    // The search for the highest whole-percent quality, from the properties' lossy quality (the
    // ceiling, 1 when absent) down, whose file is no longer than the target; a target of 0 encodes
    // once. Empty data and lastEncodingError on failure.
    QByteArray encodePreparedImage(const cg::ImageRef &image, const QVariantMap &properties,
                                   quint64 targetFileSize);
    // The quality in percent whose file the last search answered, -1 when it answered none.
    int lastSearchQuality() const { return lastSearchQuality_; }
    // One encoding of a prepared image by the raw "uti".
    virtual QByteArray encodePreparedImageOnce(const cg::ImageRef &image, const QVariantMap &properties);

    // The PNG path (plain PNG, then quantised and crushed as the options ask) and the one-page PDF.
    QByteArray makePNGDataFromImage(const cg::ImageRef &image, const QVariantMap &properties);
    QByteArray makePDFFromImage(const cg::ImageRef &image, const QVariantMap &properties);

    // ---- Outside tools and the MozJPEG road (KLImageEncoder+Tools.cpp) ----
    QByteArray callPNGQuantWithData(const QByteArray &png);
    QByteArray callPNGCrushWithData(const QByteArray &png);
    QByteArray makeWebPFromImage(const cg::ImageRef &image, const QVariantMap &properties);
    QByteArray makeJPEGXLFromImage(const cg::ImageRef &image, const QVariantMap &properties);
    QByteArray makeAVIFFromImage(const cg::ImageRef &image, const QVariantMap &properties);
    // TurboJPEG of libjpeg-turbo, RGBX at 4:4:4: no metadata, no resolution and no profile are
    // written, so a picture in another space is converted into sRGB first.
    QByteArray makeMozJPEGDataFromImage(const cg::ImageRef &image, const QVariantMap &properties);

    // Tool locations, looked up once per process: a program of the name beside our own executable,
    // else the system's (the Debian package's, in /usr/bin). Empty when there is none.
    static QString PNGQuantURL();
    static QString PNGCrushURL();
    static QString WebPEncoderURL();
    static QString JPEGXLEncoderURL();
    // Beside our executable; then the preference "avifencPath" when it names a regular executable
    // file owned by the user or by root and writable by no one else; then the system's.
    static QString AVIFEncoderURL();
    static bool canEncodeAVIF();
    static bool canEncodeAVIFLossless();

    // Shared colour spaces, made once per process.
    static cg::ColorSpaceRef sRGBProfile();
    static cg::ColorSpaceRef genericGrayGamma22Profile();

    // The lossy still types (those a target file size may search) and the types whose data comes
    // from the provider.
    static bool isLossyStillType(const QString &type);
    static bool isProviderType(const QString &type);

protected:
    // Sets lastEncodingError; answers empty data for the caller to return.
    QByteArray failWith(KLImageEncoderErrorCode code, const QString &message);

private:
    QByteArray encode(cg::BitmapContextRef context, cg::ImageRef image);
    QByteArray encodeUnguarded(cg::BitmapContextRef context, cg::ImageRef image);
    QByteArray dataFromProvider();
    cg::ImageRef matted(const cg::ImageRef &image);

    // Runs a tool from an argument list (element 0 its path), polling every 0.01 s and terminating it
    // when cancelEncoding is set; answers false when it could not be started or was cancelled.
    bool runTool(const QStringList &arguments, int *status);
    void beganStage(KLImageEncoderStage stage);
    // The PNG of the picture that the WebP, JPEG XL and AVIF tools read, kept while the picture and
    // the properties other than the quality stay the same (the attempts of a size search).
    QByteArray *toolInputCache(const cg::ImageRef &image, const QVariantMap &properties);

    mutable std::mutex mutex_;
    QVariantMap options_;
    QVariantMap properties_;
    QVariantMap ciContextProperties_;
    ns::Error lastEncodingError_;
    std::atomic<bool> cancelEncoding_{false};
    std::weak_ptr<KLImageEncodingDataProvider> provider_;
    std::weak_ptr<KLImageEncoderProgressDelegate> progressDelegate_;
    cg::ImageRef toolInputImage_;
    QVariantMap toolInputProperties_;
    QByteArray toolInputPNG_;
    int lastSearchQuality_ = -1;
};

// The whole percent the tools are given for a lossy quality of 0 … 1: the quality × 100 truncated
// (0.755 gives 75), without the off-by-one of the product's rounding (0.29 gives 29).
int KLImageEncoderQualityPercent(double quality);
// The quantizer avifenc is given for a quality in percent: ((100 − q) × 63 + 50) / 100, 0 (best) … 63.
// Several qualities share one quantizer, and so one file.
int KLImageEncoderAVIFQuantizer(int percent);
// cjxl's lowest quality: lower ones exceed its largest distance and it writes nothing, so they are
// given as this one.
inline constexpr int KLImageEncoderLowestJPEGXLQuality = 5;
// The block of the picture's whole 256 × 256 groups that the size search encodes losslessly before
// cjxl's (slow) lossless quality 100: about an eighth of the groups, the busiest such block; empty
// for a picture of fewer than two whole groups, which is encoded whole.
QRect KLImageEncoderJPEGXLProbeRect(const cg::ImageRef &image);

// Writes one image of the type with the properties into the file; false (logged) when the
// destination cannot be made or finalised.
bool KLWriteCGImageToURLWithUTIAndOptions(const cg::ImageRef &image, const QString &path, const QString &type,
                                          const QVariantMap &properties);

// The older helpers: WebP and JPEG XL through their tools (the hooks of the layers' and the
// clipboard's image data), the PNG optimiser into a path, and Core Image images as TIFF data and
// rendered images. Each removes its temporary files on every path.
QByteArray GVWebPDataFromImageRef(const cg::ImageRef &image, const QVariantMap &properties);
QByteArray GVJPEGXLDataFromImageRef(const cg::ImageRef &image, const QVariantMap &properties);
// True only when the optimiser ran and wrote a non-empty file at the output path.
bool GVCrushPNGDataToPath(const QByteArray &png, const QString &outputPath, bool removeProfileChunks);
QByteArray GVTIFFDataFromCIImage(const ci::CIImagePtr &image);
cg::ImageRef GVCreateCGImageRefFromCIImage(const ci::CIImagePtr &image);

// A path from the preferences names a program that would run with the user's rights: only a regular
// executable file owned by the user or by root that nobody else may change is accepted; the reason
// of a refusal is given.
bool KLIsTrustworthyToolPath(const QString &path, QString *reason = nullptr);

// The folder of the encoder's temporary files: private to the user (mode 0700).
QString KLImageEncoderTemporaryFolder();
