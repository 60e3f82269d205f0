/*
 * Renders a hue ring, a saturation-brightness square or a hue-saturation disc and turns mouse
 * presses into colours read from the rendered pixels. Two cached buffers in backing pixels feed a
 * frame: acc_ holds the generated colours and sAcc_ the marker and outline, so a drag can redraw
 * the marker without running the generator. Setters mark what is stale; drawFrame later refreshes
 * the buffers and composes them. A pick updates the sample, tells the delegate and then decides
 * how much of the overlay to redraw. Widget points have y down, buffer coordinates y up.
 */
#include "color/GVColorPickerView.h"

#include "ci/CIColor.h"
#include "ci/CIVector.h"
#include "filters/GVColorBoxFilter.h"
#include "filters/GVColorWheelFilter.h"
#include "filters/GVColorWheelFilterHSV.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/GVTheme.h"
#include "foundation/KLColorAdditions.h"
#include "foundation/KLNSViewAdditions.h"
#include "foundation/KLPixelValue.h"
#include "shell/KLColorView+Themes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kFloatEpsilon = 1.1920928955078125e-07;

ci::CIImagePtr filterOutput(const std::shared_ptr<ci::CIFilter> &filter) {
    return filter ? filter->outputImage() : nullptr;
}

// The pixels of an eight-bit buffer as they lie in memory (top row first, premultiplied R, G, B, A
// bytes, whether the byte order says default or 32-bit big-endian; the
// buffer's colour space), shared, not copied; null for any other layout.
QImage plainRGBA8(const GVImageAccumulator::Ptr &a) {
    const cg::BitmapContextRef context = a ? a->drawableContext() : nullptr;
    if (!context) return {};
    const cg::BitmapFormat &f = context->format();
    if (f.bitsPerComponent != 8 || f.bitsPerPixel != 32 ||
        f.alphaInfo() != cg::AlphaInfo::PremultipliedLast ||
        ((f.bitmapInfo & cg::kBitmapByteOrderMask) != cg::kBitmapByteOrderDefault &&
         (f.bitmapInfo & cg::kBitmapByteOrderMask) != cg::kBitmapByteOrder32Big))
        return {};
    // The image neither owns nor copies the memory: a painter opened on it writes straight into
    // the accumulator's buffer, and the image must not outlive that buffer.
    return QImage(context->data(), int(context->width()), int(context->height()), int(context->bytesPerRow()),
                  QImage::Format_RGBA8888_Premultiplied);
}

} // namespace

GVColorPickerView::GVColorPickerView(QWidget *parent) : QWidget(parent) {
    GVRegisterColorPickerGenerators();
    setFocusPolicy(Qt::ClickFocus);
    cs_ = cg::ColorSpace::sRGB();
}

GVColorPickerView::~GVColorPickerView() = default;

void GVColorPickerView::setPickrMode(int mode) {
    pickrMode_ = mode;
    colorAccNeedRedraw_ = true;
    setSurfaceDirty();
    requestDisplay();
}

double GVColorPickerView::markerRadius() const {
    return controllerSize_ == 0 ? 6 : 8;
}

double GVColorPickerView::sampleOffset() const {
    switch (controllerSize_) {
    case 0:
        return 8;
    case 2:
        return 48;
    default:
        return 14;
    }
}

void GVColorPickerView::setColorProfile(const cg::ColorSpaceRef &space) {
    if (!space || space == cs_ || (cs_ && *space == *cs_)) return;
    cs_ = space;
    colorAccNeedRedraw_ = true;
    setSurfaceDirty();
}

