// The canvas's measuring rulers: the controller made on first use, their frames for snapping, the
// stored rulers of the document and the ruler tool's action.

#include "canvas/GVCanvas.h"

#include "canvas/GVSurfaceRuler.h"
#include "database/KLDatabase.h"
#include "document/GVDocument.h"

GVSurfaceRulerController &GVCanvas::rulerController() {
    if (!rulerController_) rulerController_ = GVSurfaceRulerController::rulerControllerForCanvas(this);
    return *rulerController_;
}

std::vector<QRectF> GVCanvas::canvasRulerFrames() const {
    std::vector<QRectF> frames;
    if (rulerController_)
        for (const auto &ruler : rulerController_->rulers())
            frames.push_back(ruler->frame());
    return frames;
}

void GVCanvas::readMeasuringRulersFromDatabase(KLDatabase &database) {
    rulerController().readFromDatabase(database);
}

bool GVCanvas::writeMeasuringRulersToDatabase(KLDatabase &database) {
    // A document whose canvas never had rulers has none stored either; an old row still goes.
    return rulerController().writeToDatabase(database);
}

void GVCanvas::rulerOffsetBy(QPointF offset) {
    if (rulerController_) rulerController_->offsetBy(offset);
}

void GVCanvas::rulerRotate(double degrees) {
    if (rulerController_) rulerController_->rotate(degrees);
}
