// Bridged values: what they hold, their script and native forms, their storage for native calls
// and structure fields, calls of script functions, protection and their end.
//
// A native value's script form (its wrapper object) is cached without protection; the wrapper's
// finalize clears the cache, so a value never hands out a collected object. A structure view made
// for a nested field holds its parent, whose buffer it reads and writes, so it cannot outlive it.
// The live-value count is atomic and the capture list is guarded.

#include "script/KJSValue.h"

#include "foundation/GVSizeStrings.h"
#include "ns/Log.h"
#include "script/KJSConversions.h"
#include "script/KJSFFI.h"
#include "script/KJSPointer.h"
#include "script/KJSRuntime.h"
#include "script/KJSSymbolManager.h"

#include <execinfo.h>
#include <optional>

namespace {

std::atomic<qint64> liveCount{0};
std::atomic<bool> captureInstances{false};
// The lock and the list are built on first use, so a value made during static initialisation
// elsewhere finds them ready.
std::mutex &captureLock() {
    static std::mutex lock;
    return lock;
}
// Weak entries let the list record values without keeping them alive. Dead entries stay until
// liveInstancesPointerArray() sweeps them out.
std::vector<std::weak_ptr<KJSValue>> &captureList() {
    static std::vector<std::weak_ptr<KJSValue>> list;
    return list;
}

QString callStack() {
    void *frames[64];
    const int count = backtrace(frames, 64);
    // The library returns one allocated block that holds the array and its strings, so a single
    // free is enough. On failure it returns null, the loop is skipped and the result is empty.
    char **symbols = backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; i < count && symbols; ++i)
        lines.append(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

// Capturing is done here and not in the constructor, because a weak reference can be taken only
// once a shared pointer owns the value. The factories below come through here, which also makes
// shared_from_this() usable on their results.
KJSValuePtr makeValue(const KJSValue::RuntimePtr &runtime) {
    auto value = std::make_shared<KJSValue>();
    value->setRuntime(runtime);
    if (captureInstances) {
        std::lock_guard guard(captureLock());
        captureList().push_back(value);
    }
    return value;
}

// A null result stands for "no runtime", and callers test it before they touch the engine.
JSContextRef contextOf(const KJSValue::RuntimePtr &runtime) {
    return runtime ? runtime->contextRef() : nullptr;
}

// The integer codes no wider than 32 bits, read from their own member with its sign (a boolean as
// its byte); none for any other code.
std::optional<qint64> narrowInteger(const KJSCValue &c) {
    switch (c.type) {
    case 'c':
        return c.value.charValue;
    case 'C':
    case 'B':
        return c.value.ucharValue;
    case 's':
        return c.value.shortValue;
    case 'S':
        return c.value.ushortValue;
    case 'i':
        return c.value.intValue;
    case 'I':
        return c.value.uintValue;
    default:
        return std::nullopt;
    }
}

// Every numeric code as a double (the 64-bit codes rounded to the nearest double); none for others.
std::optional<double> numberOf(const KJSCValue &c) {
    // The narrow codes go first because 32 bits fit a double exactly. The 64-bit codes may round:
    // 9007199254740993 becomes 9007199254740992, which is why toLongLong() does not read them
    // through here.
    if (const std::optional<qint64> n = narrowInteger(c)) return double(*n);
    switch (c.type) {
    case 'l':
    case 'q':
        return double(c.value.longLongValue);
    case 'L':
    case 'Q':
        return double(c.value.unsignedLongLongValue);
    case 'f':
        return c.value.floatValue;
    case 'd':
        return c.value.doubleValue;
    default:
        return std::nullopt;
    }
}

} // namespace

KJSValue::KJSValue() {
    ++liveCount;
    // The stack is taken while the creating call is still on it; values made with capture off keep
    // an empty text.
    if (captureInstances) debugStackFromInit_ = callStack();
}

KJSValue::~KJSValue() {
    --liveCount;
    // A context still held here means protect() was not balanced by unprotect(). The value is
    // unprotected first, since that call needs the context that the next line releases.
    if (unprotectContextRef_) {
        if (jsValRef_) JSValueUnprotect(unprotectContextRef_, jsValRef_);
        JSGlobalContextRelease(unprotectContextRef_);
    }
    // The flags mark memory this value allocated itself. A nested structure view points into its
    // parent's buffer with the flag unset, so its end leaves that buffer alone.
    if (madePointerMemory_) std::free(cValue_.value.pointerValue);
    if (madeCStringMemory_) std::free(cValue_.value.cStringLocation);
}

// The wrapper's private data is the address of a shared pointer, and the caller gets a copy of
// that pointer, so it shares ownership. An object without private data gives null.
KJSValuePtr KJSValueFromWrapper(JSObjectRef object) {
    if (!object) return nullptr;
    auto *holder = static_cast<KJSValuePtr *>(JSObjectGetPrivate(object));
    return holder ? *holder : nullptr;
}

// ---- Construction ----

KJSValuePtr KJSValue::valueWithJSValueRef(JSValueRef value, const RuntimePtr &runtime) {
    if (!value) return nullptr;
    JSContextRef context = contextOf(runtime);
    if (!context) return nullptr;
    const JSType type = JSValueGetType(context, value);
    if (type == kJSTypeObject) {
        // A wrapper coming back from script leads to the value it was made for, so a round trip
        // keeps the native content and identity. Everything else gets a new script value that
        // records its type once and does not protect the reference.
        if (KJSValuePtr bridged = KJSValueFromWrapper(JSValueToObject(context, value, nullptr)))
            return bridged;
    }
    KJSValuePtr result = makeValue(runtime);
    result->jsValRef_ = value;
    result->isJSNative_ = true;
    result->jsValueType_ = type;
    return result;
}

KJSValuePtr KJSValue::valueWithNewObjectInRuntime(const RuntimePtr &runtime) {
    JSContextRef context = contextOf(runtime);
    return context ? valueWithJSValueRef(JSObjectMake(context, nullptr, nullptr), runtime) : nullptr;
}

KJSValuePtr KJSValue::valueWithString(const QString &text, const RuntimePtr &runtime) {
    JSContextRef context = contextOf(runtime);
    return context ? valueWithJSValueRef(KJSMakeString(context, text), runtime) : nullptr;
}

KJSValuePtr KJSValue::valueWithNullInRuntime(const RuntimePtr &runtime) {
    JSContextRef context = contextOf(runtime);
    return context ? valueWithJSValueRef(JSValueMakeNull(context), runtime) : nullptr;
}

KJSValuePtr KJSValue::valueWithUndefinedInRuntime(const RuntimePtr &runtime) {
    JSContextRef context = contextOf(runtime);
    return context ? valueWithJSValueRef(JSValueMakeUndefined(context), runtime) : nullptr;
}

KJSValuePtr KJSValue::valueWithSymbol(const KJSSymbolPtr &symbol, const RuntimePtr &runtime) {
    KJSValuePtr value = makeValue(runtime);
    value->symbol_ = symbol;
    // For a return value the first character of the type becomes the slot's code, so the slot is
    // typed before a result arrives. An encoding such as "{CGSize=dd}" gives '{', for which
    // objectStorageForSymbol() allocates the buffer when asked. Other symbols leave the code as it
    // was.
    if (symbol && symbol->symbolType() == QStringLiteral("retval")) {
        const QByteArray type = symbol->runtimeTypeBytes();
        value->cValue_.type = type.isEmpty() ? 0 : type[0];
    }
    return value;
}

KJSValuePtr KJSValue::valueWithClass(const ns::Class *cls, const RuntimePtr &runtime) {
    KJSValuePtr value = makeValue(runtime);
    value->setClass(cls);
    return value;
}

KJSValuePtr KJSValue::valueWithInstance(const ns::Id &object, const RuntimePtr &runtime) {
    // The order decides the form: nil becomes the script's null value, a block is picked out
    // before the general cases, and a class object is stored under '#'. What is left is held
    // strongly under '@'.
    if (object.isNil()) return valueWithNullInRuntime(runtime);
    if (KJSInstanceIsBlock(object)) return valueWithBlock(object, runtime);
    if (object.isClassObject()) return valueWithClass(object.objectClass(), runtime);
    KJSValuePtr value = makeValue(runtime);
    value->setInstance(object);
    return value;
}

KJSValuePtr KJSValue::valueWithWeakInstance(const ns::Id &object, const RuntimePtr &runtime) {
    KJSValuePtr value = makeValue(runtime);
    // instance_ and the slot's pointer are left unset. instance() and rtClass() look at the weak
    // flag first and lock the reference on each call, so they follow the object's life without
    // extending it.
    value->cValue_.type = '@';
    value->weakInstance_ = ns::WeakId(object);
    value->isWeakReference_ = true;
    return value;
}

KJSValuePtr KJSValue::valueWithBlock(const ns::Id &block, const RuntimePtr &runtime) {
    KJSValuePtr value = makeValue(runtime);
    value->setBlock(block);
    return value;
}

KJSValuePtr KJSValue::valueWithCValue(const KJSCValue &cValue, const RuntimePtr &runtime) {
    KJSValuePtr value = makeValue(runtime);
    // The slot is copied bit for bit with the ownership flags unset. Memory it points to stays the
    // caller's and must outlive its use through this value.
    value->cValue_ = cValue;
    return value;
}

KJSValuePtr KJSValue::valueWithPointer(void *pointer, char type, const RuntimePtr &runtime) {
    KJSValuePtr value = makeValue(runtime);
    value->cValue_.type = type;
    value->cValue_.value.pointerValue = pointer;
    return value;
}

// The address is where the constant lies in memory, not its value, so each branch loads from it.
// Later changes of the native variable are not seen by pointers, structures and numbers loaded
// this way.
KJSValuePtr KJSValue::valueWithConstantPointer(const void *address, const KJSSymbolPtr &symbol,
                                               const RuntimePtr &runtime) {
    KJSValuePtr value = makeValue(runtime);
    value->symbol_ = symbol;
    value->isConstant_ = true;
    const QByteArray type = symbol ? symbol->runtimeTypeBytes() : QByteArray();
    const char code = type.isEmpty() ? 0 : type[0];
    value->cValue_.type = code;
    if (code == '^') {
        std::memcpy(&value->cValue_.value.pointerValue, address, sizeof(void *));
    } else if (code == '{') {
        // Asking for the storage first allocates it and sets madePointerMemorySize_, which then
        // bounds the copy. If no size could be found it is 0 and nothing is copied.
        void *buffer = value->objectStorage();
        if (buffer) std::memcpy(buffer, address, value->madePointerMemorySize_);
    } else if (code == '@') {
        value->instance_ = *static_cast<const ns::Id *>(address);
        // The slot must point at this value's own member and not at the constant, just as
        // setInstance() arranges it.
        value->cValue_.value.pointerValue = &value->instance_;
    } else {
        size_t size = 0;
        // Codes without a known size cannot be copied, so the caller gets null instead of a
        // half-filled value.
        if (!KJSGetSizeOfTypeEncoding(&size, code)) {
            KJSWriteStandardOutput(
                QStringLiteral("Couldn't get size of type encoding: '%1'").arg(QLatin1Char(code)));
            return nullptr;
        }
        std::memcpy(&value->cValue_.value, address, size);
    }
    return value;
}

KJSValuePtr KJSValue::valueWithSerializedJSFunction(const QString &source, const RuntimePtr &runtime) {
    JSContextRef context = contextOf(runtime);
    if (!context) return nullptr;
    JSValueRef exception = nullptr;
    // The source is wrapped as a function expression and called: "function(){ f(); }" becomes the
    // body "(function(){ f(); })()". The result is a function without parameters that runs the
    // source when called. Since the body has no return statement, that call yields undefined. A
    // source that does not parse is reported and gives null.
    KJSString body(QStringLiteral("(%1)()").arg(source));
    JSObjectRef function = JSObjectMakeFunction(context, nullptr, 0, nullptr, body, nullptr, 1, &exception);
    runtime->reportPossibleJSException(exception);
    return function ? valueWithJSValueRef(function, runtime) : nullptr;
}

// ---- Tests ----

bool KJSValue::isUndefined() const {
    // This and isNull() look at script values alone: a native value that holds a nil instance is
    // neither undefined nor null here.
    return isJSNative_ && jsValueType_ == kJSTypeUndefined;
}
bool KJSValue::isNull() const {
    return isJSNative_ && jsValueType_ == kJSTypeNull;
}

bool KJSValue::isString() const {
    if (isJSNative_) return jsValueType_ == kJSTypeString;
    // Native values are judged after conversion, so a pointer box is judged by the object it
    // stores and a C string by the text made from it.
    return toObject().isString();
}

bool KJSValue::isCFType() const {
    auto s = symbol();
    return s && s->isCFType();
}
bool KJSValue::isCFunction() const {
    auto s = symbol();
    return s && s->symbolType() == QStringLiteral("function");
}
bool KJSValue::isInstanceMethod() const {
    auto s = symbol();
    return s && s->symbolType() == QStringLiteral("method");
}
bool KJSValue::isClassMethod() const {
    auto s = symbol();
    return s && s->symbolType() == QStringLiteral("method") && s->isClassMethod();
}

bool KJSValue::isJSFunction() const {
    JSValueRef ref = jsValRef();
    if (!ref || jsValueType_ != kJSTypeObject) return false;
    JSContextRef context = contextOf(runtime());
    if (!context) return false;
    JSObjectRef object = JSValueToObject(context, ref, nullptr);
    // Values that stand for native functions, methods or blocks are turned away before the engine
    // is asked, so a true answer means a function of the script itself.
    if (!object || isCFunction() || isInstanceMethod() || isBlock()) return false;
    return JSObjectIsFunction(context, object);
}

bool KJSValue::hasClassMethodNamed(const QString &name) const {
    // For an instance the question goes to its class, for a class value to the class itself. Other
    // codes have no class and answer false.
    const ns::Class *cls = rtClass();
    return cls && cls->respondsToSelector(name.toUtf8());
}

// ---- Native content ----

KJSCValue KJSValue::cValue() const {
    // The accessors hold the lock just long enough to copy or replace one field. Longer operations
    // take such a copy and work on it, so two separate reads may see different states if another
    // thread writes between them.
    std::lock_guard guard(lock_);
    return cValue_;
}

void KJSValue::setCValue(const KJSCValue &value) {
    std::lock_guard guard(lock_);
    cValue_ = value;
}

KJSSymbolPtr KJSValue::symbol() const {
    std::lock_guard guard(lock_);
    return symbol_;
}

void KJSValue::setSymbol(KJSSymbolPtr symbol) {
    std::lock_guard guard(lock_);
    symbol_ = std::move(symbol);
}

QString KJSValue::debugStackFromInit() const {
    std::lock_guard guard(lock_);
    return debugStackFromInit_;
}

JSValueRef KJSValue::jsValRef() const {
    std::lock_guard guard(lock_);
    return jsValRef_;
}

void KJSValue::setJsValRef(JSValueRef value) {
    std::lock_guard guard(lock_);
    jsValRef_ = value;
}

void KJSValue::wrapperWasFinalized() {
    std::lock_guard guard(lock_);
    // A script value keeps its reference, because that is the value itself and not a cached
    // wrapper.
    if (!isJSNative_) jsValRef_ = nullptr;
}

ns::Id KJSValue::instance() const {
    std::lock_guard guard(lock_);
    // The weak flag is tested before the code, since weak values also carry '@' but leave
    // instance_ unset. Classes are kept as a bare pointer and turned into an object on each call.
    if (isWeakReference_) return weakInstance_.lock();
    if (cValue_.type == '#')
        return ns::Id::fromClass(static_cast<const ns::Class *>(cValue_.value.pointerValue));
    return instance_;
}

const ns::Class *KJSValue::rtClass() const {
    std::lock_guard guard(lock_);
    if (cValue_.type == '#') return static_cast<const ns::Class *>(cValue_.value.pointerValue);
    if (cValue_.type == '@') return (isWeakReference_ ? weakInstance_.lock() : instance_).objectClass();
    return nullptr;
}

void KJSValue::setInstance(const ns::Id &object) {
    std::lock_guard guard(lock_);
    instance_ = object;
    cValue_.type = '@';
    // Native calls read the object through this pointer. A copy of cValue_ therefore points into
    // this value and is valid only while this value lives.
    cValue_.value.pointerValue = &instance_;
}

void KJSValue::setClass(const ns::Class *cls) {
    std::lock_guard guard(lock_);
    cValue_.type = '#';
    cValue_.value.pointerValue = const_cast<ns::Class *>(cls);
}

void KJSValue::setBlock(const ns::Id &block) {
    std::lock_guard guard(lock_);
    instance_ = block;
    // '7' is the bridge's code for blocks. The object is stored just as in setInstance(), so
    // instance() works for both, while the code keeps them apart in calls and conversions.
    cValue_.type = '7';
    cValue_.value.pointerValue = &instance_;
}

JSObjectRef KJSValue::JSObjectRef_() const {
    // Unlike JSValueRef_(), this does not build a script form. A native value without a stored one
    // is logged and gives null.
    JSValueRef ref = jsValRef();
    if (!ref) {
        ns::log(QStringLiteral("-JSObjectRef called on a without a backing _jsValRef"));
        return nullptr;
    }
    JSContextRef context = contextOf(runtime());
    return context ? JSValueToObject(context, ref, nullptr) : nullptr;
}

// Returns the address a native call or a field access reads and writes. For a pointer parameter
// that is the address held by a KJSPointer, for a structure its buffer, and for other codes the
// slot itself. The address stays usable only while this value lives and its storage is not
// replaced.
void *KJSValue::objectStorageForSymbol(const KJSSymbolPtr &parameter) {
    if (parameter && parameter->isPointer()) {
        // instance() takes lock_ itself, so it is asked before the guard below.
        if (auto pointer = instance().as<KJSPointer>()) return pointer->ptrAddress();
    }
    std::lock_guard guard(lock_);
    // A structure's slot holds the buffer's address and not the bytes, so returning the slot's own
    // address would be one level off.
    if (cValue_.type != '{') return &cValue_.value;
    if (cValue_.value.pointerValue) return cValue_.value.pointerValue;
    quint64 size = 0;
    // The size comes from the named structure if the symbol table knows it, and otherwise from the
    // encoding: "{CGSize=dd}" is two doubles, 16 bytes.
    if (symbol_) {
        const QString name = symbol_->structName();
        if (KJSSymbolPtr structSymbol = name.isEmpty() ? nullptr : KJSSymbol::symbolForName(name))
            size = structSymbol->structSize();
        if (size == 0) {
            // An unknown structure: sized by its type encoding.
            size_t fromType = 0;
            if (ns::typeEncodingSizeAndAlignment(symbol_->runtimeTypeBytes(), &fromType, nullptr))
                size = fromType;
        }
    }
    // The buffer is zeroed, so fields that are read before being written give 0. At least one byte
    // is allocated to have a real address, while the recorded size stays 0 when it is unknown, so
    // copies bounded by it move nothing.
    void *buffer = std::calloc(1, std::max<quint64>(size, 1));
    madePointerMemorySize_ = size;
    madePointerMemory_ = true;
    cValue_.value.pointerValue = buffer;
    return buffer;
}

// ---- To script ----

JSValueRef KJSValue::JSValueRef_() {
    RuntimePtr rt = runtime();
    JSContextRef context = contextOf(rt);
    if (!context) return nullptr;
    KJSCValue c;
    {
        std::lock_guard guard(lock_);
        if (jsValRef_) return jsValRef_;
        // The slot is copied under the lock and the form is built after the lock is released. The
        // calls below therefore run without holding it.
        c = cValue_;
    }
    JSValueRef result = nullptr;
    switch (c.type) {
    // Objects, blocks, classes, structures and pointers become wrapper objects that lead back to
    // this value. The remaining codes turn into plain script values, and a code without a numeric
    // reading gives null.
    case '@':
    case '7':
    case '#':
    case '{':
    case '^':
        result = rt->newJSValueForWrapper(shared_from_this());
        break;
    case '*':
        result = c.value.cStringLocation ? KJSMakeString(context, QString::fromUtf8(c.value.cStringLocation))
                                         : JSValueMakeNull(context);
        break;
    case 'B':
        result = JSValueMakeBoolean(context, c.value.ucharValue != 0);
        break;
    case 'v':
        result = JSValueMakeUndefined(context);
        break;
    default:
        if (const std::optional<double> n = numberOf(c)) {
            result = JSValueMakeNumber(context, *n);
            break;
        }
        return nullptr;
    }
    // A wrapper object is not kept: the engine may collect it whenever no script refers to it, so a
    // kept reference could outlive it. (A protected value keeps its wrapper, see protect().)
    if (c.type == '@' || c.type == '7' || c.type == '#' || c.type == '{' || c.type == '^') return result;
    std::lock_guard guard(lock_);
    // Two threads may have built the form at the same time. The first one stored stays, and both
    // callers return that one.
    if (!jsValRef_) jsValRef_ = result;
    return jsValRef_;
}

// Gives an instance its plain script equivalent where JSValueRef_() would give a wrapper. Script
// values and other native codes just return their usual form, and a null result tells toJSArray()
// to fall back to the wrapper.
JSValueRef KJSValue::nativeJSValueRef() {
    JSValueRef form = JSValueRef_();
    if (isJSNative_ || !isInstance()) return form;
    const ns::Id object = instance();
    if (object.isArray()) return toJSArray();
    RuntimePtr rt = runtime();
    return rt ? KJSNativeObjectToJSValue(object, rt->contextRef()) : nullptr;
}

JSValueRef KJSValue::toJSArray() {
    RuntimePtr rt = runtime();
    JSContextRef context = contextOf(rt);
    if (!context) return nullptr;
    const ns::Id object = instance();
    if (!object.isArray()) return JSValueMakeUndefined(context);
    const QVariantList list = object.value().toList();
    std::vector<JSValueRef> elements;
    // Holds the element values until the array has been made, so none of them ends while its
    // reference is waiting in the other vector.
    std::vector<KJSValuePtr> keep;
    for (const QVariant &element : list) {
        KJSValuePtr value = valueWithInstance(ns::Id::fromValue(element), rt);
        keep.push_back(value);
        // An array inside the list comes back through nativeJSValueRef() to this method and so
        // becomes a script array of its own. A nil element was already turned into the script's
        // null by valueWithInstance().
        JSValueRef ref = value ? value->nativeJSValueRef() : nullptr;
        // A native object without a plain script form goes in as its wrapper.
        elements.push_back(ref ? ref : (value ? value->JSValueRef_() : JSValueMakeNull(context)));
        // A last guard: the engine must get a value at every position, and null keeps the
        // following elements at their index.
        if (!elements.back()) elements.back() = JSValueMakeNull(context);
    }
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeArray(context, elements.size(), elements.data(), &exception);
    rt->reportPossibleJSException(exception);
    return array;
}

JSValueRef KJSValue::toJSString() {
    RuntimePtr rt = runtime();
    JSContextRef context = contextOf(rt);
    if (!context) return nullptr;
    // This is the description text of the instance, whatever its kind, and not a conversion by the
    // script's own string rules.
    return KJSMakeString(context, ns::ObjectRuntime::description(instance()));
}

// ---- To native ----

ns::Id KJSValue::toObject() const {
    RuntimePtr rt = runtime();
    KJSCValue c = cValue();
    if (isJSNative_) {
        JSContextRef context = contextOf(rt);
        if (!context) return {};
        QByteArray type;
        // A code left in the slot by pushJSValueToNativeType() steers the conversion. Without one
        // the script type chooses: a plain 3 is converted as "d", but after a push to "i" it is
        // converted as "i". Strings and objects both go as "@".
        if (c.type)
            type = QByteArray(1, c.type);
        else {
            switch (jsValueType_) {
            case kJSTypeUndefined:
            case kJSTypeNull:
                type = "?";
                break;
            case kJSTypeBoolean:
                type = "B";
                break;
            case kJSTypeNumber:
                type = "d";
                break;
            default:
                type = "@";
                break;
            }
        }
        return KJSNativeObjectFromJSValue(jsValRef(), type, context);
    }
    switch (c.type) {
    case '@': {
        ns::Id object = instance();
        // A pointer box is opened: the caller gets the object stored in it, or nil if the box
        // holds something other than an object.
        if (auto pointer = object.as<KJSPointer>())
            return pointer->cValue().type == '@' ? pointer->storedObject() : ns::Id();
        return object;
    }
    case '#':
        return instance();
    case '*':
        return c.value.cStringLocation ? ns::Id::fromValue(QString::fromUtf8(c.value.cStringLocation))
                                       : ns::Id();
    case '7':
        return instance();
    case '{': {
        // The size must come from structSize(), because the buffer itself does not carry it. A
        // structure that has no buffer yet gives nil.
        const quint64 size = structSize();
        if (!c.value.pointerValue) return {};
        // A copy of the bytes, never the buffer's address.
        return ns::Id::fromValue(QByteArray(static_cast<const char *>(c.value.pointerValue), int(size)));
    }
    // Native numbers, booleans and raw pointers have no object form here; the numeric readers
    // below serve the numbers.
    default:
        return {};
    }
}

namespace {
// The numeric readers of an instance that answers them (numbers and strings).
bool instanceNumber(const ns::Id &object, double *out) {
    if (object.isNumber()) {
        *out = object.value().toDouble();
        return true;
    }
    if (object.isString()) {
        bool ok = false;
        // A string counts as numeric even if it does not parse: " 12.5 " gives 12.5 and "12px"
        // gives 0, both with a true return. False is left for objects of other kinds, so that the
        // caller can try its next reading.
        const double d = object.value().toString().trimmed().toDouble(&ok);
        *out = ok ? d : 0;
        return true;
    }
    return false;
}
} // namespace

bool KJSValue::toBOOL() const {
    RuntimePtr rt = runtime();
    if (isJSNative_) {
        JSContextRef context = contextOf(rt);
        // Script values follow the script's truth rules, where the string "0" is true. A native
        // string goes through its number instead, so there "0" and "abc" are both false.
        return context && JSValueToBoolean(context, jsValRef());
    }
    double d = 0;
    if (isInstance() && instanceNumber(instance(), &d)) return d != 0;
    return cValue().value.ucharValue != 0;
}

double KJSValue::toDouble() const {
    RuntimePtr rt = runtime();
    if (isJSNative_) {
        JSContextRef context = contextOf(rt);
        // Text that is no number gives NaN here, whereas the same text in a native string gives 0
        // through instanceNumber().
        return context ? JSValueToNumber(context, jsValRef(), nullptr) : 0;
    }
    const KJSCValue c = cValue();
    if (c.type == '@') {
        const ns::Id object = instance();
        double d = 0;
        if (instanceNumber(object, &d)) return d;
        if (auto pointer = object.as<KJSPointer>()) return pointer->toDouble();
    }
    // A raw pointer is read through: the result is the double it points at and not the address. It
    // must therefore point at a double; null gives 0.
    if (c.type == '^') return c.value.pointerValue ? *static_cast<const double *>(c.value.pointerValue) : 0;
    // Any other code reads its slot as a double.
    return numberOf(c).value_or(c.value.doubleValue);
}

qint64 KJSValue::toLongLong() const {
    RuntimePtr rt = runtime();
    if (isJSNative_) {
        JSContextRef context = contextOf(rt);
        // Script numbers are doubles, so whole numbers beyond 2^53 have already lost their last
        // digits before the clamp.
        const double n = context ? JSValueToNumber(context, jsValRef(), nullptr) : 0;
        if (n != n)
            KJSWriteStandardOutput(QStringLiteral(
                "Warning: cast overflow prevented in KJSNativeObjectFromJSValue. Returning 0 for long long"));
        return KJSClampToInteger<qint64>(n);
    }
    const KJSCValue c = cValue();
    if (c.type == '@') {
        const ns::Id object = instance();
        double d = 0;
        // Stored 64-bit numbers skip the double, which would turn 9007199254740993 into
        // 9007199254740992. Other numbers and strings take that way and are clamped.
        if (object.isNumber() && (object.numberType() == 'q' || object.numberType() == 'Q'))
            return object.value().toLongLong();
        if (instanceNumber(object, &d)) return KJSClampToInteger<qint64>(d);
        if (auto pointer = object.as<KJSPointer>()) return pointer->toInt();
    }
    if (const std::optional<qint64> n = narrowInteger(c)) return *n;
    switch (c.type) {
    case 'f':
        return KJSClampToInteger<qint64>(c.value.floatValue);
    case 'd':
        return KJSClampToInteger<qint64>(c.value.doubleValue);
    default:
        // The 64 bits are taken as they stand. An unsigned 18446744073709551615 comes out as -1,
        // and casting it back to unsigned, as the structure setter does, restores it.
        return c.value.longLongValue;
    }
}

qint64 KJSValue::toLong() const {
    return toLongLong();
}
int KJSValue::toInt() const {
    double d = 0;
    // Number-like instances go from the double straight to the 32-bit range. The other values pass
    // through toLongLong() and keep its low 32 bits.
    if (!isJSNative_ && isInstance() && instanceNumber(instance(), &d)) return KJSClampToInteger<qint32>(d);
    return int(toLongLong());
}
float KJSValue::toFloat() const {
    return float(toDouble());
}

QPointF KJSValue::toCGPoint() const {
    const KJSCValue c = cValue();
    if (c.type != '{' || !c.value.pointerValue) return {};
    // The buffer is read as consecutive doubles, here x and y, 16 bytes in all. Neither this
    // method nor the two after it checks which structure it is, so the caller must know, as
    // structToString() does from the encoding.
    const double *d = static_cast<const double *>(c.value.pointerValue);
    return QPointF(d[0], d[1]);
}

QSizeF KJSValue::toCGSize() const {
    const KJSCValue c = cValue();
    if (c.type != '{' || !c.value.pointerValue) return {};
    const double *d = static_cast<const double *>(c.value.pointerValue);
    return QSizeF(d[0], d[1]);
}

QRectF KJSValue::toCGRect() const {
    const KJSCValue c = cValue();
    if (c.type != '{' || !c.value.pointerValue) return {};
    const double *d = static_cast<const double *>(c.value.pointerValue);
    // Four doubles, 32 bytes: the origin's x and y come first, then width and height.
    return QRectF(d[0], d[1], d[2], d[3]);
}

KJSValuePtr KJSValue::unwrapValue() {
    // Opens one level only: a value held inside another value's instance comes out, and otherwise
    // the value returns itself.
    if (auto inner = instance().as<KJSValue>()) return inner;
    return shared_from_this();
}

// Converts the script value and leaves the result in the native slot for a call. The script
// reference is kept, so the value still answers as a script value, but toObject() now follows the
// code stored here. False means nothing usable was stored.
bool KJSValue::pushJSValueToNativeType(const QByteArray &type) {
    RuntimePtr rt = runtime();
    JSContextRef context = contextOf(rt);
    JSValueRef ref = jsValRef();
    if (!context || !ref) return false;
    // The numeric rules of KJSNativeObjectFromJSValue, applied to the slot directly.
    if (type.size() == 1 && std::strchr("BsSiIlqLQfd", type[0])) {
        KJSCValue c;
        c.type = type[0];
        if (c.type == 'B') {
            c.value.boolValue = JSValueToBoolean(context, ref);
        } else {
            const double n = JSValueToNumber(context, ref, nullptr);
            switch (c.type) {
            case 's':
                // The number is clamped to 32 bits first and then cut to 16, so 70000 becomes
                // 70000 - 65536 = 4464.
                c.value.shortValue = qint16(KJSClampToInteger<qint32>(n));
                break;
            case 'S':
                c.value.ushortValue = quint16(KJSClampToInteger<qint32>(n));
                break;
            case 'i':
                c.value.intValue = KJSClampToInteger<qint32>(n);
                break;
            case 'I':
                // Going through 64 bits keeps negative numbers until the cast: -1 becomes
                // 4294967295.
                c.value.uintValue = quint32(KJSClampToInteger<qint64>(n));
                break;
            case 'q':
                if (n != n)
                    KJSWriteStandardOutput(
                        QStringLiteral("Warning: cast overflow prevented in KJSNativeObjectFromJSValue. "
                                       "Returning 0 for long long"));
                c.value.longLongValue = KJSClampToInteger<qint64>(n);
                break;
            case 'l':
                c.value.longLongValue = KJSClampToInteger<qint64>(n);
                break;
            case 'L':
            case 'Q':
                c.value.unsignedLongLongValue = KJSClampToInteger<quint64>(n);
                break;
            case 'f':
                c.value.floatValue = float(n);
                break;
            default:
                c.value.doubleValue = n;
                break;
            }
        }
        setCValue(c);
        return true;
    }
    auto rule = [&](const char *t) { return KJSNativeObjectFromJSValue(ref, QByteArray(t), context); };
    // If the conversion does not give a number object, 0 is used, so these codes do not fail.
    auto number = [&](const char *t) {
        ns::Id n = rule(t);
        return n.isNumber() ? n.value() : QVariant(0);
    };
    KJSCValue c;
    if (type == "B") {
        c.type = 'B';
        c.value.boolValue = number("B").toBool();
    } else if (type == "s" || type == "S") {
        c.type = type[0];
        c.value.shortValue = short(number(type.constData()).toInt());
    } else if (type == "c" || type == "C") {
        c.type = type[0];
        c.value.charValue = char(number(type.constData()).toInt());
    } else if (type == "i" || type == "I") {
        c.type = type[0];
        if (type == "i")
            c.value.intValue = number("i").toInt();
        else
            c.value.uintValue = number("I").toUInt();
    } else if (type == "l" || type == "q") {
        c.type = type[0];
        c.value.longLongValue = number(type.constData()).toLongLong();
    } else if (type == "L" || type == "Q") {
        c.type = type[0];
        c.value.unsignedLongLongValue = number(type.constData()).toULongLong();
    } else if (type == "f") {
        c.type = 'f';
        c.value.floatValue = number("f").toFloat();
    } else if (type == "d") {
        c.type = 'd';
        c.value.doubleValue = number("d").toDouble();
    } else if (type == "v") {
        c.type = 'v';
    } else if (type == "*") {
        c.type = '*';
        if (!JSValueIsNull(context, ref) && !JSValueIsUndefined(context, ref)) {
            const QByteArray utf8 = KJSStringFromJSValue(ref, context).toUtf8();
            // The slot needs text that outlives the temporary byte array, so this value makes its
            // own copy. The extra byte takes the terminating zero that QByteArray keeps behind its
            // data. The destructor frees the copy, guided by madeCStringMemory_.
            char *copy = static_cast<char *>(std::malloc(size_t(utf8.size()) + 1));
            std::memcpy(copy, utf8.constData(), size_t(utf8.size()) + 1);
            // The guard ends with this block. setCValue() further down takes the same lock, so it
            // must be free again by then.
            std::lock_guard guard(lock_);
            if (madeCStringMemory_) std::free(cValue_.value.cStringLocation);
            madeCStringMemory_ = true;
            c.value.cStringLocation = copy;
        }
    } else if (type == ":") {
        if (!JSValueIsString(context, ref)) return false;
        // Selectors are kept as interned texts for the process.
        static std::mutex selectorLock;
        static QSet<QByteArray> selectors;
        std::lock_guard guard(selectorLock);
        // Inserting an equal text gives back the entry already there, so equal selectors share one
        // address. The pointer is to the byte array's own heap data, which stays put when the set
        // grows, and nothing here removes entries.
        auto it = selectors.insert(KJSStringFromJSValue(ref, context).toUtf8());
        c.type = ':';
        c.value.selectorValue = it->constData();
    } else {
        // Script null is a valid nil argument and succeeds. For other values the instance is
        // replaced even when the conversion gives nil, and the false result tells the caller of
        // the failure.
        if (JSValueIsNull(context, ref)) {
            setInstance(ns::Id());
            return true;
        }
        ns::Id object = KJSNativeObjectFromJSValue(ref, type, context);
        setInstance(object);
        return !object.isNil();
    }
    setCValue(c);
    return true;
}

// ---- Structures ----

quint64 KJSValue::structSize() const {
    KJSSymbolPtr s = symbol();
    if (!s) return 0;
    // The named structure's size has priority. An unknown structure has a size only after
    // objectStorageForSymbol() has allocated its buffer, and before that the answer is 0, as it is
    // without a symbol.
    const QString name = s->structName();
    KJSSymbolPtr structSymbol = name.isEmpty() ? nullptr : KJSSymbol::symbolForName(name);
    quint64 size = structSymbol ? structSymbol->structSize() : 0;
    if (size == 0) {
        std::lock_guard guard(lock_);
        size = madePointerMemorySize_;
    }
    return size;
}

// Finds the field by name in the structure's symbol and reads it at its offset. The result is
// never a null pointer: an unknown field or a missing symbol gives a value around an untouched
// slot.
KJSValuePtr KJSValue::valueFromStructFieldNamed(const QString &name) {
    RuntimePtr rt = runtime();
    KJSSymbolPtr s = symbol();
    KJSCValue result;
    if (!s) return valueWithCValue(result, rt);
    KJSSymbolPtr structSymbol = KJSSymbol::symbolForName(s->structName());
    std::optional<KJSStructSymbol> field = structSymbol ? structSymbol->structFieldNamed(name) : std::nullopt;
    auto *buffer = static_cast<unsigned char *>(objectStorage());
    if (!field || !buffer) return valueWithCValue(result, rt);
    unsigned char *at = buffer + field->offset;
    result.type = field->type;
    if (field->type == '{') {
        // A nested structure is not copied: writing a field of the view changes this buffer. In a
        // rectangle of doubles the size view starts at byte 16, and its height, at offset 8 within
        // it, is byte 24 here. The view needs the symbol so that its own fields can be looked up.
        result.value.pointerValue = at;
        KJSValuePtr view = valueWithCValue(result, rt);
        view->setSymbol(KJSSymbol::symbolForName(field->structName));
        view->setStructParent(shared_from_this());
        return view;
    }
    size_t size = 0;
    // Object fields and codes without a size are not read; code 0 marks the result as empty.
    if (field->type == '@' || !KJSGetSizeOfTypeEncoding(&size, field->type)) {
        result.type = 0;
        return valueWithCValue(result, rt);
    }
    // Copying bytes avoids any demand on the field's alignment, and just the field's own width is
    // read, not the whole slot.
    std::memcpy(&result.value, at, size);
    return valueWithCValue(result, rt);
}

bool KJSValue::setValueOnStructFieldNamed(const KJSValuePtr &value, const QString &name) {
    KJSSymbolPtr s = symbol();
    if (!s || !value) return false;
    KJSSymbolPtr structSymbol = KJSSymbol::symbolForName(s->structName());
    std::optional<KJSStructSymbol> field = structSymbol ? structSymbol->structFieldNamed(name) : std::nullopt;
    // Asking for the storage allocates a zeroed buffer if there is none, so a field can be set on
    // a fresh structure and the others stay 0.
    auto *buffer = static_cast<unsigned char *>(objectStorage());
    if (!field || !buffer) return false;
    unsigned char *at = buffer + field->offset;
    // Writes as many bytes as the type of v has, so each case must convert to exactly the field's
    // width. A wider type would overwrite the neighbouring field.
    auto store = [&](auto v) { std::memcpy(at, &v, sizeof v); };
    switch (field->type) {
    case 'c':
        store(KJSClampToInteger<qint8>(value->toDouble()));
        return true;
    case 'C':
        store(KJSClampToInteger<quint8>(value->toDouble()));
        return true;
    case 'B':
        store(quint8(value->toBOOL() ? 1 : 0));
        return true;
    case 's':
        store(KJSClampToInteger<qint16>(value->toDouble()));
        return true;
    case 'S':
        store(KJSClampToInteger<quint16>(value->toDouble()));
        return true;
    case 'i':
        store(KJSClampToInteger<qint32>(value->toDouble()));
        return true;
    case 'I':
        store(KJSClampToInteger<quint32>(value->toDouble()));
        return true;
    case 'l':
    case 'q':
        store(value->toLongLong());
        return true;
    case 'L':
    case 'Q':
        store(quint64(value->toLongLong()));
        return true;
    case 'f':
        store(value->toFloat());
        return true;
    case 'd':
        store(value->toDouble());
        return true;
    case '^':
    case '*':
        // Just the address is stored. The memory stays with its present owner and must outlive the
        // field's use.
        store(value->cValue().value.pointerValue);
        return true;
    case '{': {
        // Sizes must match exactly; the structures' names are not compared. A structure whose size
        // is unknown reports 0 and is refused by a field that has a size.
        if (!value->isStruct() || value->structSize() != field->size) return false;
        const void *from = value->objectStorage();
        if (!from) return false;
        // The source may be a view into this same buffer, as when a field is assigned to itself,
        // so the ranges can overlap, which memcpy does not allow.
        std::memmove(at, from, field->size);
        return true;
    }
    default:
        return false;
    }
}

QString KJSValue::structToString() const {
    KJSSymbolPtr s = symbol();
    const QString type = s ? s->runtimeType() : QString();
    auto pair = [](double a, double b) { return GVSizeString(QSizeF(a, b)); };
    // The "=" in the prefix ends the name, so a structure whose name merely begins with CGSize
    // does not match.
    if (type.startsWith(QStringLiteral("{CGSize="))) {
        const QSizeF size = toCGSize();
        return pair(size.width(), size.height());
    }
    if (type.startsWith(QStringLiteral("{CGRect="))) {
        const QRectF r = toCGRect();
        // Origin and size are each written by the same pair formatter and then put inside an outer
        // pair of braces.
        return QStringLiteral("{%1, %2}").arg(pair(r.x(), r.y()), pair(r.width(), r.height()));
    }
    if (type.startsWith(QStringLiteral("{CGPoint="))) {
        const QPointF p = toCGPoint();
        return pair(p.x(), p.y());
    }
    return QStringLiteral("<unable to parse %1>").arg(type);
}

ffi_type *KJSValue::FFITypeWithHint(const char *hint) {
    KJSSymbolPtr s = symbol();
    const QByteArray type = s ? s->runtimeTypeBytes() : QByteArray();
    // The symbol's type decides when there is one, and the hint is then ignored. Structures need
    // the whole encoding to build their layout, other types just the first character. Without a
    // symbol, objects, classes and blocks pass as pointers, and anything else counts as void.
    if (!type.isEmpty()) {
        if (type[0] == '{') return KJSFFI::ffiTypeForStructure(type);
        return KJSFFI::ffiTypeAddressForTypeEncoding(type[0]);
    }
    const char code = cValue().type;
    if ((hint && hint[0] == '@') || code == '#' || code == '7' || code == '@') return &ffi_type_pointer;
    return &ffi_type_void;
}

// ---- Script objects ----

KJSValuePtr KJSValue::objectForKeyedSubscript(const QString &name) {
    RuntimePtr rt = runtime();
    if (!rt) return nullptr;
    if (isJSNative_) {
        // Script primitives have no properties here and give null without asking the runtime.
        if (jsValueType_ != kJSTypeObject) return nullptr;
        return rt->objectForKeyedSubscript(name, JSObjectRef_());
    }
    if (isInstance()) {
        ns::Id result;
        // A key the instance does not answer gives the script's null value, while a null pointer
        // means that the value cannot be subscripted at all.
        if (!ns::ObjectRuntime::valueForKey(instance(), name, &result)) return valueWithNullInRuntime(rt);
        return valueWithInstance(result, rt);
    }
    return nullptr;
}

void KJSValue::setObjectForKeyedSubscript(const KJSValuePtr &value, const QString &name) {
    // Refuses to make an object a property of itself. The test compares the bridged values, so a
    // second value around the same script object is not caught.
    if (value.get() == this) {
        KJSWriteStandardOutput(QStringLiteral("Nice try."));
        return;
    }
    RuntimePtr rt = runtime();
    JSContextRef context = contextOf(rt);
    if (!context) return;
    JSValueRef exception = nullptr;
    // Going through JSValueRef_() lets native values take part by their wrapper. Script null and
    // undefined cannot become objects; the engine raises an exception, which is reported, and
    // nothing is set.
    JSObjectRef object = JSValueToObject(context, JSValueRef_(), &exception);
    if (exception || !object) {
        rt->reportPossibleJSException(exception);
        return;
    }
    rt->setObjectForKeyedSubscript(value, name, object);
}

KJSValuePtr KJSValue::invokeMethodNamed(const QString &name, const std::vector<KJSValuePtr> &arguments) {
    RuntimePtr rt = runtime();
    if (!rt || !isJSNative_ || jsValueType_ != kJSTypeObject) return nullptr;
    // With an empty name the value itself is called as the function; otherwise the function is the
    // property of that name.
    KJSValuePtr function = name.isEmpty() ? shared_from_this() : objectForKeyedSubscript(name);
    if (!function || !function->jsValRef()) return nullptr;
    KJSValuePtr result;
    rt->pushAsCurrentKJS();
    // The block captures locals by reference and fills in result, so it has to finish before
    // dispatchOnQueue() returns. Its early returns leave only the block, so the pop below still
    // balances the push and result stays null.
    rt->dispatchOnQueue([&] {
        JSContextRef context = rt->contextRef();
        JSObjectRef functionObject = JSValueToObject(context, function->jsValRef(), nullptr);
        if (!functionObject || !JSObjectIsFunction(context, functionObject)) return;
        std::vector<JSValueRef> args;
        for (const KJSValuePtr &argument : arguments) {
            JSValueRef ref = argument ? argument->JSValueRef_() : nullptr;
            // A missing argument or one without a script form is passed as null, so the later
            // arguments keep their positions.
            args.push_back(ref ? ref : JSValueMakeNull(context));
        }
        JSValueRef exception = nullptr;
        // This value's object is passed as "this", also when the value is itself the function
        // being called.
        JSValueRef value = JSObjectCallAsFunction(context, functionObject, JSObjectRef_(), args.size(),
                                                  args.data(), &exception);
        if (exception) {
            rt->reportPossibleJSException(exception);
            return;
        }
        result = valueWithJSValueRef(value, rt);
    });
    rt->popAsCurrentKJS();
    return result;
}

QStringList KJSValue::propertyNames() const {
    RuntimePtr rt = runtime();
    JSContextRef context = contextOf(rt);
    // Only a stored script form is looked at, so a native value without one gives an empty list.
    if (!context || !jsValRef()) return {};
    JSObjectRef object = JSValueToObject(context, jsValRef(), nullptr);
    if (!object) return {};
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, object);
    QStringList list;
    for (size_t i = 0; i < JSPropertyNameArrayGetCount(names); ++i)
        list.append(KJSStringFromJSString(JSPropertyNameArrayGetNameAtIndex(names, i)));
    // The name array was copied for us and must be released; the strings read from it belong to it
    // and are not released one by one.
    JSPropertyNameArrayRelease(names);
    return list;
}

