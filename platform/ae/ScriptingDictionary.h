#pragma once

#include "ae/AppleEvent.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace ns {
class Error;
}

// The scripting dictionary (the platform's sdef XML): its commands with their terms, event class and
// identifier, parameters (term, code, argument key, type, optional) and result type. The receiver
// binds handlers to command terms; senders build events by term. Read-only once loaded.
namespace ae {

struct ParameterDescription {
    QString name;
    QString code;
    QString key;
    QString type;
    bool optional = false;
};

struct CommandDescription {
    QString name;
    QString eventClass;
    QString eventID;
    bool hasDirectParameter = false;
    QString directParameterType;
    QList<ParameterDescription> parameters;
    QString resultType;
    // The parameter of that argument key or code.
    const ParameterDescription *parameterWithKey(const QString &key) const;
    const ParameterDescription *parameterWithCode(const QString &code) const;
};

// A class scripts see: its properties (term, code, key, type, read-only) and its elements (the
// element class and the key of the collection that holds them).
struct PropertyDescription {
    QString name;
    QString code;
    QString key;
    QString type;
    bool readOnly = false;
};
struct ElementDescription {
    QString type;
    QString key;
};
struct ClassDescription {
    QString name;
    QString code;
    QString inherits;
    QList<PropertyDescription> properties;
    QList<ElementDescription> elements;
    const PropertyDescription *propertyWithKey(const QString &key) const;
};

class ScriptCommand;

class ScriptingDictionary {
public:
    // Reads the sdef file; false with the reason when it cannot be read or parsed.
    bool loadFile(const QString &path, ns::Error *error = nullptr);
    bool loadData(const QByteArray &data, ns::Error *error = nullptr);

    const CommandDescription *commandNamed(const QString &term) const;
    const CommandDescription *commandForEvent(const QString &eventClass, const QString &eventID) const;
    QList<CommandDescription> commands() const { return commands_; }
    const ClassDescription *classNamed(const QString &name) const;
    QList<ClassDescription> classes() const { return classes_; }

    // An event of the command: arguments by key (the empty key is the direct parameter) become
    // parameters by code. Unknown keys are left out. None when the term is unknown.
    std::optional<AppleEvent> eventForCommand(const QString &term, const QVariantMap &arguments) const;

    // Binds `handler` to the command's event on the manager: it gets the command with its arguments
    // and fills the reply through it. False when the term is unknown.
    using CommandHandler = std::function<void(ScriptCommand &command)>;
    bool bindHandler(EventManager &manager, const QString &term, CommandHandler handler) const;

private:
    QList<CommandDescription> commands_;
    QList<ClassDescription> classes_;
};

// One command received: its description, its arguments by key (evaluated: descriptors as values,
// file URLs as local paths; unresolved: as they came), its direct parameter, its error and its
// reply. A handler that answers later calls `suspendExecution` and then `resumeExecution`.
class ScriptCommand {
public:
    ScriptCommand(const CommandDescription &description, const AppleEvent &event, EventReplyPtr reply);

    const CommandDescription &commandDescription() const { return description_; }
    const AppleEvent &appleEvent() const { return event_; }
    QVariantMap evaluatedArguments() const { return evaluated_; }
    QVariantMap arguments() const { return unresolved_; }
    QVariant argument(const QString &key) const { return evaluated_.value(key); }
    bool hasArgument(const QString &key) const { return evaluated_.contains(key); }
    QVariant directParameter() const { return evaluated_.value(QString()); }

    void setScriptErrorNumber(int number) { errorNumber_ = number; }
    int scriptErrorNumber() const { return errorNumber_; }
    void setScriptErrorString(const QString &text) { errorString_ = text; }
    QString scriptErrorString() const { return errorString_; }

    // The result goes into the reply now (with the error when one was set).
    void setResult(const QVariant &result);
    bool hasResult() const { return resultSet_; }
    const EventReplyPtr &reply() const { return reply_; }
    // For a handler that answers after it returned.
    void suspendExecution() { reply_->defer(); }
    void resumeExecution(const QVariant &result) {
        setResult(result);
        reply_->send();
    }

private:
    CommandDescription description_;
    AppleEvent event_;
    QVariantMap evaluated_;
    QVariantMap unresolved_;
    int errorNumber_ = 0;
    bool resultSet_ = false;
    QString errorString_;
    EventReplyPtr reply_;
};

// A file parameter as a local path: a path text, a "file:" URL text or a file URL descriptor.
QString filePathFromValue(const QVariant &value);

} // namespace ae
