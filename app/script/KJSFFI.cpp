// Foreign calls: C functions of the class registry's table and native blocks through libffi,
// methods through ns::Invocation. C functions are found only in the registry's table by the name of
// their symbol; nothing is looked up with the dynamic loader. Structure types describe every named
// structure completely (quoted field names are passed over, pointers and objects are pointers), so
// that libffi lays out a structure exactly as the C compiler and the bridge's field offsets do.

#include "script/KJSFFI.h"

#include "ns/Log.h"
#include "ns/ObjectRuntime.h"
#include "script/KJSConversions.h"
#include "script/KJSPointer.h"
#include "script/KJSRuntime.h"
#include "script/KJSTokenizer.h"

#include <map>
#include <shared_mutex>

// The function, the caller and the runtime are held weakly, so a pending call does not keep them
// alive; the call methods lock them first and give null when the function or the runtime is gone.
// The arguments are owned, because libffi later reads their values straight from their storage.
std::unique_ptr<KJSFFI> KJSFFI::ffiWithFunction(const KJSValuePtr &function, const KJSValuePtr &caller,
                                                std::vector<KJSValuePtr> arguments,
                                                const std::shared_ptr<KJSRuntime> &runtime) {
    std::unique_ptr<KJSFFI> ffi(new KJSFFI());
    ffi->f_ = function;
    ffi->caller_ = caller;
    ffi->args_ = std::move(arguments);
    ffi->runtime_ = runtime;
    return ffi;
}

KJSValuePtr KJSFFI::undefinedValue() const {
    return KJSValue::valueWithUndefinedInRuntime(runtime_.lock());
}
KJSValuePtr KJSFFI::nullValue() const {
    return KJSValue::valueWithNullInRuntime(runtime_.lock());
}

// Reports the reason to the runtime as a native exception and does not throw here, so the caller
// must still return by itself. When the runtime is gone the reason is dropped.
void KJSFFI::refuse(const QString &reason) const {
    if (auto rt = runtime_.lock())
        rt->reportNSException(KJSNativeException(KLJavaScriptExceptionName, reason));
}

namespace {

QString plural(size_t count) {
    return count == 1 ? QStringLiteral("argument") : QStringLiteral("arguments");
}

// Names the type for an error message from the best source there is: the symbol's type text, then
// the script type name, then the single type letter, and a question mark when the letter is zero.
QString givenType(const KJSValuePtr &value) {
    if (KJSSymbolPtr s = value->symbol(); s && !s->runtimeType().isEmpty()) return s->runtimeType();
    if (value->isJSNative()) return KJSNameForJSType(value->jsValueType());
    const char code = value->cValue().type;
    return code ? QString(QLatin1Char(code)) : QStringLiteral("?");
}

// Removes only the quoted field names width, height, x and y. For example {CGPoint="x"d"y"d}
// becomes {CGPoint=dd}, which can then be compared with a type text written without names.
QString withoutFieldNames(QString type) {
    for (const char *name : {"\"width\"", "\"height\"", "\"x\"", "\"y\""})
        type.remove(QString::fromLatin1(name));
    return type;
}

// The object letter is matched as a prefix, since a class name or a block mark may follow it,
// while the class letter must be the whole text.
bool isObjectType(const QByteArray &type) {
    return type.startsWith('@') || type == "#";
}

} // namespace

