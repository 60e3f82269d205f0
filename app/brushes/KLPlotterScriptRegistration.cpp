// The plotter engine's classes as scripts see them. A script names a class and a method; only what
// is listed here answers, anything else is the bridge's script error.

#include "brushes/KLPlotterScriptRegistration.h"

#include "brushes/GVBitmapLayer+DumbBrushing.h"
#include "brushes/GVBrushDesignerController.h"
#include "brushes/GVBrushState.h"
#include "brushes/KLBlurBrushWidget.h"
#include "brushes/KLBrushPlotter.h"
#include "brushes/KLBrushSettings.h"
#include "brushes/KLBrushingWidget.h"
#include "brushes/KLBurnBrushWidget.h"
#include "brushes/KLCloningBrushWidget.h"
#include "brushes/KLDebugBrushWidget.h"
#include "brushes/KLDodgeBrushWidget.h"
#include "brushes/KLEraseBrushWidget.h"
#include "brushes/KLOrviaBrushTool.h"
#include "brushes/KLPixelBrushWidget.h"
#include "brushes/KLRedEyeBrushWidget.h"
#include "brushes/KLScriptCanvasHandle.h"
#include "brushes/KLSharpenBrushWidget.h"
#include "brushes/KLSmudgingWidget.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVEvent.h"
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"
#include "ns/ObjectRuntime.h"
#include "script/KJSRuntime.h"
#include "script/KJSValue.h"
#include "window/GVWindowController.h"

#include <QApplication>
#include <QPointer>
#include <mutex>

