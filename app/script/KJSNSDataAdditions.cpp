// Typed arrays and array buffers of native data.

#include "script/KJSNSDataAdditions.h"

#include "ns/Log.h"
#include "script/KJSConversions.h"
#include "script/KJSRuntime.h"

namespace KJSNSDataAdditions {

// Built on the first call and shared afterwards. It is read in both directions, by name and by
// type, so each type may appear only once.
const QMap<QString, int> &JSTypedArrayLUT() {
    static const QMap<QString, int> table{
        {QStringLiteral("Int8Array"), kJSTypedArrayTypeInt8Array},
        {QStringLiteral("Int16Array"), kJSTypedArrayTypeInt16Array},
        {QStringLiteral("Int32Array"), kJSTypedArrayTypeInt32Array},
        {QStringLiteral("Uint8Array"), kJSTypedArrayTypeUint8Array},
        {QStringLiteral("Uint8ClampedArray"), kJSTypedArrayTypeUint8ClampedArray},
        {QStringLiteral("Uint16Array"), kJSTypedArrayTypeUint16Array},
        {QStringLiteral("Uint32Array"), kJSTypedArrayTypeUint32Array},
        {QStringLiteral("Float32Array"), kJSTypedArrayTypeFloat32Array},
        {QStringLiteral("Float64Array"), kJSTypedArrayTypeFloat64Array},
        {QStringLiteral("ArrayBuffer"), kJSTypedArrayTypeArrayBuffer},
    };
    return table;
}

int JSTypedArrayTypeFromTypedArrayName(const QString &name) {
    return JSTypedArrayLUT().value(name, kJSTypedArrayTypeNone);
}

// Searches the table by value. The none type gives "<null>", while a type that is not in the table
// gives an empty string.
QString KJSTypedArrayNameNameFromJSTypedArray(int type) {
    if (type == kJSTypedArrayTypeNone) return QStringLiteral("<null>");
    for (auto it = JSTypedArrayLUT().begin(); it != JSTypedArrayLUT().end(); ++it)
        if (it.value() == type) return it.key();
    return {};
}

// The default of 1 covers the three byte-sized arrays and the array buffer. It is never 0, which
// the divisions by this size rely on.
size_t elementSize(int type) {
    switch (type) {
    case kJSTypedArrayTypeInt16Array:
    case kJSTypedArrayTypeUint16Array:
        return 2;
    case kJSTypedArrayTypeInt32Array:
    case kJSTypedArrayTypeUint32Array:
    case kJSTypedArrayTypeFloat32Array:
        return 4;
    case kJSTypedArrayTypeFloat64Array:
        return 8;
    default:
        return 1;
    }
}

KJSValuePtr toTypedArray(const QByteArray &data, int type, const std::shared_ptr<KJSRuntime> &runtime) {
    JSContextRef context = runtime->contextRef();
    const size_t size = elementSize(type);
    // Rounds down, so trailing bytes that do not fill an element are left out: 10 bytes as
    // Int32Array give 2 elements and 8 copied bytes.
    const size_t count = size_t(data.size()) / size;
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeTypedArray(context, JSTypedArrayType(type), count, &exception);
    if (exception || !array) {
        runtime->reportPossibleJSException(exception);
        return KJSValue::valueWithUndefinedInRuntime(runtime);
    }
    // An empty array has no bytes to fill, so its pointer is not asked for.
    if (count) {
        void *bytes = JSObjectGetTypedArrayBytesPtr(context, array, nullptr);
        if (bytes) std::memcpy(bytes, data.constData(), count * size);
    }
    return KJSValue::valueWithJSValueRef(array, runtime);
}

KJSValuePtr toTypedArrayNoCopy(const QByteArray &data, int type, const std::shared_ptr<KJSRuntime> &runtime) {
    const size_t size = elementSize(type);
    // Here a length that is not a multiple of the element size gives undefined instead of being
    // cut: 10 bytes as Int32Array are refused, where toTypedArray would give 2 elements.
    if (size_t(data.size()) % size != 0) return KJSValue::valueWithUndefinedInRuntime(runtime);
    // The data is still copied once, into a block of its own, because the array may outlive the
    // QByteArray. The engine uses this block without a further copy and frees it through the
    // callback, so it must come from malloc. At least one byte is requested, since malloc may
    // answer null for zero.
    void *owned = std::malloc(std::max<size_t>(size_t(data.size()), 1));
    std::memcpy(owned, data.constData(), size_t(data.size()));
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeTypedArrayWithBytesNoCopy(
        runtime->contextRef(), JSTypedArrayType(type), owned, size_t(data.size()),
        [](void *bytes, void *) { std::free(bytes); }, nullptr, &exception);
    if (exception || !array) {
        runtime->reportPossibleJSException(exception);
        return KJSValue::valueWithUndefinedInRuntime(runtime);
    }
    return KJSValue::valueWithJSValueRef(array, runtime);
}

KJSValuePtr toTypedArrayOfType(const QByteArray &data, const KJSValuePtr &kind, bool copy,
                               const std::shared_ptr<KJSRuntime> &runtime) {
    JSContextRef context = runtime->contextRef();
    // The kind has to be an object, normally the constructor such as Float32Array, because its
    // name property is read below. The log shows -1 when no kind was given.
    if (!kind || !kind->jsValRef() || !JSValueIsObject(context, kind->jsValRef())) {
        ns::log(
            QStringLiteral(
                "toTypedArrayOfType: the kind is of the script type %1, not an object. Returning undefined.")
                .arg(kind ? kind->jsValueType() : -1));
        return KJSValue::valueWithUndefinedInRuntime(runtime);
    }
    JSObjectRef object = JSValueToObject(context, kind->jsValRef(), nullptr);
    const QString name =
        KJSStringFromJSValue(JSObjectGetProperty(context, object, KJSString("name"), nullptr), context);
    // The name is looked up exactly as written, so a constructor missing from the table, or an
    // object without a matching name, gives undefined.
    const int type = JSTypedArrayTypeFromTypedArrayName(name);
    if (type == kJSTypedArrayTypeNone) {
        ns::log(QStringLiteral("Unknown typed array function: %1. Returning undefined.").arg(name));
        return KJSValue::valueWithUndefinedInRuntime(runtime);
    }
    // The choice also decides how a leftover is treated: the copying form drops the incomplete
    // last element, the other one returns undefined.
    return copy ? toTypedArray(data, type, runtime) : toTypedArrayNoCopy(data, type, runtime);
}

KJSValuePtr toArrayBuffer(const QByteArray &data, const std::shared_ptr<KJSRuntime> &runtime) {
    // The buffer gets its own malloc block, which the engine later frees through the callback, so
    // it does not depend on the lifetime of data. Any length fits, as no element size applies.
    void *owned = std::malloc(std::max<size_t>(size_t(data.size()), 1));
    std::memcpy(owned, data.constData(), size_t(data.size()));
    JSValueRef exception = nullptr;
    JSObjectRef buffer = JSObjectMakeArrayBufferWithBytesNoCopy(
        runtime->contextRef(), owned, size_t(data.size()), [](void *bytes, void *) { std::free(bytes); },
        nullptr, &exception);
    if (exception || !buffer) {
        runtime->reportPossibleJSException(exception);
        return KJSValue::valueWithUndefinedInRuntime(runtime);
    }
    return KJSValue::valueWithJSValueRef(buffer, runtime);
}

KJSValuePtr dataFromTypedArray(const KJSValuePtr &array, const std::shared_ptr<KJSRuntime> &runtime) {
    JSContextRef context = runtime->contextRef();
    QByteArray data;
    // A null, a value that is not an object, or an object that is neither a buffer nor a typed
    // array leaves data empty, so the caller gets an empty data object and not undefined.
    if (array && array->jsValRef() && JSValueIsObject(context, array->jsValRef())) {
        JSObjectRef object = JSValueToObject(context, array->jsValRef(), nullptr);
        const JSTypedArrayType type = JSValueGetTypedArrayType(context, object, nullptr);
        if (type == kJSTypedArrayTypeArrayBuffer) {
            const char *bytes =
                static_cast<const char *>(JSObjectGetArrayBufferBytesPtr(context, object, nullptr));
            const size_t length = JSObjectGetArrayBufferByteLength(context, object, nullptr);
            // This constructor copies the bytes, so later changes to the buffer by the script do
            // not reach the data.
            if (bytes) data = QByteArray(bytes, qsizetype(length));
        } else if (type != kJSTypedArrayTypeNone) {
            // A typed array can show just a part of its buffer. The pointer is taken as the start
            // of the buffer, so the offset is added: a view of 3 bytes at offset 4 gives bytes 4
            // to 6.
            const size_t offset = JSObjectGetTypedArrayByteOffset(context, object, nullptr);
            const size_t length = JSObjectGetTypedArrayByteLength(context, object, nullptr);
            const char *bytes =
                static_cast<const char *>(JSObjectGetTypedArrayBytesPtr(context, object, nullptr));
            if (bytes) data = QByteArray(bytes + offset, qsizetype(length));
        }
    }
    return KJSValue::valueWithInstance(ns::Id::fromValue(data), runtime);
}

} // namespace KJSNSDataAdditions