void GVColorPickerView::selectHueFromColor(const cg::Color &color) {
    startColor_ = color;
    colorAccNeedRedraw_ = true;
    setSurfaceDirty();
    double h = 0, s = 0, b = 0;
    klGetHueSaturationBrightnessAlpha(color, &h, &s, &b, nullptr);
    hueAngle_ = h;
    value_ = b;
    if (pickrMode_ == SaturationBrightnessBox) {
        if (!currentColor_.isValid()) {
            currentColor_ = color;
        } else {
            double ch = 0, cs = 0, cb = 0;
            klGetHueSaturationBrightnessAlpha(currentColor_, &ch, &cs, &cb, nullptr);
            // At brightness 0 or 1 the given colour is taken whole instead of merging its hue into
            // the current one.
            if (std::abs(cb) <= kFloatEpsilon || std::abs(cb - 1) <= kFloatEpsilon)
                currentColor_ = color;
            else
                currentColor_ = klColorWithColorSpaceHueSaturationBrightnessAlpha(cs_, hueAngle_, cs, cb, 1);
        }
    }
    requestDisplay();
}

void GVColorPickerView::selectSaturationAndBrightnessFromColor(const cg::Color &color) {
    if (pickrMode_ != SaturationBrightnessBox) return;
    currentColor_ = color;
    // The square shows one hue; the colour's saturation and brightness move only the marker.
    setSurfaceDirty();
    // Forgets the picked point, so markerCentre works out the position from currentColor_ again;
    // otherwise the marker would stay where the mouse last put it.
    hasSampleLocation_ = false;
    requestDisplay();
}

// Asks for a full overlay redraw. Clearing markerMoveOnly_ matters as much as the dirty flag: a
// move-only update repaints just the old and new marker areas and would leave stale pixels
// elsewhere.
void GVColorPickerView::setSurfaceDirty() {
    surfaceIsDirty_ = true;
    markerMoveOnly_ = false;
}

void GVColorPickerView::setValue(double value) {
    double h = 0, s = 0;
    const cg::Color source = currentColor_.isValid() ? currentColor_ : startColor_;
    klGetHueSaturationBrightnessAlpha(source, &h, &s, nullptr, nullptr);
    startColor_ = klColorWithColorSpaceHueSaturationBrightnessAlpha(cs_, h, s, value, 1);
    currentColor_ = startColor_;
    // The disc is generated for one brightness, so a changed value calls for new pixels; an equal
    // one keeps the cached ones.
    if (value != value_) colorAccNeedRedraw_ = true;
    value_ = value;
    setSurfaceDirty();
    requestDisplay();
}

void GVColorPickerView::setVisibleSegments(unsigned segments) {
    hueSegments_ = segments;
    if (segments != renderedSegments_) colorAccNeedRedraw_ = true;
    setSurfaceDirty();
    requestDisplay();
}

void GVColorPickerView::setupGLMTKView() {
    if (!metalView_) {
        metalView_ = new GVCIMTKView(this);
        metalView_->setDrawDelegate(this);
        metalView_->setCIMTKViewAcceptsFirstResponder(1);
        // Presses go to this view, which picks.
        metalView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    metalView_->setGeometry(rect());
    metalView_->show();
    metalContext_.reset();
    requestDisplay();
}

// The buffers' extents are in backing pixels, so a new size or scale makes both unusable; they are
// created again when next asked for.
void GVColorPickerView::viewDidChangeBackingProperties() {
    acc_.reset();
    sAcc_.reset();
    colorAccNeedRedraw_ = true;
    setSurfaceDirty();
    if (metalView_ && metalView_->geometry() != rect()) metalView_->setGeometry(rect());
    requestDisplay();
}

double GVColorPickerView::backingScale() const {
    return backingScaleOverride_ > 0 ? backingScaleOverride_ : klHiDPIScale(this);
}

void GVColorPickerView::setBackingScale(double scale) {
    backingScaleOverride_ = scale;
    viewDidChangeBackingProperties();
}

QRectF GVColorPickerView::backingBounds() const {
    const double s = backingScale();
    return QRectF(0, 0, std::round(width() * s), std::round(height() * s));
}

void GVColorPickerView::requestDisplay() {
    update();
    if (metalView_) metalView_->setNeedsDisplayInRect(QRectF(0, 0, width(), height()));
}

void GVColorPickerView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    viewDidChangeBackingProperties();
}