namespace {

using Id = ns::Id;
using CanvasHandle = std::shared_ptr<KLScriptCanvasHandle>;
using LayerPtr = std::shared_ptr<GVBitmapLayer>;
using ToolPtr = std::shared_ptr<KLOrviaBrushTool>;

// A widget of any of the registered widget classes.
KLBrushingWidgetPtr widgetFromId(const Id &id) {
    // The classes tried here are the ones KLPlotterRegisterScriptClasses registers through
    // registerWidget; keep the two lists in step. An Id that holds none of them gives null, which
    // the callers below treat as no widget.
    if (auto w = id.as<KLBrushingWidget>()) return w;
    if (auto w = id.as<KLCloningBrushWidget>()) return w;
    if (auto w = id.as<KLBurnBrushWidget>()) return w;
    if (auto w = id.as<KLDodgeBrushWidget>()) return w;
    if (auto w = id.as<KLBlurBrushWidget>()) return w;
    if (auto w = id.as<KLSharpenBrushWidget>()) return w;
    if (auto w = id.as<KLRedEyeBrushWidget>()) return w;
    if (auto w = id.as<KLPixelBrushWidget>()) return w;
    if (auto w = id.as<KLEraseBrushWidget>()) return w;
    if (auto w = id.as<KLSmudgingWidget>()) return w;
    if (auto w = id.as<KLDebugBrushWidget>()) return w;
    return nullptr;
}

// The widget with its own class, as scripts see it.
Id idForWidget(const KLBrushingWidgetPtr &w) {
    if (!w) return {};
    // className() is virtual, so the concrete class is found even through a base pointer: a
    // KLPixelBrushWidget goes out tagged as KLPixelBrushWidget. The string must therefore equal
    // the name given to registerWidget; a name that is not registered gives an empty Id.
    const ns::Class *cls = ns::ObjectRuntime::shared().classNamed(QString::fromLatin1(w->className()));
    if (!cls) return {};
    return Id::fromObject(std::static_pointer_cast<void>(w), cls->type(), cls);
}

// Goes from the document to its window controller, then to the window, then to the first canvas
// found among the window's descendants. A document without a window, or a window without a canvas,
// gives null, so callers must expect that.
GVCanvas *canvasOfDocument(const std::shared_ptr<GVDocument> &document) {
    if (!document) return nullptr;
    auto controller = std::dynamic_pointer_cast<GVWindowController>(document->windowController());
    QWidget *window = controller ? controller->window() : nullptr;
    return window ? window->findChild<GVCanvas *>() : nullptr;
}

// A layer whose document is missing or is not a GVDocument ends as null through the cast.
GVCanvas *canvasOfLayer(const GVBitmapLayer &layer) {
    return canvasOfDocument(std::dynamic_pointer_cast<GVDocument>(layer.document()));
}

// Scripts hold this small object and not the canvas itself, which belongs to its window. Every
// call makes a new handle, so two handles of the same canvas are different objects.
CanvasHandle handleFor(GVCanvas *canvas) {
    if (!canvas) return nullptr;
    auto handle = std::make_shared<KLScriptCanvasHandle>();
    handle->canvas = canvas;
    return handle;
}

// Null both for an Id that is not a canvas handle and for a handle whose canvas pointer is null.
GVCanvas *canvasOf(const Id &id) {
    auto handle = id.as<KLScriptCanvasHandle>();
    return handle ? handle->canvas.data() : nullptr;
}

// The methods take self as a plain Id because the object may be of any registered widget class;
// widgetFromId then finds the base pointer. On an object that is no widget the setters do nothing
// and the getters answer none, false or 0.
void registerWidgetMethods(ns::Class &c) {
    c.method("setColor:",
             [](const Id &self, const std::shared_ptr<cg::Color> &color) {
                 auto w = widgetFromId(self);
                 if (!w || !color) return;
                 // Scripts may pass a colour of any colour space. Converting to sRGB first gives
                 // red, green, blue and alpha in a fixed order, which is how the four components
                 // are read below; with fewer than four the widget keeps its colour.
                 const cg::Color rgb = color->convertedTo(cg::ColorSpace::sRGB());
                 const auto &v = rgb.components();
                 if (v.size() >= 4) w->setColor(ci::CIColor(v[0], v[1], v[2], v[3]));
             })
        .method("setBrushSettings:",
                [](const Id &self, const KLBrushSettingsPtr &settings) {
                    if (auto w = widgetFromId(self)) w->setBrushSettings(settings);
                })
        .method("brushSettings",
                [](const Id &self) -> KLBrushSettingsPtr {
                    auto w = widgetFromId(self);
                    return w ? w->brushSettings() : nullptr;
                })
        .method("setErasing:",
                [](const Id &self, bool on) {
                    if (auto w = widgetFromId(self)) w->setErasing(on);
                })
        .method("erasing",
                [](const Id &self) {
                    auto w = widgetFromId(self);
                    return w && w->erasing();
                })
        .method("pixelsBlitted", [](const Id &self) {
            auto w = widgetFromId(self);
            return qulonglong(w ? w->pixelsBlitted() : 0);
        });
}

// Registers one widget class under its script name. Only the base class is given the shared
// methods; the other classes name it as their superclass and add just their own constructor.
template <class W> void registerWidget(const char *name, const char *superclass) {
    ns::Class &c = ns::ObjectRuntime::shared().registerClass<W>(QString::fromLatin1(name),
                                                                QString::fromLatin1(superclass));
    // Goes through idForWidget, so the class of the new object comes from its className() and not
    // from the name registered here.
    c.classMethod("new", []() -> Id { return idForWidget(W::create()); });
    // Compared as a string_view because == on two char pointers would compare addresses and not
    // the text.
    if (std::string_view(name) == "KLBrushingWidget") registerWidgetMethods(c);
}

// Adds a getter and a setter for one field to the registration chain. The macro has no leading
// dot, so each use supplies it. Type is what the script sees, and the setter casts back to the
// field's own type: blendMode crosses as an int whatever the field is declared as. Without a
// settings object the getter gives false or 0 and the setter does nothing.
#define KL_SETTINGS_FIELD(field, Type, setter)                                                               \
    method(#field, [](const KLBrushSettingsPtr &s) {                                                         \
        return s ? Type(s->field) : Type();                                                                  \
    }).method(setter, [](const KLBrushSettingsPtr &s, Type value) {                                          \
        if (s) s->field = decltype(s->field)(value);                                                         \
    })

