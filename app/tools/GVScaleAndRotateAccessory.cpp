// Scale and rotate: the subject handed over by the canvas (one layer, several layers or the
// selection), the box and its palette, the three drags, the previews and the apply. Every image of
// every layer is computed and checked before the first layer changes, so a refused apply (a bad
// extent, or a declined question about a huge result) leaves the document and the accessory as they
// were. A cancel never touches pixels: the operation only ever changed previews.

#include "tools/GVScaleAndRotateAccessory.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCanvasSurfaceDrawing.h"
#include "canvas/GVCursorBubble.h"
#include "document/GVDocument.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/GVPixelScan.h"
#include "foundation/GVRotation.h"
#include "foundation/GVUnits.h"
#include "foundation/KLBlockAnimation.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/NSCursorAdditions.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVMaskLayer.h"
#include "layers/GVSelectionMask.h"
#include "layers/GVSnapShapeInterface.h"
#include "ns/Dispatch.h"
#include "ns/Geometry.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "window/GVLayersListController.h"
#include "window/GVToolPaletteController.h"
#include "window/GVToolSwitcherController.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <set>

namespace {

// Keeps the geometry of a scale, turn, flip or move in one transforming box and runs the images
// through it. Palette edits and drags change only the box; the box calls back as its delegate, and
// the palette and the canvas are refreshed. The calls have an order: create the accessory, add the
// additional layers, then call setImage, which builds the box around all the images. Until then
// box_ is null and the methods that need it return early. The apply transforms the images held
// since the start, writes them, and then uses the cancel path to take the previews down.
const QString kKeepAspectRatioKey = QStringLiteral("scaleRotateKeepAspectRatio");

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

quint64 mask(ns::Event::Type type) {
    return ns::Event::maskForType(type);
}

// Rounds down also below zero: -0.5 becomes -1, where a plain cast would give 0.
QPointF floored(QPointF p) {
    return QPointF(std::floor(p.x()), std::floor(p.y()));
}

// Rejects infinite and NaN values as well as empty sizes, since later steps allocate bitmaps and
// count pixels from these numbers.
bool usableExtent(const QRectF &r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && r.width() > 0 && r.height() > 0;
}

// The number a palette field holds, read as the platform's single-precision value.
bool fieldValue(const QLineEdit *field, double *value) {
    if (!field) return false;
    QString text = field->text().trimmed();
    // The palette itself writes the angle as "45.00°", so the sign has to go before the text can
    // be read back as 45. A typed percent sign is dropped in the same way.
    text.remove(QChar(0x00B0));
    text.remove(QLatin1Char('%'));
    bool ok = false;
    const double v = double(float(text.toDouble(&ok)));
    // On unreadable text the caller's value stays untouched and the result is false.
    if (ok && value) *value = v;
    return ok;
}

// Cuts toward zero rather than rounding: 12.9 shows as "12" and -0.5 as "0".
QString integral(double v) {
    return QString::number(qint64(v));
}

} // namespace

// ---- The palette ----

