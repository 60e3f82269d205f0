#include "color/GVColorWell.h"

#include "ns/UserDefaults.h"

#include <QMouseEvent>

namespace {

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
    return (modifiers & Qt::ControlModifier) ? !preference : preference;
}

void GVColorWell::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    if (gvDelegate_ && gvDelegate_->gvColorWell(this, event)) return;
    if (!shouldUseSystemColorPicker(event->modifiers()) && pickerHook() && pickerHook()(*this, event)) return;
    if (isActive()) {
        deactivate();
        return;
    }
    activate(true);
    ns::ColorPanel::sharedColorPanel()->orderFront();
}

void GVColorWell::mouseReleaseEvent(QMouseEvent *) {
    // The press did the work.
}