// The stringised field name is the getter's script name, so renaming a field in KLBrushSettings
// also renames the method scripts call, while the setter's name is spelled out and stays.
void registerSettings(ns::ObjectRuntime &r) {
    r.registerClass<KLBrushSettings>(QStringLiteral("KLBrushSettings"))
        .classMethod("new", [] { return KLBrushSettings::create(); })
        .classMethod("brushSettingsFromGVBrushState:",
                     [](const std::shared_ptr<GVBrushState> &brush) -> KLBrushSettingsPtr {
                         // The conversion takes a reference, so a missing brush is answered here
                         // with no settings before anything is dereferenced.
                         return brush ? KLBrushSettings::brushSettingsFromGVBrushState(*brush) : nullptr;
                     })
        .classMethod("currentBrushSettingsFS", [] { return KLBrushSettings::currentBrushSettingsFS(); })
        .KL_SETTINGS_FIELD(rotateStrokes, bool, "setRotateStrokes:")
        .KL_SETTINGS_FIELD(velocityControlsStrokeWidth, bool, "setVelocityControlsStrokeWidth:")
        .KL_SETTINGS_FIELD(stylusControlsStrokeWidth, bool, "setStylusControlsStrokeWidth:")
        .KL_SETTINGS_FIELD(curveSmoothing, bool, "setCurveSmoothing:")
        .KL_SETTINGS_FIELD(accumulativeDabs, bool, "setAccumulativeDabs:")
        .KL_SETTINGS_FIELD(pressureChangesOpacity, bool, "setPressureChangesOpacity:")
        .KL_SETTINGS_FIELD(velocityChangesOpacity, bool, "setVelocityChangesOpacity:")
        .KL_SETTINGS_FIELD(shouldAccumulateStamps, bool, "setShouldAccumulateStamps:")
        .KL_SETTINGS_FIELD(blendMode, int, "setBlendMode:")
        .KL_SETTINGS_FIELD(dabSpacingPercentage, double, "setDabSpacingPercentage:")
        .KL_SETTINGS_FIELD(dabRadius, double, "setDabRadius:")
        .KL_SETTINGS_FIELD(dabSoftness, double, "setDabSoftness:")
        .KL_SETTINGS_FIELD(dabFlow, double, "setDabFlow:")
        .KL_SETTINGS_FIELD(compositeOpacity, double, "setCompositeOpacity:")
        .KL_SETTINGS_FIELD(dabSquish, double, "setDabSquish:")
        .KL_SETTINGS_FIELD(dabRotate, double, "setDabRotate:")
        .KL_SETTINGS_FIELD(dabJitter, double, "setDabJitter:")
        .KL_SETTINGS_FIELD(velocityDistancePixelsPerSecond, double, "setVelocityDistancePixelsPerSecond:")
        .KL_SETTINGS_FIELD(dumpStampsAtDepth, qulonglong, "setDumpStampsAtDepth:");
}
#undef KL_SETTINGS_FIELD

