#pragma once

#include <QString>

// The two-line log form of the helpers' failures: "<function>:<line>", then the message.
void GVLogAt(const char *function, int line, const QString &message);
#define GV_LOG_HERE(message) GVLogAt(__func__, __LINE__, (message))
