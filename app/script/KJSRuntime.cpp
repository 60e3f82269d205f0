// The runtime: its context (in a context group of its own, for the execution time limit), its hold
// (the evaluation queue), the globals, evaluation, exception reports, modules and shutdown.
//
// The hold: one thread at a time uses the context. The holder's nested calls run inline; a thread
// that the holder waits on synchronously receives the hold for that wait (blockLendingHold) and
// gives it back, so no unrelated thread can enter meanwhile. An evaluation asked for from inside a
// block that already runs for this runtime on this thread is refused.

#include "script/KJSRuntime.h"

#include "ns/Log.h"
#include "script/KJSConversions.h"
#include "script/KJSRegistration.h"
#include "script/KJSRunLoopThread.h"
#include "script/KJSSymbolManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <dlfcn.h>
#include <shared_mutex>
#include <unordered_map>

namespace {

// Runs scripts in a JavaScriptCore context, exposes native values to them as globals and loads
// modules from files. Evaluations, calls and property accesses from outside go through
// dispatchOnQueue, which gives the context to one thread; evaluateNoQueue then does the work
// inside that hold. Engine callbacks such as print and require find their runtime through a
// process-wide table keyed by the context's global object. Errors end in reportNSException, which
// calls the handler or logs. The mutex in hold_ guards who may use the engine, while lock_ guards
// the runtime's own fields; handlers are copied out under lock_ and called without it.
std::shared_mutex &contextsLock() {
    static std::shared_mutex lock;
    return lock;
}
// Entries are weak, so the table never keeps a runtime alive. setupJS adds the entry and shutdown
// erases it; every access goes through contextsLock().
std::unordered_map<JSObjectRef, std::weak_ptr<KJSRuntime>> &contexts() {
    static std::unordered_map<JSObjectRef, std::weak_ptr<KJSRuntime>> map;
    return map;
}

// A stack, because a script of one runtime can lead to an evaluation in another on the same
// thread; the innermost is at the back.
thread_local std::vector<std::weak_ptr<KJSRuntime>> currentRuntimes;
// Blocks running for each runtime on this thread (re-entry from inside the runtime's own queue).
thread_local std::unordered_map<const KJSRuntime *, int> blocksRunning;

// Shared by all runtimes and read on whichever thread collects, hence atomic.
std::atomic<bool> synchronousGarbageCollect{false};

std::mutex &folderLock() {
    static std::mutex lock;
    return lock;
}
// Returns a reference to the shared string, so callers hold folderLock() for as long as they use
// it.
QString &folder() {
    static QString path;
    return path;
}

// Only the last component matters for loading: loadFrameworkAtPath turns Foundation.framework into
// Foundation.bridgesupport and looks for that in the bridge support folder.
const char *const frameworkPaths[] = {"/System/Library/Frameworks/Foundation.framework",
                                      "/System/Library/Frameworks/CoreFoundation.framework",
                                      "/System/Library/Frameworks/CoreGraphics.framework",
                                      "/System/Library/Frameworks/ImageIO.framework",
                                      "/System/Library/Frameworks/AppKit.framework",
                                      "/System/Library/Frameworks/CoreImage.framework"};

// Metadata given as text, so these two functions are known without a file on disk. The types are
// Objective-C encodings: '@' is an object and 'B' a bool.
const char *const assertionFunctions = "<?xml version='1.0'?><signatures version='1.0'>"
                                       "<function name='KJSAssertObject'><arg type='@'/></function>"
                                       "<function name='KJSAssert'><arg type='B'/></function>"
                                       "</signatures>";

KJSRuntime::Ptr runtimeFor(JSContextRef context) {
    return KJSRuntime::runtimeInContext(context);
}

// The engine passes only the arguments that the script wrote, so reading past count would leave
// the array. A missing one reads as undefined, as it does in JavaScript.
JSValueRef argumentOrUndefined(JSContextRef context, size_t count, const JSValueRef arguments[],
                               size_t index) {
    return index < count ? arguments[index] : JSValueMakeUndefined(context);
}

// No C++ exception may leave this function, because the caller is the engine's C interface. Native
// exceptions are reported to the runtime, others are dropped, and the script gets undefined in
// each case.
JSValueRef printCallback(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                         const JSValueRef arguments[], JSValueRef *) {
    try {
        KJSRuntime::Ptr runtime = runtimeFor(context);
        const ns::Id object =
            KJSNativeObjectFromJSValue(argumentOrUndefined(context, count, arguments, 0), "@", context);
        const QString text =
            object.isNil() ? QStringLiteral("<null>") : ns::ObjectRuntime::description(object);
        // The handler is a copy, so it stays valid during the call even if another thread replaces
        // it. Without a runtime or a handler the text goes to standard output.
        auto handler = runtime ? runtime->printHandler() : nullptr;
        if (handler)
            handler(runtime, text);
        else
            KJSWriteStandardOutput(text);
    } catch (const KJSNativeException &exception) {
        if (auto runtime = runtimeFor(context)) runtime->reportNSException(exception);
    } catch (...) {
    }
    return JSValueMakeUndefined(context);
}

JSValueRef printjsvCallback(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                            JSValueRef *) {
    return JSValueMakeUndefined(context);
}

// A failing module does not throw into the script: the error goes to the runtime's exception
// handler and require() returns undefined.
JSValueRef requireCallback(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                           const JSValueRef arguments[], JSValueRef *) {
    KJSRuntime::Ptr runtime = runtimeFor(context);
    if (!runtime) return JSValueMakeUndefined(context);
    try {
        const QString name = KJSStringFromJSValue(argumentOrUndefined(context, count, arguments, 0), context);
        KJSValuePtr exports = runtime->require(name);
        JSValueRef ref = exports ? exports->JSValueRef_() : nullptr;
        return ref ? ref : JSValueMakeUndefined(context);
    } catch (const KJSNativeException &exception) {
        runtime->reportNSException(exception);
    } catch (const std::exception &exception) {
        runtime->reportNSException(KJSNativeException(QStringLiteral("NSInternalInconsistencyException"),
                                                      QString::fromUtf8(exception.what())));
    }
    return JSValueMakeUndefined(context);
}

JSValueRef kjsimportCallback(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                             const JSValueRef arguments[], JSValueRef *) {
    // kjsimport('AppKit') becomes /System/Library/Frameworks/AppKit.framework, of which the name
    // picks the metadata file.
    const QString name = KJSStringFromJSValue(argumentOrUndefined(context, count, arguments, 0), context);
    KJSRuntime::loadFrameworkAtPath(QStringLiteral("/System/Library/Frameworks/%1.framework").arg(name));
    return JSValueMakeUndefined(context);
}

using SetExecutionTimeLimit = void (*)(JSContextGroupRef, double, bool (*)(JSContextRef, void *), void *);
using SynchronousCollect = void (*)(JSContextRef);

} // namespace

