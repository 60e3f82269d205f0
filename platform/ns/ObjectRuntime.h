#pragma once

#include "ns/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <typeindex>
#include <vector>

// The object runtime of the script bridge: a table of the classes that scripts may reach, each with
// its superclass and its class and instance methods by selector; every method carries a type encoding
// in the platform's alphabet ('@' object, '#' class, ':' selector, '*' C string, '^' pointer, '{…}'
// structure, the scalar codes 'c' 'C' 's' 'S' 'i' 'I' 'l' 'L' 'q' 'Q' 'f' 'd' 'B', 'v') and an invoker.
// C++ has no run-time class lookup, so only what is registered here exists for scripts: a class name
// is a lookup in this table and nothing else, and C functions and constants are found by name in the
// table, never with the dynamic loader.
//
// Registration is done at start-up (app/main.cpp and the tests' setup) before scripts run; the table
// is nevertheless guarded by a reader-writer lock, and so is each class's method list.

namespace ns {

class Class;
class ObjectRuntime;

// A structure of two unsigned 64-bit numbers, the platform's range.
struct Range {
    quint64 location = 0;
    quint64 length = 0;
    bool operator==(const Range &) const = default;
};

// A handle to an instance of a registered class, or to a class, or nothing (nil). Model objects cross
// through their std::shared_ptr; plain values (string, number with its type code, list, dictionary,
// data, null, URL, date) as Qt values. Ownership is shared: copying a handle never copies the object.
class Id {
public:
    Id() = default;

    // A plain value. The class follows the value: QString NSString, numbers NSNumber, QVariantList
    // NSArray, QVariantMap NSDictionary, QByteArray NSData, a null std::nullptr_t NSNull, QUrl NSURL,
    // QDateTime NSDate. An invalid QVariant gives nil; a QVariant holding an Id gives that Id.
    static Id fromValue(const QVariant &value);
    // A number with its type code ('c' for chars, 'i', 'q', 'Q', 'f', 'd' ...); 'B' makes a boolean,
    // whose type code is 'c' as the platform's boolean numbers have.
    static Id number(double value, char typeCode = 'd');
    static Id boolean(bool value) { return number(value ? 1 : 0, 'B'); }
    static Id null();
    // A model object of a registered class (found by its C++ type; nil when the type is not registered).
    template <class T> static Id fromObject(std::shared_ptr<T> object);
    // A model object given with its class.
    static Id fromObject(std::shared_ptr<void> object, std::type_index type, const Class *cls);
    // The class itself, as an object ('#').
    static Id fromClass(const Class *cls);

    bool isNil() const { return cls_ == nullptr; }
    explicit operator bool() const { return !isNil(); }
    bool isClassObject() const { return isClass_; }
    bool isPlainValue() const { return !isClass_ && !object_ && cls_; }
    // The class of the object; for a class object the class it stands for.
    const Class *objectClass() const { return cls_; }
    const QVariant &value() const { return value_; }
    // The number's type code ('c' for booleans); 0 for anything that is not a number.
    char numberType() const { return numberType_; }
    bool isNumber() const { return numberType_ != 0; }
    bool isString() const;
    bool isArray() const;
    bool isDictionary() const;
    bool isData() const;
    bool isNull() const;
    template <class T> std::shared_ptr<T> as() const {
        if (!object_ || type_ != std::type_index(typeid(T))) return nullptr;
        return std::static_pointer_cast<T>(object_);
    }
    const std::shared_ptr<void> &object() const { return object_; }
    // Identity: the model object's address, or the class, or the plain value's data.
    const void *identity() const;
    // The value as a QVariant: the plain value, else a QVariant holding this Id.
    QVariant toVariant() const;

