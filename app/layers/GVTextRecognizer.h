#pragma once

#include "cg/Image.h"

#include <QRectF>
#include <QString>
#include <vector>

namespace ns {
class Error;
}

// One line of text the recognition engine read, with its bounding box in the image's pixels, origin
// at the lower left, y up (canvas pixels when the image is the canvas).
struct GVRecognizedTextLine {
    QString string;
    QRectF bounds;
};

// Reads the text lines of an image with the Tesseract engine (English, dictionary correction off),
// the image laid on white as the engine expects a page, in the engine's reading order. Empty when no
// text was found. A failure (no image, or the engine cannot start or read) also answers empty and
// fills the error (GVTextRecognitionErrorDomain, GVBitmapLayer.h); "no text" leaves it untouched.
// The engine's data folder is set with GVSetTextRecognitionDataPath (GVBitmapLayer.h). Runs on the
// calling thread; calls from several threads take turns (the engine needs the
// process's numeric locale switched to C while it runs).
std::vector<GVRecognizedTextLine> GVRecognizeTextLines(const cg::ImageRef &image, ns::Error *error = nullptr);
