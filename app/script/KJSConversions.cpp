// Conversions between script values and native objects, and the type-encoding helpers.

#include "script/KJSConversions.h"

#include "script/KJSNativeException.h"
#include "script/KJSValue.h"

#include "ns/BlockObject.h"
#include "ns/Log.h"

#include <QSet>
#include <cmath>
#include <limits>

// ---- Strings ----

KJSString::KJSString(const QString &text)
    : string_(JSStringCreateWithUTF8CString(text.toUtf8().constData())) {}
KJSString::KJSString(const char *utf8) : string_(JSStringCreateWithUTF8CString(utf8)) {}
// Gives back the reference obtained by the constructor. Copying is deleted in the class because
// two copies would release the same string twice.
KJSString::~KJSString() {
    JSStringRelease(string_);
}

QString KJSStringFromJSString(JSStringRef string) {
    if (!string) return {};
    // The characters are copied, so the result may outlive the script string. The length is passed
    // because JavaScriptCore does not promise a terminating zero.
    return QString(reinterpret_cast<const QChar *>(JSStringGetCharactersPtr(string)),
                   qsizetype(JSStringGetLength(string)));
}

QString KJSStringFromJSValue(JSValueRef value, JSContextRef context, JSValueRef *exception) {
    if (!value) return {};
    // Converting an object may run its script toString, which can throw. The result is then null,
    // the error goes to the caller's exception slot if one was given, and an empty text is
    // returned.
    JSStringRef string = JSValueToStringCopy(context, value, exception);
    if (!string) return {};
    QString text = KJSStringFromJSString(string);
    JSStringRelease(string);
    return text;
}

JSValueRef KJSMakeString(JSContextRef context, const QString &text) {
    // Passing UTF-16 units with their count keeps zero characters inside the text, where a C
    // string would end at the first one.
    JSStringRef string =
        JSStringCreateWithCharacters(reinterpret_cast<const JSChar *>(text.utf16()), size_t(text.size()));
    JSValueRef value = JSValueMakeString(context, string);
    JSStringRelease(string);
    return value;
}

// ---- Script to native ----

namespace {

using Visited = QSet<JSObjectRef>;

// Declared ahead because arrays and dictionaries convert their elements through it, while it calls
// them for nested objects. All three share one visited set.
ns::Id fromJSValue(JSValueRef value, const QByteArray &type, JSContextRef context, Visited &visited);

ns::Id arrayFromObject(JSObjectRef object, JSContextRef context, Visited &visited) {
    JSValueRef exception = nullptr;
    JSValueRef lengthValue = JSObjectGetProperty(context, object, KJSString("length"), &exception);
    if (exception) return {};
    const double length = JSValueToNumber(context, lengthValue, &exception);
    if (exception) return {};
    // A missing length reads as undefined, becomes NaN and so counts as 0, giving an empty list. A
    // negative length also gives 0.
    const quint64 count = KJSClampToInteger<quint32>(length);
    // The set holds only the objects being converted at this moment, from the outermost inwards.
    // Each is removed on the way out, so an object that appears twice side by side is converted
    // twice and not taken for a cycle.
    visited.insert(object);
    QVariantList list;
    for (quint64 i = 0; i < count; ++i) {
        JSValueRef element = JSObjectGetPropertyAtIndex(context, object, unsigned(i), &exception);
        if (exception) {
            visited.remove(object);
            return {};
        }
        ns::Id converted = fromJSValue(element, "@", context, visited);
        // An element that converts to nothing still takes a place in the list, so [1, undefined,
        // 3] gives three entries and the later indexes stay right.
        list.append(converted ? converted.toVariant() : QVariant::fromValue(nullptr));
    }
    visited.remove(object);
    return ns::Id::fromValue(list);
}

ns::Id dictionaryFromObject(JSObjectRef object, JSContextRef context, Visited &visited) {
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, object);
    const size_t count = JSPropertyNameArrayGetCount(names);
    visited.insert(object);
    QVariantMap map;
    bool failed = false;
    for (size_t i = 0; i < count && !failed; ++i) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
        JSValueRef exception = nullptr;
        JSValueRef element = JSObjectGetProperty(context, object, name, &exception);
        if (exception) {
            failed = true;
            break;
        }
        const QString key = KJSStringFromJSString(name);
        // A property that points straight back at its own object is left out and logged. A longer
        // loop, such as a.b.a, is not caught here but by the visited check in fromJSValue().
        if (JSValueIsObject(context, element) && JSValueToObject(context, element, nullptr) == object) {
            ns::log(QStringLiteral("Dictionary can not contain self (%1)").arg(key));
            continue;
        }
        ns::Id converted = fromJSValue(element, "@", context, visited);
        map.insert(key, converted ? converted.toVariant() : QVariant::fromValue(nullptr));
    }
    // Reached after a failed read too, so the visited set and the name array are cleaned up on
    // both paths. The single names belong to the array and are not released separately.
    visited.remove(object);
    JSPropertyNameArrayRelease(names);
    if (failed) return {};
    return ns::Id::fromValue(map);
}

