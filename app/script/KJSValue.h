#pragma once

#include "ns/ObjectRuntime.h"
#include "script/KJSSymbol.h"

#include <JavaScriptCore/JavaScript.h>
#include <atomic>
#include <ffi.h>
#include <memory>
#include <mutex>

class KJSRuntime;
class KJSValue;
using KJSValuePtr = std::shared_ptr<KJSValue>;

// The native content of a bridged value: a type code of the platform's alphabet and an eight-byte
// slot.
struct KJSCValue {
    char type = 0;
    union {
        char charValue;
        unsigned char ucharValue;
        short shortValue;
        unsigned short ushortValue;
        int intValue;
        unsigned int uintValue;
        qint64 longValue;
        quint64 unsignedLongValue;
        qint64 longLongValue;
        quint64 unsignedLongLongValue;
        float floatValue;
        double doubleValue;
        bool boolValue;
        const char *selectorValue;
        void *pointerValue;
        char *cStringLocation;
    } value{};
};

// The one value type that crosses the script bridge in either direction: a script value of a
// runtime's context, or a native thing (object '@', class '#', block '7', structure '{', pointer '^',
// C string '*', selector ':', a number of a machine type, or a symbol of the tables). A native
// value's script form is made once and cached until its wrapper object is finalized. Every use that
// touches the script context runs on the runtime's evaluation queue.
class KJSValue : public std::enable_shared_from_this<KJSValue> {
public:
    KJSValue();
    ~KJSValue();
    KJSValue(const KJSValue &) = delete;
    KJSValue &operator=(const KJSValue &) = delete;

    using RuntimePtr = std::shared_ptr<KJSRuntime>;

    static KJSValuePtr valueWithJSValueRef(JSValueRef value, const RuntimePtr &runtime);
    static KJSValuePtr valueWithNewObjectInRuntime(const RuntimePtr &runtime);
    static KJSValuePtr valueWithString(const QString &text, const RuntimePtr &runtime);
    static KJSValuePtr valueWithNullInRuntime(const RuntimePtr &runtime);
    static KJSValuePtr valueWithUndefinedInRuntime(const RuntimePtr &runtime);
    static KJSValuePtr valueWithSymbol(const KJSSymbolPtr &symbol, const RuntimePtr &runtime);
    static KJSValuePtr valueWithClass(const ns::Class *cls, const RuntimePtr &runtime);
    static KJSValuePtr valueWithInstance(const ns::Id &object, const RuntimePtr &runtime);
    static KJSValuePtr valueWithWeakInstance(const ns::Id &object, const RuntimePtr &runtime);
    static KJSValuePtr valueWithBlock(const ns::Id &block, const RuntimePtr &runtime);
    static KJSValuePtr valueWithCValue(const KJSCValue &value, const RuntimePtr &runtime);
    static KJSValuePtr valueWithPointer(void *pointer, char type, const RuntimePtr &runtime);
    static KJSValuePtr valueWithConstantPointer(const void *address, const KJSSymbolPtr &symbol,
                                                const RuntimePtr &runtime);
    static KJSValuePtr valueWithSerializedJSFunction(const QString &source, const RuntimePtr &runtime);

    // Type tests.
    bool isUndefined() const;
    bool isNull() const;
    bool isString() const;
    bool isClass() const { return cValue().type == '#'; }
    bool isInstance() const { return cValue().type == '@'; }
    bool isBlock() const { return cValue().type == '7'; }
    bool isStruct() const { return cValue().type == '{'; }
    bool isSymbol() const { return bool(symbol()); }
    bool isCFType() const;
    bool isCFunction() const;
    bool isInstanceMethod() const;
    bool isClassMethod() const;
    bool isJSFunction() const;
    bool hasClassMethodNamed(const QString &name) const;

    // Native content.
    ns::Id instance() const;
    const ns::Class *rtClass() const;
    void *pointer() const { return cValue().value.pointerValue; }
    void *structLocation() const { return cValue().value.pointerValue; }
    void setInstance(const ns::Id &object);
    void setClass(const ns::Class *cls);
    void setBlock(const ns::Id &block);
    JSObjectRef JSObjectRef_() const;
    void retainReturnValue() {}
    // The address a native call reads the argument from or writes the result to.
    void *objectStorage() { return objectStorageForSymbol(nullptr); }
    void *objectStorageForSymbol(const KJSSymbolPtr &symbol);
    // The address of the Id an object argument is passed by.
    const ns::Id *instanceAddress() const { return &instance_; }

