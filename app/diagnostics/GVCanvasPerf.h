#pragma once

#include "ci/CIVector.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

class GVCanvas;
class GVEvent;

// How fast the canvas and the current tool digest one stroke. Two halves:
// - a recorder, which collects the left-button drags of a stroke as points relative to the canvas
//   size (X, Y from 0 to 1 inside the canvas; Z the pressure) and prints them as source lines;
// - a replayer, which turns a stored stroke into screen positions on a canvas, hands it to the canvas
//   as one synthetic left-button stroke (press, one drag per point, release) through the canvas's
//   own event queue, times it from just before the press until the canvas has finished handling
//   that press, and shows the time in the alert "Done".
// Nothing in the program calls it; scripts do, with a canvas they obtained. Main thread.
class GVCanvasPerf {
public:
    // A recorder with an empty list.
    static std::shared_ptr<GVCanvasPerf> create();
    // A new recorder for the canvas, holding its document's canvas size, offered the starting event.
    static std::shared_ptr<GVCanvasPerf> startRecordingWithEvent(const std::shared_ptr<GVEvent> &event,
                                                                 GVCanvas *canvas);
    // Records the event when it is a left-button drag; every other event is ignored.
    void addEvent(const std::shared_ptr<GVEvent> &event);
    // Writes one line per recorded point to standard output (the text of eventsText()).
    void printEvents() const;
    // "[locations addObject:[CIVector vectorWithX:%f Y:%f Z:%f]];\n" per point, six decimals each.
    QString eventsText() const;

    GVCanvas *canvas() const { return canvas_.data(); }
    void setCanvas(GVCanvas *canvas) { canvas_ = canvas; }
    QSizeF canvasSize() const;
    void setCanvasSize(QSizeF size);
    std::vector<ci::CIVector> events() const;
    void setEvents(std::vector<ci::CIVector> events);

    // Replays a stored stroke on the canvas: a pressure-sensitive brush stroke (thousandths of the
    // canvas size), a brush stroke drawn with a mouse (thousandths) and a gradient drag (fractions).
    static void sendBrush1ToCanvas(GVCanvas *canvas);
    static void sendBrush2MouseNoCoalesceToCanvas(GVCanvas *canvas);
    static void sendGradient1ToCanvas(GVCanvas *canvas);
    // Replays a list of screen points (global coordinates in points, y down; Z the pressure). Returns
    // at once: the stroke is handled once the caller has returned to the event loop (after 0.25 s).
    // An empty list replays nothing and logs a line.
    static void sendScreenLocations(const std::vector<ci::CIVector> &locations, GVCanvas *canvas);

    // The stored strokes, in their own units, and the screen list a stroke becomes on a canvas
    // (unit 1000 for thousandths, 1 for fractions).
    static const std::vector<ci::CIVector> &brush1Stroke();
    static const std::vector<ci::CIVector> &brush2Stroke();
    static const std::vector<ci::CIVector> &gradient1Stroke();
    static std::vector<ci::CIVector> screenLocationsForStroke(const std::vector<ci::CIVector> &stroke,
                                                              double unit, GVCanvas *canvas);
    // The canvas's mapping between canvas pixels and global screen points, kept fractional.
    static QPointF screenPointForCanvasPoint(GVCanvas *canvas, QPointF canvasPoint);
    static QPointF canvasPointForScreenPoint(GVCanvas *canvas, QPointF screenPoint);
    // The seconds the last finished replay took (0 before the first), as the alert showed them.
    static double lastReplaySeconds();

private:
    mutable std::mutex mutex_;
    QPointer<GVCanvas> canvas_;
    QSizeF canvasSize_;
    std::vector<ci::CIVector> events_;
};
