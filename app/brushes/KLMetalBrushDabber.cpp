// The dabber's queue, its mask uploads and its passes. A colour pass converts each row of its region
// that a dab covers to premultiplied floats, lays every queued dab on it in order with the kernel of
// the batch, and writes it back; rows are shared out in bands over the cores. A row is read and
// written by its band alone, so it is its own source: only the smudge pass, whose dabs read pixels
// other rows hold, copies its region first.

#include "brushes/KLMetalBrushDabber.h"

#include "brushes/KLBrushPixels.h"
#include "brushes/KLMetalBrushRows.h"
#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "filters/GVBlendMode.h"
#include "filters/GVKernelLibrary.h"
#include "layers/GVIOSurfaceHelpers.h"
#include "ns/Dispatch.h"
#include "ns/Log.h"

#include <QFloat16>
#include <QHash>
#include <QRect>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

const QString KLMetalBrushDabber::ErrorDomain = QStringLiteral("KLMetalBrushDabberErrorDomain");

namespace {

constexpr uint32_t kBGRA = GVFourCC("BGRA");
constexpr uint32_t kRGBA = GVFourCC("RGBA");
constexpr uint32_t kRGhA = GVFourCC("RGhA");
constexpr uint32_t kRGfA = GVFourCC("RGfA");
constexpr int kRowsPerBand = 24;
// About the pixels one band of a colour pass paints (dab pixels). One event's pass of one or two
// large dabs stays on the calling thread, whose caches hold the rows the previous dab painted: a
// second thread started for it costs more processor time than it saves (measured on the bench's
// 300 px stroke: one band 0.40–0.45 s, bands of 64 K pixels 0.45–0.51 s, of 16 K 0.97 s). Larger
// batches spread over the cores.
constexpr double kPixelsPerBand = 262144;

const QString kNormalKernel = QStringLiteral("KLMetalBrushNormalBlendKernel");
const QString kSmudgeKernel = QStringLiteral("KLMetalBrushSmudgeKernel");
const QString kDodgeKernel = QStringLiteral("KLMetalBrushDodgeKernel");
const QString kBurnKernel = QStringLiteral("KLMetalBrushBurnKernel");

bool fail(ns::Error *error, int code, const QString &description) {
    if (error) *error = ns::Error(KLMetalBrushDabber::ErrorDomain, code, description);
    return false;
}

// A pass that could not run at the last flush of a stroke drops its dabs with this line.
void logDroppedPass() {
    ns::log(QStringLiteral("KLMetalBrushDabber: %1")
                .arg(QStringLiteral("Unable to create Metal source copy texture.")));
}

QString fourCCString(uint32_t code) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += QChar(char((code >> shift) & 0xFF));
    return text;
}

size_t bytesPerPixelOf(uint32_t format) {
    switch (format) {
    case kBGRA:
    case kRGBA:
        return 4;
    case kRGhA:
        return 8;
    case kRGfA:
        return 16;
    default:
        return 0;
    }
}

// The smallest whole-pixel rectangle holding r, clipped to (0, 0, width, height); empty when nothing
// is left.
QRect integralClipped(const QRectF &r, size_t width, size_t height) {
    if (r.isEmpty()) return {};
    const int left = int(std::max(0.0, std::floor(r.left())));
    const int top = int(std::max(0.0, std::floor(r.top())));
    const int right = int(std::min(double(width), std::ceil(r.right())));
    const int bottom = int(std::min(double(height), std::ceil(r.bottom())));
    if (right <= left || bottom <= top) return {};
    return QRect(left, top, right - left, bottom - top);
}

QRectF dabBounds(const KLMetalBrushDabRecord &r, double angle) {
    if (std::fabs(angle) < 0.0001)
        return QRectF(r.x - r.width / 2.0, r.y - r.height / 2.0, r.width, r.height);
    const double side = double(std::hypot(r.width, r.height));
    return QRectF(r.x - side / 2, r.y - side / 2, side, side);
}

// The record's bounds as the smudge pass sees them (no angle kept: from sine and cosine).
QRectF recordBounds(const KLMetalBrushDabRecord &r) {
    if (std::fabs(r.sine) < 0.0001f && std::fabs(r.cosine - 1) < 0.0001f)
        return QRectF(r.x - r.width / 2.0, r.y - r.height / 2.0, r.width, r.height);
    const double side = double(std::hypot(r.width, r.height));
    return QRectF(r.x - side / 2, r.y - side / 2, side, side);
}

// Bilinear sample of an 8-bit mask at texel coordinates (texel centres at whole numbers + 0.5),
// zero outside.
float sampleMask(const KLBrushTexture &mask, double mx, double my) {
    const double fx = mx - 0.5, fy = my - 0.5;
    const double x0f = std::floor(fx), y0f = std::floor(fy);
    const int x0 = int(x0f), y0 = int(y0f);
    const float ax = float(fx - x0f), ay = float(fy - y0f);
    const int w = int(mask.width), h = int(mask.height);
    auto at = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
        return mask.bytes[size_t(y) * mask.width + size_t(x)];
    };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * ax;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * ax;
    return (top + (bottom - top) * ay) * (1.0f / 255);
}

// Values the coverage buffers hold past a span's end (the vector loops read whole vectors).
constexpr size_t kCoveragePadding = 64;

