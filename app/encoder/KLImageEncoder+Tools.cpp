// The outside encoder tools (the PNG quantiser and optimiser, the WebP, JPEG XL and AVIF encoders)
// and the MozJPEG road of the encoder. Tools run as child processes from argument lists (never
// through a shell); their files live in the user's private temporary folder and are removed on every
// path; every tool is polled every 0.01 s and terminated when the encoding is cancelled, which then
// gives no data.

#include "encoder/KLImageEncoder.h"

#include "ci/CIContext.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/GVImageConversions.h"
#include "foundation/GVLog.h"
#include "foundation/KLBitmapContext.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLFolders.h"
#include "foundation/KLTaskWrapper.h"
#include "io/ImageDestination.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <chrono>
#include <cmath>
#include <sys/stat.h>
#include <thread>
#include <turbojpeg.h>
#include <unistd.h>

namespace {

// ---- Tool locations ----

bool isExecutableFile(const QString &path) {
    // A folder with its search bit set also counts as executable, hence the isFile test. A
    // symbolic link is judged by the file it points to.
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

// A program of the name beside our own executable, else the system's.
QString auxiliaryExecutable(const QString &name) {
    // Qt knows the folder of the executable only once the application object exists. Without one
    // the path built here is meaningless, so the next line asks for the instance before using it.
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    if (QCoreApplication::instance() && isExecutableFile(beside)) return beside;
    // These two folders are fixed; the PATH of the environment plays no part in which program is
    // run.
    for (const char *folder : {"/usr/bin", "/bin"}) {
        const QString system = QString::fromLatin1(folder) + QLatin1Char('/') + name;
        if (isExecutableFile(system)) return system;
    }
    // An empty path stands for "not found": runToolPolling refuses an argument list whose first
    // entry is empty, so callers need no check of their own.
    return QString();
}

} // namespace

// Turns a quality of 0 … 1 into whole percent by cutting off, not rounding. The result is not
// limited to 0 … 100 here: the AVIF and MozJPEG roads clamp it and the JPEG XL road raises it to
// its lowest.
int KLImageEncoderQualityPercent(double quality) {
    // A little above the product, so that 0.29 × 100 (28.999…) is 29 and not 28, while 0.755 stays 75.
    const double percent = std::floor(quality * 100.0 + 1e-6);
    // The clamp comes before the conversion because turning a double outside the range of int into
    // an int is undefined. Infinity and NaN give 0.
    return std::isfinite(percent) ? int(std::clamp(percent, -1e9, 1e9)) : 0;
}

// Maps percent to avifenc's reversed scale, rounded to the nearest by the added 50: 100 gives 0,
// 80 gives (20 × 63 + 50) / 100 = 13, and 0 gives 63. Both 99 and 98 give 1. The size search
// counts such qualities as one setting and reuses the size, so makeAVIFFromImage must go on using
// this same function.
int KLImageEncoderAVIFQuantizer(int percent) {
    return ((100 - std::clamp(percent, 0, 100)) * 63 + 50) / 100;
}

// Runs its checks from existence to permission and stops at the first that fails, leaving its text
// in `reason`. On success `reason` is left as it was. stat follows symbolic links, so owner and
// mode are those of the file that would be run.
bool KLIsTrustworthyToolPath(const QString &path, QString *reason) {
    QString ignored;
    // With a local string in its place, every refusal below can write its reason without testing
    // for null.
    if (!reason) reason = &ignored;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (stat(native.constData(), &st) != 0) {
        *reason = QStringLiteral("it does not exist");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = QStringLiteral("it is not a regular file");
        return false;
    }
    // Files of root pass as well as the user's own, since programs installed for the whole system
    // belong to root.
    if (st.st_uid != getuid() && st.st_uid != 0) {
        *reason = QStringLiteral("it is owned by another user");
        return false;
    }
    // Either write bit is enough to refuse: mode 0755 passes, while 0775 fails on the group's bit.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        *reason = QStringLiteral("others may change it");
        return false;
    }
    if (access(native.constData(), X_OK) != 0) {
        *reason = QStringLiteral("it is not executable");
        return false;
    }
    return true;
}

