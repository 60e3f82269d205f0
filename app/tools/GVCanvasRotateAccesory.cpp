// The canvas rotation: the angle and its undo, the keys and the drag, the preview the canvas shows
// instead of its layers, and the commit that rotates the document. The preview is a snapshot taken
// at the start; nothing in the document changes before the commit.

#include "tools/GVCanvasRotateAccesory.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasGrid.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCursorBubble.h"
#include "document/GVDocument.h"
#include "filters/KLStrokedBoxFilter.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/NSCursorAdditions.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTransform>
#include <QVBoxLayout>
#include <cmath>

namespace {

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// Read from the preferences at each call and not kept, so the preview, the redrawn area and the
// commit follow a change at once.
bool resizesCanvas() {
    return defaults().boolForKey(QStringLiteral("resizeCanvasOnRotate"));
}

quint64 mask(ns::Event::Type type) {
    return ns::Event::maskForType(type);
}

// The rotation's palette, built in code: the angle, the grid and the canvas-resize options.
class GVCanvasRotateView : public QWidget {
public:
    // Only builds the widgets; initWithCanvas sets their states and connects them. They are
    // children of the view, so they go with it and the accessory's QPointers to them turn null.
    GVCanvasRotateView() {
        setObjectName(QStringLiteral("GVCanvasRotateView"));
        auto *layout = new QVBoxLayout(this);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(KLLocalizedString("Angle:"), this));
        angleField = new QLineEdit(this);
        angleField->setAlignment(Qt::AlignRight);
        row->addWidget(angleField, 1);
        layout->addLayout(row);
        showGuides = new QCheckBox(KLLocalizedString("Show Grid"), this);
        resizeCanvas = new QCheckBox(KLLocalizedString("Resize Canvas"), this);
        layout->addWidget(showGuides);
        layout->addWidget(resizeCanvas);
        auto *hint = new QLabel(KLLocalizedString("Drag on the canvas or use the arrow keys to rotate. Press "
                                                  "Return to apply."),
                                this);
        hint->setWordWrap(true);
        layout->addWidget(hint);
        layout->addStretch();
    }
    QLineEdit *angleField = nullptr;
    QCheckBox *showGuides = nullptr;
    QCheckBox *resizeCanvas = nullptr;
};

} // namespace

std::shared_ptr<GVCanvasRotateAccesory> GVCanvasRotateAccesory::initWithCanvas(GVCanvas *canvas) {
    std::shared_ptr<GVCanvasRotateAccesory> accessory(new GVCanvasRotateAccesory);
    accessory->initWithLayer(nullptr, canvas);
    // The snapshot comes before the layer preview is switched on, so there is a picture to show
    // from the first frame.
    accessory->makePreviewImage();
    accessory->setProvidesLayerPreview(true);
    auto *view = new GVCanvasRotateView;
    accessory->paletteView_ = view;
    accessory->angleField_ = view->angleField;
    accessory->showGuidesButton_ = view->showGuides;
    accessory->resizeCanvasButton_ = view->resizeCanvas;
    view->showGuides->setChecked(defaults().boolForKey(QStringLiteral("showGridOnRotate")));
    view->resizeCanvas->setChecked(resizesCanvas());
    // The view, the notification center and the undo manager keep these handlers. The view is
    // deleted by the accessory's destructor, so a strong pointer in its connections would keep
    // both alive for good.
    std::weak_ptr<GVCanvasAccessory> weak = accessory;
    auto self = [weak] { return std::static_pointer_cast<GVCanvasRotateAccesory>(weak.lock()); };
    // The signal is clicked, not toggled: the toggle methods call setChecked, which does not emit
    // clicked, so they cannot call themselves again.
    QObject::connect(view->showGuides, &QCheckBox::clicked, view, [self] {
        if (auto a = self()) a->toggleShowGuidesPref();
    });
    QObject::connect(view->resizeCanvas, &QCheckBox::clicked, view, [self] {
        if (auto a = self()) a->toggleResizeCanvasPref();
    });
    QObject::connect(view->angleField, &QLineEdit::editingFinished, view, [self, view] {
        QString text = view->angleField->text();
        text.remove(QChar(0x00B0));
        bool ok = false;
        const double value = double(float(text.toDouble(&ok)));
        if (auto a = self(); a && ok) {
            const double old = a->angle_;
            a->angle_ = value;
            a->previewNeedsDisplay(old);
        }
    });
    accessory->showAngle();
    auto &center = ns::NotificationCenter::defaultCenter();
    // The grid is drawn by drawRect with the document's spacing, so a new spacing needs the
    // surface drawn again. The observation lasts as long as its entry in observers_.
    accessory->observers_.emplace_back(
        center, center.addObserver(accessory.get(), GVDocumentDidChangeGridSpacingNotification, nullptr,
                                   [self](const ns::Notification &) {
                                       if (auto a = self(); a && a->canvas())
                                           a->canvas()->setSurfaceNeedsDisplay();
                                   }));
    if (canvas) canvas->setSurfaceNeedsDisplay();
    // Undoing past the first angle change closes the operation.
    accessory->registerUndo([weak] {
        if (auto a = std::static_pointer_cast<GVCanvasRotateAccesory>(weak.lock())) a->closeUp();
    });
    return accessory;
}

