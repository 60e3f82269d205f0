// The bridge class: what a script sees when it reads, writes, calls, converts or tests an object
// that stands for something native, and every name the global object does not define itself.
// Every callback catches the C++ exceptions of native code before they reach the engine and hands
// them to the runtime's exception handler (or, for KJSScriptError, throws them into the script).

#include "script/KJSRuntime.h"

#include "ns/Log.h"
#include "script/KJSConversions.h"
#include "script/KJSFFI.h"
#include "script/KJSSymbolManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString nameOf(JSStringRef name) {
    return KJSStringFromJSString(name);
}

// The bridged value of a callback's object: its private data (null for the global object and plain
// script objects).
KJSValuePtr privateValue(JSObjectRef object) {
    return KJSValueFromWrapper(object);
}

JSObjectRef wrap(const KJSRuntime::Ptr &runtime, const KJSValuePtr &value) {
    return runtime->newJSValueForWrapper(value);
}

// Builds a script Error whose message is the exception's reason. Without an exception slot, as in
// the presence test, the error is dropped and the caller's fallback is the whole answer.
void throwInto(JSContextRef context, JSValueRef *exception, const KJSNativeException &error) {
    if (!exception) return;
    JSValueRef message = KJSMakeString(context, error.reason());
    *exception = JSObjectMakeError(context, 1, &message, nullptr);
}

// Throws the bare text as a string, not an Error object, so a script that catches it finds no
// message property on it.
void throwText(JSContextRef context, JSValueRef *exception, const QString &text) {
    if (exception) *exception = KJSMakeString(context, text);
}

// Runs the body of a callback and turns C++ exceptions into something the engine can take, since
// none may unwind through its frames. KJSScriptError is caught ahead of KJSNativeException because
// it is also accepted as one: it becomes a script exception, while the others go to the runtime's
// handler and the script goes on with the fallback value.
template <class F, class R> R guarded(JSContextRef context, JSValueRef *exception, R fallback, F body) {
    try {
        return body();
    } catch (const KJSScriptError &error) {
        throwInto(context, exception, error);
    } catch (const KJSNativeException &error) {
        if (auto runtime = KJSRuntime::runtimeInContext(context)) runtime->reportNSException(error);
    } catch (const std::exception &error) {
        if (auto runtime = KJSRuntime::runtimeInContext(context))
            runtime->reportNSException(KJSNativeException(QStringLiteral("NSInternalInconsistencyException"),
                                                          QString::fromUtf8(error.what())));
    } catch (...) {
        if (auto runtime = KJSRuntime::runtimeInContext(context))
            runtime->reportNSException(KJSNativeException(QStringLiteral("NSInternalInconsistencyException"),
                                                          QStringLiteral("unknown exception")));
    }
    return fallback;
}

// Finds a function such as map on the script's own Array.prototype or String.prototype, so that
// bridged strings and arrays can be used like script ones. The lookup goes through the global
// object on each call, so functions a script adds to the prototype are found as well. Values that
// are not objects are refused: length on Array.prototype is a number, which is why the callers
// treat length on their own.
JSObjectRef prototypeFunction(JSContextRef context, const ns::Id &object, const QString &name) {
    const char *constructor = object.isString() ? "String" : object.isArray() ? "Array" : nullptr;
    if (!constructor) return nullptr;
    JSObjectRef global = JSContextGetGlobalObject(context);
    JSValueRef ctor = JSObjectGetProperty(context, global, KJSString(constructor), nullptr);
    if (!JSValueIsObject(context, ctor)) return nullptr;
    JSValueRef prototype = JSObjectGetProperty(context, JSValueToObject(context, ctor, nullptr),
                                               KJSString("prototype"), nullptr);
    if (!JSValueIsObject(context, prototype)) return nullptr;
    JSValueRef function =
        JSObjectGetProperty(context, JSValueToObject(context, prototype, nullptr), KJSString(name), nullptr);
    if (!function || !JSValueIsObject(context, function)) return nullptr;
    return JSValueToObject(context, function, nullptr);
}

// The symbol that the presence test found for a native object's property, handed to the read that
// the engine makes right after it on the same thread, so that the lookup is not made twice.
struct FoundSymbol {
    // Serves as an identity to compare with and is not dereferenced; the entry does not keep the
    // object alive.
    const KJSValue *object = nullptr;
    QString name;
    KJSSymbolPtr symbol;
};
// One entry per thread: each qualifying presence test overwrites it and each property read clears
// it.
thread_local FoundSymbol lastFound;

qint64 arrayCount(const ns::Id &object) {
    return object.isArray() ? object.value().toList().size() : 0;
}

// ---- Script functions made on demand ----

JSValueRef toStringFunction(JSContextRef context, JSObjectRef, JSObjectRef thisObject, size_t,
                            const JSValueRef[], JSValueRef *exception) {
    return guarded(context, exception, JSValueMakeUndefined(context), [&]() -> JSValueRef {
        // A script can detach this function and call it on something else; an object without a
        // bridged value then gets the fixed text instead of a conversion.
        auto runtime = KJSRuntime::runtimeInContext(context);
        KJSValuePtr value = privateValue(thisObject);
        if (!runtime || !value) return KJSMakeString(context, QStringLiteral("[object KLJSClass]"));
        return runtime->convertObjectToType(value, kJSTypeString, exception);
    });
}