// Narrows the span [x0, x1) of an unturned dab at texture row y to the pixels whose samples can reach
// a texel above zero of the two mask rows they mix (the rest have no coverage); false when none can.
bool narrowDabSpan(const KLMetalBrushDabRecord &r, const KLBrushTexture &mask, int y, int &x0, int &x1) {
    if (!(r.sine == 0 && r.cosine == 1) || mask.rowFirst.size() != mask.height) return true;
    const double mw = double(mask.width), mh = double(mask.height);
    const double fy = ((y + 0.5 - r.y) / r.height + 0.5) * mh - 0.5;
    const double y0f = std::floor(fy);
    if (!(y0f >= -1) || !(y0f < mh)) return false;
    const int my0 = int(y0f);
    int first = int(mask.width), end = 0;
    for (int m : {my0, my0 + 1})
        if (m >= 0 && m < int(mask.height) && mask.rowFirst[size_t(m)] < mask.rowEnd[size_t(m)]) {
            first = std::min(first, mask.rowFirst[size_t(m)]);
            end = std::max(end, mask.rowEnd[size_t(m)]);
        }
    if (first >= end) return false;
    // A pixel samples at fx = fx0 + (x - x0)·step and reads texels floor(fx) and floor(fx) + 1: it
    // can be covered only while fx lies in (first − 1, end). One pixel of margin on each side.
    const double step = mw / r.width;
    const double fx0 = (x0 + 0.5 - r.x) / r.width * mw + mw / 2 - 0.5;
    const double from = std::floor((first - 1 - fx0) / step) - 1;
    const double to = std::ceil((end - fx0) / step) + 1;
    const int a = from > 0 ? x0 + int(std::min(from, double(x1 - x0))) : x0;
    const int b = to < double(x1 - x0) ? x0 + std::max(0, int(to)) : x1;
    if (b <= a) return false;
    x0 = a;
    x1 = b;
    return true;
}

// The coverage of one dab over a row's span [x0, x1) at texture row y, one value a pixel in k (which
// holds kCoveragePadding values more than the span); false when the whole span is uncovered.
// `maskRow` is scratch for the unturned case, whose two mask rows are mixed once for the span and
// then sampled along it on the processor's vectors.
bool dabCoverage(const KLMetalBrushDabRecord &r, const KLBrushTexture &mask, const KLBrushTexture *selection,
                 int x0, int x1, int y, std::vector<float> &maskRow, float *k) {
    const double dy = y + 0.5 - r.y;
    const double mw = double(mask.width), mh = double(mask.height);
    const int w = int(mask.width), h = int(mask.height);
    const size_t n = size_t(x1 - x0);
    const uint8_t *selectionRow =
        selection ? selection->bytes.data() + size_t(y) * selection->width + size_t(x0) : nullptr;
    if (r.sine == 0 && r.cosine == 1) {
        const double fy = (dy / r.height + 0.5) * mh - 0.5;
        const double y0f = std::floor(fy);
        if (!(y0f >= -1) || !(y0f < mh)) return false;
        const int my0 = int(y0f);
        const float ay = float(fy - y0f);
        const uint8_t *top = my0 >= 0 ? mask.bytes.data() + size_t(my0) * mask.width : nullptr;
        const uint8_t *bottom = my0 + 1 < h ? mask.bytes.data() + size_t(my0 + 1) * mask.width : nullptr;
        maskRow.resize(size_t(w) + 2);
        maskRow[0] = maskRow[size_t(w) + 1] = 0;
        float *inner = maskRow.data() + 1;
        if (top && bottom) {
            KLBrushMaskRowsLerp(top, bottom, ay, inner, size_t(w));
        } else if (top) {
            for (int i = 0; i < w; ++i)
                inner[i] = float(top[i]) * (1 - ay);
        } else {
            for (int i = 0; i < w; ++i)
                inner[i] = float(bottom[i]) * ay;
        }
        const double fx = (x0 + 0.5 - r.x) / r.width * mw + mw / 2 - 0.5;
        return KLBrushCoverageRow(maskRow.data(), w, fx, mw / r.width, r.opacity * (1.0f / 255), selectionRow,
                                  k, n) > 0;
    }
    bool any = false;
    for (int x = x0; x < x1; ++x) {
        const double dx = x + 0.5 - r.x;
        const double u = (r.cosine * dx + r.sine * dy) / r.width + 0.5;
        const double v = (-r.sine * dx + r.cosine * dy) / r.height + 0.5;
        float c = 0;
        if (u > -0.5 / mw && v > -0.5 / mh && u < 1 + 0.5 / mw && v < 1 + 0.5 / mh)
            c = sampleMask(mask, u * mw, v * mh) * r.opacity;
        if (selectionRow && c > 0) c *= selectionRow[x - x0] * (1.0f / 255);
        any = any || c > 0;
        k[x - x0] = c;
    }
    return any;
}

// Reads the previous pixels of a pixel's source from the source copy (region coordinates), bilinear;
// false when the source point lies outside the surface.
bool sampleSource(const std::vector<float> &copy, const QRect &region, size_t width, size_t height, double sx,
                  double sy, float *out) {
    if (sx < 0 || sy < 0 || sx > double(width) || sy > double(height)) return false;
    const double fx = std::clamp(sx - 0.5, double(region.left()), double(region.right()));
    const double fy = std::clamp(sy - 0.5, double(region.top()), double(region.bottom()));
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const int x1 = std::min(x0 + 1, region.right()), y1 = std::min(y0 + 1, region.bottom());
    const float ax = float(fx - x0), ay = float(fy - y0);
    auto px = [&](int x, int y) {
        return copy.data() +
               4 * (size_t(y - region.top()) * size_t(region.width()) + size_t(x - region.left()));
    };
    const float *a = px(x0, y0), *b = px(x1, y0), *c = px(x0, y1), *d = px(x1, y1);
    for (int i = 0; i < 4; ++i) {
        const float top = a[i] + (b[i] - a[i]) * ax;
        const float bottom = c[i] + (d[i] - c[i]) * ax;
        out[i] = top + (bottom - top) * ay;
    }
    return true;
}

std::mutex queuesMutex;

} // namespace

// ---- names, device and queues ----

