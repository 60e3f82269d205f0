/*
 * Three widgets for choosing and showing brushes: a size slider, a tile with a sample stroke, and
 * a well for the tip image. The slider turns its value back into a brush size and keeps an outline
 * of that size on the shared cursor stack during a drag, so its pushes and pops must balance. The
 * tile holds no brush of its own: it looks one up in the shared designer by property name whenever
 * it draws, and repaints after the designer's change notification. The well hands pictures and
 * paste requests to its owner through callbacks and keeps none of them.
 */
#include "brushes/GVBrushWidgets.h"

#include "brushes/GVBrushDesignerController.h"
#include "foundation/GVTheme.h"
#include "foundation/KLDispatch.h"
#include "ns/Binding.h"
#include "ns/Menu.h"
#include "ns/ValueTransformer.h"
#include "shell/GVAppDelegate.h"
#include "window/GVBrushCursor.h"
#include "window/GVToolPaletteController.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

constexpr int kEraseMode = 23;

} // namespace

// ---- GVBrushSizeSlider ----

GVBrushSizeSlider::GVBrushSizeSlider(QWidget *parent) : ns::Slider(parent) {
    setOrientation(Qt::Horizontal);
    setMinValue(1);
    setMaxValue(240);
    setContinuous(true);
    // Every value of a drag moves the outline before the value goes on.
    connect(this, &ns::Slider::userChangedValue, this, [this] {
        // Value changes outside a drag must not put an outline on the cursor stack, as no release
        // would follow to take it off.
        if (tracking_) updateIcon();
    });
}

// A slider destroyed in the middle of a drag would otherwise leave its outline on the cursor
// stack, which outlives the widget.
GVBrushSizeSlider::~GVBrushSizeSlider() {
    if (pushed_) ns::Cursor::pop();
}

// With a transformer on the value binding the slider's position is not the brush size, so it is
// mapped back through the reverse transform. Without a binding, a transformer or a numeric result,
// the raw slider value is the size.
double GVBrushSizeSlider::brushSizeForValue() const {
    double size = doubleValue();
    if (const auto info = ns::infoForBinding(this, ns::ValueBinding))
        if (!info->options.valueTransformerName.isEmpty())
            if (const auto transformer =
                    ns::ValueTransformer::valueTransformerForName(info->options.valueTransformerName)) {
                bool ok = false;
                const double back = transformer->reverseTransformedValue(size).toDouble(&ok);
                if (ok) size = back;
            }
    return size;
}

// Keeps at most one entry of this slider on the cursor stack: the first call pushes, later calls
// replace the top. A missing zoom callback, or a zoom of zero or less, counts as 1.
void GVBrushSizeSlider::updateIcon() {
    const double size = brushSizeForValue();
    const double zoom = cursorScaleForBrushSizeSlider ? cursorScaleForBrushSizeSlider() : 1;
    currentCursor_ = GVToolPaletteController::cursorWithBrushSize(size, zoom > 0 ? zoom : 1,
                                                                  devicePixelRatioF(), false, tag() == 2);
    currentCursorBrushSize_ = size;
    if (!currentCursor_) return;
    if (!pushed_) {
        currentCursor_->push();
        pushed_ = true;
    } else {
        // The top of the stack becomes the new outline.
        ns::Cursor::pop();
        currentCursor_->push();
    }
}

void GVBrushSizeSlider::mousePressEvent(QMouseEvent *event) {
    // updateIcon() is public and may have pushed an outline before this press; it is popped first
    // so that the drag starts with nothing of its own on the stack.
    if (pushed_) ns::Cursor::pop();
    pushed_ = false;
    // Set before the base class handles the press, so that a value change it reports from there
    // already updates the outline.
    tracking_ = true;
    updateIcon();
    ns::Slider::mousePressEvent(event);
}