// Converts a native value to JSON by recursion. One element without a JSON form makes the whole
// conversion false, so a caller never gets an array or object with entries silently left out.
bool jsonValue(const QVariant &value, QJsonValue *out, int depth) {
    // Bounds the recursion: the outermost value has depth 0 and each list or map adds one, so a
    // value at depth 257 is refused.
    if (depth > 256) return false;
    // A native object nested in a list or map has no JSON form here, and its container fails with
    // it.
    if (value.metaType() == QMetaType::fromType<ns::Id>()) return false;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        *out = value.toString();
        return true;
    case QMetaType::Bool:
        *out = value.toBool();
        return true;
    // Whole numbers go through double, like the numbers of scripts, so they are exact up to 2^53;
    // 9007199254740993 comes out as 9007199254740992.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        *out = value.toDouble();
        return true;
    case QMetaType::Nullptr:
        *out = QJsonValue(QJsonValue::Null);
        return true;
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &element : value.toList()) {
            QJsonValue v;
            if (!jsonValue(element, &v, depth + 1)) return false;
            array.append(v);
        }
        *out = array;
        return true;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            QJsonValue v;
            if (!jsonValue(it.value(), &v, depth + 1)) return false;
            object.insert(it.key(), v);
        }
        *out = object;
        return true;
    }
    default:
        return false;
    }
}

JSValueRef toJSONFunction(JSContextRef context, JSObjectRef, JSObjectRef thisObject, size_t count,
                          const JSValueRef[], JSValueRef *exception) {
    return guarded(context, exception, JSValueMakeUndefined(context), [&]() -> JSValueRef {
        // JSON.stringify passes the property key as an argument. A direct call without arguments
        // gets false and no conversion is tried.
        if (count == 0) return JSValueMakeBoolean(context, false);
        KJSValuePtr value = privateValue(thisObject);
        const ns::Id object = value ? value->toObject() : ns::Id();
        // Strings and numbers become plain script values directly, because the document text built
        // below can hold just an array or an object at its top.
        if (object.isString() || object.isNumber()) return KJSNativeObjectToJSValue(object, context);
        if (object.isNull()) return JSValueMakeNull(context);
        QJsonValue json;
        // The type test runs first, so jsonValue sees nothing but arrays and dictionaries at the
        // top. An array holding a native object passes the first test and fails in the second.
        if (!(object.isArray() || object.isDictionary()) || !jsonValue(object.value(), &json, 0)) {
            auto error = std::make_shared<KJSNativeException>(
                QStringLiteral("toJSONException"), QStringLiteral("Could not convert object to JSON: %1")
                                                       .arg(ns::ObjectRuntime::description(object)));
            // What is thrown is the bridged native exception itself, so the script can catch it as
            // a native object; it does not pass through guarded.
            if (exception) *exception = KJSNativeObjectToJSValue(ns::Id::fromObject(error), context);
            return JSValueMakeUndefined(context);
        }
        const QByteArray text = json.isArray()
                                    ? QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact)
                                    : QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
        // Going through JSON text lets the engine build ordinary script arrays and objects. The
        // result is a detached copy: changing it does not change the native object.
        JSValueRef parsed = JSValueMakeFromJSONString(context, KJSString(QString::fromUtf8(text)));
        if (!parsed) {
            throwText(context, exception, QStringLiteral("toJSONException Unavailable JSON API"));
            return JSValueMakeUndefined(context);
        }
        return parsed;
    });
}

JSValueRef iteratorNext(JSContextRef context, JSObjectRef, JSObjectRef thisObject, size_t, const JSValueRef[],
                        JSValueRef *exception) {
    // The state of the iteration is kept on the iterator object: _arr is the array and _idx the
    // next index. For two elements, _idx goes 0, 1, 2; the first two calls answer an element with
    // done false, and the third finds 2 < 2 false and answers done true.
    JSValueRef arrayValue = JSObjectGetProperty(context, thisObject, KJSString("_arr"), exception);
    const double index = JSValueToNumber(
        context, JSObjectGetProperty(context, thisObject, KJSString("_idx"), exception), exception);
    JSObjectRef array = JSValueToObject(context, arrayValue, exception);
    // The length is read anew on each step, so elements added during the iteration are visited
    // too. If _arr cannot become an object the length is 0 and the iteration ends at once.
    const double length =
        array ? JSValueToNumber(context, JSObjectGetProperty(context, array, KJSString("length"), exception),
                                exception)
              : 0;
    JSObjectRef result = JSObjectMake(context, nullptr, nullptr);
    if (array && index < length) {
        JSValueRef element = JSObjectGetPropertyAtIndex(context, array, unsigned(index), exception);
        JSObjectSetProperty(context, result, KJSString("value"), element, kJSPropertyAttributeNone, nullptr);
        JSObjectSetProperty(context, result, KJSString("done"), JSValueMakeBoolean(context, false),
                            kJSPropertyAttributeNone, nullptr);
        // Advances only after an element was delivered; once the end is reached the index stays
        // where it is.
        JSObjectSetProperty(context, thisObject, KJSString("_idx"), JSValueMakeNumber(context, index + 1),
                            kJSPropertyAttributeDontEnum, nullptr);
    } else {
        JSObjectSetProperty(context, result, KJSString("value"), JSValueMakeUndefined(context),
                            kJSPropertyAttributeNone, nullptr);
        JSObjectSetProperty(context, result, KJSString("done"), JSValueMakeBoolean(context, true),
                            kJSPropertyAttributeNone, nullptr);
    }
    return result;
}