bool KJSFFI::checkArgumentsWithSymbol(const KJSSymbolPtr &symbol, const std::vector<KJSValuePtr> &arguments,
                                      bool isKJSRuntimeCall, ns::Error *error) {
    // Without a symbol there is nothing to compare with, so the arguments pass unchecked.
    if (!symbol) return true;
    const std::vector<KJSSymbolPtr> parameters = symbol->arguments();
    // The counts are compared only when the symbol has an argument list. callFunction relies on
    // this equality when it indexes the parameters by argument position.
    if (symbol->hasArguments() && parameters.size() != arguments.size()) {
        return ns::fail(error,
                        ns::Error(KLJavaScriptExceptionName, 1,
                                  QStringLiteral("Method %1 requires %2 %3, but JavaScript passed %4 %5")
                                      .arg(symbol->name())
                                      .arg(parameters.size())
                                      .arg(plural(parameters.size()))
                                      .arg(arguments.size())
                                      .arg(plural(arguments.size()))));
    }
    // This selector takes a value of any type, so only its argument count is checked.
    if (symbol->name() == QStringLiteral("pointerWithValue:inKJSRuntime:")) return true;
    // In a runtime call objcInvoke has appended the runtime as the last argument. It did not come
    // from the script and is left out of the type check: with two arguments only index 0 is
    // checked.
    const size_t checked = isKJSRuntimeCall && !arguments.empty() ? arguments.size() - 1 : arguments.size();
    for (size_t i = 0; i < checked && i < parameters.size(); ++i) {
        const KJSValuePtr &value = arguments[i];
        const QString needed = parameters[i]->runtimeType();
        auto wrongType = [&] {
            return ns::fail(
                error, ns::Error(KLJavaScriptExceptionName, 2,
                                 QStringLiteral(
                                     "Argument at index %1 is of the wrong type. Got %2 when %3 was needed.")
                                     .arg(i)
                                     .arg(value ? givenType(value) : QStringLiteral("nothing"), needed)));
        };
        if (!value) return wrongType();
        // A structure parameter takes a structure value only: any other storage is smaller than the
        // structure and must not be read as its bytes.
        if (needed.startsWith(QLatin1Char('{')) && !isKJSRuntimeCall && !value->isStruct())
            return wrongType();
        // Script values have no native type yet; they are converted to the parameter's type just
        // before the call.
        if (value->isJSNative()) continue;
        if (value->isClass() && (needed == QStringLiteral("#") || needed.startsWith(QLatin1Char('@'))))
            continue;
        // A value without a symbol carries no type text to compare, so it is let through.
        KJSSymbolPtr own = value->symbol();
        if (!own) continue;
        const QString given = own->runtimeType();
        if (given == needed) continue;
        // An object parameter also takes a pointer to a structure whose name starts with C, and a
        // structure value, which argumentValueCoercedForSymbol later turns into its string form.
        if (needed.startsWith(QLatin1Char('@')) &&
            (given.startsWith(QStringLiteral("^{C")) || given.startsWith(QLatin1Char('{'))))
            continue;
        if (given.startsWith(QStringLiteral("{C")) && withoutFieldNames(given) == needed) continue;
        // Two structure texts match by name alone, so a text that spells out its fields and one
        // that does not are accepted as the same structure.
        if (given.startsWith(QLatin1Char('{')) && needed.startsWith(QLatin1Char('{')) &&
            KJSStructNameFromRuntimeType(given) == KJSStructNameFromRuntimeType(needed) && !given.isEmpty())
            continue;
        return wrongType();
    }
    return true;
}

KJSValuePtr KJSFFI::argumentValueCoercedForSymbol(const KJSValuePtr &value, const KJSSymbolPtr &parameter,
                                                  std::vector<KJSValuePtr> &keepAlive) {
    // A structure given for an object parameter is replaced by an object holding its text. The new
    // value goes into keepAlive because the callers hold it only for one turn of their loop, while
    // the call reads it after the loop has ended.
    if (value && parameter && value->isStruct() && parameter->runtimeType().startsWith(QLatin1Char('@'))) {
        KJSValuePtr text =
            KJSValue::valueWithInstance(ns::Id::fromValue(value->structToString()), value->runtime());
        keepAlive.push_back(text);
        return text;
    }
    return value;
}

// ---- Dispatch ----

