// The pixel data of the native file, encoded and decoded on the background pool.
//
// Saving encodes every row it will write with pixels, then the composite and the thumbnail, on the
// pool while its transaction runs on the saving thread: each row's statement waits only for that
// row's encoding, so writing the rows overlaps encoding the ones after them. When an encoding fails
// the save gives up inside its transaction, which is rolled back, so the file stays as it was, and no
// layer keeps encoded data. Opening decodes the pixel rows at once, before the tree is read on the calling
// thread, and each layer takes its image as it reads its row.

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVLog.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "io/PNGCodec.h"
#include "io/RasterConversion.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Dispatch.h"
#include "ns/Error.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Every bitmap layer and mask whose row the coming save writes with pixels, in the order the tree's
// walk writes them: dirty layers, and masks, which the walk writes on every save.
void collectRows(const GVGroupLayer &base, std::vector<std::shared_ptr<GVBitmapLayer>> *rows) {
    auto add = [rows](const std::shared_ptr<GVLayer> &layer, bool always) {
        auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer);
        if (!bitmap || !(always || bitmap->dirty()) || !bitmap->writesRowPixels()) return;
        rows->push_back(bitmap);
    };
    for (const std::shared_ptr<GVLayer> &layer : base.allLayers()) {
        if (!layer->isGroup()) add(layer, false);
        if (layer->mask()) add(layer->mask(), true);
    }
}

// The pool threads that take the encodings in order, each spreading its encoding's bands over the
// pool. A few keep every core busy with bands although each waits for its encoding's slowest band,
// while the first rows still finish early, so that the save's statements begin long before the last
// row is encoded (with all of them at once every row finished near the end).
constexpr size_t kEncodingDrivers = 4;

} // namespace

// The encodings of one save: the rows first, in the order the save writes them, then the composite
// with its thumbnail. Each is claimed once, by a pool thread in order or by the saving thread when it
// needs one no pool thread has started. Pool threads touch an encoding only after claiming it, and
// every encoding is claimed and finished before the save returns (endNativeFileEncodings).
class GVDocument::NativeSaveEncodings {
public:
    struct Job {
        std::shared_ptr<GVBitmapLayer> layer; // none for the composite
        cg::ImageRef image;
        QString type;
        QByteArray data;
        // The composite only: the one-pass flattening when it runs on the pool, the thumbnail's image
        // made from the composite, and the thumbnail's data.
        std::function<cg::ImageRef()> flatten;
        std::function<cg::ImageRef(const cg::ImageRef &)> makeThumbnail;
        QByteArray thumbnail;
    };

    explicit NativeSaveEncodings(std::vector<Job> jobs, QString compositeType)
        : jobs_(std::move(jobs)), count_(jobs_.size()), claimed_(new std::atomic<bool>[count_]),
          done_(count_, false), compositeType_(std::move(compositeType)) {
        for (size_t i = 0; i < count_; ++i)
            claimed_[i].store(false);
        clock_.start();
    }

    size_t count() const { return count_; }
    Job &job(size_t i) { return jobs_[i]; }

    // Pool threads: the encodings in order, each not claimed yet.
    void drive() {
        for (size_t i; (i = next_.fetch_add(1)) < count_;)
            run(i);
    }

    // The saving thread: the encoding's job once it is done (run here when no pool thread started it).
    Job &finished(size_t i) {
        run(i);
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return bool(done_[i]); });
        return jobs_[i];
    }

    // Drops the encodings no thread has started and waits for the running ones.
    void end() {
        ended_ = true;
        for (size_t i = 0; i < count_; ++i)
            if (!claimed_[i].exchange(true)) {
                std::lock_guard lock(mutex_);
                done_[i] = true;
            }
        std::unique_lock lock(mutex_);
        changed_.wait(lock,
                      [&] { return std::all_of(done_.begin(), done_.end(), [](bool d) { return d; }); });
    }

    // After end: the seconds from the start to the last finished encoding, and of the flattening.
    double encodeSeconds() const { return lastFinished_; }
    double flattenSeconds() const { return flattenSeconds_; }
    bool failed() const { return failed_.load(); }

