#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <variant>
#include <vector>

#include "script/KJSTokenizer.h"

// One bracketed or parenthesised stretch of a script: its opening bracket, the tokens and nested
// groups inside it (whitespace included, the closing bracket excluded) and the enclosing group.
class KJSTPSymbolGroup {
public:
    using Element = std::variant<KJSTextToken, std::shared_ptr<KJSTPSymbolGroup>>;

    QChar openSymbol;
    std::vector<Element> args;
    std::weak_ptr<KJSTPSymbolGroup> parent;

    void addSymbol(Element element) { args.push_back(std::move(element)); }
    // The group as JavaScript: a parenthesis or array literal as it was, a bracket message as a call.
    QString description() const;
    // How many of the texts are not empty once white space is trimmed.
    static qsizetype nonWhitespaceCountInArray(const QStringList &texts);
};

// Rewrites scripts of the older dialect into JavaScript: imports ("@import 'file'"), triple-quoted
// strings, at-sign strings and bracket messages ("[obj setValue:x forKey:y]" becomes
// "obj.setValue_forKey_(x, y)"), and C type names that begin a top-level declaration become "var".
// Purely textual. A text the rewriting cannot keep (an unclosed triple quote, an import without a
// folder to resolve it in) becomes a statement that throws a script error, never lost in silence.
class KJSSkriventPreprocessor {
public:
    static QString preprocessCode(const QString &code) { return preprocessCode(code, QUrl()); }
    static QString preprocessCode(const QString &code, const QUrl &baseURL);

    static QString processImports(const QString &code, const QUrl &baseURL, QList<QUrl> &importedURLs);
    static QString processMultilineStrings(const QString &code);
    static QString preprocessForObjCStrings(const QString &code);
    static QString preprocessForObjCMessagesToJS(const QString &code);

    static bool isOpenSymbol(const QString &text) { return text == u"[" || text == u"("; }
    static bool isCloseSymbol(const QString &text) { return text == u"]" || text == u")"; }
    static QString fixTypeToVar(const QString &text);
};
