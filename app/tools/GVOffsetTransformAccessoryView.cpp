// Offset and wrap: the offset, its palette, the drag and the apply. The wrap is the built-in
// "CIAffineTile" with a translation, cropped to the image's own extent, so offsets beyond the size and
// negative ones wrap alike.

#include "tools/GVOffsetTransformAccessoryView.h"

#include "canvas/GVCanvas.h"
#include "document/GVDocument.h"
#include "foundation/GVRotation.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVMaskLayer.h"
#include "ns/UndoManager.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTransform>
#include <QVBoxLayout>
#include <cmath>

// Shifts one layer with wrap-around, starting from an image taken when the tool is created. The
// palette fields, the buttons, the canvas drag and moveByOffset all end in setXOffset and
// setYOffset, which refresh the fields and ask the layer to redraw. The preview and the apply both
// use wrappedImage on that first image, so successive offsets replace each other and never add up
// in the pixels. The apply has to write its results before it calls cancel, which ends the
// operation.
std::shared_ptr<GVOffsetTransformAccessoryView>
GVOffsetTransformAccessoryView::initWithLayer(const std::shared_ptr<GVBitmapLayer> &layer, GVCanvas *canvas) {
    std::shared_ptr<GVOffsetTransformAccessoryView> accessory(new GVOffsetTransformAccessoryView);
    accessory->GVCanvasAccessoryBase::initWithLayer(layer, canvas);
    // Kept unchanged for the whole operation: every offset is measured from this image. Without a
    // layer it stays null, and centerOffset then falls back to 0.
    accessory->movingImage_ = layer ? layer->untrimmedCIImage() : nullptr;
    accessory->setupLayerPreview();

    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("GVOffsetTransformAccessoryView"));
    auto *layout = new QVBoxLayout(view);
    auto *grid = new QGridLayout;
    auto field = [view, grid](const QString &label, int row, const char *name) {
        grid->addWidget(new QLabel(label, view), row, 0);
        auto *edit = new QLineEdit(view);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAlignment(Qt::AlignRight);
        edit->setValidator(new QIntValidator(edit));
        grid->addWidget(edit, row, 1);
        return edit;
    };
    accessory->xField_ = field(KLLocalizedString("Horizontal:"), 0, "xOffset");
    accessory->yField_ = field(KLLocalizedString("Vertical:"), 1, "yOffset");
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    auto *reset = new QPushButton(KLLocalizedString("Reset"), view);
    auto *centre = new QPushButton(KLLocalizedString("Center"), view);
    buttons->addWidget(reset);
    buttons->addWidget(centre);
    layout->addLayout(buttons);
    auto *hint = new QLabel(
        KLLocalizedString("Drag on the canvas or use the arrow keys. Press Return to apply."), view);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addStretch();
    accessory->palette_ = view;

    std::weak_ptr<GVCanvasAccessory> weak = accessory;
    // The handlers hold the accessory weakly. A strong reference here would keep it alive through
    // the view's connections, and the view is only deleted by the accessory's destructor.
    auto self = [weak] { return std::static_pointer_cast<GVOffsetTransformAccessoryView>(weak.lock()); };
    for (QLineEdit *edit : {accessory->xField_.data(), accessory->yField_.data()}) {
        const bool isX = edit == accessory->xField_;
        // textEdited fires for typing only, not for setText, so the numbers written by showOffsets
        // do not come back through this handler.
        QObject::connect(edit, &QLineEdit::textEdited, view, [self, edit, isX](const QString &text) {
            auto a = self();
            if (!a) return;
            // Typing "-12" passes through "-", which counts as 0 for a moment; the next keys give
            // -1 and then -12.
            if (text.trimmed().isEmpty() || text.trimmed() == QLatin1String("-")) {
                a->setNilValueForKey(isX ? QStringLiteral("xOffset") : QStringLiteral("yOffset"));
                return;
            }
            bool ok = false;
            // Text that cannot be read as a number leaves the offset as it was.
            const qint64 value = text.toLongLong(&ok);
            if (!ok) return;
            if (isX)
                a->setXOffset(value);
            else
                a->setYOffset(value);
            Q_UNUSED(edit);
        });
    }
    QObject::connect(reset, &QPushButton::clicked, view, [self] {
        if (auto a = self()) a->resetOffset();
    });
    QObject::connect(centre, &QPushButton::clicked, view, [self] {
        if (auto a = self()) a->centerOffset();
    });
    accessory->showOffsets();
    return accessory;
}

