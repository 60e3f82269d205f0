#pragma once

#include <QString>
#include <functional>

namespace ns {

// The one logging function of the system: writes the message as one line of text to standard error
// (and so to the journal when started from a desktop). Thread-safe.
void log(const QString &message);

// Installs a sink that receives every logged line in place of standard error (tests capture lines
// with it); an empty function restores standard error. Returns the previous sink.
using LogSink = std::function<void(const QString &)>;
LogSink setLogSink(LogSink sink);

} // namespace ns