GVCanvasRotateAccesory::~GVCanvasRotateAccesory() {
    observers_.clear();
    // Deleted later, not at once: the last reference may be the one taken inside a handler of the
    // view's own widgets, and a widget must not be destroyed while it is still delivering a
    // signal.
    if (paletteView_) paletteView_->deleteLater();
}

QWidget *GVCanvasRotateAccesory::paletteView() const {
    return paletteView_;
}

void GVCanvasRotateAccesory::makePreviewImage() {
    auto document = this->document();
    if (!document) return;
    cg::BitmapContextRef context = document->newContextRefUsingVisibleLayersIncludeShape(true, QColor());
    cg::ImageRef picture = context ? context->createImage() : nullptr;
    // Without a bitmap the document's empty base image is used. If that is null too,
    // sampledPreview answers false and alterViewImage hands back the image it was given.
    originalImage_ = picture ? ci::CIImage::imageWithCGImage(picture) : document->emptyBaseImage();
    // The zoomed-out frames read the snapshot through its reduced copies, made once for the whole
    // rotation: a frame samples about as many pixels as it shows, not the whole picture.
    previewSource_ = originalImage_ ? originalImage_->imageKeepingReducedCopies() : nullptr;
}

void GVCanvasRotateAccesory::showAngle() {
    // Rounded for display only: an angle of 12.34 shows as 12.3° while angle_ keeps its value.
    // Setting the text does not emit editingFinished, so the field does not feed the rounded
    // number back.
    if (angleField_) angleField_->setText(QString::asprintf("%.1f°", float(angle_)));
}

// ---- The angle ----

void GVCanvasRotateAccesory::setAngle(double degrees) {
    // The undo step carries the angle from before the change and goes through setAngle itself, so
    // undoing registers the opposite step for the redo.
    const double old = angle_;
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    registerUndo([weak, old] {
        if (auto a = std::static_pointer_cast<GVCanvasRotateAccesory>(weak.lock())) a->setAngle(old);
    });
    // Steps may leave the range and are brought back here: ten degrees down from 5 gives -5, kept
    // as 355.
    angle_ = KLClampToPositiveAngle(degrees);
    showAngle();
    // Called after angle_ is set, because the redraw covers the old angle from the argument and
    // the new one from the field.
    previewNeedsDisplay(old);
}

