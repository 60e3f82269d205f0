#pragma once

#include "brushes/KLBrushDab.h"
#include "cg/Color.h"
#include "cg/Image.h"
#include "layers/GVIOSurface.h"
#include "layers/GVImageAccumulator.h"
#include "ns/Error.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ns {
class SerialQueue;
}

// The dab record the kernels read, 40 bytes, little-endian, no gaps: y is top-down (surface height
// minus the dab's y), the angle is negated into sine and cosine, the source offset's y is negated.
struct KLMetalBrushDabRecord {
    float x;
    float y;
    float width;
    float height;
    float sine;
    float cosine;
    float opacity;
    uint32_t reserved;
    float offsetX;
    float offsetY;
};
static_assert(sizeof(KLMetalBrushDabRecord) == 40);
static_assert(offsetof(KLMetalBrushDabRecord, x) == 0 && offsetof(KLMetalBrushDabRecord, y) == 4 &&
              offsetof(KLMetalBrushDabRecord, width) == 8 && offsetof(KLMetalBrushDabRecord, height) == 12 &&
              offsetof(KLMetalBrushDabRecord, sine) == 16 && offsetof(KLMetalBrushDabRecord, cosine) == 20 &&
              offsetof(KLMetalBrushDabRecord, opacity) == 24 &&
              offsetof(KLMetalBrushDabRecord, reserved) == 28 &&
              offsetof(KLMetalBrushDabRecord, offsetX) == 32 &&
              offsetof(KLMetalBrushDabRecord, offsetY) == 36);

// The parameter block of one pass, 48 bytes, little-endian.
struct KLMetalBrushParams {
    uint32_t originX;
    uint32_t originY;
    uint32_t dabCount;
    uint32_t isFloat;
    float color[4];
    uint32_t range;
    float exposure;
    uint32_t protectsTones;
    uint32_t hasSelectionMask;
};
static_assert(sizeof(KLMetalBrushParams) == 48);
static_assert(offsetof(KLMetalBrushParams, originX) == 0 && offsetof(KLMetalBrushParams, originY) == 4 &&
              offsetof(KLMetalBrushParams, dabCount) == 8 && offsetof(KLMetalBrushParams, isFloat) == 12 &&
              offsetof(KLMetalBrushParams, color) == 16 && offsetof(KLMetalBrushParams, range) == 32 &&
              offsetof(KLMetalBrushParams, exposure) == 36 &&
              offsetof(KLMetalBrushParams, protectsTones) == 40 &&
              offsetof(KLMetalBrushParams, hasSelectionMask) == 44);

// The kernel that paints colour batches of a blend mode; "KLMetalBrushNormalBlendKernel" for 0, 502,
// 503 and every number without a kernel of its own.
QString KLMetalBrushKernelNameForBlendMode(int mode);

// The compute device the dabbers run on: the process's one CPU device (every core). An object, so
// that masks uploaded for one device can be told from another's.
class KLBrushComputeDevice {
public:
    static std::shared_ptr<KLBrushComputeDevice> systemDefaultDevice();
    QString name() const { return QStringLiteral("CPU"); }
};
using KLBrushComputeDevicePtr = std::shared_ptr<KLBrushComputeDevice>;

// A one-channel 8-bit "texture": the brush or selection mask as the kernels read it (rows top-down).
struct KLBrushTexture {
    KLBrushComputeDevicePtr device;
    size_t width = 0;
    size_t height = 0;
    std::vector<uint8_t> bytes;
    // For a brush mask: each row's first texel above zero and the texel after its last one (equal
    // for a row of zeros), so passes skip the pixels a dab's corners leave untouched. Empty when
    // not measured.
    std::vector<int> rowFirst, rowEnd;
};
using KLBrushTexturePtr = std::shared_ptr<const KLBrushTexture>;

// The serial queue a document's dab passes run on, made on first use for that document and kept
// while the document lives.
std::shared_ptr<ns::SerialQueue> KLBrushCommandQueueForDocument(const std::shared_ptr<void> &document);

// The dabber: stamps the brush mask at each dab into the pixels of a destination, a pixel buffer
// (GVImageAccumulator, written in place under its write lock) or a bare surface (GVIOSurface). The
// worker opens a batch (a colour in a blend mode, smudge, dodge or burn), adds the dabs of one input
// event, flushes (the canvas then redraws the returned rectangle) and, at the end of the stroke,
// flushes once more and waits.
//
// The passes run on the CPU: a pass copies its region of the destination to the source copy and runs
// its kernel in row bands over all cores; the blend arithmetic is the blend-mode table's, applied with
// each dab's coverage (the brush mask sampled bilinearly through the dab's rotation and size, times
// the opacity, times the selection byte). Rectangles of the dabber are in top-down texture pixels.
//
// Accepted destinations: 'BGRA', 'RGBA' (8-bit), 'RGhA' (half float) and 'RGfA' (float), premultiplied,
// rows top-down. Errors are in "KLMetalBrushDabberErrorDomain". A dabber is used from one thread at a
// time; each flush returns once its pass has written the destination, except flushWithoutWaiting,
// whose pass runs on the queue while the caller goes on.
class KLMetalBrushDabber {
public:
    static const QString ErrorDomain; // "KLMetalBrushDabberErrorDomain"
    enum ErrorCode {
        NoSurfaceOrUnsupportedFormat = 1,
        LibraryUnavailable = 2,
        KernelUnavailable = 3,
        TextureUnavailable = 4,
        MaskUnavailable = 5,
    };

