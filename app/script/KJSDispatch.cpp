// The dispatch helpers of scripts and the list walk.

#include "script/KJSDispatch.h"

#include "ns/Dispatch.h"
#include "ns/Log.h"
#include "script/KJSRuntime.h"

#include <future>

namespace {

// Returns true when the caller must stop: the value is null or not a script function, and the
// message has been logged. The format needs one %1, filled with the value's description or
// "(null)".
bool refuse(const KJSValuePtr &function, const char *format) {
    if (function && function->isJSFunction()) return false;
    ns::log(QString::fromLatin1(format).arg(function ? function->description() : QStringLiteral("(null)")));
    return true;
}

// The function stays protected from collection until its call has run.
std::function<void()> protectedCall(const KJSValuePtr &function) {
    // Protection starts before the closure is queued, not when it runs, so the function cannot be
    // collected while it waits. The unprotect after the call balances it.
    function->protect();
    return [function] {
        function->callWithArguments({});
        function->unprotect();
    };
}

} // namespace

void KJSDispatch::syncOnMain(const KJSValuePtr &function, const std::shared_ptr<KJSRuntime> &) {
    if (refuse(function, "syncOnMain passed a non function object: %1")) return;
    // The main thread calls directly, because a synchronous dispatch to itself would wait for work
    // that only it can run.
    if (ns::isMainThread()) {
        function->callWithArguments({});
        return;
    }
    // The hold to lend is taken from the function's own runtime; the runtime parameter is not
    // used.
    auto runtime = function->runtime();
    if (!runtime) return;
    ns::dispatchSyncMain(runtime->blockLendingHold([function] { function->callWithArguments({}); }));
}

void KJSDispatch::asyncOnMain(const KJSValuePtr &function, const std::shared_ptr<KJSRuntime> &) {
    if (refuse(function, "asyncOnMain passed a non function object: %1")) return;
    ns::dispatchAsyncMain(protectedCall(function));
}

void KJSDispatch::syncOnBackground(const KJSValuePtr &function, const std::shared_ptr<KJSRuntime> &) {
    if (refuse(function, "syncOnBackground passed a non function object: %1")) return;
    auto runtime = function->runtime();
    if (!runtime) return;
    // Shared between both threads: the waiter may return while the background thread is still
    // inside set_value, and the promise must outlive that.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // The waiter wakes only after the lent hold has come back: woken earlier, it would find the runtime
    // still held by the background thread when the script goes on.
    std::function<void()> call = runtime->blockLendingHold([function] { function->callWithArguments({}); });
    ns::dispatchBackground([call = std::move(call), done] {
        call();
        done->set_value();
    });
    finished.wait();
}

void KJSDispatch::asyncOnBackground(const KJSValuePtr &function, const std::shared_ptr<KJSRuntime> &) {
    if (refuse(function, "asyncOnBackground passed a non function object: %1")) return;
    ns::dispatchBackground(protectedCall(function));
}

void KJSArrayForEach(const QVariantList &list, const KJSValuePtr &function,
                     const std::shared_ptr<KJSRuntime> &runtime) {
    if (!function || !runtime) return;
    // Wrapped once before the loop, so each call gets the same list value as its third argument.
    const KJSValuePtr whole = KJSValue::valueWithInstance(ns::Id::fromValue(list), runtime);
    for (qsizetype i = 0; i < list.size(); ++i) {
        KJSValuePtr element = KJSValue::valueWithInstance(ns::Id::fromValue(list.at(i)), runtime);
        KJSCValue index;
        // The index is passed as a signed 64-bit integer, which matches the width of qsizetype
        // here.
        index.type = 'q';
        index.value.longLongValue = i;
        function->callWithArguments({element, KJSValue::valueWithCValue(index, runtime), whole});
    }
}
