// Stroking the selection: the palette, the preview drawn into the layer's scratch buffer on every
// redraw, and the commit of the stroked area as one undo step. The inside and outside strokes are
// drawn at twice the width under a clip to the path (or to everything outside it, the even-odd clip of
// the buffer's rectangle plus the path), which leaves exactly the chosen width on the chosen side.

#include "tools/GVStrokeSelectionAccessory.h"

#include "canvas/GVCanvas.h"
#include "color/GVColorPickerController.h"
#include "document/GVDocument.h"
#include "filters/GVBlendMode.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVImageAccumulator.h"
#include "ns/PopUpButton.h"
#include "ns/UserDefaults.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVToolPaletteController.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Written at commit and read when the next palette is built, so a cancelled stroke leaves the
// remembered settings alone.
const QString kLineWidthKey = QStringLiteral("lastStrokeSelectionLineWidth");
const QString kAntiAliasKey = QStringLiteral("lastStrokeSelectionAntiAlias");

ns::UserDefaults &defaults() {
    return ns::UserDefaults::standardUserDefaults();
}

// True for a finite rectangle with a positive area. It screens out an empty lastStrokedBounds_, as
// before the first drawing, and the NaN or infinite bounds an odd path could give.
bool usable(const QRectF &r) {
    return r.width() > 0 && r.height() > 0 && std::isfinite(r.x()) && std::isfinite(r.y()) &&
           std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace

std::shared_ptr<GVStrokeSelectionAccessory>
GVStrokeSelectionAccessory::initWithLayer(const std::shared_ptr<GVBitmapLayer> &layer, const cg::Path &path,
                                          GVCanvas *canvas) {
    // The shared pointer must exist before buildPalette() runs, because weak_from_this() there
    // gives an empty pointer until a shared_ptr owns the object.
    std::shared_ptr<GVStrokeSelectionAccessory> accessory(new GVStrokeSelectionAccessory);
    accessory->GVCanvasAccessoryBase::initWithLayer(layer, canvas);
    // Has to be read before buildPalette(), which hides the selection itself; read later it would
    // always be true and the outline would stay hidden after the accessory leaves.
    accessory->canvasWasHidingSelection_ = canvas && canvas->hideSelection();
    // The path also precedes buildPalette(), whose closing needsUpdate() sets the line width on it
    // and takes the redraw area from its bounds.
    accessory->strokePath_ = path;
    accessory->setProvidesLayerPreview(true);
    accessory->needsToUpdatePath_ = true;
    accessory->buildPalette();
    if (canvas) canvas->setSurfaceNeedsDisplay();
    return accessory;
}

GVStrokeSelectionAccessory::~GVStrokeSelectionAccessory() {
    // deleteLater() keeps the popup alive until the event loop runs, so its menu must first forget
    // this object as its delegate.
    if (blendModesPopup_ && blendModesPopup_->popUpMenu())
        blendModesPopup_->popUpMenu()->setDelegate(nullptr);
    if (paletteView_) paletteView_->deleteLater();
}

QString GVStrokeSelectionAccessory::localizedName() const {
    return KLLocalizedString("Stroke Selection");
}

// Creates the controls, gives them their starting values and only then connects the buttons,
// checkboxes, width field and popup, so the set-up doesn't set off an update through each of them.
// One needsUpdate() at the end covers all of it.
void GVStrokeSelectionAccessory::buildPalette() {
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("GVStrokeSelectionAccessory"));
    auto *layout = new QVBoxLayout(view);
    auto *grid = new QGridLayout;
    hasStrokeButton_ = new QCheckBox(KLLocalizedString("Stroke"), view);
    strokeColorWell_ = new GVMiniColorWell(view);
    grid->addWidget(hasStrokeButton_, 0, 0);
    grid->addWidget(strokeColorWell_, 0, 1);
    hasFillButton_ = new QCheckBox(KLLocalizedString("Fill"), view);
    fillColorWell_ = new GVMiniColorWell(view);
    grid->addWidget(hasFillButton_, 1, 0);
    grid->addWidget(fillColorWell_, 1, 1);
    grid->addWidget(new QLabel(KLLocalizedString("Width:"), view), 2, 0);
    lineWidthTextField_ = new QLineEdit(QStringLiteral("1"), view);
    lineWidthTextField_->setObjectName(QStringLiteral("lineWidthTextField"));
    lineWidthTextField_->setValidator(new QDoubleValidator(0, 10000, 2, lineWidthTextField_));
    grid->addWidget(lineWidthTextField_, 2, 1);
    layout->addLayout(grid);
    auto *alignRow = new QHBoxLayout;
    insideButton_ = new QPushButton(KLLocalizedString("Inside"), view);
    centerButton_ = new QPushButton(KLLocalizedString("Center"), view);
    outsideButton_ = new QPushButton(KLLocalizedString("Outside"), view);
    for (QPushButton *button : {insideButton_.data(), centerButton_.data(), outsideButton_.data()}) {
        button->setCheckable(true);
        alignRow->addWidget(button);
    }
    // The click handler passes the tag on as the alignment style, so the tags must equal the
    // Inside, Centre and Outside constants.
    insideButton_->setProperty("tag", 1);
    centerButton_->setProperty("tag", 0);
    outsideButton_->setProperty("tag", 2);
    layout->addLayout(alignRow);
    blendModesPopup_ = new ns::PopUpButton(view);
    blendModesPopup_->setObjectName(QStringLiteral("blendModesPopup"));
    GVLoadCompositingModesToButton(blendModesPopup_, {{QStringLiteral("useBitmapModes"), true},
                                                      {QStringLiteral("isBrush"), false},
                                                      {QStringLiteral("showCopy"), false},
                                                      {QStringLiteral("showDestinationModes"), false},
                                                      {QStringLiteral("showMask"), false},
                                                      {QStringLiteral("showPassThrough"), false}});
    blendModesPopup_->selectItemWithTag(0);
    blendModesPopup_->popUpMenu()->setDelegate(this);
    layout->addWidget(blendModesPopup_);
    antiAliasButton_ = new QCheckBox(KLLocalizedString("Antialias"), view);
    layout->addWidget(antiAliasButton_);
    layout->addStretch();
    paletteView_ = view;

    // The set-up of the nib's controls: stroke on, the last committed width and antialias.
    hasStrokeButton_->setChecked(true);
    // Asks whether a value exists at all, since a missing key would read as 0 and give an
    // invisible stroke. The antialias setting below is tested likewise: without the test its
    // default of on would be lost at first use.
    if (defaults().objectForKey(kLineWidthKey).isValid())
        lineWidthTextField_->setText(QString::number(float(defaults().doubleForKey(kLineWidthKey))));
    antiAliasButton_->setChecked(true);
    if (defaults().objectForKey(kAntiAliasKey).isValid())
        antiAliasButton_->setChecked(defaults().integerForKey(kAntiAliasKey) != 0);
    strokeColorWell_->setDelegate(this);
    fillColorWell_->setDelegate(this);
    // The wells start with the tool palette's current colours; without a palette the stroke is
    // opaque black and the fill opaque white.
    if (GVToolPaletteController *palette = paletteController()) {
        strokeColorWell_->setColor(palette->strokeColor());
        fillColorWell_->setColor(palette->fillColor());
    } else {
        strokeColorWell_->setColor(cg::Color::rgb(0, 0, 0, 1));
        fillColorWell_->setColor(cg::Color::rgb(1, 1, 1, 1));
    }
    updateLineStyles();

    // The handlers hold the accessory weakly. A strong pointer would make the view's connections
    // keep the accessory alive, while it is the accessory's destructor that disposes of the view.
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<GVStrokeSelectionAccessory>(weak.lock()); };
    for (QPushButton *button : {insideButton_.data(), centerButton_.data(), outsideButton_.data()})
        QObject::connect(button, &QPushButton::clicked, view, [self, button] {
            if (auto a = self()) a->setLineStrokeAlignStyle(quint64(button->property("tag").toInt()));
        });
    QObject::connect(hasFillButton_, &QCheckBox::toggled, view, [self] {
        if (auto a = self()) a->needsUpdate();
    });
    QObject::connect(hasStrokeButton_, &QCheckBox::toggled, view, [self] {
        if (auto a = self()) a->needsUpdate();
    });
    QObject::connect(antiAliasButton_, &QCheckBox::toggled, view, [self] {
        if (auto a = self()) a->needsUpdate();
    });
    QObject::connect(lineWidthTextField_, &QLineEdit::textChanged, view, [self] {
        if (auto a = self()) a->needsUpdate();
    });
    QObject::connect(blendModesPopup_, &ns::PopUpButton::selectionChanged, view, [self] {
        if (auto a = self(); a && a->blendModesPopup_)
            a->setBlendMode(int(a->blendModesPopup_->selectedTag()));
    });

    if (GVCanvas *view2 = canvas()) view2->setHideSelection(true);
    needsUpdate();
}