// ---- Protection ----

KJSValuePtr KJSValue::protect() {
    RuntimePtr rt = runtime();
    // A native value is protected through a wrapper object it keeps while protected.
    JSValueRef form = !isJSNative_ && !jsValRef() ? JSValueRef_() : nullptr;
    // The form was built before this point because JSValueRef_() takes the same lock. It is stored
    // now, so the wrapper stays known for as long as it is protected.
    std::lock_guard guard(lock_);
    if (form && !jsValRef_) jsValRef_ = form;
    if (!jsValRef_ || !rt) return shared_from_this();
    // The engine is told just once, and further calls only raise the count: two calls to protect()
    // need two calls to unprotect(). Retaining the context keeps it valid for the matching
    // release, even if the runtime goes first.
    if (protectCount_ == 0 && !unprotectContextRef_) {
        unprotectContextRef_ = JSGlobalContextRetain(rt->contextRef());
        JSValueProtect(unprotectContextRef_, jsValRef_);
    }
    ++protectCount_;
    return shared_from_this();
}

void KJSValue::unprotect() {
    std::unique_lock guard(lock_);
    if (!jsValRef_) return;
    // The old count decides: 2 only lowers it, 1 is the last and releases, and 0 or less is one
    // call too many.
    const qint64 before = protectCount_--;
    if (before <= 0) {
        // description() reaches cValue() for native values, which takes this lock, so it must be
        // released before the message is built.
        guard.unlock();
        ns::log(
            QStringLiteral("unprotect called too many times for %1. Behavior is undefined for here on out.")
                .arg(description()));
        throw KJSNativeException(QStringLiteral("Unprotect Exception"),
                                 QStringLiteral("-unprotect called too many times"));
    }
    if (before == 1 && unprotectContextRef_) {
        JSValueUnprotect(unprotectContextRef_, jsValRef_);
        JSGlobalContextRelease(unprotectContextRef_);
        unprotectContextRef_ = nullptr;
        // The wrapper may be collected from now on, so a native value forgets it and builds a new
        // one when asked. A script value keeps its reference, which is its content.
        if (!isJSNative_) jsValRef_ = nullptr;
    }
}

