#pragma once

#include "cg/BitmapContext.h"
#include "cg/Image.h"
#include "ci/CIImage.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPointF>
#include <QStringList>

// Window images (what controls and menus show) are Qt images here; these are the conversions and
// drawing helpers the system adds to them.

// A window image of the graphics image, of the image's pixel size.
QImage imageWithCGImage(const cg::ImageRef &image);
// A Core Image image of the window image's pixels.
ci::CIImagePtr CIImage(const QImage &image);
// Draws the whole image at its size with its lower-left corner at the point (source-over).
void drawAtPoint(const QImage &image, cg::BitmapContext &context, const QPointF &point);
void draw(const QImage &image, cg::BitmapContext &context);
// Keeps only the widest of an icon's sizes (the first of equally wide ones).
QIcon removeAllButLargestRepresentation(const QIcon &icon);
// A square thumbnail of side m (smaller images are not enlarged) with the image centred; with a
// background image the square is first tiled with it and framed in the border colour.
QImage scaledCenteredImageWithMaxWidthHeight(const QImage &image, double maxWidthHeight,
                                             const QImage &backgroundImage, const QColor &borderColor);
// The colours inverted (through the Core Image colour-invert filter).
QImage invertedImage(const QImage &image);
// Writes the image as TIFF to a new file named by a fresh UUID in the temporary folder and asks the
// desktop to open it. Answers the path, empty on failure.
QString openInDefaultEditor(const QImage &image);
// The type identifiers the window images read.
QStringList klImageContentTypes();
