#pragma once

#include "ns/ObjectRuntime.h"

#include <JavaScriptCore/JavaScript.h>
#include <QByteArray>
#include <QString>

// The conversion rules between script values and native objects, and the type-encoding helpers.
// Every function works in the context it is given and must run where that context may be used (on
// its runtime's evaluation queue). Integer conversions are defined for every input: NaN gives 0, and
// infinities and out-of-range numbers saturate to the target type's limits.

// A script value to a native object, directed by a type text ("@", "i", "c", …). Nothing (nil) for
// what does not convert.
ns::Id KJSNativeObjectFromJSValue(JSValueRef value, const QByteArray &type, JSContextRef context);
// Script arrays and plain objects to lists and dictionaries. Objects met again on the way (a cycle at
// any depth) become the null object; an exception while reading gives nothing.
ns::Id KJSNativeArrayFromJSObject(JSObjectRef object, JSContextRef context);
ns::Id KJSNativeDictionaryFromJSObject(JSObjectRef object, JSContextRef context);
bool KJSObjectIsArray(JSObjectRef object, JSContextRef context);
// A native string, number or exception to a script value; nothing (null pointer) for other objects.
JSValueRef KJSNativeObjectToJSValue(const ns::Id &object, JSContextRef context);

bool KJSGetSizeOfTypeEncoding(size_t *size, char code);
QString KJSStructNameFromRuntimeType(const QString &type);
bool KJSInstanceIsBlock(const ns::Id &object);
void *KJSCallAddressForBlock(const ns::Id &block);
QByteArray KJSTypeEncodingForBlock(const ns::Id &block);
QString KJSNameForJSType(int type);
bool KJSStringIsNumber(const QString &text);
bool KJSCharEquals(const char *a, const char *b);

// The saturating integer conversion of a script number.
template <class T> T KJSClampToInteger(double n);

// Script strings.
QString KJSStringFromJSString(JSStringRef string);
QString KJSStringFromJSValue(JSValueRef value, JSContextRef context, JSValueRef *exception = nullptr);
JSValueRef KJSMakeString(JSContextRef context, const QString &text);
// A JSStringRef owned for the scope.
class KJSString {
public:
    explicit KJSString(const QString &text);
    explicit KJSString(const char *utf8);
    ~KJSString();
    KJSString(const KJSString &) = delete;
    KJSString &operator=(const KJSString &) = delete;
    operator JSStringRef() const { return string_; }

private:
    JSStringRef string_;
};

template <class T> T KJSClampToInteger(double n) {
    if (n != n) return 0;
    const double t = n < 0 ? -std::floor(-n) : std::floor(n);
    if (t <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (t >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(t);
}
