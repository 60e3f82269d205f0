// The class table of the script bridge, the type-encoding reader and the invocation. Structures are
// laid out as the C compiler lays them out (every field at its alignment, the size rounded up to the
// structure's alignment), so that a structure's bytes mean the same to libffi, to a registered C
// function and to the bridge.

#include "ns/ObjectRuntime.h"

#include "ns/BlockObject.h"

#include <QJsonDocument>
#include <QLocale>

namespace ns {

namespace {

// These letters may stand before a type, as in "r^i". They change neither its size nor its end, so
// the readers step over them before looking at the type itself.
bool isQualifier(char c) {
    return c == 'r' || c == 'n' || c == 'N' || c == 'o' || c == 'O' || c == 'R' || c == 'V' || c == 'A';
}

// Reads the number behind a type, which is its offset in the argument frame and may be negative,
// hence the minus sign. For a bit-field the same loop reads the width.
const char *skipDigits(const char *p) {
    while (*p == '-' || (*p >= '0' && *p <= '9'))
        ++p;
    return p;
}

// The end of the type that starts at p (qualifiers already skipped), or nullptr when it is incomplete.
const char *typeEnd(const char *p) {
    switch (*p) {
    case 0:
        return nullptr;
    case '^': {
        // A '^' with nothing after it counts as a complete pointer. One followed only by
        // qualifiers does not, because the recursive call meets the end of the string and answers
        // nullptr.
        if (p[1] == 0) return p + 1;
        const char *q = p + 1;
        while (isQualifier(*q))
            ++q;
        return typeEnd(q);
    }
    case '@':
        // A '?' or a quoted class name directly after the '@' belongs to the type. In
        // @"NSString"16 the type ends behind the closing quote and the 16 is left for skipDigits.
        if (p[1] == '?') return p + 2;
        if (p[1] == '"') {
            const char *q = std::strchr(p + 2, '"');
            return q ? q + 1 : nullptr;
        }
        return p + 1;
    case '{':
    case '(':
    case '[': {
        const char open = *p;
        const char close = open == '{' ? '}' : open == '(' ? ')' : ']';
        int depth = 0;
        // Only brackets of the opening kind are counted, and quoted names are jumped over so that
        // a bracket inside one cannot upset the count. "{A={B=i}d}" goes to depth 1, then 2, back
        // to 1, and reaches 0 at the last brace.
        for (const char *q = p; *q; ++q) {
            if (*q == '"') {
                q = std::strchr(q + 1, '"');
                if (!q) return nullptr;
                continue;
            }
            if (*q == open)
                ++depth;
            else if (*q == close && --depth == 0)
                return q + 1;
        }
        return nullptr;
    }
    case 'b':
        return skipDigits(p + 1);
    default:
        return p + 1;
    }
}

// Sizes follow from the letter and not from the platform's own types: 'l' takes 8 bytes just as
// 'q' does. A letter without an entry, such as 'v', answers false and leaves the size untouched.
bool scalarSize(char c, size_t *size) {
    switch (c) {
    case 'c':
    case 'C':
    case 'B':
        *size = 1;
        return true;
    case 's':
    case 'S':
        *size = 2;
        return true;
    case 'i':
    case 'I':
    case 'f':
        *size = 4;
        return true;
    case 'l':
    case 'L':
    case 'q':
    case 'Q':
    case 'd':
    case '@':
    case '#':
    case ':':
    case '*':
    case '^':
    case '?':
        *size = 8;
        return true;
    default:
        return false;
    }
}

// Finds the size and alignment of the one type between p and end, calling itself for fields and
// elements. The end must be the one typeEnd gives, since end - 1 is taken to be the closing
// bracket. The outputs are written only on success.
bool layout(const char *p, const char *end, size_t *size, size_t *alignment) {
    while (p < end && isQualifier(*p))
        ++p;
    if (p >= end) return false;
    if (*p == '{' || *p == '(') {
        const bool isUnion = *p == '(';
        const char *q = p + 1;
        while (q < end && *q != '=' && *q != '}' && *q != ')')
            ++q;
        if (q >= end) return false;
        // A structure named without its fields, as in "{S}", succeeds with size 0. A pointer to it
        // is not affected, because '^' gets its size without a look at what it points to.
        if (*q != '=') { // an opaque structure
            *size = 0;
            *alignment = 1;
            return true;
        }
        ++q;
        size_t offset = 0, maxAlign = 1, maxSize = 0;
        while (q < end - 1) {
            if (*q == '"') { // a field name
                const char *close = std::strchr(q + 1, '"');
                if (!close || close >= end) return false;
                q = close + 1;
                continue;
            }
            const char *fieldEnd = typeEnd(q);
            if (!fieldEnd || fieldEnd > end - 1) return false;
            size_t fieldSize = 0, fieldAlign = 1;
            if (!layout(q, fieldEnd, &fieldSize, &fieldAlign)) return false;
            if (isUnion) {
                maxSize = std::max(maxSize, fieldSize);
            } else {
                // The offset is rounded up to the field's alignment before the field's size is
                // added. In "{S=cdc}" the first c ends at 1, d moves to 8 and ends at 16, and the
                // last c ends at 17. Alignments are at least 1, so the division is never by zero.
                offset = (offset + fieldAlign - 1) / fieldAlign * fieldAlign + fieldSize;
            }
            maxAlign = std::max(maxAlign, fieldAlign);
            q = skipDigits(fieldEnd);
        }
        // The end is padded to the strictest field alignment: the 17 bytes of "{S=cdc}" become 24.
        // This keeps neighbouring elements aligned, which lets the array branch simply multiply
        // the element size by the count.
        const size_t raw = isUnion ? maxSize : offset;
        *size = (raw + maxAlign - 1) / maxAlign * maxAlign;
        *alignment = maxAlign;
        return true;
    }
    if (*p == '[') {
        const char *q = p + 1;
        size_t count = 0;
        // Reads the element count and leaves q at the element type: "[3s]" gives 3 elements of 2
        // bytes, so 6 bytes with alignment 2.
        while (*q >= '0' && *q <= '9')
            count = count * 10 + size_t(*q++ - '0');
        size_t elementSize = 0, elementAlign = 1;
        if (!layout(q, end - 1, &elementSize, &elementAlign)) return false;
        *size = count * elementSize;
        *alignment = elementAlign;
        return true;
    }
    // A scalar's alignment equals its size. Bit-fields have no entry in scalarSize, so the layout
    // of a structure that holds one fails as a whole.
    size_t s = 0;
    if (!scalarSize(*p, &s)) return false;
    *size = s;
    *alignment = s;
    return true;
}

// The marker for a class with no C++ type behind it. registerClassLocked never enters it in
// byType_, so the many classes that share it do not displace each other there.
std::type_index voidType() {
    return std::type_index(typeid(void));
}

} // namespace

// The length covers the qualifiers, the type and the offset digits, so adding it leads to the next
// type: "v24@0:8" gives 3, then 2, then 2. The answer 0 means an incomplete type, and a loop over
// types must stop on it because it would not advance.
size_t typeEncodingLength(const char *types) {
    const char *p = types;
    while (isQualifier(*p))
        ++p;
    const char *end = typeEnd(p);
    if (!end) return 0;
    return size_t(skipDigits(end) - types);
}

bool typeEncodingSizeAndAlignment(const QByteArray &type, size_t *size, size_t *alignment) {
    const char *p = type.constData();
    while (isQualifier(*p))
        ++p;
    const char *end = typeEnd(p);
    // The text must hold exactly one type, with an optional offset. "ii" is refused because its
    // first type ends after one character while the array has two.
    if (!end || skipDigits(end) != type.constData() + type.size()) return false;
    size_t s = 0, a = 1;
    if (!layout(p, end, &s, &a)) return false;
    if (size) *size = s;
    if (alignment) *alignment = a;
    return true;
}

// ---- Id ----

Id Id::fromValue(const QVariant &value) {
    if (!value.isValid()) return {};
    // An Id that toVariant wrapped comes back as itself and not as a value inside another value.
    if (value.metaType() == QMetaType::fromType<Id>()) return value.value<Id>();
    Id id;
    const char *className = nullptr;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        className = "NSString";
        break;
    case QMetaType::Bool:
        // A boolean shares the code 'c' with a char, but the stored variant stays a Bool, which
        // numberText relies on to print 1 or 0.
        id.numberType_ = 'c';
        className = "NSNumber";
        break;
    case QMetaType::Char:
    case QMetaType::SChar:
        id.numberType_ = 'c';
        className = "NSNumber";
        break;
    case QMetaType::UChar:
        id.numberType_ = 'C';
        className = "NSNumber";
        break;
    case QMetaType::Short:
        id.numberType_ = 's';
        className = "NSNumber";
        break;
    case QMetaType::UShort:
        id.numberType_ = 'S';
        className = "NSNumber";
        break;
    case QMetaType::Int:
        id.numberType_ = 'i';
        className = "NSNumber";
        break;
    case QMetaType::UInt:
        id.numberType_ = 'I';
        className = "NSNumber";
        break;
    case QMetaType::Long:
    case QMetaType::LongLong:
        id.numberType_ = 'q';
        className = "NSNumber";
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        id.numberType_ = 'Q';
        className = "NSNumber";
        break;
    case QMetaType::Float:
        id.numberType_ = 'f';
        className = "NSNumber";
        break;
    case QMetaType::Double:
        id.numberType_ = 'd';
        className = "NSNumber";
        break;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        className = "NSArray";
        break;
    case QMetaType::QVariantMap:
        className = "NSDictionary";
        break;
    case QMetaType::QByteArray:
        className = "NSData";
        break;
    case QMetaType::Nullptr:
        className = "NSNull";
        break;
    case QMetaType::QUrl:
        className = "NSURL";
        break;
    case QMetaType::QDateTime:
        className = "NSDate";
        break;
    default:
        // A type with no class here gives the same empty Id as an invalid variant, so callers
        // cannot tell the two apart.
        return {};
    }
    // The plain value classes are made once with the table and never replaced.
    static const auto plainClass = [](const char *name) {
        return ObjectRuntime::shared().classNamed(QString::fromLatin1(name));
    };
    // Looked up on the first conversion and then kept, so later ones do not take the class table's
    // lock. The ObjectRuntime constructor registers all eight names, so the pointers are not null.
    // That constructor must not convert values itself, as shared() would then be entered again
    // during its own initialisation.
    static const Class *const string = plainClass("NSString"), *const number = plainClass("NSNumber"),
                              *const array = plainClass("NSArray"),
                              *const dictionary = plainClass("NSDictionary"),
                              *const data = plainClass("NSData"), *const null = plainClass("NSNull"),
                              *const url = plainClass("NSURL"), *const date = plainClass("NSDate");
    const std::pair<const char *, const Class *> known[] = {
        {"NSString", string}, {"NSNumber", number}, {"NSArray", array}, {"NSDictionary", dictionary},
        {"NSData", data},     {"NSNull", null},     {"NSURL", url},     {"NSDate", date}};
    for (const auto &[name, cls] : known)
        if (std::strcmp(name, className) == 0) id.cls_ = cls;
    // A string list is stored as a variant list because isArray and plainDescription recognise
    // only that type.
    id.value_ = value.metaType().id() == QMetaType::QStringList ? QVariant(value.toList()) : value;
    return id;
}

