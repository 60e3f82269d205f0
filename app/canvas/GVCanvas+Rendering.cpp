// The rendering view and the frame. Each frame builds the visible screen — image, border, pixel grid,
// selection, backdrop, overlay — and draws the update rectangle of it into the rendering view's frame
// image. Two roads give the same pixels: the general one renders one image recipe with the image
// engine; the 8-bit one, taken when the frame holds only the blit buffer, its magnification, the
// checkerboard, border, grid, backdrop and overlay, assembles the pixels directly from the blit
// buffer (already in the window's colour space), blending in linear light as the engine does.

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasAccessory.h"

#include "canvas/GVCISWView.h"
#include "canvas/GVCanvasGenerators.h"
#include "canvas/GVCanvasGrid.h"
#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "cg/BitmapContext.h"
#include "document/GVDocument.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLGlobalColors.h"
#include "foundation/KLNSViewAdditions.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVSelectionMask.h"
#include "ns/Dispatch.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// The fallback counts only when the key has no stored value, so a stored false wins over a
// fallback of true.
bool pref(const QString &key, bool fallback) {
    const QVariant value = ns::UserDefaults::standardUserDefaults().objectForKey(key);
    return value.isValid() ? value.toBool() : fallback;
}

// ---- Linear-light blending of 8-bit premultiplied sRGB pixels (0xAARRGGBB) ----

float srgbToLinear(float c) {
    // The curve is a straight line near black and a power above it; the two pieces meet at
    // 0.04045, which maps to about 0.0031308, the point where linearToSrgb switches back.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb(float l) {
    return l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1 / 2.4f) - 0.055f;
}

// Lookup tables that keep std::pow out of the per-pixel loops. One turns premultiplied sRGB bytes
// into premultiplied linear values, the other turns linear values back into sRGB bytes.
struct LinearTables {
    // Premultiplied linear value of component c at alpha a: [a × 256 + c].
    std::vector<float> premultipliedLinear;
    // sRGB-encoded component (0…255, rounded) of a linear value, sampled at 1/16384 steps.
    std::array<uint8_t, 16385> encode{};
    // The vector starts zeroed and the loop begins at alpha 1, so the alpha 0 row stays all zero
    // and the division by a cannot meet a zero.
    LinearTables() : premultipliedLinear(256 * 256) {
        for (int a = 1; a < 256; ++a)
            for (int c = 0; c < 256; ++c) {
                // A component above its alpha is not valid premultiplied data and is clamped to 1.
                // For a = 128, c = 64 the ratio is 0.5, linear 0.214, stored as 0.214 × 128 / 255
                // ≈ 0.107.
                const float unpremultiplied = std::min(1.0f, float(c) / float(a));
                premultipliedLinear[size_t(a) * 256 + size_t(c)] =
                    srgbToLinear(unpremultiplied) * float(a) / 255.0f;
            }
        // There are 16385 entries, not 16384, so that linear 1.0 has an entry of its own at the
        // last index.
        for (size_t i = 0; i < encode.size(); ++i)
            encode[i] =
                uint8_t(std::lround(std::clamp(linearToSrgb(float(i) / 16384.0f), 0.0f, 1.0f) * 255.0f));
    }
};

const LinearTables &tables() {
    // Built on first use. C++ makes the initialization of a local static wait for one thread,
    // which matters because drawFrameEightBit blends rows on several threads; afterwards the
    // tables are only read.
    static const LinearTables shared;
    return shared;
}

// The clamp keeps the index within 0…16384 when rounding pushes a blended value slightly past 1.
inline uint8_t encodeLinear(float l) {
    return tables().encode[size_t(std::lround(std::clamp(l, 0.0f, 1.0f) * 16384.0f))];
}

