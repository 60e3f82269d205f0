/*
 * Keeps undo pixels for a document and moves them to disk while they are not needed. The timer
 * notification reaches writeToDatabaseNotification(), which names the file, records the pixel
 * format and queues the raw write; once the file is complete, a hop to the main thread stores the
 * record and drops the image. CGImage() later uses that record to map the file, and the destructor
 * deletes it. The image and its record have no lock and rely on the main thread, while the
 * identifier, path and geometry sit behind a mutex.
 */
#include "document/GVImage.h"

#include "ci/CIImage.h"
#include "document/GVDocument.h"
#include "foundation/GVLog.h"
#include "foundation/KLNSStringAdditions.h"
#include "ns/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

const QString GVImageWriteToDatabaseNotification = QStringLiteral("GVImageWriteToDatabaseNotification");

namespace {

// Writes the pixel rows, each padded to the row length, so that the file holds height × bytesPerRow
// bytes whatever the image's memory looks like past its last pixel.
bool writePixels(int fd, const cg::Image &image) {
    const size_t rowBytes = image.bytesPerRow();
    // Rounded up to whole bytes: a 1-bit row of 10 pixels takes (10 + 7) / 8 = 2 bytes. Nothing is
    // copied into the rest of the row buffer, so the padding goes out as the zeros it was made
    // with.
    const size_t pixelBytes = (image.width() * image.bitsPerPixel() + 7) / 8;
    std::vector<uint8_t> row(rowBytes, 0);
    for (size_t y = 0; y < image.height(); ++y) {
        std::memcpy(row.data(), image.constScanLine(y), std::min(pixelBytes, rowBytes));
        size_t done = 0;
        // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
        while (done < rowBytes) {
            const ssize_t n = ::write(fd, row.data() + done, rowBytes - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
    }
    return true;
}

// The file's bytes, mapped copy-on-write so that the image owns private pages. Empty with a reason
// when the file is missing, short or cannot be mapped.
cg::PixelStorage mapPixels(const QString &path, size_t expected, QString *why) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    struct stat info {};
    // The size must match exactly, because touching mapped pages past the end of a file raises
    // SIGBUS instead of returning an error. Zero is refused here since mmap() rejects an empty
    // length.
    if (::fstat(fd, &info) != 0 || info.st_size < 0 || size_t(info.st_size) != expected || expected == 0) {
        *why = QStringLiteral("The file holds %1 bytes where %2 were written.")
                   .arg(qint64(info.st_size))
                   .arg(expected);
        ::close(fd);
        return nullptr;
    }
    // A private mapping may be writable although the file is open for reading only: changed pages
    // are copied and never reach the file.
    void *memory = ::mmap(nullptr, expected, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    // Saved before close(), which may overwrite errno. The mapping itself outlives the descriptor.
    const int mapError = errno;
    ::close(fd);
    if (memory == MAP_FAILED) {
        *why = QString::fromLocal8Bit(std::strerror(mapError));
        return nullptr;
    }
    // munmap() needs the length, so the deleter carries it. The mapping stays valid after the file
    // is unlinked, so an image still in use elsewhere survives the snapshot that loaded it.
    return cg::PixelStorage(static_cast<uint8_t *>(memory),
                            [expected](uint8_t *p) { ::munmap(p, expected); });
}

} // namespace

std::shared_ptr<GVImage> GVImage::make(const std::shared_ptr<GVDocument> &document) {
    std::shared_ptr<GVImage> snapshot(new GVImage());
    if (document) {
        snapshot->document_ = document;
        snapshot->documentUndoWriteQueue_ = document->undoWriteQueue();
        snapshot->undoBundlePath_ = document->undoBundlePath();
        std::weak_ptr<GVImage> weak = snapshot;
        // The handler holds the snapshot weakly: a strong reference would keep it alive through
        // its own registration, and the destructor that ends the registration would never run. The
        // object filter lets through only this document's ticks.
        snapshot->observer_ = ns::NotificationCenter::defaultCenter().addObserverForName(
            GVImageWriteToDatabaseNotification, document.get(), [weak](const ns::Notification &) {
                if (auto strong = weak.lock()) strong->writeToDatabaseNotification();
            });
    }
    return snapshot;
}

std::shared_ptr<GVImage> GVImage::imageWithCGImage(const cg::ImageRef &image,
                                                   const std::shared_ptr<GVDocument> &document) {
    auto snapshot = make(document);
    snapshot->cgImage_ = image;
    return snapshot;
}

std::shared_ptr<GVImage> GVImage::imageWithCGImage(const cg::ImageRef &image,
                                                   const std::shared_ptr<GVDocument> &document,
                                                   const QRectF &frame) {
    auto snapshot = imageWithCGImage(image, document);
    snapshot->setFrame(frame);
    return snapshot;
}

std::shared_ptr<GVImage> GVImage::imageWithCIImage(const std::shared_ptr<const ci::CIImage> &image,
                                                   const std::shared_ptr<GVDocument> &document) {
    auto snapshot = make(document);
    snapshot->createdWithCIImage_ = true;
    // cgImage_ stays null, which is what makes the spill step pass over a snapshot made from a
    // recipe.
    snapshot->ciImage_ = image;
    snapshot->setFrame(image ? image->extent() : QRectF());
    return snapshot;
}

GVImage::~GVImage() {
    if (observer_) ns::NotificationCenter::defaultCenter().removeObserver(observer_);
    cgImage_.reset();
    // A file already gone (the package removed at close) is no error.
    if (!undoId().isNull()) QFile::remove(filePath());
}

// ---- Accessors ------------------------------------------------------------------------------------

QRectF GVImage::frame() const {
    std::lock_guard lock(mutex_);
    return frame_;
}

void GVImage::setFrame(const QRectF &frame) {
    std::lock_guard lock(mutex_);
    frame_ = frame;
}

QPointF GVImage::drawDelta() const {
    std::lock_guard lock(mutex_);
    return drawDelta_;
}

void GVImage::setDrawDelta(QPointF delta) {
    std::lock_guard lock(mutex_);
    drawDelta_ = delta;
}

QString GVImage::undoId() const {
    std::lock_guard lock(mutex_);
    return undoId_;
}

void GVImage::setUndoId(const QString &undoId) {
    std::lock_guard lock(mutex_);
    undoId_ = undoId;
}

QString GVImage::undoBundlePath() const {
    std::lock_guard lock(mutex_);
    return undoBundlePath_;
}

void GVImage::setUndoBundlePath(const QString &path) {
    std::lock_guard lock(mutex_);
    undoBundlePath_ = path;
}

QString GVImage::filePath() const {
    std::lock_guard lock(mutex_);
    // The members are read directly, as undoId() and undoBundlePath() would lock the same
    // non-recursive mutex again.
    if (undoId_.isNull() || undoBundlePath_.isEmpty()) return QString();
    return QDir(undoBundlePath_).filePath(undoId_ + QStringLiteral(".undoimg"));
}

void GVImage::setCGImage(const cg::ImageRef &image) {
    cgImage_ = image;
}

QRectF GVImage::bounds() const {
    return cgImage_ ? QRectF(0, 0, double(cgImage_->width()), double(cgImage_->height())) : QRectF();
}

std::shared_ptr<const ci::CIImage> GVImage::CIImage() {
    if (ciImage_) return ciImage_;
    const cg::ImageRef image = CGImage();
    if (!image) return nullptr;
    const QRectF where = frame();
    return ci::CIImage::imageWithCGImage(image)->imageByTranslating(where.x(), where.y());
}

// ---- Spill and reload -----------------------------------------------------------------------------

void GVImage::writeToDatabaseNotification() {
    if (!cgImage_) return;
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("keepUndoInMemory"))) return;
    if (undoBundlePath().isEmpty() || !undoId().isNull() || !documentUndoWriteQueue_) return;

