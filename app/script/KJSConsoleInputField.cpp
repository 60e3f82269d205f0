/*
 * Hands the "moveUp:" command of an empty input field to the console set as its target; in other
 * cases the base class handles the command.
 */
#include "script/KJSConsoleInputField.h"

#include "script/KJSConsoleController.h"

KJSConsoleInputField::KJSConsoleInputField(QWidget *parent) : ns::TextField(parent) {}

bool KJSConsoleInputField::textView(QLineEdit *textView, const QString &doCommandBySelector) {
    if (doCommandBySelector == QLatin1String("moveUp:") && text().isEmpty()) {
        if (auto *console = qobject_cast<KJSConsoleController *>(target())) {
            console->consoleDidKepressUp(this);
            return true;
        }
    }
    return ns::TextField::textView(textView, doCommandBySelector);
}
