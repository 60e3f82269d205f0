/*
 * Keeps a property of a control and a value at the end of a key path in step, in both directions.
 * bind() creates a BindingObject as a child of the control; it resolves the path, observes the
 * objects along it and shows the final value, and edits in the control travel back through
 * setValueForKeyPath(). A path step can be a Qt property, a key of a KeyValueAdapter or, below
 * "values" of a UserDefaultsController, a preference. Two flags in BindingObject keep one side's
 * update from echoing back from the other. unbind() and infoForBinding() find a binding by its
 * object name among the control's children.
 */
#include "ns/Binding.h"

#include "ns/Formatter.h"
#include "ns/UserDefaults.h"
#include "ns/ValueTransformer.h"

#include <QLineEdit>
#include <QMetaProperty>
#include <QWidget>
#include <cmath>

namespace ns {

namespace {

// A value that is not a QObject pointer gives null, which ends the walk in resolve() with the path
// incomplete.
QObject *objectIn(const QVariant &value) {
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) return value.value<QObject *>();
    return nullptr;
}

bool isNilValue(const QVariant &value) {
    return !value.isValid() || value.isNull();
}

// One step of a resolved key path.
struct Step {
    // Not owned, and never null in a step that resolve() returns. Steps are meant for use straight
    // after resolving, as the object may go away later.
    QObject *object = nullptr;
    QString key; // property name, or the preference key for a defaults step
    UserDefaults *defaults = nullptr;
    KeyValueAdapter *adapter = nullptr;
};

// Walks the path; the steps reached (each object with the key read on it). *complete tells whether
// the final object was reached.
std::vector<Step> resolve(QObject *root, const QString &keyPath, bool *complete) {
    std::vector<Step> steps;
    *complete = false;
    const QStringList parts = keyPath.split('.');
    QObject *object = root;
    for (int i = 0; i < parts.size() && object; ++i) {
        if (auto *controller = qobject_cast<UserDefaultsController *>(object);
            controller && parts[i] == QLatin1String("values") && i + 1 < parts.size()) {
            // Everything after "values" forms one preference key, so "values.editor.size" reads
            // the key "editor.size". A path ending in "values" doesn't come here and is read as an
            // ordinary property.
            steps.push_back({object, parts.mid(i + 1).join('.'), &controller->defaults()});
            *complete = true;
            return steps;
        }
        auto *adapter = qobject_cast<KeyValueAdapter *>(object);
        // The step is recorded before anything is checked, so an incomplete path still lists its
        // last object and observeModel() can wait there for a change.
        steps.push_back({object, parts[i], nullptr, adapter});
        // A key the adapter does not offer (yet) ends the path; its step is still observed.
        if (adapter && !adapter->hasKey(parts[i])) break;
        // Complete means that the final object was reached, not that a plain object has a property
        // of this name.
        if (i + 1 == parts.size()) {
            *complete = true;
            break;
        }
        object = objectIn(adapter ? adapter->valueForKey(parts[i])
                                  : object->property(parts[i].toUtf8().constData()));
    }
    return steps;
}

QVariant readStep(const Step &step) {
    if (step.defaults) return step.defaults->objectForKey(step.key);
    if (step.adapter) return step.adapter->valueForKey(step.key);
    return step.object->property(step.key.toUtf8().constData());
}

// The value converted for a property of the given type: floating values round to the nearest whole
// number for integer properties (a slider's value).
QVariant convertedFor(const QMetaProperty &property, const QVariant &value) {
    const int type = property.metaType().id();
    const bool integral = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt;
    // llround() rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. Integer types
    // other than those listed get the value unchanged.
    if (integral && (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float))
        return QVariant(qlonglong(std::llround(value.toDouble())));
    return value;
}

bool writeProperty(QObject *object, const QString &key, const QVariant &value) {
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(key.toUtf8().constData());
    // An undeclared name becomes a dynamic property. setProperty() answers false for those even
    // when it stores the value, hence the comma and the fixed true.
    if (index < 0) return object->setProperty(key.toUtf8().constData(), value), true;
    const QMetaProperty property = meta->property(index);
    return property.write(object, convertedFor(property, value));
}

QString bindingObjectName(const QString &binding) {
    return QStringLiteral("ns_binding:") + binding;
}

} // namespace

QVariant valueForKeyPath(const QObject *object, const QString &keyPath, bool *reached) {
    bool complete = false;
    const auto steps = resolve(const_cast<QObject *>(object), keyPath, &complete);
    // Lets the caller tell a path that could not be followed from one whose value is invalid; both
    // return an invalid QVariant.
    if (reached) *reached = complete;
    if (!complete || steps.empty()) return {};
    return readStep(steps.back());
}

