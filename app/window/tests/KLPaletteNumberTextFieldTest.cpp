/*
 * Exercises a number field for palettes: clamping, stepping with the arrow keys, units, random
 * entries and the choice of display format. A step follows one of two paths: an unbound field
 * changes its own value and sends its action, while a bound field writes the model and sends none.
 * The fixture wires a field to a target that counts actions, and simulated keys supply both the
 * live modifier state and the event's modifiers. Tables of cases build a new fixture for each row,
 * so no value or count carries over.
 */
#include "window/KLPaletteNumberTextField.h"
#include "foundation/GVUnits.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLFloatFormatter.h"
#include "foundation/KLMeasurementFormatter.h"
#include "ns/Binding.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using E = KLEventAdditions;

// Feeds the live modifier state the field reads.
struct Modifiers {
    E::StateProvider previous;
    quint32 bits = 0;
    // The provider captures this object's address, so the object must not move while installed;
    // the destructor hands the earlier provider back.
    Modifiers() {
        previous = E::setStateProvider([this] { return E::InputState{bits, 0, true}; });
    }
    ~Modifiers() { E::setStateProvider(std::move(previous)); }
};

class Target : public QObject {
    Q_OBJECT
public:
    KLPaletteNumberTextField *field = nullptr;
    int actions = 0;
    QString randomStringDuringAction;
    // Found by name through Qt's meta-object system, hence the invokable mark. It reads the random
    // string while the action is running, which lets a test tell that moment from the state
    // afterwards.
    Q_INVOKABLE void fieldAction(QObject *sender) {
        ++actions;
        if (auto *f = qobject_cast<KLPaletteNumberTextField *>(sender))
            randomStringDuringAction = f->randomString();
    }
};

class Model : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
public:
    double value() const { return value_; }
    // Stores before it signals, so a listener that reads the property gets the new value. It
    // signals even when the value is unchanged.
    void setValue(double value) {
        value_ = value;
        emit valueChanged();
    }
signals:
    void valueChanged();

private:
    double value_ = 0;
};

// The field is declared last and so destroyed first, while its target and the modifier provider
// still exist.
struct Fixture {
    Modifiers modifiers;
    Target target;
    KLPaletteNumberTextField field;
    Fixture() {
        target.field = &field;
        field.setTarget(&target);
        field.setAction("fieldAction:");
    }
    // A key with the modifier bits held (live) and the matching Qt modifiers on the event.
    void key(Qt::Key key, quint32 bits = 0) {
        // The live bits are set just for the click and cleared after it, so a later key without
        // bits counts as unmodified. Of the bits, Shift and Option are also passed on to the
        // event.
        modifiers.bits = bits;
        Qt::KeyboardModifiers qt;
        if (bits & E::ShiftKeyBit) qt |= Qt::ShiftModifier;
        if (bits & E::OptionKeyBit) qt |= Qt::AltModifier;
        QTest::keyClick(&field, key, qt);
        modifiers.bits = 0;
    }
};

} // namespace

TEST(KLPaletteNumberTextField, ValuesAreClampedToTheRangeWhenSetAndRead) {
    KLPaletteNumberTextField field;
    field.setDoubleValue(1e9);
    EXPECT_EQ(field.doubleValue(), 100000);
    EXPECT_EQ(field.stringValue(), "100000.00");
    field.setFloatValue(-1e9f);
    EXPECT_EQ(field.doubleValue(), -100000);

    // A measurement field keeps what it is given but never answers beyond the range.
    field.setFormatter(std::make_shared<KLMeasurementFieldFormatter>());
    field.setDoubleValue(1e9);
    // The stored object keeps 1e9 while the number read from it is limited to 100000, so the two
    // accessors can differ.
    EXPECT_EQ(field.objectValue().toDouble(), 1e9);
    EXPECT_EQ(field.doubleValue(), 100000);
}

