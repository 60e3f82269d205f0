#pragma once

// The log as tests read it.

#include "ns/Log.h"

#include <QString>
#include <QStringList>

// Collects the lines written to the log while it lives, in place of the sink that was there.
struct LogCapture {
    QStringList lines;
    ns::LogSink previous;
    LogCapture() {
        previous = ns::setLogSink([this](const QString &line) { lines << line; });
    }
    ~LogCapture() { ns::setLogSink(previous); }
    // Whether a line holds the text.
    bool contains(const QString &text) const {
        for (const QString &l : lines)
            if (l.contains(text)) return true;
        return false;
    }
};
