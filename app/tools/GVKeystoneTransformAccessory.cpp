// The keystone transform: the handles, their drags, the overlay, the previews and the apply. Only the
// four corners take part; the middle handles and the reference point travel along as the original
// layout has them. The apply checks the filter's result before it writes anything: corners on one
// line or far apart otherwise give an empty, infinite or enormous image.

#include "tools/GVKeystoneTransformAccessory.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurfaceDrawing.h"
#include "ci/CIFilter.h"
#include "ci/CIVector.h"
#include "document/GVDocument.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVLog.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/NSCursorAdditions.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVMaskLayer.h"
#include "layers/GVSelectionMask.h"
#include "layers/GVSnapShapeInterface.h"
#include "ns/Geometry.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "tools/GVCanvasTransformingBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Warps a bitmap layer by dragging the corners of its frame. The handles tl, tr, br and bl are the
// shared state: the drags change them, while the overlay, palette figures, previews and commit
// read them. initWithFrame lays them out before it starts the preview, animation and palette. The
// regions set in resetCursorRectsInCanvas start drags that run their own event loop until the
// mouse goes up. The commit takes its pixels from the same method as the preview, so what was
// shown is what gets written, and both commit and cancel restore canvas and layer through closeUp.
quint64 mask(ns::Event::Type type) {
    return ns::Event::maskForType(type);
}

// The finite tests are needed beside the size tests, because an infinite width is also greater
// than zero and would pass.
bool usableExtent(const QRectF &r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && r.width() > 0 && r.height() > 0;
}

} // namespace

void GVTransformHandle::setLocation(QPointF point) {
    // The keystone accessory keeps no undo manager of its own: its corner moves are not undo steps.
    x = point.x();
    y = point.y();
}

// Builds the accessory and its palette, then starts it. The object must already be held by a
// shared pointer when startSurfaceAnimation runs, as that method takes a weak reference to it; an
// empty one would make the timer remove itself at its first tick.
std::shared_ptr<GVKeystoneTransformAccessory>
GVKeystoneTransformAccessory::initWithFrame(const QRectF &frame, const ci::CIImagePtr &image,
                                            GVCanvas *canvas, const std::shared_ptr<GVBitmapLayer> &layer) {
    std::shared_ptr<GVKeystoneTransformAccessory> accessory(new GVKeystoneTransformAccessory);
    accessory->GVCanvasAccessoryBase::initWithLayer(layer, canvas);
    accessory->image = image;
    accessory->originalImageBounds_ = frame;
    accessory->scaleTransformBounds_ = frame;
    auto document = canvas ? canvas->document() : nullptr;
    // Remembered before the palette can change the grid, so that closeUp can put the document back
    // as it was.
    accessory->startedWithGridShowing_ = document && document->showsGrid();
    // When work is restricted to the selection and the mask is linked, the selected part of the
    // mask is kept here, and transformMaskForLayerPreview then warps it in place of the mask it is
    // given.
    if (canvas && layer && canvas->shouldRestrictToSelection() && layer->maskIsLinked())
        if (auto maskLayer = std::dynamic_pointer_cast<GVMaskLayer>(layer->mask()))
            accessory->maskSelection_ = maskLayer->translatedCIImageFromSelection();

    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("GVKeystoneTransformAccessoryPalette"));
    auto *layout = new QVBoxLayout(view);
    auto *grid = new QGridLayout;
    auto label = [view, grid](const QString &title, int row, int column) {
        grid->addWidget(new QLabel(title, view), row, column * 2);
        auto *value = new QLabel(view);
        value->setAlignment(Qt::AlignRight);
        grid->addWidget(value, row, column * 2 + 1);
        return value;
    };
    accessory->xLabel_ = label(KLLocalizedString("X:"), 0, 0);
    accessory->yLabel_ = label(KLLocalizedString("Y:"), 0, 1);
    accessory->widthLabel_ = label(KLLocalizedString("W:"), 1, 0);
    accessory->heightLabel_ = label(KLLocalizedString("H:"), 1, 1);
    layout->addLayout(grid);
    accessory->showGridButton_ = new QCheckBox(KLLocalizedString("Show Grid"), view);
    layout->addWidget(accessory->showGridButton_);
    auto *hint = new QLabel(KLLocalizedString("Drag the corners, then press Return to apply."), view);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch();
    accessory->palette_ = view;
    if (document && document->showsGrid())
        ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showGridInTransform"));
    accessory->showGridButton_->setChecked(document && document->showsGrid());
    std::weak_ptr<GVCanvasAccessory> weak = accessory;
    // The clicked signal comes from the user's press and not from setChecked, so setting the box
    // from code does not change the document's grid.
    QObject::connect(accessory->showGridButton_, &QCheckBox::clicked, view, [weak] {
        if (auto a = std::static_pointer_cast<GVKeystoneTransformAccessory>(weak.lock()))
            a->toggleShowGridAction();
    });

    if (canvas) canvas->setSurfaceNeedsDisplay();
    // The handles come first: the preview warps the image to their positions, and before this call
    // they do not yet describe the frame.
    accessory->layoutHandlesForSimpleTransform();
    accessory->setupLayerPreview();
    if (canvas && canvas->retinaScale() > 1) {
        QPointer<GVCanvas> guard(canvas);
        // Runs once control is back in the event loop, when the caller already has the accessory.
        // The guard covers a canvas deleted in the meantime.
        QTimer::singleShot(0, canvas, [guard] {
            if (guard) guard->updateCursors();
        });
    }
    accessory->startSurfaceAnimation();
    accessory->updatePalette();
    return accessory;
}

