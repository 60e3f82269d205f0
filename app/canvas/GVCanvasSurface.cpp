// The overlay bitmap and its ornaments. Only the rectangles a pass asks for are cleared and redrawn;
// a surface known to be clear skips clearing altogether.

#include "canvas/GVCanvasSurface.h"

#include "canvas/GVCanvas.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLGraphicsState.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

QRectF integral(const QRectF &rect) {
    const double x0 = std::floor(rect.x()), y0 = std::floor(rect.y());
    const double x1 = std::ceil(rect.x() + rect.width()), y1 = std::ceil(rect.y() + rect.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// The overlay is mostly clear: its rows are searched for set pixels 64 bytes at a time.
constexpr int kWordsPerChunk = 16;

// ORs the sixteen pixels together as eight 64-bit words, so one comparison settles the chunk. All
// sixteen must be readable; the callers check the range first. The memcpy lets a row be read from
// any pixel, since that address need not be aligned for 64 bits.
bool chunkIsClear(const uint32_t *words) {
    uint64_t any = 0;
    for (int i = 0; i < kWordsPerChunk; i += 2) {
        uint64_t pair;
        std::memcpy(&pair, words + i, sizeof pair);
        any |= pair;
    }
    return any == 0;
}

// The first pixel of [x0, x1) with any byte set, or x1.
int firstSetPixel(const uint32_t *row, int x0, int x1) {
    int x = x0;
    // Stops at the first chunk holding a set pixel, or when fewer than sixteen pixels remain; the
    // loop after it finds the exact pixel.
    while (x + kWordsPerChunk <= x1 && chunkIsClear(row + x))
        x += kWordsPerChunk;
    while (x < x1 && !row[x])
        ++x;
    return x;
}

// The last pixel of [x0, x1) with any byte set, given that pixel x0 is set.
int lastSetPixel(const uint32_t *row, int x0, int x1) {
    int x = x1;
    // The strict comparison keeps x above x0. With x0 = 5, x1 = 40 and the last set pixel at 20,
    // the chunk 24..39 is skipped, the chunk 8..23 stops the loop, and single steps take x from 24
    // down to 21, giving 20.
    while (x - kWordsPerChunk > x0 && chunkIsClear(row + x - kWordsPerChunk))
        x -= kWordsPerChunk;
    // Needs no bounds check: pixel x0 is set and ends the loop at the latest.
    while (!row[x - 1])
        --x;
    return x - 1;
}

} // namespace

// Only records the size and colour space; the bitmap waits for setupContext. The constructor is
// private, so std::make_unique could not call it.
std::unique_ptr<GVCanvasSurface> GVCanvasSurface::surfaceWithSize(QSizeF size,
                                                                  const cg::ColorSpaceRef &colorSpace, bool) {
    std::unique_ptr<GVCanvasSurface> surface(new GVCanvasSurface);
    surface->size_ = size;
    surface->setColorSpace(colorSpace);
    return surface;
}

void GVCanvasSurface::setColorSpace(const cg::ColorSpaceRef &colorSpace) {
    // The overlay is shown on an 8-bit window: never an extended-range space.
    colorSpace_ = colorSpace ? cg::ColorSpace::createNonExtended(colorSpace) : nullptr;
    // Covers a null argument as well as a conversion that yields nothing, so createContext has a
    // colour space to work with.
    if (!colorSpace_) colorSpace_ = cg::ColorSpace::sRGB();
}

cg::Context &GVCanvasSurface::CGContext() {
    setupContext();
    // Drawing outside drawSCTMRect may reach any pixel.
    if (!drawing_) {
        // The caller draws after this returns, so nothing can be measured here: the bounds widen
        // to the whole surface and the cached image goes. Inside a drawSCTMRect block they stay as
        // they are, because that method measures the pixels afterwards.
        drawnBounds_ = extent();
        lastImage_.reset();
    }
    return *context_;
}

namespace {

QRectF uniteBounds(const QRectF &bounds, const QRectF &rect) {
    // Written as negated comparisons so that a NaN size is turned away along with empty and
    // negative ones.
    if (!(rect.width() > 0) || !(rect.height() > 0)) return bounds;
    return bounds.isEmpty() ? rect : bounds.united(rect);
}

} // namespace

void GVCanvasSurface::setupContext() {
    if (!context_) createContext();
}

void GVCanvasSurface::createContext() {
    context_.reset();
    lastImage_.reset();
    // Fractions round up and an empty size still gives one pixel: 100.2 by 0 becomes 101 by 1.
    const size_t width = size_t(std::max(1.0, std::ceil(size_.width())));
    const size_t height = size_t(std::max(1.0, std::ceil(size_.height())));
    // Rows are packed at four bytes a pixel, in memory order blue, green, red, alpha. The BGRA8
    // render in setImageIgnoringTranslation and the format in qImage depend on this layout.
    context_ = cg::BitmapContext::create(nullptr, width, height, 8, width * 4, colorSpace_,
                                         cg::BitmapInfo(cg::AlphaInfo::PremultipliedFirst) |
                                             cg::kBitmapByteOrder32Little);
    isClear_ = true;
    drawnBounds_ = QRectF();
}

bool GVCanvasSurface::reshapeToSize(QSizeF size) {
    if (size.width() <= size_.width() && size.height() <= size_.height()) return false;
    // Each side grows on its own: 800 by 600 asked for 700 by 900 becomes 800 by 900.
    size_ = QSizeF(std::max(size.width(), size_.width()), std::max(size.height(), size_.height()));
    // The old pixels are dropped, not copied, so after a true result the overlay has to be drawn
    // again.
    context_.reset();
    lastImage_.reset();
    isClear_ = true;
    drawnBounds_ = QRectF();
    return true;
}

void GVCanvasSurface::saveState() {
    setupContext();
    if (context_) context_->saveGState();
}

void GVCanvasSurface::restoreState() {
    // Unlike saveState it makes no bitmap: a new one would have no saved state to restore.
    if (context_) context_->restoreGState();
}

void GVCanvasSurface::setBlendMode(cg::BlendMode mode) {
    setupContext();
    if (context_) context_->setBlendMode(mode);
}

void GVCanvasSurface::clear() {
    setupContext();
    if (!context_) return;
    std::fill_n(context_->data(), context_->bytesPerRow() * context_->height(), uint8_t(0));
    isClear_ = true;
    drawnBounds_ = QRectF();
    lastImage_.reset();
}

void GVCanvasSurface::clearRect(const QRectF &rect) {
    if (isClear_) return;
    setupContext();
    if (!context_) return;
    const QRectF bitmap(0, 0, context_->width(), context_->height());
    const QRectF inside = rect.intersected(bitmap);
    // An overlap less than one pixel wide or high clears nothing; this is tested before rounding
    // outward.
    if (!(inside.width() >= 1) || !(inside.height() >= 1)) return;
    const QRectF cut = integral(inside).intersected(bitmap);
    lock();
    // Rows are stored top first; the rectangle is y up.
    const int x0 = int(cut.x()), x1 = int(cut.x() + cut.width());
    const int y0 = int(cut.y()), y1 = int(cut.y() + cut.height());
    const int h = int(context_->height());
    uint8_t *data = context_->data();
    // Turns y-up rows into stored rows: in a bitmap 100 high, y = 0 is stored row 99 and y = 10 is
    // row 89.
    for (int y = y0; y < y1; ++y)
        std::fill_n(data + size_t(h - 1 - y) * context_->bytesPerRow() + size_t(x0) * 4, size_t(x1 - x0) * 4,
                    uint8_t(0));
    unlock();
    if (cut == QRectF(0, 0, context_->width(), context_->height())) isClear_ = true;
    // After a partial clear the old bounds stay. They may then be larger than what is painted, but
    // they still enclose it.
    if (isClear_ || cut.contains(drawnBounds_)) drawnBounds_ = QRectF();
    lastImage_.reset();
}

bool GVCanvasSurface::drawSCTMRect(const QRectF &rect,
                                   const std::function<bool(cg::BitmapContext &)> &block) {
    setupContext();
    if (!context_) return false;
    // The block starts on cleared pixels, so a pass replaces what the previous one left in the
    // rectangle.
    clearRect(rect);
    lock();
    context_->saveGState();
    context_->clipToRect(rect);
    KLPushCurrentCGContext(context_);
    // A counter, not a flag, so that a nested pass ending does not make CGContext() widen the
    // bounds for the outer one.
    ++drawing_;
    const bool drew = block ? block(*context_) : false;
    --drawing_;
    KLPopCurrentCGContext();
    context_->restoreGState();
    unlock();
    // The surface stays marked clear only if it was clear after clearRect and the block answered
    // false.
    if (!(isClear_ && !drew)) isClear_ = false;
    // Drawing is clipped to the rectangle: what it left there, found in its pixels, joins the bounds
    // (whatever the block answered).
    drawnBounds_ = uniteBounds(drawnBounds_, paintedBoundsIn(integral(rect).intersected(extent())));
    lastImage_.reset();
    return drew;
}

cg::ImageRef GVCanvasSurface::CGImage() const {
    return context_ ? context_->createImage() : nullptr;
}

QRectF GVCanvasSurface::paintedBoundsIn(const QRectF &rect) const {
    if (!context_ || !(rect.width() >= 1) || !(rect.height() >= 1)) return QRectF();
    const int x0 = int(rect.x()), x1 = int(rect.x() + rect.width());
    const int y0 = int(rect.y()), y1 = int(rect.y() + rect.height());
    const int h = int(context_->height());
    // The limits start inside out, so the first set pixel fixes all four. For x 10 to 20 they
    // start at left 20 and right 9, and right < left at the end means nothing was found.
    int left = x1, right = x0 - 1, bottom = y1, top = y0 - 1;
    for (int y = y0; y < y1; ++y) {
        // Rows are stored top first; a pixel counts when any of its bytes is set (a colour without
        // alpha, which an additive blend can leave, still adds to what it is composited over).
        const auto *row = reinterpret_cast<const uint32_t *>(context_->constData() +
                                                             size_t(h - 1 - y) * context_->bytesPerRow());
        const int first = firstSetPixel(row, x0, x1);
        // lastSetPixel relies on its starting pixel being set, so an empty row must be left here.
        if (first == x1) continue;
        const int last = lastSetPixel(row, first, x1);
        left = std::min(left, first);
        right = std::max(right, last);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    if (right < left) return QRectF();
    // Both ends are inclusive, hence the added one: left 3 and right 7 make a width of 5.
    return QRectF(left, bottom, right - left + 1, top - bottom + 1);
}

ci::CIImagePtr GVCanvasSurface::CIImage() {
    setupContext();
    // The image is kept between calls; methods that change pixels reset lastImage_ so that the
    // next call builds it again.
    if (!lastImage_ && context_) {
        lastImage_ = ci::CIImage::imageWithCGBitmapContext(context_);
        const QRectF whole(0, 0, double(context_->width()), double(context_->height()));
        if (lastImage_ && !drawnBounds_.contains(whole))
            lastImage_ = lastImage_->imageByCroppingToRect(drawnBounds_.intersected(whole));
    }
    return lastImage_;
}

QImage GVCanvasSurface::qImage() const {
    if (!context_) return QImage();
    return QImage(context_->constData(), int(context_->width()), int(context_->height()),
                  qsizetype(context_->bytesPerRow()), QImage::Format_ARGB32_Premultiplied);
}

ci::CIContextPtr GVCanvasSurface::cicontext() const {
    if (cicontext_) return cicontext_;
    // A context set on the surface comes first, then the provider's, then the shared one. Locking
    // the weak pointer keeps the provider alive during the call.
    if (auto provider = contextProvider_.lock()) return provider->contextForAccumulator(nullptr);
    return GVSharedCIContext();
}

void GVCanvasSurface::compositeImage(const ci::CIImagePtr &image, const QRectF &dirtyRect) {
    if (!image) return;
    const QRectF rect = integral(dirtyRect);
    // Cropping happens in canvas coordinates, before the shift. With an offset of (-100, -50), a
    // rectangle at (120, 60) lands at surface pixel (20, 10), and the rectangle passed on below is
    // shifted alike.
    const ci::CIImagePtr placed = image->imageByCroppingToRect(rect)->imageByTranslating(
        frameCanvasOffset_.x(), frameCanvasOffset_.y());
    const ci::CIImagePtr over = placed->imageByCompositingOverImage(CIImage());
    setImageIgnoringTranslation(over, rect.translated(frameCanvasOffset_));
}

void GVCanvasSurface::setImageIgnoringTranslation(const ci::CIImagePtr &image, const QRectF &dirtyRect) {
    setupContext();
    if (!image || !context_) return;
    // The render below writes straight into bitmap memory, so the rectangle has to be cut to the
    // surface first.
    const QRectF rect = integral(dirtyRect).intersected(extent());
    if (rect.width() < 1 || rect.height() < 1) return;
    const int h = int(context_->height());
    // The address of the rectangle's top-left pixel: with h = 100, y = 10 and height 20, the top
    // row is stored row 70.
    uint8_t *first = context_->data() + size_t(h - int(rect.y() + rect.height())) * context_->bytesPerRow() +
                     size_t(rect.x()) * 4;
    lock();
    cicontext()->render(image->imageByCroppingToRect(rect), first, ptrdiff_t(context_->bytesPerRow()), rect,
                        ci::CIFormat::BGRA8, colorSpace_);
    unlock();
    isClear_ = false;
    // The pixels are not searched here; the whole rectangle counts as drawn.
    drawnBounds_ = uniteBounds(drawnBounds_, rect);
    lastImage_.reset();
}

// ---- Ornaments ----

std::shared_ptr<GVCanvasSurfaceOrnament>
GVCanvasSurfaceOrnament::ornamentWithDrawingHandler(DrawingHandler handler) {
    auto ornament = std::make_shared<GVCanvasSurfaceOrnament>();
    ornament->handler_ = std::move(handler);
    return ornament;
}

std::shared_ptr<GVCanvasSurfaceOrnament>
GVCanvasSurfaceOrnament::autoAddOrnamentWithDrawingHandler(DrawingHandler handler, double seconds,
                                                           GVCanvas *canvas) {
    auto ornament = ornamentWithDrawingHandler(std::move(handler));
    ornament->setCanvas(canvas);
    if (canvas) canvas->addSurfaceOrnament(ornament);
    // The lambda holds a shared pointer, so the ornament lives until the delay is over even if the
    // caller drops it.
    KLDispatchAsyncOnMainThreadAfter(
        [ornament] {
            // The canvas is held weakly: if it has gone by then, or was null from the start, there
            // is nothing to remove.
            if (GVCanvas *owner = ornament->canvas()) {
                owner->removeSurfaceOrnament(ornament);
                owner->setCanvasNeedsDisplay();
            }
        },
        seconds);
    return ornament;
}

bool GVCanvasSurfaceOrnament::drawRect(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas) {
    return handler_ ? handler_(rect, canvas, surface, *this) : false;
}

GVCanvas *GVCanvasSurfaceOrnament::canvas() const {
    // The temporary shared pointer ends with this statement, so the result is valid only while
    // something else owns the canvas.
    return canvas_.lock().get();
}

void GVCanvasSurfaceOrnament::setCanvas(GVCanvas *canvas) {
    canvas_ = canvas ? canvas->sharedCanvas() : nullptr;
}