// ---- Creation ----

void KJSRuntime::setBridgeSupportFolder(const QString &path) {
    // The folder should be set before the first create(), because the standard frameworks are
    // looked up once per process and a missing folder only logs an error for each.
    std::lock_guard guard(folderLock());
    folder() = path;
}

QString KJSRuntime::bridgeSupportFolder() {
    std::lock_guard guard(folderLock());
    return folder();
}

KJSRuntime::KJSRuntime() {
    // The object's address in hexadecimal tells runtimes apart in the log.
    label_ = QStringLiteral("kljs.evaluateQueue.0x%1").arg(quintptr(this), 0, 16);
}

// Bridge classes and metadata come first, because setupJS already bridges objects and looks up a
// class. Construction and set-up are two steps: setupJS calls shared_from_this(), which works only
// once a shared pointer owns the object.
KJSRuntime::Ptr KJSRuntime::create() {
    KJSRegisterBridgeClasses();
    KJSSymbolManager &manager = KJSSymbolManager::sharedManager();
    const QString own = QDir(bridgeSupportFolder()).filePath(QStringLiteral("KJS.bridgesupport"));
    // The check for an empty folder is needed because QDir treats an empty path as the current
    // directory, where a file of that name could be picked up by accident.
    if (!bridgeSupportFolder().isEmpty() && QFileInfo::exists(own)) manager.parseBridgeFileAtPath(own);
    static std::once_flag frameworks;
    // The metadata lives in the shared symbol manager, so one load serves every later runtime. A
    // second thread in create() waits here until the first has finished.
    std::call_once(frameworks, [&] {
        for (const char *path : frameworkPaths)
            loadFrameworkAtPath(QString::fromLatin1(path));
        manager.parseBridgeString(assertionFunctions);
    });
    Ptr runtime(new KJSRuntime());
    runtime->setupJS();
    return runtime;
}

KJSRuntime::~KJSRuntime() {
    // Does nothing if shutdown() was called before. shared_from_this() fails during destruction,
    // so shutdown() must do without it.
    shutdown();
}

void KJSRuntime::setupJS() {
    // A second call keeps the existing context; replacing it would leave the values that refer to
    // it dangling.
    if (jsContext_) {
        ns::log(QStringLiteral("Attempting to recreate a JSGlobalContext on %1 when one already exists")
                    .arg(label_));
        return;
    }
    // Has to come before the context is made, which takes globalClass_ as the class of its global
    // object.
    setupJSCallbacks();
    group_ = JSContextGroupCreate();
    jsContext_ = JSGlobalContextCreateInGroup(group_, globalClass_);
    JSObjectRef global = JSContextGetGlobalObject(jsContext_);
    {
        // Registered before the first property is set, so that callbacks that the engine makes
        // during the rest of the set-up already find this runtime.
        std::unique_lock guard(contextsLock());
        contexts()[global] = weak_from_this();
    }
    // The runtime owns selfValue_, so a strong reference back would be a cycle and the destructor
    // would never run.
    selfValue_ = KJSValue::valueWithWeakInstance(ns::Id::fromObject(shared_from_this()), shared_from_this());
    // Scripts can neither replace kljs nor see it when they enumerate the globals.
    // runtimeInContext falls back on this property when the table has no entry.
    JSObjectSetProperty(jsContext_, global, KJSString("kljs"), selfValue_->JSValueRef_(),
                        kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum, nullptr);
    {
        std::lock_guard guard(lock_);
        runtimeObjectNames_.insert(QStringLiteral("kljs"));
    }
    // Makes a native function and sets it as a global. The name is recorded only if that worked,
    // and shutdown() later deletes the recorded names.
    auto install = [&](const char *name, JSObjectCallAsFunctionCallback callback) {
        JSObjectRef function = JSObjectMakeFunctionWithCallback(jsContext_, KJSString(name), callback);
        JSValueRef exception = nullptr;
        JSObjectSetProperty(jsContext_, global, KJSString(name), function, kJSPropertyAttributeNone,
                            &exception);
        if (!exception) {
            std::lock_guard guard(lock_);
            runtimeObjectNames_.insert(QString::fromLatin1(name));
        }
    };
    install("print", printCallback);
    install("printjsv", printjsvCallback);
    install("require", requireCallback);
    install("kjsimport", kjsimportCallback);
    // A build or process in which this class is not registered simply has no DispatchQueue global.
    if (const ns::Class *dispatch = ns::ObjectRuntime::shared().classNamed(QStringLiteral("KJSDispatch")))
        setObjectForKeyedSubscript(ns::Id::fromClass(dispatch), QStringLiteral("DispatchQueue"));
    // Must follow the installation of print, which the script reads. create() has not returned the
    // runtime yet, so evaluating without taking the hold disturbs nobody. console does not enter
    // runtimeObjectNames_ this way.
    evaluateNoQueue(QStringLiteral("var console={}; console.log=print;"), QUrl());
}

// ---- Identity ----

KJSRuntime::Ptr KJSRuntime::runtimeInContext(JSContextRef context) {
    // Tries three sources in turn: the last answer on this thread, the table, and the kljs
    // property of the global object.
    if (!context) return nullptr;
    // The callbacks of one call ask for the same context again and again.
    thread_local JSContextRef lastContext = nullptr;
    thread_local std::weak_ptr<KJSRuntime> lastRuntime;
    // The cached pointer is weak: it does not prolong the runtime's life, and once the runtime is
    // gone the lookup goes on with the table.
    if (context == lastContext) {
        if (Ptr runtime = lastRuntime.lock()) return runtime;
    }
    // The context handed to a callback may be a different pointer from the one that was created,
    // but its global object is the same, which is why the table uses that as its key.
    JSObjectRef global = JSContextGetGlobalObject(context);
    {
        // A shared lock lets callbacks on several threads look up at once; only setupJS and
        // shutdown take the lock exclusively.
        std::shared_lock guard(contextsLock());
        auto it = contexts().find(global);
        if (it != contexts().end()) {
            Ptr runtime = it->second.lock();
            // Only a live runtime is cached. An entry whose runtime is already being destroyed
            // gives null at once, without trying the kljs property.
            if (runtime) {
                lastContext = context;
                lastRuntime = runtime;
            }
            return runtime;
        }
    }
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(context, global, KJSString("kljs"), &exception);
    if (exception || !JSValueIsObject(context, value)) return nullptr;
    // The property's object is a wrapper around a bridged value, and the native instance in that
    // value is the runtime. Any other object under the name gives null.
    KJSValuePtr bridged = KJSValueFromWrapper(JSValueToObject(context, value, nullptr));
    return bridged ? bridged->instance().as<KJSRuntime>() : nullptr;
}