// ---- Controls ----

double GVStrokeSelectionAccessory::lineWidth() const {
    // Empty or unreadable text and negative numbers all give 0, which the preview takes as no
    // stroke. The 1.0 applies only when the field is gone.
    return lineWidthTextField_ ? std::max(lineWidthTextField_->text().toDouble(), 0.0) : 1.0;
}

bool GVStrokeSelectionAccessory::antialias() const {
    return antiAliasButton_ && antiAliasButton_->isChecked();
}

bool GVStrokeSelectionAccessory::hasFill() const {
    return hasFillButton_ && hasFillButton_->isChecked();
}

bool GVStrokeSelectionAccessory::hasStroke() const {
    return hasStrokeButton_ && hasStrokeButton_->isChecked();
}

void GVStrokeSelectionAccessory::setLineStrokeAlignStyle(quint64 style) {
    // Anything above Outside falls back to Centre. The type is unsigned, so a negative tag arrives
    // as a huge number and falls back too.
    alignStyle_ = style <= Outside ? style : Centre;
    updateLineStyles();
    needsUpdate();
}

void GVStrokeSelectionAccessory::setHasShapeFill(bool flag) {
    // setChecked() emits toggled only when the state changes; the explicit needsUpdate() asks for
    // a redraw in either case.
    if (hasFillButton_) hasFillButton_->setChecked(flag);
    needsUpdate();
}

