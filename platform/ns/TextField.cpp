/*
 * Keeps an object value beside the text of a line edit and converts between the two through the
 * formatter. value_ holds the value and shownText_ the text last written for it; when text()
 * differs from shownText_, the text was typed or set since, and objectValue() reads it back.
 * Editing starts with the focus or a typed key and finishes in endEditing(), which can be refused,
 * or in abortEditing(), which shows value_ again. Keys become command names that are offered to
 * textView() before performCommand() acts on them. With a cell, layOutText() turns the cell's
 * rectangle into margins and runs again whenever editing starts or stops.
 */
#include "ns/TextField.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace ns {

// False means not handled, so the field performs the command itself.
bool TextFieldDelegate::control(TextField *, QLineEdit *, const QString &) {
    return false;
}
bool TextFieldDelegate::control(TextField *, QLineEdit *) {
    return true;
}

namespace {

// The leading number of a text in the C locale, as the platform's doubleValue of a string reads it.
double leadingNumber(const QString &text) {
    // Text after the number is ignored: "12.5 pt" gives 12.5, "-.5" gives -0.5 and "abc" gives 0.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const auto match = number.match(text);
    if (!match.hasMatch()) return 0;
    return QLocale::c().toDouble(match.captured(1));
}

} // namespace

QSizeF TextFieldCell::cellSizeForBounds(const QRectF &bounds) const {
    if (!field_) return bounds.size();
    const QFontMetricsF metrics(field_->font());
    // The width is cut to the bounds, but the height stays one full line even when the bounds are
    // lower.
    return QSizeF(std::min(bounds.width(), metrics.horizontalAdvance(field_->text())), metrics.height());
}

TextField::TextField(QWidget *parent) : QLineEdit(parent) {}

void TextField::setCell(std::unique_ptr<TextFieldCell> cell) {
    cell_ = std::move(cell);
    // The back pointer is set before the layout, because layOutText() calls the cell, which may
    // use controlView().
    if (cell_) cell_->field_ = this;
    layOutText();
}

QRectF TextField::textRect() const {
    return cell_ ? textRect_ : QRectF(rect());
}

