#pragma once

#include "ns/Error.h"
#include "script/KJSValue.h"

#include <ffi.h>
#include <memory>
#include <vector>

// One native call made for a script: a C function of the class registry's table (by name, through
// libffi), a native block (through libffi at its call address, the block as the first argument) or
// a method of a registered class (through an ns::Invocation). The arguments are checked against the
// callee's symbol, script values coerced to the parameter types, and the result read back into a
// new bridged value.
class KJSFFI {
public:
    static std::unique_ptr<KJSFFI> ffiWithFunction(const KJSValuePtr &function, const KJSValuePtr &caller,
                                                   std::vector<KJSValuePtr> arguments,
                                                   const std::shared_ptr<KJSRuntime> &runtime);

    // The result, or null (see the runtime's reports for refusals).
    KJSValuePtr callFunction();
    KJSValuePtr objcInvoke();

    static bool checkArgumentsWithSymbol(const KJSSymbolPtr &symbol,
                                         const std::vector<KJSValuePtr> &arguments, bool isKJSRuntimeCall,
                                         ns::Error *error);
    static KJSValuePtr argumentValueCoercedForSymbol(const KJSValuePtr &value, const KJSSymbolPtr &parameter,
                                                     std::vector<KJSValuePtr> &keepAlive);

    static ffi_type *ffiTypeAddressForTypeEncoding(char code);
    // The libffi structure type of a structure's type text, made once per text and kept for the
    // process (under the cache's reader-writer lock). Null for a text that is not a structure.
    static ffi_type *ffiTypeForStructure(const QByteArray &runtimeType);
    static size_t countOfElementsInType(const ffi_type *type);
    static QString FFIType(int typeId);
    static void describeFFIType(const ffi_type *type, const QString &prefix = {});

private:
    KJSFFI() = default;
    KJSValuePtr undefinedValue() const;
    KJSValuePtr nullValue() const;
    void refuse(const QString &reason) const;
    std::weak_ptr<KJSValue> f_;
    std::weak_ptr<KJSValue> caller_;
    std::vector<KJSValuePtr> args_;
    std::weak_ptr<KJSRuntime> runtime_;
};