void GVStrokeSelectionAccessory::setHasShapeStroke(bool flag) {
    if (hasStrokeButton_) hasStrokeButton_->setChecked(flag);
    needsUpdate();
}

void GVStrokeSelectionAccessory::setShapeStrokeWidth(double width) {
    if (lineWidthTextField_) lineWidthTextField_->setText(QString::number(width));
    needsUpdate();
}

void GVStrokeSelectionAccessory::setAntialias(bool flag) {
    if (antiAliasButton_) antiAliasButton_->setChecked(flag);
    needsUpdate();
}

void GVStrokeSelectionAccessory::setBlendMode(int mode) {
    blendMode_ = mode;
    needsUpdate();
}

void GVStrokeSelectionAccessory::setStrokeColor(const cg::Color &color) {
    if (strokeColorWell_) strokeColorWell_->setColor(color);
    needsUpdate();
}

void GVStrokeSelectionAccessory::setFillColor(const cg::Color &color) {
    if (fillColorWell_) fillColorWell_->setColor(color);
    needsUpdate();
}

// The buttons are checkable one by one and not an exclusive group, so all three are set from
// alignStyle_; this also undoes the toggle a click has just made.
void GVStrokeSelectionAccessory::updateLineStyles() {
    if (insideButton_) insideButton_->setChecked(alignStyle_ == Inside);
    if (centerButton_) centerButton_->setChecked(alignStyle_ == Centre);
    if (outsideButton_) outsideButton_->setChecked(alignStyle_ == Outside);
}

// The path's bounds grown by twice the line width on each side: a width of 5 adds 10. The stroke
// itself reaches at most 5 outwards, with the outside alignment, which leaves room for antialiased
// edges.
QRectF GVStrokeSelectionAccessory::currentUpdateBounds() const {
    const double grow = 2 * strokePath_.lineWidth();
    return strokePath_.bounds().adjusted(-grow, -grow, grow, grow);
}

// Every change of a control ends here. The new width goes to the path first, because
// currentUpdateBounds() depends on it.
void GVStrokeSelectionAccessory::needsUpdate() {
    needsToUpdatePath_ = true;
    strokePath_.setLineWidth(lineWidth());
    if (GVCanvas *view = canvas()) {
        // The area of the last drawing is redrawn as well as the new one. When the width drops
        // from 10 to 2 the margin shrinks from 20 to 4, and the outer part of the old stroke would
        // otherwise stay on screen.
        if (usable(lastStrokedBounds_)) view->setCanvasNeedsDisplayInRect(lastStrokedBounds_);
        view->setCanvasNeedsDisplayInRect(currentUpdateBounds());
    }
}