// Builds the number through fromValue and then sets the requested type code. The value must fit
// the chosen type, since C++ leaves the conversion of a double outside the range undefined. An
// unknown code falls back to double.
Id Id::number(double value, char typeCode) {
    QVariant v;
    switch (typeCode) {
    case 'B':
        v = QVariant(value != 0);
        break;
    case 'c':
    case 'C':
    case 's':
    case 'S':
    case 'i':
        v = QVariant(int(value));
        break;
    case 'I':
        v = QVariant(uint(value));
        break;
    case 'l':
    case 'q':
        v = QVariant(qint64(value));
        break;
    case 'L':
    case 'Q':
        v = QVariant(quint64(value));
        break;
    case 'f':
        v = QVariant(float(value));
        break;
    default:
        v = QVariant(value);
        typeCode = 'd';
        break;
    }
    Id id = fromValue(v);
    // fromValue derives the code from the stored type, which is wider for small integers:
    // number(5, 's') stores an int and would be marked 'i'. The code asked for is put back here,
    // with 'B' written as 'c' to match fromValue.
    id.numberType_ = typeCode == 'B' ? 'c' : typeCode;
    return id;
}

Id Id::null() {
    // A nullptr variant becomes an object of class NSNull, whereas an invalid variant would give
    // an empty Id.
    return fromValue(QVariant::fromValue(nullptr));
}