bool setValueForKeyPath(QObject *object, const QString &keyPath, const QVariant &value) {
    bool complete = false;
    const auto steps = resolve(object, keyPath, &complete);
    if (!complete || steps.empty()) return false;
    const Step &last = steps.back();
    if (last.defaults) {
        // Storing nil in a preference removes its key.
        if (isNilValue(value)) {
            last.defaults->removeObjectForKey(last.key);
            return true;
        }
        return last.defaults->setObject(UserDefaults::normalizedValue(value), last.key);
    }
    if (last.adapter) return last.adapter->setValueForKey(value, last.key);
    return writeProperty(last.object, last.key, value);
}

UserDefaultsController::UserDefaultsController(UserDefaults &defaults, QObject *parent)
    : QObject(parent), defaults_(defaults) {}

UserDefaultsController &UserDefaultsController::sharedUserDefaultsController() {
    // Never deleted, so bindings that refer to it can be torn down at any point during exit.
    static UserDefaultsController *shared = new UserDefaultsController(UserDefaults::standardUserDefaults());
    return *shared;
}

// One binding, held as a child of its control.
class BindingObject : public QObject {
    Q_OBJECT
public:
    BindingObject(QObject *control, QString binding, QObject *observable, QString keyPath,
                  BindingOptions options)
        : QObject(control), control_(control), binding_(std::move(binding)), observable_(observable),
          keyPath_(std::move(keyPath)), options_(std::move(options)) {
        setObjectName(bindingObjectName(binding_));
        transformer_ = options_.valueTransformerName.isEmpty()
                           ? nullptr
                           : ValueTransformer::valueTransformerForName(options_.valueTransformerName);
        // The control is connected before the first modelChanged(), which shows the model's value
        // at once; updating_ stops that first write from coming back as an edit.
        connectControl();
        modelChanged();
    }
    // Qt drops the signal connections by itself, but the preference observer is registered
    // separately and has to be removed here.
    ~BindingObject() override { dropModelObservers(); }

    BindingInfo info() const { return {observable_, keyPath_, options_}; }

    // Stops following both sides (before the object goes away).
    void detach() {
        // Clearing control_ makes modelChanged() and controlChanged() return early, which matters
        // because queued calls can still arrive between detach() and the deferred deletion.
        dropModelObservers();
        disconnect(controlConnection_);
        control_ = nullptr;
        observable_ = nullptr;
    }

public slots:
    void modelChanged() {
        if (!control_) return;
        // Re-resolve on every change, so that a replaced object along the path is followed.
        dropModelObservers();
        bool complete = false;
        const auto steps = observable_ ? resolve(observable_, keyPath_, &complete) : std::vector<Step>{};
        // Incomplete paths are observed too, so the binding comes alive when a missing object or
        // adapter key appears. The old observers were dropped first, so none is registered twice.
        observeModel(steps);
        const QVariant modelValue = complete && !steps.empty() ? readStep(steps.back()) : QVariant();
        updateControl(modelValue);
        // An enabled binding is left out because it sets that same state itself.
        if (options_.conditionallySetsEnabled && binding_ != EnabledBinding) {
            if (auto *widget = qobject_cast<QWidget *>(control_)) widget->setEnabled(complete);
        }
    }

    void controlChanged() {
        // updating_ means the signal came from updateControl(), so there is no user edit to pass
        // on.
        if (!control_ || updating_ || !observable_) return;
        QVariant value;
        if (!readControl(&value)) return;
        if (transformer_) {
            // A one-way transformer can't turn the control's value back into a model value, so the
            // edit stays in the control.
            if (!transformer_->allowsReverseTransformation()) return;
            value = transformer_->reverseTransformedValue(value);
        }
        // Adapter and preference observers ignore changes while this is set; the modelChanged()
        // after the write covers them with a single refresh.
        writing_ = true;
        setValueForKeyPath(observable_, keyPath_, value);
        writing_ = false;
        // The model may have adjusted the value (clamped it): show what it holds now.
        modelChanged();
    }

private:
    void dropModelObservers() {
        for (const auto &connection : modelConnections_)
            disconnect(connection);
        modelConnections_.clear();
        // Clearing the pointer and token below makes a second call harmless, as when detach() is
        // followed by the destructor.
        if (defaults_ && defaultsToken_) defaults_->removeObserver(defaultsToken_);
        defaults_ = nullptr;
        defaultsToken_ = {};
    }