QString KLMetalBrushKernelNameForBlendMode(int mode) {
    static const QHash<int, QString> names = {
        {1, "Multiply"},
        {2, "Screen"},
        {3, "Overlay"},
        {4, "Darken"},
        {5, "Lighten"},
        {6, "ColorDodge"},
        {7, "ColorBurn"},
        {8, "SoftLight"},
        {9, "HardLight"},
        {10, "Difference"},
        {11, "Exclusion"},
        {12, "Hue"},
        {13, "Saturation"},
        {14, "Color"},
        {15, "Luminosity"},
        {16, "Clear"},
        {17, "Copy"},
        {18, "SourceIn"},
        {19, "SourceOut"},
        {20, "SourceAtop"},
        {21, "DestinationOver"},
        {22, "DestinationIn"},
        {23, "DestinationOut"},
        {24, "DestinationAtop"},
        {25, "XOR"},
        {26, "PlusDarker"},
        {27, "PlusLighter"},
        {501, "Divide"},
        {504, "LighterColor"},
        {505, "DarkerColor"},
        {506, "Subtract"},
        {507, "HardMix"},
        {508, "Mask"},
        {509, "PinLight"},
        {510, "VividLight"},
        {511, "LinearLight"},
        {512, "CopyOpaqueOnly"},
    };
    const auto it = names.constFind(mode);
    if (it == names.constEnd()) return kNormalKernel;
    return QStringLiteral("KLMetalBrush%1BlendKernel").arg(it.value());
}

std::shared_ptr<KLBrushComputeDevice> KLBrushComputeDevice::systemDefaultDevice() {
    static const auto device = std::make_shared<KLBrushComputeDevice>();
    return device;
}

std::shared_ptr<ns::SerialQueue> KLBrushCommandQueueForDocument(const std::shared_ptr<void> &document) {
    static std::vector<std::pair<std::weak_ptr<void>, std::shared_ptr<ns::SerialQueue>>> queues;
    std::lock_guard lock(queuesMutex);
    std::erase_if(queues, [](const auto &entry) { return entry.first.expired(); });
    for (const auto &[owner, queue] : queues)
        if (owner.lock() == document) return queue;
    auto queue = std::make_shared<ns::SerialQueue>(QStringLiteral("com.kestrelloom.Orvia.BrushQueue"));
    if (document) queues.emplace_back(document, queue);
    return queue;
}

// ---- kernels ----

// A kernel of the table: what a pass runs for the batch.
struct KLMetalBrushDabber::Pipeline {
    enum class Kind { Normal, Erase, Blend, Tone, Smudge };
    QString name;
    Kind kind = Kind::Normal;
    // Blend: the mode's row function (source, destination, out, count).
    ci::CIBlendKernel::Function blend;
    // Tone: the dodge or burn kernels of the three ranges.
    GVKernelRef tone[3];
};

std::shared_ptr<const KLMetalBrushDabber::Pipeline>
KLMetalBrushDabber::pipelineStateForKernelName(const QString &name, ns::Error *error) {
    if (const auto it = pipelineStates_.find(name); it != pipelineStates_.end()) return it->second;
    auto pipeline = std::make_shared<Pipeline>();
    pipeline->name = name;
    if (name == kNormalKernel) {
        pipeline->kind = Pipeline::Kind::Normal;
    } else if (name == kSmudgeKernel) {
        pipeline->kind = Pipeline::Kind::Smudge;
    } else if (name == QStringLiteral("KLMetalBrushDestinationOutBlendKernel")) {
        pipeline->kind = Pipeline::Kind::Erase;
    } else if (name == kDodgeKernel || name == kBurnKernel) {
        pipeline->kind = Pipeline::Kind::Tone;
        const QString prefix = name == kDodgeKernel ? QStringLiteral("GVDodge") : QStringLiteral("GVBurn");
        const char *ranges[3] = {"Shadows", "Midtones", "Highlights"};
        for (int i = 0; i < 3; ++i) {
            pipeline->tone[i] = GVMetalKernelNamedOfClass(
                prefix + QLatin1String(ranges[i]) + QStringLiteral("Kernel"), GVKernel::Class::General);
            if (!pipeline->tone[i] || !pipeline->tone[i]->pixelFunction()) {
                fail(error, KernelUnavailable,
                     QStringLiteral("Unable to find %1 in KLMetalBrushKernels.metal.").arg(name));
                return nullptr;
            }
        }
    } else {
        int mode = -1;
        for (int m : {1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12,  13,  14,  15,  16,  17,  18,
                      19, 20, 21, 22, 24, 25, 26, 27, 501, 504, 505, 506, 507, 508, 509, 510, 511, 512})
            if (KLMetalBrushKernelNameForBlendMode(m) == name) mode = m;
        pipeline->kind = Pipeline::Kind::Blend;
        pipeline->blend = mode >= 0 ? GVBlendRowFunctionForCGBlendMode(mode) : ci::CIBlendKernel::Function();
        if (!pipeline->blend) {
            fail(error, KernelUnavailable,
                 QStringLiteral("Unable to find %1 in KLMetalBrushKernels.metal.").arg(name));
            return nullptr;
        }
    }
    pipelineStates_[name] = pipeline;
    return pipeline;
}

QString KLMetalBrushDabber::currentKernelName() const {
    if (smudging_) return kSmudgeKernel;
    if (dodging_) return kDodgeKernel;
    if (burning_) return kBurnKernel;
    return KLMetalBrushKernelNameForBlendMode(blendMode_);
}

// ---- creation and destination ----

KLMetalBrushDabber::~KLMetalBrushDabber() {
    // The queue's blocks use the dabber: none may run after it.
    waitForQueuedPasses();
}

bool KLMetalBrushDabber::init(const KLBrushComputeDevicePtr &device,
                              const std::shared_ptr<ns::SerialQueue> &queue, ns::Error *error) {
    device_ = device ? device : KLBrushComputeDevice::systemDefaultDevice();
    queue_ = queue;
    pendingDirtyRect_ = QRectF();
    blendMode_ = 0;
    return pipelineStateForKernelName(kNormalKernel, error) != nullptr;
}

