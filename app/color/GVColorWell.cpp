/*
 * Shows a colour and lets a press edit it, either in the shared system panel or in a picker
 * attached to the well. The delegate sees the press first and can consume it; the preference and
 * the modifiers then choose the route. Colours picked in the attached picker come back through a
 * callback that updates the well and sends its action.
 */
#include "color/GVColorWell.h"

#include "color/GVColorPickerController.h"
#include "color/GVDuoColorWell.h"
#include "foundation/GVColorSpace.h"
#include "ns/UserDefaults.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// One hook shared by all wells, created on first use.
GVColorWell::PickerHook &pickerHook() {
    static GVColorWell::PickerHook hook;
    return hook;
}

} // namespace

GVColorWell::GVColorWell(QWidget *parent) : ns::ColorWell(parent) {}

void GVColorWell::setColorPickerHook(PickerHook hook) {
    pickerHook() = std::move(hook);
}

bool GVColorWell::shouldUseSystemColorPicker(Qt::KeyboardModifiers modifiers) {
    const bool preference =
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("useSystemColorPicker"));
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Control alone inverts the preference; Control with Shift does not. Bits outside the mask,
    // such as the keypad's, are ignored.
    return held == Qt::ControlModifier ? !preference : preference;
}

GVColorPickerController *GVColorWell::picker() const {
    return picker_;
}

void GVColorWell::activate(bool exclusive) {
    activated_ = true;
    ns::ColorWell::activate(exclusive);
}

void GVColorWell::deactivate() {
    // Does nothing until activate has run once; the flag is not cleared here.
    if (activated_) ns::ColorWell::deactivate();
}

void GVColorWell::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    if (gvDelegate_ && gvDelegate_->gvColorWell(this, event)) return;
    if (shouldUseSystemColorPicker(event->modifiers())) {
        // A second press on an active well switches it off again.
        if (isActive()) {
            deactivate();
            return;
        }
        activate(true);
        ns::ColorPanel::sharedColorPanel()->orderFront();
        return;
    }
    // A picker from the hook replaces the built-in one; without a hook, or when it returns null,
    // the controller is shown as usual.
    GVColorPickerController *picker = pickerHook() ? pickerHook()(*this) : nullptr;
    if (!picker) {
        cg::ColorSpaceRef space =
            gvDelegate_ ? gvDelegate_->gvColorWellColorSpaceForColorPicker(this) : nullptr;
        if (!space) space = GVCreateDefaultColorSpace();
        picker = GVColorPickerController::showPickerOnView(this, cg::Color::fromQColor(color()), space, 8);
        if (picker) picker->setPopoverCanDetatch(false);
    }
    // Stored before the null check, so a failed attempt also replaces the previous picker.
    picker_ = picker;
    if (!picker) return;
    // The callback may outlive the well, so it holds a guarded pointer and does nothing once the
    // well is gone.
    QPointer<GVColorWell> self(this);
    picker->setColorChangeAction([self](GVColorPickerController *, const cg::Color &picked) {
        if (!self) return;
        // The colour first (a binding of the well's colour writes it), then the action.
        self->setColor(picked.toQColor());
        self->sendAction(self->action(), self->target(), self);
    });
    if (gvDelegate_ && !gvDelegate_->gvColorWellShouldShowAlphaForColorPicker(this, picker))
        picker->setShouldDisableAlpha(true);
}

void GVColorWell::mouseReleaseEvent(QMouseEvent *) {
    // The press did the work.
}

void GVColorWell::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(inner, 4, 4);
    p.save();
    p.setClipPath(path);
    GVDuoColorWell::drawAlphaClipInRect(p, event->rect(), width(), rect(), false);
    // The clip ends here, otherwise the outer half of the border stroke would be cut off.
    p.restore();
    const QColor c = color();
    p.fillPath(path, c);
    const QColor grey(128, 128, 128);
    // Averaging with mid grey keeps the border visible on extreme colours: white gives 191, black
    // 64. The colour's alpha is dropped, so the border is opaque.
    p.strokePath(path, QPen(QColor((c.red() + grey.red()) / 2, (c.green() + grey.green()) / 2,
                                   (c.blue() + grey.blue()) / 2),
                            1));
    if (!isEnabled()) {
        // A disabled well gets a 40% white veil and a faint diagonal line, ending 4 from the edges
        // at both corners.
        p.fillPath(path, QColor(255, 255, 255, 102));
        p.setPen(QPen(QColor(0, 0, 0, 51), 1));
        p.drawLine(QPointF(inner.width() - 2, inner.height() - 2), QPointF(4, 4));
    }
}