namespace {

// Asks three places in order: beside our executable, the avifencPath preference, then the system
// folders. Only the path from the preference goes through KLIsTrustworthyToolPath; the others need
// just be executable files.
QString lookUpAVIFEncoder() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/avifenc");
    if (QCoreApplication::instance() && isExecutableFile(beside)) {
        GVLog(QStringLiteral("Using avifenc from '%1'").arg(beside));
        return beside;
    }
    const QString preferred =
        ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("avifencPath"));
    if (!preferred.isEmpty()) {
        QString reason;
        if (KLIsTrustworthyToolPath(preferred, &reason)) {
            GVLog(QStringLiteral("Using avifenc from '%1'").arg(preferred));
            return preferred;
        }
        // A refused preference is not the end: the reason is logged and the search goes on in the
        // system folders.
        GVLog(QStringLiteral("Not using the avifencPath preference '%1': %2").arg(preferred, reason));
    }
    for (const char *folder : {"/usr/bin", "/bin"}) {
        const QString system = QString::fromLatin1(folder) + QStringLiteral("/avifenc");
        if (isExecutableFile(system)) {
            GVLog(QStringLiteral("Using avifenc from '%1'").arg(system));
            return system;
        }
    }
    return QString();
}

// ---- Temporary files ----

QString temporaryPath(const QString &name) {
    // Without the private folder the path must stay empty. Joining it anyway would give "/name", a
    // file in the root folder; writeFile and removeQuietly both take an empty path as nothing to
    // do.
    const QString folder = KLImageEncoderTemporaryFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

// The result is ignored on purpose, as callers also use this for files that a failed step may
// never have made.
void removeQuietly(const QString &path) {
    if (!path.isEmpty()) QFile::remove(path);
}

// Answers true only when the whole of the data was accepted. The atomic way puts the file under
// its name only at the commit; the plain way can leave a partial file behind after a failure, so
// callers remove the path then too.
bool writeFile(const QString &path, const QByteArray &data, bool atomically) {
    if (path.isEmpty()) return false;
    if (atomically) {
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// An empty result means either an unreadable or an empty file; `error` is set only when the file
// could not be opened.
QByteArray readFile(const QString &path, QString *error = nullptr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return QByteArray();
    }
    return file.readAll();
}

// The quality text of a tool: the lossy quality × 100 truncated, or 80 without one.
QString qualityText(const QVariantMap &properties) {
    // A quality of 0.755 gives "75". The percent is passed on as it comes, so a tool with a
    // narrower range needs its limit applied by the caller, as jpegXLArguments does.
    if (!properties.contains(io::kDestinationLossyCompressionQuality)) return QStringLiteral("80");
    return QString::number(
        KLImageEncoderQualityPercent(properties.value(io::kDestinationLossyCompressionQuality).toDouble()));
}

// Records the status of a tool; its output is ignored.
class ToolController : public KLTaskWrapperController {
public:
    void processStarted(KLTaskWrapper *) override {}
    void appendOutput(const QByteArray &, KLTaskWrapper *) override {}
    void processFinished(KLTaskWrapper *, int withStatus) override { status = withStatus; }
    // Stays at -1 until the tool has finished, which runToolPolling reads as "never ran to an
    // end".
    int status = -1;
};

// Runs the tool to its end (or until `cancelled` answers true, which terminates it); answers false
// when it could not be started or was cancelled. No event loop is needed.
bool runToolPolling(const QStringList &arguments, const std::function<bool()> &cancelled, int *status) {
    // This is where a tool that was not found ends up, its locator having returned an empty path.
    // The status is set to -1, so the caller does not read a stale value.
    if (arguments.isEmpty() || arguments.first().isEmpty()) {
        ns::log(QStringLiteral("The encoder tool was not found"));
        if (status) *status = -1;
        return false;
    }
    auto controller = std::make_shared<ToolController>();
    KLTaskWrapper wrapper(controller, arguments);
    wrapper.startProcess();
    bool wasCancelled = false;
    // The loop blocks the calling thread. Cancellation is asked for before each sleep, so it is
    // noticed about 10 ms after it is requested.
    while (wrapper.isRunning()) {
        if (cancelled && cancelled()) {
            wasCancelled = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Both ways out of the loop pass through stopProcess: after a cancel it ends the tool that is
    // still running. The status is read only afterwards.
    wrapper.setTerminationTimeout(1.0);
    wrapper.stopProcess();
    if (status) *status = controller->status;
    // True says that the tool ran, not that it succeeded: an exit status of 1 still counts.
    // Callers judge by the output file or look at `status` themselves.
    return !wasCancelled && controller->status != -1;
}

} // namespace

// Checks the folder anew on each call and answers an empty string when it does not qualify.
// temporaryPath passes that on, so no tool road writes its input or starts its tool.
QString KLImageEncoderTemporaryFolder() {
    const QString folder = KLTemporaryFolder();
    // lstat does not follow a link in the last place of the path, so a link to a folder fails the
    // S_ISDIR test. Mode 0700 passes; 0755 fails, because others could read and enter.
    struct stat st {};
    const QByteArray native = QFile::encodeName(folder);
    // Our files go only into a real folder of our own that nobody else can enter.
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ns::log(
            QStringLiteral("The temporary folder %1 is not private to the user; the encoder tools are not "
                           "run")
                .arg(folder));
        return QString();
    }
    return folder;
}

QString KLImageEncoder::PNGQuantURL() {
    // Looked up once for the life of the process, a missing tool included: one installed later is
    // seen after a restart. The first call should come after the application object exists,
    // otherwise the copy beside the executable is passed over for good. The three locators below
    // work alike.
    static const QString path = auxiliaryExecutable(QStringLiteral("pngquant"));
    return path;
}
QString KLImageEncoder::PNGCrushURL() {
    static const QString path = auxiliaryExecutable(QStringLiteral("pngcrush"));
    return path;
}
QString KLImageEncoder::WebPEncoderURL() {
    static const QString path = auxiliaryExecutable(QStringLiteral("cwebp"));
    return path;
}
QString KLImageEncoder::JPEGXLEncoderURL() {
    static const QString path = auxiliaryExecutable(QStringLiteral("cjxl"));
    return path;
}
QString KLImageEncoder::AVIFEncoderURL() {
    // Kept like the other locators' results, so a changed avifencPath preference takes effect only
    // at the next start.
    static const QString path = lookUpAVIFEncoder();
    return path;
}
bool KLImageEncoder::canEncodeAVIF() {
    // The platform's own image writer does not write AVIF here: only the tool does.
    return !AVIFEncoderURL().isEmpty();
}
bool KLImageEncoder::canEncodeAVIFLossless() {
    return !AVIFEncoderURL().isEmpty();
}

// Ties the polling loop to this encoder's own cancel state. The quantiser and the optimiser come
// through here; encodeThroughTool is handed the same question as a function.
bool KLImageEncoder::runTool(const QStringList &arguments, int *status) {
    return runToolPolling(
        arguments, [this] { return cancelEncoding(); }, status);
}

// Holds one PNG for the latest image and properties. The returned pointer leads into this object,
// and encodeThroughTool fills it when it is empty. Quality and lossless are left out of the key
// because they reach the tool as arguments: attempts at 1.0 and 0.5 share one PNG. A different
// image, such as the block of the lossless probe, takes the place of the entry.
QByteArray *KLImageEncoder::toolInputCache(const cg::ImageRef &image, const QVariantMap &properties) {
    QVariantMap key = properties;
    key.remove(io::kDestinationLossyCompressionQuality);
    key.remove(io::kDestinationLossless);
    if (toolInputImage_ != image || toolInputProperties_ != key) {
        toolInputImage_ = image;
        toolInputProperties_ = key;
        // Empty is the sign for "not made yet", so the PNG of the former picture must go when the
        // key changes.
        toolInputPNG_.clear();
    }
    return &toolInputPNG_;
}

void KLImageEncoder::beganStage(KLImageEncoderStage stage) {
    // Without a delegate the stage passes unreported. Callers announce a stage only after asking
    // for cancellation, so a cancelled encoding starts no new one.
    if (auto delegate = progressDelegate()) delegate->imageEncoderBeganStage(*this, stage);
}

bool KLWriteCGImageToURLWithUTIAndOptions(const cg::ImageRef &image, const QString &path, const QString &type,
                                          const QVariantMap &properties) {
    ns::Error error;
    // The 1 is the number of images the file will hold; exactly one is added below.
    io::ImageDestinationRef destination = io::ImageDestination::createWithPath(path, type, 1, &error);
    if (!destination) {
        GVLog(QStringLiteral("Could not make an image destination to %1").arg(path));
        return false;
    }
    // Adding reports nothing here, so a picture or property that cannot be written shows up only
    // when finalize fails.
    destination->addImage(image, properties);
    if (!destination->finalize(&error)) {
        GVLog(QStringLiteral("CGImageDestinationFinalize failed for %1 / %2").arg(type, path));
        return false;
    }
    return true;
}

// ---- PNG quantiser and optimiser ----

QByteArray KLImageEncoder::callPNGQuantWithData(const QByteArray &png) {
    // Gives the indexed PNG, the input itself when quantising would not pay, or empty data on
    // failure or cancel.
    if (cancelEncoding()) return QByteArray();
    beganStage(KLImageEncoderStage::Quantizing);
    const QString uuid = KLStringUUID();
    const QString in = temporaryPath(QStringLiteral("pngquant-%1-in.png").arg(uuid));
    const QString out = temporaryPath(QStringLiteral("pngquant-%1-out.png").arg(uuid));
    if (!writeFile(in, png, true)) {
        GVLog(QStringLiteral("Could not write the quantiser's input %1").arg(in));
        removeQuietly(in);
        return QByteArray();
    }
    // With --skip-if-larger pngquant exits with status 98 and writes no file when its result would
    // be larger. The reading of the output below relies on that.
    QStringList arguments{PNGQuantURL(), QStringLiteral("--skip-if-larger")};
    // --nofs turns off Floyd–Steinberg dithering, which pngquant applies by default.
    if (!boolOpt(KLImageEncodePNGShouldDitherIndexed)) arguments << QStringLiteral("--nofs");
    if (hasOpt(KLImageEncodePNGIndexColorSpeed))
        arguments << QStringLiteral("--speed")
                  << QString::number(std::clamp<quint64>(uintOpt(KLImageEncodePNGIndexColorSpeed), 1, 11));
    // The option is the power of two of the colour count: 4 asks for 1 << 4 = 16 colours. A power
    // of 0 is read as 8, and 12 is cut to 8, so the count passed on lies between 2 and 256.
    quint64 power = uintOpt(KLImageEncodePNGIndexColorPower);
    if (power == 0) power = 8;
    // pngquant takes 2 … 256 colours.
    power = std::min<quint64>(power, 8);
    arguments << QStringLiteral("--output") << out << QString::number(1u << power) << in;
    int status = -1;
    runTool(arguments, &status);
    QByteArray result;
    // The file decides before the status does. With status 98 the input goes back unchanged, so
    // the caller still has a valid PNG; any other end without a file leaves the result empty.
    if (QFileInfo::exists(out))
        result = readFile(out);
    else if (status == 98)
        result = png; // the quantised file would not have been smaller
    removeQuietly(in);
    removeQuietly(out);
    // A tool stopped midway may have left part of a file, so whatever was read is dropped after a
    // cancel.
    return cancelEncoding() ? QByteArray() : result;
}

namespace {

// The optimiser's chunk arguments: the gamma and chromaticity chunks always go; the profile chunks go
// unless the profile is kept.
QStringList crushChunkArguments(bool keepProfile) {
    QStringList arguments{QStringLiteral("-rem"), QStringLiteral("gAMA"), QStringLiteral("-rem"),
                          QStringLiteral("cHRM")};
    // When the profile goes, the sRGB chunk goes with it, so that neither is left to state a
    // colour space.
    if (keepProfile)
        arguments << QStringLiteral("-keep") << QStringLiteral("iCCP");
    else
        arguments << QStringLiteral("-rem") << QStringLiteral("iCCP") << QStringLiteral("-rem")
                  << QStringLiteral("sRGB");
    return arguments;
}

} // namespace

QByteArray KLImageEncoder::callPNGCrushWithData(const QByteArray &png) {
    // Gives the optimised PNG or empty data. Unlike the quantiser it does not hand the input back
    // when the tool writes nothing, so the caller must keep its own copy to fall back on.
    if (cancelEncoding()) return QByteArray();
    beganStage(KLImageEncoderStage::Crushing);
    const bool keepProfile = boolOpt(KLImageEncodeShouldEmbedProfile);
    const QString uuid = KLStringUUID();
    const QString in = temporaryPath(QStringLiteral("crush-%1-in.png").arg(uuid));
    const QString out = temporaryPath(QStringLiteral("crush-%1-out.png").arg(uuid));
    if (!writeFile(in, png, false)) {
        removeQuietly(in);
        return QByteArray();
    }
    QStringList arguments{PNGCrushURL(), QStringLiteral("-q")};
    // Either the user default or the encoder's option is enough. Brute force makes pngcrush try
    // many more filter and compression methods, which takes much longer.
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("webExportBruteCrush")) ||
        boolOpt(KLImageEncodePNGShouldBruteCrush))
        arguments << QStringLiteral("-brute");
    if (hasOpt(KLImageEncodeDPI))
        arguments << QStringLiteral("-res") << QString::number(intOpt(KLImageEncodeDPI));
    // Keeps pngcrush from shrinking the palette of a picture that was indexed on purpose.
    if (boolOpt(KLImageEncodePNGShouldIndex)) arguments << QStringLiteral("-noreduce_palette");
    arguments << crushChunkArguments(keepProfile) << in << out;
    int status = -1;
    runTool(arguments, &status);
    // The exit status is not consulted: a file that exists is the result, and a missing one gives
    // empty data.
    const QByteArray result = QFileInfo::exists(out) ? readFile(out) : QByteArray();
    removeQuietly(in);
    removeQuietly(out);
    return cancelEncoding() ? QByteArray() : result;
}

