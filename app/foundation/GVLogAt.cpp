/*
 * Logs location and message in separate calls, so another thread's lines may fall between them.
 */
#include "foundation/GVLogAt.h"

#include "ns/Log.h"

void GVLogAt(const char *function, int line, const QString &message) {
    ns::log(QStringLiteral("%1:%2").arg(QString::fromUtf8(function)).arg(line));
    ns::log(message);
}
