// Symbols of the bridge: method lookup by script name, method and block signatures from the class
// registry, the ownership rule of returned objects and structure layouts. Fields of a structure
// sit at their C alignment and the structure's size includes the padding, so the bytes the bridge
// reads and writes are the bytes a registered C function and libffi see.

#include "script/KJSSymbol.h"

#include "ns/Log.h"
#include "ns/ObjectRuntime.h"
#include "script/KJSConversions.h"
#include "script/KJSNativeException.h"
#include "script/KJSSymbolManager.h"
#include "script/KJSTokenizer.h"

KJSSymbol::KJSSymbol(const KJSSymbol &other) : std::enable_shared_from_this<KJSSymbol>() {
    std::shared_lock guard(other.lock_);
    isClassMethod_ = other.isClassMethod_;
    isCFType_ = other.isCFType_;
    cfTypeReturnsRetained_ = other.cfTypeReturnsRetained_;
    symbolType_ = other.symbolType_;
    name_ = other.name_;
    runtimeType_ = other.runtimeType_;
    runtimeTypeBytes_ = other.runtimeTypeBytes_;
    runtimeValue_ = other.runtimeValue_;
    selector_ = other.selector_;
    arguments_ = other.arguments_;
    classMethods_ = other.classMethods_;
    instanceMethods_ = other.instanceMethods_;
    returnValue_ = other.returnValue_;
    structSymbols_ = other.structSymbols_;
}

#define KJS_GETTER(T, name, field)                                                                           \
    T KJSSymbol::name() const {                                                                              \
        std::shared_lock guard(lock_);                                                                       \
        return field;                                                                                        \
    }
KJS_GETTER(QString, symbolType, symbolType_)
KJS_GETTER(QString, name, name_)
KJS_GETTER(QString, runtimeType, runtimeType_)
KJS_GETTER(QByteArray, runtimeTypeBytes, runtimeTypeBytes_)
KJS_GETTER(QString, runtimeValue, runtimeValue_)
KJS_GETTER(QString, selector, selector_)
KJS_GETTER(KJSSymbolPtr, returnValue, returnValue_)
#undef KJS_GETTER

void KJSSymbol::setSymbolType(const QString &type) {
    std::unique_lock guard(lock_);
    symbolType_ = type;
}
void KJSSymbol::setName(const QString &name) {
    std::unique_lock guard(lock_);
    name_ = name;
}
void KJSSymbol::setRuntimeValue(const QString &value) {
    std::unique_lock guard(lock_);
    runtimeValue_ = value;
}
void KJSSymbol::setSelector(const QString &selector) {
    std::unique_lock guard(lock_);
    selector_ = selector;
}
void KJSSymbol::setReturnValue(KJSSymbolPtr symbol) {
    std::unique_lock guard(lock_);
    returnValue_ = std::move(symbol);
}

std::vector<KJSSymbolPtr> KJSSymbol::arguments() const {
    std::shared_lock guard(lock_);
    return arguments_ ? *arguments_ : std::vector<KJSSymbolPtr>();
}
bool KJSSymbol::hasArguments() const {
    std::shared_lock guard(lock_);
    return arguments_.has_value();
}
std::vector<KJSSymbolPtr> KJSSymbol::classMethods() const {
    std::shared_lock guard(lock_);
    return classMethods_ ? *classMethods_ : std::vector<KJSSymbolPtr>();
}
std::vector<KJSSymbolPtr> KJSSymbol::instanceMethods() const {
    std::shared_lock guard(lock_);
    return instanceMethods_ ? *instanceMethods_ : std::vector<KJSSymbolPtr>();
}

void KJSSymbol::addArgument(KJSSymbolPtr symbol) {
    std::unique_lock guard(lock_);
    if (!arguments_) arguments_.emplace();
    arguments_->push_back(std::move(symbol));
}
void KJSSymbol::addClassMethod(KJSSymbolPtr symbol) {
    std::unique_lock guard(lock_);
    if (!classMethods_) classMethods_.emplace();
    classMethods_->push_back(std::move(symbol));
}
void KJSSymbol::addInstanceMethod(KJSSymbolPtr symbol) {
    std::unique_lock guard(lock_);
    if (!instanceMethods_) instanceMethods_.emplace();
    instanceMethods_->push_back(std::move(symbol));
}

QString KJSSymbol::description() const {
    return QStringLiteral("<KJSSymbol: 0x%1 %2 %3>").arg(quintptr(this), 0, 16).arg(name(), runtimeType());
}