private:
    void run(size_t i) {
        if (claimed_[i].exchange(true)) return;
        if (!ended_.load() && !failed_.load()) encode(jobs_[i]);
        std::lock_guard lock(mutex_);
        done_[i] = true;
        lastFinished_ = double(clock_.nsecsElapsed()) / 1e9;
        changed_.notify_all();
    }

    void encode(Job &job) {
        if (job.layer) {
            job.data = GVDocument::encodeImageDataForFile(job.image, job.type, true);
        } else {
            if (job.flatten) {
                QElapsedTimer clock;
                clock.start();
                job.image = job.flatten();
                flattenSeconds_ = double(clock.nsecsElapsed()) / 1e9;
            }
            // A composite the one-pass flattening could not make is left to the saving thread.
            if (!job.image) return;
            job.data = GVDocument::encodeImageDataForFile(job.image, compositeType_);
            if (!job.data.isEmpty() && job.makeThumbnail) {
                job.thumbnail =
                    GVDocument::encodeImageDataForFile(job.makeThumbnail(job.image), compositeType_);
                if (job.thumbnail.isEmpty()) failed_ = true;
            }
        }
        // The save gives up at the first failure: the encodings after it are not made.
        if (job.data.isEmpty()) failed_ = true;
    }

    std::vector<Job> jobs_;
    const size_t count_;
    std::unique_ptr<std::atomic<bool>[]> claimed_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> ended_{false}, failed_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> done_;
    const QString compositeType_;
    QElapsedTimer clock_;
    double lastFinished_ = 0, flattenSeconds_ = 0;
};

std::shared_ptr<GVDocument::NativeSaveEncodings> GVDocument::startNativeFileEncodings(ns::Error *error) {
    using Job = NativeSaveEncodings::Job;
    std::vector<Job> jobs;
    std::vector<std::shared_ptr<GVBitmapLayer>> rows;
    if (baseGroup_) collectRows(*baseGroup_, &rows);
    // The pixels are taken on this thread, where the layers live, without copying: each image shares
    // its layer's memory, and nothing draws into a layer before the save has ended every encoding.
    for (const std::shared_ptr<GVBitmapLayer> &row : rows)
        jobs.push_back({row, row->savableImageSharingPixels(), row->rowDataType(), {}, {}, {}, {}});

    const bool withComposite =
        !ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("skipSaveComposite"));
    const bool withThumbnail = withComposite && (canvasSize_.width() > 256 || canvasSize_.height() > 256);
    double flatten = 0;
    if (withComposite) {
        Job composite;
        // The one-pass flattening is prepared here and runs on the pool after the rows; the general
        // composite is rendered here, on all cores, before any encoding starts.
        composite.flatten = fusedFlattening();
        if (!composite.flatten) {
            QElapsedTimer clock;
            clock.start();
            composite.image = newCGImage();
            flatten = double(clock.nsecsElapsed()) / 1e9;
            if (!composite.image) {
                GVLog(QStringLiteral("Could not encode the composite image"));
                if (error && error->domain().isEmpty() && error->description().isEmpty())
                    *error = ns::Error(QStringLiteral("Orvia"), 1,
                                       QStringLiteral("Could not encode the composite image"));
                return nullptr;
            }
        }
        if (withThumbnail) {
            const QSize size = thumbnailSizeForCanvas(canvasSize_);
            const QSizeF canvas = canvasSize_;
            composite.makeThumbnail = [this, size, canvas](const cg::ImageRef &image) {
                ci::CIImagePtr scaled = ci::CIImage::imageWithCGImage(image)->imageByApplyingTransform(
                    QTransform::fromScale(size.width() / canvas.width(), size.height() / canvas.height()));
                return createCGImageFromCIImage(scaled, QRectF(0, 0, size.width(), size.height()));
            };
        }
        jobs.push_back(std::move(composite));
    }

    auto encodings = std::make_shared<NativeSaveEncodings>(std::move(jobs), compositeDataType());
    const std::weak_ptr<NativeSaveEncodings> weak = encodings;
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setPendingRowData(encodings->job(i).type, [weak, i] {
            const std::shared_ptr<NativeSaveEncodings> running = weak.lock();
            return running ? std::move(running->finished(i).data) : QByteArray();
        });
    for (size_t d = 0; d < std::min(kEncodingDrivers, encodings->count()); ++d)
        ns::dispatchBackground([encodings] { encodings->drive(); });
    nativeFileTimings_.flatten = flatten;
    return encodings;
}

