#pragma once

#include "script/KJSSymbol.h"

#include <QMap>
#include <QStringList>

// The process-wide table of what bridge-support texts say about native names: functions, constants,
// enumerations, structures, CF types and classes. Exactly one instance exists (scripts that ask the
// class for a new one get the shared one). The table and the CF-type table are guarded by one
// reader-writer lock; a parse holds the manager's parse lock for its whole length.
class KJSSymbolManager {
public:
    static KJSSymbolManager &sharedManager();

    void addSymbol(const KJSSymbolPtr &symbol);
    KJSSymbolPtr symbolNamed(const QString &name) const;
    KJSSymbolPtr cfTypeSymbol(const QString &runtimeType) const;
    QStringList symbolNames();

    // Read bridge-support XML into the table. A text that does not parse stops at the error with a
    // log line naming its line; the entries read before it stay. False when the text had an error.
    bool parseBridgeFileAtPath(const QString &path);
    bool parseBridgeString(const QByteArray &text);

    static const QMap<QString, QString> &enumValueOverrides();

    // The parser's element events (public for the SAX reader's callbacks).
    void didStartElement(const QString &element, const QMap<QString, QString> &attributes);
    void didEndElement(const QString &element);

private:
    KJSSymbolManager() = default;
    mutable std::shared_mutex lock_;
    std::recursive_mutex parseLock_;
    std::unordered_map<QString, KJSSymbolPtr> symbols_;
    std::unordered_map<QString, KJSSymbolPtr> cfTypeToSymbolLUT_;
    QStringList symNames_;
    // Parse state (meaningful only during a parse, which holds parseLock_).
    KJSSymbolPtr currentFunction_, currentClass_, currentMethod_, currentCFType_;
};