void KJSSymbol::setRuntimeType(const QString &type) {
    int start = 0;
    static const QString qualifiers = QStringLiteral("rnNoORVA");
    while (start < type.size() && qualifiers.contains(type[start]))
        ++start;
    std::unique_lock guard(lock_);
    runtimeType_ = type.mid(start);
    runtimeTypeBytes_ = runtimeType_.toUtf8();
}

void KJSSymbol::unmangle(QString &type) {
    while (type.contains(QStringLiteral("{_")))
        type.replace(QStringLiteral("{_"), QStringLiteral("{"));
}

void KJSSymbol::unmangleArgs() {
    {
        std::unique_lock guard(lock_);
        unmangle(runtimeType_);
        runtimeTypeBytes_ = runtimeType_.toUtf8();
    }
    if (auto r = returnValue()) r->unmangleArgs();
    for (auto &a : arguments())
        a->unmangleArgs();
    for (auto &m : classMethods())
        m->unmangleArgs();
    for (auto &m : instanceMethods())
        m->unmangleArgs();
}

// ---- Lookups ----

KJSSymbolPtr KJSSymbol::symbolForName(const QString &name) {
    KJSSymbolManager &manager = KJSSymbolManager::sharedManager();
    if (KJSSymbolPtr symbol = manager.symbolNamed(name)) return symbol;
    ns::ObjectRuntime &registry = ns::ObjectRuntime::shared();
    if (registry.classNamed(name)) {
        auto symbol = std::make_shared<KJSSymbol>();
        symbol->setSymbolType(QStringLiteral("class"));
        symbol->setName(name);
        manager.addSymbol(symbol);
        return manager.symbolNamed(name);
    }
    // A registered C function or constant that no bridge-support text describes: its symbol is made
    // from the registry's type encoding.
    const QByteArray utf8 = name.toUtf8();
    if (auto function = registry.functionNamed(utf8)) {
        auto signature = ns::MethodSignature::signatureWithObjCTypes(function->types);
        if (!signature) return nullptr;
        auto symbol = std::make_shared<KJSSymbol>();
        symbol->setSymbolType(QStringLiteral("function"));
        symbol->setName(name);
        auto retval = std::make_shared<KJSSymbol>();
        retval->setSymbolType(QStringLiteral("retval"));
        retval->setRuntimeType(QString::fromUtf8(signature->methodReturnType()));
        symbol->setReturnValue(retval);
        {
            std::unique_lock guard(symbol->lock_);
            symbol->arguments_.emplace();
        }
        for (size_t i = 0; i < signature->numberOfArguments(); ++i) {
            auto arg = std::make_shared<KJSSymbol>();
            arg->setSymbolType(QStringLiteral("arg"));
            arg->setRuntimeType(QString::fromUtf8(signature->argumentTypeAtIndex(i)));
            symbol->addArgument(arg);
        }
        manager.addSymbol(symbol);
        return symbol;
    }
    if (auto constant = registry.constantNamed(utf8)) {
        auto symbol = std::make_shared<KJSSymbol>();
        symbol->setSymbolType(QStringLiteral("constant"));
        symbol->setName(name);
        symbol->setRuntimeType(QString::fromUtf8(constant->types));
        manager.addSymbol(symbol);
        return symbol;
    }
    return nullptr;
}

KJSSymbolPtr KJSSymbol::symbolForName(const QString &name, const ns::Id *object) {
    if (!object || object->isNil()) return symbolForName(name);
    return methodSymbolNamed(name, object->objectClass(), object->isClassObject());
}

KJSSymbolPtr KJSSymbol::methodSymbolNamed(const QString &name, const ns::Class *cls, bool isClassMethod) {
    if (!cls) return nullptr;
    KJSSymbolPtr classSymbol = symbolForName(cls->name());
    if (!classSymbol) return nullptr;
    return classSymbol->methodNamed(name, isClassMethod);
}

KJSSymbolPtr KJSSymbol::symbolForCFType(const QString &type) {
    QString key = type;
    key.replace(QStringLiteral("^{__"), QStringLiteral("^{"));
    return KJSSymbolManager::sharedManager().cfTypeSymbol(key);
}

namespace {
KJSSymbolPtr symbolWithType(const QString &symbolType, const QByteArray &runtimeType) {
    auto symbol = std::make_shared<KJSSymbol>();
    symbol->setSymbolType(symbolType);
    symbol->setRuntimeType(QString::fromUtf8(runtimeType));
    return symbol;
}
} // namespace