// Only the preview changes with the angle: the overlay (grid, guides, hub) stays as drawn, and the
// layers' screen image, which the preview does not show, stays cached.
void GVCanvasRotateAccesory::previewNeedsDisplay(double oldAngle) {
    auto document = this->document();
    GVCanvas *view = canvas();
    if (!document || !view) return;
    const QRectF r = document->canvasBounds();
    // Without the resize the preview is cropped to the canvas, so its bounds are enough. With it
    // both rotated bounds count, or the corners of the old angle would stay on screen: a 400 x 200
    // canvas going from 0 to 90 degrees needs (0, -100, 400, 400).
    QRectF area = r;
    if (resizesCanvas())
        area = GVUnionRect(GVBoundsForRotatedRectAroundPointWithAngle(r, r.center(), oldAngle),
                           GVBoundsForRotatedRectAroundPointWithAngle(r, r.center(), angle_));
    // The frame's stroke lies a screen pixel outside.
    const double grow = 2 * view->retinaScale() / std::max(view->scale(), 1e-6);
    // The margin is in canvas pixels and so grows as the view zooms out: a retina scale of 2 at
    // zoom 0.5 gives 2 * 2 / 0.5 = 8. The lower bound on the zoom avoids a division by zero.
    view->setCanvasNeedsDisplayInRect(area.adjusted(-grow, -grow, grow, grow), false);
}

void GVCanvasRotateAccesory::toggleShowGuidesPref() {
    defaults().setBool(!defaults().boolForKey(QStringLiteral("showGridOnRotate")),
                       QStringLiteral("showGridOnRotate"));
    // Brings the box in line when the change did not come from a click on it; after a click it
    // already shows the new value.
    if (showGuidesButton_)
        showGuidesButton_->setChecked(defaults().boolForKey(QStringLiteral("showGridOnRotate")));
    if (canvas()) canvas()->setSurfaceNeedsDisplay();
}

void GVCanvasRotateAccesory::toggleResizeCanvasPref() {
    defaults().setBool(!resizesCanvas(), QStringLiteral("resizeCanvasOnRotate"));
    if (resizeCanvasButton_) resizeCanvasButton_->setChecked(resizesCanvas());
    if (canvas()) {
        // The preview's area itself changes here, between the canvas bounds and the rotated
        // bounds, so both the overlay and the whole canvas are drawn again.
        canvas()->setSurfaceNeedsDisplay();
        canvas()->setCanvasNeedsDisplay();
    }
}

QString GVCanvasRotateAccesory::showGridMenuTitle() {
    // The title names what choosing the item will do, not the present state.
    return defaults().boolForKey(QStringLiteral("showGridOnRotate")) ? KLLocalizedString("Hide Grid")
                                                                     : KLLocalizedString("Show Grid");
}

QRectF GVCanvasRotateAccesory::previewFrame() const {
    auto document = this->document();
    GVCanvas *view = canvas();
    if (!document || !view) return {};
    // The canvas is scaled first and then turned about its own centre, so the result can start
    // below zero: 400 x 200 at zoom 0.5 and 90 degrees gives (50, -50, 100, 200).
    const double s = view->scale();
    const QRectF r(0, 0, document->canvasBounds().width() * s, document->canvasBounds().height() * s);
    return resizesCanvas() ? GVBoundsForRotatedRectAroundPointWithAngle(r, r.center(), angle_) : r;
}

void GVCanvasRotateAccesory::updateSurface() {
    auto document = this->document();
    if (!document || !canvas()) return;
    // In canvas pixels, unlike previewFrame. The extra pixel on each side takes in the frame's
    // stroke around the rotated bounds.
    QRectF r = document->canvasBounds();
    if (resizesCanvas())
        r = GVBoundsForRotatedRectAroundPointWithAngle(r, r.center(), angle_).adjusted(-1, -1, 1, 1);
    canvas()->setSurfaceNeedsDisplayInCanvasRect(r);
}

// ---- Preview ----