// Each method forwards to the plotter after testing self, so a call on a missing plotter does
// nothing or answers with an empty value. Counters are widened to qulonglong on their way out.
void registerPlotter(ns::ObjectRuntime &r) {
    using P = KLBrushPlotterPtr;
    r.registerClass<KLBrushPlotter>(QStringLiteral("KLBrushPlotter"))
        .classMethod(
            "plotterWithSettings:",
            [](const KLBrushSettingsPtr &settings) { return KLBrushPlotter::plotterWithSettings(settings); })
        .method("loadPlotterSettings",
                [](const P &self) {
                    if (self) self->loadPlotterSettings();
                })
        .method("setStartPoint:withPressure:eventTimeStamp:",
                [](const P &self, QPointF p, double pressure, double time) {
                    if (self) self->setStartPoint(p, pressure, time);
                })
        .method("lineToPoint:withPressure:eventTimeStamp:",
                [](const P &self, QPointF p, double pressure, double time) {
                    if (self) self->lineToPoint(p, pressure, time);
                })
        .method("triggerPlottingAndBrushing",
                [](const P &self) {
                    if (self) self->triggerPlottingAndBrushing();
                })
        .method("finish",
                [](const P &self) {
                    if (self) self->finish();
                })
        .method("reset",
                [](const P &self) {
                    if (self) self->reset();
                })
        .method("simplifyPath",
                [](const P &self) {
                    if (self) self->simplifyPath();
                })
        .method("smoothPath",
                [](const P &self) {
                    if (self) self->smoothPath();
                })
        .method("brushingWidget",
                [](const P &self) { return self ? idForWidget(self->brushingWidget()) : Id(); })
        .method("setBrushingWidget:",
                [](const P &self, const Id &widget) {
                    // An Id that is not a registered widget becomes null here, and that null is
                    // passed on: the plotter is then asked to work without a widget, not to keep
                    // the one it had.
                    if (self) self->setBrushingWidget(widgetFromId(widget));
                })
        .method("brushSettings", [](const P &self) { return self ? self->brushSettings() : nullptr; })
        .method("setBrushSettings:",
                [](const P &self, const KLBrushSettingsPtr &settings) {
                    if (self) self->setBrushSettings(settings);
                })
        .method("shouldSmooth", [](const P &self) { return self && self->shouldSmooth(); })
        .method("setShouldSmooth:",
                [](const P &self, bool on) {
                    if (self) self->setShouldSmooth(on);
                })
        .method("scale", [](const P &self) { return self ? self->scale() : 0.0; })
        .method("setScale:",
                [](const P &self, double scale) {
                    if (self) self->setScale(scale);
                })
        .method("runningPlotter", [](const P &self) { return self && self->runningPlotter(); })
        .method("dabCount", [](const P &self) { return qulonglong(self ? self->dabCount() : 0); })
        .method("dabsPerSecond", [](const P &self) { return self ? self->dabsPerSecond() : 0.0; })
        .method("pixelsPerSecond",
                [](const P &self) { return qulonglong(self ? self->pixelsPerSecond() : 0); })
        .method("lastBrushRadius", [](const P &self) { return self ? self->lastBrushRadius() : 0.0; })
        .method("lastBrushPoint", [](const P &self) { return self ? self->lastBrushPoint() : QPointF(); })
        .method("startTime", [](const P &self) { return self ? self->startTime() : 0.0; })
        .method("elementCount", [](const P &self) {
            // The opening move counts as an element: a path of one move and three lines answers 4.
            // A plotter without a path answers 0.
            return qulonglong(self && self->path() ? self->path()->elementCount() : 0);
        });
}

// Canvas and widgets cross the bridge as Ids and are resolved on each call, while layer, event and
// brush arrive as typed pointers.
void registerTool(ns::ObjectRuntime &r) {
    r.registerClass<KLOrviaBrushTool>(QStringLiteral("KLOrviaBrushTool"))
        .classMethod("new", [] { return KLOrviaBrushTool::create(); })
        .method("mouseDown:onCanvas:toLayer:withBrushState:brusher:shouldErase:",
                [](const ToolPtr &self, const std::shared_ptr<GVEvent> &event, const Id &canvas,
                   const LayerPtr &layer, const std::shared_ptr<GVBrushState> &brush, const Id &brusher,
                   bool shouldErase) {
                    // The script waits in this call until the stroke is committed, so the drags
                    // and the release of a scripted stroke have to be queued beforehand with
                    // queEventOfType:atPoint:. A brusher that is no widget becomes null, and the
                    // tool then paints with a widget of its own.
                    if (self)
                        self->mouseDown(event, canvasOf(canvas), layer, brush, widgetFromId(brusher),
                                        shouldErase);
                })
        .method("replayWithBrushState:finishedHandler:inKJSRuntime:",
                [](const ToolPtr &self, const Id &brushArgument, const KJSValuePtr &handler,
                   const KJSValue::RuntimePtr &runtime) {
                    // Without a tool nothing is replayed and the script's handler is not called
                    // either.
                    if (!self) return;
                    // Methods that take the runtime receive their arguments as script values.
                    std::shared_ptr<GVBrushState> brush = brushArgument.as<GVBrushState>();
                    // The brush may arrive directly or wrapped in a script value. A wrapped one
                    // replaces whatever the direct cast gave, and without a runtime it cannot be
                    // unwrapped, so the brush stays null.
                    if (auto value = brushArgument.as<KJSValue>()) {
                        Id object;
                        // The value is unwrapped on the runtime's own queue. The block writes to a
                        // local by reference and the result is read on the next line, so this
                        // relies on the dispatch returning only after the block has run.
                        if (runtime) runtime->dispatchOnQueue([&] { object = value->toObject(); });
                        brush = object.as<GVBrushState>();
                    }
                    // The replay may finish after this method has returned, when the script may
                    // hold no other reference to its function. Protecting the handler keeps it
                    // from being collected until then.
                    KJSValuePtr kept = handler ? handler->protect() : nullptr;
                    self->replayWithBrushState(brush, [kept] {
                        if (!kept) return;
                        kept->callWithArguments({});
                        // Balances the protect above, and only after the call, since the function
                        // must stay alive while it runs. The pair holds because the tool runs the
                        // handler once for each replay.
                        kept->unprotect();
                    });
                })
        .method("replayWithBrushState:",
                [](const ToolPtr &self, const std::shared_ptr<GVBrushState> &brush) {
                    // The empty braces make an empty std::function: the script gets no notice when
                    // the replay is done.
                    if (self) self->replayWithBrushState(brush, {});
                })
        .method("previousPlotter",
                [](const ToolPtr &self) { return self ? self->previousPlotter() : nullptr; })
        .method("previousBrusher",
                [](const ToolPtr &self) { return self ? idForWidget(self->previousBrusher()) : Id(); })
        .method("layer", [](const ToolPtr &self) { return self ? self->layer() : nullptr; })
        .method("canvas", [](const ToolPtr &self) { return self ? handleFor(self->canvas()) : nullptr; });
}