// Looks only at the innermost entry. If that runtime is gone the result is null, not the next one
// down the stack.
KJSRuntime::Ptr KJSRuntime::currentRuntime() {
    while (!currentRuntimes.empty()) {
        if (auto runtime = currentRuntimes.back().lock()) return runtime;
        return nullptr;
    }
    return nullptr;
}

// Every push needs a pop on the same thread, in reverse order, since the stack is thread-local.
void KJSRuntime::pushAsCurrentKJS() {
    currentRuntimes.push_back(weak_from_this());
}

void KJSRuntime::popAsCurrentKJS() {
    // Popping out of order would remove another runtime's entry, so a mismatch is logged and the
    // stack stays as it is.
    if (currentRuntimes.empty() || currentRuntimes.back().lock().get() != this) {
        ns::log(QStringLiteral("popAsCurrentKJS: BAD THINGS ARE HAPPENING- trying to pop as current Runtime, "
                               "when we're not the current runtime"));
        return;
    }
    currentRuntimes.pop_back();
}

// ---- The hold ----

bool KJSRuntime::isHeldByCurrentThread() const {
    // The answer follows a loan: while blockLendingHold has the hold on another thread, that
    // thread gets true and the lender false.
    std::lock_guard guard(hold_.mutex);
    return hold_.holder == std::this_thread::get_id();
}

// Runs the block before returning, so callers may capture locals by reference. The thread that has
// the hold runs it inline; any other waits until the runtime is free, takes the hold and gives it
// back afterwards. An exception from the block reaches the caller after the clean-up.
void KJSRuntime::dispatchOnQueue(const std::function<void()> &block) {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock guard(hold_.mutex);
    // A block of a thread that holds the runtime runs at once, inside the hold.
    auto runHeld = [&] {
        // The mutex guards only the bookkeeping. It is unlocked before the block runs, because the
        // block may dispatch again and would otherwise lock the same mutex twice.
        guard.unlock();
        ++blocksRunning[this];
        // A destructor lowers the counter, so it is right even when the block throws. A counter
        // stuck above zero would make evaluateScript refuse for good on this thread.
        struct Done {
            const KJSRuntime *r;
            ~Done() { --blocksRunning[r]; }
        } done{this};
        block();
    };
    if (hold_.holder == me) return runHeld();
    // Free, or lent out by this thread and given back meanwhile.
    hold_.released.wait(guard, [&] { return hold_.depth == 0 || hold_.holder == me; });
    // The hold came back from a loan while this thread waited. An outer call on this thread still
    // owns it and will release it, so no second Release may be set up here.
    if (hold_.holder == me) return runHeld();
    hold_.holder = me;
    // depth only tells free (0) from taken (1). Nested blocks do not raise it, since only the
    // outermost call releases the hold.
    hold_.depth = 1;
    guard.unlock();
    ++blocksRunning[this];
    // Gives the hold back even if the block throws. All waiters are woken, as they wait for
    // different things: some for a free runtime, a lender for its own id.
    struct Release {
        KJSRuntime *r;
        ~Release() {
            --blocksRunning[r];
            std::lock_guard g(r->hold_.mutex);
            r->hold_.holder = std::thread::id();
            r->hold_.depth = 0;
            r->hold_.released.notify_all();
        }
    } release{this};
    block();
}

// Call this on the lending thread, as its id is captured here, and run the result on the other one
// while the lender waits. Example: A holds the runtime and waits for B; the holder becomes B, B's
// dispatches run inline, and at the end the holder is A again.
std::function<void()> KJSRuntime::blockLendingHold(std::function<void()> block) {
    const std::thread::id lender = std::this_thread::get_id();
    std::weak_ptr<KJSRuntime> weak = weak_from_this();
    return [weak, lender, block = std::move(block)] {
        // The wrapper holds only a weak pointer, so a block left in some queue does not keep the
        // runtime alive. The strong pointer taken here lasts until the clean-up objects below have
        // run.
        auto runtime = weak.lock();
        if (!runtime) {
            block();
            return;
        }
        std::unique_lock guard(runtime->hold_.mutex);
        // The lender may have stopped waiting before this block started. Then there is nothing to
        // borrow, and dispatches inside the block wait for their turn like those of any thread.
        if (runtime->hold_.holder != lender || runtime->hold_.depth == 0) {
            guard.unlock();
            block();
            return;
        }
        // depth stays at 1 during the loan, so the wait condition of unrelated threads remains
        // false.
        runtime->hold_.holder = std::this_thread::get_id();
        guard.unlock();
        struct Back {
            KJSRuntime *r;
            std::thread::id lender;
            ~Back() {
                std::lock_guard g(r->hold_.mutex);
                r->hold_.holder = lender;
                // The lender may already wait for the runtime (woken before the hold came back).
                r->hold_.released.notify_all();
            }
        } back{runtime.get(), lender};
        // The borrowing thread runs no block of the runtime yet: its own evaluations are allowed.
        const int saved = blocksRunning[runtime.get()];
        blocksRunning[runtime.get()] = 0;
        // Destroyed before the object that returns the hold, so this thread's counter is back at
        // its old value, say 2 after having been 0, by the time the lender goes on.
        struct Restore {
            const KJSRuntime *r;
            int saved;
            ~Restore() { blocksRunning[r] = saved; }
        } restore{runtime.get(), saved};
        block();
    };
}

// ---- Time limit ----

bool KJSRuntime::shouldTerminate(JSContextRef, void *data) {
    // The pointer is the one that setExecutionTimeLimit gave to the engine together with this
    // callback.
    auto *runtime = static_cast<KJSRuntime *>(data);
    // The flag lets handleEvaluationException tell a stopped script from one that threw by itself.
    // Returning true is what stops the script.
    runtime->terminated_ = true;
    return true;
}

void KJSRuntime::setExecutionTimeLimit(double seconds) {
    // Looked up at run time, once per process, because the public headers do not declare the
    // function. The result may be null, which is handled below.
    static auto setLimit =
        reinterpret_cast<SetExecutionTimeLimit>(dlsym(RTLD_DEFAULT, "JSContextGroupSetExecutionTimeLimit"));
    {
        std::lock_guard guard(lock_);
        // Zero and negative values both mean no limit and are stored as 0.
        executionTimeLimit_ = seconds > 0 ? seconds : 0;
        // The engine keeps the limit and times each entry into the script from its start, so the
        // same limit again (every evaluation sets it) needs no call into the engine.
        if (appliedTimeLimit_ && *appliedTimeLimit_ == executionTimeLimit_) return;
        // Noted before the check for the engine function, so when that is absent the message below
        // appears once per changed value and not at every evaluation.
        appliedTimeLimit_ = executionTimeLimit_;
    }
    if (!setLimit) {
        ns::log(QStringLiteral("KJSRuntime: the engine offers no execution time limit"));
        return;
    }
    // The engine's "no limit" is infinity.
    setLimit(group_, seconds > 0 ? seconds : std::numeric_limits<double>::infinity(),
             seconds > 0 ? &shouldTerminate : nullptr, this);
}

