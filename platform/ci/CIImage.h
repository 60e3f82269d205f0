#pragma once

#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "ci/CIBuffer.h"
#include "ci/CIColor.h"
#include "ci/CIFormat.h"

#include <QMetaType>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace ci {

class CIImage;
class CIRenderPass;
class CIRowReader;
// Images are immutable recipes shared by pointer.
using CIImagePtr = std::shared_ptr<const CIImage>;

// Option keys of image creation.
inline const QString kCIImageColorSpace = QStringLiteral("kCIImageColorSpace");
inline const QString kCIImageProperties = QStringLiteral("kCIImageProperties");

// An image recipe: an extent (y-up pixel coordinates; may be infinite, empty or fractional) and a
// way to produce the premultiplied working-space pixels of any region. Nothing is computed until a
// render context renders it; every operation answers a new image and leaves the receiver alone.
//
// The engine side: render() fills a buffer covering whole pixels with the recipe's values at the
// pixel centres (x + 0.5, y + 0.5), transparent outside the extent. A node asks its inputs for the
// regions it needs through the render pass.
class CIImage : public std::enable_shared_from_this<CIImage> {
public:
    virtual ~CIImage();
    CIImage(const CIImage &) = delete;
    CIImage &operator=(const CIImage &) = delete;

    const QRectF &extent() const { return extent_; }
    // Properties given at creation (metadata of a decoded file), empty otherwise.
    const QVariantMap &properties() const { return properties_; }
    // The colour space the source pixels are in; null for generated or derived images.
    virtual cg::ColorSpaceRef colorSpace() const { return nullptr; }

    // ---- creation
    // An image with no pixels and an empty extent.
    static CIImagePtr emptyImage();
    // An infinite image of one colour.
    static CIImagePtr imageWithColor(const CIColor &color);
    // An image over pixel memory: `height` rows of `bytesPerRow` bytes, the first row being the
    // top of the image; its extent is (0, 0, width, height). `colorSpace` null = the values are
    // used as they are (no colour management). The memory is shared, not copied: the holder keeps
    // it alive and it must not change while the image is used.
    static CIImagePtr imageWithBitmapData(std::shared_ptr<const void> memory, size_t bytesPerRow, int width,
                                          int height, CIFormat format, bool premultiplied,
                                          cg::ColorSpaceRef colorSpace, const QVariantMap &properties = {});
    // The same over a copy of the bytes.
    static CIImagePtr imageWithData(const QByteArray &data, size_t bytesPerRow, int width, int height,
                                    CIFormat format, bool premultiplied, cg::ColorSpaceRef colorSpace);
    // An image of a graphics image, sharing its pixels. Options: kCIImageColorSpace replaces the
    // image's colour space (a null value: no colour management), kCIImageProperties is kept.
    // Layouts the engine does not read directly (CMYK, Lab, masks, ...) are converted once into
    // extended sRGB floats by the graphics layer. nullptr for a null image.
    static CIImagePtr imageWithCGImage(const cg::ImageRef &image, const QVariantMap &options = {});
    // An image of a bitmap context's current pixels (a snapshot: later drawing does not reach it).
    static CIImagePtr imageWithCGBitmapContext(const cg::BitmapContextRef &context,
                                               const QVariantMap &options = {});
    // An image of a working-space buffer (premultiplied floats, no further colour matching).
    static CIImagePtr imageWithWorkingBuffer(std::shared_ptr<const CIBuffer> buffer);

    // ---- derived images
    CIImagePtr imageByApplyingTransform(const QTransform &transform) const;
    // A transform (linear sampling) that the transforms applied to the result later fold into, so that
    // a chain of them resamples the receiver once, whatever its length: a zoomed preview of a turned
    // image then reads the source at screen resolution. The values differ slightly from resampling at
    // each step; for previews, where that does not matter and speed does.
    CIImagePtr imageByApplyingMergingTransform(const QTransform &transform) const;
    // The receiver's pixels, with copies of it at a half, a quarter, ... of its size (each pixel the
    // average, in the working space, of the square of receiver pixels it covers) made the first time
    // a render needs one and kept with the result. A merging transform of the result (or of crops and
    // clamps of it) that shrinks it to at most half samples the smallest copy still at least as fine
    // as its output instead of the receiver: a zoomed-out preview of a large picture reads a fraction
    // of its pixels, and fine detail is averaged rather than skipped. Everything else renders the
    // receiver's pixels unchanged. Build it once and keep it while the previews last (a drag).
    CIImagePtr imageKeepingReducedCopies() const;
    // The bitmap that a render in `workingSpace` of the receiver under a merging transform samples: the
    // reduced copy it reads (made now when it was not yet), or else the receiver's own pixels, and in
    // `toOutput` the transform from that bitmap's image to the output. For callers that sample the
    // pixels themselves (CIBitmapPixelReader::sampleRow) and must give the values that render gives.
    // False when the pixels read are no bitmap's.
    struct BitmapView;
    bool bitmapSampledByMergingTransform(const QTransform &transform, const cg::ColorSpaceRef &workingSpace,
                                         BitmapView *view, QTransform *toOutput) const;
    // The receiver's pixels, each 256 × 256 tile of them rendered the first time a render asks for any
    // of its pixels and kept with the result (at most 256 MiB of them; beyond, parts render through),
    // so that later renders of the result, or of recipes built on it, copy the pixels instead of
    // computing them again: the scaled picture under a filter chain while one of its filters is
    // dragged. Tiles are rendered once even when several renders ask for one at the same time. Renders
    // in another working space than the first render through. The receiver itself for an empty or
    // infinite image. Keep the result while the renders last and drop it when the receiver's pixels
    // would change.
    CIImagePtr imageKeepingRenderedTiles() const;
    // Transform with nearest-neighbour sampling instead of linear.
    CIImagePtr imageByApplyingTransformNearest(const QTransform &transform) const;
    // The receiver's pixels, marked so that a transform applied to the result samples the nearest
    // pixel instead of interpolating (the "CISampleNearest" filter).
    CIImagePtr imageBySamplingNearest() const;
    CIImagePtr imageByTranslating(double dx, double dy) const;
    CIImagePtr imageByCroppingToRect(const QRectF &rect) const;
    // Edge pixels extended infinitely.
    CIImagePtr imageByClampingToExtent() const;
    // Receiver source-over the destination.
    CIImagePtr imageByCompositingOverImage(const CIImagePtr &destination) const;
    // The named filter with the receiver as "inputImage" and the given inputs; nullptr for an
    // unknown filter name.
    CIImagePtr imageByApplyingFilter(const QString &filterName, const QVariantMap &parameters = {}) const;
    // Colour values moved from `colorSpace` to the working space, or back (no-op without spaces).
    CIImagePtr imageByColorMatchingColorSpaceToWorkingSpace(const cg::ColorSpaceRef &colorSpace) const;
    CIImagePtr imageByColorMatchingWorkingSpaceToColorSpace(const cg::ColorSpaceRef &colorSpace) const;
    CIImagePtr imageByPremultiplyingAlpha() const;
    CIImagePtr imageByUnpremultiplyingAlpha() const;

