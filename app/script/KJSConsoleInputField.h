#pragma once

#include "ns/TextField.h"

// The console's input field. Up on an empty field asks the target (the console) to recall the last
// entered line; in a field with text Up keeps its ordinary meaning.
class KJSConsoleInputField : public ns::TextField {
    Q_OBJECT
public:
    explicit KJSConsoleInputField(QWidget *parent = nullptr);

    bool textView(QLineEdit *textView, const QString &doCommandBySelector) override;
};