double KJSRuntime::executionTimeLimit() const {
    std::lock_guard guard(lock_);
    return executionTimeLimit_;
}

// ---- Evaluation ----

void KJSRuntime::handleEvaluationException(JSValueRef exception) {
    // A null exception means success, so callers may pass on what the engine returned without a
    // test.
    if (!exception) return;
    // Reads and clears the flag in one step, so that an ordinary exception in the next evaluation
    // is not reported as a timeout.
    if (terminated_.exchange(false)) {
        // The message shows whole seconds, with the fraction cut off: a limit of 2.5 reads as 2.
        reportNSException(
            KJSNativeException(KLJavaScriptExceptionName,
                               QStringLiteral("The script ran longer than %1 seconds and was stopped.")
                                   .arg(qint64(executionTimeLimit()))));
        return;
    }
    reportPossibleJSException(exception);
}

KJSValuePtr KJSRuntime::evaluateScript(const QString &script, const QUrl &sourceURL) {
    // The counter belongs to this thread. A native function called by the running script is
    // refused here with null and a report, while a call from another thread just waits in
    // dispatchOnQueue.
    auto it = blocksRunning.find(this);
    if (it != blocksRunning.end() && it->second > 0) {
        reportNSException(KJSNativeException(
            KLJavaScriptExceptionName, QStringLiteral("evaluateScript: called from inside its own runtime")));
        return nullptr;
    }
    KJSValuePtr result;
    dispatchOnQueue([&] { result = evaluateNoQueue(script, sourceURL); });
    return result;
}

namespace {
// A global's value kept across an evaluation, protected meanwhile.
struct KeptGlobal {
    // The context must outlive this object, as the destructor uses it to end the protection.
    JSContextRef context;
    JSValueRef value = nullptr;
    KeptGlobal(JSContextRef c, const char *name) : context(c) {
        // A missing global reads as undefined, which is kept as "not set": one look-up through the
        // global object's bridge callbacks instead of a presence test and then a read.
        JSValueRef exception = nullptr;
        value = JSObjectGetProperty(c, JSContextGetGlobalObject(c), KJSString(name), &exception);
        // A global whose getter throws is treated as not set; the exception is dropped here.
        if (exception) value = nullptr;
        if (value) JSValueProtect(c, value);
    }
    ~KeptGlobal() {
        if (value) JSValueUnprotect(context, value);
    }
    // null counts as not set too, so a global that held null is removed afterwards rather than
    // written back.
    bool isSet() const {
        return value && !JSValueIsUndefined(context, value) && !JSValueIsNull(context, value);
    }
};

// Example: a.js requires b.js. While b.js loads, __filename names b.js, and this call makes it
// name a.js again. If nothing was set before, the global is removed.
void restoreGlobal(KJSRuntime &runtime, const KeptGlobal &kept, const char *name) {
    JSContextRef context = runtime.contextRef();
    JSObjectRef global = JSContextGetGlobalObject(context);
    if (kept.isSet())
        JSObjectSetProperty(context, global, KJSString(name), kept.value, kJSPropertyAttributeNone, nullptr);
    else
        runtime.removeRuntimeValueWithName(QString::fromLatin1(name));
}
} // namespace

// The caller must have the hold, since the engine is entered directly. The result is null when the
// script throws or bridging fails, and the error has been reported by then.
KJSValuePtr KJSRuntime::evaluateNoQueue(const QString &script, const QUrl &sourceURL) {
    if (!jsContext_) return nullptr;
    // Keeps the runtime alive to the end of this function, even if the script drops the last other
    // reference.
    Ptr self = shared_from_this();
    // Points at the caller's string, which is valid only during this call, and so is reset before
    // returning.
    evaluatingScript_ = &script;
    pushAsCurrentKJS();
    KJSValuePtr result;
    try {
        // Both old values are read before the new ones are set below, otherwise the new ones would
        // be restored.
        KeptGlobal filename(jsContext_, "__filename");
        KeptGlobal dirname(jsContext_, "__dirname");
        if (sourceURL.isValid() && !sourceURL.isEmpty()) {
            // For /tmp/a/b.js, __filename is /tmp/a/b.js and __dirname is /tmp/a.
            const QString path = sourceURL.toLocalFile();
            setObjectForKeyedSubscript(ns::Id::fromValue(path), QStringLiteral("__filename"));
            setObjectForKeyedSubscript(ns::Id::fromValue(QFileInfo(path).path()),
                                       QStringLiteral("__dirname"));
        } else {
            // A script without a file must not see the path of an outer script that is still
            // running.
            removeRuntimeValueWithName(QStringLiteral("__filename"));
            removeRuntimeValueWithName(QStringLiteral("__dirname"));
        }
        JSValueRef exception = nullptr;
        KJSString text(script);
        const bool hasURL = sourceURL.isValid() && !sourceURL.isEmpty();
        KJSString url(hasURL ? sourceURL.toLocalFile() : QString());
        // The URL and the first line number, 1, are what the engine puts into the position of
        // errors. On an exception the returned value is null, so it is bridged only after the
        // check below.
        JSValueRef value = JSEvaluateScript(jsContext_, text, nullptr,
                                            hasURL ? static_cast<JSStringRef>(url) : nullptr, 1, &exception);
        // Reported while __filename and __dirname still belong to the failing script, so a handler
        // that reads them sees the right file.
        handleEvaluationException(exception);
        restoreGlobal(*this, filename, "__filename");
        restoreGlobal(*this, dirname, "__dirname");
        if (!exception) result = KJSValue::valueWithJSValueRef(value, self);
    } catch (const KJSNativeException &exception) {
        reportNSException(exception);
        result.reset();
    } catch (const std::exception &exception) {
        reportNSException(KJSNativeException(QStringLiteral("NSInternalInconsistencyException"),
                                             QString::fromUtf8(exception.what())));
        result.reset();
    }
    // Reached after the caught exceptions as well, which keeps the push above and this pop in
    // balance.
    popAsCurrentKJS();
    evaluatingScript_ = nullptr;
    return result;
}

KJSValuePtr KJSRuntime::evaluateAsModule(const QString &script) {
    KJSValuePtr result;
    dispatchOnQueue([&] {
        // The function around the script makes its top-level variables local. A script with
        // exports.x = 1 gives an object whose x is 1, and assigning module.exports replaces the
        // whole result.
        result = evaluateNoQueue(QStringLiteral("(function() { var module = { exports : {} }; var exports = "
                                                "module.exports; %1 ; return module.exports; })()")
                                     .arg(script),
                                 QUrl());
    });
    return result;
}

