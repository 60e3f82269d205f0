#pragma once

#include "script/KJSValue.h"

// A pointer cell that a script makes and passes where a native function or method wants an address
// to write to (an out-parameter), or the address of a value it already holds. A pointer made from a
// value holds that value strongly, so the storage it points into lives as long as the pointer.
class KJSPointer {
public:
    static KJSValuePtr objectPointerInKJSRuntime(const std::shared_ptr<KJSRuntime> &runtime);
    static KJSValuePtr valuePointerInKJSRuntime(const std::shared_ptr<KJSRuntime> &runtime);
    static KJSValuePtr pointerWithValue(const KJSValuePtr &value, const std::shared_ptr<KJSRuntime> &runtime);

    qint64 toInt() const;
    double toDouble() const;
    double toFloat() const { return toDouble(); }
    KJSValuePtr ptrValue() const { return ptrValue_; }
    void setPtrValue(KJSValuePtr value) { ptrValue_ = std::move(value); }

    KJSCValue cValue() const { return cValue_; }
    // The address of the address field: a call given this receives the address the pointer holds.
    void **ptrAddress() { return &ptr_; }
    void *ptr() const { return ptr_; }
    // The object a native call stored through an object pointer.
    ns::Id storedObject() const { return object_; }

private:
    KJSCValue cValue_;
    void *ptr_ = nullptr;
    ns::Id object_;
    KJSValuePtr ptrValue_;
};