// ---- Debugging ----

void KJSValue::setCaptureJSValueInstancesForDebugging(bool capture) {
    // Takes effect for values made from now on; those already alive are not added to the list.
    captureInstances = capture;
}
bool KJSValue::captureJSValueInstancesForDebugging() {
    return captureInstances;
}
qint64 KJSValue::countOfLiveInstances() {
    return liveCount;
}

std::vector<KJSValuePtr> KJSValue::liveInstancesPointerArray() {
    std::lock_guard guard(captureLock());
    auto &list = captureList();
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto &w) { return w.expired(); }),
               list.end());
    std::vector<KJSValuePtr> live;
    for (const auto &w : list)
        if (auto v = w.lock()) live.push_back(v);
    return live;
}

QString KJSValue::description() const {
    QString text;
    const void *shown = this;
    if (isJSNative_) {
        text = KJSNameForJSType(jsValueType_);
    } else {
        const ns::Id object = toObject();
        // For native values the second address is that of the object, so two values around the
        // same object can be recognised. Script values show their own address twice.
        shown = object.identity();
        // Structures arrive here as a copy of their bytes, so they are shown by length and not by
        // content.
        if (object.isData())
            text = QStringLiteral("NSData of %1 bytes").arg(object.value().toByteArray().size());
        else if (object.isClassObject())
            text = object.objectClass()->name();
        else
            text = ns::ObjectRuntime::description(object);
    }
    return QStringLiteral("<KJSValue: 0x%1> - <0x%2> %3 (%4 native)")
        .arg(quintptr(this), 0, 16)
        .arg(quintptr(shown), 0, 16)
        .arg(text, isJSNative_ ? QStringLiteral("js") : QStringLiteral("c"));
}
