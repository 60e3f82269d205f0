#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace ns {

class MenuItem;

// A link of the responder chain. Any QObject takes part in the chain by its invokable methods (an
// action name "copy:" reaches `copy(QObject *sender)` or `copy()`); a class that also derives from
// Responder can answer actions itself, validate menu items and name a next responder of its own.
// A Responder that is not a QObject (a document) takes part only through these virtuals.
// Main thread.
class Responder {
public:
    virtual ~Responder() = default;

    // The responder after this one; null leaves the default chain (views, window, controller,
    // document, application, delegate) to decide.
    virtual Responder *nextResponder() const { return nextResponder_; }
    void setNextResponder(Responder *responder) { nextResponder_ = responder; }

    // Whether the responder performs the action. The default asks the QObject part for an invokable
    // method of that name.
    virtual bool respondsToAction(const QString &action) const;
    // Performs the action with the sender; false when it does not answer it.
    virtual bool performAction(const QString &action, QObject *sender);

    // Asked before a menu item (or a toolbar item or control) that would reach this responder shows
    // or fires; false disables it. The menu-item form falls back to the general one.
    virtual bool validateMenuItem(MenuItem *item);
    virtual bool validateUserInterfaceItem(QObject *item);

private:
    Responder *nextResponder_ = nullptr;
};

// One link of a walked chain: a QObject (which may also be a Responder) or a bare Responder.
struct ResponderLink {
    QObject *object = nullptr;
    Responder *responder = nullptr;
    explicit operator bool() const { return object || responder; }
    bool operator==(const ResponderLink &other) const {
        return object == other.object && responder == other.responder;
    }
};

// Whether the link answers the action.
bool linkRespondsToAction(const ResponderLink &link, const QString &action);
ResponderLink linkForObject(QObject *object);

// ---- What the chain walks past a window ----
// The window's controller (a QObject, usually also a Responder), kept weakly; null clears.
void setWindowController(QWidget *window, QObject *controller);
QObject *windowController(const QWidget *window);
// The window's document, kept weakly; an empty pointer clears.
void setWindowDocument(QWidget *window, const std::weak_ptr<Responder> &document);
std::shared_ptr<Responder> windowDocument(const QWidget *window);
// The application delegate (last in every chain), kept weakly.
void setApplicationDelegate(QObject *delegate);
QObject *applicationDelegate();

// The window whose first responder starts the chain: the override when set (tests, and the window
// that is about to become key), else the application's active window.
QWidget *keyWindow();
void setKeyWindowOverride(QWidget *window);

// The chain from the window's first responder (its focus widget, else the window): every parent view
// up to the window, the window, its controller, its document, the application and the application
// delegate. A link's own next responder is walked right after it. Each object appears once.
std::vector<ResponderLink> responderChain(QWidget *window);

// The link that would perform the action: the explicit target when it answers it, else the first
// link of the key window's chain that answers it. Empty when nobody does.
ResponderLink targetForAction(const QString &action, QObject *target = nullptr);
// Sends the action to that link with the sender; false when nobody answers.
bool sendActionThroughChain(const QString &action, QObject *target, QObject *sender);

// Whether the item may be used now: it reaches a link that answers its action and that link's
// validation allows it. An item without an action (a submenu's, a pop-up's) is left enabled.
bool validateItem(MenuItem *item);
// The same for a control or toolbar item with an action name and optional target.
bool validateUserInterfaceItem(QObject *item, const QString &action, QObject *target);

} // namespace ns