JSValueRef iteratorFactory(JSContextRef context, JSObjectRef, JSObjectRef thisObject, size_t,
                           const JSValueRef[], JSValueRef *) {
    // A new iterator for each call, so nested loops over the same array keep separate positions.
    // Here thisObject is the bridged array, whose length and elements are read through the
    // property callbacks. The helper properties are marked DontEnum to keep them out of a script's
    // enumeration.
    JSObjectRef iterator = JSObjectMake(context, nullptr, nullptr);
    JSObjectSetProperty(context, iterator, KJSString("_arr"), thisObject, kJSPropertyAttributeDontEnum,
                        nullptr);
    JSObjectSetProperty(context, iterator, KJSString("_idx"), JSValueMakeNumber(context, 0),
                        kJSPropertyAttributeDontEnum, nullptr);
    JSObjectSetProperty(context, iterator, KJSString("next"),
                        JSObjectMakeFunctionWithCallback(context, KJSString("next"), iteratorNext),
                        kJSPropertyAttributeDontEnum, nullptr);
    return iterator;
}

// ---- Class callbacks ----

void finalizeCallback(JSObjectRef object) {
    // The private data is a heap-allocated shared pointer that belongs to the script object, so it
    // is deleted exactly here. Objects without it, such as the global object, have nothing to
    // release.
    auto *holder = static_cast<KJSValuePtr *>(JSObjectGetPrivate(object));
    if (!holder) return;
    // The local copy keeps the bridged value alive while the notifications and the finalize
    // handler run.
    if (KJSValuePtr value = *holder) {
        value->setDebugFinalizeCalled(true);
        value->wrapperWasFinalized();
        if (auto runtime = value->runtime()) {
            if (auto handler = runtime->finalizeHandler()) {
                // Finalization has no exception slot and no script to answer to, so whatever the
                // handler throws ends here instead of unwinding into the engine.
                try {
                    handler(runtime, value);
                } catch (...) {
                }
            }
        }
    }
    delete holder;
}

bool hasPropertyCallback(JSContextRef context, JSObjectRef object, JSStringRef propertyName) {
    const QString name = nameOf(propertyName);
    // These two names are left to the engine; the read callback has the same exclusion, and the
    // two must agree.
    if (name == QStringLiteral("kljs") || name == QStringLiteral("Object")) return false;
    // There is no exception slot in a presence test, so a script error raised during it just reads
    // as "not present".
    return guarded(context, nullptr, false, [&] {
        auto runtime = KJSRuntime::runtimeInContext(context);
        return runtime && runtime->objectHasProperty(privateValue(object), name);
    });
}

JSValueRef getPropertyCallback(JSContextRef context, JSObjectRef object, JSStringRef propertyName,
                               JSValueRef *exception) {
    const QString name = nameOf(propertyName);
    // A null answer means "not handled here" and lets the engine go on with its own lookup,
    // prototype chain included. Answering undefined instead would end the lookup with that value.
    if (name == QStringLiteral("kljs") || name == QStringLiteral("Object")) return nullptr;
    return guarded(context, exception, static_cast<JSValueRef>(nullptr), [&] {
        auto runtime = KJSRuntime::runtimeInContext(context);
        return runtime ? runtime->getProperty(name, privateValue(object), exception) : nullptr;
    });
}

bool setPropertyCallback(JSContextRef context, JSObjectRef object, JSStringRef propertyName, JSValueRef value,
                         JSValueRef *exception) {
    const QString name = nameOf(propertyName);
    KJSValuePtr target = privateValue(object);
    // False hands the assignment back to the engine, which stores an ordinary property.
    // Assignments to the global object take this way because it has no bridged value, so script
    // globals stay script values.
    if (name == QStringLiteral("kljs") || !target) return false;
    // The fallback is true: when native code throws, the assignment counts as handled, and the
    // engine does not store a script property that would hide the native one.
    return guarded(context, exception, true, [&] {
        auto runtime = KJSRuntime::runtimeInContext(context);
        if (!runtime) return false;
        return runtime->setValueForProperty(KJSValue::valueWithJSValueRef(value, runtime), name, target,
                                            exception);
    });
}