bool GVCanvasRotateAccesory::sampledPreview(GVCanvasSampledPreview *preview) const {
    GVCanvas *view = canvas();
    auto document = this->document();
    if (!view || !document || !originalImage_) return false;
    const double s = view->scale();
    const QRectF r(0, 0, document->canvasBounds().width() * s, document->canvasBounds().height() * s);
    // Turned about the canvas centre, then zoomed about the origin like the canvas's own image.
    const QTransform turn = transformRotatingAroundPoint(originalImage_->extent().center(), -angle_);
    // Below 100% the zoom is folded into the turn; above it the turn is done at full size and the
    // zoom is left as a separate step, which alterViewImage samples by nearest pixel. Zoom 0.25
    // gives zoom = 1 with 0.25 inside toScreen, zoom 3 gives zoom = 3 with the turn alone. The
    // tolerance lets a zoom of almost exactly 1 count as 1.
    if (s < 1 - 1e-9 && previewSource_) {
        // One resampling for the turn and the zoom together, from the reduced copy nearest the zoom.
        preview->picture = previewSource_;
        // A QTransform product applies its left side first: the turn's centre is in picture
        // pixels, so the scale must follow it.
        preview->toScreen = turn * QTransform::fromScale(s, s);
        preview->zoom = 1;
    } else {
        preview->picture = originalImage_;
        preview->toScreen = turn;
        preview->zoom = s > 1 + 1e-9 ? s : 1;
    }
    const QRectF area =
        resizesCanvas() ? GVBoundsForRotatedRectAroundPointWithAngle(r, r.center(), angle_) : r;
    // A null crop means none: with the resize on the turned corners stay visible, otherwise they
    // are cut at the canvas edge.
    preview->crop = resizesCanvas() ? QRectF() : r;
    preview->checkerArea = area;
    preview->frame = GVIntegralRect(area.adjusted(-1, -1, 1, 1));
    return true;
}

ci::CIImagePtr GVCanvasRotateAccesory::alterViewImage(const ci::CIImagePtr &image) {
    GVCanvasSampledPreview p;
    if (!sampledPreview(&p)) return image;
    GVCanvas *view = canvas();
    // Carries out what sampledPreview describes, in the order turn, zoom, crop. The crop has to
    // come after the zoom because its rectangle is in surface pixels.
    ci::CIImagePtr picture = p.picture->imageByApplyingMergingTransform(p.toScreen);
    if (p.zoom != 1)
        picture = picture->imageByApplyingTransformNearest(QTransform::fromScale(p.zoom, p.zoom));
    if (!p.crop.isNull()) picture = picture->imageByCroppingToRect(p.crop);
    // The checkerboard lies under the picture and shows through its transparent parts and where
    // the turned picture leaves the area uncovered.
    const ci::CIImagePtr checker = view->checkerboardImage()->imageByCroppingToRect(p.checkerArea);
    const ci::CIImagePtr frame = KLStrokedBoxFilter::strokedBoxWithExtent(p.frame);
    // Colours are converted once, on the finished stack of frame, picture and checkerboard.
    return view->colorSyncImage(
        frame->imageByCompositingOverImage(picture->imageByCompositingOverImage(checker)));
}

bool GVCanvasRotateAccesory::drawRect(const QRectF &, GVCanvasSurface &surface, GVCanvas *view) {
    auto document = this->document();
    if (!view || !document) return false;
    cg::Context &context = surface.CGContext();
    context.saveGState();
    surface.setBlendMode(cg::BlendMode::Normal);
    const double s = view->scale();
    const QRectF r(0, 0, document->canvasBounds().width() * s, document->canvasBounds().height() * s);
    // Either switch is enough: the rotation's own preference or the document's grid setting.
    if (defaults().boolForKey(QStringLiteral("showGridOnRotate")) || document->showsGrid()) {
        const bool flipped = defaults().boolForKey(QStringLiteral("flippedYAxisPenPosition"));
        GVDrawGridWithSettingsInRect(context, document->gridColor(), document->gridBlendMode(),
                                     document->gridDrawsDots(), float(document->gridSpacing()), 0,
                                     flipped ? r.height() + 1 : 0, float(document->scalesGrid() ? s : 1),
                                     view->retinaScale(), r);
    }
    view->drawGuides(r, surface);
    // The hub is sized by the retina scale alone, without the zoom, so it looks equally large at
    // every zoom.
    const double k = view->retinaScale();
    const QPointF c = r.center();
    // Two circles in one path with the odd-even rule fill only the band between radius 10 and 20;
    // the middle stays clear.
    QPainterPath ring;
    ring.addEllipse(c, 20 * k, 20 * k);
    ring.addEllipse(c, 10 * k, 10 * k);
    context.setFillColor(cg::Color::rgb(1, 1, 1, 0.2));
    context.fillPath(ring, Qt::OddEvenFill);
    context.setStrokeColor(cg::Color::rgb(0.1, 0.1, 0.1, 0.7));
    context.setLineWidth(k);
    for (double radius : {10.0, 20.0, 24.0}) {
        QPainterPath circle;
        circle.addEllipse(c, radius * k, radius * k);
        context.strokePath(circle);
    }
    context.restoreGState();
    return true;
}

