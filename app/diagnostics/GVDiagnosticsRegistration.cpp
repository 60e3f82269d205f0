/*
 * Makes the diagnostics callable from scripts by binding selector names to small lambdas in the
 * shared object runtime. A script call arrives at a lambda, which unwraps handles, turns lists
 * into points or widens counts, and then forwards to the C++ class that does the work. Canvases
 * and windows cross as handles whose target may be gone, so the lambdas or the functions behind
 * them cope with null. GVDiagnosticsRegister runs the registration helpers once per process and
 * also installs the hook that tells the document scripting services whether a test context is
 * current.
 */
#include "diagnostics/GVDiagnosticsRegistration.h"

#include "brushes/KLScriptCanvasHandle.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVEvent.h"
#include "diagnostics/GVApplicationDiagnostics.h"
#include "diagnostics/GVCanvasPerf.h"
#include "diagnostics/GVImageAccumulatorTests.h"
#include "diagnostics/GVTestUtils.h"
#include "diagnostics/GVTruncatedTextFields.h"
#include "document/GVDocument.h"
#include "document/GVDocumentScriptingServices.h"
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
    // An instance method's lambda receives the receiver first and then one argument per colon, so
    // "compare:to:tolerance:" takes the receiver and three values. Class methods elsewhere here
    // take no receiver. The receiver is ignored in these bindings because the diagnostics behind
    // them are static; a selector and its parameter list must be changed together.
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
                    // An empty document pointer needs no check here: runDocument answers it with a
                    // line of text, which the script sees like any other failure.
                    return GVApplicationDiagnostics::runDocument(document, name, tolerance, checkUndo,
                                                                 matchProfiles);
                });
}

// The pixel buffer's self-tests as its class methods; each answers whether it passed.
void registerAccumulatorTests(ns::ObjectRuntime &r) {
    using T = GVImageAccumulatorTests;
    // The counts arrive as qulonglong, the unsigned type used for numbers at this boundary, and
    // are cast to the size_t the tests take. testQvsQL is the exception among these methods: its
    // lambda returns nothing, so a script gets no verdict from it.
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

// An empty handle becomes a null canvas, which the stroke harness accepts: the send calls log a
// line and replay nothing, and startRecordingWithEvent gives a recorder that ignores events until
// it has a canvas. The raw pointer is meant for immediate use; keeping it would lose track of the
// canvas's lifetime.
GVCanvas *canvasOf(const CanvasHandle &handle) {
    return handle ? handle->canvas.data() : nullptr;
}

// Points cross to scripts as lists of three numbers [x, y, z].
QVariantList pointLists(const std::vector<ci::CIVector> &points) {
    QVariantList lists;
    // The QVariant around the inner list keeps each triple as one element. Appending the list
    // directly would pick the overload that joins lists, and two points would arrive as six loose
    // numbers instead of two lists.
    for (const ci::CIVector &p : points)
        lists.append(QVariant(QVariantList{p.X(), p.Y(), p.Z()}));
    return lists;
}

// The reverse of pointLists, but more lenient: z may be left out and then counts as 1.0, and
// entries after the third are ignored. Given [[10, 20], [5], [30, 40, 0.5]] it returns (10, 20, 1)
// and (30, 40, 0.5).
std::vector<ci::CIVector> pointsFromLists(const QVariantList &lists) {
    std::vector<ci::CIVector> points;
    for (const QVariant &item : lists) {
        const QVariantList p = item.toList();
        // An item with fewer than two numbers, or one that is no list and so converts to an empty
        // one, is dropped without a message. The result can therefore be shorter than the input,
        // and if nothing is left the replay logs that it has no points.
        if (p.size() >= 2)
            points.push_back(ci::CIVector::vectorWithX(p[0].toDouble(), p[1].toDouble(),
                                                       p.size() > 2 ? p[2].toDouble() : 1.0));
    }
    return points;
}

void registerStrokeHarness(ns::ObjectRuntime &r) {
    // The send methods return before the stroke is played, since the replay is queued on the main
    // thread. A script that reads lastReplaySeconds straight after sending still gets the previous
    // replay's time, or 0 if none has finished; it has to let the event loop run first.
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
                         // These are global screen positions. The points from a recorder's events
                         // method are normally fractions of the canvas size, so passing them here
                         // unconverted would squeeze the whole stroke into about one screen point.
                         GVCanvasPerf::sendScreenLocations(pointsFromLists(locations), canvasOf(canvas));
                     })
        .classMethod("lastReplaySeconds", [] { return GVCanvasPerf::lastReplaySeconds(); })
        .method("addEvent:",
                [](const PerfPtr &self, const std::shared_ptr<GVEvent> &event) {
                    // Instance methods of the recorder test self first: a call on an empty pointer
                    // does nothing or answers an empty value instead of crashing.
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
    // Becomes null by itself when the toolkit destroys the widget, even while a script still holds
    // the handle. Methods must therefore test both the handle and this pointer before use.
    QPointer<QWidget> window;
};
using WindowHandle = std::shared_ptr<GVScriptWindowHandle>;

// Each call makes a new handle, so two handles for the same window are different objects and
// comparing them does not tell whether the windows are the same. No window gives an empty handle,
// which is what keyWindow answers when no window of this application is active.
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
                         // The toolkit's list also contains hidden top-level widgets, so only
                         // those visible now are passed on. Its order carries no meaning, and
                         // scripts should find a window by its title rather than by its index.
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
            // A window that has been closed and destroyed also answers 0, so 0 alone does not show
            // that a search took place.
            return qulonglong(self && self->window ? searchForTruncatedTextFields(self->window) : 0);
        });
}

