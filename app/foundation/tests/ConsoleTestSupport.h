#pragma once

// The script console's lines as tests read them.

#include "foundation/GVLog.h"

#include <QString>
#include <QStringList>

// Collects the lines sent to the console while it lives, in place of the handler that was there.
struct ConsoleCapture {
    QStringList lines;
    GVLogConsoleHandler previous;
    ConsoleCapture() {
        previous = GVSetLogConsoleHandler([this](const QString &text, bool) { lines.append(text); });
    }
    ~ConsoleCapture() { GVSetLogConsoleHandler(previous); }
};