// Runs the filter only if the buffer is new or marked stale. Null for a view under one backing
// pixel in either direction, or when the buffer can't be created.
GVImageAccumulator::Ptr GVColorPickerView::colorAccumulator() {
    const QRectF b = backingBounds();
    if (b.width() < 1 || b.height() < 1) return nullptr;
    const double m = std::min(b.width(), b.height());
    const double radius = std::floor(m * 0.5);
    if (!acc_) {
        const QVariantMap options{{ci::kCIContextWorkingColorSpace, QVariant::fromValue(cs_)},
                                  {ci::kCIContextOutputColorSpace, QVariant::fromValue(cs_)}};
        acc_ = GVImageAccumulator::initWithExtent(b, GVCIFormatForBitsPerComponent(long(bitsPerComponent_)),
                                                  cs_, options, false);
        colorAccNeedRedraw_ = true;
        if (!acc_) return nullptr;
    }
    if (!colorAccNeedRedraw_) return acc_;
    const ci::CIVector center = ci::CIVector::vectorWithX(b.center().x(), b.center().y());
    ci::CIImagePtr output;
    switch (pickrMode_) {
    case HueRing: {
        auto wheel = std::make_shared<GVColorWheelFilter>();
        wheel->setValue(radius, QStringLiteral("inputRadius"));
        wheel->setValue(hueSegments_, QStringLiteral("inputSegmentCount"));
        wheel->setValue(QVariant::fromValue(center), ci::kCIInputCenterKey);
        output = filterOutput(wheel);
        break;
    }
    case SaturationBrightnessBox: {
        auto box = std::make_shared<GVColorBoxFilter>();
        box->setDefaults();
        if (startColor_.isValid()) {
            box->setValue(QVariant::fromValue(klCIColorWithColorSpace(startColor_, cs_)),
                          QStringLiteral("inputHue"));
            box->setInputHueAngle(hueAngle_);
        }
        // The square is asked to be two pixels smaller than the shorter side and is then shifted
        // by one, which leaves a one-pixel edge: for 400 pixels it is 398 wide and runs from 1 to
        // 399.
        box->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(m - 2, m - 2)),
                      QStringLiteral("inputSize"));
        if (ci::CIImagePtr image = box->outputImage())
            output = image->imageByApplyingTransform(QTransform::fromTranslate(1, 1));
        break;
    }
    case HueSaturationDisc: {
        auto disc = std::make_shared<GVColorWheelFilterHSV>();
        disc->setValue(value_, QStringLiteral("inputValue"));
        disc->setValue(radius, QStringLiteral("inputRadius"));
        disc->setValue(hueSegments_, QStringLiteral("inputSegmentCount"));
        disc->setValue(QVariant::fromValue(center), ci::kCIInputCenterKey);
        output = filterOutput(disc);
        break;
    }
    default:
        break;
    }
    acc_->clear();
    if (output) acc_->setImage(output->imageByCroppingToRect(b));
    if (pickrMode_ == HueRing) {
        // Only the band from 0.8 of the radius out shows hues; the square view covers the middle.
        acc_->drawNSInContextWithBlock([&](const cg::BitmapContextRef &context) {
            context->setFillColor(cg::Color::gray(0.1, 1));
            const QPointF c = b.center();
            const double r = radius * 0.8;
            context->fillEllipseInRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
        });
    }
    // drawFrame compares this count with the one it last composed to learn whether the colours
    // changed under a frame it wants to reuse.
    ++generatorRenders_;
    renderedSegments_ = hueSegments_;
    colorAccNeedRedraw_ = false;
    return acc_;
}

