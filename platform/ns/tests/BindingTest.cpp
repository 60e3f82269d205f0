/*
 * Checks that a bound widget property follows a model value along a key path and, where the widget
 * can be edited, writes it back. Canvas and Controller form the two-step path canvas.scale, and
 * their notify signals announce both a new value and a replaced object. The second test binds
 * through a user defaults controller instead and runs pending events before it expects a change to
 * show. The last one covers the text shown for nil and the moment at which a text field writes.
 */
#include "ns/Binding.h"
#include "ns/UserDefaults.h"
#include "ns/ValueTransformer.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Canvas : public QObject {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)
public:
    double scale() const { return scale_; }
    void setScale(double s) {
        // Setting the value already held emits nothing, so a change that comes back from a bound
        // widget stops here.
        if (s == scale_) return;
        scale_ = s;
        emit scaleChanged();
    }
signals:
    void scaleChanged();

private:
    double scale_ = 1;
};

class Controller : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *canvas READ canvas WRITE setCanvas NOTIFY canvasChanged)
public:
    QObject *canvas() const { return canvas_; }
    // Emits on every call, even for the same pointer. The object is not owned, and null is a valid
    // value that leaves the path without an end.
    void setCanvas(QObject *c) {
        canvas_ = c;
        emit canvasChanged();
    }
signals:
    void canvasChanged();

private:
    QObject *canvas_ = nullptr;
};

class Percent : public ns::ValueTransformer {
public:
    // The model holds a fraction and the slider a percentage: 2.5 shows as 250, and 75 is written
    // back as 0.75.
    QVariant transformedValue(const QVariant &v) const override { return v.toDouble() * 100; }
    QVariant reverseTransformedValue(const QVariant &v) const override { return v.toDouble() / 100; }
};

void settle() {
    QCoreApplication::processEvents();
}

} // namespace

TEST(Binding, SliderFollowsTheModelThroughANamedTransformerAndWritesItBack) {
    ns::ValueTransformer::setValueTransformer(std::make_shared<Percent>(), "TestPercent");
    Canvas canvas;
    Controller controller;
    controller.setCanvas(&canvas);
    QSlider slider;
    // The range must be set before binding: a QSlider ends at 99 by default and would clamp the
    // first value, 1 * 100.
    slider.setRange(0, 1000);
    ns::BindingOptions options;
    options.valueTransformerName = "TestPercent";
    options.conditionallySetsEnabled = true;
    ns::bind(&slider, ns::ValueBinding, &controller, "canvas.scale", options);
    EXPECT_EQ(slider.value(), 100);

    canvas.setScale(2.5);
    EXPECT_EQ(slider.value(), 250);
    slider.setValue(75);
    EXPECT_DOUBLE_EQ(canvas.scale(), 0.75);

    // A replaced object along the path is followed.
    Canvas other;
    other.setScale(4);
    controller.setCanvas(&other);
    EXPECT_EQ(slider.value(), 400);
    EXPECT_TRUE(slider.isEnabled());

    // No object at the end of the path: disabled until there is one again.
    controller.setCanvas(nullptr);
    EXPECT_FALSE(slider.isEnabled());
    controller.setCanvas(&canvas);
    EXPECT_TRUE(slider.isEnabled());

    const auto info = ns::infoForBinding(&slider, ns::ValueBinding);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->observedObject, &controller);
    EXPECT_EQ(info->observedKeyPath, "canvas.scale");
    // Writes through the path reported by the binding instead of the setter; the slider still
    // follows, to 1.5 * 100.
    EXPECT_TRUE(ns::setValueForKeyPath(info->observedObject, info->observedKeyPath, 1.5));
    EXPECT_DOUBLE_EQ(canvas.scale(), 1.5);
    EXPECT_EQ(slider.value(), 150);

    ns::unbind(&slider, ns::ValueBinding);
    settle();
    EXPECT_FALSE(ns::infoForBinding(&slider, ns::ValueBinding));
    // After unbinding neither side reaches the other: the slider keeps 150 and the model keeps 3.
    canvas.setScale(3);
    EXPECT_EQ(slider.value(), 150);
    slider.setValue(10);
    EXPECT_DOUBLE_EQ(canvas.scale(), 3);
}

TEST(Binding, ValuesKeyPathFollowsTheUserDefaults) {
    QTemporaryDir dir;
    ns::UserDefaults defaults(dir.filePath("d.ini"));
    // A registered default is enough for the binding to show 12, with nothing stored under the
    // key.
    defaults.registerDefaults({{"brush.size", 12}});
    ns::UserDefaultsController controller(defaults);
    QSlider slider;
    slider.setRange(0, 500);
    QLineEdit field;
    ns::bind(&slider, ns::ValueBinding, &controller, "values.brush.size");
    ns::BindingOptions enabledOptions;
    enabledOptions.valueTransformerName = ns::IsNotNilTransformerName;
    // The key has no value yet, so the transformer yields false and the field is disabled until
    // "x" is stored.
    ns::bind(&field, ns::EnabledBinding, &controller, "values.maybe", enabledOptions);
    EXPECT_EQ(slider.value(), 12);
    EXPECT_FALSE(field.isEnabled());

    defaults.setInteger(40, "brush.size");
    settle();
    EXPECT_EQ(slider.value(), 40);
    slider.setValue(55);
    EXPECT_EQ(defaults.integerForKey("brush.size"), 55);
    defaults.setObject("x", "maybe");
    settle();
    EXPECT_TRUE(field.isEnabled());

    ns::unbind(&slider, ns::ValueBinding);
    defaults.setInteger(7, "brush.size");
    settle();
    // 55 is what the slider itself wrote before the unbinding; the later 7 does not arrive.
    EXPECT_EQ(slider.value(), 55);
}

TEST(Binding, TextFieldShowsAPlaceholderForNilAndWritesWhenEditingEnds) {
    Canvas canvas;
    Controller controller;
    QLineEdit field;
    ns::BindingOptions options;
    options.nullPlaceholder = QStringLiteral("none");
    // The controller has no canvas yet, so the path gives nil and the placeholder stands in for a
    // number.
    ns::bind(&field, ns::ValueBinding, &controller, "canvas.scale", options);
    EXPECT_EQ(field.text(), "none");
    controller.setCanvas(&canvas);
    EXPECT_EQ(field.text(), "1");
    field.setText("2.5");
    EXPECT_DOUBLE_EQ(canvas.scale(), 1);
    // setText() does not emit editingFinished, so the model still holds 1 until the signal is
    // emitted by hand.
    emit field.editingFinished();
    EXPECT_DOUBLE_EQ(canvas.scale(), 2.5);
}

#include "BindingTest.moc"
