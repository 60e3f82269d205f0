#pragma once

#include "ns/ObjectRuntime.h"
#include "script/KJSNativeException.h"
#include "script/KJSValue.h"

#include <JavaScriptCore/JavaScript.h>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

class KJSRunLoopThread;

// One JavaScript context of the bridge. Its global object is of the bridge class, so every name a
// script uses and does not define is looked up among the registered classes, functions, constants,
// enumerations and structures. Every use of the context passes the runtime's hold (its evaluation
// queue): one thread at a time; a call from the thread that holds it runs inline; a thread that the
// holder waits on synchronously (a hop to the main thread, a run-loop thread) receives the hold for
// the length of that wait. The context lives in a context group of its own, so that its execution
// time limit concerns it alone. Made with create(); shut down when released.
class KJSRuntime : public std::enable_shared_from_this<KJSRuntime> {
public:
    using Ptr = std::shared_ptr<KJSRuntime>;
    using ExceptionHandler = std::function<void(const Ptr &, const KJSNativeException &)>;
    using PrintHandler = std::function<void(const Ptr &, const QString &)>;
    using FinalizeHandler = std::function<void(const Ptr &, const KJSValuePtr &)>;
    using ResolveModuleHandler = std::function<QUrl(const Ptr &, const QString &)>;
    using ModuleWasLoadedHandler = std::function<void(const Ptr &, const KJSValuePtr &, const QUrl &)>;

    static Ptr create();
    ~KJSRuntime();
    KJSRuntime(const KJSRuntime &) = delete;
    KJSRuntime &operator=(const KJSRuntime &) = delete;

    // The folder of the program's bridge-support texts ("KJS.bridgesupport" and the six framework
    // texts). Set once at start-up (app/main.cpp; the tests' setup), before the first runtime.
    static void setBridgeSupportFolder(const QString &folder);
    static QString bridgeSupportFolder();

    static Ptr runtimeInContext(JSContextRef context);
    static Ptr currentRuntime();
    void pushAsCurrentKJS();
    void popAsCurrentKJS();
    JSGlobalContextRef contextRef() const { return jsContext_; }
    JSClassRef globalClass() const { return globalClass_; }
    QString label() const { return label_; }

    // Evaluation: the result, or null when the script raised an exception (then reported).
    KJSValuePtr evaluateScript(const QString &script) { return evaluateScript(script, QUrl()); }
    KJSValuePtr evaluateScript(const QString &script, const QUrl &sourceURL);
    KJSValuePtr evaluateNoQueue(const QString &script, const QUrl &sourceURL);
    KJSValuePtr evaluateAsModule(const QString &script);
    bool hasFunctionNamed(const QString &name);
    JSObjectRef functionWithName(const QString &name);
    KJSValuePtr callFunctionNamed(const QString &name, const std::vector<ns::Id> &arguments);

    // Named values.
    KJSValuePtr objectForKeyedSubscript(const QString &name);
    KJSValuePtr objectForKeyedSubscript(const QString &name, JSObjectRef object);
    void setObjectForKeyedSubscript(const KJSValuePtr &value, const QString &name);
    void setObjectForKeyedSubscript(const ns::Id &value, const QString &name);
    void setObjectForKeyedSubscript(const KJSValuePtr &value, const QString &name, JSObjectRef object);
    void removeRuntimeValueWithName(const QString &name);
    void removeRuntimeValueWithName(const QString &name, JSObjectRef object);
    QSet<QString> runtimeObjectNames() const;

    // Exceptions.
    void reportNSException(const KJSNativeException &exception);
    void reportPossibleJSException(JSValueRef exception);

    // Memory.
    void garbageCollect();
    JSObjectRef newJSValueForWrapper(const KJSValuePtr &value);
    static void setUseSynchronousGarbageCollectForDebugging(bool value);
    static bool useSynchronousGarbageCollectForDebugging();

    // Frameworks and modules.
    static void loadFrameworkAtPath(const QString &path);
    KJSValuePtr require(const QString &name);
    QUrl resolveModule(const QString &name, const QUrl &currentURL, bool *isRequiringCoreModule);
    KJSValuePtr evaluateModuleAtURL(const QUrl &url);
    void addURLToModuleSearchPath(const QUrl &url);
    std::vector<KJSValuePtr> modules() const;
    void setCoreModuleMap(const QHash<QString, QUrl> &map);

