// The shared symbol table and its bridge-support reader (libxml2's event-driven SAX interface; no
// entity is loaded or substituted). A text with an XML error stops at the error with a log line
// that names its line; the entries read before it stay in the table.

#include "script/KJSSymbolManager.h"

#include "ns/Log.h"

#include <QFile>
#include <libxml/parser.h>

KJSSymbolManager &KJSSymbolManager::sharedManager() {
    static KJSSymbolManager *manager = new KJSSymbolManager();
    return *manager;
}

const QMap<QString, QString> &KJSSymbolManager::enumValueOverrides() {
    static const QMap<QString, QString> overrides{
        {QStringLiteral("NSNotFound"), QStringLiteral("9223372036854775807")},
        {QStringLiteral("NSAnyEventMask"), QStringLiteral("18446744073709551615")},
        {QStringLiteral("NSTextCheckingAllTypes"), QStringLiteral("18446744073709551615")},
    };
    return overrides;
}

void KJSSymbolManager::addSymbol(const KJSSymbolPtr &symbol) {
    const QString name = symbol ? symbol->name() : QString();
    if (name.isEmpty()) {
        ns::log(QStringLiteral("addSymbol: ignoring symbol given without name: %1")
                    .arg(symbol ? symbol->description() : QStringLiteral("(null)")));
        return;
    }
    std::unique_lock guard(lock_);
    if (symbols_.count(name)) ns::log(QStringLiteral("addSymbol: replacing symbol %1").arg(name));
    symbols_[name] = symbol;
}

KJSSymbolPtr KJSSymbolManager::symbolNamed(const QString &name) const {
    std::shared_lock guard(lock_);
    auto it = symbols_.find(name);
    return it == symbols_.end() ? nullptr : it->second;
}

KJSSymbolPtr KJSSymbolManager::cfTypeSymbol(const QString &runtimeType) const {
    std::shared_lock guard(lock_);
    auto it = cfTypeToSymbolLUT_.find(runtimeType);
    return it == cfTypeToSymbolLUT_.end() ? nullptr : it->second;
}

QStringList KJSSymbolManager::symbolNames() {
    std::unique_lock guard(lock_);
    if (symNames_.size() != qsizetype(symbols_.size())) {
        symNames_.clear();
        for (const auto &entry : symbols_)
            symNames_.append(entry.first);
        symNames_.sort();
    }
    return symNames_;
}

void KJSSymbolManager::didStartElement(const QString &element, const QMap<QString, QString> &attributes) {
    auto symbol = std::make_shared<KJSSymbol>();
    symbol->setSymbolType(element);
    symbol->setName(attributes.value(QStringLiteral("name")));
    QString type = attributes.contains(QStringLiteral("type64")) ? attributes.value(QStringLiteral("type64"))
                                                                 : attributes.value(QStringLiteral("type"));
    if (!type.isEmpty()) {
        type = QString::fromUtf8(QByteArray::fromPercentEncoding(type.toUtf8()));
        while (type.contains(QStringLiteral("{_")))
            type.replace(QStringLiteral("{_"), QStringLiteral("{"));
        symbol->setRuntimeType(type);
    }
    auto isTrue = [&](const char *key) {
        return attributes.value(QString::fromLatin1(key)) == QStringLiteral("true");
    };

    if (element == QStringLiteral("enum")) {
        const QString name = symbol->name();
        if (enumValueOverrides().contains(name))
            symbol->setRuntimeValue(enumValueOverrides().value(name));
        else if (attributes.contains(QStringLiteral("value64")))
            symbol->setRuntimeValue(attributes.value(QStringLiteral("value64")));
        else if (!isTrue("ignore"))
            symbol->setRuntimeValue(attributes.value(QStringLiteral("value")));
    } else if (element == QStringLiteral("function")) {
        currentFunction_ = symbol;
    } else if (element == QStringLiteral("class")) {
        if (KJSSymbolPtr existing = symbolNamed(symbol->name())) {
            currentClass_ = existing;
            return;
        }
        currentClass_ = symbol;
    } else if (element == QStringLiteral("method")) {
        if (!attributes.contains(QStringLiteral("selector"))) {
            ns::log(QStringLiteral("bridge support: a method element without a selector is skipped"));
            currentMethod_.reset();
            return;
        }
        currentMethod_ = symbol;
        symbol->setSelector(attributes.value(QStringLiteral("selector")));
        // Methods read from the text are matched by their selector.
        symbol->setName(attributes.value(QStringLiteral("selector")));
        symbol->setIsClassMethod(isTrue("class_method"));
    } else if (element == QStringLiteral("cftype")) {
        currentCFType_ = symbol;
        symbol->setIsCFType(true);
        if (!symbol->runtimeType().isEmpty()) {
            std::unique_lock guard(lock_);
            cfTypeToSymbolLUT_[symbol->runtimeType()] = symbol;
        }
    }

    if (currentFunction_ && element == QStringLiteral("arg")) {
        KJSSymbolPtr cf = cfTypeSymbol(symbol->runtimeType());
        currentFunction_->addArgument(cf ? cf : symbol);
        return;
    }
    if (currentFunction_ && element == QStringLiteral("retval")) {
        KJSSymbolPtr cf = cfTypeSymbol(symbol->runtimeType());
        KJSSymbolPtr retval = symbol;
        if (cf) {
            retval = std::make_shared<KJSSymbol>(*cf);
            retval->setSymbolType(QStringLiteral("retval"));
        }
        currentFunction_->setReturnValue(retval);
        if (isTrue("already_retained")) currentFunction_->setCfTypeReturnsRetained(true);
        return;
    }
    if (element == QStringLiteral("method") && currentClass_ && currentMethod_) {
        if (symbol->isClassMethod())
            currentClass_->addClassMethod(symbol);
        else
            currentClass_->addInstanceMethod(symbol);
    }
    if (symbol->name().isEmpty()) return;
    static const QStringList kept{QStringLiteral("class"),    QStringLiteral("constant"),
                                  QStringLiteral("function"), QStringLiteral("enum"),
                                  QStringLiteral("struct"),   QStringLiteral("cftype")};
    if (kept.contains(element)) {
        std::unique_lock guard(lock_);
        symbols_[symbol->name()] = symbol;
    }
}