    bool operator==(const Id &other) const;

private:
    friend class WeakId;
    const Class *cls_ = nullptr;
    bool isClass_ = false;
    char numberType_ = 0;
    std::shared_ptr<void> object_;
    std::type_index type_ = std::type_index(typeid(void));
    QVariant value_;
};

// The weak form of an Id: a model object held weakly; plain values and classes are kept as they are.
class WeakId {
public:
    WeakId() = default;
    WeakId(const Id &id);
    Id lock() const;
    bool expired() const;

private:
    Id plain_;
    std::weak_ptr<void> object_;
    std::type_index type_ = std::type_index(typeid(void));
    const Class *cls_ = nullptr;
    bool isObject_ = false;
};

// A method's type encoding split into its return type and its argument types (self and the selector
// included, as arguments 0 and 1).
class MethodSignature {
public:
    // Nothing for a text that does not parse.
    static std::optional<MethodSignature> signatureWithObjCTypes(const QByteArray &types);

    const QByteArray &types() const { return types_; }
    const QByteArray &methodReturnType() const { return returnType_; }
    size_t methodReturnLength() const { return returnLength_; }
    size_t numberOfArguments() const { return arguments_.size(); }
    const QByteArray &argumentTypeAtIndex(size_t index) const { return arguments_.at(index); }
    size_t argumentSizeAtIndex(size_t index) const { return argumentSizes_.at(index); }

private:
    QByteArray types_;
    QByteArray returnType_;
    size_t returnLength_ = 0;
    std::vector<QByteArray> arguments_;
    std::vector<size_t> argumentSizes_;
};

// Sizes and alignments of type encodings on this machine, structures laid out as C lays them out.
// False for a text that is not one complete type (or has no size, such as 'v').
bool typeEncodingSizeAndAlignment(const QByteArray &type, size_t *size, size_t *alignment);
// The length of the first complete type at the start of `types` (qualifiers and a trailing
// offset number included), 0 when there is none.
size_t typeEncodingLength(const char *types);

// A method call under construction and its result: the target, the selector, the arguments by index
// from 2 (0 and 1 are the target and the selector), and the returned value read by the signature.
// Object and class arguments ('@', '#') are passed as Id; every other type as its bytes.
class Invocation {
public:
    explicit Invocation(MethodSignature signature);
    // An invocation of a method already looked up: its signature is not copied, and invoke() calls it
    // without looking it up again.
    explicit Invocation(std::shared_ptr<const struct Method> method);

    const MethodSignature &methodSignature() const { return *signature_; }
    void setTarget(Id target) { target_ = std::move(target); }
    const Id &target() const { return target_; }
    void setSelector(QByteArray selector) { selector_ = std::move(selector); }
    const QByteArray &selector() const { return selector_; }

    // `bytes` points to an Id for object and class types, else to as many bytes as the type's size.
    void setArgument(const void *bytes, size_t index);
    void getArgument(void *out, size_t index) const;
    const Id &objectArgument(size_t index) const;
    const void *argumentBytes(size_t index) const;

    void setReturnValue(const void *bytes);
    void getReturnValue(void *out) const;
    const Id &objectReturnValue() const { return returnObject_; }
    const void *returnBytes() const { return returnBytes_.data(); }

    // Calls the method of the target's class (class methods for a class object). False with an error
    // when the target has no method of that selector. A C++ exception thrown by the method passes.
    bool invoke(Error *error = nullptr);

private:
    static bool isObjectType(const QByteArray &type);
    void allocate();
    std::optional<MethodSignature> ownSignature_;
    const MethodSignature *signature_ = nullptr;
    std::shared_ptr<const struct Method> method_;
    Id target_;
    QByteArray selector_;
    std::vector<std::vector<unsigned char>> bytes_;
    std::vector<Id> objects_;
    std::vector<unsigned char> returnBytes_;
    Id returnObject_;
};

using Invoker = std::function<void(Invocation &)>;

struct Method {
    QByteArray selector;
    MethodSignature signature;
    Invoker invoke;
};

// A key-value property of a class: a getter and an optional setter with a validation.
struct Property {
    std::function<Id(const Id &self)> get;
    std::function<void(const Id &self, const Id &value)> set;
    std::function<bool(const Id &value)> validate;
};

namespace detail {
template <class T> struct Encoding;
template <class F> struct FunctionTraits;
} // namespace detail

class Class {
public:
    Class(QString name, const Class *superclass, std::type_index type);
    Class(const Class &) = delete;
    Class &operator=(const Class &) = delete;