bool deletePropertyCallback(JSContextRef, JSObjectRef, JSStringRef, JSValueRef *) {
    // Leaves deletion to the engine; nothing is removed from the native object.
    return false;
}

// Adds no names, so enumerating a bridged object with for-in does not list its native properties
// or methods.
void getPropertyNamesCallback(JSContextRef, JSObjectRef, JSPropertyNameAccumulatorRef) {}

JSValueRef callAsFunctionCallback(JSContextRef context, JSObjectRef function, JSObjectRef thisObject,
                                  size_t count, const JSValueRef arguments[], JSValueRef *exception) {
    return guarded(context, exception, JSValueMakeUndefined(context), [&]() -> JSValueRef {
        auto runtime = KJSRuntime::runtimeInContext(context);
        if (!runtime) return JSValueMakeUndefined(context);
        KJSValuePtr callee = privateValue(function);
        if (!callee) return JSValueMakeUndefined(context);
        // Calling a bridged instance is a way to unwrap it: the answer is its plain script value,
        // or undefined when it has none. The arguments are ignored.
        if (callee->isInstance()) {
            JSValueRef plain = callee->nativeJSValueRef();
            return plain ? plain : JSValueMakeUndefined(context);
        }
        KJSValuePtr receiver = thisObject ? KJSValue::valueWithJSValueRef(thisObject, runtime) : nullptr;
        std::vector<KJSValuePtr> args;
        args.reserve(count);
        for (size_t i = 0; i < count; ++i)
            args.push_back(KJSValue::valueWithJSValueRef(arguments[i], runtime));
        KJSSymbolPtr symbol = callee->symbol();
        // getProperty makes a symbol of this name for any instance. It stands for no single
        // method: the selector is put together from the argument, so it must not reach the
        // ordinary call below.
        if (symbol && symbol->name() == QStringLiteral("ƒ"))
            return runtime->invokeDynamicObjCMethod(receiver, args, exception);
        return runtime->invokeFunction(callee, receiver, args, exception);
    });
}

JSObjectRef callAsConstructorCallback(JSContextRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef *) {
    return nullptr;
}

bool hasInstanceCallback(JSContextRef context, JSObjectRef constructor, JSValueRef possibleInstance,
                         JSValueRef *exception) {
    // Answers instanceof. The right side must be a bridged class and the left a bridged instance;
    // anything else, plain script objects included, gives false without throwing. Instances of
    // subclasses count as well.
    return guarded(context, exception, false, [&] {
        KJSValuePtr cls = privateValue(constructor);
        if (!cls || !cls->isClass() || !JSValueIsObject(context, possibleInstance)) return false;
        KJSValuePtr instance = privateValue(JSValueToObject(context, possibleInstance, nullptr));
        if (!instance || !instance->isInstance()) return false;
        return ns::ObjectRuntime::isKindOfClass(instance->instance(), cls->rtClass());
    });
}

JSValueRef convertToTypeCallback(JSContextRef context, JSObjectRef object, JSType type,
                                 JSValueRef *exception) {
    return guarded(context, exception, static_cast<JSValueRef>(nullptr), [&]() -> JSValueRef {
        auto runtime = KJSRuntime::runtimeInContext(context);
        KJSValuePtr value = privateValue(object);
        // Null leaves the conversion to the engine, as for the global object, which has no bridged
        // value.
        if (!runtime || !value) return nullptr;
        return runtime->convertObjectToType(value, type, exception);
    });
}

} // namespace

void KJSRuntime::setupJSCallbacks() {
    // Starts from the engine's empty definition, so the callbacks not named below stay unset. This
    // must run before objects of globalClass_ are made, because the class carries the callbacks
    // they answer with.
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.version = 0;
    definition.className = "KLJSClass";
    definition.finalize = finalizeCallback;
    definition.hasProperty = hasPropertyCallback;
    definition.getProperty = getPropertyCallback;
    definition.setProperty = setPropertyCallback;
    definition.deleteProperty = deletePropertyCallback;
    definition.getPropertyNames = getPropertyNamesCallback;
    definition.callAsFunction = callAsFunctionCallback;
    definition.callAsConstructor = callAsConstructorCallback;
    definition.hasInstance = hasInstanceCallback;
    definition.convertToType = convertToTypeCallback;
    globalClass_ = JSClassCreate(&definition);
}

