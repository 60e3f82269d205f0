/*
 * Makes actions bound to a canvas and fills their four modifier flags from the keyboard as it is
 * at the call, not from a stored event.
 */
#include "canvas/GVAction.h"

#include "ns/Log.h"

#include <QGuiApplication>

std::shared_ptr<GVAction> GVAction::actionForCanvas(GVCanvas *canvas, int name) {
    auto action = std::make_shared<GVAction>();
    action->setCanvas(canvas);
    action->setActionName(name);
    return action;
}

void GVAction::loadCurrentModifierKeys() {
    if (optionKeyDown_ || shiftKeyDown_ || controlKeyDown_ || commandKeyDown_) {
        ns::log(QStringLiteral("%1:%2").arg(QStringLiteral("loadCurrentModifierKeys")).arg(__LINE__));
        ns::log(QStringLiteral("Overriding current modifier keys state"));
    }
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    optionKeyDown_ = held & Qt::AltModifier;
    shiftKeyDown_ = held & Qt::ShiftModifier;
    // On macOS Qt reports Command as ControlModifier and Control as MetaModifier, hence the
    // crossed pair.
    controlKeyDown_ = held & Qt::MetaModifier;
    commandKeyDown_ = held & Qt::ControlModifier;
}