void GVStrokeSelectionAccessory::miniColorWellDidClick(GVMiniColorWell *well, QMouseEvent *event) {
    GVToolPaletteController *palette = paletteController();
    if (!palette || !well) return;
    // The picker keeps its action after this method returns and may outlast both the well and the
    // accessory, so it gets a guarded and a weak pointer and does nothing if either is gone.
    QPointer<GVMiniColorWell> target(well);
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    if (GVColorPickerController *picker = palette->showColorPickerForView(well, 2, well->color(), event))
        picker->setColorChangeAction([weak, target](GVColorPickerController *, const cg::Color &color) {
            auto a = std::static_pointer_cast<GVStrokeSelectionAccessory>(weak.lock());
            if (!a || !target) return;
            target->setColor(color);
            a->needsUpdate();
        });
}

void GVStrokeSelectionAccessory::miniColorWellDidChangeColor(GVMiniColorWell *) {
    needsUpdate();
}

void GVStrokeSelectionAccessory::menuWillHighlightItem(ns::Menu *, ns::MenuItem *item) {
    // Each hovered mode shows at once while the menu is open.
    if (item && !item->isSeparatorItem()) setBlendMode(int(item->tag()));
}

// Hovering has changed the blend mode, so the popup's selected item is applied again on closing.
// If the menu is dismissed without a choice, this brings the former mode back.
void GVStrokeSelectionAccessory::menuDidClose(ns::Menu *) {
    if (blendModesPopup_ && blendModesPopup_->selectedItem())
        setBlendMode(int(blendModesPopup_->selectedTag()));
}

// ---- Preview ----

ci::CIImagePtr GVStrokeSelectionAccessory::imageForLayerPreview(GVLayer &target) {
    auto layer = bitmapLayer();
    // Only the layer being stroked gets a preview; for another layer the null result means there
    // is none.
    if (!layer || layer.get() != &target) return nullptr;
    layer->willUseUndoAccumulator();
    GVImageAccumulator::Ptr scratch = layer->scratchAccumulator();
    if (!scratch) return nullptr;
    // The scratch buffer starts at the lower left of the layer's union with the canvas.
    const QPointF origin = layer->unionWithCanvasFrame().topLeft();
    // Wipes the previous drawing, using the bounds it was made with. Without this a translucent
    // stroke would grow denser with each redraw, and a narrower one would leave the edges of the
    // wider one behind.
    if (usable(lastStrokedBounds_)) scratch->clearRect(lastStrokedBounds_.translated(-origin));
    const QPainterPath path = strokePath_.toQPainterPath().translated(-origin);
    const double width = strokePath_.lineWidth();
    const bool aa = antialias(), fill = hasFill(), stroke = hasStroke() && width > 0;
    const cg::Color fillColor = fillColorWell_ ? fillColorWell_->color() : cg::Color::rgb(1, 1, 1, 1);
    const cg::Color strokeColor = strokeColorWell_ ? strokeColorWell_->color() : cg::Color::rgb(0, 0, 0, 1);
    const quint64 align = alignStyle_;
    const QRectF all = scratch->extent();
    // The fill goes down first, so a stroke that overlaps it lies on top.
    scratch->drawNSInContextWithBlock([&](const cg::BitmapContextRef &context) {
        if (!context) return;
        context->saveGState();
        context->setShouldAntialias(aa);
        if (fill) {
            context->setFillColor(fillColor);
            context->fillPath(path);
        }
        if (stroke) {
            context->setStrokeColor(strokeColor);
            context->setLineJoin(cg::LineJoin::Round);
            if (align == Centre) {
                context->setLineWidth(width);
                context->strokePath(path);
            } else {
                context->setLineWidth(2 * width);
                if (align == Inside) {
                    context->clipToPath(path);
                } else {
                    // The rectangle reaches past the buffer by the doubled width: for a width of
                    // 3, a buffer from 0 to 100 gives -6 to 106. Under the even-odd rule a point
                    // outside the path lies in one shape and is kept, a point within it lies in
                    // two and is clipped away.
                    QPainterPath outside;
                    outside.addRect(all.adjusted(-2 * width, -2 * width, 2 * width, 2 * width));
                    outside.addPath(path);
                    context->clipToPath(outside, Qt::OddEvenFill);
                }
                context->strokePath(path);
            }
        }
        // Takes the clip off again; left in place it would also limit later drawing in the scratch
        // buffer.
        context->restoreGState();
    });
    // Recorded after drawing, in canvas coordinates, for the next clearing, the next redraw and
    // the commit.
    lastStrokedBounds_ = currentUpdateBounds();
    needsToUpdatePath_ = false;
    // Moves the image from the buffer's coordinates back to the canvas's, undoing the shift by the
    // origin applied to the path.
    const ci::CIImagePtr drawn =
        scratch->image() ? scratch->image()->imageByTranslating(origin.x(), origin.y()) : nullptr;
    const ci::CIImagePtr background = layer->CIImage();
    if (!drawn) return background;
    ci::CIFilterPtr filter = GVCIFilterForCGBlendMode(blendMode_);
    // Without a filter for the mode the stroke is laid plainly over the layer; without a layer
    // image the stroke is returned alone.
    if (!filter || !background) return background ? drawn->imageByCompositingOverImage(background) : drawn;
    filter->setValue(QVariant::fromValue(background), ci::kCIInputBackgroundImageKey);
    filter->setValue(QVariant::fromValue(drawn), ci::kCIInputImageKey);
    const ci::CIImagePtr output = filter->outputImage();
    return output ? output : background;
}