using ImagePtr = std::shared_ptr<cg::Image>;

// The runtime class is registered for the non-const cg::Image, while images are handed around as
// pointers to const, so the cast is needed to give scripts an object of the registered type. It
// shares ownership with the original pointer and copies no pixels.
ns::Id imageId(const cg::ImageRef &image) {
    return ns::Id::fromObject(std::const_pointer_cast<cg::Image>(image));
}

void registerTestUtilities(ns::ObjectRuntime &r) {
    using U = GVTestUtils;
    // Both methods only read. Because imageId casts const away, a method added here that modifies
    // the image would change pixels that other holders treat as constant.
    r.registerClass<cg::Image>(QStringLiteral("CGImage"))
        .method("width", [](const ImagePtr &self) { return qulonglong(self ? self->width() : 0); })
        .method("height", [](const ImagePtr &self) { return qulonglong(self ? self->height() : 0); });
    // Registered without a C++ type because scripts only use its class methods. The comparisons
    // without a tolerance argument call GVTestUtils without one too, so the value used is decided
    // there and not in this table.
    r.registerClass(QStringLiteral("GVTestUtils"))
        .classMethod("compareImageAtPath:withCGImage:tolerance:",
                     [](const QString &path, const ImagePtr &image, int tolerance) {
                         return U::compareImageAtPath(path, image, tolerance);
                     })
        .classMethod(
            "compareImageAtPath:withCGImage:",
            [](const QString &path, const ImagePtr &image) { return U::compareImageAtPath(path, image); })
        .classMethod("compareCGImage:withCGImage:tolerance:",
                     [](const ImagePtr &a, const ImagePtr &b, int tolerance) {
                         return U::compareCGImage(a, b, tolerance);
                     })
        .classMethod("compareCGImage:withCGImage:",
                     [](const ImagePtr &a, const ImagePtr &b) { return U::compareCGImage(a, b); })
        .classMethod("viewCGImage:", [](const ImagePtr &image) { U::viewCGImage(image); })
        .classMethod("GVPreciseExtentForCI:", [](QRectF rect) { return U::preciseExtentForCI(rect); })
        .classMethod("GVEqualsFloat:withFloat:", [](double a, double b) { return U::equalsFloat(a, b); })
        .classMethod("GVTestIntegralRect:toRect:",
                     [](QRectF rect, QRectF expected) { return U::testIntegralRect(rect, expected); })
        .classMethod("GVOpaqueBoundsForBitmapContextACC:",
                     [](const std::shared_ptr<GVImageAccumulator> &buffer) {
                         // The utility takes the buffer by reference, so an empty pointer has to
                         // be stopped before it is dereferenced. The script then gets an empty
                         // rectangle, the same value a QRectF has by default.
                         return buffer ? U::opaqueBoundsForAccumulator(*buffer) : QRectF();
                     })
        .classMethod("GVBlendModeForString:", [](const QString &name) { return U::blendModeForString(name); })
        .classMethod("propertiesForImageData:",
                     [](const QByteArray &data) { return U::propertiesForImageData(data); })
        .classMethod("propertiesForImageAtPath:",
                     [](const QString &path) { return U::propertiesForImageAtPath(path); })
        .classMethod("numberOfChannelsForImageData:",
                     [](const QByteArray &data) { return U::numberOfChannelsForImageData(data); })
        .classMethod("imageDataHasAlpha:", [](const QByteArray &data) { return U::imageDataHasAlpha(data); })
        .classMethod("bitsPerPixel:", [](const QByteArray &data) { return U::bitsPerPixel(data); })
        .classMethod("dictOrArrayFromPlistString:",
                     [](const QString &text) { return U::dictOrArrayFromPlistString(text); })
        .classMethod("errorFromCreatingGraphicViaBadDictionary:",
                     [](const QVariantMap &dictionary) {
                         return U::errorFromCreatingGraphicViaBadDictionary(dictionary);
                     })
        .classMethod("convertValue:resolution:fromUnitTag:toUnitTag:",
                     [](double value, double resolution, int from, int to) {
                         return U::convertValue(value, resolution, from, to);
                     })
        // Nothing is kept alive by a pool here: the two calls remain for the scripts that make them.
        .classMethod("pushAutoreleasePool", [] {})
        .classMethod("popAutoreleasePool", [] {});

    using ImageTest = std::shared_ptr<GVTestImage>;
    // An empty receiver answers with zeros, empty values or false, so hasAlpha being false or
    // bitsPerPixel being 0 can also mean there is no test image at all. loadedImage passes through
    // imageId, so its result answers the width and height registered for CGImage.
    r.registerClass<GVTestImage>(QStringLiteral("GVTestImage"))
        .classMethod("testImageWithData:",
                     [](const QByteArray &data) { return GVTestImage::testImageWithData(data); })
        .method("loadedImage",
                [](const ImageTest &self) { return self ? imageId(self->loadedImage()) : ns::Id(); })
        .method("loadedUTI", [](const ImageTest &self) { return self ? self->loadedUTI() : QString(); })
        .method("loadedProps",
                [](const ImageTest &self) { return self ? self->loadedProps() : QVariantMap(); })
        .method("bitsPerComponent",
                [](const ImageTest &self) { return qulonglong(self ? self->bitsPerComponent() : 0); })
        .method("bitsPerPixel",
                [](const ImageTest &self) { return qulonglong(self ? self->bitsPerPixel() : 0); })
        .method("hasAlpha", [](const ImageTest &self) { return self && self->hasAlpha(); })
        .method("numberOfChannelsInColorProfile",
                [](const ImageTest &self) {
                    return qulonglong(self ? self->numberOfChannelsInColorProfile() : 0);
                })
        .method("colorProfileName",
                [](const ImageTest &self) { return self ? self->colorProfileName() : QString(); });

    using Context = std::shared_ptr<GVTestContext>;
    // These calls work on a current context shared by the process's scripts, and the hook
    // installed at the end of the registration looks at the same one. A script that leaves a
    // context current therefore also keeps the trim to edges silent for whatever runs after it.
    r.registerClass<GVTestContext>(QStringLiteral("GVTestContext"))
        .classMethod("currentContext", [] { return GVTestContext::currentContext(); })
        .classMethod("setCurrentContext:",
                     [](const Context &context) { GVTestContext::setCurrentContext(context); })
        .classMethod("push", [] { return GVTestContext::push(); })
        .classMethod("pop", [] { GVTestContext::pop(); })
        .method("ignoreModalWindowsAndCancel",
                [](const Context &self) { return self && self->ignoreModalWindowsAndCancel(); })
        .method("setIgnoreModalWindowsAndCancel:", [](const Context &self, bool on) {
            if (self) self->setIgnoreModalWindowsAndCancel(on);
        });
}

} // namespace

void GVDiagnosticsRegister() {
    // Repeated calls return without registering anything twice, and a call from another thread
    // waits until the first has finished, so every class is in place when the function returns.
    static std::once_flag once;
    std::call_once(once, [] {
        ns::ObjectRuntime &r = ns::ObjectRuntime::shared();
        registerApplicationMethods(r);
        registerAccumulatorTests(r);
        registerStrokeHarness(r);
        registerWindowFinder(r);
        registerTestUtilities(r);
        // The trim to edges ends silently while a test context is current.
        GVDocumentScriptingServices::shared().testContextIsCurrent = [] {
            // The context is looked up each time the hook is called, so it follows contexts that
            // become current or end later. Only a yes or no leaves the lambda, and the hook keeps
            // no context alive.
            return bool(GVTestContext::currentContext());
        };
    });
}