// Source over destination in linear light, both premultiplied sRGB.
inline uint32_t blendOver(uint32_t dst, uint32_t src) {
    const uint32_t sa = src >> 24;
    // The two ends return a pixel untouched, so opaque and fully transparent sources cost no table
    // lookups and pick up no rounding error.
    if (sa == 255) return src;
    if (sa == 0) return dst;
    const LinearTables &t = tables();
    const uint32_t da = dst >> 24;
    const float saf = float(sa) / 255.0f, daf = float(da) / 255.0f;
    // Coverage adds up as plain fractions; the sRGB curve applies to colour only, not to alpha.
    const float oa = saf + daf * (1 - saf);
    if (oa <= 0) return 0;
    uint32_t out = uint32_t(std::lround(oa * 255.0f)) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Both lookups are indexed by the pixel's own alpha, so s and d come out linear and
        // already weighted by their coverage.
        const float s = t.premultipliedLinear[size_t(sa) * 256 + ((src >> shift) & 0xff)];
        const float d = da ? t.premultipliedLinear[size_t(da) * 256 + ((dst >> shift) & 0xff)] : 0.0f;
        // Dividing by oa removes the premultiplication, because the sRGB curve has to be applied
        // to the plain colour; the next line multiplies by oa again. Half-transparent white
        // 0x80808080 over opaque black gives o ≈ 0.502, which encodes to 188, so the result is
        // 0xffbcbcbc rather than the 0x80 grey of a blend done on encoded values.
        const float o = (s + d * (1 - saf)) / oa;
        out |= uint32_t(std::lround(float(encodeLinear(o)) * oa)) << shift;
    }
    return out;
}

// A colour in the linear premultiplied form blendOver reads back: its 8-bit premultiplied sRGB pixel.
inline uint32_t premultipliedPixel(const QColor &color, double alpha) {
    // The multiplication by alpha is done on the encoded components, which is the form
    // premultipliedLinear divides out again.
    const double a = std::clamp(alpha, 0.0, 1.0);
    auto channel = [a](double c) { return uint32_t(std::lround(c * a * 255)); };
    return uint32_t(std::lround(a * 255)) << 24 | channel(color.redF()) << 16 | channel(color.greenF()) << 8 |
           channel(color.blueF());
}

inline uint32_t opaquePixel(const QColor &color) {
    // The colour's own alpha is ignored: the pixel is opaque whatever the QColor holds.
    return 0xff000000u | uint32_t(color.red()) << 16 | uint32_t(color.green()) << 8 | uint32_t(color.blue());
}

// An RGBA byte pixel read as a little-endian word, as 0xAARRGGBB.
inline uint32_t fromRGBA(uint32_t rgba) {
    // Green and alpha stay in place while red and blue trade bytes: 0xff332211 becomes 0xff112233.
    // The swap is its own inverse.
    return (rgba & 0xff00ff00u) | (rgba & 0xffu) << 16 | (rgba >> 16 & 0xffu);
}

