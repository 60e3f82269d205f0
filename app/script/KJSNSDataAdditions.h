#pragma once

#include "script/KJSValue.h"

#include <QByteArray>
#include <QMap>

// Native data to JavaScriptCore typed arrays and array buffers and back. A typed array "without
// copying" is made over a buffer the bridge owns for the array's life (a private copy of the data,
// freed when the engine releases the array), so a script never writes into shared or immutable data
// nor reads freed memory.
namespace KJSNSDataAdditions {

// Name → JavaScriptCore typed-array type; the null object's entry is 10 (no typed array).
const QMap<QString, int> &JSTypedArrayLUT();
int JSTypedArrayTypeFromTypedArrayName(const QString &name);
QString KJSTypedArrayNameNameFromJSTypedArray(int type);
size_t elementSize(int type);

KJSValuePtr toTypedArray(const QByteArray &data, int type, const std::shared_ptr<KJSRuntime> &runtime);
KJSValuePtr toTypedArrayNoCopy(const QByteArray &data, int type, const std::shared_ptr<KJSRuntime> &runtime);
KJSValuePtr toTypedArrayOfType(const QByteArray &data, const KJSValuePtr &kind, bool copy,
                               const std::shared_ptr<KJSRuntime> &runtime);
KJSValuePtr toArrayBuffer(const QByteArray &data, const std::shared_ptr<KJSRuntime> &runtime);
KJSValuePtr dataFromTypedArray(const KJSValuePtr &array, const std::shared_ptr<KJSRuntime> &runtime);

} // namespace KJSNSDataAdditions
