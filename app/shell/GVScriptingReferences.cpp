// Resolving the references of the get and set events into documents, layers, graphics and their
// properties, and reading or writing those properties through the objects' script methods. A
// reference that names nothing, or a set that some named object cannot take, changes nothing.

#include "shell/GVScriptingReferences.h"

#include "ae/AppleEvent.h"
#include "ae/ObjectReference.h"
#include "ae/ScriptingDictionary.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVDocumentScripting.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeLayerScripting.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/ObjectRuntime.h"
#include "script/KJSNativeException.h"
#include "shell/GVApplication.h"

#include <optional>

namespace {

using ae::ObjectReference;

constexpr int kNoSuchObject = -1728;
constexpr int kWriteDenied = -10006;
constexpr int kCommandFailed = -10000;

// One object a reference names.
struct Object {
    std::shared_ptr<GVDocument> document;
    // The layer named, or the shape layer that holds the graphic.
    std::shared_ptr<GVLayer> layer;
    GVGraphicPtr graphic;
    // A graphic's collection key and its index in that collection.
    QString key;
    qint64 index = 0;
};

// What a reference names.
struct Target {
    enum Kind { Application, Document, Layer, Graphic, Property } kind = Application;
    // The objects named; a property's owners.
    std::vector<Object> objects;
    // One object (by index, name or identifier), not a list (every, a range).
    bool single = true;
    // Property: its code. A list of elements: the collection's key.
    QString key;
};

// The indexes of a collection of `count` elements that an index, an ordinal or a name chooses, and
// whether that is one element; none when it chooses nothing.
struct Choice {
    QList<qint64> indexes;
    bool single = true;
};
std::optional<Choice> choose(const ObjectReference &reference, qint64 count,
                             const std::function<bool(qint64 index)> &matches = {}) {
    if (const auto index = reference.indexValue()) {
        if (*index < 0 || *index >= count) return std::nullopt;
        return Choice{{*index}, true};
    }
    switch (reference.ordinalValue()) {
    case ObjectReference::Ordinal::Every: {
        Choice every{{}, false};
        for (qint64 index = 0; index < count; ++index)
            every.indexes.append(index);
        return every;
    }
    case ObjectReference::Ordinal::First:
        return count > 0 ? std::optional<Choice>(Choice{{0}, true}) : std::nullopt;
    case ObjectReference::Ordinal::Last:
        return count > 0 ? std::optional<Choice>(Choice{{count - 1}, true}) : std::nullopt;
    case ObjectReference::Ordinal::Middle:
        return count > 0 ? std::optional<Choice>(Choice{{(count - 1) / 2}, true}) : std::nullopt;
    case ObjectReference::Ordinal::None:
        break;
    }
    if ((reference.isName() || reference.isUniqueID()) && matches)
        for (qint64 index = 0; index < count; ++index)
            if (matches(index)) return Choice{{index}, true};
    return std::nullopt;
}

// The layer lists of a document or a group under their keys.
std::optional<std::vector<std::shared_ptr<GVLayer>>> layerList(const Object &container, const QString &key) {
    std::shared_ptr<GVGroupLayer> group;
    if (!container.layer && container.document) {
        if (key == QLatin1String("layers")) return container.document->layers();
        group = container.document->baseGroup();
    } else if (container.layer && !container.graphic && container.layer->isGroup()) {
        group = std::static_pointer_cast<GVGroupLayer>(container.layer);
    }
    if (!group) return std::nullopt;
    if (key == QLatin1String("scriptingLayers") || key == QLatin1String("layers"))
        return group->scriptingLayers();
    if (key == QLatin1String("scriptingBitmapLayers")) return group->scriptingBitmapLayers();
    if (key == QLatin1String("scriptingGroupLayers")) return group->scriptingGroupLayers();
    if (key == QLatin1String("scriptingShapeLayers")) return group->scriptingShapeLayers();
    return std::nullopt;
}

std::shared_ptr<GVShapeLayer> shapeLayerOf(const Object &object) {
    return object.layer && !object.graphic && object.layer->isShape()
               ? std::dynamic_pointer_cast<GVShapeLayer>(object.layer)
               : nullptr;
}

Object graphicObject(const Object &container, const std::shared_ptr<GVShapeLayer> &layer, const QString &key,
                     const std::vector<GVGraphicPtr> &view, qint64 index) {
    return Object{container.document, layer, view[size_t(index)], key, index};
}

std::optional<Target> resolve(const QVariant &value);

// A graphics reference of a range's end or a relative reference's base, evaluated in the shape layer
// that holds the range: an index of a collection, whatever its container says.
std::optional<GVShapeLayerScripting::Reference> graphicsReferenceIn(const QVariant &value) {
    const auto reference = ObjectReference::fromDescriptor(value);
    if (!reference) return std::nullopt;
    const auto index = reference->indexValue();
    if (!index) return std::nullopt;
    return GVShapeLayerScripting::Reference::index(reference->key(), *index);
}

// The graphic before or after the base's, the base being the reference's container.
std::optional<Target> resolveRelativeGraphics(const ObjectReference &relative) {
    const std::optional<Target> base = resolve(relative.containerDescriptor());
    const auto after = relative.relativeIsAfter();
    if (!base || base->kind != Target::Graphic || base->objects.empty() || !after) return std::nullopt;
    const Object &first = base->objects.front();
    const auto layer = std::dynamic_pointer_cast<GVShapeLayer>(first.layer);
    if (!layer) return std::nullopt;
    const QString baseKey = first.key;
    QList<qint64> baseIndexes;
    for (const Object &object : base->objects)
        if (object.layer == first.layer) baseIndexes.append(object.index);
    const GVShapeLayerScripting::Reference baseGraphics{
        baseKey, [baseKey, baseIndexes](const GVShapeLayer &shapes) {
            const std::vector<GVGraphicPtr> view = GVShapeLayerScripting::collection(shapes, baseKey);
            std::vector<GVGraphicPtr> found;
            for (const qint64 index : baseIndexes)
                if (index >= 0 && index < qint64(view.size())) found.push_back(view[size_t(index)]);
            return found;
        }};
    const auto indexes =
        GVShapeLayerScripting::indicesByRelative(*layer, relative.key(), *after, baseGraphics);
    if (!indexes) return std::nullopt;
    Target target;
    target.kind = Target::Graphic;
    target.key = relative.key();
    const std::vector<GVGraphicPtr> view = GVShapeLayerScripting::collection(*layer, relative.key());
    for (const qint64 index : *indexes)
        if (index >= 0 && index < qint64(view.size()))
            target.objects.push_back(graphicObject(first, layer, relative.key(), view, index));
    // The answer is a list of at most one graphic.
    target.single = false;
    return target;
}

// The graphics of one shape layer a reference of its collection names. Among several containers
// (every layer of a document) a layer without graphics adds none.
bool chooseGraphics(const ObjectReference &reference, const Object &container, bool amongSeveral,
                    Target &target) {
    const auto layer = shapeLayerOf(container);
    if (!layer) return amongSeveral;
    const QString &key = reference.key();
    const std::vector<GVGraphicPtr> view = GVShapeLayerScripting::collection(*layer, key);
    if (reference.isRange()) {
        const auto start = graphicsReferenceIn(reference.rangeStart());
        const auto stop = graphicsReferenceIn(reference.rangeStop());
        std::optional<QList<qint64>> indexes;
        if (!start && !stop) {
            // A range without ends is the whole collection (the layer leaves it to us).
            indexes.emplace();
            for (qint64 index = 0; index < qint64(view.size()); ++index)
                indexes->append(index);
        } else {
            indexes = GVShapeLayerScripting::indicesByRange(*layer, key, start, stop);
        }
        if (!indexes) return false;
        for (const qint64 index : *indexes)
            if (index >= 0 && index < qint64(view.size()))
                target.objects.push_back(graphicObject(container, layer, key, view, index));
        target.single = false;
        return true;
    }
    const auto choice = choose(reference, qint64(view.size()));
    if (!choice) return false;
    for (const qint64 index : choice->indexes)
        target.objects.push_back(graphicObject(container, layer, key, view, index));
    target.single = target.single && choice->single;
    return true;
}

// The layers of one document or group a reference of its layer lists names.
bool chooseLayers(const ObjectReference &reference, const Object &container, Target &target) {
    const auto layers = layerList(container, reference.key());
    if (!layers) return false;
    const auto choice = choose(reference, qint64(layers->size()), [&](qint64 index) {
        return reference.isName() && (*layers)[size_t(index)]->layerName() == reference.selector().toString();
    });
    if (!choice) return false;
    for (const qint64 index : choice->indexes)
        target.objects.push_back(Object{container.document, (*layers)[size_t(index)], nullptr, {}, 0});
    target.single = target.single && choice->single;
    return true;
}

std::optional<Target> resolve(const QVariant &value) {
    if (!value.isValid()) return Target{};
    const auto reference = ObjectReference::fromDescriptor(value);
    if (!reference) {
        ae::Descriptor descriptor;
        if (ae::isDescriptor(value, &descriptor) && descriptor.type == QLatin1String("null")) return Target{};
        return std::nullopt;
    }
    const QString &key = reference->key();
    const bool graphics = GVShapeLayerScripting::isCollectionKey(key);
    if (graphics && reference->isRelative()) return resolveRelativeGraphics(*reference);

    const std::optional<Target> container = resolve(reference->containerDescriptor());
    if (!container) return std::nullopt;
    if (reference->isProperty()) {
        if (container->kind != Target::Document && container->kind != Target::Layer &&
            container->kind != Target::Graphic)
            return std::nullopt;
        Target target = *container;
        target.kind = Target::Property;
        target.key = reference->selector().toString();
        return target;
    }
    Target target;
    target.key = key;
    if (container->kind == Target::Application) {
        if (key != QLatin1String("documents")) return std::nullopt;
        target.kind = Target::Document;
        const auto &documents = GVDocumentController::gvshared().documents();
        const auto choice = choose(*reference, qint64(documents.size()), [&](qint64 index) {
            const auto &document = documents[size_t(index)];
            return reference->isName() ? document->displayName() == reference->selector().toString()
                                       : document->sessionUUID() == reference->selector().toString();
        });
        if (!choice) return std::nullopt;
        for (const qint64 index : choice->indexes)
            target.objects.push_back(Object{documents[size_t(index)], nullptr, nullptr, {}, 0});
        target.single = choice->single;
        return target;
    }
    if (container->kind != Target::Document && container->kind != Target::Layer) return std::nullopt;
    target.kind = graphics ? Target::Graphic : Target::Layer;
    target.single = container->single;
    for (const Object &object : container->objects)
        if (!(graphics ? chooseGraphics(*reference, object, !container->single, target)
                       : chooseLayers(*reference, object, target)))
            return std::nullopt;
    return target;
}

// A value of a script method as it travels back: layers and documents as their references, lists
// element by element, numbers, texts and booleans as they are.
QVariant replyValue(const ns::Id &value) {
    if (value.isNil() || value.isNull()) return {};
    if (const auto layer = value.as<GVLayer>()) return GVDocumentScripting::objectReferenceForLayer(layer);
    if (const auto document = value.as<GVDocument>())
        return GVDocumentScripting::documentReference(*document);
    if (!value.isPlainValue()) return {};
    if (value.isArray()) {
        QVariantList list;
        for (const QVariant &item : value.value().toList())
            list.append(replyValue(ns::Id::fromValue(item)));
        return list;
    }
    if (value.isNumber() && value.numberType() == 'c') return value.value().toBool();
    return value.value();
}

QVariant referenceOf(const Target::Kind kind, const Object &object) {
    switch (kind) {
    case Target::Document:
        return GVDocumentScripting::documentReference(*object.document);
    case Target::Layer:
        return GVDocumentScripting::objectReferenceForLayer(object.layer);
    case Target::Graphic:
        return ObjectReference::index(object.key, object.index,
                                      GVDocumentScripting::objectReferenceForLayer(object.layer))
            .descriptor();
    default:
        return {};
    }
}

// One value for one object, a list for several.
QVariant oneOrList(const Target &target, const QVariantList &values) {
    return target.single && values.size() == 1 ? values.front() : QVariant(values);
}

// The dictionary's class of an object that has properties, and its property of the code (looked up
// along the classes it inherits from).
const ae::PropertyDescription *propertyOf(const Object &owner, const QString &code,
                                          const ae::ScriptingDictionary &dictionary) {
    QString name = QStringLiteral("document");
    if (owner.graphic)
        name = owner.graphic->isTextArea() ? QStringLiteral("text area") : QStringLiteral("graphic");
    else if (owner.layer)
        name = owner.layer->isShape()                             ? QStringLiteral("shape layer")
               : owner.layer->isGroup()                           ? QStringLiteral("group layer")
               : dynamic_cast<GVBitmapLayer *>(owner.layer.get()) ? QStringLiteral("bitmap layer")
                                                                  : QStringLiteral("layer");
    for (int depth = 0; depth < 8 && !name.isEmpty(); ++depth) {
        const ae::ClassDescription *cls = dictionary.classNamed(name);
        if (!cls) return nullptr;
        for (const ae::PropertyDescription &property : cls->properties)
            if (property.code == code) return &property;
        name = cls->inherits;
    }
    return nullptr;
}

// A method of the object called with the kinds of values properties have (objects, numbers and
// booleans), its answer boxed (numbers and booleans as numbers). *called is false when the object has
// no such method or it takes another kind of value. The method's script errors pass through.
ns::Id callMethod(const ns::Id &object, const QByteArray &selector, const std::vector<ns::Id> &arguments,
                  bool *called) {
    *called = false;
    const auto signature = ns::ObjectRuntime::methodSignatureForSelector(object, selector);
    if (!signature || signature->numberOfArguments() != arguments.size() + 2) return {};
    ns::Invocation invocation(*signature);
    invocation.setTarget(object);
    invocation.setSelector(selector);
    for (size_t i = 0; i < arguments.size(); ++i) {
        const QByteArray type = signature->argumentTypeAtIndex(i + 2);
        const QVariant value = arguments[i].value();
        const char code = type.isEmpty() ? 0 : type.at(0);
        if (code == '@') {
            invocation.setArgument(&arguments[i], i + 2);
        } else if (code == 'd') {
            const double number = value.toDouble();
            invocation.setArgument(&number, i + 2);
        } else if (code == 'f') {
            const float number = value.toFloat();
            invocation.setArgument(&number, i + 2);
        } else if (code == 'q') {
            const qint64 number = value.toLongLong();
            invocation.setArgument(&number, i + 2);
        } else if (code == 'i') {
            const int number = value.toInt();
            invocation.setArgument(&number, i + 2);
        } else if (code == 'B') {
            const bool flag = value.toBool();
            invocation.setArgument(&flag, i + 2);
        } else {
            return {};
        }
    }
    if (!invocation.invoke()) return {};
    *called = true;
    const QByteArray type = signature->methodReturnType();
    const char code = type.isEmpty() ? 'v' : type.at(0);
    if (code == '@' || code == '#') return invocation.objectReturnValue();
    if (code == 'd') {
        double number = 0;
        invocation.getReturnValue(&number);
        return ns::Id::number(number, 'd');
    }
    if (code == 'f') {
        float number = 0;
        invocation.getReturnValue(&number);
        return ns::Id::number(number, 'd');
    }
    if (code == 'q') {
        qint64 number = 0;
        invocation.getReturnValue(&number);
        return ns::Id::fromValue(number);
    }
    if (code == 'i') {
        int number = 0;
        invocation.getReturnValue(&number);
        return ns::Id::fromValue(number);
    }
    if (code == 'B') {
        bool flag = false;
        invocation.getReturnValue(&flag);
        return ns::Id::boolean(flag);
    }
    return {};
}

ns::Id ownerObject(const Object &owner) {
    if (owner.graphic) return ns::Id::fromObject(owner.graphic);
    return owner.layer ? ns::Id::fromObject(owner.layer) : ns::Id::fromObject(owner.document);
}

QByteArray setterOf(const QString &key) {
    return "set" + key.left(1).toUpper().toLatin1() + key.mid(1).toLatin1() + ":";
}

void fail(ae::ScriptCommand &command, int number, const QString &text) {
    command.setScriptErrorNumber(number);
    command.setScriptErrorString(text);
    command.setResult({});
}

void failNoObject(ae::ScriptCommand &command) {
    fail(command, kNoSuchObject, QStringLiteral("Can't get the object."));
}

} // namespace