bool KJSRuntime::hasFunctionNamed(const QString &name) {
    bool found = false;
    dispatchOnQueue([&] {
        JSValueRef exception = nullptr;
        JSValueRef value = JSObjectGetProperty(jsContext_, JSContextGetGlobalObject(jsContext_),
                                               KJSString(name), &exception);
        // True for any object under this name, callable or not. A getter that throws counts as not
        // found and is not reported.
        found = !exception && value && JSValueIsObject(jsContext_, value);
    });
    return found;
}

// Enters the engine directly, so it is called from inside the hold. null stands for a missing
// name, a value that is no object, or a getter that threw, and only the last is reported here.
JSObjectRef KJSRuntime::functionWithName(const QString &name) {
    JSValueRef exception = nullptr;
    JSValueRef value =
        JSObjectGetProperty(jsContext_, JSContextGetGlobalObject(jsContext_), KJSString(name), &exception);
    if (exception) {
        reportPossibleJSException(exception);
        return nullptr;
    }
    if (!value || !JSValueIsObject(jsContext_, value)) return nullptr;
    return JSValueToObject(jsContext_, value, nullptr);
}

KJSValuePtr KJSRuntime::callFunctionNamed(const QString &name, const std::vector<ns::Id> &arguments) {
    KJSValuePtr result;
    Ptr self = shared_from_this();
    dispatchOnQueue([&] {
        pushAsCurrentKJS();
        try {
            JSObjectRef function = functionWithName(name);
            if (!function) {
                reportNSException(KJSNativeException(KLJavaScriptExceptionName,
                                                     QStringLiteral("Can't find function: '%1'").arg(name)));
                // A missing function gives an undefined value, while a function that throws gives
                // null; both are reported.
                result = KJSValue::valueWithUndefinedInRuntime(self);
            } else {
                // args is a heap array of raw references, which the garbage collector does not
                // scan. The bridged values are kept here so that they outlive the call.
                std::vector<KJSValuePtr> keep;
                std::vector<JSValueRef> args;
                for (const ns::Id &argument : arguments) {
                    KJSValuePtr value = KJSValue::valueWithInstance(argument, self);
                    keep.push_back(value);
                    args.push_back(value->JSValueRef_());
                }
                JSValueRef exception = nullptr;
                // With null as the this object, the function runs with the global object as this.
                JSValueRef value = JSObjectCallAsFunction(jsContext_, function, nullptr, args.size(),
                                                          args.data(), &exception);
                if (exception)
                    handleEvaluationException(exception);
                else
                    result = KJSValue::valueWithJSValueRef(value, self);
            }
        } catch (const KJSNativeException &exception) {
            reportNSException(exception);
            result.reset();
        }
        popAsCurrentKJS();
    });
    return result;
}

// ---- Named values ----

KJSValuePtr KJSRuntime::objectForKeyedSubscript(const QString &name) {
    return objectForKeyedSubscript(name, nullptr);
}

KJSValuePtr KJSRuntime::objectForKeyedSubscript(const QString &name, JSObjectRef object) {
    KJSValuePtr result;
    Ptr self = shared_from_this();
    dispatchOnQueue([&] {
        // Without an object the name is looked up among the globals.
        JSObjectRef target = object ? object : JSContextGetGlobalObject(jsContext_);
        JSValueRef exception = nullptr;
        JSValueRef value = JSObjectGetProperty(jsContext_, target, KJSString(name), &exception);
        // A getter that throws is reported and leaves the result null.
        if (exception) {
            reportPossibleJSException(exception);
            return;
        }
        result = KJSValue::valueWithJSValueRef(value, self);
    });
    return result;
}

void KJSRuntime::setObjectForKeyedSubscript(const KJSValuePtr &value, const QString &name) {
    // The runtime refuses to be stored as a global of its own context and writes a message instead
    // of raising an error.
    if (value && value->instance().as<KJSRuntime>().get() == this) {
        KJSWriteStandardOutput(QStringLiteral("Nice try."));
        return;
    }
    dispatchOnQueue([&] { setObjectForKeyedSubscript(value, name, JSContextGetGlobalObject(jsContext_)); });
}

void KJSRuntime::setObjectForKeyedSubscript(const ns::Id &value, const QString &name) {
    if (value.as<KJSRuntime>().get() == this) {
        KJSWriteStandardOutput(QStringLiteral("Nice try."));
        return;
    }
    // Setting nil deletes the global, so there is no need for a separate remove call.
    if (value.isNil()) {
        removeRuntimeValueWithName(name);
        return;
    }
    Ptr self = shared_from_this();
    // An already bridged value is used as it is, not wrapped a second time. A class object and an
    // instance take different factory functions.
    KJSValuePtr bridged = value.as<KJSValue>();
    if (!bridged)
        bridged = value.isClassObject() ? KJSValue::valueWithClass(value.objectClass(), self)
                                        : KJSValue::valueWithInstance(value, self);
    setObjectForKeyedSubscript(bridged, name);
}

void KJSRuntime::setObjectForKeyedSubscript(const KJSValuePtr &value, const QString &name,
                                            JSObjectRef object) {
    // A null pointer deletes the property, unlike a value that holds undefined, which is stored.
    if (!value) {
        removeRuntimeValueWithName(name, object);
        return;
    }
    dispatchOnQueue([&] {
        JSValueRef exception = nullptr;
        JSValueRef ref = value->JSValueRef_();
        JSObjectSetProperty(jsContext_, object, KJSString(name), ref ? ref : JSValueMakeUndefined(jsContext_),
                            kJSPropertyAttributeNone, &exception);
        if (exception) {
            reportPossibleJSException(exception);
            return;
        }
        // Taken only after the engine call, because setting a property can run callbacks that need
        // lock_ themselves.
        std::lock_guard guard(lock_);
        runtimeObjectNames_.insert(name);
    });
}

void KJSRuntime::removeRuntimeValueWithName(const QString &name) {
    // There is no global object without a context, so after shutdown() this does nothing.
    if (!jsContext_) return;
    removeRuntimeValueWithName(name, JSContextGetGlobalObject(jsContext_));
}

void KJSRuntime::removeRuntimeValueWithName(const QString &name, JSObjectRef object) {
    if (!jsContext_) return;
    dispatchOnQueue([&] {
        JSValueRef exception = nullptr;
        // Deleting a name that does not exist is no error in JavaScript, so callers need not check
        // first.
        JSObjectDeleteProperty(jsContext_, object ? object : JSContextGetGlobalObject(jsContext_),
                               KJSString(name), &exception);
        reportPossibleJSException(exception);
        std::lock_guard guard(lock_);
        runtimeObjectNames_.remove(name);
    });
}

