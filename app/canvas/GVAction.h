#pragma once

#include "canvas/GVEvent.h"

#include <QRectF>
#include <memory>

class GVCanvas;

// One canvas action while it runs: which action (the name), on which canvas, with which modifier keys
// and the event that started it. Names: 3 zoom box, 4 scrubby zoom, 5 crop, 6 perspective crop,
// 7 hand scroll, 8 toggle the selected layers' filters, 9 measuring ruler; 10–13 shape-layer
// selection actions (general type 1 for 10, 12 and 13). Copyable value; main thread.
class GVAction {
public:
    static std::shared_ptr<GVAction> actionForCanvas(GVCanvas *canvas, int name = 0);
    std::shared_ptr<GVAction> copy() const { return std::make_shared<GVAction>(*this); }

    GVCanvas *canvas() const { return canvas_; }
    void setCanvas(GVCanvas *canvas) { canvas_ = canvas; }
    bool optionKeyDown() const { return optionKeyDown_; }
    void setOptionKeyDown(bool flag) { optionKeyDown_ = flag; }
    bool shiftKeyDown() const { return shiftKeyDown_; }
    void setShiftKeyDown(bool flag) { shiftKeyDown_ = flag; }
    bool controlKeyDown() const { return controlKeyDown_; }
    void setControlKeyDown(bool flag) { controlKeyDown_ = flag; }
    bool commandKeyDown() const { return commandKeyDown_; }
    void setCommandKeyDown(bool flag) { commandKeyDown_ = flag; }
    QRectF frame() const { return frame_; }
    void setFrame(const QRectF &frame) { frame_ = frame; }
    int actionName() const { return actionName_; }
    void setActionName(int name) { actionName_ = name; }
    int actionGeneralType() const { return actionGeneralType_; }
    void setActionGeneralType(int type) { actionGeneralType_ = type; }
    GVEventPtr startingEvent() const { return startingEvent_; }
    void setStartingEvent(const GVEventPtr &event) { startingEvent_ = event; }
    // An action carries no current event of its own.
    GVEventPtr currentEvent() const { return nullptr; }
    // The four flags from the modifier keys held now; flags already set are logged as overridden.
    void loadCurrentModifierKeys();

private:
    GVCanvas *canvas_ = nullptr;
    bool optionKeyDown_ = false, shiftKeyDown_ = false, controlKeyDown_ = false, commandKeyDown_ = false;
    QRectF frame_;
    int actionName_ = 0;
    int actionGeneralType_ = 0;
    GVEventPtr startingEvent_;
};

using GVActionPtr = std::shared_ptr<GVAction>;