// ---- WebP, JPEG XL, AVIF ----

namespace {

// The WebP and JPEG XL roads, shared by the encoder and the older helpers: the picture as a temporary
// PNG, the tool, the output read back; every temporary file removed.
QByteArray
encodeThroughTool(const cg::ImageRef &image, const QVariantMap &properties, const QString &tool,
                  const QString &pngPath, const QString &outputPath,
                  const std::function<QStringList(const QString &in, const QString &out)> &arguments,
                  const QString &what, const std::function<bool()> &cancelled, QByteArray *cache) {
    // Empty paths mean that there is no private temporary folder. Leaving here also saves
    // rendering the PNG, and there is nothing to remove yet.
    if (pngPath.isEmpty() || outputPath.isEmpty()) return QByteArray();
    // The tool's input: the picture as PNG with the properties, encoded at the fastest setting (its size
    // does not matter) and kept in `cache` across the attempts of a size search, which differ only in
    // the quality the tool is given.
    QByteArray png = cache ? *cache : QByteArray();
    if (png.isEmpty()) {
        // The flag goes into a copy, as the caller's properties also serve as the cache key and
        // for the tool's arguments.
        QVariantMap pngProperties = properties;
        pngProperties.insert(io::kDestinationFastEncoding, true);
        png = KLImageDataFromImageRefWithType(image, io::kTypePNG, pngProperties);
        if (cache) *cache = png;
    }
    // A PNG that could not be made is handled like one that could not be written. The write is not
    // atomic, so a partial file is removed.
    if (png.isEmpty() || !writeFile(pngPath, png, false)) {
        GVLog(QStringLiteral("Could not write the temporary PNG %1 for the %2 encoder").arg(pngPath, what));
        removeQuietly(pngPath);
        return QByteArray();
    }
    int status = -1;
    // The builder receives the paths and returns only the arguments after the program. An empty
    // `tool` is refused by the polling function, and the cleanup below still runs.
    const bool ran = runToolPolling(QStringList{tool} + arguments(pngPath, outputPath), cancelled, &status);
    // The file goes after every run, even when the bytes stay in `cache`: the next attempt writes
    // them again under a new name.
    if (!QFile::remove(pngPath))
        GVLog(QStringLiteral("Couldn't remove temp PNG file when converting to %1: %2").arg(what, pngPath));
    QByteArray data;
    // Output is read only if the tool ran to an end; after a cancel, what it left is merely
    // deleted further down.
    if (ran && QFileInfo::exists(outputPath)) {
        QString error;
        data = readFile(outputPath, &error);
        if (data.isEmpty())
            GVLog(QStringLiteral("Couldn't read %1 data: %2\n%3").arg(what, outputPath, error));
    } else if (ran) {
        GVLog(QStringLiteral("The %1 encoder wrote nothing (status %2)").arg(what).arg(status));
    }
    if (QFileInfo::exists(outputPath) && !QFile::remove(outputPath))
        GVLog(QStringLiteral("Couldn't remove temp %1 file: %2").arg(what, outputPath));
    // Asked once more because the cancel may come after the tool has ended. The older helpers pass
    // no function, so for them the data is returned as it is.
    return cancelled && cancelled() ? QByteArray() : data;
}

// The metadata of the temporary PNG is carried over into the WebP file. Lossless takes the place
// of the quality, so a quality in the properties has no effect then.
QStringList webPArguments(const QVariantMap &properties, const QString &in, const QString &out) {
    QStringList arguments{QStringLiteral("-quiet"), QStringLiteral("-metadata"), QStringLiteral("all")};
    if (properties.value(io::kDestinationLossless).toBool())
        arguments << QStringLiteral("-lossless");
    else
        arguments << QStringLiteral("-q") << qualityText(properties);
    arguments << in << QStringLiteral("-o") << out;
    return arguments;
}

// cjxl gets no separate lossless option here: its quality 100 is the lossless one, so the flag is
// turned into a quality of 1.0 in a copy of the properties. The progressive flag is taken from the
// JFIF dictionary; a missing dictionary reads as false.
QStringList jpegXLArguments(const QVariantMap &properties, const QString &in, const QString &out) {
    QVariantMap quality = properties;
    if (properties.value(io::kDestinationLossless).toBool())
        quality.insert(io::kDestinationLossyCompressionQuality, 1.0);
    QStringList arguments;
    if (properties.value(io::kPropertyJFIFDictionary).toMap().value(io::kPropertyJFIFIsProgressive).toBool())
        arguments << QStringLiteral("--progressive");
    // cjxl refuses the qualities below its lowest (their distance exceeds its limit) and writes nothing.
    const int percent = std::max(qualityText(quality).toInt(), KLImageEncoderLowestJPEGXLQuality);
    // A quality of 0 becomes "0" and is raised to the lowest one. The size search starts its range
    // at the same constant; if the two differed, several of its qualities would be encoded as one
    // setting.
    arguments << QStringLiteral("-q") << QString::number(percent) << in << out;
    return arguments;
}

} // namespace

