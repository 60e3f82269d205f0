#pragma once

#include <QString>
#include <functional>

// The log of the application: every line goes to the system log (ns::log, on the calling thread) and
// to the script console, which receives it on the main thread (inline when already there). Safe
// from any thread; never fails.

void GVLog(const QString &message);
// As GVLog, and the console window is brought to the front when it is not visible.
void GVLogUp(const QString &message);

// The script console's entry. The console installs it when it exists; until then lines reach the
// system log only. `showWindow` is true for GVLogUp. Returns the previous handler.
using GVLogConsoleHandler = std::function<void(const QString &text, bool showWindow)>;
GVLogConsoleHandler GVSetLogConsoleHandler(GVLogConsoleHandler handler);