    const QString &name() const { return name_; }
    const Class *superclass() const { return superclass_; }
    std::type_index type() const { return type_; }
    bool isSubclassOfClass(const Class *other) const;

    // Lookups walk the superclasses.
    std::shared_ptr<const Method> instanceMethod(const QByteArray &selector) const;
    std::shared_ptr<const Method> classMethod(const QByteArray &selector) const;
    bool instancesRespondToSelector(const QByteArray &selector) const {
        return bool(instanceMethod(selector));
    }
    bool respondsToSelector(const QByteArray &selector) const { return bool(classMethod(selector)); }
    // Every selector of the class itself (not its superclasses), sorted.
    QList<QByteArray> instanceSelectors() const;
    QList<QByteArray> classSelectors() const;
    std::optional<Property> property(const QString &key) const;

    // Explicit registration with a type encoding ("v@:i") and an invoker.
    Class &addInstanceMethod(const QByteArray &selector, const QByteArray &types, Invoker invoker);
    Class &addClassMethod(const QByteArray &selector, const QByteArray &types, Invoker invoker);
    Class &addProperty(const QString &key, Property property);

    // One line per method: the encoding is derived from the callable's C++ signature. An instance
    // method's callable takes the receiver first (an Id, a std::shared_ptr of the class's C++ type, or
    // the plain value type: QString, QVariantList, QVariantMap, QByteArray, QUrl); a class method's
    // callable takes only the arguments.
    template <class F> Class &method(const char *selector, F function);
    template <class F> Class &classMethod(const char *selector, F function);

private:
    QString name_;
    const Class *superclass_;
    std::type_index type_;
    mutable std::shared_mutex lock_;
    std::map<QByteArray, std::shared_ptr<const Method>> instanceMethods_;
    std::map<QByteArray, std::shared_ptr<const Method>> classMethods_;
    std::map<QString, Property> properties_;
};

class ObjectRuntime {
public:
    static ObjectRuntime &shared();

    // The class of that name, made on first registration with the given superclass ("NSObject" unless
    // told otherwise; a root class has none). The plain value classes (NSObject, NSString, NSNumber,
    // NSArray, NSDictionary, NSData, NSNull, NSURL, NSDate) always exist, without methods until a
    // registration adds them.
    Class &registerClass(const QString &name, const QString &superclassName = QStringLiteral("NSObject"));
    template <class T>
    Class &registerClass(const QString &name, const QString &superclassName = QStringLiteral("NSObject"));
    // The class of that name, or null: the one way a name becomes a class.
    const Class *classNamed(const QString &name) const;
    const Class *classForType(std::type_index type) const;
    QStringList classNames() const;

    // C functions and constants, by name: an address and a type encoding (for a function, the return
    // type followed by the argument types, "v@" for a function of one object returning nothing).
    struct Symbol {
        QByteArray name;
        void *address = nullptr;
        QByteArray types;
    };
    void registerFunction(const QByteArray &name, void *address, const QByteArray &types);
    template <auto F> void registerFunction(const QByteArray &name);
    void registerConstant(const QByteArray &name, const void *address, const QByteArray &type);
    std::optional<Symbol> functionNamed(const QByteArray &name) const;
    std::optional<Symbol> constantNamed(const QByteArray &name) const;