GVOffsetTransformAccessoryView::~GVOffsetTransformAccessoryView() {
    // The view has no parent, so it is released here. Deleting it later lets a palette signal that
    // is still being handled finish first.
    if (palette_) palette_->deleteLater();
}

QString GVOffsetTransformAccessoryView::localizedName() const {
    return KLLocalizedString("Offset and Wrap Layer");
}

void GVOffsetTransformAccessoryView::wasPutInCanvas(GVCanvas *canvas) {
    GVCanvasAccessoryBase::wasPutInCanvas(canvas);
    // Remembers the tool in use so that restoreToolTag can bring it back after the apply.
    saveCurrentToolTag();
}

// ---- The offset ----

void GVOffsetTransformAccessoryView::showOffsets() {
    // A field being typed into keeps its text.
    if (xField_ && !xField_->hasFocus()) xField_->setText(QString::number(xOffset_));
    if (yField_ && !yField_->hasFocus()) yField_->setText(QString::number(yOffset_));
}

void GVOffsetTransformAccessoryView::setXOffset(qint64 offset) {
    // A drag sends many events within one pixel; these end here without a redraw.
    if (offset == xOffset_) return;
    xOffset_ = offset;
    showOffsets();
    updatePreview();
}

void GVOffsetTransformAccessoryView::setYOffset(qint64 offset) {
    if (offset == yOffset_) return;
    yOffset_ = offset;
    showOffsets();
    updatePreview();
}

// Goes through the setters, so the picture follows at once, while the field with the focus stays
// empty or keeps its "-".
void GVOffsetTransformAccessoryView::setNilValueForKey(const QString &key) {
    if (key == QLatin1String("xOffset")) setXOffset(0);
    if (key == QLatin1String("yOffset")) setYOffset(0);
}

void GVOffsetTransformAccessoryView::resetOffset() {
    setYOffset(0);
    setXOffset(0);
}

// Sets the offset rather than adding to it, so a second press changes nothing. A 301 × 200 image
// gets 150 and 100.
void GVOffsetTransformAccessoryView::centerOffset() {
    const QRectF e = movingImage_ ? movingImage_->extent() : QRectF();
    setXOffset(movingImage_ ? qint64(std::floor(e.width() / 2)) : 0);
    setYOffset(movingImage_ ? qint64(std::floor(e.height() / 2)) : 0);
}

void GVOffsetTransformAccessoryView::updatePreview() {
    if (auto layer = this->layer()) layer->setNeedsDisplayInCanvas();
}

ci::CIImagePtr GVOffsetTransformAccessoryView::wrappedImage(const ci::CIImagePtr &image) const {
    if (!image) return image;
    const QRectF e = image->extent();
    // Tiling and cropping need a finite, non-empty tile; any other image is handed back unshifted.
    if (e.isEmpty() || !std::isfinite(e.width()) || !std::isfinite(e.height())) return image;
    QTransform shift;
    // For an image spanning x 0 to 100, an offset of 30 moves its left edge to 30 and brings the
    // columns 70 to 100 back at 0 to 30. Offsets of 130 and -70 give the same picture.
    shift.translate(double(xOffset_), double(yOffset_));
    // The tiled image has no bounds of its own, so the crop is what restores the original extent.
    return image
        ->imageByApplyingFilter(QStringLiteral("CIAffineTile"),
                                {{QStringLiteral("inputTransform"), QVariant::fromValue(shift)}})
        ->imageByCroppingToRect(e);
}