    // To script.
    JSValueRef JSValueRef_();
    JSValueRef nativeJSValueRef();
    JSValueRef toJSArray();
    JSValueRef toJSString();
    // To native.
    ns::Id toObject() const;
    bool toBOOL() const;
    double toDouble() const;
    qint64 toLongLong() const;
    qint64 toLong() const;
    int toInt() const;
    float toFloat() const;
    QPointF toCGPoint() const;
    QSizeF toCGSize() const;
    QRectF toCGRect() const;
    KJSValuePtr unwrapValue();
    bool pushJSValueToNativeType(const QByteArray &type);

    // Structures.
    quint64 structSize() const;
    KJSValuePtr valueFromStructFieldNamed(const QString &name);
    bool setValueOnStructFieldNamed(const KJSValuePtr &value, const QString &name);
    QString structToString() const;
    ffi_type *FFIType() { return FFITypeWithHint(nullptr); }
    ffi_type *FFITypeWithHint(const char *hint);

    // Script objects.
    KJSValuePtr objectForKeyedSubscript(const QString &name);
    void setObjectForKeyedSubscript(const KJSValuePtr &value, const QString &name);
    KJSValuePtr invokeMethodNamed(const QString &name, const std::vector<KJSValuePtr> &arguments);
    KJSValuePtr callWithArguments(const std::vector<KJSValuePtr> &arguments) {
        return invokeMethodNamed({}, arguments);
    }
    QStringList propertyNames() const;

    // Protection from collection.
    KJSValuePtr protect();
    void unprotect();

    // Debugging.
    static void setCaptureJSValueInstancesForDebugging(bool capture);
    static bool captureJSValueInstancesForDebugging();
    static qint64 countOfLiveInstances();
    static std::vector<KJSValuePtr> liveInstancesPointerArray();
    QString description() const;

    // Fields.
    bool isJSNative() const { return isJSNative_; }
    bool debugFinalizeCalled() const { return debugFinalizeCalled_; }
    void setDebugFinalizeCalled(bool value) { debugFinalizeCalled_ = value; }
    bool madePointerMemory() const { return madePointerMemory_; }
    bool isWeakReference() const { return isWeakReference_; }
    int jsValueType() const { return jsValueType_; }
    KJSSymbolPtr symbol() const;
    void setSymbol(KJSSymbolPtr symbol);
    QString debugStackFromInit() const;
    RuntimePtr runtime() const { return runtime_.lock(); }
    void setRuntime(const RuntimePtr &runtime) { runtime_ = runtime; }
    JSValueRef jsValRef() const;
    void setJsValRef(JSValueRef value);
    qint64 protectCount() const { return protectCount_; }
    KJSCValue cValue() const;
    void setCValue(const KJSCValue &value);
    // The wrapper object of this value was finalized: its cached script form is gone.
    void wrapperWasFinalized();
    // The structure view's parent, whose buffer it reads and writes.
    void setStructParent(KJSValuePtr parent) { structParent_ = std::move(parent); }

private:
    mutable std::mutex lock_;
    bool isJSNative_ = false;
    bool debugFinalizeCalled_ = false;
    bool madePointerMemory_ = false;
    bool madeCStringMemory_ = false;
    bool isWeakReference_ = false;
    int jsValueType_ = 0;
    KJSSymbolPtr symbol_;
    QString debugStackFromInit_;
    std::weak_ptr<KJSRuntime> runtime_;
    JSValueRef jsValRef_ = nullptr;
    JSGlobalContextRef unprotectContextRef_ = nullptr;
    qint64 protectCount_ = 0;
    ns::WeakId weakInstance_;
    ns::Id instance_;
    quint64 madePointerMemorySize_ = 0;
    KJSCValue cValue_;
    KJSValuePtr structParent_;
    // A copy of a constant's object: constants are not owned.
    bool isConstant_ = false;
};

// The private data of a wrapper object: the bridged value it stands for, or null.
KJSValuePtr KJSValueFromWrapper(JSObjectRef object);
