#pragma once

#include "cg/Image.h"

#include <QByteArray>
#include <QString>

// Renders SVG data through the separate rasteriser program `vectorflat` at a whole-number scale:
// writes the data to a private temporary file, runs the program on it and decodes the PNG it wrote.
// Blocks the calling thread until the program has ended; refuses the main thread. None when the
// program is missing, fails, runs longer than the time limit (it is then killed) or writes nothing
// readable. No file of the call is left behind.
cg::ImageRef GVCGImageFromVectorflat(const QByteArray &data, long scale);

// Where the program is looked for: beside our executable, else in Orvia's libexec folder.
QString GVVectorflatPath();
// Tests put a stand-in elsewhere, and shorten the time limit (90 seconds).
void GVSetVectorflatPathForTesting(const QString &path);
void GVSetVectorflatTimeLimitForTesting(double seconds);