KJSValuePtr KJSFFI::callFunction() {
    KJSValuePtr f = f_.lock();
    auto rt = runtime_.lock();
    if (!f || !rt) return nullptr;
    // Script functions are not native calls; they give null here, as a function or runtime that is
    // gone does.
    if (f->isJSFunction()) return nullptr;
    // Methods need a receiver and a selector, so they leave for objcInvoke before any address is
    // looked up.
    if (f->isClassMethod() || f->isInstanceMethod()) return objcInvoke();

    void *address = nullptr;
    KJSSymbolPtr symbol = f->symbol();
    const bool isBlock = f->isBlock();
    if (isBlock) {
        const ns::Id block = f->instance();
        address = KJSCallAddressForBlock(block);
        // A block may come without a symbol. It is then built from the block's own type encoding
        // and stored on the value, so that later calls with the same value find it ready.
        if (!symbol) {
            symbol = KJSSymbol::symbolForBlockTypeEncoding(KJSTypeEncodingForBlock(block));
            if (!symbol) {
                refuse(QStringLiteral("The block has no signature it can be called with."));
                return undefinedValue();
            }
            f->setSymbol(symbol);
        }
    } else {
        if (!symbol || symbol->name().isEmpty()) {
            ns::log(QStringLiteral("Could not find function symbol name for %1").arg(f->description()));
            return nullptr;
        }
        if (auto function = ns::ObjectRuntime::shared().functionNamed(symbol->name().toUtf8()))
            address = function->address;
    }
    // A symbol without an argument list skips the count check, so arguments given to it are
    // refused here. After this and the check below, every argument has a parameter at the same
    // index.
    if (!symbol->hasArguments() && !args_.empty()) {
        refuse(QStringLiteral("Function %1 has no argument list, but JavaScript passed %2 %3")
                   .arg(symbol->name())
                   .arg(args_.size())
                   .arg(plural(args_.size())));
        return undefinedValue();
    }
    ns::Error error;
    if (!checkArgumentsWithSymbol(symbol, args_, false, &error)) {
        refuse(error.description());
        return undefinedValue();
    }
    // The address is still null when the registry's table has no function of that name. This is
    // tested after the argument checks, so wrong arguments are reported first.
    if (!address) return nullptr;

    // A block takes itself as a hidden first argument, so a block called with two script arguments
    // has three slots and the script's arguments start at index 1.
    const size_t count = args_.size() + (isBlock ? 1 : 0);
    std::vector<ffi_type *> types(count);
    std::vector<void *> values(count);
    std::vector<KJSValuePtr> keepAlive;
    size_t index = 0;
    if (isBlock) {
        types[0] = &ffi_type_pointer;
        // libffi wants the address of each argument's value, not the value, so this is the place
        // where the block pointer is stored.
        values[0] = f->objectStorage();
        index = 1;
    }
    const std::vector<KJSSymbolPtr> parameters = symbol->arguments();
    for (size_t i = 0; i < args_.size(); ++i, ++index) {
        KJSValuePtr argument = args_[i];
        const KJSSymbolPtr &parameter = parameters[i];
        const QByteArray parameterType = parameter->runtimeTypeBytes();
        // The conversion writes the native form into the value itself and the parameter's symbol
        // is attached to it, so that the type and storage lookups below see the parameter's type
        // and not a script value.
        if (argument->isJSNative()) {
            argument->pushJSValueToNativeType(parameterType);
            argument->setSymbol(parameter);
        }
        KJSValuePtr passed = argumentValueCoercedForSymbol(argument, parameter, keepAlive);
        if (isObjectType(parameterType) && passed->isInstance() && passed->isWeakReference()) {
            // The weak object is passed as a strong handle for the length of the call.
            passed = KJSValue::valueWithInstance(passed->instance(), rt);
            keepAlive.push_back(passed);
        }
        // A missing type or void cannot describe an argument, and preparing the call with one
        // would fail, so the call is refused with the index of the argument.
        types[index] = passed->FFITypeWithHint(parameterType.constData());
        if (!types[index] || types[index] == &ffi_type_void) {
            refuse(QStringLiteral("Argument at index %1 cannot be passed to %2.").arg(i).arg(symbol->name()));
            return undefinedValue();
        }
        // This points into the storage of the passed value, which must stay alive and unchanged
        // until ffi_call returns; args_ and keepAlive hold the values until then.
        values[index] = passed->objectStorageForSymbol(parameter);
    }

    KJSSymbolPtr retval = symbol->returnValue();
    // The slot is the result value itself: libffi writes large results and structures directly
    // into its storage. Without a return symbol there is no slot and the function is called as
    // void.
    KJSValuePtr slot = retval ? KJSValue::valueWithSymbol(retval, rt) : nullptr;
    ffi_type *returnType = slot ? slot->FFIType() : &ffi_type_void;
    if (!returnType) returnType = &ffi_type_void;
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(count), returnType, types.data()) == FFI_OK) {
        // libffi widens small results to a whole register.
        alignas(16) unsigned char scratch[16] = {};
        void *result = slot ? slot->objectStorage() : scratch;
        // libffi writes an integer result narrower than ffi_arg as a full ffi_arg, which would
        // overrun a smaller slot. Such results go to scratch first and only their own bytes are
        // copied: for a 4-byte int, 4 of the 8 bytes written. Structures are written at their
        // exact size and need no detour.
        const bool smallResult = returnType->type != FFI_TYPE_STRUCT && returnType->size < sizeof(ffi_arg);
        try {
            ffi_call(&cif, FFI_FN(address), smallResult ? static_cast<void *>(scratch) : result,
                     values.data());
            if (smallResult && slot) std::memcpy(result, scratch, returnType->size);
        } catch (const KJSScriptError &) {
            // A script error goes on to the caller unchanged. It must be caught before the
            // handlers below, which turn native exceptions into reports and drop the result, so
            // that the script gets null.
            throw;
        } catch (const KJSNativeException &exception) {
            rt->reportNSException(exception);
            slot.reset();
        } catch (const std::exception &exception) {
            rt->reportNSException(KJSNativeException(QStringLiteral("NSInternalInconsistencyException"),
                                                     QString::fromUtf8(exception.what())));
            slot.reset();
        }
        // The pointer in the slot is the address of a handle, not the object, so it is read
        // through once and the slot is given the object itself. A null address becomes a nil
        // object, which the checks below turn into the script's null.
        if (slot && slot->cValue().type == '@') {
            // A C function answers an object by the address of its handle.
            const ns::Id *object = static_cast<const ns::Id *>(slot->cValue().value.pointerValue);
            slot->setInstance(object ? *object : ns::Id());
            slot->retainReturnValue();
        }
    }
    if (returnType == &ffi_type_void) return undefinedValue();
    if (!slot) return nullValue();
    if (slot->isInstance() && slot->instance().isNil()) return nullValue();
    if (slot->isCFType() && !slot->pointer()) return nullValue();
    return slot;
}