QByteArray KLImageEncoder::makeWebPFromImage(const cg::ImageRef &image, const QVariantMap &properties) {
    // One identifier serves both files, since their extensions tell them apart. The argument
    // builder may capture by reference because encodeThroughTool has finished with it before it
    // returns.
    const QString uuid = KLStringUUID();
    return encodeThroughTool(
        image, properties, WebPEncoderURL(), temporaryPath(uuid + QStringLiteral(".png")),
        temporaryPath(uuid + QStringLiteral(".webp")),
        [&](const QString &in, const QString &out) { return webPArguments(properties, in, out); },
        QStringLiteral("WebP"), [this] { return cancelEncoding(); }, toolInputCache(image, properties));
}

QByteArray KLImageEncoder::makeJPEGXLFromImage(const cg::ImageRef &image, const QVariantMap &properties) {
    return encodeThroughTool(
        image, properties, JPEGXLEncoderURL(), temporaryPath(KLStringUUID() + QStringLiteral(".png")),
        temporaryPath(KLStringUUID() + QStringLiteral(".jxl")),
        [&](const QString &in, const QString &out) { return jpegXLArguments(properties, in, out); },
        QStringLiteral("JPEG-XL"), [this] { return cancelEncoding(); }, toolInputCache(image, properties));
}

