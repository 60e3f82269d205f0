/*
 * Brings a field into view when it takes the keyboard focus, by walking up its parents to the
 * nearest scroll area; without one, nothing scrolls.
 */
#include "dialogs/GVIMTextField.h"

#include <QScrollArea>

GVIMTextField::GVIMTextField(QWidget *parent) : ns::TextField(parent) {}

void GVIMTextField::focusInEvent(QFocusEvent *event) {
    ns::TextField::focusInEvent(event);
    GVIMScrollToVisible(this);
}

void GVIMScrollToVisible(QWidget *widget) {
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            // Keeps 8 pixels free above and below, none at the sides.
            scroll->ensureWidgetVisible(widget, 0, 8);
            return;
        }
}