ns::Id fromJSValue(JSValueRef value, const QByteArray &type, JSContextRef context, Visited &visited) {
    if (!value) return {};
    const JSType jsType = JSValueGetType(context, value);
    // For object types the script value's own type picks the result; the scalar codes further down
    // force the value into the requested type instead.
    if (type.startsWith('@') || type.startsWith("^{CF")) {
        switch (jsType) {
        case kJSTypeString:
            return ns::Id::fromValue(KJSStringFromJSValue(value, context));
        case kJSTypeNumber:
            return ns::Id::number(JSValueToNumber(context, value, nullptr), 'd');
        case kJSTypeBoolean:
            return ns::Id::boolean(JSValueToBoolean(context, value));
        case kJSTypeNull:
        case kJSTypeUndefined:
            return {};
        case kJSTypeObject: {
            JSObjectRef object = JSValueToObject(context, value, nullptr);
            if (!object) return {};
            // A wrapper around a native instance gives back that instance. This comes before the
            // array and dictionary cases, which would copy the wrapper's properties instead.
            if (KJSValuePtr bridged = KJSValueFromWrapper(object)) {
                if (bridged->isInstance()) return bridged->toObject();
            }
            if (visited.contains(object)) return ns::Id::null(); // a cycle
            if (JSObjectIsFunction(context, object)) {
                // "@?" is the encoding of a block, which a script function does not convert to
                // here. For other object types the function's text is returned.
                if (type.startsWith("@?")) return {};
                return ns::Id::fromValue(KJSStringFromJSValue(value, context));
            }
            // Arrays are objects as well, so this test must come before the dictionary conversion.
            if (KJSObjectIsArray(object, context)) return arrayFromObject(object, context, visited);
            return dictionaryFromObject(object, context, visited);
        }
        default:
            break;
        }
    }
    // A value with no numeric meaning gives NaN, which the clamp turns into 0. Fractions are cut
    // towards zero: for "i", 3.9 gives 3, -3.9 gives -3, and 1e10 gives 2147483647.
    const double n = JSValueToNumber(context, value, nullptr);
    // Uses script truthiness and not the number above: the string "0" is true although its number
    // is 0.
    if (type == "B") return ns::Id::boolean(JSValueToBoolean(context, value));
    if (type == "s") return ns::Id::number(qint16(KJSClampToInteger<qint32>(n)), 's');
    if (type == "S") return ns::Id::number(quint16(KJSClampToInteger<qint32>(n)), 'S');
    if (type == "i") return ns::Id::number(KJSClampToInteger<qint32>(n), 'i');
    if (type == "I") return ns::Id::number(quint32(KJSClampToInteger<qint64>(n)), 'I');
    if (type == "l" || type == "q") {
        if (n != n && type == "q")
            KJSWriteStandardOutput(QStringLiteral(
                "Warning: cast overflow prevented in KJSNativeObjectFromJSValue. Returning 0 for long long"));
        return ns::Id::fromValue(QVariant(KJSClampToInteger<qint64>(n)));
    }
    if (type == "L" || type == "Q") return ns::Id::fromValue(QVariant(KJSClampToInteger<quint64>(n)));
    if (type == "f") return ns::Id::number(float(n), 'f');
    if (type == "d") return ns::Id::number(n, 'd');
    if (type == "c" || type == "C") {
        // Converted as an object first, to tell text from numbers. Text gives its first UTF-8
        // byte: "A" gives 65, and "é" (C3 A9) gives -61. Empty text gives nothing, and a number is
        // returned as it is, without narrowing.
        ns::Id object = fromJSValue(value, "@", context, visited);
        if (object.isString()) {
            const QByteArray utf8 = object.value().toString().toUtf8();
            if (utf8.isEmpty()) return {};
            return ns::Id::number(qint8(utf8[0]), 'c');
        }
        if (object.isNumber()) return object;
        return {};
    }
    return {};
}

} // namespace

ns::Id KJSNativeObjectFromJSValue(JSValueRef value, const QByteArray &type, JSContextRef context) {
    // Each outside call starts with an empty set, so cycle tracking does not carry over from one
    // conversion to the next.
    Visited visited;
    return fromJSValue(value, type, context, visited);
}

ns::Id KJSNativeArrayFromJSObject(JSObjectRef object, JSContextRef context) {
    Visited visited;
    return arrayFromObject(object, context, visited);
}

