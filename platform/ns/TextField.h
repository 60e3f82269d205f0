#pragma once

#include "ns/Control.h"
#include "ns/Formatter.h"

#include <QLineEdit>
#include <QRectF>
#include <QVariant>
#include <memory>

namespace ns {

class TextField;

// What a text field asks its delegate while it is edited. The defaults answer as a delegate that
// implements neither question.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // A command of the field editor; true when the delegate handled it (the field then does nothing).
    virtual bool control(TextField *control, QLineEdit *textView, const QString &doCommandBySelector);
    // Whether editing may end; false keeps the field editing.
    virtual bool control(TextField *control, QLineEdit *textShouldEndEditing);
};

// The drawing object of a text field: where its text is drawn and where its field editor is placed,
// in the field's Qt coordinates. The field owns its cell; a field with a cell draws its text from the
// top of the cell's drawing rectangle.
class TextFieldCell {
public:
    virtual ~TextFieldCell() = default;
    TextField *controlView() const { return field_; }
    // The rectangle the text is drawn in: the bounds themselves.
    virtual QRectF drawingRectForBounds(const QRectF &bounds) const { return bounds; }
    // The natural size of the cell's text (one line of the field's font) within the bounds.
    virtual QSizeF cellSizeForBounds(const QRectF &bounds) const;
    // The rectangle the field editor is placed in when editing (or selecting) starts in the frame.
    virtual QRectF editWithFrame(const QRectF &frame) { return drawingRectForBounds(frame); }
    virtual QRectF selectWithFrame(const QRectF &frame) { return editWithFrame(frame); }

private:
    friend class TextField;
    TextField *field_ = nullptr;
};

// The platform's text field over QLineEdit. It holds an object value and shows it through its
// formatter (ns::formatter of the field): the display string while not editing, the editing string
// once editing starts (when it takes the keyboard focus). Return, Tab and the loss of focus read the
// typed text back through the formatter; a refused text keeps the field editing and beeps. Ending
// an edit with Return, or with a changed text, sends the action to the target.
//
// Keys are turned into the platform's command names (moveUp:, moveDown:, moveUpAndModifySelection:,
// moveDownAndModifySelection:, moveBackward: and moveToBeginningOfParagraph: for Alt-Up, moveForward:
// and moveToEndOfParagraph: for Alt-Down, moveToBeginningOfParagraph: / moveToEndOfParagraph: for
// Home / End, insertNewline:, insertNewlineIgnoringFieldEditor: for Alt-Return, insertTab:,
// insertBacktab:, cancelOperation: for Escape). Each command goes to the field's own hook textView(),
// which by default asks the delegate, and is performed only when neither handled it. The field is
// its own field editor. Main thread.
class TextField : public QLineEdit, public TargetAction {
    Q_OBJECT
public:
    explicit TextField(QWidget *parent = nullptr);
    ~TextField() override;

    // The value; a text set directly on the line edit (setText) is read back through the formatter.
    QVariant objectValue() const;
    void setObjectValue(const QVariant &value);
    QString stringValue() const { return text(); }
    // Through the formatter when there is one (a refused text is kept as the text itself).
    void setStringValue(const QString &string);
    // The value as a number: numbers as they are, texts read as their leading number (0 when none).
    virtual double doubleValue() const;
    virtual float floatValue() const { return float(doubleValue()); }
    qint64 integerValue() const;
    int intValue() const { return int(integerValue()); }
    virtual void setDoubleValue(double value);
    virtual void setFloatValue(float value);
    virtual void setIntegerValue(qint64 value);
    void setIntValue(int value) { setIntegerValue(value); }

    TextFieldCell *cell() const { return cell_.get(); }
    void setCell(std::unique_ptr<TextFieldCell> cell);
    // The rectangle the text is currently laid out in (the cell's drawing or editing rectangle; the
    // contents rectangle without a cell).
    QRectF textRect() const;

    std::shared_ptr<Formatter> formatter() const { return ns::formatter(this); }
    // Redisplays the value through the new formatter.
    void setFormatter(std::shared_ptr<Formatter> formatter);

    bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable);
    bool isBezeled() const { return hasFrame(); }
    void setBezeled(bool bezeled) { setFrame(bezeled); }
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    QString placeholderString() const { return placeholderText(); }
    void setPlaceholderString(const QString &string) { setPlaceholderText(string); }
    QColor textColor() const;
    void setTextColor(const QColor &color);

    TextFieldDelegate *delegate() const { return delegate_; }
    void setDelegate(TextFieldDelegate *delegate) { delegate_ = delegate; }

    // The field editor while the field is being edited (the field itself), else null.
    QLineEdit *currentEditor() { return editing_ ? this : nullptr; }
    bool isEditing() const { return editing_; }
    // Starts editing: the text becomes the formatter's editing string.
    void beginEditing();
    // Ends editing as Return would, without sending the action: false when the text was refused (the
    // field keeps editing). True when the field was not being edited.
    bool validateAndEndEditing();
    // Ends editing and restores the shown value; the typed text is dropped.
    void abortEditing();

    // Offers the command to textView() and performs it when that did not handle it.
    void doCommandBySelector(const QString &command);
    // The field editor's command hook: true when handled. Asks the delegate unless overridden.
    virtual bool textView(QLineEdit *textView, const QString &doCommandBySelector);
    // The command names of a key press (none for keys that are typed).
    static QStringList commandsForKeyEvent(const QKeyEvent *event);

    // Sends the action to the target with the field as argument.
    bool sendAction() { return TargetAction::sendAction(action(), target(), this); }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Performs a command the hooks did not handle.
    virtual void performCommand(const QString &command);

private:
    enum class EndReason { Return, Tab, Other };
    bool endEditing(EndReason reason);
    void showValue();
    bool readText(QVariant *value) const;

    QVariant value_;
    QString shownText_;
    QString textAtBegin_;
    bool editing_ = false;
    bool selectable_ = true;
    bool drawsBackground_ = true;
    TextFieldDelegate *delegate_ = nullptr;
    std::unique_ptr<TextFieldCell> cell_;
    QRectF textRect_;
    void layOutText();
};

} // namespace ns