GVImageAccumulator::Ptr GVColorPickerView::surfaceAccumulator() {
    const QRectF b = backingBounds();
    if (b.width() < 1 || b.height() < 1) return nullptr;
    if (!sAcc_) {
        sAcc_ = GVImageAccumulator::initWithExtent(b, GVCIFormatForBitsPerComponent(long(bitsPerComponent_)),
                                                   cs_, {}, false);
        // A new buffer holds no earlier marks, so it needs the full redraw even if a pick had
        // asked for a marker move.
        setSurfaceDirty();
    }
    if (sAcc_ && surfaceIsDirty_) updateSampleLocationInSurfaceAccumulator();
    return sAcc_;
}

// Where the marker belongs, in y-up backing pixels. The ring places it by hueAngle_; the square
// and the disc prefer the last picked point. Without one, the square derives it from
// currentColor_, while the disc has no marker.
std::optional<QPointF> GVColorPickerView::markerCentre() const {
    const QRectF e = sAcc_ ? sAcc_->extent() : backingBounds();
    const double s = backingScale();
    const QPointF c(width() * 0.5 * s, height() * 0.5 * s);
    switch (pickrMode_) {
    case HueRing: {
        // The unrotated position lies half the height, less the offset, to the right of the
        // centre: 200 points square at scale 2 with an offset of 8 gives 200 + 200 - 16 = 384. A
        // hue of 0.25 then turns it by 90 degrees.
        const QPointF start(c.x() + c.y() - sampleOffset() * s, c.y());
        return GVRotatePointAroundCenterPointWithAngle(start, c, hueAngle_ * 360);
    }
    case HueSaturationDisc:
        if (hasSampleLocation_) return lastSampleLocation_;
        return std::nullopt;
    case SaturationBrightnessBox: {
        if (hasSampleLocation_) return lastSampleLocation_;
        double sat = 0, bri = 0;
        klGetHueSaturationBrightnessAlpha(currentColor_, nullptr, &sat, &bri, nullptr);
        // Saturation runs along x and brightness up y: 0.25 and 0.75 on a 400 pixel square give
        // (100, 300).
        return QPointF(sat * e.width(), bri * e.height());
    }
    default:
        return std::nullopt;
    }
}

QRectF GVColorPickerView::markerBounds() const {
    const std::optional<QPointF> p = markerCentre();
    if (!p) return {};
    // The circle, half its wider stroke (2 pixels per point) and two pixels of soft edge.
    const double s = backingScale(), r = markerRadius() * s + s + 2;
    return QRectF(p->x() - r, p->y() - r, 2 * r, 2 * r);
}

