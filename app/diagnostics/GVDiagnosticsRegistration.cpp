#include "diagnostics/GVDiagnosticsRegistration.h"

#include "diagnostics/GVApplicationDiagnostics.h"
#include "diagnostics/GVImageAccumulatorTests.h"
#include "document/GVDocument.h"
#include "layers/GVImageAccumulator.h"
#include "ns/ObjectRuntime.h"

#include <mutex>

namespace {

using DocumentPtr = std::shared_ptr<GVDocument>;

// The application object of scripts is an NSApplication: the comparisons and the regression run join
// its methods.
void registerApplicationMethods(ns::ObjectRuntime &r) {
    r.registerClass(QStringLiteral("NSApplication"))
        .method("compare:to:tolerance:",
                [](const ns::Id &, const QString &a, const QString &b, int tolerance) {
                    return GVApplicationDiagnostics::compare(a, b, tolerance);
                })
        .method("compareImageAtPath:toImageAtPath:withTolerance:",
                [](const ns::Id &, const QString &a, const QString &b, int tolerance) {
                    return GVApplicationDiagnostics::compareImageAtPath(a, b, tolerance);
                })
        .method("compareImageAtPath:toImageAtPath:",
                [](const ns::Id &, const QString &a, const QString &b) {
                    return GVApplicationDiagnostics::compareImageAtPath(a, b);
                })
        .method("runDocument:toFileName:tolerance:checkUndo:matchProfiles:",
                [](const ns::Id &, const DocumentPtr &document, const QString &name, int tolerance,
                   bool checkUndo, bool matchProfiles) {
                    return GVApplicationDiagnostics::runDocument(document, name, tolerance, checkUndo,
                                                                 matchProfiles);
                });
}

// The pixel buffer's self-tests as its class methods; each answers whether it passed.
void registerAccumulatorTests(ns::ObjectRuntime &r) {
    using T = GVImageAccumulatorTests;
    r.registerClass<GVImageAccumulator>(QStringLiteral("GVImageAccumulator"))
        .classMethod("testLocks:", [](qulonglong operations) { return T::testLocks(size_t(operations)); })
        .classMethod("testMultiLocks:", [](qulonglong runs) { return T::testMultiLocks(size_t(runs)); })
        .classMethod("testDuo", [] { return T::testDuo(); })
        .classMethod("testAsyncRenderingOnCGMemory", [] { return T::testAsyncRenderingOnCGMemory(); })
        .classMethod("testFastCopyImageDirtyRect", [] { return T::testFastCopyImageDirtyRect(); })
        .classMethod("testStopAsyncRenderingWaits", [] { return T::testStopAsyncRenderingWaits(); })
        .classMethod("testQvsQL", [] { T::testQvsQL(); });
}

} // namespace

void GVDiagnosticsRegister() {
    static std::once_flag once;
    std::call_once(once, [] {
        ns::ObjectRuntime &r = ns::ObjectRuntime::shared();
        registerApplicationMethods(r);
        registerAccumulatorTests(r);
    });
}