TEST(KLPaletteNumberTextField, ArrowKeysStepAndSendTheActionOnce) {
    struct Case {
        const char *name;
        double multiplier;
        Qt::Key key;
        quint32 bits;
        double expected;
    };
    // From 5, a plain arrow moves by 1 times the multiplier and Shift by 10. Option moves by 0.1
    // and ignores the multiplier, so 0.25 still gives 4.9.
    const Case cases[] = {
        {"up", 1, Qt::Key_Up, 0, 6},
        {"shift up", 1, Qt::Key_Up, E::ShiftKeyBit, 15},
        {"down", 1, Qt::Key_Down, 0, 4},
        {"quarter up", 0.25, Qt::Key_Up, 0, 5.25},
        {"quarter down", 0.25, Qt::Key_Down, 0, 4.75},
        {"option up", 1, Qt::Key_Up, E::OptionKeyBit, 5.1f},
        {"option down whatever the multiplier", 0.25, Qt::Key_Down, E::OptionKeyBit, 4.9f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.field.stepSizeMultiplier = c.multiplier;
        f.field.setDoubleValue(5);
        f.key(c.key, c.bits);
        // The Option cases expect float values, and 5.1f is not exactly 5.1 as a double, so the
        // comparison needs a tolerance.
        EXPECT_NEAR(f.field.doubleValue(), c.expected, 1e-5);
        EXPECT_EQ(f.target.actions, 1);
    }
}

TEST(KLPaletteNumberTextField, OptionSwallowsTheParagraphMoveThatFollowsTheStep) {
    Fixture f;
    f.modifiers.bits = E::OptionKeyBit;
    // True means the field has consumed the command; false leaves it to the text editing. The
    // answer depends on the live Option key at the time of the call.
    EXPECT_TRUE(f.field.textView(&f.field, "moveToBeginningOfParagraph:"));
    f.modifiers.bits = 0;
    EXPECT_FALSE(f.field.textView(&f.field, "moveToBeginningOfParagraph:"));
    // Without Option, moveBackward: stays a text command.
    EXPECT_FALSE(f.field.textView(&f.field, "moveBackward:"));
    EXPECT_EQ(f.target.actions, 0);
}

TEST(KLPaletteNumberTextField, ABoundStepWritesTheModelWithinTheRangeAndSendsNoAction) {
    struct Case {
        const char *name;
        bool percentage;
        double minimum;
        double start;
        Qt::Key key;
        double multiplier;
        double expected;
    };
    // For a percentage the stepped number is divided by 100 before it is written: 50 + 1 = 51
    // becomes 0.51. The last two rows would reach -1 and -0.15 and are held at 0.
    const Case cases[] = {
        {"whole step", false, -100000, 7, Qt::Key_Up, 1, 8},
        {"percentage", true, -100000, 50, Qt::Key_Up, 1, 0.51f},
        {"whole step stops at the minimum", false, 0, 0, Qt::Key_Down, 1, 0},
        {"fractional step stops at the minimum", false, 0, 0.1, Qt::Key_Down, 0.25, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Model model;
        model.setValue(c.start);
        f.field.isPercentage = c.percentage;
        f.field.minFloat = c.minimum;
        f.field.stepSizeMultiplier = c.multiplier;
        // From here on the model holds the result, so the checks read the model and not the field.
        ns::bind(&f.field, ns::ValueBinding, &model, "value");
        f.key(c.key);
        EXPECT_NEAR(model.value(), c.expected, 1e-6);
        EXPECT_EQ(f.target.actions, 0);
    }
}

TEST(KLPaletteNumberTextField, AnUnboundStepNeverGoesBelowTheMinimum) {
    for (double multiplier : {1.0, 0.25}) {
        Fixture f;
        f.field.minFloat = 1;
        f.field.stepSizeMultiplier = multiplier;
        f.field.setDoubleValue(1);
        f.key(Qt::Key_Down);
        EXPECT_EQ(f.field.doubleValue(), 1) << multiplier;
        // Reading the number clamps it, which could hide a stored 0 or 0.75; the raw object shows
        // that the step itself stopped at 1.
        EXPECT_EQ(f.field.objectValue().toDouble(), 1) << multiplier;
    }
}

TEST(KLPaletteNumberTextField, MeasurementFieldsStepByOneUnitStepInPixels) {
    struct Case {
        const char *name;
        quint64 unit;
        bool fractional;
        double expected;
    };
    // At 72 dots per inch a quarter inch is 18 pixels. Half a centimetre is 36 / 2.54, about
    // 14.17, cut to 14 unless the field takes fractional pixels; a millimetre is about 2.83.
    const Case cases[] = {
        {"pixels", KLMeasurementFormatter::Pixels, false, 101},
        {"inches: a quarter inch", KLMeasurementFormatter::Inches, false, 118},
        {"centimetres: half a centimetre, truncated", KLMeasurementFormatter::Centimetres, false, 114},
        {"centimetres in a fractional field", KLMeasurementFormatter::Centimetres, true, 100 + 36 / 2.54},
        {"millimetres: one millimetre", KLMeasurementFormatter::Millimetres, true, 100 + 72 / 25.4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto units = KLMeasurementFormatter::formatterWithFormat(c.unit);
        units->setDpi(72);
        auto formatter = std::make_shared<KLMeasurementFieldFormatter>();
        formatter->usesFractionalPixels = c.fractional;
        formatter->setMeasurementFormatter(units);
        f.field.setFormatter(formatter);
        f.field.setDoubleValue(100);
        f.key(Qt::Key_Up);
        EXPECT_NEAR(f.field.doubleValue(), c.expected, 1e-4);
    }
}

TEST(KLPaletteNumberTextField, AnREntryIsKeptForTheActionAndClearedByTheNextCommand) {
    Fixture f;
    f.field.show();
    f.field.setFocus();
    // The field is shown, focused and made active before editing starts, so that the typed keys
    // reach it; selecting all lets them replace the old text.
    QApplication::setActiveWindow(&f.field);
    f.field.beginEditing();
    f.field.selectAll();
    QTest::keyClicks(&f.field, "r 2 8");
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.target.actions, 1);
    EXPECT_EQ(f.target.randomStringDuringAction, "r 2 8");
    EXPECT_EQ(f.field.randomString(), "r 2 8");
    // The entry outlives the action and is dropped by the next editing command, so code that needs
    // it must read it before then.
    f.field.doCommandBySelector("moveLeft:");
    EXPECT_TRUE(f.field.randomString().isEmpty());
}

TEST(KLPaletteNumberTextField, AChangeOfRulerUnitsEndsTheEditInProgress) {
    KLPaletteNumberTextField field;
    field.setDoubleValue(3);
    field.beginEditing();
    field.setText("12");
    // Confirms that an edit is open; otherwise the check after the notice would pass without
    // proving anything.
    ASSERT_TRUE(field.currentEditor());
    ns::NotificationCenter::defaultCenter().postNotificationName(
        GVCanvasBorderRulerUnitsWillChangeNotification);
    EXPECT_FALSE(field.currentEditor());
    // The edit is committed, not abandoned: the typed 12 replaces the 3.
    EXPECT_EQ(field.doubleValue(), 12);
}

TEST(KLPaletteNumberTextField, StringFormatFollowsTheFloatFormatter) {
    KLPaletteNumberTextField field;
    EXPECT_EQ(field.stringFormat(), "%5.2f");
    auto floats = std::make_shared<KLFloatFormatter>();
    floats->numberOfDecimalPlaces = 3;
    field.setFormatter(floats);
    EXPECT_EQ(field.stringFormat(), "%5.3f");
    // The formatter is changed after it was installed, and the field's answer changes with it.
    // Zero places gives the default of two, not "%5.0f".
    floats->numberOfDecimalPlaces = 0;
    EXPECT_EQ(field.stringFormat(), "%5.2f");
    // An explicit format takes precedence over the formatter that is still installed.
    field.setKlFormat("%.0f%%");
    EXPECT_EQ(field.stringFormat(), "%.0f%%");
    // A format that would read a missing argument falls back to the plain one.
    field.setFormatter(nullptr);
    field.setKlFormat("%s");
    field.setDoubleValue(2.5);
    // The plain format pads to five characters, so 2.5 gets a leading space.
    EXPECT_EQ(field.stringValue(), " 2.50");
}

#include "KLPaletteNumberTextFieldTest.moc"