    // A ready dabber, or nullptr after logging "KLMetalBrushDabber: %@" (and filling the error).
    static std::unique_ptr<KLMetalBrushDabber> create(const KLBrushComputeDevicePtr &device,
                                                      const std::shared_ptr<ns::SerialQueue> &queue,
                                                      const GVImageAccumulator::Ptr &destination,
                                                      ns::Error *error = nullptr);
    static std::unique_ptr<KLMetalBrushDabber> create(const KLBrushComputeDevicePtr &device,
                                                      const std::shared_ptr<ns::SerialQueue> &queue,
                                                      const GVIOSurfaceRef &surface,
                                                      ns::Error *error = nullptr);
    virtual ~KLMetalBrushDabber();

    // Binds another destination; empties the queue.
    virtual bool updateSurface(const GVIOSurfaceRef &surface, ns::Error *error = nullptr);
    virtual bool updateAccumulator(const GVImageAccumulator::Ptr &accumulator, ns::Error *error = nullptr);

    // ---- selection ----
    // A selection texture made earlier on the same device (cached per layer between strokes).
    virtual void setUploadedSelectionMaskTexture(const KLBrushTexturePtr &texture);
    // The selection as an image of the destination's pixel size (coverage by the image's grey or
    // alpha); nothing drops the restriction.
    virtual void setSelectionMask(const cg::ImageRef &image);
    KLBrushTexturePtr selectionMaskTexture() const { return selectionMaskTexture_; }
    KLBrushComputeDevicePtr device() const { return device_; }

    virtual void setBlendMode(int mode) { blendMode_ = mode; }
    int blendMode() const { return blendMode_; }

    // ---- batches: each forgets the queued dabs ----
    // A colour batch; no colour (or fewer than three components) paints opaque black.
    virtual bool beginBatchWithMask(const cg::ImageRef &mask, const cg::Color *color,
                                    ns::Error *error = nullptr);
    virtual bool beginSmudgeBatchWithMask(const cg::ImageRef &mask, ns::Error *error = nullptr);
    virtual bool beginDodgeBatchWithMask(const cg::ImageRef &mask, double exposure, unsigned range,
                                         bool protectsTones = true, ns::Error *error = nullptr);
    virtual bool beginBurnBatchWithMask(const cg::ImageRef &mask, double exposure, unsigned range,
                                        bool protectsTones = true, ns::Error *error = nullptr);

    // ---- dabs ----
    virtual void addDab(const KLBrushDab &dab, QPointF sourceOffset);
    void addDab(const KLBrushDab &dab) { addDab(dab, QPointF()); }
    void addDabAtPoint(QPointF point, QSizeF size, double angle, double opacity) {
        addDab(KLBrushDab{point, size, angle, opacity});
    }
    void addSmudgeDabAtPoint(QPointF point, QSizeF size, double angle, double opacity, QPointF sourceOffset) {
        addDab(KLBrushDab{point, size, angle, opacity}, sourceOffset);
    }
    virtual void addDodgeDabAtPoint(QPointF point, QSizeF size, double angle, double opacity) {
        addDabAtPoint(point, size, angle, opacity);
    }
    virtual void addBurnDabAtPoint(QPointF point, QSizeF size, double angle, double opacity) {
        addDabAtPoint(point, size, angle, opacity);
    }

    // ---- drawing ----
    // Draws the queued dabs, after the passes flushWithoutWaiting left on the queue; the rectangle
    // they may have changed (texture pixels), or the zero rectangle. A pass that cannot get its
    // memory keeps its dabs queued for the next flush.
    virtual QRectF flush();
    // The same, and a pass that still cannot run drops its dabs with a log line.
    virtual QRectF flushAndWait();
    // Queues the dabs' pass behind the passes queued before it and returns at once with the rectangle
    // it may change: the pass runs on the dabber's queue while the caller goes on (to its next input
    // event). Queued passes run in order, each as flush() runs it, so the pixels are those of flushing
    // each in turn; passes that pile up run together, their rows shared out over the cores. Until
    // waitForQueuedPasses(), flush() or flushAndWait() returns, nothing else may read or write the
    // destination. A smudge pass, whose dabs read pixels of other rows, and a dabber without a queue
    // run the pass at once, as flush().
    virtual QRectF flushWithoutWaiting();
    // Returns once every queued pass has written the destination (on the calling thread for the
    // passes the queue has not begun).
    virtual void waitForQueuedPasses();
    // How many passes ran on the queue behind their caller so far.
    quint64 passesRunBehindCaller() const;
    virtual void resetBatch();
    virtual quint64 pendingDabCount() const { return pendingDabCount_; }
    virtual QRectF pendingDirtyRect() const { return pendingDirtyRect_; }
    const std::vector<KLMetalBrushDabRecord> &pendingDabs() const { return pendingDabs_; }
    // Whether the rectangles a flush answers are top-down surface pixels (this dabber) or the
    // destination's own y-up pixels (the graphics-layer dabber).
    virtual bool rectanglesAreTopDown() const { return true; }

