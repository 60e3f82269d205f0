// Reading the scripting dictionary and turning received events into commands with arguments by key.

#include "ae/ScriptingDictionary.h"

#include "ns/Error.h"

#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

namespace ae {

namespace {
const QString kErrorDomain = QStringLiteral("ae.ScriptingDictionary");
constexpr auto kDirectKey = "";
} // namespace

// The pointer leads into this description's own list, so it holds only while the description lives
// and its parameters stay unchanged. The first match wins when keys repeat, and null means no
// match.
const ParameterDescription *CommandDescription::parameterWithKey(const QString &key) const {
    for (const ParameterDescription &parameter : parameters)
        if (parameter.key == key) return &parameter;
    return nullptr;
}

const ParameterDescription *CommandDescription::parameterWithCode(const QString &code) const {
    for (const ParameterDescription &parameter : parameters)
        if (parameter.code == code) return &parameter;
    return nullptr;
}

bool ScriptingDictionary::loadFile(const QString &path, ns::Error *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = ns::Error(kErrorDomain, 1,
                               QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
        return false;
    }
    return loadData(file.readAll(), error);
}

// Builds both lists in locals with a streaming parse. The pointers below mark the entry that is
// still open, so a nested tag knows its owner; a parameter, property or element tag outside an
// owner is passed over. On failure the lists loaded earlier stay as they were.
bool ScriptingDictionary::loadData(const QByteArray &data, ns::Error *error) {
    QList<CommandDescription> commands;
    QList<ClassDescription> classes;
    QXmlStreamReader xml(data);
    CommandDescription *command = nullptr;
    ParameterDescription *parameter = nullptr;
    ClassDescription *cls = nullptr;
    PropertyDescription *property = nullptr;
    ElementDescription *element = nullptr;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            const auto attributes = xml.attributes();
            if (name == u"command") {
                const QString code = attributes.value(QLatin1String("code")).toString();
                // The code is event class and identifier run together, four characters each:
                // aevtodoc splits into aevt and odoc. Any other length raises an error that fails
                // the whole load, not just this command.
                if (code.size() != 8) {
                    xml.raiseError(QStringLiteral("The command '%1' has no eight-character code")
                                       .arg(attributes.value(QLatin1String("name")).toString()));
                    break;
                }
                CommandDescription added;
                added.name = attributes.value(QLatin1String("name")).toString();
                added.eventClass = code.left(4);
                added.eventID = code.mid(4);
                commands.append(added);
                // An append may move the list's storage, so the pointer is taken anew after each
                // one, and the pointer into the previous command's parameters is dropped.
                command = &commands.last();
                parameter = nullptr;
            } else if (command && name == u"direct-parameter") {
                command->hasDirectParameter = true;
                command->directParameterType = attributes.value(QLatin1String("type")).toString();
            } else if (command && name == u"parameter") {
                ParameterDescription added;
                added.name = attributes.value(QLatin1String("name")).toString();
                added.code = attributes.value(QLatin1String("code")).toString();
                // The term serves as the argument key until a nested cocoa tag with a key
                // attribute replaces it.
                added.key = added.name;
                added.type = attributes.value(QLatin1String("type")).toString();
                added.optional = attributes.value(QLatin1String("optional")) == QLatin1String("yes");
                command->parameters.append(added);
                parameter = &command->parameters.last();
            } else if (command && name == u"result") {
                command->resultType = attributes.value(QLatin1String("type")).toString();
            } else if (name == u"class") {
                ClassDescription added;
                added.name = attributes.value(QLatin1String("name")).toString();
                added.code = attributes.value(QLatin1String("code")).toString();
                added.inherits = attributes.value(QLatin1String("inherits")).toString();
                classes.append(added);
                cls = &classes.last();
                property = nullptr;
                element = nullptr;
            } else if (cls && name == u"property") {
                PropertyDescription added;
                added.name = attributes.value(QLatin1String("name")).toString();
                added.code = attributes.value(QLatin1String("code")).toString();
                added.key = added.name;
                added.type = attributes.value(QLatin1String("type")).toString();
                // Only r sets the flag; rw or a missing attribute leaves it false.
                added.readOnly = attributes.value(QLatin1String("access")) == QLatin1String("r");
                cls->properties.append(added);
                property = &cls->properties.last();
            } else if (cls && name == u"element") {
                // An element has no term to fall back on, so its key stays empty unless a cocoa
                // tag gives one.
                cls->elements.append({attributes.value(QLatin1String("type")).toString(), QString()});
                element = &cls->elements.last();
            } else if (name == u"cocoa" && attributes.hasAttribute(QLatin1String("key"))) {
                // The key goes to the entry that is open now. A keyed cocoa tag directly under a
                // command or class finds none of the three open and is ignored.
                const QString key = attributes.value(QLatin1String("key")).toString();
                if (parameter)
                    parameter->key = key;
                else if (property)
                    property->key = key;
                else if (element)
                    element->key = key;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // A self-closing tag is reported as a start and an end too, so an entry is closed
            // before its next sibling. Without these resets a later cocoa key would land on the
            // wrong entry.
            if (xml.name() == u"command") command = nullptr;
            if (xml.name() == u"parameter") parameter = nullptr;
            if (xml.name() == u"class") cls = nullptr;
            if (xml.name() == u"property") property = nullptr;
            if (xml.name() == u"element") element = nullptr;
        }
    }
    if (xml.hasError()) {
        if (error)
            *error = ns::Error(kErrorDomain, 2,
                               QStringLiteral("The scripting dictionary cannot be read (line %1): %2")
                                   .arg(xml.lineNumber())
                                   .arg(xml.errorString()));
        return false;
    }
    // The old lists are replaced only after the whole document has parsed. Pointers that the
    // lookups gave out before must not be used after this.
    commands_ = commands;
    classes_ = classes;
    return true;
}