// The timer's parent is the application, so it does not go away with the accessory by itself and
// has to be released here, like the running growth animation and the palette.
GVKeystoneTransformAccessory::~GVKeystoneTransformAccessory() {
    if (surfaceAnimationTimer_) surfaceAnimationTimer_->deleteLater();
    if (growth_) growth_->stopAnimation();
    if (palette_) palette_->deleteLater();
}

QString GVKeystoneTransformAccessory::localizedName() const {
    return KLLocalizedString("Perspective Transform");
}

// Puts the handles on the untouched frame, with y growing upwards. A frame of (10, 20, 100, 50)
// gives tl (10, 70), tr (110, 70), br (110, 20) and bl (10, 20). The reference point, here (60,
// 45), is derived from transformFrame and so must be set after the four corners.
void GVKeystoneTransformAccessory::layoutHandlesForSimpleTransform() {
    const QRectF r = originalImageBounds_;
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    tl.setLocation({x, y + h});
    tm.setLocation({x + w / 2, y + h});
    tr.setLocation({x + w, y + h});
    rm.setLocation({x + w, y + h / 2});
    br.setLocation({x + w, y});
    bm.setLocation({x + w / 2, y});
    bl.setLocation({x, y});
    lm.setLocation({x, y + h / 2});
    rp.setLocation(transformFrame().center());
    rpEndpoint.setLocation(rp.location() + QPointF(1000, 0));
}

// ---- Geometry ----