    // ---- what tests and benchmarks read ----
    uint32_t destinationPixelFormat() const { return pixelFormat_; }
    size_t surfaceWidth() const { return width_; }
    size_t surfaceHeight() const { return height_; }
    bool isSmudging() const { return smudging_; }
    bool isDodging() const { return dodging_; }
    bool isBurning() const { return burning_; }
    double dodgeExposure() const { return dodgeExposure_; }
    unsigned dodgeRange() const { return dodgeRange_; }
    double burnExposure() const { return burnExposure_; }
    unsigned burnRange() const { return burnRange_; }
    const float *color() const { return color_; }
    // How many times a brush mask was uploaded (an identical image object is uploaded once).
    int maskUploadCount() const { return maskUploadCount_; }
    // The kernel a flush would run now.
    QString currentKernelName() const;
    // Test hook: the next pass fails to get its memory this many times.
    void failNextPassAllocations(int count) { failAllocations_ = count; }

    struct Pipeline;
    struct Pass;
    struct PassQueue;

protected:
    KLMetalBrushDabber() = default;

private:
    bool init(const KLBrushComputeDevicePtr &device, const std::shared_ptr<ns::SerialQueue> &queue,
              ns::Error *error);
    bool bindDestination(const GVImageAccumulator::Ptr &accumulator, const GVIOSurfaceRef &surface,
                         uint32_t format, size_t width, size_t height, ns::Error *error);
    bool prepareBatch(const cg::ImageRef &mask, ns::Error *error);
    bool uploadMask(const cg::ImageRef &image, bool clip, KLBrushTexturePtr *texture, ns::Error *error);
    std::shared_ptr<const Pipeline> pipelineStateForKernelName(const QString &name, ns::Error *error);
    QRectF flushWithWait(bool wait, bool defer = false);
    // The pass of the queued dabs (copies of the records, their bounds and what the batch paints
    // with); false, the dabs kept, when there is no memory for it.
    bool makePass(const std::shared_ptr<const Pipeline> &pipeline, const QRect &region, Pass &pass);
    // On the queue's turn on the calling thread: the queued passes and then `current` (when given);
    // false when they could not be drawn (kept for the next flush, or dropped with a log line when
    // `last`).
    bool runQueuedPasses(Pass *current, bool last);
    // On the queue: the queued passes until none is left.
    void runWaitingPasses();
    // Runs the block with the destination's rows under its write lock; false when it cannot.
    bool withDestination(const std::function<void(uint8_t *data, size_t rowBytes)> &block);
    bool runColorPasses(const std::vector<Pass> &passes);
    bool runSmudgePass(const QRect &region);

    KLBrushComputeDevicePtr device_;
    std::shared_ptr<ns::SerialQueue> queue_;
    std::shared_ptr<PassQueue> passQueue_;
    GVImageAccumulator::Ptr accumulator_;
    GVIOSurfaceRef surface_;
    uint32_t pixelFormat_ = 0;
    size_t width_ = 0, height_ = 0;
    size_t bytesPerPixel_ = 0;
    bool isFloat_ = false;
    KLBrushTexturePtr maskTexture_;
    cg::ImageRef cachedMask_;
    KLBrushTexturePtr selectionMaskTexture_;
    cg::ImageRef cachedSelectionMask_;
    std::map<QString, std::shared_ptr<const Pipeline>> pipelineStates_;
    std::vector<KLMetalBrushDabRecord> pendingDabs_;
    quint64 pendingDabCount_ = 0;
    QRectF pendingDirtyRect_;
    int blendMode_ = 0;
    float color_[4] = {0, 0, 0, 1};
    bool smudging_ = false, dodging_ = false, burning_ = false;
    double dodgeExposure_ = 0, burnExposure_ = 0;
    unsigned dodgeRange_ = 0, burnRange_ = 0;
    bool dodgeProtectsTones_ = false, burnProtectsTones_ = false;
    int maskUploadCount_ = 0;
    int failAllocations_ = 0;
    bool lastFlushFailed_ = false;
};