KJSValuePtr KJSFFI::objcInvoke() {
    KJSValuePtr f = f_.lock();
    KJSValuePtr caller = caller_.lock();
    auto rt = runtime_.lock();
    if (!f || !rt) return nullptr;
    KJSSymbolPtr method = f->symbol();
    // The caller is held weakly, so its object may be gone by now. A nil receiver is refused with
    // a message instead of being called silently.
    const ns::Id receiver = caller ? caller->instance() : ns::Id();
    const QString selectorText = method ? method->name() : QString();
    if (receiver.isNil()) {
        refuse(QStringLiteral("Method %1 called on an object that no longer exists").arg(selectorText));
        return undefinedValue();
    }
    // Matches selectors whose last part ends in inKJSRuntime: or InKJSRuntime:. They work on
    // bridged values, and the script does not pass the runtime itself; it is appended here, so a
    // selector with two parts takes one script argument.
    const bool isRuntimeCall = selectorText.endsWith(QStringLiteral("nKJSRuntime:"));
    std::vector<KJSValuePtr> arguments = args_;
    if (isRuntimeCall) arguments.push_back(KJSValue::valueWithInstance(ns::Id::fromObject(rt), rt));
    ns::Error error;
    if (!checkArgumentsWithSymbol(method, arguments, isRuntimeCall, &error)) {
        refuse(error.description());
        return undefinedValue();
    }
    const QByteArray selector = selectorText.toUtf8();
    std::shared_ptr<const ns::Method> nativeMethod = ns::ObjectRuntime::methodForSelector(receiver, selector);
    const ns::MethodSignature *signature = nativeMethod ? &nativeMethod->signature : nullptr;
    if (!signature) {
        refuse(QStringLiteral("ObjC method %1 not found on %2")
                   .arg(selectorText, ns::ObjectRuntime::description(receiver)));
        return undefinedValue();
    }
    // The signature also counts the receiver and the selector, so a method with one parameter has
    // three arguments and requires one. The script's arguments start at index 2 for the same
    // reason.
    const size_t required = signature->numberOfArguments() - 2;
    if (required != arguments.size()) {
        refuse(QStringLiteral("ObjC method %1 requires %2 %3, but JavaScript passed %4 %5")
                   .arg(selectorText)
                   .arg(required)
                   .arg(plural(required))
                   .arg(arguments.size())
                   .arg(plural(arguments.size())));
        return undefinedValue();
    }
    ns::Invocation invocation(nativeMethod);
    invocation.setTarget(receiver);
    invocation.setSelector(selector);
    std::vector<KJSValuePtr> keepAlive;
    const std::vector<KJSSymbolPtr> parameters = method->arguments();
    for (size_t i = 0; i < arguments.size(); ++i) {
        const QByteArray type = signature->argumentTypeAtIndex(i + 2);
        // A runtime call receives the bridged values themselves as objects, not their contents,
        // and the runtime in the last place, so no conversion is done.
        if (isRuntimeCall) {
            const ns::Id object =
                i + 1 == arguments.size() ? ns::Id::fromObject(rt) : ns::Id::fromObject(arguments[i]);
            invocation.setArgument(&object, i + 2);
            continue;
        }
        KJSValuePtr argument = arguments[i];
        // The types that steer the conversion come from the native signature; the symbol's
        // parameter is only a further hint and may be missing.
        KJSSymbolPtr parameter = i < parameters.size() ? parameters[i] : nullptr;
        if (argument->isJSNative()) argument->pushJSValueToNativeType(type);
        KJSValuePtr passed = argumentValueCoercedForSymbol(argument, parameter, keepAlive);
        if (isObjectType(type)) {
            // A class parameter gets the class, and values that already hold an object, class or
            // block pass it as it is. Anything else, such as a converted number, is boxed by
            // toObject.
            const ns::Id object = type == "#" ? ns::Id::fromClass(passed->rtClass())
                                  : passed->isInstance() || passed->isClass() || passed->isBlock()
                                      ? passed->instance()
                                      : passed->toObject();
            invocation.setArgument(&object, i + 2);
        } else {
            invocation.setArgument(passed->objectStorageForSymbol(parameter), i + 2);
        }
    }
    ns::Error invokeError;
    if (!invocation.invoke(&invokeError)) {
        refuse(invokeError.description());
        return undefinedValue();
    }
    const QByteArray returnType = signature->methodReturnType();
    KJSValuePtr result;
    if (returnType == "v") return undefinedValue();
    // Classes, objects and Core Foundation types all come back as one object handle. The remaining
    // types are copied as raw bytes further down.
    if (returnType == "#" || returnType.startsWith('@') ||
        KJSSymbol::symbolForCFType(QString::fromUtf8(returnType))) {
        const ns::Id object = invocation.objectReturnValue();
        if (object.isClassObject())
            result = KJSValue::valueWithClass(object.objectClass(), rt);
        else if (isRuntimeCall && object.as<KJSValue>())
            result = object.as<KJSValue>();
        else if (!object.isNil())
            result = KJSValue::valueWithInstance(object, rt);
    } else if (KJSSymbolPtr retval = method->returnValue()) {
        // The storage is made from the symbol's return type, but the number of bytes copied comes
        // from the signature, so both must describe the same type.
        result = KJSValue::valueWithSymbol(retval, rt);
        void *storage = result->objectStorage();
        if (storage) std::memcpy(storage, invocation.returnBytes(), signature->methodReturnLength());
    }
    return result ? result : nullValue();
}