Id Id::fromObject(std::shared_ptr<void> object, std::type_index type, const Class *cls) {
    Id id;
    // Without an object or a class the result is the empty Id. WeakId::lock depends on this to
    // answer empty once its object is gone.
    if (!object || !cls) return id;
    id.cls_ = cls;
    id.object_ = std::move(object);
    id.type_ = type;
    return id;
}

Id Id::fromClass(const Class *cls) {
    Id id;
    id.cls_ = cls;
    id.isClass_ = cls != nullptr;
    return id;
}

bool Id::isString() const {
    return isPlainValue() && value_.metaType().id() == QMetaType::QString;
}
bool Id::isArray() const {
    return isPlainValue() && value_.metaType().id() == QMetaType::QVariantList;
}
bool Id::isDictionary() const {
    return isPlainValue() && value_.metaType().id() == QMetaType::QVariantMap;
}
bool Id::isData() const {
    return isPlainValue() && value_.metaType().id() == QMetaType::QByteArray;
}
bool Id::isNull() const {
    return isPlainValue() && value_.metaType().id() == QMetaType::Nullptr;
}

const void *Id::identity() const {
    if (object_) return object_.get();
    if (isClass_) return cls_;
    // For a plain value this is the address of the variant's data, so two equal values need not
    // have the same identity.
    return value_.constData();
}