    void observeModel(const std::vector<Step> &steps) {
        // Notify signals are known only at run time, so they are connected through QMetaMethod.
        // The slot is looked up by its signature: renaming modelChanged(), or moving it out of the
        // slots section, breaks this without a compile error.
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("modelChanged()"));
        for (const Step &step : steps) {
            if (step.defaults) {
                // resolve() stops at a defaults step, so a path has at most one and a single token
                // is enough.
                defaults_ = step.defaults;
                QPointer<BindingObject> self(this);
                defaultsToken_ =
                    step.defaults->addObserverForKey(step.key, [self](const QVariant &, const QVariant &) {
                        if (!self) return;
                        // Moves the call to the binding's thread: direct when already there,
                        // queued otherwise. A queued call may run after the binding is gone, so
                        // self is checked again inside.
                        QMetaObject::invokeMethod(self, [self] {
                            if (self && !self->writing_) self->modelChanged();
                        });
                    });
                continue;
            }
            // Queued, so that the path is read again after the object's destructor has finished
            // and not in the middle of it.
            modelConnections_.push_back(connect(step.object, &QObject::destroyed, this,
                                                &BindingObject::modelChanged, Qt::QueuedConnection));
            if (step.adapter) {
                const QString key = step.key;
                // An adapter has one signal for all of its keys, so the handler filters by name.
                // The key is copied because the steps are gone by the time it runs.
                modelConnections_.push_back(connect(step.adapter, &KeyValueAdapter::valueDidChange, this,
                                                    [this, key](const QString &changed) {
                                                        if (changed == key && !writing_) modelChanged();
                                                    }));
                continue;
            }
            const QMetaObject *meta = step.object->metaObject();
            const int index = meta->indexOfProperty(step.key.toUtf8().constData());
            if (index < 0) continue;
            const QMetaProperty property = meta->property(index);
            // Without a notify signal a change in the property goes unseen until something else
            // triggers modelChanged().
            if (property.hasNotifySignal())
                modelConnections_.push_back(connect(step.object, property.notifySignal(), this, slot));
        }
    }

    QString controlPropertyName() const {
        if (binding_ != ValueBinding) return binding_;
        // The value binding uses the property that the control's class marks as USER, such as a
        // slider's value or a check box's checked state. Other bindings name the property
        // directly.
        const QMetaProperty user = control_->metaObject()->userProperty();
        if (user.isValid()) return QString::fromLatin1(user.name());
        return QStringLiteral("value");
    }

    bool isTextField() const { return qobject_cast<QLineEdit *>(control_) != nullptr; }

    void updateControl(QVariant value) {
        if (transformer_) value = transformer_->transformedValue(value);
        // Comes after the transformer, so a nil that the transformer produces is replaced as well.
        if (isNilValue(value) && options_.nullPlaceholder.isValid()) value = options_.nullPlaceholder;
        updating_ = true;
        if (binding_ == HiddenBinding) {
            if (auto *widget = qobject_cast<QWidget *>(control_)) widget->setHidden(value.toBool());
        } else if (binding_ == EnabledBinding) {
            if (auto *widget = qobject_cast<QWidget *>(control_)) widget->setEnabled(value.toBool());
        } else if (auto *field = qobject_cast<QLineEdit *>(control_);
                   field && (binding_ == ValueBinding || binding_ == TextBinding)) {
            const auto format = formatter(field);
            const QString text = isNilValue(value) ? QString()
                                 : format          ? format->stringForObjectValue(value)
                                                   : describeValue(value);
            // Setting equal text would still move the cursor to the end, so it is skipped while
            // the user is typing.
            if (field->text() != text) field->setText(text);
        } else {
            writeProperty(control_, controlPropertyName(), value);
        }
        updating_ = false;
    }

    bool readControl(QVariant *value) const {
        if (auto *field = qobject_cast<QLineEdit *>(control_)) {
            const QString text = field->text();
            if (text.isEmpty()) {
                // Answering false leaves the model as it is: a cleared field writes nil only when
                // the options allow it.
                if (!options_.allowsNullArgument) return false;
                *value = QVariant();
                return true;
            }
            // If the formatter answers false, controlChanged() stops and the text never reaches
            // the model.
            if (const auto format = formatter(field)) return format->getObjectValue(value, text, nullptr);
            *value = text;
            return true;
        }
        if (binding_ == HiddenBinding) {
            auto *widget = qobject_cast<QWidget *>(control_);
            *value = widget && widget->isHidden();
            return widget != nullptr;
        }
        *value = control_->property(controlPropertyName().toUtf8().constData());
        return value->isValid();
    }

    void connectControl() {
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("controlChanged()"));
        if (auto *field = qobject_cast<QLineEdit *>(control_)) {
            // textEdited fires on each change by the user but not on setText(); editingFinished
            // waits for Return or loss of focus.
            controlConnection_ =
                options_.validatesImmediately
                    ? connect(field, &QLineEdit::textEdited, this, &BindingObject::controlChanged)
                    : connect(field, &QLineEdit::editingFinished, this, &BindingObject::controlChanged);
            return;
        }
        if (binding_ == EnabledBinding || binding_ == HiddenBinding) return;
        const QMetaObject *meta = control_->metaObject();
        const int index = meta->indexOfProperty(controlPropertyName().toUtf8().constData());
        if (index < 0) return;
        const QMetaProperty property = meta->property(index);
        // A control property without a notify signal gives a one-way binding: the model's value is
        // shown, but edits are not written back.
        if (property.hasNotifySignal())
            controlConnection_ = connect(control_, property.notifySignal(), this, slot);
    }

    // Also the parent, which deletes this object with it, so a plain pointer is enough. Null after
    // detach().
    QObject *control_;
    QString binding_;
    // Not owned. It turns null when the observable is destroyed, and modelChanged() then shows an
    // invalid value.
    QPointer<QObject> observable_;
    QString keyPath_;
    BindingOptions options_;
    std::shared_ptr<ValueTransformer> transformer_;
    std::vector<QMetaObject::Connection> modelConnections_;
    QMetaObject::Connection controlConnection_;
    UserDefaults *defaults_ = nullptr;
    ObserverToken defaultsToken_{};
    bool updating_ = false;
    bool writing_ = false;
};

