// The navigator's drawing, its cached miniature and its navigation drag. The miniature is rendered
// into the 8-bit accumulator only when blitImageForHistogram is nil (a pixel change, a new canvas, a
// resize); scrolling and zooming the canvas only redraw the frame over the cached image.
#include "window/GVMicroCanvasPaletteView.h"

#include "canvas/GVCanvas.h"
#include "ci/CIColor.h"
#include "ci/CIContext.h"
#include "ci/CIVector.h"
#include "document/GVDocument.h"
#include "filters/KLStrokedBoxFilter.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/KLDispatch.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayer.h"
#include "ns/Cursor.h"
#include "ns/UserDefaults.h"
#include "ns/View.h"
#include "window/GVWindowImages.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

namespace {

// Observed by name in setMirrorCanvas. It must match the poster's string exactly, since a mismatch
// raises no error and just leaves the old miniature on screen.
const QString kGraphicDidChange = QStringLiteral("GVGraphicDidChange");

QRectF integral(const QRectF &r) {
    const double x0 = std::floor(r.left()), y0 = std::floor(r.top());
    const double x1 = std::ceil(r.right()), y1 = std::ceil(r.bottom());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// Tells whether an extent can be rendered as it stands. Empty, infinite and NaN sizes fail, and so
// do finite ones of 1e8 or more. compositeImage and the draw method crop such images to a known
// rectangle first.
bool usable(const QRectF &r) {
    return !r.isEmpty() && std::isfinite(r.width()) && std::isfinite(r.height()) && r.width() < 1e8 &&
           r.height() < 1e8;
}

ci::CIColor ciColor(const QColor &c) {
    return ci::CIColor(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

} // namespace

// The surface is created before a canvas is set, so metalView_ is there for lastFrame and for the
// first redraw request. The rebuild function lets the cursor rectangles be laid out again through
// resetCursorRects after each invalidation.
GVMicroCanvasPaletteView::GVMicroCanvasPaletteView(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setupRenderingView();
    ns::CursorRects::of(this)->setRebuildFunction([this] { resetCursorRects(); });
}

// A drag still running has its closed hand on the cursor stack. Without this pop the hand would
// outlive the view.
GVMicroCanvasPaletteView::~GVMicroCanvasPaletteView() {
    if (changeState_) ns::Cursor::pop();
}

double GVMicroCanvasPaletteView::hiDPI() const {
    return devicePixelRatioF();
}

// Moves the view to another canvas, or to none when null. The old observers go first, so the
// previous canvas can no longer trigger redraws, and canvasDidChange at the end drops the
// miniature that was rendered from the old document.
void GVMicroCanvasPaletteView::setMirrorCanvas(GVCanvas *canvas) {
    canvas_ = canvas;
    observers_.clear();
    auto &center = ns::NotificationCenter::defaultCenter();
    auto observe = [&](const QString &name, const void *object, ns::NotificationCenter::Handler handler) {
        observers_.emplace_back(center, center.addObserver(this, name, object, std::move(handler)));
    };
    if (canvas) {
        // Scroll and zoom are observed for this canvas only and leave the cached miniature alone.
        auto view = [this](const ns::Notification &) { canvasDidChangeViewNotification(); };
        observe(GVCanvasDidScrollNotification, canvas, view);
        observe(GVCanvasScaleDidChangeNotification, canvas, view);
        // These are observed with a null object, which matches any sender, and they lead to a
        // fresh render of the miniature.
        auto bits = [this](const ns::Notification &note) { canvasDidChangeBitsNotification(note); };
        for (const QString &name : {GVLayerChangeNotification, GVLayerStyleDidChangeNotification,
                                    kGraphicDidChange, GVDocumentDidChangeSizeNotification})
            observe(name, nullptr, bits);
    }
    setupRenderingView();
    canvasDidChange();
}

// Can be called again to replace the surface. The new one is shown and stored before the old one
// is retired, so metalView_ does not pass through null. The view is the parent of both and so owns
// them.
void GVMicroCanvasPaletteView::setupRenderingView() {
    GVCIMTKView *previous = metalView_;
    auto *view = new GVCIMTKView(this);
    view->setGeometry(rect());
    view->setDrawDelegate(this);
    // The surface passes the mouse on to the navigator.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->show();
    metalView_ = view;
    if (previous) {
        // The delegate is cut before the deferred deletion, so that the old surface cannot call
        // back into the draw method while it waits to be deleted.
        previous->setDrawDelegate(nullptr);
        previous->deleteLater();
        previous->hide();
    }
}

// Backing pixels per canvas unit. A view of 200 × 100 points at hiDPI 2 and a canvas of 4000 ×
// 1000 give min(400 / 4000, 200 / 1000) = 0.1. An empty canvas gives 1, which avoids a division by
// zero here.
double GVMicroCanvasPaletteView::scale() const {
    const std::shared_ptr<GVDocument> document = canvas_ ? canvas_->document() : nullptr;
    if (!document) return 1;
    const QSizeF image = document->canvasBounds().size();
    if (image.width() <= 0 || image.height() <= 0) return 1;
    const double h = hiDPI();
    return std::min(width() * h / image.width(), height() * h / image.height());
}

// With a backing of 400 × 200 and a canvas of 4000 × 1000 at scale 0.1 the result is (0, 50, 400,
// 100). The origin is floored and the size rounded up, so the rectangle can be up to a pixel
// larger per side than the accumulator, whose size is floored.
QRectF GVMicroCanvasPaletteView::miniatureRect() const {
    const std::shared_ptr<GVDocument> document = canvas_ ? canvas_->document() : nullptr;
    const double h = hiDPI();
    const QRectF backing(0, 0, width() * h, height() * h);
    if (!document) return backing;
    const double s = scale();
    const QRectF bounds = document->canvasBounds();
    const double w = bounds.width() * s, ht = bounds.height() * s;
    return integral(
        QRectF(std::floor((backing.width() - w) / 2), std::floor((backing.height() - ht) / 2), w, ht));
}

// Maps the canvas's visible rectangle into the miniature, cuts it there and converts to view
// points. With the miniature at (0, 50, 400, 100), scale 0.1 and hiDPI 2, a visible part of (−500,
// 0, 2000, 1000) maps to (−50, 50, 200, 100), is cut to (0, 50, 150, 100) and returns as (0, 25,
// 75, 50).
QRectF GVMicroCanvasPaletteView::currentPortFrame() const {
    const double h = hiDPI();
    if (!canvas_ || !canvas_->document()) return QRectF(0, 0, width(), height());
    const QRectF mini = miniatureRect();
    const double s = scale();
    const QRectF visible = canvas_->translateViewRectToCanvas(canvas_->visibleRect());
    QRectF r(visible.x() * s + mini.x(), visible.y() * s + mini.y(), visible.width() * s,
             visible.height() * s);
    // Cut to the miniature: the origin moved inside, the size shortened where it sticks out.
    if (r.x() < mini.x()) {
        // The width must be reduced before the move: moveLeft keeps the size, and after it the
        // overhang would compute as zero.
        r.setWidth(r.width() - (mini.x() - r.x()));
        r.moveLeft(mini.x());
    }
    if (r.y() < mini.y()) {
        r.setHeight(r.height() - (mini.y() - r.y()));
        r.moveTop(mini.y());
    }
    if (r.right() > mini.right()) r.setWidth(mini.right() - r.x());
    if (r.bottom() > mini.bottom()) r.setHeight(mini.bottom() - r.y());
    // When the visible part lies wholly outside the miniature, the cuts leave a negative width or
    // height, which becomes 0 here.
    return QRectF(r.x() / h, r.y() / h, std::max(0.0, r.width()) / h, std::max(0.0, r.height()) / h);
}

void GVMicroCanvasPaletteView::changeColorProfile(const cg::ColorSpaceRef &space) {
    if (!space) return;
    metalColorSpace_ = space;
    setNeedsDisplay();
}

void GVMicroCanvasPaletteView::canvasDidChangeViewNotification() {
    setNeedsDisplay();
}

// The cached image is dropped at once, so even a draw that comes before the deferred one renders
// new pixels. The accumulator is kept unless the document's size changed, because its extent is
// fixed when it is created.
void GVMicroCanvasPaletteView::canvasDidChangeBitsNotification(const ns::Notification &note) {
    blitImageForHistogram_.reset();
    if (note.name() == GVDocumentDidChangeSizeNotification) blitAccumulator_.reset();
    // The block runs later, when the view may already be gone, so it holds a guarded pointer
    // instead of relying on this.
    QPointer<GVMicroCanvasPaletteView> self(this);
    KLCoalesceDispatchOnMainThreadAfterNextLoopWithObject(
        [self] {
            if (self) self->setNeedsDisplay();
        },
        this);
}

// Used when the canvas is swapped or the view resized. Both can change the scale and with it the
// accumulator's extent, and a new document can also bring another colour space, so the accumulator
// goes along with the image.
void GVMicroCanvasPaletteView::canvasDidChange() {
    blitAccumulator_.reset();
    blitImageForHistogram_.reset();
    QPointer<GVMicroCanvasPaletteView> self(this);
    KLCoalesceDispatchOnMainThreadAfterNextLoopWithObject(
        [self] {
            if (self) self->setNeedsDisplay();
        },
        this);
}

// The scale contains the pixel ratio, so the accumulator no longer has the right size after a
// change of ratio.
void GVMicroCanvasPaletteView::viewDidChangeBackingProperties() {
    blitAccumulator_.reset();
    blitImageForHistogram_.reset();
    setNeedsDisplay();
}

void GVMicroCanvasPaletteView::setNeedsDisplay() {
    if (metalView_) metalView_->setNeedsDisplayInRect(QRectF(0, 0, width(), height()));
}

// The reference points into the current surface. It must not be kept across setupRenderingView,
// which schedules that surface for deletion.
const QImage &GVMicroCanvasPaletteView::lastFrame() const {
    return metalView_->frameImage();
}

// Prefers the document's context. The view's own is created on first need and then kept for later
// draws.
ci::CIContextPtr GVMicroCanvasPaletteView::drawingContext() {
    if (canvas_)
        if (const auto document = canvas_->document())
            if (ci::CIContextPtr context = document->metalContext()) return context;
    if (!ownContext_) ownContext_ = ci::CIContext::context();
    return ownContext_;
}

// The document's layers blended onto an empty image, at scale s. Without a document or a base
// group the result is null, and the draw method turns to the placeholder.
ci::CIImagePtr GVMicroCanvasPaletteView::compositeImage(double s) const {
    const std::shared_ptr<GVDocument> document = canvas_ ? canvas_->document() : nullptr;
    if (!document || !document->baseGroup()) return nullptr;
    const QRectF bounds = document->canvasBounds();
    // Floored, so no partly covered row or column is included. The accumulator's extent is floored
    // in the same way and the two agree.
    const QRectF target(0, 0, std::floor(bounds.width() * s), std::floor(bounds.height() * s));
    ci::CIImagePtr composite;
    if (s > 1) {
        // Smaller than the view: composite at 1 and enlarge with nearest sampling, so pixels stay sharp.
        composite = document->baseGroup()->CIImageForScreenByBlendingOntoImage(ci::CIImage::emptyImage(), 1);
        if (!composite) return nullptr;
        // Clamping repeats the edge pixels outwards, so samples at the enlarged border still find
        // a colour. It also makes the extent infinite, hence the crop at the end: a canvas of 32 ×
        // 32 at scale 6.25 gives 200 × 200.
        composite = composite->imageByClampingToExtent()
                        ->imageByApplyingTransformNearest(QTransform::fromScale(s, s))
                        ->imageByCroppingToRect(target);
    } else {
        composite = document->baseGroup()->CIImageForScreenByBlendingOntoImage(ci::CIImage::emptyImage(), s);
    }
    if (composite && !usable(composite->extent())) composite = composite->imageByCroppingToRect(target);
    return composite;
}

// A faint picture over the widget background, covering the whole backing area. It is null when the
// picture cannot be loaded, and then the draw method leaves the surface as it was.
ci::CIImagePtr GVMicroCanvasPaletteView::placeholderImage() const {
    const double h = hiDPI();
    QImage picture =
        GVWindowImageNamed(QStringLiteral("template.inky_floral1"), QSize(120, 80), h >= 2 ? 2 : 1);
    if (picture.isNull()) return nullptr;
    picture = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (KLIsDarkMode()) picture.invertPixels(QImage::InvertRgb);
    // Opacity 0.2.
    for (int y = 0; y < picture.height(); ++y) {
        uchar *row = picture.scanLine(y);
        // The pixels are premultiplied, so all four bytes take the factor. Scaling alpha alone
        // would leave colours larger than their alpha. A byte of 255 becomes 51.
        for (int x = 0; x < picture.width() * 4; ++x)
            row[x] = uchar(std::lround(row[x] * 0.2));
    }
    const int w = picture.width(), ht = picture.height();
    // Rows bottom first for a y-up image.
    const QImage flipped = picture.mirrored(false, true);
    // The byte array makes its own copy of the pixels, so the image does not depend on the local
    // picture.
    const ci::CIImagePtr image = ci::CIImage::imageWithData(
        QByteArray(reinterpret_cast<const char *>(flipped.constBits()), flipped.sizeInBytes()),
        size_t(flipped.bytesPerLine()), w, ht, ci::CIFormat::RGBA8, true, cg::ColorSpace::sRGB());
    if (!image) return nullptr;
    const double viewW = width() * h, viewH = height() * h;
    // Centred across, with its upper edge 10 pixels below the top. As y grows upwards, a picture
    // 160 rows high in a view of 400 starts at 230 and ends at 390.
    const ci::CIImagePtr placed = image->imageByTranslating(std::floor((viewW - w) / 2), viewH - ht - 10);
    const ci::CIImagePtr background =
        ci::CIImage::imageWithColor(ciColor(GVToolPaletteWidgetBackgroundColor()))
            ->imageByCroppingToRect(QRectF(0, 0, viewW, viewH));
    return placed->imageByCompositingOverImage(background);
}

// Renders the miniature if no cached one exists, stacks the frame's parts from back to front as
// one image in backing pixels, and writes that image into the surface's buffer. An early return
// leaves the buffer's earlier contents in place.
void GVMicroCanvasPaletteView::drawInGVCIMTKView(GVCIMTKView *view, const QRectF &) {
    const std::shared_ptr<GVDocument> document = canvas_ ? canvas_->document() : nullptr;
    if (!document && !ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("floatInspectors")))
        return;
    const double h = hiDPI();
    const double s = scale();
    // Rounded because a fractional ratio can give half pixels: 201 points at 1.5 are 301.5 pixels
    // and become 302.
    const QRectF backing(0, 0, std::round(width() * h), std::round(height() * h));
    if (!screenColorSpace_) screenColorSpace_ = cg::ColorSpace::sRGB();

    ci::CIImagePtr composite = compositeImage(s);
    const bool hasCanvas = document != nullptr;
    if (!composite) composite = placeholderImage();
    if (!composite) return;
    if (!usable(composite->extent()))
        composite = composite->imageByCroppingToRect(
            QRectF(0, 0, document ? document->canvasBounds().width() * s : backing.width(),
                   document ? document->canvasBounds().height() * s : backing.height()));
    // The placeholder was built for the full backing area, while a document's miniature sits
    // centred within it.
    const QRectF placement = hasCanvas ? miniatureRect() : backing;

    // The only place where the miniature is rendered. Whoever changes what it shows must reset
    // blitImageForHistogram_, or this block is skipped and the old picture stays.
    if (!blitImageForHistogram_) {
        if (!blitAccumulator_) {
            const QRectF extent = hasCanvas ? QRectF(0, 0, std::floor(document->canvasBounds().width() * s),
                                                     std::floor(document->canvasBounds().height() * s))
                                            : backing;
            const cg::ColorSpaceRef space =
                hasCanvas && document->colorSpace() ? document->colorSpace() : cg::ColorSpace::sRGB();
            blitAccumulator_ = GVImageAccumulator::initWithExtent(extent, ci::CIFormat::RGBA8, space);
        }
        if (!blitAccumulator_) return;
        // A transparent base gives defined pixels wherever the composite does not reach, such as
        // empty parts of the document. The checkerboard shows through there.
        const ci::CIImagePtr clear =
            ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 0))
                ->imageByCroppingToRect(QRectF(0, 0, backing.width(), backing.height()));
        blitAccumulator_->setImage(composite->imageByCompositingOverImage(clear));
        blitImageForHistogram_ = blitAccumulator_->image();
        ++renderCount_;
        // Told last, so that a delegate asking this view for blitImageForHistogram or renderCount
        // gets the values of this render.
        if (blitDelegate_) blitDelegate_->microCanvasPaletteView(this, blitAccumulator_);
    }
    const ci::CIImagePtr blit = blitImageForHistogram_;
    if (!blit) return;