QByteArray KLImageEncoder::makeAVIFFromImage(const cg::ImageRef &image, const QVariantMap &properties) {
    // Looked up first, so that neither a profile file nor the PNG is made when there is no tool to
    // read them.
    const QString tool = AVIFEncoderURL();
    if (tool.isEmpty()) {
        GVLog(QStringLiteral("Unable to encode as AVIF because avifenc could not be found"));
        return QByteArray();
    }
    const QString png = temporaryPath(KLStringUUID() + QStringLiteral(".png"));
    const QString avif = temporaryPath(KLStringUUID() + QStringLiteral(".avif"));
    // Checked here as well as in encodeThroughTool, because the profile's path is derived from the
    // PNG's: an empty one would place the profile outside the private folder.
    if (png.isEmpty() || avif.isEmpty()) return QByteArray();
    QString icc;
    // The profile travels in a file of its own beside the PNG, under the same base name. If it is
    // missing or cannot be written, this is only logged and the picture is encoded without the
    // --icc argument.
    if (boolOpt(KLImageEncodeShouldEmbedProfile)) {
        const QByteArray profile = image->colorSpace() ? image->colorSpace()->iccData() : QByteArray();
        const QString iccPath = QFileInfo(png).path() + QLatin1Char('/') + QFileInfo(png).completeBaseName() +
                                QStringLiteral(".icc");
        if (profile.isEmpty())
            GVLog(QStringLiteral("makeAVIFFromImage: Could not create icc data from profile: %1")
                      .arg(image->colorSpace() ? image->colorSpace()->debugDescription()
                                               : QStringLiteral("(null)")));
        else if (!writeFile(iccPath, profile, false))
            GVLog(QStringLiteral("makeAVIFFromImage: Could not write color profile to: %1").arg(iccPath));
        else
            icc = iccPath;
    }
    // avifenc 0.11 takes the quality as a quantizer range: 0 (best) … 63.
    const bool lossless = properties.value(io::kDestinationLossless).toBool();
    // Without a quality the text is "80", which gives quantizer 13. In the lossless case the value
    // is 0 but goes unused, as --lossless is passed in its place.
    const int quantizer = KLImageEncoderAVIFQuantizer(lossless ? 100 : qualityText(properties).toInt());
    // The tool writes 8, 10 or 12 bits: a deeper picture (16-bit or float) goes in at 12.
    int bits = properties.contains(io::kPropertyDepth) ? properties.value(io::kPropertyDepth).toInt()
                                                       : int(image->bitsPerComponent());
    // Rounds up to the next depth the tool offers: 9 becomes 10, and 16 becomes 12. The depth
    // property, where present, goes before the image's own depth.
    bits = bits <= 8 ? 8 : bits <= 10 ? 10 : 12;
    const QString depth = QString::number(bits);
    QByteArray data = encodeThroughTool(
        image, properties, tool, png, avif,
        [&](const QString &in, const QString &out) {
            QStringList arguments;
            if (!icc.isEmpty()) arguments << QStringLiteral("--icc") << icc;
            arguments << QStringLiteral("--depth") << depth;
            // Equal --min and --max pin the quantizer to one value, so a quality stands for
            // exactly one setting. The size search needs this when it answers a second quality of
            // the same quantizer from the first.
            if (lossless)
                arguments << QStringLiteral("--lossless");
            else
                arguments << QStringLiteral("--min") << QString::number(quantizer) << QStringLiteral("--max")
                          << QString::number(quantizer);
            arguments << in << out;
            return arguments;
        },
        QStringLiteral("AVIF"), [this] { return cancelEncoding(); }, toolInputCache(image, properties));
    // The profile must stay until the tool has ended, and encodeThroughTool knows only the PNG and
    // the output, so it is removed here, whether or not the encoding worked.
    if (!icc.isEmpty() && !QFile::remove(icc))
        GVLog(QStringLiteral("Couldn't remove temp ICC file when converting to AVIF: %1").arg(icc));
    return data;
}