// Grows the rectangle outward to whole pixels so that partly covered edge pixels are redrawn too:
// x 10.4 with width 5.2 becomes 10 to 16, width 6.
QRectF integralRect(const QRectF &rect) {
    const double x0 = std::floor(rect.x()), y0 = std::floor(rect.y());
    const double x1 = std::ceil(rect.x() + rect.width()), y1 = std::ceil(rect.y() + rect.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

bool isWhole(double v) {
    // The tolerance absorbs the tiny errors left by multiplying offsets by the backing scale.
    return std::abs(v - std::round(v)) < 1e-9;
}

} // namespace

// ---- The rendering view ----

void GVCanvas::setupRenderingView() {
    // Done before the early return below, so calling this again hands the delegate to a scroll
    // view set after the rendering view was made.
    if (scrollView_) scrollView_->setResizeDelegate(this);
    // There is no GPU road: the canvas always has its raster view, whatever "renderer86" says.
    if (swView_) return;
    auto *view = new GVCISWView(this);
    view->setDrawDelegate(this);
    view->setBackingScale(retinaScale_);
    if (auto document = this->document()) view->setContextOptions(document->contextOptions());
    view->setGeometry(rect());
    view->show();
    // Stored before updateFrame runs, so whatever that call reaches already finds the view.
    swView_ = view;
    updateFrame();
}

bool GVCanvas::drawInCISWView(GVCISWView *view, const QRectF &updateRect) {
    // The blank flag travels with the image because a blank frame has to be painted even when
    // nothing on the canvas is marked dirty; drawFrame tests it first.
    return drawFrame(updateRect, view->frameImage(), view->frameIsBlank());
}

bool GVCanvas::drawInCISWView(GVCISWView *view, const std::vector<QRectF> &updateRects) {
    return drawFrame(updateRects, view->frameImage(), view->frameIsBlank());
}

void GVCanvas::rebuildDrawContext() {
    // Both caches are dropped along with the view, so the next frame cannot reuse pixels prepared
    // for the old one.
    screenImageCache_.reset();
    localBlitAccumulator_.reset();
    if (swView_) {
        // Cut the link first, so the view cannot ask this canvas to draw while it is being
        // destroyed.
        swView_->setDrawDelegate(nullptr);
        delete swView_.data();
    }
    // swView_ has to read as null by now, otherwise setupRenderingView returns early and the
    // canvas is left without a new view.
    setupRenderingView();
    setNeedsDisplay();
}

void GVCanvas::viewDidChangeBackingProperties() {
    viewDidChangeBackingProperties(klHiDPIScale(this));
}

void GVCanvas::viewDidChangeBackingProperties(double backingScale) {
    if (std::abs(backingScale - retinaScale_) > 1e-6 && backingScale > 0) {
        // The centre is read under the old scale; taken after the assignments below it would be a
        // different canvas point.
        const QPointF center = canvasLocationInCenterOfScrollView();
        const double old = retinaScale_;
        retinaScale_ = backingScale;
        if (swView_) swView_->setBackingScale(backingScale);
        toViewTransform_.reset();
        // scale_ counts backing pixels per image pixel, so it follows the backing scale to keep
        // the image the same size on screen: going from 1 to 2 turns scale 1.5 into 3.
        setScale(scale_ * (backingScale / old));
        scrollCanvasPointToCenterOfView(center);
        // The deferred call may run after the canvas is gone, so it holds a guarded pointer and
        // checks it.
        QPointer<GVCanvas> weak(this);
        KLDispatchOnMainThreadAfterNextLoop([weak] {
            if (weak) weak->setCanvasNeedsDisplay();
        });
    }
    updateFrame();
}

double GVCanvas::pixelGridAlpha() const {
    // A negative result means no grid, and callers test for >= 0. At scale 8 the grid is on but
    // fully transparent; it reaches 0.5 at scale 20 and full strength from 32 upward.
    if (scale_ < 8 || !pref(QStringLiteral("showPixelGrid"), true)) return -1;
    return std::min(1.0, std::max(0.0, (scale_ - 8) / 24));
}

// ---- The frame ----

bool GVCanvas::frameTakesEightBitRoad() const {
    // drawFrame asks this only after CIImageForScreen has returned, so the answer is about the
    // blit state of the current frame.
    if (forceGeneralRoad_ || !screenFromBlit_ || !localBlitAccumulator_ ||
        !localBlitAccumulator_->bitmapData())
        return false;
    // Quick mask and a shown selection are composited in frameImageRecipe. The 8-bit road has no
    // step for them, so taking it here would leave them out of the picture.
    if (layerToDrawMaskOnlyOf() || inQuickMask_ || (hasSelection_ && !hideSelection_ && selectionMaskLayer_))
        return false;
    if (pref(QStringLiteral("drawUpdateRects"), false) || std::abs(surfaceXOffset_) > double(FLT_EPSILON))
        return false;
    // The overlay is blended in unconverted: its space must show 8-bit pixels as sRGB does (the
    // document's, which for new documents is the default RGB profile, another build of sRGB).
    if (hudSurface_ && !(hudSurface_->colorSpace() && hudSurface_->colorSpace()->matchesSRGBInEightBits()))
        return false;
    // Whole backing pixels between the image and the rendering view.
    const QPointF t = gutter_ * retinaScale_ - visibleRect().topLeft() * retinaScale_;
    // drawFrameEightBit works with integer offsets. A gutter of 10.5 passes at backing scale 2 (21
    // pixels) with the view unscrolled, but at scale 1 the half pixel would be lost, so the
    // general road takes it.
    return isWhole(t.x()) && isWhole(t.y());
}

bool GVCanvas::drawFrame(const QRectF &u, QImage &target, bool targetIsBlank) {
    return drawFrame(std::vector<QRectF>{u}, target, targetIsBlank);
}

bool GVCanvas::drawFrame(const std::vector<QRectF> &rects, QImage &target, bool targetIsBlank) {
    ++drawEventCounter_;
    auto document = this->document();
    // A negative dirty width means nothing has changed, which ends the frame unless the target is
    // blank. This return comes before the drawing context is pushed, so it needs no matching pop.
    if ((canvasDirtyRect_.width() < 0 && !targetIsBlank) || !document || target.isNull() || rects.empty())
        return false;
    // The image changed size (a crop, a resize): the document view follows before drawing.
    if (imageSize() != fittedImageSize_) fitToScrollView();
    // The union only tells the drawing context how far the frame reaches; each rectangle is still
    // drawn on its own below.
    QRectF bounds;
    for (const QRectF &u : rects)
        bounds = bounds.isEmpty() ? u : bounds.united(u);
    // Paired with the pop after the loop. A return added in between would leave this context on
    // the stack for later drawing.
    auto drawing = GVDrawingContext::push();
    drawing->setDrawingInCanvas(true);
    drawing->setCanvasDrawRect(translateViewRectToCanvas(bounds));
    drawing->setCurrentDocument(document);
    // Shape layers draw by the document's viewing mode (normal, outlines or vectors).
    drawing->setDrawingMode(document->drawMode());
    // Built once and shared by the rectangles of the frame; the general road passes it on instead
    // of building it per rectangle.
    const ci::CIImagePtr screen = CIImageForScreen();
    // Width -1 is the "nothing dirty" mark tested at the top. Until something is marked again,
    // later calls with a non-blank target do no work.
    canvasDirtyRect_ = QRectF(0, 0, -1, 0);
    canvasDirtyRects_.clear();
    bool drew = false;
    // An accessory that draws the whole picture itself (its view image) takes the general road.
    const auto accessory = currentAccessory();
    const bool eightBit = frameTakesEightBitRoad() && !(accessory && !accessory->shouldDrawLayers());
    // Or its view image is a sampled preview, which takes an 8-bit road of its own.
    GVCanvasSampledPreview preview;
    // The order of the tests matters: sampledPreview fills preview, and only then can
    // sampledPreviewRoadIsOpen judge it.
    const bool sampled = !eightBit && accessory && !accessory->shouldDrawLayers() &&
                         accessory->sampledPreview(&preview) && sampledPreviewRoadIsOpen(preview);
    for (const QRectF &u : rects) {
        // The road is chosen once for the whole frame, so neighbouring update rectangles do not
        // mix roads by this choice. The 8-bit road can still hand over to the general one when the
        // blit buffer has no pixels.
        const bool drewRect = sampled    ? drawFrameSampledPreview(u, target, preview)
                              : eightBit ? drawFrameEightBit(u, target)
                                         : drawFrameGeneral(u, target, screen);
        if (drewRect) drawOutsideCanvasIntoFrame(u, target);
        // The frame counts as drawn if at least one rectangle was; one that clips to less than a
        // pixel reports false without cancelling the others.
        drew |= drewRect;
    }
    GVDrawingContext::pop();
    cleanupOrnamentSurfaceRect();
    return drew;
}

void GVCanvas::drawOutsideCanvasIntoFrame(const QRectF &u, QImage &target) {
    if (target.format() != QImage::Format_ARGB32_Premultiplied) return;
    // The context draws straight into the target's own memory. Alpha first in little-endian 32-bit
    // words is the layout of Format_ARGB32_Premultiplied, which is why other formats return above.
    const cg::BitmapContextRef context = cg::BitmapContext::create(
        target.bits(), size_t(target.width()), size_t(target.height()), 8, size_t(target.bytesPerLine()),
        cg::ColorSpace::sRGB(), cg::AlphaInfo::PremultipliedFirst | cg::kBitmapByteOrder32Little);
    if (!context) return;
    // Only the update area of the frame, with the canvas origin as origin.
    const QRectF pixels(u.x() * retinaScale_, u.y() * retinaScale_, u.width() * retinaScale_,
                        u.height() * retinaScale_);
    // Clipped before the translation, while coordinates still count from the frame's corner.
    context->clipToRect(pixels);
    const QPointF t = gutter_ * retinaScale_ - visibleRect().topLeft() * retinaScale_;
    context->translateCTM(t.x(), t.y());
    // The rectangle is shifted back by t to match the translated context: with t.x = 20, frame
    // column 100 is canvas column 80.
    drawCurrentLayerOutsideCanvasInRect(*context, pixels.translated(-t));
}

bool GVCanvas::drawFrameGeneral(const QRectF &u, QImage &target) {
    auto document = this->document();
    if (!document) return false;
    return drawFrameGeneral(u, target, CIImageForScreen());
}

ci::CIImagePtr GVCanvas::frameImageRecipe(const ci::CIImagePtr &screen, const QRectF &u) {
    const QRectF bounds = scaledCanvasBoundsPX();
    ci::CIImagePtr image = screen;
    // The border lies one pixel outside the image on every side, so it hides no image pixels.
    if (!hideCanvasBorder_)
        image = GVCanvasBorderImage(bounds.adjusted(-1, -1, 1, 1))->imageByCompositingOverImage(image);
    const double gridAlpha = pixelGridAlpha();
    if (gridAlpha >= 0) {
        const QPointF center(0, pref(QStringLiteral("flippedYAxisPenPosition"), false) ? bounds.height() + 1
                                                                                       : 0);
        // Cropped to the image so that the grid lines do not run on across the backdrop.
        const ci::CIImagePtr grid =
            GVCanvasPixelGridImage(center, scale_, ci::CIColor(0.1, 0.1, 0.1, gridAlpha))
                ->imageByCroppingToRect(bounds);
        image = grid->imageByCompositingOverImage(image);
    }
    // Quick mask takes precedence: while it is on, the ordinary selection display is skipped.
    if (inQuickMask_ && selectionMaskLayer_) {
        image = selectionMaskLayer_->CIImageForScreenByBlendingOntoImageForQuickMask(image);
    } else if (hasSelection_ && !hideSelection_ && selectionMaskLayer_) {
        image = selectionMaskLayer_->CIImageForScreenByBlendingOntoImage(image, scale_);
    }
    // The accessory gets the picture with border, grid and selection already in it, still in image
    // coordinates because the move into the view comes next.
    if (auto accessory = currentAccessory()) image = accessory->alterViewImage(image);
    const QPointF f = visibleRect().topLeft() * retinaScale_;
    const QPointF g = gutter_ * retinaScale_;
    // Moves the image by gutter minus scroll offset. With gutter 20, scroll 50 and backing scale 2
    // the shift is 40 − 100 = −60, so image column 60 lands on frame column 0. The backdrop and
    // overlay come afterwards because they belong to the view and do not move with the image.
    image = image->imageByTranslating(g.x() - f.x(), g.y() - f.y());
    image = image->imageByCompositingOverImage(canvasBackground());
    image = compositeSurfaceToScreenImage(image, u, g, f);
    if (pref(QStringLiteral("drawUpdateRects"), false)) {
        const QRectF box(u.x() * retinaScale_, u.y() * retinaScale_, u.width() * retinaScale_,
                         u.height() * retinaScale_);
        image = GVCanvasBorderImage(box, KLGlobalCIColor())->imageByCompositingOverImage(image);
    }
    return image;
}

bool GVCanvas::drawFrameGeneral(const QRectF &u, QImage &target, const ci::CIImagePtr &screen) {
    const ci::CIImagePtr image = frameImageRecipe(screen, u);
    const int height = target.height();
    const QRectF pixels = integralRect(QRectF(u.x() * retinaScale_, u.y() * retinaScale_,
                                              u.width() * retinaScale_, u.height() * retinaScale_))
                              .intersected(QRectF(0, 0, target.width(), height));
    // Nothing is left after clipping to the target, for example when the update lies outside it;
    // going on would compute a pointer beyond the image.
    if (pixels.width() < 1 || pixels.height() < 1) return false;
    const int top = height - int(pixels.y() + pixels.height());
    uchar *first = target.scanLine(top) + int(pixels.x()) * 4;
    const ci::CIContextPtr context = swView_ ? swView_->context() : GVSharedCIContext();
    context->render(image, first, target.bytesPerLine(), pixels, ci::CIFormat::BGRA8, cg::ColorSpace::sRGB());
    return true;
}

QImage GVCanvas::checkerTile() {
    const int w = int(std::lround(retinaScale_ * 10));
    // The colours are read only when the tile is built, so a change of colour shows only after
    // checkerTile_ is cleared or the scale changes its size. At backing scale 2 the squares are 20
    // pixels and the tile is 40.
    if (checkerTile_.isNull() || checkerTile_.width() != 2 * w) {
        checkerTile_ = QImage(2 * w, 2 * w, QImage::Format_ARGB32_Premultiplied);
        const uint32_t c0 = opaquePixel(checkerboardColor0()), c1 = opaquePixel(checkerboardColor1());
        // Row r of the tile is the y-up row r of the pattern.
        for (int r = 0; r < 2 * w; ++r) {
            auto *line = reinterpret_cast<uint32_t *>(checkerTile_.scanLine(r));
            // The parity of column square plus row square picks the colour: with w = 20, column 25
            // in row 5 gives 1 + 0, so c1.
            for (int c = 0; c < 2 * w; ++c)
                line[c] = ((c / w + r / w) & 1) ? c1 : c0;
        }
    }
    return checkerTile_;
}

bool GVCanvas::drawFrameEightBit(const QRectF &u, QImage &target) {
    const QPointF f = visibleRect().topLeft() * retinaScale_;
    const QPointF g = gutter_ * retinaScale_;
    // Done before the rows are split among threads, which then only read the surface.
    const bool overlay = redrawSurfaceForFrame(g, f);
    const int height = target.height();
    const QRectF pixels = integralRect(QRectF(u.x() * retinaScale_, u.y() * retinaScale_,
                                              u.width() * retinaScale_, u.height() * retinaScale_))
                              .intersected(QRectF(0, 0, target.width(), height));
    if (pixels.width() < 1 || pixels.height() < 1) return false;

    // Frame pixel (x, y) shows image pixel (x − tx, y − ty), with y upward. The rounding only
    // removes floating-point noise, since frameTakesEightBitRoad has checked that the offsets are
    // whole.
    const int tx = int(std::lround(g.x() - f.x())), ty = int(std::lround(g.y() - f.y()));
    const QRectF bounds = scaledCanvasBoundsPX();
    const int imageW = int(bounds.width()), imageH = int(bounds.height());
    const int x0 = int(pixels.x()), x1 = int(pixels.x() + pixels.width());
    const int y0 = int(pixels.y()), y1 = int(pixels.y() + pixels.height());

    GVImageAccumulator &accumulator = *localBlitAccumulator_;
    const cg::BitmapContextRef accContext = accumulator.drawableContext();
    const uint8_t *accBase = accContext ? accContext->constData() : nullptr;
    // Without pixels to read, this rectangle falls back to the general road.
    if (!accBase) return drawFrameGeneral(u, target, CIImageForScreen());
    const size_t accRowBytes = accContext->bytesPerRow();
    const int accH = int(accContext->height());
    const double zoom = double(float(scale_));
    // At scale 1 or below, buffer pixels are taken one to one with screen pixels; only above 1 is
    // the buffer enlarged here.
    const bool magnify = scale_ > 1;

    // Source column of every image column in view.
    const int sx0 = std::clamp(x0 - tx, 0, imageW), sx1 = std::clamp(x1 - tx, 0, imageW);
    // Both ends are clamped to the image, so when it is out of view horizontally they coincide and
    // the list is empty.
    std::vector<int> columns(size_t(std::max(0, sx1 - sx0)));
    // Samples at pixel centres: at zoom 3, columns 0 to 2 read source column 0 and column 3 reads
    // 3.5 / 3, which is column 1.
    for (int sx = sx0; sx < sx1; ++sx)
        columns[size_t(sx - sx0)] = magnify ? int(std::floor((sx + 0.5) / zoom)) : sx;

    const uint32_t backdrop = opaquePixel(backdropColor());
    const bool checker = checkerStillToAdd_;
    const QImage tile = checker ? checkerTile() : QImage();
    const int tileW = tile.isNull() ? 1 : tile.width();
    const bool border = !hideCanvasBorder_;
    const double gridAlpha = pixelGridAlpha();
    const bool grid = gridAlpha >= 0;
    // Computed once per rectangle: scale 20 gives alpha 0.5 and the pixel 0x800d0d0d.
    const uint32_t gridPixel = grid ? premultipliedPixel(QColor::fromRgbF(0.1f, 0.1f, 0.1f), gridAlpha) : 0;
    // Has to match the centre given to GVCanvasPixelGridImage in frameImageRecipe, or the grid
    // would jump when the frame changes roads.
    const double gridOriginY =
        pref(QStringLiteral("flippedYAxisPenPosition"), false) ? bounds.height() + 1 : 0;
    const double distance = scale_;
    QImage surface;
    int surfaceH = 0;
    // Only the overlay's drawn part has pixels to blend (y up, like the rows here).
    int overX0 = 0, overX1 = 0, overY0 = 0, overY1 = 0;
    // The column limits are cut to the update area, the surface and the drawn bounds; the row
    // limits need no cut to the update area, because drawRow is called only for its rows.
    if (overlay) {
        surface = HUDSurface().qImage();
        surfaceH = surface.height();
        const QRect drawn = HUDSurface().drawnBounds().toAlignedRect();
        overX0 = std::max(x0, drawn.left());
        overX1 = std::min({x1, int(surface.width()), drawn.left() + drawn.width()});
        overY0 = drawn.top();
        overY1 = std::min(surfaceH, drawn.top() + drawn.height());
    }
    std::vector<uint8_t> gridColumns;
    // Whether a column carries a grid line does not depend on the row, so it is worked out once
    // and shared by the rows.
    if (grid) {
        gridColumns.resize(columns.size());
        for (int sx = sx0; sx < sx1; ++sx)
            gridColumns[size_t(sx - sx0)] = GVCanvasPixelGridHit(sx, 0, distance) ? 1 : 0;
    }

    // Runs on several threads at once. Each call writes only the scan line of its own y and reads
    // what was prepared above, so any new per-row state has to stay local to the lambda.
    auto drawRow = [&](int y) {
        auto *line = reinterpret_cast<uint32_t *>(target.scanLine(height - 1 - y));
        const int sy = y - ty;
        const bool imageRow = sy >= 0 && sy < imageH;
        const bool borderRow = border && (sy == -1 || sy == imageH);
        // Reaches one row past the image at both ends, so the side borders meet the top and bottom
        // ones at the corners.
        const bool borderColumnsRow = border && sy >= -1 && sy <= imageH;
        // The backdrop and the border around the image (on both sides of the image's columns).
        const int insideX0 = imageRow ? std::clamp(tx, x0, x1) : x1;
        // In a row outside the image both limits equal x1: the first call of around then fills the
        // whole width and the second does nothing.
        const int insideX1 = imageRow ? std::clamp(tx + imageW, insideX0, x1) : x1;
        const auto around = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                const int sx = x - tx;
                const bool onBorder = (borderRow && sx >= -1 && sx <= imageW) ||
                                      (borderColumnsRow && (sx == -1 || sx == imageW));
                line[x] = onBorder ? 0xff000000u : backdrop;
            }
        };
        around(x0, insideX0);
        around(insideX1, x1);
        if (imageRow && sx1 > sx0) {
            // The buffer's rows are stored top down, hence the flip below: with 100 rows and zoom
            // 2, image row 5 reads canvas row 2, which is memory row 97.
            const int canvasRow = magnify ? int(std::floor((sy + 0.5) / zoom)) : sy;
            const auto *source =
                reinterpret_cast<const uint32_t *>(accBase + size_t(accH - 1 - canvasRow) * accRowBytes);
            const uint32_t *tileRow =
                checker
                    ? reinterpret_cast<const uint32_t *>(tile.constScanLine(((sy % tileW) + tileW) % tileW))
                    : nullptr;
            const bool gridRow = grid && GVCanvasPixelGridHit(sy, gridOriginY, distance);
            // Points at the frame column of the first visible image column, so out and columns
            // share the index i.
            uint32_t *out = line + (sx0 + tx);
            // Layers go from bottom to top. The checkerboard tile is opaque, so a pixel blended
            // over it skips the backdrop step; without the checkerboard, the backdrop fills what
            // is transparent. The grid then always lands on an opaque pixel.
            const auto shade = [&](int i) {
                uint32_t pixel = fromRGBA(source[columns[size_t(i)]]);
                if (checker && (pixel >> 24) != 255) pixel = blendOver(tileRow[(sx0 + i) % tileW], pixel);
                if ((pixel >> 24) != 255) pixel = blendOver(backdrop, pixel);
                // Row and column are tested together so that a pixel where two grid lines cross is
                // blended once and does not come out darker.
                if (grid && (gridRow || gridColumns[size_t(i)])) pixel = blendOver(pixel, gridPixel);
                out[i] = pixel;
            };
            const int n = sx1 - sx0;
            int i = 0;
            // Only here does columns[i] equal sx0 + i with nothing drawn on top, which is what
            // lets the run be read directly from the source.
            if (!magnify && !grid) {
                // Opaque pixels show as they are (nothing is blended under or over them): a run of
                // them only changes byte order, a vector at a time.
                const uint32_t *run = source + sx0;
                constexpr int Run = 16;
                for (; i + Run <= n; i += Run) {
                    // Combining the words with AND leaves 255 in the top byte only if all sixteen
                    // pixels are opaque; a single translucent one sends the whole run through
                    // shade.
                    uint32_t alpha = 0xff000000u;
                    for (int k = 0; k < Run; ++k)
                        alpha &= run[i + k];
                    if (alpha >> 24 == 255) {
                        for (int k = 0; k < Run; ++k)
                            out[i + k] = fromRGBA(run[i + k]);
                        continue;
                    }
                    for (int k = 0; k < Run; ++k)
                        shade(i + k);
                }
            }
            // Finishes the fewer than sixteen pixels left over, or does the entire row when the
            // fast path was not taken.
            for (; i < n; ++i)
                shade(i);
        }
        // Blended last and by frame column, so the overlay covers the backdrop and border as well
        // as the image.
        if (overlay && y >= overY0 && y < overY1) {
            const auto *over = reinterpret_cast<const uint32_t *>(surface.constScanLine(surfaceH - 1 - y));
            for (int x = overX0; x < overX1; ++x)
                if (over[x] >> 24) line[x] = blendOver(line[x], over[x]);
        }
    };
    const int rows = y1 - y0;
    // Small bands taken as threads come free: the last band, not the slowest thread, ends the frame.
    const int bands = std::clamp(rows / 16, 1, 256);
    // Rounded up so the bands cover all rows: 100 rows make 6 bands of 17, the last with 15. With
    // 5000 rows the 256 bands of 20 overshoot, and those from band 250 on start at or past y1 and
    // do nothing.
    const int perBand = (rows + bands - 1) / bands;
    // The lambda refers to locals of this function, so the call must not return before the last
    // band is done.
    ns::dispatchApply(size_t(bands), [&](size_t band) {
        const int first = y0 + int(band) * perBand, last = std::min(y1, first + perBand);
        for (int y = first; y < last; ++y)
            drawRow(y);
    });
    return true;
}