KJSSymbolPtr KJSSymbol::symbolForBlockTypeEncoding(const QByteArray &signatureText) {
    auto signature = ns::MethodSignature::signatureWithObjCTypes(signatureText);
    if (!signature || signature->numberOfArguments() < 1) return nullptr;
    auto symbol = std::make_shared<KJSSymbol>();
    symbol->setName(QString::fromUtf8(signatureText));
    symbol->setSymbolType(QStringLiteral("block"));
    symbol->setReturnValue(symbolWithType(QStringLiteral("retval"), signature->methodReturnType()));
    {
        std::unique_lock guard(symbol->lock_);
        symbol->arguments_.emplace();
    }
    for (size_t i = 1; i < signature->numberOfArguments(); ++i)
        symbol->addArgument(symbolWithType(QStringLiteral("arg"), signature->argumentTypeAtIndex(i)));
    return symbol;
}

void KJSSymbol::methodNamesForInKJSRuntime(const QString &name, QString *noArgs, QString *withArgs) {
    if (noArgs) *noArgs = name + QStringLiteral("InKJSRuntime:");
    if (withArgs) *withArgs = name + QStringLiteral(":inKJSRuntime:");
}

KJSSymbolPtr KJSSymbol::methodNamed(const QString &scriptName, bool isClass) {
    if (symbolType() != QStringLiteral("class")) return nullptr;
    {
        std::shared_lock guard(lock_);
        auto &cache = lookupCache_[isClass ? 1 : 0];
        auto it = cache.find(scriptName);
        if (it != cache.end()) return it->second;
    }
    QString selectorText = scriptName;
    selectorText.replace(QLatin1Char('_'), QLatin1Char(':'));
    QString noArgs, withArgs;
    methodNamesForInKJSRuntime(selectorText, &noArgs, &withArgs);
    const QString candidates[4] = {noArgs, withArgs, selectorText, selectorText + QLatin1Char(':')};

    auto remember = [&](const KJSSymbolPtr &found) {
        std::unique_lock guard(lock_);
        lookupCache_[isClass ? 1 : 0][scriptName] = found;
        return found;
    };

    // Methods the class already knows (bridge-support text, or found before).
    for (const KJSSymbolPtr &method : isClass ? classMethods() : instanceMethods()) {
        const QString methodName = method->name();
        for (const QString &candidate : candidates)
            if (methodName == candidate) return remember(method);
    }
    const ns::Class *cls = ns::ObjectRuntime::shared().classNamed(name());
    if (!cls) return nullptr;
    // Ancestors' known methods.
    for (const ns::Class *super = cls->superclass(); super; super = super->superclass()) {
        KJSSymbolPtr superSymbol = symbolForName(super->name());
        if (!superSymbol) continue;
        if (KJSSymbolPtr found = superSymbol->methodNamed(selectorText, isClass)) return remember(found);
        break; // the nearest superclass's answer covers its ancestors
    }
    // The class's registered methods.
    for (const QString &candidate : candidates) {
        const QByteArray selector = candidate.toUtf8();
        auto method = isClass ? cls->classMethod(selector) : cls->instanceMethod(selector);
        if (!method) continue;
        auto symbol = std::make_shared<KJSSymbol>();
        symbol->setName(candidate);
        symbol->setSymbolType(QStringLiteral("method"));
        symbol->setIsClassMethod(isClass);
        symbol->setReturnValue(
            symbolWithType(QStringLiteral("retval"), method->signature.methodReturnType()));
        for (size_t i = 2; i < method->signature.numberOfArguments(); ++i)
            symbol->addArgument(
                symbolWithType(QStringLiteral("arg"), method->signature.argumentTypeAtIndex(i)));
        symbol->unmangleArgs();
        if (isClass)
            addClassMethod(symbol);
        else
            addInstanceMethod(symbol);
        return remember(symbol);
    }
    return nullptr;
}

// ---- Ownership ----

bool KJSSelectorHasOwnershipPrefix(const QString &selector, const QString &prefix) {
    if (!selector.startsWith(prefix)) return false;
    if (selector.size() == prefix.size()) return true;
    return !selector.at(prefix.size()).isLower();
}