    // Messaging helpers.
    static bool respondsToSelector(const Id &object, const QByteArray &selector);
    static bool isKindOfClass(const Id &object, const Class *cls);
    static std::optional<MethodSignature> methodSignatureForSelector(const Id &object,
                                                                     const QByteArray &selector);
    // The method the object's class (or, for a class object, the class itself) has for the selector.
    static std::shared_ptr<const Method> methodForSelector(const Id &object, const QByteArray &selector);
    // Key-value coding: dictionaries answer their entries, classes their registered properties. False
    // (with an error) for an unknown key.
    static bool valueForKey(const Id &object, const QString &key, Id *value, Error *error = nullptr);
    static bool validateValueForKey(const Id &object, const Id &value, const QString &key,
                                    Error *error = nullptr);
    static bool setValueForKey(const Id &object, const Id &value, const QString &key, Error *error = nullptr);
    // Keyed subscripting (dictionaries and classes with "objectForKeyedSubscript:") and indexed
    // subscripting (arrays and "objectAtIndexedSubscript:").
    static bool respondsToKeyedSubscript(const Id &object);
    static Id objectForKeyedSubscript(const Id &object, const QString &key);
    static bool respondsToIndexedSubscript(const Id &object);
    static Id objectAtIndexedSubscript(const Id &object, qint64 index);
    // The text of an object: plain values as the platform prints them, objects "<Class: 0x…>" unless
    // their class registers "description".
    static QString description(const Id &object);
    // Sends a message that takes and answers objects only (a convenience for native callers); nil
    // when the object does not respond.
    static Id send(const Id &object, const QByteArray &selector, const std::vector<Id> &arguments = {});

private:
    ObjectRuntime();
    Class &registerClassLocked(const QString &name, const QString &superclassName, std::type_index type);
    mutable std::shared_mutex lock_;
    std::map<QString, std::unique_ptr<Class>> classes_;
    std::map<std::type_index, Class *> byType_;
    std::map<QByteArray, Symbol> functions_;
    std::map<QByteArray, Symbol> constants_;
};

// ---- The template layer ----

namespace detail {

// Type encodings and the passing of arguments and results through an Invocation.
template <class T> struct Encoding;

#define NS_SCALAR_ENCODING(T, C)                                                                             \
    template <> struct Encoding<T> {                                                                         \
        static QByteArray code() { return QByteArrayLiteral(C); }                                            \
        static T fromArgument(const Invocation &inv, size_t i) {                                             \
            T v{};                                                                                           \
            inv.getArgument(&v, i);                                                                          \
            return v;                                                                                        \
        }                                                                                                    \
        static void toReturn(Invocation &inv, T v) { inv.setReturnValue(&v); }                               \
    };
NS_SCALAR_ENCODING(bool, "B")
NS_SCALAR_ENCODING(char, "c")
NS_SCALAR_ENCODING(signed char, "c")
NS_SCALAR_ENCODING(unsigned char, "C")
NS_SCALAR_ENCODING(short, "s")
NS_SCALAR_ENCODING(unsigned short, "S")
NS_SCALAR_ENCODING(int, "i")
NS_SCALAR_ENCODING(unsigned int, "I")
NS_SCALAR_ENCODING(long, "q")
NS_SCALAR_ENCODING(unsigned long, "Q")
NS_SCALAR_ENCODING(long long, "q")
NS_SCALAR_ENCODING(unsigned long long, "Q")
NS_SCALAR_ENCODING(float, "f")
NS_SCALAR_ENCODING(double, "d")
NS_SCALAR_ENCODING(const char *, "*")
NS_SCALAR_ENCODING(void *, "^v")
NS_SCALAR_ENCODING(QPointF, "{CGPoint=dd}")
NS_SCALAR_ENCODING(QSizeF, "{CGSize=dd}")
NS_SCALAR_ENCODING(QRectF, "{CGRect={CGPoint=dd}{CGSize=dd}}")
NS_SCALAR_ENCODING(Range, "{NSRange=QQ}")
#undef NS_SCALAR_ENCODING

template <> struct Encoding<Id> {
    static QByteArray code() { return QByteArrayLiteral("@"); }
    static Id fromArgument(const Invocation &inv, size_t i) { return inv.objectArgument(i); }
    static void toReturn(Invocation &inv, const Id &v) { inv.setReturnValue(&v); }
};
template <> struct Encoding<const Class *> {
    static QByteArray code() { return QByteArrayLiteral("#"); }
    static const Class *fromArgument(const Invocation &inv, size_t i) {
        const Id &id = inv.objectArgument(i);
        return id.isClassObject() ? id.objectClass() : nullptr;
    }
    static void toReturn(Invocation &inv, const Class *v) {
        Id id = Id::fromClass(v);
        inv.setReturnValue(&id);
    }
};
template <class V> struct PlainEncoding {
    static QByteArray code() { return QByteArrayLiteral("@"); }
    static V fromArgument(const Invocation &inv, size_t i) {
        return inv.objectArgument(i).value().template value<V>();
    }
    static void toReturn(Invocation &inv, const V &v) {
        Id id = Id::fromValue(QVariant::fromValue(v));
        inv.setReturnValue(&id);
    }
};
template <> struct Encoding<QString> : PlainEncoding<QString> {
    static QString fromArgument(const Invocation &inv, size_t i) {
        const Id &id = inv.objectArgument(i);
        return id.isString() ? id.value().toString() : QString();
    }
    static void toReturn(Invocation &inv, const QString &v) {
        Id id = v.isNull() ? Id() : Id::fromValue(v);
        inv.setReturnValue(&id);
    }
};
template <> struct Encoding<QVariantList> : PlainEncoding<QVariantList> {};
template <> struct Encoding<QVariantMap> : PlainEncoding<QVariantMap> {};
template <> struct Encoding<QByteArray> : PlainEncoding<QByteArray> {};
template <> struct Encoding<QUrl> : PlainEncoding<QUrl> {};
template <> struct Encoding<QVariant> {
    static QByteArray code() { return QByteArrayLiteral("@"); }
    static QVariant fromArgument(const Invocation &inv, size_t i) {
        return inv.objectArgument(i).toVariant();
    }
    static void toReturn(Invocation &inv, const QVariant &v) {
        Id id = Id::fromValue(v);
        inv.setReturnValue(&id);
    }
};
template <class T> struct Encoding<std::shared_ptr<T>> {
    static QByteArray code() { return QByteArrayLiteral("@"); }
    static std::shared_ptr<T> fromArgument(const Invocation &inv, size_t i) {
        return inv.objectArgument(i).template as<T>();
    }
    static void toReturn(Invocation &inv, const std::shared_ptr<T> &v) {
        Id id = Id::fromObject(v);
        inv.setReturnValue(&id);
    }
};
// C functions take objects by the address of their handle.
template <> struct Encoding<const Id *> {
    static QByteArray code() { return QByteArrayLiteral("@"); }
};
template <class T> struct Encoding<const T &> : Encoding<T> {};
template <class T> struct Encoding<const T> : Encoding<T> {};

template <class R, class... A> struct FunctionTraits<R (*)(A...)> {
    using Return = R;
    using Args = std::tuple<std::decay_t<A>...>;
    static constexpr size_t arity = sizeof...(A);
};
template <class R, class... A> struct FunctionTraits<R(A...)> : FunctionTraits<R (*)(A...)> {};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (*)(A...)> {};
template <class C, class R, class... A>
struct FunctionTraits<R (C::*)(A...)> : FunctionTraits<R (*)(A...)> {};
template <class F> struct CallableTraits : FunctionTraits<decltype(&F::operator())> {};
template <class R, class... A> struct CallableTraits<R (*)(A...)> : FunctionTraits<R (*)(A...)> {};

template <class R> QByteArray returnCode() {
    if constexpr (std::is_void_v<R>)
        return QByteArrayLiteral("v");
    else
        return Encoding<std::decay_t<R>>::code();
}

template <class Tuple, size_t... I> QByteArray argumentCodes(std::index_sequence<I...>) {
    QByteArray codes;
    ((codes += Encoding<std::tuple_element_t<I, Tuple>>::code()), ...);
    return codes;
}

// The receiver of an instance method, from the invocation's target.
template <class T> struct Receiver {
    static T get(const Invocation &inv) { return inv.target().value().template value<T>(); }
};
template <> struct Receiver<Id> {
    static Id get(const Invocation &inv) { return inv.target(); }
};
template <class T> struct Receiver<std::shared_ptr<T>> {
    static std::shared_ptr<T> get(const Invocation &inv) { return inv.target().template as<T>(); }
};

template <class R, class F, class Tuple, size_t... I>
void callWith(Invocation &inv, F &f, size_t first, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        f(Encoding<std::tuple_element_t<I, Tuple>>::fromArgument(inv, first + I)...);
    } else {
        Encoding<std::decay_t<R>>::toReturn(
            inv, f(Encoding<std::tuple_element_t<I, Tuple>>::fromArgument(inv, first + I)...));
    }
}

template <class R, class F, class Self, class Tuple, size_t... I>
void callWithReceiver(Invocation &inv, F &f, std::index_sequence<I...>) {
    Self self = Receiver<Self>::get(inv);
    if constexpr (std::is_void_v<R>) {
        f(self, Encoding<std::tuple_element_t<I + 1, Tuple>>::fromArgument(inv, 2 + I)...);
    } else {
        Encoding<std::decay_t<R>>::toReturn(
            inv, f(self, Encoding<std::tuple_element_t<I + 1, Tuple>>::fromArgument(inv, 2 + I)...));
    }
}

} // namespace detail

