/*
 * Finds who answers a named action, then sends it there or asks whether it may be used now.
 * Sending and validating both resolve through targetForAction, so while focus and links stay the
 * same, the link that validates an item is the one that would receive its action. The chain is
 * rebuilt on each call from the current focus widget and the registered controller, document and
 * delegate, so a focus change needs no bookkeeping here. Those registrations live in
 * function-local statics that own nothing.
 */
#include "ns/Responder.h"

#include "ns/Control.h"
#include "ns/Menu.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QMetaObject>
#include <QWidget>

namespace ns {

namespace {

bool objectHasAction(const QObject *object, const QString &action) {
    if (!object || action.isEmpty()) return false;
    // A line edit answers Undo and Redo only for text it can take back: a field whose edit has ended
    // passes them on to the window's document, as one shared history would.
    if (const auto *edit = qobject_cast<const QLineEdit *>(object)) {
        // QLineEdit has undo() and redo() slots, so the method lookup below would always succeed;
        // returning here lets the edit's history decide.
        if (action == QLatin1String("undo:")) return edit->isUndoAvailable();
        if (action == QLatin1String("redo:")) return edit->isRedoAvailable();
    }
    QByteArray name = action.toLatin1();
    // "copy:" becomes "copy", then "copy(QObject*)" and "copy()" are looked up, inherited methods
    // included.
    if (name.endsWith(':')) name.chop(1);
    const QMetaObject *meta = object->metaObject();
    return meta->indexOfMethod(QMetaObject::normalizedSignature(name + "(QObject*)")) >= 0 ||
           meta->indexOfMethod(name + "()") >= 0 || isWindowCommand(object, action);
}

struct WindowLinks {
    QPointer<QObject> controller;
    std::weak_ptr<Responder> document;
};

QHash<const QWidget *, WindowLinks> &windowLinks() {
    static QHash<const QWidget *, WindowLinks> links;
    return links;
}

WindowLinks &linksFor(QWidget *window) {
    auto &links = windowLinks();
    // The test must precede links[window], which inserts the entry. Removal on destruction keeps a
    // later widget at the same address from inheriting these links.
    if (!links.contains(window))
        QObject::connect(window, &QObject::destroyed, [window] { windowLinks().remove(window); });
    return links[window];
}

QPointer<QObject> &delegatePointer() {
    static QPointer<QObject> delegate;
    return delegate;
}

QPointer<QWidget> &keyWindowOverridePointer() {
    static QPointer<QWidget> window;
    return window;
}

} // namespace

bool Responder::respondsToAction(const QString &action) const {
    // The cross-cast gives null for a responder that is not a QObject, and the answer is then
    // false.
    return objectHasAction(dynamic_cast<const QObject *>(this), action);
}

bool Responder::performAction(const QString &action, QObject *sender) {
    return ns::sendAction(action, dynamic_cast<QObject *>(this), sender);
}

bool Responder::validateMenuItem(MenuItem *item) {
    return validateUserInterfaceItem(item);
}

bool Responder::validateUserInterfaceItem(QObject *) {
    return true;
}

ResponderLink linkForObject(QObject *object) {
    return {object, dynamic_cast<Responder *>(object)};
}

bool linkRespondsToAction(const ResponderLink &link, const QString &action) {
    // The virtual goes first, so an override can refuse an action its QObject part has a method
    // for.
    if (link.responder) return link.responder->respondsToAction(action);
    return objectHasAction(link.object, action);
}

void setWindowController(QWidget *window, QObject *controller) {
    if (window) linksFor(window).controller = controller;
}

QObject *windowController(const QWidget *window) {
    // value() returns a default for an unknown window and inserts nothing, so no entry arises
    // without its destroyed hook.
    return windowLinks().value(window).controller;
}

void setWindowDocument(QWidget *window, const std::weak_ptr<Responder> &document) {
    if (window) linksFor(window).document = document;
}

std::shared_ptr<Responder> windowDocument(const QWidget *window) {
    return windowLinks().value(window).document.lock();
}

void setApplicationDelegate(QObject *delegate) {
    delegatePointer() = delegate;
}

QObject *applicationDelegate() {
    return delegatePointer();
}

QWidget *keyWindow() {
    // A destroyed override reads as null, which brings back the active window.
    if (QWidget *window = keyWindowOverridePointer()) return window;
    return QApplication::activeWindow();
}

void setKeyWindowOverride(QWidget *window) {
    keyWindowOverridePointer() = window;
}

// The links are raw pointers that keep nothing alive, so use the chain at once rather than storing
// it.
std::vector<ResponderLink> responderChain(QWidget *window) {
    std::vector<ResponderLink> chain;
    auto append = [&chain](ResponderLink link) {
        // A link's own next responders follow it; a cycle ends at the first repeat.
        while (link) {
            // Null parts are not compared: two bare responders both have a null object, and the
            // second would otherwise pass for a repeat.
            for (const ResponderLink &known : chain)
                if ((link.object && known.object == link.object) ||
                    (link.responder && known.responder == link.responder))
                    return;
            chain.push_back(link);
            Responder *next = link.responder ? link.responder->nextResponder() : nullptr;
            link = next ? ResponderLink{dynamic_cast<QObject *>(next), next} : ResponderLink{};
        }
    };
    if (window) {
        window = window->window();
        QWidget *first = window->focusWidget();
        if (!first || first->window() != window) first = window;
        for (QWidget *view = first; view; view = view->parentWidget()) {
            append(linkForObject(view));
            // A dialog's parent widget belongs to another window; without this stop the walk would
            // go on into it.
            if (view == window) break;
        }
        if (QObject *controller = windowController(window)) append(linkForObject(controller));
        if (auto document = windowDocument(window))
            append({dynamic_cast<QObject *>(document.get()), document.get()});
    }
    if (qApp) append(linkForObject(qApp));
    if (QObject *delegate = applicationDelegate()) append(linkForObject(delegate));
    return chain;
}

ResponderLink targetForAction(const QString &action, QObject *target) {
    if (action.isEmpty()) return {};
    if (target) {
        ResponderLink link = linkForObject(target);
        // An explicit target that does not answer yields an empty link, with no fallback to the
        // chain.
        return linkRespondsToAction(link, action) ? link : ResponderLink{};
    }
    for (const ResponderLink &link : responderChain(keyWindow()))
        if (linkRespondsToAction(link, action)) return link;
    return {};
}

bool sendActionThroughChain(const QString &action, QObject *target, QObject *sender) {
    const ResponderLink link = targetForAction(action, target);
    if (!link) return false;
    if (link.responder) return link.responder->performAction(action, sender);
    return ns::sendAction(action, link.object, sender);
}

bool validateItem(MenuItem *item) {
    if (!item) return false;
    // Must come before the lookup, which returns an empty link for an empty name and would disable
    // the item.
    if (item->actionName().isEmpty()) return true;
    const ResponderLink link = targetForAction(item->actionName(), item->target());
    if (!link) return false;
    return link.responder ? link.responder->validateMenuItem(item) : true;
}

// Unlike validateItem, an empty action gives false here. A plain QObject that answers has no
// validation to ask, so it counts as allowed.
bool validateUserInterfaceItem(QObject *item, const QString &action, QObject *target) {
    const ResponderLink link = targetForAction(action, target);
    if (!link) return false;
    return link.responder ? link.responder->validateUserInterfaceItem(item) : true;
}

} // namespace ns
