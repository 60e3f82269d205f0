#pragma once

#include "ns/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <optional>

namespace ns {

class UserDefaults;

// Bindings keep a control's value, enabled state, hidden state or text in step with a value reached
// through a key path from an observed object, in both directions.
//
// Key paths: each component names a QObject property (read with property(); followed to the next
// object when its value is a QObject pointer; observed through the property's NOTIFY signal, so the
// binding follows replacements anywhere along the path, as in "inspectingWindowController.canvas.scale").
// On a UserDefaultsController the component "values" is followed by a preference key (which may
// itself hold dots), observed through the defaults.
//
// Binding names: "value" (the control's user property: a slider's or spin box's value, a field's
// text, a button's checked state), "enabled", "hidden", "text", or any other property name of the
// control. A text field with an ns::formatter shows values through it and reads typed text with it.
// Main thread.
inline const QString ValueBinding = QStringLiteral("value");
inline const QString EnabledBinding = QStringLiteral("enabled");
inline const QString HiddenBinding = QStringLiteral("hidden");
inline const QString TextBinding = QStringLiteral("text");

struct BindingOptions {
    // Registered name of a ValueTransformer between model (forward) and control (reverse).
    QString valueTransformerName;
    // The control is disabled while the key path leads to no object.
    bool conditionallySetsEnabled = false;
    // A text field writes the model on every change, not only when editing ends.
    bool validatesImmediately = false;
    // Shown when the model value is nil (invalid or null).
    QVariant nullPlaceholder;
    // An empty text writes nil to the model; without it an empty text writes nothing.
    bool allowsNullArgument = true;
};

struct BindingInfo {
    QPointer<QObject> observedObject;
    QString observedKeyPath;
    BindingOptions options;
};

// Binds; an earlier binding of the same name on the control is replaced. The control takes the
// model's value at once.
void bind(QObject *control, const QString &binding, QObject *observable, const QString &keyPath,
          const BindingOptions &options = {});
// Removes the binding; afterwards neither side follows the other. Nothing when there is none.
void unbind(QObject *control, const QString &binding);
// The observed object, key path and options of a binding; nothing when unbound.
std::optional<BindingInfo> infoForBinding(const QObject *control, const QString &binding);

// The value at the key path; invalid when the path leads to no object. *reached (optional) tells
// whether the last object of the path was reached.
QVariant valueForKeyPath(const QObject *object, const QString &keyPath, bool *reached = nullptr);
// Writes the value at the key path (converting it to the property's type). False when the path
// leads to no object or the property refuses the value.
bool setValueForKeyPath(QObject *object, const QString &keyPath, const QVariant &value);

// The object through which bindings reach the preferences as "values.<key>".
class UserDefaultsController : public QObject {
    Q_OBJECT
public:
    explicit UserDefaultsController(UserDefaults &defaults, QObject *parent = nullptr);
    // Over UserDefaults::standardUserDefaults().
    static UserDefaultsController &sharedUserDefaultsController();

    UserDefaults &defaults() const { return defaults_; }

private:
    UserDefaults &defaults_;
};

} // namespace ns
