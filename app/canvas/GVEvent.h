#pragma once

#include "ns/Event.h"

#include <QPointF>
#include <QString>
#include <memory>
#include <optional>

class GVEvent;

// A receiver of selector deliveries by name (C++ has no run-time selector dispatch): answers whether
// it performed the named action with the event.
class GVEventTarget {
public:
    virtual ~GVEventTarget() = default;
    virtual bool performSelector(const QString &selector, const std::shared_ptr<GVEvent> &event) = 0;
};

// The canvas's event: a real platform event it stands for, or a synthetic one (scripts, automation
// and tests drive the canvas with these). Every field can be set from outside; the platform event's
// own answers count where a field is not set. Main thread.
class GVEvent {
public:
    GVEvent() = default;
    // A real event.
    explicit GVEvent(const ns::Event &systemEvent) : systemEvent_(systemEvent) {}
    // A new synthetic event at a canvas location, every other field zero or empty.
    static std::shared_ptr<GVEvent> eventWithLocationInCanvas(QPointF location);
    // A new empty synthetic event (what scripts ask the application for).
    static std::shared_ptr<GVEvent> makeGVEvent() { return std::make_shared<GVEvent>(); }

    // The type: GVType when set, else the platform event's.
    ns::Event::Type type() const;
    quint64 mask() const { return ns::Event::maskForType(type()); }
    // The characters: gvCharacters when set, else the platform event's.
    QString characters() const;
    QString charactersIgnoringModifiers() const;
    // The modifier word: the platform event's, with the synthetic modifier flags added.
    quint64 modifierFlags() const;
    quint16 keyCode() const;
    double pressure() const;
    int clickCount() const { return systemEvent_ ? systemEvent_->clickCount() : 1; }
    int buttonNumber() const { return systemEvent_ ? systemEvent_->buttonNumber() : 0; }
    bool isARepeat() const { return systemEvent_ && systemEvent_->isARepeat(); }
    double timestamp() const { return systemEvent_ ? systemEvent_->timestamp() : 0; }
    QString description() const;

    // "<GVEvent %p> {keyCode:%d}".
    const std::optional<ns::Event> &systemEvent() const { return systemEvent_; }
    void setSystemEvent(const std::optional<ns::Event> &event) { systemEvent_ = event; }
    bool optionKeyDown() const { return optionKeyDown_; }
    void setOptionKeyDown(bool flag) { optionKeyDown_ = flag; }
    bool shiftKeyDown() const { return shiftKeyDown_; }
    void setShiftKeyDown(bool flag) { shiftKeyDown_ = flag; }
    bool controlKeyDown() const { return controlKeyDown_; }
    void setControlKeyDown(bool flag) { controlKeyDown_ = flag; }
    bool commandKeyDown() const { return commandKeyDown_; }
    void setCommandKeyDown(bool flag) { commandKeyDown_ = flag; }
    quint16 gvKeyCode() const { return gvKeyCode_; }
    void setGvKeyCode(quint16 code) { gvKeyCode_ = code; }
    float gvPressure() const { return gvPressure_; }
    void setGvPressure(float pressure) { gvPressure_ = pressure; }
    QString gvCharacters() const { return gvCharacters_; }
    void setGvCharacters(const QString &characters) { gvCharacters_ = characters; }
    // One UTF-16 code unit as the characters.
    void setCharactersAsInt(int codeUnit) { gvCharacters_ = QString(QChar(char16_t(codeUnit))); }
    quint64 GVType() const { return gvType_; }
    void setGVType(quint64 type) { gvType_ = type; }
    std::shared_ptr<GVEventTarget> target() const { return target_; }
    void setTarget(const std::shared_ptr<GVEventTarget> &target) { target_ = target; }
    QString selString() const { return selString_; }
    void setSelString(const QString &selector) { selString_ = selector; }
    // Where the event happens on the canvas: set for synthetic events.
    std::optional<QPointF> canvasLocation() const { return canvasLocation_; }
    void setCanvasLocation(QPointF location) { canvasLocation_ = location; }

private:
    std::optional<ns::Event> systemEvent_;
    bool optionKeyDown_ = false, shiftKeyDown_ = false, controlKeyDown_ = false, commandKeyDown_ = false;
    quint16 gvKeyCode_ = 0;
    float gvPressure_ = 0;
    QString gvCharacters_;
    quint64 gvType_ = 0;
    std::shared_ptr<GVEventTarget> target_;
    QString selString_;
    std::optional<QPointF> canvasLocation_;
};

using GVEventPtr = std::shared_ptr<GVEvent>;
