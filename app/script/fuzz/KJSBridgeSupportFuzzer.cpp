// libFuzzer target for the script bridge's readers of outside text: bridge-support XML
// (parseBridgeString:), structure type texts for libffi (ffiTypeForStructure:) and for the field
// layout (parseStruct), and method signatures. The first byte chooses the reader; the rest is the
// input. Built by `make fuzz` as fuzz_bridge_support and run by `make fuzz-run`.
#include "ns/ObjectRuntime.h"
#include "script/KJSFFI.h"
#include "script/KJSSymbol.h"
#include "script/KJSSymbolManager.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        KJSSymbolManager::sharedManager().parseBridgeString(input);
        break;
    case 1:
        if (ffi_type *type = KJSFFI::ffiTypeForStructure(input)) KJSFFI::countOfElementsInType(type);
        break;
    case 2: {
        KJSSymbol symbol;
        symbol.setRuntimeType(QString::fromUtf8(input));
        symbol.structSize();
        symbol.structFields();
        break;
    }
    default: {
        size_t length = 0, alignment = 0;
        ns::typeEncodingSizeAndAlignment(input, &length, &alignment);
        if (auto signature = ns::MethodSignature::signatureWithObjCTypes(input))
            signature->methodReturnLength();
        break;
    }
    }
    return 0;
}