GVScaleAndRotatePalette::GVScaleAndRotatePalette(const std::weak_ptr<GVScaleAndRotateAccessory> &accessory)
    : accessory_(accessory) {
    setObjectName(QStringLiteral("GVScaleAndRotatePalette"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto field = [this, grid](const QString &label, int row, int column, const char *name) {
        // Each field takes two grid columns, its label and its edit: column 1 puts them in grid
        // columns 2 and 3.
        grid->addWidget(new QLabel(label, this), row, column * 2);
        auto *edit = new QLineEdit(this);
        // The name is also part of the key for the delayed edit, and commitOperationWithSender
        // builds the same key to cancel it. The names must stay distinct.
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAlignment(Qt::AlignRight);
        grid->addWidget(edit, row, column * 2 + 1);
        return edit;
    };
    xField = field(KLLocalizedString("X:"), 0, 0, "xField");
    yField = field(KLLocalizedString("Y:"), 0, 1, "yField");
    widthField = field(KLLocalizedString("W:"), 1, 0, "widthField");
    heightField = field(KLLocalizedString("H:"), 1, 1, "heightField");
    scaleField = field(KLLocalizedString("Scale:"), 2, 0, "scaleField");
    angleField = field(KLLocalizedString("Angle:"), 2, 1, "angleField");
    layout->addLayout(grid);
    auto *row = new QHBoxLayout;
    angleStepper = new QDoubleSpinBox(this);
    angleStepper->setObjectName(QStringLiteral("angleStepper"));
    angleStepper->setRange(0, 360);
    // Stepping up past 360 starts again at 0, and stepping down past 0 goes to 360.
    angleStepper->setWrapping(true);
    angleStepper->setSingleStep(1);
    angleStepper->setDecimals(2);
    angleStepper->setSuffix(QStringLiteral("°"));
    row->addWidget(angleStepper);
    hFlipButton = new QPushButton(KLLocalizedString("Flip H"), this);
    hFlipButton->setToolTip(KLLocalizedString("Flip horizontally"));
    vFlipButton = new QPushButton(KLLocalizedString("Flip V"), this);
    vFlipButton->setToolTip(KLLocalizedString("Flip vertically"));
    row->addWidget(hFlipButton);
    row->addWidget(vFlipButton);
    layout->addLayout(row);
    keepAspectRatio = new QCheckBox(KLLocalizedString("Keep Aspect Ratio"), this);
    // Starts from the stored choice, which is written back only by an apply. setImage copies the
    // state of the box to the transforming box.
    keepAspectRatio->setChecked(defaults().boolForKey(kKeepAspectRatioKey));
    layout->addWidget(keepAspectRatio);
    auto *turns = new QHBoxLayout;
    auto *left = new QPushButton(KLLocalizedString("Rotate Left"), this);
    auto *right = new QPushButton(KLLocalizedString("Rotate Right"), this);
    turns->addWidget(left);
    turns->addWidget(right);
    layout->addLayout(turns);
    applyButton = new QPushButton(KLLocalizedString("Apply"), this);
    layout->addWidget(applyButton);
    layout->addStretch();

    // The palette holds its accessory weakly: it is deleted with deleteLater and can exist a
    // little longer than the accessory, and its buttons then do nothing.
    auto self = [weak = accessory_] { return weak.lock(); };
    for (QLineEdit *edit : {xField, yField, widthField, heightField, scaleField, angleField}) {
        // Only the last edit of a quick series in one field is applied, 0.2 s after it.
        QObject::connect(edit, &QLineEdit::textEdited, this, [self, edit] {
            // Turned back into a weak pointer, so an edit that is still waiting neither keeps the
            // accessory alive nor touches a deleted field.
            std::weak_ptr<GVScaleAndRotateAccessory> weak = self();
            QPointer<QLineEdit> guard(edit);
            // Typing "150" quickly applies 150 and not 1 or 15 first. The key holds the field's
            // name, so edits of width and height in quick succession are both applied.
            KLCoalesceIn(
                [weak, guard] {
                    if (auto a = weak.lock(); a && guard) a->dimensionDidChange(guard);
                },
                KLCoalesceKey(QStringLiteral("GVScaleAndRotate.") + edit->objectName()), 0.2);
        });
    }
    // valueChanged also fires when code sets the value, so updatePaletteValues has to block this
    // signal while it writes the angle.
    QObject::connect(angleStepper, &QDoubleSpinBox::valueChanged, this, [self, this] {
        if (auto a = self()) a->dimensionDidChange(angleStepper);
    });
    QObject::connect(keepAspectRatio, &QCheckBox::clicked, this, [self] {
        if (auto a = self()) a->aspectRatioButtonAction();
    });
    QObject::connect(hFlipButton, &QPushButton::clicked, this, [self] {
        if (auto a = self()) a->flipHorizontally();
    });
    QObject::connect(vFlipButton, &QPushButton::clicked, this, [self] {
        if (auto a = self()) a->flipVertically();
    });
    QObject::connect(left, &QPushButton::clicked, this, [self] {
        if (auto a = self()) a->rotateLeft();
    });
    QObject::connect(right, &QPushButton::clicked, this, [self] {
        if (auto a = self()) a->rotateRight();
    });
    // The local strong pointer keeps the accessory alive during the apply, which ends the
    // operation.
    QObject::connect(applyButton, &QPushButton::clicked, this, [self] {
        if (auto a = self()) a->commitOperationWithSender(a.get());
    });
}

bool GVScaleAndRotatePalette::respondsToAction(const QString &action) const {
    static const std::set<QString> actions = {
        QStringLiteral("flipHorizontally:"), QStringLiteral("flipVertically:"), QStringLiteral("rotateLeft:"),
        QStringLiteral("rotateRight:"), QStringLiteral("commitOperation:")};
    return actions.count(action) > 0;
}

bool GVScaleAndRotatePalette::performAction(const QString &action, QObject *) {
    auto accessory = accessory_.lock();
    // Names outside the set stop here, so the last else below can only be the commit. A name added
    // to the set without its own branch would apply the transform.
    if (!accessory || !respondsToAction(action)) return false;
    if (action == QLatin1String("flipHorizontally:"))
        accessory->flipHorizontally();
    else if (action == QLatin1String("flipVertically:"))
        accessory->flipVertically();
    else if (action == QLatin1String("rotateLeft:"))
        accessory->rotateLeft();
    else if (action == QLatin1String("rotateRight:"))
        accessory->rotateRight();
    else
        accessory->commitOperationWithSender(accessory.get());
    return true;
}

// ---- Creation ----

std::shared_ptr<GVScaleAndRotateAccessory>
GVScaleAndRotateAccessory::initWithLayer(const std::shared_ptr<GVBitmapLayer> &layer, GVCanvas *canvas) {
    std::shared_ptr<GVScaleAndRotateAccessory> accessory(new GVScaleAndRotateAccessory);
    accessory->setUp(layer, canvas);
    // Hidden while layer pixels are being transformed; cancelOperationWithSender shows the
    // selection again.
    if (canvas) canvas->setHideSelection(true);
    return accessory;
}

std::shared_ptr<GVScaleAndRotateAccessory>
GVScaleAndRotateAccessory::initWithSelectionMask(const std::shared_ptr<GVSelectionMask> &mask,
                                                 GVCanvas *canvas) {
    std::shared_ptr<GVScaleAndRotateAccessory> accessory(new GVScaleAndRotateAccessory);
    accessory->setUp(mask, canvas);
    // Makes drawRect leave out its own ants, and stops the apply from transforming the selection a
    // second time after the mask has been written as the layer.
    accessory->isTransformingSelection_ = true;
    // The selection shows its own ants around the transformed shape.
    if (canvas) canvas->setHideSelection(false);
    return accessory;
}

// Shared first step of both creators. It calls shared_from_this, so the accessory must already be
// owned by a shared pointer and this work cannot move into the constructor.
void GVScaleAndRotateAccessory::setUp(const std::shared_ptr<GVBitmapLayer> &layer, GVCanvas *canvas) {
    GVCanvasAccessoryBase::initWithLayer(layer, canvas);
    // A selection mask gets no layer preview here. The test goes by type because
    // isTransformingSelection_ is set only after this method returns.
    if (layer && !std::dynamic_pointer_cast<GVSelectionMask>(layer)) setupLayerPreview();
    palette_ =
        new GVScaleAndRotatePalette(std::static_pointer_cast<GVScaleAndRotateAccessory>(shared_from_this()));
    if (canvas) canvas->setSurfaceNeedsDisplay();
    startSurfaceAnimation();
}

GVScaleAndRotateAccessory::~GVScaleAndRotateAccessory() {
    // The timer belongs to the application object, so it would go on firing if it were not deleted
    // here. This also covers an accessory that is dropped without a cancel.
    if (surfaceAnimationTimer_) surfaceAnimationTimer_->deleteLater();
    if (growth_) growth_->stopAnimation();
    if (palette_) palette_->deleteLater();
}

// Gives null when the canvas has no accessory or one of another kind, so callers can use it as a
// test as well.
std::shared_ptr<GVScaleAndRotateAccessory> GVScaleAndRotateAccessory::ofCanvas(GVCanvas *canvas) {
    return canvas ? std::dynamic_pointer_cast<GVScaleAndRotateAccessory>(canvas->currentAccessory())
                  : nullptr;
}

std::shared_ptr<GVBitmapLayer> GVScaleAndRotateAccessory::mainLayer() const {
    return std::dynamic_pointer_cast<GVBitmapLayer>(layer());
}

// Adds one more layer to the same transform. Call it before setImage, which reads the extents of
// these entries to size the box.
void GVScaleAndRotateAccessory::addAdditionalLayer(const std::shared_ptr<GVBitmapLayer> &layer,
                                                   const ci::CIImagePtr &image) {
    if (!layer) return;
    GVScaleAndRotateLayerEntry entry;
    entry.layer = layer;
    entry.image = image;
    // The cut-outs are taken now and kept, so previews and apply put the same pixels under the
    // moved part.
    entry.layerCutOutImage = selectionCutOutImageForLayer(layer);
    entry.layerCutOutMaskImage = selectionCutOutMaskImageForLayer(layer);
    additionalLayerEntries_.push_back(entry);
    // Makes this accessory the layer's draw handler, so its previews come from here.
    // cancelOperationWithSender has to undo both this and the preview image set below.
    layer->setAccessoryDrawHandler(std::static_pointer_cast<GVLayerAccessoryDrawHandler>(
        std::static_pointer_cast<GVCanvasAccessory>(shared_from_this())));
    if (auto document = this->document()) layer->setPreviewCIImage(document->emptyBaseImage());
}

void GVScaleAndRotateAccessory::setImage(const ci::CIImagePtr &newImage) {
    image = newImage;
    // Without an image there is no extent to build a box from.
    if (!newImage) return;
    // The box covers all the images together: extents of x 0 to 100 and 50 to 250 give one frame
    // from 0 to 250. All the layers are then transformed by that one box.
    QRectF extent = newImage->extent();
    for (const auto &entry : additionalLayerEntries_)
        if (entry.image) extent = extent.united(entry.image->extent());
    originalExtent_ = extent;
    box_ = GVCanvasTransformingBox::transformingBoxWithFrame(extent);
    box_->setKeepAspectRatio(palette_ && palette_->keepAspectRatio->isChecked());
    // Changes to the box can be undone one by one while the tool is up; the cancel detaches the
    // manager again.
    if (auto document = this->document()) box_->setUndoManager(document->sharedUndoManager());
    // Set last, so the setup of the box above does not call back into the accessory.
    box_->setDelegate(this);
    // The edge search looks at the main image alone, so it is run for a single layer only.
    if (!isTransformingMultipleLayers()) searchEdgesForClamp();
}

// ---- Queries ----

std::vector<std::shared_ptr<GVBitmapLayer>> GVScaleAndRotateAccessory::allLayers() const {
    // The main layer comes first, then the additional ones in the order they were added. Entries
    // hold their layers weakly, so a layer that no longer exists is left out.
    std::vector<std::shared_ptr<GVBitmapLayer>> layers;
    if (auto main = mainLayer()) layers.push_back(main);
    for (const auto &entry : additionalLayerEntries_)
        if (auto layer = entry.layer.lock()) layers.push_back(layer);
    return layers;
}

// The pointer leads into the vector: it must not be kept across addAdditionalLayer, which may move
// the entries.
const GVScaleAndRotateLayerEntry *GVScaleAndRotateAccessory::entryForLayer(const GVLayer *layer) const {
    for (const auto &entry : additionalLayerEntries_)
        if (entry.layer.lock().get() == layer) return &entry;
    return nullptr;
}

ci::CIImagePtr GVScaleAndRotateAccessory::imageForLayer(const GVLayer *layer) const {
    if (layer && layer == this->layer().get()) return image;
    const auto *entry = entryForLayer(layer);
    return entry ? entry->image : nullptr;
}

// The cut-out lies beneath the transformed image in the preview and in the result. Null means
// there is nothing to put there.
ci::CIImagePtr GVScaleAndRotateAccessory::layerCutOutImageForLayer(const GVLayer *layer) const {
    if (layer && layer == this->layer().get()) return layerCutOutImage();
    const auto *entry = entryForLayer(layer);
    return entry ? entry->layerCutOutImage : nullptr;
}

ci::CIImagePtr GVScaleAndRotateAccessory::layerCutOutMaskImageForLayer(const GVLayer *layer) const {
    if (layer && layer == this->layer().get()) return layerCutOutMaskImage();
    const auto *entry = entryForLayer(layer);
    return entry ? entry->layerCutOutMaskImage : nullptr;
}

ci::CIImagePtr GVScaleAndRotateAccessory::transformImage(const ci::CIImagePtr &source) {
    // Before setImage has built the box, the preview is the untouched source.
    if (!box_) return source;
    // Set anew for each image, because the background edge search can switch clamping on at any
    // moment after the start.
    box_->setShouldClamp(shouldClamp_);
    // While the mouse is held the box gets false as its second argument. The apply calls the box
    // directly with true, whatever the mouse does.
    const bool mouseDown = canvas() && canvas()->isInMouseDown();
    return box_->transformImage(source, !mouseDown);
}

bool GVScaleAndRotateAccessory::scalesLayersForScreen() const {
    return box_ && canvas() && canvas()->isInMouseDown();
}

// ---- Clamping ----

void GVScaleAndRotateAccessory::searchEdgesForClamp() {
    // Finds out whether the image is opaque along its edges, and turns clamping on if so. Previews
    // work without clamping until the answer arrives.
    auto layer = mainLayer();
    if (!layer || !image) return;
    const QRectF extent = image->extent();
    if (!usableExtent(extent)) return;
    // The bitmap is made here, the drawing and the scan run in the background.
    GVImageAccumulator::Ptr bitmap =
        layer->emptyAccumulatorWithExtent(QRectF(QPointF(), extent.size()), false);
    if (!bitmap) return;
    // The bitmap starts at (0, 0) and has just the size of the image, so the image is moved there
    // first: one at (40, 25) is shifted by (-40, -25).
    const ci::CIImagePtr moved = image->imageByTranslating(-extent.x(), -extent.y());
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    ns::dispatchBackground([bitmap, moved, weak] {
        bitmap->setImage(moved);
        const bool opaque = GVCGContextEdgesAreOpaque(bitmap->drawableContext());
        // With transparency at an edge shouldClamp_ keeps its initial state, and there is nothing
        // to tell the main thread.
        if (!opaque) return;
        // shouldClamp_ and the display are touched on the main thread only. By then the tool may
        // have ended, so both its existence and its cancel flag are checked.
        ns::dispatchAsyncMain([weak] {
            auto self = std::static_pointer_cast<GVScaleAndRotateAccessory>(weak.lock());
            if (!self || self->alreadyCalledCancel()) return;
            self->shouldClamp_ = true;
            self->updateFrameDisplay();
        });
    });
}

// ---- Animation and drawing ----

void GVScaleAndRotateAccessory::startSurfaceAnimation() {
    // Both timers below reach the accessory through a weak pointer, so neither of them keeps it
    // alive.
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    auto *timer = new QTimer(qApp);
    // Integer division gives 16 ms, close to 60 redraws a second.
    timer->setInterval(1000 / 60);
    QObject::connect(timer, &QTimer::timeout, timer, [weak] {
        if (auto self = std::static_pointer_cast<GVScaleAndRotateAccessory>(weak.lock()))
            self->animateSurface();
    });
    timer->start();
    surfaceAnimationTimer_ = timer;
    growth_ = KLLinearTimerWithBlock(
        [weak](float t, bool) {
            auto self = std::static_pointer_cast<GVScaleAndRotateAccessory>(weak.lock());
            if (!self) return;
            // Squaring makes the handles grow slowly at first: a t of 0.5 gives 0.25, and 1 gives
            // the full size.
            self->animationT_ = double(t) * double(t);
            if (self->box_) self->setSurfaceNeedsDisplayInRect(self->box_->transformedFrameWithRotation());
        },
        60, 0.2);
}

void GVScaleAndRotateAccessory::animateSurface() {
    // Once the accessory has lost its canvas there is nothing to animate, so the timer removes
    // itself.
    if (!canvas()) {
        if (surfaceAnimationTimer_) surfaceAnimationTimer_->deleteLater();
        surfaceAnimationTimer_ = nullptr;
        return;
    }
    // The marching ants move while the window is the one the user works in.
    if (box_ && canvas()->isMainWindow()) setSurfaceNeedsDisplayInRect(box_->transformedFrameWithRotation());
}

bool GVScaleAndRotateAccessory::drawRect(const QRectF &, GVCanvasSurface &surface, GVCanvas *view) {
    // False tells the caller that nothing was drawn.
    if (!view || !box_) return false;
    cg::Context &context = surface.CGContext();
    context.saveGState();
    context.setStrokeColor(cg::Color::rgb(1, 1, 1, 1));
    context.setFillColor(cg::Color::rgb(1, 1, 1, 1));
    if (!isTransformingSelection_)
        GVDrawMarchingAntsForPathInCanvas(
            cg::Path::fromQPainterPath(box_->bezierPathForSurfaceDrawing(view->scale())), view, animationT_);
    const double angle = box_->angle();
    // animationT_ scales the handles in both directions while they appear, and the negated angle
    // turns them along with the box.
    box_->enumerateHandleLocations([&](int, QPointF location) {
        GVDrawHandleUnscaled(view, false, location.x(), location.y(), -angle, animationT_, animationT_);
    });
    context.restoreGState();
    return true;
}

void GVScaleAndRotateAccessory::updateFrameDisplay() {
    // Repaints the area the box covers at this moment. Code that changes the box calls this before
    // and after: the first call clears the old place, the second draws the new one.
    if (box_) setCanvasNeedsDisplayInRect(box_->transformedFrameWithRotation());
}

// ---- Previews ----

ci::CIImagePtr GVScaleAndRotateAccessory::imageForLayerPreview(GVLayer &layer) {
    // Only the moved pixels are transformed; the cut-out stays in place beneath them, so the part
    // outside the selection does not move.
    ci::CIImagePtr result = transformImage(imageForLayer(&layer));
    if (!result) return result;
    if (const ci::CIImagePtr cutOut = layerCutOutImageForLayer(&layer))
        result = result->imageByCompositingOverImage(cutOut);
    return result;
}

ci::CIImagePtr GVScaleAndRotateAccessory::transformMaskForLayerPreview(const ci::CIImagePtr &maskImage,
                                                                       GVLayer &layer) {
    // Handles the mask like the image, with the cut-out of the mask beneath it, so that both stay
    // aligned in the preview.
    ci::CIImagePtr result = transformImage(maskImage);
    if (!result) return result;
    if (const ci::CIImagePtr cutOut = layerCutOutMaskImageForLayer(&layer))
        result = result->imageByCompositingOverImage(cutOut);
    return result;
}

// ---- Answers ----

QString GVScaleAndRotateAccessory::localizedName() const {
    return KLLocalizedString("Scale and Rotate");
}

QWidget *GVScaleAndRotateAccessory::paletteView() const {
    return palette_;
}

bool GVScaleAndRotateAccessory::canChangeToLayer(const std::shared_ptr<GVLayer> &candidate) {
    // A switch is allowed to a layer that takes part in the transform or to a group that contains
    // one. Other layers are refused while the tool is up.
    if (!candidate) return false;
    const auto layers = allLayers();
    auto inTransform = [&layers](const GVLayer *l) {
        return std::any_of(layers.begin(), layers.end(), [l](const auto &m) { return m.get() == l; });
    };
    if (inTransform(candidate.get())) return true;
    if (auto group = std::dynamic_pointer_cast<GVGroupLayer>(candidate))
        for (const auto &inner : group->allLayers())
            if (inTransform(inner.get())) return true;
    return false;
}

bool GVScaleAndRotateAccessory::canUseTool(qint64 tag) const {
    // The tools allowed here do not run beside the transform: choosing one leads to toolDidChange,
    // which applies it.
    return tag == 16 || GVToolSwitcherController::toolIsSelectingTool(tag);
}

void GVScaleAndRotateAccessory::toolDidChange(qint64) {
    commitOperationWithSender(nullptr);
}

void GVScaleAndRotateAccessory::wasPutInCanvas(GVCanvas *view) {
    GVCanvasAccessoryBase::wasPutInCanvas(view);
    // The fields are filled here because the box may have been built before the accessory reached
    // the canvas.
    updatePaletteValues();
}

QRectF GVScaleAndRotateAccessory::boundsForImageScalingInCanvas(GVCanvas *view) {
    // Includes the rotation, so a turned box counts with its full outer bounds.
    return box_ ? box_->transformedFrameWithRotation()
                : GVCanvasAccessoryBase::boundsForImageScalingInCanvas(view);
}

void GVScaleAndRotateAccessory::moveByOffset(QPointF offset) {
    if (!box_) return;
    // Clears the old place before the move; the second call paints the new one.
    updateFrameDisplay();
    box_->moveByOffset(offset);
    updateFrameDisplay();
    updatePaletteValues();
}

void GVScaleAndRotateAccessory::restoreToolTag() {
    // The tool chosen while the transform was up stays chosen.
    if (GVToolPaletteController *palette = paletteController())
        if (GVToolSwitcherController *switcher = palette->toolSwitcherController())
            setPreviouslySelectedToolTag(switcher->selectedToolTag());
    GVCanvasAccessoryBase::restoreToolTag();
}

bool GVScaleAndRotateAccessory::shouldCancelOperationBasedOnEndingAction() const {
    // With one layer the general rule of the base class decides. With several, only the removal of
    // a layer that takes part cancels the transform.
    if (!isTransformingMultipleLayers())
        return GVCanvasAccessoryBase::shouldCancelOperationBasedOnEndingAction();
    if (endingAction() != QLatin1String("removeSelectedLayers:")) return false;
    const auto layers = allLayers();
    auto inTransform = [&layers](const std::shared_ptr<GVLayer> &l) {
        return l && std::any_of(layers.begin(), layers.end(), [&l](const auto &m) { return m == l; });
    };
    // A clicked layer counts before the selected ones: if it lies outside the transform, the
    // answer is false even when a selected layer takes part.
    if (GVToolPaletteController *palette = paletteController())
        if (GVLayersListController *list = palette->layersListController())
            if (auto clicked = list->clickedLayer()) return inTransform(clicked);
    if (auto document = this->document())
        for (const auto &selected : document->selectedLayers())
            if (inTransform(selected)) return true;
    return false;
}

// ---- The box's delegate ----

void GVScaleAndRotateAccessory::transformingBoxWillChange(GVCanvasTransformingBox &) {
    // Runs while the box still has its old geometry, so that area is repainted too.
    updateFrameDisplay();
}

void GVScaleAndRotateAccessory::transformingBoxDidChange(GVCanvasTransformingBox &box) {
    updateFrameDisplay();
    updatePaletteValues();
    // An undo or redo step can change more than the frame area shows, so the whole canvas and its
    // surface are redrawn.
    if (ns::UndoManager *undo = box.undoManager();
        undo && (undo->isUndoing() || undo->isRedoing()) && canvas()) {
        canvas()->setCanvasNeedsDisplay();
        canvas()->setSurfaceNeedsDisplay();
    }
}

// ---- The palette ----

void GVScaleAndRotateAccessory::showPaletteText(QLineEdit *field, const QString &text) {
    // A field being typed into keeps the user's text until it is applied.
    if (field && !field->hasFocus()) field->setText(text);
}

void GVScaleAndRotateAccessory::updatePaletteValues() {
    if (!palette_ || !box_) return;
    auto document = this->document();
    // The position is shown in the document's user coordinates, not in the internal ones used by
    // the box.
    const QRectF f = document ? document->convertRectToUserCoordinates(box_->transformedFrame()) : QRectF();
    showPaletteText(palette_->xField, integral(f.x()));
    showPaletteText(palette_->yField, integral(f.y()));
    showPaletteText(palette_->widthField, integral(f.width()));
    showPaletteText(palette_->heightField, integral(f.height()));
    // The box holds a factor and the field shows a percentage: 0.5 becomes 50.
    showPaletteText(palette_->scaleField, QString::number(float(box_->scale() * 100)));
    showPaletteText(palette_->angleField, QString::asprintf("%.2f°", float(box_->angle())));
    // Without the blocker the new value would call dimensionDidChange, which would set the angle
    // again from the stepper's rounded number.
    const QSignalBlocker quiet(palette_->angleStepper);
    palette_->angleStepper->setValue(float(box_->angle()));
}

// Applies one edited field or the angle stepper to the box. Both the delayed edits and the apply
// come through here.
void GVScaleAndRotateAccessory::dimensionDidChange(QObject *sender) {
    if (!box_ || !palette_ || !sender) return;
    // Repaints the old area before the box changes; the call further down does the same for the
    // new one.
    updateFrameDisplay();
    QRectF f = box_->transformedFrame();
    const bool changesOrigin = box_->changeOriginOnSizeChange();
    // Switched off for the typed value only and put back below. A return added in between would
    // leave it off for later drags.
    box_->setChangeOriginOnSizeChange(false);
    auto document = this->document();
    double v = 0;
    auto *field = qobject_cast<QLineEdit *>(sender);
    // False for the stepper and for unreadable text. No field branch then matches, the box stays
    // as it is, and the last good number is shown again.
    const bool read = field ? fieldValue(field, &v) : false;
    if (sender == palette_->angleStepper) {
        // Every angle given to the box in these methods first passes through
        // KLClampToPositiveAngle; the box is not handed raw sums or typed values.
        box_->setAngle(KLClampToPositiveAngle(palette_->angleStepper->value()));
    } else if (read && field == palette_->xField) {
        f.moveLeft(v);
        box_->setTransformedFrame(f);
    } else if (read && field == palette_->yField) {
        // Y is typed in user coordinates, so the frame is converted, moved there and converted
        // back.
        QRectF user = document ? document->convertRectToUserCoordinates(f) : QRectF();
        user.moveTop(v);
        box_->setTransformedFrame(document ? document->convertRectToInternalCoordinates(user) : QRectF());
    } else if (read && field == palette_->widthField) {
        box_->setWidth(v);
    } else if (read && field == palette_->heightField) {
        box_->setHeight(v);
    } else if (read && field == palette_->scaleField) {
        // The field holds a percentage: 150 gives a factor of 1.5, applied around the middle of
        // the box.
        box_->setScaleAndResizeFromMiddle(v / 100);
    } else if (read && field == palette_->angleField) {
        box_->setAngle(KLClampToPositiveAngle(v));
    }
    box_->setChangeOriginOnSizeChange(changesOrigin);
    updateFrameDisplay();
    // The applied (or refused) value replaces what was typed.
    if (field) field->clearFocus();
    // Has to follow clearFocus, because a field with the focus is skipped when the values are
    // written.
    updatePaletteValues();
    // The handles have moved, and the cursor regions are placed at their positions.
    if (canvas()) canvas()->updateCursors();
}

void GVScaleAndRotateAccessory::aspectRatioButtonAction() {
    if (box_ && palette_) box_->setKeepAspectRatio(palette_->keepAspectRatio->isChecked());
}

void GVScaleAndRotateAccessory::flipHorizontally() {
    if (!box_) return;
    box_->flipHorizontally();
    updateFrameDisplay();
}

void GVScaleAndRotateAccessory::flipVertically() {
    if (!box_) return;
    box_->flipVertically();
    updateFrameDisplay();
}

void GVScaleAndRotateAccessory::rotateBy(double degrees) {
    if (!box_) return;
    box_->setAngle(KLClampToPositiveAngle(box_->angle() + degrees));
    // Redraws the whole canvas, which covers the area before the turn as well as the one after it.
    if (canvas()) canvas()->setCanvasNeedsDisplay();
}

void GVScaleAndRotateAccessory::touchBarRotate(double degrees) {
    if (!box_) return;
    const double q = box_->angle() / 90;
    // Brings the angle to the nearest quarter turn before adding the step, with halves going away
    // from zero. An angle of 100 becomes 90, so a step of 90 ends at 180; 135 becomes 180.
    const double rounded = 90 * (q < 0 ? -std::floor(-q + 0.5) : std::floor(q + 0.5));
    box_->setAngle(KLClampToPositiveAngle(rounded + degrees));
    if (canvas()) {
        canvas()->setCanvasNeedsDisplay();
        canvas()->setSurfaceNeedsDisplay();
    }
}

void GVScaleAndRotateAccessory::fitToCanvas() {
    auto document = this->document();
    if (!document || !box_) return;
    const QSizeF s = document->canvasBounds().size();
    const QSizeF e = originalExtent_.size();
    // Guards the divisions below against an empty extent.
    if (e.width() <= 0 || e.height() <= 0) return;
    // An image smaller than the canvas in both directions is left alone; the tool shrinks here and
    // does not enlarge.
    if (s.width() > e.width() && s.height() > e.height()) return;
    // The smaller ratio makes both sides fit. For a 1600 × 900 image on an 800 × 600 canvas the
    // ratios are 0.5 and 0.67, so 0.5 is used.
    box_->setScale(std::min(s.width() / e.width(), s.height() / e.height()));
    // Read after the scale is set, since the centring needs the new size. A frame of 800 × 450 on
    // an 800 × 600 canvas goes to (0, 75).
    const QSizeF size = box_->transformedFrame().size();
    box_->setTransformedFrame(QRectF(
        QPointF(std::floor((s.width() - size.width()) / 2), std::floor((s.height() - size.height()) / 2)),
        size));
}

// ---- Cursor regions and drags ----

void GVScaleAndRotateAccessory::resetCursorRectsInCanvas(GVCanvas *view) {
    // A cancelled tool must not put its click regions back into the view.
    if (alreadyCalledCancel()) return;
    GVCanvasAccessoryBase::resetCursorRectsInCanvas(view);
    if (!view || !box_) return;
    // Canvas pixels to view points: a scale of 2 on a display with a retina scale of 2 gives 1.
    // The lower limit keeps the division away from zero.
    const double s = view->scale() / std::max(view->retinaScale(), 1e-6);
    const QPointF g = view->canvasGutterMarginInPts();
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    // The view keeps these handlers and may call them after the accessory has gone, so they look
    // it up each time.
    auto self = [weak] { return std::static_pointer_cast<GVScaleAndRotateAccessory>(weak.lock()); };
    const QRectF frame = box_->transformedFrame();
    box_->enumerateHandleLocations([&](int knob, QPointF location) {
        // With a factor of 2 and a margin of (10, 10), the canvas point (50, 20) lands at (110,
        // 50) in the view.
        const QPointF p = location * s + g;
        // The region is 16 points wide at any zoom, centred on the handle.
        view->addViewCursorRect(QRectF(p.x() - 8, p.y() - 8, 16, 16),
                                GVCanvasTransformingBox::cursorForKnob(knob, location, frame),
                                [self, knob](GVLayerCanvasServices &, const QVariantMap &) {
                                    auto a = self();
                                    if (a && a->canvas())
                                        a->trackResizeKnob(knob, a->canvas()->interaction().regionEvent,
                                                           a->canvas());
                                });
    });
    const QPainterPath body = view->toViewTransform().map(box_->bezierPath());
    // A press inside the box moves it, while a double click applies the transform.
    view->addViewCursorPath(body, body.boundingRect(), GVCanvasTransformingBox::openHandCursor(),
                            applyOnDoubleClickElse([self](const GVEventPtr &event) {
                                if (auto a = self()) a->trackMoveWithEvent(event);
                            }));
    // Covers the whole visible area, the box included, which is why trackRotateWithEvent checks
    // again whether the press was inside.
    view->addViewCursorRect(view->visibleRect(), gv_rotateCursor(),
                            applyOnDoubleClickElse([self](const GVEventPtr &event) {
                                if (auto a = self()) a->trackRotateWithEvent(event);
                            }));
}

void GVScaleAndRotateAccessory::trackResizeKnob(int knob, const GVEventPtr &event, GVCanvas *view) {
    if (!box_ || !event || !view) return;
    // The tracking handles events while this method runs; the reference keeps this object, and so
    // the box, alive until the end.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    QRectF r = box_->transformedFrameWithRotation();
    QPointer<GVCanvas> guard(view);
    // The callback uses the local r by reference, so it is valid only while this call is running.
    box_->trackResizeKnob(knob, event, view, [this, &r, guard](const GVTransformKnobEvent &, QPointF) {
        const QRectF n = box_->transformedFrameWithRotation();
        // The union of the last and the new bounds repaints both what the box left and what it now
        // covers.
        setCanvasNeedsDisplayInRect(GVUnionRect(r, n));
        r = n;
        updatePaletteValues();
        if (auto document = this->document(); document && guard) {
            const unsigned long unit = (unsigned long)GVDocument::rulerUnit();
            const double dpi = document->DPI();
            // The bubble shows the outer bounds including the rotation, cut to whole pixels before
            // they are converted to the ruler unit.
            GVBubleWindowWithTextOverCursor(
                QStringLiteral("%1 × %2 ")
                    .arg(GVFormatedStringForPixelsToUnit(long(n.width()), unit, dpi),
                         GVFormatedStringForPixelsToUnit(long(n.height()), unit, dpi)),
                {}, guard->retinaScale());
        }
        return true;
    });
    if (guard) guard->updateCursors();
    GVHideBubbleWindow();
    updateFrameDisplay();
}

void GVScaleAndRotateAccessory::trackMoveWithEvent(const GVEventPtr &event) {
    GVCanvas *view = canvas();
    if (!box_ || !event || !view) return;
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    QPointer<GVCanvas> guard(view);
    view->setCursor(Qt::ClosedHandCursor);
    // Whole-pixel press point. The origin of the box at the press is kept beside it, and each
    // event is measured from these two.
    const QPointF p0 = floored(view->canvasLocationFromGVEvent(*event));
    const QPointF o0 = box_->transformedFrame().topLeft();
    std::shared_ptr<GVSnapShapeInterface> snap = view->snapShape();
    // Starting state only; a change of the Control key during the drag sets it again in the loop.
    bool snapping = snap && !view->shouldDisableSnapping();
    const quint64 loop =
        mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) | mask(ns::Event::FlagsChanged);
    while (guard) {
        QPointF point;
        const GVEventPtr next = guard->nextEventMatchingMask(loop, &point, 1);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        const quint64 flags = guard->modifierFlagsNow(*next);
        if (next->type() == ns::Event::FlagsChanged) {
            // Control (Meta here) suspends snapping while it is held.
            const bool control = flags & ns::Event::ControlKeyMask;
            // Removes the snapping marks already on the canvas, since no later snap will replace
            // them while Control is held.
            if (control && snap) guard->clearOrnamentsInCanvas(*snap);
            snapping = snap && !control && !guard->shouldDisableSnapping();
            continue;
        }
        if (next->type() != ns::Event::LeftMouseDragged) continue;
        updateFrameDisplay();
        QPointF p = point;
        if (flags & ns::Event::ShiftKeyMask) p = GVSnapLine(p0, p);
        // Computed from the origin at the press and not from the last position, so an earlier snap
        // correction does not carry over into this one.
        box_->setTransformedOrigin(o0 + (p - p0));
        QRectF snapped;
        // Snapping works on the outer bounds of the turned box, which differ from the frame
        // itself, so only the difference is applied. Bounds at x 97 that snap to 100 move the box
        // by 3.
        if (snapping && snap && guard->snapRect(*snap, box_->transformedFrameWithRotation(), &snapped))
            box_->moveByOffset(snapped.topLeft() - box_->transformedFrameWithRotation().topLeft());
        updateFrameDisplay();
        updatePaletteValues();
    }
    // The canvas was destroyed during the drag, so there is no cursor or snapping state left to
    // put back.
    if (!guard) return;
    if (snap) guard->cleanupInCanvas(*snap);
    updateFrameDisplay();
    updatePaletteValues();
    guard->unsetCursor();
    guard->updateCursors();
}

void GVScaleAndRotateAccessory::trackRotateWithEvent(const GVEventPtr &event) {
    GVCanvas *view = canvas();
    if (!box_ || !event || !view) return;
    const QPointF down = view->canvasLocationFromGVEvent(*event);
    // Uses the true outline of the box, not its outer bounds, so a press in the corner beside a
    // turned box still rotates.
    if (box_->bezierPath().contains(down)) {
        trackMoveWithEvent(event);
        return;
    }
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    QPointer<GVCanvas> guard(view);
    bool shift = view->modifierFlagsNow(*event) & ns::Event::ShiftKeyMask;
    // The centre is taken once, and so are the pointer's angle and the box's angle at the press;
    // all later angles are measured against these.
    const QPointF c = GVMidPointInRect(box_->transformedFrame());
    const float a0 = float(KLGetAngleBetweenPoints(down, c));
    const float b0 = float(box_->angle());
    GVBubleWindowWithTextOverCursor(QString::asprintf("%.1f°", box_->angle()), {}, view->retinaScale());
    const quint64 loop =
        mask(ns::Event::LeftMouseUp) | mask(ns::Event::LeftMouseDragged) | mask(ns::Event::FlagsChanged);
    while (guard) {
        QPointF point;
        const GVEventPtr next = guard->nextEventMatchingMask(loop, &point, 1);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        if (next->type() == ns::Event::FlagsChanged) {
            // Only the state changes here; the angle follows with the next drag event.
            shift = guard->modifierFlagsNow(*next) & ns::Event::ShiftKeyMask;
            continue;
        }
        if (next->type() != ns::Event::LeftMouseDragged) continue;
        const float a = float(KLGetAngleBetweenPoints(point, c));
        // Only the pointer's travel counts, so the box does not jump at the press. A box at 50
        // with the pointer going from 30 to 50 degrees gets 50 - 20 = 30.
        double v = double(b0 - (a - a0));
        if (shift) {
            // The resulting angle (not the pointer's travel) snaps to eighths of a turn, halves away
            // from zero.
            const double q = v / 45;
            // For 100 the quotient is 2.22, plus 0.5 is 2.72, cut to 2, so 90. For -70 it is
            // -1.56, minus 0.5 is -2.06, cut to -2, so -90.
            v = 45 * std::trunc(q + (q < 0 ? -0.5 : 0.5));
        }
        updateFrameDisplay();
        box_->setAngle(KLClampToPositiveAngle(v));
        updateFrameDisplay();
        updatePaletteValues();
        GVBubleWindowWithTextOverCursor(QString::asprintf("%.1f°", box_->angle()), {}, guard->retinaScale());
    }
    // Done even when the canvas has gone, because the bubble is not part of it.
    GVHideBubbleWindow();
    if (guard) guard->updateCursors();
}

// ---- Apply and cancel ----

void GVScaleAndRotateAccessory::commitOperationWithSender(const void *sender) {
    // Does nothing after a cancel, or before setImage has built the box.
    if (alreadyCalledCancel() || !box_) return;
    // The cancel near the end can release the canvas's reference while this method still has work
    // to do.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    // A value typed but not yet applied counts.
    if (palette_) {
        for (QLineEdit *field : {palette_->xField, palette_->yField, palette_->widthField,
                                 palette_->heightField, palette_->scaleField, palette_->angleField})
            if (field->hasFocus() || field->isModified()) {
                // The waiting edit is dropped and, if the text was changed, applied at once below.
                // Left waiting, it could run after the apply.
                KLCancelCoalesce(KLCoalesceKey(QStringLiteral("GVScaleAndRotate.") + field->objectName()));
                if (field->isModified()) {
                    // Cleared first, so the same text is not applied again by a later attempt if
                    // this one is refused.
                    field->setModified(false);
                    dimensionDidChange(field);
                }
            }
        // The choice is remembered here only, so a cancelled transform does not change the stored
        // setting.
        defaults().setBool(palette_->keepAspectRatio->isChecked(), kKeepAspectRatioKey);
    }
    setCommittingOperation(true);
    // The images below go straight to the box and not through transformImage, so the clamp setting
    // has to be passed on here.
    box_->setShouldClamp(shouldClamp_);
    // Leaves the accessory usable after a refused apply: the committing flag is taken back, and
    // the user can correct the values and try again.
    auto fail = [this](const QString &message) {
        setCommittingOperation(false);
        GVLogUp(QStringLiteral("%1:%2").arg(QStringLiteral("commitOperation")).arg(__LINE__));
        GVLogUp(message);
        QApplication::beep();
    };
    // Every result first: nothing changes unless all of them are sound.
    const auto layers = allLayers();
    // Runs parallel to layers: results[i] belongs to layers[i], so each pass of the loop must add
    // one entry or leave the method.
    std::vector<ci::CIImagePtr> results;
    for (const auto &layer : layers) {
        ci::CIImagePtr transformed = box_->transformImage(imageForLayer(layer.get()), true);
        if (!transformed) {
            fail(QStringLiteral("Bad image in commit. Please report this to support."));
            return;
        }
        if (const ci::CIImagePtr cutOut = layerCutOutImageForLayer(layer.get()))
            transformed = transformed->imageByCompositingOverImage(cutOut);
        // Checked after the compositing, because the cut-out can enlarge the extent. The pixel
        // count below also relies on a finite, positive size.
        if (!transformed || !usableExtent(transformed->extent())) {
            fail(
                QStringLiteral("Bad extent in image: %1. Please copy this text into a message to support.")
                    .arg(transformed ? ns::stringFromRect(transformed->extent()) : QStringLiteral("(none)")));
            return;
        }
        const QRectF e = transformed->extent();
        // A 5000 × 4000 result counts as 20,000,000 pixels. A "no" from the user is not an error,
        // so it returns without the log and the beep.
        if (!GVShouldContinueWithMakingImageWithPixelCount(std::uint64_t(e.width() * e.height()))) {
            setCommittingOperation(false);
            return;
        }
        results.push_back(transformed);
    }
    auto document = this->document();
    ns::UndoManager *undo = undoManager();
    // The group spans the layers, their masks and the selection, so one undo brings them all back.
    // It is closed at the very end.
    if (undo) undo->beginUndoGrouping();
    for (size_t i = 0; i < layers.size(); ++i) {
        const auto &layer = layers[i];
        layer->setCIImage(results[i]);
        // An unlinked mask stays where it is while its layer's pixels move.
        if (!layer->maskIsLinked()) continue;
        auto maskLayer = std::dynamic_pointer_cast<GVMaskLayer>(layer->mask());
        if (!maskLayer) continue;
        ci::CIImagePtr maskImage =
            box_->transformImage(maskLayer->CIImageFromUndoContextWithDrawDeltaApplied(), true);
        // A mask without a usable result is left as it was; the layer's own new image stays.
        if (!maskImage) continue;
        if (const ci::CIImagePtr cutOut = layerCutOutMaskImageForLayer(layer.get()))
            maskImage = maskImage->imageByCompositingOverImage(cutOut);
        maskLayer->setCIImage(maskImage);
    }
    ci::CIImagePtr selection;
    GVCanvas *view = canvas();
    // The selection follows the pixels it was made for. When the selection itself is the subject,
    // the loop above has already written it.
    if (view && view->hasSelection() && !isTransformingSelection_)
        if (auto maskLayer = view->selectionMaskLayerIfExists())
            if (ci::CIImagePtr pixels = maskLayer->CIImageWithNoFaults())
                selection =
                    box_->transformImage(pixels->imageByCroppingToRect(view->selectionBounds()), true);
    const QString name = KLLocalizedString("Scale and Rotate");
    if (document) document->setUndoActionName(name);
    // The two calls that follow can lead to the canvas being closed, so it is checked again before
    // the selection is set.
    QPointer<GVCanvas> guard(view);
    commitOperation(sender, false);
    // Takes the previews and handlers down only after the results are stored. It must come before
    // the new selection is set, as the tool is then out of the way.
    cancelOperationWithSender(nullptr);
    if (selection && guard) guard->setSelectionMaskWithImage(selection, 0);
    if (undo) {
        // Set again just before the group closes, so it replaces any name given by the steps in
        // between.
        undo->setActionName(name);
        undo->endUndoGrouping();
    }
}

void GVScaleAndRotateAccessory::cancelOperationWithSender(const void *sender) {
    // This first part runs on every call, even a repeated one, and each line copes with being run
    // twice. The flag is checked only after it.
    if (surfaceAnimationTimer_) surfaceAnimationTimer_->deleteLater();
    surfaceAnimationTimer_ = nullptr;
    if (growth_) growth_->stopAnimation();
    // The box's own steps go with the box.
    if (box_) box_->setUndoManager(nullptr);
    if (canvas()) canvas()->setHideSelection(false);
    if (alreadyCalledCancel()) return;
    const auto handler = shared_from_this();
    // A layer is released only while this accessory is still its draw handler. If another one has
    // taken over, its preview must stay.
    for (const auto &entry : additionalLayerEntries_)
        if (auto layer = entry.layer.lock(); layer && layer->accessoryDrawHandler().get() ==
                                                          static_cast<GVLayerAccessoryDrawHandler *>(this)) {
            layer->setAccessoryDrawHandler(nullptr);
            layer->setPreviewCIImage(nullptr);
        }
    // The base class comes last: the additional layers are known only here and have to be released
    // first.
    GVCanvasAccessoryBase::cancelOperationWithSender(sender);
}