bool GVDocument::takeEncodedImages(NativeSaveEncodings &encodings, EncodedImages *images, QString *failure) {
    *images = EncodedImages();
    const bool withComposite =
        !ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("skipSaveComposite"));
    if (!withComposite || encodings.count() == 0 || encodings.job(encodings.count() - 1).layer) return true;
    NativeSaveEncodings::Job &composite = encodings.finished(encodings.count() - 1);
    if (!composite.image && !encodings.failed()) {
        // The one-pass flattening failed (memory was short): the general composite, made here.
        composite.image = createCGImageFromCIImage(unflattenedCIImage(), canvasBounds());
        if (composite.image && composite.makeThumbnail)
            composite.thumbnail =
                encodeImageDataForFile(composite.makeThumbnail(composite.image), compositeDataType());
        if (composite.image) composite.data = encodeImageDataForFile(composite.image, compositeDataType());
    }
    if (composite.data.isEmpty()) {
        *failure = QStringLiteral("Could not encode the composite image");
        return false;
    }
    if (composite.makeThumbnail && composite.thumbnail.isEmpty()) {
        *failure = QStringLiteral("Could not encode the thumbnail");
        return false;
    }
    images->composite = composite.data;
    if (composite.makeThumbnail) images->thumbnail = composite.thumbnail;
    return true;
}

void GVDocument::endNativeFileEncodings(NativeSaveEncodings &encodings) {
    encodings.end();
    dropEncodedRowData();
    nativeFileTimings_.encode = encodings.encodeSeconds();
    if (encodings.flattenSeconds() > 0) nativeFileTimings_.flatten = encodings.flattenSeconds();
    // The layers and images are let go here, on the saving thread.
    for (size_t i = 0; i < encodings.count(); ++i)
        encodings.job(i) = NativeSaveEncodings::Job();
}

void GVDocument::dropEncodedRowData() {
    if (!baseGroup_) return;
    for (const std::shared_ptr<GVLayer> &layer : baseGroup_->allLayers())
        for (const std::shared_ptr<GVLayer> &each : {layer, layer->mask()})
            if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(each))
                bitmap->setPendingRowData({}, nullptr);
}