// ---- MozJPEG road ----

QByteArray KLImageEncoder::makeMozJPEGDataFromImage(const cg::ImageRef &image,
                                                    const QVariantMap &properties) {
    // The file carries no profile and readers take it as sRGB: the colours are converted into sRGB.
    cg::ImageRef source = image;
    const cg::ColorSpaceRef srgb = sRGBProfile();
    // The conversion is skipped for a picture already in sRGB. If it yields nothing, the
    // unconverted picture is drawn into the sRGB context below.
    if (!cg::ColorSpace::equal(image->colorSpace(), srgb)) {
        if (cg::ImageRef converted = KLCreateCGImageWithMatchToColorSpace(image, srgb)) source = converted;
    }
    const size_t width = source->width(), height = source->height();
    // The bytes lie in memory as R, G, B, A, which is what TJPF_RGBX expects; the compressor
    // ignores the fourth. As the colours are premultiplied, transparent parts come out as if laid
    // over black: white at half opacity becomes a middle grey.
    cg::BitmapContextRef context = cg::BitmapContext::create(
        nullptr, width, height, 8, 0, srgb,
        static_cast<cg::BitmapInfo>(cg::AlphaInfo::PremultipliedLast) | cg::kBitmapByteOrder32Big);
    if (!context) {
        GVLog(QStringLiteral("Couldn't make a bitmap context to encode MozJPEG data with (%1)")
                  .arg(srgb->debugDescription()));
        return QByteArray();
    }
    // Copy replaces the context's pixels, alpha included, instead of blending the picture with
    // what is there.
    context->setBlendMode(cg::BlendMode::Copy);
    context->drawImage(QRectF(0, 0, double(width), double(height)), source);
    int quality = 80;
    if (properties.contains(io::kDestinationLossyCompressionQuality))
        quality = KLImageEncoderQualityPercent(
            properties.value(io::kDestinationLossyCompressionQuality).toDouble());
    // Quality 0 does not exist here: 0.004 gives 0 percent and is raised to 1. The size search
    // starts at 1 for this type for the same reason.
    quality = std::clamp(quality, 1, 100);
    tjhandle compressor = tjInitCompress();
    if (!compressor || !context->data()) {
        GVLog(QStringLiteral("Couldn't set up the MozJPEG compressor."));
        if (compressor) tjDestroy(compressor);
        return QByteArray();
    }
    // A null buffer with size 0 lets TurboJPEG allocate the memory itself; it must be given back
    // with tjFree, not free or delete.
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    QByteArray data;
    // The row length comes from the context, which chose it itself and may have padded the rows.
    // TJSAMP_444 keeps the colour at full resolution.
    if (tjCompress2(compressor, context->data(), int(width), int(context->bytesPerRow()), int(height),
                    TJPF_RGBX, &jpeg, &size, TJSAMP_444, quality, 0) == 0)
        data = QByteArray(reinterpret_cast<const char *>(jpeg), qsizetype(size));
    else
        GVLog(QStringLiteral("The MozJPEG compressor failed: %1")
                  .arg(QString::fromLocal8Bit(tjGetErrorStr2(compressor))));
    // By now the QByteArray holds its own copy of the bytes. The compressor must last until here,
    // because the error text above is read from it; tjFree accepts the null left by a compression
    // that allocated nothing.
    tjFree(jpeg);
    tjDestroy(compressor);
    return data;
}