std::shared_ptr<GVDocument> GVScriptingReferences::documentOfReference(const ObjectReference &reference) {
    const std::optional<Target> target = resolve(reference.descriptor());
    return target && target->kind == Target::Document && target->single && target->objects.size() == 1
               ? target->objects.front().document
               : nullptr;
}

void GVScriptingReferences::handleGet(ae::ScriptCommand &command, const ae::ScriptingDictionary &dictionary) {
    const std::optional<Target> target = resolve(command.directParameter());
    if (!target || target->kind == Target::Application) return failNoObject(command);
    QVariantList values;
    if (target->kind != Target::Property) {
        for (const Object &object : target->objects)
            values.append(referenceOf(target->kind, object));
        command.setResult(oneOrList(*target, values));
        return;
    }
    try {
        for (const Object &owner : target->objects) {
            const ae::PropertyDescription *property = propertyOf(owner, target->key, dictionary);
            bool called = false;
            const ns::Id value =
                property ? callMethod(ownerObject(owner), property->key.toLatin1(), {}, &called) : ns::Id();
            if (!called) return failNoObject(command);
            values.append(replyValue(value));
        }
    } catch (const KJSNativeException &error) {
        return fail(command, kCommandFailed, error.reason());
    }
    command.setResult(oneOrList(*target, values));
}