QRectF GVKeystoneTransformAccessory::transformFrame() const {
    // Takes the smallest and largest coordinates of all four corners instead of trusting their
    // names, so the width and height stay non-negative even when a corner is dragged past its
    // neighbour. Corners (10, 70), (120, 80), (110, 20) and (0, 10) give (0, 10, 120, 70).
    const double x0 = std::min({tl.x, tr.x, br.x, bl.x}), x1 = std::max({tl.x, tr.x, br.x, bl.x});
    const double y0 = std::min({tl.y, tr.y, br.y, bl.y}), y1 = std::max({tl.y, tr.y, br.y, bl.y});
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

double GVKeystoneTransformAccessory::maxRadius() const {
    double r = 0;
    for (const GVTransformHandle *h : {&tl, &tr, &br, &bl})
        r = std::max(r, std::hypot(h->x - rp.x, h->y - rp.y));
    return r;
}

// A square around the reference point, with the distance to the farthest corner as half its side,
// so it contains all four corners. For corners 50 across and 25 up or down from the point, the
// radius is about 55.9 and the side about 111.8.
QRectF GVKeystoneTransformAccessory::canvasUpdateFrame() const {
    const double r = maxRadius();
    return QRectF(rp.x - r, rp.y - r, 2 * r, 2 * r);
}

// The outline is pulled in by one unit at the top and right so that it runs on the outermost
// pixels and not just beyond them. A frame (0, 0, 100, 50) is traced from (0, 49) to (99, 49),
// (99, 0) and (0, 0).
QPainterPath GVKeystoneTransformAccessory::bezierPathForTransformShape() const {
    QPainterPath path;
    path.moveTo(tl.x, tl.y - 1);
    path.lineTo(tr.x - 1, tr.y - 1);
    path.lineTo(br.x - 1, br.y);
    path.lineTo(bl.x, bl.y);
    path.closeSubpath();
    return path;
}

void GVKeystoneTransformAccessory::moveHandleForSimpleTransform(GVTransformHandle &handle, QPointF point) {
    // Asked for twice because canvasUpdateFrame depends on the corners: the first call covers the
    // old shape, the second the new one.
    setCanvasNeedsDisplayInRect(canvasUpdateFrame());
    handle.setLocation(point);
    setCanvasNeedsDisplayInRect(canvasUpdateFrame());
}

// Shifts just the corners. Callers move rp and rpEndpoint themselves and ask for the redraw before
// and after.
void GVKeystoneTransformAccessory::translateHandlesByOffset(QPointF delta) {
    for (GVTransformHandle *h : {&tl, &tr, &br, &bl})
        h->offsetBy(delta);
}

void GVKeystoneTransformAccessory::moveByOffset(QPointF offset) {
    setCanvasNeedsDisplayInRect(canvasUpdateFrame());
    translateHandlesByOffset(offset);
    // The reference point follows the shape as long as movedRP_ is not set; its endpoint goes with
    // it so that the direction between them stays the same.
    if (!movedRP_) {
        rp.offsetBy(offset);
        rpEndpoint.offsetBy(offset);
    }
    setCanvasNeedsDisplayInRect(canvasUpdateFrame());
    updatePalette();
}

int GVKeystoneTransformAccessory::updateRectBuffer() const {
    return int(10 * (canvas() ? canvas()->retinaScale() : 1.0));
}

// The filter sends the corners of the source's own extent to the four handles. The result
// therefore depends on that extent as well as on the pixels, and two images must have the same
// extent to be warped alike. A null source is returned as it is.
ci::CIImagePtr GVKeystoneTransformAccessory::transformImage(const ci::CIImagePtr &source) {
    if (!source) return source;
    auto vector = [](const GVTransformHandle &h) {
        return QVariant::fromValue(ci::CIVector::vectorWithX(h.x, h.y));
    };
    return source->imageByApplyingFilter(QStringLiteral("CIPerspectiveTransform"),
                                         {{QStringLiteral("inputTopLeft"), vector(tl)},
                                          {QStringLiteral("inputTopRight"), vector(tr)},
                                          {QStringLiteral("inputBottomRight"), vector(br)},
                                          {QStringLiteral("inputBottomLeft"), vector(bl)}});
}

// ---- Palette ----

void GVKeystoneTransformAccessory::updatePalette() {
    auto document = this->document();
    // Shows the bounding box of the corners in user coordinates, cut towards zero: 12.7 reads 12
    // and -0.5 reads 0. Without a document the figures are all 0.
    const QRectF f = document ? document->convertRectToUserCoordinates(transformFrame()) : QRectF();
    if (xLabel_) xLabel_->setText(QString::number(qint64(f.x())));
    if (yLabel_) yLabel_->setText(QString::number(qint64(f.y())));
    if (widthLabel_) widthLabel_->setText(QString::number(qint64(f.width())));
    if (heightLabel_) heightLabel_->setText(QString::number(qint64(f.height())));
}

void GVKeystoneTransformAccessory::toggleShowGridAction() {
    // Changed without an undo step, since the setting lasts only for the operation and closeUp
    // takes it back.
    if (auto document = this->document(); document && showGridButton_)
        document->setShowsGridNoUndo(showGridButton_->isChecked());
    if (canvas()) canvas()->setSurfaceNeedsDisplay();
}

// ---- Animation and drawing ----

void GVKeystoneTransformAccessory::startSurfaceAnimation() {
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    auto *timer = new QTimer(qApp);
    timer->setInterval(1000 / 60);
    QObject::connect(timer, &QTimer::timeout, timer, [weak, timer] {
        auto self = std::static_pointer_cast<GVKeystoneTransformAccessory>(weak.lock());
        if (!self || !self->canvas()) {
            // The timer removes itself once the accessory or its canvas is gone. It uses
            // deleteLater because its own signal is still being delivered at this point.
            timer->deleteLater();
            return;
        }
        if (self->canvas()->isMainWindow()) self->setSurfaceNeedsDisplayInRect(self->transformFrame());
    });
    timer->start();
    surfaceAnimationTimer_ = timer;
    growth_ = KLLinearTimerWithBlock(
        [weak](float t, bool) {
            auto self = std::static_pointer_cast<GVKeystoneTransformAccessory>(weak.lock());
            if (!self) return;
            // Squaring makes the growth start slowly and speed up: halfway through, t = 0.5 gives
            // 0.25, and it ends at 1.
            self->animationT_ = double(t) * double(t);
            self->setSurfaceNeedsDisplayInRect(self->transformFrame());
        },
        60, 0.2);
}

bool GVKeystoneTransformAccessory::drawRect(const QRectF &, GVCanvasSurface &, GVCanvas *view) {
    if (!view) return false;
    const double s = view->scale();
    // The path is built in canvas coordinates and scaled to the view here, while the handles below
    // are passed with their canvas coordinates.
    QPainterPath path = QTransform::fromScale(s, s).map(bezierPathForTransformShape());
    // Half a pixel moves the line onto pixel centres, so that a thin stroke does not blur over two
    // pixels on a canvas without a high backing scale.
    if (!view->retinaCanvas()) path.translate(0.5, 0.5);
    GVDrawMarchingAntsForPathInCanvas(cg::Path::fromQPainterPath(path), view, animationT_);
    for (const GVTransformHandle *h : {&tl, &tr, &br, &bl})
        GVDrawHandleUnscaled(view, false, h->x, h->y, 0, animationT_, animationT_);
    return true;
}

// ---- Cursor regions and drags ----

void GVKeystoneTransformAccessory::resetCursorRectsInCanvas(GVCanvas *view) {
    GVCanvasAccessoryBase::resetCursorRectsInCanvas(view);
    if (!view || alreadyCalledCancel()) return;
    const double k = view->retinaScale();
    // Turns canvas pixels into view points: the view's scale divided by the backing scale, with a
    // lower bound against division by zero. At scale 2 and backing scale 2 the factor is 1, so a
    // corner at (10, 70) with a gutter of (20, 20) has its region centred on (30, 90).
    const double s = view->scale() / std::max(k, 1e-6);
    const QPointF g = view->canvasGutterMarginInPts();
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<GVKeystoneTransformAccessory>(weak.lock()); };
    // Pointers to members let a region's block look up its corner in the live accessory at the
    // moment of the press, without holding a reference into an object that may have gone.
    const std::pair<GVTransformHandle GVKeystoneTransformAccessory::*, ns::CursorPtr> corners[] = {
        {&GVKeystoneTransformAccessory::tl, gv_resizeNWCursor()},
        {&GVKeystoneTransformAccessory::tr, gv_resizeNECursor()},
        {&GVKeystoneTransformAccessory::br, gv_resizeSECursor()},
        {&GVKeystoneTransformAccessory::bl, gv_resizeSWCursor()}};
    for (const auto &corner : corners) {
        // A copy for the click's block (a structured binding cannot be captured by older compilers).
        GVTransformHandle GVKeystoneTransformAccessory::*member = corner.first;
        const ns::CursorPtr &cursor = corner.second;
        const QPointF p = (this->*member).location() * s + g;
        const double side = 8 * k;
        view->addViewCursorRect(QRectF(p.x() - side / 2, p.y() - side / 2, side, side), cursor,
                                [self, member](GVLayerCanvasServices &, const QVariantMap &) {
                                    auto a = self();
                                    if (a && a->canvas())
                                        a->trackHandle((*a).*member, a->canvas()->interaction().regionEvent);
                                });
    }
    QPainterPath quad;
    quad.moveTo(view->translateCanvasPointToView(tl.location()));
    quad.lineTo(view->translateCanvasPointToView(tr.location()));
    quad.lineTo(view->translateCanvasPointToView(br.location()));
    quad.lineTo(view->translateCanvasPointToView(bl.location()));
    quad.closeSubpath();
    view->addViewCursorPath(quad, quad.boundingRect(), GVCanvasTransformingBox::openHandCursor(),
                            applyOnDoubleClickElse([self](const GVEventPtr &event) {
                                if (auto a = self()) a->trackMoveWithEvent(event);
                            }));
}