std::unique_ptr<KLMetalBrushDabber> KLMetalBrushDabber::create(const KLBrushComputeDevicePtr &device,
                                                               const std::shared_ptr<ns::SerialQueue> &queue,
                                                               const GVImageAccumulator::Ptr &destination,
                                                               ns::Error *error) {
    std::unique_ptr<KLMetalBrushDabber> dabber(new KLMetalBrushDabber());
    ns::Error failure;
    if (!dabber->init(device, queue, &failure) || !dabber->updateAccumulator(destination, &failure)) {
        ns::log(QStringLiteral("KLMetalBrushDabber: %1").arg(failure.localizedDescription()));
        if (error) *error = failure;
        return nullptr;
    }
    return dabber;
}

std::unique_ptr<KLMetalBrushDabber> KLMetalBrushDabber::create(const KLBrushComputeDevicePtr &device,
                                                               const std::shared_ptr<ns::SerialQueue> &queue,
                                                               const GVIOSurfaceRef &surface,
                                                               ns::Error *error) {
    std::unique_ptr<KLMetalBrushDabber> dabber(new KLMetalBrushDabber());
    ns::Error failure;
    if (!dabber->init(device, queue, &failure) || !dabber->updateSurface(surface, &failure)) {
        ns::log(QStringLiteral("KLMetalBrushDabber: %1").arg(failure.localizedDescription()));
        if (error) *error = failure;
        return nullptr;
    }
    return dabber;
}

bool KLMetalBrushDabber::bindDestination(const GVImageAccumulator::Ptr &accumulator,
                                         const GVIOSurfaceRef &surface, uint32_t format, size_t width,
                                         size_t height, ns::Error *error) {
    waitForQueuedPasses();
    const size_t bpp = bytesPerPixelOf(format);
    if (!bpp)
        return fail(error, NoSurfaceOrUnsupportedFormat,
                    QStringLiteral("Unsupported IOSurface pixel format '%1'.").arg(fourCCString(format)));
    if (!width || !height)
        return fail(error, TextureUnavailable,
                    QStringLiteral("Unable to create Metal texture backed by IOSurface."));
    accumulator_ = accumulator;
    surface_ = surface;
    pixelFormat_ = format;
    width_ = width;
    height_ = height;
    bytesPerPixel_ = bpp;
    isFloat_ = format == kRGhA || format == kRGfA;
    resetBatch();
    return true;
}

bool KLMetalBrushDabber::updateSurface(const GVIOSurfaceRef &surface, ns::Error *error) {
    if (!surface)
        return fail(error, NoSurfaceOrUnsupportedFormat,
                    QStringLiteral("KLMetalBrushDabber requires a non-null IOSurface."));
    return bindDestination(nullptr, surface, surface->pixelFormat(), surface->width(), surface->height(),
                           error);
}

bool KLMetalBrushDabber::updateAccumulator(const GVImageAccumulator::Ptr &accumulator, ns::Error *error) {
    if (!accumulator)
        return fail(error, NoSurfaceOrUnsupportedFormat,
                    QStringLiteral("KLMetalBrushDabber requires a non-null IOSurface."));
    const uint32_t format = accumulator->surface() ? accumulator->surface()->pixelFormat()
                                                   : GVSurfacePixelFormatForCIFormat(accumulator->format());
    const QRectF extent = accumulator->extent();
    return bindDestination(accumulator, nullptr, format, size_t(extent.width()), size_t(extent.height()),
                           error);
}

bool KLMetalBrushDabber::withDestination(const std::function<void(uint8_t *data, size_t rowBytes)> &block) {
    if (accumulator_) {
        GVImageAccumulator::ScopedBuffer buffer = accumulator_->getvImageBuffer();
        if (!buffer.isValid() || buffer.width < width_ || buffer.height < height_) return false;
        block(buffer.data, buffer.rowBytes);
        return true;
    }
    if (!surface_ || !surface_->baseAddress()) return false;
    if (surface_->lock() != kGVIOReturnSuccess) return false;
    block(surface_->baseAddress(), surface_->bytesPerRow());
    surface_->unlock();
    return true;
}

// ---- masks ----

bool KLMetalBrushDabber::uploadMask(const cg::ImageRef &image, bool clip, KLBrushTexturePtr *texture,
                                    ns::Error *error) {
    const QString what = clip ? QString() : QStringLiteral("selection ");
    if (!image)
        return fail(error, MaskUnavailable,
                    QStringLiteral("KLMetalBrushDabber requires a non-null mask image."));
    if (!image->width() || !image->height())
        return fail(error, MaskUnavailable,
                    clip ? QStringLiteral("Brush mask image has invalid dimensions.")
                         : QStringLiteral("Selection mask image has invalid dimensions."));
    auto result = std::make_shared<KLBrushTexture>();
    result->device = device_;
    result->width = image->width();
    result->height = image->height();
    try {
        result->bytes.assign(result->width * result->height, 0);
    } catch (const std::bad_alloc &) {
        return fail(error, MaskUnavailable,
                    QStringLiteral("Unable to allocate temporary %1mask buffer.").arg(what));
    }
    const cg::ColorSpaceRef grey =
        cg::ColorSpace::createWithName(QStringLiteral("kCGColorSpaceGenericGrayGamma2_2"));
    if (!clip && !image->isMask() &&
        (image->alphaInfo() == cg::AlphaInfo::None || image->alphaInfo() == cg::AlphaInfo::NoneSkipLast ||
         image->alphaInfo() == cg::AlphaInfo::NoneSkipFirst)) {
        // An opaque selection image is converted straight into the grey bytes, as drawing it into a
        // grey context at its own size gives, without the drawing's per-plane copies of the whole
        // layer (the main thread's largest cost of a stroke inside a selection).
        const cg::BitmapFormat format = cg::BitmapFormat::make(
            result->width, result->height, 8, cg::BitmapInfo(cg::AlphaInfo::None), grey, result->width);
        if (image->copyPixels(format, result->bytes.data())) {
            *texture = result;
            return true;
        }
    }
    cg::BitmapContextRef context =
        cg::BitmapContext::create(result->bytes.data(), result->width, result->height, 8, result->width, grey,
                                  cg::BitmapInfo(cg::AlphaInfo::None));
    if (!context)
        return fail(error, MaskUnavailable,
                    QStringLiteral("Unable to create temporary %1mask bitmap context.").arg(what));
    const QRectF all(0, 0, double(result->width), double(result->height));
    if (clip) {
        // Each byte holds the coverage the graphics layer's clip to the mask gives for the image.
        context->setFillColor(cg::Color::gray(0));
        context->fillRect(all);
        context->clipToMask(all, image);
        context->setFillColor(cg::Color::gray(1));
        context->fillRect(all);
    } else {
        context->drawImage(all, image);
    }
    context.reset();
    if (clip) {
        result->rowFirst.resize(result->height);
        result->rowEnd.resize(result->height);
        for (size_t y = 0; y < result->height; ++y) {
            const uint8_t *row = result->bytes.data() + y * result->width;
            int first = 0, end = int(result->width);
            while (first < end && !row[first])
                ++first;
            while (end > first && !row[end - 1])
                --end;
            result->rowFirst[y] = first;
            result->rowEnd[y] = end;
        }
    }
    *texture = result;
    return true;
}

