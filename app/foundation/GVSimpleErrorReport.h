#pragma once

#include <QString>
#include <functional>

// The application's simple error report (it adds the call stack and opens the feedback window), for
// the code below the application that meets something it cannot make. The application object installs
// the reporter while it lives; without one the text goes to the log. Any thread.
using GVSimpleErrorReporter = std::function<void(const QString &text)>;
void GVSetSimpleErrorReporter(GVSimpleErrorReporter reporter);
void GVReportSimpleError(const QString &text);