void KJSSymbolManager::didEndElement(const QString &element) {
    if (element == QStringLiteral("function"))
        currentFunction_.reset();
    else if (element == QStringLiteral("class"))
        currentClass_.reset();
    else if (element == QStringLiteral("method"))
        currentMethod_.reset();
    else if (element == QStringLiteral("cftype"))
        currentCFType_.reset();
}

namespace {

struct ParseState {
    KJSSymbolManager *manager;
    bool failed = false;
};

void startElement(void *context, const xmlChar *localname, const xmlChar *, const xmlChar *, int,
                  const xmlChar **, int attributeCount, int, const xmlChar **attributes) {
    auto *state = static_cast<ParseState *>(context);
    if (state->failed) return;
    QMap<QString, QString> map;
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar **a = attributes + i * 5; // localname, prefix, URI, value, end
        map.insert(QString::fromUtf8(reinterpret_cast<const char *>(a[0])),
                   QString::fromUtf8(reinterpret_cast<const char *>(a[3]), int(a[4] - a[3])));
    }
    state->manager->didStartElement(QString::fromUtf8(reinterpret_cast<const char *>(localname)), map);
}

void endElement(void *context, const xmlChar *localname, const xmlChar *, const xmlChar *) {
    auto *state = static_cast<ParseState *>(context);
    if (state->failed) return;
    state->manager->didEndElement(QString::fromUtf8(reinterpret_cast<const char *>(localname)));
}

void structuredError(void *context, const xmlError *error) {
    auto *state = static_cast<ParseState *>(context);
    if (!error || error->level < XML_ERR_ERROR) return;
    if (!state->failed)
        ns::log(QStringLiteral("bridge support: the text does not parse at line %1: %2")
                    .arg(error->line)
                    .arg(QString::fromUtf8(error->message ? error->message : "").trimmed()));
    state->failed = true;
}

} // namespace

bool KJSSymbolManager::parseBridgeString(const QByteArray &text) {
    std::lock_guard guard(parseLock_);
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = startElement;
    handler.endElementNs = endElement;
    handler.serror = reinterpret_cast<xmlStructuredErrorFunc>(structuredError);
    ParseState state{this};
    const int result = xmlSAXUserParseMemory(&handler, &state, text.constData(), int(text.size()));
    currentFunction_.reset();
    currentClass_.reset();
    currentMethod_.reset();
    currentCFType_.reset();
    if (result != 0 && !state.failed) ns::log(QStringLiteral("bridge support: the text does not parse"));
    return result == 0 && !state.failed;
}

bool KJSSymbolManager::parseBridgeFileAtPath(const QString &path) {
    std::lock_guard guard(parseLock_);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ns::log(QStringLiteral("bridge support: cannot read %1").arg(path));
        return false;
    }
    return parseBridgeString(file.readAll());
}