void KLMetalBrushDabber::setUploadedSelectionMaskTexture(const KLBrushTexturePtr &texture) {
    cachedSelectionMask_.reset();
    selectionMaskTexture_ = texture;
}

void KLMetalBrushDabber::setSelectionMask(const cg::ImageRef &image) {
    if (image && image == cachedSelectionMask_) return;
    if (!image && !selectionMaskTexture_) return;
    if (!image) {
        selectionMaskTexture_.reset();
        cachedSelectionMask_.reset();
        return;
    }
    ns::Error error;
    KLBrushTexturePtr texture;
    if (!uploadMask(image, false, &texture, &error)) {
        ns::log(QStringLiteral("KLMetalBrushDabber: %1").arg(error.localizedDescription()));
        selectionMaskTexture_.reset();
        cachedSelectionMask_.reset();
        return;
    }
    selectionMaskTexture_ = texture;
    cachedSelectionMask_ = image;
}

// ---- batches ----

bool KLMetalBrushDabber::prepareBatch(const cg::ImageRef &mask, ns::Error *error) {
    if (!pixelFormat_)
        return fail(error, TextureUnavailable,
                    QStringLiteral("KLMetalBrushDabber does not have a valid destination texture."));
    if (!(mask && mask == cachedMask_ && maskTexture_)) {
        KLBrushTexturePtr texture;
        if (!uploadMask(mask, true, &texture, error)) return false;
        maskTexture_ = texture;
        cachedMask_ = mask;
        ++maskUploadCount_;
    }
    return true;
}

bool KLMetalBrushDabber::beginBatchWithMask(const cg::ImageRef &mask, const cg::Color *color,
                                            ns::Error *error) {
    if (!prepareBatch(mask, error)) return false;
    if (color && color->numberOfComponents() > 2) {
        const auto &c = color->components();
        color_[0] = float(c[0]), color_[1] = float(c[1]), color_[2] = float(c[2]),
        color_[3] = float(c.back());
    } else {
        color_[0] = color_[1] = color_[2] = 0, color_[3] = 1;
    }
    smudging_ = dodging_ = burning_ = false;
    resetBatch();
    return true;
}

bool KLMetalBrushDabber::beginSmudgeBatchWithMask(const cg::ImageRef &mask, ns::Error *error) {
    if (!prepareBatch(mask, error)) return false;
    color_[0] = color_[1] = color_[2] = 0, color_[3] = 1;
    smudging_ = true;
    dodging_ = burning_ = false;
    resetBatch();
    return true;
}

bool KLMetalBrushDabber::beginDodgeBatchWithMask(const cg::ImageRef &mask, double exposure, unsigned range,
                                                 bool protectsTones, ns::Error *error) {
    if (!prepareBatch(mask, error)) return false;
    color_[0] = color_[1] = color_[2] = 0, color_[3] = 1;
    dodging_ = true;
    smudging_ = burning_ = false;
    dodgeExposure_ = std::clamp(exposure, 0.0, 1.0);
    dodgeRange_ = std::min(range, 2u);
    dodgeProtectsTones_ = protectsTones;
    resetBatch();
    return true;
}

bool KLMetalBrushDabber::beginBurnBatchWithMask(const cg::ImageRef &mask, double exposure, unsigned range,
                                                bool protectsTones, ns::Error *error) {
    if (!prepareBatch(mask, error)) return false;
    color_[0] = color_[1] = color_[2] = 0, color_[3] = 1;
    burning_ = true;
    smudging_ = dodging_ = false;
    burnExposure_ = std::clamp(exposure, 0.0, 1.0);
    burnRange_ = std::min(range, 2u);
    burnProtectsTones_ = protectsTones;
    resetBatch();
    return true;
}

// ---- dabs ----

void KLMetalBrushDabber::addDab(const KLBrushDab &dab, QPointF sourceOffset) {
    if (!maskTexture_ || !pixelFormat_) return;
    if (!(dab.size.width() > 0) || !(dab.size.height() > 0) || !(dab.opacity > 0)) return;
    const double a = dab.angle * -0.017453292519943295;
    const float angle = float(a);
    KLMetalBrushDabRecord record{};
    record.x = float(dab.point.x());
    record.y = float(double(height_) - dab.point.y());
    record.width = float(dab.size.width());
    record.height = float(dab.size.height());
    record.sine = std::sin(angle);
    record.cosine = std::cos(angle);
    record.opacity = float(dab.opacity);
    record.offsetX = float(sourceOffset.x());
    record.offsetY = float(-sourceOffset.y());
    pendingDabs_.push_back(record);
    ++pendingDabCount_;
    const QRect bounds = integralClipped(dabBounds(record, dab.angle), width_, height_);
    if (bounds.isEmpty()) return;
    pendingDirtyRect_ =
        pendingDirtyRect_.isEmpty() ? QRectF(bounds) : pendingDirtyRect_.united(QRectF(bounds));
}

