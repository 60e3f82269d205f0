// The pixel data of the native file, encoded and decoded on the background pool.
//
// Saving encodes every row it will write with pixels, the composite and the thumbnail at once, before
// its transaction begins; the transaction on the saving thread then only binds the bytes. When any
// encoding fails nothing has been written yet and no layer keeps encoded data, so the file stays as it
// was. Opening decodes the pixel rows at once, before the tree is read on the calling thread, and each
// layer takes its image as it reads its row.

#include "database/KLDatabase.h"
#include "database/KLResultSet.h"
#include "document/GVDocument.h"
#include "document/GVNativeFormat.h"
#include "foundation/GVLog.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Dispatch.h"
#include "ns/Error.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct EncodingJob {
    std::shared_ptr<GVBitmapLayer> layer; // none for the composite and the thumbnail
    cg::ImageRef image;
    QString type;
    QByteArray data;
    std::function<cg::ImageRef()> makeImage; // the thumbnail is made on the pool as well
};

// Every bitmap layer and mask whose row the coming save writes with pixels: dirty layers, and masks,
// which the tree's walk writes on every save.
void collectRows(const GVGroupLayer &base, std::vector<EncodingJob> *jobs) {
    auto add = [jobs](const std::shared_ptr<GVLayer> &layer, bool always) {
        auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer);
        if (!bitmap || !(always || bitmap->dirty()) || !bitmap->writesRowPixels()) return;
        jobs->push_back({bitmap, nullptr, bitmap->rowDataType(), {}, {}});
    };
    for (const std::shared_ptr<GVLayer> &layer : base.allLayers()) {
        if (!layer->isGroup()) add(layer, false);
        if (layer->mask()) add(layer->mask(), true);
    }
}

} // namespace

bool GVDocument::encodeNativeFileData(EncodedImages *images, ns::Error *error) {
    auto failure = [error](const QString &message) {
        GVLog(message);
        if (error && error->domain().isEmpty() && error->description().isEmpty())
            *error = ns::Error(QStringLiteral("Orvia"), 1, message);
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    *images = EncodedImages();

    std::vector<EncodingJob> jobs;
    const bool withComposite =
        !ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("skipSaveComposite"));
    const bool withThumbnail = withComposite && (canvasSize_.width() > 256 || canvasSize_.height() > 256);
    if (withComposite) {
        // Flattening composites on all cores by itself; the thumbnail and the encodings then share the pool.
        const cg::ImageRef composite = newCGImage();
        if (!composite) return failure(QStringLiteral("Could not encode the composite image"));
        jobs.push_back({nullptr, composite, QString(), {}, {}});
        if (withThumbnail) {
            const QSize size = thumbnailSizeForCanvas(canvasSize_);
            ci::CIImagePtr image = ci::CIImage::imageWithCGImage(composite);
            image = image->imageByApplyingTransform(QTransform::fromScale(
                size.width() / canvasSize_.width(), size.height() / canvasSize_.height()));
            jobs.push_back({nullptr, nullptr, QString(), {}, [this, image, size] {
                                return createCGImageFromCIImage(image,
                                                                QRectF(0, 0, size.width(), size.height()));
                            }});
        }
    }
    nativeFileTimings_.flatten = double(clock.nsecsElapsed()) / 1e9;
    clock.restart();

    const size_t firstRow = jobs.size();
    if (baseGroup_) collectRows(*baseGroup_, &jobs);
    const QString compositeType = compositeDataType();
    std::atomic<bool> failed{false};
    auto encode = [&](size_t i) {
        EncodingJob &job = jobs[i];
        if (job.makeImage && !failed.load()) job.image = job.makeImage();
        if (failed.load() || !job.image) {
            failed = true;
            return;
        }
        job.data = encodeImageDataForFile(job.image, job.layer ? job.type : compositeType);
        if (job.data.isEmpty()) failed = true;
    };
    // Each encoding is claimed once, by a pool thread or by this one. The composite and the thumbnail
    // go to the pool at once, each layer's as soon as this thread has taken its pixels, so that the
    // encodings do not wait for every layer's pixels to be taken first. Then this thread takes the
    // encodings no pool thread has started, so the save never waits for a busy pool to begin.
    const size_t count = jobs.size();
    struct Progress {
        explicit Progress(size_t count) : claimed(count) {}
        std::vector<std::atomic<bool>> claimed;
        size_t finished = 0;
        std::mutex mutex;
        std::condition_variable allDone;
    };
    auto progress = std::make_shared<Progress>(count);
    auto run = [progress, count, &encode](size_t i) {
        // Every encoding is claimed before the save goes on, so a pool thread starting later finds
        // its encoding claimed and never touches the save's state.
        if (progress->claimed[i].exchange(true)) return;
        encode(i);
        std::lock_guard lock(progress->mutex);
        if (++progress->finished == count) progress->allDone.notify_all();
    };
    auto handToPool = [run](size_t i) { ns::dispatchBackground([run, i] { run(i); }); };
    for (size_t i = 0; i < firstRow; ++i)
        handToPool(i);
    // The pixels are taken on this thread, where the layers live, without copying: each image shares
    // its layer's memory, and nothing draws into a layer before this thread has waited below for
    // every encoding to finish.
    for (size_t i = firstRow; i < count; ++i) {
        jobs[i].image = jobs[i].layer->savableImageSharingPixels();
        handToPool(i);
    }
    for (size_t i = 0; i < count; ++i)
        run(i);
    {
        std::unique_lock lock(progress->mutex);
        progress->allDone.wait(lock, [&] { return progress->finished == count; });
    }
    nativeFileTimings_.encode = double(clock.nsecsElapsed()) / 1e9;

    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].data.isEmpty()) continue;
        if (i == 0 && withComposite) return failure(QStringLiteral("Could not encode the composite image"));
        if (i == 1 && withThumbnail) return failure(QStringLiteral("Could not encode the thumbnail"));
        return failure(
            QStringLiteral("Could not encode the pixels of layer %1").arg(jobs[i].layer->layerId()));
    }
    if (withComposite) images->composite = jobs[0].data;
    if (withThumbnail) images->thumbnail = jobs[1].data;
    for (size_t i = firstRow; i < jobs.size(); ++i)
        jobs[i].layer->setEncodedRowData(jobs[i].type, jobs[i].data);
    return true;
}

void GVDocument::dropEncodedRowData() {
    if (!baseGroup_) return;
    for (const std::shared_ptr<GVLayer> &layer : baseGroup_->allLayers())
        for (const std::shared_ptr<GVLayer> &each : {layer, layer->mask()})
            if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(each))
                bitmap->setEncodedRowData({}, {});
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
        cg::ImageRef image = GVBitmapLayer::decodeRowData(data, row.type);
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