// ---- Notch ----

void GVCanvas::pushNotchController(QWidget *view) {
    notchView_ = view;
    if (!view) return;
    QWidget *host = scrollView_ ? scrollView_->window() : window();
    // Qt hides a widget when its parent changes, so the show below is needed even if the view was
    // visible before. Placing it first avoids a flash at the old position.
    if (host && view->parentWidget() != host) view->setParent(host);
    recenterNotch();
    view->show();
    view->raise();
}

void GVCanvas::popNotchController() {
    if (notchView_) {
        notchView_->hide();
        // Without a parent the widget is no longer deleted along with the window, so something
        // else has to own it from here on.
        notchView_->setParent(nullptr);
    }
    notchView_ = nullptr;
}

void GVCanvas::recenterNotch() {
    if (!notchView_ || !scrollView_) return;
    const QSize size = notchView_->size();
    const QRect bounds = scrollView_->rect();
    // Distance from the top of the scroll view, enlarged for whatever occupies that edge: 10
    // alone, 56 in layout 1, plus the ruler's height when rulers show.
    double below = 10;
    if (ns::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("canvasLayout")).toInt() == 1)
        below += 46;
    if (scrollView_->rulersVisible()) below += scrollView_->horizontalRulerHeight();
    const QPoint topLeft((bounds.width() - size.width()) / 2, int(below));
    QWidget *host = notchView_->parentWidget();
    // The notch is positioned in its parent's coordinates, not the scroll view's. mapTo needs the
    // host to be an ancestor of the scroll view, as the window chosen in pushNotchController is.
    const QPoint inHost = host ? scrollView_->mapTo(host, topLeft) : topLeft;
    notchView_->setGeometry(QRect(inHost, size));
}
