// The script bridge's costs: a million calls of a registered native method that adds two numbers
// from a script loop, beside the same loop calling a plain JavaScriptCore native function that adds
// them; and a 64 MB data object made into a Float32Array beside a memcpy of the same bytes.

#include "BenchMain.h"
#include "ns/Log.h"
#include "script/KJSConversions.h"
#include "script/KJSRegistration.h"
#include "script/KJSRuntime.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kCalls = 1000000;
// 64 << 20 is 67,108,864 bytes, a multiple of four, so it divides evenly into 16,777,216 floats.
constexpr qsizetype kBytes = 64 << 20;

// Carries no state: the registered method ignores its receiver and only adds, which leaves the
// call itself as the main cost.
struct BenchAdder {};

KJSRuntime::Ptr makeRuntime() {
    // Each benchmark asks for its own runtime, but the class registry is shared by the process, so
    // the log sink and the classes are set up on the first call only.
    static std::once_flag once;
    std::call_once(once, [] {
        ns::setLogSink([](const QString &) {});
        KJSRegisterScriptClasses();
        ns::ObjectRuntime::shared()
            .registerClass<BenchAdder>(QStringLiteral("BenchAdder"))
            .classMethod("adder", []() { return std::make_shared<BenchAdder>(); })
            .method("add:to:", [](const std::shared_ptr<BenchAdder> &, double a, double b) { return a + b; });
    });
    return KJSRuntime::create();
}

JSValueRef plainAdd(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                    const JSValueRef arguments[], JSValueRef *) {
    // The arguments array holds only as many values as the script passed, so both reads below
    // depend on this check.
    if (count < 2) return JSValueMakeUndefined(context);
    return JSValueMakeNumber(context, JSValueToNumber(context, arguments[0], nullptr) +
                                          JSValueToNumber(context, arguments[1], nullptr));
}

void runLoop(benchmark::State &state, const KJSRuntime::Ptr &runtime, const QString &call) {
    // The function wrapper makes s and i locals; as globals they would be properties of the global
    // object, and looking them up would add to each pass. The first arg fills %1 with the call
    // count, the second fills %2 with the call expression.
    const QString script =
        QStringLiteral("(function () { var s = 0; for (var i = 0; i < %1; ++i) s = %2; return s; })()")
            .arg(kCalls)
            .arg(call);
    for (auto _ : state) {
        KJSValuePtr result = runtime->evaluateScript(script);
        benchmark::DoNotOptimize(result);
    }
    // Counts single calls rather than script runs: three iterations report 3,000,000 items.
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_BridgedMethodAdd(benchmark::State &state) {
    KJSRuntime::Ptr runtime = makeRuntime();
    // The object is created once, before timing starts, and kept in a global so that the loop
    // reuses it.
    runtime->evaluateScript(QStringLiteral("var adder = BenchAdder.adder();"));
    // The method registered as add:to: is called from script as add_to_.
    runLoop(state, runtime, QStringLiteral("adder.add_to_(i, 1)"));
}
BENCHMARK(BM_BridgedMethodAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainCallbackAdd(benchmark::State &state) {
    KJSRuntime::Ptr runtime = makeRuntime();
    // The function is made and stored on the global object inside the runtime's queue, before the
    // loop runs, because the script finds plainAdd by its global name.
    runtime->dispatchOnQueue([&] {
        JSContextRef context = runtime->contextRef();
        JSObjectRef function = JSObjectMakeFunctionWithCallback(context, KJSString("plainAdd"), plainAdd);
        JSObjectSetProperty(context, JSContextGetGlobalObject(context), KJSString("plainAdd"), function,
                            kJSPropertyAttributeNone, nullptr);
    });
    runLoop(state, runtime, QStringLiteral("plainAdd(i, 1)"));
}
BENCHMARK(BM_PlainCallbackAdd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Float32ArrayOf64MB(benchmark::State &state) {
    KJSRuntime::Ptr runtime = makeRuntime();
    QByteArray data(kBytes, '\1');
    runtime->setObjectForKeyedSubscript(ns::Id::fromValue(data), QStringLiteral("data"));
    for (auto _ : state) {
        // Asking for the length makes the script's result a number, so the result does not itself
        // hold on to the array.
        KJSValuePtr array = runtime->evaluateScript(QStringLiteral("data.toFloat32Array().length"));
        benchmark::DoNotOptimize(array);
        // Each pass leaves a 64 MB array behind. Collecting between passes keeps them from piling
        // up, and the pause keeps the collection out of the measured time.
        state.PauseTiming();
        runtime->garbageCollect();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Float32ArrayOf64MB)->Unit(benchmark::kMillisecond);

void BM_Memcpy64MB(benchmark::State &state) {
    const std::vector<char> data(static_cast<size_t>(kBytes), '\1');
    for (auto _ : state) {
        // A fresh destination each time, as the typed array's storage is.
        std::vector<char> copy(static_cast<size_t>(kBytes));
        // The vector above zero-fills its storage, so a pass covers allocation, that fill and the
        // release as well as this copy.
        std::memcpy(copy.data(), data.data(), size_t(kBytes));
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Memcpy64MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return benchRunWithPrivateHome<QCoreApplication>(argc, argv);
}
