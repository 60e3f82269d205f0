#pragma once

#include <QPlainTextEdit>
#include <functional>

// The command bar's search field: a plain text view used as a one-line field. The key commands the
// bar takes (Return, keypad Enter, Tab, Up, Down, Escape) go to `doCommandBySelector` by their
// action names ("insertNewline:", "insertTab:", "moveUp:", "moveDown:", "cancelOperation:"); when it
// answers true the key is consumed, otherwise the text view handles it. Main thread.
class KLABTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit KLABTextView(QWidget *parent = nullptr);

    std::function<bool(const QString &selector)> doCommandBySelector;

    // The action name of a key press the bar may take, or empty.
    static QString selectorForKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