// ---- Older helpers ----

QByteArray GVWebPDataFromImageRef(const cg::ImageRef &image, const QVariantMap &properties) {
    // Works without an encoder object, so there is no cancel state and no cache: each call renders
    // its own PNG and waits until the tool ends.
    if (!image) return QByteArray();
    const QString uuid = KLStringUUID();
    return encodeThroughTool(
        image, properties, KLImageEncoder::WebPEncoderURL(), temporaryPath(uuid + QStringLiteral(".png")),
        temporaryPath(uuid + QStringLiteral(".webp")),
        [&](const QString &in, const QString &out) { return webPArguments(properties, in, out); },
        QStringLiteral("WebP"), {}, nullptr);
}

// The counterpart for JPEG XL, with the same limits: no cancelling, and a new PNG for each call.
QByteArray GVJPEGXLDataFromImageRef(const cg::ImageRef &image, const QVariantMap &properties) {
    if (!image) return QByteArray();
    return encodeThroughTool(
        image, properties, KLImageEncoder::JPEGXLEncoderURL(),
        temporaryPath(KLStringUUID() + QStringLiteral(".png")),
        temporaryPath(KLStringUUID() + QStringLiteral(".jxl")),
        [&](const QString &in, const QString &out) { return jpegXLArguments(properties, in, out); },
        QStringLiteral("JPEG-XL"), {}, nullptr);
}

