/*
 * Shows how KeyValueAdapter makes a plain C++ struct reachable by key paths and bindings. Reads
 * and writes pass through closures over the model, and a notification posted by the model tells
 * the adapter that a key has changed, which moves bound controls. The closures and the observation
 * refer to the model by address, so each test declares the model before the adapter's owner and it
 * is destroyed after it.
 */
#include "ns/Binding.h"
#include "ns/NotificationCenter.h"
#include "ns/ValueTransformer.h"

#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

const QString CountDidChange = QStringLiteral("KeyValueAdapterTestCountDidChange");

// A model that is not a QObject: a count with a setter that clamps and reports its changes.
struct Model {
    int count = 3;
    int writes = 0;
    // The value is stored before the notification goes out, so observers read the clamped count.
    // Passing this as sender lets an observer follow one model among several.
    void setCount(int value) {
        ++writes;
        count = std::clamp(value, 0, 50);
        ns::NotificationCenter::defaultCenter().postNotificationName(CountDidChange, this);
    }
};

// Holds the adapter under the property "model", as a controller does.
class Holder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *model READ model CONSTANT)
public:
    // The holder is the QObject parent and deletes the adapter. The property can be CONSTANT
    // because the pointer stays the same while the keys behind it change.
    ns::KeyValueAdapter *adapter = new ns::KeyValueAdapter(this);
    QObject *model() const { return adapter; }
};

void offerCount(ns::KeyValueAdapter *adapter, Model &model, bool writable = true) {
    ns::KeyValueAdapter::Setter setter;
    // An empty setter is what makes the key read-only.
    if (writable)
        setter = [&model](const QVariant &value) {
            model.setCount(value.toInt());
            return true;
        };
    adapter->addKey(
        QStringLiteral("count"), [&model] { return QVariant(model.count); }, setter);
    adapter->observeNotificationForKey(QStringLiteral("count"), CountDidChange, &model);
}

// Doubles forwards, halves backwards.
class Doubling : public ns::ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override { return value.toInt() * 2; }
    QVariant reverseTransformedValue(const QVariant &value) const override { return value.toInt() / 2; }
    bool allowsReverseTransformation() const override { return true; }
};

} // namespace

TEST(KeyValueAdapter, KeyPathsReachTheModelThroughTheAdapter) {
    Model model;
    Holder holder;
    offerCount(holder.adapter, model);
    EXPECT_EQ(ns::valueForKeyPath(&holder, "model.count"), QVariant(3));
    EXPECT_TRUE(ns::setValueForKeyPath(&holder, "model.count", 7));
    EXPECT_EQ(model.count, 7);
    // Starts out true, so the failed lookup has to clear it.
    bool reached = true;
    EXPECT_FALSE(ns::valueForKeyPath(&holder, "model.missing", &reached).isValid());
    EXPECT_FALSE(reached);
    EXPECT_FALSE(ns::setValueForKeyPath(&holder, "model.missing", 1));
}

TEST(KeyValueAdapter, BindingsFollowTheModelBothWays) {
    Model model;
    Holder holder;
    offerCount(holder.adapter, model);
    ns::ValueTransformer::setValueTransformer(std::make_shared<Doubling>(), "KeyValueAdapterTestDoubling");
    QSpinBox box;
    box.setRange(0, 1000);
    ns::BindingOptions options;
    options.valueTransformerName = QStringLiteral("KeyValueAdapterTestDoubling");
    options.conditionallySetsEnabled = true;
    ns::bind(&box, ns::ValueBinding, &holder, QStringLiteral("model.count"), options);
    // The transformer doubles the model's 3.
    EXPECT_EQ(box.value(), 6);
    EXPECT_TRUE(box.isEnabled());

    // The model's report moves the control; the control's change goes through the setter once, and the
    // clamped value comes back.
    model.setCount(10);
    EXPECT_EQ(box.value(), 20);
    model.writes = 0;
    // 400 is halved to 200, clamped to 50 and shown again as 100. A single write shows that the
    // returning value did not start another round.
    box.setValue(400);
    EXPECT_EQ(model.writes, 1);
    EXPECT_EQ(model.count, 50);
    EXPECT_EQ(box.value(), 100);

    // Without the key the control is disabled; unbound, nothing follows any more.
    holder.adapter->removeAllKeys();
    // With conditionallySetsEnabled, a key path that cannot be reached disables the control;
    // adding the key again brings the binding back without a new bind.
    EXPECT_FALSE(box.isEnabled());
    offerCount(holder.adapter, model);
    EXPECT_TRUE(box.isEnabled());
    EXPECT_EQ(box.value(), 100);
    ns::unbind(&box, ns::ValueBinding);
    model.setCount(1);
    // Still bound, the box would now show 2.
    EXPECT_EQ(box.value(), 100);
}

TEST(KeyValueAdapter, ReadOnlyKeysRefuseWrites) {
    Model model;
    ns::KeyValueAdapter adapter;
    offerCount(&adapter, model, false);
    EXPECT_FALSE(adapter.setValueForKey(9, QStringLiteral("count")));
    EXPECT_EQ(model.count, 3);
    EXPECT_FALSE(adapter.setValueForKey(9, QStringLiteral("other")));
    EXPECT_FALSE(adapter.valueForKey(QStringLiteral("other")).isValid());
}

#include "KeyValueAdapterTest.moc"