    // The hold: runs the block with the runtime held (inline when this thread holds it already).
    void dispatchOnQueue(const std::function<void()> &block);
    // Wraps a block that the holder will wait for on another thread: while it runs there, that thread
    // holds the runtime in the holder's place.
    std::function<void()> blockLendingHold(std::function<void()> block);
    bool isHeldByCurrentThread() const;

    // Seconds of processor time a single evaluation may take (0: no limit, the default).
    void setExecutionTimeLimit(double seconds);
    double executionTimeLimit() const;

    void shutdown();
    void installRunloop();
    std::shared_ptr<KJSRunLoopThread> runloopThread() const;

    // Handlers (read and written under the runtime's lock).
    void setExceptionHandler(ExceptionHandler handler);
    ExceptionHandler exceptionHandler() const;
    void setPrintHandler(PrintHandler handler);
    PrintHandler printHandler() const;
    void setFinalizeHandler(FinalizeHandler handler);
    FinalizeHandler finalizeHandler() const;
    void setResolveModuleHandler(ResolveModuleHandler handler);
    void setModuleWasLoadedHandler(ModuleWasLoadedHandler handler);

    // The bridge class callbacks (KJSRuntime+JSCallbacks.cpp).
    void setupJSCallbacks();
    bool objectHasProperty(const KJSValuePtr &object, const QString &name);
    JSValueRef getProperty(const QString &name, const KJSValuePtr &object, JSValueRef *exception);
    bool setValueForProperty(const KJSValuePtr &value, const QString &name, const KJSValuePtr &object,
                             JSValueRef *exception);
    JSValueRef invokeFunction(const KJSValuePtr &function, const KJSValuePtr &object,
                              const std::vector<KJSValuePtr> &arguments, JSValueRef *exception);
    JSValueRef invokeDynamicObjCMethod(const KJSValuePtr &object, const std::vector<KJSValuePtr> &arguments,
                                       JSValueRef *exception);
    JSValueRef convertObjectToType(const KJSValuePtr &object, JSType type, JSValueRef *exception);
    void initializeJSObjectRef(JSObjectRef object) {}

private:
    KJSRuntime();
    void setupJS();
    static bool shouldTerminate(JSContextRef context, void *data);
    void handleEvaluationException(JSValueRef exception);

    struct Hold {
        mutable std::mutex mutex;
        std::condition_variable released;
        std::thread::id holder;
        int depth = 0;
    };

    QString label_;
    JSContextGroupRef group_ = nullptr;
    JSGlobalContextRef jsContext_ = nullptr;
    JSClassRef globalClass_ = nullptr;
    mutable std::mutex lock_;
    Hold hold_;
    ExceptionHandler exceptionHandler_;
    PrintHandler printHandler_;
    FinalizeHandler finalizeHandler_;
    ResolveModuleHandler resolveModuleHandler_;
    ModuleWasLoadedHandler moduleWasLoadedHandler_;
    QHash<QString, QUrl> coreModuleMap_;
    const QString *evaluatingScript_ = nullptr;
    QSet<QString> runtimeObjectNames_;
    QHash<QString, KJSValuePtr> cachedModules_;
    QList<QUrl> moduleSearchPaths_;
    QList<QUrl> currentlyLoadingModuleURL_;
    std::shared_ptr<KJSRunLoopThread> runloopThread_;
    double executionTimeLimit_ = 0;
    // The limit last handed to the engine.
    std::optional<double> appliedTimeLimit_;
    std::atomic<bool> terminated_{false};
    // The global "kljs": the runtime as a weak bridged value, kept for the context's life.
    KJSValuePtr selfValue_;

public:
    // The wrapper object of a function or method symbol: made once per symbol and kept protected for
    // the context's life (a method value does not depend on its receiver), so that a call does not
    // make and collect a wrapper each time.
    JSObjectRef wrapperForSymbol(const KJSSymbolPtr &symbol);

private:
    std::unordered_map<const KJSSymbol *, std::pair<KJSSymbolPtr, JSObjectRef>> symbolWrappers_;
};
