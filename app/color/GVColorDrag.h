#pragma once

#include "cg/Color.h"

#include <functional>

class QMimeData;
class QWidget;

// Colours dragged between the wells, the picker's large sample and the swatch grid travel as Qt's
// colour drag data ("application/x-color", QMimeData::setColorData), an sRGB colour with alpha.

// Starts a colour drag of the colour from the view (blocks until the drop, as Qt's drags do); false
// without a valid colour. The drag image is a small disc of the colour.
bool GVStartColorDrag(const cg::Color &color, QWidget *source);
// Replaces how colour drags start (tests record them instead of running Qt's drag loop); an
// empty function restores Qt's drag.
using GVColorDragStarter = std::function<void(const cg::Color &color, QWidget *source)>;
void GVSetColorDragStarter(GVColorDragStarter starter);
// The drag data of one colour.
QMimeData *GVMimeDataWithColor(const cg::Color &color);
// Whether the data holds a colour.
bool GVMimeDataHasColor(const QMimeData *data);
// The colour of the drag data; invalid when it holds none.
cg::Color GVColorFromMimeData(const QMimeData *data);
