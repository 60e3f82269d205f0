// The graphics-layer dabber: each dab is drawn at once, clipped to the selection and to the brush
// mask under the dab's transform; smudge dabs draw a snapshot of the context moved by the offset.

#include "brushes/KLCGBrushDabber.h"

#include "brushes/KLBrushPixels.h"
#include "brushes/KLMetalBrushRows.h"
#include "cg/ColorSpace.h"
#include "filters/GVBlendMode.h"
#include "layers/GVIOSurface.h"

#include <cmath>

// Paints dabs one by one into a bitmap context, so a batch here is only a count and a growing
// dirty rectangle, not a list of waiting work. A begin call stores the mask and the kind of
// painting, addDab picks one of three drawing routines from these and the blend mode, and a flush
// hands back the rectangle and clears the count. A begin call must come before the first dab,
// since addDab drops dabs while there is no context or mask.
const QString KLCGBrushDabber::ErrorDomain = QStringLiteral("KLCGBrushDabberErrorDomain");

namespace {

constexpr double kDegrees = 0.017453292519943295;

// The result is false in every case, so a caller can report and leave in one return statement; a
// null error pointer is allowed.
bool fail(ns::Error *error, int code, const QString &description) {
    if (error) *error = ns::Error(KLCGBrushDabber::ErrorDomain, code, description);
    return false;
}

// The dab's bounds, whole pixels, clipped to the context; empty when nothing is left.
QRect boundsOf(const KLBrushDab &dab, size_t width, size_t height) {
    QRectF r;
    if (std::fabs(dab.angle) < 0.0001) {
        r = QRectF(dab.point.x() - dab.size.width() / 2, dab.point.y() - dab.size.height() / 2,
                   dab.size.width(), dab.size.height());
    } else {
        // A turned dab gets a square whose side is its diagonal, which holds it at any angle: 30
        // by 40 gives a side of 50.
        const double side = std::hypot(dab.size.width(), dab.size.height());
        r = QRectF(dab.point.x() - side / 2, dab.point.y() - side / 2, side, side);
    }
    // Edges round outwards so that partly covered pixels count: 2.3 to 5.1 becomes 2 to 6. Qt's
    // top() is the smaller y, which is the lower edge in this y-up context.
    const int left = int(std::max(0.0, std::floor(r.left()))),
              bottom = int(std::max(0.0, std::floor(r.top())));
    const int right = int(std::min(double(width), std::ceil(r.right())));
    const int top = int(std::min(double(height), std::ceil(r.bottom())));
    if (right <= left || top <= bottom) return {};
    return QRect(left, bottom, right - left, top - bottom);
}

// Only the component depth is looked at; a result of 0 makes drawTableDab return without painting.
uint32_t formatOf(const cg::BitmapContext &context) {
    switch (context.bitsPerComponent()) {
    case 8:
        return GVFourCC("RGBA");
    case 16:
        return GVFourCC("RGhA");
    case 32:
        return GVFourCC("RGfA");
    default:
        return 0;
    }
}

} // namespace

KLCGBrushDabber::KLCGBrushDabber(const cg::BitmapContextRef &context) {
    setBlendMode(0);
    updateContext(context);
}

// A null context sets the size to zero, and the begin calls then fail until a new context arrives.
// Mask, fill and selection are kept.
void KLCGBrushDabber::updateContext(const cg::BitmapContextRef &context) {
    context_ = context;
    width_ = context ? context->width() : 0;
    height_ = context ? context->height() : 0;
    resetBatch();
}

bool KLCGBrushDabber::updateSurface(const GVIOSurfaceRef &, ns::Error *error) {
    return fail(error, 2,
                QStringLiteral("KLCGBrushDabber renders into a CGContext; use -updateContext: instead of "
                               "-updateSurface:error:."));
}

// False means that no drawable context was had; the earlier context is dropped even then, and
// error is not written.
bool KLCGBrushDabber::updateAccumulator(const GVImageAccumulator::Ptr &accumulator, ns::Error *) {
    updateContext(accumulator ? accumulator->drawableContext() : nullptr);
    return context_ != nullptr;
}

bool KLCGBrushDabber::beginBatchWithMask(const cg::ImageRef &mask, const cg::Color *color, ns::Error *error) {
    if (!context_)
        return fail(error, 1, QStringLiteral("KLCGBrushDabber does not have a valid destination context."));
    mask_ = mask;
    // The colour is copied, so the caller's pointer need not outlive this call; a null colour
    // makes drawColorDab fill with black.
    fill_ = color ? std::optional<cg::Color>(*color) : std::nullopt;
    smudging_ = false;
    resetBatch();
    return true;
}

