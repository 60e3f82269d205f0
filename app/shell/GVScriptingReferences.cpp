#include "shell/GVScriptingReferences.h"

#include "ae/AppleEvent.h"
#include "ae/ScriptingDictionary.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVDocumentScripting.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeLayerScripting.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/ObjectRuntime.h"
#include "shell/GVApplication.h"

#include <optional>

namespace {

constexpr int kNoSuchObject = -1728;
constexpr int kWriteDenied = -10006;
constexpr int kCommandFailed = -10000;

// What a reference names.
struct Target {
    enum Kind { Application, Document, Layer, Graphics, Property } kind = Application;
    std::shared_ptr<GVDocument> document;
    // The layer named, the owner of a property, or the shape layer that holds the graphics.
    std::shared_ptr<GVLayer> layer;
    // Graphics: their collection key and their indexes in it. Property: its code.
    QString key;
    QList<qint64> indexes;
    // Graphics named by an index (one object, not a list).
    bool single = false;
};

bool referenceFields(const QVariant &value, QVariantMap *fields) {
    ae::Descriptor descriptor;
    if (!ae::isDescriptor(value, &descriptor) || descriptor.type != QLatin1String("obj ")) return false;
    *fields = descriptor.value.toMap();
    return true;
}

bool isNone(const QVariant &value) {
    ae::Descriptor descriptor;
    return !value.isValid() ||
           (ae::isDescriptor(value, &descriptor) && descriptor.type == QLatin1String("null"));
}

// A layer of a list by index (from 0) or by name.
std::shared_ptr<GVLayer> layerOf(const std::vector<std::shared_ptr<GVLayer>> &layers, const QString &form,
                                 const QVariant &selector) {
    if (form == QLatin1String("indx")) {
        bool number = false;
        const qint64 index = selector.toLongLong(&number);
        return number && index >= 0 && index < qint64(layers.size()) ? layers[size_t(index)] : nullptr;
    }
    if (form == QLatin1String("name"))
        for (const auto &layer : layers)
            if (layer->layerName() == selector.toString()) return layer;
    return nullptr;
}

// The layer lists of a document or a group under their keys.
std::optional<std::vector<std::shared_ptr<GVLayer>>> layerList(const Target &container, const QString &key) {
    std::shared_ptr<GVGroupLayer> group;
    if (container.kind == Target::Document) {
        if (key == QLatin1String("layers")) return container.document->layers();
        group = container.document->baseGroup();
    } else if (container.kind == Target::Layer && container.layer->isGroup()) {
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

std::shared_ptr<GVShapeLayer> shapeLayerOf(const Target &target) {
    return target.layer && target.layer->isShape() ? std::dynamic_pointer_cast<GVShapeLayer>(target.layer)
                                                   : nullptr;
}

std::optional<Target> resolve(const QVariant &value);

// A graphics reference of a range's end or a relative reference's base, evaluated in the shape layer
// that holds the range: an index of a collection, whatever its container says.
std::optional<GVShapeLayerScripting::Reference> graphicsReferenceIn(const QVariant &value) {
    QVariantMap fields;
    if (isNone(value) || !referenceFields(value, &fields)) return std::nullopt;
    const QString key = fields.value(QStringLiteral("key")).toString();
    if (fields.value(QStringLiteral("form")).toString() != QLatin1String("indx")) return std::nullopt;
    return GVShapeLayerScripting::Reference::index(key, fields.value(QStringLiteral("seld")).toLongLong());
}

std::optional<Target> resolveGraphics(const Target &container, const QString &key, const QString &form,
                                      const QVariant &selector, const QVariant &from) {
    Target target;
    target.kind = Target::Graphics;
    target.key = key;
    if (form == QLatin1String("rele")) {
        // The container is the base graphic's layer.
        const std::optional<Target> base = resolve(from);
        const auto layer = base && base->kind == Target::Graphics ? shapeLayerOf(*base) : nullptr;
        if (!layer) return std::nullopt;
        const QString baseKey = base->key;
        const QList<qint64> baseIndexes = base->indexes;
        const GVShapeLayerScripting::Reference reference{
            baseKey, [baseKey, baseIndexes](const GVShapeLayer &shapes) {
                const std::vector<GVGraphicPtr> view = GVShapeLayerScripting::collection(shapes, baseKey);
                std::vector<GVGraphicPtr> found;
                for (const qint64 index : baseIndexes)
                    if (index >= 0 && index < qint64(view.size())) found.push_back(view[size_t(index)]);
                return found;
            }};
        const QString direction = selector.toString();
        if (direction != QLatin1String("next") && direction != QLatin1String("prev")) return std::nullopt;
        const auto indexes = GVShapeLayerScripting::indicesByRelative(
            *layer, key, direction == QLatin1String("next"), reference);
        if (!indexes) return std::nullopt;
        target.layer = layer;
        target.document = container.document;
        target.indexes = *indexes;
        return target;
    }
    const auto layer = shapeLayerOf(container);
    if (!layer) return std::nullopt;
    target.layer = layer;
    target.document = container.document;
    if (form == QLatin1String("indx")) {
        bool number = false;
        const qint64 index = selector.toLongLong(&number);
        if (!number || index < 0 || index >= qint64(GVShapeLayerScripting::collection(*layer, key).size()))
            return std::nullopt;
        target.indexes = {index};
        target.single = true;
        return target;
    }
    if (form == QLatin1String("rang")) {
        ae::Descriptor range;
        if (!ae::isDescriptor(selector, &range) || range.type != QLatin1String("rang")) return std::nullopt;
        const QVariantMap ends = range.value.toMap();
        const auto start = graphicsReferenceIn(ends.value(QStringLiteral("star")));
        const auto stop = graphicsReferenceIn(ends.value(QStringLiteral("stop")));
        if (!start && !stop) {
            // A range without ends is the whole collection (the layer leaves it to us).
            const qint64 count = qint64(GVShapeLayerScripting::collection(*layer, key).size());
            for (qint64 index = 0; index < count; ++index)
                target.indexes.append(index);
            return target;
        }
        const auto indexes = GVShapeLayerScripting::indicesByRange(*layer, key, start, stop);
        if (!indexes) return std::nullopt;
        target.indexes = *indexes;
        return target;
    }
    return std::nullopt;
}

std::optional<Target> resolve(const QVariant &value) {
    if (isNone(value)) return Target{};
    QVariantMap fields;
    if (!referenceFields(value, &fields)) return std::nullopt;
    const QString key = fields.value(QStringLiteral("key")).toString();
    const QString form = fields.value(QStringLiteral("form")).toString();
    const QVariant selector = fields.value(QStringLiteral("seld"));
    const QVariant from = fields.value(QStringLiteral("from"));
    if (GVShapeLayerScripting::isCollectionKey(key) && form == QLatin1String("rele"))
        return resolveGraphics({}, key, form, selector, from);

    const std::optional<Target> container = resolve(from);
    if (!container) return std::nullopt;
    if (form == QLatin1String("prop")) {
        if (container->kind != Target::Document && container->kind != Target::Layer) return std::nullopt;
        Target target = *container;
        target.kind = Target::Property;
        target.key = selector.toString();
        return target;
    }
    if (container->kind == Target::Application) {
        if (key != QLatin1String("documents")) return std::nullopt;
        Target target;
        target.kind = Target::Document;
        target.document = GVScriptingReferences::documentOfReference(fields);
        if (!target.document) return std::nullopt;
        return target;
    }
    if (GVShapeLayerScripting::isCollectionKey(key))
        return resolveGraphics(*container, key, form, selector, from);
    if (container->kind != Target::Document && container->kind != Target::Layer) return std::nullopt;
    const auto layers = layerList(*container, key);
    if (!layers) return std::nullopt;
    Target target;
    target.kind = Target::Layer;
    target.document = container->document;
    target.layer = layerOf(*layers, form, selector);
    if (!target.layer) return std::nullopt;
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

QVariant replyOfTarget(const Target &target) {
    switch (target.kind) {
    case Target::Document:
        return GVDocumentScripting::documentReference(*target.document);
    case Target::Layer:
        return GVDocumentScripting::objectReferenceForLayer(target.layer);
    case Target::Graphics: {
        const QVariant layer = GVDocumentScripting::objectReferenceForLayer(target.layer);
        QVariantList list;
        for (const qint64 index : target.indexes)
            list.append(
                GVDocumentScripting::objectReference(target.key, QStringLiteral("indx"), index, layer));
        return target.single && list.size() == 1 ? list.front() : QVariant(list);
    }
    default:
        return {};
    }
}

// The dictionary's class of an object that has properties, and its property of the code (looked up
// along the classes it inherits from).
const ae::PropertyDescription *propertyOf(const Target &owner, const QString &code,
                                          const ae::ScriptingDictionary &dictionary) {
    QString name = QStringLiteral("document");
    if (owner.layer)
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
// no such method or it takes another kind of value.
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

ns::Id ownerObject(const Target &owner) {
    return owner.layer ? ns::Id::fromObject(owner.layer) : ns::Id::fromObject(owner.document);
}

void fail(ae::ScriptCommand &command, int number, const QString &text) {
    command.setScriptErrorNumber(number);
    command.setScriptErrorString(text);
    command.setResult({});
}

} // namespace

std::shared_ptr<GVDocument> GVScriptingReferences::documentOfReference(const QVariantMap &fields) {
    const auto &documents = GVDocumentController::gvshared().documents();
    const QString form = fields.value(QStringLiteral("form")).toString();
    const QVariant selector = fields.value(QStringLiteral("seld"));
    if (form == QLatin1String("indx")) {
        const qint64 index = selector.toLongLong();
        return index >= 0 && index < qint64(documents.size()) ? documents[size_t(index)] : nullptr;
    }
    for (const auto &document : documents) {
        if (form == QLatin1String("name") && document->displayName() == selector.toString()) return document;
        if (form == QLatin1String("ID  ") && document->sessionUUID() == selector.toString()) return document;
    }
    return nullptr;
}

void GVScriptingReferences::handleGet(ae::ScriptCommand &command, const ae::ScriptingDictionary &dictionary) {
    const std::optional<Target> target = resolve(command.directParameter());
    if (!target || target->kind == Target::Application)
        return fail(command, kNoSuchObject, QStringLiteral("Can't get the object."));
    if (target->kind != Target::Property) {
        command.setResult(replyOfTarget(*target));
        return;
    }
    const ae::PropertyDescription *property = propertyOf(*target, target->key, dictionary);
    const ns::Id owner = ownerObject(*target);
    bool called = false;
    const ns::Id value = property ? callMethod(owner, property->key.toLatin1(), {}, &called) : ns::Id();
    if (!called) return fail(command, kNoSuchObject, QStringLiteral("Can't get the object."));
    command.setResult(replyValue(value));
}

void GVScriptingReferences::handleSet(ae::ScriptCommand &command, const ae::ScriptingDictionary &dictionary) {
    const std::optional<Target> target = resolve(command.directParameter());
    if (!target || target->kind != Target::Property)
        return fail(command, kNoSuchObject, QStringLiteral("Can't get the object."));
    const ae::PropertyDescription *property = propertyOf(*target, target->key, dictionary);
    if (!property) return fail(command, kNoSuchObject, QStringLiteral("Can't get the object."));
    const QByteArray setter =
        "set" + property->key.left(1).toUpper().toLatin1() + property->key.mid(1).toLatin1() + ":";
    const ns::Id owner = ownerObject(*target);
    if (property->readOnly || !ns::ObjectRuntime::respondsToSelector(owner, setter))
        return fail(command, kWriteDenied,
                    QStringLiteral("The property '%1' cannot be set.").arg(property->name));
    const QVariant given = command.argument(QStringLiteral("data"));
    ns::Id value;
    QVariantMap fields;
    if (referenceFields(given, &fields)) {
        // A reference stands for the object it names.
        const std::optional<Target> named = resolve(given);
        if (!named || named->kind != Target::Layer)
            return fail(command, kNoSuchObject, QStringLiteral("Can't get the object."));
        value = ns::Id::fromObject(named->layer);
    } else {
        if (!given.isValid()) return fail(command, kCommandFailed, QString());
        value = ns::Id::fromValue(given);
    }
    bool called = false;
    const ns::Id answer = callMethod(owner, setter, {value}, &called);
    // A setter that answers NO refused the value (a width or height below 1).
    if (!called || (answer.isNumber() && !answer.value().toBool()))
        return fail(command, kCommandFailed, QString());
    command.setResult({});
}