// The presence half of property access: the engine asks here first and calls getProperty after a
// true. A name accepted here must therefore be answered there; change the two together. The tests
// run from the object's own answers to global names, and the first match ends the search.
bool KJSRuntime::objectHasProperty(const KJSValuePtr &object, const QString &name) {
    JSContextRef context = jsContext_;
    if (object) {
        if (name == QStringLiteral("toString")) return true;
        if (object->isInstance()) {
            const ns::Id instance = object->instance();
            // An object may decide by itself which names it has. Only a true number settles the
            // matter; any other answer falls through to the general tests.
            if (ns::ObjectRuntime::respondsToSelector(instance, "hasKJSValueForKeyedSubscript:inRuntime:")) {
                const ns::Id answer = ns::ObjectRuntime::send(
                    instance, "hasKJSValueForKeyedSubscript:inRuntime:",
                    {ns::Id::fromValue(name), ns::Id::fromObject(shared_from_this())});
                if (answer.isNumber() && answer.value().toBool()) return true;
            }
            if (ns::ObjectRuntime::respondsToKeyedSubscript(instance) &&
                ns::ObjectRuntime::objectForKeyedSubscript(instance, name))
                return true;
            // A script index arrives as text: for list[3] the name is "3", which is converted and
            // asked for as element 3.
            if (KJSStringIsNumber(name) && ns::ObjectRuntime::respondsToIndexedSubscript(instance) &&
                ns::ObjectRuntime::objectAtIndexedSubscript(instance, name.toLongLong()))
                return true;
            if (KJSSymbolPtr found = KJSSymbol::symbolForName(name, &instance)) {
                // Strings and arrays are not remembered, since a remembered symbol makes
                // getProperty skip the branch where their prototype functions come before native
                // methods. For other objects skipping it costs nothing: the subscripts it would
                // try have just been found empty above.
                if (!instance.isString() && !instance.isArray() && name != QStringLiteral("ƒ"))
                    lastFound = {object.get(), name, found};
                return true;
            }
            // Present on each bridged instance, with or without a symbol of that name; getProperty
            // makes one when needed.
            if (name == QStringLiteral("ƒ")) return true;
            // Every native object answers toJSON: those without a JSON form throw "toJSONException"
            // instead of serialising as an empty object.
            if (name == QStringLiteral("toJSON")) return true;
            // Settles the question for instances: arrays can be iterated, other native objects
            // cannot.
            if (name == QStringLiteral("Symbol.iterator")) return instance.isArray();
            // Key-value lookup comes last because methods take precedence over keys.
            // Symbol.toPrimitive is kept out of it, so the engine does not take a native key for a
            // conversion function and goes on to the convertToType callback.
            if (name != QStringLiteral("Symbol.toPrimitive")) {
                ns::Id ignored;
                if (ns::ObjectRuntime::valueForKey(instance, name, &ignored)) return true;
            }
        }
        if (object->isClass()) {
            const ns::Id cls = ns::Id::fromClass(object->rtClass());
            if (KJSSymbol::symbolForName(name, &cls)) return true;
        }
        if (object->isStruct()) {
            KJSSymbolPtr s = object->symbol();
            KJSSymbolPtr structSymbol = s ? KJSSymbol::symbolForName(s->structName()) : nullptr;
            // A structure has its fields and toString and nothing else: returning here keeps
            // global names from showing up as its members.
            return structSymbol && structSymbol->structFieldNamed(name).has_value();
        }
    }
    // For the global object this is the deciding test: a native class, function, enum or constant
    // exists for a script when a symbol of that name is found.
    if (KJSSymbol::symbolForName(name)) return true;
    if (object && object->isInstance()) {
        const ns::Id instance = object->instance();
        // Prototype functions can be tested last here although getProperty prefers them, because
        // presence needs just a yes and not the value.
        if ((instance.isString() || instance.isArray()) && prototypeFunction(context, instance, name))
            return true;
        if (instance.isArray() && name == QStringLiteral("length")) return true;
    }
    return false;
}

