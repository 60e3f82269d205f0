#pragma once

#include "canvas/GVEvent.h"

#include <QString>
#include <memory>

class GVCanvas;
class GVCanvasGuide;

// The interactive move of a guide (pressed on the canvas or dragged out of a ruler): a tracking loop
// to the mouse-up that puts the guide on the mouse (snapped along its axis unless Control is held or
// snapping is off), shows its position in a bubble, and removes the guide when it is released outside
// the window. The whole move is one undo step that restores the start. The event is not read.
void GVCanvasGuideBeginMovingWithEvent(const std::shared_ptr<GVCanvasGuide> &guide, const GVEventPtr &event,
                                       GVCanvas *canvas);

// The bubble text of a guide position: pixels whole, inches and centimetres with two decimals, and
// the unit's suffix (" px", " in", " cm"); a horizontal guide counts from the top when the pen
// position is flipped.
QString GVCanvasGuideBubbleText(const GVCanvasGuide &guide, qint64 location, GVCanvas *canvas);
