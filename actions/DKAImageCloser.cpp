#include "DKAImageCloser.h"

#include "DKGrabber.h"

QStringList DKAImageCloser::runWithInput(const QStringList &input, DKActionError *) {
    // The editor is started first when no copy runs. Each close reaches it through the close script;
    // the running copy vends no object of its own to tell again.
    DKGrabber::app();
    for (const QString &path : input)
        DKGrabber::closePathAE(path);
    return input;
}
