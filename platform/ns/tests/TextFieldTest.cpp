/*
 * Drives the text field, button, slider and stepper with simulated keys and clicks, and counts the
 * actions that reach a shared kind of receiver. For the field, a key first becomes a command
 * offered to the delegate; if it is not handled there, the field acts on it, and Return then reads
 * the text through the formatter before anything is sent. The counts run on through a test, so
 * each expected number includes the actions sent earlier in it.
 */
#include "ns/TextField.h"
#include "ns/Button.h"
#include "ns/Slider.h"
#include "ns/Stepper.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class Receiver : public QObject {
    Q_OBJECT
public:
    int actions = 0;
    QObject *lastSender = nullptr;
    // The controls find this method by the name in `setAction("act:")`, so it has to stay
    // invokable and keep its one sender argument.
    Q_INVOKABLE void act(QObject *sender) {
        ++actions;
        lastSender = sender;
    }
};

// Records every command the field offers, and handles the ones it is told to.
struct RecordingDelegate : ns::TextFieldDelegate {
    QStringList offered;
    QStringList handles;
    bool mayEnd = true;
    // Each command is noted before the answer is given, so `offered` also holds the handled ones.
    // True tells the field to leave the command alone.
    bool control(ns::TextField *, QLineEdit *, const QString &command) override {
        offered << command;
        return handles.contains(command);
    }
    // This overload is asked whether an edit may end; false keeps the field editing.
    bool control(ns::TextField *, QLineEdit *) override { return mayEnd; }
};

// Shows the value in brackets and edits it bare; refuses anything that is not a whole number.
struct BracketFormatter : ns::Formatter {
    QString stringForObjectValue(const QVariant &value) const override {
        return QStringLiteral("[%1]").arg(value.toLongLong());
    }
    QString editingStringForObjectValue(const QVariant &value) const override {
        return QString::number(value.toLongLong());
    }
    // Writes `value` only when the whole string is a number, so a refused text leaves the caller's
    // value as it was. "12" gives 12, while "x", an empty string and even the shown form "[7]" are
    // refused, which is why editing needs the bare form.
    bool getObjectValue(QVariant *value, const QString &string, QString *) const override {
        bool ok = false;
        const qint64 number = string.toLongLong(&ok);
        if (ok) *value = number;
        return ok;
    }
};

} // namespace

TEST(TextField, KeysBecomeCommandNames) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The commands in the order they are offered. Option with an arrow gives two, and a plain
        // letter gives none because it is text.
        QStringList commands;
    };
    const Case cases[] = {
        {Qt::Key_Up, {}, {"moveUp:"}},
        {Qt::Key_Down, {}, {"moveDown:"}},
        {Qt::Key_Up, Qt::ShiftModifier, {"moveUpAndModifySelection:"}},
        {Qt::Key_Down, Qt::ShiftModifier, {"moveDownAndModifySelection:"}},
        {Qt::Key_Up, Qt::AltModifier, {"moveBackward:", "moveToBeginningOfParagraph:"}},
        {Qt::Key_Down, Qt::AltModifier, {"moveForward:", "moveToEndOfParagraph:"}},
        {Qt::Key_Return, {}, {"insertNewline:"}},
        {Qt::Key_Return, Qt::AltModifier, {"insertNewlineIgnoringFieldEditor:"}},
        {Qt::Key_Tab, {}, {"insertTab:"}},
        {Qt::Key_Backtab, Qt::ShiftModifier, {"insertBacktab:"}},
        {Qt::Key_Escape, {}, {"cancelOperation:"}},
        {Qt::Key_A, {}, {}},
    };
    // A new field and delegate for each row keep typed text and earlier commands out of the next
    // comparison. `handles` stays empty, so no command is stopped by the delegate.
    for (const Case &c : cases) {
        ns::TextField field;
        RecordingDelegate delegate;
        field.setDelegate(&delegate);
        QTest::keyClick(&field, c.key, c.modifiers);
        EXPECT_EQ(delegate.offered, c.commands) << int(c.key);
    }
}

TEST(TextField, ADelegateThatHandlesACommandStopsIt) {
    ns::TextField field;
    Receiver receiver;
    RecordingDelegate delegate;
    delegate.handles = {"insertNewline:"};
    field.setDelegate(&delegate);
    field.setTarget(&receiver);
    field.setAction("act:");
    field.beginEditing();
    QTest::keyClick(&field, Qt::Key_Return);
    // The handled Return neither sends the action nor ends the edit.
    EXPECT_EQ(receiver.actions, 0);
    EXPECT_TRUE(field.isEditing());
    // With nothing left to handle, the same key reaches the field's own Return, which shows that
    // only the delegate's answer held it back.
    delegate.handles.clear();
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(receiver.actions, 1);
    EXPECT_EQ(receiver.lastSender, &field);
}