void GVDocument::decodeRowsAhead() {
    decodedRows_.clear();
    if (!storeDb_) return;
    QElapsedTimer clock;
    clock.start();
    struct Row {
        QString id;
        QString type;
        qint64 rowid = 0;
        cg::ImageRef image;
    };
    // A deque: a row keeps its place while more are read, as its decoding may already run.
    std::deque<Row> rows;
    // 8-bit pixels are premultiplied here, in parallel, as the layers keep them: each layer then takes
    // its image without converting it.
    const bool premultiply = bitDepthMode_ == 0;
    // Data decoding to more pixels than its frame (a damaged row) counts too: what is kept stays within
    // the budget.
    std::atomic<double> decodedBytes{0};
    const double budget = GVDocumentMemoryBudget();
    // Each row's data is read where it is decoded, through a read-only connection of its own, so that
    // reading the rows (a copy of every stored byte) runs on all cores as well. A row that cannot be
    // read there is left to its layer, which reads it through the document's connection.
    const QString file = storeDb_->databasePath();
    auto decode = [&decodedBytes, budget, premultiply, file](Row &row) {
        QByteArray data;
        if (auto reader = KLDatabase::databaseWithPath(file);
            reader && reader->openWithFlags(SQLITE_OPEN_READONLY)) {
            data = reader->dataForQuery(QStringLiteral("select data from layers where rowid = ?"), row.rowid);
            reader->close();
        }
        // A PNG row of 8-bit RGBA is premultiplied as the reader unfilters each row, while it is in
        // cache; anything else is decoded as usual and premultiplied below.
        cg::ImageRef image;
        if (io::Raster raster; premultiply && io::PNGCodec::decodePremultipliedRGBA8(data, raster))
            image = io::imageFromRaster(raster);
        if (!image) image = GVBitmapLayer::decodeRowData(data, row.type);
        data = QByteArray();
        if (image && decodedBytes.fetch_add(double(image->bytesPerRow()) * double(image->height())) +
                             double(image->bytesPerRow()) * double(image->height()) >
                         budget)
            image = nullptr;
        if (premultiply && image && !image->isMask() && image->bitsPerComponent() == 8 &&
            image->bitsPerPixel() == 32 && image->alphaInfo() == cg::AlphaInfo::Last && image->colorSpace()) {
            // The freshly decoded pixels belong to this image alone: they are premultiplied where they
            // are, which spares touching another buffer of the layer's size.
            cg::BitmapFormat format = image->format();
            format.bitmapInfo = cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault;
            const auto offset = size_t(image->constData() - image->storage().get());
            if (image->copyPixels(format, const_cast<uint8_t *>(image->constData())))
                if (cg::ImageRef premultiplied =
                        cg::Image::createWithStorage(format, image->storage(), offset))
                    image = premultiplied;
        }
        row.image = image;
    };
    // Each row is read and decoded on the pool as soon as it is listed, while this thread lists the next
    // ones; each decoding is claimed once, by a pool thread or by this one, which afterwards takes those no
    // pool thread has started. The claims live with the pool's tasks, so that a task starting after
    // this function has returned finds its row claimed and touches nothing else.
    struct Decoding {
        std::deque<std::atomic<bool>> claimed;
        size_t finished = 0;
        std::mutex mutex;
        std::condition_variable allDone;
    };
    auto decoding = std::make_shared<Decoding>();
    auto run = [decoding, &decode](std::atomic<bool> *claim, Row *row) {
        if (claim->exchange(true)) return;
        decode(*row);
        std::lock_guard lock(decoding->mutex);
        ++decoding->finished;
        decoding->allDone.notify_all();
    };
    // Rows are decoded ahead only while their frames fit the document's memory budget together; the
    // rest are left to their layers, which refuse a frame beyond what is left of it before decoding.
    const double bytesPerPixel = bitDepthMode_ == 2 ? 16 : bitDepthMode_ == 1 ? 8 : 4;
    double frameBytes = 0;
    // Every row in the order the layers' own reads find them: of several rows with one identifier
    // (a damaged file) only the first is decoded, the one its layer reads.
    QSet<QString> seen;
    auto results = storeDb_->executeQuery(QStringLiteral(
        "select id, uti, data is null, (select value from layer_attributes where layer_attributes.id = "
        "layers.id and name = 'frame' limit 1), rowid from layers"));
    while (results && results->next()) {
        const QString id = results->stringForColumnIndex(0);
        if (seen.contains(id)) continue;
        seen.insert(id);
        const QString type = results->stringForColumnIndex(1);
        if (results->boolForColumnIndex(2)) continue;
        // Only the pixel rows; shape layers and unknown rows keep their data to themselves.
        if (!ns::TypeIdentifier::conformsTo(type, QStringLiteral("public.image"))) continue;
        const QSizeF frame = GVBitmapLayerRectFromString(results->stringForColumnIndex(3)).size();
        const double bytes = std::ceil(frame.width()) * std::ceil(frame.height()) * bytesPerPixel;
        if (!(bytes > 0) || !std::isfinite(bytes) || frameBytes + bytes > GVDocumentMemoryBudget()) continue;
        frameBytes += bytes;
        rows.push_back({id, type, results->longLongIntForColumnIndex(4), nullptr});
        decoding->claimed.emplace_back(false);
        std::atomic<bool> *claim = &decoding->claimed.back();
        Row *row = &rows.back();
        ns::dispatchBackground([run, claim, row] { run(claim, row); });
    }
    if (results) results->close();
    {
        auto claim = decoding->claimed.begin();
        for (Row &row : rows)
            run(&*claim++, &row);
    }
    {
        std::unique_lock lock(decoding->mutex);
        decoding->allDone.wait(lock, [&] { return decoding->finished == rows.size(); });
    }
    for (Row &row : rows)
        if (row.image) decodedRows_[row.id] = row.image;
    nativeFileTimings_.decode = double(clock.nsecsElapsed()) / 1e9;
}

cg::ImageRef GVDocument::takeDecodedRowImage(const QString &layerId) {
    const auto found = decodedRows_.find(layerId);
    if (found == decodedRows_.end()) return nullptr;
    cg::ImageRef image = found->second;
    decodedRows_.erase(found);
    return image;
}