QVariant Id::toVariant() const {
    if (isNil()) return {};
    if (isPlainValue()) return value_;
    // Objects and classes have no plain variant form, so the whole Id is wrapped; fromValue
    // unwraps it again.
    return QVariant::fromValue(*this);
}

bool Id::operator==(const Id &other) const {
    // Objects are equal only when they are the same instance, classes when they are the same
    // class, and plain values when their variants are equal. The number type is not compared, so
    // number(5, 's') equals number(5, 'i').
    if (cls_ != other.cls_ || isClass_ != other.isClass_) return false;
    if (object_ || other.object_) return object_ == other.object_;
    return isClass_ || value_ == other.value_;
}

WeakId::WeakId(const Id &id) {
    // Only an object is held weakly. Plain values and classes are copied whole, so for them lock()
    // keeps answering and expired() stays false.
    if (id.object_) {
        object_ = id.object_;
        type_ = id.type_;
        cls_ = id.cls_;
        isObject_ = true;
    } else {
        plain_ = id;
    }
}

Id WeakId::lock() const {
    if (!isObject_) return plain_;
    return Id::fromObject(object_.lock(), type_, cls_);
}

bool WeakId::expired() const {
    return isObject_ && object_.expired();
}

// ---- MethodSignature ----

std::optional<MethodSignature> MethodSignature::signatureWithObjCTypes(const QByteArray &types) {
    MethodSignature signature;
    signature.types_ = types;
    const char *p = types.constData();
    bool first = true;
    // The first type is the return type and the rest are arguments. "v24@0:8@16" gives the return
    // type v, then argument 0 (the target), argument 1 (the selector) and argument 2, the first
    // one written in a call.
    while (*p) {
        const size_t length = typeEncodingLength(p);
        if (length == 0) return std::nullopt;
        // The type without its qualifiers and trailing offset.
        const char *start = p;
        while (isQualifier(*start) && start < p + length)
            ++start;
        // This cannot be null here: typeEncodingLength has already found the end of the same type.
        const char *end = typeEnd(start);
        QByteArray type(start, int(end - start));
        size_t size = 0;
        // The result is ignored on purpose of the default: a type with no layout, such as the
        // return type 'v', keeps the size 0.
        typeEncodingSizeAndAlignment(type, &size, nullptr);
        if (first) {
            signature.returnType_ = type;
            signature.returnLength_ = size;
        } else {
            signature.arguments_.push_back(type);
            signature.argumentSizes_.push_back(size);
        }
        first = false;
        p += length;
    }
    if (first) return std::nullopt;
    return signature;
}

// ---- Invocation ----

Invocation::Invocation(MethodSignature signature) : ownSignature_(std::move(signature)) {
    // signature_ points at this object's own copy, so the pointer is good only while that copy
    // stays where it is.
    signature_ = &*ownSignature_;
    allocate();
}

// signature_ points into the method, and method_ keeps the method alive. The address has to be
// taken before the pointer is moved from, and as members are initialised in declaration order,
// signature_ must be declared ahead of method_.
Invocation::Invocation(std::shared_ptr<const Method> method)
    : signature_(&method->signature), method_(std::move(method)) {
    allocate();
}

void Invocation::allocate() {
    const size_t count = signature_->numberOfArguments();
    bytes_.resize(count);
    objects_.resize(count);
    for (size_t i = 0; i < count; ++i)
        bytes_[i].assign(std::max<size_t>(signature_->argumentSizeAtIndex(i), 8), 0);
    returnBytes_.assign(std::max<size_t>(signature_->methodReturnLength(), 8), 0);
}

bool Invocation::isObjectType(const QByteArray &type) {
    return type.startsWith('@') || type == "#";
}

// For index 0 and for object types the bytes must be an Id, not a raw object pointer; otherwise as
// many bytes are read as the signature gives the argument. Index 0 sets the target that invoke()
// searches for the method. An index past the signature is ignored.
void Invocation::setArgument(const void *bytes, size_t index) {
    if (index >= bytes_.size()) return;
    if (index == 0) {
        target_ = *static_cast<const Id *>(bytes);
        return;
    }
    if (isObjectType(signature_->argumentTypeAtIndex(index))) {
        objects_[index] = *static_cast<const Id *>(bytes);
        return;
    }
    std::memcpy(bytes_[index].data(), bytes, signature_->argumentSizeAtIndex(index));
}

