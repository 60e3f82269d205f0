#pragma once

#include <QString>

// The one image comparison of the developer diagnostics: two image files, decoded whole (the first
// image of each), drawn into two 8-bit bitmap contexts of the first image's size and compared byte
// by byte, each channel allowed to differ by `tolerance` (0 asks for equal bytes; a difference equal
// to the tolerance passes). With `matchProfiles` the colour spaces must also be equal. The bits per
// component and the pixel sizes must always be equal.
//
// Besides the answer, a comparison explains itself through GVLogUp (system log and script console):
// why the images differ, and for a pixel difference the pixel, its channels and a shell line that
// would accept the image under test as the reference. On most failures it leaves the files on screen
// (GVDiagnosticsServices): the two files as documents and, for a pixel difference, the comparison
// window. `message`, when given, receives one line that says why the images differ.
//
// Pixel coordinates in the reports count x from the left and y from the bottom row (row 0 is the
// bottom row). Rows are compared in parallel; the call returns when all rows are done. Any thread.
bool GVImagesEqualAtPathsWithTolerance(const QString &pathA, const QString &pathB, int tolerance,
                                       bool matchProfiles, QString *message = nullptr);