ns::Id KJSNativeDictionaryFromJSObject(JSObjectRef object, JSContextRef context) {
    Visited visited;
    return dictionaryFromObject(object, context, visited);
}

// An array is recognised by its constructor property being the very Array of this context's global
// object. If either read throws, the answer is no.
bool KJSObjectIsArray(JSObjectRef object, JSContextRef context) {
    if (!object) return false;
    JSValueRef exception = nullptr;
    JSValueRef constructor = JSObjectGetProperty(context, object, KJSString("constructor"), &exception);
    if (exception) return false;
    JSValueRef array =
        JSObjectGetProperty(context, JSContextGetGlobalObject(context), KJSString("Array"), &exception);
    if (exception) return false;
    return JSValueIsStrictEqual(context, constructor, array);
}

// ---- Native to script ----

JSValueRef KJSNativeObjectToJSValue(const ns::Id &object, JSContextRef context) {
    if (object.isString()) return KJSMakeString(context, object.value().toString());
    if (object.isNumber()) {
        // The 'c' number type is treated as a boolean, so such a number becomes true or false in
        // the script, and any value but 0 becomes true.
        if (object.numberType() == 'c') return JSValueMakeBoolean(context, object.value().toBool());
        return JSValueMakeNumber(context, object.value().toDouble());
    }
    if (auto exception = object.as<KJSNativeException>())
        return KJSMakeString(context, exception->name() + QLatin1Char(' ') + exception->reason());
    // This is a null pointer and not the script's null, so callers must test for it before using
    // the result as a value.
    return nullptr;
}

// ---- Type helpers ----

bool KJSGetSizeOfTypeEncoding(size_t *size, char code) {
    // Sizes are in bytes for a 64-bit platform, with 'l' as wide as 'q'. An unknown code returns
    // false and leaves *size untouched; 'v' succeeds with size 0, so success does not imply a
    // nonzero size.
    size_t s = 0;
    switch (code) {
    case '#':
    case ':':
    case '*':
    case '@':
    case '^':
    case 'd':
    case 'l':
    case 'L':
    case 'q':
    case 'Q':
        s = 8;
        break;
    case 'i':
    case 'I':
    case 'f':
        s = 4;
        break;
    case 's':
    case 'S':
        s = 2;
        break;
    case 'c':
    case 'C':
    case 'B':
        s = 1;
        break;
    case 'v':
        s = 0;
        break;
    default:
        return false;
    }
    if (size) *size = s;
    return true;
}

QString KJSStructNameFromRuntimeType(const QString &type) {
    if (!type.startsWith(QLatin1Char('{'))) return {};
    const int equals = int(type.indexOf(QLatin1Char('=')));
    // The name lies between the brace and the equals sign, less one leading underscore: in
    // "{_NSRange=QQ}" the sign is at 9, the 8 characters before it are "_NSRange", and the result
    // is "NSRange". Without a sign the index is -1, which also ends here.
    if (equals < 3) return {};
    QString name = type.mid(1, equals - 1);
    if (name.startsWith(QLatin1Char('_'))) name.remove(0, 1);
    return name;
}

QString KJSNameForJSType(int type) {
    // The order must match the JSType values, undefined being 0 and symbol 6, since the type is
    // used directly as the index.
    static const char *names[] = {"kJSTypeUndefined", "kJSTypeNull",   "kJSTypeBoolean", "kJSTypeNumber",
                                  "kJSTypeString",    "kJSTypeObject", "kJSTypeSymbol"};
    if (type < 0 || type > 6) return {};
    return QString::fromLatin1(names[type]);
}

// Accepts ASCII digits only: "12" passes, while "-1", "1.5" and an empty text do not.
bool KJSStringIsNumber(const QString &text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

bool KJSCharEquals(const char *a, const char *b) {
    // A null pointer equals nothing, not even another null.
    return a && b && std::strcmp(a, b) == 0;
}

// ---- Blocks ----

bool KJSInstanceIsBlock(const ns::Id &object) {
    // Decided by the runtime class, whereas the two functions below need the object to be an
    // ns::BlockObject and give a null address or an empty signature otherwise.
    return ns::ObjectRuntime::isKindOfClass(
        object, ns::ObjectRuntime::shared().classNamed(QStringLiteral("NSBlock")));
}

void *KJSCallAddressForBlock(const ns::Id &block) {
    auto b = block.as<ns::BlockObject>();
    return b ? b->callAddress() : nullptr;
}

QByteArray KJSTypeEncodingForBlock(const ns::Id &block) {
    auto b = block.as<ns::BlockObject>();
    return b ? b->signature() : QByteArray();
}
