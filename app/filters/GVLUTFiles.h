#pragma once

#include "cg/Image.h"

#include <QString>

// Identity look-up images and the ".cube" writer. An identity image holds every colour of an N × N × N
// lattice once: pixel k (row by row from the top left) has red index k mod N, green (k div N) mod N
// and blue k div N², each index i as the byte i × 255 / (N − 1) truncated, alpha 255. Graded with any
// filters and flattened, it turns back into a table with GVGenerateCube. Any thread.

// The 8-bit sRGB identity image of N lattice points per channel (2 to 255), a square of side
// round(√(N³)) (complete for 16, 25, 64 and 144: sides 64, 125, 512 and 1728); nullptr for other N.
cg::ImageRef GVCreateHALD(long latticeSize);

// The ".cube" text of a graded identity image: two comment lines, "TITLE GV_TITLE_HERE" (the export
// replaces the placeholder by the file name), "LUT_3D_SIZE N", an empty line, then one line
// "r g b" (six decimals, unpremultiplied colours) per pixel in row order. The image must be square
// and hold N³ pixels for a whole N from 2 to 256; otherwise the result is empty and `error` names the
// size. Deeper images are read through an 8-bit copy.
QString GVGenerateCube(const cg::ImageRef &image, QString *error = nullptr);

// The placeholder of the title line.
inline const QString GVCubeTitlePlaceholder = QStringLiteral("GV_TITLE_HERE");