JSValueRef KJSRuntime::getProperty(const QString &name, const KJSValuePtr &object, JSValueRef *exception) {
    JSContextRef context = jsContext_;
    Ptr self = shared_from_this();
    if (object) {
        // The names in this block are answered ahead of any native lookup, so a native method or
        // key called toString or toJSON does not replace them on a bridged object.
        if (name == QStringLiteral("toString"))
            return JSObjectMakeFunctionWithCallback(context, KJSString("toString"), toStringFunction);
        if (name == QStringLiteral("Symbol.toStringTag")) return object->toJSString();
        if (name == QStringLiteral("Symbol.iterator")) {
            if (object->isInstance() && object->instance().isArray())
                return JSObjectMakeFunctionWithCallback(context, KJSString("[Symbol.iterator]"),
                                                        iteratorFactory);
            // Undefined, not null, so the engine stops here and treats the object as not iterable.
            return JSValueMakeUndefined(context);
        }
        if (name == QStringLiteral("toJSON"))
            return JSObjectMakeFunctionWithCallback(context, KJSString("toJSON"), toJSONFunction);
    }
    const ns::Id instance = object && object->isInstance() ? object->instance() : ns::Id();
    KJSSymbolPtr found;
    // Both the object and the name must match; a symbol left by a presence test that no read
    // followed is not used for something else.
    if (lastFound.object && lastFound.object == object.get() && lastFound.name == name)
        found = lastFound.symbol;
    // Cleared on each read that gets this far, matched or not, so a remembered symbol serves at
    // most one read.
    lastFound = {};
    if (!instance.isNil() && !found) {
        // Makes the callable for the dynamic method form, obj.ƒ({…}). Calling the wrapper leads to
        // callAsFunctionCallback, which knows it by this name and goes to invokeDynamicObjCMethod.
        // A symbol the object really has under this name takes precedence.
        if (name == QStringLiteral("ƒ") && !KJSSymbol::symbolForName(name, &instance)) {
            auto symbol = std::make_shared<KJSSymbol>();
            symbol->setName(name);
            symbol->setSymbolType(QStringLiteral("method"));
            return wrap(self, KJSValue::valueWithSymbol(symbol, self));
        }
        // Holds the subscripted object and hides the outer found, the remembered symbol, up to the
        // end of this block.
        ns::Id found;
        if (ns::ObjectRuntime::respondsToSelector(instance, "KJSValueForKeyedSubscript:inRuntime:")) {
            const ns::Id answer = ns::ObjectRuntime::send(
                instance,
                "KJSValueForKeyedSubscript:inRuntime:", {ns::Id::fromValue(name), ns::Id::fromObject(self)});
            // The hook's answer is used only when it is a bridged value; otherwise the lookup goes
            // on with the general subscripts.
            if (auto bridged = answer.as<KJSValue>()) return bridged->JSValueRef_();
        }
        if (ns::ObjectRuntime::respondsToKeyedSubscript(instance))
            found = ns::ObjectRuntime::objectForKeyedSubscript(instance, name);
        // The keyed subscript goes first; the index is tried only if that gave nothing and the
        // name is a number.
        if (found.isNil() && KJSStringIsNumber(name) &&
            ns::ObjectRuntime::respondsToIndexedSubscript(instance))
            found = ns::ObjectRuntime::objectAtIndexedSubscript(instance, name.toLongLong());
        // For strings and arrays the script's prototype functions win over native methods of the
        // same name: map on a bridged array is Array.prototype.map, which then reads length and
        // elements through these callbacks. Native methods are reached further down for names the
        // prototype lacks.
        if (found.isNil() && (instance.isString() || instance.isArray())) {
            if (JSObjectRef function = prototypeFunction(context, instance, name)) return function;
            if (instance.isArray() && name == QStringLiteral("length"))
                return JSValueMakeNumber(context, double(arrayCount(instance)));
        }
        // Elements with a plain script form are handed over as such; the others are bridged as
        // instances.
        if (!found.isNil()) {
            if (JSValueRef plain = KJSNativeObjectToJSValue(found, context)) return plain;
            return KJSValue::valueWithInstance(found, self)->JSValueRef_();
        }
    }
    if (object && object->isStruct()) {
        if (JSValueRef field = object->valueFromStructFieldNamed(name)->JSValueRef_()) return field;
    }
    // The symbol lookup is made against the instance, the class, or, when the receiver is nil, the
    // global names.
    ns::Id receiver = instance;
    if (object && object->isClass()) receiver = ns::Id::fromClass(object->rtClass());
    KJSSymbolPtr symbol =
        found ? found : KJSSymbol::symbolForName(name, receiver.isNil() ? nullptr : &receiver);
    if (symbol) {
        const QString type = symbol->symbolType();
        if (type == QStringLiteral("function") || type == QStringLiteral("method"))
            return wrapperForSymbol(symbol);
        if (type == QStringLiteral("class")) {
            const ns::Class *cls = ns::ObjectRuntime::shared().classNamed(symbol->name());
            // A class symbol can be known while the runtime has no such class; null then leaves
            // the name unresolved instead of bridging an empty class.
            if (!cls) return nullptr;
            KJSValuePtr value = KJSValue::valueWithClass(cls, self);
            value->setSymbol(symbol);
            return value->JSValueRef_();
        }
        if (type == QStringLiteral("enum")) {
            // The value of an enum is kept as text: "16" reads as the number 16. Text that neither
            // conversion accepts gives 0.
            const QString text = symbol->runtimeValue();
            bool ok = false;
            double number = text.toDouble(&ok);
            if (!ok) number = double(text.toULongLong(&ok));
            return JSValueMakeNumber(context, number);
        }
        if (type == QStringLiteral("constant")) {
            auto constant = ns::ObjectRuntime::shared().constantNamed(symbol->name().toUtf8());
            // A constant is bridged through its address, so without one there is nothing to read
            // and the name stays unresolved.
            if (!constant || !constant->address) return nullptr;
            KJSValuePtr value = KJSValue::valueWithConstantPointer(constant->address, symbol, self);
            return value ? wrap(self, value) : nullptr;
        }
    }
    if (!instance.isNil()) {
        ns::Id value;
        // A key that exists but holds nil is bridged as the null object, which sets it apart from
        // a missing key, for which the lookup goes on.
        if (ns::ObjectRuntime::valueForKey(instance, name, &value))
            return KJSValue::valueWithInstance(value.isNil() ? ns::Id::null() : value, self)->JSValueRef_();
        if (instance.isString() || instance.isArray()) {
            if (JSObjectRef function = prototypeFunction(context, instance, name)) return function;
            if (instance.isArray() && name == QStringLiteral("length"))
                return JSValueMakeNumber(context, double(arrayCount(instance)));
        }
    }
    return nullptr;
}

