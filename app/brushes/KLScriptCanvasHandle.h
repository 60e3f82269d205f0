#pragma once

#include <QPointer>

class GVCanvas;

// A canvas as scripts hold it ("GVCanvas" in scripts): the widget is owned by its window, so scripts
// keep a guarded pointer. Code above the brushes that takes a canvas from a script reads it here.
struct KLScriptCanvasHandle {
    QPointer<GVCanvas> canvas;
};
