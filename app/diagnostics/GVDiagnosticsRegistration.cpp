#include "diagnostics/GVDiagnosticsRegistration.h"

#include "diagnostics/GVApplicationDiagnostics.h"
#include "document/GVDocument.h"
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

} // namespace

void GVDiagnosticsRegister() {
    static std::once_flag once;
    std::call_once(once, [] {
        ns::ObjectRuntime &r = ns::ObjectRuntime::shared();
        registerApplicationMethods(r);
    });
}