// ---- Keys, gesture, drag ----

bool GVCanvasRotateAccesory::keyDown(const GVEventPtr &event, GVCanvas *view) {
    if (!event) return true;
    const QString characters = event->charactersIgnoringModifiers().toLower();
    // Zero when the event carries no character; the key code then decides alone.
    const char16_t ch = characters.isEmpty() ? 0 : characters.at(0).unicode();
    const quint16 code = event->keyCode();
    // Either the character or the key code is enough.
    if (ch == 13 || ch == 3 || code == 36 || code == 76) {
        commitOperationWithSender(this);
        return true;
    }
    // Alt with the keys of codes 105 and 107 (the function-key flag set) turn by ten degrees.
    const quint64 flags = event->modifierFlags() &
                          (ns::Event::ShiftKeyMask | ns::Event::ControlKeyMask | ns::Event::OptionKeyMask |
                           ns::Event::CommandKeyMask | ns::Event::FunctionKeyMask);
    // The flags must match exactly within the masked set, so adding Shift, Control or Command does
    // not turn the angle; modifiers outside the mask are ignored.
    if (flags == (ns::Event::OptionKeyMask | ns::Event::FunctionKeyMask) && (code == 105 || code == 107)) {
        moveAngleByAmount(code == 105 ? 10 : -10);
        return true;
    }
    if (ch == u' ') {
        if (view) view->performAction(view->actionWithEvent(event, 7));
        return true;
    }
    // The key's own Shift, or the keyboard's: a quick Shift+arrow may be over before the state is read.
    const bool shift = (flags & ns::Event::ShiftKeyMask) || KLEventAdditions::shiftKeyDown();
    if (ch == 0xF702 || code == 123) {
        moveLeft(shift);
        return true;
    }
    if (ch == 0xF703 || code == 124) {
        moveRight(shift);
        return true;
    }
    if (ch == 27 || code == 53) {
        cancelOperationWithSender(nullptr);
        return true;
    }
    // Unknown keys are answered with true just like handled ones, so the caller cannot tell them
    // apart.
    return true;
}

bool GVCanvasRotateAccesory::rotateWithEvent(const GVEventPtr &event, GVCanvas *view) {
    if (!event) return false;
    // Key events that arrive here take the same road as direct ones; the rest are read as a
    // rotation gesture.
    if (event->type() == ns::Event::KeyDown) return keyDown(event, view);
    const auto &system = event->systemEvent();
    // The gesture's rotation is taken with the opposite sign; an event without a system event
    // counts as no turn.
    moveAngleByAmount(system ? -system->rotation() : 0);
    return true;
}