// ---- Commit and cancel ----

void GVStrokeSelectionAccessory::commitOperationWithSender(const void *sender) {
    // A commit ends in a cancel, so this also makes a second commit do nothing.
    if (alreadyCalledCancel()) return;
    // The calls at the end may release the last other reference to the accessory; this one keeps
    // it alive until the method returns.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    defaults().setDouble(double(float(lineWidth())), kLineWidthKey);
    defaults().setInteger(antialias() ? 1 : 0, kAntiAliasKey);
    auto layer = bitmapLayer();
    if (layer) {
        // Draws once more with the controls' present state, so a change not yet shown on screen is
        // included. lastStrokedBounds_ is set by this call and must be read after it.
        ci::CIImagePtr preview = imageForLayerPreview(*layer);
        const QRectF stroked = lastStrokedBounds_;
        if (preview && usable(stroked)) {
            // The preview is in canvas coordinates and the layer's buffer in its own, so the image
            // is shifted by the layer's offset.
            const QPointF delta = layer->drawDelta();
            preview = preview->imageByTranslating(-delta.x(), -delta.y());
            // Cut to the layer's buffer: bounds from -4 to 26 in a buffer 100 wide leave 0 to 26.
            // If nothing remains, the stroke lies wholly off the layer and no undo step is made.
            const QRectF dirty = layer->translateCanvasRectToLayerRect(stroked).intersected(
                QRectF(QPointF(), layer->drawableAccumulator()->extent().size()));
            if (usable(dirty)) {
                layer->drawableAccumulator()->setImage(preview, dirty);
                layer->commitFrameOfDrawableAccumulator(dirty, localizedName());
            }
        }
    }
    commitOperation(sender, false);
    // The cancel is the common way out: it clears the scratch buffer and brings back the outline.
    // It has to come after the pixels have been written to the layer, since the preview is made
    // from that scratch buffer.
    cancelOperationWithSender(sender);
}

void GVStrokeSelectionAccessory::cancelOperationWithSender(const void *sender) {
    if (alreadyCalledCancel()) return;
    // Shows the outline again only if it was visible when the accessory started.
    if (GVCanvas *view = canvas(); view && !canvasWasHidingSelection_) view->setHideSelection(false);
    // Removes the uncommitted drawing from the scratch buffer while the layer can still be
    // reached, before the base class ends the accessory.
    if (auto layer = bitmapLayer(); layer && usable(lastStrokedBounds_))
        if (GVImageAccumulator::Ptr scratch = layer->scratchAccumulator())
            scratch->clearRect(lastStrokedBounds_.translated(-layer->unionWithCanvasFrame().topLeft()));
    // Taken before the base class's cancel, after which canvas() may no longer give the view; the
    // guarded pointer also covers the view being deleted meanwhile.
    QPointer<GVCanvas> view = canvas();
    GVCanvasAccessoryBase::cancelOperationWithSender(sender);
    // The canvas shows the outline again as the accessory leaves; one hidden before stays hidden.
    if (view && canvasWasHidingSelection_) view->setHideSelection(true);
}