// ---- libffi types ----

ffi_type *KJSFFI::ffiTypeAddressForTypeEncoding(char code) {
    // Only the first letter of a type text decides. A const text such as r* therefore counts as a
    // pointer by its r, and structures give null here because they need the whole text.
    switch (code) {
    case '#':
    case '*':
    case ':':
    case '@':
    case '^':
    case 'r':
        return &ffi_type_pointer;
    // Both the boolean and the char letter are passed as one signed byte.
    case 'B':
    case 'c':
        return &ffi_type_sint8;
    case 'C':
        return &ffi_type_uint8;
    case 's':
        return &ffi_type_sint16;
    case 'S':
        return &ffi_type_uint16;
    case 'i':
        return &ffi_type_sint32;
    case 'I':
        return &ffi_type_uint32;
    // 64-bit, as their 8-byte slots are on this platform.
    case 'l':
    case 'q':
        return &ffi_type_sint64;
    case 'L':
    case 'Q':
        return &ffi_type_uint64;
    case 'f':
        return &ffi_type_float;
    case 'd':
        return &ffi_type_double;
    case 'v':
        return &ffi_type_void;
    default:
        return nullptr;
    }
}

namespace {

// One field of a structure: either a type letter in code or, when isStruct is set, a nested
// structure whose fields are in nested and whose code stays 0.
struct Element {
    char code = 0;
    std::vector<Element> nested;
    bool isStruct = false;
};

// The element list of a structure whose opening brace was consumed at tokens[i - 1].
bool elementsFor(const std::vector<KJSToken> &tokens, size_t &i, std::vector<Element> &out, int depth) {
    // The depth comes from the type text, so this bounds the recursion.
    if (depth > 64) return false;
    if (i >= tokens.size() || tokens[i].kind == KJSToken::Symbol) {
        // An unnamed structure ("{?=…}") or none: no elements; pass over its body.
        int level = 1;
        // The level starts at 1 for the brace already consumed, so the loop ends just behind the
        // matching closing brace and the enclosing structure goes on with its next field.
        while (i < tokens.size() && level > 0) {
            if (tokens[i].isSymbol('{'))
                ++level;
            else if (tokens[i].isSymbol('}'))
                --level;
            ++i;
        }
        return false;
    }
    ++i; // the name
    if (i >= tokens.size() || !tokens[i].isSymbol('=')) {
        // An opaque structure: pass to its closing brace.
        while (i < tokens.size() && !tokens[i].isSymbol('}'))
            ++i;
        if (i < tokens.size()) ++i;
        return true;
    }
    ++i;
    bool pointee = false; // the next type is what a pointer points to and gives no element
    while (i < tokens.size()) {
        const KJSToken &token = tokens[i];
        if (token.isSymbol('{')) {
            ++i;
            Element nested;
            nested.isStruct = true;
            // A nested structure is parsed even when it is only pointed to, because that moves i
            // past its body; its fields are then dropped. So {A=^{B=ii}d} gives two elements, a
            // pointer and a double.
            elementsFor(tokens, i, nested.nested, depth + 1);
            if (pointee)
                pointee = false;
            else
                out.push_back(std::move(nested));
            continue;
        }
        if (token.isSymbol('}')) {
            ++i;
            return true;
        }
        ++i;
        if (token.kind == KJSToken::Quoted) continue; // a field name
        if (token.kind == KJSToken::Symbol) {
            const char c = token.text.isEmpty() ? 0 : token.text[0];
            if (pointee) {
                // A further pointer mark keeps the flag set, so ^^i gives one pointer element: the
                // first mark adds it, the second changes nothing and the letter i clears the flag.
                if (c != '^') pointee = false;
                continue;
            }
            if (c == '^') {
                out.push_back(Element{'^', {}, false});
                pointee = true;
            } else if (c == '@' || c == '#' || c == ':' || c == '*') {
                out.push_back(Element{c, {}, false});
            }
            continue;
        }
        // A run of letters is one token but one field per letter, so dd gives two doubles. After a
        // pointer mark only the first letter is taken as the pointee: in ^id the i is passed over
        // and the d is a field.
        for (int k = 0; k < token.text.size(); ++k) {
            if (pointee) {
                pointee = false;
                continue;
            }
            out.push_back(Element{token.text[k], {}, false});
        }
    }
    return true;
}

ffi_type *typeForElements(const std::vector<Element> &elements) {
    auto *type = new ffi_type;
    // A size and alignment of zero make libffi compute the layout itself when a call is first
    // prepared with the type.
    type->size = 0;
    type->alignment = 0;
    type->type = FFI_TYPE_STRUCT;
    std::vector<ffi_type *> list;
    for (const Element &element : elements) {
        ffi_type *t = element.isStruct ? typeForElements(element.nested)
                                       : KJSFFI::ffiTypeAddressForTypeEncoding(element.code);
        if (!t || t == &ffi_type_void) break;
        list.push_back(t);
    }
    // libffi finds the end of the field list by its null entry, hence the one extra place.
    // countOfElementsInType counts up to the same entry.
    type->elements = new ffi_type *[list.size() + 1];
    for (size_t k = 0; k < list.size(); ++k)
        type->elements[k] = list[k];
    type->elements[list.size()] = nullptr;
    return type;
}

std::shared_mutex &structCacheLock() {
    static std::shared_mutex lock;
    return lock;
}
// The types live for the process (calls prepared with them may run at any time), so the cache is
// never destroyed, not even at exit.
std::map<QByteArray, ffi_type *> &structCache() {
    static auto *cache = new std::map<QByteArray, ffi_type *>();
    return *cache;
}

} // namespace