    // Built once and reused. Its colours are fixed here for light or dark mode, so changeEvent
    // discards it when the palette changes. If the filter is unavailable, the miniature is drawn
    // without a checkerboard.
    if (!backgroundCheckerFilter_) {
        backgroundCheckerFilter_ = ci::CIFilter::filterWithName(QStringLiteral("CICheckerboardGenerator"));
        if (backgroundCheckerFilter_) {
            backgroundCheckerFilter_->setDefaults();
            const bool dark = KLIsDarkMode();
            backgroundCheckerFilter_->setValue(
                QVariant::fromValue(dark ? ci::CIColor(0.2, 0.2, 0.2, 1) : ci::CIColor(1, 1, 1, 1)),
                QStringLiteral("inputColor0"));
            backgroundCheckerFilter_->setValue(QVariant::fromValue(dark ? ci::CIColor(0.149, 0.149, 0.149, 1)
                                                                        : ci::CIColor(0.9, 0.9, 0.9, 1)),
                                               QStringLiteral("inputColor1"));
            backgroundCheckerFilter_->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)),
                                               ci::kCIInputCenterKey);
        }
    }
    ci::CIImagePtr miniature = blit;
    if (backgroundCheckerFilter_) {
        // Set on each draw because the pixel ratio can change while the filter is kept. Squares
        // are 6 points wide, which is 12 pixels at hiDPI 2.
        backgroundCheckerFilter_->setValue(6 * h, ci::kCIInputWidthKey);
        // The generator's pattern has no bounds of its own, so it is cut to the miniature before
        // the two are combined.
        if (const ci::CIImagePtr checker = backgroundCheckerFilter_->outputImage())
            miniature = blit->imageByCompositingOverImage(checker->imageByCroppingToRect(blit->extent()));
    }
    // Subtracting the extent's origin makes the shift right wherever the image starts. From an
    // origin of 0 and a placement of (0, 50) it moves up 50 pixels.
    miniature =
        miniature->imageByTranslating(placement.x() - blit->extent().x(), placement.y() - blit->extent().y());

    // The palette's frame, from the bottom up.
    const double radius = 2 * 4.0;
    const bool dark = KLIsDarkMode();
    const QColor paletteBackground =
        dark ? QColor::fromRgbF(0.16f, 0.16f, 0.16f) : QColor::fromRgbF(0.91f, 0.91f, 0.91f);
    // An unbounded colour that stays visible in the corners outside the rounded box. The crop to
    // the backing area further down makes the stack finite.
    ci::CIImagePtr image = ci::CIImage::imageWithColor(ciColor(paletteBackground));
    image = KLStrokedBoxFilter::filledRoundedBoxWithExtent(
                backing, ciColor(GVToolPaletteWidgetBackgroundColor()), radius)
                ->imageByCompositingOverImage(image);
    image = miniature->imageByCompositingOverImage(image);
    const QColor highlight = dark ? QColor::fromRgbF(1, 1, 1, 0.08f) : QColor::fromRgbF(1, 1, 1, 0.6f);
    const QColor border = dark ? QColor::fromRgbF(0, 0, 0, 0.6f) : QColor::fromRgbF(0, 0, 0, 0.2f);
    // Raised by one pixel, so that the border drawn next over the same box does not hide it along
    // the bottom edge.
    image = KLStrokedBoxFilter::strokedRoundedBoxWithExtent(backing.translated(0, 1), ciColor(highlight), 1,
                                                            radius)
                ->imageByCompositingOverImage(image);
    image = KLStrokedBoxFilter::strokedRoundedBoxWithExtent(backing, ciColor(border), 1, radius)
                ->imageByCompositingOverImage(image);
    // One pixel larger on each side, which puts the line around the miniature instead of over its
    // outer pixels.
    image = KLStrokedBoxFilter::strokedBoxWithExtent(placement.adjusted(-1, -1, 1, 1))
                ->imageByCompositingOverImage(image);
    image = image->imageByCroppingToRect(backing);

    // The visible part: a black box and a white one inside it.
    if (hasCanvas) {
        const QRectF port = currentPortFrame();
        // No box is drawn when the port fills the whole view. If the miniature has margins, the
        // port is cut to it and stays smaller than the view, so the box appears even with the
        // entire canvas visible.
        if (port != QRectF(0, 0, width(), height())) {
            const QRectF box =
                integral(QRectF(port.x() * h, port.y() * h, port.width() * h, port.height() * h));
            image = KLStrokedBoxFilter::strokedBoxWithExtent(box, ci::CIColor(0, 0, 0, 1), 2)
                        ->imageByCompositingOverImage(image);
            // Inset by one pixel and drawn second, the white line covers the inner half of the
            // black one. The pair can be seen on both light and dark pictures.
            image = KLStrokedBoxFilter::strokedBoxWithExtent(box.adjusted(1, 1, -1, -1),
                                                             ci::CIColor(1, 1, 1, 1), 2)
                        ->imageByCompositingOverImage(image);
        }
    }

    QImage &target = view->frameImage();
    if (target.isNull()) {
        GVLog(QStringLiteral("Null drawable for command buffer: navigator"));
        return;
    }
    // The buffer and the rounded backing size can differ, for instance by a rounding. The
    // intersection keeps the render from writing past the buffer's end.
    const QRectF pixels = backing.intersected(QRectF(0, 0, target.width(), target.height()));
    if (pixels.width() < 1 || pixels.height() < 1) return;
    // The image counts y upwards while the buffer's rows run from the top. With 400 rows and an
    // area 390 high at y 0, writing starts at row 10, so the picture stays aligned to the bottom.
    const int top = target.height() - int(pixels.y() + pixels.height());
    drawingContext()->render(image, target.scanLine(top), target.bytesPerLine(), pixels, ci::CIFormat::BGRA8,
                             cg::ColorSpace::sRGB());
}