template <class T> Id Id::fromObject(std::shared_ptr<T> object) {
    if (!object) return {};
    const Class *cls = ObjectRuntime::shared().classForType(std::type_index(typeid(T)));
    if (!cls) return {};
    return fromObject(std::static_pointer_cast<void>(std::move(object)), std::type_index(typeid(T)), cls);
}

template <class F> Class &Class::method(const char *selector, F function) {
    using Traits = detail::CallableTraits<F>;
    using Args = typename Traits::Args;
    static_assert(Traits::arity >= 1, "an instance method takes its receiver first");
    using Self = std::tuple_element_t<0, Args>;
    constexpr size_t count = Traits::arity - 1;
    QByteArray types = detail::returnCode<typename Traits::Return>() + "@:";
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((types += detail::Encoding<std::tuple_element_t<I + 1, Args>>::code()), ...);
    }
    (std::make_index_sequence<count>());
    return addInstanceMethod(selector, types, [function](Invocation &inv) mutable {
        detail::callWithReceiver<typename Traits::Return, F, Self, Args>(inv, function,
                                                                         std::make_index_sequence<count>());
    });
}

template <class F> Class &Class::classMethod(const char *selector, F function) {
    using Traits = detail::CallableTraits<F>;
    using Args = typename Traits::Args;
    QByteArray types = detail::returnCode<typename Traits::Return>() +
                       "@:" + detail::argumentCodes<Args>(std::make_index_sequence<Traits::arity>());
    return addClassMethod(selector, types, [function](Invocation &inv) mutable {
        detail::callWith<typename Traits::Return, F, Args>(inv, function, 2,
                                                           std::make_index_sequence<Traits::arity>());
    });
}

template <class T> Class &ObjectRuntime::registerClass(const QString &name, const QString &superclassName) {
    std::unique_lock guard(lock_);
    return registerClassLocked(name, superclassName, std::type_index(typeid(T)));
}

template <auto F> void ObjectRuntime::registerFunction(const QByteArray &name) {
    using Traits = detail::FunctionTraits<decltype(F)>;
    QByteArray types =
        detail::returnCode<typename Traits::Return>() +
        detail::argumentCodes<typename Traits::Args>(std::make_index_sequence<Traits::arity>());
    registerFunction(name, reinterpret_cast<void *>(F), types);
}

} // namespace ns

Q_DECLARE_METATYPE(ns::Id)