    // Spilled at most once: the identifier stays even when the write fails.
    setUndoId(klStringWithUUID());
    // Path and image are taken now, on the main thread. The queued block works on these copies,
    // and its reference keeps the pixels alive even if setCGImage() replaces the member meanwhile.
    const QString path = filePath();
    const cg::ImageRef image = cgImage_;
    auto recorded = std::make_shared<Recorded>();
    recorded->format = image->format();
    recorded->isMask = image->isMask();
    recorded->decode = image->decode();
    recorded->shouldInterpolate = image->shouldInterpolate();
    recorded->intent = image->renderingIntent();

    // The queued write and the hop back hold the snapshot, so a snapshot whose step is discarded
    // meanwhile is freed (and its file deleted) only after the write.
    auto self = shared_from_this();
    documentUndoWriteQueue_->async([self, image, recorded, path] {
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return; // the snapshot keeps serving from memory
        const bool written = writePixels(fd, *image);
        // close() can be the first call to report a failed write, so its result counts too. On
        // failure the partial file is removed and recorded_ stays null, which keeps CGImage() on
        // the in-memory pixels.
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(QFile::encodeName(path).constData());
            return;
        }
        // recorded_ and cgImage_ have no lock, so they change on the main thread. A non-null
        // recorded_ tells CGImage() that the file was completed.
        ns::dispatchAsyncMain([self, image, recorded] {
            self->recorded_ = recorded;
            // Only the image that was written leaves memory.
            if (self->cgImage_ == image) self->cgImage_.reset();
        });
    });
}

cg::ImageRef GVImage::CGImage() {
    // While a write is queued or running the identifier is set but recorded_ is null, and memory
    // still serves. The file is read only when the image is gone and the record is there.
    if (undoId().isNull() || cgImage_ || !recorded_) return cgImage_;
    const QString path = filePath();
    QString why;
    const cg::BitmapFormat &format = recorded_->format;
    // byteCount() has to equal the height × bytesPerRow that writePixels() wrote, or mapPixels()
    // refuses the file.
    cg::PixelStorage storage = mapPixels(path, format.byteCount(), &why);
    cg::ImageRef image;
    if (storage) {
        // The raw file cannot tell what it holds: a mask is rebuilt with its decode array, a
        // picture with its full format and rendering intent.
        image = recorded_->isMask
                    ? cg::Image::createMaskWithStorage(format.width, format.height, format.bitsPerComponent,
                                                       format.bitsPerPixel, format.bytesPerRow, storage,
                                                       recorded_->decode, recorded_->shouldInterpolate)
                    : cg::Image::createWithStorage(format, storage, 0, recorded_->shouldInterpolate,
                                                   recorded_->intent);
        if (!image) why = QStringLiteral("The recorded pixel format was refused.");
    }
    if (!image) {
        GVLog(QStringLiteral("Could not read undo image at %1").arg(path));
        GVLog(why);
        if (auto document = document_.lock()) document->undoSnapshotCouldNotBeRead(path);
        return nullptr;
    }
    cgImage_ = image;
    return cgImage_;
}