// ---- events

void GVMicroCanvasPaletteView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (metalView_) metalView_->setGeometry(rect());
    // The scale and the accumulator's extent follow the view's size, so the miniature has to be
    // rendered again.
    canvasDidChange();
}

void GVMicroCanvasPaletteView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ScreenChangeInternal) {
        // A move between screens with the same ratio keeps the cached miniature. lastHiDPI_ starts
        // at 0, so the first such event counts as a change.
        if (lastHiDPI_ != hiDPI()) {
            lastHiDPI_ = hiDPI();
            viewDidChangeBackingProperties();
        }
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        backgroundCheckerFilter_.reset();
        setNeedsDisplay();
    }
}

void GVMicroCanvasPaletteView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    mouseDown(event);
}

// A press inside the frame starts the drag without moving the canvas. Outside it the canvas is
// centred on the pressed point first, and the same press can then go on as a drag.
void GVMicroCanvasPaletteView::mouseDown(QMouseEvent *event) {
    if (!canvas_ || !canvas_->document()) return;
    const double h = hiDPI();
    const QPointF point = ns::convertPointFromQt(this, event->position());
    if (!ns::pointInRect(point, currentPortFrame())) {
        const QRectF mini = miniatureRect();
        const double s = scale();
        // The inverse of the mapping in currentPortFrame. At hiDPI 2, scale 0.1 and a miniature at
        // (0, 50), the view point (50, 40) gives the canvas point (1000, 300).
        const QPointF canvasPoint((point.x() * h - mini.x()) / s, (point.y() * h - mini.y()) / s);
        canvas_->scrollCanvasPointToCenterOfView(canvasPoint);
        setNeedsDisplay();
    }
    beginTrackingNavigationChangeWithEvent(event->globalPosition());
}