void KLMetalBrushDabber::resetBatch() {
    pendingDabs_.clear();
    pendingDabCount_ = 0;
    pendingDirtyRect_ = QRectF();
}

// ---- flushing ----

// One colour pass: the records of one flush, their clipped bounds and what the batch paints with,
// copied so that the batch may go on while the pass waits on the queue.
struct KLMetalBrushDabber::Pass {
    std::shared_ptr<const Pipeline> pipeline;
    KLBrushTexturePtr mask;
    KLBrushTexturePtr selection;
    std::vector<KLMetalBrushDabRecord> dabs;
    std::vector<QRect> bounds;
    QRect region;
    float color[4] = {0, 0, 0, 1};
    float exposure = 0;
    unsigned range = 0;
    // The dab pixels inside the region, which decide how many bands the pass is cut into.
    double work = 0;
};

// The passes flushWithoutWaiting queued and the queue has not run yet, in order. `scheduled` is set
// while a block that runs them waits on the queue.
struct KLMetalBrushDabber::PassQueue {
    std::mutex mutex;
    std::vector<Pass> waiting;
    bool scheduled = false;
    std::atomic<quint64> ranBehind{0};
};

QRectF KLMetalBrushDabber::flush() {
    return flushWithWait(false);
}

QRectF KLMetalBrushDabber::flushAndWait() {
    return flushWithWait(true);
}

QRectF KLMetalBrushDabber::flushWithoutWaiting() {
    return flushWithWait(false, true);
}

quint64 KLMetalBrushDabber::passesRunBehindCaller() const {
    return passQueue_ ? passQueue_->ranBehind.load() : 0;
}

void KLMetalBrushDabber::waitForQueuedPasses() {
    if (passQueue_) runQueuedPasses(nullptr, false);
}

bool KLMetalBrushDabber::makePass(const std::shared_ptr<const Pipeline> &pipeline, const QRect &region,
                                  Pass &pass) {
    if (failAllocations_ > 0) {
        --failAllocations_;
        return false;
    }
    try {
        pass.dabs = pendingDabs_;
        pass.bounds.reserve(pass.dabs.size());
    } catch (const std::bad_alloc &) {
        return false;
    }
    pass.pipeline = pipeline;
    pass.mask = maskTexture_;
    if (selectionMaskTexture_ && selectionMaskTexture_->width >= width_ &&
        selectionMaskTexture_->height >= height_)
        pass.selection = selectionMaskTexture_;
    pass.region = region;
    std::copy(color_, color_ + 4, pass.color);
    pass.exposure = float(dodging_ ? dodgeExposure_ : burnExposure_);
    pass.range = dodging_ ? dodgeRange_ : burnRange_;
    for (const KLMetalBrushDabRecord &r : pass.dabs) {
        pass.bounds.push_back(integralClipped(recordBounds(r), width_, height_));
        const QRect inside = pass.bounds.back().intersected(region);
        pass.work += double(inside.width()) * double(inside.height());
    }
    return true;
}

bool KLMetalBrushDabber::runQueuedPasses(Pass *current, bool last) {
    bool drawn = false;
    auto block = [&] {
        std::vector<Pass> passes;
        if (passQueue_) {
            std::lock_guard lock(passQueue_->mutex);
            passes.swap(passQueue_->waiting);
        }
        if (current) passes.push_back(std::move(*current));
        drawn = passes.empty() || runColorPasses(passes);
        if (drawn) return;
        if (last) {
            logDroppedPass();
            return;
        }
        // The destination could not be had: the passes wait for the next flush, in their order.
        if (!passQueue_) passQueue_ = std::make_shared<PassQueue>();
        std::lock_guard lock(passQueue_->mutex);
        passes.insert(passes.end(), std::make_move_iterator(passQueue_->waiting.begin()),
                      std::make_move_iterator(passQueue_->waiting.end()));
        passQueue_->waiting = std::move(passes);
    };
    // The passes run on the caller's thread as the queue's next block: the caller waits for them
    // anyway, and handing them to a queue thread would cost two wake-ups an event.
    if (queue_)
        queue_->syncOnCallingThread(block);
    else
        block();
    return drawn;
}

void KLMetalBrushDabber::runWaitingPasses() {
    for (;;) {
        std::vector<Pass> passes;
        {
            std::lock_guard lock(passQueue_->mutex);
            passes.swap(passQueue_->waiting);
        }
        if (passes.empty()) return;
        if (!runColorPasses(passes)) {
            std::lock_guard lock(passQueue_->mutex);
            passes.insert(passes.end(), std::make_move_iterator(passQueue_->waiting.begin()),
                          std::make_move_iterator(passQueue_->waiting.end()));
            passQueue_->waiting = std::move(passes);
            return;
        }
        passQueue_->ranBehind += passes.size();
    }
}