bool KLCGBrushDabber::beginSmudgeBatchWithMask(const cg::ImageRef &mask, ns::Error *error) {
    if (!context_)
        return fail(error, 1, QStringLiteral("KLCGBrushDabber does not have a valid destination context."));
    mask_ = mask;
    fill_.reset();
    smudging_ = true;
    resetBatch();
    return true;
}

bool KLCGBrushDabber::beginDodgeBatchWithMask(const cg::ImageRef &, double, unsigned, bool,
                                              ns::Error *error) {
    return fail(error, 2,
                QStringLiteral("KLCGBrushDabber does not support %1.").arg(QStringLiteral("dodge")));
}

bool KLCGBrushDabber::beginBurnBatchWithMask(const cg::ImageRef &, double, unsigned, bool, ns::Error *error) {
    return fail(error, 2, QStringLiteral("KLCGBrushDabber does not support %1.").arg(QStringLiteral("burn")));
}

// Clears the bookkeeping only: painted pixels stay, and so do mask, fill and smudge state, so more
// dabs can follow a flush without a new begin call.
void KLCGBrushDabber::resetBatch() {
    dirty_ = QRectF();
    dabCount_ = 0;
}

void KLCGBrushDabber::addDab(const KLBrushDab &dab, QPointF sourceOffset) {
    if (!context_ || !mask_) return;
    // The negated comparisons also turn away NaN. A zero size must not get through, because
    // drawSmudgeDab divides by width and height.
    if (!(dab.size.width() > 0) || !(dab.size.height() > 0) || !(dab.opacity > 0)) return;
    if (smudging_)
        drawSmudgeDab(dab, sourceOffset);
    else if (blendMode() > 27)
        drawTableDab(dab);
    else
        drawColorDab(dab);
    // A dab wholly outside the context is still counted but adds nothing to the dirty rectangle,
    // so a flush after it alone returns an empty one.
    ++dabCount_;
    const QRect bounds = boundsOf(dab, width_, height_);
    if (bounds.isEmpty()) return;
    dirty_ = dirty_.isEmpty() ? QRectF(bounds) : dirty_.united(QRectF(bounds));
}

void KLCGBrushDabber::drawColorDab(const KLBrushDab &dab) {
    cg::BitmapContext &c = *context_;
    c.saveGState();
    // The selection covers the whole context, so it has to be clipped before the dab's transform
    // is applied.
    if (selection_) c.clipToMask(QRectF(0, 0, double(width_), double(height_)), selection_);
    // These three steps map the unit square around the origin onto the dab: for an unturned 20 by
    // 20 dab at (100, 50), the corner (-0.5, -0.5) lands on (90, 40).
    c.translateCTM(dab.point.x(), dab.point.y());
    c.rotateCTM(dab.angle * kDegrees);
    c.scaleCTM(dab.size.width(), dab.size.height());
    c.clipToMask(QRectF(-0.5, -0.5, 1, 1), mask_);
    c.setBlendMode(cg::BlendMode(std::max(0, blendMode())));
    c.setFillColor(fill_ ? *fill_ : cg::Color::rgb(0, 0, 0));
    c.setAlpha(dab.opacity);
    c.fillRect(QRectF(-0.5, -0.5, 1, 1));
    c.restoreGState();
}

void KLCGBrushDabber::drawSmudgeDab(const KLBrushDab &dab, QPointF offset) {
    cg::BitmapContext &c = *context_;
    // Taken anew for each dab, so a dab picks up what earlier dabs left but never its own output.
    const cg::ImageRef snapshot = c.createImage();
    if (!snapshot) return;
    c.saveGState();
    if (selection_) c.clipToMask(QRectF(0, 0, double(width_), double(height_)), selection_);
    c.translateCTM(dab.point.x(), dab.point.y());
    c.rotateCTM(dab.angle * kDegrees);
    c.scaleCTM(dab.size.width(), dab.size.height());
    c.clipToMask(QRectF(-0.5, -0.5, 1, 1), mask_);
    // The transform is undone in reverse order to draw the snapshot unscaled and unturned. The
    // mask clip stays where it was set, as later transforms do not move it.
    c.scaleCTM(1 / dab.size.width(), 1 / dab.size.height());
    c.rotateCTM(-dab.angle * kDegrees);
    c.translateCTM(-dab.point.x(), -dab.point.y());
    c.setBlendMode(cg::BlendMode::Normal);
    c.setAlpha(dab.opacity);
    // An offset of (5, 0) brings the pixel from x = 95 to x = 100.
    c.translateCTM(offset.x(), offset.y());
    c.drawImage(QRectF(0, 0, double(width_), double(height_)), snapshot);
    c.restoreGState();
}