// Follows the mouse with one corner until the button is released. The handle is a member of this
// accessory, so the hold keeps the reference valid while nested events run, and the guard ends the
// loop if the canvas is deleted. The release itself does not move the corner; it stays at the last
// dragged point.
void GVKeystoneTransformAccessory::trackHandle(GVTransformHandle &handle, const GVEventPtr &event) {
    GVCanvas *view = canvas();
    if (!view || !event) return;
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    QPointer<GVCanvas> guard(view);
    const int options = view->eventSnapOption() | 1;
    while (guard) {
        QPointF point;
        const GVEventPtr next = guard->nextEventMatchingMask(
            mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged), &point, options);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        moveHandleForSimpleTransform(handle, point);
        updatePalette();
    }
    updatePalette();
    if (guard) guard->updateCursors();
}

void GVKeystoneTransformAccessory::trackMoveWithEvent(const GVEventPtr &event) {
    GVCanvas *view = canvas();
    if (!view || !event) return;
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    QPointer<GVCanvas> guard(view);
    view->setCursor(Qt::ClosedHandCursor);
    // f collects the raw mouse movement apart from the corners, so a snapped position does not
    // feed into the next snap test. Corners at x 10 with f at 13 that snap to 15 move by 5; if the
    // next step takes f to 14 and still snaps to 15, they move by 0.
    QRectF f = transformFrame();
    const QPointF down = view->canvasLocationFromGVEvent(*event);
    QPointF last(std::floor(down.x()), std::floor(down.y()));
    std::shared_ptr<GVSnapShapeInterface> snap = view->snapShape();
    const bool snapping = snap && !view->shouldDisableSnapping();
    while (guard) {
        QPointF point;
        const GVEventPtr next = guard->nextEventMatchingMask(
            mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged), &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        QPointF d = point - last;
        last = point;
        // Read before the corners move, because the snapped offset is measured from where they are
        // now.
        const QRectF g = transformFrame();
        f.translate(d);
        setCanvasNeedsDisplayInRect(canvasUpdateFrame());
        QRectF snapped;
        if (snapping && guard->snapRect(*snap, f, &snapped)) d = snapped.topLeft() - g.topLeft();
        translateHandlesByOffset(d);
        // The reference point has to move by the same, possibly snapped, offset, as the redraw
        // area is centred on it.
        rp.offsetBy(d);
        rpEndpoint.offsetBy(d);
        setCanvasNeedsDisplayInRect(canvasUpdateFrame());
        updatePalette();
    }
    if (!guard) return;
    if (snap) guard->cleanupInCanvas(*snap);
    guard->unsetCursor();
    guard->updateCursors();
    updatePalette();
}