const ClassDescription *ScriptingDictionary::classNamed(const QString &name) const {
    for (const ClassDescription &cls : classes_)
        if (cls.name == name) return &cls;
    return nullptr;
}

const PropertyDescription *ClassDescription::propertyWithKey(const QString &key) const {
    for (const PropertyDescription &property : properties)
        if (property.key == key) return &property;
    return nullptr;
}

const CommandDescription *ScriptingDictionary::commandNamed(const QString &term) const {
    for (const CommandDescription &command : commands_)
        if (command.name == term) return &command;
    return nullptr;
}

const CommandDescription *ScriptingDictionary::commandForEvent(const QString &eventClass,
                                                               const QString &eventID) const {
    for (const CommandDescription &command : commands_)
        if (command.eventClass == eventClass && command.eventID == eventID) return &command;
    return nullptr;
}

// Turns keys into codes: for a parameter with key withTitle and code titl, the argument withTitle
// travels as titl. A declared parameter without an argument is simply absent from the event.
std::optional<AppleEvent> ScriptingDictionary::eventForCommand(const QString &term,
                                                               const QVariantMap &arguments) const {
    const CommandDescription *command = commandNamed(term);
    if (!command) return std::nullopt;
    AppleEvent event{command->eventClass, command->eventID, {}};
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (it.key() == QLatin1String(kDirectKey)) {
            event.parameters.insert(DirectObjectKeyword, it.value());
        } else if (const ParameterDescription *parameter = command->parameterWithKey(it.key())) {
            event.parameters.insert(parameter->code, it.value());
        }
    }
    return event;
}

bool ScriptingDictionary::bindHandler(EventManager &manager, const QString &term,
                                      CommandHandler handler) const {
    const CommandDescription *found = commandNamed(term);
    if (!found) return false;
    // The lambda owns a copy of the description, so the binding does not depend on the
    // dictionary's lifetime and keeps the old description after a reload.
    manager.setEventHandler(found->eventClass, found->eventID,
                            [description = *found, handler = std::move(handler)](const AppleEvent &event,
                                                                                 const EventReplyPtr &reply) {
                                // This command lives for the call alone. A handler that suspends
                                // needs its own copy to resume with; copies share the same reply.
                                ScriptCommand command(description, event, reply);
                                handler(command);
                                // A handler that set only an error still answers with it.
                                if (!command.reply()->isDeferred() && !command.hasResult())
                                    command.setResult({});
                            });
    return true;
}

// Gives an empty string for a descriptor of another type or a URL that is not a local file.
// ScriptCommand treats that as a missing argument.
QString filePathFromValue(const QVariant &value) {
    Descriptor descriptor;
    if (isDescriptor(value, &descriptor)) {
        if (descriptor.type == u"furl") return QUrl(descriptor.value.toString()).toLocalFile();
        return QString();
    }
    // Checked before the text conversion, which would turn an http URL into text and return it as
    // a path.
    if (value.metaType() == QMetaType::fromType<QUrl>()) return value.toUrl().toLocalFile();
    const QString text = value.toString();
    if (text.startsWith(QLatin1String("file:"))) return QUrl(text).toLocalFile();
    return text;
}

// Sorts the event's parameters into two maps by argument key. A null reply is replaced by a fresh
// one, so a handler can fill it without checking.
ScriptCommand::ScriptCommand(const CommandDescription &description, const AppleEvent &event,
                             EventReplyPtr reply)
    : description_(description), event_(event),
      reply_(reply ? std::move(reply) : std::make_shared<EventReply>()) {
    for (auto it = event.parameters.begin(); it != event.parameters.end(); ++it) {
        QString key;
        QString type;
        if (it.key() == DirectObjectKeyword) {
            key = QString();
            type = description.directParameterType;
        } else if (const ParameterDescription *parameter = description.parameterWithCode(it.key())) {
            key = parameter->key;
            type = parameter->type;
        } else {
            // A code the dictionary does not declare stays out of both maps but can still be read
            // through appleEvent().
            continue;
        }
        // Stored before evaluation, so a null descriptor still shows in arguments() while
        // hasArgument() says false.
        unresolved_.insert(key, it.value());
        QVariant value = it.value();
        Descriptor descriptor;
        if (type == u"file") {
            const QString path = filePathFromValue(value);
            value = path.isEmpty() ? QVariant() : QVariant(path);
        } else if (isDescriptor(value, &descriptor) && descriptor.type == u"null") {
            value = QVariant();
        }
        if (value.isValid()) evaluated_.insert(key, value);
    }
}

// The order matters: clearing first lets a later call replace an earlier answer, and the error
// goes in last, from the number set so far. An error number set after this call reaches the reply
// only through another setResult. While the number is 0, an error string alone is not sent.
void ScriptCommand::setResult(const QVariant &result) {
    resultSet_ = true;
    reply_->parameters.clear();
    if (result.isValid()) reply_->setResult(result);
    if (errorNumber_ != 0) reply_->setError(errorNumber_, errorString_);
}

} // namespace ae