void Invocation::getArgument(void *out, size_t index) const {
    if (index >= bytes_.size()) return;
    if (isObjectType(signature_->argumentTypeAtIndex(index))) {
        *static_cast<Id *>(out) = objects_[index];
        return;
    }
    std::memcpy(out, bytes_[index].data(), signature_->argumentSizeAtIndex(index));
}

const Id &Invocation::objectArgument(size_t index) const {
    static const Id nil;
    return index < objects_.size() ? objects_[index] : nil;
}

const void *Invocation::argumentBytes(size_t index) const {
    return index < bytes_.size() ? bytes_[index].data() : nullptr;
}

// As with arguments, an object result is passed as an Id and kept apart from the raw bytes. The
// caller must supply as many bytes as the return type has.
void Invocation::setReturnValue(const void *bytes) {
    if (isObjectType(signature_->methodReturnType())) {
        returnObject_ = *static_cast<const Id *>(bytes);
        return;
    }
    std::memcpy(returnBytes_.data(), bytes, signature_->methodReturnLength());
}

void Invocation::getReturnValue(void *out) const {
    if (isObjectType(signature_->methodReturnType())) {
        *static_cast<Id *>(out) = returnObject_;
        return;
    }
    std::memcpy(out, returnBytes_.data(), signature_->methodReturnLength());
}

bool Invocation::invoke(Error *error) {
    const Class *cls = target_.objectClass();
    // A method given at construction is used as it is, without a lookup on the target. Otherwise
    // the target's class is searched, for class methods when the target is itself a class. An
    // empty target has no class, finds no method and ends in the error below.
    std::shared_ptr<const Method> method = method_;
    if (!method && cls)
        method = target_.isClassObject() ? cls->classMethod(selector_) : cls->instanceMethod(selector_);
    if (!method) {
        return fail(error,
                    Error(QStringLiteral("NSInvalidArgumentException"), 1,
                          QStringLiteral("unrecognized selector %1 sent to %2")
                              .arg(QString::fromLatin1(selector_), ObjectRuntime::description(target_))));
    }
    method->invoke(*this);
    // True means that a method was found and run; it says nothing about what the method returned.
    return true;
}

// ---- Class ----

Class::Class(QString name, const Class *superclass, std::type_index type)
    : name_(std::move(name)), superclass_(superclass), type_(type) {}

bool Class::isSubclassOfClass(const Class *other) const {
    for (const Class *c = this; c; c = c->superclass_)
        if (c == other) return true;
    return false;
}

// The search goes from the class up to its root, so a subclass's method hides an inherited one.
// Each class is locked only while its own table is read. The shared pointer keeps the method
// usable even if another thread replaces it in the table meanwhile.
std::shared_ptr<const Method> Class::instanceMethod(const QByteArray &selector) const {
    for (const Class *c = this; c; c = c->superclass_) {
        std::shared_lock guard(c->lock_);
        auto it = c->instanceMethods_.find(selector);
        if (it != c->instanceMethods_.end()) return it->second;
    }
    return nullptr;
}

std::shared_ptr<const Method> Class::classMethod(const QByteArray &selector) const {
    for (const Class *c = this; c; c = c->superclass_) {
        std::shared_lock guard(c->lock_);
        auto it = c->classMethods_.find(selector);
        if (it != c->classMethods_.end()) return it->second;
    }
    return nullptr;
}

// Lists the selectors of this class alone, while instanceMethod() also finds inherited ones.
QList<QByteArray> Class::instanceSelectors() const {
    std::shared_lock guard(lock_);
    QList<QByteArray> list;
    for (const auto &entry : instanceMethods_)
        list.append(entry.first);
    return list;
}

QList<QByteArray> Class::classSelectors() const {
    std::shared_lock guard(lock_);
    QList<QByteArray> list;
    for (const auto &entry : classMethods_)
        list.append(entry.first);
    return list;
}

// Returns a copy, so the property's functions run without the class lock and may themselves add
// methods or properties.
std::optional<Property> Class::property(const QString &key) const {
    for (const Class *c = this; c; c = c->superclass_) {
        std::shared_lock guard(c->lock_);
        auto it = c->properties_.find(key);
        if (it != c->properties_.end()) return it->second;
    }
    return std::nullopt;
}

