#include "diagnostics/GVDiagnosticsRegistration.h"

#include "brushes/KLScriptCanvasHandle.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVEvent.h"
#include "diagnostics/GVApplicationDiagnostics.h"
#include "diagnostics/GVCanvasPerf.h"
#include "diagnostics/GVImageAccumulatorTests.h"
#include "diagnostics/GVTruncatedTextFields.h"
#include "document/GVDocument.h"
#include "layers/GVImageAccumulator.h"
#include "ns/ObjectRuntime.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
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

using CanvasHandle = std::shared_ptr<KLScriptCanvasHandle>;
using PerfPtr = std::shared_ptr<GVCanvasPerf>;

GVCanvas *canvasOf(const CanvasHandle &handle) {
    return handle ? handle->canvas.data() : nullptr;
}

// Points cross to scripts as lists of three numbers [x, y, z].
QVariantList pointLists(const std::vector<ci::CIVector> &points) {
    QVariantList lists;
    for (const ci::CIVector &p : points)
        lists.append(QVariant(QVariantList{p.X(), p.Y(), p.Z()}));
    return lists;
}

std::vector<ci::CIVector> pointsFromLists(const QVariantList &lists) {
    std::vector<ci::CIVector> points;
    for (const QVariant &item : lists) {
        const QVariantList p = item.toList();
        if (p.size() >= 2)
            points.push_back(ci::CIVector::vectorWithX(p[0].toDouble(), p[1].toDouble(),
                                                       p.size() > 2 ? p[2].toDouble() : 1.0));
    }
    return points;
}

void registerStrokeHarness(ns::ObjectRuntime &r) {
    r.registerClass<GVCanvasPerf>(QStringLiteral("GVCanvasPerf"))
        .classMethod("new", [] { return GVCanvasPerf::create(); })
        .classMethod("startRecordingWithEvent:inCanvas:",
                     [](const std::shared_ptr<GVEvent> &event, const CanvasHandle &canvas) {
                         return GVCanvasPerf::startRecordingWithEvent(event, canvasOf(canvas));
                     })
        .classMethod("sendBrush1ToCanvas:",
                     [](const CanvasHandle &canvas) { GVCanvasPerf::sendBrush1ToCanvas(canvasOf(canvas)); })
        .classMethod("sendBrush2MouseNoCoalesceToCanvas:",
                     [](const CanvasHandle &canvas) {
                         GVCanvasPerf::sendBrush2MouseNoCoalesceToCanvas(canvasOf(canvas));
                     })
        .classMethod(
            "sendGradient1ToCanvas:",
            [](const CanvasHandle &canvas) { GVCanvasPerf::sendGradient1ToCanvas(canvasOf(canvas)); })
        .classMethod("sendScreenLocations:forCanvas:",
                     [](const QVariantList &locations, const CanvasHandle &canvas) {
                         GVCanvasPerf::sendScreenLocations(pointsFromLists(locations), canvasOf(canvas));
                     })
        .classMethod("lastReplaySeconds", [] { return GVCanvasPerf::lastReplaySeconds(); })
        .method("addEvent:",
                [](const PerfPtr &self, const std::shared_ptr<GVEvent> &event) {
                    if (self) self->addEvent(event);
                })
        .method("printEvents",
                [](const PerfPtr &self) {
                    if (self) self->printEvents();
                })
        .method("eventsText", [](const PerfPtr &self) { return self ? self->eventsText() : QString(); })
        .method("events",
                [](const PerfPtr &self) { return self ? pointLists(self->events()) : QVariantList(); })
        .method("canvasSize", [](const PerfPtr &self) { return self ? self->canvasSize() : QSizeF(); });
}

// A window as scripts hold it: the widget is owned by the toolkit, so scripts keep a guarded pointer.
struct GVScriptWindowHandle {
    QPointer<QWidget> window;
};
using WindowHandle = std::shared_ptr<GVScriptWindowHandle>;

WindowHandle handleForWindow(QWidget *window) {
    if (!window) return nullptr;
    auto handle = std::make_shared<GVScriptWindowHandle>();
    handle->window = window;
    return handle;
}

void registerWindowFinder(ns::ObjectRuntime &r) {
    r.registerClass<GVScriptWindowHandle>(QStringLiteral("NSWindow"))
        .classMethod("keyWindow", [] { return handleForWindow(QApplication::activeWindow()); })
        .classMethod("windows",
                     [] {
                         QVariantList windows;
                         for (QWidget *top : QApplication::topLevelWidgets())
                             if (top->isWindow() && top->isVisible())
                                 windows.append(ns::Id::fromObject(handleForWindow(top)).toVariant());
                         return windows;
                     })
        .method("title",
                [](const WindowHandle &self) {
                    return self && self->window ? self->window->windowTitle() : QString();
                })
        // The action form: the sender is ignored. Answers how many fields were found.
        .method("searchForTruncatedTextFields:", [](const WindowHandle &self, const ns::Id &) {
            return qulonglong(self && self->window ? searchForTruncatedTextFields(self->window) : 0);
        });
}

} // namespace

void GVDiagnosticsRegister() {
    static std::once_flag once;
    std::call_once(once, [] {
        ns::ObjectRuntime &r = ns::ObjectRuntime::shared();
        registerApplicationMethods(r);
        registerAccumulatorTests(r);
        registerStrokeHarness(r);
        registerWindowFinder(r);
    });
}