QRectF KLMetalBrushDabber::flushWithWait(bool wait, bool defer) {
    const QRect region = pendingDabCount_ && !pendingDirtyRect_.isEmpty()
                             ? integralClipped(pendingDirtyRect_, width_, height_)
                             : QRect();
    if (region.isEmpty()) {
        resetBatch();
        // Nothing new, but the passes queued before are written when a waiting flush returns.
        if (!defer) runQueuedPasses(nullptr, wait);
        return QRectF();
    }
    ns::Error error;
    const std::shared_ptr<const Pipeline> pipeline = pipelineStateForKernelName(currentKernelName(), &error);
    if (!pipeline) {
        ns::log(QStringLiteral("KLMetalBrushDabber: %1").arg(error.localizedDescription()));
        resetBatch();
        if (!defer) runQueuedPasses(nullptr, wait);
        return QRectF();
    }
    if (pipeline->kind == Pipeline::Kind::Smudge) {
        // Each smudge dab reads what the dabs before it left, rows away from its own: it runs now,
        // after every pass queued before it.
        if (!runQueuedPasses(nullptr, wait) && !wait) return QRectF();
        bool drawn = false;
        auto pass = [&] { drawn = runSmudgePass(region); };
        if (queue_)
            queue_->syncOnCallingThread(pass);
        else
            pass();
        if (!drawn) {
            if (wait) {
                logDroppedPass();
                resetBatch();
            }
            return QRectF();
        }
        resetBatch();
        return QRectF(region);
    }
    Pass pass;
    if (!makePass(pipeline, region, pass)) {
        // No memory for the pass: the dabs stay queued for the next flush; the last flush of the
        // stroke tries once more and only then drops them, with a log line.
        if (!defer) runQueuedPasses(nullptr, wait);
        if (wait) {
            logDroppedPass();
            resetBatch();
        }
        return QRectF();
    }
    resetBatch();
    if (defer && queue_) {
        if (!passQueue_) passQueue_ = std::make_shared<PassQueue>();
        bool schedule = false;
        {
            std::lock_guard lock(passQueue_->mutex);
            passQueue_->waiting.push_back(std::move(pass));
            schedule = !passQueue_->scheduled;
            passQueue_->scheduled = true;
        }
        // The block may find the passes already run by a waiting caller; it never outlives the
        // dabber, whose destruction waits for the queue.
        if (schedule)
            queue_->async([this, state = passQueue_] {
                {
                    std::lock_guard lock(state->mutex);
                    state->scheduled = false;
                }
                runWaitingPasses();
            });
        return QRectF(region);
    }
    return runQueuedPasses(&pass, wait) ? QRectF(region) : QRectF();
}

bool KLMetalBrushDabber::runColorPasses(const std::vector<Pass> &passes) {
    QRect region;
    double work = 0;
    size_t most = 0;
    bool anyFourValues = false;
    for (const Pass &pass : passes) {
        region = region.isEmpty() ? pass.region : region.united(pass.region);
        work += pass.work;
        most = std::max(most, pass.dabs.size());
        anyFourValues = anyFourValues || (pass.pipeline->kind != Pipeline::Kind::Normal &&
                                          pass.pipeline->kind != Pipeline::Kind::Erase);
    }
    if (region.isEmpty()) return true;
    const uint32_t format = pixelFormat_;
    const size_t bpp = bytesPerPixel_;
    // 8-bit pixels take the colour in their own channel order.
    const bool bytePixels = format == kRGBA || format == kBGRA;
    // Each row is read from the buffer, painted by every pass in turn (each pass's dabs in order, the
    // row written back after each pass as that pass alone would) by one band alone, so the rows
    // themselves serve as the passes' source. Bands are cut by the pixels the dabs cover, so one
    // event's pass of one dab wakes no thread, and a large batch spreads over at most two bands a core.
    const size_t cores = size_t(std::max(1, QThread::idealThreadCount()));
    const size_t wanted = std::clamp(size_t(work / kPixelsPerBand) + 1, size_t(1), 2 * cores);
    const int rowsPerBand = std::max(1, int((size_t(region.height()) + wanted - 1) / wanted));
    const size_t bands = size_t((region.height() + rowsPerBand - 1) / rowsPerBand);

    return withDestination([&](uint8_t *data, size_t destinationRowBytes) {
        ns::dispatchApply(bands, [&](size_t band) {
            const int width = region.width();
            std::vector<float> row(4 * size_t(width)), k(size_t(width) + kCoveragePadding), maskRow;
            std::vector<float> k4(anyFourValues ? 4 * size_t(width) : 0),
                t(anyFourValues ? 4 * size_t(width) : 0);
            std::vector<std::pair<int, int>> spans(most);
            const int first = int(band) * rowsPerBand;
            const int last = std::min(first + rowsPerBand, region.height());
            for (int j = first; j < last; ++j) {
                const int y = region.top() + j;
                uint8_t *pixels = data + size_t(y) * destinationRowBytes;
                for (const Pass &pass : passes) {
                    const QRect &area = pass.region;
                    if (y < area.top() || y > area.bottom()) continue;
                    const Pipeline &pipeline = *pass.pipeline;
                    const KLBrushTexture &mask = *pass.mask;
                    const KLBrushTexture *selection = pass.selection.get();
                    const std::vector<KLMetalBrushDabRecord> &dabs = pass.dabs;
                    const float *color = pass.color;
                    const bool fourValues =
                        pipeline.kind != Pipeline::Kind::Normal && pipeline.kind != Pipeline::Kind::Erase;
                    // The dabs that reach this row, each over the pixels it can cover.
                    int touching = 0, only = -1, left = area.right() + 1, right = area.left();
                    for (size_t i = 0; i < dabs.size(); ++i) {
                        const QRect &b = pass.bounds[i];
                        spans[i] = {0, 0};
                        if (b.isEmpty() || y < b.top() || y > b.bottom()) continue;
                        int x0 = std::max(b.left(), area.left()),
                            x1 = std::min(b.right() + 1, area.right() + 1);
                        if (x1 <= x0 || !narrowDabSpan(dabs[i], mask, y, x0, x1)) continue;
                        spans[i] = {x0, x1};
                        ++touching;
                        only = int(i);
                        left = std::min(left, x0);
                        right = std::max(right, x1);
                    }
                    if (!touching) continue;
                    if (touching == 1 && bytePixels && !fourValues) {
                        // One dab: painted straight on the row's bytes, rounded as the float row would be.
                        const auto [x0, x1] = spans[size_t(only)];
                        if (!dabCoverage(dabs[size_t(only)], mask, selection, x0, x1, y, maskRow, k.data()))
                            continue;
                        uint8_t *at = pixels + size_t(x0) * bpp;
                        if (pipeline.kind == Pipeline::Kind::Normal) {
                            const float byteColor[4] = {format == kBGRA ? color[2] : color[0], color[1],
                                                        format == kBGRA ? color[0] : color[2], color[3]};
                            KLBrushNormalCoverageBytes(at, k.data(), byteColor, size_t(x1 - x0));
                        } else {
                            KLBrushEraseCoverageBytes(at, k.data(), color[3], size_t(x1 - x0));
                        }
                        continue;
                    }
                    bool loaded = false;
                    for (size_t i = 0; i < dabs.size(); ++i) {
                        const auto [x0, x1] = spans[i];
                        if (x1 <= x0) continue;
                        const size_t n = size_t(x1 - x0);
                        if (!dabCoverage(dabs[i], mask, selection, x0, x1, y, maskRow, k.data())) continue;
                        if (!loaded) {
                            KLBrushLoadPixels(format, pixels + size_t(left) * bpp, row.data(),
                                              size_t(right - left));
                            loaded = true;
                        }
                        float *d = row.data() + 4 * size_t(x0 - left);
                        if (fourValues) KLBrushExpandCoverage(k.data(), k4.data(), n);
                        switch (pipeline.kind) {
                        case Pipeline::Kind::Normal:
                            KLBrushNormalCoverageRow(d, k.data(), color, n);
                            break;
                        case Pipeline::Kind::Erase:
                            KLBrushEraseCoverageRow(d, k.data(), color[3], n);
                            break;
                        case Pipeline::Kind::Blend: {
                            for (size_t p = 0; p < n; ++p)
                                std::copy(color, color + 4, t.data() + 4 * p);
                            pipeline.blend(t.data(), d, t.data(), int(n));
                            KLBrushLerpRow(d, t.data(), k4.data(), 4 * n);
                            break;
                        }
                        case Pipeline::Kind::Tone: {
                            std::copy(d, d + 4 * n, t.data());
                            const float *inputs[1] = {d};
                            pipeline.tone[pass.range]->pixelFunction()(inputs, t.data(), int(n), x0, y,
                                                                       {double(pass.exposure)});
                            KLBrushLerpRow(d, t.data(), k4.data(), 4 * n);
                            break;
                        }
                        case Pipeline::Kind::Smudge:
                            break;
                        }
                    }
                    if (loaded)
                        KLBrushStorePixels(format, row.data(), pixels + size_t(left) * bpp,
                                           size_t(right - left));
                }
            }
        });
    });
}