// The types must be a complete encoding that starts with the return type, since the parsed
// signature is used directly. Parsing happens before the lock is taken. Adding a selector again
// replaces its method, while an invocation that already holds the old one finishes with it.
Class &Class::addInstanceMethod(const QByteArray &selector, const QByteArray &types, Invoker invoker) {
    auto signature = MethodSignature::signatureWithObjCTypes(types);
    Q_ASSERT(signature);
    auto method = std::make_shared<Method>(Method{selector, *signature, std::move(invoker)});
    std::unique_lock guard(lock_);
    instanceMethods_[selector] = std::move(method);
    return *this;
}

Class &Class::addClassMethod(const QByteArray &selector, const QByteArray &types, Invoker invoker) {
    auto signature = MethodSignature::signatureWithObjCTypes(types);
    Q_ASSERT(signature);
    auto method = std::make_shared<Method>(Method{selector, *signature, std::move(invoker)});
    std::unique_lock guard(lock_);
    classMethods_[selector] = std::move(method);
    return *this;
}

Class &Class::addProperty(const QString &key, Property property) {
    std::unique_lock guard(lock_);
    properties_[key] = std::move(property);
    return *this;
}

// ---- ObjectRuntime ----

ObjectRuntime &ObjectRuntime::shared() {
    static ObjectRuntime runtime;
    return runtime;
}

ObjectRuntime::ObjectRuntime() {
    // NSObject has to come first, because the classes after it name it as their superclass. No
    // lock is taken: the static in shared() is not handed to other threads until this constructor
    // has finished.
    registerClassLocked(QStringLiteral("NSObject"), QString(), voidType());
    for (const char *name :
         {"NSString", "NSNumber", "NSArray", "NSDictionary", "NSData", "NSNull", "NSURL", "NSDate"})
        registerClassLocked(QString::fromLatin1(name), QStringLiteral("NSObject"), voidType());
    registerClassLocked(QStringLiteral("NSBlock"), QStringLiteral("NSObject"),
                        std::type_index(typeid(BlockObject)));
}

Class &ObjectRuntime::registerClass(const QString &name, const QString &superclassName) {
    std::unique_lock guard(lock_);
    return registerClassLocked(name, superclassName, voidType());
}

// The caller holds lock_ for writing, except in the constructor. Classes live behind unique
// pointers, so references and pointers handed out stay valid when the table grows.
Class &ObjectRuntime::registerClassLocked(const QString &name, const QString &superclassName,
                                          std::type_index type) {
    auto it = classes_.find(name);
    // A name already known returns the existing class and ignores the superclass passed now. A C++
    // type is linked to it only if that type has no class yet.
    if (it != classes_.end()) {
        if (type != voidType() && !byType_.count(type)) byType_[type] = it->second.get();
        return *it->second;
    }
    const Class *superclass = nullptr;
    if (!superclassName.isEmpty()) {
        auto s = classes_.find(superclassName);
        // A superclass must be registered before its subclasses. In builds without assertions an
        // unknown one leaves the class as a root, with nothing inherited.
        Q_ASSERT_X(s != classes_.end(), "ObjectRuntime::registerClass", "superclass not registered");
        if (s != classes_.end()) superclass = s->second.get();
    }
    auto cls = std::make_unique<Class>(name, superclass, type);
    Class *raw = cls.get();
    classes_[name] = std::move(cls);
    if (type != voidType()) byType_[type] = raw;
    return *raw;
}

const Class *ObjectRuntime::classNamed(const QString &name) const {
    std::shared_lock guard(lock_);
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
}