void registerCanvasAccess(ns::ObjectRuntime &r) {
    // Scripts know this class as GVCanvas, but the object behind the name is the handle, so each
    // method has to check both the handle and the canvas it points to.
    r.registerClass<KLScriptCanvasHandle>(QStringLiteral("GVCanvas"))
        .classMethod("frontCanvas",
                     []() -> CanvasHandle {
                         // The canvas of the active document window, else of the first document.
                         if (QWidget *front = QApplication::activeWindow())
                             if (auto *canvas = front->findChild<GVCanvas *>()) return handleFor(canvas);
                         // Also reached when the active window has no canvas, as with a dialog or
                         // a panel in front. Hidden windows are passed over, so a script does not
                         // paint where nobody sees it.
                         for (QWidget *top : QApplication::topLevelWidgets())
                             if (auto *canvas = top->isVisible() ? top->findChild<GVCanvas *>() : nullptr)
                                 return handleFor(canvas);
                         return nullptr;
                     })
        .method("currentLayer",
                [](const CanvasHandle &self) -> LayerPtr {
                    // A script can keep its handle longer than the window lives, so the canvas is
                    // looked up again on every call.
                    GVCanvas *canvas = self ? self->canvas.data() : nullptr;
                    auto document = canvas ? canvas->document() : nullptr;
                    if (!document) return nullptr;
                    // Takes the first bitmap layer in the selection and skips other kinds: with a
                    // layer of another kind and then a bitmap layer selected, the bitmap layer is
                    // the answer. A selection without one gives none.
                    for (const auto &layer : document->selectedLayers())
                        if (auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(layer)) return bitmap;
                    return nullptr;
                })
        .method("queEventOfType:atPoint:",
                [](const CanvasHandle &self, qulonglong type, QPointF point) -> std::shared_ptr<GVEvent> {
                    GVCanvas *canvas = self ? self->canvas.data() : nullptr;
                    if (!canvas) return nullptr;
                    // The canvas makes the event, and the location is set on the object it hands
                    // back. The script receives that same object and can go on to set its pressure
                    // or the shift key.
                    GVEventPtr event = canvas->queEventOfType(type);
                    event->setCanvasLocation(point);
                    return event;
                })
        .method("lastDrawDownPoint", [](const CanvasHandle &self) {
            // Without a canvas the answer is (0, 0), which a script cannot tell from a press at
            // the origin.
            return self && self->canvas ? self->canvas->lastDrawDownPoint() : QPointF();
        });
    // Lets a script build the press that it hands to mouseDown: or beginDumbBrushingWithEvent:.
    // This event is not put in a canvas's queue here; queEventOfType:atPoint: serves for that.
    r.registerClass<GVEvent>(QStringLiteral("GVEvent"))
        .classMethod("eventWithLocationInCanvas:",
                     [](QPointF p) { return GVEvent::eventWithLocationInCanvas(p); })
        .method("setGVType:",
                [](const std::shared_ptr<GVEvent> &self, qulonglong type) {
                    if (self) self->setGVType(type);
                })
        .method("setShiftKeyDown:",
                [](const std::shared_ptr<GVEvent> &self, bool on) {
                    if (self) self->setShiftKeyDown(on);
                })
        .method("setGvPressure:",
                [](const std::shared_ptr<GVEvent> &self, double pressure) {
                    // Script numbers are doubles and the event takes a float, so a pressure such
                    // as 0.1 is rounded to single precision.
                    if (self) self->setGvPressure(float(pressure));
                })
        .method("setCanvasLocation:", [](const std::shared_ptr<GVEvent> &self, QPointF p) {
            if (self) self->setCanvasLocation(p);
        });
    r.registerClass<GVBitmapLayer>(QStringLiteral("GVBitmapLayer"))
        .method("beginDumbBrushingWithEvent:",
                [](const LayerPtr &self, const std::shared_ptr<GVEvent> &event) {
                    // The script passes no canvas: it is found through the layer's document and
                    // window. For a layer whose document has no window it is null and is passed on
                    // as such.
                    if (self) GVBitmapLayerBeginDumbBrushingWithEvent(*self, canvasOfLayer(*self), event);
                });
    // The setters here change the object they are called on, not a copy. A script that wants to
    // vary the size or softness and leave the brush it was given alone should call copy first.
    r.registerClass<GVBrushState>(QStringLiteral("GVBrushState"))
        .classMethod("brushForToolTag:",
                     [](int tag) -> std::shared_ptr<GVBrushState> {
                         return GVBrushDesignerController::sharedBrushDesigner()->brushForToolTag(tag);
                     })
        .method("copy",
                [](const std::shared_ptr<GVBrushState> &self) -> std::shared_ptr<GVBrushState> {
                    return self ? self->copy() : nullptr;
                })
        .method("brushSize",
                [](const std::shared_ptr<GVBrushState> &self) { return self ? self->brushSize() : 0.0; })
        .method("setBrushSize:",
                [](const std::shared_ptr<GVBrushState> &self, double size) {
                    if (self) self->setBrushSize(size);
                })
        .method("setSoftness:",
                [](const std::shared_ptr<GVBrushState> &self, double softness) {
                    if (self) self->setSoftness(softness);
                })
        .method("setLayerBlendOpacity:",
                [](const std::shared_ptr<GVBrushState> &self, double opacity) {
                    if (self) self->setLayerBlendOpacity(opacity);
                })
        .method("setSmoothLines:", [](const std::shared_ptr<GVBrushState> &self, bool on) {
            if (self) self->setSmoothLines(on);
        });
}

} // namespace

