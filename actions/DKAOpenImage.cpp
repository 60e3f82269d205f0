/*
 * Passes the input paths to DKGrabber one by one and leaves the error argument unset.
 */
#include "DKAOpenImage.h"

#include "DKGrabber.h"

QStringList DKAOpenImage::runWithInput(const QStringList &input, DKActionError *) {
    for (const QString &path : input)
        DKGrabber::openPathAE(path);
    return input;
}