QSet<QString> KJSRuntime::runtimeObjectNames() const {
    // A copy, so shutdown() can loop over the names without holding lock_ while it calls the
    // engine.
    std::lock_guard guard(lock_);
    return runtimeObjectNames_;
}

// ---- Exceptions ----

void KJSRuntime::reportNSException(const KJSNativeException &exception) {
    // The handler is called without lock_, so it may use the runtime, even to set another handler.
    ExceptionHandler handler = exceptionHandler();
    if (handler) {
        handler(shared_from_this(), exception);
        return;
    }
    // Without a handler the error ends in the log; it is not thrown on to the caller.
    ns::log(QStringLiteral("Unhandled exception in KJSRuntime! Please assign an exception handler"));
    ns::log(exception.description());
}

void KJSRuntime::reportPossibleJSException(JSValueRef exception) {
    if (!exception || !jsContext_) return;
    JSContextRef context = jsContext_;
    // A script may throw any value. throw "x" gives the reason x and no user info, while an Error
    // object also gives its properties below.
    const QString reason = KJSStringFromJSValue(exception, context);
    QVariantMap userInfo;
    if (JSValueIsObject(context, exception)) {
        JSObjectRef object = JSValueToObject(context, exception, nullptr);
        // Lists only enumerable properties, and message and stack of an Error are not among them.
        // That is why the loop further down asks for such names one by one.
        JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, object);
        for (size_t i = 0; i < JSPropertyNameArrayGetCount(names); ++i) {
            JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
            JSValueRef value = JSObjectGetProperty(context, object, name, nullptr);
            userInfo.insert(KJSStringFromJSString(name), KJSStringFromJSValue(value, context));
        }
        // The array comes from a Copy function and must be released here. The names taken from it
        // belong to it and are not released separately.
        JSPropertyNameArrayRelease(names);
        for (const char *key : {"name", "message", "line", "column", "sourceURL", "stack"}) {
            const QString k = QString::fromLatin1(key);
            // A property that was enumerable is already there and is not read again, which could
            // run its getter twice.
            if (userInfo.contains(k)) continue;
            JSValueRef value = JSObjectGetProperty(context, object, KJSString(key), nullptr);
            if (value && !JSValueIsUndefined(context, value))
                userInfo.insert(k, KJSStringFromJSValue(value, context));
        }
    }
    reportNSException(KJSNativeException(KLJavaScriptExceptionName, reason, userInfo));
}

// ---- Memory ----

void KJSRuntime::setUseSynchronousGarbageCollectForDebugging(bool value) {
    synchronousGarbageCollect = value;
}
bool KJSRuntime::useSynchronousGarbageCollectForDebugging() {
    return synchronousGarbageCollect;
}

namespace {
// The collector scans the stack for anything that looks like a reference. Overwriting 65536 bytes
// below the caller wipes leftovers of finished calls that could keep dead objects alive. Inlined,
// the buffer would become part of the caller's frame.
[[gnu::noinline]] void clearStack() {
    volatile unsigned char buffer[65536];
    std::memset(const_cast<unsigned char *>(buffer), 0, sizeof buffer);
}
} // namespace

void KJSRuntime::garbageCollect() {
    if (!jsContext_) return;
    dispatchOnQueue([&] {
        clearStack();
        if (useSynchronousGarbageCollectForDebugging()) {
            // This engine function is looked up by name, once. If it is absent, nothing is
            // collected in this mode.
            static auto collect = reinterpret_cast<SynchronousCollect>(
                dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
            if (collect) collect(jsContext_);
        } else {
            JSGarbageCollect(jsContext_);
        }
    });
}

JSObjectRef KJSRuntime::newJSValueForWrapper(const KJSValuePtr &value) {
    // The object's private data is a heap copy of the shared pointer, so the bridged value lives
    // as long as that copy. Whoever finalizes the object has to delete it.
    return JSObjectMake(jsContext_, globalClass_, new KJSValuePtr(value));
}

// Gives the same JavaScript object for a symbol each time, so that scripts can compare them and no
// wrapper is made twice.
JSObjectRef KJSRuntime::wrapperForSymbol(const KJSSymbolPtr &symbol) {
    {
        std::lock_guard guard(lock_);
        auto it = symbolWrappers_.find(symbol.get());
        if (it != symbolWrappers_.end()) return it->second.second;
    }
    JSObjectRef wrapper = newJSValueForWrapper(KJSValue::valueWithSymbol(symbol, shared_from_this()));
    // The map is invisible to the collector, so without this the cached wrapper could be
    // collected. shutdown() ends the protection.
    JSValueProtect(jsContext_, wrapper);
    std::lock_guard guard(lock_);
    // The key is a raw address. Keeping the shared pointer in the entry ensures that the address
    // is not reused for another symbol meanwhile.
    symbolWrappers_[symbol.get()] = {symbol, wrapper};
    return wrapper;
}

// ---- Frameworks ----

void KJSRuntime::loadFrameworkAtPath(const QString &path) {
    // For /System/Library/Frameworks/AppKit.framework the name is AppKit and the file sought is
    // AppKit.bridgesupport. The binary path serves only the log message.
    const QString name = QFileInfo(path).completeBaseName();
    const QString binary = QDir(path).filePath(name);
    const QString text = QDir(bridgeSupportFolder()).filePath(name + QStringLiteral(".bridgesupport"));
    // An empty folder is tested on its own, because QDir would take it for the current directory.
    // Failure is logged and not thrown, so the other frameworks still load.
    if (bridgeSupportFolder().isEmpty() || !QFileInfo(text).isFile()) {
        ns::log(QStringLiteral("ERROR: Could not load framework dylib: %1, %2").arg(name, binary));
        return;
    }
    KJSSymbolManager::sharedManager().parseBridgeFileAtPath(text);
}

// ---- Modules ----

void KJSRuntime::setCoreModuleMap(const QHash<QString, QUrl> &map) {
    std::lock_guard guard(lock_);
    coreModuleMap_ = map;
}

void KJSRuntime::addURLToModuleSearchPath(const QUrl &url) {
    std::lock_guard guard(lock_);
    // Adding a folder again changes nothing. require() searches in the order in which the folders
    // were first added.
    if (!moduleSearchPaths_.contains(url)) moduleSearchPaths_.append(url);
}

// Returns a copy in no particular order. During a load it can include the unfinished exports of a
// module.
std::vector<KJSValuePtr> KJSRuntime::modules() const {
    std::lock_guard guard(lock_);
    std::vector<KJSValuePtr> list;
    for (const KJSValuePtr &value : cachedModules_)
        list.push_back(value);
    return list;
}

namespace {

// An existing file is taken as it is, a missing path is tried with .js added, and a folder leads
// to its package.json or index.js. An empty URL means that nothing was found. Example: /m/a with
// no such entry gives /m/a.js if that is a file.
QUrl resolvePath(const QString &path) {
    QFileInfo info(path);
    if (!info.exists()) {
        QFileInfo withExtension(path + QStringLiteral(".js"));
        if (withExtension.exists() && !withExtension.isDir())
            return QUrl::fromLocalFile(withExtension.absoluteFilePath());
        return {};
    }
    if (info.isFile()) return QUrl::fromLocalFile(info.absoluteFilePath());
    const QDir dir(path);
    QFile package(dir.filePath(QStringLiteral("package.json")));
    if (package.open(QIODevice::ReadOnly)) {
        const QJsonDocument json = QJsonDocument::fromJson(package.readAll());
        // Broken JSON and a missing or non-text main all give an empty string, so the search goes
        // on with index.js.
        const QString main =
            json.isObject() ? json.object().value(QStringLiteral("main")).toString() : QString();
        if (!main.isEmpty()) {
            // Makes main relative to the package in each form: lib/x becomes ./lib/x, and /x
            // becomes ./x instead of a path from the root.
            QString relative = main;
            if (relative.startsWith(QLatin1Char('/')))
                relative.prepend(QLatin1Char('.'));
            else if (!relative.startsWith(QLatin1Char('.')))
                relative.prepend(QStringLiteral("./"));
            const QString target = QDir::cleanPath(dir.absolutePath() + QLatin1Char('/') + relative);
            // The main file stays inside the package's folder.
            if (target == dir.absolutePath() || target.startsWith(dir.absolutePath() + QLatin1Char('/')))
                return resolvePath(target);
            // A main outside the package ends the search; index.js is not tried instead.
            return {};
        }
    }
    QFileInfo index(dir.filePath(QStringLiteral("index.js")));
    if (index.exists() && !index.isDir()) return QUrl::fromLocalFile(index.absoluteFilePath());
    return {};
}

} // namespace

QUrl KJSRuntime::resolveModule(const QString &name, const QUrl &currentURL, bool *isRequiringCoreModule) {
    // A name that starts with a dot, a slash or a tilde is a path. Any other is a core module and
    // is looked up in the map alone; require() tries the search folders for it afterwards.
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('/')) ||
        name.startsWith(QLatin1Char('~'))) {
        if (isRequiringCoreModule) *isRequiringCoreModule = false;
        QString path = name;
        // ~/m.js becomes the home folder followed by /m.js.
        if (path.startsWith(QLatin1Char('~'))) path = QDir::homePath() + path.mid(1);
        if (name.startsWith(QLatin1Char('.'))) {
            // Example: from /m/a.js, ./b becomes /m/./b, is cleaned to /m/b and can end as
            // /m/b.js. Without a current file, the working directory is the base.
            const QString base = currentURL.isValid() && !currentURL.isEmpty()
                                     ? currentURL.toLocalFile()
                                     : QDir::currentPath() + QLatin1Char('/');
            // A base folder ends with a slash; otherwise its last component is a file.
            const QString folderPath =
                base.endsWith(QLatin1Char('/')) ? base : QFileInfo(base).path() + QLatin1Char('/');
            path = folderPath + path;
        }
        return resolvePath(QDir::cleanPath(path));
    }
    if (isRequiringCoreModule) *isRequiringCoreModule = true;
    std::lock_guard guard(lock_);
    // An unknown name gives an empty URL, which callers treat as not found.
    return coreModuleMap_.value(name);
}