bool KJSSymbol::returnsRetained() const {
    if (cfTypeReturnsRetained()) return true;
    const QString type = symbolType();
    if (type == QStringLiteral("method")) {
        const QString n = name();
        for (const char *prefix : {"init", "new", "copy", "mutableCopy"})
            if (KJSSelectorHasOwnershipPrefix(n, QString::fromLatin1(prefix))) return true;
        // The create prefix has no word-boundary rule: createThing and creator both hand over.
        return n.startsWith(QStringLiteral("creat"));
    }
    ns::log(QStringLiteral("Programming error: asking if returnsRetained on a symbol of type: %1").arg(type));
    return false;
}

// ---- Structures ----

QString KJSSymbol::structName() const {
    return KJSStructNameFromRuntimeType(runtimeType());
}

bool KJSSymbol::parseStruct() {
    {
        std::shared_lock guard(lock_);
        if (structSymbols_) return true;
    }
    const QByteArray type = runtimeTypeBytes();
    if (!type.startsWith('{')) {
        KJSWriteStandardOutput(QStringLiteral("Trying to parse a struct in an invalid format: '%1'")
                                   .arg(QString::fromUtf8(type)));
        return false;
    }
    const std::vector<KJSToken> tokens = KJSTokenize(type);
    std::vector<KJSStructSymbol> fields;
    for (size_t i = 3; i < tokens.size(); ++i) {
        if (tokens[i].kind != KJSToken::Quoted) continue;
        KJSStructSymbol field;
        field.name = QString::fromUtf8(tokens[i].text.mid(1, tokens[i].text.size() - 2));
        if (i + 1 >= tokens.size()) {
            KJSWriteStandardOutput(QStringLiteral("Unexpected end to struct symbols. Ending parse."));
            return false;
        }
        ++i;
        field.type = tokens[i].text.isEmpty() ? 0 : tokens[i].text[0];
        if (field.type == '{') {
            if (i + 1 >= tokens.size()) {
                KJSWriteStandardOutput(QStringLiteral("Unexpected end to struct symbols. Ending parse."));
                return false;
            }
            field.structName = QString::fromUtf8(tokens[i + 1].text);
            if (field.structName.startsWith(QLatin1Char('_'))) field.structName.remove(0, 1);
            KJSSymbolPtr nested = KJSSymbolManager::sharedManager().symbolNamed(field.structName);
            if (!nested || nested.get() == this || !nested->parseStruct()) {
                KJSWriteStandardOutput(QStringLiteral("%1:%2 Could not find symbol for %3. Aborting.")
                                           .arg(QStringLiteral("-[KJSSymbol parseStruct]"))
                                           .arg(126)
                                           .arg(field.structName));
                return false;
            }
            field.size = nested->structSize();
            field.alignment = nested->structAlignment();
            int depth = 1;
            ++i;
            while (i + 1 < tokens.size() && depth > 0) {
                ++i;
                if (tokens[i].isSymbol('{'))
                    ++depth;
                else if (tokens[i].isSymbol('}'))
                    --depth;
            }
        } else {
            size_t size = 0;
            if (!KJSGetSizeOfTypeEncoding(&size, field.type)) {
                KJSWriteStandardOutput(QStringLiteral("Could not determine size for type '%1'. Ending parse.")
                                           .arg(QLatin1Char(field.type)));
                return false;
            }
            field.size = size;
            field.alignment = std::max<quint64>(1, size);
        }
        fields.push_back(field);
    }
    quint64 offset = 0;
    for (KJSStructSymbol &field : fields) {
        offset = (offset + field.alignment - 1) / field.alignment * field.alignment;
        field.offset = offset;
        offset += field.size;
    }
    std::unique_lock guard(lock_);
    if (!structSymbols_) structSymbols_ = std::move(fields);
    return true;
}

std::vector<KJSStructSymbol> KJSSymbol::structFields() {
    if (!parseStruct()) return {};
    std::shared_lock guard(lock_);
    return *structSymbols_;
}

std::optional<KJSStructSymbol> KJSSymbol::structFieldNamed(const QString &fieldName) {
    for (const KJSStructSymbol &field : structFields())
        if (field.name == fieldName) return field;
    return std::nullopt;
}

quint64 KJSSymbol::structAlignment() {
    quint64 alignment = 1;
    for (const KJSStructSymbol &field : structFields())
        alignment = std::max(alignment, field.alignment);
    return alignment;
}

quint64 KJSSymbol::structSize() {
    const std::vector<KJSStructSymbol> fields = structFields();
    if (fields.empty()) return 0;
    const quint64 end = fields.back().offset + fields.back().size;
    const quint64 alignment = structAlignment();
    return (end + alignment - 1) / alignment * alignment;
}