// ---- Previews ----

ci::CIImagePtr GVKeystoneTransformAccessory::imageForLayerPreview(GVLayer &) {
    ci::CIImagePtr result = transformImage(image);
    // The part of the layer that was cut out for the transform goes beneath the warped image, so
    // the unselected pixels remain in both the preview and the applied result.
    if (result && layerCutOutImage()) result = result->imageByCompositingOverImage(layerCutOutImage());
    return result;
}

ci::CIImagePtr GVKeystoneTransformAccessory::transformMaskForLayerPreview(const ci::CIImagePtr &maskImage,
                                                                          GVLayer &) {
    if (maskSelection_) {
        ci::CIImagePtr t = transformImage(maskSelection_);
        if (t && layerCutOutMaskImage()) {
            // White under the cut-out mask makes places that have no mask pixels count as white
            // instead of transparent.
            const ci::CIImagePtr white = ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1));
            t = t->imageByCompositingOverImage(layerCutOutMaskImage()->imageByCompositingOverImage(white));
        }
        return t;
    }
    if (!maskImage || !image) return maskImage;
    // Gives the mask the image's extent before warping. With an image of 100 by 50 and a mask of
    // 400 by 300, the mask's own far corners would otherwise land on the handles and it would
    // shrink against the image.
    return transformImage(imageByReassigningExtent(maskImage, image->extent()));
}

// ---- Apply and end ----