// May be called repeatedly and from several threads: the first call registers, and a call made
// meanwhile waits until that is finished. If the registration throws, the flag stays unset and the
// next call tries again.
void KLPlotterRegisterScriptClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto &r = ns::ObjectRuntime::shared();
        registerSettings(r);
        registerPlotter(r);
        // The base comes before the other widgets, so the superclass they name is already
        // registered. A new widget class needs a line here and one in widgetFromId.
        registerWidget<KLBrushingWidget>("KLBrushingWidget", "NSObject");
        registerWidget<KLCloningBrushWidget>("KLCloningBrushWidget", "KLBrushingWidget");
        registerWidget<KLBurnBrushWidget>("KLBurnBrushWidget", "KLBrushingWidget");
        registerWidget<KLDodgeBrushWidget>("KLDodgeBrushWidget", "KLBrushingWidget");
        registerWidget<KLBlurBrushWidget>("KLBlurBrushWidget", "KLBrushingWidget");
        registerWidget<KLSharpenBrushWidget>("KLSharpenBrushWidget", "KLBrushingWidget");
        registerWidget<KLRedEyeBrushWidget>("KLRedEyeBrushWidget", "KLBrushingWidget");
        registerWidget<KLPixelBrushWidget>("KLPixelBrushWidget", "KLBrushingWidget");
        registerWidget<KLEraseBrushWidget>("KLEraseBrushWidget", "KLBrushingWidget");
        registerWidget<KLSmudgingWidget>("KLSmudgingWidget", "KLBrushingWidget");
        registerWidget<KLDebugBrushWidget>("KLDebugBrushWidget", "KLBrushingWidget");
        registerTool(r);
        registerCanvasAccess(r);
    });
}