KeyValueAdapter::KeyValueAdapter(QObject *parent) : QObject(parent) {}

KeyValueAdapter::~KeyValueAdapter() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void KeyValueAdapter::addKey(const QString &key, Getter getter, Setter setter) {
    keys_[key] = {std::move(getter), std::move(setter)};
    // Also wakes bindings whose path had ended at this key while it was missing. Adding an
    // existing key replaces its getter and setter.
    didChangeValueForKey(key);
}

void KeyValueAdapter::observeNotificationForKey(const QString &key, const QString &notificationName,
                                                const void *object) {
    QPointer<KeyValueAdapter> self(this);
    NotificationCenter::defaultCenter().addObserver(this, notificationName, object,
                                                    [self, key](const Notification &) {
                                                        if (self) self->didChangeValueForKey(key);
                                                    });
}

void KeyValueAdapter::removeAllKeys() {
    NotificationCenter::defaultCenter().removeObserver(this);
    std::map<QString, Entry> removed;
    // The keys are taken out before any change is announced, so listeners already find them
    // missing. Looping over the separate map also stays valid if a listener adds keys again.
    removed.swap(keys_);
    for (const auto &entry : removed)
        didChangeValueForKey(entry.first);
}

bool KeyValueAdapter::hasKey(const QString &key) const {
    return keys_.count(key) != 0;
}

QVariant KeyValueAdapter::valueForKey(const QString &key) const {
    const auto it = keys_.find(key);
    if (it == keys_.end() || !it->second.getter) return {};
    return it->second.getter();
}

bool KeyValueAdapter::setValueForKey(const QVariant &value, const QString &key) {
    const auto it = keys_.find(key);
    // A key added without a setter is read-only and answers false, like an unknown key.
    if (it == keys_.end() || !it->second.setter) return false;
    // Copied: the setter may replace the keys.
    const Setter setter = it->second.setter;
    return setter(value);
}

void KeyValueAdapter::didChangeValueForKey(const QString &key) {
    emit valueDidChange(key);
}

namespace {

BindingObject *findBinding(const QObject *control, const QString &binding) {
    if (!control) return nullptr;
    for (QObject *child : control->children())
        if (child->objectName() == bindingObjectName(binding))
            if (auto *b = qobject_cast<BindingObject *>(child)) return b;
    return nullptr;
}

} // namespace

void bind(QObject *control, const QString &binding, QObject *observable, const QString &keyPath,
          const BindingOptions &options) {
    if (!control || !observable || keyPath.isEmpty()) return;
    // A control holds one binding per name, so binding again replaces the earlier one.
    unbind(control, binding);
    new BindingObject(control, binding, observable, keyPath, options);
}

void unbind(QObject *control, const QString &binding) {
    if (BindingObject *b = findBinding(control, binding)) {
        b->detach();
        // Deletion is deferred because unbind() may be called from one of the binding's own slots.
        // Until then the cleared name hides it from findBinding(), so a new binding of the same
        // name is the one found.
        b->setObjectName({});
        b->deleteLater();
    }
}

std::optional<BindingInfo> infoForBinding(const QObject *control, const QString &binding) {
    if (const BindingObject *b = findBinding(control, binding)) return b->info();
    return std::nullopt;
}

} // namespace ns

#include "Binding.moc"
