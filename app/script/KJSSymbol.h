#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace ns {
class Id;
class Class;
} // namespace ns

// What the bridge-support tables and the class registry say about a native name: a C function, a
// method, a class, a constant, an enumeration value, a structure, a CF type, an argument or a
// returned value. Symbols are shared by all runtimes; every field that changes after a symbol was
// published (the lists, the structure layout) is guarded by the symbol's reader-writer lock.

class KJSSymbol;
using KJSSymbolPtr = std::shared_ptr<KJSSymbol>;

// A field of a structure: its code, size, offset at its C alignment, name and, for a nested
// structure, that structure's name.
struct KJSStructSymbol {
    char type = 0;
    quint64 size = 0;
    quint64 alignment = 1;
    quint64 offset = 0;
    QString name;
    QString structName;
};

class KJSSymbol : public std::enable_shared_from_this<KJSSymbol> {
public:
    KJSSymbol() = default;
    KJSSymbol(const KJSSymbol &other);

    // The table's entry of that name; else a class symbol for a registered class (added to the
    // table); else a function or constant symbol made from the class registry's table; else nothing.
    static KJSSymbolPtr symbolForName(const QString &name);
    // With an object: the method of that script name for the object (a class method when the object
    // is a class); without: symbolForName.
    static KJSSymbolPtr symbolForName(const QString &name, const ns::Id *object);
    static KJSSymbolPtr methodSymbolNamed(const QString &name, const ns::Class *cls, bool isClassMethod);
    static KJSSymbolPtr symbolForCFType(const QString &type);
    static KJSSymbolPtr symbolForBlockTypeEncoding(const QByteArray &signature);

    KJSSymbolPtr methodNamed(const QString &name, bool isClass);
    KJSSymbolPtr classMethodNamed(const QString &name) { return methodNamed(name, true); }
    KJSSymbolPtr instanceMethodNamed(const QString &name) { return methodNamed(name, false); }
    static void methodNamesForInKJSRuntime(const QString &name, QString *noArgs, QString *withArgs);

    QString structName() const;
    bool parseStruct();
    std::vector<KJSStructSymbol> structFields();
    std::optional<KJSStructSymbol> structFieldNamed(const QString &name);
    quint64 structSize();
    quint64 structAlignment();

    bool returnsRetained() const;
    bool isPointer() const { return runtimeType().startsWith('^'); }

    void setRuntimeType(const QString &type);
    void unmangleArgs();

    void addArgument(KJSSymbolPtr symbol);
    void addClassMethod(KJSSymbolPtr symbol);
    void addInstanceMethod(KJSSymbolPtr symbol);
    QString description() const;

    // Fields.
    bool isClassMethod() const { return isClassMethod_; }
    void setIsClassMethod(bool value) { isClassMethod_ = value; }
    bool isCFType() const { return isCFType_; }
    void setIsCFType(bool value) { isCFType_ = value; }
    bool cfTypeReturnsRetained() const { return cfTypeReturnsRetained_; }
    void setCfTypeReturnsRetained(bool value) { cfTypeReturnsRetained_ = value; }
    QString symbolType() const;
    void setSymbolType(const QString &type);
    QString name() const;
    void setName(const QString &name);
    QString runtimeType() const;
    QByteArray runtimeTypeBytes() const;
    QString runtimeValue() const;
    void setRuntimeValue(const QString &value);
    QString selector() const;
    void setSelector(const QString &selector);
    // Copies of the lists (absent lists answer empty; hasArguments tells whether the list exists).
    std::vector<KJSSymbolPtr> arguments() const;
    bool hasArguments() const;
    std::vector<KJSSymbolPtr> classMethods() const;
    std::vector<KJSSymbolPtr> instanceMethods() const;
    KJSSymbolPtr returnValue() const;
    void setReturnValue(KJSSymbolPtr symbol);

private:
    static void unmangle(QString &type);
    mutable std::shared_mutex lock_;
    bool isClassMethod_ = false;
    bool isCFType_ = false;
    bool cfTypeReturnsRetained_ = false;
    QString symbolType_;
    QString name_;
    QString runtimeType_;
    QByteArray runtimeTypeBytes_;
    QString runtimeValue_;
    QString selector_;
    std::optional<std::vector<KJSSymbolPtr>> arguments_;
    std::optional<std::vector<KJSSymbolPtr>> classMethods_;
    std::optional<std::vector<KJSSymbolPtr>> instanceMethods_;
    // Run-time method lookups by script name and kind, so that a call does not walk the lists again.
    std::unordered_map<QString, KJSSymbolPtr> lookupCache_[2];
    KJSSymbolPtr returnValue_;
    std::optional<std::vector<KJSStructSymbol>> structSymbols_;
};

// True when the selector begins with the prefix and the character after it (if any) is not a
// lower-case letter.
bool KJSSelectorHasOwnershipPrefix(const QString &selector, const QString &prefix);
