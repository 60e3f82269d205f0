/*
 * Answers an event's queries from the values set on the object first and from the wrapped platform
 * event second; a field at its zero or null default counts as not set.
 */
#include "canvas/GVEvent.h"

std::shared_ptr<GVEvent> GVEvent::eventWithLocationInCanvas(QPointF location) {
    auto event = std::make_shared<GVEvent>();
    event->setCanvasLocation(location);
    return event;
}

ns::Event::Type GVEvent::type() const {
    if (gvType_ != 0) return ns::Event::Type(gvType_);
    return systemEvent_ ? systemEvent_->type() : ns::Event::Type(0);
}

QString GVEvent::characters() const {
    // A null test, not an empty one: an empty but non-null string still overrides the platform
    // event's characters.
    if (!gvCharacters_.isNull()) return gvCharacters_;
    return systemEvent_ ? systemEvent_->characters() : QString();
}

QString GVEvent::charactersIgnoringModifiers() const {
    if (!gvCharacters_.isNull()) return gvCharacters_;
    return systemEvent_ ? systemEvent_->charactersIgnoringModifiers() : QString();
}

quint64 GVEvent::modifierFlags() const {
    // The key flags can only add bits; a false flag does not clear a modifier the platform event
    // reports.
    quint64 flags = systemEvent_ ? systemEvent_->modifierFlags() : 0;
    if (optionKeyDown_) flags |= ns::Event::OptionKeyMask;
    if (shiftKeyDown_) flags |= ns::Event::ShiftKeyMask;
    if (controlKeyDown_) flags |= ns::Event::ControlKeyMask;
    if (commandKeyDown_) flags |= ns::Event::CommandKeyMask;
    return flags;
}

quint16 GVEvent::keyCode() const {
    if (gvKeyCode_ != 0 || !systemEvent_) return gvKeyCode_;
    return systemEvent_->keyCode();
}

double GVEvent::pressure() const {
    if (gvPressure_ != 0 || !systemEvent_) return gvPressure_;
    return systemEvent_->pressure();
}

QString GVEvent::description() const {
    // Prints the stored field, so it shows 0 when the code comes from the platform event.
    return QString::asprintf("<GVEvent %p> {keyCode:%d}", static_cast<const void *>(this), int(gvKeyCode_));
}
