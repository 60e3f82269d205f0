// Native blocks and their libffi closures. Only scalar, pointer and object types take part in a
// block's signature; a block of another signature has no call address.

#include "ns/BlockObject.h"

#include <ffi.h>
#include <vector>

namespace ns {

// The cif keeps a pointer into the types array, so the vector lives beside it and must not grow
// once the cif is prepared.
struct BlockObject::Closure {
    ffi_closure *closure = nullptr;
    ffi_cif cif;
    std::vector<ffi_type *> types;
};

namespace {

// Only the first character counts, so "@?" and "^i" both map to a pointer. A type outside the
// table, such as a struct, gives null.
ffi_type *scalarType(const QByteArray &type) {
    if (type.isEmpty()) return nullptr;
    switch (type[0]) {
    case '@':
    case '#':
    case '*':
    case ':':
    case '^':
        return &ffi_type_pointer;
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

// Runs when native code calls the closure. For "v@?i", arguments[0] is the block and arguments[1]
// the int, so stepping by one lets the callable find the int at index 0.
void trampoline(ffi_cif *, void *result, void **arguments, void *userData) {
    auto *block = static_cast<const BlockObject *>(userData);
    block->call(result, arguments + 1);
}

} // namespace

std::shared_ptr<BlockObject> BlockObject::make(QByteArray signature, Callable callable) {
    return std::shared_ptr<BlockObject>(new BlockObject(std::move(signature), std::move(callable)));
}

// Each early return leaves code_ null, yet call() still works because it does not go through the
// closure.
BlockObject::BlockObject(QByteArray signature, Callable callable)
    : signature_(std::move(signature)), callable_(std::move(callable)),
      closure_(std::make_unique<Closure>()) {
    auto parsed = MethodSignature::signatureWithObjCTypes(signature_);
    if (!parsed || parsed->numberOfArguments() < 1) return;
    ffi_type *returnType = scalarType(parsed->methodReturnType());
    if (!returnType) return;
    for (size_t i = 0; i < parsed->numberOfArguments(); ++i) {
        ffi_type *t = scalarType(parsed->argumentTypeAtIndex(i));
        if (!t || t == &ffi_type_void) return;
        closure_->types.push_back(t);
    }
    if (ffi_prep_cif(&closure_->cif, FFI_DEFAULT_ABI, unsigned(closure_->types.size()), returnType,
                     closure_->types.data()) != FFI_OK)
        return;
    void *code = nullptr;
    // libffi returns a writable address, used to prepare and free the closure, and through code
    // the executable address that callers jump to.
    closure_->closure = static_cast<ffi_closure *>(ffi_closure_alloc(sizeof(ffi_closure), &code));
    if (!closure_->closure) return;
    // The closure stores this as its user data, so the call address is valid only while the block
    // lives.
    if (ffi_prep_closure_loc(closure_->closure, &closure_->cif, trampoline, this, code) != FFI_OK) {
        ffi_closure_free(closure_->closure);
        // Cleared so that the destructor does not free it again.
        closure_->closure = nullptr;
        return;
    }
    code_ = code;
}

BlockObject::~BlockObject() {
    if (closure_ && closure_->closure) ffi_closure_free(closure_->closure);
}

} // namespace ns