// True tells the engine that the assignment is done; false makes it keep the value as an ordinary
// property of the script object. The ways to set a value are tried from the most specific to
// key-value coding, and the first that applies ends the search.
bool KJSRuntime::setValueForProperty(const KJSValuePtr &value, const QString &name, const KJSValuePtr &object,
                                     JSValueRef *exception) {
    if (object->isStruct()) return object->setValueOnStructFieldNamed(value, name);
    if (!object->isInstance()) return false;
    Ptr self = shared_from_this();
    const ns::Id instance = object->instance();
    if (instance.isNil()) return false;
    // Reported and then counted as handled, so the engine does not store it either. The setter
    // name built further down also relies on there being a first letter.
    if (name.isEmpty()) {
        reportNSException(KJSNativeException(KLJavaScriptExceptionName,
                                             QStringLiteral("A property without a name cannot be set on %1")
                                                 .arg(ns::ObjectRuntime::description(instance))));
        return true;
    }
    if (ns::ObjectRuntime::respondsToSelector(instance, "setKJSValue:forKeyedSubscript:inRuntime:")) {
        const ns::Id answer = ns::ObjectRuntime::send(
            instance, "setKJSValue:forKeyedSubscript:inRuntime:",
            {ns::Id::fromObject(value), ns::Id::fromValue(name), ns::Id::fromObject(self)});
        // An object that answers anything but a true number has declined, and the general ways
        // below are tried.
        if (answer.isNumber() && answer.value().toBool()) return true;
    }
    // Comes ahead of setters: on an object with keyed subscripts, obj.title = x stores x under the
    // key "title" and does not call setTitle:.
    if (ns::ObjectRuntime::respondsToSelector(instance, "setObject:forKeyedSubscript:")) {
        ns::ObjectRuntime::send(instance,
                                "setObject:forKeyedSubscript:", {value->toObject(), ns::Id::fromValue(name)});
        return true;
    }
    // The index is a plain 64-bit integer and not an object, so the call is made through an
    // invocation instead of send.
    if (KJSStringIsNumber(name) &&
        ns::ObjectRuntime::respondsToSelector(instance, "setObject:atIndexedSubscript:")) {
        auto signature =
            ns::ObjectRuntime::methodSignatureForSelector(instance, "setObject:atIndexedSubscript:");
        // Four counts the two implicit arguments, the receiver and the selector, which is why the
        // element goes to position 2 and the index to 3.
        if (signature && signature->numberOfArguments() == 4) {
            ns::Invocation invocation(*signature);
            invocation.setTarget(instance);
            invocation.setSelector("setObject:atIndexedSubscript:");
            const ns::Id element = value->toObject();
            const qint64 index = name.toLongLong();
            invocation.setArgument(&element, 2);
            invocation.setArgument(&index, 3);
            invocation.invoke();
            return true;
        }
    }
    // Only the first letter changes: backgroundColor gives setBackgroundColor:.
    const QString setter = QStringLiteral("set%1%2:").arg(name.left(1).toUpper(), name.mid(1));
    if (ns::ObjectRuntime::respondsToSelector(instance, setter.toUtf8())) {
        // Symbols for setters are looked up without the trailing colon, so it is cut off again. A
        // setter the object answers to but that has no symbol is left to key-value coding below.
        KJSSymbolPtr symbol = KJSSymbol::symbolForName(setter.chopped(1), &instance);
        if (symbol) {
            KJSFFI::ffiWithFunction(KJSValue::valueWithSymbol(symbol, self), object, {value}, self)
                ->callFunction();
            return true;
        }
    }
    ns::Error error;
    const ns::Id native = value->toObject();
    // A value the object refuses is not set natively; false hands the assignment to the engine.
    if (!ns::ObjectRuntime::validateValueForKey(instance, native, name, &error)) return false;
    ns::ObjectRuntime::setValueForKey(instance, native, name);
    return true;
}

// Makes a native call with this runtime as the thread's current one, and converts the result for
// the script. A KJSNativeException ends here as a report and an undefined result, while a
// KJSScriptError travels on to the callback.
JSValueRef KJSRuntime::invokeFunction(const KJSValuePtr &function, const KJSValuePtr &object,
                                      const std::vector<KJSValuePtr> &arguments, JSValueRef *exception) {
    JSContextRef context = jsContext_;
    Ptr self = shared_from_this();
    Ptr current = currentRuntime();
    // Native code called from here may ask for the current runtime; with another one in place it
    // would work on the wrong context, so the call is refused before any argument is converted.
    if (current && current.get() != this) {
        reportNSException(KJSNativeException(
            KLJavaScriptExceptionName,
            QStringLiteral(
                "A native call of %1 was made while another runtime is the thread's current runtime")
                .arg(function->symbol() ? function->symbol()->name() : QStringLiteral("a function"))));
        return JSValueMakeUndefined(context);
    }
    if (!current) pushAsCurrentKJS();
    // Pops only what this call pushed, on return as well as on an exception. A nested call, where
    // a script calls native code that runs script again, finds this runtime current and leaves the
    // stack alone.
    struct Pop {
        KJSRuntime *r;
        bool pop;
        ~Pop() {
            if (pop) r->popAsCurrentKJS();
        }
    } pop{this, !current};
    KJSValuePtr result;
    try {
        result = KJSFFI::ffiWithFunction(function, object, arguments, self)->callFunction();
    } catch (const KJSScriptError &) {
        // Passed on to guarded in the callback, which turns it into a script exception. This
        // clause has to stand before the next one, which would otherwise take it and report it.
        throw;
    } catch (const KJSNativeException &error) {
        reportNSException(error);
        return JSValueMakeUndefined(context);
    }
    if (!result) return JSValueMakeUndefined(context);
    if (result->isInstance()) {
        // A native method may itself return a bridged value. It is unwrapped, so the script gets
        // the value and not a bridge object around it.
        if (auto inner = result->instance().as<KJSValue>()) result = inner;
    }
    JSValueRef ref = result->JSValueRef_();
    return ref ? ref : JSValueMakeUndefined(context);
}