// The state is set before the cursor rectangles are invalidated, so resetCursorRects adds none
// that could compete with the closed hand. The push is paired with the pop in endTracking or the
// destructor. Focus is needed for key releases to arrive here.
void GVMicroCanvasPaletteView::beginTrackingNavigationChangeWithEvent(QPointF globalPosition) {
    changeState_ = 1;
    ns::CursorRects::of(this)->invalidateCursorRects();
    ns::Cursor(Qt::ClosedHandCursor).push();
    lastGlobal_ = globalPosition;
    setFocus(Qt::MouseFocusReason);
}

// True means the event was taken by the drag. False means that no drag was running or that this
// event ended it.
bool GVMicroCanvasPaletteView::trackNavigationEvent(QEvent *event) {
    if (!changeState_) return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        // A move without the left button is swallowed and does not scroll, but the drag stays
        // active until a release arrives.
        if (!(move->buttons() & Qt::LeftButton)) return true;
        const QPointF global = move->globalPosition();
        // Points become backing pixels through h and canvas units through s. At hiDPI 2 and scale
        // 0.1, a move of 3 points right and 2 down scrolls by (60, −40).
        const double s = scale(), h = hiDPI();
        // Global positions grow downwards; canvas units grow upwards.
        const QPointF delta((global.x() - lastGlobal_.x()) / s * h, -(global.y() - lastGlobal_.y()) / s * h);
        if (canvas_) canvas_->scrollCanvasByDelta(delta);
        setNeedsDisplay();
        // Each delta counts from the previous move, not from the press. Leaving this out would add
        // the earlier distance again on each event.
        lastGlobal_ = global;
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        endTracking();
        return false;
    default:
        return true;
    }
}