bool KLMetalBrushDabber::runSmudgePass(const QRect &) {
    if (failAllocations_ > 0) {
        --failAllocations_;
        return false;
    }
    const KLBrushTexture &mask = *maskTexture_;
    const KLBrushTexture *selection = selectionMaskTexture_ && selectionMaskTexture_->width >= width_ &&
                                              selectionMaskTexture_->height >= height_
                                          ? selectionMaskTexture_.get()
                                          : nullptr;
    const std::vector<KLMetalBrushDabRecord> dabs = pendingDabs_;
    const uint32_t format = pixelFormat_;
    const size_t bpp = bytesPerPixel_;
    // Each dab takes the pixels its predecessor left: one copy and one pass per dab, in order.
    return withDestination([&](uint8_t *data, size_t destinationRowBytes) {
        std::vector<float> copy;
        for (const KLMetalBrushDabRecord &r : dabs) {
            if (!(r.opacity > 0) || !(r.width > 0) || !(r.height > 0)) continue;
            const QRect bounds = integralClipped(recordBounds(r), width_, height_);
            if (bounds.isEmpty()) continue;
            const QRect source = integralClipped(
                QRectF(bounds).translated(-r.offsetX, -r.offsetY).adjusted(-1, -1, 1, 1), width_, height_);
            const QRect region = source.isEmpty() ? bounds : bounds.united(source);
            copy.resize(4 * size_t(region.width()) * size_t(region.height()));
            for (int y = 0; y < region.height(); ++y)
                KLBrushLoadPixels(
                    format,
                    data + size_t(region.top() + y) * destinationRowBytes + size_t(region.left()) * bpp,
                    copy.data() + 4 * size_t(y) * size_t(region.width()), size_t(region.width()));
            const size_t bands = size_t((bounds.height() + kRowsPerBand - 1) / kRowsPerBand);
            ns::dispatchApply(bands, [&](size_t band) {
                const int width = bounds.width();
                std::vector<float> row(4 * size_t(width)), k(size_t(width) + kCoveragePadding),
                    k4(4 * size_t(width)), t(4 * size_t(width)), maskRow;
                const int first = int(band) * kRowsPerBand;
                const int last = std::min(first + kRowsPerBand, bounds.height());
                for (int j = first; j < last; ++j) {
                    const int y = bounds.top() + j;
                    const float *previous =
                        copy.data() + 4 * (size_t(y - region.top()) * size_t(region.width()) +
                                           size_t(bounds.left() - region.left()));
                    std::copy(previous, previous + 4 * size_t(width), row.data());
                    if (!dabCoverage(r, mask, selection, bounds.left(), bounds.left() + width, y, maskRow,
                                     k.data()))
                        std::fill(k.begin(), k.begin() + width, 0.0f);
                    KLBrushExpandCoverage(k.data(), k4.data(), size_t(width));
                    for (int i = 0; i < width; ++i) {
                        float *out = t.data() + 4 * i;
                        const double sx = bounds.left() + i + 0.5 - r.offsetX, sy = y + 0.5 - r.offsetY;
                        if (!sampleSource(copy, region, width_, height_, sx, sy, out)) {
                            // The source lies outside the surface: the pixel keeps its value.
                            std::copy(row.data() + 4 * i, row.data() + 4 * i + 4, out);
                        }
                    }
                    KLBrushLerpRow(row.data(), t.data(), k4.data(), 4 * size_t(width));
                    KLBrushStorePixels(format, row.data(),
                                       data + size_t(y) * destinationRowBytes + size_t(bounds.left()) * bpp,
                                       size_t(width));
                }
            });
        }
    });
}