void GVScriptingReferences::handleSet(ae::ScriptCommand &command, const ae::ScriptingDictionary &dictionary) {
    const std::optional<Target> target = resolve(command.directParameter());
    if (!target || target->kind == Target::Application) return failNoObject(command);
    if (target->kind != Target::Property) {
        // A collection is changed element by element (make, delete), never replaced as a whole.
        if (target->kind == Target::Graphic) {
            try {
                GVShapeLayerScripting::setCollection(target->key);
            } catch (const KJSNativeException &error) {
                return fail(command, kWriteDenied, error.reason());
            }
        }
        return fail(command, kWriteDenied,
                    QStringLiteral("Setting '%1' key is not supported.").arg(target->key));
    }
    // Every owner must have the property and a way to set it before any of them changes.
    std::vector<std::pair<ns::Id, QByteArray>> setters;
    for (const Object &owner : target->objects) {
        const ae::PropertyDescription *property = propertyOf(owner, target->key, dictionary);
        if (!property) return failNoObject(command);
        const QByteArray setter = setterOf(property->key);
        const ns::Id object = ownerObject(owner);
        if (property->readOnly || !ns::ObjectRuntime::respondsToSelector(object, setter))
            return fail(command, kWriteDenied,
                        QStringLiteral("The property '%1' cannot be set.").arg(property->name));
        setters.emplace_back(object, setter);
    }
    const QVariant given = command.argument(QStringLiteral("data"));
    ns::Id value;
    if (ObjectReference::fromDescriptor(given)) {
        // A reference stands for the layer it names.
        const std::optional<Target> named = resolve(given);
        if (!named || named->kind != Target::Layer || !named->single || named->objects.size() != 1)
            return failNoObject(command);
        value = ns::Id::fromObject(named->objects.front().layer);
    } else {
        if (!given.isValid()) return fail(command, kCommandFailed, QString());
        value = ns::Id::fromValue(given);
    }
    try {
        for (const auto &[object, setter] : setters) {
            bool called = false;
            const ns::Id answer = callMethod(object, setter, {value}, &called);
            // A setter that answers NO refused the value (a width or height below 1).
            if (!called || (answer.isNumber() && !answer.value().toBool()))
                return fail(command, kCommandFailed, QString());
        }
    } catch (const KJSNativeException &error) {
        // The values every owner refuses alike (a colour of two numbers) stop at the first owner.
        return fail(command, kCommandFailed, error.reason());
    }
    command.setResult({});
}