void GVCanvasRotateAccesory::mouseDown(const GVEventPtr &event, GVCanvas *view) {
    auto document = this->document();
    if (!event || !view || !document) return;
    if (event->clickCount() == 2) {
        commitOperationWithSender(nullptr);
        return;
    }
    // The loop below handles events that may close the rotation and drop the canvas's reference to
    // it; this one keeps the object alive until the method returns.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    const QPointF c = document->canvasBounds().center();
    auto floored = [](QPointF p) { return QPointF(std::floor(p.x()), std::floor(p.y())); };
    double previous = float(KLGetAngleBetweenPoints(floored(view->canvasLocationFromGVEvent(*event)), c));
    GVBubleWindowWithTextOverCursor(QString::asprintf("%.1f°", angle_), {}, view->retinaScale());
    QPointer<GVCanvas> guard(view);
    while (guard) {
        QPointF point;
        const GVEventPtr e = guard->nextEventMatchingMask(
            mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged), &point, 1);
        if (!e || e->type() == ns::Event::LeftMouseUp) break;
        const double now = float(KLGetAngleBetweenPoints(point, c));
        // Each step adds only the change since the last one, so the press itself does not move the
        // picture. Where the pointer's angle jumps by a full turn, setAngle takes the extra turn
        // out: from 10 to 350 at angle 30 gives 30 - 340 = -310, kept as 50, as if the pointer had
        // gone back by 20.
        setAngle(angle_ - (now - previous));
        GVBubleWindowWithTextOverCursor(QString::asprintf("%.1f°", angle_), {}, guard->retinaScale());
        previous = now;
    }
    // Every way out of the loop comes through here, so the bubble does not outlast the drag.
    GVHideBubbleWindow();
}

void GVCanvasRotateAccesory::resetCursorRectsInCanvas(GVCanvas *view) {
    GVCanvasAccessoryBase::resetCursorRectsInCanvas(view);
    if (!view) return;
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    // The whole visible area carries the rotate cursor, and a press anywhere in it starts the
    // drag. The region may outlive the accessory, so its handler checks that both the accessory
    // and its canvas are still there.
    view->addViewCursorRect(view->visibleRect(), gv_rotateCursor(),
                            [weak](GVLayerCanvasServices &, const QVariantMap &) {
                                auto a = std::static_pointer_cast<GVCanvasRotateAccesory>(weak.lock());
                                if (a && a->canvas())
                                    a->mouseDown(a->canvas()->interaction().regionEvent, a->canvas());
                            });
}

// ---- Ending ----

void GVCanvasRotateAccesory::commitOperationWithSender(const void *sender) {
    auto document = this->document();
    // closeUp takes the accessory off the canvas, which may release the last other reference.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    // Set before anything else, so that askToCancelOrCommitOperationWithSender, if it is called on
    // the way, does not start a second commit.
    setCommittingOperation(true);
    // The angle's own steps go first: the rotation is the one step that stays.
    if (ns::UndoManager *undo = undoManager()) undo->removeAllActionsWithTarget(undoTarget());
    if (document) document->rotateImageWithAngle(angle_, resizesCanvas());
    commitOperation(sender, true);
    closeUp();
}

void GVCanvasRotateAccesory::closeUp() {
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    // Only an accessory that is still the current one is taken off; one that has already replaced
    // it stays.
    if (GVCanvas *view = canvas(); view && view->currentAccessory() == hold)
        view->setAccessoryWidget(nullptr);
    // When closing comes from undoing the first step, the angle steps left for redo would belong
    // to a finished rotation, so they are dropped here.
    if (ns::UndoManager *undo = undoManager()) undo->removeAllActionsWithTarget(undoTarget());
}

void GVCanvasRotateAccesory::cancelOperationWithSender(const void *sender) {
    // Closing can lead back here, so a second call does nothing.
    if (alreadyCalledCancel()) return;
    if (canvas()) canvas()->setSurfaceNeedsDisplay();
    GVCanvasAccessoryBase::cancelOperationWithSender(sender);
}

unsigned GVCanvasRotateAccesory::askToCancelOrCommitOperationWithSender(const void *sender) {
    // Leaving the rotation applies it without a question. A commit already under way is not
    // repeated, and the answer is 1 in both cases.
    if (!committingOperation()) commitOperationWithSender(sender);
    return 1;
}