// Lets pngcrush write straight to the caller's path, so only the input is a temporary file. Note
// the sense of the flag: true removes the profile, while crushChunkArguments takes true to keep
// it.
bool GVCrushPNGDataToPath(const QByteArray &png, const QString &outputPath, bool removeProfileChunks) {
    const QString in = temporaryPath(KLStringUUID() + QStringLiteral("-in.png"));
    if (!writeFile(in, png, false)) {
        removeQuietly(in);
        return false;
    }
    QStringList arguments{KLImageEncoder::PNGCrushURL(), QStringLiteral("-q")};
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("webExportBruteCrush"))) {
        // The message appears once per process, however many files are exported and from whichever
        // thread.
        static std::once_flag logged;
        std::call_once(logged, [] { ns::log(QStringLiteral("Brute force PNG Export enabled")); });
        arguments << QStringLiteral("-brute");
    }
    arguments << QStringLiteral("-rem") << QStringLiteral("gAMA") << QStringLiteral("-rem")
              << QStringLiteral("cHRM");
    if (removeProfileChunks)
        arguments << QStringLiteral("-rem") << QStringLiteral("iCCP") << QStringLiteral("-rem")
                  << QStringLiteral("sRGB");
    arguments << in << outputPath;
    int status = -1;
    const bool ran = runToolPolling(arguments, {}, &status);
    removeQuietly(in);
    // Stricter than the encoder's own road, as the data is not read back: the tool must have ended
    // with status 0 and left a file with content. A missing file has size 0 and fails too.
    return ran && status == 0 && QFileInfo(outputPath).size() > 0;
}

cg::ImageRef GVCreateCGImageRefFromCIImage(const ci::CIImagePtr &image) {
    if (!image) return nullptr;
    const QRectF extent = image->extent();
    // A Core Image picture can have an infinite extent, for which no bitmap can be made. NaN slips
    // through isEmpty, as its comparisons are false, and is caught by isfinite.
    if (extent.isEmpty() || !std::isfinite(extent.width()) || !std::isfinite(extent.height())) return nullptr;
    return GVSharedCIContext()->createCGImage(image, extent);
}

QByteArray GVTIFFDataFromCIImage(const ci::CIImagePtr &image) {
    // A null picture or an extent that cannot be rendered arrives here as null and becomes empty
    // data.
    const cg::ImageRef rendered = GVCreateCGImageRefFromCIImage(image);
    return rendered ? KLImageDataFromImageRefWithType(rendered, io::kTypeTIFF, {}) : QByteArray();
}