    // A short text for logs: "<CIImage kind extent>".
    QString debugDescription() const;

    // ---- engine
    // Fills `out` (already sized to the requested region and zeroed) with the recipe's pixels.
    virtual void render(CIBuffer &out, CIRenderPass &pass) const = 0;
    // The recipe's inputs (for sharing analysis).
    virtual std::vector<CIImagePtr> inputs() const { return {}; }
    // The kind of node, for descriptions.
    virtual const char *kind() const = 0;
    // True when render() writes every pixel of the requested region that lies inside the integral
    // extent (the engine then skips clearing such buffers first).
    virtual bool writesWholeRegion() const { return false; }
    // The regions of its inputs (in the order of inputs()) that render() asks the render pass for when
    // it renders `region`; false when the node does not tell. The pass plans with them which region a
    // node read by several others covers, so that it renders that node once (CIRenderPass::plan).
    virtual bool inputRegions(const QRect &region, std::vector<QRect> *regions) const;

    // A buffer the node keeps whose pixels over `region` are the node's (rendered now where they are
    // not yet), so that a render reads them where they lie instead of copying them into a buffer of its
    // own; its pixels outside `region` may be anything. Null when the node keeps none (the default).
    virtual std::shared_ptr<const CIBuffer> keptBuffer(const QRect &region, CIRenderPass &pass) const;

    // The recipe's pixels over `region` a row at a time (see CIRowReader), for recipes whose every pixel
    // depends on their inputs' pixels at the same place alone (colour kernels, blends, constants,
    // crops): a chain of them then takes each row through all of its steps while the row is in the
    // nearest caches, instead of filling a buffer of the whole region at every step. The rows hold the
    // values render() gives. Null for every other recipe; callers go through CIRenderPass::rows.
    virtual std::unique_ptr<CIRowReader> rowReader(const QRect &region, CIRenderPass &pass) const;

    // Pixel memory an image shows unchanged, at a whole-pixel offset: what a bitmap image, perhaps
    // moved by whole pixels, answers, so that callers compositing many such images can read their
    // pixels directly. Rows are stored top first, as in imageWithBitmapData.
    struct BitmapView {
        const uint8_t *memory = nullptr;
        size_t bytesPerRow = 0;
        int width = 0, height = 0;
        CIFormat format = CIFormat::RGBA8;
        bool premultiplied = true;
        cg::ColorSpaceRef colorSpace;
        QPoint origin; // where the bitmap's bottom-left pixel lies in the image's space
        QRect valid;   // the pixels of the image's space that show the bitmap unchanged
        std::shared_ptr<const void> keepAlive;
    };
    // False for every other recipe.
    virtual bool bitmapView(BitmapView *) const { return false; }
    // The receiver as shown through the reduced copies of imageKeepingReducedCopies at 1 / 2^level of
    // the size (level >= 1), and in `toReceiver` the transform from that image's space to the
    // receiver's; null when the receiver is no such copies, perhaps cropped or clamped, or they were
    // made for another working space.
    virtual CIImagePtr reducedCopy(int level, QTransform *toReceiver, CIRenderPass &pass) const;
    // The receiver shrunk by `transform` (axis-aligned, scales below 1) with nearest sampling, built
    // from its inputs shrunk the same way, when that gives the same pixels (a pixel-by-pixel blend):
    // the inputs are then read only at the pixels the result shows rather than over their whole
    // reach. Null when the receiver is no such recipe.
    virtual CIImagePtr shrunkNearestFromInputs(const QTransform &transform) const;

protected:
    explicit CIImage(const QRectF &extent, QVariantMap properties = {});

private:
    QRectF extent_;
    QVariantMap properties_;
};

} // namespace ci

Q_DECLARE_METATYPE(ci::CIImagePtr)