void KLCGBrushDabber::drawTableDab(const KLBrushDab &dab) {
    const QRect bounds = boundsOf(dab, width_, height_);
    const uint32_t format = formatOf(*context_);
    const ci::CIBlendKernel::Function blend = GVBlendRowFunctionForCGBlendMode(blendMode());
    if (bounds.isEmpty() || !format) return;
    // The coverage the graphics layer gives for the dab (and the selection), one byte a pixel.
    const size_t w = size_t(bounds.width()), h = size_t(bounds.height());
    std::vector<uint8_t> coverage(w * h, 0);
    cg::BitmapContextRef grey = cg::BitmapContext::create(
        coverage.data(), w, h, 8, w,
        cg::ColorSpace::createWithName(QStringLiteral("kCGColorSpaceGenericGrayGamma2_2")),
        cg::BitmapInfo(cg::AlphaInfo::None));
    if (!grey) return;
    // Moves the lower left corner of the bounds to the origin, so the small grey buffer can use
    // context coordinates from here on.
    grey->translateCTM(-bounds.x(), -bounds.y());
    if (selection_) grey->clipToMask(QRectF(0, 0, double(width_), double(height_)), selection_);
    grey->translateCTM(dab.point.x(), dab.point.y());
    grey->rotateCTM(dab.angle * kDegrees);
    grey->scaleCTM(dab.size.width(), dab.size.height());
    grey->clipToMask(QRectF(-0.5, -0.5, 1, 1), mask_);
    grey->setFillColor(cg::Color::gray(1));
    grey->fillRect(QRectF(-0.5, -0.5, 1, 1));
    grey.reset();

    float color[4] = {0, 0, 0, 1};
    // Colours with fewer than three components paint as opaque black, as in KLMetalBrushDabber's
    // batches.
    if (fill_ && fill_->numberOfComponents() > 2) {
        const auto &c = fill_->components();
        color[0] = float(c[0]), color[1] = float(c[1]), color[2] = float(c[2]), color[3] = float(c.back());
    }
    const size_t bytesPerPixel = context_->bitsPerPixel() / 8;
    std::vector<float> row(4 * w), t(4 * w), k4(4 * w);
    uint8_t *data = context_->data();
    for (size_t j = 0; j < h; ++j) {
        // Row j of the coverage is the j-th row from the top of the bounds.
        const size_t y = size_t(bounds.y()) + h - 1 - j;
        // Memory starts at the top row while y counts upwards. With a height of 100 and bounds
        // from y = 10, 20 high, j = 0 gives y = 29 and memory row 70, and j = 19 gives y = 10 and
        // row 89.
        uint8_t *line =
            data + (height_ - 1 - y) * context_->bytesPerRow() + size_t(bounds.x()) * bytesPerPixel;
        KLBrushLoadPixels(format, line, row.data(), w);
        for (size_t i = 0; i < w; ++i) {
            // Full coverage of 255 at opacity 0.5 gives 0.5; the same weight serves all four
            // channels.
            const float k = coverage[j * w + i] * (1.0f / 255) * float(dab.opacity);
            k4[4 * i] = k4[4 * i + 1] = k4[4 * i + 2] = k4[4 * i + 3] = k;
            std::copy(color, color + 4, t.data() + 4 * i);
        }
        // The row t goes in as the colour and comes out as the blended result; without a blend
        // function it stays the plain colour.
        if (blend) blend(t.data(), row.data(), t.data(), int(w));
        KLBrushLerpRow(row.data(), t.data(), k4.data(), 4 * w);
        KLBrushStorePixels(format, row.data(), line, w);
    }
}

QRectF KLCGBrushDabber::flushReturningDirtyRect() {
    QRectF result;
    if (dabCount_ > 0 && !dirty_.isEmpty()) {
        const QRectF all(0, 0, double(width_), double(height_));
        result = dirty_.toAlignedRect().toRectF().intersected(all);
    }
    resetBatch();
    return result;
}
