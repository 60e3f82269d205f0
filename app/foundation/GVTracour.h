#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <atomic>
#include <memory>

class KLDatabaseQueue;

// Whether the optional event trace is on: loaded from the preference "traceEvents" by
// GVTracour::setup(). Callers test it before they build a trace line and call GVTracour::trace.
extern std::atomic<bool> GVTracourShouldTrace;

// The optional trace of what happened in the application, kept in "Trace Events.db" in the
// application-support folder so that a feedback report can carry the last events before a problem.
// Lines are written with the time of writing on a background queue; lines older than three days are
// deleted whenever the trace file is opened. The trace never reports failures to its callers.
class GVTracour {
public:
    // Sets GVTracourShouldTrace from the boolean preference "traceEvents".
    static void setup();

    // Adds a line (from any thread, never blocking): written in the background whether or not the
    // switch is on.
    static void trace(const QString &text);
    static void trace(const QString &text, const std::shared_ptr<KLDatabaseQueue> &into);
    // Does nothing while the switch is off; otherwise fills the format's %1, %2, … with the values
    // (QString::arg) and traces the text.
    template <typename... Args> static void tracef(const QString &format, Args &&...args) {
        if (!GVTracourShouldTrace) return;
        QString text = format;
        ((text = text.arg(std::forward<Args>(args))), ...);
        trace(text);
    }

    // The last `count` lines, newest first, each "<seconds since 1970 with six decimals>, <text>\n";
    // empty when there are none or the trace could not be opened. Blocks until read.
    static QString lastEvents(long count);
    static QString lastEvents(long count, const std::shared_ptr<KLDatabaseQueue> &from);

    // The trace queue, opened once per process on first use; nullptr when the file cannot be made.
    static std::shared_ptr<KLDatabaseQueue> eventDatabase();
    // Where the trace is kept: "Trace Events.db" in the application-support folder.
    static QString eventDatabasePath();
    // Opens a trace file: creates its table when missing and deletes lines older than three days.
    static std::shared_ptr<KLDatabaseQueue> openEventDatabase(const QString &path);

    // "[NSColor colorWithCalibratedRed:%.4f green:%.4f blue:%.4f alpha:%.4f]" in extended sRGB.
    static QString stringFromColor(const QColor &color);
    // "NSMakePoint(%.4f, %.4f)".
    static QString stringForNSMakePoint(const QPointF &point);
};