void TextField::layOutText() {
    if (!cell_) return;
    textRect_ = editing_ ? cell_->editWithFrame(rect()) : cell_->drawingRectForBounds(rect());
    // The line edit draws its text from the top of the rectangle left after these margins.
    const QRectF r = textRect_;
    // Keeps the horizontal alignment and replaces the vertical one, so that the top margin alone
    // decides where the line sits.
    setAlignment((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    // In a field 30 high, a rectangle from 4 to 24 gives a top margin of 4 and a bottom margin of
    // 6. A rectangle reaching below the field gives a bottom margin of 0.
    setTextMargins(0, int(std::lround(r.top())), 0, std::max(0, int(std::lround(height() - r.bottom()))));
}

void TextField::resizeEvent(QResizeEvent *event) {
    QLineEdit::resizeEvent(event);
    layOutText();
}

TextField::~TextField() = default;

// Without a formatter any text is accepted, so false can come from the formatter alone.
bool TextField::readText(QVariant *value) const {
    const QString text = this->text();
    if (const auto format = formatter()) return format->getObjectValue(value, text, nullptr);
    *value = text;
    return true;
}

QVariant TextField::objectValue() const {
    // Unchanged text returns the stored value rather than a parsed one, so precision lost in
    // display is kept: 1.234 shown as "1.23" stays 1.234.
    if (text() == shownText_) return value_;
    QVariant value;
    if (readText(&value)) return value;
    // A text the formatter refuses leaves the stored value as the answer.
    return value_;
}

void TextField::setObjectValue(const QVariant &value) {
    value_ = value;
    showValue();
}

void TextField::showValue() {
    QString text;
    if (value_.isValid() && !value_.isNull()) {
        if (const auto format = formatter())
            text =
                editing_ ? format->editingStringForObjectValue(value_) : format->stringForObjectValue(value_);
        else
            text = value_.typeId() == QMetaType::QString ? value_.toString() : describeValue(value_);
    }
    // Recorded before setText(), whose change signal may lead a listener to objectValue(), where
    // this text is compared.
    shownText_ = text;
    // Setting an equal text would still reset the cursor, the selection and the undo history.
    if (this->text() != text) setText(text);
    // A value set during editing becomes the new baseline, so endEditing() does not take it for a
    // change by the user.
    if (editing_) textAtBegin_ = text;
}

void TextField::setStringValue(const QString &string) {
    if (const auto format = formatter()) {
        QVariant value;
        if (format->getObjectValue(&value, string, nullptr)) {
            setObjectValue(value);
            return;
        }
    }
    // Reached without a formatter or after its refusal. Value and shown text are the same string,
    // so objectValue() returns it without asking the formatter again.
    value_ = string;
    shownText_ = string;
    if (text() != string) setText(string);
}

double TextField::doubleValue() const {
    const QVariant value = objectValue();
    if (isNumber(value)) return value.toDouble();
    return leadingNumber(value.toString());
}

qint64 TextField::integerValue() const {
    return saturatingInteger(doubleValue());
}

void TextField::setDoubleValue(double value) {
    setObjectValue(value);
}
void TextField::setFloatValue(float value) {
    setObjectValue(double(value));
}
void TextField::setIntegerValue(qint64 value) {
    setObjectValue(value);
}

void TextField::setFormatter(std::shared_ptr<Formatter> formatter) {
    // Read while the old formatter is still in place, since pending text was written in its
    // format.
    const QVariant value = objectValue();
    ns::setFormatter(this, std::move(formatter));
    value_ = value;
    showValue();
}

void TextField::setEditable(bool editable) {
    // The read-only state is set first because setSelectable() looks at isEditable(). Turning
    // editing off leaves the field selectable.
    setReadOnly(!editable);
    setSelectable(selectable_ || editable);
}

void TextField::setSelectable(bool selectable) {
    // An editable field stays selectable, so passing false has an effect only on a read-only one.
    selectable_ = selectable || isEditable();
    // A field that is neither editable nor selectable is a label: it takes no focus and passes presses
    // on to its parent.
    setFocusPolicy(selectable_ ? Qt::StrongFocus : Qt::NoFocus);
}

void TextField::setDrawsBackground(bool draws) {
    drawsBackground_ = draws;
    QPalette p = palette();
    if (draws) {
        // Takes the application's brush again, which undoes the transparent one set below.
        p.setBrush(QPalette::Base, QApplication::palette(this).brush(QPalette::Base));
    } else {
        p.setBrush(QPalette::Base, Qt::transparent);
    }
    setPalette(p);
}

QColor TextField::textColor() const {
    return palette().color(QPalette::Text);
}

void TextField::setTextColor(const QColor &color) {
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::Disabled, QPalette::Text, color);
    setPalette(p);
}

void TextField::beginEditing() {
    if (editing_ || !isEditable()) return;
    // Read before showValue() replaces the text, so that a text placed with setText() is taken
    // over as the value.
    const QVariant value = objectValue();
    // Set before showValue(), which then picks the editing string and records it as the baseline.
    editing_ = true;
    value_ = value;
    showValue();
    layOutText();
}

bool TextField::validateAndEndEditing() {
    // Other as the reason keeps the action from being sent even when the text changed;
    // editingFinished is still emitted.
    return endEditing(EndReason::Other) || !editing_;
}

bool TextField::endEditing(EndReason reason) {
    if (!editing_) return true;
    // The delegate is asked before the formatter. Either refusal returns with editing_ still true
    // and the typed text untouched.
    if (delegate_ && !delegate_->control(this, this)) return false;
    QVariant value;
    if (!readText(&value)) {
        QApplication::beep();
        return false;
    }
    // Compared now, because showValue() below replaces the typed text with the display string.
    const bool changed = text() != textAtBegin_;
    // Cleared before the signal and the action, so a handler that ends editing again gets true at
    // once and nothing is sent twice.
    editing_ = false;
    value_ = value;
    showValue();
    layOutText();
    emit editingFinished();
    // Return sends the action even for an unchanged text, Tab and loss of focus only for a changed
    // one, and Other not at all.
    if (reason == EndReason::Return || (changed && reason != EndReason::Other)) sendAction();
    return true;
}

// Asks neither delegate nor formatter to accept the text and emits no editingFinished; value_ is
// what beginEditing() or a later setter stored.
void TextField::abortEditing() {
    if (!editing_) return;
    editing_ = false;
    showValue();
    layOutText();
}

bool TextField::textView(QLineEdit *textView, const QString &command) {
    return delegate_ && delegate_->control(this, textView, command);
}

void TextField::doCommandBySelector(const QString &command) {
    if (textView(this, command)) return;
    performCommand(command);
}

void TextField::performCommand(const QString &command) {
    // The field has a single line, so moving up or to the paragraph's beginning goes to its start,
    // and moving down goes to its end.
    if (command == QLatin1String("moveUp:") || command == QLatin1String("moveToBeginningOfParagraph:")) {
        home(false);
    } else if (command == QLatin1String("moveDown:") || command == QLatin1String("moveToEndOfParagraph:")) {
        end(false);
    } else if (command == QLatin1String("moveUpAndModifySelection:")) {
        home(true);
    } else if (command == QLatin1String("moveDownAndModifySelection:")) {
        end(true);
    } else if (command == QLatin1String("moveBackward:")) {
        cursorBackward(false);
    } else if (command == QLatin1String("moveForward:")) {
        cursorForward(false);
    } else if (command == QLatin1String("insertNewline:")) {
        // The field stays focused with its text selected, ready for the next entry.
        if (endEditing(EndReason::Return)) selectAll();
    } else if (command == QLatin1String("insertNewlineIgnoringFieldEditor:")) {
        if (isEditable()) insert(QStringLiteral("\n"));
    } else if (command == QLatin1String("insertTab:")) {
        // The focus moves only once the text is accepted. The focus loss that follows calls
        // endEditing() again, which returns at once because editing is over.
        if (endEditing(EndReason::Tab)) focusNextChild();
    } else if (command == QLatin1String("insertBacktab:")) {
        if (endEditing(EndReason::Tab)) focusPreviousChild();
    } else if (command == QLatin1String("cancelOperation:")) {
        abortEditing();
    }
}

QStringList TextField::commandsForKeyEvent(const QKeyEvent *event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        // Two commands for one key: they are offered to the hook one by one, so it may take one
        // and leave the other to the field.
        if (alt) return {QStringLiteral("moveBackward:"), QStringLiteral("moveToBeginningOfParagraph:")};
        return {shift ? QStringLiteral("moveUpAndModifySelection:") : QStringLiteral("moveUp:")};
    case Qt::Key_Down:
        if (alt) return {QStringLiteral("moveForward:"), QStringLiteral("moveToEndOfParagraph:")};
        return {shift ? QStringLiteral("moveDownAndModifySelection:") : QStringLiteral("moveDown:")};
    case Qt::Key_Home:
        // An empty list hands Shift-Home to QLineEdit, which extends the selection itself.
        return shift ? QStringList{} : QStringList{QStringLiteral("moveToBeginningOfParagraph:")};
    case Qt::Key_End:
        return shift ? QStringList{} : QStringList{QStringLiteral("moveToEndOfParagraph:")};
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {alt ? QStringLiteral("insertNewlineIgnoringFieldEditor:") : QStringLiteral("insertNewline:")};
    case Qt::Key_Tab:
        return {shift ? QStringLiteral("insertBacktab:") : QStringLiteral("insertTab:")};
    // Qt usually reports Shift-Tab as this key of its own, so both forms give the same command.
    case Qt::Key_Backtab:
        return {QStringLiteral("insertBacktab:")};
    case Qt::Key_Escape:
        return {QStringLiteral("cancelOperation:")};
    default:
        return {};
    }
}

