/*
 * Writes intermediate images to temporary TIFF files for a person to look at, and times a stretch
 * of code. Core Image images and bitmap contexts are first turned into a CGImage, so that one
 * function does the writing and hands the path to the installed opener or the log. The opener, the
 * file counter and the start time are shared by all callers.
 */
#include "foundation/GVDebug.h"

#include "foundation/GVCoreImageHelpers.h"
#include "foundation/GVImageConversions.h"
#include "foundation/KLFolders.h"
#include "io/ImageTypes.h"
#include "ns/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

int gImageCounter = 0;
// One start time for everybody: a second GVTimeStart replaces the first, so timings cannot be
// nested.
double gTimeStart = 0;

std::function<void(const QString &)> &opener() {
    static std::function<void(const QString &)> o;
    return o;
}

double secondsSinceReferenceDate() {
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return double(QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
}

// Keeps names to one path component of harmless characters.
QString safeName(const QString &name) {
    // "a/b c.png" becomes "a_b_c_png"; the cut to 100 characters leaves room for the random part
    // and the ending.
    QString out;
    for (QChar c : name)
        out +=
            (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) ? c : QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("image") : out.left(100);
}

} // namespace

void GVSetDebugImageOpener(std::function<void(const QString &path)> o) {
    opener() = std::move(o);
}

QString GVViewCGImage(const cg::ImageRef &image, const QString &name) {
    if (!image) return {};
    QString base = name;
    if (base.isEmpty()) base = QStringLiteral("%1-%2").arg(::getpid()).arg(gImageCounter++);
    // Encoded before the file is created, so an image that cannot be encoded leaves no empty file
    // behind.
    const QByteArray data = KLImageDataFromImageRefWithType(image, io::kTypeTIFF, {});
    if (data.isEmpty()) return {};
    // A private file of our own: never a predictable path another user could have prepared.
    QByteArray pattern = QFile::encodeName(
        QDir(KLTemporaryFolder()).filePath(safeName(base) + QStringLiteral("-XXXXXX.tiff")));
    // The 5 is the length of ".tiff" and must change with it. The call replaces the X's in place,
    // so the pattern holds the real name afterwards.
    const int fd = ::mkstemps(pattern.data(), 5);
    if (fd < 0) {
        ns::log(QStringLiteral("GVViewCGImage: could not create a file: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return {};
    }
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // A write may take just part of the data, so the loop goes on from where it stopped and
        // retries after a signal. Any other failure leaves a remainder, by which the code below
        // knows to delete the partial file.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= n;
    }
    ::close(fd);
    const QString path = QFile::decodeName(pattern);
    if (left > 0) {
        ns::log(QStringLiteral("GVViewCGImage: could not write %1").arg(path));
        QFile::remove(path);
        return {};
    }
    if (opener())
        opener()(path);
    else
        ns::log(QStringLiteral("GVViewCGImage: %1").arg(path));
    return path;
}

QString GVViewCGContext(const cg::BitmapContextRef &context) {
    return context ? GVViewCGImage(context->createImage()) : QString();
}

QString GVViewCIImage(const ci::CIImagePtr &image, const ci::CIContextPtr &context, const QString &name) {
    if (!image) {
        ns::log(QStringLiteral("GVViewCIImage: img is nil."));
        return {};
    }
    // Falling back to the shared context creates it when it does not exist yet.
    const ci::CIContextPtr ctx = context ? context : GVSharedCIContext();
    return GVViewCGImage(ctx->createCGImage(image, image->extent()), name);
}

double GVTimeStart() {
    gTimeStart = secondsSinceReferenceDate();
    return gTimeStart;
}

double GVTimeEnd(const QString &label) {
    // The start stays set, so several calls can measure from the same point. The clock counts
    // whole milliseconds: 0.02 seconds logs 50.00fps, and an elapsed time of 0 logs an infinite
    // rate.
    const double elapsed = secondsSinceReferenceDate() - gTimeStart;
    ns::log(label + QString::asprintf(" %f %3.2ffps", elapsed, 1.0 / elapsed));
    return elapsed;
}
