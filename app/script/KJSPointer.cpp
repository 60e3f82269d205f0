// Pointer cells for out-parameters and addresses of values.

#include "script/KJSPointer.h"

#include "script/KJSRuntime.h"

// Makes pointer cells on the heap and hands them to a script wrapped as instances. The address in
// ptr_ leads into the cell itself, to object_ or cValue_, or into the storage of another value.
KJSValuePtr KJSPointer::objectPointerInKJSRuntime(const std::shared_ptr<KJSRuntime> &runtime) {
    auto pointer = std::make_shared<KJSPointer>();
    pointer->cValue_.type = '@';
    pointer->ptr_ = &pointer->object_;
    return KJSValue::valueWithInstance(ns::Id::fromObject(pointer), runtime);
}

KJSValuePtr KJSPointer::valuePointerInKJSRuntime(const std::shared_ptr<KJSRuntime> &runtime) {
    auto pointer = std::make_shared<KJSPointer>();
    pointer->ptr_ = &pointer->cValue_.value;
    return KJSValue::valueWithInstance(ns::Id::fromObject(pointer), runtime);
}

KJSValuePtr KJSPointer::pointerWithValue(const KJSValuePtr &value,
                                         const std::shared_ptr<KJSRuntime> &runtime) {
    auto pointer = std::make_shared<KJSPointer>();
    if (value) {
        pointer->ptrValue_ = value;
        // Without a value, ptr_ stays null and the script still gets a cell.
        pointer->ptr_ = value->objectStorage();
    }
    return KJSValue::valueWithInstance(ns::Id::fromObject(pointer), runtime);
}

// Reads the cell's own cValue_, never the storage of a wrapped ptrValue_.
qint64 KJSPointer::toInt() const {
    return cValue_.value.longLongValue;
}
double KJSPointer::toDouble() const {
    return cValue_.value.doubleValue;
}