bool TextField::event(QEvent *event) {
    // Tab and Backtab are commands of the field, not focus moves of the window.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Called directly because the base event handling would move the focus before
            // keyPressEvent() saw the key.
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TextField::keyPressEvent(QKeyEvent *event) {
    const QStringList commands = commandsForKeyEvent(event);
    if (commands.isEmpty()) {
        // After Return the field keeps the focus but is no longer editing. Starting again before
        // the base class inserts the character puts the editing string in place first and leaves
        // the new character out of the baseline.
        if (isEditable() && !event->text().isEmpty()) beginEditing();
        QLineEdit::keyPressEvent(event);
        return;
    }
    bool returnTaken = false;
    bool cancelTaken = false;
    for (const QString &command : commands) {
        // A command taken by the hook is not performed, and the flags remember it so that the
        // dialog does not act on the same key.
        if (textView(this, command)) {
            returnTaken |= command == QLatin1String("insertNewline:");
            cancelTaken |= command == QLatin1String("cancelOperation:");
            continue;
        }
        performCommand(command);
    }
    // In a dialog, Return ends the field's editing and then goes on to the dialog, which presses its
    // default button (unless the field's own hook took the key, or its text was refused); Escape puts
    // the field's value back and goes on to the dialog, which cancels.
    const bool inDialog = qobject_cast<QDialog *>(window()) != nullptr;
    // editing_ is still true here when the text was refused, so the event is accepted below and
    // the dialog stays open.
    if (inDialog && !returnTaken && !editing_ && commands.contains(QStringLiteral("insertNewline:"))) {
        event->ignore();
        return;
    }
    if (inDialog && !cancelTaken && commands.contains(QStringLiteral("cancelOperation:"))) {
        // An ignored key event goes on to the parent widget, which is how it reaches the dialog.
        event->ignore();
        return;
    }
    event->accept();
}

void TextField::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    // Runs for a read-only field too, where beginEditing() returns without doing anything.
    beginEditing();
}

void TextField::focusOutEvent(QFocusEvent *event) {
    // A refused text keeps the field in editing, with the typed text, until it is mended.
    endEditing(EndReason::Tab);
    QLineEdit::focusOutEvent(event);
}

void TextField::mousePressEvent(QMouseEvent *event) {
    if (!selectable_) {
        event->ignore();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

} // namespace ns