// The resolve handler is asked first, then resolveModule, then the search folders. The URL found
// is the key to the cache, and only a miss loads the file.
KJSValuePtr KJSRuntime::require(const QString &name) {
    QUrl base;
    ResolveModuleHandler resolver;
    QList<QUrl> searchPaths;
    {
        std::lock_guard guard(lock_);
        // The last entry is the module being loaded right now, so relative names count from its
        // folder. The trailing slash added below marks the base as a folder for resolveModule.
        if (!currentlyLoadingModuleURL_.isEmpty()) {
            const QString path = currentlyLoadingModuleURL_.last().toLocalFile();
            base = QUrl::fromLocalFile(QFileInfo(path).path() + QLatin1Char('/'));
        }
        // Copied under the lock and used after it, since the handler may call back into the
        // runtime and resolveModule takes lock_ itself.
        resolver = resolveModuleHandler_;
        searchPaths = moduleSearchPaths_;
    }
    Ptr self = shared_from_this();
    QUrl url;
    if (resolver) url = resolver(self, name);
    if (url.isEmpty()) {
        bool core = false;
        url = resolveModule(name, base, &core);
    }
    if (url.isEmpty()) {
        for (const QUrl &folderURL : searchPaths) {
            QString folderPath = folderURL.toLocalFile();
            if (!folderPath.endsWith(QLatin1Char('/'))) folderPath += QLatin1Char('/');
            // The added ./ turns a bare name into a path: util with the folder /libs gives
            // /libs/util and so /libs/util.js. The first folder with a match wins.
            url = resolveModule(QStringLiteral("./") + name, QUrl::fromLocalFile(folderPath), nullptr);
            if (!url.isEmpty()) break;
        }
    }
    // A name that cannot be resolved gives undefined without a report, whereas a resolved file
    // that cannot be opened raises an exception.
    if (url.isEmpty()) return KJSValue::valueWithUndefinedInRuntime(self);
    // Different names that lead to the same file, such as ./b and ../m/b, share one entry and run
    // the module once.
    const QString key = url.toString();
    {
        std::lock_guard guard(lock_);
        auto cached = cachedModules_.find(key);
        // In a cycle this is the unfinished exports object that evaluateModuleAtURL stored before
        // running the module.
        if (cached != cachedModules_.end()) return cached.value();
    }
    KJSValuePtr exports = evaluateModuleAtURL(url);
    // A failed module is not cached, so the next require() runs it again.
    if (!exports) return KJSValue::valueWithUndefinedInRuntime(self);
    ModuleWasLoadedHandler loaded;
    {
        std::lock_guard guard(lock_);
        cachedModules_.insert(key, exports);
        loaded = moduleWasLoadedHandler_;
    }
    // Cached exports must survive collection even if no script refers to them. shutdown() takes
    // this protection back.
    exports->protect();
    // Called once per load and not for a cached result, after the module is in the cache and with
    // lock_ released.
    if (loaded) loaded(self, exports, url);
    return exports;
}

