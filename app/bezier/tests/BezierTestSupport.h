#pragma once

#include "bezier/KLBezierPath.h"
#include "ns/Log.h"

#include <QStringList>
#include <cmath>

// Collects the log lines written while it lives.
struct LogCapture {
    QStringList lines;
    ns::LogSink previous;
    LogCapture() {
        previous = ns::setLogSink([this](const QString &line) { lines << line; });
    }
    ~LogCapture() { ns::setLogSink(previous); }
    bool contains(const QString &text) const {
        for (const QString &l : lines)
            if (l.contains(text)) return true;
        return false;
    }
};

inline KLBezierPathRef polygon(std::initializer_list<QPointF> points, bool closed = true) {
    auto p = KLBezierPath::bezierPath();
    bool first = true;
    for (QPointF q : points) {
        if (first)
            p->moveToPoint(q);
        else
            p->lineToPoint(q);
        first = false;
    }
    if (closed) p->closePath();
    return p;
}

inline KLBezierPathRef rectPath(double x, double y, double w, double h) {
    return polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

inline bool isInfinitePoint(QPointF p) {
    return std::isinf(p.x()) && p.x() > 0 && std::isinf(p.y()) && p.y() > 0;
}