// Pops without checking, so it may only be called while a drag is active; trackNavigationEvent
// makes sure of that. The state is cleared before the invalidation because resetCursorRects adds
// nothing during a drag.
void GVMicroCanvasPaletteView::endTracking() {
    ns::Cursor::pop();
    changeState_ = 0;
    ns::CursorRects::of(this)->invalidateCursorRects();
}

void GVMicroCanvasPaletteView::mouseMoveEvent(QMouseEvent *event) {
    if (!trackNavigationEvent(event)) QWidget::mouseMoveEvent(event);
}

void GVMicroCanvasPaletteView::mouseReleaseEvent(QMouseEvent *event) {
    // The button is checked here because trackNavigationEvent ends the drag on any mouse release
    // it is given. Releasing another button during a drag goes to the base class.
    if (changeState_ && event->button() == Qt::LeftButton)
        trackNavigationEvent(event);
    else
        QWidget::mouseReleaseEvent(event);
}

void GVMicroCanvasPaletteView::keyReleaseEvent(QKeyEvent *event) {
    // The release of any key ends a running drag, whichever key it is.
    if (changeState_)
        trackNavigationEvent(event);
    else
        QWidget::keyReleaseEvent(event);
}

// Called through the rebuild function set in the constructor. No rectangles are added without a
// document, while the view is hidden or during a drag, when the pushed closed hand must stay. The
// port frame is y up and is converted to Qt's coordinates first.
void GVMicroCanvasPaletteView::resetCursorRects() {
    if (!canvas_ || !isVisible() || !canvas_->document() || changeState_) return;
    auto *rects = ns::CursorRects::of(this);
    // The first rectangle holding the point wins: the frame's open hand over the crosshair of the rest.
    rects->addCursorRect(ns::convertRectToQt(this, currentPortFrame()),
                         std::make_shared<const ns::Cursor>(QCursor(Qt::OpenHandCursor)));
    rects->addCursorRect(ns::convertRectToQt(this, ns::bounds(this)),
                         std::make_shared<const ns::Cursor>(QCursor(Qt::CrossCursor)));
}