void GVKeystoneTransformAccessory::commitOperationWithSender(const void *sender) {
    if (alreadyCalledCancel()) return;
    auto layer = bitmapLayer();
    if (!layer) {
        cancelOperationWithSender(sender);
        return;
    }
    // Ending the operation can release the canvas's reference to the accessory, and the code after
    // that still uses members.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    setCommittingOperation(true);
    ci::CIImagePtr result = imageForLayerPreview(*layer);
    // Corners on one line, or a huge spread, give an empty, infinite or enormous image: the layer
    // keeps its pixels and the accessory stays for the user to mend the corners.
    const QRectF e = result ? result->extent() : QRectF();
    if (!result || !usableExtent(e)) {
        // Cleared before leaving, as the accessory stays open and the user may try again.
        setCommittingOperation(false);
        GVLogUp(QStringLiteral("Bad extent in image: %1. Please copy this text into a message to support.")
                    .arg(result ? ns::stringFromRect(e) : QStringLiteral("(none)")));
        QApplication::beep();
        return;
    }
    // Comes after the extent check because converting an infinite or undefined number to an
    // integer has no defined result. An extent of 20000 by 10000 asks about 200,000,000 pixels.
    if (!GVShouldContinueWithMakingImageWithPixelCount(std::uint64_t(e.width() * e.height()))) {
        setCommittingOperation(false);
        return;
    }
    ns::UndoManager *undo = undoManager();
    // Image, mask and selection become one undo step. No path may return between here and
    // endUndoGrouping, or the group would stay open.
    if (undo) undo->beginUndoGrouping();
    layer->setCIImage(result);
    if (layer->maskIsLinked())
        if (auto maskLayer = std::dynamic_pointer_cast<GVMaskLayer>(layer->mask())) {
            maskLayer->willUseUndoAccumulator();
            // If no warped mask comes back, the mask keeps its pixels.
            if (ci::CIImagePtr m = transformMaskForLayerPreview(maskLayer->CIImage(), *layer))
                maskLayer->setCIImage(m);
        }
    // The warped selection is prepared while the old selection and the handles are still in place,
    // and set only after commitOperation. It gets its own extent check, so an unusable one leaves
    // the selection alone without stopping the apply.
    ci::CIImagePtr selection;
    QPointer<GVCanvas> view = canvas();
    if (view && view->hasSelection())
        if (auto selectionMask = view->selectionMaskLayerIfExists())
            if (ci::CIImagePtr pixels = selectionMask->CIImageWithNoFaults())
                selection = transformImage(pixels->imageByCroppingToRect(view->selectionBounds()));
    commitOperation(sender, false);
    const QString name = localizedName();
    if (auto document = this->document()) document->setUndoActionName(name);
    if (selection && view && usableExtent(selection->extent())) view->setSelectionMaskWithImage(selection, 0);
    closeUp();
    if (undo) {
        undo->setActionName(name);
        undo->endUndoGrouping();
    }
}

// Shared ending of commit and cancel. The hold matters because clearing the canvas's accessory may
// drop the last other reference to this object.
void GVKeystoneTransformAccessory::closeUp() {
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    // The layer's handler and preview are cleared only while this accessory is still the handler,
    // so another one's preview is not removed. The cast gives the address of the handler base, the
    // type being compared.
    if (auto layer = bitmapLayer();
        layer && layer->accessoryDrawHandler().get() == static_cast<GVLayerAccessoryDrawHandler *>(this)) {
        layer->setAccessoryDrawHandler(nullptr);
        layer->setPreviewCIImage(nullptr);
    }
    if (GVCanvas *view = canvas()) {
        view->setFocus();
        // Dismisses the accessory only if it is still the current one.
        if (view->currentAccessory() == hold) view->setAccessoryWidget(nullptr);
        view->setHideSelection(false);
        view->setSurfaceNeedsDisplay();
    }
    if (auto document = this->document(); document && document->showsGrid() != startedWithGridShowing_)
        document->setShowsGridNoUndo(startedWithGridShowing_);
}

// The timers are stopped ahead of the check, so even a repeated call ends the animation and does
// nothing else. closeUp reads the canvas, layer and document and therefore runs before the base
// class ends the operation.
void GVKeystoneTransformAccessory::cancelOperationWithSender(const void *sender) {
    if (surfaceAnimationTimer_) surfaceAnimationTimer_->deleteLater();
    surfaceAnimationTimer_ = nullptr;
    if (growth_) growth_->stopAnimation();
    if (alreadyCalledCancel()) return;
    closeUp();
    GVCanvasAccessoryBase::cancelOperationWithSender(sender);
}