JSValueRef KJSRuntime::invokeDynamicObjCMethod(const KJSValuePtr &object,
                                               const std::vector<KJSValuePtr> &arguments,
                                               JSValueRef *exception) {
    JSContextRef context = jsContext_;
    auto report = [&](const QString &reason) {
        reportNSException(KJSNativeException(KLJavaScriptExceptionName, reason));
        return JSValueMakeUndefined(context);
    };
    // The call needs a native instance as receiver and one argument, whose property names are the
    // parts of the selector and whose values are the arguments.
    if (!object || !object->isInstance() || arguments.size() != 1)
        return report(QStringLiteral(
            "objc() expects one object argument and must be called on an Objective-C instance."));
    const KJSValuePtr &argument = arguments[0];
    const QStringList names = argument->propertyNames();
    if (names.isEmpty())
        return report(QStringLiteral("objc() could not find any selector parts in its argument."));
    QString selector;
    std::vector<KJSValuePtr> values;
    JSObjectRef argumentObject = argument->JSObjectRef_();
    // With the names replace and with, in that order, the selector grows from "replace:" to
    // "replace:with:" and the two values line up with its parts. Each name adds a colon, so a
    // selector without arguments cannot be formed this way.
    for (const QString &name : names) {
        selector += name + QLatin1Char(':');
        JSValueRef thrown = nullptr;
        JSValueRef value = JSObjectGetProperty(context, argumentObject, KJSString(name), &thrown);
        // Reading a property can run a getter of the script. If that throws, the call is given up
        // before anything native runs.
        if (thrown) return report(QStringLiteral("objc() could not read argument named %1.").arg(name));
        values.push_back(KJSValue::valueWithJSValueRef(value, shared_from_this()));
    }
    const ns::Id instance = object->instance();
    // Looked up with its colons on this very instance; a selector it does not have is reported
    // here and no call is attempted.
    KJSSymbolPtr method = KJSSymbol::symbolForName(selector, &instance);
    if (!method)
        return report(QStringLiteral("objc() could not find Objective-C method %1 on %2.")
                          .arg(selector, ns::ObjectRuntime::description(instance)));
    return invokeFunction(KJSValue::valueWithSymbol(method, shared_from_this()), object, values, exception);
}

// Gives the primitive form of a bridged value, for both the convertToType callback and toString.
// Object-like values are described as text, structures and methods by their text or name, and the
// rest are taken as numbers.
JSValueRef KJSRuntime::convertObjectToType(const KJSValuePtr &value, JSType type, JSValueRef *exception) {
    JSContextRef context = jsContext_;
    KJSSymbolPtr symbol = value->symbol();
    if (value->isInstance() || value->isBlock() || value->isClass() ||
        (symbol && symbol->runtimeType().startsWith(QStringLiteral("^{C")))) {
        const ns::Id object = value->toObject();
        if (object.isNil()) return JSValueMakeNull(context);
        // A bridged string "12" becomes the number 12 when a number is wanted. For "abc", or an
        // object that is neither number nor string, the description below is answered even then.
        if (type == kJSTypeNumber) {
            if (object.isNumber()) return JSValueMakeNumber(context, object.value().toDouble());
            if (object.isString() && KJSStringIsNumber(object.value().toString()))
                return JSValueMakeNumber(context, object.value().toString().toDouble());
        }
        return KJSMakeString(context, ns::ObjectRuntime::description(object));
    }
    if (value->isStruct()) {
        const QString text = value->structToString();
        // An empty text is answered as false, not as an empty string; methods without a name are
        // treated alike.
        return text.isEmpty() ? JSValueMakeBoolean(context, false) : KJSMakeString(context, text);
    }
    if (value->isClassMethod() || value->isInstanceMethod()) {
        const QString name = symbol ? symbol->name() : QString();
        return name.isEmpty() ? JSValueMakeBoolean(context, false) : KJSMakeString(context, name);
    }
    // What is left, such as plain pointers and scalars, is converted as a number whatever type was
    // asked for.
    return JSValueMakeNumber(context, value->toDouble());
}
