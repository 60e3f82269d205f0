#pragma once

#include "ae/AppleEvent.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace ns {
class Error;
}

// An error of a script: its number and message, as the script's compiler or the application gave it.
struct DKScriptError {
    int number = 0;
    QString message;
    bool isSet() const { return number != 0 || !message.isEmpty(); }
};

// The save types of the save command's "as" (the terms a script writes) with the type identifier each
// stands for and its file-name extension.
struct DKSaveType {
    QString typeIdentifier;
    QString extension;
    QString saveType;
};
const QList<DKSaveType> &DKSaveTypes();

// The scripts the workflow actions send to the editor, in the small part of the scripting language
// they are written in: handlers ("on name(a, b)" … "end name"), tell blocks addressed to the
// application by name or to an object a command answered ("tell doc" … "end tell", and the one-line
// "tell application "Orvia" to …"), "set variable to …" and commands with their direct parameter and
// labelled parameters. Values are the handler's parameters, variables, text literals (a backslash
// before a double quote or a backslash), numbers, "true"/"false", `POSIX file "…"` and the save-type
// terms. Commands and their parameters are the editor's scripting dictionary's; the standard open
// and close commands are known too.
//
// Compiling reads the source into statements; running turns each command into the event the
// editor's handler answers, sent to the application the tell block names and waited for, in order.
// The first failed command ends the run with its error. Values are never spliced into text that is
// read again: a parameter reaches the editor as the event's value only.
class DKAppleScript {
public:
    explicit DKAppleScript(QString source);
    ~DKAppleScript();
    DKAppleScript(const DKAppleScript &) = delete;
    DKAppleScript &operator=(const DKAppleScript &) = delete;

    const QString &source() const { return source_; }
    bool isCompiled() const { return compiled_ != nullptr; }
    // False with the error (its message names the line) when the source cannot be read.
    bool compileAndReturnError(DKScriptError *error);
    // Runs the statements outside handlers, compiling first; the value of the last one.
    QVariant executeAndReturnError(DKScriptError *error);
    // Calls the handler with the arguments in order (compiling first); its last value. An unknown
    // handler or a wrong number of arguments is an error.
    QVariant executeHandler(const QString &name, const QVariantList &arguments, DKScriptError *error);

    // The body of a string literal that reads back as exactly `text`: every backslash and every double
    // quote is preceded by one backslash, nothing else changes.
    static QString stringLiteralBody(const QString &text);

    // How an event reaches the application a tell block names: fills the reply's parameters, or
    // answers false with the error. The default sends it over the session bus to the running editor
    // (for the name "Orvia") and waits for its answer as long as it takes. Tests install their own.
    using EventSender = std::function<bool(const QString &application, const ae::AppleEvent &event,
                                           QVariantMap *reply, ns::Error *error)>;
    // Installs a sender (an empty one restores the default); answers the previous one.
    static EventSender setEventSender(EventSender sender);

    struct Compiled;

private:
    QString source_;
    std::unique_ptr<Compiled> compiled_;
};