const Class *ObjectRuntime::classForType(std::type_index type) const {
    std::shared_lock guard(lock_);
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

QStringList ObjectRuntime::classNames() const {
    std::shared_lock guard(lock_);
    QStringList names;
    for (const auto &entry : classes_)
        names.append(entry.first);
    return names;
}

void ObjectRuntime::registerFunction(const QByteArray &name, void *address, const QByteArray &types) {
    std::unique_lock guard(lock_);
    functions_[name] = Symbol{name, address, types};
}

void ObjectRuntime::registerConstant(const QByteArray &name, const void *address, const QByteArray &type) {
    std::unique_lock guard(lock_);
    // The const is cast away because functions and constants share the Symbol structure, which has
    // a single address field.
    constants_[name] = Symbol{name, const_cast<void *>(address), type};
}

std::optional<ObjectRuntime::Symbol> ObjectRuntime::functionNamed(const QByteArray &name) const {
    std::shared_lock guard(lock_);
    auto it = functions_.find(name);
    if (it == functions_.end()) return std::nullopt;
    // The symbol is copied out, so it stays valid after the lock is released and even if the name
    // is registered again.
    return it->second;
}

std::optional<ObjectRuntime::Symbol> ObjectRuntime::constantNamed(const QByteArray &name) const {
    std::shared_lock guard(lock_);
    auto it = constants_.find(name);
    if (it == constants_.end()) return std::nullopt;
    return it->second;
}

bool ObjectRuntime::respondsToSelector(const Id &object, const QByteArray &selector) {
    const Class *cls = object.objectClass();
    if (!cls) return false;
    return object.isClassObject() ? cls->respondsToSelector(selector)
                                  : cls->instancesRespondToSelector(selector);
}

bool ObjectRuntime::isKindOfClass(const Id &object, const Class *cls) {
    // A class object is not an instance of anything here, so it answers false even for its own
    // class.
    if (object.isNil() || object.isClassObject() || !cls) return false;
    return object.objectClass()->isSubclassOfClass(cls);
}

std::shared_ptr<const Method> ObjectRuntime::methodForSelector(const Id &object, const QByteArray &selector) {
    const Class *cls = object.objectClass();
    if (!cls) return nullptr;
    return object.isClassObject() ? cls->classMethod(selector) : cls->instanceMethod(selector);
}

std::optional<MethodSignature> ObjectRuntime::methodSignatureForSelector(const Id &object,
                                                                         const QByteArray &selector) {
    const Class *cls = object.objectClass();
    if (!cls) return std::nullopt;
    auto method = object.isClassObject() ? cls->classMethod(selector) : cls->instanceMethod(selector);
    if (!method) return std::nullopt;
    return method->signature;
}

bool ObjectRuntime::valueForKey(const Id &object, const QString &key, Id *value, Error *error) {
    // A dictionary accepts any key: a missing one succeeds with an empty Id. For other objects an
    // unknown key is an error, while a known property without a getter succeeds with an empty Id.
    // On an error the value is left untouched.
    if (object.isDictionary()) {
        const QVariantMap map = object.value().toMap();
        *value = map.contains(key) ? Id::fromValue(map.value(key)) : Id();
        return true;
    }
    if (object && !object.isClassObject()) {
        if (auto property = object.objectClass()->property(key)) {
            *value = property->get ? property->get(object) : Id();
            return true;
        }
    }
    return fail(
        error,
        Error(QStringLiteral("NSUnknownKeyException"), 1,
              QStringLiteral("this class is not key value coding-compliant for the key %1.").arg(key)));
}

bool ObjectRuntime::validateValueForKey(const Id &object, const Id &value, const QString &key, Error *error) {
    // Plain values are turned away here although valueForKey reads them, so setting a key on a
    // dictionary reports the unknown-key error. The codes tell the cases apart: 1 for an unknown
    // key, 2 for a read-only one, 3 for a refused value.
    if (object && !object.isClassObject() && !object.isPlainValue()) {
        if (auto property = object.objectClass()->property(key)) {
            if (!property->set)
                return fail(error, Error(QStringLiteral("NSUnknownKeyException"), 2,
                                         QStringLiteral("the key %1 is read-only.").arg(key)));
            if (property->validate && !property->validate(value))
                return fail(error, Error(QStringLiteral("NSValidationErrorDomain"), 3,
                                         QStringLiteral("the value for the key %1 is not valid.").arg(key)));
            return true;
        }
    }
    return fail(
        error,
        Error(QStringLiteral("NSUnknownKeyException"), 1,
              QStringLiteral("this class is not key value coding-compliant for the key %1.").arg(key)));
}

bool ObjectRuntime::setValueForKey(const Id &object, const Id &value, const QString &key, Error *error) {
    if (!validateValueForKey(object, value, key, error)) return false;
    // Validation has just shown that the property exists and has a setter, which is why neither is
    // tested again.
    object.objectClass()->property(key)->set(object, value);
    return true;
}

bool ObjectRuntime::respondsToKeyedSubscript(const Id &object) {
    return object.isDictionary() || respondsToSelector(object, "objectForKeyedSubscript:");
}

Id ObjectRuntime::objectForKeyedSubscript(const Id &object, const QString &key) {
    // A missing key yields an invalid variant, which fromValue turns into an empty Id.
    if (object.isDictionary()) return Id::fromValue(object.value().toMap().value(key));
    if (respondsToSelector(object, "objectForKeyedSubscript:"))
        return send(object, "objectForKeyedSubscript:", {Id::fromValue(key)});
    return {};
}

bool ObjectRuntime::respondsToIndexedSubscript(const Id &object) {
    return object.isArray() || respondsToSelector(object, "objectAtIndexedSubscript:");
}

Id ObjectRuntime::objectAtIndexedSubscript(const Id &object, qint64 index) {
    if (object.isArray()) {
        const QVariantList list = object.value().toList();
        if (index < 0 || index >= list.size()) return {};
        return Id::fromValue(list.at(index));
    }
    if (respondsToSelector(object, "objectAtIndexedSubscript:")) {
        auto signature = methodSignatureForSelector(object, "objectAtIndexedSubscript:");
        // Three arguments are the target, the selector and the index. The call is built by hand
        // because send() passes only Ids, while the index goes in as raw bytes. The method must
        // declare it as an integer of at most 8 bytes, the size of the variable copied from.
        if (!signature || signature->numberOfArguments() != 3) return {};
        Invocation invocation(*signature);
        invocation.setTarget(object);
        invocation.setSelector("objectAtIndexedSubscript:");
        invocation.setArgument(&index, 2);
        invocation.invoke();
        return invocation.objectReturnValue();
    }
    return {};
}

namespace {
QString plainDescription(const QVariant &value, int depth);

QString numberText(const QVariant &value) {
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Seventeen significant digits are enough to read the same double back, so 0.1 prints as
    // 0.10000000000000001. The C locale keeps the decimal point whatever the user's language.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return QLocale::c().toString(value.toDouble(), 'g', 17);
    return value.toString();
}

// Each level indents by 4 spaces. For a list inside a list, the inner call has depth 1, so its
// items start at column 8 and its closing bracket at column 4, below the start of the inner list.
// The caller writes the indent of the first line.
QString plainDescription(const QVariant &value, int depth) {
    const QString indent(depth * 4, QLatin1Char(' '));
    // Tested before the switch because Id gets its type id at run time, which cannot be a case
    // label. An element held as an Id is described from depth 0 again.
    if (value.metaType() == QMetaType::fromType<Id>()) return ObjectRuntime::description(value.value<Id>());
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items.append(indent + QStringLiteral("    ") + plainDescription(item, depth + 1));
        return QStringLiteral("(\n") + items.join(QStringLiteral(",\n")) + QStringLiteral("\n") + indent +
               QStringLiteral(")");
    }
    case QMetaType::QVariantMap: {
        QStringList items;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            items.append(indent + QStringLiteral("    ") + it.key() + QStringLiteral(" = ") +
                         plainDescription(it.value(), depth + 1) + QStringLiteral(";"));
        return QStringLiteral("{\n") + items.join(QStringLiteral("\n")) + QStringLiteral("\n") + indent +
               QStringLiteral("}");
    }
    case QMetaType::QByteArray:
        // The length is that of all the data, but only the first 32 bytes are shown: 40 bytes
        // print as length 40 with 64 hex digits.
        return QStringLiteral("{length = %1, bytes = 0x%2}")
            .arg(value.toByteArray().size())
            .arg(QString::fromLatin1(value.toByteArray().left(32).toHex()));
    case QMetaType::Nullptr:
        return QStringLiteral("<null>");
    case QMetaType::QUrl:
        return value.toUrl().toString();
    case QMetaType::QDateTime:
        // The "+0000" is fixed text, so the time must be converted to UTC first: 14:30 at two
        // hours ahead prints as 12:30.
        return value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    default:
        return numberText(value);
    }
}
} // namespace