ffi_type *KJSFFI::ffiTypeForStructure(const QByteArray &runtimeType) {
    {
        // Known types need only the shared lock. It is released at the end of this block, because
        // a shared_mutex cannot be upgraded and asking for the exclusive lock while holding the
        // shared one would block forever.
        std::shared_lock guard(structCacheLock());
        auto it = structCache().find(runtimeType);
        if (it != structCache().end()) return it->second;
    }
    if (!runtimeType.startsWith('{')) {
        ns::log(
            QStringLiteral("Struct '%1' has wrong prefix (needed '{')").arg(QString::fromUtf8(runtimeType)));
        return nullptr;
    }
    std::unique_lock guard(structCacheLock());
    // Looked up again because another thread may have added the type between the two locks.
    // Without this a second type would be built and replace the one already handed out.
    auto it = structCache().find(runtimeType);
    if (it != structCache().end()) return it->second;
    const std::vector<KJSToken> tokens = KJSTokenize(runtimeType);
    // Parsing starts behind the opening brace, which is token 0, as elementsFor expects.
    size_t i = 1;
    std::vector<Element> elements;
    elementsFor(tokens, i, elements, 0);
    ffi_type *type = typeForElements(elements);
    structCache()[runtimeType] = type;
    return type;
}

size_t KJSFFI::countOfElementsInType(const ffi_type *type) {
    // The simple libffi types have no element list, so they count as zero.
    if (!type || !type->elements) return 0;
    size_t count = 0;
    while (type->elements[count])
        ++count;
    return count;
}

QString KJSFFI::FFIType(int typeId) {
    // The order follows libffi's type numbers, since the number is the index: 13 gives struct and
    // 14 gives pointer. A number outside 0 to 14 gives an empty string.
    static const char *names[] = {"void",   "int",    "float",  "double", "long double",
                                  "uint8",  "sint8",  "uint16", "sint16", "uint32",
                                  "sint32", "uint64", "sint64", "struct", "pointer"};
    if (typeId < 0 || typeId > 14) return {};
    return QString::fromLatin1(names[typeId]);
}

// Prints the type and then calls itself for each element with two more spaces of prefix, so nested
// structures appear indented below their parent.
void KJSFFI::describeFFIType(const ffi_type *type, const QString &prefix) {
    if (!type) return;
    KJSWriteStandardOutput(
        QStringLiteral("%1type:      %2 (%3)").arg(prefix, FFIType(type->type)).arg(type->type));
    const size_t count = countOfElementsInType(type);
    if (count == 0) return;
    KJSWriteStandardOutput(QStringLiteral("%1elements:  (%2)").arg(prefix).arg(count));
    for (size_t i = 0; i < count; ++i)
        describeFFIType(type->elements[i], prefix + QStringLiteral("  "));
}
