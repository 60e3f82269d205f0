#pragma once

#include "cg/Image.h"
#include "ns/Dispatch.h"
#include "ns/NotificationCenter.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <mutex>

class GVDocument;
namespace ci {
class CIImage;
}

// Posted by a document at every tick of its undo timer; the document is the object.
extern const QString GVImageWriteToDatabaseNotification;

// An undo snapshot of pixels: the image of a rectangle of a layer before a change. A snapshot made
// from pixels leaves memory at the first tick of its document's undo timer: its bytes are written,
// raw, into a file of the document's undo package on the document's undo-writing queue, and the
// in-memory image is dropped on the main thread once the file is complete. CGImage() reads the file
// back when an undo or redo needs the pixels; a reloaded snapshot stays in memory.
//
// A file that cannot be read back is reported to the document, which logs it and clears its undo
// history: an undo step without its pixels must not be applied as if it had them.
//
// Snapshots are used on the main thread.
class GVImage : public std::enable_shared_from_this<GVImage> {
public:
    ~GVImage();
    GVImage(const GVImage &) = delete;
    GVImage &operator=(const GVImage &) = delete;

    // A snapshot holding `image`, writing into the document's undo package (created on first use).
    static std::shared_ptr<GVImage> imageWithCGImage(const cg::ImageRef &image,
                                                     const std::shared_ptr<GVDocument> &document);
    static std::shared_ptr<GVImage> imageWithCGImage(const cg::ImageRef &image,
                                                     const std::shared_ptr<GVDocument> &document,
                                                     const QRectF &frame);
    // A snapshot of a Core Image recipe; never written to disk. Its frame is the image's extent.
    static std::shared_ptr<GVImage> imageWithCIImage(const std::shared_ptr<const ci::CIImage> &image,
                                                     const std::shared_ptr<GVDocument> &document);

    // The pixels, read back from the undo package when spilled; none when the file cannot be read.
    cg::ImageRef CGImage();
    void setCGImage(const cg::ImageRef &image);
    // The recipe when made from one; else an image of CGImage() moved by the frame's origin.
    std::shared_ptr<const ci::CIImage> CIImage();
    // (0, 0, width, height) of the in-memory image; empty while spilled.
    QRectF bounds() const;
    // True while the pixels are in memory (for diagnostics and the memory figures of benchmarks).
    bool hasImageInMemory() const { return cgImage_ != nullptr; }

    // The spill step, run at each undo-timer tick of the document.
    void writeToDatabaseNotification();

    QRectF frame() const;
    void setFrame(const QRectF &frame);
    QPointF drawDelta() const;
    void setDrawDelta(QPointF delta);
    QString undoId() const;
    void setUndoId(const QString &undoId);
    QString undoBundlePath() const;
    void setUndoBundlePath(const QString &path);
    bool createdWithCIImage() const { return createdWithCIImage_; }
    void setCreatedWithCIImage(bool flag) { createdWithCIImage_ = flag; }
    void setDocumentUndoWriteQueue(std::shared_ptr<ns::SerialQueue> queue) {
        documentUndoWriteQueue_ = std::move(queue);
    }
    // The file of a spilled snapshot ("<undoId>.undoimg" in the package); empty before.
    QString filePath() const;

private:
    GVImage() = default;
    static std::shared_ptr<GVImage> make(const std::shared_ptr<GVDocument> &document);

    // What is needed to read a spilled file back: it has no header of its own.
    struct Recorded {
        cg::BitmapFormat format;
        bool isMask = false;
        std::vector<double> decode;
        bool shouldInterpolate = true;
        cg::RenderingIntent intent = cg::RenderingIntent::Default;
    };

    cg::ImageRef cgImage_;
    std::shared_ptr<const ci::CIImage> ciImage_;
    bool createdWithCIImage_ = false;
    std::shared_ptr<ns::SerialQueue> documentUndoWriteQueue_;
    std::weak_ptr<GVDocument> document_;
    ns::ObserverToken observer_;
    std::shared_ptr<Recorded> recorded_;

    mutable std::mutex mutex_; // guards the fields below (read from the writing queue too)
    QString undoId_;
    QString undoBundlePath_;
    QPointF drawDelta_;
    QRectF frame_;
};