QString ObjectRuntime::description(const Id &object) {
    if (object.isNil()) return QStringLiteral("(null)");
    if (object.isClassObject()) return object.objectClass()->name();
    if (object.isPlainValue()) return plainDescription(object.value(), 0);
    // An object's own description is used only if it returns a string; anything else falls through
    // to the class name and address.
    if (object.objectClass()->instancesRespondToSelector("description")) {
        Id text = send(object, "description");
        if (text.isString()) return text.value().toString();
    }
    return QStringLiteral("<%1: 0x%2>")
        .arg(object.objectClass()->name())
        .arg(quintptr(object.identity()), 0, 16);
}

// An empty Id can mean an unknown selector, a wrong argument count, a result that is not an
// object, or an empty result. Callers that must tell these apart need an Invocation of their own.
Id ObjectRuntime::send(const Id &object, const QByteArray &selector, const std::vector<Id> &arguments) {
    auto signature = methodSignatureForSelector(object, selector);
    // The signature also counts the target and the selector, so a call with one argument needs a
    // signature of 3.
    if (!signature || signature->numberOfArguments() != arguments.size() + 2) return {};
    Invocation invocation(*signature);
    invocation.setTarget(object);
    invocation.setSelector(selector);
    for (size_t i = 0; i < arguments.size(); ++i)
        invocation.setArgument(&arguments[i], i + 2);
    if (!invocation.invoke()) return {};
    if (signature->methodReturnType().startsWith('@') || signature->methodReturnType() == "#")
        return invocation.objectReturnValue();
    return {};
}

} // namespace ns