TEST(TextField, TheFormatterGivesTheShownAndTheEditedTextAndReadsTheTypedOne) {
    ns::TextField field;
    Receiver receiver;
    field.setTarget(&receiver);
    field.setAction("act:");
    field.setFormatter(std::make_shared<BracketFormatter>());
    // The value 7 is shown through `stringForObjectValue` as "[7]"; beginning an edit swaps that
    // for the editing string "7".
    field.setObjectValue(qint64(7));
    EXPECT_EQ(field.text(), "[7]");
    field.beginEditing();
    EXPECT_EQ(field.text(), "7");

    // A refused text keeps the field editing with that text, and sends nothing.
    field.setText("x");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_TRUE(field.isEditing());
    EXPECT_EQ(field.text(), "x");
    EXPECT_EQ(receiver.actions, 0);

    field.setText("12");
    // Return parses "12", stores the number and shows it again as "[12]". The count is 1 because
    // the refused "x" sent nothing.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_FALSE(field.isEditing());
    EXPECT_EQ(field.text(), "[12]");
    EXPECT_EQ(field.objectValue().toLongLong(), 12);
    EXPECT_EQ(receiver.actions, 1);

    // Escape drops the typed text.
    field.beginEditing();
    field.setText("99");
    // The shown text is made again from the stored 12, so the typed 99 leaves no trace.
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(field.text(), "[12]");

    // The delegate may keep the edit open.
    RecordingDelegate delegate;
    delegate.mayEnd = false;
    field.setDelegate(&delegate);
    field.beginEditing();
    // The text is the valid "12" here, so the formatter would accept it; the delegate's `mayEnd`
    // alone makes this fail.
    EXPECT_FALSE(field.validateAndEndEditing());
    EXPECT_TRUE(field.isEditing());
}

TEST(Button, TypesStatesAndWhenTheActionIsSent) {
    Receiver receiver;
    ns::Button button;
    // `QTest::mouseClick` without a position hits the widget's centre, so the button gets a
    // definite size first.
    button.resize(40, 20);
    button.setTarget(&receiver);
    button.setAction("act:");
    button.setButtonType(ns::Button::ButtonType::Toggle);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.state(), ns::Button::OnState);
    EXPECT_EQ(receiver.actions, 1);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.state(), ns::Button::OffState);

    // This type does not keep its state after the click, but it still sends: two toggling clicks
    // and this one make 3.
    button.setButtonType(ns::Button::ButtonType::MomentaryChange);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.state(), ns::Button::OffState);
    EXPECT_EQ(receiver.actions, 3);

    // On mouse-down the press alone sends.
    button.setSendActionOn(ns::Button::LeftMouseDownMask);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(receiver.actions, 4);
    QTest::mouseRelease(&button, Qt::LeftButton);
    // The release adds nothing to the 4 reached on the press, so a full click sends once and not
    // twice.
    EXPECT_EQ(receiver.actions, 4);
}

TEST(Slider, DoubleValuesTicksAndContinuousSending) {
    Receiver receiver;
    ns::Slider slider;
    slider.resize(120, 20);
    slider.setTarget(&receiver);
    slider.setAction("act:");
    slider.setMinValue(0);
    slider.setMaxValue(10);
    slider.setDoubleValue(37);
    // 37 lies beyond the maximum and is held at 10.
    EXPECT_EQ(slider.doubleValue(), 10);
    slider.setDoubleValue(3.7);
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 3.7);
    // Setting a value in code sends no action; only the key presses below do.
    EXPECT_EQ(receiver.actions, 0);

    slider.setNumberOfTickMarks(11);
    // Eleven ticks over 0 to 10 stand 1 apart, so 3.7 is 0.3 from 4 and 0.7 from 3.
    EXPECT_DOUBLE_EQ(slider.closestTickMarkValueToValue(3.7), 4);
    slider.setAllowsTickMarkValuesOnly(true);
    slider.setContinuous(true);
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_Right);
    // From 3.7 the key moves to the next tick, 4, and not a full spacing on to 4.7 or 5.
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 4);
    EXPECT_EQ(receiver.actions, 1);

    slider.setAltIncrementValue(2);
    QTest::keyClick(&slider, Qt::Key_Right, Qt::AltModifier);
    // With Option held the step is the alternate increment: 4 + 2 = 6, again a tick value.
    EXPECT_DOUBLE_EQ(slider.doubleValue(), 6);
    EXPECT_EQ(receiver.actions, 2);
}

TEST(Stepper, StepsWithinTheRangeOrWraps) {
    Receiver receiver;
    ns::Stepper stepper;
    stepper.resize(13, 22);
    stepper.setTarget(&receiver);
    stepper.setAction("act:");
    stepper.setMaxValue(2);
    // Without repeating, a click counts as one step however long the press lasts.
    stepper.setAutorepeat(false);
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, QPoint(6, 3));
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, QPoint(6, 3));
    // The first two clicks in the upper half reach the maximum of 2. This third one cannot raise
    // the value, yet it still sends, hence 3 actions.
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, QPoint(6, 3));
    EXPECT_EQ(stepper.doubleValue(), 2);
    EXPECT_EQ(receiver.actions, 3);
    stepper.setValueWraps(true);
    stepper.step(1);
    // One step up from the maximum wraps to the minimum, 0. The click below, at y 18 of 22, lies
    // in the lower half and steps down from 0, which wraps back to 2.
    EXPECT_EQ(stepper.doubleValue(), 0);
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, QPoint(6, 18));
    EXPECT_EQ(stepper.doubleValue(), 2);
}

#include "TextFieldTest.moc"
