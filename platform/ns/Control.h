#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace ns {

// Sends an action to a target: the target's invokable method named by the action name (a trailing
// colon is dropped), taking the sender as a QObject*, or taking nothing. Every window also answers
// "performClose:" by closing as its close button would. False when there is no target or it has no
// such method. Main thread.
bool sendAction(const QString &action, QObject *target, QObject *sender);
// Whether the action is one every window answers ("performClose:") and the target is a window.
bool isWindowCommand(const QObject *target, const QString &action);

// The target and action of a control (a field, button, slider or stepper), with the platform's tag.
class TargetAction {
public:
    virtual ~TargetAction() = default;

    QObject *target() const { return target_; }
    void setTarget(QObject *target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString &action) { action_ = action; }
    qint64 tag() const { return tag_; }
    void setTag(qint64 tag) { tag_ = tag; }

    // Sends the action to the target with `sender` (normally the control itself) as argument; false
    // without a target or action.
    bool sendAction(const QString &action, QObject *target, QObject *sender) const {
        return ns::sendAction(action, target, sender);
    }

private:
    QPointer<QObject> target_;
    QString action_;
    qint64 tag_ = 0;
};

} // namespace ns