void GVBrushSizeSlider::mouseReleaseEvent(QMouseEvent *event) {
    // The base class goes first, while tracking_ is still true, so a last value change still
    // reaches the outline before it is popped.
    ns::Slider::mouseReleaseEvent(event);
    if (!tracking_) return;
    tracking_ = false;
    if (pushed_) ns::Cursor::pop();
    pushed_ = false;
    // The pencil's size is a preference, not a brush property: its watchers hear of it once.
    if (tag() == 2 && postsAttributeChangeOnRelease)
        ns::NotificationCenter::defaultCenter().postNotificationName(
            GVBrushState::AttributeDidChangeNotification, nullptr);
    currentCursor_.reset();
}

// ---- GVBrushPickerButton ----

GVBrushPickerButton::GVBrushPickerButton(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(125, 32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Brush presets (Ctrl-click: Brush Designer)"));
    auto &center = ns::NotificationCenter::defaultCenter();
    brushObserver_ = ns::ScopedObserver(
        center,
        center.addObserverForName(
            GVBrushDesignerController::BrushDidChangeNotification, nullptr,
            [self = QPointer<GVBrushPickerButton>(this)](const ns::Notification &) {
                // The QPointer guards against a tile deleted before the notification arrives. A
                // hidden tile skips the work, since it draws from the current brush when it is
                // next painted.
                if (!self || !self->isVisible()) return;
                // The key contains the tile's address, so several tiles do not share one pending
                // update. The tile can be deleted during the delay, hence the second check inside.
                KLCoalesceIn(
                    [self] {
                        if (!self) return;
                        if (GVBrushStatePtr shown = self->brush()) shown->updateWidePreview();
                        self->update();
                    },
                    KLCoalesceKey(QStringLiteral("GVBrushPickerButton %1").arg(quintptr(self.data()), 0, 16)),
                    0.2);
            }));
}

GVBrushPickerButton::~GVBrushPickerButton() = default;

void GVBrushPickerButton::setPaletteController(GVToolPaletteController *controller) {
    paletteController_ = controller;
    update();
}

void GVBrushPickerButton::setBrushDesignerSelector(const QString &selector) {
    selector_ = selector;
    update();
}

void GVBrushPickerButton::setIsEraser(bool flag) {
    isEraser_ = flag;
    update();
}

// The property yields a bare QObject pointer, so the shared pointer that owns it is found by
// comparing addresses, first among the tool slots, then with the designer's shown brush. An
// unknown property or an object found in neither place gives null. Despite being const, a call
// also sets the tool tag on the brush it finds.
GVBrushStatePtr GVBrushPickerButton::brush() const {
    if (selector_.isEmpty()) return nullptr;
    GVBrushDesignerController *designer = GVBrushDesignerController::sharedBrushDesigner();
    const QVariant value = designer->property(selector_.toLatin1().constData());
    auto *object = value.value<QObject *>();
    GVBrushStatePtr shown;
    for (const auto &slot : GVBrushDesignerController::toolSlots())
        if (GVBrushStatePtr b = designer->brushForToolTag(slot.toolTag); b && b.get() == object) shown = b;
    if (!shown && designer->brush() && designer->brush().get() == object) shown = designer->brush();
    if (shown && paletteController_) shown->setBrushToolTag(int(paletteController_->selectedToolTag()));
    return shown;
}

bool GVBrushPickerButton::showsDarkTile() const {
    const GVBrushStatePtr shown = brush();
    return isEraser_ || (shown && shown->compositeMode() == kEraseMode);
}

void GVBrushPickerButton::draw(QPainter &p) {
    if (selector_.isEmpty() || !paletteController_) return;
    GVBrushStatePtr shown = brush();
    if (!shown) return;
    p.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset centres the one-unit pen on pixel centres and keeps the outline within
    // the widget.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(outline, 4, 4);
    p.save();
    p.setClipPath(path);
    // The cap is applied to a copy, because the brush belongs to the designer: one of 120 is
    // sampled at 50 while its real size stays 120.
    if (shown->brushSize() > 50) {
        shown = shown->copy();
        shown->setBrushSize(50);
    }
    const bool dark = showsDarkTile();
    const bool darkAppearance = KLIsDarkMode();
    p.fillRect(rect(), !dark            ? GVToolPaletteWidgetBackgroundColor()
                       : darkAppearance ? Qt::black
                                        : Qt::darkGray);
    const double scale = devicePixelRatioF();
    if (const cg::ImageRef preview = shown->retinaWidePreviewForScale(scale)) {
        // Inverted with straight alpha: the clear surround stays clear.
        QImage image = preview->toQImage(QImage::Format_ARGB32);
        if (dark || darkAppearance) image.invertPixels(QImage::InvertRgb);
        // The preview is in backing pixels; dividing by the scale gives widget units. At scale 2
        // an image 250 pixels wide takes 125 units, which starts at x = 0 in a tile 125 wide.
        const QSizeF points(image.width() / scale, image.height() / scale);
        p.drawImage(QRectF(QPointF((width() - points.width()) / 2, (height() - points.height()) / 2), points),
                    image);
    }
    // Ends the clip before the border is drawn; clipped to its own path, the border would lose the
    // outer half of its line.
    p.restore();
    if (!dark) {
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.drawPath(path.translated(0, -0.5));
    }
    p.setPen(QPen(darkAppearance ? QColor(0, 0, 0, 160) : QColor(0, 0, 0, 70), 1));
    p.drawPath(path);
}

QImage GVBrushPickerButton::renderedTile() {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    draw(p);
    return image;
}

void GVBrushPickerButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    draw(p);
}

void GVBrushPickerButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    // Tested before the selector, so Ctrl-click opens the designer even from a tile that has no
    // brush assigned.
    if (event->modifiers() & Qt::ControlModifier) {
        if (const auto &show = GVAppDelegate::hooks().showBrushDesigner) show();
        return;
    }
    if (selector_.isEmpty()) return;
    ns::Menu *menu = GVBrushDesignerController::sharedBrushDesigner()->brushMenuForSelector(selector_);
    if (!menu) return;
    QFont small = menu->font();
    // One point smaller, but not below 7: 9 becomes 8 and 7.5 becomes 7. A font sized in pixels
    // reports -1 and so gets 7.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    menu->setFont(small);
    // popup() returns while the menu is still open, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPosition().toPoint());
}

// ---- GVBrushToolImageView ----

GVBrushToolImageView::GVBrushToolImageView(QWidget *parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void GVBrushToolImageView::paintEvent(QPaintEvent *event) {
    {
        // This painter is scoped so that it ends before QLabel opens its own on the same widget.
        // The frame needs a second painter afterwards, to lie over the picture.
        QPainter p(this);
        p.fillRect(rect(), KLIsDarkMode() ? Qt::gray : Qt::white);
    }
    QLabel::paintEvent(event);
    QPainter p(this);
    p.setPen(KLIsDarkMode() ? Qt::black : Qt::gray);
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// URLs are accepted here without reading the file; whether one holds a picture is settled in
// dropEvent().
void GVBrushToolImageView::dragEnterEvent(QDragEnterEvent *event) {
    if (event->mimeData()->hasImage() || event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void GVBrushToolImageView::dropEvent(QDropEvent *event) {
    const QMimeData *data = event->mimeData();
    QImage image;
    if (data->hasImage()) image = qvariant_cast<QImage>(data->imageData());
    // Image data in the drop wins; otherwise the first URL is tried, if it is a local file. An
    // unreadable file leaves the image null, and the drop is then ignored.
    if (image.isNull() && data->hasUrls() && data->urls().front().isLocalFile())
        image = QImage(data->urls().front().toLocalFile());
    if (image.isNull() || !imageWasDropped) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    imageWasDropped(image);
}

void GVBrushToolImageView::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Paste) && pasteRequested) {
        // The paste is read at the next turn, as the menu's Paste would.
        KLDispatchOnMainThreadAfterNextLoop([self = QPointer<GVBrushToolImageView>(this)] {
            // The widget may be gone or the callback cleared by the time this runs, so both are
            // checked again.
            if (self && self->pasteRequested) self->pasteRequested();
        });
        return;
    }
    QLabel::keyPressEvent(event);
}