KJSValuePtr KJSRuntime::evaluateModuleAtURL(const QUrl &url) {
    if (url.isEmpty()) return nullptr;
    const QString path = url.toLocalFile();
    // Read before the hold is taken, so a missing file throws without touching the state of
    // modules being loaded.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KJSNativeException(QStringLiteral("NSInvalidArgumentException"),
                                 QStringLiteral("Cannot find module %1").arg(path));
    const QString text = QString::fromUtf8(file.readAll());
    Ptr self = shared_from_this();
    const QString key = url.toString();
    KJSValuePtr exports;
    dispatchOnQueue([&] {
        // The module object is made before the module runs, so that a module which requires this
        // one while it is still loading (a cycle) receives its exports as they stand.
        KJSValuePtr module = evaluateNoQueue(QStringLiteral("({ exports : {} })"), QUrl());
        // Leaves only the block; exports stays null and require() answers undefined.
        if (!module) return;
        KJSValuePtr partial = module->objectForKeyedSubscript(QStringLiteral("exports"));
        {
            std::lock_guard guard(lock_);
            // Pushed before the module runs, so that its own require() calls resolve against its
            // folder. The entry is removed again once the module has run.
            currentlyLoadingModuleURL_.append(url);
            if (partial) cachedModules_.insert(key, partial);
        }
        if (partial) partial->protect();
        // Set for the whole load, because evaluateNoQueue puts the globals back as soon as it has
        // made the function, while the module's body runs later, in callWithArguments.
        KeptGlobal filename(jsContext_, "__filename");
        KeptGlobal dirname(jsContext_, "__dirname");
        setObjectForKeyedSubscript(ns::Id::fromValue(path), QStringLiteral("__filename"));
        setObjectForKeyedSubscript(ns::Id::fromValue(QFileInfo(path).path()), QStringLiteral("__dirname"));
        KJSValuePtr function =
            evaluateNoQueue(QStringLiteral("(function(__filename, __dirname, module) {\nvar exports = "
                                           "module.exports;\n%1;\nreturn module.exports;})")
                                .arg(text),
                            url);
        if (function) {
            // The paths are also passed as parameters, so functions of the module that run later
            // still see their own file, whatever the globals say by then.
            exports = function->callWithArguments({KJSValue::valueWithString(path, self),
                                                   KJSValue::valueWithString(QFileInfo(path).path(), self),
                                                   module});
        }
        restoreGlobal(*this, filename, "__filename");
        restoreGlobal(*this, dirname, "__dirname");
        {
            std::lock_guard guard(lock_);
            if (!currentlyLoadingModuleURL_.isEmpty()) currentlyLoadingModuleURL_.removeLast();
            // The unfinished exports go, because the module may have replaced module.exports.
            // require() stores the final object, and a failed load leaves no entry.
            cachedModules_.remove(key);
        }
        if (partial) partial->unprotect();
    });
    return exports;
}

// ---- Teardown ----

void KJSRuntime::shutdown() {
    // Safe to call twice, as jsContext_ is null after the first time. It does not go through
    // dispatchOnQueue, so no other thread may be using the runtime.
    if (!jsContext_) return;
    JSObjectRef global = JSContextGetGlobalObject(jsContext_);
    // Named here because a script created console, so it is not among the recorded names.
    JSObjectDeleteProperty(jsContext_, global, KJSString("console"), nullptr);
    for (const QString &name : runtimeObjectNames())
        JSObjectDeleteProperty(jsContext_, global, KJSString(name), nullptr);
    {
        std::lock_guard guard(lock_);
        runtimeObjectNames_.clear();
    }
    // The map is swapped out under the lock and emptied outside it, so unprotecting and destroying
    // values does not happen with lock_ held. It has to be done while the context still exists.
    QHash<QString, KJSValuePtr> cached;
    {
        std::lock_guard guard(lock_);
        cached.swap(cachedModules_);
    }
    for (const KJSValuePtr &value : cached)
        if (value && value->protectCount() > 0) value->unprotect();
    cached.clear();
    selfValue_.reset();
    // Each cached wrapper was protected once when it was made and is unprotected once here, which
    // lets the final collection free it.
    std::unordered_map<const KJSSymbol *, std::pair<KJSSymbolPtr, JSObjectRef>> wrappers;
    {
        std::lock_guard guard(lock_);
        wrappers.swap(symbolWrappers_);
    }
    for (const auto &entry : wrappers)
        JSValueUnprotect(jsContext_, entry.second.second);
    {
        // The key is an address that a later context could get again, so the entry must go before
        // the context is released.
        std::unique_lock guard(contextsLock());
        contexts().erase(global);
    }
    JSClassRelease(globalClass_);
    globalClass_ = nullptr;
    clearStack();
    // A last collection while the context is still valid; then the context is released, and after
    // it the group that contains it.
    JSGarbageCollect(jsContext_);
    JSGlobalContextRelease(jsContext_);
    jsContext_ = nullptr;
    JSContextGroupRelease(group_);
    group_ = nullptr;
}

void KJSRuntime::installRunloop() {
    // The thread object is made with a shared pointer to this runtime, so installRunloop needs a
    // runtime that is owned by one.
    auto thread = KJSRunLoopThread::create(shared_from_this());
    {
        // Stored before start(), so that code on the new thread can already get it from
        // runloopThread().
        std::lock_guard guard(lock_);
        runloopThread_ = thread;
    }
    thread->start();
    thread->join();
}

std::shared_ptr<KJSRunLoopThread> KJSRuntime::runloopThread() const {
    std::lock_guard guard(lock_);
    return runloopThread_;
}

// ---- Handlers ----

void KJSRuntime::setExceptionHandler(ExceptionHandler handler) {
    std::lock_guard guard(lock_);
    exceptionHandler_ = std::move(handler);
}
// Returns a copy, so a handler that is being called is not destroyed when another thread sets a
// new one.
KJSRuntime::ExceptionHandler KJSRuntime::exceptionHandler() const {
    std::lock_guard guard(lock_);
    return exceptionHandler_;
}
// An empty handler sends printed text back to standard output.
void KJSRuntime::setPrintHandler(PrintHandler handler) {
    std::lock_guard guard(lock_);
    printHandler_ = std::move(handler);
}
KJSRuntime::PrintHandler KJSRuntime::printHandler() const {
    std::lock_guard guard(lock_);
    return printHandler_;
}
void KJSRuntime::setFinalizeHandler(FinalizeHandler handler) {
    std::lock_guard guard(lock_);
    finalizeHandler_ = std::move(handler);
}
KJSRuntime::FinalizeHandler KJSRuntime::finalizeHandler() const {
    std::lock_guard guard(lock_);
    return finalizeHandler_;
}
// require() copies the handler when it starts, so a change made during a load applies from the
// next require() on. An empty URL from the handler hands over to the normal lookup.
void KJSRuntime::setResolveModuleHandler(ResolveModuleHandler handler) {
    std::lock_guard guard(lock_);
    resolveModuleHandler_ = std::move(handler);
}
// Read only after the module has run, so a handler that the module's own code sets is already told
// about that module.
void KJSRuntime::setModuleWasLoadedHandler(ModuleWasLoadedHandler handler) {
    std::lock_guard guard(lock_);
    moduleWasLoadedHandler_ = std::move(handler);
}