// In an eight-bit buffer a marker move repaints just the pixels around the old and new markers;
// other buffers are redrawn whole. The caller makes sure that sAcc_ exists.
void GVColorPickerView::updateSampleLocationInSurfaceAccumulator() {
    const QRectF e = sAcc_->extent();
    const double s = backingScale();
    const QPointF c(width() * 0.5 * s, height() * 0.5 * s);
    const double outlineRadius = std::floor(std::min(e.width(), e.height()) * 0.5) - 1;
    // The marks are strokes in y-up backing pixels, drawn by one of two pens: Qt's straight into an
    // eight-bit buffer (the common case, and the quick one), the graphics layer's otherwise.
    std::function<void(const QPainterPath &, const cg::Color &, double)> stroke;
    // `within` (y up, null: everywhere): the outline is left out where it cannot reach.
    const auto drawMarks = [&](const QRectF &within) {
        if (const std::optional<QPointF> p = markerCentre()) {
            const double r = markerRadius() * s;
            QPainterPath path;
            path.addEllipse(QRectF(p->x() - r, p->y() - r, 2 * r, 2 * r));
            // Black goes under a white stroke of half its width, so the marker shows on light and
            // dark colours: at scale 2, 4 pixels of black under 2 of white leave a 1-pixel rim on
            // both sides.
            stroke(path, cg::Color::gray(0, 1), 2 * s);
            stroke(path, cg::Color::gray(1, 1), s);
        }
        if (pickrMode_ != HueRing && pickrMode_ != HueSaturationDisc) return;
        if (!within.isNull()) {
            // The nearest and farthest points of the rectangle from the centre, against the band the
            // outline's stroke and soft edge cover.
            const double nx = std::clamp(c.x(), within.left(), within.right()) - c.x();
            const double ny = std::clamp(c.y(), within.top(), within.bottom()) - c.y();
            const double fx = std::max(std::abs(within.left() - c.x()), std::abs(within.right() - c.x()));
            const double fy = std::max(std::abs(within.top() - c.y()), std::abs(within.bottom() - c.y()));
            const double reach = s * 0.5 + 2;
            // Skips the outline when the area lies wholly outside or inside its band. With a
            // radius of 199 at scale 2, reach is 3, so areas beyond 202 or within 196 of the
            // centre are skipped.
            if (std::hypot(nx, ny) > outlineRadius + reach || std::hypot(fx, fy) < outlineRadius - reach)
                return;
        }
        QPainterPath path;
        path.addEllipse(c, outlineRadius, outlineRadius);
        stroke(path, cg::Color::gray(0, 0.5), s);
    };
    QImage pixels = plainRGBA8(sAcc_);
    if (!pixels.isNull()) {
        const QRectF marker = markerBounds();
        QRect change;
        if (markerMoveOnly_) {
            // The old and the new marker's pixels (image rows, top first), in whole pixels.
            const QRectF both = drawnMarker_.isEmpty() ? marker
                                : marker.isEmpty()     ? drawnMarker_
                                                       : drawnMarker_.united(marker);
            const int x0 = int(std::floor(both.left())), x1 = int(std::ceil(both.right()));
            const int y0 = int(std::floor(both.top())), y1 = int(std::ceil(both.bottom()));
            // Flips from y up to rows counted from the top: with 400 rows, a top edge at y 130
            // becomes row 270. The intersection drops what lies off the image.
            change = QRect(x0, pixels.height() - y1, x1 - x0, y1 - y0).intersected(pixels.rect());
        }
        QPainter p(&pixels);
        if (markerMoveOnly_) {
            // Source mode replaces pixels; painting transparent with the usual mode would change
            // nothing and leave the old marker.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(change, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            // The outline is half transparent, so stroking it again over pixels that were not
            // erased would darken them; the clip keeps it within the erased area.
            p.setClipRect(change);
        } else {
            pixels.fill(Qt::transparent);
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(0, pixels.height());
        p.scale(1, -1);
        stroke = [&p](const QPainterPath &path, const cg::Color &color, double width) {
            p.strokePath(path, QPen(color.toQColor(), width));
        };
        drawMarks(markerMoveOnly_ ? QRectF(change.x(), pixels.height() - change.y() - change.height(),
                                           change.width(), change.height())
                                  : QRectF());
        p.end();
        // The painter wrote past the accumulator's own drawing calls, so what it has cached from
        // the old pixels must go.
        sAcc_->discardCaches();
        drawnMarker_ = marker;
        // pendingOverlayChange_ is what drawFrame still has to compose. Unset means the whole
        // frame, and a marker move doesn't change that; when set, moves add up until a frame is
        // drawn.
        if (!markerMoveOnly_)
            pendingOverlayChange_.reset();
        else if (pendingOverlayChange_)
            pendingOverlayChange_ = pendingOverlayChange_->united(change);
    } else {
        sAcc_->clear();
        sAcc_->drawNSInContextWithBlock([&](const cg::BitmapContextRef &context) {
            stroke = [&context](const QPainterPath &path, const cg::Color &color, double width) {
                context->setStrokeColor(color);
                context->setLineWidth(width);
                context->strokePath(path);
            };
            drawMarks(QRectF());
        });
        drawnMarker_ = QRectF();
        pendingOverlayChange_.reset();
    }
    surfaceIsDirty_ = false;
    markerMoveOnly_ = false;
}

// With eight-bit buffers the layers are painted directly, over the changed area alone if the last
// frame can be reused; otherwise they are rendered through a CIContext.
void GVColorPickerView::drawFrame() {
    if (!metalView_) return;
    QImage &frame = metalView_->frameImage();
    GVImageAccumulator::Ptr colors = colorAccumulator();
    ci::CIImagePtr image = colors ? colors->image() : nullptr;
    // The background of the popover behind the transparent corners.
    const QColor background = GVToolsBackgroundColor();
    GVImageAccumulator::Ptr overlay = image ? surfaceAccumulator() : nullptr;
    // Eight-bit buffers are shown as they lie in memory (both are in the view's colour space, top row
    // first, premultiplied RGBA): one pass of painting instead of a render of the whole frame.
    const QImage colorPixels = plainRGBA8(colors), overlayPixels = plainRGBA8(overlay);
    if (image && !colorPixels.isNull() && !overlayPixels.isNull() && frame.depth() == 32) {
        // While the frame image still holds the last frame and the colours are the same, only what
        // the overlay changed since is composed again (a marker moved by a drag).
        const bool same = frameKey_ != 0 && frame.cacheKey() == frameKey_ &&
                          frameRenders_ == generatorRenders_ && frameBackground_ == background.rgba() &&
                          pendingOverlayChange_ && frame.devicePixelRatio() == 1;
        // The cache key shows that the frame was not written to since, and the render count and
        // background that its other parts still hold. An empty pending area leaves the frame as it
        // is.
        const QRect area = (same ? *pendingOverlayChange_ : frame.rect()).intersected(frame.rect());
        if (same) {
            // The background pixel as filling the whole image writes it.
            QImage one(1, 1, frame.format());
            one.fill(background);
            const QRgb pixel = *reinterpret_cast<const QRgb *>(one.constBits());
            for (int y = area.top(); y <= area.bottom(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
                std::fill(line + area.left(), line + area.left() + area.width(), pixel);
            }
        } else {
            frame.fill(background);
        }
        if (!area.isEmpty()) {
            QPainter p(&frame);
            p.drawImage(area.topLeft(), colorPixels, area);
            p.drawImage(area.topLeft(), overlayPixels, area);
        }
        // Empty rather than unset: the frame is now up to date, and later marker moves can be
        // added to it.
        pendingOverlayChange_ = QRect();
        // Read after the painting, since writing to a QImage changes its cache key.
        frameKey_ = frame.cacheKey();
        frameRenders_ = generatorRenders_;
        frameBackground_ = background.rgba();
        return;
    }
    // 0 stops the next direct composition from reusing a frame that this path drew.
    frameKey_ = 0;
    frame.fill(background);
    if (!image) return;
    if (overlay)
        if (ci::CIImagePtr marks = overlay->image()) image = marks->imageByCompositingOverImage(image);
    if (!metalContext_)
        metalContext_ = ci::CIContext::context({{ci::kCIContextWorkingColorSpace, QVariant::fromValue(cs_)},
                                                {ci::kCIContextOutputColorSpace, QVariant::fromValue(cs_)}});
    const QRectF b = backingBounds();
    QImage rendered(frame.size(), QImage::Format_ARGB32_Premultiplied);
    rendered.fill(Qt::transparent);
    const QRectF bounds(0, 0, std::min<double>(b.width(), rendered.width()),
                        std::min<double>(b.height(), rendered.height()));
    if (bounds.width() < 1 || bounds.height() < 1) return;
    // The picture sits in the bottom rows: a 400 pixel picture in a 402 row frame starts at row 2.
    const int top = rendered.height() - int(bounds.height());
    metalContext_->render(image, rendered.scanLine(top), rendered.bytesPerLine(), bounds, ci::CIFormat::BGRA8,
                          cs_);
    QPainter p(&frame);
    p.drawImage(QPointF(0, 0), rendered);
}

const QImage &GVColorPickerView::lastFrame() const {
    static const QImage none;
    return metalView_ ? metalView_->frameImage() : none;
}

void GVColorPickerView::drawInGVCIMTKView(GVCIMTKView *, const QRectF &) {
    drawFrame();
}

// Takes a point in widget coordinates and passes it on in y-up backing pixels: in a view 200
// points high at scale 2, y 20 becomes 360. Returns whether the pick was taken, which the press
// handlers keep as tracking_.
bool GVColorPickerView::pickAtPoint(QPointF point, bool press) {
    const double s = backingScale();
    if (press && pickrMode_ == HueRing) {
        const double r0 = std::floor(std::min(width(), height()) * 0.5);
        const double d = GVDistanceBetweenPoints(QRectF(rect()).center(), point);
        // A press must hit the ring's coloured band, 80 to 100 points from the centre in a
        // 200-point view. Drag steps come with press false and skip this test, so the pointer may
        // leave the band while the hue follows its angle.
        if (!(0.8 * r0 < d && d < r0)) return false;
    }
    // y up, backing pixels.
    pickSample(QPointF(point.x() * s, (height() - point.y()) * s));
    return true;
}

void GVColorPickerView::pickSample(QPointF p) {
    hasSampleLocation_ = true;
    GVImageAccumulator::Ptr colors = colorAccumulator();
    const QRectF e = colors ? colors->extent() : backingBounds();
    const double s = backingScale();
    std::optional<QPointF> sample;
    switch (pickrMode_) {
    case HueRing: {
        const QPointF c(width() * 0.5 * s, height() * 0.5 * s);
        const double a = GVAngleBetweenPoints(c, p);
        hueAngle_ = a / 360;
        // The ring is sampled at a fixed radius, 5 pixels inside the edge, whatever the pointer's
        // distance: a 400 pixel buffer gives 195.
        const int n = int(std::min(e.width(), e.height())) / 2 - 5;
        sample = GVRotatePointAroundCenterPointWithAngle(QPointF(c.x() + n, c.y()), c, a);
        break;
    }
    case HueSaturationDisc: {
        const QPointF q(std::nearbyint(p.x()), std::nearbyint(p.y()));
        const double mm = std::min(e.width(), e.height());
        sample = GVFitPointInCircle(q, e.center(), mm * 0.5 - 4);
        break;
    }
    case SaturationBrightnessBox:
        // One pixel less in both directions, so that flooring a point on the far edge gives the
        // last pixel: 399 and not 400.
        sample = GVFitPointInRect(p, QRectF(e.topLeft(), QSizeF(e.width() - 1, e.height() - 1)));
        break;
    default:
        break;
    }
    cg::Color color;
    if (sample) {
        lastSampleLocation_ = *sample;
        if (colors)
            if (auto pixel = KLPixelValueForPointInContext(colors->drawableContext(), std::floor(sample->x()),
                                                           std::floor(sample->y())))
                color = pixel->colorWithCGColorSpace(cs_);
    }
    currentColor_ = color;
    // Runs before the flags are set: if the delegate calls a setter that marks the whole overlay
    // stale, the next step sees a dirty surface that is not move-only and keeps the full redraw.
    if (delegate_) delegate_->colorPickerDidChangeColor(this, color);
    // Only the marker moves (the ring's hue angle, the sample location of the square and the disc).
    markerMoveOnly_ = !surfaceIsDirty_ || markerMoveOnly_;
    surfaceIsDirty_ = true;
    requestDisplay();
}

void GVColorPickerView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    tracking_ = pickAtPoint(event->position(), true);
}

void GVColorPickerView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    // Qt sends the second press as a double click instead of a press, so when the delegate
    // declines it, this handler has to start the drag itself.
    if (delegate_ && delegate_->colorPickerDidDoubleClickWithEvent(this, event)) {
        tracking_ = false;
        return;
    }
    tracking_ = pickAtPoint(event->position(), true);
}

void GVColorPickerView::mouseMoveEvent(QMouseEvent *event) {
    if (tracking_ && (event->buttons() & Qt::LeftButton)) pickAtPoint(event->position(), false);
}

void GVColorPickerView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) tracking_ = false;
}
