/*
 * Opens the drawing-scale popover for a measuring ruler by two routes: a hook called with an
 * anchor widget, and a menu target that unpacks ruler, canvas and click point from the item. Both
 * routes need a canvas with a document and do nothing otherwise. Each wraps the ruler in an
 * adapter that reads its end points on every request, so the popover sees later moves.
 * GVInstallRulerDrawingScale must run before either route works.
 */
#include "dialogs/GVRulerDrawingScale.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVSurfaceRuler.h"
#include "dialogs/GVAssignMeasurementToDPIController.h"
#include "document/GVDocument.h"
#include "ns/Menu.h"

namespace {

// The popover's view of a measuring ruler: its ends as they are when asked.
class SurfaceRulerMeasure : public GVMeasuredRuler {
public:
    explicit SurfaceRulerMeasure(std::weak_ptr<GVSurfaceRuler> ruler) : ruler_(std::move(ruler)) {}
    QPointF startPoint() const override {
        auto ruler = ruler_.lock();
        return ruler ? ruler->startPoint : QPointF();
    }
    QPointF endPoint() const override {
        auto ruler = ruler_.lock();
        return ruler ? ruler->endPoint : QPointF();
    }

private:
    // Held weakly, so an open popover does not keep a removed ruler alive; from then on both ends
    // read (0, 0).
    std::weak_ptr<GVSurfaceRuler> ruler_;
};

} // namespace

void GVRulerDrawingScaleTarget::showControllerFromMenuItem(QObject *menuItem) {
    auto *item = qobject_cast<ns::MenuItem *>(menuItem);
    if (!item) return;
    const QVariantMap info = item->representedObject().toMap();
    const auto ruler = info.value(QStringLiteral("ruler")).value<std::shared_ptr<GVSurfaceRuler>>();
    auto *canvas = qobject_cast<GVCanvas *>(info.value(QStringLiteral("canvas")).value<QObject *>());
    // A missing key or a value of another type comes out as null and ends here.
    if (!ruler || !canvas) return;
    auto document = canvas->document();
    if (!document) return;
    const auto viewPoint = GVSurfaceRulerPointFromString(info.value(QStringLiteral("location")).toString());
    // An unreadable location does not stop the popover: (-1, -1) is passed on instead.
    const QPointF at = viewPoint ? canvas->widgetPointFromViewPoint(*viewPoint) : QPointF(-1, -1);
    GVAssignMeasurementToDPIController::showControllerFromCanvas(
        canvas, *document, std::make_shared<SurfaceRulerMeasure>(ruler), at);
}

void GVInstallRulerDrawingScale() {
    GVSurfaceRulerController::drawingScaleHook() = [](QWidget *anchor, GVCanvas *canvas,
                                                      const std::shared_ptr<GVSurfaceRuler> &ruler) {
        auto document = canvas ? canvas->document() : nullptr;
        if (!anchor || !document || !ruler) return;
        GVAssignMeasurementToDPIController::showControllerOnView(
            anchor, *document, std::make_shared<SurfaceRulerMeasure>(ruler));
    };
    // One receiver for the process.
    static auto *target = new GVRulerDrawingScaleTarget;
    GVSurfaceRulerController::drawingScaleMenuTarget() = target;
}
