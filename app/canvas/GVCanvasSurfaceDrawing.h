#pragma once

#include "cg/Path.h"

#include <QRectF>

class GVCanvas;
class GVCanvasSurface;

// The standard shapes tools, layers and accessories draw on the overlay. They draw into the calling
// thread's current drawing context (during an overlay pass, the overlay surface's); positions are in
// zoomed canvas coordinates (surface pixels, y up) unless said otherwise. Each answers whether it
// drew; without a current context nothing is drawn.

// Two 1-wide circles around the zoomed centre (canvas coordinates): radius × scale − 0.5 in the
// handles colour and + 0.5 in white.
bool GVDrawHUDOval(double x, double y, double radius, double scale, double alpha);
// A white line under dashes (4 × retinaScale on and off) in the cycling global colour, moving with time.
bool GVDrawMarchingAntsForPathInCanvas(const cg::Path &path, GVCanvas *canvas, double alpha);
// A round handle at the zoomed, floored point (canvas coordinates).
bool GVDrawHandleCircle(GVCanvas *canvas, double x, double y, double alpha, double t);
// A handle: style 0 a squircle, 1 a circle, 2 a circle in a ring; larger styles draw nothing. A NaN
// argument draws nothing and is reported once per canvas in its log.
bool GVDrawHandle(GVCanvas *canvas, bool selected, int style, double x, double y, double angle, double alpha,
                  double t);
bool GVDrawHandleUnscaled(GVCanvas *canvas, bool selected, double x, double y, double angle, double alpha,
                          double t);
// The crop frame: the outside shaded, the frame, thirds when asked, and corner brackets.
bool GVDrawCropRectInSurfaceForCanvas(GVCanvasSurface &surface, GVCanvas *canvas, bool drawsThirds,
                                      double opacity, double shade, const QRectF &cropRect);
// The frame of a crop rectangle (canvas coordinates) on the overlay, and the length of its corner
// brackets.
QRectF GVCropFrameForCanvasRect(const QRectF &cropRect, double scale);
double GVCropCornerLength(const QRectF &frame);
// A closed rounded "TV screen" shape of the size around the point (not drawn).
cg::Path GVRoundedTVRectAroundPoint(double x, double y, double size);