ci::CIImagePtr GVOffsetTransformAccessoryView::imageForLayerPreview(GVLayer &) {
    return wrappedImage(movingImage_);
}

ci::CIImagePtr GVOffsetTransformAccessoryView::transformMaskForLayerPreview(const ci::CIImagePtr &mask,
                                                                            GVLayer &) {
    // A mask wraps at its own extent, which may differ from that of the layer's image.
    return wrappedImage(mask);
}

// ---- Drag and keys ----

void GVOffsetTransformAccessoryView::moveByOffset(QPointF offset) {
    // Fractions are cut toward zero, so a move of 0.5 does nothing and one of -1.5 moves by -1.
    setXOffset(xOffset_ + qint64(offset.x()));
    setYOffset(yOffset_ + qint64(offset.y()));
}

void GVOffsetTransformAccessoryView::mouseDown(const GVEventPtr &event, GVCanvas *canvas) {
    if (!event || !canvas) return;
    // The loop below handles events while this method is still running; the reference keeps the
    // accessory alive if the canvas lets go of it meanwhile.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    // The press is floored to a whole pixel. Pressing at x 10.7 and dragging to 13.2 gives 13.2 -
    // 10 = 3.2, which is cut to 3.
    const QPointF p0(std::floor(canvas->canvasLocationFromGVEvent(*event).x()),
                     std::floor(canvas->canvasLocationFromGVEvent(*event).y()));
    // Each event is computed from the offset at the press, so rounding does not build up during a
    // long drag.
    const qint64 x0 = xOffset_, y0 = yOffset_;
    const quint64 loop =
        ns::Event::maskForType(ns::Event::LeftMouseUp) | ns::Event::maskForType(ns::Event::LeftMouseDragged);
    // Turns null if the canvas is destroyed inside the loop, which then ends.
    QPointer<GVCanvas> guard(canvas);
    while (guard) {
        QPointF point;
        const GVEventPtr next = guard->nextEventMatchingMask(loop, &point, 0);
        // The release's own position is not applied.
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        QPointF p = point;
        // Shift is read for each event, so it can be pressed or released in the middle of a drag.
        if (KLEventAdditions::shiftKeyDown()) p = GVSnapLine(p0, p);
        setXOffset(x0 + qint64(std::trunc(p.x() - p0.x())));
        setYOffset(y0 + qint64(std::trunc(p.y() - p0.y())));
    }
}

// ---- Apply ----

void GVOffsetTransformAccessoryView::commitOperationWithSender(const void *sender) {
    if (alreadyCalledCancel()) return;
    // cancelOperationWithSender may drop the canvas's reference, and restoreToolTag still has to
    // run after it.
    std::shared_ptr<GVCanvasAccessory> hold = shared_from_this();
    commitOperation(sender, false);
    auto layer = bitmapLayer();
    if (layer) {
        auto *undo = undoManager();
        // One group makes the layer and its linked mask a single undo step.
        if (undo) undo->beginUndoGrouping();
        if (const ci::CIImagePtr shifted = imageForLayerPreview(*layer)) layer->setCIImage(shifted);
        if (layer->maskIsLinked())
            if (auto mask = std::dynamic_pointer_cast<GVMaskLayer>(layer->mask()))
                if (const ci::CIImagePtr shifted = wrappedImage(mask->CIImage())) mask->setCIImage(shifted);
        if (undo) undo->endUndoGrouping();
    }
    // The widget is taken away only while this accessory is the current one; otherwise it would
    // belong to another tool.
    if (GVCanvas *view = canvas(); view && view->currentAccessory() == hold)
        view->setAccessoryWidget(nullptr);
    // Comes after the writes: it ends the preview, and the pixels set above stay in the layer.
    cancelOperationWithSender(sender);
    restoreToolTag();
}
