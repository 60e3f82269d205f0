#pragma once

#include "ns/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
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
// itself hold dots), observed through the defaults. On a KeyValueAdapter a component names one of its
// keys, observed through the adapter's change reports.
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

// A key-value face for a model that is not a QObject: each key is read and written through
// functions, and its changes are reported by didChangeValueForKey() or by a notification the model
// posts. Bindings and key paths treat the adapter's keys as they treat properties: "doc.gridSpacing"
// reaches the key "gridSpacing" of the adapter found under the property "doc". Main thread.
class KeyValueAdapter : public QObject {
    Q_OBJECT
public:
    using Getter = std::function<QVariant()>;
    // Answers whether the value was taken.
    using Setter = std::function<bool(const QVariant &value)>;

    explicit KeyValueAdapter(QObject *parent = nullptr);
    ~KeyValueAdapter() override;

    // Offers a key (a change of it); without a setter it is read-only. A key offered again is replaced.
    void addKey(const QString &key, Getter getter, Setter setter = {});
    // Reports changes of the key whenever the notification is posted (by `object` when given).
    void observeNotificationForKey(const QString &key, const QString &notificationName,
                                   const void *object = nullptr);
    // Forgets every key (a change of each) and stops observing (a model about to go away).
    void removeAllKeys();

    bool hasKey(const QString &key) const;
    // Invalid for an unknown key.
    QVariant valueForKey(const QString &key) const;
    // False for an unknown or read-only key, or a value the setter refuses.
    bool setValueForKey(const QVariant &value, const QString &key);
    void didChangeValueForKey(const QString &key);

signals:
    void valueDidChange(const QString &key);

private:
    struct Entry {
        Getter getter;
        Setter setter;
    };
    std::map<QString, Entry> keys_;
};

} // namespace ns
